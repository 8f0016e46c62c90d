/*
 * Describes the layout dialog as a table of control records and adds the few behaviours the shared
 * handlers do not cover. Each row ties a control to its bound items, a kind number, an optional
 * handler and the parameters for it. The handlers written here read the settings afresh from the
 * message's context and keep no state between messages. Where they extend a shared handler, they
 * prepare the text or the active item first and then pass the message on.
 */
#include "layout_Dialog.h"

#include <iterator>

#include "Memory.h"
#include "PropertySheet.h"
#include "Window.h"
#include "bmp_Control.h"
#include "ctl_Button.h"
#include "ctl_Edit.h"
#include "ctl_List.h"
#include "ctl_Numeric.h"
#include "ctl_Simple.h"
#include "ddm_OptionList.h"
#include "ddm_Value.h"
#include "pg_Row.h"
#include "pg_Show.h"
#include "pic_Layout.h"
#include "ui_ControlState.h"
#include "ui_MessageContext.h"
#include "ui_Services.h"
#include "ui_Text.h"
#include "ui_UiContext.h"
#include "util_Module.h"

namespace {

constexpr WORD kItemLayoutType = 321;
constexpr WORD kItemSheetCount = 4364;
constexpr LONG kTypeWithOptions = 2;
constexpr UINT kStringSheetCount = 1814;
// These two are positions in kSubsetBoth, not item ids, so they must change together with the
// order of that array.
constexpr LONG kSubsetIndex1328 = 0;
constexpr LONG kSubsetIndex465 = 1;

LONG bindingImage(LONG, const DdmOptionEntry* option, BYTE*, BYTE*)
{
    // Only the low 32 bits of the option's value count: 0x100000102 is cut to 0x102, which is 258
    // and gives image 2425. A null option has no image.
    return option != nullptr ? layout_BindingImageId(static_cast<LONG>(option->value.whole & 0xFFFFFFFFu)) : 0;
}

constexpr BoundItem kBinding[] = {{296, 3}};
constexpr BoundItem kBindingSwitch[] = {{1285, 3}};
constexpr BoundItem kLayoutType[] = {{kItemLayoutType, 3}};
constexpr BoundItem kLayout322[] = {{322, 3}};
constexpr BoundItem kLayout446[] = {{446, 3}};
constexpr BoundItem kSubset1328[] = {{1328, 3}};
constexpr BoundItem kSubset465[] = {{465, 3}};
constexpr BoundItem kSubsetBoth[] = {{1328, 3}, {465, 3}};
constexpr BoundItem kGutter[] = {{323, 3}};
constexpr BoundItem kSwitch1291[] = {{1291, 3}};
constexpr BoundItem kWidth[] = {{324, 3}};
constexpr BoundItem kSwitch1292[] = {{1292, 3}};
constexpr BoundItem kUnitPseudo[] = {{0x901A, 3}};
constexpr BoundItem kSide[] = {{437, 3}};
constexpr BoundItem kOrder[] = {{294, 3}};
constexpr BoundItem kItem1330[] = {{1330, 3}};
constexpr BoundItem kItem465[] = {{465, 3}};

// Button i of a group stands for option i of its item: the layout type (normal, poster, booklet),
// the booklet's binding side and its subsets.
constexpr LONG kTypeIds[] = {1513, 1514, 1515};
// The count must equal the length of the id array, and the order of the ids matters: 1515 at index
// 2 stands for option 2.
constexpr RadioGroupParams kTypeRadio{3, kTypeIds};
constexpr LONG kBindingSideIds[] = {1496, 1497};
constexpr RadioGroupParams kBindingSideRadio{2, kBindingSideIds};
constexpr LONG kSubsetIds[] = {1507, 1517, 1518};
constexpr RadioGroupParams kSubsetRadio{3, kSubsetIds};

constexpr ListParams kOptions{1, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr};
// This combo differs from the plain ones in its icon column, for which bindingImage supplies the
// picture of each option.
constexpr ListParams kBindingOptions{1, 0, 0, 0, kListIconColumn, nullptr, nullptr, nullptr, bindingImage};
constexpr PictureArgs kPreview{pic_LayoutPreviewBuilder, 0, nullptr, 0, 1, kPicBackgroundFace, 0};
// The number formats are objects at namespace scope because the constant edit parameters keep
// their addresses; a local object could not be used there.
NumberFormat gutterFormat{0, 0};
NumberFormat widthFormat{1, 0};
constexpr BYTE kValidateAlways = kEditValidateOnLeave | kEditValidateOnFocus | kEditValidateOnSweep;
constexpr EditParams kGutterEdit{kEditNumeric, 4, nullptr, &gutterFormat, kValidateAlways, nullptr};
// Edit rows pass an array of pointers to parameters, while the list, spin and radio rows pass the
// parameters themselves. Handlers receive the argument as an untyped pointer, so the compiler
// cannot report a mix-up of the two forms.
constexpr const EditParams* kGutterArgs[1] = {&kGutterEdit};
constexpr EditParams kWidthEdit{kEditNumeric | kEditFixedPoint | kEditSheetUnit, 8, nullptr, &widthFormat,
                                kValidateAlways, nullptr};
constexpr const EditParams* kWidthArgs[1] = {&kWidthEdit};
constexpr SpinParams kSpin{0};
constexpr StaticTextParams kStateOnly{3, 0};
constexpr LONG kUnitIds[2] = {1752, 1753};
constexpr UnitRadioParams kUnitRadio{2, kUnitIds};
constexpr ButtonAction kOk{kButtonOk, nullptr};
constexpr ButtonAction kCancel{kButtonCancel, nullptr};
// The tip text of an information control lives in its label's text.
constexpr ControlFlags kLabelFollows{4};

// The first row has no control of its own and serves the page as a whole. Several rows may share
// an item so that they work on one value: edit 1501, spin 1502 and text 1503 are all bound to item
// 323. Buttons of one radio group share both the item and the parameter record, which is how a
// button's place in the group is found.
constexpr ControlRecord kRows[] = {
    pg_Row(kUiNone, 0, nullptr, 0, layout_ShowTypeControls, nullptr),
    pg_Row(1476, 1, kBinding, 1, nullptr, &kBindingOptions, 1475, 9126),
    pg_Row(1477, 1, kBindingSwitch, 7, nullptr, nullptr, 1477, 9127),
    pg_Row(1513, 1, kLayoutType, 5, nullptr, &kTypeRadio),
    pg_Row(1514, 1, kLayoutType, 5, nullptr, &kTypeRadio),
    pg_Row(1515, 1, kLayoutType, 5, nullptr, &kTypeRadio),
    pg_Row(1496, 1, kLayout322, 5, nullptr, &kBindingSideRadio),
    pg_Row(1497, 1, kLayout322, 5, nullptr, &kBindingSideRadio),
    pg_Row(1520, 1, kLayout446, 15, nullptr, &kStateOnly),
    pg_Row(1507, 1, kLayout446, 5, nullptr, &kSubsetRadio),
    pg_Row(1517, 1, kLayout446, 5, nullptr, &kSubsetRadio),
    pg_Row(1518, 1, kLayout446, 5, nullptr, &kSubsetRadio),
    pg_Row(2980, 1, kSubset1328, 15, nullptr, &kStateOnly),
    pg_Row(2989, 1, kSubset465, 15, nullptr, &kStateOnly),
    pg_Row(1521, 1, kSubset1328, 7, nullptr, nullptr, 1521, 9128),
    pg_Row(1777, 2, kSubsetBoth, 15, layout_ShowSheetCount, &kStateOnly),
    pg_Row(1765, 2, kSubsetBoth, 15, layout_PickSubsetItem, &kStateOnly),
    pg_Row(1501, 1, kGutter, 4, nullptr, kGutterArgs, 1500, 9129),
    pg_Row(1502, 1, kGutter, 9, nullptr, &kSpin),
    pg_Row(1503, 1, kGutter, 10, nullptr, &kStateOnly),
    pg_Row(1505, 1, kSwitch1291, 7, nullptr, nullptr, 1505, 9130),
    pg_Row(1533, 1, kWidth, 10, ctl_UnitLabelHandler, &kStateOnly),
    pg_Row(1506, 1, kSwitch1292, 7, nullptr, nullptr, 1506, 9131),
    pg_Row(1511, 1, kWidth, 10, ctl_RangeTextHandler, &kStateOnly, kUiNone, 9132),
    pg_Row(1509, 1, kWidth, 4, nullptr, kWidthArgs),
    pg_Row(1510, 1, kWidth, 9, nullptr, &kSpin),
    pg_Row(1534, 0, nullptr, 14, pic_LayoutPreviewHandler, &kPreview),
    pg_Row(1531, 0, nullptr, 0, bmp_PictureControlHandler, nullptr),
    pg_Row(1508, 0, nullptr, 0, bmp_PictureControlHandler, nullptr),
    pg_Row(1751, 1, kUnitPseudo, 15, nullptr, &kStateOnly),
    pg_Row(1752, 1, kUnitPseudo, 15, ctl_UnitRadioHandler, &kUnitRadio, kUiNone, 9207),
    pg_Row(1753, 1, kUnitPseudo, 15, ctl_UnitRadioHandler, &kUnitRadio, kUiNone, 9208),
    pg_Row(2982, 1, kSide, 1, nullptr, &kOptions, 2981, 9133),
    pg_Row(2984, 1, kOrder, 1, nullptr, &kOptions, 2983, 9134),
    pg_Row(2986, 1, kItem1330, 1, nullptr, &kOptions, 2985, 9135),
    pg_Row(3838, 0, nullptr, 10, nullptr, &kStateOnly, kUiNone, kUiNone, &kLabelFollows),
    pg_Row(2987, 1, kItem465, 1, nullptr, &kOptions, 2988, 9274),
    pg_Row(1519, 1, kBinding, 15, nullptr, &kStateOnly),
    pg_Row(1520, 1, kLayout322, 15, nullptr, &kStateOnly),
    pg_Row(1092, 0, nullptr, 6, nullptr, &kOk),
    pg_Row(1091, 0, nullptr, 6, nullptr, &kCancel),
};

}  // namespace

