// The user-interface side of a conflict: what a proposed value of an item leads to (accept,
// refuse, tell the user, or ask before dependent settings change), the message texts built from
// the item's names and values, the boxes that show them, and the relations proposals of a few
// items. Only the user-interface library carries this.
#pragma once
#include <cstdint>

#include "WinTypes.h"
#include "rule_Conflict.h"
#include "rule_Engine.h"
#include "rule_Text.h"

// Results shared with the page engine.
enum : WORD {
    kRuleResultFailed = 1,
    kRuleResultSettled = 3,
    kRuleResultNotice = 4,
    kRuleResultDeclinedList = 8,
    kRuleResultGoOn = 9,
    kRuleResultCancel = 10,
    kRuleResultMessageDue = 11,
};

// Message kinds of a due message.
enum : WORD {
    kRuleMessageAction = 1,
    kRuleMessageRange = 2,
    kRuleMessageStamps = 3,
    kRuleMessageActionFollowUp = 4,
};

// Flags of the range record.
constexpr WORD kRuleRangeDisplayUnits = 1;
constexpr WORD kRuleRangeMmToInch = 2;
constexpr WORD kRuleRangeFixed = 4;

// The range part of the page engine's message record.
struct RuleRangeRecord {
    WCHAR text[kRuleRangeTextChars];
    LONG minimum;
    DWORD maximum;
    WORD valueType;
    DWORD integerOnly;
    WORD divisor;
    WORD flags;
    DWORD unitSetting;
    LONG decimals;
};

// A dependent change the user may agree to: the item, the value's type and size, the value
// (a GlobalAlloc block with the number, or the text).
struct RuleProposal {
    WORD id;
    WORD type;
    WORD size;
    void* value;
};
#if UINTPTR_MAX > 0xFFFFFFFFu
static_assert(sizeof(RuleProposal) == 16 && offsetof(RuleProposal, value) == 8);
#endif

struct RuleRelations {
    LPWSTR before;
    LPWSTR after;
    WORD count;
    RuleProposal* proposals;
};
// Frees the texts, the proposals' values and the array; the record is zeroed.
void rule_FreeRelations(RuleRelations* relations);

// The value text of an item into out (kRuleValueTextChars characters): the item's name without
// a value, else the value's display text; with withUnits the limits of a paper source follow.
// value: the number's bytes, or for type 6 a pointer to the text pointer. 1 written, 0 not.
int rule_FormatItemValueText(int withUnits, HMODULE resources, const RuleSettings* settings, LPWSTR out, WORD id,
                             const void* value, const RuleUnitOptions* units);

// Lines of template 706 with the stored values of the ids (zero-terminated when count is 0),
// each id once, at most 20; GlobalAlloc text or null when no line was made or on failure.
LPWSTR rule_BuildValueLines(HMODULE resources, const RuleSettings* settings, const WORD* ids, WORD count,
                            const RuleUnitOptions* units);
// The text of template id with the stored values of the listed ids as its one insert. 1 built.
int rule_BuildItemText(LPWSTR* out, HMODULE resources, const RuleSettings* settings, const WORD* ids, WORD count,
                       UINT templateId, const RuleUnitOptions* units);

// The settings in conflict (the conditions of the fired kind-7 rules and the paper bits) and the
// changes the fired rules force, as lines of template 706; null when there is none.
LPWSTR rule_BuildConflictingText(HMODULE resources, const RuleSettings* settings, const RuleItem* item,
                                 const ConflictList* list, const RuleUnitOptions* units);
// The same settings as a phrase a sentence holds: each as template 2031 ("Name on each job is
// Off"), joined by string 2032; null when there is none.
LPWSTR rule_BuildConflictingPhrase(HMODULE resources, const RuleSettings* settings, const RuleItem* item,
                                   const ConflictList* list, const RuleUnitOptions* units);
// The own text of the first fired kind-7 rule that has one (a new GlobalAlloc text), or null.
LPWSTR rule_FiredRuleText(const RuleSettings* settings, const ConflictList* list);
LPWSTR rule_BuildChangesText(HMODULE resources, const RuleSettings* settings, const ConflictList* list,
                             int kind9Only, const RuleUnitOptions* units);

// Selector 0-3 (templates 716, 715, 714, 713); 16 and 17 as 0 and 1.
int rule_BuildConflictMessage(LPWSTR* out, WORD selector, HMODULE resources, const RuleSettings* settings,
                              const RuleItem* item, LPCWSTR itemName, LPCWSTR valueText, const WORD* ids,
                              const RuleUnitOptions* units);

WORD rule_MapConflictCode(HANDLE printer, const RuleSettings* settings, const RuleItem* item,
                          const ConflictList* list, WORD code, WORD* messageKind, RuleRangeRecord* range);
WORD rule_HandleConflictAction(HWND window, const RuleSettings* settings, const RuleItem* item,
                               LPCWSTR conflictText, LPCWSTR changesText, const RuleRangeRecord* range, DWORD unused,
                               const ConflictList* list);
WORD rule_RunFollowUpAction(HWND window, const RuleSettings* settings, const RuleItem* item);
WORD rule_ShowConflictNotice(HWND window, const RuleSettings* settings, DWORD unused, const ConflictList* list);
WORD rule_HandleConflicts(HWND window, DdmContext* context, BYTE* devmode, BYTE* printerData, const WORD* ids,
                          WORD count);
// The range check of the change path against the range a field holds the item to (its fixed
// range where the item has one): kRuleResultGoOn inside, else the range message due.
WORD rule_CheckFieldRange(const RuleSettings* settings, const RuleItem* item, LONG minimum, LONG maximum,
                          WORD* messageKind, RuleRangeRecord* range);
WORD rule_ShowConflictMessage(HWND window, const RuleSettings* settings, WORD divisor, DWORD integerOnly, WORD id,
                              LPCWSTR rangeText, WORD valueType, LONG minimum, DWORD maximum,
                              const RuleUnitOptions* units);
// The warning of string 427 (no room for another stamp): 10.
WORD rule_ShowStampWarning(HWND window);
// 0 (with or without proposals), 1 failure, 2 out of memory.
WORD rule_CheckItemRelations(HANDLE printer, const RuleSettings* settings, const RuleItem* item,
                             RuleRelations* relations);
