// The constraint engine: a changed setting checked against the kind-7 (forbidding) and kind-8
// (requiring) rules of the model file, and the forced values those rules write. Pure logic on
// the driver-data model: items are read and written only through ddm_GetValue/ddm_SetValue,
// records only through the model-file queries. Statuses are 16-bit: 0 done, 1 missing argument
// or model-file failure, 2 out of memory, unless a function says otherwise.
#pragma once
#include <cstdint>

#include "WinTypes.h"
#include "ddd_Record.h"
#include "rule_Conflict.h"

struct DdmContext;

// Every read and write goes through this triple.
struct RuleSettings {
    DdmContext* context;
    BYTE* devmode;
    BYTE* printerData;
};

// An item under test, or a forced value: for type 6 the value points at the text pointer.
struct RuleItem {
    WORD id;
    WORD type;
    const void* value; // null: the stored value
};

// Results of rule_CompareValue (and of the condition tests of the paper rules).
enum : WORD {
    kRuleTrue = 9,
    kRuleFalse = 10,
    kRuleBadOperator = 11,
    kRuleMissingValue = 6,
    kRuleTypesDiffer = 7,
    kRuleNotComparable = 8,
};

// Answers of the forcing routines.
constexpr WORD kRuleWrote = 4;
constexpr WORD kRuleNothingWritten = 3;

// Flags of a rule record.
constexpr WORD kRuleKindMask = 0x00FF;
constexpr WORD kRuleNotInMode2 = 0x0100;
constexpr WORD kRuleNotInMode1 = 0x0200;
constexpr WORD kRuleGroupMask = 0x3C00;
constexpr WORD kRuleOnlyMode3 = 0x4000;
[[nodiscard]] constexpr WORD rule_ActionGroup(WORD flags) { return static_cast<WORD>((flags & kRuleGroupMask) >> 10); }

uint16_t rule_CheckItemChange(WORD mode, HANDLE printer, DdmContext* context, BYTE* devmode, BYTE* printerData,
                              const WORD* interestIds, WORD id, WORD type, const void* newValue, ConflictList* list,
                              WORD** changedIds, WORD lookupFlag);

// Lists of forced and changed ids the caller keeps: a pointer to its inline room and a count.
struct RuleIdList {
    WORD** list;
    WORD* count;
};

uint16_t rule_ApplyItemRules(WORD mode, WORD collect, WORD selector, HANDLE printer, const RuleSettings* settings,
                             const RuleItem* item, ConflictList* list, const DddRecord* record, RuleIdList forced,
                             RuleIdList changed);
uint16_t rule_EvaluateRuleList(int kind7, const RuleSettings* settings, RuleIdList forced, WORD number,
                               const WORD* ruleIds);
uint16_t rule_ApplyForcedValues(const RuleSettings* settings, RuleIdList forced, WORD number,
                                const RuleItem* records);
uint16_t rule_StoreRuleValue(const RuleSettings* settings, const RuleItem* record);
uint16_t rule_TestRuleCondition(const RuleSettings* settings, const RuleItem* record);
// Values point at their data (for type 6 at the text).
uint16_t rule_CompareValue(BYTE op, WORD descriptorType, const void* descriptorValue, WORD itemType,
                           const void* itemValue);
// rule_CheckItemChange in mode 0 on the stored value of each id: 1 as soon as one ends with
// kind 1, 2 when a check fails, 0 otherwise.
uint16_t rule_RecheckIds(HANDLE printer, const RuleSettings* settings, const WORD* ids, WORD count);
// Writes the forced values of a fired rule: 4, 3 without forced values, 1 failure.
uint16_t rule_ForceRuleValues(const RuleSettings* settings, const DddRecord* rule, RuleIdList forced);
