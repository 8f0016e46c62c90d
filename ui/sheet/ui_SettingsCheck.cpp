/*
 * Brings a set of printer settings back in line with its model and rules, and builds the warning
 * text about what had to change. ui_CheckCurrentSettings leads: it settles the paper size,
 * reapplies the rules of the printer-wide and then the document items, handles items 334 and 266,
 * and turns the collected ids into text. The steps work on the same DEVMODE and printer data
 * through RuleSettings, so later steps see what earlier ones wrote. Changed ids gather in a
 * UiIdList, which must be initialised before use and released afterwards. ui_BuildPaperSizeWarning
 * stands apart and only reports a paper-size conflict.
 */
#include "ui_SettingsCheck.h"

#include <cstring>

#include "DevMode.h"
#include "Memory.h"
#include "LastError.h"
#include "cfg_Model.h"
#include "ddd_Query.h"
#include "ddm_Context.h"
#include "ddm_DeviceOptions.h"
#include "ddm_Forms.h"
#include "ddm_Value.h"
#include "rule_Messages.h"
#include "rule_Paper.h"
#include "util_String.h"

namespace {

constexpr WORD kItemOrientation = 7;
constexpr WORD kItemPaper = 8;
constexpr WORD kItemCopies = 12;
constexpr WORD kItem266 = 266;
constexpr WORD kItem267 = 267;
constexpr WORD kItemLayout = 295;
constexpr WORD kItem320 = 320;
constexpr WORD kItem325 = 325;
constexpr WORD kItem326 = 326;
constexpr WORD kItem334 = 334;
constexpr WORD kItem341 = 341;
constexpr WORD kItem344 = 344;
constexpr WORD kItemDeviceKind = 4359;
constexpr WORD kItemFinisherName = 5129;
constexpr WORD kUserPaper = 256;
constexpr DWORD kFeature266Rules = 40;
constexpr DWORD kFeatureKeep334 = 46;
constexpr WORD kApplyMode = 2;
constexpr int kEnforcedOnly = 1;

bool modelFeature(DdmContext* context, DWORD bit)
{
    return context != nullptr && ddd_HasCapability(context->primary, ddd_CapabilityBit(bit)) != 0;
}

// The two helpers hide opposite conventions: the read answers nonzero for success, the write below
// answers 0 for success. Both turn that into true.
bool readNumber(const RuleSettings* settings, WORD id, LONG* value)
{
    return ddm_ReadItemNumber(id, settings->devmode, settings->printerData, value) != 0;
}

bool writeNumber(const RuleSettings* settings, WORD id, LONG value)
{
    return ddm_SetItemNumber(id, settings->devmode, settings->printerData, value) == 0;
}

// The public part is copied out because a byte pointer promises no alignment for DEVMODEW. Both
// field bits are required: a length without a width does not describe a paper.
bool bothPaperDimensions(const BYTE* devmode)
{
    DEVMODEW publicPart;
    std::memcpy(&publicPart, devmode, sizeof publicPart);
    return (publicPart.dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH)) == (DM_PAPERLENGTH | DM_PAPERWIDTH);
}

// The model's paper record of the code (a kind-10 record of that id, or the one its option of
// item 8 stands for), when it has one.
bool modelHasPaper(DdmContext* context, LONG paper)
{
    DddRecord* direct = nullptr;
    // The range test guards the cast to WORD; without it 65537 would be looked up as paper 1.
    if (paper > 0 && paper <= 0xFFFF &&
        ddd_GetRecord(TRUE, ddm_Pair(context), 10, static_cast<WORD>(paper), 0, &direct) == kDddOk) {
        ddd_FreeRecord(&direct, -1);
        return true;
    }
    // Only the status matters on this second way, so the record is released before the answer is
    // given.
    int kind = 0;
    uint16_t status = 0;
    DddRecord* record = ddm_GetOptionTarget(context, kItemPaper, static_cast<DWORD>(paper), &kind, &status);
    ddd_FreeRecord(&record, -1);
    return status == kDdmOk;
}

