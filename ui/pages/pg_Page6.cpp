/*
 * Runs device page 6 through one page procedure and a set of handlers for single control rows.
 * Most handlers wrap pg_KindDefault: what must be in place for it (active item, option states,
 * emptied strings) is set before the call, and what must have the last word, such as hiding, comes
 * after. All of them work on the context's devmode and printer data. The tray number in item 8208
 * picks the items behind the three tray combos, and the media combo's value picks the item behind
 * the name field. The query button and the check box both run devq_RunQueryAndApply and empty
 * address and community when it fails.
 */
#include "pg_Page6.h"

#include <initializer_list>

#include "Controls.h"
#include "Dialog.h"
#include "PropertySheet.h"
#include "Window.h"
#include "bmp_Control.h"
#include "ctl_Display.h"
#include "ctl_EditParams.h"
#include "ctl_List.h"
#include "ctl_Simple.h"
#include "ddm_ItemGroup.h"
#include "ddm_OptionList.h"
#include "ddm_Value.h"
#include "DMA_ItemTable.h"
#include "devq_LinkedItem.h"
#include "devq_Link.h"
#include "devq_Query.h"
#include "pg_Handlers.h"
#include "ui_Change.h"
#include "ui_ControlState.h"
#include "ui_ItemState.h"
#include "ui_InfoList.h"
#include "ui_MessageContext.h"
#include "ui_OptionCache.h"
#include "ui_PageData.h"
#include "ui_PageInit.h"
#include "ui_Refresh.h"
#include "ui_Services.h"
#include "ui_Slots.h"
#include "ui_UiContext.h"
#include "Memory.h"

namespace {

constexpr LONG kPageId = 6;
// The sum is 0xFFFF0032. With this feature the query button leaves the link flag alone and the
// check box row hides the flag's item.
constexpr DWORD kFeatureOwnLink = 0xFFFF0000u + 50;

constexpr WORD kItemTray = 8208;
// Made active in the name field when the chosen medium has no linked item, so that the field does
// not keep the item of the medium before.
constexpr WORD kNoItem = 0x9039;
// Fifteen ids, both ends included (6159 - 6145 + 1): the first half of the 30 items bound to the
// paper combo.
constexpr WORD kFirstTrayPaper = 6145;
constexpr WORD kLastTrayPaper = 6159;
// Paper option that stays selectable only while it is the current value; see
// page6_TrayAttributeHandler.
constexpr LONG kAnySize = 275;

constexpr LONG kOptionList = 1046;
constexpr LONG kPicture = 1310;
constexpr LONG kTrayList = 1739;
constexpr LONG kTrayLabel = 1740;
constexpr LONG kPaperCombo = 1743;
constexpr LONG kOrientationCombo = 1744;
constexpr LONG kMediaCombo = 1741;
constexpr LONG kMediaNameLabel = 1748;
constexpr LONG kQueryButton = 1749;
constexpr LONG kQueryFrame = 1738;

// Narrower than the show messages the other handlers test: a refresh does not count, so it does
// not throw the user back to the first tray.
bool activation(UINT message, LPARAM lParam)
{
    return ctl_NotifyCode(message, lParam) == PSN_SETACTIVE;
}

// Disabling goes with hiding because a hidden but enabled control can still be reached by its
// keyboard shortcut. Ids that the dialog does not have are skipped.
void hideAndDisable(HWND page, std::initializer_list<LONG> ids)
{
    for (LONG id : ids)
        if (HWND control = GetDlgItem(page, id)) {
            ShowWindow(control, SW_HIDE);
            EnableWindow(control, FALSE);
        }
}

// An empty text; each write that succeeds reads the control's values again.
void emptyText(MessageContext* context, const ControlRecord* record, WORD id)
{
    // The value is passed as the address of the string pointer; the size of one WCHAR covers just
    // the terminator.
    LPCWSTR empty = u"";
    if (ddm_SetValue(id, context->devmode, context->printerData, DDM_TYPE_STRING, sizeof(WCHAR), &empty) == 0)
        ui_ReadControlValues(context, record);
}

// Both strings go together, so that no community stays behind for an address that is gone.
void emptyAddress(MessageContext* context, const ControlRecord* record)
{
    emptyText(context, record, kDevqItemAddress);
    emptyText(context, record, kDevqItemCommunity);
}

// The control reports the items it changed (a list ended by 0, the context's).
void recordChange(MessageContext* context, const ControlRecord* record, std::initializer_list<WORD> ids)
{
    // GPTR zeroes the block, and the one extra element is the ending 0: three ids take four WORDs.
    // The block is not freed here, since the context takes it over.
    auto* changed = static_cast<WORD*>(GlobalAlloc(GPTR, (ids.size() + 1) * sizeof(WORD)));
    // Without memory no change is reported, but the values written before the call stay written.
    if (changed == nullptr)
        return;
    WORD* at = changed;
    for (WORD id : ids)
        *at++ = id;
    ui_SetPendingChanges(context, changed, record);
}

}  // namespace

