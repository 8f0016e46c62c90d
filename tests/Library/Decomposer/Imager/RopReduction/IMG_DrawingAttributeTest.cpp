// The drawing attribute: applying commands, copies with their clip, replay order, and the
// questions the checks ask of it.
#include <gtest/gtest.h>

#include <vector>

#include "RopFixture.h"
#include "RopReduction/IMG_CommandAttribute.h"
#include "RopReduction/IMG_CommandGraphics.h"
#include "RopReduction/IMG_CommandImage.h"
#include "RopReduction/IMG_CommandPath.h"
#include "RopReduction/IMG_CurrentClipStorage.h"
#include "RopReduction/IMG_DrawingAttribute.h"
#include "RopReduction/IMG_PathCommandStorage.h"

namespace {

// Runs the drawing attribute through its commands and checks the result three ways: by return
// codes, by its fields, and by replaying it into a sink that records each command as a line of
// text. The fixture builds one attribute, live, from default commands before a test, and clones of
// it are kept in copies and destroyed first at the end. The helpers that apply commands also drop
// the creator's reference, so a test hands over a fresh command for each call and afterwards uses
// an old pointer for comparison only. Live and cloned attributes react differently to clips and
// drawn paths, so many tests feed the same command to both.
class DrawingAttributeTest : public RopFixture {
protected:
    void SetUp() override
    {
        RopFixture::SetUp();
        live = defaults();
        ASSERT_NE(live, nullptr);
    }
    // Destroy answers 0 only for a well-formed attribute, so a test that damages a copy has to
    // repair it before it ends. The base class goes last because the attributes were created on
    // its context.
    void TearDown() override
    {
        for (IMG_DrawingAttribute* a : copies)
            EXPECT_EQ(IMG_DrawingAttribute_Destroy(a), 0);
        EXPECT_EQ(IMG_DrawingAttribute_Destroy(live), 0);
        RopFixture::TearDown();
    }
    // The filter's starting state.
    IMG_DrawingAttribute* defaults()
    {
        const uint8_t black[3] = {0, 0, 0};
        const IMG_Matrix identity{1, 0, 0, 1, 0, 0};
        // The entries are positional: fill rule, draw mode, fill brush (target 0), stroke brush
        // (target 1), then the line settings and the matrix. Draw mode 1 makes stroking the
        // default. After a successful Create nothing here releases the commands, whereas a refused
        // Create leaves them with the caller.
        const IMG_DrawingAttributeInit init{
            IMG_Command_SetFillRule_Create(&context, 0),       IMG_Command_SetDrawMode_Create(&context, 1),
            IMG_Command_SetSolidColor_Create(&context, 0, 0, black), IMG_Command_SetSolidColor_Create(&context, 1, 0, black),
            IMG_Command_SetCapStyle_Create(&context, 0),       IMG_Command_SetJoinStyle_Create(&context, 0),
            IMG_Command_SetMiterLimit_Create(&context, 0),     IMG_Command_SetStrokeWidth_Create(&context, 0),
            IMG_Command_SetLineStyle_Create(&context, 0, 0, 0, nullptr), IMG_Command_SetMatrix_Create(&context, &identity),
        };
        return IMG_DrawingAttribute_Create(&context, &init);
    }
    // The copy is remembered and destroyed in TearDown. A test that destroys its copy itself must
    // call IMG_DrawingAttribute_Clone directly, or the same copy would be destroyed twice.
    IMG_DrawingAttribute* clone(const IMG_DrawingAttribute* source)
    {
        IMG_DrawingAttribute* copy = IMG_DrawingAttribute_Clone(source);
        EXPECT_NE(copy, nullptr);
        if (copy != nullptr)
            copies.push_back(copy);
        return copy;
    }
    // Applies a new command and lets go of the creator's reference, as the filter does.
    void apply(IMG_DrawingAttribute* a, IMG_Command* command, int32_t expected = 0)
    {
        // A fatal assertion leaves only this helper; the test body carries on after a null
        // command.
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(IMG_DrawingAttribute_Apply(a, command), expected);
        // The reference goes even when the attribute refused the command, so a caller that expects
        // -1 has nothing left to release.
        EXPECT_EQ(IMG_Command_Release(command), 0);
    }
    // Applies the same command to several attributes.
    void applyAll(std::initializer_list<IMG_DrawingAttribute*> attributes, IMG_Command* command)
    {
        // All attributes get the same object, and the creator's reference goes only after the last
        // of them, so the command is alive for the whole loop. Sharing matters to IsSame, which
        // tells equal commands apart when they are separate objects.
        for (IMG_DrawingAttribute* a : attributes)
            EXPECT_EQ(IMG_DrawingAttribute_Apply(a, command), 0);
        EXPECT_EQ(IMG_Command_Release(command), 0);
    }
    // Target 0 sets the fill brush, 1 the stroke brush and 2 both. Kind 0 reads the bytes as RGB;
    // kind 1 is an ink value. Target 3 can be created too, but Apply refuses it.
    IMG_Command* solid(int32_t target, int32_t kind, uint8_t r, uint8_t g, uint8_t b)
    {
        const uint8_t colour[3] = {r, g, b};
        return IMG_Command_SetSolidColor_Create(&context, target, kind, colour);
    }
    // Only the shift along x varies: matrix(10) replays as "SetMatrix [1 0 0 1 10 0]".
    IMG_Command* matrix(float tx)
    {
        const IMG_Matrix m{1, 0, 0, 1, tx, 0};
        return IMG_Command_SetMatrix_Create(&context, &m);
    }
    // Taking the lines also empties the sink, so each check sees only its own replay. A replay
    // that is meant to fail cannot go through here, since 0 is expected.
    Lines replayed(const IMG_DrawingAttribute* a, int32_t mask)
    {
        EXPECT_EQ(IMG_DrawingAttribute_Replay(a, mask, sink.filter()), 0);
        return sink.take();
    }
    // Replays one path storage by itself, without a mask. The result opens with the matrix that
    // was in force when the path began, ahead of the path's own commands.
    Lines pathOf(const IMG_PathCommandStorage* path)
    {
        EXPECT_EQ(IMG_PathCommandStorage_Replay(path, sink.filter()), 0);
        return sink.take();
    }

