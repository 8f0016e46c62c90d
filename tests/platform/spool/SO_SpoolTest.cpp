// The spool library as the decomposer binds it: by path and name through the loader.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "Loader.h"
#include "SO_Spool.h"
#include "support/ScratchDir.h"

namespace {

class SpoolLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scratch_.ok());
        dir_ = scratch_.prefix();
        module_ = LoadLibraryA(ZSPOOL_PATH);
        ASSERT_NE(module_, nullptr);
        write_ = reinterpret_cast<decltype(&SO_WriteSpool)>(GetProcAddress(module_, "SO_WriteSpool"));
        ASSERT_NE(write_, nullptr);
    }
    void TearDown() override { FreeLibrary(module_); }
    // The handle is the address of the path's characters, not a copy, so the caller's string must
    // stay alive and unchanged until the write returns. That is why the tests keep each path in a
    // named variable.
    static uint64_t handleOf(const std::string& path) { return reinterpret_cast<uintptr_t>(path.c_str()); }
    // Reads in binary mode so that the bytes come back untranslated. A file that cannot be opened
    // gives an empty string.
    static std::string contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    ScratchDir scratch_;
    std::string dir_;
    HMODULE module_ = nullptr;
    decltype(&SO_WriteSpool) write_ = nullptr;
};

}  // namespace

TEST_F(SpoolLibraryTest, WritesAppendToTheFileTheHandleNames)
{
    std::string path = dir_ + "job.prn";
    int32_t written = -1;
    EXPECT_NE(write_(handleOf(path), "head", 4, &written), 0);
    EXPECT_EQ(written, 4);
    // An empty write succeeds as well. The count still holds 4 from the write before, so reading 0
    // shows that this call stored it.
    EXPECT_NE(write_(handleOf(path), "", 0, &written), 0);
    EXPECT_EQ(written, 0);
    EXPECT_NE(write_(handleOf(path), "tail", 4, &written), 0);
    EXPECT_EQ(contents(path), "headtail");
}

TEST_F(SpoolLibraryTest, NoHandleOrAnUnwritablePathIsRefusedWithNothingWritten)
{
    // Starts at -1 so that the 0 expected below must come from the refused call itself.
    int32_t written = -1;
    EXPECT_EQ(write_(0, "x", 1, &written), 0);
    EXPECT_EQ(written, 0);
    std::string missing = dir_ + "no/such/dir/job.prn";
    EXPECT_EQ(write_(handleOf(missing), "x", 1, &written), 0);
    EXPECT_EQ(written, 0);
}
