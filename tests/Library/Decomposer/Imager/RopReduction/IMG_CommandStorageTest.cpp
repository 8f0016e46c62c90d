// The path and clip command storages: order, references, comparison and the clip's resets.
#include <gtest/gtest.h>

#include <vector>

#include "CommandValiditySpy.h"
#include "RopFixture.h"
#include "RopReduction/IMG_CommandAttribute.h"
#include "RopReduction/IMG_CommandList.h"
#include "RopReduction/IMG_CommandPath.h"
#include "RopReduction/IMG_CurrentClipStorage.h"
#include "RopReduction/IMG_PathCommandStorage.h"

namespace {

// Exercises the path storage and the clip storage through their C interface, with a recording
// filter as the witness. A test builds counted commands, puts them into storages and then checks
// reference counts, comparison results or the lines that a replay writes. Storages take references
// of their own, so the test keeps the creator's reference and gives it up separately, after the
// storages are destroyed. The clip tests also follow a path storage into a clip, which takes it
// over on success and leaves it with the caller on refusal.
class CommandStorageTest : public RopFixture {
protected:
    // Only tx varies, so two calls with the same value give separate commands with equal contents,
    // and the value shows up as the fifth number of the replayed line.
    IMG_Command* matrix(float tx)
    {
        const IMG_Matrix m{1, 0, 0, 1, tx, 0};
        return IMG_Command_SetMatrix_Create(&context, &m);
    }
    // Appends in list order. The storage adds a reference for each command and the caller's own
    // stays, so the same command may go into several storages.
    IMG_PathCommandStorage* path(std::initializer_list<IMG_Command*> commands)
    {
        IMG_PathCommandStorage* storage = IMG_PathCommandStorage_Create(&context);
        // EXPECT is used because a googletest ASSERT needs a function returning void, and this one
        // returns the storage.
        for (IMG_Command* c : commands)
            EXPECT_EQ(IMG_PathCommandStorage_Append(storage, c), 0);
        return storage;
    }
    // Taking the lines also empties the sink, so a later call sees only its own replay.
    Lines replayed(const IMG_CurrentClipStorage* clip)
    {
        EXPECT_EQ(IMG_CurrentClipStorage_Replay(clip, sink.filter()), 0);
        return sink.take();
    }
};

}  // namespace

TEST_F(CommandStorageTest, PathsCompareCommandByCommand)
{
    IMG_Command* move = IMG_Command_MovePoint_Create(&context, {1, 2});
    // A separate object with the same point: a and b can only be equal if commands are compared by
    // contents and not by address.
    IMG_Command* sameMove = IMG_Command_MovePoint_Create(&context, {1, 2});
    IMG_Command* corner = IMG_Command_AddRectanglePath_Create(&context, {5, 6});
    IMG_Command* close = IMG_Command_ClosePath_Create(&context);
    IMG_PathCommandStorage* a = path({move, corner, close});
    IMG_PathCommandStorage* b = path({sameMove, corner, close});
    IMG_PathCommandStorage* c = path({sameMove, corner, close, move});
    IMG_PathCommandStorage* d = path({corner, move, close});
    // Starts false, so the first check passes only if the comparison writes its answer. The true
    // it leaves behind does the same for the check against c.
    bool equal = false;
    EXPECT_EQ(IMG_PathCommandStorage_Compare(a, b, &equal), 0);
    EXPECT_TRUE(equal);
    EXPECT_EQ(IMG_PathCommandStorage_Compare(a, c, &equal), 0);
    EXPECT_FALSE(equal);  // one MovePoint more
    EXPECT_EQ(IMG_PathCommandStorage_Compare(a, d, &equal), 0);
    EXPECT_FALSE(equal);  // another order
    EXPECT_EQ(move->references, 4);  // its creator, a, c and d
    // Destroying a storage drops one reference per command it holds. For move that is 4 - 3 = 1,
    // since b holds sameMove instead.
    for (IMG_PathCommandStorage* s : {a, b, c, d})
        EXPECT_EQ(IMG_PathCommandStorage_Destroy(s), 0);
    EXPECT_EQ(move->references, 1);
    releaseAll({move, sameMove, corner, close});
}

