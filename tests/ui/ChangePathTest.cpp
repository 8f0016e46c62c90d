// A value on its way into the settings as a control hands it over: the answers of the change path
// by the rule the new value fires and by the user's answer to its box, the conflict codes of the
// items, the forced values that come along in the changed-id list, and the ids the orientation
// recomputes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChangeFixture.h"
#include "DMA_ValueCore.h"
#include "ui_Conflict.h"
#include "ui_SettingsCheck.h"
#include "util_String.h"

using namespace change_fixture;

namespace {

// Answers still to be given, taken from the front, one for each box; both globals keep their
// contents until scriptBoxes sets them anew.
std::vector<int> g_answers;
std::vector<std::u16string> g_boxes;
// Stands in for the message box. A null text is stored as an empty string, so g_boxes still grows
// by one for each box. Once the script has run out the answer is IDOK: the kind 7 case scripts
// nothing, gets OK and must still end in kUiChangeNothing.
int scripted(HWND, LPCWSTR text, LPCWSTR, UINT)
{
    g_boxes.push_back(text != nullptr ? text : u"");
    const int answer = g_answers.empty() ? IDOK : g_answers.front();
    if (!g_answers.empty())
        g_answers.erase(g_answers.begin());
    return answer;
}

// Call it after the ChangeSheet is built and once for each sheet, since the destructor of
// ChangeSheet takes the hook away again.
void scriptBoxes(std::vector<int> answers)
{
    g_answers = std::move(answers);
    g_boxes.clear();
    PLT_SetMessageBoxHook(scripted);
}

// The proposed item comes first, then the rule's forced items in the order of its entries in
// changeModel: 16, 17, 18, 14, 23.
const std::vector<WORD> kForced = {13, 16, 17, 18, 14, 23};

}  // namespace

// Each case gets its own sheet and page, so a value written by one case can't become the starting
// value of the next.
TEST(ChangePathTest, AProposedSourceIsWrittenRefusedOrDeclinedByItsRuleAndTheUsersAnswer)
{
    struct Case {
        const char* what;
        int ruleKind;
        // When set, item 13 is pinned to 15 by the configuration, so the proposal of 4 ends before
        // the rule can show its box (boxes is 0).
        bool enforced;
        LONG proposed;
        std::vector<int> answers;
        int result;
        // Expected ids without the closing zero; empty when nothing was written.
        std::vector<WORD> changed;
        LONG source;  // item 13 afterwards
        // Tells whether the forced values came along: the rule sets duplex to 2, so 2 means they
        // were written with the source and 1 that the refused change left nothing behind.
        LONG duplex;  // item 16 afterwards
        size_t boxes;
    };
    // The default source is Auto (15); the manual feed (4) fires the rule while portrait.
    const Case cases[] = {
        {"the current value", 3, false, 15, {}, kUiChangeSame, {}, 15, 1, 0},
        {"a question answered OK writes the forced values too", 3, false, 4, {IDOK}, kUiChangeWritten, kForced, 4, 2, 1},
        {"a question of kind 3 answered Cancel", 3, false, 4, {IDCANCEL}, kUiChangeNothing, {}, 15, 1, 1},
        {"a question of kind 8 answered Cancel", 8, false, 4, {IDCANCEL}, kUiChangeNothing, {}, 15, 1, 1},
        {"a notice of kind 7", 7, false, 4, {}, kUiChangeNothing, {}, 15, 1, 1},
        {"an unavailable option", 1, false, 4, {}, kUiChangeFailed, {}, 15, 1, 0},
        {"a value that is no option", 3, false, 99, {}, kUiChangeFailed, {}, 15, 1, 0},
        {"an option without a rule", 3, false, 1, {}, kUiChangeWritten, {13}, 1, 1, 0},
        {"an item the configuration enforces", 3, true, 4, {}, kUiChangeNothing, {}, 15, 1, 0},
    };
    TestTemplates templates;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rule kind is part of the stem, so models with different rules never share a name.
        ChangeSheet open("chgpath" + std::to_string(c.ruleKind), c.ruleKind);
        if (c.enforced) {
            // Replaced before the page is opened, so the page's first evaluation already runs with
            // the enforced item.
            const Special1Item enforced{13, 15, kCfgFlagEnforced};
            cfg_FreeSpecial1(open.printer->context->special1);
            open.printer->context->special1 = cfg_BuildSpecial1Settings(&enforced, 1, nullptr, 0);
        }
        // Declared after the sheet and therefore destroyed before it; the page's destructor still
        // releases controls that work on the sheet's data.
        OpenPage page(open, templates.module);
        ASSERT_TRUE(page.ok);
        scriptBoxes(c.answers);
        // A marker no case expects. propose returns -99 without touching the list when the row has
        // no active value, so an empty list afterwards proves that the change path was really
        // called.
        std::vector<WORD> changed = {0xFFFF};
        EXPECT_EQ(page.propose(102, c.proposed, &changed), c.result);
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(open.current(13), c.source);
        EXPECT_EQ(open.current(16), c.duplex);
        EXPECT_EQ(g_boxes.size(), c.boxes);
        EXPECT_EQ(open.sheet.changeReentry, 0u) << "the guard is down again";
    }
}

