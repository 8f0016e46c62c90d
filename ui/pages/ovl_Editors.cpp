/*
 * Runs the dialog pages on which a text or bitmap stamp is created or edited. The items held in
 * context->devmode and context->printerData are the working copy: opening a page for a new stamp
 * fills them, and the control handlers read and write them and mark what changed. Nothing reaches
 * the stamp store until the OK button's validation has checked the path and the name and turned
 * the items into a StampRecord. The name remembered in the sheet at opening decides whether a
 * typed text may still rename a new text stamp, so initEditor has to run before the edit handlers.
 */
#include "ovl_Editors.h"

#include <cstring>
#include <vector>

#include "CommonDialogs.h"
#include "Controls.h"
#include "Edit.h"
#include "Paint.h"
#include "PropertySheet.h"
#include "DMA_ItemTable.h"
#include "Memory.h"
#include "Window.h"
#include "ctl_Edit.h"
#include "ctl_Simple.h"
#include "ddm_Context.h"
#include "ddm_Value.h"
#include "ovl_Overlay.h"
#include "ui_ControlState.h"
#include "ui_Fonts.h"
#include "ui_ItemState.h"
#include "ui_MessageContext.h"
#include "ui_OptionCache.h"
#include "ui_SheetContext.h"
#include "ui_Text.h"
#include "ui_TextBytes.h"
#include "ui_UiContext.h"
#include "util_Module.h"
#include "pg_Handlers.h"

