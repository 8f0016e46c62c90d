/*
 * Holds the control tables of pages 14, 29 and 39 and the few handlers that their kinds do not
 * supply. Most rows only bind an item to a kind, so the engine does the work. The handlers here
 * read the current item values from the page's settings and then show, hide or change the icon of
 * controls. They act at activation and on refresh, and they write no item themselves. The second
 * shift's icon is chosen by a plain table lookup that needs no window.
 */
#include "shift_Pages.h"

#include <iterator>

#include "PropertySheet.h"
#include "Window.h"
#include "bmp_Control.h"
#include "ctl_Edit.h"
#include "ctl_List.h"
#include "ctl_Numeric.h"
#include "ctl_OptionIcon.h"
#include "ctl_Simple.h"
#include "ddm_Value.h"
#include "pg_Pages.h"
#include "pg_Row.h"
#include "pg_Show.h"
#include "ui_MessageContext.h"
#include "ui_PageInit.h"
#include "ui_Services.h"
#include "ui_Slots.h"
#include "util_Message.h"

namespace {

constexpr WORD kItemShiftPosition = 267;
constexpr WORD kItemShiftMode = 459;
constexpr WORD kItemShift2Position = 382;
constexpr WORD kItemSide = 437;
constexpr LONG kModeWithControls = 1;

constexpr ListParams kOptions{1, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr};
constexpr StaticTextParams kStateOnly{3, 0};
constexpr SpinParams kSpin{0};
constexpr BYTE kValidateAlways = kEditValidateOnLeave | kEditValidateOnFocus | kEditValidateOnSweep;
// Writable, unlike the parameter tables around it, and shared by edits 1204 and 1010 through
// kLengthArgs. Whatever is written into it applies to both.
NumberFormat lengthFormat{1, 0};
constexpr EditParams kLengthEdit{kEditNumeric | kEditFixedPoint | kEditSheetUnit, 8, nullptr, &lengthFormat,
                                 kValidateAlways, nullptr};
constexpr const EditParams* kLengthArgs[1] = {&kLengthEdit};
// Kept apart from lengthFormat, so the edits of page 29 do not share format state with those of
// page 14. These edits differ from the lengths above in one flag only: they also take a sign.
NumberFormat signedFormat{1, 0};
constexpr EditParams kSignedEdit{kEditNumeric | kEditFixedPoint | kEditSheetUnit | kEditSigned, 8, nullptr,
                                 &signedFormat, kValidateAlways, nullptr};
constexpr const EditParams* kSignedArgs[1] = {&kSignedEdit};
constexpr LONG kShiftUnitIds[2] = {1757, 1758};
constexpr UnitRadioParams kShiftUnitRadio{2, kShiftUnitIds};
constexpr LONG kShift2UnitIds[2] = {2782, 2785};
constexpr UnitRadioParams kShift2UnitRadio{2, kShift2UnitIds};
constexpr IconParams kOptionIcon{1, 0, 0};
// Button i of a group stands for option i of its item: the second shift's mode (standard,
// custom) and the two-way printing choice.
constexpr LONG kModeIds[] = {2787, 2786};
constexpr RadioGroupParams kModeRadio{2, kModeIds};
constexpr LONG kTwoWayIds[] = {3435, 3436};
constexpr RadioGroupParams kTwoWayRadio{2, kTwoWayIds};

// Page 14.
constexpr BoundItem kPosition[] = {{kItemShiftPosition, 3}};
constexpr BoundItem kShiftSwitch[] = {{1283, 3}};
constexpr BoundItem kShiftA[] = {{268, 3}};
constexpr BoundItem kShiftB[] = {{269, 3}};
constexpr BoundItem kShiftUnit[] = {{0x9019, 3}};
// Every item whose change the shift pictures follow.
constexpr BoundItem kWatched[] = {
    {8, 0},    {262, 0},  {294, 0},  {7, 0},    {18, 0},   {16, 0},   {270, 0},  {1313, 0}, {295, 0},
    {264, 0},  {321, 0},  {296, 0},  {1285, 0}, {297, 0},  {322, 0},  {446, 0},  {320, 0},  {341, 0},
    {342, 0},  {343, 0},  {327, 0},  {328, 0},  {437, 0},  {441, 0},  {4363, 0}, {445, 0},  {1328, 0},
    {332, 0},  {458, 0},  {339, 0},  {1330, 0}, {448, 0},  {449, 0},  {450, 0},  {404, 0},  {1340, 0},
    {405, 0},  {406, 0},  {1296, 0}, {1297, 0}, {1298, 0}, {1299, 0}, {1300, 0}, {1301, 0},
};

// One amount is spread over four rows that bind the same item: item 268 has edit 1204, spin 1029,
// unit label 1208 and range text 1202, and item 269 has 1010, 1206, 1209 and 1203. A change to one
// binding has to be made in all four. The row without a control id carries the watched items and a
// handler that does nothing, so the binding is its whole purpose.
constexpr ControlRecord kShiftRows[] = {
    pg_Row(1006, 1, kPosition, 1, nullptr, &kOptions, 1200, 9261),
    pg_Row(1201, 1, kShiftSwitch, 7, nullptr, nullptr, 1201, 9072),
    pg_Row(1204, 1, kShiftA, 4, nullptr, kLengthArgs),
    pg_Row(1010, 1, kShiftB, 4, nullptr, kLengthArgs),
    pg_Row(1029, 1, kShiftA, 9, nullptr, &kSpin),
    pg_Row(1206, 1, kShiftB, 9, nullptr, &kSpin),
    pg_Row(1208, 1, kShiftA, 10, ctl_UnitLabelHandler, &kStateOnly),
    pg_Row(1209, 1, kShiftB, 10, ctl_UnitLabelHandler, &kStateOnly),
    pg_Row(1199, 0, nullptr, 0, bmp_PictureControlHandler, nullptr),
    pg_Row(1205, 0, nullptr, 0, shift_SideIconHandler, nullptr),
    pg_Row(1202, 1, kShiftA, 10, ctl_RangeTextHandler, &kStateOnly, kUiNone, 9073),
    pg_Row(1203, 1, kShiftB, 10, ctl_RangeTextHandler, &kStateOnly, kUiNone, 9074),
    pg_Row(kUiNone, static_cast<LONG>(std::size(kWatched)), kWatched, 0, page_NoOpHandler, nullptr),
    pg_Row(1756, 1, kShiftUnit, 15, nullptr, &kStateOnly),
    pg_Row(1757, 1, kShiftUnit, 15, ctl_UnitRadioHandler, &kShiftUnitRadio, kUiNone, 9205),
    pg_Row(1758, 1, kShiftUnit, 15, ctl_UnitRadioHandler, &kShiftUnitRadio, kUiNone, 9206),
};

// Page 29.
constexpr BoundItem kPosition2[] = {{kItemShift2Position, 3}};
constexpr BoundItem kMode[] = {{kItemShiftMode, 3}};
constexpr BoundItem kAmountA[] = {{460, 3}};
constexpr BoundItem kAmountB[] = {{461, 3}};
constexpr StaticTextParams kText5053{2, 5053};
constexpr StaticTextParams kText5054{2, 5054};

// The first row has no control and no item; it runs the handler that switches the controls of the
// custom mode. The amounts follow the pattern of page 14, with items 460 and 461 behind four rows
// each. Pictures 1645 and 1646 share one handler and one item and are told apart by their control
// id.
constexpr ControlRecord kShift2Rows[] = {
    pg_Row(kUiNone, 0, nullptr, 0, shift2_ShowModeControls, nullptr),
    pg_Row(1648, 1, kPosition2, 1, nullptr, &kOptions, 1647, 9138),
    pg_Row(1645, 1, kPosition2, 0, shift2_IconHandler, nullptr),
    pg_Row(1646, 1, kPosition2, 0, shift2_IconHandler, nullptr),
    pg_Row(1651, 0, nullptr, 10, nullptr, &kText5053),
    pg_Row(1653, 0, nullptr, 10, nullptr, &kText5054),
    pg_Row(2787, 1, kMode, 5, nullptr, &kModeRadio),
    pg_Row(2786, 1, kMode, 5, nullptr, &kModeRadio),
    pg_Row(2782, 0, nullptr, 15, ctl_UnitRadioHandler, &kShift2UnitRadio),
    pg_Row(2785, 0, nullptr, 15, ctl_UnitRadioHandler, &kShift2UnitRadio),
    pg_Row(2773, 1, kAmountA, 10, ctl_RangeTextHandler, &kStateOnly, kUiNone, 9139),
    pg_Row(2774, 1, kAmountA, 4, nullptr, kSignedArgs),
    pg_Row(2775, 1, kAmountA, 9, nullptr, &kSpin),
    pg_Row(2776, 1, kAmountA, 10, ctl_UnitLabelHandler, &kStateOnly),
    pg_Row(2777, 1, kAmountB, 10, ctl_RangeTextHandler, &kStateOnly, kUiNone, 9140),
    pg_Row(2778, 1, kAmountB, 4, nullptr, kSignedArgs),
    pg_Row(2779, 1, kAmountB, 9, nullptr, &kSpin),
    pg_Row(2780, 1, kAmountB, 10, ctl_UnitLabelHandler, &kStateOnly),
};

// Page 39.
constexpr BoundItem kTwoWay[] = {{383, 3}};

// The icon and both radio buttons bind item 383, so they are three views of one value.
constexpr ControlRecord kOptionRows[] = {
    pg_Row(3431, 1, kTwoWay, 13, nullptr, &kOptionIcon),
    pg_Row(3435, 1, kTwoWay, 5, nullptr, &kTwoWayRadio),
    pg_Row(3436, 1, kTwoWay, 5, nullptr, &kTwoWayRadio),
    pg_Row(3434, 0, nullptr, 0, page_NoOpHandler, nullptr),
};

// Keys 0-4 of item 382: picture 1645, its second column, picture 1646, its second column.
constexpr LONG kShift2Icons[5][4] = {
    {893, 1003, 891, 892}, {875, 1001, 897, 898}, {896, 1004, 894, 895},
    {890, 1002, 888, 889}, {887, 1005, 885, 886},
};

// Callback for pg_ShowValueIcon: gathers the position, the option count and the side, then leaves
// the choice to shift2_IconId. If either item cannot be read it answers 0, and the picture is
// cleared instead of keeping an icon that no longer fits.
int shift2Icon(MessageContext* context, WORD, LONG controlId, LONG* iconId)
{
    LONG position = 0, side = 0;
    if (!ddm_ReadItemNumber(kItemShift2Position, context->devmode, context->printerData, &position) ||
        !ddm_ReadItemNumber(kItemSide, context->devmode, context->printerData, &side))
        return 0;
    *iconId = shift2_IconId(controlId, position, pg_ItemOptionCount(context, kItemShift2Position), side);
    return *iconId != 0 ? 1 : 0;
}

}  // namespace

