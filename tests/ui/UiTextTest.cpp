// The page texts: decimal numbers as shown, numbers as typed (Python's int() referees), the
// character classes of the edit fields, formatted resource strings, and UiList's two orders.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "DddModels.h"
#include "SheetFixture.h"
#include "Memory.h"
#include "User.h"
#include "support/FreshProcess.h"
#include "support/PythonReferee.h"
#include "ui_List.h"
#include "ui_Text.h"
#include "util_Module.h"

namespace {



}  // namespace

// Each case passes an integer and a digit count, and the last digits become the fraction: -105
// with 2 digits gives "-1.05", and 5 with 3 digits is padded with zeros to "0.005".
TEST(UiTextTest, DecimalsSplitBySignDigitsAndTheZeroFractionFlag)
{
    ASSERT_TRUE(DddModels::get().ok());
    placeSheetResources();
    struct Case {
        int digits;
        int isSigned;
        // 0x40 must be set for the call to succeed. Adding 0x100 drops a fraction made up only of
        // zeros, so 300 shows as "3" while 305 keeps "3.05".
        DWORD flags;
        LONG value;
        const char16_t* text;
    };
    const Case cases[] = {
        {2, 1, 0x40, -105, u"-1.05"},
        {2, 1, 0x140, 300, u"3"},
        {2, 1, 0x40, 300, u"3.00"},
        {2, 1, 0x140, 305, u"3.05"},
        {1, 0, 0x40, 46, u"4.6"},
        {0, 1, 0x40, -7, u"-7"},
        {3, 1, 0x40, 5, u"0.005"},
        // Without the signed flag the bits are read as unsigned.
        {0, 0, 0x40, -1, u"4294967295"},
        {2, 1, 0x40, INT32_MIN, u"-21474836.48"},
    };
    for (const Case& c : cases) {
        // The pointer starts as null for each case, and the ASSERT ends the test before takeText
        // could read the result of a failed call.
        LPWSTR text = nullptr;
        ASSERT_EQ(ui_FormatDecimal(&text, c.digits, c.isSigned, c.flags, c.value), 1) << c.value;
        EXPECT_EQ(takeText(text), c.text) << c.value;
    }
    LPWSTR text = nullptr;
    EXPECT_EQ(ui_FormatDecimal(&text, 2, 1, 0x100, 5), 0) << "flag 0x40 is required";
    EXPECT_EQ(text, nullptr);
}

TEST(UiTextTest, NumbersParseAsPythonsIntWithinThirtyTwoBits)
{
    // Python's int() decides what the text means; the parser must accept exactly the texts of
    // one sign and 1 to 10 digits within the two limits, with the value in 32 bits.
    std::vector<std::string> texts = {"0",          "+0",          "-0",          "4294967295", "+4294967295",
                                      "4294967296", "+4294967296", "-2147483648", "-2147483649", "9999999999",
                                      "00000000001", "12345678901", "-",          "+",          "",
                                      " 1",         "1 ",          "1a",          "--1",        "0000000000",
                                      "-0000000001", "2147483648", "-4294967295"};
    // The fixed seed yields the same 300 texts on each run, so a mismatch can be reproduced.
    std::mt19937 random(85);
    for (int i = 0; i < 300; ++i) {
        // The length runs from 1 to 11 digits, one more than the parser accepts, so the refusal of
        // overlong texts is tested too.
        const int digits = 1 + static_cast<int>(random() % 11);
        std::string text = random() % 3 == 0 ? "-" : (random() % 2 == 0 ? "+" : "");
        // The first digit is 1 to 9, so the length sets the magnitude. Leading zeros come only
        // from the fixed texts above.
        text += static_cast<char>('1' + random() % 9);
        for (int d = 1; d < digits; ++d)
            text += static_cast<char>('0' + random() % 10);
        texts.push_back(text);
    }
    // The pattern is tested before int() because int() alone would also take surrounding spaces
    // and longer numbers. For the same reason only the newline is stripped, which leaves "1 " to
    // be refused. A minus sign selects the lower limit and anything else the upper one, so
    // 2147483648 passes while -2147483649 does not.
    const std::string script = R"py(
import sys, re
for line in sys.stdin:
    t = line.rstrip("\n")
    ok = re.fullmatch(r"[+-]?[0-9]{1,10}", t) is not None
    if ok:
        v = int(t)
        ok = (v >= -2147483648) if t.startswith("-") else (v <= 4294967295)
    print(("%d" % (int(t) & 0xFFFFFFFF)) if ok else "refused")
)py";
    const std::vector<std::string> answers = askPython(script, texts);
    // Answers are matched to texts by position, so the counts must agree before the loop indexes
    // both.
    ASSERT_EQ(answers.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        // The preset value shows up as a mismatch if the parser reports success without storing a
        // number.
        LONG value = 12345;
        const int ok = ui_ParseNumber(texts[i].c_str(), &value);
        // Both sides compare the 32 bits as unsigned: -2147483648 prints as 2147483648 here and
        // after the script's mask.
        const std::string ours = ok ? std::to_string(static_cast<uint32_t>(value)) : "refused";
        EXPECT_EQ(ours, answers[i]) << "\"" << texts[i] << "\"";
    }
}

