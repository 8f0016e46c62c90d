/*
 * Holds the control tables of four dialogs as constant data, without any function of its own. A
 * row ties a control id to its bound item, a kind number, an optional handler and a parameter
 * block, and a ControlSet passes the table on together with its length. Controls that belong
 * together are joined by the item they share, such as a combo box and the picture beside it. The
 * parameter block is stored as an untyped pointer, so the compiler does not notice when it does
 * not suit the row's kind.
 */
#include "dlg_TableDialogs.h"

#include <iterator>

#include "ctl_Button.h"
#include "ctl_List.h"
#include "bmp_Control.h"
#include "ctl_Numeric.h"
#include "ctl_OptionIcon.h"
#include "ctl_Simple.h"
#include "pg_Page1.h"
#include "pg_Pages.h"
#include "pic_Layout.h"
#include "pic_ValuePicture.h"

namespace {

// Used in two tables, by control 3464 of dialog 40 and by control 2711 of dialog 10, so both
// dialogs edit the same setting.
constexpr BoundItem kItem388[] = {{388, 3}};
constexpr BoundItem kItem438[] = {{438, 3}};
constexpr BoundItem kItem1352[] = {{1352, 3}};
constexpr BoundItem kItem453[] = {{453, 3}};

// One parameter block serves the list rows of all four tables; a change here reaches every one of
// them.
constexpr ListParams kOptions{1, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr};
// The first member is the function that supplies the picture. The row using it is bound to item
// 438, as is combo 3462, so the picture goes with that choice.
constexpr PictureArgs kPicture3465{pic_ValuePicture3465, 0, nullptr, 0, 1, kPicBackgroundCapturedOrFace, 0};
constexpr IconParams kIcon{1, 0, 0};
constexpr ButtonAction kOk{kButtonOk, nullptr};
constexpr ButtonAction kCancel{kButtonCancel, nullptr};

// The templates close with OK and Cancel; the tables give them the close actions.
constexpr ControlRecord kRows40[] = {
    {3464, 1, kItem388, 1, nullptr, &kOptions, kUiNone, 9008, nullptr},
    {3462, 1, kItem438, 1, nullptr, &kOptions, 3461, 9083, nullptr},
    {3465, 1, kItem438, 14, nullptr, &kPicture3465, kUiNone, kUiNone, nullptr},
    {3499, 1, kItem1352, 13, nullptr, &kIcon, kUiNone, kUiNone, nullptr},
    {1092, 0, nullptr, 6, nullptr, &kOk, kUiNone, kUiNone, nullptr},
    {1091, 0, nullptr, 6, nullptr, &kCancel, kUiNone, kUiNone, nullptr},
};

// Has a single setting, item 453, besides the two closing buttons.
constexpr ControlRecord kRows41[] = {
    {3492, 1, kItem453, 1, nullptr, &kOptions, 3491, 9141, nullptr},
    {1092, 0, nullptr, 6, nullptr, &kOk, kUiNone, kUiNone, nullptr},
    {1091, 0, nullptr, 6, nullptr, &kCancel, kUiNone, kUiNone, nullptr},
};

// Bound twice in dialog 10, to control 1211 of kind 7 and to control 1619 of kind 11. Both rows
// have to name the same item to stay in step.
constexpr BoundItem kItem1313[] = {{1313, 3}};
constexpr BoundItem kItem441[] = {{441, 3}};
constexpr BoundItem kItem389[] = {{389, 3}};
// Takes the plain face background, unlike the value pictures in this program part, which ask for
// the captured one first.
constexpr PictureArgs kLayoutPreview{pic_LayoutPreviewBuilder, 0, nullptr, 0, 1, kPicBackgroundFace, 0};
constexpr StaticTextParams kStateOnly{3, 0};

// The preview in row 1212 is bound to no item and has a handler of its own instead, since it does
// not stand for one setting.
constexpr ControlRecord kRows10[] = {
    {1211, 1, kItem1313, 7, nullptr, nullptr, 1211, 9084, nullptr},
    {1213, 1, kItem441, 1, nullptr, &kOptions, 1214, 9085, nullptr},
    {1210, 1, kItem389, 1, nullptr, &kOptions, 1209, 9086, nullptr},
    {1212, 0, nullptr, 14, pic_LayoutPreviewHandler, &kLayoutPreview, kUiNone, kUiNone, nullptr},
    {2711, 1, kItem388, 1, nullptr, &kOptions, 2710, 9087, nullptr},
    {1619, 1, kItem1313, 11, nullptr, nullptr, kUiNone, kUiNone, nullptr},
    {3838, 0, nullptr, 10, nullptr, &kStateOnly, kUiNone, kUiNone, nullptr},
    {1092, 0, nullptr, 6, nullptr, &kOk, kUiNone, kUiNone, nullptr},
    {1091, 0, nullptr, 6, nullptr, &kCancel, kUiNone, kUiNone, nullptr},
};

// Dialog 54 carries page 1's finishing controls (first variant) and the output bin with its faces.
constexpr BoundItem kStaple[] = {{320, 3}};
constexpr BoundItem kCollate[] = {{18, 3}};
constexpr BoundItem kPunch[] = {{341, 3}};
constexpr BoundItem kItem445[] = {{445, 3}};
// The same number stands in kOpen20 below; the button's row and the dialog it opens have to name
// the same pseudo item.
constexpr BoundItem kFinishing[] = {{0x9004, 3}};
constexpr BoundItem kItem448[] = {{448, 3}};
constexpr BoundItem kItem449[] = {{449, 3}};
constexpr BoundItem kItem450[] = {{450, 3}};
constexpr PictureArgs kStaplePicture{pic_ValuePicture3850, 0, nullptr, 0, 1, kPicBackgroundCapturedOrFace, 0};
constexpr PictureArgs kPunchPicture{pic_ValuePicture3851, 0, nullptr, 0, 1, kPicBackgroundCapturedOrFace, 0};
constexpr PictureArgs kBinPicture{pic_ValuePicture3772, 0, nullptr, 0, 1, kPicBackgroundCapturedOrFace, 0};
// The ids are in group order, not in numerical order: 1769 is the middle one. Sorting them would
// change the order of the group.
constexpr LONG kFinishingRadioIds[] = {1763, 1769, 1764};
// The count is written by hand and must equal the length of the id array, three here and two for
// the groups below.
constexpr RadioGroupParams kFinishingRadio{3, kFinishingRadioIds};
constexpr LONG kFaceRadioIds[] = {1765, 1766};
constexpr RadioGroupParams kFaceRadio{2, kFaceRadioIds};
constexpr LONG kSideRadioIds[] = {1767, 1768};
constexpr RadioGroupParams kSideRadio{2, kSideRadioIds};
constexpr SubDialogSpec kOpen20{&pg_Info20, 1, 0x9004, kUiNone, 0};
constexpr ButtonAction kOpenFinishing{kButtonSubDialog, &kOpen20};

// Every radio button has a row of its own, and the rows of one group repeat the same item and
// parameter block. A button added to a group therefore needs a row here, an entry in the id array
// and a higher count. The staple, punch and bin pictures repeat the item of their combo box in the
// same way.
constexpr ControlRecord kRows54[] = {
    {1018, 1, kStaple, 1, nullptr, &kOptions, 2830, 9204, nullptr},
    {3850, 1, kStaple, 14, nullptr, &kStaplePicture, kUiNone, kUiNone, nullptr},
    {1031, 1, kCollate, 7, nullptr, nullptr, 1031, 9103, nullptr},
    {1019, 1, kPunch, 1, nullptr, &kOptions, 2831, 9105, nullptr},
    {3851, 1, kPunch, 14, nullptr, &kPunchPicture, kUiNone, kUiNone, nullptr},
    {1763, 1, kItem445, 5, nullptr, &kFinishingRadio, kUiNone, kUiNone, nullptr},
    {1769, 1, kItem445, 5, nullptr, &kFinishingRadio, kUiNone, kUiNone, nullptr},
    {1764, 1, kItem445, 5, nullptr, &kFinishingRadio, kUiNone, kUiNone, nullptr},
    {1003, 1, kFinishing, 6, page1_FinishingButtonHandler, &kOpenFinishing, 1003, 9106, nullptr},
    {1020, 1, kItem448, 1, nullptr, &kOptions, 1189, 9045, nullptr},
    {3772, 1, kItem448, 14, nullptr, &kBinPicture, kUiNone, kUiNone, nullptr},
    {1765, 1, kItem449, 5, nullptr, &kFaceRadio, kUiNone, kUiNone, nullptr},
    {1766, 1, kItem449, 5, nullptr, &kFaceRadio, kUiNone, kUiNone, nullptr},
    {1767, 1, kItem450, 5, nullptr, &kSideRadio, kUiNone, kUiNone, nullptr},
    {1768, 1, kItem450, 5, nullptr, &kSideRadio, kUiNone, kUiNone, nullptr},
    {1092, 0, nullptr, 6, nullptr, &kOk, kUiNone, kUiNone, nullptr},
    {1091, 0, nullptr, 6, nullptr, &kCancel, kUiNone, kUiNone, nullptr},
};

}  // namespace

// A const object at namespace scope is private to its source file by default. The extern
// declarations in the included header are what make these four visible elsewhere.
const ControlSet dlg_Controls10{kRows10, static_cast<LONG>(std::size(kRows10)), 0, nullptr, nullptr, 0};
const ControlSet dlg_Controls54{kRows54, static_cast<LONG>(std::size(kRows54)), 0, nullptr, nullptr, 0};
const ControlSet dlg_Controls40{kRows40, static_cast<LONG>(std::size(kRows40)), 0, nullptr, nullptr, 0};
const ControlSet dlg_Controls41{kRows41, static_cast<LONG>(std::size(kRows41)), 0, nullptr, nullptr, 0};
