/*
 * Runs three wizard pages that show a common row of three steps, each step a picture with a label
 * on it. The dialog procedures differ only in the page id they pass to wizardProcedure, which
 * finds the page's StepPage, sets the wizard buttons, proposes the step value and colours the
 * statics, and leaves the general work to ui_PageProcedure. The brush and the bold font are shared
 * through the SheetContext: any page may create them, and page 56 deletes them when it is
 * destroyed. The step bitmaps belong to the single page, which loads them after WM_INITDIALOG and
 * releases them at WM_DESTROY.
 */
#include "dlg_Wizard.h"

#include <cstring>
#include <iterator>

#include "Controls.h"
#include "DeviceContext.h"
#include "Edit.h"
#include "Gdi.h"
#include "GdiDraw.h"
#include "GdiPicture.h"
#include "Memory.h"
#include "Message.h"
#include "Paint.h"
#include "PropertySheet.h"
#include "ResourceImages.h"
#include "ScrollBar.h"
#include "User.h"
#include "Window.h"
#include "bmp_Control.h"
#include "ctl_Button.h"
#include "ctl_List.h"
#include "ctl_Simple.h"
#include "ddm_Value.h"
#include "ctl_Numeric.h"
#include "pg_Pages.h"
#include "pic_OptionPictures.h"
#include "pic_ValuePicture.h"
#include "rule_Conflict.h"
#include "rule_Engine.h"
#include "ui_Conflict.h"
#include "ui_SheetContext.h"
#include "ui_Slots.h"
#include "ui_UiContext.h"
#include "util_Module.h"

