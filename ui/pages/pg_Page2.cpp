/*
 * Runs document page 2, which sets orientation, pages per sheet, borders, output paper and scale
 * from one control table. The page procedure picks a handler for each message, and the table's
 * rows pass their messages on to shared handlers or to the few defined below. The scale edit does
 * the most: it follows the fit switch and the two paper items, writes the computed scale through
 * the normal change path before the general edit handler runs, and starts a follow-up check when
 * the user leaves it. A guard in the sheet context keeps that check from nesting.
 */
#include "pg_Page2.h"

#include <iterator>

#include "Controls.h"
#include "Dialog.h"
#include "Edit.h"
#include "Memory.h"
#include "PropertySheet.h"
#include "Window.h"
#include "ctl_Button.h"
#include "ctl_Edit.h"
#include "ctl_List.h"
#include "ctl_Numeric.h"
#include "ctl_Simple.h"
#include "ddm_Value.h"
#include "pg_Page1.h"
#include "pg_Pages.h"
#include "pg_PaperCombo.h"
#include "pg_Row.h"
#include "pic_Layout.h"
#include "rule_Messages.h"
#include "rule_Paper.h"
#include "ui_Change.h"
#include "ui_ControlState.h"
#include "ui_InfoTips.h"
#include "ui_ItemState.h"
#include "ui_MessageContext.h"
#include "ui_PageInit.h"
#include "ui_Refresh.h"
#include "ui_Services.h"
#include "ui_SheetAccess.h"
#include "ui_SheetContext.h"
#include "ui_Slots.h"
#include "ui_UiContext.h"

namespace {

constexpr WORD kItemFurtherSettings = 0x9010;
// Both specs use the same array of pages, with 4 and 3 as their counts. The shorter sheet can
// therefore drop only the array's last entry, so the order of pg_Page2SheetInfos matters.
constexpr SubDialogSpec kSheetAll{pg_Page2SheetInfos, 4, 0, kUiNone, kItemFurtherSettings};
constexpr SubDialogSpec kSheetNo39{pg_Page2SheetInfos, 3, 0, kUiNone, kItemFurtherSettings};
constexpr ButtonAction kOpenSheetAll{kButtonSubSheet, &kSheetAll};
constexpr ButtonAction kOpenSheetNo39{kButtonSubSheet, &kSheetNo39};

constexpr BoundItem kOrientation[] = {{7, 3}};
constexpr BoundItem kPagesPerSheet[] = {{295, 3}};
constexpr BoundItem kPageOrder[] = {{264, 3}};
constexpr BoundItem kBorders[] = {{1337, 3}};
constexpr BoundItem kLayoutButton[] = {{0x901B, 3}};
constexpr BoundItem kOutputPaper[] = {{262, 3}};
constexpr BoundItem kFitOff[] = {{1281, 3}};
constexpr BoundItem kScale[] = {{263, 3}};
constexpr BoundItem kSheetButton[] = {{kItemFurtherSettings, 3}};

constexpr ListParams kOptions{1, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr};
constexpr PictureArgs kPreview{pic_LayoutPreviewBuilder, 0, nullptr, 0, 1, kPicBackgroundCapturedOrFace, 0};
// Writable and separate from page 1's copies format, so an adjustment to one edit's format leaves
// the other alone.
NumberFormat scaleFormat{0, 0};
constexpr EditParams kScaleEdit{kEditNumeric, 3, nullptr, &scaleFormat,
                                kEditValidateOnLeave | kEditValidateOnFocus | kEditValidateOnSweep, nullptr};
constexpr const EditParams* kScaleArgs[1] = {&kScaleEdit};
constexpr StaticTextParams kStateOnly{3, 0};
constexpr SubDialogSpec kOpen16{&pg_Info16, 1, 0x901B, kUiNone, 0};
constexpr ButtonAction kOpenLayout{kButtonSubDialog, &kOpen16};
// Stays enabled on a read-only sheet: the sub-dialogs show the settings.
constexpr ControlFlags kKeepEnabled{1};

constexpr WORD kItemPaper = 8;
constexpr WORD kItemScale = 263;
constexpr WORD kItemFitOff = 1281;
constexpr WORD kItemOutputPaper = 262;
// A value of item 262, not an item number: the output paper follows the paper, so pg2_FitScale
// needs no dimensions and starts from 100.
constexpr LONG kOutputAsPaper = 267;
// The control id of the row bound to item 1281. pg2_ScaleEditHandler compares the newly focused
// control with it, so it must change together with that row.
constexpr int kFitSwitch = 1184;

// Three rows share item 263: the edit 1010 and the texts 1177 and 1185, which thus follow the same
// item's state. The action in the last row is only a default, as pg2_SheetButtonHandler chooses
// between the two sheets itself.
constexpr ControlRecord kRows[] = {
    pg_Row(1186, 0, nullptr, 14, pic_LayoutPreviewHandler, &kPreview),
    pg_Row(1355, 1, kOrientation, 1, nullptr, &kOptions, 1178, 9117),
    pg_Row(1351, 1, kPagesPerSheet, 1, nullptr, &kOptions, 1350, 9115),
    pg_Row(1107, 1, kPageOrder, 1, pg2_PageOrderHandler, &kOptions, 1176, 9116),
    pg_Row(3834, 1, kBorders, 7, nullptr, nullptr, 3834, 9282),
    pg_Row(1352, 1, kLayoutButton, 6, nullptr, &kOpenLayout, 1352, 9120, &kKeepEnabled),
    pg_Row(1008, 1, kOutputPaper, 1, pg_PaperComboHandler, &kOptions, 1175, 9114),
    pg_Row(1184, 1, kFitOff, 7, nullptr, nullptr, 1184, 9110),
    pg_Row(1010, 1, kScale, 4, pg2_ScaleEditHandler, kScaleArgs),
    pg_Row(1177, 1, kScale, 10, nullptr, &kStateOnly, 1177, 9111),
    pg_Row(1185, 1, kScale, 10, nullptr, &kStateOnly),
    pg_Row(1354, 1, kSheetButton, 6, pg2_SheetButtonHandler, &kOpenSheetAll, 1354, 9108, &kKeepEnabled),
};

}  // namespace

