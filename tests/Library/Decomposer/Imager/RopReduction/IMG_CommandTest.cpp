// Recorded commands: the 31 kinds with their codes, classes, budget sizes and replays, the
// equality rules, reference counting, and the hand-over of buffers on a command's last use.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "IMG_Brush.h"
#include "IMG_ImageRecords.h"
#include "MEM_Manager.h"
#include "RopFixture.h"
#include "RopReduction/IMG_CommandAttribute.h"
#include "RopReduction/IMG_CommandGraphics.h"
#include "RopReduction/IMG_CommandImage.h"
#include "RopReduction/IMG_CommandPath.h"

namespace {

// Checks recorded commands one by one: what they store, how they compare, how long they live and
// who owns their buffers. The fixture supplies small consistent records and byte arrays, from
// which the tests make commands in the context's heap. Two large tables drive the checks on kinds
// and on equality, while the other tests walk a single command through reference limits, hand-over
// or a shortage of memory. Replays go to a recording filter that keeps both the written lines and
// the buffer pointers it received, so a test can tell a copy from the original. A test that
// changes a command's fields or the filter's answer must restore them before going on.
class CommandTest : public RopFixture {
protected:
    // Two rows of 6 bytes give the 12 bytes of kPixels. The record starts zeroed, so mask and
    // palette have size 0 unless a test sets them; a and d are the scales that the size
    // calculation looks at.
    IMG_ImageRecord imageRecord(float a = 1.0f, float d = 1.0f)
    {
        IMG_ImageRecord r{};
        r.a = a;
        r.d = d;
        r.width = 2;
        r.height = 2;
        r.rowBytes = 6;
        r.colorSpace = 0;
        r.interleaved = 1;
        r.depth = 8;
        r.imageSize = 12;
        r.xScale = r.yScale = 1.0f;
        return r;
    }
    // The lengths of the three buffers come from the record alone, so each pointer must cover
    // maskSize, paletteByteSize or imageSize bytes. Null goes with a size of 0.
    IMG_Command* image(const IMG_ImageRecord& r, const uint8_t* mask, const uint8_t* palette, const uint8_t* data)
    {
        return IMG_Command_DrawImage_Create(&context, &r, mask, palette, data, 0);
    }
    // Eight one-bit pixels fill a byte, so four rows need 4 bytes, the length of kBits.
    IMG_ImageMaskRecord maskRecord()
    {
        IMG_ImageMaskRecord r{};
        r.a = r.d = 1.0f;
        r.width = 8;
        r.height = 4;
        r.dataSize = 4;
        r.collapse = 1;
        return r;
    }
    // Two rows of two 8-bit values make 4 bytes, again the length of kBits.
    IMG_RasterPattern rasterPattern()
    {
        IMG_RasterPattern p{};
        p.width = 2;
        p.height = 2;
        p.size = 4;
        p.colorSpaceMode = 1;
        p.interleaved = 1;
        p.depth = 8;
        p.patternId = 3;
        return p;
    }
    // Three rows of one byte each: a command made from this takes only the first 3 bytes of kBits.
    IMG_MaskPattern maskPattern()
    {
        IMG_MaskPattern p{};
        p.width = 8;
        p.height = 3;
        p.byteCount = 3;
        p.foregroundMode = 0;
        p.backgroundMode = 1;
        p.foregroundColor[0] = 0x10;
        p.backgroundColor[0] = 0xFF;
        p.opaque = 1;
        p.patternId = 5;
        return p;
    }
    // The patternId set here does not reach the filter: the replayed line shows id 0.
    IMG_HatchPattern hatchPattern()
    {
        IMG_HatchPattern p{};
        p.startX = 1.0f;
        p.foregroundMode = 1;
        p.foregroundColor[0] = 0xFF;
        p.hatchIndex = 4;
        p.patternId = 9;
        return p;
    }
    static constexpr uint8_t kPixels[12] = {0, 0, 0, 255, 255, 255, 1, 2, 3, 9, 8, 7};
    // Replayed lines show only the first three bytes of a buffer, F00FAA here, so a change in the
    // fourth has to be found by comparison.
    static constexpr uint8_t kBits[4] = {0xF0, 0x0F, 0xAA, 0x55};
};

// One row of the table of kinds. The maker is a function so that a command is created only when
// its turn comes, inside the trace that names the row.
struct KindRow {
    const char* name;
    std::function<IMG_Command*(IMG_JobContext*)> make;
    uint16_t code;
    uint8_t commandClass;
    // Written in the table as the fixed part plus the recorded data, such as 64 + 16 for a line
    // with two points of 8 bytes.
    int32_t size;
    const char* replayed;  // the line the recording filter writes
};

}  // namespace

