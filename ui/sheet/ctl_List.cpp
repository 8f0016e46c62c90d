// The list behaviour of list boxes and combo boxes: entries from option lists and states, the
// selection, double-click and key paths into the settings, the combo box's edit part.
#include "ctl_List.h"

#include <cstring>
#include <string>

#include "ComboBox.h"
#include "Loader.h"
#include "Memory.h"
#include "Message.h"
#include "Paint.h"
#include "PropertySheet.h"
#include "User.h"
#include "Window.h"
#include "ctl_Dependency.h"
#include "ctl_Display.h"
#include "ctl_Button.h"
#include "ctl_Edit.h"
#include "ctl_Simple.h"
#include "ddm_Context.h"
#include "ddm_OptionList.h"
#include "ddm_Value.h"
#include "rule_Conflict.h"
#include "rule_Engine.h"
#include "ui_Change.h"
#include "ui_ControlState.h"
#include "ui_ItemState.h"
#include "ui_MessageContext.h"
#include "ui_OptionCache.h"
#include "ui_PageData.h"
#include "ui_SheetContext.h"
#include "ui_Text.h"
#include "ui_TextBytes.h"
#include "ui_UiContext.h"
#include "util_Module.h"
#include "util_OsVersion.h"

namespace {

// The window messages of each mode index.
struct ListMessages {
    UINT selectString, add, insert, remove, setData, getData, getText, getTextLength, getSelection, setSelection,
        clear, tabStops;
    WORD selectNotification, closeNotification;
    DWORD sortedStyle;
};

constexpr ListMessages kMessages[2] = {
    {LB_SELECTSTRING, LB_ADDSTRING, LB_INSERTSTRING, LB_DELETESTRING, LB_SETITEMDATA, LB_GETITEMDATA, LB_GETTEXT,
     LB_GETTEXTLEN, LB_GETCURSEL, LB_SETCURSEL, LB_RESETCONTENT, LB_SETTABSTOPS, LBN_SELCHANGE, 0, LBS_SORT},
    {CB_SELECTSTRING, CB_ADDSTRING, CB_INSERTSTRING, CB_DELETESTRING, CB_SETITEMDATA, CB_GETITEMDATA, CB_GETLBTEXT,
     CB_GETLBTEXTLEN, CB_GETCURSEL, CB_SETCURSEL, CB_RESETCONTENT, 0, CBN_SELENDOK, CBN_CLOSEUP, CBS_SORT},
};

constexpr LONG kImageBitmaps[] = {-1};
constexpr LONG kImageIcons[] = {kListIconUnavailable, kListIconWarning, kListIconOff, kListIconOn, -1};
constexpr WORD kColourItem = 300;
constexpr WORD kColourOfValue8 = 1855;
constexpr LONG kValueOwnColour = 8;
constexpr WORD kTextType = 6;
constexpr WPARAM kAfterRefusedLeave = static_cast<WPARAM>(-201);
constexpr int kTallComboEntries = 14;
constexpr int kComboEntries = 10;

bool isError(LRESULT answer)
{
    return answer == LB_ERR || answer == LB_ERRSPACE;
}

bool hiddenOrOff(WORD state)
{
    return state == kUiStateDisabled || state == kUiStateHidden;
}

// An option's text up to its last carriage return (a note may follow it).
std::u16string cutAtLastCR(LPCWSTR text)
{
    std::u16string out = text != nullptr ? text : u"";
    const size_t cr = out.rfind(u'\r');
    return cr == std::u16string::npos ? out : out.substr(0, cr);
}

std::u16string entryText(HWND control, const ListMessages& m, LRESULT index)
{
    const LRESULT length = SendMessageW(control, m.getTextLength, static_cast<WPARAM>(index), 0);
    if (length < 0)
        return {};
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    SendMessageW(control, m.getText, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    return text;
}

// The option state, or kUiStateHidden when it is not known.
WORD optionState(const MessageContext* context, WORD id, LONG option)
{
    WORD state = 0;
    return ui_GetOptionState(context, id, option, &state) ? state : kUiStateHidden;
}

bool listed(const MessageContext* context, const DdmOptionList* list, WORD id, LONG option)
{
    return ddm_GetOptionText(list, option) != nullptr && !hiddenOrOff(optionState(context, id, option));
}

LONG optionNumber(const DdmOptionList* list, LONG option)
{
    const DdmValueSlot* value = ddm_GetOptionValue(list, option);
    return value != nullptr ? ddm_ValueAsInt(list->valueType, value) : 0;
}

// What an entry carries: the icon of its state or value, or its colour; 0 for none.
LONG_PTR imageOf(MessageContext* context, const ListParams* params, WORD id, const DdmOptionList* list, LONG option)
{
    HWND page = context->window;
    if ((params->flags & kListStateIcons) != 0) {
        const WORD state = optionState(context, id, option);
        const LONG icon = state == 2 || (state >= 10 && state <= 13) ? kListIconUnavailable
                          : state == 3 || state == 5                 ? kListIconWarning
                                                                     : 0;
        return icon != 0 ? reinterpret_cast<LONG_PTR>(ctl_GetPageIcon(page, icon)) : 0;
    }
    if ((params->flags & kListOnOff) != 0)
        return reinterpret_cast<LONG_PTR>(
            ctl_GetPageIcon(page, optionNumber(list, option) == 0 ? kListIconOff : kListIconOn));
    if ((params->moreFlags & kListColourSquares) == 0 || option < 0)
        return 0;
    const LONG value = optionNumber(list, option);
    if (id != kColourItem)
        return static_cast<LONG_PTR>(static_cast<DWORD>(value));
    if (value == kValueOwnColour) {
        ItemValue own{};
        return ui_ReadItem(context, kColourOfValue8, &own)
                   ? static_cast<LONG_PTR>(static_cast<DWORD>(ddm_ValueAsInt(own.type, own.value)))
                   : 0;
    }
    DWORD colour = 0;
    return util_GetIndexColor(value, &colour, -1) ? static_cast<LONG_PTR>(colour) : 0;
}

bool hasEditPart(const ListParams* params)
{
    return (params->flags & kListEditPart) != 0 && params->edit != nullptr;
}

// The edit behaviour's argument block for the combo box's edit part.
struct EditArgs {
    const EditParams* params;
};

LONG_PTR toEditPart(MessageContext* context, const ControlRecord* record, const ListParams* params, int code)
{
    const EditArgs args{params->edit};
    NMHDR header{context->window, 0, static_cast<UINT>(code)};
    return ctl_EditHandler(context, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header), record, &args);
}

// The edit part committed as free entry, validating when asked. 1 rejected, else 0.
int commitEditPart(MessageContext* context, const ControlRecord* record, const ListParams* params, int validate)
{
    if (!hasEditPart(params))
        return 0;
    DdmOptionList* list = ui_GetControlOptionList(context->window, record);
    if (list == nullptr)
        return 0;
    const WORD kind = ddm_GetOptionListKind(list);
    ddm_SetOptionListKind(list, kDdmKindRangeWithBlank);
    const int answer = ctl_CommitEdit(context, WM_COMMAND, record, params->edit, validate);
    ddm_SetOptionListKind(list, kind);
    return answer == kEditRejected ? 1 : 0;
}

// Mode 1: the options of the active item that are neither unavailable nor hidden.
int fillOptions(MessageContext* context, const ControlRecord* record, const ListParams* params, int modeIndex,
                HWND control, bool adding)
{
    const ListMessages& m = kMessages[modeIndex];
    HWND page = context->window;
    const DdmOptionList* list = ui_GetControlOptionList(page, record);
    const WORD id = ui_GetControlActiveItemId(page, record);
    const LONG selected = ui_GetActiveOptionIndex(page, record);
    if (selected < 0 && !hasEditPart(params))
        return 0;
    if (context->mayChange == 1)
        ctl_UpdateDisplayState(context, record);
    WORD own = kUiStateNormal;
    ui_GetControlItemState(context, record, &own, nullptr);
    std::u16string selectedText;
    LRESULT selectedAt = -1;
    LRESULT position = 0;
    for (LONG i = 0; i < ddm_GetOptionCount(list); ++i) {
        if (!listed(context, list, id, i))
            continue;
        const std::u16string text = cutAtLastCR(ddm_GetOptionText(list, i));
        if (adding) {
            position = SendMessageW(control, m.add, 0, reinterpret_cast<LPARAM>(text.c_str()));
            if (isError(position))
                return 0;
            const bool withImage = (params->flags & kListStateIcons) == 0 || !hiddenOrOff(own);
            if (withImage && isError(SendMessageW(control, m.setData, static_cast<WPARAM>(position),
                                                  imageOf(context, params, id, list, i))))
                return 0;
        }
        if (i == selected) {
            selectedText = text;
            selectedAt = position;
        }
        if (!adding)
            ++position;
    }
    if (modeIndex == kListModeListBox && hiddenOrOff(own)) {
        SendMessageW(control, m.setSelection, static_cast<WPARAM>(-1), 0);
        return 1;
    }
    if (selectedAt < 0) {
        // The value is no listed option (typed into an edit part, or unavailable): nothing shown.
        SendMessageW(control, m.setSelection, static_cast<WPARAM>(-1), 0);
        return 1;
    }
    const LRESULT answer =
        (GetWindowLongW(control, GWL_STYLE) & m.sortedStyle) != 0
            ? SendMessageW(control, m.selectString, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(selectedText.c_str()))
            : SendMessageW(control, m.setSelection, static_cast<WPARAM>(selectedAt), 0);
    return isError(answer) ? 0 : 1;
}

// The value column of a mode-2 entry.
std::u16string valueText(MessageContext* context, const ControlRecord* record, LONG index, WORD state)
{
    HWND page = context->window;
    if (state == kUiStateFixed)
        return ui_ResourceText(kListStringFixed);
    const DdmOptionList* list = ui_GetControlItemOptionList(page, record, index);
    if (ddm_GetOptionListKind(list) == kDdmKindRangeWithBlank) {
        ItemValue* value = ui_GetControlItemValue(page, record, index);
        if (value == nullptr)
            return {};
        LPWSTR text = nullptr;
        const void* data = value->value;
        LPCWSTR stored = nullptr;
        if (value->type == kTextType) {
            std::memcpy(&stored, value->value, sizeof stored);
            data = stored;
        }
        if (data == nullptr || !ui_FormatValue(&text, 0, 1, value->type, data))
            return {};
        std::u16string out = text;
        GlobalFree(text);
        return out;
    }
    return cutAtLastCR(ddm_GetOptionText(list, ui_GetControlItemOptionIndex(page, record, index)));
}

bool affected(MessageContext* context, WORD activeId, WORD id)
{
    if (id == activeId || ui_IsItemChanged(context, id))
        return true;
    const ItemStateEntry* entry = ui_GetItemStateEntry(context->window, activeId);
    return entry != nullptr && entry->item != nullptr &&
           rule_ListHasId(entry->item->related, entry->item->relatedCount, id);
}

// Mode 2: one entry per bound item that is neither unavailable nor hidden.
int fillItems(MessageContext* context, const ControlRecord* record, const ListParams* params, int modeIndex,
              HWND control, bool clear, LRESULT topIndex)
{
    const ListMessages& m = kMessages[modeIndex];
    HWND page = context->window;
    const bool twoColumns = (params->columns & (kListColumnName | kListColumnValue)) == (kListColumnName | kListColumnValue);
    if (twoColumns && modeIndex == kListModeListBox) {
        const INT stop = params->tabStop;
        SendMessageW(control, m.tabStops, 1, reinterpret_cast<LPARAM>(&stop));
    }
    const bool inPlace = (params->flags & kListUpdateInPlace) != 0 && !clear;
    const WORD activeId = ui_GetControlActiveItemId(page, record);
    const LONG active = ui_GetControlActiveItem(page, record);
    LRESULT position = 0;
    LRESULT activeAt = -1;
    LONG entries = 0;
    for (LONG k = 0; k < record->itemCount; ++k) {
        const WORD id = ui_GetBoundItem(record, k);
        WORD state = kUiStateNormal;
        if (ui_GetItemState(context, id, &state, nullptr) && hiddenOrOff(state))
            continue;
        // An item the model lacks has no options and was skipped when the page was set up.
        if (ui_GetControlItemOptionList(page, record, k) == nullptr)
            continue;
        ++entries;
        if (inPlace && !affected(context, activeId, id)) {
            ++position;
            continue;
        }
        std::u16string text;
        if ((params->columns & kListColumnName) != 0) {
            LPCWSTR name = ddm_GetOptionListTitle(ui_GetControlItemOptionList(page, record, k));
            text = name != nullptr ? name : u"";
        }
        if (twoColumns)
            text += u'\t';
        if ((params->columns & kListColumnValue) != 0)
            text += valueText(context, record, k, state);
        LRESULT at = 0;
        if (inPlace) {
            SendMessageW(control, m.remove, static_cast<WPARAM>(position), 0);
            at = SendMessageW(control, m.insert, static_cast<WPARAM>(position), reinterpret_cast<LPARAM>(text.c_str()));
        } else {
            at = SendMessageW(control, m.add, 0, reinterpret_cast<LPARAM>(text.c_str()));
        }
        if (isError(at))
            return 0;
        const DdmOptionList* list = ui_GetControlItemOptionList(page, record, k);
        if (isError(SendMessageW(control, m.setData, static_cast<WPARAM>(at),
                                 imageOf(context, params, id, list, ui_GetControlItemOptionIndex(page, record, k)))))
            return 0;
        if (k == active)
            activeAt = at;
        position = at + 1;
    }
    if (entries == 0) {
        const std::u16string empty = ui_ResourceText(kListStringEmpty);
        return isError(SendMessageW(control, m.add, 0, reinterpret_cast<LPARAM>(empty.c_str()))) ? 0 : 1;
    }
    if (topIndex >= 0)
        SendMessageW(control, LB_SETTOPINDEX, static_cast<WPARAM>(topIndex), 0);
    if (activeAt >= 0 && isError(SendMessageW(control, m.setSelection, static_cast<WPARAM>(activeAt), 0)))
        return 0;
    return 1;
}

// Option `option` of bound item index through the change path (inverted for on/off entries
// when asked). The change path's answer.
int applyOption(MessageContext* context, const ControlRecord* record, LONG index, LONG option, bool invert)
{
    HWND page = context->window;
    const DdmOptionList* list = ui_GetControlItemOptionList(page, record, index);
    ItemValue* current = ui_GetControlItemValue(page, record, index);
    const DdmValueSlot* value = ddm_GetOptionValue(list, option);
    if (current == nullptr || value == nullptr)
        return kUiChangeFailed;
    DdmValueSlot proposed = *value;
    if (invert)
        ddm_StoreValue(list->valueType, &proposed, ddm_ValueAsInt(list->valueType, value) == 0 ? 1 : 0);
    WORD* changed = nullptr;
    const int result = ui_ApplyControlValue(context, record, current, current->type, &proposed, &changed);
    if (result == kUiChangeWritten)
        ui_SetPendingChanges(context, changed, record);
    else
        GlobalFree(changed);
    return result;
}

// The bound item an entry stands for and, in mode 1, its option. False when it stands for none.
bool targetOf(MessageContext* context, const ControlRecord* record, const ListParams* params, int modeIndex,
              LRESULT entry, LONG* index, LONG* option)
{
    HWND control = GetDlgItem(context->window, record->controlId);
    const std::u16string text = entryText(control, kMessages[modeIndex], entry);
    if (params->mode == 2) {
        *index = ctl_FindEntryItem(context->window, record, params, text.c_str());
        *option = *index >= 0 ? ui_GetControlItemOptionIndex(context->window, record, *index) : -1;
        return *index >= 0;
    }
    *index = ui_GetControlActiveItem(context->window, record);
    *option = ctl_FindEntryOption(ui_GetControlOptionList(context->window, record), entry, text.c_str());
    return *index >= 0 && *option >= 0;
}

// The current entry through the change path. 0 when the change path failed, else 1.
int applySelection(MessageContext* context, const ControlRecord* record, const ListParams* params, int modeIndex)
{
    HWND page = context->window;
    HWND control = GetDlgItem(page, record->controlId);
    const LRESULT entry = SendMessageW(control, kMessages[modeIndex].getSelection, 0, 0);
    if (entry < 0)
        return 1;
    const LONG before = ui_GetControlActiveItem(page, record);
    LONG index = -1;
    LONG option = -1;
    if (!targetOf(context, record, params, modeIndex, entry, &index, &option))
        return 1;
    const bool onOff = (params->flags & kListOnOff) != 0;
    if (params->mode == 2) {
        ui_SetControlActiveItem(page, record, index);
        if (!onOff) {
            ui_SetPendingChanges(context, nullptr, record);
            return 1;
        }
    }
    const int result = applyOption(context, record, index, option, onOff);
    if (result == kUiChangeNothing) {
        if (params->mode == 2 && before >= 0)
            ui_SetControlActiveItem(page, record, before);
        ctl_RebuildListEntries(context, record, params, modeIndex, 0, 0);
    }
    return result == kUiChangeFailed ? 0 : 1;
}

// A double-click moves the entry's item to its next listed option, wrapping round.
void cycle(MessageContext* context, const ControlRecord* record, const ListParams* params, int modeIndex)
{
    HWND page = context->window;
    HWND control = GetDlgItem(page, record->controlId);
    LONG index = ui_GetControlActiveItem(page, record);
    if (params->mode == 2) {
        const LRESULT entry = SendMessageW(control, kMessages[modeIndex].getSelection, 0, 0);
        index = entry >= 0 ? ctl_FindEntryItem(page, record, params, entryText(control, kMessages[modeIndex], entry).c_str()) : -1;
    }
    const WORD id = ui_GetBoundItem(record, index);
    const DdmOptionList* list = ui_GetControlItemOptionList(page, record, index);
    WORD state = kUiStateNormal;
    ui_GetItemState(context, id, &state, nullptr);
    if (index < 0 || list == nullptr || state == kUiStateReadOnly || state == kUiStateFixed ||
        ddm_GetOptionListKind(list) == kDdmKindRangeWithBlank)
        return;
    const LONG count = ddm_GetOptionCount(list);
    const LONG selected = ui_GetControlItemOptionIndex(page, record, index);
    for (LONG step = 1; step < count; ++step) {
        const LONG option = ((selected + step) % count + count) % count;
        if (!listed(context, list, id, option))
            continue;
        if (applyOption(context, record, index, option, false) == kUiChangeNothing)
            ctl_RebuildListEntries(context, record, params, modeIndex, 0, 0);
        return;
    }
}

// WM_VKEYTOITEM of a list box: space and the moving keys go through the change path.
LONG_PTR keyStep(MessageContext* context, const ControlRecord* record, const ListParams* params, WPARAM wParam)
{
    const UINT key = LOWORD(wParam);
    if (key != VK_SPACE && (key < VK_PRIOR || key > VK_DOWN))
        return -1;
    HWND page = context->window;
    HWND control = GetDlgItem(page, record->controlId);
    const LRESULT count = SendMessageW(control, LB_GETCOUNT, 0, 0);
    const LRESULT current = SendMessageW(control, LB_GETCURSEL, 0, 0);
    LRESULT target = current;
    if (key == VK_PRIOR || key == VK_HOME)
        target = 0;
    else if (key == VK_NEXT || key == VK_END)
        target = count - 1;
    else if (key == VK_LEFT || key == VK_UP)
        target = current - 1;
    else if (key == VK_RIGHT || key == VK_DOWN)
        target = current + 1;
    if (target < 0 || target >= count)
        return -2;
    LONG index = -1;
    LONG option = -1;
    if (!targetOf(context, record, params, kListModeListBox, target, &index, &option))
        return -2;
    if (params->mode == 2 && key != VK_SPACE) {
        ui_SetControlActiveItem(page, record, index);
        ui_SetPendingChanges(context, nullptr, record);
        return -2;
    }
    const int result = applyOption(context, record, index, option, key == VK_SPACE && (params->flags & kListOnOff) != 0);
    if (result == kUiChangeWritten)
        SendMessageW(control, LB_SETCURSEL, static_cast<WPARAM>(target), 0);
    else if (result == kUiChangeNothing)
        ctl_RebuildListEntries(context, record, params, kListModeListBox, 0, 0);
    return -2;
}

LONG_PTR onNotify(MessageContext* context, const ControlRecord* record, const ListParams* params, int modeIndex,
                  int code, WPARAM wParam, LPARAM lParam)
{
    HWND page = context->window;
    switch (code) {
    case PSN_SETACTIVE:
        ctl_LoadPageImages(page, kImageBitmaps, kImageIcons);
        if (wParam != kAfterRefusedLeave)
            ctl_RebuildListEntries(context, record, params, modeIndex, 1, 1);
        if (hasEditPart(params))
            toEditPart(context, record, params, PSN_SETACTIVE);
        return 0;
    case PSN_KILLACTIVE:
    case PSN_RESET: {
        // Leaving through Cancel, or the sheet's Cancel itself, commits nothing: the settings
        // have been (or are about to be) put back.
        const bool cancel = code == PSN_RESET || reinterpret_cast<const NMHDR*>(lParam)->idFrom == IDCANCEL;
        const int rejected = cancel ? 0 : commitEditPart(context, record, params, 1);
        ctl_FreePageImages(page, kImageBitmaps, kImageIcons);
        if (hasEditPart(params))
            toEditPart(context, record, params, PSN_APPLY);
        // Only a rejected text keeps the user on the page: a list without options (a list of
        // settings has none of its own) could never be left.
        return rejected != 0 ? 1 : 0;
    }
    case PSN_APPLY:
        ctl_FreePageImages(page, kImageBitmaps, kImageIcons);
        if (hasEditPart(params))
            toEditPart(context, record, params, PSN_APPLY);
        return 0;
    default:
        return 0;
    }
}

LONG_PTR onCommand(MessageContext* context, const ControlRecord* record, const ListParams* params, int modeIndex,
                   WORD notification)
{
    const ListMessages& m = kMessages[modeIndex];
    if (notification == LBN_DBLCLK) {
        if ((params->flags & kListCycleOnDoubleClick) != 0)
            cycle(context, record, params, modeIndex);
    } else if (notification == m.selectNotification) {
        applySelection(context, record, params, modeIndex);
    } else if (m.closeNotification != 0 && notification == m.closeNotification) {
        ctl_RebuildListEntries(context, record, params, modeIndex, 0, 0);
    } else if (modeIndex == kListModeComboBox && notification == CBN_DROPDOWN) {
        if (ctl_EvaluateListOptions(context, record)) {
            ctl_RebuildListEntries(context, record, params, modeIndex, 0, 0);
            applySelection(context, record, params, modeIndex);
        }
    } else if (modeIndex == kListModeComboBox && notification == CBN_KILLFOCUS) {
        // The focus going to Cancel checks nothing, as for an edit.
        if (!ctl_IsCancelButton(context, GetFocus()))
            commitEditPart(context, record, params, 1);
    }
    return 0;
}

LONG_PTR listHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam, const ControlRecord* record,
                     const void* args, int modeIndex)
{
    // A row without parameters lists its active item's options, plainly.
    static constexpr ListParams kPlain{1, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr};
    const auto* params = args != nullptr ? static_cast<const ListParams*>(args) : &kPlain;
    if (context == nullptr || record == nullptr)
        return 0;
    HWND page = context->window;
    HWND control = GetDlgItem(page, record->controlId);
    LONG_PTR answer = 0;
    switch (message) {
    case WM_NOTIFY:
        answer = lParam != 0 ? onNotify(context, record, params, modeIndex, ctl_NotifyCode(message, lParam), wParam, lParam)
                             : 0;
        break;
    case WM_INITDIALOG:
        break;
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item == nullptr)
            return 0;
        if ((params->flags & kListDrawCallback) != 0 && params->draw != nullptr)
            params->draw(context, item, record, params, modeIndex);
        else
            ctl_DrawListItem(context, item, record, params, modeIndex);
        return 0;
    }
    case WM_VKEYTOITEM:
        return modeIndex == kListModeListBox ? keyStep(context, record, params, wParam) : -2;
    case WM_COMMAND:
        return onCommand(context, record, params, modeIndex, HIWORD(wParam));
    case kUiMsgRefresh: {
        const ControlRecord* changer = ui_GetContextControl(context);
        if (changer == nullptr)
            return 0;
        if (modeIndex == kListModeListBox)
            ctl_EvaluateListOptions(context, record);
        const bool own = changer == record;
        const bool refill =
            modeIndex == kListModeComboBox ? !own : !own && (params->flags & kListKeepOwnChange) == 0;
        ctl_RebuildListEntries(context, record, params, modeIndex, refill ? 1 : 0, 0);
        return 1;
    }
    case kUiMsgValidate:
        return commitEditPart(context, record, params, 1);
    case kUiMsgResetControls:
        ctl_RebuildListEntries(context, record, params, modeIndex, 0, 0);
        return 0;
    default:
        return 0;
    }
    if (modeIndex == kListModeComboBox && control != nullptr)
        ctl_SetComboMinVisible(control, record->controlId);
    return answer;
}

}  // namespace