namespace {

constexpr UINT kStringCaption = 265;
constexpr UINT kStringNewTextTitle = 423;
constexpr UINT kStringNewBitmapTitle = 9376;
constexpr UINT kStringDefaultName = 1791;
constexpr UINT kStringStoreFull = 427;
constexpr UINT kStringOverwrite = 428;
constexpr UINT kStringTextName = 9360;
constexpr UINT kStringBitmapName = 9361;
constexpr UINT kStringNoPath = 9362;
constexpr UINT kStringPathTooLong = 9364;
constexpr UINT kStringPathCaption = 9365;
// A limit in ANSI bytes, not in characters; ovl_NameFromText measures against it.
constexpr int kNameBytes = 32;
constexpr int kRadioPrefix = 100;
constexpr LONG kTextReset = 1406;
constexpr LONG kTextNameEdit = 1369;
constexpr LONG kBitmapNameEdit = 1472;
constexpr LONG kBitmapPathEdit = 1474;
constexpr LONG kBitmapPreview = 1470;
constexpr LONG kSampleFontControls[2] = {1435, 1436};
constexpr LONG kPositionRadios[] = {1437, 1438, 1439, 1440, 1441, 1442, 1443, 1444, 1445};
constexpr LONG kPositionFrames[] = {1385, 1367, 1386, 1387, 1365};

// A page with any other id is treated as a text editor, which decides the edit that gets the focus
// in refuse and the kind passed to stamp_CheckName.
bool bitmapEditor(const MessageContext* context)
{
    return context->pageId == kOvlNewBitmap || context->pageId == kOvlEditBitmap;
}

bool newEditor(const MessageContext* context)
{
    return context->pageId == kOvlNewText || context->pageId == kOvlNewBitmap;
}

SheetContext* sheetOf(const MessageContext* context)
{
    return ui_GetSheetContext(context->window);
}


// The buffer has room for one character more than asked and starts zeroed; the result ends at the
// first null character in it.
std::u16string itemText(BYTE* devmode, BYTE* printerData, WORD id, size_t chars)
{
    std::vector<WCHAR> text(chars + 1, 0);
    ddm_ReadItemText(id, devmode, printerData, text.data(), chars + 1);
    return text.data();
}

void markOne(MessageContext* context, const ControlRecord* record, WORD id)
{
    pg_MarkChanged(context, record, &id, 1);
}

// Shows the message with the insert formatted into it and returns the box's answer, which
// ovl_OkHandler compares with IDOK. If the formatting fails, the same string is shown by its id
// without the insert, so the user still gets a message.
int show(HWND page, UINT style, UINT textId, const std::u16string& insert)
{
    LPWSTR text = nullptr;
    if (!ui_LoadFormattedString(util_GetResourceModule(), &text, 512, textId, insert.c_str()))
        return ui_ShowResourceMessage(page, kStringCaption, nullptr, style | MB_ICONEXCLAMATION, textId, nullptr);
    const int answer = ui_ShowResourceMessage(page, kStringCaption, nullptr, style | MB_ICONEXCLAMATION, kUiNoString,
                                              text);
    // The formatted text belongs to this function and can go once the box has closed.
    GlobalFree(text);
    return answer;
}

// The face of item 305 among the options of 305; a face the list lacks makes the font group
// rewritten from the sheet's fonts.
void checkFace(MessageContext* context)
{
    // A list that is not there counts like a list without the face: both lead to the rewrite
    // below.
    const DdmOptionList* list = ui_GetCachedOptionList(context->window, 305);
    const std::u16string face = pg_ItemText(context, 305, LF_FACESIZE);
    if (list != nullptr && ddm_FindOptionByText(list, face.c_str()) != nullptr)
        return;
    // The ids of the rewritten items are just freed here. Unlike ovl_FontFaceHandler, this step
    // marks nothing as changed, since it happens while the page opens and not through a user's
    // choice.
    WORD* ids = nullptr;
    LONG count = 0;
    if (ui_StoreFontItems(context, &ids, &count, context->devmode, context->printerData, kUiFontGroupFirst))
        GlobalFree(ids);
}

// The order matters: the stamp is loaded first, because the remembered name and the face check
// read the items it leaves. The defaults of a new bitmap come last and replace the loaded name.
void initEditor(MessageContext* context)
{
    HWND page = context->window;
    SheetContext* sheet = sheetOf(context);
    if (newEditor(context)) {
        const std::u16string title = ui_ResourceText(context->pageId == kOvlNewText ? kStringNewTextTitle
                                                                                    : kStringNewBitmapTitle);
        if (!title.empty())
            SetWindowTextW(page, title.c_str());
        ovl_LoadStamp(page, context->devmode, context->printerData, nullptr, kOvlLoadBuiltin);
        if (context->pageId == kOvlNewBitmap)
            pg_WriteText(context, kOvlText, u"", kOvlTextBytes);
        if (sheet != nullptr) {
            // The sheet owns this string, so the one from an earlier editor is freed before the
            // pointer is replaced; GlobalFree accepts null.
            GlobalFree(sheet->overlayName);
            const std::u16string name = pg_ItemText(context, kOvlName, kStampNameChars);
            // GPTR zeroes the block, which supplies the terminator that copy does not write. If
            // the allocation fails the pointer stays null, and ovl_TextEditHandler then leaves the
            // name alone.
            sheet->overlayName = static_cast<LPWSTR>(GlobalAlloc(GPTR, kOvlNameBytes));
            if (sheet->overlayName != nullptr)
                name.copy(sheet->overlayName, std::min<size_t>(name.size(), kStampNameChars - 1));
        }
    }
    checkFace(context);
    ovl_BitmapDefaults(context);
}

// The stamp the items describe, saved. 1 saved.
bool saveItems(MessageContext* context)
{
    // The steps stop at the first failure: without a sheet, or with items that do not make a
    // record, the store is not touched and the answer is false.
    const SheetContext* sheet = sheetOf(context);
    StampRecord record{};
    return sheet != nullptr && ovl_ReadRecord(context->devmode, context->printerData, &record) &&
           stamp_Save(sheet->printer, &record, sheet->context) == kStampOk;
}

// The overlay name of the page that opened the editor.
std::u16string openerName(const MessageContext* context)
{
    // Reads the settings of the opening window, not those of this page, so a name edited here can
    // be compared with the one the editor started from. The owner is preferred to the parent;
    // without settings the name is empty.
    BYTE* devmode = nullptr;
    BYTE* printerData = nullptr;
    HWND opener = context->owner != nullptr ? context->owner : GetParent(context->window);
    if (!ui_GetSettings(opener, &devmode, &printerData))
        return std::u16string();
    return itemText(devmode, printerData, kOvlName, kStampNameChars);
}

// The answer 1 tells the sender of kUiMsgValidate that the page refuses, and the focus goes to the
// name edit so that the user can correct it.
LONG_PTR refuse(MessageContext* context)
{
    SetFocus(GetDlgItem(context->window, bitmapEditor(context) ? kBitmapNameEdit : kTextNameEdit));
    return 1;
}

// An empty text counts as blank too, because the search then finds nothing either. Only spaces are
// skipped: a tab counts as content.
bool blank(const std::u16string& text)
{
    return text.find_first_not_of(u' ') == std::u16string::npos;
}

// Reads the edit itself, which can be ahead of item kOvlPath until ovl_BitmapPathHandler stores
// it. A longer text is cut to kOvlPathChars - 1 characters.
std::u16string pathText(HWND page)
{
    WCHAR text[kOvlPathChars] = {};
    GetDlgItemTextW(page, kBitmapPathEdit, text, kOvlPathChars);
    return text;
}

}  // namespace

