// Steps of a ROP reduction: their counters, the replay that is the one way out of a step (with
// the inherited path, the path classes and release), the replay as clip, and the evaluator
// that walks a step with its own attribute.
#include <gtest/gtest.h>

#include <climits>

#include "RopReduction/IMG_CommandConverter.h"
#include "RopReduction/IMG_CommandConverterIc.h"
#include "RopReduction/IMG_CommandEvaluator.h"
#include "RopReduction/IMG_CommandList.h"
#include "StepFixture.h"

namespace {

class StepTest : public StepFixture {
protected:
    // Brings the working attribute up to date with a new command, as recording would.
    void applyNew(IMG_Command* command)
    {
        ASSERT_NE(command, nullptr);
        // The caller's reference is given up straight after the command is applied, so whatever
        // the attribute still needs of it must be held by the attribute itself. Steps opened later
        // inherit this state.
        EXPECT_EQ(IMG_DrawingAttribute_Apply(working, command), 0);
        EXPECT_EQ(IMG_Command_Release(command), 0);
    }
};

// The five counters in a fixed order, so expectations can be written as a plain row such as {3, 1,
// 1, 1, 2}.
struct Counters {
    int32_t drawing, drawPath, clipPath, initClip, rectangleClip;
};

// Takes a copy of the counters, so a test can show that an operation left them alone.
Counters countersOf(const IMG_CommandSequence* s)
{
    return {s->drawingCount, s->drawPathCount, s->clipPathCount, s->initClipCount, s->rectangleClipCount};
}

// Compares field by field, so a failure names the counter that is off.
void expectCounters(const IMG_CommandSequence* s, Counters c)
{
    EXPECT_EQ(s->drawingCount, c.drawing);
    EXPECT_EQ(s->drawPathCount, c.drawPath);
    EXPECT_EQ(s->clipPathCount, c.clipPath);
    EXPECT_EQ(s->initClipCount, c.initClip);
    EXPECT_EQ(s->rectangleClipCount, c.rectangleClip);
}

TEST_F(StepTest, CountersFollowTheRecordedCommands)
{
    IMG_CommandSequence* s = open(1, 0x66);
    EXPECT_FALSE(IMG_CommandSequence_ReplacesClip(s));
    int64_t bytes = 0;
    // The argument 2 on a ClipPath or rectangle clip replaces the clip and 1 does not. Of two
    // ClipPaths one counts, of three rectangle clips two, and InitClip has its own counter. The
    // drawing counter reaches 3 through the rectangle, the image and DrawPath, which is counted in
    // its own field as well.
    for (IMG_Command* c : {solid(0, 255, 0, 0), rectangle(0, 0, 4, 4), greyImage({0, 255}),
                           IMG_Command_MovePoint_Create(&context, {1, 1}), IMG_Command_DrawPath_Create(&context),
                           IMG_Command_ClipPath_Create(&context, 2), IMG_Command_ClipPath_Create(&context, 1),
                           rectangleClip(1), rectangleClip(2), rectangleClip(2), IMG_Command_InitClip_Create(&context)}) {
        bytes += c->size;
        add(s, c);
    }
    // Clip paths and rectangles count only when they replace the clip.
    expectCounters(s, {3, 1, 1, 1, 2});
    EXPECT_EQ(s->totalBytes, bytes);
    EXPECT_EQ(s->sharedBytes, 0);
    EXPECT_EQ(s->list->count, 11);
    EXPECT_TRUE(IMG_CommandSequence_ReplacesClip(s));
    EXPECT_EQ(s->closed, 0);
    EXPECT_EQ(IMG_CommandSequence_Close(s), 0);
    EXPECT_EQ(s->closed, 1);

    IMG_StepStats stats{};
    ASSERT_EQ(IMG_CommandSequence_GetStats(s, &stats), 0);
    EXPECT_EQ(stats.ropKind, 1);
    EXPECT_EQ(stats.ropValue, 0x66);
    EXPECT_EQ(stats.commands, 11);
    EXPECT_EQ(stats.drawingCommands, 3);  // the rectangle, the image and DrawPath
    EXPECT_EQ(stats.stateCommands, 1);
    // Unlike the step's counters, the statistics take in clip commands of either mode: two
    // ClipPaths, three rectangle clips and InitClip. With 3 drawings and 1 state command that
    // makes 10 of the 11; the MovePoint belongs to none of these groups.
    EXPECT_EQ(stats.clipCommands, 6);
    EXPECT_EQ(stats.bytes, bytes);
    EXPECT_EQ(stats.bytes, stats.drawingBytes + stats.stateBytes + stats.clipBytes + 56);  // the MovePoint
}

TEST_F(StepTest, AddingTheCommandAppliesItToTheWorkingAttribute)
{
    IMG_CommandSequence* s = open(0, 7);
    // Target 2 sets the fill and the stroke brush with one command, which is why both point to the
    // same object below.
    IMG_Command* red = add(s, solid(2, 255, 0, 0));
    EXPECT_EQ(working->fillBrush, red);
    EXPECT_EQ(working->strokeBrush, red);
    IMG_Command* last = nullptr;
    ASSERT_EQ(IMG_CommandSequence_GetLastCommand(s, &last), 0);
    EXPECT_EQ(last, red);
    // The step's own starting attribute stays as it was when the step opened.
    EXPECT_NE(s->attribute.fillBrush, red);
}

TEST_F(StepTest, ACommandTheWorkingAttributeRefusesStaysTheCallers)
{
    IMG_CommandSequence* s = open(0, 7);
    IMG_Command* rect = add(s, rectangle(0, 0, 1, 1));
    const int64_t bytes = s->totalBytes;
    IMG_Command* stray = solid(0, 255, 0, 0);
    IMG_Command_As<IMG_Command_SetSolidColor>(stray)->target = 5;  // no brush target
    // A refusal has to leave no trace: the count, the tail, its next link and the byte total are
    // as before, and the one remaining reference is the caller's, who then releases it.
    EXPECT_EQ(IMG_CommandSequence_AddCommand(s, stray, working), -1);
    EXPECT_EQ(s->list->count, 1);
    EXPECT_EQ(s->list->tail->data, rect);
    EXPECT_EQ(s->list->tail->next, nullptr);
    EXPECT_EQ(s->totalBytes, bytes);
    EXPECT_EQ(stray->references, 1);
    EXPECT_EQ(IMG_Command_Release(stray), 0);
    // A further command still goes in normally, so the refused one did not damage the end of the
    // list.
    add(s, line());
    EXPECT_EQ(s->list->count, 2);
}

// The budget of a reduction sums what its steps count; a few images whose enlarged size is
// clamped to INT32_MAX each must not wrap the step's total into a negative, invalid figure.
TEST_F(StepTest, HostileImageSizesDoNotWrapTheByteTotals)
{
    IMG_CommandSequence* s = open(1, 0x66);
    IMG_Command* images[3];
    for (IMG_Command*& image : images) {
        image = add(s, greyImage({0, 255}, 1e-6f));
        ASSERT_EQ(image->size, INT32_MAX);
    }
    EXPECT_TRUE(IMG_CommandSequence_IsValid(s));
    // Three times INT32_MAX is 6442450941, which needs 64 bits. The constant is widened before the
    // multiplication, since the product would overflow in int.
    EXPECT_EQ(s->totalBytes, 3 * int64_t{INT32_MAX});
    EXPECT_EQ(IMG_CommandSequence_BudgetBytes(s), 3 * int64_t{INT32_MAX});
    for (IMG_Command* image : images)
        EXPECT_EQ(IMG_CommandSequence_AddSharedBytes(s, image), 0);
    EXPECT_EQ(s->sharedBytes, 3 * int64_t{INT32_MAX});
    // Shared bytes are left out of the budget: once all three images are counted as shared it
    // falls from 6442450941 to 0, while the step's total is untouched.
    EXPECT_EQ(IMG_CommandSequence_BudgetBytes(s), 0);
    IMG_StepStats stats{};
    ASSERT_EQ(IMG_CommandSequence_GetStats(s, &stats), 0);
    EXPECT_EQ(stats.bytes, INT32_MAX);  // the log figure saturates
    EXPECT_EQ(stats.drawingBytes, INT32_MAX);
}

// Every operation checks the step first: a broken counter, ROP kind or closed flag is -1 and
// nothing reaches the filter.
TEST_F(StepTest, ABrokenStepMakesEveryOperationFail)
{
    IMG_CommandSequence* s = open(0, 7);
    // A sound second step, so that the clip converter call below can fail only because of the
    // first one.
    IMG_CommandSequence* mask = open(0, 11);
    add(s, solid(0, 255, 0, 0));
    IMG_Command* clip = add(s, IMG_Command_InitClip_Create(&context));
    add(s, rectangle(0, 0, 1, 1));
    // Pairs a name for the trace with a function that spoils one field. The lambdas capture
    // nothing, so they convert to plain function pointers.
    struct Breakage {
        const char* name;
        void (*breakIt)(IMG_CommandSequence*);
    };
    const Breakage breakages[] = {
        {"drawing count", [](IMG_CommandSequence* x) { x->drawingCount = -1; }},
        {"DrawPath count", [](IMG_CommandSequence* x) { x->drawPathCount = -1; }},
        {"ClipPath count", [](IMG_CommandSequence* x) { x->clipPathCount = -1; }},
        {"InitClip count", [](IMG_CommandSequence* x) { x->initClipCount = -1; }},
        {"SetRectangleClip count", [](IMG_CommandSequence* x) { x->rectangleClipCount = -1; }},
        {"total bytes", [](IMG_CommandSequence* x) { x->totalBytes = -1; }},
        {"shared bytes", [](IMG_CommandSequence* x) { x->sharedBytes = -1; }},
        {"ROP kind", [](IMG_CommandSequence* x) { x->ropKind = 2; }},
        {"closed flag", [](IMG_CommandSequence* x) { x->closed = 2; }},
    };
    // Never meant to be used as a matcher. It only supplies an address that is not null, as the
    // step must be refused before the argument matters.
    auto* matcher = reinterpret_cast<IMG_RopSequence*>(&context);
    IMG_StepStats stats{};
    IMG_StepBrushes brushes{};
    IMG_Command* last = nullptr;
    IMG_CommandConverter* converter = nullptr;
    const IMG_ReplayOptions options{255, 255, nullptr, nullptr, nullptr};
    for (const Breakage& b : breakages) {
        SCOPED_TRACE(b.name);
        // A shallow copy: it holds the same list pointer as the step. It can be put back after
        // each breakage only because no operation, Destroy included, may free or change anything
        // on a broken step.
        IMG_CommandSequence saved = *s;
        b.breakIt(s);
        IMG_Command* extra = line();
        EXPECT_EQ(IMG_CommandSequence_AddCommand(s, extra, working), -1);
        // The refused command was not taken over, so it is still released here.
        EXPECT_EQ(IMG_Command_Release(extra), 0);
        EXPECT_EQ(IMG_CommandSequence_Close(s), -1);
        EXPECT_EQ(IMG_CommandSequence_RemoveCommands(s, 255, nullptr), -1);
        EXPECT_EQ(IMG_CommandSequence_Replay(s, sink.filter(), &options), -1);
        EXPECT_EQ(IMG_CommandSequence_ReplayAsClip(s, sink.filter(), 2, 0, nullptr), -1);
        EXPECT_EQ(IMG_CommandSequence_SetCopyMode(s, sink.filter()), -1);
        EXPECT_EQ(IMG_CommandSequence_ReplayState(s, sink.filter(), 79), -1);
        EXPECT_EQ(IMG_CommandSequence_GetLastCommand(s, &last), -1);
        EXPECT_EQ(IMG_CommandSequence_GetBrushes(s, &brushes), -1);
        EXPECT_EQ(IMG_CommandSequence_MakeClipConverter(s, mask, 2, &converter), -1);
        EXPECT_EQ(IMG_CommandSequence_AddMatcher(s, matcher), -1);
        EXPECT_EQ(IMG_CommandSequence_RemoveMatcher(s, matcher), -1);
        EXPECT_EQ(IMG_CommandSequence_SetAttribute(s, working), -1);
        EXPECT_EQ(IMG_CommandSequence_GetStats(s, &stats), -1);
        EXPECT_EQ(IMG_CommandSequence_AddSharedBytes(s, clip), -1);
        EXPECT_EQ(IMG_CommandSequence_Destroy(s), -1);
        IMG_CommandEvaluator evaluator;
        EXPECT_EQ(IMG_CommandEvaluator_Init(&evaluator, &context, s), -1);
        // A ROP2 step is a clip only in mode 2 and a ROP3 step in mode 0. Passing the fitting mode
        // makes sure that null comes from the broken step and not from a bad mode.
        EXPECT_EQ(IMG_CommandConverterIc_Create(&context, s, s->ropKind == 0 ? 2 : 0), nullptr);
        EXPECT_TRUE(sink.take().empty());
        *s = saved;
        // The list itself lies outside the saved copy, so its count is checked separately: nothing
        // was added or removed.
        EXPECT_EQ(s->list->count, 3);
    }
}

TEST_F(StepTest, ReplayWithoutKeepingEmptiesTheStepButKeepsTheDrawingCount)
{
    IMG_CommandSequence* s = open(0, 7);
    add(s, solid(0, 255, 0, 0));
    add(s, IMG_Command_InitClip_Create(&context));
    add(s, rectangleClip(2));
    add(s, IMG_Command_MovePoint_Create(&context, {1, 2}));
    add(s, IMG_Command_ClipPath_Create(&context, 2));
    add(s, IMG_Command_MovePoint_Create(&context, {3, 4}));
    add(s, IMG_Command_DrawPath_Create(&context));
    add(s, rectangle(0, 0, 4, 4));
    expectCounters(s, {2, 1, 1, 1, 1});
    // The first mask says which classes pass, the second which are kept. With 255 and 0 everything
    // is sent and nothing stays.
    const IMG_ReplayOptions options{255, 0, nullptr, nullptr, nullptr};
    ASSERT_EQ(IMG_CommandSequence_Replay(s, sink.filter(), &options), 0);
    // The first path use clips: the inherited matrix goes before the commands.
    EXPECT_EQ(sink.take(), (Lines{"SetRopMode 0 7", "SetMatrix [1 0 0 1 0 0]", "SetSolidColor 0 0 FF0000", "InitClip",
                                  "SetRectangleClip 2 (0,0) (10,10)", "MovePoint (1,2)", "ClipPath 2",
                                  "MovePoint (3,4)", "DrawPath", "DrawRectangle (0,0) (4,4) 1"}));
    // Commands leaving the step take their bytes and their clip and path counts with them. The
    // drawing count stays at 2, so an emptied step can still tell that it drew something.
    EXPECT_EQ(s->list->count, 0);
    EXPECT_EQ(s->totalBytes, 0);
    expectCounters(s, {2, 0, 0, 0, 0});
    // The answer follows the counters, which no longer show any replacing clip.
    EXPECT_FALSE(IMG_CommandSequence_ReplacesClip(s));
}

TEST_F(StepTest, ReplayKeepsTheCommandsWhenTheKeepMaskSharesAClass)
{
    IMG_CommandSequence* s = open(1, 0x88);
    add(s, solid(0, 255, 0, 0));
    IMG_Command* first = add(s, rectangle(0, 0, 1, 1));
    add(s, rectangle(0, 0, 2, 2));
    const Counters before = countersOf(s);
    // Compared after the replay to show that sending commands without releasing them leaves the
    // byte total unchanged.
    const int64_t bytes = s->totalBytes;
    // Without the ROP bit, and stopping after the first rectangle.
    const IMG_ReplayOptions options{254, 16, nullptr, nullptr, first};
    // 254 and 16 have a bit in common, so the whole list is kept, even the colour. The command
    // given last is included: the first rectangle is sent, the second is not.
    ASSERT_EQ(IMG_CommandSequence_Replay(s, sink.filter(), &options), 0);
    EXPECT_EQ(sink.take(), (Lines{"SetSolidColor 0 0 FF0000", "DrawRectangle (0,0) (1,1) 1"}));
    EXPECT_EQ(s->list->count, 3);
    EXPECT_EQ(s->totalBytes, bytes);
    expectCounters(s, before);
}

// A path begun before the step is part of what the step draws or clips with.
TEST_F(StepTest, ReplaySendsTheInheritedPathOnlyWhenTheStepsFirstPathUseDrawsOrClips)
{
    // Applied before any step opens, so each step inherits this matrix as part of its starting
    // attribute.
    const IMG_Matrix shifted{1, 0, 0, 1, 5, 0};
    applyNew(IMG_Command_SetMatrix_Create(&context, &shifted));
    // What goes ahead of the commands when the inherited path is needed: the matrix, the path, and
    // the matrix once more before the step's own commands.
    const Lines carried{"SetMatrix [1 0 0 1 5 0]", "MovePoint (7,7)", "SetMatrix [1 0 0 1 5 0]"};
    // The first path command of the step decides whether the path from outside is used, so each
    // row names that command and the classes let through.
    struct Row {
        const char* name;
        uint16_t first;
        int32_t classMask;
        Lines expected;
    };
    // Bit 8 passes clips. With 16 alone the ClipPath stays behind, and the inherited path with it,
    // so nothing is sent. An InitPath starts a new path, so the DrawPath after it owes nothing to
    // the inherited one.
    const Row rows[] = {
        {"DrawPath first", IMG_CODE_DRAW_PATH, 255,
         {"SetRopMode 0 7", carried[0], carried[1], carried[2], "DrawPath"}},
        {"ClipPath first", IMG_CODE_CLIP_PATH, 8, {carried[0], carried[1], carried[2], "ClipPath 1"}},
        {"ClipPath first, clips not passed", IMG_CODE_CLIP_PATH, 16, {}},
        {"InitPath first", IMG_CODE_INIT_PATH, 255, {"SetRopMode 0 7", "InitPath", "DrawPath"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Begins the path before the step is opened; added afterwards it would be one of the
        // step's own commands.
        applyNew(IMG_Command_MovePoint_Create(&context, {7, 7}));
        IMG_CommandSequence* s = open(0, 7);
        if (row.first == IMG_CODE_INIT_PATH)
            add(s, IMG_Command_InitPath_Create(&context));
        if (row.first == IMG_CODE_CLIP_PATH)
            add(s, IMG_Command_ClipPath_Create(&context, 1));
        else
            add(s, IMG_Command_DrawPath_Create(&context));
        const IMG_ReplayOptions options{row.classMask, 255, nullptr, nullptr, nullptr};
        ASSERT_EQ(IMG_CommandSequence_Replay(s, sink.filter(), &options), 0);
        EXPECT_EQ(sink.take(), row.expected);
    }
}

// Path commands go with the ClipPath or DrawPath that uses them; those no later use follows
// only with class 64.
TEST_F(StepTest, PathCommandsTravelWithTheirLaterClipOrDrawing)
{
    struct Row {
        int32_t classMask;
        Lines expected;
    };
    // The step's first path use draws: the inherited matrix goes first when drawings pass.
    const char* matrix = "SetMatrix [1 0 0 1 0 0]";
    // Bit 8 lets clips through: 52 is 62 without 8 and 2, and so loses the ClipPath and its
    // MovePoint (3,3). Mask 8 alone sends no matrix, because the step's first path use is the
    // DrawPath, which does not pass. Mask 126 is 62 with 64 added and also sends the MovePoint
    // (5,5) that nothing uses.
    const Row rows[] = {
        {62, {matrix, "MovePoint (1,1)", "AddRectanglePath (2,2)", "DrawPath", "MovePoint (3,3)", "ClipPath 1"}},
        {52, {matrix, "MovePoint (1,1)", "AddRectanglePath (2,2)", "DrawPath"}},
        {8, {"MovePoint (3,3)", "ClipPath 1"}},
        {64, {"MovePoint (5,5)"}},
        {126,
         {matrix, "MovePoint (1,1)", "AddRectanglePath (2,2)", "DrawPath", "MovePoint (3,3)", "ClipPath 1",
          "MovePoint (5,5)"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.classMask);
        IMG_CommandSequence* s = open(0, 7);
        add(s, IMG_Command_MovePoint_Create(&context, {1, 1}));
        add(s, IMG_Command_AddRectanglePath_Create(&context, {2, 2}));
        add(s, IMG_Command_DrawPath_Create(&context));
        add(s, IMG_Command_MovePoint_Create(&context, {3, 3}));
        add(s, IMG_Command_ClipPath_Create(&context, 1));
        add(s, IMG_Command_MovePoint_Create(&context, {5, 5}));
        // The keep mask 255 shares a class with each of these masks, so no row releases commands.
        const IMG_ReplayOptions options{row.classMask, 255, nullptr, nullptr, nullptr};
        ASSERT_EQ(IMG_CommandSequence_Replay(s, sink.filter(), &options), 0);
        EXPECT_EQ(sink.take(), row.expected);
        // The path left open goes before the next step opens.
        applyNew(IMG_Command_DrawPath_Create(&context));
    }
}

TEST_F(StepTest, AFailingCommandEndsTheReplayAndReleasesWhatLeftTheStep)
{
    IMG_CommandSequence* s = open(0, 7);
    add(s, rectangle(0, 0, 1, 1));
    add(s, rectangle(0, 0, 2, 2));
    // Makes the filter answer with an error from now on, so the very first command sent already
    // fails.
    sink.recorder.answer = -1;
    // 254 leaves out the ROP mode, so the first call to the filter is the first rectangle and not
    // SetRopMode.
    const IMG_ReplayOptions options{254, 0, nullptr, nullptr, nullptr};
    EXPECT_EQ(IMG_CommandSequence_Replay(s, sink.filter(), &options), -1);
    EXPECT_EQ(sink.take(), Lines{"DrawRectangle (0,0) (1,1) 1"});
    EXPECT_EQ(s->list->count, 1);  // the rest stays for the step's destruction
    // The failed command has already left the step and its bytes are taken off, so the total is
    // exactly the size of the one that remains.
    EXPECT_EQ(s->totalBytes, s->list->head->data->size);
}

TEST_F(StepTest, RemoveCommandsTakesTheClassesOffUpToTheGivenCommand)
{
    IMG_CommandSequence* s = open(0, 7);
    add(s, rectangleClip(2));
    IMG_Command* rect = add(s, rectangle(0, 0, 1, 1));
    IMG_Command* kept = add(s, rectangleClip(2, 20));
    add(s, IMG_Command_InitClip_Create(&context));
    // Only the first rectangle clip goes. The drawing named as the end is within reach but not of
    // the clip class, and the clips behind it are not reached, which leaves one InitClip and one
    // rectangle clip in the counters.
    ASSERT_EQ(IMG_CommandSequence_RemoveCommands(s, IMG_CMD_CLIP, rect), 0);
    EXPECT_EQ(s->list->count, 3);
    EXPECT_EQ(s->list->head->data, rect);
    EXPECT_EQ(s->list->head->next->data, kept);
    expectCounters(s, {1, 0, 0, 1, 1});
    // Null means up to the end of the step. As with a releasing replay, the drawing count stays at
    // 1 though the drawing is gone.
    ASSERT_EQ(IMG_CommandSequence_RemoveCommands(s, IMG_CMD_CLIP | IMG_CMD_GRAPHICS, nullptr), 0);
    EXPECT_EQ(s->list->count, 0);
    EXPECT_EQ(s->totalBytes, 0);
    expectCounters(s, {1, 0, 0, 0, 0});
}

TEST_F(StepTest, BrushesAreThoseInForceAtTheFirstDrawing)
{
    IMG_CommandSequence* s = open(0, 7);
    add(s, IMG_Command_SetDrawMode_Create(&context, 2));
    IMG_Command* red = add(s, solid(0, 255, 0, 0));
    IMG_Command* green = add(s, solid(1, 0, 255, 0));
    add(s, rectangle(0, 0, 1, 1));
    // Set after the rectangle, so it must not show up: the fill brush in force at the first
    // drawing is red.
    add(s, solid(0, 0, 0, 255));
    IMG_StepBrushes brushes{};
    ASSERT_EQ(IMG_CommandSequence_GetBrushes(s, &brushes), 0);
    EXPECT_EQ(brushes.drawMode, 2);
    EXPECT_EQ(brushes.fillBrush, red);
    EXPECT_EQ(brushes.strokeBrush, green);

    // Without a drawing the state at the end counts; the unused brush is null.
    IMG_CommandSequence* plain = open(0, 7);
    add(plain, IMG_Command_SetDrawMode_Create(&context, 0));
    // Draw mode 0 uses only the fill brush, so the stroke brush comes back null, whereas mode 2
    // above reports both.
    IMG_Command* blue = add(plain, solid(0, 0, 0, 255));
    ASSERT_EQ(IMG_CommandSequence_GetBrushes(plain, &brushes), 0);
    EXPECT_EQ(brushes.drawMode, 0);
    EXPECT_EQ(brushes.fillBrush, blue);
    EXPECT_EQ(brushes.strokeBrush, nullptr);
}

TEST_F(StepTest, CopyModeAndStateFollowTheStepsRopKind)
{
    // The step's own value, 0x66 or 7, plays no part here; only its kind chooses what is sent, 204
    // for kind 1 and 13 for kind 0.
    EXPECT_EQ(IMG_CommandSequence_SetCopyMode(open(1, 0x66), sink.filter()), 0);
    EXPECT_EQ(IMG_CommandSequence_SetCopyMode(open(0, 7), sink.filter()), 0);
    EXPECT_EQ(sink.take(), (Lines{"SetRopMode 1 204", "SetRopMode 0 13"}));
    // Sends the brushes the step started with, the stroke brush (target 1) before the fill brush
    // (target 0). The step holds no commands, so both are still the initial black.
    ASSERT_EQ(IMG_CommandSequence_ReplayState(steps[0], sink.filter(), IMG_CMD_BRUSH), 0);
    EXPECT_EQ(sink.take(), (Lines{"SetSolidColor 1 0 000000", "SetSolidColor 0 0 000000"}));
}

TEST_F(StepTest, SetAttributeReplacesTheStartingState)
{
    IMG_CommandSequence* s = open(0, 7);
    IMG_CommandSequence* later = open(0, 11);
    // Added through the other step, so it reaches the working attribute but not the starting state
    // of the first step, which has to be given it explicitly.
    IMG_Command* red = add(later, solid(2, 255, 0, 0));
    ASSERT_EQ(IMG_CommandSequence_SetAttribute(s, working), 0);
    EXPECT_EQ(s->attribute.fillBrush, red);
    EXPECT_EQ(s->attribute.copy, 1);
    // A missing source is refused before the old attribute is touched.
    EXPECT_EQ(IMG_CommandSequence_SetAttribute(s, nullptr), -1);
    EXPECT_EQ(s->attribute.fillBrush, red);  // kept on failure
}

TEST_F(StepTest, FourMatchersRegisterWithAStep)
{
    IMG_CommandSequence* s = open(0, 7);
    // Stand-ins for matchers: only their addresses count.
    char tags[5];
    IMG_RopSequence* m[5];
    for (int i = 0; i < 5; ++i)
        m[i] = reinterpret_cast<IMG_RopSequence*>(&tags[i]);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(IMG_CommandSequence_AddMatcher(s, m[i]), 0);
    // There are four slots, and a fifth matcher is turned down without pushing out another.
    EXPECT_EQ(IMG_CommandSequence_AddMatcher(s, m[4]), -1);
    EXPECT_EQ(IMG_CommandSequence_RemoveMatcher(s, m[1]), 0);
    // Removing a matcher that is no longer registered is an error, not a silent success.
    EXPECT_EQ(IMG_CommandSequence_RemoveMatcher(s, m[1]), -1);
    EXPECT_EQ(IMG_CommandSequence_AddMatcher(s, m[4]), 0);
    // The slot freed in the middle is taken again; the other matchers do not move up.
    EXPECT_EQ(s->matchers[1], m[4]);
}

TEST_F(StepTest, AClipConverterIsMadeOnlyForAStepThatReplacesTheClip)
{
    IMG_CommandSequence* mask = open(0, 7);
    IMG_CommandSequence* shape = open(0, 11);
    add(shape, rectangleClip(1));
    // Starts as something other than null, so the null below proves that the call wrote its
    // result.
    IMG_CommandConverter* converter = reinterpret_cast<IMG_CommandConverter*>(&context);
    // A rectangle clip of mode 1 does not replace the clip, so there is nothing to convert. That
    // is a success with a null converter, and a caller has to check both the status and the
    // pointer.
    ASSERT_EQ(IMG_CommandSequence_MakeClipConverter(shape, mask, 2, &converter), 0);
    EXPECT_EQ(converter, nullptr);
    add(shape, rectangleClip(2));
    ASSERT_EQ(IMG_CommandSequence_MakeClipConverter(shape, mask, 2, &converter), 0);
    ASSERT_NE(converter, nullptr);
    EXPECT_EQ(IMG_CommandConverter_Release(converter), 0);
    // A ROP2 mask step is a clip of mode 2 only.
    EXPECT_EQ(IMG_CommandSequence_MakeClipConverter(shape, mask, 0, &converter), -1);
    // The failure also resets the pointer, so the converter released just before is not left in
    // the caller's hands.
    EXPECT_EQ(converter, nullptr);
}

TEST_F(StepTest, ARop2MaskStepDrawsItsGraphicsIntoTheClip)
{
    IMG_CommandSequence* s = open(0, 7);
    add(s, IMG_Command_SetStrokeWidth_Create(&context, 2));
    add(s, solid(0, 255, 0, 0));
    add(s, rectangle(0, 0, 4, 4));
    add(s, rectangleClip(2));
    int32_t selector = 0;
    ASSERT_EQ(IMG_CommandSequence_ReplayAsClip(s, sink.filter(), 2, 0, &selector), 0);
    // Reports the class of state the replay has sent to the filter. The argument is optional, as
    // the later calls pass null.
    EXPECT_EQ(selector, IMG_CMD_ATTRIBUTE);
    // The step's starting state goes before StartClip. Inside the clip come only what shapes it,
    // the stroke width and the rectangle; the colour and the rectangle clip are skipped.
    EXPECT_EQ(sink.take(), (Lines{"SetDrawMode 1", "SetFillRule 0", "SetCapStyle 0", "SetJoinStyle 0",
                                  "SetMiterLimit 0", "SetStrokeWidth 0", "SetLineStyle 0 0 0 null",
                                  "SetMatrix [1 0 0 1 0 0]", "StartClip", "SetStrokeWidth 2",
                                  "DrawRectangle (0,0) (4,4) 1", "EndClip"}));
    // The fourth argument decides on release: with 0 the four commands stay, so the same step can
    // be replayed again with 1.
    EXPECT_EQ(s->list->count, 4);
    ASSERT_EQ(IMG_CommandSequence_ReplayAsClip(s, sink.filter(), 2, 1, nullptr), 0);
    sink.take();
    // Released: even the colour and the clip, which a clip replay does not pass, leave.
    EXPECT_EQ(s->list->count, 0);
}

TEST_F(StepTest, ARop3MaskStepTurnsItsImagesIntoImageMasks)
{
    IMG_CommandSequence* s = open(1, 0x88);
    add(s, greyImage({255, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    int32_t selector = 0;
    ASSERT_EQ(IMG_CommandSequence_ReplayAsClip(s, sink.filter(), 0, 0, &selector), 0);
    const Lines lines = sink.take();
    // Eight lines of starting state, the same kinds as for a ROP2 mask, then StartClip, the mask
    // and EndClip.
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[8], "StartClip");
    // White pixels are set bits: 0111 1110, then two white bytes; mode 0 paints the clear
    // (black) ones.
    EXPECT_EQ(lines[9], "DrawImageMask imagemask 24x1 bytes 3 inverted 0 collapse 1 reduce 0 smooth 00 7EFFFF");
    EXPECT_EQ(lines[10], "EndClip");
    // The reverse of the ROP2 case: a ROP3 step is refused in mode 2. The check comes before any
    // output, so no clip is left half open.
    EXPECT_EQ(IMG_CommandSequence_ReplayAsClip(s, sink.filter(), 2, 0, &selector), -1);
    EXPECT_TRUE(sink.take().empty());
}

TEST_F(StepTest, AClipReplayThatFailsStillEndsTheClip)
{
    IMG_CommandSequence* s = open(0, 7);
    add(s, rectangle(0, 0, 4, 4));
    // The filter refuses the drawing only.
    sink.filter()->DrawRectangle = [](IMG_Filter f, IMG_Point, IMG_Point, uint8_t) {
        // The filter handle is the recorder itself. The lambda cannot capture anything, as it
        // fills a plain function pointer, so it gets back to the recorder through the handle.
        reinterpret_cast<ImgCallRecorder*>(f)->calls.push_back("DrawRectangle refused");
        return -1;
    };
    EXPECT_EQ(IMG_CommandSequence_ReplayAsClip(s, sink.filter(), 2, 0, nullptr), -1);
    const Lines lines = sink.take();
    ASSERT_GE(lines.size(), 3u);
    // The third line from the end is StartClip, the next the refused drawing, the last EndClip. A
    // clip once started is closed even on failure, otherwise the filter would stay in clip mode,
    // yet the caller still gets -1.
    EXPECT_EQ(lines[lines.size() - 3], "StartClip");
    EXPECT_EQ(lines.back(), "EndClip");
}

using EvaluatorTest = StepFixture;

TEST_F(EvaluatorTest, AdvanceAppliesEveryCommandItPasses)
{
    IMG_CommandSequence* s = open(0, 7);
    IMG_Command* red = add(s, solid(0, 255, 0, 0));
    IMG_Command* rect = add(s, rectangle(0, 0, 1, 1));
    IMG_Command* blue = add(s, solid(0, 0, 0, 255));
    IMG_Command* circle = add(s, IMG_Command_Circle_Create(&context, {1, 1}, 2, 0, 360, 0, 1));
    IMG_CommandEvaluator e;
    ASSERT_EQ(IMG_CommandEvaluator_Init(&e, &context, s), 0);
    // Preset to a real command, so the null that follows shows that a fresh evaluator has no
    // current command.
    IMG_Command* current = rect;
    ASSERT_EQ(IMG_CommandEvaluator_Current(&e, &current), 0);
    EXPECT_EQ(current, nullptr);
    // Goes forward to the next command of the given classes. The red brush on the way is applied,
    // and so is the rectangle it stops at, which becomes the last drawing.
    ASSERT_EQ(IMG_CommandEvaluator_Advance(&e, IMG_CMD_GRAPHICS), 0);
    ASSERT_EQ(IMG_CommandEvaluator_Current(&e, &current), 0);
    EXPECT_EQ(current, rect);
    EXPECT_EQ(e.attribute.fillBrush, red);
    EXPECT_EQ(e.attribute.lastDrawing, rect);
    // Moves off the current drawing first, or it would stay at the rectangle. The blue brush
    // between the two drawings is applied in passing.
    ASSERT_EQ(IMG_CommandEvaluator_AdvanceToDrawing(&e), 0);
    ASSERT_EQ(IMG_CommandEvaluator_Current(&e, &current), 0);
    EXPECT_EQ(current, circle);
    EXPECT_EQ(e.attribute.fillBrush, blue);
    // Running past the end is no error: the call succeeds and the current command becomes null,
    // while the step's last command can still be asked for.
    ASSERT_EQ(IMG_CommandEvaluator_Advance(&e, 255), 0);
    ASSERT_EQ(IMG_CommandEvaluator_Current(&e, &current), 0);
    EXPECT_EQ(current, nullptr);
    ASSERT_EQ(IMG_CommandEvaluator_Last(&e, &current), 0);
    EXPECT_EQ(current, circle);
    EXPECT_EQ(IMG_CommandEvaluator_Finish(&e), 0);
}

TEST_F(EvaluatorTest, FindEqualSearchesUpToTheFirstCommandOfTheStopClasses)
{
    IMG_CommandSequence* reference = open(0, 7);
    add(reference, solid(0, 255, 0, 0));
    IMG_Command* rect = add(reference, rectangle(0, 0, 1, 1));
    IMG_Command* blue = add(reference, solid(0, 0, 0, 255));
    IMG_CommandEvaluator e;
    ASSERT_EQ(IMG_CommandEvaluator_Init(&e, &context, reference), 0);
    // The probes are objects of their own, so a hit can come only from comparing contents, and the
    // result is the step's command, not the probe.
    IMG_Command* probeRect = rectangle(0, 0, 1, 1);
    IMG_Command* probeBlue = solid(0, 0, 0, 255);
    IMG_Command* found = nullptr;
    ASSERT_EQ(IMG_CommandEvaluator_FindEqual(&e, probeRect, IMG_CMD_GRAPHICS, &found), 0);
    EXPECT_EQ(found, rect);  // the stopping command is still compared
    // The blue brush lies behind the rectangle, where the search stops. Not finding it is a
    // success with a null result.
    ASSERT_EQ(IMG_CommandEvaluator_FindEqual(&e, probeBlue, IMG_CMD_GRAPHICS, &found), 0);
    EXPECT_EQ(found, nullptr);
    // With no stop class the search runs through the whole step.
    ASSERT_EQ(IMG_CommandEvaluator_FindEqual(&e, probeBlue, 0, &found), 0);
    EXPECT_EQ(found, blue);
    // The cursor did not move.
    EXPECT_EQ(e.started, 0);
    releaseAll({probeRect, probeBlue});
    EXPECT_EQ(IMG_CommandEvaluator_Finish(&e), 0);
}

TEST_F(EvaluatorTest, ShareCurrentPutsTheEqualCommandInPlaceAndCountsItsBytes)
{
    IMG_CommandSequence* first = open(0, 7);
    IMG_Command* shared = add(first, solid(0, 255, 0, 0));
    IMG_CommandSequence* last = open(0, 6);
    IMG_Command* own = add(last, solid(0, 255, 0, 0));
    // Noted beforehand, because the step's own command is replaced below and may not be read after
    // that.
    const int32_t size = own->size;
    const int8_t references = shared->references;
    IMG_CommandEvaluator e;
    ASSERT_EQ(IMG_CommandEvaluator_Init(&e, &context, last), 0);
    EXPECT_EQ(IMG_CommandEvaluator_ShareCurrent(&e, shared), -1);  // nothing current yet
    ASSERT_EQ(IMG_CommandEvaluator_Advance(&e, 255), 0);
    // A command that can take no further reference is not shared, and nothing is counted.
    shared->references = IMG_CMD_MAX_REFERENCES;
    EXPECT_EQ(IMG_CommandEvaluator_ShareCurrent(&e, shared), -1);
    // Puts the true count back, so the next attempt can succeed and the later releases add up.
    shared->references = references;
    EXPECT_EQ(last->list->head->data, own);
    EXPECT_EQ(last->sharedBytes, 0);
    ASSERT_EQ(IMG_CommandEvaluator_ShareCurrent(&e, shared), 0);
    EXPECT_EQ(last->list->head->data, shared);
    // The step now holds a reference of its own to the command, next to those that existed before.
    EXPECT_EQ(shared->references, references + 1);
    EXPECT_EQ(last->sharedBytes, size);
    // The step's only command is shared, so nothing of it is left to charge to the budget.
    EXPECT_EQ(IMG_CommandSequence_BudgetBytes(last), 0);
    EXPECT_EQ(IMG_CommandEvaluator_Finish(&e), 0);
}

TEST_F(EvaluatorTest, OnlyUnstartedEvaluatorsOfOneStepCompare)
{
    IMG_CommandSequence* a = open(0, 7);
    IMG_CommandSequence* b = open(0, 7);
    add(a, rectangle(0, 0, 1, 1));
    // The first two evaluators walk the same step; the third walks another step with the same ROP
    // and the same starting state.
    IMG_CommandEvaluator e1, e2, e3;
    ASSERT_EQ(IMG_CommandEvaluator_Init(&e1, &context, a), 0);
    ASSERT_EQ(IMG_CommandEvaluator_Init(&e2, &context, a), 0);
    ASSERT_EQ(IMG_CommandEvaluator_Init(&e3, &context, b), 0);
    bool equal = false;
    ASSERT_EQ(IMG_CommandEvaluator_Equal(&e1, &e2, &equal), 0);
    EXPECT_TRUE(equal);
    // Another step is never equal, even with the same attribute.
    ASSERT_EQ(IMG_CommandEvaluator_Equal(&e1, &e3, &equal), 0);
    EXPECT_FALSE(equal);
    ASSERT_EQ(IMG_CommandEvaluator_Advance(&e2, 255), 0);
    // Once one of them has moved, the comparison is an error instead of a plain "not equal", so
    // the status has to be checked before the answer is read.
    EXPECT_EQ(IMG_CommandEvaluator_Equal(&e1, &e2, &equal), -1);
    // Each evaluator that was set up is finished, whether it has moved or not.
    for (IMG_CommandEvaluator* e : {&e1, &e2, &e3})
        EXPECT_EQ(IMG_CommandEvaluator_Finish(e), 0);
}

}  // namespace
