// A path storage on a small test heap, with the job context that owns it.
#pragma once
#include <gtest/gtest.h>

#include "IMG_Job.h"
#include "IMG_PathStorage.h"
#include "Library/Decomposer/PageManager/PmTestHeap.h"

class ImgPathFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(heap.memory(), nullptr);
        context.memoryManager = heap.memory();
        storage = IMG_PathStorage_Create(&context);
        ASSERT_NE(storage, nullptr);
    }
    void TearDown() override
    {
        if (storage != nullptr) {
            EXPECT_EQ(IMG_PathStorage_Destroy(storage), 0);
        }
    }

    PmTestHeap heap{512u << 10};
    IMG_JobContext context{};
    IMG_PathStorage* storage = nullptr;
};
