/*
 * Builds the layout preview in one of two forms, chosen by the device class. Classes 3 and 4 get a
 * single picture whose id pic_LayoutPictureId computes from the layout settings; other devices get
 * a row of small summary pictures from pic_SummaryPictures. Both forms start from
 * pic_ReadLayoutState, and one unreadable item stops the build. pic_LayoutPreviewHandler creates
 * the control and keeps the summary tips current, then passes the message on to the general
 * picture handler.
 */
#include "pic_Layout.h"

#include "Memory.h"
#include "PropertySheet.h"
#include "ctl_IconStatic.h"
#include "ctl_Simple.h"
#include "ddd_Query.h"
#include "ddm_Context.h"
#include "pic_Settings.h"
#include "ui_SheetAccess.h"
#include "ui_SummaryTips.h"
#include "ui_UiContext.h"

namespace {

constexpr LONG kPlaceholderItem = 3620;
constexpr DWORD kFirstLayoutPicture = 5410;
constexpr DWORD kRow26Start = 5514;
constexpr DWORD kAfterRow26Shift = 32;
constexpr DWORD kFeatureItem465 = 45;
// The pictures of the summary cells: the orientation upright and lying, then entries 1 to 5.
constexpr DWORD kSummaryFirstPicture = 5821;

// Items read through the constraint check unless marked direct, each with its preset.
struct LayoutItem {
    WORD id;
    LONG preset;
    bool direct;
    // The member of LayoutPreviewState that receives the value, so one loop can fill fields of
    // different names.
    LONG LayoutPreviewState::*slot;
};
constexpr LayoutItem kItems[] = {
    {294, 0, false, &LayoutPreviewState::item294},       {7, 1, false, &LayoutPreviewState::orientation},
    {18, 0, false, &LayoutPreviewState::item18},         {16, 1, false, &LayoutPreviewState::item16},
    {270, 0, true, &LayoutPreviewState::item270},        {1313, 0, false, &LayoutPreviewState::item1313},
    {295, 1, false, &LayoutPreviewState::pagesPerSheet}, {264, 0, false, &LayoutPreviewState::order},
    {1337, 0, false, &LayoutPreviewState::borders},      {321, 0, true, &LayoutPreviewState::layoutType},
    {296, 514, true, &LayoutPreviewState::paperCode},    {1285, 0, false, &LayoutPreviewState::option1285},
    {320, 0, false, &LayoutPreviewState::item320},       {341, 0, false, &LayoutPreviewState::item341},
    {445, 0, true, &LayoutPreviewState::item445},        {8, 9, false, &LayoutPreviewState::item8},
    {322, 0, false, &LayoutPreviewState::optionA},       {446, 0, false, &LayoutPreviewState::optionB},
    {437, 0, false, &LayoutPreviewState::side437},       {441, 0, false, &LayoutPreviewState::item441},
};
constexpr WORD kOtherItems[11] = {332, 458, 339, 1330, 448, 449, 450, 404, 1340, 405, 406};

// For a direct item the preset goes in first and stands unless pic_ReadNumber stores over it;
// other items hand the preset to pic_ReadAvailableValue.
bool readItem(const PicSettings& settings, WORD id, LONG preset, bool direct, LONG* value)
{
    if (direct) {
        *value = preset;
        return pic_ReadNumber(settings, id, value);
    }
    return pic_ReadAvailableValue(settings, id, preset, value);
}

// Row of layout type 0, or -1 when the combination has no picture.
LONG typeZeroRow(LONG pages, LONG order, LONG borders)
{
    LONG row = -1;
    if (pages == 1)
        return 0;
    if (pages == 2 && (order == 1 || order == 2))
        row = order == 1 ? 1 : 3;
    const LONG firsts[] = {4, 5, 8, 13, 16, 21, 32, 29};  // pages, first row
    for (int i = 0; i < 8; i += 2)
        if (pages == firsts[i] && order >= 3 && order <= 6)
            row = firsts[i + 1] + 2 * (order - 3);
    return row < 0 ? -1 : row + (borders != 0 ? 1 : 0);
}

}  // namespace