// Makes one command per row and checks its fields, two identical replays, the passing on of the
// filter's answer and the final release.
TEST_F(CommandTest, EveryKindHasItsCodeClassSizeAndReplay)
{
    const IMG_Point p1{1, 2};
    const IMG_Point p2{3, 4};
    // The drawing and the path form of a circle, ellipse, round rectangle or Bezier share one code
    // and differ in class, 16 against 64. The last argument of their creation picks the form, so
    // the code alone does not tell them apart.
    const KindRow rows[] = {
        {"DrawLine", [&](auto* c) { return IMG_Command_DrawLine_Create(c, 2, block<IMG_Point>({p1, p2})); },
         0x4341, 16, 64 + 16, "DrawLine 2 ptr [1 2 3 4]"},
        {"DrawScanline",
         [&](auto* c) {
             // Two points take 16 bytes and two 16-bit values take 4, hence 72 + 20.
             return IMG_Command_DrawScanline_Create(c, 2, block<IMG_Point>({p1, p2}), block<uint16_t>({5, 6}));
         },
         0x432C, 16, 72 + 20, "DrawScanline 2 ptr ptr [1 2 3 4] [5 6]"},
        {"DrawRectangle", [&](auto* c) { return IMG_Command_DrawRectangle_Create(c, p1, p2, 1); }, 0x4347, 16, 72,
         "DrawRectangle (1,2) (3,4) 1"},
        {"DrawRectangleSet",
         [&](auto* c) {
             // The three one-entry arrays take 2 + 2 + 4 = 8 bytes, and the two float arrays with
             // an entry per rectangle take 2 * 4 * 2 = 16.
             return IMG_Command_DrawRectangleSet_Create(c, 2, 1, 0.5f, block<uint16_t>({3}), block<uint16_t>({2}),
                                                        block<float>({1.5f}), block<float>({10, 20}),
                                                        block<float>({4, 5}), 1);
         },
         0x434F, 16, 120 + 8 + 16, "DrawRectangleSet 2 1 0.5 ptr ptr ptr ptr ptr 1 [3] [2] [1.5] [10 20] [4 5]"},
        {"DrawCircle", [&](auto* c) { return IMG_Command_Circle_Create(c, p1, 3, 0, 90, 1, 1); }, 0x4362, 16, 80,
         "DrawCircle (1,2) 3 0 90 1"},
        {"AddCirclePath", [&](auto* c) { return IMG_Command_Circle_Create(c, p1, 3, 0, 90, 1, 0); }, 0x4362, 64,
         80, "AddCirclePath (1,2) 3 0 90 1"},
        {"DrawEllipse", [&](auto* c) { return IMG_Command_Ellipse_Create(c, p1, 3, 4, 0, 90, 2, 1); }, 0x4363, 16,
         80, "DrawEllipse (1,2) 3 4 0 90 2"},
        {"AddEllipsePath", [&](auto* c) { return IMG_Command_Ellipse_Create(c, p1, 3, 4, 0, 90, 2, 0); }, 0x4363,
         64, 80, "AddEllipsePath (1,2) 3 4 0 90 2"},
        {"DrawRoundRectangle",
         [&](auto* c) { return IMG_Command_RoundRectangle_Create(c, p1, p2, 0.5f, 0.25f, 1); }, 0x4368, 16, 80,
         "DrawRoundRectangle (1,2) (3,4) 0.5 0.25"},
        {"AddRoundRectanglePath",
         [&](auto* c) { return IMG_Command_RoundRectangle_Create(c, p1, p2, 0.5f, 0.25f, 0); }, 0x4368, 64, 80,
         "AddRoundRectanglePath (1,2) (3,4) 0.5 0.25"},
        {"DrawBezier",
         [&](auto* c) {
             // The start point lives in the fixed part of the command, so the size is 72 + 24 with
             // or without it. One segment has three points, 24 bytes.
             const IMG_Point start{1, 1};
             return IMG_Command_Bezier_Create(c, &start, block<IMG_Point>({{2, 2}, {3, 3}, {4, 4}}), 1, 1);
         },
         0x4366, 16, 72 + 24, "DrawBezier (1,1) ptr 1 [2 2 3 3 4 4]"},
        {"AddBezierPath",
         [&](auto* c) {
             // A path's curve is created here without a start point, and its replayed line has
             // none either.
             return IMG_Command_Bezier_Create(c, nullptr, block<IMG_Point>({{2, 2}, {3, 3}, {4, 4}}), 1, 0);
         },
         0x4366, 64, 72 + 24, "AddBezierPath ptr 1 [2 2 3 3 4 4]"},
        {"DrawImage", [&](auto*) { return image(imageRecord(), nullptr, nullptr, kPixels); }, 0x4371, 32,
         168 + 12,
         "DrawImage image 2x2 row 6 space 0 interleaved 1 depth 8 mask 0/0 palette 0/0 collapse 0 smooth 00 0/0 "
         "scale 1,1 null null 000000 null owned 11"},
        {"DrawImageMask",
         [&](auto* c) {
             // The record is a local of the maker, so creation has to copy what it needs from it
             // before returning.
             const IMG_ImageMaskRecord r = maskRecord();
             return IMG_Command_DrawImageMask_Create(c, &r, kBits, 0);
         },
         0x4370, 16, 120 + 4, "DrawImageMask imagemask 8x4 bytes 4 inverted 0 collapse 1 reduce 0 smooth 00 F00FAA"},
        {"InitPath", [&](auto* c) { return IMG_Command_InitPath_Create(c); }, 0x4241, 64, 48, "InitPath"},
        {"MovePoint", [&](auto* c) { return IMG_Command_MovePoint_Create(c, p1); }, 0x4262, 64, 56,
         "MovePoint (1,2)"},
        {"AddRectanglePath", [&](auto* c) { return IMG_Command_AddRectanglePath_Create(c, p2); }, 0x4276, 64, 56,
         "AddRectanglePath (3,4)"},
        {"AddLinePath",
         [&](auto* c) { return IMG_Command_AddLinePath_Create(c, 2, block<IMG_Point>({p1, p2})); }, 0x4270,
         64, 64 + 16, "AddLinePath ptr 2 [1 2 3 4]"},
        {"ClosePath", [&](auto* c) { return IMG_Command_ClosePath_Create(c); }, 0x4243, 64, 48, "ClosePath"},
        {"DrawPath", [&](auto* c) { return IMG_Command_DrawPath_Create(c); }, 0x4244, 16, 48, "DrawPath"},
        {"ClipPath", [&](auto* c) { return IMG_Command_ClipPath_Create(c, 2); }, 0x4143, 8, 56, "ClipPath 2"},
        {"SetFillRule", [&](auto* c) { return IMG_Command_SetFillRule_Create(c, 1); }, 0x414A, 4, 56,
         "SetFillRule 1"},
        {"SetDrawMode", [&](auto* c) { return IMG_Command_SetDrawMode_Create(c, 2); }, 0x414B, 4, 56,
         "SetDrawMode 2"},
        {"SetCapStyle", [&](auto* c) { return IMG_Command_SetCapStyle_Create(c, 2); }, 0x4145, 4, 56,
         "SetCapStyle 2"},
        {"SetJoinStyle", [&](auto* c) { return IMG_Command_SetJoinStyle_Create(c, 1); }, 0x4146, 4, 56,
         "SetJoinStyle 1"},
        {"SetMiterLimit", [&](auto* c) { return IMG_Command_SetMiterLimit_Create(c, 4); }, 0x4147, 4, 56,
         "SetMiterLimit 4"},
        {"SetStrokeWidth", [&](auto* c) { return IMG_Command_SetStrokeWidth_Create(c, 1.5f); }, 0x4144, 4, 56,
         "SetStrokeWidth 1.5"},
        {"SetLineStyle",
         [&](auto* c) { return IMG_Command_SetLineStyle_Create(c, 3, 0.5f, 2, block<float>({1, 2})); },
         0x4168, 4, 72, "SetLineStyle 3 0.5 2 ptr [1 2]"},
        {"SetLineStyle plain", [&](auto* c) { return IMG_Command_SetLineStyle_Create(c, 1, 0.5f, 0, nullptr); },
         0x4168, 4, 72, "SetLineStyle 1 0 0 null"},
        {"SetMatrix",
         [&](auto* c) {
             // Six floats on top of the 48 bytes of a command without data, such as InitPath, give
             // 72.
             const IMG_Matrix m{1, 0, 0, 1, 5, 6};
             return IMG_Command_SetMatrix_Create(c, &m);
         },
         0x4161, 4, 72, "SetMatrix [1 0 0 1 5 6]"},
        {"SetSolidColor",
         [&](auto* c) {
             // These bytes sit on the stack and are gone when the maker returns; the replay can
             // show FF0080 only because the command stores them.
             const uint8_t rgb[3] = {0xFF, 0x00, 0x80};
             return IMG_Command_SetSolidColor_Create(c, 2, 0, rgb);
         },
         0x414D, 2, 64, "SetSolidColor 2 0 FF0080"},
        {"InitClip", [&](auto* c) { return IMG_Command_InitClip_Create(c); }, 0x4152, 8, 48, "InitClip"},
        {"SetRectangleClip", [&](auto* c) { return IMG_Command_SetRectangleClip_Create(c, 1, p1, p2); }, 0x4142,
         8, 72, "SetRectangleClip 1 (1,2) (3,4)"},
        {"SetRasterPattern",
         [&](auto* c) {
             // Both the record and the data are copied, and the copied data counts towards the
             // size: 96 + 4.
             const IMG_RasterPattern p = rasterPattern();
             return IMG_Command_SetRasterPattern_Create(c, 1, &p, kBits);
         },
         0x4150, 2, 96 + 4,
         "SetRasterPattern 1 raster (0,0) 2x2 size 4 mode 1 interleaved 1 depth 8 F00FAA owned 1"},
        {"SetMaskPattern",
         [&](auto* c) {
             // Each colour shows as three bytes, and the fixture sets only the first of each: 0x10
             // becomes 100000 and 0xFF becomes FF0000.
             const IMG_MaskPattern p = maskPattern();
             return IMG_Command_SetMaskPattern_Create(c, 0, &p, kBits, 0);
         },
         0x414F, 2, 112 + 3,
         "SetMaskPattern 0 mask (0,0) 8x3 bytes 3 owned 1 modes 0/1 100000/FF0000 opaque 1 inverted 0 F00FAA"},
        {"SetHatchPattern",
         [&](auto* c) {
             // A hatch has no data block, so its size is the fixed 96 bytes.
             const IMG_HatchPattern p = hatchPattern();
             return IMG_Command_SetHatchPattern_Create(c, 2, &p);
         },
         0x414E, 2, 96,
         "SetHatchPattern 2 hatch (1,0) modes 1/0 FF0000/000000 opaque 0 inverted 0 index 4 id 0"},
    };
    for (const KindRow& row : rows) {
        SCOPED_TRACE(row.name);
        IMG_Command* command = row.make(&context);
        ASSERT_NE(command, nullptr);
        EXPECT_TRUE(IMG_Command_IsValid(command));
        EXPECT_EQ(command->code, row.code);
        EXPECT_EQ(command->commandClass, row.commandClass);
        EXPECT_EQ(command->size, row.size);
        // A new command belongs to its maker alone, which is why the single release at the end of
        // the loop is enough.
        EXPECT_EQ(command->references, 1);
        // Replayed without hand-over, twice: the command keeps what it recorded.
        for (int pass = 0; pass < 2; ++pass) {
            // The last argument 0 asks for no hand-over. Had the first pass given buffers away,
            // the second could not write the same line.
            EXPECT_EQ(command->replay(command, sink.filter(), 0), 0);
            EXPECT_EQ(sink.take(), Lines{row.replayed});
        }
        // The filter's answer is the replay's.
        sink.recorder.answer = -1;
        EXPECT_EQ(command->replay(command, sink.filter(), 0), -1);
        // The sink is shared by all rows, so the answer must be 0 again before the next row
        // replays.
        sink.recorder.answer = 0;
        // Drops the line that the failing replay still recorded; otherwise it would turn up in the
        // next row's comparison.
        sink.take();
        EXPECT_EQ(IMG_Command_Release(command), 0);
    }
}

