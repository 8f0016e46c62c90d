/*
 * Ties the controls of the image settings page, its colour variant and three nested pages to
 * numbered settings items. Constant rows name a control, its items, a handler and its parameters,
 * and the ControlSet objects near the end publish each table. Where a control can stand for
 * several items, its handler here first picks the active one from other settings, then passes the
 * message to pg_KindDefault, so that order matters. The scale pictures take another path: a window
 * procedure that paints a stretched bitmap itself.
 */
#include "img_ImagePage.h"

#include "Gdi.h"
#include "GdiPicture.h"
#include "Paint.h"
#include "PropertySheet.h"
#include "Window.h"
#include "bmp_Bitmap.h"
#include "bmp_Control.h"
#include "cprof_Profiles.h"
#include "ctl_Button.h"
#include "ctl_Display.h"
#include "ctl_EditParams.h"
#include "ctl_LevelGrid.h"
#include "ctl_List.h"
#include "ctl_Numeric.h"
#include "ctl_Simple.h"
#include "ddm_Value.h"
#include "pic_ValuePicture.h"
#include "ui_ControlState.h"
#include "ui_ItemState.h"
#include "ui_MessageContext.h"
#include "ui_Services.h"
#include "ui_SheetAccess.h"
#include "ui_SheetContext.h"
#include "ui_Slots.h"
#include "ui_UiContext.h"
#include "util_Message.h"
#include "util_Module.h"
#include "pg_Pages.h"
#include "pg_Handlers.h"
#include "pg_Row.h"

namespace {

constexpr WORD kItemProcessing = 293;
constexpr WORD kItemPerObjectType = 1314;
constexpr WORD kItemObjectType = 272;
constexpr WORD kItemJobType = 334;
constexpr WORD kItemSourceKind = 390;
constexpr WORD kItemIcmIntent = 23;
// An item id that stands for no option. Bound like a real item, it gives the option row something
// to make active when the processing mode has no option.
constexpr WORD kMarkerNoOption = 0x9039;
constexpr LONG kJobTypeNoRestore = 5;
constexpr LONG kTitleString = 76;

// The bound item of this id as the control's active item; nothing when the row has none.
void activate(HWND page, const ControlRecord* record, WORD id)
{
    LONG index = 0;
    if (ui_FindControlItemIndex(record, id, &index))
        ui_SetControlActiveItem(page, record, index);
}

bool readNumber(const MessageContext* context, WORD id, LONG* value)
{
    return ddm_ReadItemNumber(id, context->devmode, context->printerData, value) != 0;
}


// The stretched scale picture's bitmap for this control.
DWORD scaleBitmapOf(HWND window)
{
    // The record is found through a property on the window and its args are taken as PictureArgs,
    // so this fits picture rows only. A missing property or missing args give 0, and paintScale
    // then draws nothing.
    const auto* record = static_cast<const ControlRecord*>(GetPropW(window, kPicRecordProperty));
    const auto* args = record != nullptr ? static_cast<const PictureArgs*>(record->args) : nullptr;
    return args != nullptr ? args->bitmapId : 0;
}

void paintScale(HWND window)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    BitmapItem* list = nullptr;
    HPALETTE palette = nullptr;
    const DWORD bitmapId = scaleBitmapOf(window);
    // A failure here skips the drawing but not the cleanup: the list and the palette are released
    // below on either path, and EndPaint still closes BeginPaint.
    if (dc != nullptr && bitmapId != 0 &&
        bmp_LoadControlBitmap(util_GetResourceModule(), GetParent(window), GetDlgCtrlID(window), bitmapId, &list,
                              &palette) == kPicDone &&
        list != nullptr && list[0].bitmap != nullptr) {
        HBITMAP shown = list[0].bitmap;
        // On a right-to-left interface the scale is drawn from a mirrored copy. If the copy can't
        // be made, the plain bitmap is shown.
        HBITMAP mirror = util_IsRtlUiLanguage() ? bmp_MirrorBitmap(shown) : nullptr;
        if (mirror != nullptr)
            shown = mirror;
        BITMAP info{};
        RECT client{};
        GetClientRect(window, &client);
        HDC memory = CreateCompatibleDC(dc);
        if (memory != nullptr && GetObjectW(shown, sizeof info, &info) != 0) {
            // The palette has to be selected and realized before the copy, or a palette display
            // could map the bitmap's colours to the wrong entries.
            HPALETTE oldPalette = palette != nullptr ? SelectPalette(dc, palette, FALSE) : nullptr;
            if (palette != nullptr)
                RealizePalette(dc);
            HGDIOBJ old = SelectObject(memory, shown);
            StretchBlt(dc, 0, 0, client.right - client.left, client.bottom - client.top, memory, 0, 0, info.bmWidth,
                       info.bmHeight, SRCCOPY);
            // The bitmap must leave the memory DC before it is deleted below, since GDI doesn't
            // delete a bitmap that is still selected.
            SelectObject(memory, old);
            if (oldPalette != nullptr)
                SelectPalette(dc, oldPalette, FALSE);
        }
        if (memory != nullptr)
            DeleteDC(memory);
        if (mirror != nullptr)
            DeleteObject(mirror);
    }
    bmp_FreeObjectTable(list);
    if (palette != nullptr)
        DeleteObject(palette);
    EndPaint(window, &paint);
}