TEST(UiTextTest, CharacterClassesAreTheStringsHexBytesEndedByFourZeros)
{
    // The checks inside the lambda collect in problems, and the returned text carries them out of
    // the other process.
    EXPECT_IN_FRESH_PROCESS([] {
        Problems problems;
        // String 9001 mixes commas, spaces and a tab as separators, 9002 mixes upper and lower
        // case digits, and 9003 has one good entry followed by one that is not hexadecimal.
        DriverFolder folder("string 9001 \"30, 31 ,\t39\"\nstring 9002 \"2D,2b\"\nstring 9003 \"30,zz\"\n");
        if (!folder.ok())
            return std::string("folder");
        util_SetModuleHandle(LoadLibraryW(folder.library().c_str()));
        // The id list has no length argument; a 0 ends it.
        const UINT ids[] = {9001, 9002, 0};
        DWORD count = 0;
        BYTE* list = ui_LoadCharClassSet(ids, &count);
        // The bytes keep the order of the ids and of the entries within each string. The count
        // includes the four closing zeros: 3 + 2 + 4 = 9.
        const std::vector<BYTE> expected = {0x30, 0x31, 0x39, 0x2D, 0x2B, 0, 0, 0, 0};
        problems.check(list != nullptr && std::vector<BYTE>(list, list + count) == expected, "bytes");
        // The caller owns the returned block and releases it with GlobalFree.
        GlobalFree(list);
        const UINT none[] = {0};
        list = ui_LoadCharClassSet(none, &count);
        problems.check(list != nullptr && count == 4, "empty id list: four zeros");
        GlobalFree(list);
        // The valid 30 does not save the string: one bad entry fails the whole call.
        const UINT bad[] = {9003, 0};
        problems.check(ui_LoadCharClassSet(bad, &count) == nullptr, "no hexadecimal byte");
        // String 9001 loads, but the absent 9999 still makes the result null instead of a partial
        // set.
        const UINT missing[] = {9001, 9999, 0};
        problems.check(ui_LoadCharClassSet(missing, &count) == nullptr, "missing string");
        return problems.text();
    });
}

TEST(UiTextTest, FormattedStringsFailRatherThanCutWhenTheyDoNotFit)
{
    ASSERT_TRUE(DddModels::get().ok());
    placeSheetResources();
    HMODULE resources = util_GetResourceModule();
    LPWSTR text = nullptr;
    // String 706 is "%1s: %2s\n": "Paper: 4.6 mm\n" needs 14 characters and the terminator.
    ASSERT_EQ(ui_LoadFormattedString(resources, &text, 15, 706, u"Paper", u"4.6 mm"), 1);
    EXPECT_EQ(takeText(text), u"Paper: 4.6 mm\n");
    // Room for 14 characters would hold the text but not its terminator, so the call fails.
    EXPECT_EQ(ui_LoadFormattedString(resources, &text, 14, 706, u"Paper", u"4.6 mm"), 0);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(ui_LoadFormattedString(resources, &text, 0, 65000, u"x"), 0) << "missing string";
}

TEST(UiTextTest, MessageBoxesTakeResourceOrGivenTextsAndRefuseAMissingCaption)
{
    ASSERT_TRUE(DddModels::get().ok());
    placeSheetResources();
    // The log is emptied first because the count checked below must cover this test's boxes alone.
    PLT_ClearMessageBoxLog();
    PLT_SetMessageBoxHook([](HWND, LPCWSTR, LPCWSTR, UINT) { return IDOK; });
    // Caption and text each come from a string id or a pointer; kUiNoString in place of the id
    // selects the pointer.
    EXPECT_EQ(ui_ShowResourceMessage(nullptr, 265, nullptr, 0x30, kUiNoString, u"Given text"), IDOK);
    EXPECT_EQ(ui_ShowResourceMessage(nullptr, kUiNoString, u"Own caption", 0x30, 751, nullptr), IDOK);
    EXPECT_EQ(ui_ShowResourceMessage(nullptr, 65001, nullptr, 0x30, kUiNoString, u"never shown"), -1);
    PLT_SetMessageBoxHook(nullptr);
    const std::vector<PltBoxRecord> boxes = PLT_MessageBoxLog();
    // Three calls leave two records, which shows that the one with the missing caption opened no
    // box.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, u"Given text");
    EXPECT_EQ(boxes[1].caption, u"Own caption");
    EXPECT_EQ(boxes[1].text, u"Printer Preferences");
}