bool knownPaper(DdmContext* context, LONG paper)
{
    // A miss among the device options is not final; the model's own papers are still asked.
    if (ddm_HasDeviceOptions(context)) {
        const WORD id = static_cast<WORD>(paper);
        WORD found = 0;
        if (ddm_FindDeviceOption(context, 1, &id, 1, &found) == kDdmDoOk)
            return true;
    }
    return modelHasPaper(context, paper);
}

// The first option of item 8 whose paper record carries the name; 0 when none does.
bool paperOfName(DdmContext* context, LPCWSTR name, LONG* paper)
{
    // Positions count from 1, and the loop ends at the first position that yields no option.
    // *paper is written only on a match.
    for (WORD position = 1;; ++position) {
        DddRecord* option = nullptr;
        uint16_t status = 0;
        if (!ddm_GetItemOption(context, kItemPaper, position, &option, &status) || option == nullptr)
            return false;
        const DddValue* value = nullptr;
        LPCWSTR text = nullptr;
        WORD valueType = 0;
        WORD picture = 0;
        DddRecord* record = nullptr;
        int kind = 0;
        bool same = false;
        if (ddm_GetOptionFields(option, &value, &text, &valueType, &picture) && value != nullptr &&
            value->data != nullptr &&
            ddd_GetOptionValueRecord(TRUE, ddm_Pair(context), option, &kind, &record) == kDddOk) {
            const DddText* recordName = ddd_GetRecordName(record);
            same = recordName != nullptr && util_WcsEqual(recordName->text, name);
            // The value belongs to the option, so the number is taken before the option is
            // released below.
            if (same)
                *paper = ddm_ValueAsInt(valueType, value->data);
        }
        ddd_FreeRecord(&record, -1);
        ddm_ReleaseItemOption(&option);
        if (same)
            return true;
    }
}

// One id of a range: its record for its current value and both rule lists. 0 done or skipped,
// 1 failure. Orientation is turned to the opposite before its rules and always turned back.
int reapplyItem(HANDLE printer, const RuleSettings* settings, UiIdList* changed, WORD id)
{
    DdmValueSlot value{};
    WORD type = 0;
    DWORD size = 0;
    // The ranges are swept id by id, so an item that cannot be read is skipped as a success and
    // does not stop the sweep.
    if (ddm_GetValue(id, settings->devmode, settings->printerData, &type, &size, &value) != 0)
        return 0;
    WORD current = 0;
    bool turned = false;
    if (id == kItemOrientation) {
        std::memcpy(&current, value.bytes, sizeof current);
        if (current == 1 || current == 2) {
            // With orientation 1 stored, 2 is written while value still holds 1, so the rules are
            // asked about a change from 2 to 1. Values other than 1 and 2 are not turned.
            const WORD opposite = current == 1 ? 2 : 1;
            if (ddm_SetValue(id, settings->devmode, settings->printerData, type, static_cast<LONG>(size), &opposite) != 0)
                return 1;
            turned = true;
        }
    }
    int answer = 0;
    // The key picks the record for the current value: the pointer for a string, the inline bytes
    // for other types. Copies are looked up without a key, so their record does not depend on the
    // number.
    const void* key = id == kItemCopies ? nullptr : (type == DDM_TYPE_STRING ? value.pointer : value.bytes);
    int kind = 0;
    void* found = nullptr;
    const uint16_t status = ddd_GetItemRecord(TRUE, ddm_Pair(settings->context), id, key, &kind, &found);
    // The kind decides how the result is released: kind 1 is a plain GlobalAlloc block without
    // rules to apply here, while the others are records for ddd_FreeRecord.
    if (status == kDddOk && kind == 1) {
        GlobalFree(found);
    } else if (status == kDddOk) {
        auto* record = static_cast<DddRecord*>(found);
        const RuleItem item{id, type, &value};
        const RuleIdList forced{&changed->ids, &changed->count};
        // Selector 1 is tried only if selector 0 succeeded. Failure is kept in answer instead of
        // returned, so that the record is freed and the orientation turned back below.
        for (WORD selector = 0; selector < 2 && answer == 0; ++selector)
            if (rule_ApplyItemRules(kApplyMode, 0, selector, printer, settings, &item, nullptr, record, forced,
                                    {nullptr, nullptr}) != 0)
                answer = 1;
        ddd_FreeRecord(&record, -1);
    } else if (status != kDddNotFound) {
        // A value without a record has no rules and is fine; any other status is a failure.
        answer = 1;
    }
    if (turned && ddm_SetValue(id, settings->devmode, settings->printerData, type, static_cast<LONG>(size), &current) != 0)
        answer = 1;
    return answer;
}

