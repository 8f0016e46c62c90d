// The pooled command list and its iterator.
#include <gtest/gtest.h>

#include <vector>

#include "RopFixture.h"
#include "RopReduction/IMG_CommandAttribute.h"
#include "RopReduction/IMG_CommandList.h"
#include "RopReduction/IMG_CommandPath.h"

namespace {

// Runs each test against one empty list and five commands whose cap style equals their index in
// the array, so a row of integers can spell out what the list holds. A command's value can
// therefore also be used to look it up in the array again.
class CommandListTest : public RopFixture {
protected:
    void SetUp() override
    {
        RopFixture::SetUp();
        // The list and the commands are made from the base fixture's context, so the base set-up
        // has to run first.
        list = IMG_CommandList_Create(&context);
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < 5; ++i)
            commands[i] = IMG_Command_SetCapStyle_Create(&context, i);
    }
    void TearDown() override
    {
        // Destroying the list must leave the references held by the fixture intact. A test may
        // have pushed the same command many times, yet each command is released exactly once here,
        // after the list is gone.
        EXPECT_EQ(IMG_CommandList_Destroy(list), 0);
        for (IMG_Command* c : commands)
            EXPECT_EQ(IMG_Command_Release(c), 0);
        RopFixture::TearDown();
    }
    // The cap styles of the list's commands, head to tail.
    std::vector<int32_t> styles() const
    {
        // Follows the raw links instead of the list's own iterator, so a fault in the iterator
        // cannot hide a wrong order. The cast holds only while the tests push nothing but cap
        // style commands.
        std::vector<int32_t> out;
        for (const IMG_CommandListItem* item = list->head; item != nullptr; item = item->next)
            out.push_back(reinterpret_cast<const IMG_Command_SetCapStyle*>(item->data)->value);
        return out;
    }
    int32_t blocks() const
    {
        // Counts the storage blocks on the pool chain, which is independent of how many items are
        // in use.
        int32_t n = 0;
        for (const IMG_CommandListItemPool* p = list->pool; p != nullptr; p = p->next)
            ++n;
        return n;
    }

    IMG_CommandList* list = nullptr;
    IMG_Command* commands[5] = {};
};

}  // namespace

TEST_F(CommandListTest, TheHundredAndTwentyNinthItemComesFromASecondPoolBlock)
{
    // One block holds 128 items. The last pass, i = 127, pushes commands[2], so finding
    // commands[0] at the back afterwards proves that the item from the second block was linked
    // behind the first block's items.
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(IMG_CommandList_PushBack(list, commands[i % 5]), 0);
    EXPECT_EQ(blocks(), 1);
    ASSERT_EQ(IMG_CommandList_PushBack(list, commands[0]), 0);
    EXPECT_EQ(blocks(), 2);
    EXPECT_EQ(list->count, 129);
    IMG_Command* back = nullptr;
    EXPECT_EQ(IMG_CommandList_Back(list, &back), 0);
    EXPECT_EQ(back, commands[0]);
    // Destroying the list frees both blocks: the heap check at the end sees them back.
}

TEST_F(CommandListTest, RemovingWhileWalkingVisitsEveryItemOnce)
{
    struct Row {
        const char* what;
        // Indexed by the position in the original list, not in the shrinking one.
        std::vector<bool> remove;  // per item, in order
        std::vector<int32_t> left;
    };
    const Row rows[] = {
        {"every other", {true, false, true, false, true}, {1, 3}},
        {"the first", {true, false, false, false, false}, {1, 2, 3, 4}},
        {"the last", {false, false, false, false, true}, {0, 1, 2, 3}},
        {"all", {true, true, true, true, true}, {}},
        {"two in a row", {false, true, true, false, false}, {0, 3, 4}},
    };
    // The rows share one list, so each has to leave it empty; from the second row on, the pushes
    // also run on a list that has already had items removed.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (IMG_Command* c : commands)
            ASSERT_EQ(IMG_CommandList_PushBack(list, c), 0);
        IMG_CommandListIterator it;
        ASSERT_EQ(IMG_CommandListIterator_Init(&it, &context, list), 0);
        std::vector<int32_t> visited;
        // Moves on together with the iterator, even past a removed item. For "two in a row" the
        // flags at 1 and 2 take off styles 1 and 2 and leave 0, 3, 4.
        size_t index = 0;
        for (IMG_CommandListIterator_Begin(&it); !IMG_CommandListIterator_AtEnd(&it);
             IMG_CommandListIterator_Next(&it), ++index) {
            IMG_Command* c = IMG_CommandListIterator_Get(&it);
            ASSERT_NE(c, nullptr);
            visited.push_back(reinterpret_cast<IMG_Command_SetCapStyle*>(c)->value);
            if (row.remove[index]) {
                // Removal leaves the iterator between items: there is no current command, but the
                // next step must still land on the follower. Were the position lost, the walk
                // would skip an item or end early and the visited row would not be 0 to 4.
                EXPECT_EQ(IMG_CommandListIterator_Remove(&it), 0);
                EXPECT_EQ(IMG_CommandListIterator_Get(&it), nullptr);
                EXPECT_EQ(IMG_CommandListIterator_Remove(&it), -1);  // nothing current any more
            }
        }
        EXPECT_EQ(visited, (std::vector<int32_t>{0, 1, 2, 3, 4}));
        EXPECT_EQ(styles(), row.left);
        EXPECT_EQ(list->count, static_cast<int32_t>(row.left.size()));
        EXPECT_TRUE(IMG_CommandList_IsValid(list));
        IMG_Command* back = nullptr;
        // Asking for the back of an empty list succeeds and yields null; it is not an error.
        EXPECT_EQ(IMG_CommandList_Back(list, &back), 0);
        EXPECT_EQ(back, row.left.empty() ? nullptr : commands[row.left.back()]);
        // An item pushed now follows the tail.
        ASSERT_EQ(IMG_CommandList_PushBack(list, commands[2]), 0);
        // Shows that the tail was moved back properly. After "the last" the list is 0, 1, 2, 3 and
        // must become 0, 1, 2, 3, 2; a tail still at the removed item would lose the push.
        std::vector<int32_t> expected = row.left;
        expected.push_back(2);
        EXPECT_EQ(styles(), expected);
        // Empty the list for the next row.
        for (IMG_CommandListIterator_Begin(&it); !IMG_CommandListIterator_AtEnd(&it); IMG_CommandListIterator_Next(&it))
            IMG_CommandListIterator_Remove(&it);
        EXPECT_EQ(list->count, 0);
        EXPECT_EQ(list->head, nullptr);
        EXPECT_EQ(list->tail, nullptr);
    }
}