namespace {

constexpr LONG kNote = 4978;
constexpr int kNoteMargin = 3;
constexpr WORD kLookupItem = 1;

// Step bitmaps: the current step, a later one, one done.
constexpr UINT kStepCurrent = 5654;
constexpr UINT kStepLater = 5655;
constexpr UINT kStepDone = 5656;

// What sets one page apart from the others. labels, pictures and bitmaps run in parallel: the same
// index means the same step in all three.
struct StepPage {
    LONG pageId;
    LONG labels[3];
    LONG pictures[3];
    UINT bitmaps[3];
    // Must be one of the three labels above, the one whose step has the kStepCurrent bitmap.
    LONG current;  // the bold label
    LONG note;     // the step's note under the row of steps
    LPARAM buttons;
    // The value proposed for the step item when the page becomes active, 1 to 3; finishing the
    // wizard proposes 0.
    WORD step;
};

constexpr StepPage kSteps[] = {
    {56, {4910, 4911, 4912}, {4913, 4914, 4915}, {kStepCurrent, kStepLater, kStepLater}, 4910, 4916,
     PSWIZB_NEXT, 1},
    {57, {4940, 4941, 4942}, {4943, 4944, 4945}, {kStepDone, kStepCurrent, kStepLater}, 4941, 4946,
     PSWIZB_BACK | PSWIZB_NEXT, 2},
    {58, {4970, 4971, 4972}, {4973, 4974, 4975}, {kStepDone, kStepDone, kStepCurrent}, 4972, 4976,
     PSWIZB_BACK | PSWIZB_FINISH, 3},
};

// The statics painted on the window colour. One list serves all three pages, so it also holds ids
// that the page at hand does not have.
constexpr LONG kNoteStatics[] = {4916, 4925, 4946, 4952, 4976, 4978, 4983};

// Returns a pointer into the constant table, or nullptr for a page id that is not in it.
const StepPage* stepOf(LONG pageId)
{
    for (const StepPage& page : kSteps)
        if (page.pageId == pageId)
            return &page;
    return nullptr;
}

bool among(const LONG* ids, size_t count, LONG id)
{
    for (size_t i = 0; i < count; ++i)
        if (ids[i] == id)
            return true;
    return false;
}

// Gives nullptr when the window has no UiContext, so callers test the result before using it.
SheetContext* sheetOf(HWND window)
{
    UiContext* ui = ui_GetUiContext(window);
    return ui != nullptr ? ui->sheet : nullptr;
}

// The wizard's brush and bold font, made once for its sheet.
void makeSheetTools(HWND window, SheetContext* sheet)
{
    // Both tools are made only when missing, so every page can call this during its own start.
    if (sheet->wizardBrush == nullptr)
        sheet->wizardBrush = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    if (sheet->wizardBoldFont == nullptr) {
        auto* font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
        LOGFONTW face{};
        // GetObjectW returns the number of bytes it filled in, so this makes sure the whole
        // LOGFONTW is there. If it is not, the bold font stays null, the label keeps its normal
        // font and the next page tries again.
        if (font != nullptr && GetObjectW(font, sizeof face, &face) == sizeof face) {
            face.lfWeight = 700;
            sheet->wizardBoldFont = CreateFontIndirectW(&face);
        }
    }
}

void dropSheetTools(SheetContext* sheet)
{
    if (sheet->wizardBrush != nullptr)
        DeleteObject(sheet->wizardBrush);
    if (sheet->wizardBoldFont != nullptr)
        DeleteObject(sheet->wizardBoldFont);
    // Clearing the pointers lets makeSheetTools create new tools later instead of keeping handles
    // that were deleted.
    sheet->wizardBrush = nullptr;
    sheet->wizardBoldFont = nullptr;
}

// The pictures take their step bitmaps; each label moves beside its picture as the bitmap says.
void placeSteps(HWND window, const StepPage& page)
{
    for (int i = 0; i < 3; ++i) {
        HWND picture = GetDlgItem(window, page.pictures[i]);
        HWND label = GetDlgItem(window, page.labels[i]);
        HBITMAP bitmap = LoadBitmapW(util_GetResourceModule(), MAKEINTRESOURCEW(page.bitmaps[i]));
        // Without a picture control nobody takes over the loaded bitmap, so it is deleted here.
        // The step is then left as the template shows it.
        if (picture == nullptr || bitmap == nullptr) {
            if (bitmap != nullptr)
                DeleteObject(bitmap);
            continue;
        }
        auto* previous = reinterpret_cast<HGDIOBJ>(
            SendMessageW(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
        // STM_SETIMAGE hands back the image it replaced, and releasing that one falls to the
        // caller.
        if (previous != nullptr)
            DeleteObject(previous);
        BITMAP size{};
        RECT place{};
        // GetWindowRect answers in screen coordinates while MoveWindow wants those of the parent's
        // client area, hence the conversion of the corner.
        GetWindowRect(picture, &place);
        POINT corner{place.left, place.top};
        ScreenToClient(window, &corner);
        // A missing label is tested only here, because the picture gets its bitmap either way.
        if (label != nullptr && GetObjectW(bitmap, sizeof size, &size) == sizeof size) {
            const RECT r = dlg_StepLabelRect(corner.x, corner.y, size.bmWidth, size.bmHeight);
            MoveWindow(label, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        }
    }
}

// One line of text, centred from top to bottom of its static.
void centreVertically(HWND window, LONG id)
{
    HWND text = GetDlgItem(window, id);
    if (text != nullptr)
        SetWindowLongW(text, GWL_STYLE, GetWindowLongW(text, GWL_STYLE) | SS_CENTERIMAGE);
}

// Takes each bitmap out of its picture before deleting it, so the control does not keep a handle
// to a deleted one.
void dropStepBitmaps(HWND window, const StepPage& page)
{
    for (LONG id : page.pictures) {
        HWND picture = GetDlgItem(window, id);
        auto* bitmap = picture != nullptr ? reinterpret_cast<HGDIOBJ>(SendMessageW(picture, STM_SETIMAGE, IMAGE_BITMAP, 0))
                                          : nullptr;
        if (bitmap != nullptr)
            DeleteObject(bitmap);
    }
}

// The step value proposed for DDM 1887 as a user's change: the constraints, then the resolution.
void proposeStep(HWND window, WORD step)
{
    SheetContext* sheet = sheetOf(window);
    BYTE* devmode = nullptr;
    BYTE* printerData = nullptr;
    WORD type = 0;
    DWORD size = 0;
    BYTE held[8] = {};
    // The item is read for its type, which the calls below need; the value in held is not used. A
    // failed read ends the proposal.
    if (sheet == nullptr || !ui_GetSettings(window, &devmode, &printerData) ||
        ddm_GetValue(kItemWizardStep, devmode, printerData, &type, &size, held) != 0)
        return;
    // The step goes into the first two bytes of a zeroed buffer: step 2 becomes 02 00 followed by
    // six zero bytes.
    BYTE value[8] = {};
    std::memcpy(value, &step, sizeof step);
    ConflictList* list = rule_NewConflictList();
    if (list == nullptr)
        return;
    // Only a result of 0 goes on to ui_ResolveValueConflicts, which receives the list that this
    // check was given. The list is freed whichever way the check ends.
    if (rule_CheckItemChange(0, sheet->printer, sheet->context, devmode, printerData, nullptr, kItemWizardStep, type,
                             value, list, nullptr, kLookupItem) == 0) {
        WORD* changed = nullptr;
        ui_ResolveValueConflicts(window, sheet->printer, kUiConflictFromControl, sheet->context, devmode, printerData,
                                 kItemWizardStep, type, value, &changed, list);
        // The array arrives through the pointer and is released here without being looked at.
        GlobalFree(changed);
    }
    rule_FreeConflictList(list);
}

// Chooses the text colour and background brush of a static. Returns -1 for a control it does not
// handle, which sends the message on to ui_PageProcedure.
INT_PTR colourStatic(HWND window, WPARAM wParam, LPARAM lParam, const StepPage& page)
{
    SheetContext* sheet = sheetOf(window);
    auto* dc = reinterpret_cast<HDC>(wParam);
    const LONG id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
    // A label lies on its step picture, so it gets a hollow brush and a transparent text
    // background; a filled brush would cover the bitmap.
    if (among(page.labels, 3, id)) {
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkMode(dc, TRANSPARENT);
        return reinterpret_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
    }
    // If the brush could not be made, the notes fall through to the colours of the general page
    // procedure.
    if (sheet != nullptr && sheet->wizardBrush != nullptr && among(kNoteStatics, std::size(kNoteStatics), id)) {
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkMode(dc, TRANSPARENT);
        return reinterpret_cast<INT_PTR>(sheet->wizardBrush);
    }
    return -1;
}

// Common procedure of the three pages. Some messages are answered here, the others go on to
// ui_PageProcedure, with work done before or after that call as the message requires.
INT_PTR wizardProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId)
{
    const StepPage* page = stepOf(pageId);
    if (page == nullptr)
        return 0;
    // lParam is read as an NMHDR only for WM_NOTIFY. For other messages code stays 0, which
    // matches no PSN code, as those are negative.
    const auto* header = message == WM_NOTIFY ? reinterpret_cast<const NMHDR*>(lParam) : nullptr;
    const int code = header != nullptr ? static_cast<int>(header->code) : 0;
    if (code == PSN_SETACTIVE) {
        // The sheet's parent window owns the buttons, so each page asks for its own set when it
        // becomes active. The branch does not return: ui_PageProcedure sees the activation too.
        SendMessageW(GetParent(window), PSM_SETWIZBUTTONS, 0, page->buttons);
        proposeStep(window, page->step);
    } else if (code == PSN_WIZFINISH) {
        // Finishing sets the step item back to 0 and returns without calling ui_PageProcedure. A
        // DWLP_MSGRESULT of 0 lets the property sheet close; a nonzero value would keep it open.
        proposeStep(window, 0);
        ctl_FreeListImages(window);
        SetWindowLongPtrW(window, DWLP_MSGRESULT, 0);
        return TRUE;
    } else if (message == WM_CTLCOLORSTATIC) {
        const INT_PTR brush = colourStatic(window, wParam, lParam, *page);
        if (brush != -1)
            return brush;
    } else if (message == WM_DESTROY) {
        // WM_DESTROY reaches a dialog before its child windows are destroyed, so the pictures can
        // still be asked for their bitmaps.
        dropStepBitmaps(window, *page);
        if (pageId == 56 && sheetOf(window) != nullptr)
            dropSheetTools(sheetOf(window));
    }
    // The general procedure runs before the start-up work below, and its answer is what the page
    // returns, whatever that work does.
    const INT_PTR answer = ui_PageProcedure(window, message, wParam, lParam, pageId, kUiProcNestedPage);
    if (message == WM_INITDIALOG) {
        if (SheetContext* sheet = sheetOf(window))
            makeSheetTools(window, sheet);
        SheetContext* sheet = sheetOf(window);
        // Runs after makeSheetTools, which may have left the font null; the label then keeps the
        // dialog's font.
        if (sheet != nullptr && sheet->wizardBoldFont != nullptr)
            SendDlgItemMessageW(window, page->current, WM_SETFONT, reinterpret_cast<WPARAM>(sheet->wizardBoldFont), 0);
        placeSteps(window, *page);
        for (LONG label : page->labels)
            centreVertically(window, label);
        centreVertically(window, page->note);
        // The note control exists on the last page only, hence the test for the page id.
        if (pageId == 58)
            SendDlgItemMessageW(window, kNote, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN,
                                MAKELPARAM(kNoteMargin, kNoteMargin));
    }
    return answer;
}

}  // namespace

// Gives the label's place on its picture: 3 pixels in from the left and 21 narrower than the
// bitmap. A picture at 10, 20 with a bitmap of 121 by 30 gives left 13, top 20, right 113, bottom
// 50. A bitmap of 21 pixels or less gives a width of 0, not a negative one.
RECT dlg_StepLabelRect(LONG pictureLeft, LONG pictureTop, LONG bitmapWidth, LONG bitmapHeight)
{
    const LONG left = pictureLeft + 3;
    const LONG width = bitmapWidth > 21 ? bitmapWidth - 21 : 0;
    return RECT{left, pictureTop, left + width, pictureTop + bitmapHeight};
}

// A dialog procedure is not told its page id, so each page needs an entry point that supplies it.
INT_PTR dlg56_WizardProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return wizardProcedure(window, message, wParam, lParam, 56);
}

INT_PTR dlg57_WizardProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return wizardProcedure(window, message, wParam, lParam, 57);
}