LONG_PTR ctl_ComboBoxHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const ControlRecord* record, const void* args)
{
    return listHandler(context, message, wParam, lParam, record, args, kListModeComboBox);
}

void ctl_FreeListImages(HWND page)
{
    ctl_FreePageImages(page, kImageBitmaps, kImageIcons);
}

LONG_PTR ctl_ListBoxHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const ControlRecord* record, const void* args)
{
    return listHandler(context, message, wParam, lParam, record, args, kListModeListBox);
}

LONG ctl_FindEntryItem(HWND page, const ControlRecord* record, const ListParams* params, LPCWSTR entry)
{
    if (record == nullptr || params == nullptr || entry == nullptr)
        return -1;
    const std::u16string text = entry;
    const bool twoColumns = (params->columns & (kListColumnName | kListColumnValue)) == (kListColumnName | kListColumnValue);
    const std::u16string name = twoColumns ? text.substr(0, text.find(u'\t')) : text;
    for (LONG k = 0; k < record->itemCount; ++k) {
        LPCWSTR title = ddm_GetOptionListTitle(ui_GetControlItemOptionList(page, record, k));
        if (title != nullptr && name == title)
            return k;
    }
    return -1;
}

LONG ctl_FindEntryOption(const DdmOptionList* list, LRESULT position, LPCWSTR entry)
{
    if (entry == nullptr)
        return -1;
    if (position >= 0 && position < ddm_GetOptionCount(list) &&
        cutAtLastCR(ddm_GetOptionText(list, static_cast<LONG>(position))) == entry)
        return static_cast<LONG>(position);
    for (LONG i = 0; i < ddm_GetOptionCount(list); ++i)
        if (ddm_GetOptionText(list, i) != nullptr && cutAtLastCR(ddm_GetOptionText(list, i)) == entry)
            return i;
    return -1;
}