// Checks the budget figure alone, from the record: 168 plus the palette, plus mask and image
// multiplied by the enlargement. The palette is not multiplied.
TEST_F(CommandTest, ImageSizeCountsTheEnlargedDataOnceMirroredAndSaturates)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    // The scales and sizes put into the record, followed by the figure expected for them.
    struct Row {
        float a, d;
        int32_t maskSize, paletteSize, imageSize;
        int32_t size;
    };
    // Each axis contributes 1/scale but at least 1. With 0.5 and 0.5 the factor is 2 * 2 = 4, so
    // mask 10 becomes 40 and image 100 becomes 400. With -0.5 each axis gives -2 and is held at 1;
    // multiplying first would wrongly give 4. The last row checks precision: a 32-bit float steps
    // by 128 at 2^30, so adding 168 in that type would miss the figure.
    const Row rows[] = {
        {1, 1, 10, 6, 100, 168 + 6 + 10 + 100},
        {0.5f, 0.5f, 10, 6, 100, 168 + 6 + 40 + 400},       // enlarged twice each way: four times
        {-1, -1, 10, 6, 100, 168 + 6 + 10 + 100},           // mirrored: once
        {-0.5f, -0.5f, 10, 6, 100, 168 + 6 + 10 + 100},     // mirrored and enlarged: once
        {4, 4, 10, 6, 100, 168 + 6 + 10 + 100},             // reduced: once
        {0.5f, 1, 10, 6, 100, 168 + 6 + 20 + 200},
        {0.3f, 1, 0, 0, 10, 168 + 33},                      // 33.33 truncated
        {0, 1, 0, 0, 100, INT32_MAX},                       // 1/0 is infinite
        {nan, 1, 0, 0, 100, INT32_MAX},
        {0.5f, 0.5f, 0, 0, 1 << 30, INT32_MAX},             // 2^32: beyond 32 bits
        {1, 1, 0, 0, INT32_MAX - 168, INT32_MAX},           // exactly 2^31 - 1
        {1, 1, 0, 0, INT32_MAX - 167, INT32_MAX},           // 2^31
        {0.5f, 1, 0, 0, 1 << 29, (1 << 30) + 168},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.a << " " << row.d << " " << row.imageSize);
        IMG_ImageRecord r = imageRecord(row.a, row.d);
        r.maskSize = row.maskSize;
        r.paletteByteSize = row.paletteSize;
        r.imageSize = row.imageSize;
        // Only the record is read, so sizes near 2^31 can be tried without any buffer behind them.
        EXPECT_EQ(IMG_Command_DrawImageSize(&r), row.size);
    }
    // The recorded command carries the same figure.
    IMG_ImageRecord r = imageRecord(0.5f, 0.5f);
    IMG_Command* c = image(r, nullptr, nullptr, kPixels);
    ASSERT_NE(c, nullptr);
    // The 12 bytes of data count as 12 * 4 = 48 because of the scales, although the command was
    // given only 12: the size is a budget figure and not the number of bytes held.
    EXPECT_EQ(c->size, 168 + 48);
    releaseAll({c});
}