INT_PTR dlg58_WizardProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return wizardProcedure(window, message, wParam, lParam, 58);
}

// Lets the general text handler act first, so that the scroll range below is measured on the text
// it has set. Its answer is returned in every case.
LONG_PTR dlg58_NoteHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                           const ControlRecord* record, const void* args)
{
    const LONG_PTR answer = ctl_StaticTextHandler(context, message, wParam, lParam, record, args);
    if (context == nullptr || record == nullptr || !ctl_IsShowMessage(message, lParam))
        return answer;
    HWND note = GetDlgItem(context->window, record->controlId);
    if (note == nullptr)
        return answer;
    // The bar is switched on before measuring and taken away again if it is not needed.
    ShowScrollBar(note, SB_VERT, TRUE);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE;
    // nMax counts from 0: five lines give 4, which is less than a page of 5, so everything fits
    // and the bar goes. Six lines give 5 on the same page, and the bar stays.
    if (GetScrollInfo(note, SB_VERT, &info) && info.nMax < static_cast<int>(info.nPage))
        ShowScrollBar(note, SB_VERT, FALSE);
    return answer;
}

// Window procedure of the step pictures. Painting goes to the procedure kept in the sheet context,
// or to DefWindowProcW if there is none, and every other message to bmp_BitmapControlProc.
LRESULT dlg_StepPictureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT)
        return bmp_BitmapControlProc(window, message, wParam, lParam);
    const SheetContext* sheet = ui_GetSheetContext(GetParent(window));
    const LRESULT answer = sheet != nullptr && sheet->pictureProcPrevious != nullptr
                               ? CallWindowProcW(sheet->pictureProcPrevious, window, message, wParam, lParam)
                               : DefWindowProcW(window, message, wParam, lParam);
    // The step's label lies on the picture: what the picture painted over it is painted again.
    if (HWND label = GetWindow(window, GW_HWNDNEXT)) {
        // Relies on the label being the next sibling after its picture, so the order of the
        // controls in the template matters. UpdateWindow repaints it at once instead of waiting
        // for the message queue.
        InvalidateRect(label, nullptr, TRUE);
        UpdateWindow(label);
    }
    return answer;
}