// The mirrored style is taken off the picture before the engine sees WM_INITDIALOG, so that the
// image is not drawn reversed in a right-to-left layout.
INT_PTR page6_PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        if (HWND picture = GetDlgItem(window, kPicture))
            SetWindowLongPtrW(picture, GWL_EXSTYLE, GetWindowLongPtrW(picture, GWL_EXSTYLE) & ~WS_EX_LAYOUTRTL);
    return ui_PageProcedure(window, message, wParam, lParam, kPageId, kUiProcPage);
}

// Combo 3742 and list 1046 are bound to the same 44 items. The combo takes over the list's item
// first, so that the default handling already works on it. Null arguments go on to the default
// handling here, while the other handlers answer 0.
LONG_PTR page6_OptionComboHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                  const ControlRecord* record, const void* args)
{
    if (context != nullptr && record != nullptr && ctl_IsShowMessage(message, lParam))
        ui_FollowPeerControlItem(context->window, context, record, kPageId, kOptionList);
    return pg_KindDefault(context, message, wParam, lParam, record, args);
}

LONG_PTR page6_TrayListHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    HWND page = context->window;
    const bool activating = activation(message, lParam);
    // The paper lists are rebuilt before the default handling and before a tray is chosen.
    if (activating)
        for (WORD id = kFirstTrayPaper; id <= kLastTrayPaper; ++id)
            ctl_RebuildOptionList(page, kPageId, id);
    const LONG_PTR answer = pg_KindDefault(context, message, wParam, lParam, record, args);
    if (!activating)
        return answer;
    // This moves only the selection in the window. The item itself is set below, from the first
    // option that is neither disabled nor hidden, which need not be option 0.
    SendDlgItemMessageW(page, record->controlId, LB_SETCURSEL, 0, 0);
    const DdmOptionList* trays = ui_GetCachedOptionList(page, kItemTray);
    for (LONG i = 0; trays != nullptr && trays->entries != nullptr && i < trays->count; ++i) {
        WORD state = kUiStateHidden;
        if (!ui_GetOptionState(context, kItemTray, i, &state) || state == kUiStateDisabled || state == kUiStateHidden)
            continue;
        // The option's value is stored, not its index: with option 0 hidden, 1 disabled and 2
        // normal, entries[2].value is written. The tray combos read it back as the tray number.
        const LONG tray = ddm_ValueAsInt(trays->valueType, &trays->entries[i].value);
        // A failed write ends the search; no later option is tried.
        if (ddm_SetItemNumber(kItemTray, context->devmode, context->printerData, tray) != 0)
            return answer;
        return ui_ReadControlValues(context, record) == 0 ? 1 : 0;
    }
    return answer;
}

// One handler for three combos: at a show message the current tray's group of item ids supplies
// the item for each, by column.
LONG_PTR page6_TrayAttributeHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                    const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    HWND page = context->window;
    if (ctl_IsShowMessage(message, lParam)) {
        // An id left at 0 means the tray has no such attribute, and the combo then keeps its
        // active item.
        uint16_t group[kDdmGroupIds] = {};
        const LONG tray = ddm_ItemNumber(kItemTray, context->devmode, context->printerData);
        // Paper is column 0, orientation 1, and whatever else uses this handler, here the media
        // combo 1741, gets 2.
        const int column = record->controlId == kPaperCombo ? 0 : record->controlId == kOrientationCombo ? 1 : 2;
        // The order of the tests matters: the option list below is fetched only once the tray's
        // own item is active.
        if (ddm_GetItemGroupIds(static_cast<uint16_t>(tray), group) && group[column] != 0 &&
            pg_MakeActive(page, record, group[column]) && record->controlId == kPaperCombo) {
            const DdmOptionList* list = ui_GetControlOptionList(page, record);
            const LONG current = ddm_ItemNumber(group[column], context->devmode, context->printerData);
            // With 275 as the current value its entry stays normal; with another value it is
            // disabled and cannot be chosen anew.
            for (LONG i = 0; list != nullptr && list->entries != nullptr && i < list->count; ++i)
                if (ddm_ValueAsInt(list->valueType, &list->entries[i].value) == kAnySize)
                    ui_SetOptionState(context, group[column], i,
                                      current == kAnySize ? kUiStateNormal : kUiStateDisabled);
        }
    }
    const LONG_PTR answer = pg_KindDefault(context, message, wParam, lParam, record, args);
    // Comes after the default handling so that hiding has the last word. The three combos
    // themselves stay.
    if (!devq_IsQueryAvailable(context))
        hideAndDisable(page, {kTrayList, kTrayLabel});
    return answer;
}

