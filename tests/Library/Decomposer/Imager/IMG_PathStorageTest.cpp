// Path storage: records in 4096-byte chunks, the open single-point record, reading back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IMG_PathStorage.h"
#include "ImgPathFixture.h"
#include "MEM_Manager.h"

namespace {

class PathStorageTest : public ImgPathFixture {
protected:
    static std::vector<IMG_Point> run(int32_t n, float base = 0)
    {
        std::vector<IMG_Point> points;
        for (int32_t i = 0; i < n; ++i)
            points.push_back({base + static_cast<float>(i), static_cast<float>(i % 7)});
        return points;
    }

    // The records as "kind:count" in reading order, and every point read, in order.
    std::string layout(std::vector<IMG_Point>* read = nullptr)
    {
        std::string text;
        EXPECT_EQ(IMG_PathStorage_Rewind(storage), 0);
        const IMG_Point* points = nullptr;
        for (const IMG_PathRecord* r = IMG_PathStorage_Next(storage, &points); r != nullptr;
             r = IMG_PathStorage_Next(storage, &points)) {
            text += (text.empty() ? "" : " ") + std::to_string(r->kind) + ":" + std::to_string(r->count);
            EXPECT_EQ(points == nullptr, r->count == 0);
            if (read != nullptr)
                read->insert(read->end(), points, points + r->count);
        }
        EXPECT_EQ(points, nullptr);
        return text;
    }

    int chunkCount() const
    {
        int n = 0;
        for (IMG_PathChunk* c = storage->first; c != nullptr; c = c->next)
            ++n;
        return n;
    }

};

bool samePoints(const std::vector<IMG_Point>& a, const std::vector<IMG_Point>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y)
            return false;
    return true;
}

}  // namespace

TEST_F(PathStorageTest, AnEmptyStorageEndsAtOnce)
{
    const IMG_Point* points = reinterpret_cast<const IMG_Point*>(this);
    EXPECT_EQ(IMG_PathStorage_Next(storage, &points), nullptr);
    EXPECT_EQ(points, nullptr);
    EXPECT_EQ(layout(), "");
}

TEST_F(PathStorageTest, ALongRunSplitsIntoRecordsThatNeverCrossAChunk)
{
    // 600 points: 4 + 8 * 511 = 4092 bytes take 511 of them and leave 4 bytes, too few for a
    // point, so the next record (one point) starts the second chunk and the remaining 88
    // follow it there. The closing record then fits behind them.
    const std::vector<IMG_Point> points = run(600);
    ASSERT_EQ(IMG_PathStorage_StartSubpath(storage, points.data(), 600), 0);
    ASSERT_EQ(IMG_PathStorage_CloseSubpath(storage), 0);
    std::vector<IMG_Point> read;
    EXPECT_EQ(layout(&read), "0:511 1:1 1:88 3:0");
    EXPECT_TRUE(samePoints(read, points));
    EXPECT_EQ(chunkCount(), 2);
    EXPECT_EQ(storage->first->used, 4092);
    EXPECT_EQ(storage->first->next->used, 4 + 8 + 4 + 8 * 88 + 4);

    // More points continue in the second chunk as kind-1 records.
    ASSERT_EQ(IMG_PathStorage_AddPoints(storage, points.data(), 3), 0);
    EXPECT_EQ(layout(), "0:511 1:1 1:88 3:0 1:3");
}

TEST_F(PathStorageTest, AChunkFilledExactlyHandsTheNextRecordToANewChunk)
{
    // 511 points and a 4-byte close fill the 4096 bytes; the next subpath starts chunk two
    // with all its points in one record.
    const std::vector<IMG_Point> points = run(511);
    ASSERT_EQ(IMG_PathStorage_StartSubpath(storage, points.data(), 511), 0);
    ASSERT_EQ(IMG_PathStorage_CloseSubpath(storage), 0);
    EXPECT_EQ(storage->first->used, 4096);
    ASSERT_EQ(IMG_PathStorage_StartSubpath(storage, points.data(), 5), 0);
    EXPECT_EQ(layout(), "0:511 3:0 0:5");
    EXPECT_EQ(chunkCount(), 2);
}

TEST_F(PathStorageTest, AppendPointExtendsTheLastSinglePointRecordOnly)
{
    const IMG_Point p[4] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}};
    ASSERT_EQ(IMG_PathStorage_MovePoint(storage, &p[0]), 0);
    ASSERT_EQ(IMG_PathStorage_AppendPoint(storage, &p[1]), 0);
    ASSERT_EQ(IMG_PathStorage_AppendPoint(storage, &p[2]), 0);
    // A record of no point, as the flattening starts a continued curve, grows the same way.
    ASSERT_EQ(IMG_PathStorage_LinePoint(storage, nullptr), 0);
    ASSERT_EQ(IMG_PathStorage_AppendPoint(storage, &p[3]), 0);
    // After any other record the open one is gone: appending starts a new kind-1 record
    // instead of writing into the middle of the chunk.
    ASSERT_EQ(IMG_PathStorage_EndSubpath(storage), 0);
    ASSERT_EQ(IMG_PathStorage_AppendPoint(storage, &p[0]), 0);
    ASSERT_EQ(IMG_PathStorage_AddPoints(storage, p, 2), 0);
    ASSERT_EQ(IMG_PathStorage_AppendPoint(storage, &p[1]), 0);
    std::vector<IMG_Point> read;
    EXPECT_EQ(layout(&read), "0:3 1:1 2:0 1:1 1:2 1:1");
    EXPECT_TRUE(samePoints(read, {p[0], p[1], p[2], p[3], p[0], p[0], p[1], p[1]}));
}