// The row count is taken from the table, so a row can be added or removed without a second change
// here.
extern const ControlSet pg_LayoutControls{kRows, static_cast<LONG>(std::size(kRows)), 0, nullptr, nullptr, 0};

LONG_PTR layout_ShowTypeControls(MessageContext* context, UINT message, WPARAM, LPARAM lParam, const ControlRecord*,
                                 const void*)
{
    if (context == nullptr)
        return 0;
    const bool activation = ctl_NotifyCode(message, lParam) == PSN_SETACTIVE;
    // A refresh for any other item ends here, which spares the five controls from being shown or
    // hidden again without need.
    if (!activation && !(message == kUiMsgRefresh && ui_IsItemChanged(context, kItemLayoutType)))
        return 0;
    LONG type = 0;
    // When the type cannot be read, the controls keep their present visibility instead of being
    // treated as another type.
    if (!ddm_ReadItemNumber(kItemLayoutType, context->devmode, context->printerData, &type))
        return 0;
    pg_ShowControls(context->window, {1498, 1504, 1531, 1508, 1503}, type == kTypeWithOptions);
    return 0;
}

LONG_PTR layout_ShowSheetCount(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlRecord* record, const void* args)
{
    // Null arguments are tested here only for the text; the message itself is still passed on
    // below, where they are tested again.
    if (context != nullptr && record != nullptr && ctl_IsShowMessage(message, lParam)) {
        LONG count = 0;
        LPWSTR text = nullptr;
        // The text needs both numbers, so a failed read leaves the old text in place. A count of 5
        // is shown as 5 and 20.
        if (ddm_ReadItemNumber(kItemSheetCount, context->devmode, context->printerData, &count) &&
            ui_LoadFormattedString(util_GetResourceModule(), &text, 0, kStringSheetCount, count, count * 4)) {
            SetDlgItemTextW(context->window, record->controlId, text);
            // The formatted text belongs to this function. The control has taken its own copy by
            // now, so it can be released.
            GlobalFree(text);
        }
    }
    // Every message goes on, not just show messages, because this control needs the same choice of
    // item and the same state handling as 1765.
    return layout_PickSubsetItem(context, message, wParam, lParam, record, args);
}

LONG_PTR layout_PickSubsetItem(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    if (ctl_IsShowMessage(message, lParam)) {
        const bool use465 = ui_TestFeature(ui_GetSheetContext(context->window), kLayoutFeatureSubset465) != 0;
        // The active item is set before the shared handler runs, since the control's state is to
        // be that of the chosen item. The choice is made anew at each show message, so it also
        // replaces an active item set in between.
        ui_SetControlActiveItem(context->window, record, use465 ? kSubsetIndex465 : kSubsetIndex1328);
    }
    return ctl_StateOnlyHandler(context, message, wParam, lParam, record, args);
}

LONG layout_BindingImageId(LONG value)
{
    // The whole value must match; a near one such as 257 gets no image.
    switch (value) {
    case 258:
        return 2425;
    case 514:
        return 2379;
    case 771:
        return 2380;
    case 1028:
        return 2381;
    default:
        return 0;
    }
}