// Compares pairs of commands made by small helpers, each pair differing in at most the one aspect
// its row names.
TEST_F(CommandTest, EqualityFollowsEachKindsRule)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    const IMG_Point p1{1, 2};
    const IMG_Point p2{3, 4};
    // The command keeps the very block it is given, so each line needs a block of its own; sharing
    // one between two commands would give it two owners.
    auto line = [&](std::initializer_list<IMG_Point> points) {
        return IMG_Command_DrawLine_Create(&context, static_cast<uint16_t>(points.size()), block<IMG_Point>(points));
    };
    // An empty list becomes a null pointer with a count of 0, the form used for plain styles.
    auto dashes = [&](int32_t style, float offset, std::initializer_list<float> d) {
        return IMG_Command_SetLineStyle_Create(&context, style, offset, static_cast<uint16_t>(d.size()),
                                               d.size() != 0 ? block<float>(d) : nullptr);
    };
    // The local array may go out of scope because the command copies its data, unlike the points
    // of a line.
    auto raster = [&](int32_t target, uint8_t last) {
        const IMG_RasterPattern p = rasterPattern();
        const uint8_t data[4] = {1, 2, 3, last};
        return IMG_Command_SetRasterPattern_Create(&context, target, &p, data);
    };
    // Applies the change to a fresh record and a fresh copy of the pixels before the command is
    // made, so the rows cannot influence one another.
    auto imageWith = [&](auto change) {
        IMG_ImageRecord r = imageRecord();
        uint8_t data[12];
        std::memcpy(data, kPixels, sizeof data);
        change(r, data);
        return image(r, nullptr, nullptr, data);
    };
    // The record can be changed through the function, and the last of the four bytes through the
    // second argument, so flags and bits are tested apart.
    auto imageMask = [&](auto change, uint8_t lastBits = kBits[3]) {
        IMG_ImageMaskRecord r = maskRecord();
        change(r);
        const uint8_t bits[4] = {kBits[0], kBits[1], kBits[2], lastBits};
        return IMG_Command_DrawImageMask_Create(&context, &r, bits, 0);
    };
    // Only the first colour byte varies; the other two stay 0.
    auto solid = [&](int32_t target, int32_t kind, uint8_t first) {
        const uint8_t colour[3] = {first, 0, 0};
        return IMG_Command_SetSolidColor_Create(&context, target, kind, colour);
    };
    auto matrix = [&](float tx) {
        const IMG_Matrix m{1, 0, 0, 1, tx, 0};
        return IMG_Command_SetMatrix_Create(&context, &m);
    };
    // Varies the pattern number and the hatch index separately, since only the index takes part in
    // the comparison.
    auto hatch = [&](uint16_t id, int32_t index) {
        IMG_HatchPattern p = hatchPattern();
        p.patternId = id;
        p.hatchIndex = index;
        return IMG_Command_SetHatchPattern_Create(&context, 0, &p);
    };
    // Holds two commands made while the table is being filled, so all pairs are alive before the
    // first one is compared.
    struct Row {
        const char* what;
        IMG_Command* a;
        IMG_Command* b;
        bool equal;
    };
    // Floats are compared as numbers and not as bytes: 0 equals -0, while two NaNs differ. Plain
    // line styles drop their offset at creation, as the replay of style 1 with 0.5 shows, so their
    // offsets cannot differ. The mode counts for a rectangle clip but not for a ClipPath, so code
    // that needs to know the mode of a clip path must look at it separately.
    const Row rows[] = {
        {"lines with the same points", line({p1, p2}), line({p1, p2}), true},
        {"lines of different counts", line({p1, p2}), line({p1, p2, p1}), false},
        {"lines differing in the last point", line({p1, p2}), line({p1, p1}), false},
        {"rectangle path and line path", IMG_Command_AddRectanglePath_Create(&context, p1),
         IMG_Command_AddLinePath_Create(&context, 1, block<IMG_Point>({p1})), false},
        {"rectangle path and move to the same point", IMG_Command_AddRectanglePath_Create(&context, p1),
         IMG_Command_MovePoint_Create(&context, p1), false},
        {"clip paths of different modes", IMG_Command_ClipPath_Create(&context, 1),
         IMG_Command_ClipPath_Create(&context, 2), true},
        {"rectangle clips of different modes", IMG_Command_SetRectangleClip_Create(&context, 1, p1, p2),
         IMG_Command_SetRectangleClip_Create(&context, 2, p1, p2), false},
        {"raster patterns alike", raster(1, 4), raster(1, 4), true},
        {"raster patterns of different targets", raster(1, 4), raster(0, 4), false},
        {"raster patterns differing in the last byte", raster(1, 4), raster(1, 5), false},
        {"dashes alike", dashes(3, 0.5f, {1, 2, 3}), dashes(3, 0.5f, {1, 2, 3}), true},
        {"dashes differing in the last entry", dashes(3, 0.5f, {1, 2, 3}), dashes(3, 0.5f, {1, 2, 4}), false},
        {"dash offsets", dashes(3, 0.5f, {1, 2}), dashes(3, 0.25f, {1, 2}), false},
        {"plain styles ignore the offset", dashes(1, 0.5f, {}), dashes(1, 0.25f, {}), true},
        {"NaN corners", IMG_Command_DrawRectangle_Create(&context, {nan, 0}, p2, 0),
         IMG_Command_DrawRectangle_Create(&context, {nan, 0}, p2, 0), false},
        {"NaN widths", IMG_Command_SetStrokeWidth_Create(&context, nan), IMG_Command_SetStrokeWidth_Create(&context, nan),
         false},
        {"signed zeros", matrix(0.0f), matrix(-0.0f), true},
        {"matrices", matrix(0.0f), matrix(1.0f), false},
        {"ink colours by the first byte", solid(0, 1, 0xFF), solid(0, 1, 0xFF), true},
        {"ink and RGB", solid(0, 1, 0xFF), solid(0, 0, 0xFF), false},
        {"solid targets", solid(0, 0, 0), solid(1, 0, 0), false},
        {"hatch pattern numbers are not compared", hatch(1, 2), hatch(8, 2), true},
        {"hatch styles", hatch(1, 2), hatch(1, 3), false},
        {"image flags outside the comparison",
         imageWith([](IMG_ImageRecord&, uint8_t*) {}), imageWith([](IMG_ImageRecord& r, uint8_t*) {
             r.dataOwned = 0;
             r.paletteOwned = 0;
             // From here collapse and twoColour differ from the plain image, yet the two still
             // compare as equal.
             r.collapse = 1;
             r.twoColour = 1;
         }),
         true},
        {"image smoothing", imageWith([](IMG_ImageRecord&, uint8_t*) {}),
         imageWith([](IMG_ImageRecord& r, uint8_t*) { r.smoothReduce = 1; }), false},
        {"image data", imageWith([](IMG_ImageRecord&, uint8_t*) {}),
         imageWith([](IMG_ImageRecord&, uint8_t* d) { d[11] ^= 1; }), false},
        {"image mask flags outside the comparison", imageMask([](IMG_ImageMaskRecord&) {}),
         imageMask([](IMG_ImageMaskRecord& r) {
             // The fixture's record has collapse 1 and reduce 0, so both flags differ here without
             // making the commands unequal.
             r.collapse = 0;
             r.reduce = 1;
         }),
         true},
        {"image mask smoothing", imageMask([](IMG_ImageMaskRecord&) {}),
         imageMask([](IMG_ImageMaskRecord& r) { r.maskSmoothEnlarge = 1; }), false},
        // Masks that draw other bits are not the same drawing.
        {"image mask bits", imageMask([](IMG_ImageMaskRecord&) {}), imageMask([](IMG_ImageMaskRecord&) {}, 0), false},
        {"different kinds of the same size", IMG_Command_SetCapStyle_Create(&context, 1),
         IMG_Command_SetJoinStyle_Create(&context, 1), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_NE(row.a, nullptr);
        ASSERT_NE(row.b, nullptr);
        // Preset to the wrong answer, so the check fails if the comparison returns 0 without
        // writing a result.
        bool equal = !row.equal;
        EXPECT_EQ(row.a->compare(row.a, row.b, &equal), 0);
        EXPECT_EQ(equal, row.equal);
        // The other way round must agree, because callers may pass the two commands in either
        // order.
        EXPECT_EQ(row.b->compare(row.b, row.a, &equal), 0);
        EXPECT_EQ(equal, row.equal);
        // A command is equal to itself, even with a NaN in it.
        EXPECT_EQ(row.a->compare(row.a, row.a, &equal), 0);
        // Going through the values would answer false for a NaN, so a command has to be recognised
        // by its address first.
        EXPECT_TRUE(equal);
        releaseAll({row.a, row.b});
    }
}

