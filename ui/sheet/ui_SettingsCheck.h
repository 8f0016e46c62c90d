// The checks that make the current settings consistent before the pages show them: the paper
// (fixed, or reset to the model's default), the rules of whole item ranges applied again, the
// derived items recomputed, and the texts that tell the user what changed.
#pragma once
#include <cstdint>

#include "WinTypes.h"
#include "rule_Conflict.h"
#include "rule_Engine.h"
#include "rule_Text.h"

struct DdmContext;

// The ids a check changed, each once. The engine appends to it with its forced-id room, so the
// inline room is that room. Not to be copied: ids may point at room.
struct UiIdList {
    WORD* ids;
    WORD count;
    WORD room[kRuleForcedRoom];
};
void ui_InitIdList(UiIdList* list);
void ui_ReleaseIdList(UiIdList* list);
// 0 added or present, else rule_AddIdToList's failure.
uint16_t ui_AddChangedId(UiIdList* list, WORD id);

// Rows {first id, last id}, ended by a row with first id 0.
struct UiIdRange {
    WORD first;
    WORD last;
};
extern const UiIdRange kUiPrinterWideRanges[];
extern const UiIdRange kUiDocumentItems[];

// Answers of ui_CheckCurrentSettings.
enum : int {
    kUiCheckFailed = 1,
    kUiCheckNothing = 3,
    kUiCheckWarning = 4,
};
// Answers of ui_BuildPaperSizeWarning.
enum : int {
    kUiPaperWarningFailed = 1,
    kUiPaperWarningMade = 11,
    kUiPaperWarningNone = 12,
};
constexpr DWORD kUiPaperWarningBytes = 1024;

// The paper checked (fixed first with fix), the ranges' rules applied again, item 334 and item
// 266 brought in line; with changed ids *text names them (template messageKind, GlobalAlloc).
// 1 failure, 3 nothing to report, 4 a text was made.
int ui_CheckCurrentSettings(int fix, HMODULE resources, HANDLE printer, DdmContext* context, BYTE* devmode,
                            BYTE* printerData, WORD messageKind, const RuleUnitOptions* units, LPWSTR* text);
// 0 consistent (item 8 listed when it was reset to the model's default), 1 failure.
int ui_CheckPaperSize(int fix, HANDLE printer, const RuleSettings* settings, UiIdList* changed);
// 0 fixed or already valid, 2 the paper's form has no name, 1 another failure.
int sheet_FixPaperSize(HANDLE printer, const RuleSettings* settings);
// Each id of the ranges with its rule lists applied again, then items 267, 320 and 341
// recomputed. 0, or 1 on failure.
int ui_ReapplyRangeRules(HANDLE printer, const RuleSettings* settings, UiIdList* changed, const UiIdRange* ranges);
// Items 267, 320 and 341 derived again from items 7, 295 and 325, 326, 344; each that differs
// from its stored value is written and listed. 1, or 0 when a write fails.
int ui_RecomputeLinkedItems(const RuleSettings* settings, UiIdList* changed);
// Non-zero when item 266 was recomputed and its rules applied.
int ui_ApplyItem266Rules(DdmContext* context, BYTE* devmode, BYTE* printerData);
// The input paper against the output size: 11 with a GlobalAlloc text of kUiPaperWarningBytes,
// 12 nothing to say, 1 failure.
int ui_BuildPaperSizeWarning(HMODULE resources, HANDLE printer, DdmContext* context, BYTE* devmode,
                             BYTE* printerData, const RuleUnitOptions* units, LPWSTR* text);
