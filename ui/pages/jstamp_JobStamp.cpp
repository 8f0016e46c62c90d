/*
 * Fills the list of stamp lines and gives the controls around it their behaviour. On a show
 * message the line switch and the place buttons first take over the line that is active in list
 * 1578, and then pg_KindDefault handles the message. Locking works around that same call: some
 * handlers mark the item disabled before it, others disable the window after it. The font items
 * are rewritten as one group when the face is unknown, changed or restored.
 */
#include "jstamp_JobStamp.h"

#include <cstring>
#include <string>

#include "Controls.h"
#include "ListBox.h"
#include "PropertySheet.h"
#include "Memory.h"
#include "Window.h"
#include "ctl_List.h"
#include "ctl_Simple.h"
#include "ddm_OptionList.h"
#include "ddm_Value.h"
#include "jstamp_Lock.h"
#include "ui_Change.h"
#include "ui_ControlState.h"
#include "ui_Fonts.h"
#include "ui_ItemState.h"
#include "ui_MessageContext.h"
#include "ui_OptionCache.h"
#include "ui_PageData.h"
#include "ui_SheetContext.h"
#include "ui_Text.h"
#include "ui_UiContext.h"
#include "util_Module.h"
#include "pg_Handlers.h"

namespace {

constexpr WORD kFirstLine = 1296;
constexpr WORD kFirstPosition = 351;
constexpr LONG kLines = 6;
constexpr WORD kFace = 358;
constexpr LONG kList = 1578;
constexpr LONG kSampleFontControls[2] = {1584, 1585};
constexpr LONG kPositionFrames[] = {1609, 1612, 1610, 1611, 1613};
constexpr int kRadioPrefix = 100;
constexpr UINT kStringNoLines = 391;
constexpr int kTabStops[2] = {135, 170};


// Only a definite 1 locks the page: the -1 for an unreadable switch counts as unlocked.
bool locked(const MessageContext* context)
{
    return jstamp_IsLocked(context) == 1;
}

// Stores the second group of font items for the current settings. With mark set, the stored items
// are also recorded as pending changes under record.
void rewriteFaceGroup(MessageContext* context, const ControlRecord* record, bool mark)
{
    WORD* ids = nullptr;
    LONG count = 0;
    if (!ui_StoreFontItems(context, &ids, &count, context->devmode, context->printerData, kUiFontGroupSecond))
        return;
    // The id array is handed over with the pending changes and so is not freed here. An empty or
    // unmarked result falls through to GlobalFree, which accepts null.
    if (mark && ids != nullptr && count > 0) {
        ui_SetPendingChanges(context, ids, record);
        return;
    }
    GlobalFree(ids);
}

void checkFace(MessageContext* context)
{
    const DdmOptionList* list = ui_GetCachedOptionList(context->window, kFace);
    WCHAR face[LF_FACESIZE] = {};
    ddm_ReadItemText(kFace, context->devmode, context->printerData, face, LF_FACESIZE);
    // A missing option list is treated like an unknown face. The rewrite is unmarked, so opening
    // the page records no pending change here.
    if (list == nullptr || ddm_FindOptionByText(list, face) == nullptr)
        rewriteFaceGroup(context, nullptr, false);
}

// The option text up to its last carriage return.
std::u16string optionText(MessageContext* context, WORD id)
{
    LPCWSTR text = ui_GetCurrentOptionText(context, id);
    std::u16string value = text != nullptr ? text : u"";
    // Text made of Date, a carriage return and D becomes Date; without a carriage return the whole
    // text is kept.
    const size_t cr = value.rfind(u'\r');
    return cr == std::u16string::npos ? value : value.substr(0, cr);
}

// Puts 100 blanks before the button's text. It must run once per window, since a second call would
// read the blanks back and add 100 more. Text beyond 127 characters is cut.
void prefixRadioText(HWND page, LONG id)
{
    WCHAR text[128] = {};
    GetDlgItemTextW(page, id, text, 128);
    const std::u16string shown = std::u16string(kRadioPrefix, u' ') + text;
    SetDlgItemTextW(page, id, shown.c_str());
}

// The place buttons show the place of the line selected in the list: the list's items are the
// lines and the buttons' the places, in the same order, so line k's place is item k (their DDM ids
// differ, so the ids cannot be matched).
void followSelectedLine(MessageContext* context, const ControlRecord* record)
{
    HWND page = context->window;
    const ControlRecord* list = ui_FindControlRecord(page, context->pageId, kList);
    LONG line = 0;
    // The index comes from the list's record but is used in this one, so it is checked against
    // this record's item count. If any step fails, the buttons keep their active item.
    if (list != nullptr && ui_FindControlItemIndex(list, ui_GetControlActiveItemId(page, list), &line) &&
        line < record->itemCount)
        ui_SetControlActiveItem(page, record, line);
}

}  // namespace