// Writes a derived item when it differs from its stored value. false on a failed write.
bool storeDerived(const RuleSettings* settings, UiIdList* changed, WORD id, WORD derived)
{
    LONG stored = 0;
    // An item that cannot be read is left alone and counts as done. Equal values are not
    // rewritten, which keeps an untouched item out of the changed list and so out of the warning.
    if (!readNumber(settings, id, &stored) || stored == derived)
        return true;
    return writeNumber(settings, id, derived) && ui_AddChangedId(changed, id) == 0;
}


// Item 334 cleared when no finisher is named; false when the configuration enforces it.
bool check334(DdmContext* context, const RuleSettings* settings, UiIdList* changed, bool* failed)
{
    DdmValueSlot name{};
    WORD type = 0;
    DWORD size = 0;
    LONG item334 = 0;
    // When either item cannot be read there is nothing to judge, and the check passes.
    if (ddm_GetValue(kItemFinisherName, settings->devmode, settings->printerData, &type, &size, &name) != 0 ||
        !readNumber(settings, kItem334, &item334))
        return true;
    const auto* text = static_cast<LPCWSTR>(name.pointer);
    // Only the values 1 and 2 are cleared, and only with an empty or null name.
    if ((text != nullptr && text[0] != 0) || (item334 != 1 && item334 != 2))
        return true;
    if (cfg_IsSpecial1Enforced(kItem334, context->special1))
        return false;
    // A failed write is reported through failed, because the return value already has another
    // meaning: false makes ui_CheckCurrentSettings stop with kUiCheckNothing.
    if (!writeNumber(settings, kItem334, 0) || ui_AddChangedId(changed, kItem334) != 0)
        *failed = true;
    return true;
}

}  // namespace

// Bounds are inclusive and a first id of 0 ends the table, so 0 can never be a listed id. The
// second range covers 272 ids, the third 87.
const UiIdRange kUiPrinterWideRanges[] = {{0x9029, 0x9029}, {0x1001, 0x1110}, {0x1401, 0x1457}, {0, 0}};
// The order counts: each item's value is read when its turn comes, so changes made by the rules of
// paper (8) are already in place for orientation (7) and copies (12).
const UiIdRange kUiDocumentItems[] = {{8, 8},     {16, 16},   {13, 13}, {7, 7},   {12, 12},     {262, 262},
                                      {265, 265}, {14, 14},   {18, 18}, {1321, 1321}, {0, 0}};

void ui_InitIdList(UiIdList* list)
{
    // The pointer leads into the structure's own room, so an initialised list must not be copied
    // by value: the copy would point into the original.
    list->ids = list->room;
    list->count = 0;
}

void ui_ReleaseIdList(UiIdList* list)
{
    // The built-in room is passed along with ids, so the callee can tell whether ids still points
    // there.
    rule_ReleaseIdList(kRuleForcedRoom, list->room, &list->ids, &list->count);
    list->count = 0;
}

uint16_t ui_AddChangedId(UiIdList* list, WORD id)
{
    // The pointer goes by address and may be replaced, so read ids again from the list after
    // adding instead of keeping an old copy.
    return rule_AddIdToList(id, kRuleForcedRoom, &list->ids, &list->count);
}