// Shared body of the nested pages' dialog procedures. As PageId is a template argument, they keep
// the fixed signature that Windows calls and still pass on their own page id.
template <LONG PageId>
INT_PTR mirroredProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    SlotHandler handler = nullptr;
    int slot = -1;
    ui_GetDefaultSlotHandler(message, wParam, lParam, kUiProcNestedPage, &handler, &slot);
    // Mirroring comes before the page's handler runs on WM_INITDIALOG, so whatever that handler
    // sets up meets the mirrored layout.
    if (message == WM_INITDIALOG && util_IsRtlUiLanguage())
        ui_MirrorSheetLayout(window);
    return ui_InvokeSlotHandler(window, message, wParam, lParam, PageId, kUiProcNestedPage, handler);
}

// ---- the tables ----

constexpr ListParams kOptions{1, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr};
constexpr ListParams kObjectTypes{1, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr};
constexpr ControlFlags kKeepOnReadOnly{kUiFlagKeepOnReadOnly};
constexpr SpinParams kSpin{0};
constexpr SliderParams kSlider{10, 0, 0};
constexpr StaticTextParams kStateOnly{3, 0};

NumberFormat adjustFormat{0, 0};
constexpr EditParams kAdjustEdit{kEditNumeric | kEditSigned, 4, nullptr, &adjustFormat,
                                 kEditValidateOnLeave | kEditValidateOnFocus | kEditValidateOnSweep, nullptr};
// Edit rows take an array of parameter pointers, while spin and slider rows take the address of
// their parameters directly.
constexpr const EditParams* kAdjustEditArgs[1] = {&kAdjustEdit};
// A tone's level is kept as one bit of its byte: the fields and their spins show and step the
// level (-3 to +3), not the bit.
NumberFormat levelFormat{0, 1};
constexpr EditParams kLevelEdit{kEditNumeric | kEditSigned, 2, nullptr, &levelFormat,
                                kEditValidateOnLeave | kEditValidateOnFocus | kEditValidateOnSweep, nullptr};
constexpr const EditParams* kLevelEditArgs[1] = {&kLevelEdit};
constexpr SpinParams kLevelSpin{1};

constexpr DWORD kPicTransparent = 1;
constexpr DWORD kKeepEraseMark = 1;
// The 1079 repeats the id of the list control whose choice is pictured. The other value pictures
// do the same, such as 1080 for the print modes and 1224 for the option, so a list's id has to be
// changed in both places.
constexpr PictureArgs kColourModePicture{pic_ValuePictureColourMode, 0, nullptr, 1079, kPicTransparent,
                                         kPicBackgroundCapturedOrFace, kKeepEraseMark};
constexpr PictureArgs kPrintModePicture{pic_ValuePicture2233A, 0, nullptr, 1080, kPicTransparent,
                                        kPicBackgroundCapturedOrFace, kKeepEraseMark};
