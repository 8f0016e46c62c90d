// Command checks: what each of the six kinds answers with its exact message, the single and
// paired walks over a step and its reference step, the cached answer that lets candidates
// share one check, and when two checks count as the same.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "RopReduction/IMG_CommandCheck.h"
#include "RopReduction/IMG_CommandList.h"
#include "RopReduction/IMG_RopDataConversionLib.h"
#include "StepFixture.h"

namespace {

constexpr const char* kPass = "";

// Fixture for the checks of one test. A check passed to keep() gives its reference to the fixture,
// so a test must not release it again itself.
class CheckTest : public StepFixture {
protected:
    void TearDown() override
    {
        // The checks were made from the base fixture's context and steps, so they are released
        // before the base tears those down.
        for (IMG_CommandCheck* check : checks)
            EXPECT_EQ(IMG_CommandCheck_Release(check), 0);
        StepFixture::TearDown();
    }
    IMG_CommandCheck* keep(IMG_CommandCheck* check)
    {
        // A failed creation is reported here but not stored, so the teardown has no null to
        // release.
        EXPECT_NE(check, nullptr);
        if (check != nullptr)
            checks.push_back(check);
        return check;
    }
    // Records the command and judges it: "" passed, the message when failed, or "error".
    std::string judge(IMG_CommandSequence* step, IMG_CommandCheck* check, IMG_Command* command)
    {
        // The command has to be in the step before the check is asked, because an evaluation looks
        // for a command it has not judged yet and fails when there is none.
        add(step, command);
        IMG_CheckResult result{};
        if (IMG_CommandCheck_Evaluate(check, &result) != 0)
            return "error";
        IMG_Command* last = nullptr;
        IMG_CommandSequence_GetLastCommand(step, &last);
        // Compared with the step's last command and not with the one passed in: an equality check
        // may have put the reference step's equal command in its place.
        EXPECT_EQ(result.command, last);
        if (result.passed != 0) {
            EXPECT_EQ(result.message, nullptr);
            return kPass;
        }
        // A failure without a message gets a text of its own, so it cannot be taken for a pass,
        // and no string is built from a null pointer.
        return result.message != nullptr ? result.message : "no message";
    }
    IMG_Command* blackWhiteMaskPattern(int32_t target)
    {
        // The foreground colour stays 0 from the initialisation, which with the 255 background
        // makes a black and white pattern. Its 8 by 1 pixels fit in the one byte of bits.
        IMG_MaskPattern p{};
        p.width = 8;
        p.height = 1;
        p.byteCount = 1;
        p.backgroundColor[0] = p.backgroundColor[1] = p.backgroundColor[2] = 255;
        p.opaque = 1;
        const uint8_t bits = 0xF0;
        return IMG_Command_SetMaskPattern_Create(&context, target, &p, &bits, 0);
    }