TEST_F(CommandListTest, AListEmptiedAgainAndAgainDoesNotGrow)
{
    // One iterator, set up while the list is empty, serves all ten rounds, because Begin starts it
    // afresh on the list's present contents.
    IMG_CommandListIterator it;
    ASSERT_EQ(IMG_CommandListIterator_Init(&it, &context, list), 0);
    for (int round = 0; round < 10; ++round) {
        for (int i = 0; i < 200; ++i)
            ASSERT_EQ(IMG_CommandList_PushBack(list, commands[0]), 0);
        // 200 items need two blocks, 128 and 72. If removed items were not reused, the second
        // round would bring the total to 400 items and four blocks.
        EXPECT_EQ(blocks(), 2);
        for (IMG_CommandListIterator_Begin(&it); !IMG_CommandListIterator_AtEnd(&it); IMG_CommandListIterator_Next(&it))
            IMG_CommandListIterator_Remove(&it);
    }
}

TEST_F(CommandListTest, ListsAreEqualItemByItem)
{
    IMG_CommandList* other = IMG_CommandList_Create(&context);
    IMG_Command* sameStyle = IMG_Command_SetCapStyle_Create(&context, 1);  // equal to commands[1]
    bool equal = false;
    // The return value only tells whether the comparison could be made; the answer comes through
    // the out parameter.
    EXPECT_EQ(IMG_CommandList_Equal(list, other, &equal), 0);
    EXPECT_TRUE(equal);  // both empty
    for (IMG_Command* c : {commands[0], commands[1]})
        IMG_CommandList_PushBack(list, c);
    IMG_CommandList_PushBack(other, commands[0]);
    EXPECT_EQ(IMG_CommandList_Equal(list, other, &equal), 0);
    EXPECT_FALSE(equal);  // counts differ
    IMG_CommandList_PushBack(other, sameStyle);
    EXPECT_EQ(IMG_CommandList_Equal(list, other, &equal), 0);
    EXPECT_TRUE(equal);  // the same command, then an equal one
    // Both lists now hold three items, so the count no longer decides: the third pair has styles 2
    // and 3.
    IMG_CommandList_PushBack(list, commands[2]);
    IMG_CommandList_PushBack(other, commands[3]);
    EXPECT_EQ(IMG_CommandList_Equal(list, other, &equal), 0);
    EXPECT_FALSE(equal);
    // A null command is refused, so a walk over a list never has to expect one as data.
    EXPECT_EQ(IMG_CommandList_PushBack(list, nullptr), -1);
    EXPECT_EQ(IMG_CommandList_Destroy(other), 0);
    releaseAll({sameStyle});
}

TEST_F(CommandListTest, ABrokenListIsRefused)
{
    IMG_CommandList_PushBack(list, commands[0]);
    list->tail = nullptr;  // head without tail
    EXPECT_FALSE(IMG_CommandList_IsValid(list));
    EXPECT_EQ(IMG_CommandList_PushBack(list, commands[1]), -1);
    IMG_Command* back = nullptr;
    EXPECT_EQ(IMG_CommandList_Back(list, &back), -1);
    IMG_CommandListIterator it;
    EXPECT_EQ(IMG_CommandListIterator_Init(&it, &context, list), -1);
    // With a single item the head is also the tail, so this restores the list exactly, as the
    // tear-down expects the destruction to succeed.
    list->tail = list->head;
    EXPECT_TRUE(IMG_CommandList_IsValid(list));
}
