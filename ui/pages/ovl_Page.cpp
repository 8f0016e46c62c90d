/*
 * Runs overlay page 17: it keeps the overlay items in the settings in step with the stamp picked
 * in the list, opens the editors and the job stamp from the buttons, and draws the preview.
 * ovl_PageProc wraps the slot handler and adds what must happen before or after it, while the
 * control handlers are reached through the page's rows. What must outlive a message lies in the
 * SheetContext: the font records, the overlay name and the preview's earlier window procedure. The
 * face lists are built when the page becomes active and given back when it is left, so each new
 * build first releases what an earlier one left.
 */
#include "ovl_Overlay.h"

#include <cstring>
#include <string>
#include <vector>

#include "Controls.h"
#include "Memory.h"
#include "Message.h"
#include "PropertySheet.h"
#include "Window.h"
#include "bmp_Background.h"
#include "ctl_Button.h"
#include "ctl_List.h"
#include "ctl_Simple.h"
#include "ddm_Value.h"
#include "pic_OverlayPreview.h"
#include "ui_MessageContext.h"
#include "ui_OptionCache.h"
#include "ui_Routing.h"
#include "ui_Services.h"
#include "ui_SheetAccess.h"
#include "ui_SheetContext.h"
#include "ui_Slots.h"
#include "ui_Text.h"
#include "ui_UiContext.h"
#include "ui_Fonts.h"
#include "util_Module.h"
#include "pg_Handlers.h"

namespace {

// The job stamp's face item. It gets the same list of face names as kOvlFace, so both are acquired
// and dropped together.
constexpr WORD kItemJobFace = 358;
constexpr LONG kList = 1361;
constexpr LONG kNewBitmapButton = 1357;
constexpr LONG kEditBitmapButton = 1356;
constexpr LONG kEditTextButton = 1359;
constexpr LONG kPreview = 1451;
constexpr UINT kMessage46 = 46;
constexpr UINT kStringCaption = 265;
constexpr UINT kStringDelete = 484;
// The two items marked as changed after an editor has closed or a stamp has been deleted.
constexpr WORD kNameIds[2] = {kOvlName, kOvlListName};

// Gives null for a null context, and callers test the result before they touch a field.
SheetContext* sheetOf(const MessageContext* context)
{
    return context != nullptr ? ui_GetSheetContext(context->window) : nullptr;
}


// Does nothing when the page has no such control. SW_SHOWNA shows the control without activating
// it, so the focus stays where it is.
void place(HWND page, LONG id, bool enabled, bool shown)
{
    if (HWND control = GetDlgItem(page, id)) {
        EnableWindow(control, enabled ? TRUE : FALSE);
        ShowWindow(control, shown ? SW_SHOWNA : SW_HIDE);
    }
}

// The selected stamp into the items and the edit buttons after it.
void loadSelected(MessageContext* context)
{
    HWND page = context->window;
    const std::u16string name = pg_ItemText(context, kOvlName, kStampNameChars);
    // An empty name means that no stamp is selected: the default record is loaded, with its name
    // and text cleared. The result is not looked at, so when no record is found the items keep
    // what they held.
    if (name.empty())
        ovl_LoadStamp(page, context->devmode, context->printerData, nullptr, kOvlLoadDefault);
    else
        ovl_LoadStamp(page, context->devmode, context->printerData, name.c_str(), kOvlLoadStored);
    // Read only after the load, so that the buttons follow the stamp just loaded and not the one
    // before it. A path that is not empty marks a bitmap stamp, any other is a text stamp.
    const bool bitmap = !pg_ItemText(context, kOvlPath, kOvlPathBytes / 2).empty();
    if (!name.empty() && !bitmap) {
        // Only one of the two edit buttons is visible at a time. The one being hidden is given its
        // own enabled state back, so this call changes nothing but its visibility.
        place(page, kEditBitmapButton, IsWindowEnabled(GetDlgItem(page, kEditBitmapButton)) != 0, false);
        place(page, kEditTextButton, true, true);
        place(page, kPreview, true, true);
    } else if (!name.empty()) {
        place(page, kEditTextButton, IsWindowEnabled(GetDlgItem(page, kEditTextButton)) != 0, false);
        place(page, kEditBitmapButton, true, true);
    } else {
        // With no stamp selected the text button stays visible but disabled, and the bitmap button
        // is both hidden and disabled. That leaves ovl_ListHandler no button to press on a double
        // click.
        place(page, kEditBitmapButton, false, false);
        place(page, kEditTextButton, false, true);
        if (bitmap)
            place(page, kPreview, true, true);
    }
}

// Called once the default handling of a button click has returned, whatever its answer. The name
// kept in the sheet is freed and set to null so that it cannot be freed twice, then the list is
// rebuilt because an editor may have added or renamed a stamp.
void afterEditor(MessageContext* context, const ControlRecord* record)
{
    SheetContext* sheet = sheetOf(context);
    if (sheet != nullptr) {
        GlobalFree(sheet->overlayName);
        sheet->overlayName = nullptr;
    }
    ctl_RebuildOptionList(context->window, kOverlayPage, kOvlListName);
    pg_MarkChanged(context, record, kNameIds, 2);
}

// The result is 0 both for a PSN_KILLACTIVE that lets the page go and for PSNRET_NOERROR after
// PSN_APPLY. Any other value means that the page stays and still needs its face lists.
bool notifySucceeded(HWND window)
{
    return GetWindowLongPtrW(window, DWLP_MSGRESULT) == 0;
}

}  // namespace