// Returns 0 when the paper may stay or was replaced, 1 on failure and 2 when the form has no name.
// It takes no changed list, so a replacement made here does not by itself appear in the warning
// text.
int sheet_FixPaperSize(HANDLE printer, const RuleSettings* settings)
{
    if (settings == nullptr || settings->context == nullptr)
        return 1;
    LONG paper = 0;
    if (!readNumber(settings, kItemPaper, &paper))
        return 1;
    // Both tests must hold: a form built into the system is still replaced if the model does not
    // have it.
    if (paper > 0 && util_IsBuiltinForm(printer, paper) && ddm_ModelHasPaper(printer, paper))
        return 0;
    if (paper == kUserPaper && bothPaperDimensions(settings->devmode) &&
        ddm_GetItem5200(settings->devmode, settings->printerData) != 0)
        return 0;
    if (ddm_HasDeviceOptions(settings->context)) {
        WORD first = 0;
        // With device options the first one, at index 0, replaces the paper without any search by
        // name.
        if (ddm_GetDeviceOptionAt(settings->context, 0, 1, &first) != kDdmDoOk)
            return 1;
        return writeNumber(settings, kItemPaper, first) ? 0 : 1;
    }
    LPWSTR name = util_GetFormName(printer, paper);
    if (name == nullptr)
        return 2;
    LONG matched = 0;
    const bool found = paperOfName(settings->context, name, &matched);
    GlobalFree(name);
    // Without a match the paper stays and the answer is still 0; ui_CheckPaperSize then tests it
    // and falls back to the model's default.
    if (found && !writeNumber(settings, kItemPaper, matched))
        return 1;
    return 0;
}

int ui_CheckPaperSize(int fix, HANDLE printer, const RuleSettings* settings, UiIdList* changed)
{
    if (settings == nullptr || settings->context == nullptr || settings->devmode == nullptr || changed == nullptr)
        return 1;
    LONG paper = 0;
    if (!readNumber(settings, kItemPaper, &paper))
        return 1;
    // User paper (256) with both dimensions is accepted without looking it up in the model. Its
    // dimensions are copied only while item 5200 is nonzero.
    if (paper == kUserPaper && bothPaperDimensions(settings->devmode)) {
        if (ddm_GetItem5200(settings->devmode, settings->printerData) != 0 &&
            !ddm_CopyPaperDims(1, settings->devmode, settings->printerData))
            return 1;
        return 0;
    }
    if (fix != 0) {
        if (sheet_FixPaperSize(printer, settings) != 0)
            return 1;
        // The paper is read again because the fix may have replaced it; the old code would be
        // tested otherwise.
        if (!readNumber(settings, kItemPaper, &paper))
            return 1;
    }
    if (knownPaper(settings->context, paper))
        return 0;
    void* value = nullptr;
    WORD type = 0;
    DWORD length = 0;
    // Last resort for an unknown paper: the model's default is written and item 8 is listed as
    // changed, even when fix is 0.
    if (ddd_GetDefaultValue(ddm_Pair(settings->context), kItemPaper, &value, &type, &length) != kDddOk ||
        value == nullptr)
        return 1;
    const LONG fallback = ddm_ValueAsInt(type, value);
    GlobalFree(value);
    return writeNumber(settings, kItemPaper, fallback) && ui_AddChangedId(changed, kItemPaper) == 0 ? 0 : 1;
}

int ui_ReapplyRangeRules(HANDLE printer, const RuleSettings* settings, UiIdList* changed, const UiIdRange* ranges)
{
    if (settings == nullptr || settings->context == nullptr || changed == nullptr || ranges == nullptr)
        return 1;
    for (const UiIdRange* range = ranges; range->first != 0; ++range)
        for (DWORD id = range->first; id <= range->last; ++id)
            if (reapplyItem(printer, settings, changed, static_cast<WORD>(id)) != 0)
                return 1;
    // Linked items come last because they derive from orientation and layout, which the rules may
    // just have changed. A failure in the sweep returns earlier and skips them.
    return ui_RecomputeLinkedItems(settings, changed) ? 0 : 1;
}

