// What a proposed value leads to: conflict codes and kinds with the boxes they show and the
// user's scripted answers, the range check with its fixed ranges, the lists of conflicting and
// changing settings, value texts and the relations proposals.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DddModels.h"
#include "Memory.h"
#include "PrinterFixture.h"
#include "SheetFixture.h"
#include "ui_SheetContext.h"
#include "User.h"
#include "ddm_Defaults.h"
#include "ddm_Value.h"
#include "rule_Messages.h"
#include "support/DriverFolder.h"
#include "StampSeed.h"
#include "support/QmvInstall.h"
#include "support/FreshProcess.h"
#include "support/GuardedBytes.h"
#include "support/PaperModel.h"
#include "util_Module.h"

namespace {

// The paper model with copies 1-999, a long-named item, item 1333, the job monitor on and a kind-3 rule on the
// manual feed (ordinal 1) that holds while the orientation is portrait and forces long-edge duplex
// and a watermark text.
std::string messageModel()
{
    // Each edit replaces the first match of an exact line fragment and does nothing when the
    // fragment is absent. If the wording of the paper model changes, an edit disappears without an
    // error here, and the tests fail later on a missing item or rule.
    std::string text = paperModelNamed("message");
    auto replace = [&text](const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
    };
    // Ties option 816 to rule ordinal 1, which fire() puts in the list. The conflict tests on item
    // 13 pass the value 4 and expect this option's name "Manual" in the boxes.
    replace("record 14 816 { name \"Manual\" value", "record 14 816 { name \"Manual\" rules7 [1] value");
    // The stamps live under the per-user root of the printer.
    replace("  record 4 7 {", "  field 30 \"Software\\\\Zeph\\\\Message\\\\\"\n"
                              "  field 33 \"Software\\\\Zeph\\\\Users\\\\Message\\\\\"\n  record 4 7 {");
    // The anchor "  record 4 7 {" works twice because every replacement puts it back at its own
    // end. The second edit therefore lands between the two fields added above and record 7. Rule
    // 951 tests item 7 for the value 1 and forces item 16 to 2 and item 297 to "Draft". Rule 952
    // tests item 267 for 0, the "1-up" option, and forces nothing. Tests address the two as
    // ordinals 1 and 2. The name of 300 letters on item 323 exists for the cutting test.
    replace("  record 4 7 {",
            "  record 7 951 { trigger (0 0 13 value 2 none) flags 3 text \"\" "
            "conditions [(0 1 7 value 2 1 3)] entries [(1 1 16 value 2 2) (1 1 297 value 6 \"Draft\")] }\n"
            "  record 4 297 { name \"Watermark\" control 2 default 0 options [963] }\n"
            "  record 7 952 { trigger (0 0 13 value 2 none) flags 5 text \"\" "
            "conditions [(0 1 267 value 8 0 3)] entries [] }\n"
            "  record 4 267 { name \"Layout\" control 2 default 1 options [971 972] }\n"
            "  record 14 971 { name \"1-up\" value value 8 0 }\n"
            "  record 14 972 { name \"2-up\" value value 8 1 }\n"
            "  record 4 12 { name \"Copies\" control 2 default 1 options [961 962] }\n"
            "  record 14 961 { name \"min\" value value 2 1 }\n"
            "  record 14 962 { name \"max\" value value 2 999 }\n"
            "  record 4 323 { name \"" + std::string(300, 'L') + "\" control 2 default 1 options [963] }\n"
            "  record 14 963 { name \"one\" value value 2 1 }\n"
            "  record 4 1333 { name \"Stamp\" control 2 default 1 options [964 965] }\n"
            "  record 14 964 { name \"Off\" value value 1 0 }\n"
            "  record 14 965 { name \"On\" value value 1 1 }\n"
            "  record 4 8201 { name \"Monitor\" control 2 default 2 options [966 967] }\n"
            "  record 14 966 { name \"Off\" value value 1 0 }\n"
            "  record 14 967 { name \"On\" value value 1 1 }\n"
            "  record 4 7 {");
    return text;
}

// The resource file beside the driver (the resource module of this process).
void placeResources()
{
    // An existing file is kept, so only the first fixture test in a folder copies it. A failed
    // copy is not reported here and would show up as wrong message texts in the tests.
    std::error_code ignored;
    std::filesystem::copy_file(ZEPH_RESOURCE_FILE, DddModels::get().hostPath("zephres.zrs"),
                               std::filesystem::copy_options::skip_existing, ignored);
}

// One message box as the code under test asked for it. The texts are copied, because the caller
// may free its buffers as soon as the box call returns.
struct Box {
    std::u16string text;
    std::u16string caption;
    UINT style;
};
// Both vectors are globals because the hook is a plain function with no argument that could carry
// the fixture. They outlive a single test, so SetUp empties them.
std::vector<Box> g_boxes;
std::vector<int> g_answers;

// Stands in for the message box: it records the request and returns the next scripted answer,
// first in, first out. A null text or caption is recorded as an empty string. Once the script is
// used up, every further box gets IDOK, so a test that sets no answers behaves like a user who
// accepts everything.
int scripted(HWND, LPCWSTR text, LPCWSTR caption, UINT style)
{
    g_boxes.push_back({text != nullptr ? text : u"", caption != nullptr ? caption : u"", style});
    if (g_answers.empty())
        return IDOK;
    const int answer = g_answers.front();
    g_answers.erase(g_answers.begin());
    return answer;
}

// The model's printer with default settings and boxes that answer as scripted.
class ConflictMessageTest : public testing::Test {
protected:
    // The steps build on each other: the compiled model becomes the printer's data file, the open
    // printer gives the context, and the context fills the default settings. An ASSERT that fails
    // here skips the test body, but gtest still runs TearDown, which then finds the remaining
    // members at their null initial values.
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(DddModels::get().ok());
        ASSERT_TRUE(DddModels::get().compile(messageModel(), &error)) << error;
        placeResources();
        PltPrinter p;
        p.name = u"Message printer";
        p.driverName = u"Zeph Driver";
        p.dataFile = DddModels::get().path("message.ddd");
        p.forms = paperForms();
        PLT_AddPrinter(p);
        // OpenPrinterW takes a non-const string, so the name is copied into a local whose buffer
        // may be handed over as writable.
        std::u16string name = p.name;
        ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
        context = ddm_OpenContext(printer);
        ASSERT_NE(context, nullptr);
        devmode = util_AllocDevmode(2);
        // GPTR gives fixed, zero-filled memory, so the returned handle is the pointer itself and
        // can go to GlobalFree unchanged in TearDown.
        printerData = static_cast<BYTE*>(GlobalAlloc(GPTR, DDM_PRINTERDATA_SIZE));
        ASSERT_EQ(ddm_BuildDefaults(context, devmode, printerData, u"Message printer"), 1);
        // Holds the same pointers as the members, not copies of the blocks. A value that a test
        // writes through devmode and printerData is therefore seen by the next rule call that gets
        // settings.
        settings = RuleSettings{context, devmode, printerData};
        list = rule_NewConflictList();
        g_boxes.clear();
        g_answers.clear();
        // Installed last, so the recorded boxes start with those of the test body.
        PLT_SetMessageBoxHook(scripted);
    }
    // Releases in the reverse order of SetUp where it matters: the context was opened from the
    // printer handle and is closed before it. The hook goes first, so that it does not stay in
    // force for later tests.
    void TearDown() override
    {
        PLT_SetMessageBoxHook(nullptr);
        rule_FreeConflictList(list);
        GlobalFree(devmode);
        GlobalFree(printerData);
        ddm_CloseContext(context);
        ClosePrinter(printer);
    }
    // Prepares the list as if rule 951 had fired with the given kind. The reset comes first so
    // that a loop over cases starts each round without the ids of the previous one. The ASSERT
    // sits in a helper, so a failure only leaves this function; the calling test goes on and is
    // still marked as failed.
    void fire(WORD kind)
    {
        rule_ResetConflictList(list);
        list->kind = kind;
        ASSERT_EQ(rule_AddIdToList(1, kRuleFiredRoom, &list->fired7, &list->fired7Count), 0);
    }