constexpr PictureArgs kPrintModePictureAlt{pic_ValuePicture2233B, 0, nullptr, 1080, kPicTransparent,
                                           kPicBackgroundCapturedOrFace, kKeepEraseMark};
constexpr PictureArgs kProcessingPicture{pic_ValuePicture2234, 0, nullptr, 1093, kPicTransparent,
                                         kPicBackgroundCapturedOrFace, kKeepEraseMark};
constexpr PictureArgs kPicture1346{pic_ValuePicture2234Alt, 0, nullptr, 1081, kPicTransparent,
                                   kPicBackgroundCapturedOrFace, kKeepEraseMark};
constexpr PictureArgs kOptionPicture{pic_ValuePicture2235, 0, nullptr, 1224, kPicTransparent,
                                     kPicBackgroundCapturedOrFace, kKeepEraseMark};
constexpr PictureArgs kPicture291{pic_ValuePicture2236, 0, nullptr, 1225, kPicTransparent,
                                  kPicBackgroundCapturedOrFace, kKeepEraseMark};
// Scale pictures follow no setting, so they have no value function. The second field is the bitmap
// that imgopt_ScalePictureProc loads and stretches; with 0 there it would draw nothing.
constexpr PictureArgs kScaleBrightness{nullptr, 5138, imgopt_ScalePictureProc, 0, 0, kPicBackgroundNone, 0};
constexpr PictureArgs kScaleSaturation{nullptr, 5139, imgopt_ScalePictureProc, 0, 0, kPicBackgroundNone, 0};
constexpr PictureArgs kScaleContrast{nullptr, 5140, imgopt_ScalePictureProc, 0, 0, kPicBackgroundNone, 0};

constexpr BoundItem kColourMode[] = {{270, 3}};
constexpr BoundItem kPrintMode[] = {{271, 3}};
constexpr BoundItem kProcessing[] = {{kItemProcessing, 3}};
// One item for each result of imgopt_ProcessingOptionHandler: the source kind for processing 2,
// the intent for 3, the marker for any other value. They are found by id, so that handler doesn't
// depend on their order.
constexpr BoundItem kProcessingOption[] = {{kMarkerNoOption, 3}, {kItemIcmIntent, 3}, {kItemSourceKind, 3}};
constexpr BoundItem kProcessingOptionPicture[] = {{kMarkerNoOption, 3}, {kItemSourceKind, 3}};
constexpr BoundItem kItem1289[] = {{1289, 3}};
constexpr BoundItem kItem291[] = {{291, 3}};
constexpr BoundItem kItem1346[] = {{1346, 3}};
constexpr BoundItem kPerObjectType[] = {{kItemPerObjectType, 3}};
constexpr BoundItem kObjectType[] = {{kItemObjectType, 3}};
// Object types 0, 1, 2, then the common value.
constexpr BoundItem kBrightness[] = {{275, 3}, {276, 3}, {277, 3}, {274, 3}};
// The index is the object type, so the order must not change. With separate values on and object
// type 1, item 280 is active; with them off it is the last item, 278.
constexpr BoundItem kSaturation[] = {{279, 3}, {280, 3}, {281, 3}, {278, 3}};
constexpr BoundItem kContrast[] = {{283, 3}, {284, 3}, {285, 3}, {282, 3}};
constexpr BoundItem kLevelSwitch[] = {{kLevelGridInUse, 3}};
constexpr BoundItem kChannel[] = {{kLevelGridChannel, 3}};
// The three colours line up by index, with neighbouring ids: index 1 is 392 for red, 393 for green
// and 394 for blue. A new entry has to go to the same place in all three arrays.
constexpr BoundItem kRed[] = {{401, 3}, {392, 3}, {395, 3}, {398, 3}};
constexpr BoundItem kGreen[] = {{402, 3}, {393, 3}, {396, 3}, {399, 3}};
constexpr BoundItem kBlue[] = {{403, 3}, {394, 3}, {397, 3}, {400, 3}};
constexpr BoundItem kItem286[] = {{286, 3}};
constexpr BoundItem kItem287[] = {{287, 3}};
constexpr BoundItem kItem288[] = {{288, 3}};
constexpr BoundItem kFirstProfile[] = {{1303, 3}, {1832, 3}};
constexpr BoundItem kSecondProfile[] = {{1304, 3}, {1305, 3}, {1833, 3}};
constexpr BoundItem kFirstFlag[] = {{1303, 3}};
constexpr BoundItem kSecondFlag[] = {{1304, 3}};

