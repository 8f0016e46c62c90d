// The resource library as the session binds it: by path and name through the loader.
#include <gtest/gtest.h>

#include <cstdint>

#include "Loader.h"
#include "RES_Resource.h"

namespace {

class ResourceLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        module_ = LoadLibraryA(ZRES_PATH);
        ASSERT_NE(module_, nullptr);
        getBuffer_ = reinterpret_cast<decltype(&RES_GetBuffer)>(GetProcAddress(module_, "RES_GetBuffer"));
        getNumber_ = reinterpret_cast<decltype(&RES_GetNumber)>(GetProcAddress(module_, "RES_GetNumber"));
        ASSERT_NE(getBuffer_, nullptr);
        ASSERT_NE(getNumber_, nullptr);
    }
    void TearDown() override { FreeLibrary(module_); }

    HMODULE module_ = nullptr;
    decltype(&RES_GetBuffer) getBuffer_ = nullptr;
    decltype(&RES_GetNumber) getNumber_ = nullptr;
};

}  // namespace

TEST_F(ResourceLibraryTest, ColourCurvesAreIdentitiesForEveryChannel)
{
    auto* curves = static_cast<const uint8_t*>(getBuffer_(103, 4000, 0, nullptr));
    ASSERT_NE(curves, nullptr);
    for (int channel = 0; channel < 4; ++channel)
        for (int i : {0, 1, 128, 255})
            EXPECT_EQ(curves[channel * 256 + i], i) << "channel " << channel;
    auto* gray = static_cast<const uint8_t*>(getBuffer_(103, 4500, 0, nullptr));
    ASSERT_NE(gray, nullptr);
    EXPECT_EQ(gray[0], 0);
    EXPECT_EQ(gray[200], 200);
}

TEST_F(ResourceLibraryTest, TablesAndNumbersThatAreNotThereAnswerNullAndZero)
{
    EXPECT_EQ(getBuffer_(103, 4001, 0, nullptr), nullptr);
    EXPECT_EQ(getBuffer_(4000, 103, 0, nullptr), nullptr);
    EXPECT_EQ(getNumber_(100, 1), 0);
}