// The count is taken from the array, so a row can be added above without touching this line.
extern const ControlSet pg_Page2Controls{kRows, static_cast<LONG>(std::size(kRows)), kUiTopPageHelp, nullptr, nullptr,
                                         0};

// The default lookup must come first: it yields both the handler and the slot, and the two calls
// after it put this page's own handler in place for their slots. Activation uses page 1's handler,
// so a change there affects this page too.
INT_PTR page2_PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    SlotHandler handler = nullptr;
    int slot = -1;
    ui_GetDefaultSlotHandler(message, wParam, lParam, kUiProcPage, &handler, &slot);
    ui_SetSlotHandler(page2_OnInitDialog, kUiSlotInitDialog, &handler, slot);
    ui_SetSlotHandler(page1_OnSetActive, kUiSlotSetActive, &handler, slot);
    return ui_InvokeSlotHandler(window, message, wParam, lParam, 2, kUiProcPage, handler);
}

INT_PTR page2_OnInitDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId, const SlotCall* call)
{
    // The general set-up runs first and its answer is what the dialog gets; the info tips are an
    // extra, and a failure to create their record leaves that answer unchanged.
    const INT_PTR answer = ui_OnInitPage(window, message, wParam, lParam, pageId, call);
    if (ui_CreateInfoRecord(window))
        ui_AddInfoToolTips(window);
    return answer;
}

// On a refresh the list options are judged again before the combo's own handler sees the message,
// so the combo works with the new judgement. All other messages go straight to that handler.
LONG_PTR pg2_PageOrderHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const ControlRecord* record, const void* args)
{
    // A failed evaluation leaves the options as they were judged last; the combo still follows.
    if (message == kUiMsgRefresh && context != nullptr && record != nullptr)
        (void)ctl_EvaluateListOptions(context, record);
    const ControlHandler combo = ui_GetKindHandler(context);
    return combo != nullptr ? combo(context, message, wParam, lParam, record, args) : 0;
}