TEST_F(CommandStorageTest, DuplicatesShareAndMovesHandOverTheCommands)
{
    IMG_Command* init = IMG_Command_InitPath_Create(&context);
    IMG_Command* move = IMG_Command_MovePoint_Create(&context, {1, 2});
    IMG_Command* corner = IMG_Command_AddRectanglePath_Create(&context, {5, 6});
    IMG_PathCommandStorage* source = path({init, move});
    IMG_PathCommandStorage* copy = IMG_PathCommandStorage_Duplicate(source);
    ASSERT_NE(copy, nullptr);
    // The creator, source and copy hold one each: the duplicate refers to the same command and
    // does not clone it.
    EXPECT_EQ(init->references, 3);
    IMG_PathCommandStorage* target = path({corner});
    // The moved commands go behind what the target already holds, so corner stays first. The
    // source is left empty but still exists and must be destroyed like the others.
    EXPECT_EQ(IMG_PathCommandStorage_MoveAll(source, target), 0);
    EXPECT_EQ(IMG_PathCommandStorage_Count(source), 0);
    EXPECT_EQ(init->references, 3);  // moved, not taken again
    EXPECT_EQ(IMG_PathCommandStorage_Replay(target, sink.filter()), 0);
    EXPECT_EQ(sink.take(), (Lines{"AddRectanglePath (5,6)", "InitPath", "MovePoint (1,2)"}));
    EXPECT_EQ(IMG_PathCommandStorage_Replay(copy, sink.filter()), 0);
    EXPECT_EQ(sink.take(), (Lines{"InitPath", "MovePoint (1,2)"}));
    // Clearing drops the copy's references, 3 to 2 for init, and leaves an empty storage that can
    // still be destroyed.
    EXPECT_EQ(IMG_PathCommandStorage_Clear(copy), 0);
    EXPECT_EQ(IMG_PathCommandStorage_Count(copy), 0);
    EXPECT_EQ(init->references, 2);
    // A failing filter ends the replay at once.
    sink.recorder.answer = -1;
    EXPECT_EQ(IMG_PathCommandStorage_Replay(target, sink.filter()), -1);
    // The target holds three commands. The filter records a line before it answers -1, so a single
    // line means the second and third were not reached.
    EXPECT_EQ(sink.take().size(), 1u);
    for (IMG_PathCommandStorage* s : {source, copy, target})
        EXPECT_EQ(IMG_PathCommandStorage_Destroy(s), 0);
    releaseAll({init, move, corner});
}

TEST_F(CommandStorageTest, AStorageHoldingAnInvalidCommandRefusesEverything)
{
    IMG_Command* move = IMG_Command_MovePoint_Create(&context, {1, 2});
    IMG_PathCommandStorage* storage = path({move});
    // Spoils the command behind the storage's back. The storage notices because it looks at its
    // commands again and does not rely on the check made at the append.
    move->code = 0;
    EXPECT_FALSE(IMG_PathCommandStorage_IsValid(storage));
    EXPECT_EQ(IMG_PathCommandStorage_Replay(storage, sink.filter()), -1);
    EXPECT_EQ(IMG_PathCommandStorage_Duplicate(storage), nullptr);
    // The refused destroy leaves the storage and its reference intact, which is why the same
    // pointer can be destroyed below.
    EXPECT_EQ(IMG_PathCommandStorage_Destroy(storage), -1);
    EXPECT_TRUE(sink.take().empty());
    // The code has to be put back first, or the storage would go on refusing to be destroyed.
    move->code = IMG_CODE_MOVE_POINT;
    EXPECT_EQ(IMG_PathCommandStorage_Destroy(storage), 0);
    releaseAll({move});
}

// The filter's path grows by a command at a time and is copied whole at every reduction that
// opens: each command is asked a few times over, not once at every later append.
TEST_F(CommandStorageTest, BuildingAndCopyingALongPathAsksEachCommandAFewTimes)
{
    // Asking the whole list again at each append would cost 1 + 2 + ... + 2000, about two million
    // questions, against the 16000 allowed below.
    constexpr int64_t kCommands = 2000;
    IMG_PathCommandStorage* storage = IMG_PathCommandStorage_Create(&context);
    ASSERT_NE(storage, nullptr);
    std::vector<IMG_Command*> made;
    for (int64_t i = 0; i < kCommands; ++i)
        made.push_back(IMG_Command_MovePoint_Create(&context, {float(i), 0}));
    // Read after the commands are made, so that questions asked during their creation do not
    // count.
    const int64_t before = CommandValiditySpy_Asked();
    for (IMG_Command* c : made)
        ASSERT_EQ(IMG_PathCommandStorage_Append(storage, c), 0);
    IMG_PathCommandStorage* copy = IMG_PathCommandStorage_Duplicate(storage);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(IMG_PathCommandStorage_Count(copy), kCommands);
    // The allowance covers the appends, the duplicate and the count together; destroying comes
    // later and is not measured.
    EXPECT_LT(CommandValiditySpy_Asked() - before, 8 * kCommands);
    for (IMG_PathCommandStorage* s : {storage, copy})
        EXPECT_EQ(IMG_PathCommandStorage_Destroy(s), 0);
    for (IMG_Command* c : made)
        EXPECT_EQ(IMG_Command_Release(c), 0);
}