    HANDLE printer = nullptr;
    DdmContext* context = nullptr;
    BYTE* devmode = nullptr;
    BYTE* printerData = nullptr;
    RuleSettings settings{};
    ConflictList* list = nullptr;
};

// Takes over ownership: the text is copied and its global block freed, so the caller's pointer
// must not be used afterwards. A null pointer becomes "<null>", which lets a comparison tell "no
// text built" from an empty text.
std::u16string taken(LPWSTR text)
{
    std::u16string copy = text != nullptr ? std::u16string(text) : u"<null>";
    GlobalFree(text);
    return copy;
}

}  // namespace

TEST_F(ConflictMessageTest, ConflictCodesGiveTheirResultsAndMessageKinds)
{
    const SHORT copies = 5;
    const RuleItem item{12, DDM_TYPE_SHORT, &copies};
    struct Case {
        WORD code;
        WORD result;
        WORD kind;
    };
    // The codes combine as bits. Code 8 runs the range check, and copies = 5 lies within 1 to 999,
    // so it gives 9. Bit 4 gives 11: code 12 is 8 + 4, passes the range check and still ends at 11
    // with kind 1. Bit 64 beside bit 4 turns the kind into 4, as 68 (64 + 4) and 100 (64 + 32 + 4)
    // show, while 64 alone gives 1.
    const Case cases[] = {{1, 3, 1},   {4, 11, 1},  {36, 11, 1},  {132, 11, 1}, {8, 9, 1},
                          {12, 11, 1}, {68, 11, 4}, {100, 11, 4}, {2, 1, 1},    {64, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        RuleRangeRecord range{};
        // Preset to a value that no case expects, so the comparison below proves that the call
        // writes the kind for every code in the table, including those that answer 1.
        WORD kind = 0xFFFF;
        EXPECT_EQ(rule_MapConflictCode(printer, &settings, &item, list, c.code, &kind, &range), c.result);
        EXPECT_EQ(kind, c.kind);
    }
    // Code 1 settles at once, without settings or item.
    WORD kind = 0;
    EXPECT_EQ(rule_MapConflictCode(nullptr, nullptr, nullptr, nullptr, 1, &kind, nullptr), 3);
    // Without a new value the range check settles.
    const RuleItem stored{12, DDM_TYPE_SHORT, nullptr};
    RuleRangeRecord range{};
    EXPECT_EQ(rule_MapConflictCode(printer, &settings, &stored, list, 8, &kind, &range), 3);
    // Mapping a code only decides the result and the kind. Showing a box is left to the separate
    // show and handle functions.
    EXPECT_TRUE(g_boxes.empty());
}

// Code 16 depends on the item as well as on the count. Item 272 goes on with 9 and item 13 fails
// with 1. The stamp item gets 3 while there is room and 11 with the stamp message once the limit
// is reached.
TEST_F(ConflictMessageTest, StampLimitCodeCountsTheStoredStamps)
{
    const RuleItem item272{272, DDM_TYPE_WORD, nullptr};
    const RuleItem stamp{0x9001, DDM_TYPE_STRING, nullptr};
    const RuleItem other{13, DDM_TYPE_SHORT, nullptr};
    WORD kind = 0;
    RuleRangeRecord range{};
    EXPECT_EQ(rule_MapConflictCode(printer, &settings, &item272, list, 16, &kind, &range), 9);
    ASSERT_TRUE(seedUserStampNames(printer, context, {u"a", u"b"}));
    EXPECT_EQ(rule_MapConflictCode(printer, &settings, &stamp, list, 16, &kind, &range), 3);
    std::vector<std::u16string> many;
    // Runs from 'A' (65) up to but not including 97, which gives 32 distinct one-letter endings.
    // The names must differ, since equal ones could not count as separate stamps.
    for (char16_t c = u'A'; c < u'A' + 32; ++c)
        many.push_back(std::u16string(u"s") + c);
    ASSERT_TRUE(seedUserStampNames(printer, context, many));
    EXPECT_EQ(rule_MapConflictCode(printer, &settings, &stamp, list, 16, &kind, &range), 11);
    EXPECT_EQ(kind, kRuleMessageStamps);
    EXPECT_EQ(rule_MapConflictCode(printer, &settings, &other, list, 16, &kind, &range), 1);
    // Makes the enumeration of the stored stamps fail. The answer must then be 1, neither "room
    // left" nor "limit reached", because the count is unknown.
    PLT_FailRegistryCall("RegEnumValueW", 1);
    EXPECT_EQ(rule_MapConflictCode(printer, &settings, &stamp, list, 16, &kind, &range), 1);
    PLT_ClearRegistry();
    EXPECT_EQ(rule_ShowStampWarning(nullptr), 10);
    ASSERT_EQ(g_boxes.size(), 1u);
    // 0x30 is MB_OK with the warning icon; the questions further down use 0x41, which is
    // MB_OKCANCEL with the information icon.
    EXPECT_EQ(g_boxes[0].style, 0x30u);
    EXPECT_EQ(g_boxes[0].caption, u"Printing Preferences");
    // rfind with start position 0 can only match at the very beginning, so a result of 0 means
    // "starts with". The same idiom is used for the other box texts.
    EXPECT_EQ(g_boxes[0].text.rfind(u"No more stamps", 0), 0u);
}

// Both bounds belong to the range: for item 359, 5 and 24 pass with 9 while 4 and 25 give 11. Item
// 385 is compared on a scale ten times finer than its message shows, so 240 passes and 241 fails
// against the displayed 5 to 24. For item 309 the bounds stay in tenths, and the divisor 10 turns
// -900 to 900 into -90 to 90 for display.
TEST_F(ConflictMessageTest, FixedRangesGiveBoundsInTheMessagesUnits)
{
    struct Case {
        WORD id;
        WORD type;
        LONG value;
        WORD result;
        LONG minimum;
        DWORD maximum;
        WORD divisor;
        const char16_t* text;
    };
    const Case cases[] = {
        {359, DDM_TYPE_WORD, 24, 9, 0, 0, 0, nullptr},
        {359, DDM_TYPE_WORD, 5, 9, 0, 0, 0, nullptr},
        {359, DDM_TYPE_WORD, 25, 11, 5, 24, 1, u"Enter a whole number within the range"},
        {359, DDM_TYPE_WORD, 4, 11, 5, 24, 1, u"Enter a whole number within the range"},
        {385, DDM_TYPE_WORD, 241, 11, 5, 24, 1, u"Enter a whole number within the range"},
        {385, DDM_TYPE_WORD, 240, 9, 0, 0, 0, nullptr},
        {306, DDM_TYPE_WORD, 601, 11, 7, 600, 1, u"Enter a whole number within the range"},
        {309, DDM_TYPE_SHORT, -901, 11, -900, 900, 10, u"Enter a value in tenths within the range"},
        {311, DDM_TYPE_SHORT, -900, 9, 0, 0, 0, nullptr},
        {1856, DDM_TYPE_WORD, 10001, 11, 0, 10000, 10, u"Enter a value in tenths within the range"},
        {1856, DDM_TYPE_WORD, 10000, 9, 0, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " = " << c.value);
        // The value is stored as a LONG but declared as a 16-bit type, so the check reads its low
        // half. On a little-endian machine this keeps negative numbers intact: the low half of
        // -901 is 0xFC7B, which is -901 as a SHORT.
        const RuleItem item{c.id, c.type, &c.value};
        RuleRangeRecord range{};
        range.flags = kRuleRangeFixed;
        WORD kind = 0;
        EXPECT_EQ(rule_MapConflictCode(printer, &settings, &item, list, 8, &kind, &range), c.result);
        // In-range rows carry only filler in the remaining columns, with a null text that must not
        // reach the string comparison below.
        if (c.result != 11)
            continue;
        EXPECT_EQ(kind, kRuleMessageRange);
        EXPECT_EQ(std::u16string(range.text), c.text);
        EXPECT_EQ(range.minimum, c.minimum);
        EXPECT_EQ(range.maximum, c.maximum);
        EXPECT_EQ(range.divisor, c.divisor);
        EXPECT_EQ(range.integerOnly, 1u);
        EXPECT_EQ(range.valueType, c.type);
    }
    // A fixed range for an item that has none fails.
    const LONG value = 3;
    const RuleItem unknown{12, DDM_TYPE_SHORT, &value};
    RuleRangeRecord range{};
    range.flags = kRuleRangeFixed;
    WORD kind = 0;
    EXPECT_EQ(rule_MapConflictCode(printer, &settings, &unknown, list, 8, &kind, &range), 1);
}

TEST_F(ConflictMessageTest, ModelRangeAndItsMessageShowTheBoundsWithTheRangeTextOrTheItemsName)
{
    const SHORT copies = 1000;
    const RuleItem item{12, DDM_TYPE_SHORT, &copies};
    RuleRangeRecord range{};
    WORD kind = 0;
    // The same code 12 gave kind 1 for 5 copies. With 1000, above the maximum of 999, the range
    // check decides first and the kind becomes the range message.
    ASSERT_EQ(rule_MapConflictCode(printer, &settings, &item, list, 12, &kind, &range), 11);
    EXPECT_EQ(kind, kRuleMessageRange);
    EXPECT_EQ(range.minimum, 1);
    EXPECT_EQ(range.maximum, 999u);
    EXPECT_EQ(range.valueType, DDM_TYPE_LONG);
    EXPECT_EQ(range.text[0], 0);
    // The record filled by the mapping call is passed on field by field. Its text is empty, so the
    // message starts with the item's name "Copies" instead; a null text, as in the third call, has
    // the same effect.
    EXPECT_EQ(rule_ShowConflictMessage(nullptr, &settings, range.divisor, range.integerOnly, 12, range.text,
                                       range.valueType, range.minimum, range.maximum, nullptr),
              0);
    EXPECT_EQ(rule_ShowConflictMessage(nullptr, &settings, 10, 1, 309, u"Enter a value", DDM_TYPE_SHORT, -900, 900,
                                       nullptr),
              0);
    // With divisor 100 and integerOnly 0 the bounds get two decimals: 1205 becomes 12.05 and -7
    // becomes -0.07. The negative bound checks that the sign survives although the whole part is
    // zero.
    EXPECT_EQ(rule_ShowConflictMessage(nullptr, &settings, 100, 0, 12, nullptr, DDM_TYPE_LONG, -7, 1205, nullptr), 0);
    ASSERT_EQ(g_boxes.size(), 3u);
    EXPECT_EQ(g_boxes[0].text, u"Copies: enter a value from 1 to 999.");
    EXPECT_EQ(g_boxes[1].text, u"Enter a value: enter a value from -90 to 90.");
    EXPECT_EQ(g_boxes[2].text, u"Copies: enter a value from -0.07 to 12.05.");
    for (const Box& b : g_boxes) {
        EXPECT_EQ(b.caption, u"Printing Preferences");
        EXPECT_EQ(b.style, 0x30u);
    }
    // Display units: decimals from the record, lengths shown in inches.
    range = RuleRangeRecord{};
    range.flags = kRuleRangeMmToInch;
    range.unitSetting = 1;
    range.decimals = 2;
    ASSERT_EQ(rule_MapConflictCode(printer, &settings, &item, list, 8, &kind, &range), 11);
    EXPECT_EQ(range.divisor, 100);
    EXPECT_EQ(range.integerOnly, 0u);
    EXPECT_EQ(range.minimum, 0);    // 0.1 mm
    EXPECT_EQ(range.maximum, 393u); // 99.9 mm
}

TEST_F(ConflictMessageTest, ConflictKindsShowTheirBoxesAndAnswerByTheUsersChoice)
{
    const SHORT manual = 4;
    const RuleItem item{13, DDM_TYPE_SHORT, &manual};
    // The column start holds only the beginning of the expected text, so a short prefix is enough
    // where another row already covers the full lists. Result 9 means go on. Kinds 3 and 8 ask the
    // same question and differ in what Cancel gives: 3 for the one, 10 for the other.
    struct Case {
        WORD kind;
        int answer;
        WORD result;
        size_t boxes;
        UINT style;
        const char16_t* start;
    };
    const Case cases[] = {
        {0, IDOK, 9, 0, 0, nullptr},
        {4, IDOK, 9, 0, 0, nullptr},
        {9, IDOK, 9, 0, 0, nullptr},
        {1, IDOK, 1, 0, 0, nullptr},
        {6, IDOK, 1, 0, 0, nullptr},
        {2, IDOK, 3, 1, 0x30, u"\"Source\" cannot be set to \"Manual\" together with these settings:\nOrientation: Portrait\n"},
        {3, IDOK, 9, 1, 0x41, u"Setting \"Source\" to \"Manual\" conflicts with these settings:\nOrientation: Portrait\n\nThese settings will change:\nDuplex: Long\n"},
        {3, IDCANCEL, 3, 1, 0x41, u"Setting \"Source\""},
        {8, IDOK, 9, 1, 0x41, u"Setting \"Source\""},
        {8, IDCANCEL, 10, 1, 0x41, u"Setting \"Source\""},
        {5, IDOK, 3, 0, 0, nullptr}, // no fired condition on 267 or 320: no question
        {7, IDOK, 10, 1, 0x30, u"\"Source\" cannot be set with these settings:\nOrientation: Portrait\n"},
        {10, IDOK, 3, 1, 0x30, u"\"Source\" cannot be set to \"Manual\": the value is outside"},
        {11, IDOK, 3, 1, 0x30, u"\"Source\" cannot be set to \"Manual\": the value is outside"},
        {12, IDOK, 3, 1, 0x30, u"\"Source\" cannot be set to \"Manual\" with the current paper source."},
        {13, IDOK, 3, 1, 0x30, u"\"Source\" cannot be set to \"Manual\" with the current paper source."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " answer " << c.answer);
        fire(c.kind);
        g_boxes.clear();
        // Assigning replaces the whole script, so an answer that a case without a box left unused
        // cannot reach the next case.
        g_answers = {c.answer};
        EXPECT_EQ(rule_HandleConflictAction(nullptr, &settings, &item, nullptr, nullptr, nullptr, 0, list), c.result);
        // Must be an ASSERT, because the lines below read g_boxes[0].
        ASSERT_EQ(g_boxes.size(), c.boxes);
        if (c.boxes == 0)
            continue;
        EXPECT_EQ(g_boxes[0].style, c.style);
        EXPECT_EQ(g_boxes[0].caption, u"Printing Preferences");
        EXPECT_EQ(g_boxes[0].text.rfind(c.start, 0), 0u) << std::string(g_boxes[0].text.begin(), g_boxes[0].text.end());
    }
    // The page engine's own texts replace the built lists.
    fire(3);
    g_boxes.clear();
    // No answer is scripted here. The last table row consumed its own, so the box gets the default
    // IDOK and the result is 9.
    EXPECT_EQ(rule_HandleConflictAction(nullptr, &settings, &item, u"CONFLICTS", u"CHANGES", nullptr, 0, list), 9);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_NE(g_boxes[0].text.find(u"settings:\nCONFLICTS\nThese settings will change:\nCHANGES\n"),
              std::u16string::npos);
}

TEST_F(ConflictMessageTest, ListsNameEachSettingOnceWithItsStoredOrForcedValue)
{
    fire(3);
    const SHORT manual = 4;
    const RuleItem item{13, DDM_TYPE_SHORT, &manual};
    // Paper bits add their items after the conditions, the changed item and items already named
    // left out.
    list->paperBits = kRulePaperItem8 | kRulePaperItem13 | kRulePaperItem265;
    EXPECT_EQ(taken(rule_BuildConflictingText(nullptr, &settings, &item, list, nullptr)),
              u"Orientation: Portrait\nPaper size: A4\nDriver source: Auto\n");
    // Changes show the value the rule forces, not the stored one: Duplex is still Off in the
    // settings, but rule 951 sets item 16 to 2, which reads "Long".
    EXPECT_EQ(taken(rule_BuildChangesText(nullptr, &settings, list, 0, nullptr)), u"Duplex: Long\nWatermark: Draft\n");
    EXPECT_EQ(taken(rule_BuildChangesText(nullptr, &settings, list, 1, nullptr)), u"<null>"); // no kind-9 rule
    // Current values: 346 and 343 are never listed, ids only once, a zero ends the list.
    const WORD ids[] = {7, 346, 12, 7, 343, 0, 16};
    EXPECT_EQ(taken(rule_BuildValueLines(nullptr, &settings, ids, 0, nullptr)), u"Orientation: Portrait\nCopies: 1\n");
    LPWSTR text = nullptr;
    ASSERT_EQ(rule_BuildItemText(&text, nullptr, &settings, ids, 0, kRuleStringValueList, nullptr), 1);
    EXPECT_EQ(taken(text), u"These settings have been changed to fit the printer:\nOrientation: Portrait\nCopies: 1\n");
    // At most 20 items.
    std::vector<WORD> many;
    // Offers 79 ids, far more than may be listed. Each listed item ends with a line break, so
    // counting the breaks counts the items.
    for (WORD id = 1; id < 80; ++id)
        many.push_back(id);
    many.push_back(0);
    LPWSTR lines = rule_BuildValueLines(nullptr, &settings, many.data(), 0, nullptr);
    // Checked before taken(), which would turn a null pointer into "<null>" and hide the cause
    // behind a count of 0.
    ASSERT_NE(lines, nullptr);
    const std::u16string all = taken(lines);
    EXPECT_EQ(std::count(all.begin(), all.end(), u'\n'), 20) << std::string(all.begin(), all.end());
    // Nothing to list: no text.
    const WORD none[] = {346, 0};
    EXPECT_EQ(rule_BuildValueLines(nullptr, &settings, none, 0, nullptr), nullptr);
    EXPECT_EQ(rule_HandleConflicts(nullptr, context, devmode, printerData, none, 0), 0);
    // The list-of-values notice: OK accepts, Cancel declines.
    g_answers = {IDOK, IDCANCEL};
    EXPECT_EQ(rule_HandleConflicts(nullptr, context, devmode, printerData, ids, 0), 0);
    EXPECT_EQ(rule_HandleConflicts(nullptr, context, devmode, printerData, ids, 0), 8);
}

// The boxes of a page take their units from its sheet: inches only with feature bit 34 and a
// U.S. locale.
TEST_F(ConflictMessageTest, TheSheetsUnitOptionsDecideTheUnitsOfTheBoxes)
{
    // 256 selects the custom paper size, whose value text contains its measurements. Without such
    // an item the box would have no unit to compare.
    ASSERT_EQ(ddm_SetItemNumber(8, devmode, printerData, 256), 0);
    const WORD ids[] = {8, 0};
    SheetContext sheet{};
    // Feature bits are kept in 32-bit words, so bit 34 is bit 2 of the second word. It stays set
    // in both cases with a sheet, which leaves the measurement as their only difference.
    sheet.capabilities[1] = 1u << (34 - 32);
    struct Case {
        SheetContext* sheet;
        SHORT measurement;
        const char16_t* unit;
    };
    const Case cases[] = {{nullptr, 0, u" mm)"}, {&sheet, kSheetUnitMetric, u" mm)"}, {&sheet, kSheetUnitUs, u" in)"}};
    for (const Case& c : cases) {
        sheet.measurement = c.measurement;
        // Created anew in each round, after the measurement is set, so that the box finds this
        // case's sheet through its parent window. The first case has a window without a sheet and
        // falls back to millimetres.
        SheetWindow page(nullptr, c.sheet);
        g_boxes.clear();
        g_answers = {IDOK};
        EXPECT_EQ(rule_HandleConflicts(page.window, context, devmode, printerData, ids, 0), 0);
        ASSERT_EQ(g_boxes.size(), 1u);
        EXPECT_NE(g_boxes[0].text.find(c.unit), std::u16string::npos) << "case " << (&c - cases);
    }
}

TEST_F(ConflictMessageTest, ValueTextsFollowTheItemsKind)
{
    WCHAR out[kRuleValueTextChars];
    // A null value asks for the item's name, any other pointer for the text of that value. The
    // buffer is shared by all calls, so the result is returned as a copy.
    auto text = [&](WORD id, const void* value, int units = 1) {
        EXPECT_EQ(rule_FormatItemValueText(units, nullptr, &settings, out, id, value, nullptr), 1) << id;
        return std::u16string(out);
    };
    const SHORT a4 = 9, custom = 256, slot = 262, copies = 42, offset = 25;
    const BYTE on = 1, off = 0;
    EXPECT_EQ(text(8, nullptr), u"Paper size");
    EXPECT_EQ(text(8, &a4), u"A4");
    EXPECT_EQ(text(12, &copies), u"42");
    // Item 268 is held in tenths, so 25 reads "2.5".
    EXPECT_EQ(text(268, &offset), u"2.5");
    EXPECT_EQ(text(1296, nullptr), u"Finisher");
    EXPECT_EQ(text(1297, &on), u"On");
    EXPECT_EQ(text(1298, &off), u"Off");
    EXPECT_EQ(text(298, nullptr), u"Stamp");
    // The custom size: its model text and its size; slot 0: its name and size.
    LONG width = 0, length = 0;
    ASSERT_TRUE(ddm_GetPrivatePaperDims(devmode, printerData, &width, &length));
    // The dimensions come back in tenths of a millimetre; dividing by 10 gives the whole
    // millimetres that the text shows. Computing the expected text keeps the test independent of
    // the default custom size.
    const std::string size = "(" + std::to_string(width / 10) + " x " + std::to_string(length / 10) + " mm)";
    EXPECT_EQ(text(8, &custom), u"Custom size " + std::u16string(size.begin(), size.end()));
    EXPECT_EQ(text(8, &slot).rfind(u"Custom1 (", 0), 0u);
    const RuleUnitOptions inches{1, 0};
    ASSERT_EQ(rule_FormatItemValueText(1, nullptr, &settings, out, 8, &slot, &inches), 1);
    EXPECT_NE(std::u16string(out).find(u" in)"), std::u16string::npos);
}

// Mend: names and model texts of any length were written into the 256-character room whole.
TEST_F(ConflictMessageTest, LongNamesAreCutAtTheRoomOfAValueText)
{
    // The block is exactly as large as the room a caller must provide. The name of item 323 has
    // 300 letters, so the result must be kRuleValueTextChars - 1 letters followed by the
    // terminator.
    GuardedBytes room(kRuleValueTextChars * sizeof(WCHAR));
    auto* out = reinterpret_cast<LPWSTR>(room.data());
    ASSERT_EQ(rule_FormatItemValueText(0, nullptr, &settings, out, 323, nullptr, nullptr), 1);
    EXPECT_EQ(std::u16string(out), std::u16string(kRuleValueTextChars - 1, u'L'));
}

// Mend: resource texts went into the range record's 128 characters whole.
TEST(ConflictRangeTextTest, LongRangeTextsAreCutAtTheRecordsRoom)
{
    // Runs in a process of its own because it replaces the resource file, which would change the
    // message texts for the other tests. The lambda reports by returned text: an early return
    // names the step that failed, and the later checks are collected in problems.
    EXPECT_IN_FRESH_PROCESS([] {
        Problems problems;
        std::string error;
        if (!DddModels::get().compile(messageModel(), &error))
            return "model: " + error;
        // This process's resource file: a range text far longer than the record holds.
        if (!DriverFolder::writeContainer("string 301 \"" + std::string(400, 'R') + "\"\nstring 265 \"Caption\"\n",
                                          DddModels::get().hostPath("zephres.zrs")))
            return std::string("resource file");
        Printer printer(u"Range printer", DddModels::get().path("message.ddd"));
        Context context(printer.handle);
        std::vector<BYTE> devmode(DDM_DEVMODE_SIZE), printerData(DDM_PRINTERDATA_SIZE);
        if (ddm_BuildDefaults(context.context, devmode.data(), printerData.data(), u"x") != 1)
            return std::string("defaults");
        const RuleSettings settings{context.context, devmode.data(), printerData.data()};
        // The guard words lie directly behind the record, so a copy running past its end would hit
        // guard[0] first. Fields inside the record are covered by the checks of minimum and
        // maximum.
        struct Guarded {
            RuleRangeRecord record;
            DWORD guard[8];
        } g{};
        std::fill(std::begin(g.guard), std::end(g.guard), 0xA5A5A5A5u);
        g.record.flags = kRuleRangeFixed;
        // One above the fixed maximum of 24. The value has to be out of range, since the test
        // needs the result 11 and the range text that comes with it.
        const WORD value = 25;
        const RuleItem item{359, DDM_TYPE_WORD, &value};
        WORD kind = 0;
        problems.equal(int(rule_MapConflictCode(printer.handle, &settings, &item, nullptr, 8, &kind, &g.record)), 11,
                       "result");
        problems.check(std::u16string(g.record.text) == std::u16string(kRuleRangeTextChars - 1, u'R'), "text");
        problems.equal(long(g.record.minimum), 5L, "minimum");
        problems.equal(long(g.record.maximum), 24L, "maximum");
        problems.check(g.guard[0] == 0xA5A5A5A5u, "guard");
        return problems.text();
    });
}

TEST_F(ConflictMessageTest, RelationsProposeClearingOrSwitchingOffTheDependentItems)
{
    RuleRelations relations{};
    // Item 297 empty: nothing to propose.
    const SHORT envelope = 308;
    const RuleItem paper{8, DDM_TYPE_SHORT, &envelope};
    EXPECT_EQ(rule_CheckItemRelations(printer, &settings, &paper, &relations), 0);
    EXPECT_EQ(relations.count, 0);
    EXPECT_EQ(relations.before, nullptr);
    // With a text in 297 the three texts are to be cleared.
    ASSERT_EQ(ddm_SetValueArg(devmode, printerData, 297, DDM_TYPE_STRING, 14, u"Secret"), 0);
    struct Case {
        WORD id;
        WORD type;
        LONG value;
        WORD proposals;
    };
    const Case cases[] = {{8, DDM_TYPE_SHORT, 307, 3}, {8, DDM_TYPE_SHORT, 310, 3}, {8, DDM_TYPE_SHORT, 9, 0},
                          {296, DDM_TYPE_WORD, 0, 3},   {321, DDM_TYPE_WORD, 1, 3},  {321, DDM_TYPE_WORD, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " = " << c.value);
        const RuleItem item{c.id, c.type, &c.value};
        ASSERT_EQ(rule_CheckItemRelations(printer, &settings, &item, &relations), 0);
        ASSERT_EQ(relations.count, c.proposals);
        // Three proposals come with a single line of text: only item 297 holds something to show,
        // while 299 and 1857 are proposed for clearing as well. Each proposed value is an empty
        // string.
        if (c.proposals == 3) {
            EXPECT_EQ(std::u16string(relations.before), u"Stamp: Secret\n");
            EXPECT_EQ(std::u16string(relations.after), u"Stamp: (None)\n");
            const WORD ids[3] = {297, 299, 1857};
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(relations.proposals[i].id, ids[i]);
                EXPECT_EQ(relations.proposals[i].type, DDM_TYPE_STRING);
                EXPECT_EQ(static_cast<const WCHAR*>(relations.proposals[i].value)[0], 0);
            }
        }
        // The same structure is filled again in the next round, so what it owns is released each
        // time, also when nothing was proposed.
        rule_FreeRelations(&relations);
    }
    // Item 1333 switched on while the job monitor is on: item 1321 is to be switched off.
    ASSERT_EQ(ddm_SetValueArg(devmode, printerData, 297, DDM_TYPE_STRING, 2, u""), 0);
    // The relation needs both parts: item 1321 on in the settings and the job monitor installed.
    // Without the installation no proposal is made.
    ASSERT_EQ(ddm_SetItemNumber(1321, devmode, printerData, 1), DMA_OK);
    installQmv(ZQMV_PATH);
    const LONG one = 1;
    const RuleItem stamp{1333, DDM_TYPE_BOOL, &one};
    const WORD answer = rule_CheckItemRelations(printer, &settings, &stamp, &relations);
    EXPECT_EQ(answer, 0);
    ASSERT_EQ(relations.count, 1);
    EXPECT_EQ(relations.proposals[0].id, 1321);
    EXPECT_EQ(relations.proposals[0].type, DDM_TYPE_BOOL);
    EXPECT_EQ(std::u16string(relations.before), u"Job monitor: On\n");
    EXPECT_EQ(std::u16string(relations.after), u"Job monitor: Off\n");
    rule_FreeRelations(&relations);
    uninstallQmv();
    // Items without relations fail.
    const RuleItem other{12, DDM_TYPE_SHORT, &envelope};
    EXPECT_EQ(rule_CheckItemRelations(printer, &settings, &other, &relations), 1);
}

