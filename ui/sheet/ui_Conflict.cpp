/*
 * Carries a proposed item value from the rule check into the settings buffers.
 * ui_ResolveValueConflicts drops a value equal to the stored one and passes the rest to
 * ui_CheckConstraintConflicts. There the item's row in kCodes picks the checks, the rule engine
 * answers, and runMessage puts a due question to the user. Only the go-on answer reaches write,
 * which stores the value first and then what the rules and relations force. One UiIdList gathers
 * the changed ids on the way, and handOut turns it into the caller's block.
 * ui_ShowFieldRangeMessage shares the range record and the messages but has no write step.
 */
#include "ui_Conflict.h"

#include <algorithm>
#include <cstring>

#include "DMA_ItemTable.h"
#include "Memory.h"
#include "ctl_EditParams.h"
#include "rule_Engine.h"
#include "rule_Messages.h"
#include "ui_ControlState.h"
#include "ui_PageData.h"
#include "ui_Services.h"
#include "ui_SettingsCheck.h"
#include "ui_SheetContext.h"
#include "ui_UiContext.h"

namespace {

constexpr WORD kUseFirstCode = 2;
constexpr WORD kDefaultCode = 4;
constexpr SHORT kEditKind = 4;
constexpr WORD kNoticeKind = 9;

// {item, code without a value (or always with flag 2), flag 2 or the code with a value}.
struct CodeRow {
    WORD id;
    WORD code;
    WORD flags;
};
// The search stops at id 0, so the closing row must stay last. The codes are sums of bits, of
// which this code reads three: 12 = 8 + 4 asks for the range record, 36 = 32 + 4 for the relations
// check, 132 = 128 + 4 for the recomputing of linked items.
constexpr CodeRow kCodes[] = {
    {11, 12, kUseFirstCode},    {12, 12, kUseFirstCode},    {1814, 12, kUseFirstCode},  {1801, 12, kUseFirstCode},
    {1802, 12, kUseFirstCode},  {1812, 12, kUseFirstCode},  {8210, 12, kUseFirstCode},  {323, 12, kUseFirstCode},
    {451, 8, kUseFirstCode},    {452, 8, kUseFirstCode},    {268, 8, kUseFirstCode},    {269, 8, kUseFirstCode},
    {460, 8, kUseFirstCode},    {461, 8, kUseFirstCode},    {274, 8, kUseFirstCode},    {275, 8, kUseFirstCode},
    {276, 8, kUseFirstCode},    {277, 8, kUseFirstCode},    {278, 8, kUseFirstCode},    {279, 8, kUseFirstCode},
    {280, 8, kUseFirstCode},    {281, 8, kUseFirstCode},    {282, 8, kUseFirstCode},    {283, 8, kUseFirstCode},
    {284, 8, kUseFirstCode},    {285, 8, kUseFirstCode},    {324, 8, kUseFirstCode},    {401, 8, kUseFirstCode},
    {392, 8, kUseFirstCode},    {395, 8, kUseFirstCode},    {398, 8, kUseFirstCode},    {393, 8, kUseFirstCode},
    {402, 8, kUseFirstCode},    {396, 8, kUseFirstCode},    {399, 8, kUseFirstCode},    {403, 8, kUseFirstCode},
    {394, 8, kUseFirstCode},    {397, 8, kUseFirstCode},    {400, 8, kUseFirstCode},    {263, 8, kUseFirstCode},
    {306, 8, kUseFirstCode},    {359, 8, kUseFirstCode},    {385, 8, kUseFirstCode},    {311, 8, kUseFirstCode},
    {309, 8, kUseFirstCode},    {310, 8, kUseFirstCode},    {1863, 8, kUseFirstCode},   {1864, 8, kUseFirstCode},
    {1856, 8, kUseFirstCode},   {0x9001, 16, kUseFirstCode}, {272, 16, kUseFirstCode},  {296, 36, 68},
    {321, 100, kUseFirstCode},  {8, 100, kUseFirstCode},    {262, 68, kUseFirstCode},   {295, 1, 132},
    {7, 1, 132},                {1333, 36, kUseFirstCode},  {0, 0, 0},
};

// The first edit field of the active top page that shows the item: its number format and unit
// flags into the range record; flag 4 when no field shows it.
void fillRangeRecord(HWND window, int mode, WORD id, RuleRangeRecord* range)
{
    SheetContext* sheet = ui_GetSheetContext(window);
    range->unitSetting = sheet != nullptr ? static_cast<DWORD>(sheet->unit) : 0;
    // Set before the early return and the loop, so it also stands when there is no sheet, no
    // control table or no matching field.
    range->flags = kRuleRangeFixed;
    const ControlRecord* table = nullptr;
    LONG count = 0;
    if (sheet == nullptr || !ui_GetPageControls(window, static_cast<LONG>(sheet->activeTopPage), &table, &count))
        return;
    for (LONG i = 0; i < count; ++i) {
        const ControlRecord& row = table[i];
        if (row.kind != kEditKind)
            continue;
        LONG index = 0;
        // A control's change counts a field only while the item is its active one. Restoring
        // defaults has no such control behind it, so there any bound item will do.
        const bool shows = mode == kUiConflictFromControl ? ui_GetControlActiveItemId(window, &row) == id
                                                          : ui_FindControlItemIndex(&row, id, &index) != 0;
        if (!shows)
            continue;
        // A field was found, so the fixed flag goes. A field without edit parameters leaves the
        // flags at 0 and the decimals as the caller initialised them.
        range->flags = 0;
        if (const EditParams* params = ctl_GetEditParams(&row, row.args)) {
            if (params->numberFormat != nullptr) {
                range->decimals = params->numberFormat->fractionDigits;
                if (params->numberFormat->unitConversion != 0)
                    range->flags |= kRuleRangeDisplayUnits;
            }
            if ((params->flags & kEditSheetUnit) != 0)
                range->flags |= kRuleRangeMmToInch;
        }
        return;
    }
}

// The proposals of the relations as the engine's records: a text's record points at its pointer.
WORD forceRelations(const RuleSettings* settings, const RuleRelations& relations, UiIdList* changed)
{
    if (relations.count == 0 || relations.proposals == nullptr)
        return kRuleNothingWritten;
    RuleItem records[8];
    // The records array holds 8, so proposals after the eighth are not handed on.
    const WORD count = std::min<WORD>(relations.count, 8);
    for (WORD i = 0; i < count; ++i) {
        const RuleProposal& p = relations.proposals[i];
        // The record of a text holds the address of p.value, which lies inside the relations. They
        // must therefore outlive the call below; ui_CheckConstraintConflicts frees them only after
        // write has returned.
        records[i] = RuleItem{p.id, p.type, p.type == DDM_TYPE_STRING ? static_cast<const void*>(&p.value) : p.value};
    }
    return rule_ApplyForcedValues(settings, RuleIdList{&changed->ids, &changed->count}, count, records);
}

// The message of a due answer: its answer (9 writes).
WORD runMessage(HWND window, const RuleSettings* settings, const RuleItem* item, WORD kind,
                const RuleRangeRecord* range, const RuleRelations& relations, const ConflictList* list)
{
    switch (kind) {
    case kRuleMessageAction:
        return rule_HandleConflictAction(window, settings, item, relations.before, relations.after, range, 0, list);
    case kRuleMessageRange: {
        DWORD switches[2] = {0, 0};
        if (!ui_GetUnitOptions(ui_GetSheetContext(window), switches))
            return kRuleResultFailed;
        const RuleUnitOptions units{switches[0], switches[1]};
        rule_ShowConflictMessage(window, settings, range->divisor, range->integerOnly, item->id,
                                 range->text[0] != 0 ? range->text : nullptr, range->valueType, range->minimum,
                                 range->maximum, &units);
        // A range message offers no way to go on: the settled answer keeps the value from being
        // written.
        return kRuleResultSettled;
    }
    case kRuleMessageStamps:
        return rule_ShowStampWarning(window);
    case kRuleMessageActionFollowUp: {
        const WORD answer =
            rule_HandleConflictAction(window, settings, item, relations.before, relations.after, range, 0, list);
        // The follow-up runs only when the user's answer was to go on, and its own answer then
        // decides about the write.
        return answer == kRuleResultGoOn ? rule_RunFollowUpAction(window, settings, item) : answer;
    }
    default:
        return kRuleResultSettled;
    }
}

// The value, the values the fired rules force and the relations' proposals: 4, 3 when nothing
// was written, 1 on an error (what was stored stays).
int write(const RuleSettings* settings, const RuleItem* item, const ConflictList* list,
          const RuleRelations& relations, UiIdList* changed)
{
    int answer = kUiConflictNothing;
    // The value goes in before any rule is evaluated, so that the rules and relations below work
    // on settings that already hold it. A null value means the stored one is being tested, and
    // nothing is stored here.
    if (item->value != nullptr) {
        if (rule_StoreRuleValue(settings, item) != 0 || ui_AddChangedId(changed, item->id) != 0)
            return kUiConflictRefused;
        answer = kUiConflictWritten;
    }
    // Kind 0 means that there are no forced values to apply: 4 if the value was stored, 3 if there
    // was none.
    if (list->kind == 0)
        return answer;
    // Passes the addresses of the list's pointer and count, so the ids the engine adds land in the
    // same list as the item's own id.
    const RuleIdList forced{&changed->ids, &changed->count};
    const uint16_t rules7 = rule_EvaluateRuleList(1, settings, forced, list->fired7Count, list->fired7);
    // An error, 1, is carried along the chain: if the first list fails, the second is not
    // evaluated and the proposals are not applied.
    const uint16_t rules8 = rules7 == 1 ? 1 : rule_EvaluateRuleList(0, settings, forced, list->fired8Count, list->fired8);
    const uint16_t proposals = rules8 == 1 ? 1 : forceRelations(settings, relations, changed);
    if (rules7 == 1 || rules8 == 1 || proposals == 1)
        return kUiConflictRefused;
    return kUiConflictWritten;
}

// The list ended by 0 in an allocation of its own: *out, or false without memory.
bool handOut(UiIdList* changed, WORD** out)
{
    // The closing 0 is counted like an id: with ids 5 and 7 the count becomes 3, and the copy
    // below takes 6 bytes.
    if (ui_AddChangedId(changed, 0) != 0)
        return false;
    // A list that has outgrown its built-in room already sits in a block of its own, which passes
    // to the caller. Pointing ids back at room keeps ui_ReleaseIdList from touching that block
    // afterwards.
    if (changed->ids != changed->room) {
        *out = changed->ids;
        changed->ids = changed->room;
        changed->count = 0;
        return true;
    }
    // The ids still lie in the room inside the caller's local UiIdList, which ends with that
    // function, so they need a copy.
    auto* copy = static_cast<WORD*>(GlobalAlloc(GMEM_FIXED, sizeof(WORD) * changed->count));
    if (copy == nullptr)
        return false;
    std::memcpy(copy, changed->ids, sizeof(WORD) * changed->count);
    *out = copy;
    return true;
}

}  // namespace

