// The control rows of page 17, its overlay editors and its job stamp.
#include "ctl_Button.h"
#include "ctl_EditParams.h"
#include "ctl_List.h"
#include "ctl_Numeric.h"
#include "jstamp_JobStamp.h"
#include "ovl_Editors.h"
#include "ovl_Overlay.h"
#include "pg_Pages.h"
#include "pg_Row.h"

namespace {

// Carried by the previews, the OK and Cancel buttons and the page's job stamp button. The rows
// that change an item do not have it.
constexpr ControlFlags kKeepOnReadOnly{kUiFlagKeepOnReadOnly};
constexpr ListParams kOptions{1, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr};
// Two columns, name and value, whose contents come from the callback jstamp_ListFill.
constexpr ListParams kJobLines{2, kListColumnName | kListColumnValue, 0, kListFillCallback, 0, nullptr,
                               jstamp_ListFill, nullptr, nullptr};
constexpr SpinParams kSpin{0};
constexpr SliderParams kSlider{10, 0, 0};

// The limit of 32 matches the name item: 66 bytes are 33 characters with the terminator. Unlike
// the text below, the name lacks kEditEmptyValid.
constexpr EditParams kNameEdit{kEditText, 32, nullptr, nullptr,
                               kEditValidateOnLeave | kEditValidateOnFocus | kEditValidateOnSweep, nullptr};
constexpr const EditParams* kNameEditArgs[1] = {&kNameEdit};
// The limit of 64 matches the text item, whose 130 bytes hold 65 characters with the terminator. A
// change to either limit must keep the item sizes in ovl_Overlay.h in step.
constexpr EditParams kTextEdit{kEditText | kEditEmptyValid, 64, nullptr, nullptr,
                               kEditValidateOnLeave | kEditValidateOnFocus | kEditValidateOnSweep, nullptr};
constexpr const EditParams* kTextEditArgs[1] = {&kTextEdit};
// Not constexpr like its neighbours, but it has static storage, so its address may still stand in
// the constexpr parameters below. The same holds for scaleFormat.
NumberFormat angleFormat{0, 0};
constexpr EditParams kAngleEdit{kEditNumeric, 4, nullptr, &angleFormat,
                                kEditValidateOnLeave | kEditValidateOnFocus | kEditValidateOnSweep, nullptr};
constexpr const EditParams* kAngleEditArgs[1] = {&kAngleEdit};
NumberFormat scaleFormat{0, 0};
constexpr EditParams kScaleEdit{kEditNumeric, 3, nullptr, &scaleFormat,
                                kEditValidateOnLeave | kEditValidateOnFocus | kEditValidateOnSweep, nullptr};
constexpr const EditParams* kScaleEditArgs[1] = {&kScaleEdit};

constexpr LONG kFrameRadioIds[] = {1398, 1373, 1392};
// The count is written by hand here and in the two groups below, so it must follow any change to
// the id array.
constexpr RadioGroupParams kFrameRadios{3, kFrameRadioIds};
constexpr LONG kPositionRadioIds[] = {1437, 1438, 1439, 1440, 1441, 1442, 1443, 1444, 1445};
constexpr RadioGroupParams kPositionRadios{9, kPositionRadioIds};
constexpr LONG kLinePositionIds[] = {1603, 1604, 1605, 1606, 1607, 1608};
constexpr RadioGroupParams kLinePositions{6, kLinePositionIds};

// Each array names the items that a row is bound to. The second argument of pg_Row is the length
// of that array, and a row without items passes 0 and nullptr.
constexpr BoundItem kList[] = {{kOvlListName, 3}};
// The numbers 0x9001 to 0x9003 are not among the overlay items. 0x9001 gates both buttons that
// make a new stamp, 0x9002 the text edit button and 0x9003 the delete button; the first two appear
// again in the specs of sub-dialogs 18 and 19.
constexpr BoundItem kGate9001[] = {{0x9001, 3}};
constexpr BoundItem kGate9002[] = {{0x9002, 3}};
constexpr BoundItem kGate9003[] = {{0x9003, 3}};
constexpr BoundItem kItem1286[] = {{1286, 3}};
constexpr BoundItem kTextItem[] = {{kOvlText, 3}};
constexpr BoundItem kName[] = {{kOvlName, 3}};
constexpr BoundItem kFace[] = {{kOvlFace, 3}};
constexpr BoundItem kHeight[] = {{306, 3}};
constexpr BoundItem kWeight[] = {{307, 3}};
constexpr BoundItem kItalic[] = {{308, 3}};
constexpr BoundItem kTile[] = {{kOvlTile, 3}};
constexpr BoundItem kPainter[] = {{kOvlPainterSwitch, 3}};
constexpr BoundItem kColourChoice[] = {{kOvlColourChoice, 3}};
constexpr BoundItem kColour[] = {{kOvlColour, 3}};
constexpr BoundItem kFrame[] = {{kOvlFrame, 3}};
constexpr BoundItem kAngle[] = {{kOvlEscapement, 3}};
constexpr BoundItem kPosition[] = {{kOvlPosition, 3}};
constexpr BoundItem kScale[] = {{kOvlScale, 3}};
constexpr BoundItem kJobFont[] = {{357, 3}};
// Six lines with six position items below. Rows bound to either array pass 6 as their item count.
constexpr BoundItem kJobLineItems[] = {{1296, 3}, {1297, 3}, {1298, 3}, {1299, 3}, {1300, 3}, {1301, 3}};
constexpr BoundItem kJobPositions[] = {{351, 3}, {352, 3}, {353, 3}, {354, 3}, {355, 3}, {356, 3}};
constexpr BoundItem kJobColour[] = {{373, 3}};
constexpr BoundItem kJobFace[] = {{358, 3}};
constexpr BoundItem kJobHeight[] = {{359, 3}};
constexpr BoundItem kJobWeight[] = {{360, 3}};
constexpr BoundItem kJobItalic[] = {{361, 3}};

// A button finds its dialog through a chain: the row names a ButtonAction, the action a
// SubDialogSpec, and the spec the page information of the sub-dialog.
constexpr SubDialogSpec kOpen50{&pg_Info50, 0, 0, kUiNone, 0};
constexpr SubDialogSpec kOpen51{&pg_Info51, 0, 0, kUiNone, 0};
constexpr SubDialogSpec kOpen18{&pg_Info18, 1, 0x9001, kUiNone, 0};
constexpr SubDialogSpec kOpen19{&pg_Info19, 1, 0x9002, kUiNone, 0};
constexpr SubDialogSpec kOpen25{&pg_Info25, 0, 0, kUiNone, 0};
constexpr ButtonAction kNewBitmap{kButtonSubDialog, &kOpen50};
constexpr ButtonAction kEditBitmap{kButtonSubDialog, &kOpen51};
constexpr ButtonAction kNewText{kButtonSubDialog, &kOpen18};
constexpr ButtonAction kEditText{kButtonSubDialog, &kOpen19};
constexpr ButtonAction kJobStamp{kButtonSubDialog, &kOpen25};
// Given to buttons whose own handler does the work, such as delete, browse, custom colour and
// reset.
constexpr ButtonAction kNothing{kButtonNothing, nullptr};
constexpr ButtonAction kOk{kButtonOk, nullptr};
constexpr ButtonAction kCancel{kButtonCancel, nullptr};
constexpr ButtonAction kRestore{kButtonDefaults, nullptr};

// Control ids count only within their own template: 1091 opens the job stamp here but is Cancel in
// the editors and in the job stamp. The row with kUiNone binds the overlay text to the page
// without a control. The edit button for bitmaps has no gate item, as its state is set by the list
// and delete handlers and not by a bound item.
constexpr ControlRecord kPageRows[] = {
    pg_Row(1361, 1, kList, 2, ovl_ListHandler, &kOptions, 1363),
    pg_Row(1357, 1, kGate9001, 6, ovl_NewBitmapButtonHandler, &kNewBitmap),
    pg_Row(1356, 0, nullptr, 6, ovl_NewBitmapButtonHandler, &kEditBitmap),
    pg_Row(1358, 1, kGate9001, 6, ovl_EditorButtonHandler, &kNewText),
    pg_Row(1359, 1, kGate9002, 6, ovl_EditorButtonHandler, &kEditText),
    pg_Row(1360, 1, kGate9003, 6, ovl_DeleteButtonHandler, &kNothing),
    pg_Row(1362, 1, kItem1286, 7, nullptr, nullptr, 1362, 9143),
    pg_Row(kUiNone, 1, kTextItem, 0, nullptr, nullptr),
    pg_Row(1451, 0, nullptr, 0, ovl_PreviewHandler, nullptr, kUiNone, kUiNone, &kKeepOnReadOnly),
    pg_Row(1091, 0, nullptr, 6, ovl_JobStampButtonHandler, &kJobStamp, kUiNone, kUiNone, &kKeepOnReadOnly),
};

// The text editors (18, 19) and the bitmap editors (50, 51) in one list: their shared rows stand
// once, in the place each table has them.
constexpr unsigned kText = 1, kBitmap = 2, kBoth = kText | kBitmap;

// The mask in front of each row says which tables take it: 1405 goes into both, 1369 only into the
// text editors and 1474 only into the bitmap editors. Several rows may share one item, as the
// slider, spin and edit control do for the angle and again for the scale. Of the nine position
// buttons only 1437 names a handler of its own, though all nine carry the same group. The bitmap
// defaults stand last, behind every row for a control.
constexpr PgVariantRow kEditorRows[] = {
    {kBoth, pg_Row(kUiNone, 0, nullptr, 0, ovl_EditorPageHandler, nullptr)},
    {kText, pg_Row(1369, 1, kName, 4, nullptr, kNameEditArgs, 1370, 9032)},
    {kText, pg_Row(1388, 1, kTextItem, 4, ovl_TextEditHandler, kTextEditArgs, 1389, 9033)},
    {kText, pg_Row(1371, 1, kFace, 1, ovl_FontFaceHandler, &kOptions, 1393)},
    {kText, pg_Row(1390, 1, kHeight, 1, nullptr, &kOptions, 1394, 9202)},
    {kText, pg_Row(1435, 1, kWeight, 7, nullptr, nullptr)},
    {kText, pg_Row(1436, 1, kItalic, 7, nullptr, nullptr)},
    {kBitmap, pg_Row(1470, 0, nullptr, 0, ovl_PreviewHandler, nullptr, kUiNone, kUiNone, &kKeepOnReadOnly)},
    {kBitmap, pg_Row(1472, 1, kName, 4, nullptr, kNameEditArgs, 1471, 9032)},
    {kBitmap, pg_Row(1474, 0, nullptr, 4, ovl_BitmapPathHandler, nullptr, 1473)},
    {kBitmap, pg_Row(1475, 0, nullptr, 6, ovl_BrowseBitmapHandler, &kNothing)},
    {kBoth, pg_Row(1405, 1, kTile, 7, nullptr, nullptr, 1405, 9035)},
    {kBoth, pg_Row(1368, 1, kPainter, 7, nullptr, nullptr, 1368, 9036)},
    {kText, pg_Row(1372, 1, kColourChoice, 1, ovl_ColourChoiceHandler, &kOptions, 1447, 9037)},
    {kText, pg_Row(1424, 1, kColour, 6, ovl_CustomColourHandler, &kNothing)},
    {kText, pg_Row(1398, 1, kFrame, 5, nullptr, &kFrameRadios)},
    {kText, pg_Row(1373, 1, kFrame, 5, nullptr, &kFrameRadios)},
    {kText, pg_Row(1392, 1, kFrame, 5, nullptr, &kFrameRadios)},
    {kText, pg_Row(1383, 1, kAngle, 12, nullptr, &kSlider)},
    {kText, pg_Row(1399, 1, kAngle, 9, nullptr, &kSpin)},
    {kText, pg_Row(1397, 1, kAngle, 4, nullptr, kAngleEditArgs)},
    {kBitmap, pg_Row(1478, 1, kScale, 12, nullptr, &kSlider)},
    {kBitmap, pg_Row(1485, 1, kScale, 9, nullptr, &kSpin)},
    {kBitmap, pg_Row(1484, 1, kScale, 4, nullptr, kScaleEditArgs)},
    {kBoth, pg_Row(1437, 1, kPosition, 5, ovl_PositionRadioHandler, &kPositionRadios)},
    {kBoth, pg_Row(1438, 1, kPosition, 5, nullptr, &kPositionRadios)},
    {kBoth, pg_Row(1439, 1, kPosition, 5, nullptr, &kPositionRadios)},
    {kBoth, pg_Row(1440, 1, kPosition, 5, nullptr, &kPositionRadios)},
    {kBoth, pg_Row(1441, 1, kPosition, 5, nullptr, &kPositionRadios)},
    {kBoth, pg_Row(1442, 1, kPosition, 5, nullptr, &kPositionRadios)},
    {kBoth, pg_Row(1443, 1, kPosition, 5, nullptr, &kPositionRadios)},
    {kBoth, pg_Row(1444, 1, kPosition, 5, nullptr, &kPositionRadios)},
    {kBoth, pg_Row(1445, 1, kPosition, 5, nullptr, &kPositionRadios)},
    {kText, pg_Row(1408, 0, nullptr, 6, ovl_OkHandler, &kOk, kUiNone, kUiNone, &kKeepOnReadOnly)},
    {kBitmap, pg_Row(1486, 0, nullptr, 6, ovl_OkHandler, &kOk, kUiNone, kUiNone, &kKeepOnReadOnly)},
    {kBoth, pg_Row(1091, 0, nullptr, 6, nullptr, &kCancel, kUiNone, kUiNone, &kKeepOnReadOnly)},
    {kText, pg_Row(1406, 0, nullptr, 6, ovl_ResetHandler, &kNothing)},
    {kBitmap, pg_Row(1487, 0, nullptr, 6, ovl_ResetHandler, &kNothing)},
    {kText, pg_Row(1453, 0, nullptr, 0, ovl_PreviewHandler, nullptr, kUiNone, kUiNone, &kKeepOnReadOnly)},
    {kBitmap, pg_Row(kUiNone, 0, nullptr, 0, ovl_BitmapDefaultsHandler, nullptr)},
};

// The count is a template argument of pg_VariantRows, so it has to be known at compile time and
// must be taken with the same mask as the rows. Here 13 rows are shared, 17 are for text and 10
// for bitmaps, which gives 30 and 23.
constexpr size_t kTextRowCount = pg_VariantRowCount(kEditorRows, kText);
constexpr size_t kBitmapRowCount = pg_VariantRowCount(kEditorRows, kBitmap);
constexpr auto kTextEditorRows = pg_VariantRows<kTextRowCount>(kEditorRows, kText);
constexpr auto kBitmapEditorRows = pg_VariantRows<kBitmapRowCount>(kEditorRows, kBitmap);

// The list and the line switch are bound to all six line items, and the six position buttons to
// all six position items. OK has no handler of its own here, unlike in the overlay editors, where
// ovl_OkHandler stands in the row. Id 1369 is the line switch in this template, while in the text
// editors it is the name.
constexpr ControlRecord kJobStampRows[] = {
    pg_Row(kUiNone, 0, nullptr, 0, jstamp_PageHandler, nullptr),
    pg_Row(1579, 1, kJobFont, 0, nullptr, nullptr),
    pg_Row(1578, 6, kJobLineItems, 2, jstamp_ListHandler, &kJobLines),
    pg_Row(1369, 6, kJobLineItems, 7, jstamp_LineSwitchHandler, nullptr),
    pg_Row(1603, 6, kJobPositions, 5, jstamp_PositionHandler, &kLinePositions),
    pg_Row(1604, 6, kJobPositions, 5, jstamp_PositionHandler, &kLinePositions),
    pg_Row(1605, 6, kJobPositions, 5, jstamp_PositionHandler, &kLinePositions),
    pg_Row(1606, 6, kJobPositions, 5, jstamp_PositionHandler, &kLinePositions),
    pg_Row(1607, 6, kJobPositions, 5, jstamp_PositionHandler, &kLinePositions),
    pg_Row(1608, 6, kJobPositions, 5, jstamp_PositionHandler, &kLinePositions),
    pg_Row(1587, 1, kJobColour, 1, jstamp_LockedItemHandler, &kOptions, 1586, 9058),
    pg_Row(1581, 1, kJobFace, 1, jstamp_FontFaceHandler, &kOptions, 1580, 9318),
    pg_Row(1583, 1, kJobHeight, 1, jstamp_LockedItemHandler, &kOptions, 1582, 9196),
    pg_Row(1584, 1, kJobWeight, 7, jstamp_LockedItemHandler, nullptr),
    pg_Row(1585, 1, kJobItalic, 7, jstamp_LockedItemHandler, nullptr),
    pg_Row(1614, 0, nullptr, 6, jstamp_RestoreHandler, &kRestore),
    pg_Row(1092, 0, nullptr, 6, nullptr, &kOk, kUiNone, kUiNone, &kKeepOnReadOnly),
    pg_Row(1091, 0, nullptr, 6, nullptr, &kCancel, kUiNone, kUiNone, &kKeepOnReadOnly),
};

// Takes the length from the array's type, so a row added to a table is counted without further
// change. It accepts built-in arrays only; the editor rows are reached through data(), so their
// sets use the counts computed above.
template <typename T, size_t N>
constexpr LONG countOf(const T (&)[N])
{
    return static_cast<LONG>(N);
}

}  // namespace

// A constexpr object at namespace scope has internal linkage by default; extern makes the set
// visible to other files through ovl_Overlay.h. The set refers to its rows by pointer, so they
// must have static storage. Only this set passes kUiTopPageHelp, the three for sub-dialogs pass 0.
extern constexpr ControlSet ovl_PageControls{kPageRows, countOf(kPageRows), kUiTopPageHelp, nullptr, nullptr, 0};
extern constexpr ControlSet ovl_TextEditorControls{kTextEditorRows.data(), LONG(kTextRowCount), 0, nullptr, nullptr,
                                                   0};
extern constexpr ControlSet ovl_BitmapEditorControls{kBitmapEditorRows.data(), LONG(kBitmapRowCount), 0, nullptr,
                                                     nullptr, 0};
extern constexpr ControlSet ovl_JobStampControls{kJobStampRows, countOf(kJobStampRows), 0, nullptr, nullptr, 0};