// Both radio rows carry this group and the same item. Another button takes its id here, a higher
// count in the group below, and a row in each table that uses the group.
constexpr LONG kObjectRadios[] = {1311, 1317};
constexpr RadioGroupParams kObjectRadio{2, kObjectRadios};
constexpr LONG kIntentRadios[] = {1190, 1191, 1192};
constexpr RadioGroupParams kIntentRadio{3, kIntentRadios};

constexpr SubDialogSpec kOpenAt11{pg_ImageInfos, 3, 506, kTitleString, 0};
constexpr SubDialogSpec kOpenAt26{pg_ImageInfos, 3, 512, kTitleString, 0};
constexpr SubDialogSpec kOpenAt27{pg_ImageInfos, 3, 507, kTitleString, 0};
constexpr ButtonAction kSheetAt11{kButtonSubSheet, &kOpenAt11};
constexpr ButtonAction kSheetAt26{kButtonSubSheet, &kOpenAt26};
constexpr ButtonAction kSheetAt27{kButtonSubSheet, &kOpenAt27};
// Shared by three tables with different handling: page 3 adds the job type rule, the colour page
// names no handler, and the profile page has its own.
constexpr ButtonAction kRestore{kButtonDefaults, nullptr};

// The count in each row is written by hand and must equal the length of its item array, such as 3
// for kProcessingOption. Control ids are unique only within a table: 2234 pictures kProcessing
// here and item 1346 on the colour page.
constexpr ControlRecord kPage3Rows[] = {
    pg_Row(1079, 1, kColourMode, 1, nullptr, &kOptions, 1075, 9048),
    pg_Row(2232, 1, kColourMode, 14, nullptr, &kColourModePicture),
    pg_Row(1080, 1, kPrintMode, 1, nullptr, &kOptions, 1077, 9049),
    pg_Row(2233, 1, kPrintMode, 14, nullptr, &kPrintModePicture),
    pg_Row(1093, 1, kProcessing, 1, nullptr, &kOptions, 1082, 9050),
    pg_Row(2234, 1, kProcessing, 14, nullptr, &kProcessingPicture),
    pg_Row(1224, 3, kProcessingOption, 1, imgopt_ProcessingOptionHandler, &kOptions, 1084, 9051),
    pg_Row(2235, 2, kProcessingOptionPicture, 14, imgopt_ProcessingPictureHandler, &kOptionPicture),
    pg_Row(1353, 1, kItem1289, 7, nullptr, nullptr, 1353, 9052),
    pg_Row(1225, 1, kItem291, 1, nullptr, &kOptions, 1170, 9053),
    pg_Row(2236, 1, kItem291, 14, nullptr, &kPicture291),
    pg_Row(1087, 0, nullptr, 6, nullptr, &kSheetAt11, kUiNone, kUiNone, &kKeepOnReadOnly),
    pg_Row(1091, 0, nullptr, 6, nullptr, &kSheetAt26, kUiNone, kUiNone, &kKeepOnReadOnly),
    pg_Row(1088, 0, nullptr, 6, nullptr, &kSheetAt27, kUiNone, kUiNone, &kKeepOnReadOnly),
    pg_Row(1090, 0, nullptr, 6, imgopt_RestoreButtonHandler, &kRestore),
};