TEST(UiTextTest, MessageBoxesReadRightToLeftInHebrewAndArabic)
{
    // These are Windows language identifiers in decimal: Hebrew, Arabic and, as the left-to-right
    // counterpart, English. String 5146 of the built library supplies them.
    for (const char* language : {"1037", "1025", "1033"}) {
        const bool rtl = std::string(language) != "1033";
        EXPECT_IN_FRESH_PROCESS([language, rtl] {
            Problems problems;
            DriverFolder folder(std::string("string 5146 \"") + language + "\"\nstring 265 \"Caption\"\n");
            if (!folder.ok())
                return std::string("folder");
            util_SetModuleHandle(LoadLibraryW(folder.library().c_str()));
            PLT_SetMessageBoxHook([](HWND, LPCWSTR, LPCWSTR, UINT) { return IDOK; });
            problems.equal(ui_ShowResourceMessage(nullptr, 265, nullptr, 0x30, kUiNoString, u"Text"), IDOK, "answer");
            const std::vector<PltBoxRecord> boxes = PLT_MessageBoxLog();
            problems.check(boxes.size() == 1 && boxes[0].caption == u"Caption", "caption");
            // The mask joins MB_RIGHT (0x80000) and MB_RTLREADING (0x100000). Right-to-left
            // languages need both bits, while the English case fails only if both are set.
            problems.check(!boxes.empty() && ((boxes[0].style & 0x180000u) == 0x180000u) == rtl, "reading order");
            return problems.text();
        });
    }
}

TEST(UiListTest, IndexesCountFromTheOldestWhileLookupsFindTheNewest)
{
    UiList* list = ui_CreateList();
    ASSERT_NE(list, nullptr);
    // The list holds pointers into this array, so the checks compare addresses and the array must
    // outlive the list.
    int values[5] = {10, 11, 12, 13, 14};
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(ui_ListAdd(list, 1 + i % 2, 100 + i, &values[i]), 1);
    EXPECT_EQ(ui_ListAdd(list, 9, 9, nullptr), 0) << "no data";
    ASSERT_EQ(list->count, 4);
    EXPECT_EQ(ui_ListGetAt(list, 0), &values[0]);
    EXPECT_EQ(ui_ListGetAt(list, 3), &values[3]);
    EXPECT_EQ(ui_ListGetAt(list, 4), nullptr);
    EXPECT_EQ(ui_ListGetAt(list, -1), nullptr);
    // Key 1 is held by the nodes of values 0 and 2: the newest wins; 0xFFFF matches any sub-key.
    UiListNode* previous = nullptr;
    // The search runs from the newest node, so previous receives the node passed just before the
    // match, which is the newer neighbour holding value 3.
    UiListNode* node = ui_ListFind(list, 1, kUiListAnySubKey, &previous);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->data, &values[2]);
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(previous->data, &values[3]);
    EXPECT_EQ(ui_ListFind(list, 1, 100, nullptr)->data, &values[0]);
    // Sub-key 101 exists, but under key 2; both parts must match on the same node.
    EXPECT_EQ(ui_ListFind(list, 1, 101, nullptr), nullptr);
    // Newest first.
    std::vector<int> walked;
    UiListNode* cursor = nullptr;
    // Null data ends the walk, which is unambiguous because ui_ListAdd refuses null data.
    for (void* data = ui_ListFirst(list, &cursor); data != nullptr; data = ui_ListNext(cursor, &cursor))
        walked.push_back(*static_cast<int*>(data));
    EXPECT_EQ(walked, (std::vector<int>{13, 12, 11, 10}));
    // Inserting at index 1 moves the former node of index 1 up.
    ASSERT_EQ(ui_ListInsertAt(list, 1, 7, 7, &values[4]), 1);
    // The count is now 5, so index 5 would mean appending, which ui_ListInsertAt does not do.
    EXPECT_EQ(ui_ListInsertAt(list, 5, 7, 7, &values[4]), 0) << "index not below the count";
    std::vector<int> byIndex;
    for (LONG i = 0; i < list->count; ++i)
        byIndex.push_back(*static_cast<int*>(ui_ListGetAt(list, i)));
    EXPECT_EQ(byIndex, (std::vector<int>{10, 14, 11, 12, 13}));
    ASSERT_EQ(ui_ListRemoveAt(list, 0), 1);
    EXPECT_EQ(ui_ListGetAt(list, 0), &values[4]);
    // Removing index 0 already took value 10, so value 12 is the last node with key 1 and the
    // repeated call finds nothing.
    ASSERT_EQ(ui_ListRemove(list, 1, kUiListAnySubKey), 1);
    EXPECT_EQ(ui_ListRemove(list, 1, kUiListAnySubKey), 0);
    EXPECT_EQ(list->count, 3);
    // The list still holds three nodes here. Their data are integers on the stack, so freeing the
    // list must not free the data.
    EXPECT_EQ(ui_FreeList(&list), 1);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(ui_FreeList(&list), 1) << "an empty pointer counts as done";
}
