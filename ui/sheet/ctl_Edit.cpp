// The edit behaviour: show, read, check and commit an edit field's value, and the pending text a
// text field keeps while its page is open.
#include "ctl_Edit.h"

#include <cstring>
#include <string>

#include "CodePage.h"
#include "ComboBox.h"
#include "Edit.h"
#include "Memory.h"
#include "Message.h"
#include "PropertySheet.h"
#include "User.h"
#include "Window.h"
#include "ctl_Button.h"
#include "ctl_Display.h"
#include "ctl_Simple.h"
#include "DMA_ItemTable.h"
#include "ddm_OptionList.h"
#include "ddm_Value.h"
#include "rule_Text.h"
#include "ui_Change.h"
#include "ui_Conflict.h"
#include "ui_ControlState.h"
#include "ui_ItemState.h"
#include "ui_MessageContext.h"
#include "ui_OptionCache.h"
#include "ui_Refresh.h"
#include "ui_SheetAccess.h"
#include "ui_SheetContext.h"
#include "ui_Text.h"
#include "ui_TextBytes.h"
#include "ui_UiContext.h"
#include "ui_Units.h"
#include "util_Module.h"
#include "util_Scramble.h"

namespace {

constexpr int kPendingMap = 0;
// "The character ... is not accepted here.", before the length message of a refused text.
constexpr UINT kEditStringRefusedCharacter = 744;
constexpr WORD kNumberTextItem = 6;
constexpr SHORT kEditKind = 4;
// The one immediate commit after a typed change that may run at a time.
bool immediateCommitRunning = false;

LPWSTR dupText(LPCWSTR text)
{
    size_t n = 0;
    while (text != nullptr && text[n] != 0)
        ++n;
    auto* copy = static_cast<LPWSTR>(GlobalAlloc(GPTR, (n + 1) * sizeof(WCHAR)));
    if (copy != nullptr && n > 0)
        std::memcpy(copy, text, n * sizeof(WCHAR));
    return copy;
}

bool isText(const EditParams* params)
{
    return (params->flags & kEditText) != 0;
}

SHORT sheetUnit(const MessageContext* context)
{
    SHORT unit = 0;
    ui_GetSheetUnits(ui_GetSheetContext(context->window), &unit, nullptr);
    return unit;
}

EditPendingText* pendingOf(HWND page, LONG controlId)
{
    return static_cast<EditPendingText*>(
        ui_LookupWindowData(page, kPendingMap, controlId, reinterpret_cast<uint64_t>(page)));
}

void dropPending(HWND page, LONG controlId)
{
    auto* pending = static_cast<EditPendingText*>(
        ui_RemoveWindowData(page, kPendingMap, controlId, reinterpret_cast<uint64_t>(page)));
    if (pending == nullptr)
        return;
    GlobalFree(pending->stored);
    GlobalFree(pending->typed);
    GlobalFree(pending);
}

// The stored form of a typed text: scrambled for kEditScrambled fields. A new GlobalAlloc text.
LPWSTR storedFormOf(const EditParams* params, LPCWSTR typed)
{
    if ((params->flags & kEditScrambled) == 0 || typed == nullptr || typed[0] == 0)
        return dupText(typed);
    LPWSTR hidden = nullptr;
    return util_ScrambleText(1, typed, &hidden) ? hidden : nullptr;
}

// The value of ui_ConvertItemUnits' width: 32 bits for the colour levels, else 16.
bool wideUnits(WORD id)
{
    return (id >= 392 && id <= 403) || id == 1856;
}

}  // namespace

LONG ctl_ConvertItemNumber(int direction, WORD id, WORD type, LONG value)
{
    BYTE in[8] = {};
    BYTE out[8] = {};
    if (wideUnits(id)) {
        std::memcpy(in, &value, sizeof(LONG));
    } else {
        const auto narrow = static_cast<SHORT>(value);
        std::memcpy(in, &narrow, sizeof narrow);
    }
    if (!ui_ConvertItemUnits(direction, id, type, in, out))
        return value;
    if (wideUnits(id)) {
        LONG wide = 0;
        std::memcpy(&wide, out, sizeof wide);
        return wide;
    }
    SHORT narrow = 0;
    std::memcpy(&narrow, out, sizeof narrow);
    return type == 2 ? narrow : static_cast<WORD>(narrow);
}