TEST_F(ConflictMessageTest, FollowUpMessagesNameTheCurrentValuesOfTheListedIds)
{
    const SHORT a4 = 9;
    const RuleItem item{8, DDM_TYPE_SHORT, &a4};
    const WORD ids[] = {7, 16, 0};
    LPWSTR text = nullptr;
    // The second argument selects the wording: 0 and 17 open with the changed item and its new
    // value, 3 leaves that sentence out. Null name and value are taken from the item itself; texts
    // that are passed in, such as NAME and VALUE, replace them.
    ASSERT_EQ(rule_BuildConflictMessage(&text, 0, nullptr, &settings, &item, nullptr, nullptr, ids, nullptr), 1);
    EXPECT_EQ(taken(text), u"\"Paper size\" is now \"A4\". The paper size no longer fits the output size:\n"
                           u"Orientation: Portrait\nDuplex: Off\n");
    ASSERT_EQ(rule_BuildConflictMessage(&text, 17, nullptr, &settings, &item, u"NAME", u"VALUE", ids, nullptr), 1);
    EXPECT_EQ(taken(text), u"\"NAME\" is now \"VALUE\". The output size no longer fits the paper size:\n"
                           u"Orientation: Portrait\nDuplex: Off\n");
    ASSERT_EQ(rule_BuildConflictMessage(&text, 3, nullptr, &settings, &item, nullptr, nullptr, ids, nullptr), 1);
    EXPECT_EQ(taken(text), u"The output size no longer fits the paper size:\nOrientation: Portrait\nDuplex: Off\n");
    // Without a line nothing is built.
    const WORD none[] = {343, 0};
    // When nothing is built, the output pointer is set to null. It still held the address of the
    // text that taken() freed above, so this keeps the caller from using it again.
    EXPECT_EQ(rule_BuildConflictMessage(&text, 2, nullptr, &settings, &item, nullptr, nullptr, none, nullptr), 0);
    EXPECT_EQ(text, nullptr);
    // The paper-size rule has nothing to say about A4: go on, no box.
    EXPECT_EQ(rule_RunFollowUpAction(nullptr, &settings, &item), 9);
    EXPECT_TRUE(g_boxes.empty());
    EXPECT_EQ(rule_RunFollowUpAction(nullptr, nullptr, &item), 1);
}

