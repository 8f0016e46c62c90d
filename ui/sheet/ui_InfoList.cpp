/*
 * Draws one entry of the information list in columns. The entry's text leads back to its option,
 * and the option's value decides what stands beside it: a value with a field format names three
 * items, for the label, the orientation and the detail, while on devices of class 3 or 4 some
 * other values show a single setting. Texts are fetched afresh from the current settings at each
 * drawing and shortened to their column by ui_DrawTextEllipsis.
 */
#include "ui_InfoList.h"

#include <string>

#include "ComboBox.h"
#include "Dialog.h"
#include "Gdi.h"
#include "GdiPicture.h"
#include "Memory.h"
#include "ResourceImages.h"
#include "ddd_Query.h"
#include "ddm_Context.h"
#include "ddm_OptionList.h"
#include "ddm_Value.h"
#include "ui_InfoText.h"
#include "ui_OptionCache.h"
#include "ui_Services.h"
#include "util_Module.h"

namespace {

// Values of an entry's first item: 275 shows only the part of its text in parentheses, 273 drops
// the orientation icon and text.
constexpr LONG kParenthesisMode = 275;
constexpr LONG kNoOrientation = 273;
// Right edge used when the list control cannot be found, wide enough that the detail is hardly
// ever shortened.
constexpr LONG kNoRightEdge = 9999;
// Settings the list shows beside entries that are no information key.
constexpr LONG kValueOutputBin = 7;
constexpr LONG kValueFinisherA = 4;
constexpr LONG kValueFinisherB = 260;
constexpr WORD kOutputBinItem = 453;
constexpr WORD kFinisherItem = 388;
constexpr LONG kOutputBinHidden = 48;
constexpr LONG kListWithoutBin = 1210;
constexpr LONG kListBinWhileShown = 1016;

// Where the columns of one entry lie (pixels from the page's client origin of the list).
struct Columns {
    int left;
    int top;
    int first;
    int second;
    int right;
};


// The detail of a setting: its linked string when it holds one, else its option text without
// the "(...)" part.
void drawDetail(MessageContext* context, HDC dc, const Columns& at, WORD id)
{
    int nonEmpty = 0;
    LPWSTR text = nullptr;
    // No linked string and an empty one are treated alike. What was returned is freed before the
    // pointer is used again for the option text.
    if (!ui_GetInfoItemText(context, id, &nonEmpty, &text) || nonEmpty == 0) {
        GlobalFree(text);
        text = nullptr;
        if (!ui_DupInfoText(ui_GetInfoCurrentText(context, id), 1, &text))
            return;
    }
    ui_DrawTextEllipsis(dc, util_GetResourceModule(), at.second, at.top, at.right, text);
    GlobalFree(text);
}

void drawInformation(MessageContext* context, HDC dc, const Columns& at, WORD g0, WORD g1, WORD g2)
{
    LONG first = 0;
    // When the first item cannot be read the whole entry stays without columns, the detail
    // included.
    if (!ddm_ReadItemNumber(g0, context->devmode, context->printerData, &first))
        return;
    const bool withOrientation = first != kNoOrientation;
    if (withOrientation) {
        LONG second = 0;
        if (!ddm_ReadItemNumber(g1, context->devmode, context->printerData, &second))
            return;
        // Within the indent of the label, so that the two never overlap.
        const int side = ui_ScaleForDpi(dc, kInfoLabelIndent, LOGPIXELSX) - 2;
        // Icons from LoadIconW are shared, so this one must not be destroyed after drawing.
        DrawIconEx(dc, at.first, at.top, LoadIconW(util_GetResourceModule(),
                                                   MAKEINTRESOURCEW(second == 1 ? kInfoIconPortrait : kInfoIconOther)),
                   side, side, 0, nullptr, DI_NORMAL);
    }
    LPWSTR label = nullptr;
    if (ui_JoinInfoText(ui_GetInfoCurrentText(context, g0), withOrientation ? ui_GetInfoCurrentText(context, g1) : nullptr,
                        first == kParenthesisMode ? 1 : 0, &label)) {
        ui_DrawTextEllipsis(dc, util_GetResourceModule(), at.first + ui_ScaleForDpi(dc, kInfoLabelIndent, LOGPIXELSX),
                            at.top, at.second, label);
        GlobalFree(label);
    }
    drawDetail(context, dc, at, g2);
}

// The setting beside an entry that is no information key; 0 for none.
WORD otherSetting(MessageContext* context, LONG controlId, LONG value)
{
    // Value 4 or 260 gives item 388 in any list. Value 7 gives item 453, except in list 1210, and
    // in list 1016 only while that item can be read and is not 48.
    if (value == kValueFinisherA || value == kValueFinisherB)
        return kFinisherItem;
    if (value != kValueOutputBin || controlId == kListWithoutBin)
        return 0;
    LONG bin = 0;
    if (controlId == kListBinWhileShown &&
        (!ddm_ReadItemNumber(kOutputBinItem, context->devmode, context->printerData, &bin) || bin == kOutputBinHidden))
        return 0;
    return kOutputBinItem;
}

// Compares beginnings, so an option text longer than the entry still matches. When several options
// match, the first in the list wins.
const DdmOptionEntry* optionBeginningWith(const DdmOptionList* list, LPCWSTR text)
{
    const std::u16string_view wanted(text);
    for (LONG i = 0; list != nullptr && i < list->count; ++i) {
        const LPCWSTR option = list->entries[i].text;
        if (option != nullptr && std::u16string_view(option).starts_with(wanted))
            return &list->entries[i];
    }
    return nullptr;
}

}  // namespace