namespace {

// The scale written through the change path, as if typed; the changes wait for the engine.
void applyScale(MessageContext* context, const ControlRecord* record, LONG scale)
{
    // The current value supplies the type for the write, so without one nothing is written.
    ItemValue* current = ui_GetControlActiveValue(context->window, record);
    if (current == nullptr)
        return;
    // Receives the list of changed items. After a successful write it is handed on to
    // ui_SetPendingChanges and must not be freed here; after any other result this function
    // releases it.
    WORD* changed = nullptr;
    if (ui_ApplyControlValue(context, record, current, current->type, &scale, &changed) == kUiChangeWritten) {
        ui_SetPendingChanges(context, changed, record);
        (void)ui_ReadControlValues(context, record);
    } else {
        GlobalFree(changed);
    }
}

// The follow-up action of the scale's constraints with the scale the edit shows. Its message
// boxes move the focus again, so a run never starts inside another.
void runFollowUp(MessageContext* context, const ControlRecord* record)
{
    SheetContext* sheet = ui_GetSheetContext(context->window);
    if (sheet == nullptr || sheet->scaleEditGuard != 0)
        return;
    BOOL read = FALSE;
    // Reads without a sign. Empty text or text that is not a number leaves read at FALSE, and then
    // no follow-up runs.
    const UINT shown = GetDlgItemInt(context->window, record->controlId, &read, FALSE);
    const ItemValue* current = ui_GetControlActiveValue(context->window, record);
    if (!read || current == nullptr)
        return;
    const LONG value = static_cast<LONG>(shown);
    const RuleSettings settings{context->context, context->devmode, context->printerData};
    // The item points to the local value, so it is good only until this function returns.
    const RuleItem item{kItemScale, current->type, &value};
    // Each path past this line must reach the reset to 0; a return in between would switch the
    // follow-up off for as long as the sheet context lives.
    sheet->scaleEditGuard = 1;
    (void)rule_RunFollowUpAction(context->window, &settings, &item);
    sheet->scaleEditGuard = 0;
}

// Switch 1281 turned on takes the focus to the scale at 100; off, a normally shown scale is the
// fit of the paper on the output paper.
void followFitSwitch(MessageContext* context, const ControlRecord* record, HWND edit, bool refresh)
{
    LONG fitOff = 0;
    if (!ddm_ReadItemNumber(kItemFitOff, context->devmode, context->printerData, &fitOff))
        return;
    if (fitOff != 0) {
        // Only a refresh in which item 1281 itself changed resets the scale. Merely activating the
        // page would otherwise replace a scale of, say, 80 by 100 and pull the focus to the edit.
        if (refresh && ui_IsItemChanged(context, kItemFitOff)) {
            if (edit != nullptr)
                SetFocus(edit);
            applyScale(context, record, 100);
        }
        return;
    }
    WORD state = 0;
    DWORD value = 0;
    LONG scale = 0;
    // Only states 0 and 14 let the fit be written; in any other state the scale stays as it is.
    // The fit is computed last, and scale is used only if that succeeded.
    if (ui_GetControlItemState(context, record, &state, &value) && (state == 0 || state == 14) &&
        pg2_FitScale(context, record, &scale))
        applyScale(context, record, scale);
}

}  // namespace

LONG_PTR pg2_ScaleEditHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    HWND page = context->window;
    HWND edit = GetDlgItem(page, record->controlId);
    // An edit also sends EN_CHANGE when the program sets its text, so the focus test limits this
    // to an edit the user is in. The number must differ from the held one as well: with 100 held,
    // typing 10 marks the sheet as changed, while 100 does not.
    if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE && edit != nullptr && GetFocus() == edit) {
        BOOL read = FALSE;
        const UINT typed = GetDlgItemInt(page, record->controlId, &read, FALSE);
        LONG held = 0;
        if (read && ddm_ReadItemNumber(kItemScale, context->devmode, context->printerData, &held) &&
            static_cast<LONG>(typed) != held)
            ui_NotifySheetChanged(page);
    }
    // The scale the switch asks for is written first, so that the edit shows it.
    if (ctl_IsShowMessage(message, lParam))
        followFitSwitch(context, record, edit, message == kUiMsgRefresh);
    // The general handler does the edit's normal work, and its answer is returned whatever the
    // steps below do.
    const LONG_PTR answer = ctl_EditHandler(context, message, wParam, lParam, record, args);
    // While the scale is the fit of the paper (1281 off) each activation writes it anew: a typed
    // scale would not be kept, so the edit takes no typing.
    LONG fitOff = 1;
    if (ctl_IsShowMessage(message, lParam) && edit != nullptr &&
        ddm_ReadItemNumber(kItemFitOff, context->devmode, context->printerData, &fitOff) && fitOff == 0)
        SendMessageW(edit, EM_SETREADONLY, TRUE, 0);
    // GetFocus gives null when the focus went to another program, and then nothing is checked.
    // Moving to the fit switch is also left out, since using it sets the scale anew anyway.
    const bool leftEdit = message == WM_COMMAND && HIWORD(wParam) == EN_KILLFOCUS && GetFocus() != nullptr &&
                          GetDlgCtrlID(GetFocus()) != kFitSwitch;
    // Changing the page or pressing OK from the keyboard can leave the focus in the edit, so no
    // EN_KILLFOCUS arrives first; this test covers that case.
    const bool leftPage = ctl_NotifyCode(message, lParam) == PSN_KILLACTIVE && edit != nullptr && GetFocus() == edit;
    if (leftEdit || leftPage)
        runFollowUp(context, record);
    return answer;
}