LONG_PTR dlg58_HelpButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const ControlRecord* record, const void* args)
{
    return ctl_PushButtonHandler(context, message, wParam, lParam, record, args);
}

namespace {

constexpr BoundItem kItem1882[] = {{1882, 3}};
constexpr BoundItem kItem1883[] = {{1883, 3}};
constexpr BoundItem kItem1884[] = {{1884, 3}};
constexpr BoundItem kItem1885[] = {{1885, 3}};
constexpr BoundItem kItem1886[] = {{1886, 3}};
constexpr BoundItem kItem9036[] = {{0x9036, 3}};
constexpr ListParams kOptions{1, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr};
constexpr PictureArgs kOptionPicture{pic_OptionPictures, 0, nullptr, 0, 1, kPicBackgroundCapturedOrFace, 0};
constexpr PictureArgs kFinishingPicture{pic_ValuePicture4917, 0, nullptr, 0, 1, kPicBackgroundCapturedOrFace, 0};
// The ids are in group order and not sorted; the choice rows of kRows56 follow the same order. The
// 6 in kChoices must match the length of this array.
constexpr LONG kChoiceIds[] = {4922, 4919, 4923, 4920, 4924, 4921};
constexpr RadioGroupParams kChoices{6, kChoiceIds};
constexpr StaticTextParams kOptionText{1, 0};
constexpr ButtonAction kHelp{kButtonHelp, nullptr};
// The static paints the step bitmap it was given.
constexpr PictureArgs kStepPicture{nullptr, 0, dlg_StepPictureProc, 0, 0, kPicBackgroundNone, 0};

// A row with no control and no item, present for its handler alone. The tables of pages 56 and 58
// begin with it, that of page 57 does not.
constexpr ControlRecord kPageEntry{kUiNone, 0, nullptr, 0, page_NoOpHandler, nullptr, kUiNone, kUiNone, nullptr};

// Row of a step picture. The ids used must be those in kSteps, because placeSteps supplies the
// bitmap and this row only installs dlg_StepPictureProc.
constexpr ControlRecord step(LONG id)
{
    return {id, 0, nullptr, 14, nullptr, &kStepPicture, kUiNone, kUiNone, nullptr};
}

// Row of one radio button; all six share item 1882 and the same group.
constexpr ControlRecord choice(LONG id)
{
    return {id, 1, kItem1882, 5, nullptr, &kChoices, kUiNone, kUiNone, nullptr};
}

constexpr ControlRecord kRows56[] = {
    kPageEntry, step(4913), step(4914), step(4915),
    {4917, 1, kItem1882, 14, nullptr, &kFinishingPicture, kUiNone, kUiNone, nullptr},
    choice(4922), choice(4919), choice(4923), choice(4920), choice(4924), choice(4921),
};

// Picture 4947 is bound to item 1882 like the radio buttons of page 56, so the choice made there
// is the one pictured here.
constexpr ControlRecord kRows57[] = {
    step(4943), step(4944), step(4945),
    {4947, 1, kItem1882, 14, nullptr, &kFinishingPicture, kUiNone, kUiNone, nullptr},
    {4949, 1, kItem1883, 2, nullptr, &kOptions, 4948, 9279, nullptr},
    {4951, 1, kItem1884, 2, nullptr, &kOptions, 4950, 9280, nullptr},
};

// Picture 4977 and list 4980 share item 1885 and go together, while the note is bound to item 1886
// and has its own handler for the scroll bar.
constexpr ControlRecord kRows58[] = {
    kPageEntry, step(4973), step(4974), step(4975),
    {4977, 1, kItem1885, 14, nullptr, &kOptionPicture, kUiNone, kUiNone, nullptr},
    {kNote, 1, kItem1886, 10, dlg58_NoteHandler, &kOptionText, kUiNone, kUiNone, nullptr},
    {4980, 1, kItem1885, 2, nullptr, &kOptions, 4979, 9281, nullptr},
    {4981, 1, kItem9036, 10, nullptr, &kOptionText, kUiNone, kUiNone, nullptr},
    {4982, 0, nullptr, 6, dlg58_HelpButtonHandler, &kHelp, kUiNone, kUiNone, nullptr},
};

}  // namespace

const ControlSet dlg_Controls56{kRows56, static_cast<LONG>(std::size(kRows56)), 0, nullptr, nullptr, 0};
const ControlSet dlg_Controls57{kRows57, static_cast<LONG>(std::size(kRows57)), 0, nullptr, nullptr, 0};
const ControlSet dlg_Controls58{kRows58, static_cast<LONG>(std::size(kRows58)), 0, nullptr, nullptr, 0};