WORD ui_GetConflictCode(WORD id, bool withValue)
{
    // Item 296 gives 68 with a value and 36 without; item 11 has flag 2 and gives 12 both times.
    // An item without a row gets 4, which has none of the three bits read here.
    for (const CodeRow* row = kCodes; row->id != 0; ++row)
        if (row->id == id)
            return row->flags == kUseFirstCode || !withValue ? row->code : row->flags;
    return kDefaultCode;
}

int ui_ShowFieldRangeMessage(HWND window, DdmContext* context, BYTE* devmode, BYTE* printerData, WORD id, WORD type,
                             const void* value, LONG minimum, LONG maximum)
{
    if (window == nullptr || devmode == nullptr || printerData == nullptr || value == nullptr)
        return 0;
    const RuleSettings settings{context, devmode, printerData};
    const RuleItem item{id, type, value};
    RuleRangeRecord range{};
    fillRangeRecord(window, kUiConflictFromControl, id, &range);
    WORD messageKind = 0;
    // Any other answer, an error included, returns 0, so 0 does not prove that the value is in
    // range.
    if (rule_CheckFieldRange(&settings, &item, minimum, maximum, &messageKind, &range) != kRuleResultMessageDue)
        return 0;
    const RuleRelations none{};
    runMessage(window, &settings, &item, messageKind, &range, none, nullptr);
    return 1;
}