// The order matters here: the face lists are built before the slot handler sees PSN_SETACTIVE, and
// after a kill or apply they are released only once the handler has set its result. The stored
// stamp is reconciled after WM_INITDIALOG has been handled, so the controls are set up by the time
// a message box may appear or the list is rebuilt.
INT_PTR ovl_PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    SlotHandler handler = nullptr;
    int slot = -1;
    ui_GetDefaultSlotHandler(message, wParam, lParam, kUiProcPage, &handler, &slot);
    // Stays 0 for everything but a notification. The PSN codes are not 0, so the tests below
    // cannot match by accident.
    const int code = message == WM_NOTIFY && lParam != 0 ? static_cast<int>(reinterpret_cast<NMHDR*>(lParam)->code) : 0;
    if (code == PSN_SETACTIVE)
        ovl_BuildFaceLists(window);
    // A sheet closed without leaving the page (its window destroyed) still gives the lists back,
    // while the page's records are there.
    if (message == WM_DESTROY)
        ovl_ReleaseFaceLists(window);
    const INT_PTR answer = ui_InvokeSlotHandler(window, message, wParam, lParam, kOverlayPage, kUiProcPage, handler);
    if (message == WM_INITDIALOG) {
        MessageContext context{};
        ui_FillMessageContext(&context, window, message, kOverlayPage, kUiProcPage);
        ovl_ReconcileStored(&context);
        ui_ClearMessageContext(&context);
    }
    else if (code == PSN_RESET || ((code == PSN_KILLACTIVE || code == PSN_APPLY) && notifySucceeded(window)))
        ovl_ReleaseFaceLists(window);
    return answer;
}