// Spoils one field of b at a time and restores it before the next, so that each refusal has a
// single cause.
TEST_F(CommandTest, InvalidCommandsAreRefusedEverywhere)
{
    IMG_Command* a = IMG_Command_InitPath_Create(&context);
    IMG_Command* b = IMG_Command_InitPath_Create(&context);
    bool equal = false;
    b->references = -1;  // dead
    // The command passed as the other operand is checked too, and a bad one gives an error and not
    // just an unequal result.
    EXPECT_EQ(a->compare(a, b, &equal), -1);
    EXPECT_EQ(IMG_Command_Release(b), -1);
    // Null to begin with, so neither call has an earlier command to let go of.
    IMG_Command* slot = nullptr;
    EXPECT_EQ(IMG_Command_Retain(&slot, b), -1);
    EXPECT_EQ(IMG_Command_Assign(&slot, b), -1);
    EXPECT_EQ(b->replay(b, sink.filter(), 0), -1);
    EXPECT_TRUE(sink.take().empty());
    b->references = 1;
    b->code = 0;
    EXPECT_FALSE(IMG_Command_IsValid(b));
    b->code = IMG_CODE_INIT_PATH;
    // With the code valid again, a class that does not suit this command is enough on its own to
    // make it invalid.
    b->commandClass = 1;
    EXPECT_FALSE(IMG_Command_IsValid(b));
    b->commandClass = IMG_CMD_PATH;
    // The command is whole again here, so the refusal is due to the null filter alone.
    EXPECT_EQ(b->replay(b, nullptr, 0), -1);
    // Works only because b has its count, code and class back: releasing an invalid command is
    // refused.
    releaseAll({a, b});
    // Creation refuses what it cannot record.
    IMG_Point points[3] = {};
    // In turn: no points, no segments, and a last argument other than 0 or 1. The points in the
    // later two are on the stack, so a refused creation must leave them with the caller and not
    // free them.
    EXPECT_EQ(IMG_Command_Bezier_Create(&context, nullptr, nullptr, 1, 1), nullptr);
    EXPECT_EQ(IMG_Command_Bezier_Create(&context, nullptr, points, 0, 1), nullptr);
    EXPECT_EQ(IMG_Command_Bezier_Create(&context, nullptr, points, 1, 2), nullptr);
    IMG_ImageRecord r = imageRecord();
    // A negative size is refused before it can be used as a length for the pixels.
    r.imageSize = -1;
    EXPECT_EQ(image(r, nullptr, nullptr, kPixels), nullptr);
    EXPECT_EQ(IMG_Command_InitPath_Create(nullptr), nullptr);
}