TEST(ChangePathTest, ASecondChangeFromInsideTheBoxOfTheFirstIsDropped)
{
    TestTemplates templates;
    ChangeSheet open("chgreenter");
    OpenPage page(open, templates.module);
    ASSERT_TRUE(page.ok);
    // Static because the hook is a plain function pointer: its lambda can't capture, and so can't
    // reach the test's automatic variables.
    static OpenPage* inner = nullptr;
    static int innerResult = 0;
    inner = &page;
    innerResult = 0;
    // Runs while the outer proposal of source 4 is still waiting for its answer, and proposes
    // landscape from there. Returning IDOK then lets the outer change finish.
    PLT_SetMessageBoxHook([](HWND, LPCWSTR, LPCWSTR, UINT) {
        innerResult = inner->propose(105, 2);
        return IDOK;
    });
    EXPECT_EQ(page.propose(102, 4), kUiChangeWritten);
    EXPECT_EQ(innerResult, kUiChangeNothing);
    EXPECT_EQ(open.current(7), 1) << "the orientation the box's loop proposed was not written";
    // The very proposal that was dropped inside the box; its success now shows that the nesting
    // stopped it and not the value.
    EXPECT_EQ(page.propose(105, 2), kUiChangeWritten) << "the next change goes through";
}

// Only items 296, 7 and 295 answer differently without a value, for example 132 against 1 for the
// orientation (7); the other rows pin that the flag makes no difference.
TEST(ChangePathTest, ItemsTakeTheConflictCodeOfTheirRowWithAndWithoutAValue)
{
    struct Case {
        WORD id;
        WORD withValue;
        WORD without;
    };
    const Case cases[] = {
        {296, 68, 36}, {7, 132, 1}, {295, 132, 1}, {262, 68, 68}, {8, 100, 100},   {321, 100, 100}, {12, 12, 12},
        {323, 12, 12}, {263, 8, 8}, {1856, 8, 8},  {272, 16, 16}, {0x9001, 16, 16}, {1333, 36, 36}, {13, 4, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui_GetConflictCode(c.id, true), c.withValue) << c.id;
        EXPECT_EQ(ui_GetConflictCode(c.id, false), c.without) << c.id;
    }
}

TEST(ChangePathTest, TheSameValueEndsTheResolutionExceptForItems263And266)
{
    TestTemplates templates;
    ChangeSheet open("chgsame");
    OpenPage page(open, templates.module);
    ASSERT_TRUE(page.ok);
    // No answers are scripted, but a box would still be recorded, which the check of g_boxes at
    // the end relies on.
    scriptBoxes({});
    // Left without a rule check, so the outcomes below depend on the item and its value and not on
    // a rule that fired.
    ConflictList* list = rule_NewConflictList();
    const DWORD paper = static_cast<DWORD>(open.current(8));
    WORD* changed = nullptr;
    EXPECT_EQ(ui_ResolveValueConflicts(page.window, open.sheet.printer, kUiConflictFromControl, open.sheet.context,
                                       open.ui->current.devmode, open.ui->current.printerData, 8, DDM_TYPE_SHORT,
                                       &paper, &changed, list),
              kUiConflictNothing);
    EXPECT_EQ(changed, nullptr);
    // The zoom's range comes from the model only when an edit of the active top page shows it;
    // without one the fixed ranges answer, and they do not know item 263.
    const DWORD zoom = static_cast<DWORD>(open.current(263));
    // Proposes the current value, as for item 8 above, yet the call does not end as "nothing":
    // item 263 goes on to the range check.
    EXPECT_EQ(ui_ResolveValueConflicts(page.window, open.sheet.printer, kUiConflictFromControl, open.sheet.context,
                                       open.ui->current.devmode, open.ui->current.printerData, 263, DDM_TYPE_WORD,
                                       &zoom, &changed, list),
              kUiConflictRefused);
    EXPECT_EQ(changed, nullptr);
    // The only change between the two calls. Page 30 has the zoom edit (row 106), so the model's
    // range of 25 to 400 now applies and the same value passes.
    open.sheet.activeTopPage = kFirst;
    EXPECT_EQ(ui_ResolveValueConflicts(page.window, open.sheet.printer, kUiConflictFromControl, open.sheet.context,
                                       open.ui->current.devmode, open.ui->current.printerData, 263, DDM_TYPE_WORD,
                                       &zoom, &changed, list),
              kUiConflictWritten);
    EXPECT_EQ(idsOf(changed), std::vector<WORD>{263});
    // Two words: the id 263 and the closing zero.
    EXPECT_EQ(util_GlobalSizeOf(changed), 2 * sizeof(WORD)) << "a list in its first room is copied to its exact size";
    GlobalFree(changed);
    EXPECT_TRUE(g_boxes.empty());
    rule_FreeConflictList(list);
}

