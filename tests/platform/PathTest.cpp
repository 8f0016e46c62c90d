/*
 * Checks the mapping between backslash paths in UTF-16 and host paths in UTF-8, then the plain
 * text conversion between the two encodings. Results are compared with literals written out by
 * hand, and malformed text must give U+FFFD rather than fail.
 */
#include <gtest/gtest.h>

#include "Path.h"

TEST(PathTest, BackslashPathsMapOntoTheHostAndBack)
{
    struct Case {
        const char16_t* windows;
        const char* host;
    };
    const Case cases[] = {
        {u"\\opt\\zeph\\zephres.zrs", "/opt/zeph/zephres.zrs"},
        {u"C:\\Users\\Public", "/Users/Public"},   // every drive is the host root
        {u"C:", "/"},
        {u"d:\\x", "/x"},
        {u"relative\\name.so", "relative/name.so"},
        {u"ieframe.dll", "ieframe.dll"},
        {u"\\dir\\\u00e9t\u00e9", "/dir/\xc3\xa9t\xc3\xa9"},
        {u"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PLT_WindowsPathToHost(c.windows), c.host) << c.host;
    EXPECT_EQ(PLT_WindowsPathToHost(nullptr), "");
    EXPECT_EQ(PLT_HostPathToWindows("/opt/zeph/"), u"\\opt\\zeph\\");
    // A there-and-back pass, with a blank and a three-byte character that both have to survive.
    EXPECT_EQ(PLT_WindowsPathToHost(PLT_HostPathToWindows("/a b/\xe6\x97\xa5.so").c_str()), "/a b/\xe6\x97\xa5.so");
}

TEST(PathTest, Utf16AndUtf8ConvertWithReplacementForMalformedInput)
{
    EXPECT_EQ(PLT_WideToUtf8(u"A\u00e9\u65e5\U0001F600"), "A\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80");
    EXPECT_EQ(PLT_Utf8ToWide("A\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80"), u"A\u00e9\u65e5\U0001F600");
    const char16_t lone[] = {u'a', 0xD800, u'b', 0};
    // An unpaired surrogate becomes EF BF BD, which is U+FFFD in UTF-8. The literal is split
    // because "b" would otherwise be read as another hex digit.
    EXPECT_EQ(PLT_WideToUtf8(lone), "a\xef\xbf\xbd" "b");
    EXPECT_EQ(PLT_Utf8ToWide("a\xff" "b"), u"a\uFFFDb");
    EXPECT_EQ(PLT_Utf8ToWide("\xc0\x80"), u"\uFFFD\uFFFD"); // overlong
    EXPECT_EQ(PLT_Utf8ToWide("\xe6\x97"), u"\uFFFD\uFFFD"); // cut short
}