// Resets the state before filling it, so after false it may be partly filled and must not be used.
bool pic_ReadLayoutState(HWND page, LayoutPreviewState* state)
{
    PicSettings settings;
    if (state == nullptr || !pic_GetSettings(page, &settings))
        return false;
    *state = LayoutPreviewState{};
    for (const LayoutItem& item : kItems)
        if (!readItem(settings, item.id, item.preset, item.direct, &(state->*item.slot)))
            return false;
    state->item18 = state->item18 == 1 ? 1 : 0;
    // Item 297 only has to be readable; its value is not kept.
    if (!pic_ItemReads(settings, 297))
        return false;
    // The capability decides which item supplies optionC. Item 465 can be 2, which is folded into
    // 1; a 2 from item 1328 is left alone.
    const bool feature45 = ddd_TestCapabilityBit(ui_GetCapabilityBits(settings.sheet), ddd_CapabilityBit(kFeatureItem465));
    if (!pic_ReadAvailableValue(settings, feature45 ? 465 : 1328, 0, &state->optionC))
        return false;
    if (feature45 && state->optionC == 2)
        state->optionC = 1;
    for (int i = 0; i < 11; ++i)
        if (!pic_ReadAvailableValue(settings, kOtherItems[i], kOtherItems[i] == 458 ? 2 : 0, &state->others[i]))
            return false;
    // Stops at the first non-zero value, so later items are not read once one is found; 0 means
    // all six were 0.
    for (WORD id = 1296; id <= 1301 && state->first1296 == 0; ++id)
        if (!pic_ReadAvailableValue(settings, id, 0, &state->first1296))
            return false;
    return true;
}

// Returns the picture id with kPicDone in code, or 0 with kPicMissing for a combination that has
// no picture and kPicFailed for an unknown layout type.
DWORD pic_LayoutPictureId(const LayoutPreviewState& s, int* code)
{
    const bool portrait = s.orientation == 1;
    const bool side = (s.side437 == 2 && portrait) || (s.side437 == 1 && !portrait) || s.side437 == 3;
    // Every row is four pictures: upright, upright with side, lying, lying with side. Lying with
    // item 437 = 1 is therefore 2 + 1 = 3.
    const DWORD within = (portrait ? 0 : 2) + (side ? 1 : 0);
    *code = kPicDone;
    switch (s.layoutType) {
    case 0: {
        const LONG row = typeZeroRow(s.pagesPerSheet, s.order, s.borders);
        if (row < 0)
            break;
        // Four pages in order 3 without borders, upright, is row 5: 5410 + 20 = 5430. The last
        // row, 36, ends at 5410 + 144 + 3 = 5557, shifted to 5589, just below the 5590 where type
        // 1 begins.
        const DWORD id = kFirstLayoutPicture + 4 * static_cast<DWORD>(row) + within;
        return id > kRow26Start ? id + kAfterRow26Shift : id;
    }
    case 1: {
        // Each paper code owns eight pictures, four for option1285 off and four for on, so the
        // third block ends at 5613, right before type 2.
        const DWORD base = s.paperCode == 514 ? 5590 : s.paperCode == 771 ? 5598 : s.paperCode == 1028 ? 5606 : 0;
        if (base == 0)
            break;
        return base + (s.option1285 != 0 ? 4 : 0) + within;
    }
    case 2: {
        if (s.optionA != 0 && s.optionA != 1)
            break;
        // Three choices packed into rows 0 to 7. optionA 1, optionB 0 and optionC 1 give row 5, so
        // a lying page without side gets 5614 + 20 + 2 = 5636.
        const DWORD row = 4 * static_cast<DWORD>(s.optionA) + 2 * (s.optionB != 0 ? 1 : 0) + (s.optionC != 0 ? 1 : 0);
        return 5614 + 4 * row + within;
    }
    default:
        *code = kPicFailed;
        return 0;
    }
    *code = kPicMissing;
    return 0;
}