TEST(ChangePathTest, AnOrientationWrittenRecomputesTheLinkedLayoutItems)
{
    TestTemplates templates;
    ChangeSheet open("chglinked");
    OpenPage page(open, templates.module);
    ASSERT_TRUE(page.ok);
    scriptBoxes({});
    // One page a sheet, the first position of each linked item; the three derived items made
    // consistent with portrait first.
    open.setCurrent(295, 1);
    open.setCurrent(325, 1);
    open.setCurrent(326, g_dmaLinkRows[1].code320);
    open.setCurrent(344, g_dmaLinkRows[1].code341);
    // Refers to the sheet's own settings, so the recompute below changes what open.current reads.
    const RuleSettings settings{open.sheet.context, open.ui->current.devmode, open.ui->current.printerData};
    // Only the effect on the settings matters here; the collected ids are released unread.
    UiIdList portrait;
    ui_InitIdList(&portrait);
    ASSERT_EQ(ui_RecomputeLinkedItems(&settings, &portrait), 1);
    ui_ReleaseIdList(&portrait);
    // The referee: the conversions of the common library on the new orientation.
    const DmaLinkRecord link267{2, 1, 1};
    // The leading 2 is landscape, the value proposed below; the last member is the portrait
    // position code stored above.
    const DmaLinkRecord link320{2, 1, g_dmaLinkRows[1].code320};
    const DmaLinkRecord link341{2, 1, g_dmaLinkRows[1].code341};
    WORD expected267 = 0, expected320 = 0, expected341 = 0;
    ASSERT_EQ(ddm_ConvertItem325To267(&link267, &expected267), 0);
    ASSERT_EQ(ddm_ConvertPositionCode(320, &link320, &expected320), 0);
    ASSERT_EQ(ddm_ConvertPositionCode(341, &link341, &expected341), 0);
    // Guards against an empty proof: if a portrait value already equalled the landscape one, the
    // checks after the change would pass without any recompute.
    ASSERT_NE(open.current(267), expected267);
    ASSERT_NE(open.current(320), expected320);
    ASSERT_NE(open.current(341), expected341);

    ConflictList* list = rule_NewConflictList();
    const WORD landscape = 2;
    WORD* changed = nullptr;
    ASSERT_EQ(ui_CheckConstraintConflicts(page.window, open.sheet.printer, kUiConflictFromControl, open.sheet.context,
                                          open.ui->current.devmode, open.ui->current.printerData, 7, DDM_TYPE_SHORT,
                                          &landscape, &changed, list),
              kUiConflictWritten);
    EXPECT_EQ(open.current(267), expected267);
    EXPECT_EQ(open.current(320), expected320);
    EXPECT_EQ(open.current(341), expected341);
    // The written item leads, followed by the three recomputed ones, so their controls can be
    // refreshed as well.
    EXPECT_EQ(idsOf(changed), (std::vector<WORD>{7, 267, 320, 341}));
    GlobalFree(changed);
    rule_FreeConflictList(list);
}

TEST(ChangePathTest, AListThatOutgrewItsFirstRoomIsHandedOutWhole)
{
    TestTemplates templates;
    ChangeSheet open("chggrown");
    OpenPage page(open, templates.module);
    ASSERT_TRUE(page.ok);
    scriptBoxes({IDOK});
    ConflictList* list = rule_NewConflictList();
    const WORD manual = 4;
    // Does by hand the first of two steps: the check only fills the list with the rule that fired,
    // and the resolve call below shows the box, takes the scripted OK and writes.
    ASSERT_EQ(rule_CheckItemChange(0, open.sheet.printer, open.sheet.context, open.ui->current.devmode,
                                   open.ui->current.printerData, nullptr, 13, DDM_TYPE_SHORT, &manual, list, nullptr, 2),
              0);
    // Kind 3 is the default rule kind of ChangeSheet, the question that can be answered OK or
    // Cancel.
    ASSERT_EQ(list->kind, 3);
    WORD* changed = nullptr;
    ASSERT_EQ(ui_ResolveValueConflicts(page.window, open.sheet.printer, kUiConflictFromControl, open.sheet.context,
                                       open.ui->current.devmode, open.ui->current.printerData, 13, DDM_TYPE_SHORT,
                                       &manual, &changed, list),
              kUiConflictWritten);
    EXPECT_EQ(idsOf(changed), kForced);
    // Six ids and the closing zero need 7 words, 14 bytes. At least, not exactly, because a list
    // that has grown may keep spare room.
    EXPECT_GE(util_GlobalSizeOf(changed), (kForced.size() + 1) * sizeof(WORD));
    GlobalFree(changed);  // LeakSanitizer sees anything else the list held
    rule_FreeConflictList(list);
}
