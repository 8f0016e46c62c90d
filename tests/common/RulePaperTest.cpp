// The conflict list and its id lists, the special checks of single items, the paper-size rule
// and the recomputation of item 266.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Com.h"
#include "Memory.h"
#include "RuleModel.h"
#include "PrinterFixture.h"
#include "Registry.h"
#include "StampSeed.h"
#include "support/QmvInstall.h"
#include "cfg_Model.h"
#include "System.h"
#include "rule_Conflict.h"
#include "rule_Engine.h"
#include "rule_Paper.h"
#include "util_User.h"

namespace {

using Ids = std::vector<WORD>;

// The order of the pair doesn't matter for the mirrored rows: (1, 7) and (7, 1) both keep 1. The
// ranking is not numeric either: 6 wins over 1, while 5 loses to 2. Kind 0 gives way to 4 but
// stays when the candidate is 99, which shows that an unranked kind cannot displace it.
TEST(ConflictListTest, PriorityTableDecidesWhichKindIsKept)
{
    struct Row {
        WORD recorded, candidate, kept;
    };
    const Row rows[] = {
        {1, 7, 1},  {7, 1, 1},   {3, 9, 3},  {9, 3, 3},   {0, 4, 4},  {4, 0, 4},  {6, 1, 6},
        {2, 16, 2}, {16, 4, 4},  {0, 99, 0}, {12, 10, 12}, {13, 11, 13}, {15, 14, 15}, {8, 15, 8},
        {5, 2, 2},  {0, 0, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(rule_RankConflictKind(row.recorded, row.candidate), row.kept) << row.recorded << " " << row.candidate;
}

// The lists start in arrays inside the ConflictList and move to global memory when those are full.
// The test follows one list through two growth steps, then copies, resets and frees it, because
// each of these has to tell an inner array from a heap one.
TEST(ConflictListTest, ListsMoveToTheHeapAndGrowByFive)
{
    ConflictList* list = rule_NewConflictList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->fired7, list->fired7Room);
    // Eight ids fill the inner array exactly, so the pointer must not have moved yet.
    for (WORD id = 1; id <= 8; ++id)
        ASSERT_EQ(rule_AddIdToList(id, kRuleFiredRoom, &list->fired7, &list->fired7Count), 0);
    EXPECT_EQ(list->fired7, list->fired7Room);
    // The ninth id is the first that doesn't fit. Capacity goes from 8 to 8 + 5 = 13 and the list
    // pointer is replaced, so a pointer saved before an add can be stale afterwards.
    ASSERT_EQ(rule_AddIdToList(9, kRuleFiredRoom, &list->fired7, &list->fired7Count), 0);
    EXPECT_NE(list->fired7, list->fired7Room);
    EXPECT_EQ(rule_ListCapacity(kRuleFiredRoom, 9), 13u);
    EXPECT_EQ(GlobalSize(list->fired7), 13u * sizeof(WORD));
    // Ids 10 to 13 use up the 13 places and 14 forces the second step, 13 + 5 = 18.
    for (WORD id = 10; id <= 14; ++id)
        ASSERT_EQ(rule_AddIdToList(id, kRuleFiredRoom, &list->fired7, &list->fired7Count), 0);
    EXPECT_EQ(GlobalSize(list->fired7), 18u * sizeof(WORD));
    // Adding an id twice is a success, not an error, and leaves the count at 14.
    EXPECT_EQ(rule_AddIdToList(3, kRuleFiredRoom, &list->fired7, &list->fired7Count), 0); // present
    EXPECT_EQ(list->fired7Count, 14);
    // The order of insertion survives both moves, and the repeated 3 has not been appended at the
    // end.
    for (WORD id = 1; id <= 14; ++id)
        EXPECT_EQ(list->fired7[id - 1], id);

    // A copy duplicates grown lists into arrays of the same capacity.
    ConflictList* copy = rule_NewConflictList();
    ASSERT_EQ(rule_CopyConflictList(copy, list), 0);
    EXPECT_NE(copy->fired7, list->fired7);
    EXPECT_EQ(GlobalSize(copy->fired7), 18u * sizeof(WORD));
    EXPECT_EQ(ruleIds(copy->fired7, copy->fired7Count), ruleIds(list->fired7, list->fired7Count));
    // A list that never grew must point at the copy's own inner array. Taking over the source's
    // pointer would leave the copy tied to another object's memory.
    EXPECT_EQ(copy->fired8, copy->fired8Room);
    // Reset returns the pointer to the inner array as well as clearing the count, so the list can
    // be filled again from capacity 8.
    rule_ResetConflictList(list);
    EXPECT_EQ(list->fired7, list->fired7Room);
    EXPECT_EQ(list->fired7Count, 0);
    EXPECT_EQ(rule_FreeConflictList(copy), 1); // the grown array goes with it (LeakSanitizer)
    EXPECT_EQ(rule_FreeConflictList(list), 1);
    EXPECT_EQ(rule_FreeConflictList(nullptr), 0);
    WORD* none = nullptr;
    WORD count = 0;
    // Both a null list and a null address of the list pointer are answered with 1, the failure
    // value, where a successful add gives 0.
    EXPECT_EQ(rule_AddIdToList(1, 5, &none, &count), 1);
    EXPECT_EQ(rule_AddIdToList(1, 5, nullptr, &count), 1);
}

// Each row feeds one operator and two typed values to the comparison. Besides true and false, the
// answers keep apart an operator the type doesn't support, differing types, a missing value and a
// type that cannot be compared.
TEST(ConflictListTest, ComparisonsFollowTheirTypes)
{
    const SHORT minus = -1, two = 2;
    // 0xFFFF separates the two integer types: read as signed it would be -1 and fall below 1,
    // which would turn the two type 3 rows around.
    const WORD big = 0xFFFF, small = 1;
    const DWORD flagOn = 1, flagOff = 0;
    const char16_t* ab = u"ab";
    const char16_t* abc = u"abc";
    // The values are passed by address, except for type 6, where the pointer is the string itself.
    struct Row {
        BYTE op;
        WORD typeA;
        const void* a;
        WORD typeB;
        const void* b;
        uint16_t result;
    };
    const Row rows[] = {
        {5, 2, &minus, 2, &two, kRuleTrue},   // signed: -1 < 2
        {5, 3, &small, 3, &big, kRuleTrue},   // unsigned: 1 < 65535
        {3, 3, &big, 3, &small, kRuleTrue},
        {4, 2, &two, 2, &two, kRuleTrue},
        {6, 2, &two, 2, &minus, kRuleFalse},
        {0, 1, &flagOn, 1, &flagOn, kRuleTrue},
        {2, 1, &flagOn, 1, &flagOff, kRuleTrue},
        {3, 1, &flagOn, 1, &flagOff, kRuleBadOperator},
        {1, 6, ab, 6, abc, kRuleFalse},
        {1, 6, abc, 6, abc, kRuleTrue},
        {4, 6, abc, 6, abc, kRuleBadOperator},
        {7, 2, &two, 2, &two, kRuleBadOperator},
        {1, 2, &two, 3, &small, kRuleTypesDiffer},
        {1, 2, nullptr, 2, &two, kRuleMissingValue},
        {1, 9, &two, 9, &two, kRuleNotComparable},
    };
    for (const Row& row : rows)
        EXPECT_EQ(rule_CompareValue(row.op, row.typeA, row.a, row.typeB, row.b), row.result) << int(row.op);
}

// Shared state for checks that look beyond the two settings buffers: a model, a printer whose data
// file is that model, and the registry, monitor installation and class registrations, which are
// process-wide and so are cleaned up around each test.
class RuleChecks : public ::testing::Test {
protected:
    // The model comes first because the printer names its file as the data file. A failed compile
    // ends the setup before a printer is opened on it.
    void SetUp() override
    {
        ASSERT_TRUE(DddModels::get().ok());
        // The stamps live in the per-user registry of a printer on the model.
        model = std::make_unique<RuleModel>("special.ddd", ruleModelText("special.ddd", "", "", 
            "field 30 \"Software\\\\Zeph\\\\Rules\\\\\"\n"
            "field 33 \"Software\\\\Zeph\\\\Users\\\\Rules\\\\\"\n"
            "record 4 8201 { name \"Monitor\" default 1 options [1510] }\n"
            "record 14 1510 { name \"on\" value value 1 1 }\n"));
        ASSERT_TRUE(model->ok());
        printer = std::make_unique<Printer>(u"Rule Stamps", DddModels::get().path("special.ddd"));
        PLT_ClearRegistry();
        uninstallQmv();
    }
    // Runs even when SetUp stopped at a failed assertion, so nothing here may use model or
    // printer, which can still be null.
    void TearDown() override
    {
        uninstallQmv();
        PLT_ClearRegistry();
        PLT_UnregisterComClasses();
    }
    // Replaces the stored stamp names, so an empty vector clears what an earlier row left behind.
    // It needs both the printer handle and the model's context, and reports failure only through
    // its result.
    bool seedStamps(const std::vector<std::u16string>& names)
    {
        return seedUserStampNames(printer->handle, &model->context, names);
    }
    // Members are destroyed in reverse order, so the printer handle is closed before the model
    // goes away.
    std::unique_ptr<RuleModel> model;
    std::unique_ptr<Printer> printer;
};

// One call of the check and what it must leave behind. A kind of 99 means that the check left the
// preset kind alone, and a nonzero status makes the remaining expectations irrelevant.
struct SpecialRow {
    const char* name;
    WORD id;
    // False passes a null value pointer, which makes the check work from the stored value; the
    // value field is then ignored.
    bool given;
    LONG value;
    std::function<void(RuleModel&)> setup;
    uint16_t status;
    WORD kind;
    // Written without the checked item itself; the loop appends that id when the list is not
    // empty.
    Ids changed;
    Ids related;
};

// Stores a string item. The size is in bytes and includes the terminator, so "Draft" is (5 + 1) *
// 2 = 12, and the value is handed over as the address of the pointer, not the pointer itself.
void setText(RuleModel& m, WORD id, const char16_t* text)
{
    EXPECT_EQ(ddm_SetValue(id, m.devmode.data(), m.printerData.data(), DDM_TYPE_STRING,
                           static_cast<LONG>((std::char_traits<char16_t>::length(text) + 1) * 2), &text),
              DMA_OK);
}

// The smallest object that can stand for a created component. Of the three IUnknown slots only
// Release is filled, so a call to QueryInterface or AddRef on it would jump through null. The
// object is static, so Release has nothing to free and the same pointer can be handed out
// repeatedly.
IUnknown* makeProbeObject()
{
    static const IUnknownVtbl slots = {nullptr, nullptr, [](IUnknown*) -> ULONG { return 0; }};
    static IUnknown object = {&slots};
    return &object;
}

// Runs the table against one shared model, so each row must first undo what the previous one
// stored in the buffers, the registry and the monitor installation.
TEST_F(RuleChecks, SpecialChecksOfSingleItems)
{
    auto overlay = [](RuleModel& m) { setText(m, 297, u"Draft"); };
    std::vector<std::u16string> many;
    // Gives 32 distinct names, from "sA" up to the character 'A' + 31 = 96, just before 'a' (97).
    // No two differ only in case, which matters because registry names ignore case.
    for (int i = 0; i < 32; ++i)
        many.push_back(u"s" + std::u16string(1, static_cast<char16_t>(u'A' + i)));
    // Rows come in pairs or groups that change one condition at a time. For 0x9001, item 321 on
    // gives kind 1, a list of 32 stamps gives kind 8, and neither gives kind 0.
    const std::vector<SpecialRow> rows = {
        {"Item8CustomSizeWithOverlay", 8, true, 308, overlay, 0, 3, {297}, {}},
        {"Item8CustomSizeWithoutOverlay", 8, true, 308, nullptr, 0, 0, {}, {}},
        {"Item8OtherSize", 8, true, 9, overlay, 0, 0, {}, {}},
        {"Item321OnWithOverlay", 321, true, 1, overlay, 0, 3, {297}, {}},
        {"Item321Off", 321, true, 0, overlay, 0, 0, {}, {}},
        {"Item1284AlwaysKind6", 1284, false, 0, nullptr, 0, 6, {}, {}},
        {"Item5138Kind0", 5138, true, 1, nullptr, 0, 0, {}, {}},
        {"Item1286StoredWithoutOverlay", 1286, false, 0, nullptr, 0, 1, {296, 297}, {296, 297}},
        {"Item1286StoredWithOverlay", 1286, false, 0, overlay, 0, 0, {}, {296, 297}},
        {"Item0x9002Item321On", 0x9002, false, 0, [](RuleModel& m) { setText(m, 297, u"Draft"), m.set(321, 1); }, 0, 1,
         {296, 297}, {296, 297}},
        {"Item0x9003StampNotStored", 0x9003, false, 0, overlay, 0, 1, {296, 297}, {296, 297}},
        {"Item0x9003StampStored", 0x9003, false, 0,
         [this](RuleModel& m) { setText(m, 297, u"Draft"), seedStamps({u"Draft"}); }, 0, 0, {}, {296, 297}},
        {"Item0x9001Item321On", 0x9001, false, 0, [](RuleModel& m) { m.set(321, 1); }, 0, 1, {296}, {296, 297}},
        {"Item0x9001FullStampList", 0x9001, false, 0, [this, many](RuleModel&) { seedStamps(many); }, 0, 8, {297},
         {296, 297}},
        {"Item0x9001RoomForStamps", 0x9001, false, 0, nullptr, 0, 0, {}, {296, 297}},
        {"Item0x9001StampCountUnreadable", 0x9001, false, 0, // The name check and the count each walk the empty key once; the third walk fails.
         [this](RuleModel&) { seedStamps({}), PLT_FailRegistryCall("RegEnumValueW", 3); }, 1, 0,
         {}, {}},
        {"Item1333EnforcedItem334", 1333, false, 0, nullptr, 0, 15, {334}, {1321, 298}},
        {"Item1333WithMonitor", 1333, true, 1,
         [](RuleModel& m) { m.set(1321, 1), installQmv(ZQMV_PATH), setText(m, 1857, u"job"); }, 0, 3,
         {1321, 298}, {1321, 298}},
        {"Item1333WithoutMonitor", 1333, true, 1, [](RuleModel& m) { m.set(1321, 1); }, 0, 99, {}, {}},
        {"Item5163ComponentAbsent", 5163, false, 0, [](RuleModel& m) { m.set(5186, 1); }, 0, 99, {}, {}},
        {"Item5186ComponentAbsent", 5186, false, 0, nullptr, 0, 6, {}, {}},
        {"Item5186WithNewValue", 5186, true, 1, nullptr, 0, 99, {}, {}},
    };
    // Special1: item 334 enforced as 1.
    const Special1Item enforced = {334, 1, kCfgFlagEnforced};
    // Built once for the whole table but attached to the context for a single row. It belongs to
    // this test, which frees it at the end.
    Special1Settings* special1 = cfg_BuildSpecial1Settings(&enforced, 1, nullptr, 0);
    for (const SpecialRow& row : rows) {
        SCOPED_TRACE(row.name);
        RuleModel& m = *model;
        // Zero is the neutral state of the stored items; without the fill, item 297's text from
        // one row would count as an overlay in the next.
        std::fill(m.devmode.begin(), m.devmode.end(), 0);
        std::fill(m.printerData.begin(), m.printerData.end(), 0);
        // Needed above all after the row with 32 stamps: the row behind it expects room in the
        // list.
        ASSERT_TRUE(seedStamps({}));
        uninstallQmv();
        // The row is picked by its name, so this string has to change together with the one in the
        // table.
        m.context.special1 = std::string(row.name) == "Item1333EnforcedItem334" ? special1 : nullptr;
        if (row.setup)
            row.setup(m);
        ConflictList* list = rule_NewConflictList();
        list->kind = 99; // a special check sets the kind outright
        WORD* changed = nullptr;
        const WORD value = static_cast<WORD>(row.value);
        // The type must match the item: SHORT for 8, BOOL for 1333 and 5186, and WORD for the rest
        // of the table.
        const WORD type = row.id == 8 ? DDM_TYPE_SHORT : (row.id == 1333 || row.id == 5186 ? DDM_TYPE_BOOL : DDM_TYPE_WORD);
        const DWORD flag = static_cast<DWORD>(row.value);
        // A BOOL is read as a DWORD, so it needs the four-byte copy. Pointing at the two-byte
        // value would let the check read past it.
        const void* given = type == DDM_TYPE_BOOL ? static_cast<const void*>(&flag) : &value;
        const uint16_t status = rule_CheckItemChange(0, printer->handle, &m.context, m.devmode.data(), m.printerData.data(),
                                                     nullptr, row.id, type, row.given ? given : nullptr, list, &changed, 0);
        EXPECT_EQ(status, row.status);
        if (status == 0) {
            EXPECT_EQ(list->kind, row.kind);
            // For item 8 with an overlay the table says {297} and the call must return 297, 8, 0.
            // An empty expectation is compared as it stands, and a null pointer also reads as
            // empty.
            Ids expected = row.changed;
            if (!expected.empty())
                expected.push_back(row.id);
            EXPECT_EQ(zeroEnded(changed), expected);
            EXPECT_EQ(ruleIds(list->related, list->relatedCount), row.related);
        }
        // The changed ids are a global memory block that passes to the caller. It stays null when
        // there is no conflict, which GlobalFree accepts.
        GlobalFree(changed);
        rule_FreeConflictList(list);
    }
    // The model lives on until the fixture is destroyed, so its context must drop the pointer
    // before the settings are freed.
    model->context.special1 = nullptr;
    cfg_FreeSpecial1(special1);
}

// Counterpart of the ComponentAbsent rows: here the class is registered, so creating the component
// succeeds. The test builds its own model but uses the fixture, whose teardown removes the
// registration.
TEST_F(RuleChecks, ComComponentDecidesItems5163And5186)
{
    // A model with capability 43 asks for the component.
    const std::string name = "probe43.ddd";
    std::string text = ruleModelText(name, "", "", "");
    // "format 5632" is 11 characters long, so the field lands directly behind it, inside the file
    // header and before the first record.
    text.insert(text.find("format 5632") + 11, " field 39 [0x00000800]");
    RuleModel m(name, text);
    ASSERT_TRUE(m.ok());
    PLT_RegisterComClass(g_utilProbeClass, g_utilProbeInterface, CLSCTX_INPROC_SERVER, makeProbeObject);
    m.set(5186, 1);
    ConflictList* list = rule_NewConflictList();
    WORD* changed = nullptr;
    ASSERT_EQ(rule_CheckItemChange(0, rulePrinter(), &m.context, m.devmode.data(), m.printerData.data(), nullptr, 5163,
                                   DDM_TYPE_BYTE, nullptr, list, &changed, 0),
              0);
#ifndef ZEPH_GRAPHICS_LIBRARY
    EXPECT_EQ(list->kind, 1);
    EXPECT_EQ(zeroEnded(changed), (Ids{5186, 5163}));
    EXPECT_EQ(ruleIds(list->related, list->relatedCount), (Ids{5186}));
#endif
    // The pointer is cleared after the free, so the null expected below comes with no stale
    // address left over from the first call.
    GlobalFree(changed);
    changed = nullptr;
    // Present: item 5186 has no check of its own; the caller's list comes back.
    list->kind = 4;
    ASSERT_EQ(rule_CheckItemChange(0, rulePrinter(), &m.context, m.devmode.data(), m.printerData.data(), nullptr, 5186,
                                   DDM_TYPE_BOOL, nullptr, list, &changed, 0),
              0);
    // With the component absent the same item gives kind 6; here the preset 4 has to survive.
    EXPECT_EQ(list->kind, 4);
    EXPECT_EQ(changed, nullptr);
    rule_FreeConflictList(list);
}

// Item 11 has no record in the model, so there is nothing to check and both the kind and the
// related ids set beforehand must come back unchanged.
TEST_F(RuleChecks, AnItemWithoutRecordKeepsTheCallersList)
{
    RuleModel& m = *model;
    ConflictList* list = rule_NewConflictList();
    list->kind = 2;
    ASSERT_EQ(rule_AddIdToList(77, kRuleRelatedRoom, &list->related, &list->relatedCount), 0);
    // An impossible address as a marker: it is never followed, and finding null afterwards proves
    // that the call itself writes the output.
    WORD* changed = reinterpret_cast<WORD*>(1);
    EXPECT_EQ(rule_CheckItemChange(0, rulePrinter(), &m.context, m.devmode.data(), m.printerData.data(), nullptr, 11,
                                   DDM_TYPE_SHORT, nullptr, list, &changed, 0),
              0);
    EXPECT_EQ(list->kind, 2);
    EXPECT_EQ(ruleIds(list->related, list->relatedCount), (Ids{77}));
    EXPECT_EQ(changed, nullptr);
    // Missing arguments.
    EXPECT_EQ(rule_CheckItemChange(0, nullptr, &m.context, m.devmode.data(), m.printerData.data(), nullptr, 11,
                                   DDM_TYPE_SHORT, nullptr, list, &changed, 0),
              1);
    EXPECT_EQ(rule_CheckItemChange(0, rulePrinter(), nullptr, m.devmode.data(), m.printerData.data(), nullptr, 11,
                                   DDM_TYPE_SHORT, nullptr, list, &changed, 0),
              1);
    EXPECT_EQ(rule_CheckItemChange(0, rulePrinter(), &m.context, m.devmode.data(), m.printerData.data(), nullptr, 11,
                                   DDM_TYPE_SHORT, nullptr, nullptr, &changed, 0),
              1);
    rule_FreeConflictList(list);
}

// The stored value of item 265 is 0, which matches none of the options 1, 2, 3 and 258. The rule
// on the options therefore doesn't touch it, and the pre-check depends on the item record's rule
// alone.
TEST(RulePreCheckTest, Mode1KeepsAStoredValueThatAlreadyConflicts)
{
    ASSERT_TRUE(DddModels::get().ok());
    // The item's own record carries a kind-1 rule on item 7; the option for value 2 a kind-2 rule.
    const std::string rules =
        "record 7 701 { trigger (0 0 265 value 3 none) flags 1 text \"\" conditions [(0 1 7 value 2 1 3)] entries [] }\n"
        "record 7 702 { trigger (0 0 265 value 3 none) flags 2 text \"\" conditions [(0 1 11 value 2 2 3)] entries [] }\n";
    RuleModel m("precheck.ddd", ruleModelText("precheck.ddd", "rules7 [1]", "rules7 [2]", rules));
    ASSERT_TRUE(m.ok());
    // Meets the condition of the second rule, so the new value 2 conflicts from the start.
    m.set(11, 2);
    ConflictList* list = rule_NewConflictList();
    WORD* changed = nullptr;
    const WORD value = 2;
    // Frees the ids of the previous run before asking again. The conflict list is deliberately not
    // reset: fired7 going from {2} to {1} shows that a call replaces its contents instead of
    // adding to them.
    auto run = [&](WORD mode) {
        GlobalFree(changed);
        changed = nullptr;
        return rule_CheckItemChange(mode, rulePrinter(), &m.context, m.devmode.data(), m.printerData.data(), nullptr,
                                    265, DDM_TYPE_WORD, &value, list, &changed, 0);
    };
    // Stored value fine: the new value is checked.
    ASSERT_EQ(run(1), 0);
    EXPECT_EQ(list->kind, 2);
    EXPECT_EQ(ruleIds(list->fired7, list->fired7Count), (Ids{2}));
    EXPECT_EQ(zeroEnded(changed), (Ids{11, 265}));
    // Stored value conflicts already (kind 1 on the item record): its lists, kind 0, no changed ids.
    m.set(7, 1);
    ASSERT_EQ(run(1), 0);
    EXPECT_EQ(list->kind, 0);
    EXPECT_EQ(ruleIds(list->fired7, list->fired7Count), (Ids{1}));
    EXPECT_EQ(ruleIds(list->related, list->relatedCount), (Ids{7}));
    EXPECT_EQ(changed, nullptr);
    // Mode 0 has no pre-check.
    ASSERT_EQ(run(0), 0);
    // Item 7 still holds 1, yet the new value is judged again and kind 2 returns, so the
    // difference lies in the mode alone.
    EXPECT_EQ(list->kind, 2);
    GlobalFree(changed);
    rule_FreeConflictList(list);
}

// Item 266 is derived from nine other items. Each row stores all nine, recomputes, and compares
// the returned value with the stored one.
TEST(RuleRecomputeTest, Item266FollowsItsTable)
{
    ASSERT_TRUE(DddModels::get().ok());
    RuleModel m("r266.ddd", ruleModelText("r266.ddd", "", "", ""));
    ASSERT_TRUE(m.ok());
    // The letters stand for items 4359, 444, 4098, 331, 320, 321, 1328, 448 and 4126, in that
    // order.
    struct Row {
        LONG a, b, c, d, e, f, g, h, i;
        WORD expected;
    };
    // B decides first when it is set: with B = 2 the result is 15 even for A = 9. With B = 0 the
    // result turns on A and then on the others: A = 3 and F = 2 give 21 when G is 1 but 23 when G
    // is 0.
    const Row rows[] = {
        // A  B  C  D  E   F  G  H  I
        {0, 0, 0, 0, 0, 0, 0, 0, 1, 26},  {0, 0, 0, 0, 0, 0, 0, 0, 0, 1},   {1, 0, 0, 0, 1, 0, 0, 0, 0, 12},
        {2, 0, 0, 1, 0, 0, 0, 0, 0, 12},  {2, 0, 1, 1, 11, 0, 0, 0, 0, 24}, {1, 0, 0, 0, 0, 0, 0, 0, 0, 1},
        {3, 0, 0, 0, 11, 0, 0, 0, 0, 21}, {3, 0, 0, 0, 0, 2, 1, 0, 0, 21},  {3, 0, 0, 0, 0, 0, 0, 5, 0, 21},
        {3, 0, 0, 0, 0, 2, 0, 0, 0, 23},  {3, 0, 0, 0, 1, 0, 0, 0, 0, 12},  {4, 0, 0, 0, 11, 0, 0, 0, 0, 21},
        {4, 0, 0, 0, 0, 2, 1, 0, 0, 21},  {4, 0, 0, 0, 0, 0, 0, 3, 0, 20},  {4, 0, 0, 0, 0, 0, 0, 4, 0, 21},
        {4, 0, 0, 1, 0, 0, 0, 0, 0, 12},  {4, 0, 0, 0, 0, 0, 0, 0, 0, 1},   {4, 0, 0, 0, 1, 0, 0, 0, 0, 12},
        {5, 0, 0, 0, 0, 0, 0, 0, 0, 1},   {0, 1, 0, 0, 0, 0, 0, 0, 0, 12},  {9, 2, 0, 0, 0, 0, 0, 0, 1, 15},
        {0, 3, 0, 0, 0, 0, 0, 0, 0, 2},   {0, 12, 0, 0, 0, 0, 0, 0, 0, 11}, {0, 13, 0, 0, 0, 0, 0, 0, 1, 25},
        {0, 13, 0, 0, 0, 0, 0, 0, 0, 1},  {1, 13, 0, 0, 0, 0, 0, 0, 1, 1},  {0, 14, 0, 0, 0, 0, 0, 0, 0, 23},
        {0, 15, 0, 0, 0, 0, 0, 0, 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "A " << row.a << " B " << row.b << " E " << row.e << " H " << row.h);
        m.set(7, 1), m.set(295, 1); // item 320 is stored through orientation and layout
        m.set(4359, row.a), m.set(444, row.b), m.set(4098, row.c), m.set(331, row.d), m.set(320, row.e);
        m.set(321, row.f), m.set(1328, row.g), m.set(448, row.h), m.set(4126, row.i);
        // No row expects 7, so a recomputation that failed to store its result would show up.
        m.set(266, 7);
        RuleItem out{};
        WORD value = 0;
        // Success is 1 here, unlike the checks in this file that answer 0.
        ASSERT_EQ(rule_RecomputeItem266(&m.context, m.devmode.data(), m.printerData.data(), &out, &value), 1);
        EXPECT_EQ(value, row.expected);
        EXPECT_EQ(out.id, 266);
        EXPECT_EQ(m.get(266), row.expected);
    }
}

// Papers for the paper-size rule: 9 (2100 x 2970 less margins 120 x 140, within 500-3000 x 500-4000)
// prints 1980 x 2830; 262 (custom) prints its slot size less the same margins.
TEST(RulePaperSizeTest, ScalingAgainstPrintableSizes)
{
    ASSERT_TRUE(DddModels::get().ok());
    // Paper 263 shares 262's margins but has limits of 1 to 65535, so the very large sizes used
    // below are not cut down.
    RuleModel m("psize.ddd", ruleModelText("psize.ddd", "", "",
                                            "record 10 263 { name \"Big\" a 1703 c 1707 b 1702 }\n"
                                            "record 17 1707 { a (1 1) b (65535 65535) }\n"));
    ASSERT_TRUE(m.ok());
    const RuleSettings settings = m.settings();
    LONG w = 0, h = 0;
    ASSERT_EQ(rule_GetPrintableSize(&settings, 9, &w, &h), 0);
    EXPECT_EQ(w, 500); // not a custom code: the fifth pair itself
    EXPECT_EQ(h, 500);
    m.set(5889, 2000), m.set(5909, 3000);
    ASSERT_EQ(rule_GetPrintableSize(&settings, 262, &w, &h), 0);
    EXPECT_EQ(w, 2000 - 50 - 70);
    EXPECT_EQ(h, 3000 - 60 - 80);
    // 400 less the margins of 120 would leave 280, below the lower limit of 500 in record 1701.
    m.set(5889, 400);
    ASSERT_EQ(rule_GetPrintableSize(&settings, 262, &w, &h), 0);
    EXPECT_EQ(w, 500); // raised to the minimum
    // No paper record has the id 77, so the lookup fails.
    EXPECT_EQ(rule_GetPrintableSize(&settings, 77, &w, &h), 1);

    struct Row {
        const char* name;
        LONG s, paper8, scale, width, height;
        uint16_t result;
    };
    const Row rows[] = {
        // Item 262 = 267: item 8's paper on both sides; 262 prints 1880 x 2860.
        {"SameScaleFits", 0x0101, 262, 100, 2000, 3000, 0},
        {"LargerScaleGives13", 0x0101, 262, 101, 2000, 3000, 13},
        {"TwoByTwoGives14", 0x0202, 262, 50, 2000, 3000, 14},
        {"Value258CrossesTheSides", 258, 262, 1, 2000, 3000, 14},
        {"Value258Negative", 258, 262, 300, 2000, 3000, 13},
        // 263 prints 40000 x 40000: 65535 x 40000 passes 32 bits and must stay negative.
        {"ScaleTimesWidthBeyond32BitsStaysNegative", 0x0101, 263, 65535, 40120, 40140, 13},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Custom paper codes count from 262, and the slot picks the size items: 262 uses 5889 and
        // 5909, 263 uses 5890 and 5910.
        const WORD slot = static_cast<WORD>(row.paper8 - 262);
        m.set(296, row.s), m.set(321, 1), m.set(1281, 1), m.set(8, row.paper8), m.set(262, 267);
        m.set(263, row.scale), m.set(5889 + slot, row.width), m.set(5909 + slot, row.height);
        WORD* ids = nullptr;
        const WORD scale = static_cast<WORD>(row.scale);
        const RuleItem item = {263, DDM_TYPE_WORD, &scale};
        EXPECT_EQ(rule_CheckPaperSizeRule(&settings, &item, &ids), row.result);
        // A conflict hands back a zero-ended list that the caller frees, naming the other items
        // involved but not 263, the one being checked. Without a conflict the pointer stays null.
        if (row.result != 0)
            EXPECT_EQ(zeroEnded(ids), (Ids{8, 262, 296, 1281}));
        else
            EXPECT_EQ(ids, nullptr);
        GlobalFree(ids);
    }
    // Only with item 321 = 1 and item 1281 set.
    m.set(321, 0);
    // The settings of the last row, which gave 13, are still stored, so the answer 0 is due to
    // item 321 alone.
    WORD* ids = nullptr;
    const RuleItem stored = {296, DDM_TYPE_WORD, nullptr};
    EXPECT_EQ(rule_CheckPaperSizeRule(&settings, &stored, &ids), 0);
}

// Value 3 conflicts on major version 4 and passes on 6, while value 2 passes on 4. Platform 1 and
// platform 2 give the same answer.
TEST_F(RuleChecks, Item293AsksTheOsVersion)
{
    RuleModel& m = *model;
    // The version is process-wide and is put back at the end, so other tests don't see the last
    // row's system.
    const PltOsVersion saved = PLT_GetOsVersion();
    struct Row {
        DWORD platform, major;
        WORD value;
        WORD kind;
    };
    const Row rows[] = {{2, 4, 3, 1}, {2, 4, 2, 0}, {2, 6, 3, 0}, {1, 4, 3, 1}};
    for (const Row& row : rows) {
        PLT_SetOsVersion({row.platform, row.major, 0, 1381, 0});
        ConflictList* list = rule_NewConflictList();
        // The address for the changed ids is null here: a caller that doesn't want the list may
        // leave it out.
        ASSERT_EQ(rule_CheckItemChange(0, rulePrinter(), &m.context, m.devmode.data(), m.printerData.data(), nullptr,
                                       293, DDM_TYPE_WORD, &row.value, list, nullptr, 0),
                  0);
        EXPECT_EQ(list->kind, row.kind) << row.platform << "." << row.major << " value " << row.value;
        rule_FreeConflictList(list);
    }
    PLT_SetOsVersion(saved);
}

}  // namespace