TEST_F(CommandStorageTest, InitClipLeavesItselfAloneOnTheMatrixInForce)
{
    IMG_Command* first = matrix(1);
    IMG_Command* second = matrix(2);
    IMG_Command* rect = IMG_Command_SetRectangleClip_Create(&context, 1, {0, 0}, {5, 5});
    IMG_Command* clipPath = IMG_Command_ClipPath_Create(&context, 1);
    IMG_Command* init = IMG_Command_InitClip_Create(&context);
    IMG_Command* move = IMG_Command_MovePoint_Create(&context, {1, 2});
    // The matrix given here is the one the clip starts from and the first line of its replay.
    IMG_CurrentClipStorage* clip = IMG_CurrentClipStorage_Create(&context, first);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(IMG_CurrentClipStorage_SetRectangle(clip, rect), 0);
    IMG_PathCommandStorage* shape = path({move});
    // The storage goes in by address so that the call can set the caller's pointer to null once it
    // has taken it.
    EXPECT_EQ(IMG_CurrentClipStorage_ClipPath(clip, clipPath, &shape), 0);
    EXPECT_EQ(shape, nullptr);  // taken and destroyed
    EXPECT_EQ(IMG_CurrentClipStorage_SetMatrix(clip, second), 0);
    // The path's commands come out just before the ClipPath that uses them, and the second matrix
    // comes last because it was set after both clips.
    EXPECT_EQ(replayed(clip), (Lines{"SetMatrix [1 0 0 1 1 0]", "SetRectangleClip 1 (0,0) (5,5)", "MovePoint (1,2)",
                                     "ClipPath 1", "SetMatrix [1 0 0 1 2 0]"}));
    // Everything recorded before is dropped. The matrix in force, tx 2, becomes the new starting
    // matrix, so first no longer appears.
    EXPECT_EQ(IMG_CurrentClipStorage_InitClip(clip, init), 0);
    EXPECT_EQ(replayed(clip), (Lines{"SetMatrix [1 0 0 1 2 0]", "InitClip"}));
    EXPECT_EQ(IMG_CurrentClipStorage_Destroy(clip), 0);
    releaseAll({first, second, rect, clipPath, init, move});
}

TEST_F(CommandStorageTest, AReplacingClipStartsTheClipOver)
{
    IMG_Command* m = matrix(1);
    IMG_Command* add = IMG_Command_SetRectangleClip_Create(&context, 1, {0, 0}, {5, 5});
    IMG_Command* replace = IMG_Command_SetRectangleClip_Create(&context, 2, {1, 1}, {4, 4});
    IMG_Command* replacePath = IMG_Command_ClipPath_Create(&context, 2);
    IMG_Command* corner = IMG_Command_AddRectanglePath_Create(&context, {3, 3});
    IMG_CurrentClipStorage* clip = IMG_CurrentClipStorage_Create(&context, m);
    EXPECT_EQ(IMG_CurrentClipStorage_SetRectangle(clip, add), 0);
    // Mode 2 discards the mode 1 rectangle before it is recorded itself; the matrix survives.
    EXPECT_EQ(IMG_CurrentClipStorage_SetRectangle(clip, replace), 0);
    EXPECT_EQ(replayed(clip), (Lines{"SetMatrix [1 0 0 1 1 0]", "SetRectangleClip 2 (1,1) (4,4)"}));
    IMG_PathCommandStorage* shape = path({corner});
    // A path clip of mode 2 resets the clip in the same way, here dropping the rectangle of mode
    // 2.
    EXPECT_EQ(IMG_CurrentClipStorage_ClipPath(clip, replacePath, &shape), 0);
    EXPECT_EQ(replayed(clip), (Lines{"SetMatrix [1 0 0 1 1 0]", "AddRectanglePath (3,3)", "ClipPath 2"}));
    // A duplicate holds the same clip.
    IMG_CurrentClipStorage* copy = IMG_CurrentClipStorage_Duplicate(clip);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(replayed(copy), (Lines{"SetMatrix [1 0 0 1 1 0]", "AddRectanglePath (3,3)", "ClipPath 2"}));
    for (IMG_CurrentClipStorage* c : {clip, copy})
        EXPECT_EQ(IMG_CurrentClipStorage_Destroy(c), 0);
    releaseAll({m, add, replace, replacePath, corner});
}