void ui_DrawInfoListItem(MessageContext* context, const DRAWITEMSTRUCT* item, const ControlRecord* record,
                         const ListParams*, int modeIndex)
{
    // Windows sends item -1 for an empty list or combo box that has the focus; there is no text to
    // fetch then.
    if (context == nullptr || item == nullptr || record == nullptr || item->itemID == static_cast<UINT>(-1))
        return;
    const bool combo = modeIndex == kListModeComboBox;
    WCHAR text[kInfoDrawnChars + 1] = {};
    // The length is asked first because the get-text messages copy without a limit. The buffer
    // holds kInfoDrawnChars and a terminator; a longer text or an error (-1) draws nothing.
    const LRESULT length = SendMessageW(item->hwndItem, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, item->itemID, 0);
    if (length < 0 || length > kInfoDrawnChars ||
        SendMessageW(item->hwndItem, combo ? CB_GETLBTEXT : LB_GETTEXT, item->itemID, reinterpret_cast<LPARAM>(text)) < 0)
        return;
    HDC dc = item->hDC;
    // From here to the restoring call at the end there must be no early return, or the device
    // context would keep the entry's colours.
    const ListItemColours previous = ctl_PaintListItemBackground(item, modeIndex);

    // The rectangle only carries the two column positions through the conversion. With a dialog
    // base width of 8 pixels, 78 and 135 units become 156 and 270 pixels.
    RECT units{kInfoFirstColumn, 0, kInfoSecondColumn, 0};
    MapDialogRect(context->window, &units);
    HWND control = GetDlgItem(context->window, record->controlId);
    RECT client{0, 0, kNoRightEdge, 0};
    if (control != nullptr)
        GetClientRect(control, &client);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    const RECT& r = item->rcItem;
    // The text is centred in the row: a row 20 pixels high with a 16-pixel font starts 2 pixels
    // down. The right edge is the control's client width, not that of the entry.
    const Columns at{r.left, r.top + (r.bottom - r.top - metrics.tmHeight) / 2, r.left + units.left,
                     r.left + units.right, static_cast<int>(client.right)};
    ui_DrawTextEllipsis(dc, util_GetResourceModule(), at.left, at.top, at.first, text);

    const DdmOptionList* list = ui_GetControlOptionList(context->window, record);
    if (const DdmOptionEntry* option = optionBeginningWith(list, text)) {
        const LONG value = ddm_ValueAsInt(list->valueType, &option->value);
        WORD g0 = 0, g1 = 0, g2 = 0;
        // The range is checked before the cast, since 65537 would otherwise be taken for key 1.
        if (value >= 0 && value <= 0xFFFF && ui_GetInfoFieldFormat(static_cast<WORD>(value), &g0, &g1, &g2)) {
            drawInformation(context, dc, at, g0, g1, g2);
        } else if (context->context != nullptr && ddd_IsDeviceClass3Or4(context->context->primary)) {
            if (const WORD shown = otherSetting(context, record->controlId, value))
                drawDetail(context, dc, at, shown);
        }
    }
    ctl_RestoreListItemColours(dc, previous);
}