    IMG_DrawingAttribute* live = nullptr;
    std::vector<IMG_DrawingAttribute*> copies;
};

// The line settings of the defaults in replay order. They follow the brushes, when those are asked
// for, and precede the matrix.
const Lines kLineState = {"SetCapStyle 0", "SetJoinStyle 0", "SetMiterLimit 0", "SetStrokeWidth 0",
                          "SetLineStyle 0 0 0 null"};

// Keeps the order of its arguments, because the replay checks compare the order of lines as well
// as their text.
Lines join(std::initializer_list<Lines> parts)
{
    Lines all;
    for (const Lines& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

}  // namespace

TEST_F(DrawingAttributeTest, ReplaySendsTheStateInItsFixedOrder)
{
    // Defaults: the stroke brush first, then the fill brush.
    EXPECT_EQ(replayed(live, 79), join({{"SetDrawMode 1", "SetFillRule 0", "SetSolidColor 1 0 000000",
                                         "SetSolidColor 0 0 000000"},
                                        kLineState,
                                        {"SetMatrix [1 0 0 1 0 0]"}}));
    // A brush for both targets goes before the stroke brush that followed it, so that the
    // filter behind ends with the first colour for filling and the second for stroking.
    apply(live, solid(2, 0, 0xFF, 0, 0));
    // Replaces the stroke brush only; the fill field keeps the red command made for both targets.
    apply(live, solid(1, 0, 0, 0, 0xFF));
    EXPECT_EQ(replayed(live, IMG_CMD_BRUSH), (Lines{"SetSolidColor 2 0 FF0000", "SetSolidColor 1 0 0000FF"}));
    // One command in both fields goes once.
    apply(live, solid(2, 1, 0xFF, 0, 0));
    EXPECT_EQ(replayed(live, IMG_CMD_BRUSH), Lines{"SetSolidColor 2 1 FF0000"});
    // Attributes only; the clip and the path of a copy come first.
    EXPECT_EQ(replayed(live, IMG_CMD_ATTRIBUTE),
              join({{"SetDrawMode 1", "SetFillRule 0"}, kLineState, {"SetMatrix [1 0 0 1 0 0]"}}));
    apply(live, IMG_Command_MovePoint_Create(&context, {1, 2}));
    IMG_DrawingAttribute* copy = clone(live);
    apply(copy, IMG_Command_SetRectangleClip_Create(&context, 2, {0, 0}, {9, 9}));
    // The first matrix opens the clip and the second opens the path, which is why the same line
    // appears twice.
    EXPECT_EQ(replayed(copy, IMG_CMD_CLIP | IMG_CMD_PATH),
              (Lines{"SetMatrix [1 0 0 1 0 0]", "SetRectangleClip 2 (0,0) (9,9)", "SetMatrix [1 0 0 1 0 0]",
                     "MovePoint (1,2)"}));
    // The live attribute has no clip to send.
    EXPECT_EQ(replayed(live, IMG_CMD_CLIP), Lines{});
    // A failing filter ends the replay at its first refusal.
    sink.recorder.answer = -1;
    // The recorder notes a command before refusing it, so exactly one line shows that the replay
    // stopped there and never reached MovePoint.
    EXPECT_EQ(IMG_DrawingAttribute_Replay(live, 79, sink.filter()), -1);
    EXPECT_EQ(sink.take(), Lines{"SetMatrix [1 0 0 1 0 0]"});  // the path's own first command
}

// On DrawPath live ends with both path fields null, while a copy moves currentPath to
// lastDrawnPath and remembers the command in lastDrawing. CompareShape can therefore still compare
// what two copies drew after the path itself has ended.
TEST_F(DrawingAttributeTest, DrawPathDropsTheLivePathAndKeepsACopysForComparison)
{
    IMG_DrawingAttribute* a = clone(live);
    IMG_DrawingAttribute* b = clone(live);
    IMG_Command* corner = IMG_Command_AddRectanglePath_Create(&context, {5, 5});
    IMG_Command* draw = IMG_Command_DrawPath_Create(&context);
    applyAll({live, a, b}, IMG_Command_InitPath_Create(&context));
    applyAll({live, a, b}, IMG_Command_MovePoint_Create(&context, {1, 1}));
    // Live and a share this corner while b gets its own with the same point. The match expected
    // below thus depends on the contents of the paths, not on their pointers.
    applyAll({live, a}, corner);
    applyAll({b}, IMG_Command_AddRectanglePath_Create(&context, {5, 5}));  // equal, not the same
    applyAll({live, a, b}, draw);
    EXPECT_EQ(live->currentPath, nullptr);
    EXPECT_EQ(live->lastDrawnPath, nullptr);
    ASSERT_NE(a->lastDrawnPath, nullptr);
    EXPECT_EQ(a->currentPath, nullptr);
    EXPECT_EQ(pathOf(a->lastDrawnPath),
              (Lines{"SetMatrix [1 0 0 1 0 0]", "InitPath", "MovePoint (1,1)", "AddRectanglePath (5,5)"}));
    // The creator's reference is already gone, so only the address is compared: a remembers the
    // very command it was given.
    EXPECT_EQ(a->lastDrawing, draw);
    bool equal = false;
    EXPECT_EQ(IMG_DrawingAttribute_CompareShape(a, b, &equal), 0);
    EXPECT_TRUE(equal);
    // Another path drawn by b no longer matches.
    applyAll({b}, IMG_Command_MovePoint_Create(&context, {1, 1}));
    // The last path of b is now a single MovePoint, while a still keeps the one with the
    // rectangle.
    applyAll({b}, IMG_Command_DrawPath_Create(&context));
    EXPECT_EQ(IMG_DrawingAttribute_CompareShape(a, b, &equal), 0);
    EXPECT_FALSE(equal);
    // A line drawn afterwards forgets the drawn path.
    apply(a, IMG_Command_DrawLine_Create(&context, 1, block<IMG_Point>({{0, 0}})));
    EXPECT_EQ(a->lastDrawnPath, nullptr);
}

TEST_F(DrawingAttributeTest, AMatrixSetWhileAPathIsBuiltGoesIntoThePath)
{
    apply(live, IMG_Command_MovePoint_Create(&context, {1, 2}));
    apply(live, matrix(10));
    apply(live, IMG_Command_AddRectanglePath_Create(&context, {3, 4}));
    // The matrix lies between the two path commands because the order carries meaning: the point
    // is placed under the identity, the rectangle under the shift of 10.
    EXPECT_EQ(pathOf(live->currentPath), (Lines{"SetMatrix [1 0 0 1 0 0]", "MovePoint (1,2)", "SetMatrix [1 0 0 1 10 0]",
                                                "AddRectanglePath (3,4)"}));
    // A copy starts its path from the same commands and its clip on the matrix in force.
    IMG_DrawingAttribute* copy = clone(live);
    // Both calls share one sink, but each empties it before returning, so it does not matter which
    // argument is evaluated first.
    EXPECT_EQ(pathOf(copy->currentPath), pathOf(live->currentPath));
    // The clip opens with the shift of 10, the newest matrix, although the copied path opens with
    // the identity.
    EXPECT_EQ(replayed(copy, IMG_CMD_CLIP), Lines{"SetMatrix [1 0 0 1 10 0]"});
    EXPECT_EQ(copy->copy, 1);
    EXPECT_EQ(copy->lastDrawing, nullptr);
}

TEST_F(DrawingAttributeTest, ClipPathMovesThePathIntoACopysClip)
{
    // Without a path only the clip code changes.
    apply(live, IMG_Command_ClipPath_Create(&context, 2));
    int32_t code = 0;
    EXPECT_EQ(IMG_DrawingAttribute_GetClipCode(live, &code), 0);
    EXPECT_EQ(code, IMG_CODE_CLIP_PATH);
    IMG_DrawingAttribute* copy = clone(live);
    EXPECT_EQ(IMG_DrawingAttribute_GetClipCode(copy, &code), 0);
    EXPECT_EQ(code, IMG_CODE_CLIP_PATH);
    // The clip code is carried over to the copy but no clip command is. The matrix that opens a
    // clip replay is not part of this count.
    EXPECT_EQ(IMG_PathCommandStorage_Count(copy->clip->clipList), 0);
    IMG_Command* corner = IMG_Command_AddRectanglePath_Create(&context, {3, 4});
    IMG_Command* clipPath = IMG_Command_ClipPath_Create(&context, 1);
    applyAll({live, copy}, corner);
    applyAll({live, copy}, clipPath);
    EXPECT_EQ(live->currentPath, nullptr);
    EXPECT_EQ(copy->currentPath, nullptr);
    // The first matrix belongs to the clip and the second came in with the path. The path's
    // commands precede the ClipPath that uses them.
    EXPECT_EQ(replayed(copy, IMG_CMD_CLIP),
              (Lines{"SetMatrix [1 0 0 1 0 0]", "SetMatrix [1 0 0 1 0 0]", "AddRectanglePath (3,4)", "ClipPath 1"}));
    // InitClip leaves the clip to itself and the code follows the last clip command.
    apply(copy, IMG_Command_InitClip_Create(&context));
    // The rectangle and its ClipPath are gone; only the opening matrix stays in front of InitClip.
    EXPECT_EQ(replayed(copy, IMG_CMD_CLIP), (Lines{"SetMatrix [1 0 0 1 0 0]", "InitClip"}));
    EXPECT_EQ(IMG_DrawingAttribute_GetClipCode(copy, &code), 0);
    EXPECT_EQ(code, IMG_CODE_INIT_CLIP);
    // A clip path of a mode the clip does not know is refused and the path stays.
    apply(copy, IMG_Command_MovePoint_Create(&context, {0, 0}));
    apply(copy, IMG_Command_ClipPath_Create(&context, 5), -1);
    EXPECT_NE(copy->currentPath, nullptr);
}

// Draw mode 0 looks at the fill brush, 1 at the stroke brush and 2 at both, which must then both
// be black. Any brush the mode does not use may have any colour, as the first row shows with its
// blue stroke.
TEST_F(DrawingAttributeTest, BlackMeansTheBrushesTheDrawModeUses)
{
    struct Row {
        const char* what;
        int32_t mode;
        IMG_Command* fill;
        IMG_Command* stroke;
        bool black;
    };
    IMG_HatchPattern hatch{};
    // Black is 0 0 0 as RGB but 255 as ink, and ink goes by the first byte alone: FF 01 01 counts
    // as black. Each command serves one row only, since apply releases it.
    const Row rows[] = {
        {"fill black RGB", 0, solid(0, 0, 0, 0, 0), solid(1, 0, 0, 0, 0xFF), true},
        {"stroke blue", 1, solid(0, 0, 0, 0, 0), solid(1, 0, 0, 0, 0xFF), false},
        {"both, a blue stroke", 2, solid(0, 0, 0, 0, 0), solid(1, 0, 0, 0, 0xFF), false},
        {"both black, one as ink", 2, solid(0, 1, 0xFF, 1, 1), solid(1, 0, 0, 0, 0), true},
        {"ink 0 is white", 0, solid(0, 1, 0, 0, 0), solid(1, 0, 0, 0, 0), false},
        {"a hatch is no colour", 0, IMG_Command_SetHatchPattern_Create(&context, 0, &hatch), solid(1, 0, 0, 0, 0),
         false},
        {"an unknown draw mode", 3, solid(0, 0, 0, 0, 0), solid(1, 0, 0, 0, 0), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Cloned directly rather than through the helper, because the loop destroys the copy
        // itself.
        IMG_DrawingAttribute* copy = IMG_DrawingAttribute_Clone(live);
        apply(copy, IMG_Command_SetDrawMode_Create(&context, row.mode));
        apply(copy, row.fill);
        apply(copy, row.stroke);
        // Starting from the opposite answer makes the check fail if the call returns 0 without
        // writing its result.
        bool black = !row.black;
        EXPECT_EQ(IMG_DrawingAttribute_IsBlack(copy, &black), 0);
        EXPECT_EQ(black, row.black);
        EXPECT_EQ(IMG_DrawingAttribute_Destroy(copy), 0);
    }
}

TEST_F(DrawingAttributeTest, BlackAndWhitePatternsAreRastersOfBlackAndWhiteOrOpaqueTwoColourMasks)
{
    // The size is passed apart from the data so that a row can state a wrong one. Two pixels in
    // one row need 2 bytes as grey and 6 as RGB, so a grey raster of size 3 does not fit.
    auto raster = [&](int32_t mode, int32_t interleaved, std::vector<uint8_t> data, uint32_t size) {
        IMG_RasterPattern p{};
        p.width = 2;
        p.height = 1;
        p.size = size;
        p.colorSpaceMode = mode;
        p.interleaved = interleaved;
        p.depth = 8;
        return IMG_Command_SetRasterPattern_Create(&context, 2, &p, data.data());
    };
    // One byte covers the 8 by 1 pixels, and 0xA5 has both set and clear bits. A colour mode of 1
    // is ink and fills one byte; otherwise three RGB bytes get the same value, so 0xFF means black
    // as ink and white as RGB.
    auto mask = [&](int32_t opaque, int32_t fgMode, uint8_t fg, int32_t bgMode, uint8_t bg) {
        IMG_MaskPattern p{};
        p.width = 8;
        p.height = 1;
        p.byteCount = 1;
        p.opaque = opaque;
        p.foregroundMode = fgMode;
        p.backgroundMode = bgMode;
        std::fill(p.foregroundColor, p.foregroundColor + (fgMode == 1 ? 1 : 3), fg);
        std::fill(p.backgroundColor, p.backgroundColor + (bgMode == 1 ? 1 : 3), bg);
        const uint8_t bits = 0xA5;
        return IMG_Command_SetMaskPattern_Create(&context, 2, &p, &bits, 0);
    };
    struct Row {
        const char* what;
        IMG_Command* brush;
        bool blackWhite;
    };
    // An opaque mask needs one black and one white colour, in either order. In the black on black
    // row the foreground is RGB 0 and the background ink 255: different numbers, but the same
    // colour.
    const Row rows[] = {
        {"grey raster of 255 and 0", raster(1, 1, {255, 0}, 2), true},
        {"grey raster with a grey pixel", raster(1, 1, {255, 128}, 2), false},
        {"RGB raster of black and white", raster(0, 1, {0, 0, 0, 255, 255, 255}, 6), true},
        {"raster whose size misses its rows", raster(1, 1, {255, 0, 0}, 3), false},
        {"grey raster in planar order", raster(1, 0, {255, 0}, 2), false},
        {"opaque mask, black on white", mask(1, 0, 0, 0, 0xFF), true},
        {"opaque mask, white ink on black", mask(1, 1, 0, 0, 0), true},
        {"opaque mask, black ink on white ink", mask(1, 1, 0xFF, 1, 0), true},
        {"transparent mask", mask(0, 0, 0, 0, 0xFF), false},
        {"opaque mask, black on black", mask(1, 0, 0, 1, 0xFF), false},
        {"solid colour", solid(2, 0, 0, 0, 0), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        IMG_DrawingAttribute* copy = IMG_DrawingAttribute_Clone(live);
        apply(copy, row.brush);
        // The brushes have target 2, so the fill and stroke fields hold the same command and the
        // answer must not change with the draw mode.
        for (int32_t mode : {0, 1, 2}) {
            apply(copy, IMG_Command_SetDrawMode_Create(&context, mode));
            bool blackWhite = !row.blackWhite;
            EXPECT_EQ(IMG_DrawingAttribute_IsBlackWhitePattern(copy, &blackWhite), 0);
            EXPECT_EQ(blackWhite, row.blackWhite);
        }
        EXPECT_EQ(IMG_DrawingAttribute_Destroy(copy), 0);
    }
}

TEST_F(DrawingAttributeTest, StatesCompareByTheFieldsTheirDrawModeUses)
{
    IMG_DrawingAttribute* a = clone(live);
    IMG_DrawingAttribute* b = clone(live);
    bool same = false;
    EXPECT_EQ(IMG_DrawingAttribute_IsSame(a, b, &same), 0);
    EXPECT_TRUE(same);
    apply(a, IMG_Command_SetDrawMode_Create(&context, 0));
    apply(b, IMG_Command_SetDrawMode_Create(&context, 0));
    apply(b, IMG_Command_SetStrokeWidth_Create(&context, 3));  // not used for filling
    EXPECT_EQ(IMG_DrawingAttribute_IsSame(a, b, &same), 0);
    EXPECT_FALSE(same);  // other command objects
    // Both sides share this drawing, so until the image replaces it the shape comparisons below
    // turn on the state alone.
    IMG_Command* rect = IMG_Command_DrawRectangle_Create(&context, {0, 0}, {4, 4}, 0);
    applyAll({a, b}, rect);
    bool equal = false;
    // Compares by value: the separate SetDrawMode commands agree, and the stroke width of 3 in b
    // is left out because mode 0 only fills.
    EXPECT_EQ(IMG_DrawingAttribute_CompareGraphicsState(a, b, &equal), 0);
    EXPECT_TRUE(equal);
    EXPECT_EQ(IMG_DrawingAttribute_CompareShape(a, b, &equal), 0);
    EXPECT_TRUE(equal);
    // Stroking uses the width.
    applyAll({a, b}, IMG_Command_SetDrawMode_Create(&context, 1));
    EXPECT_EQ(IMG_DrawingAttribute_CompareShape(a, b, &equal), 0);
    EXPECT_FALSE(equal);
    // Filling uses the fill brush; an equal colour of another command matches.
    applyAll({a, b}, IMG_Command_SetDrawMode_Create(&context, 0));
    apply(a, solid(0, 0, 9, 9, 9));
    apply(b, solid(0, 0, 9, 9, 9));
    EXPECT_EQ(IMG_DrawingAttribute_CompareShape(a, b, &equal), 0);
    EXPECT_TRUE(equal);
    // Images compare their matrices only, whatever the brushes.
    IMG_ImageRecord r{};
    // An unscaled image of one RGB pixel: 3 bytes a row times 1 row gives the size of 3.
    r.a = r.d = 1;
    r.width = r.height = 1;
    r.rowBytes = 3;
    r.imageSize = 3;
    const uint8_t pixel[3] = {1, 2, 3};
    IMG_Command* img = IMG_Command_DrawImage_Create(&context, &r, nullptr, nullptr, pixel, 0);
    applyAll({a, b}, img);
    // The fill colours now differ, 9 9 9 against 1 1 1, which would separate two filled rectangles
    // but not two images.
    apply(b, solid(0, 0, 1, 1, 1));
    EXPECT_EQ(IMG_DrawingAttribute_CompareShape(a, b, &equal), 0);
    EXPECT_TRUE(equal);
    apply(b, matrix(1));
    EXPECT_EQ(IMG_DrawingAttribute_CompareShape(a, b, &equal), 0);
    EXPECT_FALSE(equal);
    // No drawing on either side is a match; on one side it is not.
    IMG_DrawingAttribute* c = clone(live);
    IMG_DrawingAttribute* d = clone(live);
    EXPECT_EQ(IMG_DrawingAttribute_CompareShape(c, d, &equal), 0);
    EXPECT_TRUE(equal);
    // Asked in both orders, so that the side without a drawing is once the first argument and once
    // the second.
    EXPECT_EQ(IMG_DrawingAttribute_CompareShape(c, a, &equal), 0);
    EXPECT_FALSE(equal);
    EXPECT_EQ(IMG_DrawingAttribute_CompareShape(a, c, &equal), 0);
    EXPECT_FALSE(equal);
}

TEST_F(DrawingAttributeTest, AttributesNotWellFormedAreRefused)
{
    const uint8_t black[3] = {0, 0, 0};
    IMG_Command* fillRule = IMG_Command_SetFillRule_Create(&context, 0);
    IMG_Command* mode = IMG_Command_SetDrawMode_Create(&context, 0);
    IMG_Command* brush = IMG_Command_SetSolidColor_Create(&context, 2, 0, black);
    IMG_DrawingAttributeInit missing{};
    missing.fillRule = fillRule;
    missing.drawMode = mode;
    missing.fillBrush = brush;
    EXPECT_EQ(IMG_DrawingAttribute_Create(&context, &missing), nullptr);
    IMG_DrawingAttributeInit misplaced = missing;
    misplaced.fillRule = mode;
    misplaced.drawMode = fillRule;
    misplaced.strokeBrush = brush;
    EXPECT_EQ(IMG_DrawingAttribute_Create(&context, &misplaced), nullptr);
    IMG_DrawingAttributeInit notBrush = missing;
    notBrush.strokeBrush = mode;
    EXPECT_EQ(IMG_DrawingAttribute_Create(&context, &notBrush), nullptr);
    releaseAll({fillRule, mode, brush});  // still the caller's

    IMG_Command* brush3 = solid(3, 0, 0, 0, 0);
    apply(live, brush3, -1);
    IMG_Command* brush0 = nullptr;
    // Target 2 names both brushes, which suits a command but not a question that has a single
    // answer.
    EXPECT_EQ(IMG_DrawingAttribute_GetBrush(live, 2, &brush0), -1);
    EXPECT_EQ(IMG_DrawingAttribute_GetBrush(live, 0, &brush0), 0);
    // The pointer handed back is the one the attribute holds, and the test does not release it.
    EXPECT_EQ(brush0, live->fillBrush);
    int32_t drawMode = -1;
    EXPECT_EQ(IMG_DrawingAttribute_GetDrawMode(live, &drawMode), 0);
    EXPECT_EQ(drawMode, 1);
    // A live attribute with a clip storage, or a copy without one, is not well formed.
    IMG_DrawingAttribute* copy = clone(live);
    // Kept so that it can be put back; without it the Destroy in TearDown would answer -1.
    IMG_CurrentClipStorage* clip = copy->clip;
    copy->clip = nullptr;
    EXPECT_FALSE(IMG_DrawingAttribute_IsValid(copy));
    EXPECT_EQ(IMG_DrawingAttribute_Clone(copy), nullptr);
    // The refusal must leave the copy intact, since it is repaired and used again below.
    EXPECT_EQ(IMG_DrawingAttribute_Destroy(copy), -1);  // nothing freed
    copy->clip = clip;
    copy->clipCode = 7;
    bool out = false;
    // The blackness of the brushes has nothing to do with the clip code, yet the question is
    // refused: the whole attribute is checked first.
    EXPECT_EQ(IMG_DrawingAttribute_IsBlack(copy, &out), -1);
    copy->clipCode = 0;
    EXPECT_EQ(IMG_DrawingAttribute_Apply(live, nullptr), -1);
}

TEST_F(DrawingAttributeTest, ACloneThatCannotBeMadeLeavesNothingBehind)
{
    // Gives live a path, so a clone has a path storage to build besides its record and its clip.
    apply(live, IMG_Command_MovePoint_Create(&context, {1, 2}));
    // Measured before leaveFree takes memory. The count is compared only after release has given
    // that memory back, so a difference would be something the failed clone kept.
    const int32_t before = ImgFreeUnits(heap.memory());
    // Room for the attribute record but not for all of its storages.
    for (uint32_t room : {0u, 200u, 400u}) {
        SCOPED_TRACE(room);
        reports().clear();
        leaveFree(room);
        EXPECT_EQ(IMG_DrawingAttribute_Clone(live), nullptr);
        release();
        EXPECT_EQ(ImgFreeUnits(heap.memory()), before);
        EXPECT_FALSE(reports().empty());
    }
    reports().clear();
    leaveFree(0);
    EXPECT_EQ(IMG_DrawingAttribute_Clone(live), nullptr);
    // Comes before the fatal assertion, which would otherwise leave the test with the memory still
    // taken.
    release();
    ASSERT_EQ(reports().size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the file name after it open.
    EXPECT_EQ(reports()[0].rfind("Cannot allocate object IMG_DrawingAttribute file = ", 0), 0u);
}
