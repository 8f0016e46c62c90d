// The rules page 1's sub-dialogs apply to what the user typed or chose: the insert-page list of the
// string-list dialogs and the feed text of the finishing dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dlg_Finishing.h"
#include "dlg_StringList.h"

namespace {

std::vector<LONG> listed(const ListParse& parse)
{
    return std::vector<LONG>(parse.values, parse.values + kListItems);
}

std::vector<LONG> padded(std::vector<LONG> values)
{
    values.resize(kListItems, 0);
    return values;
}

std::u16string numbers(int count)
{
    std::u16string text;
    for (int i = 1; i <= count; ++i) {
        const std::string n = std::to_string(i);
        text += (i > 1 ? u"," : u"") + std::u16string(n.begin(), n.end());
    }
    return text;
}

}  // namespace

TEST(InsertListTest, ParsesRefusesAndSortsAsTheFeatureSays)
{
    struct Case {
        const char* name;
        std::u16string text;
        DWORD triState;
        int ok;
        UINT message;
        std::vector<LONG> values;
    };
    const std::vector<Case> cases = {
        {"duplicates refused", u"3, 1, 3", 1, 0, 4731, {}},
        {"sorted", u"3, 1, 3", 2, 1, 0, {1, 3, 3}},
        {"kept in order", u"3, 1, 3", 0, 1, 0, {3, 1, 3}},
        {"empty tokens skipped", u",5,,2,", 1, 1, 0, {5, 2}},
        {"twenty", numbers(20), 1, 1, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
        {"twenty-one", numbers(21), 1, 0, 4732, {}},
        {"ten-byte token", u"1,1234567890", 1, 0, 4730, {}},
        {"nine-byte token above the maximum", u"123456789", 1, 0, 4730, {}},
        {"empty list", u"", 1, 0, 4730, {}},
        {"only commas", u" , ,", 1, 0, 4730, {}},
        {"zero below the minimum", u"0,4", 1, 0, 4730, {}},
        {"no number", u"x", 1, 0, 0, {}},
        {"a word among numbers", u"1,2a,3", 1, 0, 0, {}},
    };
    for (const Case& c : cases) {
        const ListParse parse = dlg37_ParseList(c.text.c_str(), 1, 9999, c.triState);
        EXPECT_EQ(parse.ok, c.ok) << c.name;
        EXPECT_EQ(parse.message, c.message) << c.name;
        if (c.ok) {
            EXPECT_EQ(listed(parse), padded(c.values)) << c.name;
        }
    }
}

TEST(InsertListTest, ShowsTheNumbersUpToTheFirstZeroAfterOne)
{
    struct Case {
        std::vector<LONG> values;
        std::u16string text;
    };
    for (const Case& c : {Case{{3, 7, 9}, u"3,7,9"}, Case{{0, 0, 4, 5, 0, 6}, u"4,5"}, Case{{}, u""},
                          Case{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 123456789},
                               u"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,123456789"}}) {
        const std::vector<LONG> values = padded(c.values);
        WCHAR text[256] = {};
        dlg37_FormatList(values.data(), text, 256);
        EXPECT_EQ(std::u16string(text), c.text);
        // What is shown reads back as itself.
        if (!c.text.empty()) {
            const ListParse again = dlg37_ParseList(text, 1, 999999999, 0);
            WCHAR shown[256] = {};
            dlg37_FormatList(again.values, shown, 256);
            EXPECT_EQ(std::u16string(shown), c.text);
        }
    }
    WCHAR small[4] = {u'x', u'x', u'x', u'x'};
    const std::vector<LONG> long_ = padded({123, 456});
    dlg37_FormatList(long_.data(), small, 4);
    EXPECT_EQ(std::u16string(small), u"123") << "cut to the room given, terminated";
}

TEST(FeedTextTest, TheStringFollowsPaperOrientationOutputSideAndFeed)
{
    struct Case {
        LONG paper, orientation, item328, item437;
        UINT text;  // without feature 32; with it 441 -> 748, 442 -> 749
    };
    // t: portrait 1, landscape 3, one less with item 328 = 1.
    const Case cases[] = {
        // The first group: the short edge unless t and the feed agree.
        {9, 1, 2, 0, 442},   // t 1, feed 0
        {9, 1, 1, 0, 441},   // t 0
        {9, 2, 2, 0, 441},   // t 3
        {9, 2, 1, 3, 441},   // t 2, feed 3
        {9, 1, 2, 1, 441},   // t 1, feed neither 0 nor 3
        {9, 2, 2, 1, 442},   // t 3, feed 1
        {1, 1, 2, 0, 442},   {13, 1, 2, 0, 442}, {258, 1, 2, 0, 442}, {283, 1, 2, 0, 442},
        // The second group: the short edge unless t is 2 with feed 0 or 3, or t is not 2 otherwise.
        {8, 2, 1, 0, 442},   // t 2, feed 0
        {8, 1, 2, 0, 441},   // t 1, feed 0
        {8, 2, 1, 1, 441},   // t 2, feed 1
        {8, 1, 2, 1, 442},   // t 1, feed 1
        {3, 2, 1, 3, 442},   {12, 2, 1, 0, 442}, {257, 2, 1, 0, 442}, {282, 2, 1, 0, 442},
        // Nothing for other papers and for values outside the rule.
        {2, 1, 2, 0, 0},     {9, 3, 2, 0, 0},     {9, 1, 0, 0, 0},     {9, 1, 3, 0, 0},
    };
    for (const Case& c : cases) {
        const std::string name = "paper " + std::to_string(c.paper) + " orientation " + std::to_string(c.orientation) +
                                 " 328=" + std::to_string(c.item328) + " 437=" + std::to_string(c.item437);
        EXPECT_EQ(dlg20_FeedTextId(c.paper, c.orientation, c.item328, c.item437, 0), c.text) << name;
        const UINT tray = c.text == 441 ? 748 : c.text == 442 ? 749 : 0;
        EXPECT_EQ(dlg20_FeedTextId(c.paper, c.orientation, c.item328, c.item437, 1), tray) << name << " feature 32";
    }
}