// A notice only informs: it has an OK button alone and answers 4, unlike the questions, whose
// result depends on the user's choice.
TEST_F(ConflictMessageTest, NoticeOfKind9RulesAnswersNoticeShown)
{
    fire(9);
    EXPECT_EQ(rule_ShowConflictNotice(nullptr, &settings, 0, list), 4);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].style, 0x30u);
    EXPECT_EQ(g_boxes[0].text.rfind(u"These settings have been changed:\n", 0), 0u);
}

TEST_F(ConflictMessageTest, RelationsOfTheStampSwitchAndTheJobMonitor)
{
    RuleRelations relations{};
    // The switch must be on first, otherwise there would be nothing to switch off and the marked
    // stamp would lead to no proposal.
    ASSERT_EQ(ddm_SetItemNumber(1333, devmode, printerData, 1), DMA_OK);
    // Item 298: a stamp whose stored record has the field at byte 310 set switches 1333 off.
    StampRecord marked = stampNamed(u"Marked");
    marked.path[0] = 1;
    ASSERT_TRUE(seedUserStamps(printer, context, {marked, stampNamed(u"Plain")}));
    for (const char16_t* name : {u"Marked", u"Plain", u"Missing"}) {
        SCOPED_TRACE(std::string(name, name + std::char_traits<char16_t>::length(name)));
        LPCWSTR text = name;
        // For this string item the value is the address of the string pointer, not the string
        // itself. The string values in the proposals are different: they point straight at the
        // characters.
        const RuleItem stamp{298, DDM_TYPE_STRING, &text};
        ASSERT_EQ(rule_CheckItemRelations(printer, &settings, &stamp, &relations), 0);
        // Checks two letters because "Missing" also starts with M. That name is not stored, and it
        // must give success with no proposals rather than an error.
        const bool marked = name[0] == u'M' && name[1] == u'a';
        ASSERT_EQ(relations.count, marked ? 1 : 0);
        if (marked) {
            EXPECT_EQ(relations.proposals[0].id, 1333);
            EXPECT_EQ(relations.proposals[0].type, DDM_TYPE_BOOL);
            EXPECT_EQ(std::u16string(relations.before), u"Stamp: On\n");
            EXPECT_EQ(std::u16string(relations.after), u"Stamp: Off\n");
        }
        rule_FreeRelations(&relations);
    }
    PLT_ClearRegistry();
    // Item 1321 switched on with 1333 set: only while the job monitor is enabled.
    const LONG one = 1, zero = 0;
    const RuleItem monitor{1321, DDM_TYPE_BOOL, &one};
    // Sets a known starting state, so the first check runs without the job monitor whatever ran
    // before. The same item then gives no proposal here and one after the installation.
    uninstallQmv();
    ASSERT_EQ(rule_CheckItemRelations(printer, &settings, &monitor, &relations), 0);
    EXPECT_EQ(relations.count, 0);
    installQmv(ZQMV_PATH);
    ASSERT_EQ(rule_CheckItemRelations(printer, &settings, &monitor, &relations), 0);
    ASSERT_EQ(relations.count, 1);
    EXPECT_EQ(relations.proposals[0].id, 1333);
    rule_FreeRelations(&relations);
    const RuleItem monitorOff{1321, DDM_TYPE_BOOL, &zero};
    ASSERT_EQ(rule_CheckItemRelations(printer, &settings, &monitorOff, &relations), 0);
    EXPECT_EQ(relations.count, 0);
    uninstallQmv();
    // Item 1333 switched on with a text in 1857: the three texts are to be cleared.
    ASSERT_EQ(ddm_SetValueArg(devmode, printerData, 1857, DDM_TYPE_STRING, 8, u"Job"), 0);
    const RuleItem switchOn{1333, DDM_TYPE_BOOL, &one};
    ASSERT_EQ(rule_CheckItemRelations(printer, &settings, &switchOn, &relations), 0);
    ASSERT_EQ(relations.count, 3);
    EXPECT_EQ(relations.proposals[2].id, 1857);
    rule_FreeRelations(&relations);
    // Counted after one complete round, so blocks allocated once and kept do not disturb the
    // comparison. An equal count after the second round shows that rule_FreeRelations releases
    // everything the check allocated.
    const long blocks = PLT_LiveGlobalBlocks();
    ASSERT_EQ(rule_CheckItemRelations(printer, &settings, &switchOn, &relations), 0);
    rule_FreeRelations(&relations);
    EXPECT_EQ(PLT_LiveGlobalBlocks(), blocks);
}

