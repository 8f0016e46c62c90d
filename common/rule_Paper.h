// Paper tests of the constraint engine (does the paper fit the input source, the custom-size
// limits, the size class of an option), the fixed checks of single items that run before the
// rule lists, the paper-size and scaling rule of the user interface and the recomputation of
// item 266 after forced values were written.
#pragma once
#include <cstdint>

#include "WinTypes.h"
#include "ddd_Query.h"
#include "rule_Engine.h"

// What the paper tests read; each value is the new value when the item under test is that item.
struct PaperContext {
    WORD paper;   // item 262, or item 8 when 262 holds 267
    WORD source;  // item 265, or item 13 (see rule_ReadPaperContext)
    WORD item389;
    DWORD item1313;
    WORD item333;
    WORD item332;
    WORD item266;
    WORD item410;
    WORD item411;
    WORD bits; // presence bits, as paper bits
};

constexpr WORD kRulePaperUserSize = 256;
constexpr WORD kRulePaperFromItem8 = 267;

// 0, or 1 when a read failed (the context is unusable).
uint16_t rule_ReadPaperContext(const RuleSettings* settings, const RuleItem* item, PaperContext* paper);
// 1 found, 0 not.
int rule_GetPaperDimensions(const RuleSettings* settings, WORD code, LONG* width, LONG* height);
// 0 found, 7 the record sets no limits (it does not list item 262), 1 failure.
uint16_t rule_GetSourceLimits(DddPairRef pair, int kind, WORD id, LONG* minWidth, LONG* minHeight, LONG* maxWidth,
                              LONG* maxHeight);
// Tests of fired rules: 1 fired, 0 not, 2 failure. bits: the list's paper bits.
uint16_t rule_CheckGroupPaper(WORD mode, const RuleSettings* settings, const RuleItem* item, const DddRecord* rule,
                              WORD* bits);
uint16_t rule_CheckCustomPaperLimits(WORD mode, const RuleSettings* settings, const RuleItem* item,
                                     const DddRecord* rule, WORD* bits);
// Tests of conditions: 9 true, 10 false, 1 failure; bits: the bits the condition holds with.
uint16_t rule_CheckSourcePaper(WORD mode, const RuleSettings* settings, const RuleItem* item,
                               const DddCondition* condition, WORD* bits);
uint16_t rule_PaperOutsideClass(WORD mode, const RuleSettings* settings, const RuleItem* item, WORD classId,
                                WORD* bits);
// The mode filter of the rules: true when a rule of these flags is skipped in the mode.
[[nodiscard]] bool rule_SkippedInMode(WORD mode, WORD flags);

int rule_IsJobMonitorEnabled(DdmContext* context);
// 0 done, 6 no special check for the item, 1 failure, 2 out of memory.
uint16_t rule_CheckSpecialItem(HANDLE printer, const RuleSettings* settings, const RuleItem* item,
                               const ConflictList* saved, ConflictList* list, RuleIdList changed);
// 0, or 1 when a record, dimension or pair is missing.
uint16_t rule_GetPrintableSize(const RuleSettings* settings, WORD code, LONG* width, LONG* height);
// 0, 13 or 14 (with a GlobalAlloc zero-terminated list of ids to reset in *ids), 1 failure.
uint16_t rule_CheckPaperSizeRule(const RuleSettings* settings, const RuleItem* item, WORD** ids);
// 1 success, 0 failure; out: item 266 and the value it takes.
int rule_RecomputeItem266(DdmContext* context, BYTE* devmode, BYTE* printerData, RuleItem* out, WORD* value);