// Returns 0 on failure, 1 when the model or device kind 15 makes the rules irrelevant, and
// otherwise the nonzero answer of rule_RecomputeItem266.
int ui_ApplyItem266Rules(DdmContext* context, BYTE* devmode, BYTE* printerData)
{
    if (context == nullptr)
        return 0;
    if (!modelFeature(context, kFeature266Rules))
        return 1;
    const RuleSettings settings{context, devmode, printerData};
    LONG deviceKind = 0;
    if (!readNumber(&settings, kItemDeviceKind, &deviceKind))
        return 0;
    if (deviceKind == 15)
        return 1;
    RuleItem item{};
    WORD value = 0;
    // The recomputed value, and not a fresh read of the item, picks the record and is handed to
    // the rules below.
    const int recomputed = rule_RecomputeItem266(context, devmode, printerData, &item, &value);
    if (recomputed == 0)
        return 0;
    int kind = 0;
    void* found = nullptr;
    const uint16_t status = ddd_GetItemRecord(TRUE, ddm_Pair(context), kItem266, &value, &kind, &found);
    if (status == kDddNotFound)
        return recomputed;
    if (status != kDddOk)
        return 0;
    if (kind == 1) {
        GlobalFree(found);
        return recomputed;
    }
    auto* record = static_cast<DddRecord*>(found);
    // The rules need a list for the ids they change, but this one is local and dropped, so these
    // changes do not reach the caller's warning. Only selector 0 is applied, without a printer
    // handle.
    UiIdList forced;
    ui_InitIdList(&forced);
    const RuleItem current{kItem266, DDM_TYPE_WORD, &value};
    const uint16_t applied = rule_ApplyItemRules(kApplyMode, 0, 0, nullptr, &settings, &current, nullptr, record,
                                                 {&forced.ids, &forced.count}, {nullptr, nullptr});
    ui_ReleaseIdList(&forced);
    ddd_FreeRecord(&record, -1);
    return applied == 1 ? 0 : recomputed;
}

int ui_CheckCurrentSettings(int fix, HMODULE resources, HANDLE printer, DdmContext* context, BYTE* devmode,
                            BYTE* printerData, WORD messageKind, const RuleUnitOptions* units, LPWSTR* text)
{
    if (text == nullptr)
        return kUiCheckFailed;
    *text = nullptr;
    if (context == nullptr || devmode == nullptr || printerData == nullptr)
        return kUiCheckFailed;
    const RuleSettings settings{context, devmode, printerData};
    UiIdList changed;
    ui_InitIdList(&changed);
    // The destructor releases the list on every return below, so the early exits need no cleanup
    // of their own.
    struct Release {
        UiIdList* list;
        ~Release() { ui_ReleaseIdList(list); }
    } release{&changed};

    if (ui_CheckPaperSize(fix, printer, &settings, &changed) != 0)
        return kUiCheckFailed;
    ui_ReapplyRangeRules(printer, &settings, &changed, kUiPrinterWideRanges);
    if (ui_ReapplyRangeRules(printer, &settings, &changed, kUiDocumentItems) != 0)
        return kUiCheckFailed;
    // Models with feature bit 46 keep item 334 even when no finisher is named.
    if (!modelFeature(context, kFeatureKeep334)) {
        bool failed = false;
        if (!check334(context, &settings, &changed, &failed))
            return kUiCheckNothing;
        if (failed)
            return kUiCheckFailed;
    }
    if (ui_ApplyItem266Rules(context, devmode, printerData) == 0)
        return kUiCheckNothing;
    int answer = kUiCheckNothing;
    if (changed.count > 0) {
        // The message is built from the ids and the settings as they now stand, so it has to come
        // after all the corrections above.
        if (!rule_BuildItemText(text, resources, &settings, changed.ids, changed.count, messageKind, units)) {
            answer = kUiCheckFailed;
        } else if (*text != nullptr && (*text)[0] != 0) {
            answer = kUiCheckWarning;
        } else {
            // An empty message is no warning: it is freed and *text goes back to null, so the
            // caller owns a text only when there is something to show.
            GlobalFree(*text);
            *text = nullptr;
        }
    }
    // Enforced values are written after the message is built, so the text does not mention them.
    cfg_ApplySpecial1(context->special1, devmode, printerData, kEnforcedOnly);
    return answer;
}

