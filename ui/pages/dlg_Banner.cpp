/*
 * Supplies the control table of a banner dialog and the handler that shows or hides its note. On a
 * show message the handler reads four items, uses one of them as the key to a tray record, and
 * combines the results into a single visibility for two controls. If the feature or any of the
 * values is missing, the controls stay as the general note handler left them.
 */
#include "dlg_Banner.h"

#include <iterator>

#include "Memory.h"
#include "User.h"
#include "bmp_Control.h"
#include "ctl_Button.h"
#include "ctl_List.h"
#include "ctl_Simple.h"
#include "ddd_Query.h"
#include "ddd_Record.h"
#include "ddm_Context.h"
#include "ddm_Value.h"
#include "pic_Layout.h"
#include "ui_MessageContext.h"
#include "ui_Services.h"
#include "ui_SheetAccess.h"
#include "ui_UiContext.h"

namespace {

constexpr DWORD kFeatureBannerNote = 0xFFFF0000u + 37;
constexpr WORD kTrayRecords = 0x800B;

// The kind-19 byte of the tray record of that value; false when there is none.
bool trayByte(DdmContext* context, LONG tray, BYTE* byte)
{
    // The lookup takes the address of a 16-bit key, so the item's LONG value is narrowed first.
    const WORD key = static_cast<WORD>(tray);
    int kind = 0;
    void* found = nullptr;
    if (ddd_GetItemRecord(TRUE, ddm_Pair(context), kTrayRecords, &key, &kind, &found) != kDddOk || found == nullptr)
        return false;
    // The result belongs to this function in either form: kind 1 is released as a plain memory
    // block, any other kind is treated as a record and released with ddd_FreeRecord, whether or
    // not its byte could be read.
    if (kind == 1) {
        GlobalFree(found);
        return false;
    }
    auto* record = static_cast<DddRecord*>(found);
    const bool read = ddd_GetKind19Byte(record, byte) == kDddOk;
    ddd_FreeRecord(&record, -1);
    return read;
}

}  // namespace

LONG_PTR dlg21_BannerNoteHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const ControlRecord* record, const void* args)
{
    // Runs first, so the visibility set below has the last word; its answer is returned on every
    // path.
    const LONG_PTR answer = ctl_OptionNoteHandler(context, message, wParam, lParam, record, args);
    if (context == nullptr || record == nullptr || !ctl_IsShowMessage(message, lParam) ||
        !ui_TestFeature(ui_GetSheetContext(context->window), kFeatureBannerNote) || context->context == nullptr)
        return answer;
    LONG banner = 0;
    LONG tray = 0;
    LONG duplex = 0;
    LONG item388 = 0;
    BYTE byte = 0;
    if (!ddm_ReadItemNumber(332, context->devmode, context->printerData, &banner) ||
        !ddm_ReadItemNumber(333, context->devmode, context->printerData, &tray) ||
        !ddm_ReadItemNumber(16, context->devmode, context->printerData, &duplex) ||
        !ddm_ReadItemNumber(388, context->devmode, context->printerData, &item388) ||
        !trayByte(context->context, item388, &byte))
        return answer;
    // Banner 1, tray 4, duplex 2 and byte 0 show the note; changing duplex or the byte to 1 hides
    // it.
    const int shown = banner == 1 && tray == 4 && duplex != 1 && byte != 1 ? SW_SHOW : SW_HIDE;
    for (LONG id : {kBannerNote, kBannerNoteText}) {
        HWND control = GetDlgItem(context->window, id);
        if (control != nullptr)
            ShowWindow(control, shown);
    }
    return answer;
}

namespace {

constexpr BoundItem kItem332[] = {{332, 3}};
constexpr BoundItem kItem333[] = {{333, 3}};
constexpr BoundItem kItem388[] = {{388, 3}};
constexpr ListParams kOptions{1, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr};
constexpr PictureArgs kLayoutPreview{pic_LayoutPreviewBuilder, 0, nullptr, 0, 1, kPicBackgroundFace, 0};
constexpr StaticTextParams kStateOnly{3, 0};
constexpr ButtonAction kOk{kButtonOk, nullptr};
constexpr ButtonAction kCancel{kButtonCancel, nullptr};

// The second note control, 1573, has no row of its own: the handler in the kBannerNote row
// switches both, so removing that row would leave 1573 unmanaged by this table.
constexpr ControlRecord kRows[] = {
    {1558, 1, kItem332, 1, nullptr, &kOptions, 1557, 9006, nullptr},
    {1560, 1, kItem333, 1, nullptr, &kOptions, 1559, 9007, nullptr},
    {1562, 1, kItem388, 1, nullptr, &kOptions, 1561, 9082, nullptr},
    {1556, 0, nullptr, 14, pic_LayoutPreviewHandler, &kLayoutPreview, kUiNone, kUiNone, nullptr},
    {kBannerNote, 1, kItem332, 11, dlg21_BannerNoteHandler, nullptr, kUiNone, kUiNone, nullptr},
    {3838, 0, nullptr, 10, nullptr, &kStateOnly, kUiNone, kUiNone, nullptr},
    {1092, 0, nullptr, 6, nullptr, &kOk, kUiNone, kUiNone, nullptr},
    {1091, 0, nullptr, 6, nullptr, &kCancel, kUiNone, kUiNone, nullptr},
};

}  // namespace

const ControlSet dlg_Controls21{kRows, static_cast<LONG>(std::size(kRows)), 0, nullptr, nullptr, 0};