TEST_F(ConflictMessageTest, Kind5AsksWhenAFiredRuleLooksAtTheLayout)
{
    const SHORT manual = 4;
    const RuleItem item{13, DDM_TYPE_SHORT, &manual};
    for (int answer : {IDOK, IDCANCEL}) {
        rule_ResetConflictList(list);
        list->kind = 5;
        // Uses ordinal 2, rule 952, whose condition looks at item 267; fire() would add ordinal 1,
        // for which kind 5 answers 3 without a box. The stored layout is 0, hence "1-up" in the
        // text. The rule has no entries of its own, so the changes are passed in as CHANGES.
        ASSERT_EQ(rule_AddIdToList(2, kRuleFiredRoom, &list->fired7, &list->fired7Count), 0);
        g_boxes.clear();
        g_answers = {answer};
        EXPECT_EQ(rule_HandleConflictAction(nullptr, &settings, &item, nullptr, u"CHANGES", nullptr, 0, list),
                  answer == IDOK ? 9 : 3);
        ASSERT_EQ(g_boxes.size(), 1u);
        EXPECT_EQ(g_boxes[0].style, 0x41u);
        EXPECT_EQ(g_boxes[0].text, u"Setting \"Source\" to \"Manual\" changes the layout \"1-up\". These settings "
                                   u"will change:\nCHANGES\nDo you want to continue?");
    }
}
