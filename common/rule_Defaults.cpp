/*
 * Walks the items of the option groups in order and checks each current value against the rules,
 * stopping at the first conflict the caller can still resolve. The caller changes the returned ids
 * and calls again, so progress lives in its failed table and last conflict id. An item that
 * conflicts in two successive calls is recorded and passed over from then on, which keeps the
 * repetition from going on forever over it.
 */
#include "rule_Defaults.h"

#include "Format.h"
#include "Loader.h"
#include "Memory.h"
#include "User.h"
#include "ddm_Defaults.h"
#include "ddm_OptionList.h"
#include "ddm_Value.h"
#include "rule_Engine.h"
#include "util_Message.h"

namespace {

constexpr int kConflictTextChars = 108;

// Searching for id 0 finds a free entry, so the caller's table must start zeroed.
DdmIdMark* findMark(DdmIdMark* table, WORD id)
{
    for (int i = 0; i < kDdmIdMarkEntries; ++i)
        if (table[i].id == id)
            return &table[i];
    return nullptr;
}

void dropChanged(WORD** changedIds)
{
    if (changedIds != nullptr && *changedIds != nullptr) {
        GlobalFree(*changedIds);
        *changedIds = nullptr;
    }
}

// The report of the first item that conflicted twice; skipped without its text.
void reportFailedItem(HMODULE resourceModule, HWND parent, WORD id)
{
    WCHAR text[kConflictTextChars + 1];
    if (LoadStringW(resourceModule, kDdmStringDefaultConflict, text, kConflictTextChars + 1) <= 0)
        return;
    WCHAR message[kConflictTextChars + 32];
    // Fits the buffer of 140: 10 characters of prefix, up to 4 hex digits, up to 108 of text and
    // the terminator make 123.
    wsprintfW(message, u"DDMID = 0x%0x%s", static_cast<unsigned>(id), text);
    util_ShowMessageBox(parent, message, u"Default Set Err", MB_ICONSTOP);
}

enum class Step { Next, Again, Fail };

// One item: its option list, current value and check.
Step checkRow(HMODULE resourceModule, HANDLE printer, DdmContext* context, BYTE* devmode, BYTE* printerData,
              WORD** changedIds, DdmIdMark* failed, WORD* lastConflict, ConflictList* conflicts, WORD id)
{
    LPWSTR stampNames = nullptr;
    DdmOptionList* list =
        ddm_BuildOptionList(printer, context, id, resourceModule, 0, devmode, printerData, nullptr, &stampNames);
    GlobalFree(stampNames);
    if (list == nullptr)
        return Step::Next;
    // Frees the list on the way out and turns a failed free into Fail, whatever the step was.
    auto done = [&](Step step) { return ddm_FreeOptionList(list) == 1 ? step : Step::Fail; };
    WORD type = 0;
    DWORD size = 0;
    DdmValueSlot value{};
    if (ddm_GetValue(id, devmode, printerData, &type, &size, &value) != DMA_OK || list->controlKind == kDdmKindNone) {
        ddm_FreeOptionList(list);
        return Step::Fail;
    }
    // Range items have their values left unchecked here.
    if (list->controlKind == kDdmKindRange || list->controlKind == kDdmKindRangeWithBlank)
        return done(Step::Next);
    dropChanged(changedIds);
    if (rule_CheckItemChange(1, printer, context, devmode, printerData, nullptr, id, type, &value, conflicts,
                             changedIds, 0) != 0) {
        ddm_FreeOptionList(list);
        return Step::Fail;
    }
    if (conflicts->kind == 0) {
        dropChanged(changedIds); // ids of a check without conflict are not the caller's to change
        return done(Step::Next);
    }
    // Already given up on: the mark notes that it still conflicts in this pass, and the walk goes
    // on to the items after it.
    if (DdmIdMark* known = findMark(failed, id); known != nullptr) {
        known->mark = 1;
        dropChanged(changedIds);
        return done(Step::Next);
    }
    // Say item X conflicts in call 1 and is remembered. If call 2 stops at X again, X enters the
    // table, yet the answer is still 2. Call 3 only marks X and moves on.
    if (id == *lastConflict) {
        DdmIdMark* slot = findMark(failed, 0);
        if (slot == nullptr) {
            ddm_FreeOptionList(list);
            return Step::Fail;
        }
        slot->id = id;
        slot->mark = 1;
    }
    *lastConflict = id;
    return done(Step::Again);
}

}

int ddm_SetDefaults(HMODULE resourceModule, HANDLE printer, DdmContext* context, BYTE* devmode, BYTE* printerData,
                    WORD** changedIds, HWND parent, DdmIdMark* failed, WORD* lastConflict)
{
    if (changedIds != nullptr)
        *changedIds = nullptr;
    if (failed == nullptr || lastConflict == nullptr)
        return -1;
    // Clears the marks but keeps the ids, so a recorded item that no longer conflicts does not
    // fail this pass.
    for (int i = 0; i < kDdmIdMarkEntries; ++i)
        failed[i].mark = 0;
    ConflictList* conflicts = rule_NewConflictList();
    if (conflicts == nullptr)
        return -1;
    int answer = 1;
    for (DWORD g = 0; g < kDdmGroupCount && answer == 1; ++g) {
        const DdmGroup* group = ddm_GetGroup(g);
        for (WORD r = 0; group != nullptr && r < group->rowCount && answer == 1; ++r) {
            const Step step = checkRow(resourceModule, printer, context, devmode, printerData, changedIds, failed,
                                       lastConflict, conflicts, static_cast<WORD>(group->rows[r].id));
            if (step == Step::Again)
                answer = 2;
            else if (step == Step::Fail)
                answer = -1;
        }
    }
    rule_FreeConflictList(conflicts);
    if (answer != 1) {
        if (answer == -1)
            dropChanged(changedIds);
        return answer;
    }
    // Reached only after a full pass. The first marked entry in table order is reported, and
    // *changedIds is already null by then.
    for (int i = 0; i < kDdmIdMarkEntries; ++i)
        if (failed[i].mark != 0) {
            reportFailedItem(resourceModule, parent, static_cast<WORD>(failed[i].id));
            return -1;
        }
    return 1;
}
