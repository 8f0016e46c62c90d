// Page 1's control rows: one list with the variants each row belongs to, from which the three
// tables are picked in list order at compile time.
#include <array>

#include "fav_Combo.h"
#include "bmp_Control.h"
#include "ctl_Button.h"
#include "ctl_EditParams.h"
#include "ctl_List.h"
#include "ctl_Numeric.h"
#include "pg_Page1.h"
#include "pg_PaperCombo.h"
#include "pg_Pages.h"
#include "pg_Row.h"
#include "pic_ModelPicture.h"
#include "pic_OptionPictures.h"
#include "pic_ValuePicture.h"

namespace {

// Each variant owns one bit, so a row can name several at once: V1 | V3 is 5, and a test for V2
// (2) finds no bit in it.
constexpr unsigned V1 = 1, V2 = 2, V3 = 4;
constexpr unsigned kAll = V1 | V2 | V3;

// The arrays from here to the wizard's bind a row to a settings item by number. Two rows given the
// same array show the same item, as the combo 1699 and the picture 3836 do with 334, so a changed
// number moves both together.
constexpr BoundItem kJobType[] = {{334, 3}};
constexpr BoundItem kJobTypeButton[] = {{0x9020, 3}};
constexpr BoundItem kDuplex[] = {{16, 3}};
constexpr BoundItem kColourMode[] = {{270, 3}};
// Item 12 is bound twice, by the edit 1011 and by the spin control 1029; both must keep the same
// item or the arrows and the number would part.
constexpr BoundItem kCopies[] = {{12, 3}};
constexpr BoundItem kStaple[] = {{320, 3}};
constexpr BoundItem kCollate[] = {{18, 3}};
constexpr BoundItem kPunch[] = {{341, 3}};
// One item for three controls: the radio buttons 1763, 1769 and 1764 each bind 445 and share
// kFinishingRadio, which lists the whole group.
constexpr BoundItem kItem445[] = {{445, 3}};
constexpr BoundItem kFinishing[] = {{0x9004, 3}};
constexpr BoundItem kItem444[] = {{444, 3}};
constexpr BoundItem kItem331[] = {{331, 3}};
constexpr BoundItem kItem1349[] = {{1349, 3}};
constexpr BoundItem kDeviceButton[] = {{0x9021, 3}};
constexpr BoundItem kPaper[] = {{8, 3}};
constexpr BoundItem kCustomSize[] = {{0x9028, 3}};
constexpr BoundItem kPaperSource[] = {{265, 3}};
constexpr BoundItem kItem388[] = {{388, 3}};
constexpr BoundItem kItem438[] = {{438, 3}};
constexpr BoundItem kItem1352[] = {{1352, 3}};
constexpr BoundItem kStringList[] = {{0x900A, 3}};
constexpr BoundItem kLayoutOptions[] = {{0x9012, 3}};
constexpr BoundItem kItem453[] = {{453, 3}};
constexpr BoundItem kWizard[] = {{0x9035, 3}};
// Read only so that the favourites see them.
constexpr BoundItem kFavouriteItems[] = {{1326, 0}, {1327, 0}};
// Variant 3 adds item 266 in front. The number of entries is repeated by hand in the last rows of
// kRows, 3 here and 2 for the list above, so both places change together.
constexpr BoundItem kFavouriteItemsV3[] = {{266, 0}, {1326, 0}, {1327, 0}};

// One set of list parameters serves the combos of this page; the favourites combo 1013 is the
// exception and gets none.
constexpr ListParams kOptions{1, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr};

// The edit's parameters take a number format they may adjust.
NumberFormat copiesFormat{0, 0};
// The parameters are constant, but they point to copiesFormat, which is left writable. Its address
// is fixed at compile time, so the edit's parameters can still be constexpr while the format
// itself changes at run time.
constexpr EditParams kCopiesEdit{kEditNumeric, 3, nullptr, &copiesFormat,
                                 kEditValidateOnLeave | kEditValidateOnFocus | kEditValidateOnSweep, nullptr};
// page1_CopiesHandler's row gets an array of pointers to edit parameters, not the parameters
// themselves, hence this list of one.
constexpr const EditParams* kCopiesArgs[1] = {&kCopiesEdit};
constexpr SpinParams kSpin{0};
// The ids are not in ascending order, so the group has to be listed and cannot be taken as a range
// from first to last. The 3 in kFinishingRadio is this list's length and must follow it.
constexpr LONG kFinishingRadioIds[] = {1763, 1769, 1764};
constexpr RadioGroupParams kFinishingRadio{3, kFinishingRadioIds};

// Has neither a builder function, a picture number nor a window procedure. It serves control 6022,
// which the wizard button's row 6021 also names.
constexpr PictureArgs kPlainPicture{nullptr, 0, nullptr, 0, 1, kPicBackgroundCapturedOrFace, 0};
// Takes a fixed number, 5820, where most of the other pictures name a function, because row 3837
// is bound to no item whose value could choose a picture.
constexpr PictureArgs kFavouritesPicture{nullptr, 5820, nullptr, 0, 1, kPicBackgroundCapturedOrFace, 0};
constexpr PictureArgs kColourPicture{pic_ValuePictureColourMode, 0, nullptr, 0, 1, kPicBackgroundCapturedOrFace, 0};
constexpr PictureArgs kJobTypePicture{pic_ValuePicture3836, 0, nullptr, 0, 1, kPicBackgroundCapturedOrFace, 0};
constexpr PictureArgs kDuplexPicture{pic_ValuePicture3838, 0, nullptr, 0, 1, kPicBackgroundCapturedOrFace, 0};
constexpr PictureArgs kStaplePicture{pic_ValuePicture3850, 0, nullptr, 0, 1, kPicBackgroundCapturedOrFace, 0};
constexpr PictureArgs kPunchPicture{pic_ValuePicture3851, 0, nullptr, 0, 1, kPicBackgroundCapturedOrFace, 0};
constexpr PictureArgs kPicture3465{pic_ValuePicture3465, 0, nullptr, 0, 1, kPicBackgroundCapturedOrFace, 0};
constexpr PictureArgs kPicture3499{pic_ValuePicture3499, 0, nullptr, 0, 1, kPicBackgroundCapturedOrFace, 0};
// Differs from the other pictures in two fields: the fifth is 0 instead of 1, and the background
// is the plain face colour, not a captured one.
constexpr PictureArgs kModelPicture{pic_ModelPicture, 0, nullptr, 0, 0, kPicBackgroundFace, 0};
// This picture and kLinkPicture bring their own window procedure, so a press on either control
// reaches page1_MonitorPictureProc.
constexpr PictureArgs kSettingsPicture{pic_OptionPictures, 0, page1_MonitorPictureProc, 0, 1,
                                       kPicBackgroundCapturedOrFace, 0};
constexpr PictureArgs kLinkPicture{nullptr, 0, page1_MonitorPictureProc, 0, 1, kPicBackgroundCapturedOrFace, 0};

// Where the second field is 1, the third names an item, and it is the one the opening button's row
// is bound to: kOpen10 names 0x9012, as row 1001 does through kLayoutOptions. Specs with 0 and 0
// name no item.
constexpr SubDialogSpec kOpen10{&pg_Info10, 1, 0x9012, kUiNone, 0};
constexpr SubDialogSpec kOpen20{&pg_Info20, 1, 0x9004, kUiNone, 0};
constexpr SubDialogSpec kOpen21{&pg_Info21, 0, 0, kUiNone, 0};
constexpr SubDialogSpec kOpen22{&pg_Info22, 1, 0x9020, kUiNone, 0};
constexpr SubDialogSpec kOpen35{&pg_Info35, 0, 0, kUiNone, 0};
constexpr SubDialogSpec kOpen36{&pg_Info36, 0, 0, kUiNone, 0};
constexpr SubDialogSpec kOpen37{&pg_Info37, 1, 0x900A, kUiNone, 0};
// kOpen37 and kOpen48 name item 0x900A and kOpen21 names none, though all three are reached from
// the one button 1004 through kStringListActions.
constexpr SubDialogSpec kOpen42{&pg_Info42, 1, 0x9020, kUiNone, 0};
// Together with kOpen22 these are the dialogs button 3833 can open, so all four name its item
// 0x9020.
constexpr SubDialogSpec kOpen43{&pg_Info43, 1, 0x9020, kUiNone, 0};
constexpr SubDialogSpec kOpen44{&pg_Info44, 1, 0x9020, kUiNone, 0};
constexpr SubDialogSpec kOpen48{&pg_Info48, 1, 0x900A, kUiNone, 0};
constexpr SubDialogSpec kOpen53{&pg_Info53, 0, 0, kUiNone, 0};
constexpr SubDialogSpec kOpen54{&pg_Info54, 0, 0, kUiNone, 0};
constexpr SubDialogSpec kOpen55{&pg_Info55, 0, 0, kUiNone, 0};
// The wizard opens on its first step, captioned by the name of its button's item.
constexpr SubDialogSpec kOpenWizard{pg_WizardInfos, 3, kUiNone, kUiNone, 0x9035};

// By the job type (DDM 334): 0 nothing, 1 to 4 their dialogs.
constexpr ButtonAction kJobTypeActions[5] = {
    {kButtonNothing, nullptr},
    {kButtonSubDialog, &kOpen22},
    {kButtonSubDialog, &kOpen42},
    {kButtonSubDialog, &kOpen44},
    {kButtonSubDialog, &kOpen43},
};
// By the feature tri-state: 0, 1, 2.
constexpr ButtonAction kStringListActions[3] = {
    {kButtonSubDialog, &kOpen21},
    {kButtonSubDialog, &kOpen37},
    {kButtonSubDialog, &kOpen48},
};
// Buttons with a single target get one action as their argument, while 3833 and 1004 get an array
// from which their handlers choose.
constexpr ButtonAction kOpenLayoutOptions{kButtonSubDialog, &kOpen10};
constexpr ButtonAction kOpenFinishing{kButtonSubDialog, &kOpen20};
constexpr ButtonAction kOpenFavouriteAdd{kButtonSubDialog, &kOpen35};
constexpr ButtonAction kOpenFavouriteEdit{kButtonSubDialog, &kOpen36};
constexpr ButtonAction kOpenPaperOutput{kButtonSubDialog, &kOpen53};
constexpr ButtonAction kOpenFinishingSheet{kButtonSubDialog, &kOpen54};
constexpr ButtonAction kOpenCustomSize{kButtonSubDialog, &kOpen55};
// The wizard is the one action here that opens a sheet of several pages and not a single dialog.
constexpr ButtonAction kOpenWizardSteps{kButtonSubSheet, &kOpenWizard};

// Each variant keeps the order of this list, so moving a line moves the row in each variant that
// has it. The number after the item list goes with the kind of control: 1 with list options, 6
// with button actions, 14 with picture arguments. Control 1013 comes twice in each variant: early
// as the favourites combo, and at the end, with kind 0 and no handler, only to bind further items.
constexpr PgVariantRow kRows[] = {
    {kAll, pg_Row(kUiNone, 0, nullptr, 0, page_NoOpHandler, nullptr)},
    {kAll, pg_Row(1699, 1, kJobType, 1, nullptr, &kOptions, 1698, 9123)},
    {kAll, pg_Row(3836, 1, kJobType, 14, nullptr, &kJobTypePicture)},
    {kAll, pg_Row(3833, 1, kJobTypeButton, 6, page1_JobTypeButtonHandler, kJobTypeActions, 3833, 9109)},
    {V1 | V2, pg_Row(3855, 0, nullptr, 6, page1_MarkingButtonHandler, &kOpenPaperOutput)},
    {kAll, pg_Row(3854, 0, nullptr, 0, page1_SummaryBoxHandler, nullptr)},
    {kAll, pg_Row(1013, 0, nullptr, 1, fav_ComboHandler, nullptr)},
    {kAll, pg_Row(3837, 0, nullptr, 14, nullptr, &kFavouritesPicture)},
    {kAll, pg_Row(1355, 0, nullptr, 6, fav_AddButtonHandler, &kOpenFavouriteAdd)},
    {kAll, pg_Row(1356, 0, nullptr, 6, fav_EditButtonHandler, &kOpenFavouriteEdit)},
    {kAll, pg_Row(1012, 1, kDuplex, 1, nullptr, &kOptions, 1179, 9118)},
    {kAll, pg_Row(3838, 1, kDuplex, 14, nullptr, &kDuplexPicture)},
    {kAll, pg_Row(1615, 1, kColourMode, 1, nullptr, &kOptions, 1616, 9121)},
    {kAll, pg_Row(3849, 1, kColourMode, 14, nullptr, &kColourPicture)},
    {kAll, pg_Row(1011, 1, kCopies, 4, page1_CopiesHandler, kCopiesArgs, 1327)},
    {kAll, pg_Row(1029, 1, kCopies, 9, nullptr, &kSpin)},
    {V1, pg_Row(1018, 1, kStaple, 1, nullptr, &kOptions, 2830, 9204)},
    {V1, pg_Row(3850, 1, kStaple, 14, nullptr, &kStaplePicture)},
    {V1 | V3, pg_Row(1031, 1, kCollate, 7, nullptr, nullptr, 1031, 9103)},
    {V1, pg_Row(1019, 1, kPunch, 1, nullptr, &kOptions, 2831, 9105)},
    {V1, pg_Row(3851, 1, kPunch, 14, nullptr, &kPunchPicture)},
    {V1, pg_Row(1763, 1, kItem445, 5, nullptr, &kFinishingRadio)},
    {V1, pg_Row(1769, 1, kItem445, 5, nullptr, &kFinishingRadio)},
    {V1, pg_Row(1764, 1, kItem445, 5, nullptr, &kFinishingRadio)},
    {V1, pg_Row(1003, 1, kFinishing, 6, page1_FinishingButtonHandler, &kOpenFinishing, 1003, 9106)},
    {V2, pg_Row(3858, 0, nullptr, 0, page1_FinishingBoxHandler, nullptr)},
    {V2, pg_Row(3859, 0, nullptr, 6, page1_MarkingButtonHandler, &kOpenFinishingSheet)},
    {kAll, pg_Row(1214, 1, kItem444, 1, nullptr, &kOptions, 1191, 9101)},
    {kAll, pg_Row(1015, 1, kItem331, 1, nullptr, &kOptions, 1181, 9102)},
    {V3, pg_Row(1032, 1, kItem1349, 7, nullptr, nullptr, 1032, 9212)},
    {kAll, pg_Row(3831, 1, kDeviceButton, 6, page1_DeviceButtonHandler, nullptr)},
    {kAll, pg_Row(3852, 0, nullptr, 14, page1_ModelPictureHandler, &kModelPicture)},
    {kAll, pg_Row(1187, 0, nullptr, 14, nullptr, &kSettingsPicture)},
    {kAll, pg_Row(3856, 0, nullptr, 14, page1_LinkIndicatorHandler, &kLinkPicture)},
    {V3, pg_Row(1006, 1, kPaper, 1, pg_PaperComboHandler, &kOptions, 1174, 9113)},
    {V3, pg_Row(1816, 1, kCustomSize, 6, nullptr, &kOpenCustomSize)},
    {V3, pg_Row(1016, 1, kPaperSource, 1, page1_PaperSourceHandler, &kOptions, 1182, 9096)},
    {V3, pg_Row(3464, 1, kItem388, 1, page1_LabelledComboHandler, &kOptions, kUiNone, 9008)},
    {V3, pg_Row(3462, 1, kItem438, 1, nullptr, &kOptions, 3461, 9083)},
    {V3, pg_Row(3465, 1, kItem438, 14, nullptr, &kPicture3465)},
    {V3, pg_Row(3982, 1, kItem1352, 1, nullptr, &kOptions, 3980, 9315)},
    {V3, pg_Row(3499, 1, kItem1352, 14, nullptr, &kPicture3499)},
    {V3, pg_Row(1004, 1, kStringList, 6, page1_StringListButtonHandler, kStringListActions, 1004, 9099)},
    {V3, pg_Row(1001, 1, kLayoutOptions, 6, page1_MarkingButtonHandler, &kOpenLayoutOptions, 1001, 9100)},
    {V3, pg_Row(3492, 1, kItem453, 1, page1_LabelledComboHandler, &kOptions, kUiNone, 9141)},
    {V3, pg_Row(6021, 1, kWizard, 6, nullptr, &kOpenWizardSteps, 6022)},
    {V3, pg_Row(6022, 0, nullptr, 14, nullptr, &kPlainPicture)},
    {V1 | V2, pg_Row(1013, 2, kFavouriteItems, 0, nullptr, nullptr)},
    {V3, pg_Row(1013, 3, kFavouriteItemsV3, 0, nullptr, nullptr)},
};

// Stops the build when a row is added or its variants change without the counts. 21 rows belong to
// all variants; variant 2 adds 3855, 3858, 3859 and its last 1013 row, which gives 25. Variant 1
// adds 11 and variant 3 adds 16.
static_assert(pg_VariantRowCount(kRows, V1) == 32 && pg_VariantRowCount(kRows, V2) == 25 &&
              pg_VariantRowCount(kRows, V3) == 37);
// The tables are built at compile time and live as long as the program, so the control sets below
// can hold plain pointers into them.
constexpr auto kTable1 = pg_VariantRows<32>(kRows, V1);
constexpr auto kTable2 = pg_VariantRows<25>(kRows, V2);
constexpr auto kTable3 = pg_VariantRows<37>(kRows, V3);

}  // namespace

// A constexpr variable is const and would by itself be private to this file; extern keeps it
// reachable under the header's declaration. The row count is written out again, so a new row
// changes it here, in the template argument and in the assertion above.
extern constexpr ControlSet pg_Page1Controls{kTable1.data(), 32, kUiTopPageHelp, nullptr, nullptr, 0};
extern constexpr ControlSet pg_Page1Variant2Controls{kTable2.data(), 25, kUiTopPageHelp, nullptr, nullptr, 0};
extern constexpr ControlSet pg_Page1Variant3Controls{kTable3.data(), 37, kUiTopPageHelp, nullptr, nullptr, 0};