// Fills the count to its limit, tries both ways of taking one more, and then counts all the way
// down again.
TEST_F(CommandTest, ReferencesAreCountedToAHundredAndTwentySeven)
{
    IMG_Command* command = IMG_Command_SetFillRule_Create(&context, 1);
    // Entry 0 stays unused because the creator's own reference stands for it: 1 + 126 retained
    // gives the 127 checked below.
    IMG_Command* slots[127] = {};
    for (int i = 1; i < 127; ++i)
        ASSERT_EQ(IMG_Command_Retain(&slots[i], command), 0) << i;
    EXPECT_EQ(command->references, 127);
    // A refused call leaves the slot as it was, so this one is still null after both attempts.
    IMG_Command* refused = nullptr;
    EXPECT_EQ(IMG_Command_Retain(&refused, command), -1);
    EXPECT_EQ(IMG_Command_Assign(&refused, command), -1);
    EXPECT_EQ(refused, nullptr);
    // At the limit even the slot that holds it is refused; below it, assigning what a slot
    // already holds changes nothing.
    EXPECT_EQ(IMG_Command_Assign(&slots[1], command), -1);
    // Brings the count from 127 to 126, which leaves room for the next assignment to be accepted.
    EXPECT_EQ(IMG_Command_Release(command), 0);
    EXPECT_EQ(IMG_Command_Assign(&slots[1], command), 0);
    EXPECT_EQ(command->references, 126);
    // Assign moves a slot from one command to another; null lets go.
    IMG_Command* other = IMG_Command_SetFillRule_Create(&context, 0);
    // The slot gives up its old command, 126 to 125, and takes the new one, 1 to 2.
    EXPECT_EQ(IMG_Command_Assign(&slots[1], other), 0);
    EXPECT_EQ(command->references, 125);
    EXPECT_EQ(other->references, 2);
    EXPECT_EQ(IMG_Command_Assign(&slots[1], nullptr), 0);
    EXPECT_EQ(other->references, 1);
    // Retaining null succeeds and stores null; it takes no reference.
    EXPECT_EQ(IMG_Command_Retain(&slots[1], nullptr), 0);
    EXPECT_EQ(slots[1], nullptr);
    // The last release destroys: the heap check at the end sees the record gone.
    for (int i = 3; i < 127; ++i)
        ASSERT_EQ(IMG_Command_Release(command), 0);
    // The loop ran 124 times, so 125 - 124 leaves the creator's reference, which the next line
    // gives up.
    EXPECT_EQ(command->references, 1);
    releaseAll({command, other});
}