int ui_CheckConstraintConflicts(HWND window, HANDLE printer, int mode, DdmContext* context, BYTE* devmode,
                                BYTE* printerData, WORD id, WORD type, const void* value, WORD** changed,
                                ConflictList* list)
{
    // Cleared before the arguments are tested, so the caller finds null after a refusal too.
    if (changed != nullptr)
        *changed = nullptr;
    if (window == nullptr || devmode == nullptr || printerData == nullptr || list == nullptr || changed == nullptr ||
        id == 0)
        return kUiConflictRefused;
    const RuleSettings settings{context, devmode, printerData};
    const RuleItem item{id, type, value};
    const WORD code = ui_GetConflictCode(id, value != nullptr);
    RuleRangeRecord range{};
    if ((code & kUiCodeRange) != 0)
        fillRangeRecord(window, mode, id, &range);
    WORD messageKind = 0;
    WORD answer = rule_MapConflictCode(printer, &settings, &item, list, code, &messageKind, &range);
    RuleRelations relations{};
    if (answer == kRuleResultMessageDue) {
        // A nonzero answer of the relations check skips the message and leaves the answer as it
        // was, so nothing is written. Codes without bit 0x20 go straight to the message, with
        // empty relations.
        const bool consistent = (code & kUiCodeRelations) == 0 ||
                                rule_CheckItemRelations(printer, &settings, &item, &relations) == 0;
        if (consistent)
            answer = runMessage(window, &settings, &item, messageKind, &range, relations, list);
    }
    UiIdList ids;
    ui_InitIdList(&ids);
    // An answer other than go-on is passed to the caller as the result.
    int result = answer;
    if (answer == kRuleResultGoOn) {
        result = write(&settings, &item, list, relations, &ids);
        if (result == kUiConflictWritten) {
            // Runs after the write because the linked items depend on what was just stored. If it
            // fails the result is 1, yet the values already written stay.
            if ((code & kUiCodeLinked) != 0 && !ui_RecomputeLinkedItems(&settings, &ids))
                result = kUiConflictRefused;
            if (result == kUiConflictWritten && list->kind == kNoticeKind)
                rule_ShowConflictNotice(window, &settings, 0, list);
        }
    }
    // Not earlier: the records built in forceRelations point into the relations.
    rule_FreeRelations(&relations);
    // A 2 that came from the steps above becomes 1, so that 2 leaves this function only when
    // handOut found no memory. In that case the settings are already changed and *changed is null.
    if (result == kUiConflictNoMemory)
        result = kUiConflictRefused;
    if (result == kUiConflictWritten && !handOut(&ids, changed))
        result = kUiConflictNoMemory;
    ui_ReleaseIdList(&ids);
    return result;
}

int ui_ResolveValueConflicts(HWND window, HANDLE printer, int mode, DdmContext* context, BYTE* devmode,
                             BYTE* printerData, WORD id, WORD type, const void* value, WORD** changed,
                             ConflictList* list)
{
    if (changed != nullptr)
        *changed = nullptr;
    if (value != nullptr) {
        const RuleSettings settings{context, devmode, printerData};
        const RuleItem item{id, type, value};
        const uint16_t same = rule_TestRuleCondition(&settings, &item);
        // Items 263 and 266 go through the check even when their value is the stored one.
        if (same == kRuleTrue && id != 263 && id != 266)
            return kUiConflictNothing;
        // Neither true nor false means that the comparison itself failed.
        if (same != kRuleTrue && same != kRuleFalse)
            return kUiConflictRefused;
    }
    return ui_CheckConstraintConflicts(window, printer, mode, context, devmode, printerData, id, type, value, changed,
                                       list);
}