namespace {

// The field's flags for the sheet's unit (length fields of whole millimetres are fixed-point only
// in inches) with its number format's digits set; the shown value of a stored one when asked.
WORD unitFlags(MessageContext* context, const EditParams* params, WORD id, LONG* value, int direction)
{
    WORD flags = params->flags;
    LONG ignored = 0;
    if ((flags & kEditSheetUnit) != 0)
        ctl_ConvertLengthForUnit(id, sheetUnit(context), direction, value != nullptr ? value : &ignored,
                                 params->numberFormat, &flags);
    return flags;
}

int digitsOf(const EditParams* params)
{
    return params->numberFormat != nullptr ? params->numberFormat->fractionDigits : 0;
}

LONG storedToShown(MessageContext* context, const EditParams* params, WORD id, WORD type, LONG value, WORD* flags)
{
    if (params->numberFormat != nullptr && params->numberFormat->unitConversion != 0)
        value = ctl_ConvertItemNumber(kUiStoredToShown, id, type, value);
    *flags = unitFlags(context, params, id, &value, kUiStoredToShown);
    return value;
}

struct LoadedClasses {
    BYTE* lists[4] = {};
    EditByteClasses classes{};
    bool ok = true;
    LoadedClasses(const UINT* single, const UINT* doubles, const UINT* singleForbidden, const UINT* doubleForbidden)
    {
        const UINT* ids[4] = {single, doubles, singleForbidden, doubleForbidden};
        for (int i = 0; i < 4; ++i) {
            DWORD count = 0;
            if (ids[i] != nullptr && (lists[i] = ui_LoadCharClassSet(ids[i], &count)) == nullptr)
                ok = false;
        }
        classes = {lists[0], lists[1], lists[2], lists[3]};
    }
    ~LoadedClasses()
    {
        for (BYTE* list : lists)
            GlobalFree(list);
    }
    LoadedClasses(const LoadedClasses&) = delete;
    LoadedClasses& operator=(const LoadedClasses&) = delete;
};

// Reads at most maxLength + 1 characters of the control. A new GlobalAlloc text, or null.
LPWSTR readControlText(HWND control, LONG maxLength)
{
    const size_t capacity = static_cast<size_t>(maxLength > 0 ? maxLength : 0) + 2;
    auto* text = static_cast<LPWSTR>(GlobalAlloc(GPTR, capacity * sizeof(WCHAR)));
    if (text != nullptr)
        GetWindowTextW(control, text, static_cast<int>(capacity));
    return text;
}

size_t lengthOf(LPCWSTR text)
{
    size_t n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

// The box's loop takes the sheet's messages: a reset, an apply or a leave may drop the field's
// pending text while it is up, so no pointer to it is held across the box.
void showInvalidTextMessage(MessageContext* context, const ControlRecord* record, const EditParams* params,
                            LPCWSTR typed)
{
    HWND page = context->window;
    EditPendingText* pending = pendingOf(page, record->controlId);
    const LONG id = params->charClasses != nullptr ? params->charClasses->message : kUiNone;
    if (id == kUiNone || (pending != nullptr && pending->guard != 0))
        return;
    HMODULE resources = util_GetResourceModule();
    LONG minimum = 0;
    LONG maximum = 0;
    // Without a range of its own the field is held to the length typing is cut to.
    if (!ui_GetControlRange(context, record, &minimum, &maximum)) {
        minimum = 0;
        maximum = params->maxLength;
    }
    const std::u16string name = ui_GetControlItemName(context, record);
    LPWSTR text = nullptr;
    const LONG least = id == 738 && ui_GetBoundItem(record, 0) == 5147 ? 1L : minimum;
    ctl_FormatTextRefusal(resources, id, name.c_str(), least, maximum, typed, params->charClasses, params->flags,
                          &text);
    if (text == nullptr)
        return;
    if (pending != nullptr)
        pending->guard = 1;
    rule_ShowBox(page, resources, text, MB_ICONEXCLAMATION);
    if ((pending = pendingOf(page, record->controlId)) != nullptr)
        pending->guard = 0;
    GlobalFree(text);
}

// Whether the settings hold exactly this text for the item.
bool settingsHold(MessageContext* context, WORD id, LPCWSTR text)
{
    ItemValue read{};
    if (text == nullptr || !ui_ReadItem(context, id, &read) || read.type != kNumberTextItem)
        return false;
    LPCWSTR stored = nullptr;
    std::memcpy(&stored, read.value, sizeof stored);
    size_t n = 0;
    for (; stored != nullptr && n * sizeof(WCHAR) < read.size && stored[n] != 0; ++n)
        if (stored[n] != text[n])
            return false;
    return text[n] == 0;
}

void recordEmptyChange(MessageContext* context, const ControlRecord* record)
{
    auto* empty = static_cast<WORD*>(GlobalAlloc(GPTR, sizeof(WORD)));
    if (empty != nullptr)
        ui_SetPendingChanges(context, empty, record);
}

int applyValue(MessageContext* context, const ControlRecord* record, ItemValue* current, const void* proposed,
               WORD type)
{
    WORD* changed = nullptr;
    const int result = ui_ApplyControlValue(context, record, current, type, proposed, &changed);
    if (result == kUiChangeWritten)
        ui_SetPendingChanges(context, changed, record);
    else
        GlobalFree(changed);
    return result;
}

// The text last accepted written back over what was applied as typed; false when there is none.
bool takeBackAccepted(MessageContext* context, const ControlRecord* record, ItemValue* current,
                      const EditPendingText* pending)
{
    if (pending == nullptr || pending->stored == nullptr)
        return false;
    // A copy: a conflict's box during the change may let the sheet drop the pending text.
    LPWSTR accepted = dupText(pending->stored);
    if (accepted == nullptr)
        return false;
    if (!settingsHold(context, current->id, accepted)) {
        LPCWSTR proposed = accepted;
        applyValue(context, record, current, &proposed, kNumberTextItem);
    }
    GlobalFree(accepted);
    return true;
}

// The characters a text item keeps before its terminator; -1 for an item of no fixed capacity.
LONG textItemChars(WORD id)
{
    for (const DdmRange* range = g_ddmRanges; range->items != nullptr; ++range) {
        if (id < range->firstId || id > range->lastId)
            continue;
        for (const DdmItem* item = range->items; item->id != 0; ++item)
            if (item->id == id)
                return item->type == kNumberTextItem && item->capacity >= sizeof(WCHAR)
                           ? static_cast<LONG>(item->capacity / sizeof(WCHAR)) - 1
                           : -1;
    }
    return -1;
}

// The byte limit of typed text, applied on every change; a text field that fits is applied. A
// text item that keeps fewer characters than the field takes (the device address: 42 characters
// typed, 84 bytes kept) holds the typing to what it keeps.
void limitTypedText(MessageContext* context, const ControlRecord* record, const EditParams* params)
{
    HWND page = context->window;
    LONG limit = params->maxLength;
    if (const ItemValue* held = ui_GetControlActiveValue(page, record);
        held != nullptr && isText(params) && (params->flags & kEditScrambled) == 0) {
        const LONG kept = textItemChars(held->id);
        if (kept >= 0 && kept < limit)
            limit = kept;
    }
    EditPendingText* pending = pendingOf(page, record->controlId);
    if (isText(params)) {
        LONG minimum = 0;
        LONG maximum = 0;
        if (ui_GetControlRange(context, record, &minimum, &maximum) && maximum < limit)
            limit = maximum;
    }
    LPWSTR typed = nullptr;
    const int fit = ui_LimitEditText(page, record->controlId, limit, pending != nullptr ? pending->typed : nullptr,
                                     &typed, record->kind == 1 ? 1 : 4);
    if (fit != 0 || !isText(params) || pending == nullptr) {
        GlobalFree(typed);
        return;
    }
    ItemValue* current = ui_GetControlActiveValue(page, record);
    LPWSTR stored = storedFormOf(params, typed);
    if (current == nullptr || stored == nullptr) {
        GlobalFree(typed);
        GlobalFree(stored);
        return;
    }
    LPCWSTR proposed = stored;
    // Looked up again: a conflict's box during the change may let the sheet drop it.
    if (applyValue(context, record, current, &proposed, kNumberTextItem) == kUiChangeWritten &&
        (pending = pendingOf(page, record->controlId)) != nullptr) {
        GlobalFree(pending->typed);
        pending->typed = typed;
        typed = nullptr;
    }
    GlobalFree(typed);
    GlobalFree(stored);
    HWND control = GetDlgItem(page, record->controlId);
    if ((params->flags & kEditSheetUnit) != 0 && IsWindowEnabled(control) && GetFocus() == control &&
        !immediateCommitRunning) {
        immediateCommitRunning = true;
        ctl_CommitEdit(context, WM_COMMAND, record, params, 1);
        immediateCommitRunning = false;
    }
}

}  // namespace

int ctl_ShowEditValue(MessageContext* context, const ControlRecord* record, const EditParams* params)
{
    if (context == nullptr || record == nullptr || params == nullptr)
        return 0;
    HWND page = context->window;
    HWND control = GetDlgItem(page, record->controlId);
    ItemValue* current = ui_GetControlActiveValue(page, record);
    if (control == nullptr || current == nullptr)
        return 0;
    LPWSTR text = nullptr;
    if (isText(params)) {
        LPCWSTR stored = nullptr;
        std::memcpy(&stored, current->value, sizeof stored);
        std::u16string copy;
        for (DWORD i = 0; stored != nullptr && i * sizeof(WCHAR) < current->size && stored[i] != 0; ++i)
            copy += stored[i];
        if ((params->flags & kEditScrambled) == 0 || copy.empty() || !util_ScrambleText(0, copy.c_str(), &text))
            text = dupText(copy.c_str());
    } else {
        WORD flags = params->flags;
        const LONG value =
            storedToShown(context, params, current->id, current->type, ddm_ValueAsInt(current->type, current->value), &flags);
        const int isSigned = (flags & kEditSigned) != 0 ? 1 : 0;
        if ((flags & kEditFixedPoint) != 0)
            ui_FormatDecimal(&text, digitsOf(params), isSigned, kUiDecimalRequired | (flags & kEditSpacesInvalid), value);
        else
            ui_FormatValue(&text, digitsOf(params), isSigned, 4, &value);
    }
    if (text == nullptr)
        return 0;
    SetWindowTextW(control, text);
    GlobalFree(text);
    if (context->mayChange != 0)
        ctl_UpdateDisplayState(context, record);
    // An item the model does not describe has nothing a typed text could be stored in: its field
    // takes no typing.
    if (record->kind == kEditKind && current->id < kUiPseudoItemBase && ui_GetControlOptionList(page, record) == nullptr)
        SendMessageW(control, EM_SETREADONLY, TRUE, 0);
    return 1;
}

int ctl_ReadEditValue(MessageContext* context, const ControlRecord* record, LONG_PTR* value, LPWSTR* text,
                      const EditParams* params, int validate)
{
    if (text != nullptr)
        *text = nullptr;
    if (context == nullptr || record == nullptr || value == nullptr || params == nullptr)
        return -1;
    HWND page = context->window;
    HWND control = GetDlgItem(page, record->controlId);
    ItemValue* current = ui_GetControlActiveValue(page, record);
    if (control == nullptr || current == nullptr)
        return -1;
    LPWSTR typed = readControlText(control, params->maxLength);
    if (typed == nullptr)
        return -1;
    bool valid = lengthOf(typed) <= static_cast<size_t>(params->maxLength);
    LONG minimum = 0;
    LONG maximum = 0;
    const bool ranged = ui_GetControlRange(context, record, &minimum, &maximum) != 0;
    if (isText(params)) {
        if (valid && validate) {
            const WORD bytes = ui_GetAnsiByteLength(typed);
            valid = ctl_ValidateClassText(typed, params->charClasses, params->flags) != 0;
            const bool emptyAllowed = typed[0] == 0 && (params->flags & kEditEmptyValid) != 0;
            if (valid && ranged && !emptyAllowed)
                valid = bytes >= minimum && bytes <= maximum;
        }
        if (valid)
            *value = reinterpret_cast<LONG_PTR>(dupText(typed));
    } else {
        WORD flags = params->flags;
        LONG ignored = 0;
        storedToShown(context, params, current->id, current->type, ignored, &flags);
        if (valid && validate) {
            static const UINT single[] = {kUiStringNumericSingle, 0};
            static const UINT doubles[] = {kUiStringNumericDouble, 0};
            LoadedClasses classes(single, doubles, nullptr, nullptr);
            valid = classes.ok && ui_ValidateText(typed, &classes.classes, flags, digitsOf(params)) != 0;
        }
        LONG number = 0;
        const std::string narrow = ui_ToAnsiBytes(typed);
        if (valid)
            valid = (flags & kEditFixedPoint) != 0 ? ctl_ParseFixedPoint(narrow.c_str(), &number, digitsOf(params), flags) != 0
                                                   : ui_ParseNumber(narrow.c_str(), &number) != 0;
        if (!valid) {
            // Past the range, so that the change path's range check turns it down.
            WORD shownFlags = flags;
            number = storedToShown(context, params, current->id, current->type, maximum, &shownFlags) + 1;
        }
        *value = number;
    }
    if (text != nullptr)
        *text = typed;
    else
        GlobalFree(typed);
    return valid ? kEditValid : kEditInvalid;
}

// The commits running on a sheet, innermost first. A refusal's box and its focus taken back
// make other edits lose the focus: their commits on leaving wait, or two refused edits would take
// the focus from each other without end. A box's loop takes the sheet's messages too: a reset or
// an apply of the page then releases the field's state under the commit, which is marked so and
// touches that state no more.
struct EditCommitFrame {
    HWND page;
    LONG controlId;
    bool released;
    EditCommitFrame* outer;
};

namespace {
int commitRead(MessageContext* context, const ControlRecord* record, const EditParams* params, int validate,
               ItemValue* current, HWND control, EditPendingText* pending, const EditCommitFrame* frame);

EditCommitFrame* commitsOf(HWND page)
{
    const SheetContext* sheet = ui_GetSheetContext(page);
    return sheet != nullptr ? sheet->editCommits : nullptr;
}

void markReleased(HWND page, LONG controlId)
{
    for (EditCommitFrame* frame = commitsOf(page); frame != nullptr; frame = frame->outer)
        if (frame->page == page && frame->controlId == controlId)
            frame->released = true;
}
}  // namespace

int ctl_CommitEdit(MessageContext* context, UINT, const ControlRecord* record, const EditParams* params, int validate)
{
    if (context == nullptr || record == nullptr || params == nullptr)
        return -1;
    HWND page = context->window;
    HWND control = GetDlgItem(page, record->controlId);
    ItemValue* current = ui_GetControlActiveValue(page, record);
    if (control == nullptr || current == nullptr)
        return -1;
    if (!IsWindowEnabled(control))
        return kEditDisabled;
    EditPendingText* pending = pendingOf(page, record->controlId);
    // The field's refusal box is up (a leave or a check arriving through its loop): that commit
    // refuses the text and takes the accepted one back; a second would compare against it.
    if (pending != nullptr && pending->guard != 0)
        return kEditRejected;
    // The change path compares against the last applied text; the value points back into the
    // settings when the commit ends.
    BYTE original[sizeof current->value];
    std::memcpy(original, current->value, sizeof original);
    const DWORD originalSize = current->size;
    if (isText(params) && pending != nullptr && pending->stored != nullptr) {
        std::memcpy(current->value, &pending->stored, sizeof pending->stored);
        current->size = static_cast<DWORD>((lengthOf(pending->stored) + 1) * sizeof(WCHAR));
    }
    // Held from the start: the box's loop may take the page away, never the sheet under it.
    SheetContext* sheet = ui_GetSheetContext(page);
    EditCommitFrame frame{page, record->controlId, false, sheet != nullptr ? sheet->editCommits : nullptr};
    if (sheet != nullptr)
        sheet->editCommits = &frame;
    const int answer = commitRead(context, record, params, validate, current, control, pending, &frame);
    if (sheet != nullptr)
        sheet->editCommits = frame.outer;
    if (frame.released)
        return answer;
    std::memcpy(current->value, original, sizeof original);
    current->size = originalSize;
    // A text refused on leaving was applied as it was typed: the last accepted text goes back,
    // if the field still has one (a box of the commit may have let the sheet drop it).
    if (answer == kEditRejected && isText(params) &&
        takeBackAccepted(context, record, current, pendingOf(page, record->controlId))) {
        // The page may have read the refused text into the field's state under the box.
        ItemValue held{};
        if (ui_ReadItem(context, current->id, &held) && held.type == current->type) {
            std::memcpy(current->value, held.value, sizeof held.value);
            current->size = held.size;
        }
        ctl_ShowEditValue(context, record, params);
    }
    return answer;
}

int ctl_RestoreAcceptedText(MessageContext* context, const ControlRecord* record, const EditParams* params)
{
    if (context == nullptr || record == nullptr || params == nullptr || !isText(params))
        return 0;
    HWND page = context->window;
    EditPendingText* pending = pendingOf(page, record->controlId);
    ItemValue* current = ui_GetControlActiveValue(page, record);
    if (current == nullptr || !takeBackAccepted(context, record, current, pending))
        return 0;
    ctl_ShowEditValue(context, record, params);
    return 1;
}

namespace {

// A typed number that is no number, or (in a field that shows the stored number as it is) lies
// outside the range the field holds the item to, goes no further: its range message is shown here,
// as the change path may hold the item to a wider range (the model's) or none and would store it.
// true when the number may go on.
bool numberHeld(MessageContext* context, const ControlRecord* record, const EditParams* params,
                const ItemValue* current, int read, const DdmValueSlot* slot)
{
    LONG minimum = 0;
    LONG maximum = 0;
    if (!ui_GetControlRange(context, record, &minimum, &maximum))
        return read != kEditInvalid;
    const bool converted = (params->flags & kEditSheetUnit) != 0 ||
                           (params->numberFormat != nullptr && params->numberFormat->unitConversion != 0);
    const LONG number = ddm_ValueAsInt(current->type, slot);
    if (read != kEditInvalid && (converted || (number >= minimum && number <= maximum)))
        return true;
    ui_ShowFieldRangeMessage(context->window, context->context, context->devmode, context->printerData, current->id,
                             current->type, slot, minimum, maximum);
    return false;
}

int commitRead(MessageContext* context, const ControlRecord* record, const EditParams* params, int validate,
               ItemValue* current, HWND control, EditPendingText* pending, const EditCommitFrame* frame)
{
    LONG_PTR value = 0;
    LPWSTR typed = nullptr;
    const int read = ctl_ReadEditValue(context, record, &value, &typed, params, validate);
    if (read < 0)
        return -1;
    if (isText(params) && read == kEditInvalid) {
        showInvalidTextMessage(context, record, params, typed);
        if (frame->released) {
            GlobalFree(typed);
            return kEditRejected;
        }
        SetFocus(control);
        ctl_ShowEditValue(context, record, params);
        recordEmptyChange(context, record);
        GlobalFree(typed);
        return kEditRejected;
    }
    DdmValueSlot slot{};
    LPWSTR stored = nullptr;
    LPWSTR retired = nullptr;
    if (isText(params)) {
        GlobalFree(reinterpret_cast<LPWSTR>(value));
        stored = storedFormOf(params, typed);
        if (stored == nullptr) {
            GlobalFree(typed);
            return -1;
        }
        if (pending != nullptr) {
            // The old text stays until the change path has compared against it.
            retired = pending->stored;
            pending->stored = dupText(stored);
            GlobalFree(pending->typed);
            pending->typed = dupText(typed);
        }
        std::memcpy(&slot, &stored, sizeof stored);
    } else {
        LONG number = static_cast<LONG>(value);
        if ((params->flags & kEditSheetUnit) != 0)
            ctl_ConvertLengthForUnit(current->id, sheetUnit(context), kUiShownToStored, &number, params->numberFormat,
                                     nullptr);
        if (params->numberFormat != nullptr && params->numberFormat->unitConversion != 0)
            number = ctl_ConvertItemNumber(kUiShownToStored, current->id, current->type, number);
        ddm_StoreValue(current->type, &slot, number);
    }
    GlobalFree(typed);
    if (!isText(params) && params->validate == nullptr && !numberHeld(context, record, params, current, read, &slot)) {
        if (frame->released)
            return kEditRejected;
        ctl_ShowEditValue(context, record, params);
        SetFocus(control);
        return kEditRejected;
    }
    int answer = kEditApplied;
    if (params->validate != nullptr) {
        const int check = params->validate(context, WM_COMMAND, record, params, &slot);
        if (check == 2) {
            ctl_ShowEditValue(context, record, params);
            SetFocus(control);
        }
        if (check != 1 || frame->released)
            answer = kEditRejected;
    }
    if (answer == kEditApplied && isText(params) && settingsHold(context, current->id, stored))
        answer = kEditApplied;  // applied as it was typed: the settings hold it already
    else if (answer == kEditApplied) {
        const int result = applyValue(context, record, current, &slot, isText(params) ? kNumberTextItem : current->type);
        if (result != kUiChangeWritten && result != kUiChangeSame) {
            // The check of the refused value left its conflict in the item's list; the state
            // shown is that of the value kept.
            ui_EvaluateItemConstraints(context, record, ui_GetControlActiveItem(context->window, record),
                                       kUiEvaluateAll, nullptr);
            ctl_ShowEditValue(context, record, params);
            if (result == kUiChangeNothing)
                SetFocus(control);
            answer = result == kUiChangeNothing ? kEditRejected : -1;
        }
    }
    GlobalFree(stored);
    GlobalFree(retired);
    return answer;
}

}  // namespace

LONG_PTR ctl_EditHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                         const ControlRecord* record, const void* args)
{
    const EditParams* params = ctl_GetEditParams(record, args);
    if (context == nullptr || record == nullptr || params == nullptr)
        return 0;
    HWND page = context->window;
    HWND control = GetDlgItem(page, record->controlId);
    const int code = ctl_NotifyCode(message, lParam);
    switch (code) {
    case PSN_SETACTIVE: {
        if (control != nullptr)
            SendMessageW(control, record->kind == 1 ? CB_LIMITTEXT : EM_LIMITTEXT, static_cast<WPARAM>(params->maxLength),
                         0);
        ctl_ShowEditValue(context, record, params);
        if (pendingOf(page, record->controlId) != nullptr)
            return 0;
        auto* pending = static_cast<EditPendingText*>(GlobalAlloc(GPTR, sizeof(EditPendingText)));
        if (pending == nullptr)
            return 0;
        if (isText(params) && control != nullptr) {
            pending->typed = readControlText(control, params->maxLength);
            pending->stored = storedFormOf(params, pending->typed);
        }
        if (ui_AddWindowData(page, kPendingMap, record->controlId, reinterpret_cast<uint64_t>(page), pending) != 0) {
            GlobalFree(pending->typed);
            GlobalFree(pending->stored);
            GlobalFree(pending);
        }
        return 0;
    }
    case PSN_KILLACTIVE: {
        // Leaving through the Cancel button checks nothing: its kill-active names IDCANCEL.
        const bool cancel = reinterpret_cast<const NMHDR*>(lParam)->idFrom == IDCANCEL;
        int result = 0;
        if (!cancel)
            result = ctl_CommitEdit(context, message, record, params, (params->validateWhen & kEditValidateOnLeave) != 0);
        // A refused leave keeps the page, and with it the text last accepted.
        if (result == kEditRejected)
            return 1;
        dropPending(page, record->controlId);
        return 0;
    }
    case PSN_RESET:
    case PSN_APPLY:
        markReleased(page, record->controlId);
        dropPending(page, record->controlId);
        return 0;
    default:
        break;
    }
    if (message == WM_COMMAND) {
        const WORD notification = HIWORD(wParam);
        EditPendingText* pending = pendingOf(page, record->controlId);
        if (notification == EN_KILLFOCUS) {
            // The focus going to Cancel checks nothing either: a refused text would take it back
            // and the sheet could not be left.
            const bool toCancel = ctl_IsCancelButton(context, GetFocus());
            if (!toCancel && commitsOf(page) == nullptr && (pending == nullptr || (pending->busy == 0 && pending->guard == 0)))
                ctl_CommitEdit(context, message, record, params, (params->validateWhen & kEditValidateOnFocus) != 0);
            return 0;
        }
        if (notification == EN_CHANGE) {
            limitTypedText(context, record, params);
            return 0;
        }
        return 1;
    }
    if (message == kUiMsgRefresh) {
        const ControlRecord* changer = ui_GetContextControl(context);
        if (changer == nullptr)
            return 0;
        if (!isText(params)) {
            ctl_ShowEditValue(context, record, params);
            return 0;
        }
        if (changer == record)
            return 0;
        EditPendingText* pending = pendingOf(page, record->controlId);
        ItemValue* current = ui_GetControlActiveValue(page, record);
        if (pending != nullptr && current != nullptr) {
            LPCWSTR stored = nullptr;
            std::memcpy(&stored, current->value, sizeof stored);
            GlobalFree(pending->stored);
            pending->stored = dupText(stored);
        }
        ctl_ShowEditValue(context, record, params);
        return 0;
    }
    if (message == kUiMsgResetControls) {
        ctl_ShowEditValue(context, record, params);
        return 0;
    }
    if (message == kUiMsgValidate)
        return ctl_CommitEdit(context, message, record, params, (params->validateWhen & kEditValidateOnSweep) != 0) ==
                       kEditRejected
                   ? 1
                   : 0;
    return 0;
}