// Shortens the text from its end until it measures at most kNameBytes. If 20 double-byte
// characters measure 40 bytes, four are dropped and 16 remain at 32. An empty text stays empty,
// which the caller has to check.
std::u16string ovl_NameFromText(std::u16string_view text)
{
    std::u16string name(text);
    if (ui_GetAnsiByteLength(name.c_str()) <= kNameBytes)
        return name;
    // Whole characters only: a double-byte character that would straddle the limit stays out.
    while (!name.empty() && ui_GetAnsiByteLength(name.c_str()) > kNameBytes)
        name.pop_back();
    return name;
}

// Does nothing and returns 0 on any page but the new bitmap one, so initEditor can call it without
// asking. It writes fixed values, so the second call through ovl_BitmapDefaultsHandler gives the
// same result. The 1 means that the defaults were applied, not that each write succeeded.
int ovl_BitmapDefaults(MessageContext* context)
{
    if (context == nullptr || context->pageId != kOvlNewBitmap)
        return 0;
    const std::u16string name = ui_ResourceText(kStringDefaultName);
    pg_WriteText(context, kOvlName, name, kOvlNameBytes);
    // The edit is set directly along with the item, so both hold the same name without waiting for
    // a refresh.
    SetDlgItemTextW(context->window, kBitmapNameEdit, name.c_str());
    pg_WriteText(context, kOvlPath, u"", kOvlPathBytes);
    pg_WriteText(context, kOvlText, u"", kOvlTextBytes);
    ddm_SetItemNumber(kOvlPosition, context->devmode, context->printerData, kOvlNewBitmapPosition);
    return 1;
}

LONG_PTR ovl_EditorPageHandler(MessageContext* context, UINT message, WPARAM, LPARAM lParam, const ControlRecord*,
                               const void*)
{
    if (context == nullptr)
        return 0;
    if (message == WM_INITDIALOG) {
        initEditor(context);
        return 0;
    }
    if (message == WM_NOTIFY)
        pg_FollowSampleFonts(context, lParam, kSampleFontControls);
    return 0;
}

LONG_PTR ovl_BitmapDefaultsHandler(MessageContext* context, UINT message, WPARAM, LPARAM, const ControlRecord*,
                                   const void*)
{
    if (context != nullptr && message == WM_INITDIALOG)
        ovl_BitmapDefaults(context);
    return 0;
}

// On WM_INITDIALOG the texts of all position radios are extended, not just that of the record's
// control. Each such call adds another 100 spaces, so one record per page should carry this
// handler.
LONG_PTR ovl_PositionRadioHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                  const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    HWND page = context->window;
    if (message == WM_INITDIALOG) {
        // The template's texts stay for accessibility; the pushed-out text leaves the circles.
        for (LONG id : kPositionRadios) {
            WCHAR text[128] = {};
            GetDlgItemTextW(page, id, text, 128);
            const std::u16string shown = std::u16string(kRadioPrefix, u' ') + text;
            SetDlgItemTextW(page, id, shown.c_str());
        }
    }
    const LONG_PTR answer = pg_KindDefault(context, message, wParam, lParam, record, args);
    // Checked after pg_KindDefault, so that the frames copy the enabled state the radio has once
    // the default handling is done. On a sheet that may not change they are left as they are.
    if (ctl_IsShowMessage(message, lParam) && context->mayChange == 1) {
        const BOOL enabled = IsWindowEnabled(GetDlgItem(page, record->controlId));
        for (LONG id : kPositionFrames)
            EnableWindow(GetDlgItem(page, id), enabled);
    }
    return answer;
}