// The hand-over flag is only a permission. Whether the original buffer goes depends on the
// reference count and on the kind of command, and the pointers kept by the sink show which one
// went.
TEST_F(CommandTest, BuffersAreHandedOverOnlyByTheirOnlyHolder)
{
    // The command adopts this block, so the address can be compared later with what the filter
    // receives.
    IMG_Point* points = block<IMG_Point>({{1, 2}, {3, 4}});
    IMG_Command* line = IMG_Command_DrawLine_Create(&context, 2, points);
    IMG_Command* shared = nullptr;
    ASSERT_EQ(IMG_Command_Retain(&shared, line), 0);
    // Shared: a copy goes, the command keeps its points.
    EXPECT_EQ(line->replay(line, sink.filter(), 1), 0);
    ASSERT_EQ(sink.received.size(), 1u);
    // A different address means the filter got a copy. It must not get the original, because the
    // other holder may still replay the command.
    EXPECT_NE(sink.received[0], points);
    EXPECT_EQ(reinterpret_cast<IMG_Command_DrawLine*>(line)->points, points);
    // From here the count is 1, which is what allows the next replay to give the points away.
    EXPECT_EQ(IMG_Command_Release(shared), 0);
    // Its only holder's last use: the points themselves go and the command forgets them.
    EXPECT_EQ(line->replay(line, sink.filter(), 1), 0);
    ASSERT_EQ(sink.received.size(), 2u);
    EXPECT_EQ(sink.received[1], points);
    // The pointer must be null after the hand-over, or the later release would free a block that
    // now belongs to the receiver.
    EXPECT_EQ(reinterpret_cast<IMG_Command_DrawLine*>(line)->points, nullptr);
    EXPECT_EQ(sink.take(), (Lines{"DrawLine 2 ptr [1 2 3 4]", "DrawLine 2 ptr [1 2 3 4]"}));
    releaseAll({line});

    // A line path is only read by the filter; handed over, the command lets its points go after.
    IMG_Command* path = IMG_Command_AddLinePath_Create(&context, 1, block<IMG_Point>({{5, 6}}));
    EXPECT_EQ(path->replay(path, sink.filter(), 1), 0);
    // The same null pointer as for the drawn line, but here the command itself disposed of the
    // points once the filter had read them.
    EXPECT_EQ(reinterpret_cast<IMG_Command_AddLinePath*>(path)->points, nullptr);
    releaseAll({path});

    // A raster pattern keeps its data whatever the flag.
    const IMG_RasterPattern pattern = rasterPattern();
    IMG_Command* raster = IMG_Command_SetRasterPattern_Create(&context, 0, &pattern, kBits);
    // Remembered before the replay, to show both that the command still has this block and that
    // the filter was given another one.
    const uint8_t* kept = reinterpret_cast<IMG_Command_SetRasterPattern*>(raster)->data;
    EXPECT_EQ(raster->replay(raster, sink.filter(), 1), 0);
    EXPECT_EQ(reinterpret_cast<IMG_Command_SetRasterPattern*>(raster)->data, kept);
    EXPECT_NE(sink.received.back(), kept);
    releaseAll({raster});

    // An image hands over all three buffers; the filter gets the record with both flags set.
    IMG_ImageRecord r = imageRecord();
    r.maskSize = 4;
    r.paletteByteSize = 4;
    IMG_Command* img = image(r, kBits, kBits, kPixels);
    auto* held = reinterpret_cast<IMG_Command_DrawImage*>(img);
    // The addresses must be noted before the replay, since the command forgets its buffers as it
    // hands them over.
    const void* buffers[3] = {held->mask, held->palette, held->image};
    // Pointers from the earlier replays are still listed; without them the whole vector can be
    // compared, including the order mask, palette, image.
    sink.received.clear();
    EXPECT_EQ(img->replay(img, sink.filter(), 1), 0);
    EXPECT_EQ(sink.received, (std::vector<const void*>{buffers[0], buffers[1], buffers[2]}));
    EXPECT_EQ(held->image, nullptr);
    releaseAll({img});
    // Throws away the lines of the last three replays, which are not checked here.
    sink.take();
}

