/*
 * Supplies the control table of a finishing dialog and the handlers for its paper list, feed text
 * and picture. The paper handler marks unsupported papers and then passes the message on to the
 * handler of the control's kind. The feed text is worked out anew from four stored items at each
 * show message, so the handlers share no state beyond the message context and its items.
 */
#include "dlg_Finishing.h"

#include <iterator>

#include "ComboBox.h"
#include "Controls.h"
#include "Memory.h"
#include "User.h"
#include "bmp_Control.h"
#include "ctl_Button.h"
#include "ctl_IconStatic.h"
#include "ctl_List.h"
#include "ctl_Numeric.h"
#include "ctl_Simple.h"
#include "ddd_Query.h"
#include "ddm_Context.h"
#include "ddm_OptionList.h"
#include "ddm_Value.h"
#include "pic_Finishing.h"
#include "ui_ControlState.h"
#include "ui_ItemState.h"
#include "ui_MessageContext.h"
#include "ui_OptionCache.h"
#include "ui_Services.h"
#include "ui_SheetAccess.h"
#include "ui_UiContext.h"

namespace {

constexpr int kFieldFinishingPapers = 34;
constexpr DWORD kFeatureTrayTexts = 0xFFFF0000u + 32;
constexpr LONG kPlaceholderItem = 3620;

bool showMessage(UINT message, LPARAM lParam)
{
    return ctl_IsShowMessage(message, lParam);
}

// A count of 0 returns false without touching the array, so a null pointer is allowed then.
bool listed(const WORD* papers, WORD count, LONG value)
{
    for (WORD i = 0; i < count; ++i)
        if (papers[i] == value)
            return true;
    return false;
}

// Disables the options of the paper list whose value is not in the device's array of finishing
// papers. It only adds the disabled state and never takes it away.
void disableUnfinishedPapers(MessageContext* context, const ControlRecord* record)
{
    HWND page = context->window;
    const DdmOptionList* list = ui_GetControlOptionList(page, record);
    const WORD id = ui_GetControlActiveItemId(page, record);
    if (list == nullptr || context->context == nullptr)
        return;
    WORD count = 0;
    void* papers = nullptr;
    // A failed read is treated as an empty array, which disables every option that has a value.
    if (ddd_ReadFieldArray(context->context->primary, kFieldFinishingPapers, 2, &count, &papers) != 0)
        count = 0;
    for (LONG i = 0; i < ddm_GetOptionCount(list); ++i) {
        const DdmValueSlot* value = ddm_GetOptionValue(list, i);
        if (value != nullptr && !listed(static_cast<const WORD*>(papers), count, ddm_ValueAsInt(list->valueType, value)))
            ui_SetOptionState(context, id, i, kUiStateDisabled);
    }
    // The array read above is owned here and released once the loop no longer needs it.
    GlobalFree(papers);
}

}  // namespace

// Orientation and item 328 are folded into t: orientation 1 gives 0 or 1 and orientation 2 gives 2
// or 3, the lower number for item 328 = 1. Each paper group has one special t, 1 for the first and
// 2 for the second. With item 437 at 0 or 3 the `fed` text applies except at that t; with other
// values it applies only there. Paper 9, orientation 2, item 328 = 1 and item 437 = 0 give t = 2
// and text 441, or 748 with the feature; paper 8 gives 442 or 749. Any other input returns 0,
// meaning no text.
UINT dlg20_FeedTextId(LONG paper, LONG orientation, LONG item328, LONG item437, int feature32)
{
    LONG t = 0;
    if (orientation == 1)
        t = 1;
    else if (orientation == 2)
        t = 3;
    else
        return 0;
    if (item328 == 1)
        t -= 1;
    else if (item328 != 2)
        return 0;
    const UINT fed = feature32 ? 748 : 441;
    const UINT otherwise = feature32 ? 749 : 442;
    const bool zeroOrThree = item437 == 0 || item437 == 3;
    switch (paper) {
    case 1:
    case 9:
    case 13:
    case 258:
    case 283:
        return (zeroOrThree && t != 1) || (!zeroOrThree && t == 1) ? fed : otherwise;
    case 3:
    case 8:
    case 12:
    case 257:
    case 282:
        return (zeroOrThree && t == 2) || (!zeroOrThree && t != 2) ? otherwise : fed;
    default:
        return 0;
    }
}

LONG_PTR dlg20_PaperComboHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    // The drop-down notification ends here and does not reach the kind handler.
    if (ctl_IsCommand(message, wParam, CBN_DROPDOWN))
        return 0;
    // The papers are marked before the kind handler gets the same message, so it already works
    // with the disabled states.
    if (showMessage(message, lParam))
        disableUnfinishedPapers(context, record);
    const ControlHandler combo = ui_GetKindHandler(context);
    return combo != nullptr ? combo(context, message, wParam, lParam, record, args) : 0;
}

