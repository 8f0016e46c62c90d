/*
 * Describes one dialog of paper choices as a control table and puts a yes/no question in front of
 * two of its buttons. A click on either button goes through openAfterOffer, which may write item
 * 265 by way of offerPaperSource and rereads the bound values if it did. After that the message
 * goes on to ctl_PushButtonHandler with the row's ButtonAction, whatever the user answered, so the
 * question decides a setting and does not hold back the button. The settings live in the context's
 * devmode and printerData, and the source combo is brought into line by hand after a write.
 */
#include "dlg_PaperOutput.h"

#include <iterator>

#include "ComboBox.h"
#include "Controls.h"
#include "Memory.h"
#include "User.h"
#include "ctl_Button.h"
#include "ctl_List.h"
#include "ddm_OptionList.h"
#include "ddm_Value.h"
#include "pg_Page1.h"
#include "pg_PaperCombo.h"
#include "pg_Pages.h"
#include "ui_ItemState.h"
#include "ui_MessageContext.h"
#include "ui_OptionCache.h"
#include "ui_Refresh.h"
#include "ui_SheetAccess.h"
#include "ui_Text.h"
#include "ui_UiContext.h"
#include "util_Module.h"

namespace {

constexpr int kMessageChars = 1024;
constexpr UINT kStringCaption = 265;
constexpr UINT kStringOfferSourceFour = 5189;
constexpr UINT kStringOfferSourceSeven = 5190;
constexpr LONG kSourceFour = 4;
constexpr LONG kSourceSeven = 7;

// Tells whether an option takes up a line in the source combo. An option without text, or one
// whose state cannot be read, counts as not shown.
bool shownInCombo(MessageContext* context, const DdmOptionList* list, LONG option)
{
    WORD state = kUiStateHidden;
    if (ddm_GetOptionText(list, option) == nullptr || !ui_GetOptionState(context, kItemPaperSource, option, &state))
        return false;
    // This test is wider than the one offerPaperSource makes: any state but these two holds a
    // line, while the offer needs kUiStateNormal. An option can so be listed and counted without
    // being offered.
    return state != kUiStateDisabled && state != kUiStateHidden;
}

// Asks whether the paper source should become `side` when that option is there, available and not
// already chosen; Yes writes it and selects it in the source combo. 1 written, 0 not.
int offerPaperSource(MessageContext* context, LONG side, UINT question)
{
    HWND page = context->window;
    const DdmOptionList* list = ui_GetCachedOptionList(page, kItemPaperSource);
    LONG current = 0;
    // The order matters: current holds the stored source only after ddm_ReadItemNumber has
    // succeeded, so the comparison with side comes last.
    if (list == nullptr || !ddm_ReadItemNumber(kItemPaperSource, context->devmode, context->printerData, &current) ||
        current == side)
        return 0;
    LONG option = -1;
    // An option's index and its value are different numbers: with the option values 1, 7, 4 a side
    // of 4 gives option 2. The first match wins, and option stays -1 when there is none.
    for (LONG i = 0; i < ddm_GetOptionCount(list); ++i) {
        const DdmValueSlot* value = ddm_GetOptionValue(list, i);
        if (value != nullptr && ddm_ValueAsInt(list->valueType, value) == side) {
            option = i;
            break;
        }
    }
    WORD state = kUiStateHidden;
    // The test for -1 comes first so that no lookup is made with an index that names no option.
    if (option < 0 || !ui_GetOptionState(context, kItemPaperSource, option, &state) || state != kUiStateNormal)
        return 0;
    HMODULE resources = util_GetResourceModule();
    LPCWSTR title = ddm_GetOptionListTitle(list);
    LPCWSTR text = ddm_GetOptionText(list, option);
    LPWSTR body = nullptr;
    if (!ui_LoadFormattedString(resources, &body, kMessageChars, question, title != nullptr ? title : u"",
                                text != nullptr ? text : u""))
        return 0;
    const int answer = ui_ShowResourceMessage(page, kStringCaption, nullptr, MB_YESNO | MB_ICONQUESTION, kUiNoString,
                                              body);
    // The text is no longer needed once the message box has closed. Freeing it before the answer
    // is looked at covers both the refusal and the write below.
    GlobalFree(body);
    // A nonzero result of ddm_SetItemNumber counts as a failed write: the combo keeps its
    // selection and the caller rereads nothing.
    if (answer != IDYES || ddm_SetItemNumber(kItemPaperSource, context->devmode, context->printerData, side) != 0)
        return 0;
    // The combo lists the options that are neither disabled nor hidden: the position counts those.
    LONG position = 0;
    // Turns the option index into a combo position by counting the listed options before it. With
    // option 3 chosen and option 1 hidden, options 0 and 2 count, so the position is 2.
    for (LONG i = 0; i < option; ++i)
        if (shownInCombo(context, list, i))
            ++position;
    // CB_SETCURSEL raises no CBN_SELCHANGE, so this moves the selection without a second change of
    // the item through the combo's own handler.
    SendDlgItemMessageW(page, kPaperSourceCombo, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
    return 1;
}

// Common body of the two button handlers. side is the source value to offer and question the
// message that asks for it; args is the row's ButtonAction and is passed on untouched.
LONG_PTR openAfterOffer(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                        const ControlRecord* record, const void* args, LONG side, UINT question)
{
    if (context == nullptr || record == nullptr)
        return 0;
    // BN_CLICKED is 0, so the test for WM_COMMAND is needed too: plenty of other messages have a
    // zero high word in wParam.
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        // The flag is set before the question is asked, so it stays set when the user answers No
        // or when nothing is offered.
        if (side == kSourceSeven)
            ui_SetSheetChangeFlag(ui_GetSheetContext(context->window), 1);
        // The offer wrote to the settings directly, so the control values are read again before
        // the button handler sees the click.
        if (offerPaperSource(context, side, question))
            ui_ReadControlValues(context, record);
    }
    return ctl_PushButtonHandler(context, message, wParam, lParam, record, args);
}

}  // namespace