// On the new text page the stamp's name follows the typed text while it is still the one
// remembered at opening. With "A" remembered, typing "DRAFT" and leaving the edit makes the name
// "DRAFT"; it then differs from "A", so later texts no longer rename the stamp. A name the user
// has entered is kept for the same reason.
LONG_PTR ovl_TextEditHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    // A refresh that does not concern the text ends here, before the default handling can touch
    // the edit.
    if (message == kUiMsgRefresh && !ui_IsItemChanged(context, kOvlText))
        return 0;
    const LONG_PTR answer = pg_KindDefault(context, message, wParam, lParam, record, args);
    // When the edit loses the focus to the reset button the name must not follow: ovl_ResetHandler
    // keeps the current name, and would keep one taken from the text being discarded.
    if (!ctl_IsCommand(message, wParam, EN_KILLFOCUS) ||
        GetFocus() == GetDlgItem(context->window, kTextReset) || context->pageId != kOvlNewText)
        return answer;
    const SheetContext* sheet = sheetOf(context);
    const std::u16string name = pg_ItemText(context, kOvlName, kStampNameChars);
    if (sheet == nullptr || sheet->overlayName == nullptr || name != sheet->overlayName)
        return answer;
    // The commit of the edit has stored the text; only a text that names otherwise changes it.
    const std::u16string typed = ovl_NameFromText(pg_ItemText(context, kOvlText, kOvlTextBytes / 2));
    // An empty text gives no name, and an equal one needs no write. The item is marked only after
    // the write succeeded.
    if (typed.empty() || typed == name || !pg_WriteText(context, kOvlName, typed, kOvlNameBytes))
        return answer;
    markOne(context, record, kOvlName);
    return answer;
}

LONG_PTR ovl_FontFaceHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    if (message == kUiMsgRefresh && !ui_IsItemChanged(context, 305))
        return 0;
    const LONG_PTR answer = pg_KindDefault(context, message, wParam, lParam, record, args);
    // Tested after the default handling, which is where the choice gets stored. The font items
    // that go with the new face are then rewritten and marked as one group; the id array belongs
    // to this function afterwards.
    if (message == WM_COMMAND && context->pending != 0 && ui_IsItemChanged(context, 305)) {
        WORD* ids = nullptr;
        LONG count = 0;
        if (ui_StoreFontItems(context, &ids, &count, context->devmode, context->printerData, kUiFontGroupFirst)) {
            pg_MarkChanged(context, record, ids, count);
            GlobalFree(ids);
        }
    }
    return answer;
}

// Turns the choice into an actual colour in kOvlColour. Choice 8 takes the value of
// kOvlCustomColour, so a custom 0x0000FF stores 255, red as a COLORREF; other choices are looked
// up by index. If the colour cannot be determined, kOvlColour keeps its old value.
LONG_PTR ovl_ColourChoiceHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    const LONG_PTR answer = pg_KindDefault(context, message, wParam, lParam, record, args);
    if (message != WM_COMMAND || context->pending == 0 || !ui_IsItemChanged(context, kOvlColourChoice))
        return answer;
    LONG choice = 0;
    DWORD colour = 0;
    if (!ddm_ReadItemNumber(kOvlColourChoice, context->devmode, context->printerData, &choice))
        return answer;
    if (choice == 8) {
        LONG custom = 0;
        if (!ddm_ReadItemNumber(kOvlCustomColour, context->devmode, context->printerData, &custom))
            return answer;
        colour = static_cast<DWORD>(custom);
    } else if (!util_GetIndexColor(0, &colour, choice)) {
        return answer;
    }
    // ddm_SetItemNumber returns 0 on success, so the mark follows a successful write.
    if (ddm_SetItemNumber(kOvlColour, context->devmode, context->printerData, static_cast<LONG>(colour)) == 0)
        markOne(context, record, kOvlColour);
    return answer;
}