// Brightness and contrast each have an edit, a spin, a slider and two texts. All five rows bind
// the same items and go through imgopt_AdjustItemHandler, so they move to another object type's
// item together.
constexpr ControlRecord kPage3ColourRows[] = {
    pg_Row(1080, 1, kPrintMode, 1, nullptr, &kOptions, 1077, 9054),
    pg_Row(2233, 1, kPrintMode, 14, nullptr, &kPrintModePictureAlt),
    pg_Row(1081, 1, kItem1346, 1, nullptr, &kOptions, 1078, 9287),
    pg_Row(2234, 1, kItem1346, 14, nullptr, &kPicture1346),
    pg_Row(1311, 1, kPerObjectType, 5, nullptr, &kObjectRadio),
    pg_Row(1317, 1, kPerObjectType, 5, nullptr, &kObjectRadio),
    pg_Row(1098, 1, kObjectType, 2, nullptr, &kObjectTypes, 3560, 9055),
    pg_Row(1094, 4, kBrightness, 4, imgopt_AdjustItemHandler, kAdjustEditArgs, 1173, 9056),
    pg_Row(1103, 4, kContrast, 4, imgopt_AdjustItemHandler, kAdjustEditArgs, 1107, 9057),
    pg_Row(3563, 4, kBrightness, 9, imgopt_AdjustItemHandler, &kSpin),
    pg_Row(3562, 4, kContrast, 9, imgopt_AdjustItemHandler, &kSpin),
    pg_Row(1097, 4, kBrightness, 12, imgopt_AdjustItemHandler, &kSlider),
    pg_Row(1104, 4, kContrast, 12, imgopt_AdjustItemHandler, &kSlider),
    pg_Row(1147, 4, kBrightness, 10, imgopt_AdjustItemHandler, &kStateOnly),
    pg_Row(1146, 4, kBrightness, 10, imgopt_AdjustItemHandler, &kStateOnly),
    pg_Row(1151, 4, kContrast, 10, imgopt_AdjustItemHandler, &kStateOnly),
    pg_Row(1150, 4, kContrast, 10, imgopt_AdjustItemHandler, &kStateOnly),
    pg_Row(1100, 0, nullptr, 14, nullptr, &kScaleBrightness),
    pg_Row(1110, 0, nullptr, 14, nullptr, &kScaleContrast),
    pg_Row(1282, 0, nullptr, 0, bmp_PictureControlHandler, nullptr, kUiNone, kUiNone, &kKeepOnReadOnly),
    pg_Row(1090, 0, nullptr, 6, nullptr, &kRestore),
};

// Saturation joins brightness and contrast here, and the spins have other ids than on the colour
// page. Spins and sliders repeat the two trailing numbers of their edit, so changing those numbers
// concerns three rows.
constexpr ControlRecord kAdjustRows[] = {
    pg_Row(1311, 1, kPerObjectType, 5, nullptr, &kObjectRadio),
    pg_Row(1317, 1, kPerObjectType, 5, nullptr, &kObjectRadio),
    pg_Row(1098, 1, kObjectType, 2, nullptr, &kObjectTypes, 3530, 9002),
    pg_Row(1094, 4, kBrightness, 4, imgopt_AdjustItemHandler, kAdjustEditArgs, 1173, 9003),
    pg_Row(1099, 4, kSaturation, 4, imgopt_AdjustItemHandler, kAdjustEditArgs, 1106, 9004),
    pg_Row(1103, 4, kContrast, 4, imgopt_AdjustItemHandler, kAdjustEditArgs, 1107, 9005),
    pg_Row(3531, 4, kBrightness, 9, imgopt_AdjustItemHandler, &kSpin, 1173, 9003),
    pg_Row(3533, 4, kSaturation, 9, imgopt_AdjustItemHandler, &kSpin, 1106, 9004),
    pg_Row(3532, 4, kContrast, 9, imgopt_AdjustItemHandler, &kSpin, 1107, 9005),
    pg_Row(1097, 4, kBrightness, 12, imgopt_AdjustItemHandler, &kSlider, 1173, 9003),
    pg_Row(1101, 4, kSaturation, 12, imgopt_AdjustItemHandler, &kSlider, 1106, 9004),
    pg_Row(1104, 4, kContrast, 12, imgopt_AdjustItemHandler, &kSlider, 1107, 9005),
    pg_Row(1100, 0, nullptr, 14, nullptr, &kScaleBrightness),
    pg_Row(1102, 0, nullptr, 14, nullptr, &kScaleSaturation),
    pg_Row(1110, 0, nullptr, 14, nullptr, &kScaleContrast),
    pg_Row(1282, 0, nullptr, 0, bmp_PictureControlHandler, nullptr, kUiNone, kUiNone, &kKeepOnReadOnly),
};