LONG_PTR dlg20_FeedTextHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlRecord* record, const void*)
{
    if (context == nullptr || record == nullptr || !showMessage(message, lParam))
        return 0;
    LONG paper = 0;
    LONG orientation = 0;
    LONG item328 = 0;
    LONG item437 = 0;
    // If any item cannot be read, the text on the page is left as it is.
    if (!ddm_ReadItemNumber(8, context->devmode, context->printerData, &paper) ||
        !ddm_ReadItemNumber(7, context->devmode, context->printerData, &orientation) ||
        !ddm_ReadItemNumber(328, context->devmode, context->printerData, &item328) ||
        !ddm_ReadItemNumber(437, context->devmode, context->printerData, &item437))
        return 0;
    const int feature = ui_TestFeature(ui_GetSheetContext(context->window), kFeatureTrayTexts);
    const UINT text = dlg20_FeedTextId(paper, orientation, item328, item437, feature);
    // Text id 0 means that no advice fits, so a text from an earlier state has to be cleared.
    if (text == 0) {
        SetDlgItemTextW(context->window, record->controlId, u"");
        return 0;
    }
    // These parameters live only for the duration of the call. They replace the row's own
    // arguments, which are null because the text id depends on the current items.
    const StaticTextParams params{2, static_cast<LONG>(text)};
    return ctl_StaticTextHandler(context, message, wParam, lParam, record, &params);
}

LONG_PTR dlg20_PictureHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    // The picture control is created before the same WM_INITDIALOG goes on to the picture handler,
    // which can then find it. It gets a sunken edge unless the device is of class 3 or 4; without
    // a device context it gets the edge too.
    if (message == WM_INITDIALOG) {
        const bool drawn = context->context != nullptr && ddd_IsDeviceClass3Or4(context->context->primary);
        ui_CreateBitmapStatic(context->window, record->controlId, kPlaceholderItem, nullptr,
                              drawn ? 0 : WS_EX_CLIENTEDGE);
    }
    return bmp_PictureKindHandler(context, message, wParam, lParam, record, args);
}

namespace {

constexpr BoundItem kItem343[] = {{343, 3}};
constexpr BoundItem kPaper[] = {{8, 3}};
constexpr BoundItem kOrientation[] = {{7, 3}};
constexpr BoundItem kItem327[] = {{327, 3}};
constexpr BoundItem kItem328[] = {{328, 3}};
constexpr BoundItem kItem437[] = {{437, 3}};
constexpr BoundItem kItem342[] = {{342, 3}};
constexpr BoundItem kItem445[] = {{445, 3}};
constexpr BoundItem kItem1329[] = {{1329, 3}};

constexpr ListParams kOptions{1, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr};
constexpr StaticTextParams kOptionText{1, 0};
constexpr PictureArgs kPreview{pic_FinishingPreviewBuilder, 0, nullptr, 0, 1, kPicBackgroundFace, 0};
// The order 1780, 1782, 1781 is not numeric, and the table lists the buttons in the same order.
// The 3 in kSide must match the length of this array.
constexpr LONG kSideIds[] = {1780, 1782, 1781};
constexpr RadioGroupParams kSide{3, kSideIds};
constexpr ButtonAction kOk{kButtonOk, nullptr};
constexpr ButtonAction kCancel{kButtonCancel, nullptr};

// The three radio buttons share item 445 and kSide, so they act as one group. The feed text and
// picture rows bind no item; the feed text handler reads the items it needs itself.
constexpr ControlRecord kRows[] = {
    {1531, 1, kItem343, 7, nullptr, nullptr, 1531, 9075, nullptr},
    {kFinishingPaperCombo, 1, kPaper, 1, dlg20_PaperComboHandler, &kOptions, 1528, 9076, nullptr},
    {1007, 1, kOrientation, 1, nullptr, &kOptions, 1175, 9077, nullptr},
    {1530, 1, kItem327, 10, nullptr, &kOptionText, 1176, kUiNone, nullptr},
    {1009, 1, kItem328, 1, nullptr, &kOptions, 1177, 9078, nullptr},
    {kFeedText, 0, nullptr, 10, dlg20_FeedTextHandler, nullptr, kUiNone, kUiNone, nullptr},
    {kFinishingPicture, 0, nullptr, 14, dlg20_PictureHandler, &kPreview, kUiNone, kUiNone, nullptr},
    {1779, 1, kItem437, 1, nullptr, &kOptions, 1778, 9079, nullptr},
    {1532, 1, kItem342, 1, nullptr, &kOptions, 1178, 9080, nullptr},
    {1780, 1, kItem445, 5, nullptr, &kSide, kUiNone, kUiNone, nullptr},
    {1782, 1, kItem445, 5, nullptr, &kSide, kUiNone, kUiNone, nullptr},
    {1781, 1, kItem445, 5, nullptr, &kSide, kUiNone, kUiNone, nullptr},
    {1533, 1, kItem1329, 7, nullptr, nullptr, 1533, 9081, nullptr},
    {1092, 0, nullptr, 6, nullptr, &kOk, kUiNone, kUiNone, nullptr},
    {1091, 0, nullptr, 6, nullptr, &kCancel, kUiNone, kUiNone, nullptr},
};

}  // namespace

// The count is taken from the array, so added or removed rows need no change here.
const ControlSet dlg_Controls20{kRows, static_cast<LONG>(std::size(kRows)), 0, nullptr, nullptr, 0};
