// Page 6's control rows, help map and the controls a read-only sheet still shows.
#include "bmp_Control.h"
#include "ctl_Button.h"
#include "ctl_CharClasses.h"
#include "ctl_EditParams.h"
#include "ctl_List.h"
#include "pg_Page6.h"
#include "ui_InfoList.h"

namespace {

// The ids are not in rising order, so nothing may search them as if sorted. Rows 1046 and 3742
// share this array, which gives an item the same place in both.
constexpr BoundItem kOptionItems[] = {
    {4355, 3}, {4097, 3}, {4362, 3}, {4098, 3}, {4359, 3}, {4099, 3}, {4100, 3}, {4101, 3}, {4102, 3},
    {4103, 3}, {4105, 3}, {4106, 3}, {4107, 3}, {4108, 3}, {4109, 3}, {4110, 3}, {4111, 3}, {4112, 3},
    {4113, 3}, {4114, 3}, {4115, 3}, {4116, 3}, {4117, 3}, {4118, 3}, {4119, 3}, {4120, 3}, {4363, 3},
    {4121, 3}, {4122, 3}, {4364, 3}, {4356, 3}, {4358, 3}, {4123, 3}, {4124, 3}, {4125, 3}, {4126, 3},
    {4127, 3}, {4128, 3}, {4360, 3}, {4361, 3}, {4353, 3}, {4354, 3}, {4357, 3}, {4365, 3},
};
// Rows 1046 and 3742 repeat the 44 by hand; an added or removed item stops the build here as a
// reminder to change them too.
static_assert(sizeof kOptionItems / sizeof kOptionItems[0] == 44);

constexpr BoundItem kTray[] = {{8208, 3}};
// Two runs of fifteen, 6145 to 6159 and 6220 to 6234. The orientation and media arrays below keep
// the same order, so one position means the same place in all three.
constexpr BoundItem kPaperItems[] = {
    {6145, 3}, {6146, 3}, {6147, 3}, {6148, 3}, {6149, 3}, {6150, 3}, {6151, 3}, {6152, 3}, {6153, 3}, {6154, 3},
    {6155, 3}, {6156, 3}, {6157, 3}, {6158, 3}, {6159, 3}, {6220, 3}, {6221, 3}, {6222, 3}, {6223, 3}, {6224, 3},
    {6225, 3}, {6226, 3}, {6227, 3}, {6228, 3}, {6229, 3}, {6230, 3}, {6231, 3}, {6232, 3}, {6233, 3}, {6234, 3},
};
// Each id is the paper id at the same position plus 15: 6145 gives 6160, 6220 gives 6235.
constexpr BoundItem kOrientationItems[] = {
    {6160, 3}, {6161, 3}, {6162, 3}, {6163, 3}, {6164, 3}, {6165, 3}, {6166, 3}, {6167, 3}, {6168, 3}, {6169, 3},
    {6170, 3}, {6171, 3}, {6172, 3}, {6173, 3}, {6174, 3}, {6235, 3}, {6236, 3}, {6237, 3}, {6238, 3}, {6239, 3},
    {6240, 3}, {6241, 3}, {6242, 3}, {6243, 3}, {6244, 3}, {6245, 3}, {6246, 3}, {6247, 3}, {6248, 3}, {6249, 3},
};
// Each id is the paper id at the same position plus 30: 6145 gives 6175, 6220 gives 6250.
constexpr BoundItem kMediaItems[] = {
    {6175, 3}, {6176, 3}, {6177, 3}, {6178, 3}, {6179, 3}, {6180, 3}, {6181, 3}, {6182, 3}, {6183, 3}, {6184, 3},
    {6185, 3}, {6186, 3}, {6187, 3}, {6188, 3}, {6189, 3}, {6250, 3}, {6251, 3}, {6252, 3}, {6253, 3}, {6254, 3},
    {6255, 3}, {6256, 3}, {6257, 3}, {6258, 3}, {6259, 3}, {6260, 3}, {6261, 3}, {6262, 3}, {6263, 3}, {6264, 3},
};
// 0x9039 must stay bound although it carries no name: page6_CustomMediaNameHandler makes it active
// when the medium has no linked item.
constexpr BoundItem kMediaNames[] = {{0x9039, 3}, {6401, 3}, {6402, 3}, {6403, 3}, {6404, 3}, {6405, 3}};
// Shared by button 1749 and frame 1738, which the button's handler also hides together.
constexpr BoundItem kQuery[] = {{0x901F, 3}};
constexpr BoundItem kAddress[] = {{8213, 3}};
constexpr BoundItem kLink[] = {{5199, 3}};
constexpr BoundItem kPageItem[] = {{8210, 3}};
constexpr BoundItem kItem4129[] = {{4129, 3}};
// Not a plain run: 4613 stands after 4619, and 4620 is left out.
constexpr BoundItem kPlacements[] = {
    {4609, 3}, {4610, 3}, {4611, 3}, {4612, 3}, {4614, 3}, {4615, 3}, {4616, 3},
    {4617, 3}, {4618, 3}, {4619, 3}, {4613, 3}, {4621, 3}, {4622, 3},
};

// The only one of the three parameter sets with name and value columns and a double-click action.
constexpr ListParams kOptionList{2, kListColumnName | kListColumnValue, 120, kListCycleOnDoubleClick, 0,
                                 nullptr, nullptr, nullptr, nullptr};
constexpr ListParams kOptions{1, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr};
// The draw flag and the callback belong together; the other two sets have neither.
constexpr ListParams kTrayList{1, 0, 0, kListDrawCallback, 0, nullptr, nullptr, ui_DrawInfoListItem, nullptr};

constexpr UINT kAddressSingle[] = {9225, 0};
constexpr UINT kAddressDouble[] = {9233, 0};
constexpr CharClassSet kAddressClasses{kAddressSingle, kAddressDouble, nullptr, nullptr, kUiNone};
// Both edits are checked on the same three occasions.
constexpr BYTE kValidate = kEditValidateOnLeave | kEditValidateOnFocus | kEditValidateOnSweep;
// Empty has to be valid, because the field stands empty whenever the medium has no linked name.
constexpr EditParams kNameEdit{kEditText | kEditSpacesInvalid | kEditEmptyValid, 24, &ctl_IdClasses, nullptr, kValidate, nullptr};
// The address stays empty until the device answers: an empty field must not keep the user on
// the page (the field has no message to say why).
constexpr EditParams kAddressEdit{kEditText | kEditEmptyValid, 42, &kAddressClasses, nullptr, kValidate, nullptr};
// Edit rows hand over an array of parameter pointers, while list rows hand over the structure
// itself. Both pass as void pointers, so the compiler does not notice a mix-up.
constexpr const EditParams* kNameArgs[1] = {&kNameEdit};
constexpr const EditParams* kAddressArgs[1] = {&kAddressEdit};
constexpr ControlFlags kLabelFollows{kUiFlagLabelFollows};

constexpr ButtonAction kNoAction{0, nullptr};

// Fills in the trailing fields most rows leave out: no label, no label text, no flags. Neither the
// item count nor the type behind args is checked against the other arguments.
constexpr ControlRecord row(LONG id, LONG count, const BoundItem* items, SHORT kind, ControlHandler handler,
                            const void* args, LONG label = kUiNone, LONG labelText = kUiNone,
                            const ControlFlags* flags = nullptr)
{
    return {id, count, items, kind, handler, args, label, labelText, flags};
}

// Each count must equal the length of the array beside it, for example 30 for the three tray
// combos. A row without a handler of its own has only its kind to go by. The row with kUiNone as
// its id binds item 8210 without a control.
constexpr ControlRecord kRows[] = {
    row(1046, 44, kOptionItems, 2, nullptr, &kOptionList),
    row(3742, 44, kOptionItems, 1, page6_OptionComboHandler, &kOptions, 3741, 9088),
    row(1310, 0, nullptr, 3, bmp_PictureControlHandler, nullptr),
    row(1739, 1, kTray, 2, page6_TrayListHandler, &kTrayList, 1740, 9089),
    row(1743, 30, kPaperItems, 1, page6_TrayAttributeHandler, &kOptions, 1745, 9090),
    row(1744, 30, kOrientationItems, 1, page6_TrayAttributeHandler, &kOptions, 1746, 9091),
    row(1741, 30, kMediaItems, 1, page6_TrayAttributeHandler, &kOptions, 1747, 9092),
    row(1752, 6, kMediaNames, 4, page6_CustomMediaNameHandler, kNameArgs, kUiNone, kUiNone, &kLabelFollows),
    row(1749, 1, kQuery, 6, page6_QueryButtonHandler, &kNoAction),
    row(1738, 1, kQuery, 15, nullptr, nullptr),
    row(1750, 1, kAddress, 4, page6_AddressEditHandler, kAddressArgs, 1751),
    row(1753, 1, kLink, 7, page6_BidiCheckHandler, nullptr, 1753, 9312),
    row(kUiNone, 1, kPageItem, 0, nullptr, nullptr),
    row(1013, 1, kItem4129, 0, nullptr, nullptr),
    row(1189, 13, kPlacements, 0, nullptr, nullptr),
};

// A label and its control share one topic, as 1740 and 1739 do with 50010. The pair of zeros ends
// the map, so new entries go before it.
constexpr HelpMapEntry kHelp[] = {
    {1050, 5000},   {1046, 5000},   {3740, 50080},  {3741, 50080},  {3742, 50080},  {1310, 5010},
    {1330, 5010},   {1740, 50010},  {1739, 50010},  {1749, 50020},  {1745, 50030},  {1743, 50030},
    {1746, 50040},  {1744, 50040},  {1747, 50050},  {1741, 50050},  {1748, 50060},  {1752, 50060},
    {1751, 50070},  {1750, 50070},  {1753, 50090},  {1090, 1190},   {0, 0},
};

// Ended by kUiNone; further ids go before it.
constexpr LONG kShownReadOnly[] = {1050, 3740, 1748, kUiNone};

}  // namespace

// The 15 repeats the length of kRows and must change with it. The extern is needed because a
// constexpr object would otherwise be local to its file.
extern constexpr ControlSet pg_Page6Controls{kRows, 15, kUiTopPageHelp, kHelp, kShownReadOnly, 0};