// Takes list and palette as non-null; pic_LayoutPreviewBuilder checks them. On success the caller
// receives the list and its bitmaps.
int pic_SummaryPictures(HMODULE resourceModule, HWND page, const LayoutPreviewState& state, BitmapItem** list,
                        HPALETTE* palette)
{
    *list = nullptr;
    const SummaryRecord* record = ui_GetSummaryRecord(ui_GetSheetContext(page));
    if (record == nullptr)
        return kPicMissing;
    BitmapItem* made = bmp_AllocList(kSummaryEntries);
    if (made == nullptr)
        return kPicNoMemory;
    int count = 0;
    for (int i = 0; i < kSummaryEntries; ++i) {
        // The collation's cell tells "off" in its tip alone: its picture is of collated sets.
        if (record->entries[i].shown == 0 || (i == 1 && state.item18 != 1))
            continue;
        // Entry 0 picks 5821 upright or 5822 lying, so the later entries start one further on:
        // entry 1 is 5823.
        const DWORD id = i == 0 ? (state.orientation == 1 ? kSummaryFirstPicture : kSummaryFirstPicture + 1)
                                : kSummaryFirstPicture + 1 + static_cast<DWORD>(i);
        const RECT cell = ui_SummaryCell(i, 0, 0);
        // A failed load leaves count alone, so the next picture reuses the slot and the list has
        // no gaps.
        if (bmp_LoadResourceBitmap(resourceModule, page, id, palette, &made[count].bitmap) != kPicDone)
            continue;
        made[count].x = cell.left, made[count].y = cell.top;
        ++count;
    }
    if (count == 0) {
        bmp_FreeObjectTable(made);
        return kPicMissing;
    }
    *list = made;
    return kPicDone;
}

int pic_LayoutPreviewBuilder(HMODULE resourceModule, HWND page, LONG controlId, BitmapItem** list, HPALETTE* palette)
{
    if (list == nullptr || palette == nullptr)
        return kPicBadArgument;
    *list = nullptr;
    PicSettings settings;
    if (!pic_GetSettings(page, &settings))
        return kPicBadArgument;
    if (!ddd_IsDeviceClass3Or4(settings.context->primary)) {
        LayoutPreviewState state;
        if (!pic_ReadLayoutState(page, &state))
            return kPicUnreadable;
        return pic_SummaryPictures(resourceModule, page, state, list, palette);
    }
    LayoutPreviewState state;
    if (!pic_ReadLayoutState(page, &state))
        return kPicUnreadable;
    int code = kPicDone;
    const DWORD id = pic_LayoutPictureId(state, &code);
    if (code != kPicDone)
        return code;
    return bmp_LoadControlBitmap(resourceModule, page, controlId, id, list, palette);
}

LONG_PTR pic_LayoutPreviewHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                  const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    HWND page = context->window;
    // Without a device context the summary form is assumed, which avoids reading primary through a
    // null pointer.
    const bool drawn = context->context != nullptr && ddd_IsDeviceClass3Or4(context->context->primary);
    if (message == WM_INITDIALOG) {
        ui_CreateBitmapStatic(page, record->controlId, kPlaceholderItem, nullptr, drawn ? 0 : WS_EX_CLIENTEDGE);
        // The tips are filled only once they have been created; later refreshes and page
        // activations update them again.
        if (!drawn && ui_CreateSummaryToolTips(context))
            ui_UpdateSummaryToolTips(context, record->controlId);
    } else if (!drawn && (message == kUiMsgRefresh || ctl_NotifyCode(message, lParam) == PSN_SETACTIVE)) {
        ui_UpdateSummaryToolTips(context, record->controlId);
    }
    // Runs for every message, after the control has been created on WM_INITDIALOG.
    return bmp_PictureKindHandler(context, message, wParam, lParam, record, args);
}
