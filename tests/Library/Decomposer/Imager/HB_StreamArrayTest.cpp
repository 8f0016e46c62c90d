/*
 * Checks a stream array laid over three output file streams: which streams the active count lets a
 * caller reach, and which files a transfer ends up in. The fixture makes the streams first and
 * passes them to the array; on the way out it destroys the streams itself, then the array. The
 * active count starts at 0, so both tests raise it before they expect a stream back or write data.
 */
#include <gtest/gtest.h>

#include <string>

#include "HB_StreamArray.h"
#include "SessionFixture.h"

using hbtest::contents;

namespace {

class StreamArrayTest : public hbtest::HostContextTest {
protected:
    void SetUp() override
    {
        HostContextTest::SetUp();
        for (int i = 0; i < 3; ++i) {
            paths_[i] = dir_ + "s" + std::to_string(i);
            streams_[i] = HB_CreateOutputFileStream(context_, paths_[i].c_str());
            ASSERT_NE(streams_[i], nullptr);
        }
        array_ = HB_CreateStreamArray(context_, streams_, 3);
        ASSERT_NE(array_, nullptr);
    }
    void TearDown() override
    {
        for (HB_FileStream* stream : streams_)
            stream->Destroy(stream);
        array_->Destroy(array_);
        HostContextTest::TearDown();
    }

    std::string paths_[3];
    HB_FileStream* streams_[3] = {};
    HB_StreamArray* array_ = nullptr;
};

}  // namespace

TEST_F(StreamArrayTest, OnlyTheActiveStreamsAreReachable)
{
    EXPECT_EQ(array_->GetCount(array_), 3);
    EXPECT_EQ(array_->GetActiveCount(array_), 0);
    EXPECT_EQ(array_->GetStream(array_, 0), nullptr);
    // The count may go up to the 3 streams held; 4 and -1 are refused and leave the earlier value
    // standing.
    EXPECT_EQ(array_->SetActiveCount(array_, 4), -1);
    EXPECT_EQ(array_->SetActiveCount(array_, -1), -1);
    EXPECT_EQ(array_->GetActiveCount(array_), 0);
    ASSERT_EQ(array_->SetActiveCount(array_, 2), 0);
    EXPECT_EQ(array_->GetStream(array_, 1), streams_[1]);
    EXPECT_EQ(array_->GetStream(array_, 2), nullptr);
    EXPECT_EQ(array_->GetStream(array_, -1), nullptr);
}

TEST_F(StreamArrayTest, TransfersReachEveryActiveStreamOrTheOneNamed)
{
    ASSERT_EQ(array_->SetActiveCount(array_, 2), 0);
    ASSERT_EQ(array_->OpenAll(array_), 0);
    char all[] = "all";
    char one[] = "+one";
    EXPECT_EQ(array_->TransferAll(array_, all, 3), 0);
    EXPECT_EQ(array_->TransferOne(array_, 1, one, 4), 0);
    // Index 2 is a real stream but lies beyond the two active ones, so it is refused.
    EXPECT_EQ(array_->TransferOne(array_, 2, one, 4), -1);
    // One entry per active stream: stream 0 took 3 bytes, stream 1 took 3 + 4 = 7.
    int32_t sizes[2] = {};
    EXPECT_EQ(array_->GetSizes(array_, sizes), 0);
    EXPECT_EQ(sizes[0], 3);
    EXPECT_EQ(sizes[1], 7);
    EXPECT_EQ(array_->CloseAll(array_), 0);
    EXPECT_EQ(contents(paths_[0]), "all");
    EXPECT_EQ(contents(paths_[1]), "all+one");
    EXPECT_EQ(access(paths_[2].c_str(), F_OK), -1);  // the inactive stream was never opened
    EXPECT_EQ(array_->CloseAll(array_), -1);          // nothing left open
    EXPECT_EQ(array_->TransferAll(array_, all, 3), -1);
}