// A click first has the page validate its controls and gives up if one refuses; then the colour
// dialog opens. Cancelling it leaves the items as they were.
LONG_PTR ovl_CustomColourHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    if (!ctl_IsCommand(message, wParam, BN_CLICKED))
        return pg_KindDefault(context, message, wParam, lParam, record, args);
    HWND page = context->window;
    // Named by the sender, so that the OK button's check (which saves the stamp) stays out of it.
    if (SendMessageW(page, kUiMsgValidate, static_cast<WPARAM>(record->controlId), 0) != 0)
        return 0;
    LONG current = 0;
    ddm_ReadItemNumber(kOvlCustomColour, context->devmode, context->printerData, &current);
    // ChooseColorW requires an array of 16 colours. The first slot offers the current custom
    // colour and the rest start white; the array is local, so colours the user adds there last for
    // this one dialog.
    COLORREF custom[16];
    custom[0] = static_cast<COLORREF>(current);
    for (int i = 1; i < 16; ++i)
        custom[i] = RGB(255, 255, 255);
    CHOOSECOLORW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = page;
    dialog.rgbResult = static_cast<COLORREF>(current);
    dialog.lpCustColors = custom;
    dialog.Flags = CC_RGBINIT | CC_FULLOPEN;
    if (!ChooseColorW(&dialog))
        return 0;
    const LONG chosen = static_cast<LONG>(dialog.rgbResult);
    // Both items get the same colour, the second only if the first was stored. Item
    // kOvlColourChoice is not touched here.
    if (ddm_SetItemNumber(kOvlCustomColour, context->devmode, context->printerData, chosen) == 0 &&
        ddm_SetItemNumber(kOvlColour, context->devmode, context->printerData, chosen) == 0)
        markOne(context, record, kOvlColour);
    return 0;
}

// Keeps edit and item in step: showing copies the item to the edit, and leaving the edit, a
// validation or leaving the page copies it back. It never refuses; an empty path is caught in
// ovl_OkHandler.
LONG_PTR ovl_BitmapPathHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlRecord* record, const void*)
{
    if (context == nullptr || record == nullptr)
        return 0;
    HWND page = context->window;
    if (ctl_IsShowMessage(message, lParam)) {
        const std::u16string path = pg_ItemText(context, kOvlPath, kOvlPathChars);
        SetDlgItemTextW(page, record->controlId, path.c_str());
        return 0;
    }
    if (ctl_IsCommand(message, wParam, EN_CHANGE)) {
        ui_LimitEditText(page, record->controlId, (kOvlPathChars - 1) * 2, nullptr, nullptr, 4);
        return 0;
    }
    if (ctl_IsCommand(message, wParam, EN_KILLFOCUS) || message == kUiMsgValidate ||
        ctl_NotifyCode(message, lParam) == PSN_KILLACTIVE) {
        // This runs for a validation from any sender, the custom colour button's included. The
        // preview is redrawn since the path may now be another one.
        pg_WriteText(context, kOvlPath, pathText(page), kOvlPathBytes);
        InvalidateRect(GetDlgItem(page, kBitmapPreview), nullptr, TRUE);
    }
    return 0;
}

LONG_PTR ovl_BrowseBitmapHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM,
                                 const ControlRecord* record, const void*)
{
    if (context == nullptr || record == nullptr || !ctl_IsCommand(message, wParam, BN_CLICKED))
        return 0;
    HWND page = context->window;
    // The dialog expects pairs of null-terminated strings closed by an extra null; the literal's
    // own terminator is that extra one.
    static constexpr char16_t kFilter[] = u"Bitmap File (*.Bmp)\0*.bmp\0";
    WCHAR file[kOvlPathChars] = {};
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = page;
    dialog.lpstrFilter = kFilter;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file;
    dialog.nMaxFile = kOvlPathChars;
    dialog.lpstrInitialDir = u"C:";
    dialog.lpstrDefExt = u".bmp";
    dialog.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_NOREADONLYRETURN | OFN_NONETWORKBUTTON;
    // A path that is too long returns the user to the dialog, with the refused path still in the
    // buffer as its starting name. Cancelling ends the loop with item and edit unchanged.
    while (GetOpenFileNameW(&dialog)) {
        // The length is measured in ANSI bytes, so a path that fits the buffer in characters can
        // still be refused when it contains double-byte characters.
        if (ui_GetAnsiByteLength(file) >= kOvlPathChars) {
            ui_ShowResourceMessage(page, kStringPathCaption, nullptr, MB_OK | MB_ICONEXCLAMATION, kStringPathTooLong,
                                   nullptr);
            continue;
        }
        if (context->devmode == nullptr || !pg_WriteText(context, kOvlPath, file, kOvlPathBytes)) {
            ui_ShowResourceMessage(page, kUiNoString, u"Message", MB_OK, kUiNoString, u"Error");
            break;
        }
        SetDlgItemTextW(page, kBitmapPathEdit, file);
        markOne(context, record, kOvlPath);
        break;
    }
    InvalidateRect(GetDlgItem(page, kBitmapPreview), nullptr, TRUE);
    return 0;
}