// Gives 1 when the lists were built and 0 when the sheet, its font list or the memory is lacking.
// The first pass only counts, the second fills. Record i and name i belong to the same face, and
// the model's names follow without a record. With 3 desktop faces and 2 model names, one of them a
// duplicate, 4 names are listed and fontRecordCount is 3.
int ovl_BuildFaceLists(HWND page)
{
    SheetContext* sheet = ui_GetSheetContext(page);
    if (sheet == nullptr)
        return 0;
    if (sheet->fontRecords != nullptr)
        ovl_ReleaseFaceLists(page);
    const UiFontList* fonts = ui_GetSheetFontList(sheet);
    if (fonts == nullptr)
        return 0;
    LONG faces = 0;
    // Names that begin with @ are the vertical variants of a font and are left out. The second
    // loop must skip exactly the same nodes, or it would write past the records counted here.
    for (const UiFontNode* node = fonts->head; node != nullptr; node = node->next)
        faces += node->faceName != nullptr && node->faceName[0] != u'@' ? 1 : 0;
    const size_t total = static_cast<size_t>(faces) + static_cast<size_t>(fonts->modelCount);
    // At least one record is allocated even when there are no faces, because ovl_ReleaseFaceLists
    // takes a null fontRecords to mean that no lists were built.
    auto* records = static_cast<BYTE*>(GlobalAlloc(GPTR, kSheetFontRecordBytes * (faces > 0 ? faces : 1)));
    auto* names = static_cast<LPCWSTR*>(GlobalAlloc(GPTR, sizeof(LPCWSTR) * (total + 1)));
    if (records == nullptr || names == nullptr) {
        GlobalFree(records);
        GlobalFree(names);
        return 0;
    }
    LONG n = 0;
    for (const UiFontNode* node = fonts->head; node != nullptr; node = node->next) {
        if (node->faceName == nullptr || node->faceName[0] == u'@')
            continue;
        std::memcpy(records + kSheetFontRecordBytes * n, &node->font, kSheetFontRecordBytes);
        names[n++] = node->faceName;
    }
    DWORD count = static_cast<DWORD>(n);
    // The model's names that no desktop face already gives.
    for (LONG m = 0; m < fonts->modelCount && fonts->modelNames != nullptr; ++m) {
        LPCWSTR model = fonts->modelNames + static_cast<size_t>(m) * kUiModelFontChars;
        // An empty model name counts as already listed and so is skipped. The search covers the
        // model names added so far, which also drops duplicates among them.
        bool listed = model[0] == 0;
        for (DWORD i = 0; i < count && !listed; ++i)
            listed = std::u16string_view(names[i]) == std::u16string_view(model);
        if (!listed)
            names[count++] = model;
    }
    sheet->fontRecords = records;
    sheet->fontRecordCount = n;
    HMODULE resources = util_GetResourceModule();
    ui_AcquireTextOptionList(page, resources, sheet->context, kOvlFace, names, count);
    ui_AcquireTextOptionList(page, resources, sheet->context, kItemJobFace, names, count);
    // The array holds only pointers, so the face names themselves are not freed here.
    GlobalFree(names);
    return 1;
}

// May be called more than once, for instance on PSN_RESET and again on WM_DESTROY: the first call
// sets fontRecords to null and the next one returns at once.
void ovl_ReleaseFaceLists(HWND page)
{
    SheetContext* sheet = ui_GetSheetContext(page);
    if (sheet == nullptr || sheet->fontRecords == nullptr)
        return;
    ui_DropCachedOptionList(page, kOvlFace);
    ui_DropCachedOptionList(page, kItemJobFace);
    GlobalFree(sheet->fontRecords);
    sheet->fontRecords = nullptr;
    sheet->fontRecordCount = 0;
}

LONG_PTR ovl_ListHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                         const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    HWND page = context->window;
    // At the page's start the settings' overlay stays as it came, for the reconcile that follows.
    if (message != WM_INITDIALOG)
        loadSelected(context);
    // A double click presses whichever edit button is enabled. The click is posted, not sent, so
    // this handler has returned before the editor opens.
    if (message == WM_COMMAND && LOWORD(wParam) == kList && HIWORD(wParam) == LBN_DBLCLK) {
        if (IsWindowEnabled(GetDlgItem(page, kEditTextButton)))
            PostMessageW(page, WM_COMMAND, MAKEWPARAM(kEditTextButton, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(page, kEditTextButton)));
        else if (IsWindowEnabled(GetDlgItem(page, kEditBitmapButton)))
            PostMessageW(page, WM_COMMAND, MAKEWPARAM(kEditBitmapButton, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(page, kEditBitmapButton)));
        return 0;
    }
    const LONG_PTR answer = pg_KindDefault(context, message, wParam, lParam, record, args);
    // The default handling may have changed the selected name, so the stamp is loaded again before
    // all overlay items are marked as changed.
    if (context->pending != 0 && (message == WM_COMMAND || message == kMessage46)) {
        loadSelected(context);
        ovl_MarkChanged(context, record);
    }
    return answer;
}

LONG_PTR ovl_EditorButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    if (!ctl_IsCommand(message, wParam, BN_CLICKED))
        return pg_KindDefault(context, message, wParam, lParam, record, args);
    // Set before the default handling, which opens the editor, so the flag already stands while
    // the editor runs.
    ui_SetSheetChangeFlag(sheetOf(context), 1);
    const LONG_PTR answer = pg_KindDefault(context, message, wParam, lParam, record, args);
    afterEditor(context, record);
    return answer;
}