int ui_BuildPaperSizeWarning(HMODULE resources, HANDLE, DdmContext* context, BYTE* devmode, BYTE* printerData,
                             const RuleUnitOptions* units, LPWSTR* text)
{
    if (text == nullptr)
        return kUiPaperWarningFailed;
    *text = nullptr;
    if (context == nullptr || devmode == nullptr || printerData == nullptr)
        return kUiPaperWarningFailed;
    const RuleSettings settings{context, devmode, printerData};
    // An empty item stands for "no change in progress", so the settings are checked as they are.
    const RuleItem none{0, 0, nullptr};
    WORD* ids = nullptr;
    const uint16_t kind = rule_CheckPaperSizeRule(&settings, &none, &ids);
    if (kind == 0) {
        GlobalFree(ids);
        return kUiPaperWarningNone;
    }
    // Only 13 and 14 have a message here, 19 and 18 in that order; any other nonzero kind counts
    // as failure.
    if (kind != 13 && kind != 14) {
        GlobalFree(ids);
        return kUiPaperWarningFailed;
    }
    const WORD messageKind = kind == 13 ? 19 : 18;
    LPWSTR message = nullptr;
    const int built = rule_BuildConflictMessage(&message, messageKind, resources, &settings, nullptr, nullptr, nullptr,
                                                ids, units);
    GlobalFree(ids);
    if (!built || message == nullptr)
        return kUiPaperWarningFailed;
    // The caller gets a block of fixed size whatever the message length. At most one character
    // less than its capacity is copied, and the zeroed block supplies the terminator, so a longer
    // message is cut.
    auto* copy = static_cast<LPWSTR>(GlobalAlloc(GPTR, kUiPaperWarningBytes));
    if (copy != nullptr) {
        const size_t n = util_WcsnLen(message, kUiPaperWarningBytes / sizeof(WCHAR) - 1);
        std::memcpy(copy, message, n * sizeof(WCHAR));
    }
    GlobalFree(message);
    if (copy == nullptr)
        return kUiPaperWarningFailed;
    *text = copy;
    return kUiPaperWarningMade;
}

// Returns 0 only when a derived value could not be stored. Without a readable orientation or
// layout nothing can be derived, and that counts as success.
int ui_RecomputeLinkedItems(const RuleSettings* settings, UiIdList* changed)
{
    LONG orientation = 0;
    LONG layout = 0;
    if (!readNumber(settings, kItemOrientation, &orientation) || !readNumber(settings, kItemLayout, &layout))
        return 1;
    struct Derived {
        WORD id;
        WORD source;
    };
    // Each pair names the derived item and its source: 267 comes from 325, 320 from 326 and 341
    // from 344. The orientation and layout read above are shared by all three.
    static constexpr Derived kDerived[] = {{kItem267, kItem325}, {kItem320, kItem326}, {kItem341, kItem344}};
    for (const Derived& d : kDerived) {
        LONG source = 0;
        // An unreadable source skips only its own pair; the others are still derived.
        if (!readNumber(settings, d.source, &source))
            continue;
        const DmaLinkRecord record{static_cast<WORD>(orientation), static_cast<WORD>(layout), static_cast<WORD>(source)};
        WORD value = 0;
        const int status = d.id == kItem267 ? ddm_ConvertItem325To267(&record, &value)
                                            : ddm_ConvertPositionCode(d.id, &record, &value);
        // A conversion that reports a nonzero status leaves the stored value as it is.
        if (status == 0 && !storeDerived(settings, changed, d.id, value))
            return 0;
    }
    return 1;
}