// Builds one row per usable line: name, option text and place, separated by tabs. Returns 0 when
// the list window is missing or a row cannot be added, otherwise 1.
int jstamp_ListFill(MessageContext* context, const ControlRecord* record, const ListParams*, int)
{
    if (context == nullptr || record == nullptr)
        return 0;
    HWND page = context->window;
    HWND list = GetDlgItem(page, record->controlId);
    if (list == nullptr)
        return 0;
    SendMessageW(list, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(kTabStops));
    HMODULE resources = util_GetResourceModule();
    const LONG active = ui_GetControlActiveItem(page, record);
    LRESULT selected = -1;
    int lines = 0;
    for (LONG i = 0; i < kLines && i < record->itemCount; ++i) {
        const WORD id = ui_GetBoundItem(record, i);
        WORD state = 0;
        if (!ui_GetItemState(context, id, &state, nullptr) || state == kUiStateDisabled || state == kUiStateHidden)
            continue;
        LPCWSTR name = ui_GetItemDisplayName(page, resources, context->context, id);
        LONG on = 0;
        // The value starts at 0, so a line whose switch cannot be read gets an empty place column,
        // like one that is switched off.
        ddm_ReadItemNumber(id, context->devmode, context->printerData, &on);
        // Places run parallel to lines: line item 1298 is 2 past 1296, so its place is item 353.
        const WORD position = static_cast<WORD>(kFirstPosition + (id - kFirstLine));
        std::u16string line = name != nullptr ? name : u"";
        line += u'\t';
        line += optionText(context, id);
        line += u'\t';
        if (on != 0) {
            ui_GetItemDisplayName(page, resources, context->context, position);
            line += optionText(context, position);
        }
        const LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
        if (at < 0)
            return 0;
        if (i == active)
            selected = at;
        ++lines;
    }
    // With no usable line the list shows string 391 as its single row, and nothing is selected.
    if (lines == 0) {
        const std::u16string none = ui_ResourceText(kStringNoLines);
        return SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(none.c_str())) >= 0 ? 1 : 0;
    }
    if (selected >= 0)
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    return 1;
}

LONG_PTR jstamp_PageHandler(MessageContext* context, UINT message, WPARAM, LPARAM lParam, const ControlRecord*,
                            const void*)
{
    if (context == nullptr)
        return 0;
    if (message == WM_INITDIALOG) {
        checkFace(context);
        return 0;
    }
    if (message == WM_NOTIFY)
        pg_FollowSampleFonts(context, lParam, kSampleFontControls);
    return 0;
}

// Drops a double click on a locked sheet before the default handling sees it. Single clicks still
// pass, so the lines can be looked at.
LONG_PTR jstamp_ListHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    if (message == WM_COMMAND && HIWORD(wParam) == LBN_DBLCLK && locked(context))
        return 0;
    return pg_KindDefault(context, message, wParam, lParam, record, args);
}

LONG_PTR jstamp_LineSwitchHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                  const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    // The switch takes over the list's line before the default handling, which works on the active
    // item. The lock comes after it, because that handling could enable the window again.
    if (ctl_IsShowMessage(message, lParam))
        ui_FollowPeerControlItem(context->window, context, record, context->pageId, kList);
    const LONG_PTR answer = pg_KindDefault(context, message, wParam, lParam, record, args);
    if (ctl_IsShowMessage(message, lParam) && locked(context))
        EnableWindow(GetDlgItem(context->window, record->controlId), FALSE);
    return answer;
}

LONG_PTR jstamp_PositionHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    HWND page = context->window;
    if (message == WM_INITDIALOG)
        prefixRadioText(page, record->controlId);
    if (ctl_IsShowMessage(message, lParam))
        followSelectedLine(context, record);
    const LONG_PTR answer = pg_KindDefault(context, message, wParam, lParam, record, args);
    if (ctl_IsShowMessage(message, lParam) && context->mayChange == 1) {
        const bool isLocked = locked(context);
        HWND radio = GetDlgItem(page, record->controlId);
        if (isLocked)
            EnableWindow(radio, FALSE);
        // The frames copy the button's state as the default handling left it, so a button disabled
        // for another reason turns them off too.
        const BOOL enabled = !isLocked && IsWindowEnabled(radio) ? TRUE : FALSE;
        for (LONG id : kPositionFrames)
            EnableWindow(GetDlgItem(page, id), enabled);
    }
    return answer;
}

// Locks through the item's state instead of the window: the active item is marked disabled first,
// so the default handling already finds it that way.
LONG_PTR jstamp_LockedItemHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                  const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    if (ctl_IsShowMessage(message, lParam) && locked(context))
        ui_SetItemState(context, ui_GetControlActiveItemId(context->window, record), kUiStateDisabled);
    return pg_KindDefault(context, message, wParam, lParam, record, args);
}

LONG_PTR jstamp_FontFaceHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    if (message == kUiMsgRefresh && !ui_IsItemChanged(context, kFace))
        return 0;
    const LONG_PTR answer = jstamp_LockedItemHandler(context, message, wParam, lParam, record, args);
    // This has to follow the default handling, so that it judges the choice just made. The rest of
    // the font group then changes and is reported together with the face.
    if (message == WM_COMMAND && context->pending != 0 && ui_IsItemChanged(context, kFace))
        rewriteFaceGroup(context, record, true);
    return answer;
}

LONG_PTR jstamp_RestoreHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    const LONG_PTR answer = pg_KindDefault(context, message, wParam, lParam, record, args);
    if (ctl_IsShowMessage(message, lParam) && locked(context))
        EnableWindow(GetDlgItem(context->window, record->controlId), FALSE);
    // The rewrite comes after the default handling, so the group is built from the restored
    // settings.
    if (ctl_IsCommand(message, wParam, BN_CLICKED))
        rewriteFaceGroup(context, nullptr, false);
    return answer;
}