    std::vector<IMG_CommandCheck*> checks;
};

using Maker = std::function<IMG_Command*()>;

// One step played against one check. The commands are given as makers, so each is created only
// when its row runs and goes straight into that row's step.
struct SingleRow {
    const char* name;
    std::function<IMG_CommandCheck*(IMG_CommandSequence*)> make;
    // The order counts: a command sets the state in which the later ones are judged. A clip or
    // colour command passes by itself, and the drawing after it fails.
    std::vector<std::pair<Maker, std::string>> judged;  // command, answer
};

// Each row starts from a new step with its default state, in which a drawing has no clip and a
// black stroke. An "error" row hands the check a drawing it does not judge: an image to a graphics
// check, or a line to an image check.
TEST_F(CheckTest, SingleCommandChecksJudgeEachDrawingInItsState)
{
    auto clip = [&](IMG_CommandSequence* s) { return IMG_CommandCheckClipUsage_Create(&context, s); };
    auto black = [&](IMG_CommandSequence* s) { return IMG_CommandCheckGraphicsColor_Create(&context, s, 0); };
    auto pattern = [&](IMG_CommandSequence* s) { return IMG_CommandCheckGraphicsColor_Create(&context, s, 1); };
    auto bw = [&](IMG_CommandSequence* s) { return IMG_CommandCheckImageColor_Create(&context, s, 0); };
    const Maker rect = [&] { return rectangle(0, 0, 2, 2); };
    const std::string error = "error";
    // In "ink black" the last argument selects ink, where a first byte of 0xFF is black and the
    // two 9s do not matter. In the grey images 0 is white and 255 black, so {0, 255, 0} passes as
    // black and white while the 128 in {0, 128} does not.
    const SingleRow rows[] = {
        {"no clip", clip, {{rect, kPass}}},
        {"rectangle clip", clip, {{[&] { return rectangleClip(2); }, kPass}, {rect, "SetRectangleClip used"}}},
        {"clip path", clip,
         {{[&] { return IMG_Command_ClipPath_Create(&context, 2); }, kPass}, {rect, "ClipPath used"}}},
        {"clip reset", clip,
         {{[&] { return rectangleClip(2); }, kPass},
          {[&] { return IMG_Command_InitClip_Create(&context); }, kPass},
          {rect, kPass}}},
        {"black stroke", black, {{rect, kPass}, {[&] { return greyImage({0}); }, error}}},
        {"red stroke", black, {{[&] { return solid(1, 255, 0, 0); }, kPass}, {rect, "Graphics Color Not Black"}}},
        {"ink black", black, {{[&] { return solid(2, 0xFF, 9, 9, 1); }, kPass}, {rect, kPass}}},
        {"solid for a pattern", pattern, {{rect, "Graphics Color Not BW Pattern"}}},
        {"pattern", pattern, {{[&] { return blackWhiteMaskPattern(1); }, kPass}, {rect, kPass}}},
        {"black-and-white image", bw, {{[&] { return greyImage({0, 255, 0}); }, kPass}}},
        {"grey image", bw, {{[&] { return greyImage({0, 128}); }, "Image Color Not BW"}}},
        {"graphics for an image", bw, {{[&] { return line(); }, error}}},
    };
    for (const SingleRow& row : rows) {
        SCOPED_TRACE(row.name);
        IMG_CommandSequence* s = open(0, 7);
        // One check lives through the whole row, so it carries its place in the step from one
        // command to the next.
        IMG_CommandCheck* check = keep(row.make(s));
        for (const auto& [make, answer] : row.judged)
            EXPECT_EQ(judge(s, check, make()), answer);
    }
}

TEST_F(CheckTest, CreationRefusesFlagsOutsideTheKind)
{
    // The image colour check refuses flag 1 and the graphics colour check flag 2, though the
    // latter takes 0 and 1. A shape check needs its masks, and an equality check its reference
    // step. Nothing is created, so nothing goes to keep().
    IMG_CommandSequence* s = open(1, 0x66);
    EXPECT_EQ(IMG_CommandCheckImageColor_Create(&context, s, 1), nullptr);
    EXPECT_EQ(IMG_CommandCheckGraphicsColor_Create(&context, s, 2), nullptr);
    EXPECT_EQ(IMG_CommandCheckImageShapeEquality_Create(&context, s, s, nullptr), nullptr);
    EXPECT_EQ(IMG_CommandCheckEquality_Create(&context, s, nullptr), nullptr);
}

TEST_F(CheckTest, AnEvaluationWithoutANewCommandIsAnError)
{
    IMG_CommandSequence* s = open(0, 7);
    IMG_CommandCheck* check = keep(IMG_CommandCheckClipUsage_Create(&context, s));
    IMG_CheckResult result{};
    // Nothing has been added to the step. The error comes back as the return value, so a caller
    // must look at that before it reads the result.
    EXPECT_EQ(IMG_CommandCheck_Evaluate(check, &result), -1);
}

// Candidates that hold the same check ask it once per candidate for the same command.
TEST_F(CheckTest, ASharedCheckAnswersTheSameCommandFromItsCache)
{
    IMG_CommandSequence* s = open(0, 7);
    IMG_CommandCheck* first = keep(IMG_CommandCheckClipUsage_Create(&context, s));
    // Not passed to keep(): the assignment below gives up this check's only reference, and the
    // teardown would release it a second time.
    IMG_CommandCheck* second = IMG_CommandCheckClipUsage_Create(&context, s);
    bool equal = false;
    // The comparison comes before the first evaluation, because a check that has already judged a
    // command no longer compares equal to a new one.
    ASSERT_EQ(first->compare(first, second, &equal), 0);
    ASSERT_TRUE(equal);
    IMG_CommandCheck* slot = second;
    ASSERT_EQ(IMG_CommandCheck_Assign(&slot, first), 0);  // the new check goes, the shared one stays
    EXPECT_EQ(slot, first);
    EXPECT_EQ(first->references, 2);
    // Each holder asks after every command; the cursor moves once per command all the same.
    IMG_CheckResult a{}, b{};
    add(s, rectangleClip(2));
    ASSERT_EQ(IMG_CommandCheck_Evaluate(first, &a), 0);
    // The second holder asks about a command the check has already judged. Without the cached
    // answer this call would find no new command and return -1.
    ASSERT_EQ(IMG_CommandCheck_Evaluate(slot, &b), 0);
    EXPECT_EQ(a.command, b.command);
    EXPECT_EQ(a.command->code, IMG_CODE_SET_RECTANGLE_CLIP);
    EXPECT_EQ(b.passed, 1);
    add(s, rectangle(0, 0, 1, 1));
    ASSERT_EQ(IMG_CommandCheck_Evaluate(first, &a), 0);
    ASSERT_EQ(IMG_CommandCheck_Evaluate(slot, &b), 0);
    // The cache follows the step: after the new drawing both holders get the rectangle and its
    // failure, not the earlier pass for the clip.
    EXPECT_EQ(b.command, s->list->tail->data);
    EXPECT_STREQ(a.message, "SetRectangleClip used");
    EXPECT_STREQ(b.message, "SetRectangleClip used");
    // Assigning null gives back the slot's reference, which leaves the one the teardown releases.
    EXPECT_EQ(IMG_CommandCheck_Assign(&slot, nullptr), 0);
    EXPECT_EQ(first->references, 1);
}

TEST_F(CheckTest, ChecksAreTheSameOnlyWithTheSameKindStepsFlagsAndMasks)
{
    IMG_CommandSequence* s = open(1, 0x66);
    IMG_CommandSequence* r = open(1, 0x88);
    // Entry 0 applies where the reference image is white and entry 1 where it is black; the two
    // arrays differ only in the second entry.
    const uint8_t masks[2] = {IMG_PIXEL_OTHER, IMG_PIXEL_WHITE};
    const uint8_t otherMasks[2] = {IMG_PIXEL_OTHER, IMG_PIXEL_BLACK};
    IMG_CommandCheck* black = keep(IMG_CommandCheckGraphicsColor_Create(&context, s, 0));
    IMG_CommandCheck* patterned = keep(IMG_CommandCheckGraphicsColor_Create(&context, s, 1));
    IMG_CommandCheck* blackAgain = keep(IMG_CommandCheckGraphicsColor_Create(&context, s, 0));
    IMG_CommandCheck* blackOnR = keep(IMG_CommandCheckGraphicsColor_Create(&context, r, 0));
    IMG_CommandCheck* clip = keep(IMG_CommandCheckClipUsage_Create(&context, s));
    IMG_CommandCheck* shape = keep(IMG_CommandCheckImageShapeEquality_Create(&context, s, r, masks));
    IMG_CommandCheck* shapeAgain = keep(IMG_CommandCheckImageShapeEquality_Create(&context, s, r, masks));
    IMG_CommandCheck* shapeOtherMasks = keep(IMG_CommandCheckImageShapeEquality_Create(&context, s, r, otherMasks));
    // Here the step serves as its own reference, so only the reference differs from the first
    // shape check.
    IMG_CommandCheck* shapeOtherReference = keep(IMG_CommandCheckImageShapeEquality_Create(&context, s, s, masks));
    IMG_CommandCheck* graphicsShape = keep(IMG_CommandCheckGraphicsShapeEquality_Create(&context, s, r));
    struct Row {
        IMG_CommandCheck* a;
        IMG_CommandCheck* b;
        bool same;
    };
    const Row rows[] = {
        {black, blackAgain, true},         {black, patterned, false},
        {black, blackOnR, false},          {black, clip, false},
        {shape, shapeAgain, true},         {shape, shapeOtherMasks, false},
        {shape, shapeOtherReference, false}, {shape, graphicsShape, false},
    };
    for (const Row& row : rows) {
        // Starts as the opposite of the expected answer, so a comparison that leaves it unwritten
        // fails the row.
        bool equal = !row.same;
        ASSERT_EQ(row.a->compare(row.a, row.b, &equal), 0);
        EXPECT_EQ(equal, row.same);
    }
    // A check that has judged a command can no longer stand in for a new one.
    add(s, rectangle(0, 0, 1, 1));
    IMG_CheckResult result{};
    ASSERT_EQ(IMG_CommandCheck_Evaluate(black, &result), 0);
    bool equal = true;
    ASSERT_EQ(black->compare(black, blackAgain, &equal), 0);
    EXPECT_FALSE(equal);
}

TEST_F(CheckTest, ReleasingACheckWithNoReferenceLeftFails)
{
    IMG_CommandSequence* s = open(0, 7);
    IMG_CommandCheck* check = IMG_CommandCheckClipUsage_Create(&context, s);
    ASSERT_NE(check, nullptr);
    // The count is forced to 0 to reach the refusal. The refused release must leave the check
    // allocated, since the count is then put back to 1 and the check released properly.
    check->references = 0;
    EXPECT_EQ(IMG_CommandCheck_Release(check), -1);
    check->references = 1;
    EXPECT_EQ(IMG_CommandCheck_Release(check), 0);
}

// The last step repeats the first: its equal commands become the first step's, so that the
// budget counts them once.
TEST_F(CheckTest, EqualityShareTheReferenceStepsCommandsAndJudgesTheDrawnState)
{
    IMG_CommandSequence* first = open(0, 7);
    // The commands of the reference step are kept by pointer, because sharing is tested by
    // identity: an equal command with another address would not do.
    IMG_Command* red = add(first, solid(1, 255, 0, 0));
    IMG_Command* rect = add(first, rectangle(0, 0, 4, 4));
    add(first, solid(1, 0, 0, 255));
    IMG_CommandSequence* last = open(0, 11);
    // The reference's blue is still in force: the last step paints red again first.
    IMG_CommandCheck* check = keep(IMG_CommandCheckEquality_Create(&context, last, first));
    EXPECT_EQ(judge(last, check, solid(1, 255, 0, 0)), kPass);
    EXPECT_EQ(last->list->head->data, red);
    EXPECT_EQ(last->sharedBytes, red->size);
    EXPECT_EQ(judge(last, check, rectangle(0, 0, 4, 4)), kPass);
    EXPECT_EQ(last->list->tail->data, rect);
    EXPECT_EQ(last->sharedBytes, red->size + rect->size);
    // Both commands now belong to the reference step. Their sizes are in sharedBytes, which
    // cancels them in the budget and leaves 0.
    EXPECT_EQ(IMG_CommandSequence_BudgetBytes(last), 0);
    // A command the reference step does not hold before its next drawing stays the step's own.
    IMG_Command* green = solid(1, 0, 255, 0);
    EXPECT_EQ(judge(last, check, green), kPass);
    EXPECT_EQ(last->list->tail->data, green);
    // Drawn in green where the reference drew in red: not the same drawing.
    EXPECT_EQ(judge(last, check, rectangle(0, 0, 4, 4)), "Command Not Equal");
}

TEST_F(CheckTest, EqualityFailsOnADrawingTheReferenceStepDoesNotHave)
{
    IMG_CommandSequence* first = open(0, 7);
    add(first, rectangle(0, 0, 4, 4));
    IMG_CommandSequence* last = open(0, 11);
    IMG_CommandCheck* check = keep(IMG_CommandCheckEquality_Create(&context, last, first));
    // This pairs with the reference step's only drawing, so the next rectangle, which is also
    // shifted by one, has nothing equal to meet.
    EXPECT_EQ(judge(last, check, rectangle(0, 0, 4, 4)), kPass);
    EXPECT_EQ(judge(last, check, rectangle(1, 1, 4, 4)), "Command Not Equal");
}

TEST_F(CheckTest, GraphicsShapeEqualityPairsTheNthDrawings)
{
    // Two drawings with a colour between them. The colour is skipped in the pairing, so the second
    // drawing of the judged step meets the rectangle at (1,1).
    IMG_CommandSequence* reference = open(0, 7);
    add(reference, rectangle(0, 0, 4, 4));
    add(reference, solid(1, 255, 0, 0));
    add(reference, rectangle(1, 1, 2, 2));
    IMG_CommandSequence* s = open(0, 6);
    IMG_CommandCheck* check = keep(IMG_CommandCheckGraphicsShapeEquality_Create(&context, s, reference));
    // Colours pass without moving the reference cursor.
    EXPECT_EQ(judge(s, check, solid(1, 0, 0, 255)), kPass);
    // A paired check is read through the larger struct to see its second cursor, the one that
    // walks the reference step.
    auto* pair = reinterpret_cast<IMG_CommandCheckPair*>(check);
    EXPECT_EQ(pair->reference.started, 0);
    EXPECT_EQ(judge(s, check, rectangle(0, 0, 4, 4)), kPass);
    // The same rectangle passed as the first drawing. As the second it is held against (1,1) with
    // size 2 by 2 and fails.
    EXPECT_EQ(judge(s, check, rectangle(0, 0, 4, 4)), "Grapchis Shape Not Equal");
    EXPECT_EQ(judge(s, check, rectangle(0, 0, 4, 4)), "Grapchis Shape Not Equal");  // none left
}

TEST_F(CheckTest, ImageShapeEqualityRelatesThePixelsToTheMaskImage)
{
    // The reference image is the mask: white, black, white, black.
    IMG_CommandSequence* reference = open(1, 0x88);
    for (int i = 0; i < 4; ++i)
        add(reference, greyImage({0, 255, 0, 255}));
    // Over the mask's white pixels no other colour; over its black ones no white.
    const uint8_t masks[2] = {IMG_PIXEL_OTHER, IMG_PIXEL_WHITE};
    IMG_CommandSequence* s = open(1, 0x66);
    // One check judges the five rows in turn, and each image uses up one of the four reference
    // images, even when it fails. The order of the rows therefore matters: the fifth finds no
    // reference image left.
    IMG_CommandCheck* check = keep(IMG_CommandCheckImageShapeEquality_Create(&context, s, reference, masks));
    struct Row {
        std::vector<uint8_t> pixels;
        const char* answer;
    };
    // The masks name what is forbidden. In the first row the third pixel is black over white, and
    // entry 0 forbids only other colours, so it passes. In the second row the 128 is such a
    // colour. In the fourth the second pixel is white over black, which entry 1 forbids. The third
    // row has five pixels against four and fails by size.
    const Row rows[] = {
        {{0, 255, 255, 255}, kPass},                          // black over white is allowed
        {{128, 255, 0, 255}, "Image Shape Pixel Map Not Equal"},  // grey over white
        {{0, 255, 0, 255, 0}, "Image Shape Size Not Equal"},
        {{0, 0, 0, 255}, "Image Shape Pixel Map Not Equal"},  // white over black
        {{0, 255, 0, 255}, "Image Shape Command Size Not Equal"},  // the reference has no fifth image
    };
    for (const Row& row : rows)
        EXPECT_EQ(judge(s, check, greyImage(row.pixels)), row.answer);
}

}  // namespace