int ctl_RebuildListEntries(MessageContext* context, const ControlRecord* record, const ListParams* params,
                           int modeIndex, int refill, int clear)
{
    if (context == nullptr || record == nullptr || params == nullptr || (modeIndex != 0 && modeIndex != 1))
        return 0;
    const ListMessages& m = kMessages[modeIndex];
    HWND page = context->window;
    HWND control = GetDlgItem(page, record->controlId);
    if (control == nullptr)
        return 0;
    SendMessageW(control, WM_SETREDRAW, FALSE, 0);
    const bool adding = refill != 0 || params->mode != 1 || (params->flags & kListStateIcons) != 0;
    LRESULT topIndex = -1;
    if (adding) {
        if (modeIndex == kListModeListBox)
            topIndex = SendMessageW(control, LB_GETTOPINDEX, 0, 0);
        if ((params->flags & kListUpdateInPlace) == 0 || clear != 0)
            SendMessageW(control, m.clear, 0, 0);
    }
    int result = 1;
    if ((params->flags & kListFillCallback) != 0 && params->fill != nullptr) {
        result = params->fill(context, record, params, modeIndex) != 0 ? 1 : 0;
    } else if (params->mode == 1) {
        if (ui_GetControlOptionList(page, record) == nullptr) {
            EnableWindow(control, FALSE);
            SendMessageW(control, WM_SETREDRAW, TRUE, 0);
            InvalidateRect(control, nullptr, TRUE);
            return 1;
        }
        result = fillOptions(context, record, params, modeIndex, control, adding);
    } else if (params->mode == 2) {
        result = fillItems(context, record, params, modeIndex, control,
                           (params->flags & kListUpdateInPlace) == 0 || clear != 0, topIndex);
    }
    if (modeIndex == kListModeComboBox && hasEditPart(params))
        ctl_ShowEditValue(context, record, params->edit);
    SendMessageW(control, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(control, nullptr, TRUE);
    return result;
}

int ctl_EvaluateListOptions(MessageContext* context, const ControlRecord* record)
{
    if (context == nullptr || record == nullptr)
        return 0;
    HWND page = context->window;
    const DdmOptionList* list = ui_GetControlOptionList(page, record);
    const ItemValue* current = ui_GetControlActiveValue(page, record);
    ItemStateEntry* entry = ui_GetItemStateEntry(page, ui_GetControlActiveItemId(page, record));
    const SheetContext* sheet = ui_GetSheetContext(page);
    if (list == nullptr || current == nullptr || entry == nullptr || sheet == nullptr)
        return 0;
    for (LONG i = 0; i < ddm_GetOptionCount(list) && i < entry->optionCount; ++i)
        if (rule_CheckItemChange(0, sheet->printer, context->context, context->devmode, context->printerData, nullptr,
                                 current->id, current->type, ddm_GetOptionValue(list, i), entry->options[i], nullptr,
                                 2) != 0)
            return 0;
    return 1;
}

void ctl_SetComboMinVisible(HWND combo, LONG controlId)
{
    if (combo != nullptr && util_IsOsVersion51OrLater())
        SendMessageW(combo, CB_SETMINVISIBLE, controlId == kListTallComboId ? kTallComboEntries : kComboEntries, 0);
}

int ctl_RebuildOptionList(HWND page, LONG pageId, WORD id)
{
    const ControlRecord* table = nullptr;
    LONG count = 0;
    UiContext* ui = ui_GetUiContext(page);
    ItemStateEntry* entry = ui_GetItemStateEntry(page, id);
    if (ui == nullptr || !ui_GetPageControls(page, pageId, &table, &count) || table == nullptr)
        return 0;
    if (!ui_RebuildCachedOptionList(page, util_GetResourceModule(), ui->sheet->context, id))
        return 0;
    if (entry == nullptr)
        return 1;
    for (LONG i = 0; entry->options != nullptr && i < entry->optionCount; ++i)
        rule_FreeConflictList(entry->options[i]);
    GlobalFree(entry->options);
    entry->options = nullptr;
    entry->optionCount = 0;
    const LONG options = ddm_GetOptionCount(ui_GetCachedOptionList(page, id));
    if (options <= 0)
        return 1;
    entry->options = static_cast<ConflictList**>(GlobalAlloc(GPTR, sizeof(ConflictList*) * options));
    bool ok = entry->options != nullptr;
    for (LONG i = 0; ok && i < options; ++i) {
        ok = (entry->options[i] = rule_NewConflictList()) != nullptr;
        entry->optionCount = i + 1;
    }
    if (!ok)
        ui_DropCachedOptionList(page, id);
    return ok ? 1 : 0;
}