// Decides on OK whether the page may close: 0 lets it, 1 keeps it open. The path of a bitmap is
// checked first, then the name, and the stamp is saved only after both; a failed save refuses as
// well.
LONG_PTR ovl_OkHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                       const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    if (message != kUiMsgValidate)
        return pg_KindDefault(context, message, wParam, lParam, record, args);
    // Only the OK button's own check: another control's validation names its sender.
    if (wParam != 0)
        return 0;
    HWND page = context->window;
    const std::u16string name = pg_ItemText(context, kOvlName, kStampNameChars);
    if (bitmapEditor(context) && blank(pg_ItemText(context, kOvlPath, kOvlPathChars))) {
        show(page, MB_OK, kStringNoPath, name);
        SetFocus(GetDlgItem(page, kBitmapPathEdit));
        return 1;
    }
    const SheetContext* sheet = sheetOf(context);
    if (sheet == nullptr)
        return 1;
    // The last argument tells the store which kind is being saved, 1 for a bitmap and 2 for a
    // text, since a clash depends on the kind of the stamp that already has the name.
    const int check = stamp_CheckName(sheet->printer, name.c_str(), sheet->context, bitmapEditor(context) ? 1 : 2);
    switch (check) {
    case kStampOk:
        return saveItems(context) ? 0 : refuse(context);
    case kStampNameInUse:
    case kStampNameOfTextStamp:
    case kStampNameOfPlainStamp:
    case kStampBuiltinNameNewText:
        // An existing stamp saved under the name it was opened with replaces itself without a
        // question. Opened as "A" and still "A", it is saved at once; renamed to "B" while "B" is
        // in use, it goes on to the overwrite question.
        if (!newEditor(context) && name == openerName(context))
            return saveItems(context) ? 0 : refuse(context);
        if (check == kStampNameInUse) {
            if (show(page, MB_OKCANCEL, kStringOverwrite, name) == IDOK)
                return saveItems(context) ? 0 : refuse(context);
            return refuse(context);
        }
        // These clashes cannot be overwritten, so the message offers no choice and the user has to
        // pick another name.
        show(page, MB_OK, check == kStampNameOfPlainStamp ? kStringBitmapName : kStringTextName, name);
        return refuse(context);
    case kStampListFull:
        show(page, MB_OK, kStringStoreFull, name);
        return refuse(context);
    // Any other result is refused without a message; the focus on the name edit is the only sign.
    default:
        return refuse(context);
    }
}

// Reloads the stamp's contents but keeps its identity: the name, and for a bitmap the path, are
// saved before the load and written back after it.
LONG_PTR ovl_ResetHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    if (!ctl_IsCommand(message, wParam, BN_CLICKED))
        return pg_KindDefault(context, message, wParam, lParam, record, args);
    HWND page = context->window;
    // Taking the focus makes an edit that still has it send EN_KILLFOCUS at once, so its pending
    // text is handled before the name is read below.
    SetFocus(GetDlgItem(page, record->controlId));
    const std::u16string name = pg_ItemText(context, kOvlName, kStampNameChars);
    // Taken from the edit and not from the item, so what the user sees there survives the reset.
    const std::u16string path = bitmapEditor(context) ? pathText(page) : std::u16string();
    // A new text stamp is loaded without a name, as in initEditor; the other pages pass the
    // current one.
    ovl_LoadStamp(page, context->devmode, context->printerData,
                  context->pageId == kOvlNewText ? nullptr : name.c_str(), kOvlLoadBuiltin);
    pg_WriteText(context, kOvlName, name, kOvlNameBytes);
    if (bitmapEditor(context)) {
        pg_WriteText(context, kOvlPath, path, kOvlPathBytes);
        // A bitmap stamp carries no text, so whatever the load left there is emptied, as when a
        // new bitmap page opens.
        pg_WriteText(context, kOvlText, u"", kOvlTextBytes);
    }
    ovl_MarkChanged(context, record);
    return 0;
}