LONG_PTR pg2_SheetButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                const ControlRecord* record, const void* args)
{
    // The argument is only tested for null; the action passed on below is chosen by the feature.
    if (args == nullptr)
        return 0;
    // A sheet of sub-pages has no gate of its own: the button checks its item first.
    if (context != nullptr && ctl_IsCommand(message, wParam, BN_CLICKED) &&
        ctl_RunOpenGate(context, kItemFurtherSettings) != kGateOpen)
        return 0;
    const SheetContext* sheet = context != nullptr ? ui_GetSheetContext(context->window) : nullptr;
    const bool no39 = ui_TestFeature(sheet, kPage2FeatureNoPage39) != 0;
    return ctl_PushButtonHandler(context, message, wParam, lParam, record, no39 ? &kOpenSheetNo39 : &kOpenSheetAll);
}

// Answers 1 with the percentage that fits the paper on the output paper, or 0 with scale untouched
// when a setting, the control's range or a paper's dimensions cannot be read.
int pg2_FitScale(MessageContext* context, const ControlRecord* scaleRecord, LONG* scale)
{
    if (context == nullptr || scaleRecord == nullptr || scale == nullptr)
        return 0;
    LONG paper = 0, output = 0, minimum = 0, maximum = 0;
    if (!ddm_ReadItemNumber(kItemPaper, context->devmode, context->printerData, &paper) ||
        !ddm_ReadItemNumber(kItemOutputPaper, context->devmode, context->printerData, &output) ||
        !ui_GetControlRange(context, scaleRecord, &minimum, &maximum))
        return 0;
    // Equal papers give 100 without a look at their dimensions. The call with ones still applies
    // the limits: with a maximum of 95 the result is 95.
    if (output == kOutputAsPaper || output == paper) {
        *scale = ui_GetOutputScale(1, 1, 1, 1, minimum, maximum);
        return 1;
    }
    const RuleSettings settings{context->context, context->devmode, context->printerData};
    LONG paperWidth = 0, paperLength = 0, outputWidth = 0, outputLength = 0;
    if (!rule_GetPaperDimensions(&settings, static_cast<WORD>(paper), &paperWidth, &paperLength) ||
        !rule_GetPaperDimensions(&settings, static_cast<WORD>(output), &outputWidth, &outputLength))
        return 0;
    *scale = ui_GetOutputScale(paperWidth, paperLength, outputWidth, outputLength, minimum, maximum);
    return 1;
}

// Takes the smaller of the two ratios so that both sides fit. Paper 200 by 300 on output 100 by
// 200 gives 50 across and 66 along, so 50. Division drops the fraction, which keeps the result
// from exceeding the output paper. A side of zero or less leaves 100.
LONG ui_GetOutputScale(LONG paperWidth, LONG paperLength, LONG outputWidth, LONG outputLength, LONG minimum,
                       LONG maximum)
{
    LONG scale = 100;
    if (paperWidth > 0 && paperLength > 0 && outputWidth > 0 && outputLength > 0) {
        // Computed in 64 bits because a side above 21474836 times 100 would overflow a LONG.
        const long long across = static_cast<long long>(outputWidth) * 100 / paperWidth;
        const long long along = static_cast<long long>(outputLength) * 100 / paperLength;
        const long long smaller = across < along ? across : along;
        scale = smaller > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<LONG>(smaller);
    }
    // A range with minimum above maximum is ignored, and the scale is returned without limits.
    // With 25 to 400, a scale of 20 becomes 25.
    if (minimum <= maximum) {
        if (scale < minimum)
            scale = minimum;
        if (scale > maximum)
            scale = maximum;
    }
    return scale;
}