// The row count is taken from the array, so a new row needs no second edit here. The same holds
// for the two sets below.
extern const ControlSet pg_ShiftControls{kShiftRows, static_cast<LONG>(std::size(kShiftRows)), 0, nullptr, nullptr,
                                         0};
extern const ControlSet pg_Shift2Controls{kShift2Rows, static_cast<LONG>(std::size(kShift2Rows)), 0, nullptr, nullptr,
                                          0};
extern const ControlSet pg_OptionPageControls{kOptionRows, static_cast<LONG>(std::size(kOptionRows)), 0, nullptr,
                                              nullptr, 0};

INT_PTR shift_PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The mirrored style is set before the engine sees WM_INITDIALOG, so its set-up of the page
    // already runs on the right-to-left layout. The other extended style bits are read first and
    // kept.
    if (message == WM_INITDIALOG && util_IsRtlUiLanguage())
        SetWindowLongW(window, GWL_EXSTYLE, GetWindowLongW(window, GWL_EXSTYLE) | WS_EX_LAYOUTRTL);
    return ui_PageProcedure(window, message, wParam, lParam, 14, kUiProcNestedPage);
}

LONG_PTR shift_SideIconHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlRecord* record, const void* args)
{
    // The picture handler runs first and its answer is returned in each case; the visibility is
    // settled afterwards. If item 267 cannot be read, the control stays as it was.
    const LONG_PTR answer = bmp_PictureControlHandler(context, message, wParam, lParam, record, args);
    LONG position = 0;
    if (context != nullptr && record != nullptr && ctl_IsShowMessage(message, lParam) &&
        ddm_ReadItemNumber(kItemShiftPosition, context->devmode, context->printerData, &position))
        pg_ShowControls(context->window, {record->controlId}, position != 0);
    return answer;
}