LONG_PTR dlg53_OpenDialog40(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const ControlRecord* record, const void* args)
{
    return openAfterOffer(context, message, wParam, lParam, record, args, kSourceFour, kStringOfferSourceFour);
}

LONG_PTR dlg53_OpenDialog41(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const ControlRecord* record, const void* args)
{
    return openAfterOffer(context, message, wParam, lParam, record, args, kSourceSeven, kStringOfferSourceSeven);
}

namespace {

constexpr BoundItem kPaper[] = {{8, 3}};
constexpr BoundItem kPaperSource[] = {{kItemPaperSource, 3}};
// The pseudo items of the buttons appear twice, here as the bound item of the row and below in the
// SubDialogSpec: 0x9022 is also in kOpen40, 0x9023 in kOpen41. Change both together.
constexpr BoundItem kOutputButton[] = {{0x9022, 3}};
constexpr BoundItem kTimingButton[] = {{0x9023, 3}};
constexpr BoundItem kStringList[] = {{0x900A, 3}};
constexpr BoundItem kButton10[] = {{0x9012, 3}};
constexpr BoundItem kCustomSize[] = {{0x9028, 3}};

constexpr ListParams kOptions{1, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr};

// The buttons' dialogs, each behind the constraints of its button's pseudo item.
constexpr SubDialogSpec kOpen40{&pg_Info40, 1, 0x9022, kUiNone, 0};
constexpr SubDialogSpec kOpen41{&pg_Info41, 1, 0x9023, kUiNone, 0};
constexpr SubDialogSpec kOpen10{&pg_Info10, 1, 0x9012, kUiNone, 0};
constexpr SubDialogSpec kOpen21{&pg_Info21, 0, 0, kUiNone, 0};
constexpr SubDialogSpec kOpen37{&pg_Info37, 1, 0x900A, kUiNone, 0};
constexpr SubDialogSpec kOpen48{&pg_Info48, 1, 0x900A, kUiNone, 0};
// This spec names no item, although the button's row is bound to 0x9028.
constexpr SubDialogSpec kOpen55{&pg_Info55, 0, 0, kUiNone, 0};
constexpr ButtonAction kOpenDialog40{kButtonSubDialog, &kOpen40};
constexpr ButtonAction kOpenDialog41{kButtonSubDialog, &kOpen41};
constexpr ButtonAction kOpenDialog10{kButtonSubDialog, &kOpen10};
constexpr ButtonAction kOpenDialog55{kButtonSubDialog, &kOpen55};
// By the feature tri-state: 0, 1, 2.
constexpr ButtonAction kStringListActions[3] = {
    {kButtonSubDialog, &kOpen21},
    {kButtonSubDialog, &kOpen37},
    {kButtonSubDialog, &kOpen48},
};
constexpr ButtonAction kOk{kButtonOk, nullptr};
constexpr ButtonAction kCancel{kButtonCancel, nullptr};

// The count and the item pointer of a row belong together: 1 with an array of one, 0 with nullptr
// for OK and Cancel. Row 1004 passes an array of three actions where the other button rows pass a
// single one, so its args fit its own handler and not a plain push button.
constexpr ControlRecord kRows[] = {
    {1006, 1, kPaper, 1, pg_PaperComboHandler, &kOptions, 1174, 9113, nullptr},
    {kPaperSourceCombo, 1, kPaperSource, 1, page1_PaperSourceHandler, &kOptions, 1182, 9096, nullptr},
    {2832, 1, kOutputButton, 6, dlg53_OpenDialog40, &kOpenDialog40, kUiNone, kUiNone, nullptr},
    {1008, 1, kTimingButton, 6, dlg53_OpenDialog41, &kOpenDialog41, kUiNone, kUiNone, nullptr},
    {1004, 1, kStringList, 6, page1_StringListButtonHandler, kStringListActions, 1004, 9099, nullptr},
    {1001, 1, kButton10, 6, page1_MarkingButtonHandler, &kOpenDialog10, 1001, 9100, nullptr},
    {1816, 1, kCustomSize, 6, nullptr, &kOpenDialog55, kUiNone, kUiNone, nullptr},
    {1092, 0, nullptr, 6, nullptr, &kOk, kUiNone, kUiNone, nullptr},
    {1091, 0, nullptr, 6, nullptr, &kCancel, kUiNone, kUiNone, nullptr},
};

}  // namespace

// The length is taken from the array, so a new row needs no second edit here.
const ControlSet dlg_Controls53{kRows, static_cast<LONG>(std::size(kRows)), 0, nullptr, nullptr, 0};
