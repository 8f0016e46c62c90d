// The PDEV test models ready and the recording decomposer cleared and its answers reset around
// each test.
#pragma once
#include <gtest/gtest.h>

#include "PdevModel.h"
#include "RecordingDecomposer.h"

class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pdevModels());
        ASSERT_TRUE(Recorder::get().ok());
        Recorder::get().clear();
        Recorder::get().reset();
    }
    void TearDown() override
    {
        Recorder::get().reset();
    }
};
