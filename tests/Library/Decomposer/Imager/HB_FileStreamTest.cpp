/*
 * Drives the output and input file streams through their function pointers, on files under the
 * fixture's directory, and checks return values against what is on disk. Creating a stream does
 * not open it: Open comes before Transfer, which returns the byte count, 0 at the end of input or
 * -1 on failure. Destroy removes an output stream's file but leaves an input stream's in place.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "HB_FileStream.h"
#include "SessionFixture.h"

using hbtest::contents;
using hbtest::writeFile;

namespace {

class FileStreamTest : public hbtest::HostContextTest {};

}  // namespace

TEST_F(FileStreamTest, OutputStreamWritesCountsAndDeletesItsFileWhenDestroyed)
{
    std::string path = dir_ + "stream";
    writeFile(path, "placeholder");
    HB_OutputFileStream* out = HB_CreateOutputFileStream(context_, path.c_str());
    ASSERT_NE(out, nullptr);
    char bytes[] = "abcde";
    EXPECT_EQ(out->Transfer(out, bytes, 5), -1);  // not open
    ASSERT_EQ(out->Open(out), 0);
    EXPECT_EQ(out->Transfer(out, bytes, 5), 5);
    EXPECT_EQ(out->Transfer(out, bytes, 2), 2);
    // The size is the running total of bytes written, 5 + 2 = 7.
    EXPECT_EQ(out->GetSize(out), 7);
    const char* name = "unchanged";
    // For an output stream the call succeeds yet leaves the caller's pointer as it was.
    EXPECT_EQ(out->GetName(out, 0, &name), 0);
    EXPECT_STREQ(name, "unchanged");
    EXPECT_EQ(out->Close(out), 0);
    EXPECT_EQ(out->Close(out), -1);
    // The contents must be read before Destroy, which deletes the file.
    EXPECT_EQ(contents(path), "abcdeab");  // opening truncated the placeholder
    EXPECT_EQ(out->Destroy(out), 0);
    EXPECT_EQ(access(path.c_str(), F_OK), -1);
}

TEST_F(FileStreamTest, InputStreamMeasuresAtOpenReadsToTheEndAndLeavesItsFile)
{
    std::string path = dir_ + "stream";
    writeFile(path, "0123456789");
    HB_InputFileStream* in = HB_CreateInputFileStream(context_, path.c_str());
    ASSERT_NE(in, nullptr);
    ASSERT_EQ(in->Open(in), 0);
    EXPECT_EQ(in->GetSize(in), 10);
    char buffer[8];
    EXPECT_EQ(in->Transfer(in, buffer, 8), 8);
    EXPECT_EQ(std::string(buffer, 8), "01234567");
    // Of 10 bytes, 8 are gone, so a request for 8 yields the last 2, and the next one yields 0.
    EXPECT_EQ(in->Transfer(in, buffer, 8), 2);
    EXPECT_EQ(in->Transfer(in, buffer, 8), 0);
    const char* name = nullptr;
    // Only index 0 is accepted here; it gives the path the stream was created with.
    EXPECT_EQ(in->GetName(in, 1, &name), -1);
    EXPECT_EQ(in->GetName(in, 0, &name), 0);
    EXPECT_EQ(std::string(name), path);
    EXPECT_EQ(in->Close(in), 0);
    EXPECT_EQ(in->Destroy(in), 0);
    EXPECT_EQ(contents(path), "0123456789");

    HB_InputFileStream* missing = HB_CreateInputFileStream(context_, (dir_ + "none").c_str());
    ASSERT_NE(missing, nullptr);
    // A missing file shows up at Open, not at creation, and the unopened stream must still be
    // destroyed.
    EXPECT_EQ(missing->Open(missing), -1);
    EXPECT_EQ(missing->Destroy(missing), 0);
}

TEST_F(FileStreamTest, AReadErrorIsAFailureNotAnEndOfFile)
{
    std::string path = dir_ + "stream";
    writeFile(path, "0123456789");
    HB_InputFileStream* in = HB_CreateInputFileStream(context_, path.c_str());
    ASSERT_NE(in, nullptr);
    ASSERT_EQ(in->Open(in), 0);
    // A directory opens as a stream but every read of it fails.
    std::fclose(in->file);
    // The stream now owns this handle in place of the one just closed.
    in->file = std::fopen(dir_.c_str(), "rb");
    ASSERT_NE(in->file, nullptr);
    char buffer[8];
    EXPECT_EQ(in->Transfer(in, buffer, 8), -1);
    EXPECT_EQ(in->Destroy(in), 0);
}