LONG_PTR page6_CustomMediaNameHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                      const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    HWND page = context->window;
    const ControlRecord* media = ui_FindControlRecord(page, kPageId, kMediaCombo);
    const bool showing = ctl_IsShowMessage(message, lParam);
    WORD linked = 0;
    if (showing && media != nullptr) {
        const WORD mediaItem = ui_GetControlActiveItemId(page, media);
        // Two steps: the media combo's active item gives the medium's number, and that number maps
        // to the item holding its name, or to 0.
        if (mediaItem != 0)
            linked = devq_MapLinkedItemId(ddm_ItemNumber(mediaItem, context->devmode, context->printerData));
        pg_MakeActive(page, record, linked != 0 ? linked : kNoItem);
    }
    const LONG_PTR answer = pg_KindDefault(context, message, wParam, lParam, record, args);
    if (!showing || media == nullptr)
        return answer;
    WORD state = kUiStateNormal;
    DWORD value = 0;
    // Without a linked item the text is cleared after the default handling, which makes the length
    // test below hide the field and its label.
    if (linked == 0)
        SetDlgItemTextW(page, record->controlId, u"");
    // The field shows the name the device gave a custom media type; without one (a media type of
    // the model's own, or a custom one never queried) a greyed empty field would only puzzle, so
    // it goes with its label.
    HWND field = GetDlgItem(page, record->controlId);
    // A state that cannot be read does not count as hidden; then the text alone decides.
    const bool hidden = (ui_GetControlItemState(context, media, &state, &value) && state == kUiStateHidden) ||
                        field == nullptr || GetWindowTextLengthW(field) == 0;
    for (LONG id : {record->controlId, kMediaNameLabel})
        if (HWND control = GetDlgItem(page, id)) {
            // SW_SHOWNA shows the control without activating it. It is disabled in both cases, as
            // the name is only displayed here.
            ShowWindow(control, hidden ? SW_HIDE : SW_SHOWNA);
            EnableWindow(control, FALSE);
        }
    return answer;
}

LONG_PTR page6_QueryButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                  const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    const LONG_PTR answer = pg_KindDefault(context, message, wParam, lParam, record, args);
    if (message == WM_COMMAND) {
        const bool ownLink = pg_HasFeature(context, kFeatureOwnLink);
        // A failed query empties address and community with or without the feature; only the flag
        // depends on it.
        if (!devq_RunQueryAndApply(context, record)) {
            if (!ownLink)
                ddm_SetItemNumber(kDevqItemLinkFlag, context->devmode, context->printerData, 0);
            emptyAddress(context, record);
        } else if (!ownLink) {
            ddm_SetItemNumber(kDevqItemLinkFlag, context->devmode, context->printerData, 1);
        }
        recordChange(context, record, {kDevqItemLinkFlag, kDevqItemAddress, kDevqItemCommunity});
        // The refresh must run while the list is still pending, because page6_AddressEditHandler
        // reads the changed ids during it. Only then may it be cleared.
        ui_RefreshPage(context, ui_GetChangedIds(context));
        ui_ClearPendingChanges(context);
    }
    if (!devq_IsQueryAvailable(context))
        hideAndDisable(context->window, {kQueryButton, kQueryFrame});
    return answer;
}

// The strings are emptied before the default handling, which thus works on the emptied values in
// the same refresh.
LONG_PTR page6_AddressEditHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                  const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    // Options or trays changed by hand no longer describe the queried device.
    if (message == kUiMsgRefresh && devq_IsDeviceConfigItem(ui_GetChangedIds(context)))
        emptyAddress(context, record);
    const LONG_PTR answer = pg_KindDefault(context, message, wParam, lParam, record, args);
    if (!devq_IsQueryAvailable(context))
        ui_SetItemState(context, kDevqItemAddress, kUiStateHidden);
    return answer;
}

// With the feature the row only hides its item. Without it, ticking the box asks the device first,
// and the default handling sees the click only if that succeeded; clearing the box needs no query.
LONG_PTR page6_BidiCheckHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    if (pg_HasFeature(context, kFeatureOwnLink)) {
        const LONG_PTR answer = pg_KindDefault(context, message, wParam, lParam, record, args);
        // The box shows the state at once, not only at the next refresh.
        if (ctl_IsShowMessage(message, lParam) && ui_SetItemState(context, kDevqItemLinkFlag, kUiStateHidden))
            ctl_UpdateDisplayState(context, record);
        return answer;
    }
    HWND box = GetDlgItem(context->window, record->controlId);
    // A zero high word is BN_CLICKED. The query stands last in the condition, so it runs only for
    // a click that left the box checked.
    if (message == WM_COMMAND && HIWORD(wParam) == 0 && box != nullptr &&
        SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED && !devq_RunQueryAndApply(context, record)) {
        // The tick is taken back, and returning here keeps the default handling from acting on the
        // failed click.
        SendMessageW(box, BM_SETCHECK, BST_UNCHECKED, 0);
        emptyAddress(context, record);
        recordChange(context, record, {kDevqItemLinkFlag, kDevqItemAddress, kDevqItemCommunity});
        return 0;
    }
    // The box still shows the flag after a refresh.
    if (message == kUiMsgRefresh)
        devq_ClearLinkWithoutAddress(context);
    return pg_KindDefault(context, message, wParam, lParam, record, args);
}