LONG_PTR ovl_NewBitmapButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                    const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    const LONG_PTR answer = pg_KindDefault(context, message, wParam, lParam, record, args);
    if (ctl_IsCommand(message, wParam, BN_CLICKED)) {
        afterEditor(context, record);
    } else if (record->controlId == kNewBitmapButton && ctl_IsShowMessage(message, lParam)) {
        // Item 1333 set to anything but 0 locks the button for new bitmaps; the edit button, which
        // shares this handler, is not touched. This comes after the default handling so that the
        // button ends up disabled whatever that did.
        LONG locked = 0;
        if (ddm_ReadItemNumber(kOvlNoNewBitmap, context->devmode, context->printerData, &locked) && locked != 0)
            EnableWindow(GetDlgItem(context->window, record->controlId), FALSE);
    }
    return answer;
}

LONG_PTR ovl_DeleteButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    if (!ctl_IsCommand(message, wParam, BN_CLICKED))
        return pg_KindDefault(context, message, wParam, lParam, record, args);
    const SheetContext* sheet = sheetOf(context);
    const std::u16string name = pg_ItemText(context, kOvlName, kStampNameChars);
    // Nothing is asked or deleted unless the name in the items belongs to a stamp in the store.
    if (sheet == nullptr || name.empty() || stamp_Exists(sheet->printer, name.c_str(), sheet->context) != kStampOk)
        return 0;
    HWND page = context->window;
    LPWSTR text = nullptr;
    if (!ui_LoadFormattedString(util_GetResourceModule(), &text, 512, kStringDelete, name.c_str()))
        return 0;
    const int answer = ui_ShowResourceMessage(page, kStringCaption, nullptr, MB_OKCANCEL | MB_ICONEXCLAMATION,
                                              kUiNoString, text);
    GlobalFree(text);
    if (answer != IDOK || stamp_Delete(sheet->printer, name.c_str(), sheet->context) != kStampOk)
        return 0;
    // The items still hold the deleted stamp, so the default record replaces them before the list
    // is rebuilt.
    ovl_LoadStamp(page, context->devmode, context->printerData, nullptr, kOvlLoadDefault);
    place(page, kEditBitmapButton, false, false);
    place(page, kEditTextButton, false, true);
    place(page, kPreview, true, true);
    ctl_RebuildOptionList(page, kOverlayPage, kOvlListName);
    pg_MarkChanged(context, record, kNameIds, 2);
    SetFocus(GetDlgItem(page, kList));
    return 0;
}

LONG_PTR ovl_JobStampButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                   const ControlRecord* record, const void* args)
{
    if (context != nullptr && ctl_IsCommand(message, wParam, BN_CLICKED))
        ui_SetSheetChangeFlag(sheetOf(context), 1);
    return pg_KindDefault(context, message, wParam, lParam, record, args);
}

LONG_PTR ovl_PreviewHandler(MessageContext* context, UINT message, WPARAM, LPARAM lParam,
                            const ControlRecord* record, const void*)
{
    if (context == nullptr || record == nullptr)
        return 0;
    HWND page = context->window;
    HWND control = GetDlgItem(page, record->controlId);
    if (control == nullptr)
        return 0;
    // The control is subclassed here. The earlier procedure is stored only the first time, and a
    // control that already has the preview procedure is left alone; otherwise that procedure could
    // be recorded as its own predecessor.
    if (message == WM_INITDIALOG) {
        SheetContext* sheet = sheetOf(context);
        const auto current = reinterpret_cast<SheetWindowProc>(GetWindowLongPtrW(control, GWLP_WNDPROC));
        if (sheet != nullptr && current != reinterpret_cast<SheetWindowProc>(pic_OverlayPreviewProc)) {
            if (sheet->overlayProcPrevious == nullptr)
                sheet->overlayProcPrevious = current;
            sheet->overlayProcInstalled = reinterpret_cast<SheetWindowProc>(pic_OverlayPreviewProc);
            SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(pic_OverlayPreviewProc));
        }
        // A right-to-left layout would mirror the drawing, so the style is removed from the
        // preview control.
        SetWindowLongPtrW(control, GWL_EXSTYLE, GetWindowLongPtrW(control, GWL_EXSTYLE) & ~WS_EX_LAYOUTRTL);
    } else if (ctl_IsShowMessage(message, lParam) || (message == WM_PAINT && record->controlId == 1470)) {
        bmp_InvalidateControl(page, record->controlId);
    }
    return 0;
}