TEST_F(PathStorageTest, SinglePointRecordsAtTheEndOfAChunk)
{
    struct Case {
        int32_t leadPoints;  // a first record of 4 + 8n bytes
        bool endRecord;      // and a 4-byte end record after it
        const char* layout;
        int chunks;
    };
    const Case cases[] = {
        // 4084 used, 12 free: the move fills the chunk and cannot grow, so the appended point
        // becomes a record of its own in chunk two.
        {510, false, "0:510 0:1 1:1", 2},
        // 4088 used, 8 free: the move goes to chunk two and grows there.
        {510, true, "0:510 2:0 0:2", 2},
        // 4076 used, 20 free: the move and one appended point fit; the chunk is then full and
        // the next point opens chunk two.
        {509, false, "0:509 0:2 1:1", 2},
    };
    const IMG_Point p[3] = {{1, 2}, {3, 4}, {5, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        ASSERT_EQ(IMG_PathStorage_Clear(storage), 0);
        const std::vector<IMG_Point> lead = run(c.leadPoints);
        ASSERT_EQ(IMG_PathStorage_StartSubpath(storage, lead.data(), c.leadPoints), 0);
        if (c.endRecord) {
            ASSERT_EQ(IMG_PathStorage_EndSubpath(storage), 0);
        }
        ASSERT_EQ(IMG_PathStorage_MovePoint(storage, &p[0]), 0);
        ASSERT_EQ(IMG_PathStorage_AppendPoint(storage, &p[1]), 0);
        if (c.leadPoints == 509) {
            ASSERT_EQ(IMG_PathStorage_AppendPoint(storage, &p[2]), 0);
        }
        EXPECT_EQ(layout(), c.layout);
        EXPECT_EQ(chunkCount(), c.chunks);
    }
}

TEST_F(PathStorageTest, ClearKeepsTheChunksForTheNextPath)
{
    const std::vector<IMG_Point> points = run(1500);
    ASSERT_EQ(IMG_PathStorage_StartSubpath(storage, points.data(), 1500), 0);
    ASSERT_EQ(chunkCount(), 3);
    IMG_PathChunk* second = storage->first->next;
    IMG_PathChunk* third = second->next;
    ASSERT_EQ(IMG_PathStorage_Clear(storage), 0);
    EXPECT_EQ(layout(), "");
    ASSERT_EQ(IMG_PathStorage_StartSubpath(storage, points.data(), 1500), 0);
    EXPECT_EQ(chunkCount(), 3);
    EXPECT_EQ(storage->first->next, second);
    EXPECT_EQ(second->next, third);
    std::vector<IMG_Point> read;
    EXPECT_EQ(layout(&read), "0:511 1:1 1:510 1:478");
    EXPECT_TRUE(samePoints(read, points));
}

TEST_F(PathStorageTest, AFailedChunkLosesOnlyTheRecordThatDidNotFit)
{
    // Take the whole heap, so that no further chunk can be had.
    std::vector<void*> taken;
    for (void* block; (block = MEM_Alloc(heap.memory(), sizeof(IMG_PathChunk))) != nullptr;)
        taken.push_back(block);
    while (void* block = MEM_Alloc(heap.memory(), 64))
        taken.push_back(block);
    ASSERT_GE(taken.size(), 2u);

    const std::vector<IMG_Point> points = run(600);
    EXPECT_EQ(IMG_PathStorage_StartSubpath(storage, points.data(), 600), -1);
    EXPECT_EQ(layout(), "0:511");
    EXPECT_EQ(IMG_PathStorage_MovePoint(storage, &points[0]), -1);
    EXPECT_EQ(IMG_PathStorage_CloseSubpath(storage), 0);  // 4 bytes still fit
    EXPECT_EQ(IMG_PathStorage_CloseSubpath(storage), -1);
    EXPECT_EQ(layout(), "0:511 3:0");

    for (void* block : taken)
        MEM_Free(heap.memory(), block);
    ASSERT_EQ(IMG_PathStorage_AddPoints(storage, points.data(), 2), 0);
    EXPECT_EQ(layout(), "0:511 3:0 1:2");
}

TEST_F(PathStorageTest, BadArgumentsFailWithoutWriting)
{
    const IMG_Point p{1, 1};
    EXPECT_EQ(IMG_PathStorage_StartSubpath(storage, &p, 0), -1);
    EXPECT_EQ(IMG_PathStorage_StartSubpath(storage, nullptr, 1), -1);
    EXPECT_EQ(IMG_PathStorage_MovePoint(storage, nullptr), -1);
    EXPECT_EQ(IMG_PathStorage_AddPoints(storage, nullptr, 2), -1);
    EXPECT_EQ(IMG_PathStorage_AddPoints(storage, nullptr, 0), 0);
    ASSERT_EQ(IMG_PathStorage_MovePoint(storage, &p), 0);
    EXPECT_EQ(IMG_PathStorage_AddBeziers(storage, nullptr, 1), -1);
    EXPECT_EQ(IMG_PathStorage_AddBeziers(nullptr, &p, 1), -1);
    EXPECT_EQ(layout(), "0:1");
    EXPECT_EQ(IMG_PathStorage_Destroy(nullptr), -1);
    EXPECT_EQ(IMG_PathStorage_Create(nullptr), nullptr);
    IMG_JobContext empty{};
    EXPECT_EQ(IMG_PathStorage_Create(&empty), nullptr);
}
