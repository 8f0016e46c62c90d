// The constraint engine on one-rule models compiled by the model-file compiler: each row names
// the rule, the mode, the stored settings and the new value of item 265, and what the check
// reports (kind, fired rules, related ids, paper bits, changed-id list).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Memory.h"
#include "RuleModel.h"
#include "rule_Conflict.h"
#include "rule_Engine.h"

namespace {

using Ids = std::vector<WORD>;

// One model with its expected report. The strings are pasted into a model text, which is compiled
// afresh for the row.
struct RuleRow {
    const char* name;
    const char* rules;       // kind-7 and kind-8 records
    const char* optionLists; // rule lists of option 1 (value 1) of item 265
    // Picks which rules run, by the flags word: 1 passes over 0x200 and 0x4000, 2 passes over
    // 0x100 and 0x4000, 3 runs 0x4000 rules but not a plain one, and 0 runs both plain and 0x4000
    // rules.
    WORD mode;
    int newValue; // -1: the stored value
    // Runs after base(), so it can replace the common values; null leaves them as they are.
    std::function<void(RuleModel&)> setup;
    // In these rows the kind of a fired rule is the low digit of its flags: 0x202 and 0x4002 both
    // report 2. It is 0 when nothing fires.
    WORD kind;
    // Ordinals from the option's rule list, not record ids: record 701 is reported as 1.
    Ids fired7;
    Ids fired8;
    // Item ids the rules look at. They are reported for a rule that did not fire as well, as in
    // AndGroupFailsOnItsSecondCondition.
    Ids related;
    WORD paperBits;
    Ids changed; // without the terminator; empty: no list handed out
};

// The stored settings the rows are worked against: item 7 is 1, item 11 is 2, item 12 is 3 and the
// paper in item 262 is 9. Changing one of them changes the outcome of many rows.
void base(RuleModel& m)
{
    m.set(7, 1);
    m.set(11, 2);
    m.set(12, 3);
    m.set(262, 9);
}

// A custom paper of the given size in slot 0.
std::function<void(RuleModel&)> custom(LONG width, LONG height, std::function<void(RuleModel&)> more = nullptr)
{
    // Captures by value, because the function object outlives the arguments of custom(). Item 262
    // set to 262 selects the custom paper, and 5889 and 5909 hold its size. Source 1 takes 2100 by
    // 2970 but not 2300 by 2970. It refuses 2500 by 1500 as it lies but takes it turned, as 1500
    // by 2500, which is what separates operator 7 from operators 11 and 12.
    return [=](RuleModel& m) {
        m.set(262, 262);
        m.set(5889, width);
        m.set(5909, height);
        if (more)
            more(m);
    };
}

// A rule whose single condition, item 7 equal to 1, holds on the base settings, so whether it
// fires is left to the action group in its flags. The %s is replaced as text by groupRule(), not
// by printf.
const char* kOnCondition = "record 7 701 { trigger (0 0 265 value 3 none) flags 0x%s text \"\" conditions [(0 1 7 value 2 1 3)] entries [] }";

std::string groupRule(const char* flags)
{
    std::string text = kOnCondition;
    // The 2 is the length of "%s". The flags arrive as bare hex digits, since the template already
    // has the 0x: "0402" becomes flags 0x0402.
    text.replace(text.find("%s"), 2, flags);
    return text;
}

// A condition reads (0 operator item value type value connector). For example, (0 1 7 value 2 1 3)
// is operator 1 on item 7, with a type 2 value of 1, and connector 3. Type 128 rows compare with
// the elements of a kind-20 record instead of a single value. The changed-id list names the items
// of the group that held, followed by the changed item 265 itself.
const std::vector<RuleRow>& ruleRows()
{
    // Two rows traced: in OrFirstFailsSecondHolds item 7 is 1 and not 5, connector 2 offers the
    // next condition, and item 11 is 2, so the rule fires with {11, 265}. In
    // AndGroupFailsOnItsSecondCondition item 7 matches, but item 11 is 2 and not 9, so the group
    // fails and no list is handed out, although 7 and 11 remain related ids.
    static const std::vector<RuleRow> rows = {
        // Connectors: 3 and 4 end a group, 2 is or-the-next, anything else and-the-next.
        {"OneConditionEndingAGroup", "record 7 701 { trigger (0 0 265 value 3 none) flags 2 text \"\" conditions [(0 1 7 value 2 1 3)] entries [] }",
         "rules7 [1]", 0, 1, nullptr, 2, {1}, {}, {7}, 0, {7, 265}},
        {"OrFirstFailsSecondHolds", "record 7 701 { trigger (0 0 265 value 3 none) flags 2 text \"\" conditions [(0 1 7 value 2 5 2) (0 1 11 value 2 2 3)] entries [] }",
         "rules7 [1]", 0, 1, nullptr, 2, {1}, {}, {7, 11}, 0, {11, 265}},
        {"OrFirstHoldsPassesOverTheRest", "record 7 701 { trigger (0 0 265 value 3 none) flags 2 text \"\" conditions [(0 1 7 value 2 1 2) (0 1 11 value 2 9 3)] entries [] }",
         "rules7 [1]", 0, 1, nullptr, 2, {1}, {}, {7, 11}, 0, {7, 265}},
        {"AndGroupFailsOnItsSecondCondition", "record 7 701 { trigger (0 0 265 value 3 none) flags 2 text \"\" conditions [(0 1 7 value 2 1 0) (0 1 11 value 2 9 3)] entries [] }",
         "rules7 [1]", 0, 1, nullptr, 0, {}, {}, {7, 11}, 0, {}},
        {"AndGroupHolds", "record 7 701 { trigger (0 0 265 value 3 none) flags 2 text \"\" conditions [(0 1 7 value 2 1 1) (0 1 11 value 2 2 3)] entries [] }",
         "rules7 [1]", 0, 1, nullptr, 2, {1}, {}, {7, 11}, 0, {7, 11, 265}},
        {"FailedFirstGroupOfConnector4LeavesTheSecond", "record 7 701 { trigger (0 0 265 value 3 none) flags 2 text \"\" conditions [(0 1 7 value 2 9 4) (0 1 12 value 2 3 3)] entries [] }",
         "rules7 [1]", 0, 1, nullptr, 2, {1}, {}, {7, 12}, 0, {12, 265}},
        {"LastConditionWithoutAGroupEndNeverHolds", "record 7 701 { trigger (0 0 265 value 3 none) flags 2 text \"\" conditions [(0 1 7 value 2 1 0)] entries [] }",
         "rules7 [1]", 0, 1, nullptr, 0, {}, {}, {7}, 0, {}},
        // Operators on item 11 (stored 2, signed 16-bit); the descriptor is on the left.
        {"Operator3GreaterHolds", "record 7 701 { trigger (0 0 265 value 3 none) flags 2 text \"\" conditions [(0 3 11 value 2 3 3)] entries [] }",
         "rules7 [1]", 0, 1, nullptr, 2, {1}, {}, {11}, 0, {11, 265}},
        {"Operator5LessFails", "record 7 701 { trigger (0 0 265 value 3 none) flags 2 text \"\" conditions [(0 5 11 value 2 3 3)] entries [] }",
         "rules7 [1]", 0, 1, nullptr, 0, {}, {}, {11}, 0, {}},
        {"Operator2WithArrayHoldsWhenDifferentFromAll", "record 7 701 { trigger (0 0 265 value 3 none) flags 2 text \"\" conditions [(0 2 11 value 128 1 3)] entries [] } record 20 2001 { value 1 type 2 size 2 elements [5 6] }",
         "rules7 [1]", 0, 1, nullptr, 2, {1}, {}, {11}, 0, {11, 265}},
        {"Operator2WithArrayFailsWhenOneIsEqual", "record 7 701 { trigger (0 0 265 value 3 none) flags 2 text \"\" conditions [(0 2 11 value 128 1 3)] entries [] } record 20 2001 { value 1 type 2 size 2 elements [5 2] }",
         "rules7 [1]", 0, 1, nullptr, 0, {}, {}, {11}, 0, {}},
        {"Operator1WithArrayHoldsWhenAnyIsEqual", "record 7 701 { trigger (0 0 265 value 3 none) flags 2 text \"\" conditions [(0 1 11 value 128 1 3)] entries [] } record 20 2001 { value 1 type 2 size 2 elements [5 2] }",
         "rules7 [1]", 0, 1, nullptr, 2, {1}, {}, {11}, 0, {11, 265}},
        {"Operator2WithoutValueHolds", "record 7 701 { trigger (0 0 265 value 3 none) flags 2 text \"\" conditions [(0 2 11 value 2 none 3)] entries [] }",
         "rules7 [1]", 0, 1, nullptr, 2, {1}, {}, {11}, 0, {11, 265}},
        {"Operator1WithoutValueNeverHolds", "record 7 701 { trigger (0 0 265 value 3 none) flags 2 text \"\" conditions [(0 1 11 value 2 none 3)] entries [] }",
         "rules7 [1]", 0, 1, nullptr, 0, {}, {}, {11}, 0, {}},
        {"DescriptorOfAnotherTypeNeverHolds", "record 7 701 { trigger (0 0 265 value 3 none) flags 2 text \"\" conditions [(0 1 11 value 3 2 3)] entries [] }",
         "rules7 [1]", 0, 1, nullptr, 0, {}, {}, {11}, 0, {}},
        {"InvalidOperatorNeverHolds", "record 7 701 { trigger (0 0 265 value 3 none) flags 2 text \"\" conditions [(0 13 11 value 2 2 3)] entries [] }",
         "rules7 [1]", 0, 1, nullptr, 0, {}, {}, {11}, 0, {}},
        // Source-size operators: the custom paper against the selected source (item 265's new value).
        {"Operator7CustomPaperThatFitsTheSource", "record 7 701 { trigger (0 0 265 value 3 none) flags 2 text \"\" conditions [(0 7 7 value 2 1 3)] entries [] }",
         "rules7 [1]", 0, 1, custom(2100, 2970), 0, {}, {}, {7}, 0, {}},
        {"Operator10LikeOperator7", "record 7 701 { trigger (0 0 265 value 3 none) flags 2 text \"\" conditions [(0 10 7 value 2 1 3)] entries [] }",
         "rules7 [1]", 0, 1, custom(2300, 2970), 2, {1}, {}, {7}, 0x0A, {7, 265}},
        {"Operator11TurnedFitsSoNoConflict", "record 7 701 { trigger (0 0 265 value 3 none) flags 2 text \"\" conditions [(0 11 7 value 2 1 3)] entries [] }",
         "rules7 [1]", 0, 1, custom(2500, 1500), 0, {}, {}, {7}, 0, {}},
        {"Operator7UnturnedDoesNotFit", "record 7 701 { trigger (0 0 265 value 3 none) flags 2 text \"\" conditions [(0 7 7 value 2 1 3)] entries [] }",
         "rules7 [1]", 0, 1, custom(2500, 1500), 2, {1}, {}, {7}, 0x0A, {7, 265}},
        {"Operator12FitsTurnedSoNoConflict", "record 7 701 { trigger (0 0 265 value 3 none) flags 2 text \"\" conditions [(0 12 7 value 2 1 3)] entries [] }",
         "rules7 [1]", 0, 1, custom(2500, 1500), 0, {}, {}, {7}, 0, {}},
        {"Operator12FitsNeither", "record 7 701 { trigger (0 0 265 value 3 none) flags 2 text \"\" conditions [(0 12 7 value 2 1 3)] entries [] }",
         "rules7 [1]", 0, 1, custom(2500, 2500), 2, {1}, {}, {7}, 0x0A, {7, 265}},
        {"Operator8AgainstTheSourceOfItem389", "record 7 701 { trigger (0 0 265 value 3 none) flags 2 text \"\" conditions [(0 8 7 value 2 1 3)] entries [] }",
         "rules7 [1]", 0, 1, custom(2100, 2970, [](RuleModel& m) { m.set(389, 2); }), 2, {1}, {}, {7}, 0x12, {7, 265}},
        {"Operator7SourceWithoutLimitsDoesNotFit", "record 7 701 { trigger (0 0 265 value 3 none) flags 2 text \"\" conditions [(0 7 7 value 2 1 3)] entries [] }",
         "rules7 [1]", 0, 3, custom(1500, 1500), 2, {1}, {}, {7}, 0x0A, {7, 265}},
        {"Operator7IgnoresAPaperThatIsNotCustom", "record 7 701 { trigger (0 0 265 value 3 none) flags 2 text \"\" conditions [(0 7 7 value 2 1 3)] entries [] }",
         "rules7 [1]", 0, 2, nullptr, 0, {}, {}, {7}, 0, {}},
        {"Operator9PaperOutsideTheOptionsClass", "record 7 701 { trigger (0 0 265 value 3 none) flags 2 text \"\" conditions [(0 9 262 value 3 262 3)] entries [] }",
         "rules7 [1]", 0, 1, custom(2100, 1500), 2, {1}, {}, {262}, 0x02, {262, 265}},
        {"Operator9PaperInsideTheClass", "record 7 701 { trigger (0 0 265 value 3 none) flags 2 text \"\" conditions [(0 9 262 value 3 262 3)] entries [] }",
         "rules7 [1]", 0, 1, custom(1900, 1500), 0, {}, {}, {262}, 0, {}},
        // Modes and flags.
        {"Flag0x200SkippedInMode1", "record 7 701 { trigger (0 0 265 value 3 none) flags 0x202 text \"\" conditions [(0 1 7 value 2 1 3)] entries [] }",
         "rules7 [1]", 1, 1, nullptr, 0, {}, {}, {7}, 0, {}},
        {"Flag0x200KeptInMode2", "record 7 701 { trigger (0 0 265 value 3 none) flags 0x202 text \"\" conditions [(0 1 7 value 2 1 3)] entries [] }",
         "rules7 [1]", 2, 1, nullptr, 2, {1}, {}, {7}, 0, {7, 265}},
        {"Flag0x100SkippedInMode2", "record 7 701 { trigger (0 0 265 value 3 none) flags 0x102 text \"\" conditions [(0 1 7 value 2 1 3)] entries [] }",
         "rules7 [1]", 2, 1, nullptr, 0, {}, {}, {7}, 0, {}},
        {"Flag0x100KeptInMode1", "record 7 701 { trigger (0 0 265 value 3 none) flags 0x102 text \"\" conditions [(0 1 7 value 2 1 3)] entries [] }",
         "rules7 [1]", 1, 1, nullptr, 2, {1}, {}, {7}, 0, {7, 265}},
        {"Flag0x4000RunsInMode0", "record 7 701 { trigger (0 0 265 value 3 none) flags 0x4002 text \"\" conditions [(0 1 7 value 2 1 3)] entries [] }",
         "rules7 [1]", 0, 1, nullptr, 2, {1}, {}, {7}, 0, {7, 265}},
        {"Flag0x4000RunsInMode3", "record 7 701 { trigger (0 0 265 value 3 none) flags 0x4002 text \"\" conditions [(0 1 7 value 2 1 3)] entries [] }",
         "rules7 [1]", 3, 1, nullptr, 2, {1}, {}, {7}, 0, {7, 265}},
        {"Flag0x4000SkippedInMode1", "record 7 701 { trigger (0 0 265 value 3 none) flags 0x4002 text \"\" conditions [(0 1 7 value 2 1 3)] entries [] }",
         "rules7 [1]", 1, 1, nullptr, 0, {}, {}, {7}, 0, {}},
        {"Flag0x4000SkippedInMode2", "record 7 701 { trigger (0 0 265 value 3 none) flags 0x4002 text \"\" conditions [(0 1 7 value 2 1 3)] entries [] }",
         "rules7 [1]", 2, 1, nullptr, 0, {}, {}, {7}, 0, {}},
        {"Mode3SkipsRulesWithout0x4000", "record 7 701 { trigger (0 0 265 value 3 none) flags 2 text \"\" conditions [(0 1 7 value 2 1 3)] entries [] }",
         "rules7 [1]", 3, 1, nullptr, 0, {}, {}, {7}, 0, {}},
        // The subject: values of the item the rule applies to.
        {"SubjectOfAnotherValueDoesNotApply", "record 7 701 { trigger (0 1 265 value 3 2) flags 2 text \"\" conditions [(0 1 7 value 2 1 3)] entries [] }",
         "rules7 [1]", 0, 1, nullptr, 0, {}, {}, {7}, 0, {}},
        {"SubjectOfTheSameValueApplies", "record 7 701 { trigger (0 1 265 value 3 1) flags 2 text \"\" conditions [(0 1 7 value 2 1 3)] entries [] }",
         "rules7 [1]", 0, 1, nullptr, 2, {1}, {}, {7}, 0, {7, 265}},
        {"RuleWithoutConditionsFiresWithoutIds", "record 7 701 { trigger (0 0 265 value 3 none) flags 5 text \"\" conditions [] entries [] }",
         "rules7 [1]", 3, 1, nullptr, 5, {1}, {}, {}, 0, {}},
        // Kind 8: fires when its subject does not hold on the stored settings.
        {"Kind8FiresWhenTheStoredValueDiffers", "record 8 801 { trigger (0 1 265 value 3 1) flags 7 text \"\" conditions [] entries [] }",
         "rules8 [1]", 0, 1, nullptr, 7, {}, {1}, {265}, 0, {265}},
        {"Kind8QuietWhenTheStoredValueHolds", "record 8 801 { trigger (0 1 265 value 3 1) flags 7 text \"\" conditions [] entries [] }",
         "rules8 [1]", 0, 1, [](RuleModel& m) { m.set(265, 1); }, 0, {}, {}, {265}, 0, {265}},
        // Action groups: one always-held condition, then the group's paper test and fixed ids.
    };
    return rows;
}

// Like RuleRow, but the rule text is fixed and the flags vary. The expected kind and fired list
// follow from the fires field.
struct GroupRow {
    const char* name;
    // Hex digits without 0x. Bits 10 to 13 carry the group number: 0x0402 >> 10 is 1, 0x2402 >> 10
    // is 9 and 0x2802 >> 10 is 10. The low digit 2 is the kind.
    const char* flags;
    int newValue;
    std::function<void(RuleModel&)> setup;
    bool fires;
    // The condition's own item 7 comes first, then the fixed ids of the group. The list is the
    // same whether or not the group fires.
    Ids related;
    WORD paperBits;
};

// Each row sets just the items its group looks at. Groups 2 and 9 need a second item switched on
// as well, 1313 and 332: without it they stay quiet even with a source chosen.
const std::vector<GroupRow>& groupRows()
{
    // The paper bits tell where the source came from. Group 1 gives 0x0A with the source in item
    // 265 itself, but 0x0E when 265 is 258 and the source is read from item 13. Group 2 gives 0x12
    // and group 3 gives 0x22. A group that stays quiet leaves the bits at 0.
    static const std::vector<GroupRow> rows = {
        {"Group1PaperTooLargeForTheSource", "0402", 2, nullptr, true, {7, 262, 8, 265, 13}, 0x0A},
        {"Group1PaperFitsTheSource", "0402", 1, nullptr, false, {7, 262, 8, 265, 13}, 0},
        {"Group1SourceWithoutLimitsIsNotFired", "0402", 3, nullptr, false, {7, 262, 8, 265, 13}, 0},
        {"Group1SourceFromItem13WhenItem265Is258", "0402", 258, [](RuleModel& m) { m.set(13, 2); }, true,
         {7, 262, 8, 265, 13}, 0x0E},
        {"Group2SourceOfItem389", "0802", 1, [](RuleModel& m) { m.set(389, 2), m.set(1313, 1); }, true, {7, 262, 8, 389}, 0x12},
        {"Group2NotWhenItem1313IsZero", "0802", 1, [](RuleModel& m) { m.set(389, 2); }, false, {7, 262, 8, 389}, 0},
        {"Group3BinOfItem266", "0C02", 1, [](RuleModel& m) { m.set(266, 5); }, true, {7, 262, 8, 266}, 0x22},
        {"Group4CustomPaperAboveItsLimits", "1002", 1, custom(3500, 1000), true, {7}, 0},
        {"Group4CustomPaperWithinItsLimits", "1002", 1, custom(2500, 1000), false, {7}, 0},
        {"Group4IgnoresAPaperThatIsNotCustom", "1002", 1, nullptr, false, {7}, 0},
        {"Group5PaperOfItem410InTray4", "1402", 1, [](RuleModel& m) { m.set(410, 9), m.set(407, 4), m.set(409, 4); }, true,
         {7, 410}, 0x540},
        {"Group6PaperOfItem411InTray264", "1802", 1, [](RuleModel& m) { m.set(411, 9), m.set(408, 264); }, true,
         {7, 411}, 0x280},
        {"Group7PaperOfItem411InTheBin", "1C02", 1, [](RuleModel& m) { m.set(411, 9), m.set(266, 5); }, true,
         {7, 411, 266}, 0xA0},
        {"Group8PaperOfItem410InTheBin", "2002", 1, [](RuleModel& m) { m.set(410, 9), m.set(266, 5); }, true,
         {7, 410, 266}, 0x60},
        {"Group9SourceOfItem333", "2402", 1, [](RuleModel& m) { m.set(333, 2), m.set(332, 1); }, true,
         {7, 262, 8, 333}, 0x802},
        {"Group9NotWhenItem332IsZero", "2402", 1, [](RuleModel& m) { m.set(333, 2); }, false, {7, 262, 8, 333}, 0},
        {"Group10HasNoTest", "2802", 1, nullptr, true, {7}, 0},
    };
    return rows;
}

// Copies of what the check reported, so that the engine's own lists can be released before
// anything is compared.
struct Outcome {
    uint16_t status = 0;
    WORD kind = 0;
    Ids fired7, fired8, related, changed;
    WORD paperBits = 0;
    // Keeps "no list was handed out" apart from "the list was empty", which the vector of ids
    // alone cannot show.
    bool changedHandedOut = false;
};

// Proposes a new value for item 265 and gathers the whole report. A negative newValue passes a
// null value pointer, which makes the check use the stored setting. With askChanged false the
// engine gets no place to put the changed-id list.
Outcome check(RuleModel& m, WORD mode, int newValue, WORD lookupFlag = 0, bool askChanged = true)
{
    Outcome out;
    ConflictList* list = rule_NewConflictList();
    // Must start as null: the test for a handed-out list below relies on it when the engine leaves
    // the pointer alone.
    WORD* changed = nullptr;
    // For -1 this wraps to 0xFFFF, but the null pointer is then passed instead and the number is
    // not used.
    const WORD value = static_cast<WORD>(newValue);
    out.status = rule_CheckItemChange(mode, rulePrinter(), &m.context, m.devmode.data(), m.printerData.data(), nullptr,
                                      265, DDM_TYPE_WORD, newValue < 0 ? nullptr : &value, list,
                                      askChanged ? &changed : nullptr, lookupFlag);
    out.kind = list->kind;
    // The ids have to be copied here, since the arrays go away with the list at the end of the
    // function.
    out.fired7 = ruleIds(list->fired7, list->fired7Count);
    out.fired8 = ruleIds(list->fired8, list->fired8Count);
    out.related = ruleIds(list->related, list->relatedCount);
    out.paperBits = list->paperBits;
    out.changedHandedOut = changed != nullptr;
    out.changed = zeroEnded(changed);
    // A changed-id list belongs to the caller and is a block of its own, so freeing the conflict
    // list does not cover it.
    GlobalFree(changed);
    rule_FreeConflictList(list);
    return out;
}

// Compiles each row into its own model, prepares the settings, checks once with the changed-id
// list and once without, and compares the reports.
TEST(ConstraintEngineTest, OneRuleModelsReportKindRulesIdsAndPaperBits)
{
    ASSERT_TRUE(DddModels::get().ok());
    int n = 0;
    for (const RuleRow& row : ruleRows()) {
        if (row.rules == nullptr)
            continue;
        SCOPED_TRACE(row.name);
        // The counter gives every model a file name of its own: rule0.ddd, rule1.ddd and so on.
        const std::string name = "rule" + std::to_string(n++) + ".ddd";
        RuleModel m(name, ruleModelText(name, "", row.optionLists, row.rules));
        // An ASSERT ends the whole test here and not just this row, so the rows after it would not
        // run.
        ASSERT_TRUE(m.ok());
        // This has to come before the row's setup. The other way round, the custom paper's 262
        // would be overwritten with 9.
        base(m);
        if (row.setup)
            row.setup(m);
        const Outcome out = check(m, row.mode, row.newValue);
        EXPECT_EQ(out.status, 0);
        EXPECT_EQ(out.kind, row.kind);
        EXPECT_EQ(out.fired7, row.fired7);
        EXPECT_EQ(out.fired8, row.fired8);
        EXPECT_EQ(out.related, row.related);
        EXPECT_EQ(out.paperBits, row.paperBits);
        EXPECT_EQ(out.changed, row.changed);
        // Having a list does not depend on a rule firing: Kind8QuietWhenTheStoredValueHolds gets
        // {265} with kind 0, while RuleWithoutConditionsFiresWithoutIds fires and gets none.
        EXPECT_EQ(out.changedHandedOut, !row.changed.empty());
        // The changed-id list is optional: without it the same rules fire with the same kind.
        const Outcome bare = check(m, row.mode, row.newValue, 0, false);
        // This check runs on the settings the first one left behind, so a first check that altered
        // them enough to change which rules fire would show here too.
        EXPECT_EQ(bare.status, 0);
        EXPECT_EQ(bare.kind, row.kind);
        EXPECT_EQ(bare.fired7, row.fired7);
        EXPECT_EQ(bare.fired8, row.fired8);
    }
}

// With the condition held in every row, the result turns on the group's own test. Quiet rows still
// have to report the related ids.
TEST(ConstraintEngineTest, ActionGroupsRunTheirPaperTestAndAddTheirIds)
{
    ASSERT_TRUE(DddModels::get().ok());
    int n = 0;
    for (const GroupRow& row : groupRows()) {
        SCOPED_TRACE(row.name);
        const std::string name = "group" + std::to_string(n++) + ".ddd";
        RuleModel m(name, ruleModelText(name, "", "rules7 [1]", groupRule(row.flags)));
        ASSERT_TRUE(m.ok());
        base(m);
        if (row.setup)
            row.setup(m);
        // Mode 0 runs rules with no mode flag set, which is the case for all the flags in this
        // table.
        const Outcome out = check(m, 0, row.newValue);
        EXPECT_EQ(out.status, 0);
        EXPECT_EQ(out.kind, row.fires ? 2 : 0);
        EXPECT_EQ(out.fired7, row.fires ? Ids{1} : Ids{});
        EXPECT_EQ(out.related, row.related);
        EXPECT_EQ(out.paperBits, row.paperBits);
        EXPECT_EQ(out.changed, Ids({7, 265})); // the held group's ids, fired or not
    }
}

// Uses the forced values of a rule, its entries, instead of its conflict report, first through the
// option record of item 265 and then through a list of rule ordinals.
TEST(ConstraintEngineTest, ForcedValuesResolveTheModelDefaults)
{
    ASSERT_TRUE(DddModels::get().ok());
    const std::string rules =
        "record 7 701 { trigger (0 0 265 value 3 none) flags 2 text \"\" conditions [(0 1 7 value 2 1 3)] "
        "entries [(0 1 11 value 2 7) (0 1 12 value 2 0x8000) (0 1 13 value 2 0x8001) (0 1 11 value 2 8)] }";
    RuleModel m("forced.ddd", ruleModelText("forced.ddd", "", "rules7 [1]", rules));
    ASSERT_TRUE(m.ok());
    // Item 12 starts at 3 and item 11 at 2, so the 4 and the 8 expected below can only come from
    // the forcing.
    base(m);
    const WORD value = 1;
    const RuleItem item = {265, DDM_TYPE_WORD, &value};
    int kind = 0;
    void* option = nullptr;
    // Looks up option 1 of item 265, whose rules7 list names the rule. rule_ApplyItemRules takes
    // this record and not the option's number.
    ASSERT_EQ(ddd_GetItemRecord(TRUE, ddm_Pair(&m.context), 265, &value, &kind, &option), kDddOk);
    auto* record = static_cast<DddRecord*>(option);
    // The room for ids is supplied by the caller and handed over through a pointer to a pointer,
    // with a count that starts at 0.
    WORD room[kRuleForcedRoom];
    WORD* forced = room;
    WORD count = 0;
    const RuleSettings settings = m.settings();
    // The first argument, 2, is the forcing pass. It writes into the model's settings and adds the
    // written ids to the forced list.
    EXPECT_EQ(rule_ApplyItemRules(2, 0, 0, rulePrinter(), &settings, &item, nullptr, record, {&forced, &count},
                                  {nullptr, nullptr}),
              0);
    EXPECT_EQ(m.get(12), 4); // 0x8000: the default of item 12
    EXPECT_EQ(m.get(13), 9); // 0x8001: the default of item 8
    EXPECT_EQ(m.get(11), 8); // the later value of the same id wins (flags are not 3)
    // Four entries, but three ids: item 11 was written twice, first 7 and then 8, and is listed
    // once.
    EXPECT_EQ(ruleIds(forced, count), (Ids{11, 12, 13}));
    // Without a forced-id list the forcing pass is refused.
    EXPECT_EQ(rule_ApplyItemRules(2, 0, 0, rulePrinter(), &settings, &item, nullptr, record, {nullptr, nullptr},
                                  {nullptr, nullptr}),
              1);
    // The lookup above handed the record out to the test, so it is released here.
    ddd_FreeRecord(&record, -1);

    // Rule list by ordinal: 4 when values were written, 3 for a rule without forced values.
    WORD again[kRuleForcedRoom];
    // A separate list with its own zero count, so that the ids from the first part do not carry
    // over.
    WORD* list = again;
    WORD listCount = 0;
    const WORD ordinal = 1;
    // Clears the 8 left by the first part; otherwise the check for 8 below would pass without this
    // call writing anything.
    m.set(11, 0);
    EXPECT_EQ(rule_EvaluateRuleList(1, &settings, {&list, &listCount}, 1, &ordinal), kRuleWrote);
    EXPECT_EQ(m.get(11), 8);
    // No ordinals means there is nothing to run, which is reported as nothing written and not as
    // an error.
    EXPECT_EQ(rule_EvaluateRuleList(1, &settings, {&list, &listCount}, 0, nullptr), kRuleNothingWritten);
    const WORD missing = 9;
    // Ordinal 9 has no rule in this one-rule model, and that is an error, 1.
    EXPECT_EQ(rule_EvaluateRuleList(1, &settings, {&list, &listCount}, 1, &missing), 1);
}

// The two entries give item 11 the values 7 and 8. After the first, 11 is in the forced list, so
// the second is passed over and 7 stays. With flags 2, as in the test before, the later value
// wins.
TEST(ConstraintEngineTest, FlagsWord3PassesOverIdsAlreadyForced)
{
    ASSERT_TRUE(DddModels::get().ok());
    const std::string rules = "record 7 701 { trigger (0 0 265 value 3 none) flags 3 text \"\" conditions [] "
                              "entries [(0 1 11 value 2 7) (0 1 11 value 2 8)] }";
    RuleModel m("forced3.ddd", ruleModelText("forced3.ddd", "", "rules7 [1]", rules));
    ASSERT_TRUE(m.ok());
    const RuleSettings settings = m.settings();
    WORD room[kRuleForcedRoom];
    WORD* list = room;
    WORD count = 0;
    const WORD ordinal = 1;
    // The rule has no conditions, so its entries apply at once.
    EXPECT_EQ(rule_EvaluateRuleList(1, &settings, {&list, &count}, 1, &ordinal), kRuleWrote);
    EXPECT_EQ(m.get(11), 7);
}

// Two rules in a chain: the first ties item 265 to item 7, the second gives item 7 a conflict of
// its own with item 12. Mode 1 checks the items of a held group by themselves and drops the group
// if one of them conflicts; mode 0 does not.
TEST(ConstraintEngineTest, Mode1DropsAGroupWhoseItemsConflictOnTheirOwn)
{
    ASSERT_TRUE(DddModels::get().ok());
    // Rule 1 (option 1 of item 265): item 7 is 1. Rule 2 (item 7's own record): kind 1 when item 12 is 3.
    const std::string rules =
        "record 4 7 { name \"Orientation\" default 1 options [1520] rules7 [2] }\n"
        "record 14 1520 { name \"portrait\" value value 2 1 }\n"
        "record 7 701 { trigger (0 0 265 value 3 none) flags 2 text \"\" conditions [(0 1 7 value 2 1 3)] entries [] }\n"
        "record 7 702 { trigger (0 0 7 value 2 none) flags 1 text \"\" conditions [(0 1 12 value 2 3 3)] entries [] }\n";
    RuleModel m("recheck.ddd", ruleModelText("recheck.ddd", "", "rules7 [1]", rules));
    ASSERT_TRUE(m.ok());
    base(m); // item 12 is 3: item 7 conflicts by itself
    // Item 7 is 1, so rule 1 holds. Item 12 is 3, so rule 2 fires for item 7, and the group is
    // dropped along with its changed ids.
    Outcome out = check(m, 1, 1);
    EXPECT_EQ(out.kind, 0);
    EXPECT_EQ(out.fired7, Ids{});
    EXPECT_EQ(out.changed, Ids{});
    // The same settings in mode 0: rule 1 is reported although item 7 has a conflict of its own.
    out = check(m, 0, 1);
    EXPECT_EQ(out.kind, 2);
    EXPECT_EQ(out.fired7, Ids{1});
    // With item 12 no longer 3, rule 2 stays quiet and mode 1 keeps the group. This shows that the
    // drop above came from rule 2.
    m.set(12, 0);
    out = check(m, 1, 1);
    EXPECT_EQ(out.kind, 2);
    EXPECT_EQ(out.changed, (Ids{7, 265}));
}

// All the runs share one conflict list, so their order matters: what one run leaves in the list is
// input to the next.
TEST(ConstraintEngineTest, InterestIdsLimitWhichItemsRunTheirRules)
{
    ASSERT_TRUE(DddModels::get().ok());
    const std::string rules = "record 7 701 { trigger (0 0 265 value 3 none) flags 2 text \"\" "
                              "conditions [(0 1 7 value 2 1 3)] entries [] }";
    RuleModel m("interest.ddd", ruleModelText("interest.ddd", "", "rules7 [1]", rules));
    ASSERT_TRUE(m.ok());
    base(m);
    const WORD value = 1;
    ConflictList* list = rule_NewConflictList();
    // The interest list is a zero-ended array of item ids, and the lambda varies nothing else.
    auto run = [&](const WORD* interest) {
        return rule_CheckItemChange(0, rulePrinter(), &m.context, m.devmode.data(), m.printerData.data(), interest, 265,
                                    DDM_TYPE_WORD, &value, list, nullptr, 0);
    };
    const WORD other[] = {11, 0};
    // A marker value. No rule in this model has kind 4, so finding it afterwards shows that the
    // check left the list untouched.
    list->kind = 4;
    ASSERT_EQ(run(other), 0);
    EXPECT_EQ(list->kind, 4); // not interested: the caller's list comes back
    const WORD itself[] = {11, 265, 0};
    // Item 265 is in the list, although not first, so its rules run and replace the marker.
    ASSERT_EQ(run(itself), 0);
    EXPECT_EQ(list->kind, 2);
    // The previous check's related ids (7) count too.
    const WORD related[] = {7, 0};
    // Item 265 is not named here. Item 7 is accepted because the run before left it among the
    // related ids, so this step depends on the one above.
    ASSERT_EQ(run(related), 0);
    EXPECT_EQ(list->kind, 2);
    const WORD empty[] = {0};
    // Reset, since the run before also ended with 2 and a check that did nothing would look the
    // same.
    list->kind = 0;
    // A list holding nothing but its terminator sets no limit: the rules of item 265 run.
    ASSERT_EQ(run(empty), 0);
    EXPECT_EQ(list->kind, 2);
    rule_FreeConflictList(list);
}

}  // namespace