// Replays an image when memory runs out between its copies, and checks that the earlier copies are
// freed and the command stays usable.
TEST_F(CommandTest, AFailingImageCopyGivesTheMaskAndPaletteBack)
{
    // 100 rows of 300 bytes make an image of 30000 bytes, far larger than the 64 bytes each of
    // mask and palette, so the copies can fail at the image alone.
    IMG_ImageRecord r = imageRecord();
    r.width = 100;
    r.height = 100;
    r.rowBytes = 300;
    r.imageSize = 30000;
    r.maskSize = 64;
    r.paletteByteSize = 64;
    std::vector<uint8_t> pixels(30000, 0xFF);
    std::vector<uint8_t> small(64, 0x11);
    IMG_Command* img = image(r, small.data(), small.data(), pixels.data());
    ASSERT_NE(img, nullptr);
    IMG_Command* second = nullptr;
    // With a second holder the hand-over flag has no effect, so both rounds of the loop must copy
    // and both run into the shortage.
    ASSERT_EQ(IMG_Command_Retain(&second, img), 0);
    leaveFree(8000);  // room for the mask and palette copies, not for the image's
    // Taken after the heap has been filled, so the comparison in the loop sees only what the
    // replay itself takes and returns.
    const int32_t before = ImgFreeUnits(heap.memory());
    for (uint8_t handOver : {0, 1}) {  // shared: copies either way
        EXPECT_EQ(img->replay(img, sink.filter(), handOver), -1);
        // A forgotten mask or palette copy would show here as fewer free units, already after the
        // first round.
        EXPECT_EQ(ImgFreeUnits(heap.memory()), before);
        EXPECT_TRUE(sink.take().empty());
    }
    auto* held = reinterpret_cast<IMG_Command_DrawImage*>(img);
    EXPECT_NE(held->mask, nullptr);
    EXPECT_NE(held->palette, nullptr);
    release();
    // With the memory back, the same command replays normally: the failures did not damage what it
    // recorded.
    EXPECT_EQ(img->replay(img, sink.filter(), 0), 0);
    EXPECT_EQ(sink.take().size(), 1u);
    // Both names refer to the same command, one reference each, so the second release is the one
    // that destroys it.
    releaseAll({second, img});
}

// Two creations run out of memory partway; each must return null and leave the heap as it found
// it.
TEST_F(CommandTest, ACopyThatCannotBeMadeLeavesNothingBehind)
{
    // As an x or y array this needs 4000 * 4 = 16000 bytes, more than is left free below.
    std::vector<float> big(4000, 1.0f);
    uint16_t lines[1] = {1};
    // Read before the heap is filled, so it is compared again only after the filling has been
    // released.
    const int32_t before = ImgFreeUnits(heap.memory());
    leaveFree(2000);
    // The first arrays are copied, the x array is not: creation gives up and frees them.
    EXPECT_EQ(IMG_Command_DrawRectangleSet_Create(&context, 4000, 1, 0, lines, lines, big.data(), big.data(),
                                                  big.data(), 0),
              nullptr);
    const IMG_RasterPattern pattern = [&] {
        IMG_RasterPattern p = rasterPattern();
        // Only the size is raised, and the vector below has the same 16000 bytes, so the request
        // fits its source and fails for lack of room.
        p.size = 16000;
        return p;
    }();
    std::vector<uint8_t> data(16000, 0);
    EXPECT_EQ(IMG_Command_SetRasterPattern_Create(&context, 0, &pattern, data.data()), nullptr);
    release();
    EXPECT_EQ(ImgFreeUnits(heap.memory()), before);
}

// Uses the largest count a 16-bit segment number can hold, to catch any place where the number of
// points is cut short.
TEST_F(CommandTest, BezierOfTheMostSegmentsKeepsAllItsPoints)
{
    constexpr uint16_t n = 65535;
    auto curve = [&](float last) {
        // 3 * 65535 = 196605 points. Cut to 16 bits that would be 65533, and a copy or comparison
        // using it would never reach the last point, the only one that differs between the curves.
        IMG_Point* points = blockOf<IMG_Point>(3u * n, IMG_Point{1, 1});
        points[3u * n - 1] = IMG_Point{last, last};
        return IMG_Command_Bezier_Create(&context, nullptr, points, n, 1);
    };
    IMG_Command* a = curve(7);
    IMG_Command* b = curve(8);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->size, 72 + 24 * 65535);
    // Starts true, so the check below also proves that the comparison wrote its answer.
    bool equal = true;
    EXPECT_EQ(a->compare(a, b, &equal), 0);
    EXPECT_FALSE(equal);  // they differ only in the very last point
    // A copy carries the last point too.
    EXPECT_EQ(a->replay(a, sink.filter(), 0), 0);
    // A curve drawn without a start point replays with (0,0). For so long a buffer the sink writes
    // only the last value, 7, which shows that the copy reached the end.
    EXPECT_EQ(sink.take(), Lines{"DrawBezier (0,0) ptr 65535 [7]"});
    releaseAll({a, b});
}