TEST_F(CommandStorageTest, TheSameMatrixIsRecordedOnce)
{
    IMG_Command* m = matrix(1);
    IMG_Command* equalMatrix = matrix(1);
    IMG_Command* other = matrix(2);
    IMG_CurrentClipStorage* clip = IMG_CurrentClipStorage_Create(&context, m);
    EXPECT_EQ(IMG_CurrentClipStorage_SetMatrix(clip, m), 0);
    EXPECT_EQ(IMG_CurrentClipStorage_SetMatrix(clip, equalMatrix), 0);
    // The starting matrix is kept outside clipList, so a count of 0 means neither the same command
    // nor an equal one was added.
    EXPECT_EQ(IMG_PathCommandStorage_Count(clip->clipList), 0);
    EXPECT_EQ(IMG_CurrentClipStorage_SetMatrix(clip, other), 0);
    EXPECT_EQ(IMG_CurrentClipStorage_SetMatrix(clip, other), 0);
    // The comparison is with the matrix in force and not with earlier ones: after tx 2, going back
    // to tx 1 is a change and is recorded.
    EXPECT_EQ(IMG_CurrentClipStorage_SetMatrix(clip, m), 0);
    EXPECT_EQ(replayed(clip), (Lines{"SetMatrix [1 0 0 1 1 0]", "SetMatrix [1 0 0 1 2 0]", "SetMatrix [1 0 0 1 1 0]"}));
    EXPECT_EQ(IMG_CurrentClipStorage_Destroy(clip), 0);
    releaseAll({m, equalMatrix, other});
}

TEST_F(CommandStorageTest, ClipCommandsOfTheWrongKindOrModeAreRefused)
{
    IMG_Command* m = matrix(1);
    // Modes 3 here and 0 below are outside the 1 and 2 that the clip accepts in the tests above.
    IMG_Command* badRect = IMG_Command_SetRectangleClip_Create(&context, 3, {0, 0}, {5, 5});
    IMG_Command* badPath = IMG_Command_ClipPath_Create(&context, 0);
    IMG_Command* init = IMG_Command_InitClip_Create(&context);
    IMG_Command* move = IMG_Command_MovePoint_Create(&context, {1, 2});
    IMG_CurrentClipStorage* clip = IMG_CurrentClipStorage_Create(&context, m);
    EXPECT_EQ(IMG_CurrentClipStorage_Create(&context, init), nullptr);  // not a matrix
    EXPECT_EQ(IMG_CurrentClipStorage_SetRectangle(clip, badRect), -1);
    EXPECT_EQ(IMG_CurrentClipStorage_SetRectangle(clip, init), -1);
    EXPECT_EQ(IMG_CurrentClipStorage_InitClip(clip, badRect), -1);
    EXPECT_EQ(IMG_CurrentClipStorage_SetMatrix(clip, init), -1);
    IMG_PathCommandStorage* shape = path({move});
    EXPECT_EQ(IMG_CurrentClipStorage_ClipPath(clip, badPath, &shape), -1);
    // A refused call leaves the pointer alone, so the same shape can be offered again and has to
    // be destroyed by the test.
    EXPECT_NE(shape, nullptr);  // still the caller's
    EXPECT_EQ(IMG_CurrentClipStorage_ClipPath(clip, init, &shape), -1);
    IMG_PathCommandStorage* none = nullptr;
    EXPECT_EQ(IMG_CurrentClipStorage_ClipPath(clip, badPath, &none), -1);
    // None of the refused calls left a trace: the clip still replays its starting matrix and
    // nothing else.
    EXPECT_EQ(replayed(clip), Lines{"SetMatrix [1 0 0 1 1 0]"});
    EXPECT_EQ(IMG_PathCommandStorage_Destroy(shape), 0);
    EXPECT_EQ(IMG_CurrentClipStorage_Destroy(clip), 0);
    releaseAll({m, badRect, badPath, init, move});
}