LONG_PTR shift2_ShowModeControls(MessageContext* context, UINT message, WPARAM, LPARAM lParam, const ControlRecord*,
                                 const void*)
{
    if (context == nullptr)
        return 0;
    const bool activation = ctl_NotifyCode(message, lParam) == PSN_SETACTIVE;
    // Other refreshes are ignored, so a change to an unrelated item does not touch these controls.
    if (!activation && !(message == kUiMsgRefresh && ui_IsItemChanged(context, kItemShiftMode)))
        return 0;
    LONG mode = 0;
    // The six controls are switched as one group. A failed read leaves them in their present state
    // and does not hide them.
    if (ddm_ReadItemNumber(kItemShiftMode, context->devmode, context->printerData, &mode))
        pg_ShowControls(context->window, {2781, 2782, 2785, 2784, 2771, 2772}, mode == kModeWithControls);
    return 0;
}

LONG_PTR shift2_IconHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const ControlRecord* record, const void*)
{
    return pg_ShowValueIcon(context, message, wParam, lParam, record, shift2Icon);
}

// Looks up the icon by position (row) and by side (column). For example, position 1 selects the
// row 875, 1001, 897, 898. With side 2, picture 1645 gets 1001 and picture 1646 gets 897; with
// side 1 they get 875 and 898. Side 3 takes the second column for both, and any other side takes
// the first.
LONG shift2_IconId(LONG controlId, LONG position, LONG optionCount, LONG side)
{
    // The table has five rows, so the count is capped at 5 to keep the index inside it. With three
    // options, positions 0 to 2 find an icon and position 3 gives 0; with no options every
    // position gives 0.
    const LONG keys = optionCount < 5 ? optionCount : 5;
    if (position < 0 || position >= keys)
        return 0;
    if (controlId == 1645)
        return kShift2Icons[position][side == 2 || side == 3 ? 1 : 0];
    if (controlId == 1646)
        return kShift2Icons[position][side == 1 || side == 3 ? 3 : 2];
    return 0;
}
