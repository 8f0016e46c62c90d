/*
 * Checks the resource writer from source text to container bytes, and the C source that carries
 * such bytes into a library. The first two tests go through one helper that parses and then
 * builds, so a fault in either step comes back as an empty vector plus a message. The last test
 * calls the C generator directly with three bytes.
 */
#include <gtest/gtest.h>

#include "ZRS_Writer.h"

namespace {
std::vector<uint8_t> build(const std::string& source, std::string* error = nullptr)
{
    std::vector<ZrsItem> items;
    std::vector<uint8_t> bytes;
    std::string message;
    // The short circuit skips the build after a failed parse, so the message comes from the first
    // step that failed.
    if (!ZRS_ParseSource(source, std::string(), items, message) || !ZRS_Build(items, bytes, message)) {
        if (error != nullptr)
            *error = message;
        return {};
    }
    return bytes;
}
}

TEST(ZrsWriterTest, WritesTheContainerBytesSortedAndAligned)
{
    // Worked by hand: header "ZRS1", version 1, 2 entries, size 16 + 2 * 16 + 4 + 4 = 56.
    // Entries sorted by type then id: string 3 "A" (data at 48, 2 bytes, padded to 4), then
    // string 40 "\u00e9b" (data at 52, 4 bytes).
    const std::vector<uint8_t> expected = {
        'Z', 'R', 'S', '1', 1, 0, 0, 0, 2,  0, 0, 0, 56, 0, 0, 0,
        6,   0,   3,   0,   0, 0, 0, 0, 48, 0, 0, 0, 2,  0, 0, 0,
        6,   0,   40,  0,   0, 0, 0, 0, 52, 0, 0, 0, 4,  0, 0, 0,
        'A', 0,   0,   0,   0xe9, 0, 'b', 0,
    };
    // Id 0x28 (40) comes before 3 and the line ends mix CRLF with LF, so a match needs sorting,
    // hex ids and both endings.
    EXPECT_EQ(build("# comment\n\nstring 0x28 \"\\u00e9b\"\r\nstring 3 \"A\"\n"), expected);
}

TEST(ZrsWriterTest, MalformedSourcesAreRefusedWithTheLine)
{
    struct Case {
        const char* source;
        const char* error;
    };
    const Case cases[] = {
        {"string 1 \"a\"\nstring 1 \"b\"\n", "type 6 id 1 given twice"},
        {"string 70000 \"a\"\n", "line 1"},
        {"\nstring 1 a\n", "line 2"},
        {"string 1 \"open\n", "line 1"},
        {"string 1 \"a\" extra\n", "line 1"},
        {"string 1 \"\\q\"\n", "line 1"},
        {"text 1 \"a\"\n", "line 1"},
        {"data 2 1 \"/nonexistent/file\"\n", "cannot read"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_TRUE(build(c.source, &error).empty()) << c.source;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.source << " gave " << error;
    }
}

// A driver library exports only its entry points: the bytes are hidden and a note names them.
TEST(ZrsWriterTest, TheLibrarySourceKeepsTheBytesPrivateBehindANote)
{
    const std::string source = ZRS_CSource({0x5a, 0x00, 0xff});
    EXPECT_NE(source.find("zeph_resource_table[] = {\n    0x5a, 0x00, 0xff,\n};"), std::string::npos) << source;
    EXPECT_NE(source.find("visibility(\"hidden\")"), std::string::npos);
    EXPECT_EQ(source.find("visibility(\"default\")"), std::string::npos);
    EXPECT_NE(source.find(".long zeph_resource_table - 1b"), std::string::npos) << source;
    // The escaped backslash matches a literal \n in the generated text, which also stops a longer
    // number such as 30 from passing as the size 3.
    EXPECT_NE(source.find(".long 3\\n"), std::string::npos) << source;
}