// The field and the spin of one colour bind the same array and share a handler, so both work on
// the same level. The grid 2607 has no bound item and depends on its own handler.
constexpr ControlRecord kLevelRows[] = {
    pg_Row(1227, 1, kLevelSwitch, 7, nullptr, nullptr, 1227, 9000),
    pg_Row(1228, 1, kChannel, 2, nullptr, &kObjectTypes, 2606, 9001),
    pg_Row(2600, 4, kRed, 4, ctl_ChannelFieldHandler, kLevelEditArgs),
    pg_Row(2601, 4, kGreen, 4, ctl_ChannelFieldHandler, kLevelEditArgs),
    pg_Row(2602, 4, kBlue, 4, ctl_ChannelFieldHandler, kLevelEditArgs),
    pg_Row(2603, 4, kRed, 9, ctl_ChannelFieldHandler, &kLevelSpin),
    pg_Row(2604, 4, kGreen, 9, ctl_ChannelFieldHandler, &kLevelSpin),
    pg_Row(2605, 4, kBlue, 9, ctl_ChannelFieldHandler, &kLevelSpin),
    pg_Row(2607, 0, nullptr, 3, ctl_LevelGridHandler, nullptr, kUiNone, kUiNone, &kKeepOnReadOnly),
    pg_Row(1260, 1, kChannel, 10, nullptr, &kStateOnly),
    pg_Row(1261, 1, kChannel, 10, nullptr, &kStateOnly),
    pg_Row(1262, 1, kChannel, 10, nullptr, &kStateOnly),
};

// The browse buttons and state texts bind one item per profile, the combos two and three, so only
// the combos have a choice of active item.
constexpr ControlRecord kProfileRows[] = {
    pg_Row(1190, 1, kItem286, 5, nullptr, &kIntentRadio),
    pg_Row(1191, 1, kItem286, 5, nullptr, &kIntentRadio),
    pg_Row(1192, 1, kItem286, 5, nullptr, &kIntentRadio),
    pg_Row(1196, 1, kItem287, 1, nullptr, &kOptions),
    pg_Row(1195, 1, kItem288, 1, nullptr, &kOptions),
    pg_Row(1000, 1, kFirstFlag, 6, nullptr, &cprof_BrowseFirst),
    pg_Row(1001, 1, kSecondFlag, 6, nullptr, &cprof_BrowseSecond),
    pg_Row(1081, 2, kFirstProfile, 1, cprof_FirstComboHandler, &kOptions),
    pg_Row(1082, 3, kSecondProfile, 1, cprof_SecondComboHandler, &kOptions),
    pg_Row(1193, 1, kItem287, 10, nullptr, &kStateOnly, 1193, 9136),
    pg_Row(1194, 1, kItem288, 10, nullptr, &kStateOnly, 1194, 9137),
    pg_Row(1076, 1, kFirstFlag, 10, cprof_StateTextHandler, &kStateOnly),
    pg_Row(1078, 1, kSecondFlag, 10, cprof_StateTextHandler, &kStateOnly),
    pg_Row(1090, 0, nullptr, 6, cprof_RestoreButtonHandler, &kRestore),
};

// Takes the array by reference, so the length comes from its type and a plain pointer doesn't
// compile. Rows can be added to a table without changing its ControlSet.
template <typename T, size_t N>
constexpr LONG countOf(const T (&)[N])
{
    return static_cast<LONG>(N);
}

}  // namespace

// The extern is needed: a constexpr object at namespace scope is otherwise local to its file and
// can't be linked to from elsewhere. The tables themselves stay private and are reached through
// the pointers held here.
extern constexpr ControlSet img_Page3Controls{kPage3Rows, countOf(kPage3Rows), kUiTopPageHelp, nullptr, nullptr, 0};
extern constexpr ControlSet img_Page3ColourControls{kPage3ColourRows, countOf(kPage3ColourRows), kUiTopPageHelp,
                                                    nullptr, nullptr, 0};
extern constexpr ControlSet img_AdjustControls{kAdjustRows, countOf(kAdjustRows), 0, nullptr, nullptr, 0};
extern constexpr ControlSet img_LevelControls{kLevelRows, countOf(kLevelRows), 0, nullptr, nullptr, 0};
extern constexpr ControlSet img_ProfileControls{kProfileRows, countOf(kProfileRows), 0, nullptr, nullptr, 0};