int ctl_ValidateClassText(LPCWSTR text, const CharClassSet* set, WORD flags)
{
    LoadedClasses classes(set != nullptr ? set->singleRanges : nullptr, set != nullptr ? set->doubleRanges : nullptr,
                          set != nullptr ? set->singleForbidden : nullptr, set != nullptr ? set->doubleForbidden : nullptr);
    return classes.ok && ui_ValidateText(text, &classes.classes, flags, 0) != 0 ? 1 : 0;
}

int ctl_FormatTextRefusal(HMODULE resources, LONG kind, LPCWSTR name, LONG minimum, LONG maximum, LPCWSTR typed,
                          const CharClassSet* classes, WORD flags, LPWSTR* out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    // A field that refuses an empty text does not offer a range starting at 0 bytes.
    if (minimum < 1 && (flags & kEditEmptyValid) == 0)
        minimum = 1;
    LPWSTR length = nullptr;
    if (!ctl_FormatLengthMessage(resources, kind, name, minimum, maximum, &length))
        return 0;
    // The first character the field refuses on its own (blanks alone are the length message's).
    std::u16string refused;
    for (size_t i = 0; typed != nullptr && typed[i] != 0 && refused.empty(); ++i) {
        std::u16string one(1, typed[i]);
        if (typed[i] >= 0xD800 && typed[i] < 0xDC00 && typed[i + 1] != 0)
            one += typed[++i];
        if (!ctl_ValidateClassText(one.c_str(), classes, static_cast<WORD>(flags & ~kEditSpacesInvalid)))
            refused = one;
    }
    LPWSTR character = nullptr;
    if (!refused.empty())
        rule_FormatResourceString(resources, &character, 0, kEditStringRefusedCharacter, refused.c_str());
    if (character == nullptr) {
        *out = length;
        return 1;
    }
    const std::u16string both = std::u16string(character) + u"\n" + length;
    GlobalFree(character);
    GlobalFree(length);
    *out = dupText(both.c_str());
    return *out != nullptr ? 1 : 0;
}

int ctl_FormatLengthMessage(HMODULE resources, LONG kind, LPCWSTR name, LONG minimum, LONG maximum, LPWSTR* out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (name == nullptr)
        name = u"";
    const auto message = static_cast<UINT>(kind);
    switch (kind) {
    case 425:
        rule_FormatResourceString(resources, out, 0, message, name, minimum, maximum, maximum, maximum / 2);
        break;
    case 445:
    case 447:
    case 738:
    case 743:
        rule_FormatResourceString(resources, out, 0, message, name, minimum, maximum);
        break;
    case 737:
        rule_FormatResourceString(resources, out, 0, message, name, maximum);
        break;
    default:
        break;
    }
    if (*out == nullptr) {
        WCHAR plain[1024];
        if (rule_LoadString(resources, message, plain, 1024))
            *out = dupText(plain);
    }
    return *out != nullptr ? 1 : 0;
}