INT_PTR img_AdjustDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return mirroredProcedure<kImageAdjustPage>(window, message, wParam, lParam);
}

INT_PTR img_ProfileDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return mirroredProcedure<kImageProfilePage>(window, message, wParam, lParam);
}

// Lets one combo offer the source kind or the intent, depending on the processing mode. The active
// item is set before pg_KindDefault so that the default meets the new choice. If the mode can't be
// read, the previous item stays and nothing is hidden.
LONG_PTR imgopt_ProcessingOptionHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                        const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    HWND page = context->window;
    bool hide = false;
    LONG processing = 0;
    if (ctl_IsShowMessage(message, lParam) && readNumber(context, kItemProcessing, &processing)) {
        if (processing == 2) {
            activate(page, record, kItemSourceKind);
        } else if (processing == 3) {
            activate(page, record, kItemIcmIntent);
        } else {
            hide = true;
            activate(page, record, kMarkerNoOption);
        }
    }
    const LONG_PTR answer = pg_KindDefault(context, message, wParam, lParam, record, args);
    // The combo's default shows the control by its item's state; the marker has none to show.
    if (hide)
        ctl_ApplyDisplayState(GetDlgItem(page, record->controlId), kUiStateHidden);
    return answer;
}

LONG_PTR imgopt_ProcessingPictureHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                         const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    LONG processing = 0;
    // Follows the same mode as the option combo but has no picture for the intent, so 3 falls to
    // the marker like every mode but 2. Nothing is hidden here; the marker's display is left to
    // the default.
    if (ctl_IsShowMessage(message, lParam) && readNumber(context, kItemProcessing, &processing))
        activate(context->window, record, processing == 2 ? kItemSourceKind : kMarkerNoOption);
    return pg_KindDefault(context, message, wParam, lParam, record, args);
}

LONG_PTR imgopt_RestoreButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                     const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    // The default runs first so that the button state set below has the last word when the page
    // becomes active.
    const LONG_PTR answer = pg_KindDefault(context, message, wParam, lParam, record, args);
    LONG jobType = 0;
    if (ctl_NotifyCode(message, lParam) == PSN_SETACTIVE && readNumber(context, kItemJobType, &jobType)) {
        HWND button = GetDlgItem(context->window, record->controlId);
        EnableWindow(button, jobType != kJobTypeNoRestore ? TRUE : FALSE);
        // Shown even when greyed; SW_SHOWNA does it without activating the window.
        ShowWindow(button, SW_SHOWNA);
    }
    return answer;
}

LONG_PTR imgopt_AdjustItemHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                  const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    LONG perType = 0;
    LONG objectType = 0;
    // The object type must be a valid index before it is used. With 4 items, separate values on
    // and type 2, index 2 becomes active, item 277 for brightness; with them off it is index 3,
    // the common item 274. A value that can't be read or is out of range leaves the active item
    // alone.
    if (ctl_IsShowMessage(message, lParam) && record->itemCount > 0 &&
        readNumber(context, kItemPerObjectType, &perType) && readNumber(context, kItemObjectType, &objectType) &&
        objectType >= 0 && objectType < record->itemCount)
        ui_SetControlActiveItem(context->window, record, perType != 0 ? objectType : record->itemCount - 1);
    return pg_KindDefault(context, message, wParam, lParam, record, args);
}

LRESULT imgopt_ScalePictureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT)
        return bmp_BitmapControlProc(window, message, wParam, lParam);
    // Painting comes before the previous procedure. If that ran first and validated the window,
    // BeginPaint would give paintScale an empty area to draw in.
    paintScale(window);
    // The previous procedure is kept in the sheet's context, found through the parent window.
    // Without one, 0 reports the message as handled, since the painting is already done.
    const SheetContext* sheet = ui_GetSheetContext(GetParent(window));
    if (sheet != nullptr && sheet->pictureProcPrevious != nullptr)
        return CallWindowProcW(sheet->pictureProcPrevious, window, message, wParam, lParam);
    return 0;
}
