/*
 * Runs a modal dialog that shows the model's title, version and notices, with or without a logo.
 * One dialog procedure serves two templates, told apart by whether the logo control exists. With
 * it, onInitDialog sets the texts, loads the logo and lays the dialog out around it; without it,
 * onPaint sets the texts. Local handlers stand in for the default ones of their slots, and those
 * for painting and destruction pass the message on. The two fonts and the palette flag are shared
 * by the whole process and last until onDestroy clears them.
 */
#include "about_Dialog.h"

#include <cwchar>
#include <string>

#include "Controls.h"
#include "DeviceContext.h"
#include "Dialog.h"
#include "Format.h"
#include "Gdi.h"
#include "GdiDraw.h"
#include "GdiPicture.h"
#include "Loader.h"
#include "Memory.h"
#include "Message.h"
#include "Paint.h"
#include "bmp_Bitmap.h"
#include "cfg_Model.h"
#include "ctl_Button.h"
#include "ddd_Query.h"
#include "ddm_Context.h"
#include "ddm_Value.h"
#include "ui_PageInit.h"
#include "ui_SheetContext.h"
#include "ui_SheetTitle.h"
#include "ui_Slots.h"
#include "ui_Text.h"
#include "ui_UiContext.h"
#include "util_Module.h"

namespace {

constexpr ButtonAction kOk{kButtonOk, nullptr};
constexpr ButtonAction kClose{kButtonCancel, nullptr};
constexpr ControlRecord kRows[] = {
    {kAboutOk, 0, nullptr, 6, nullptr, &kOk, kUiNone, kUiNone, nullptr},
    {kAboutClose, 0, nullptr, 6, nullptr, &kClose, kUiNone, kUiNone, nullptr},
};

}  // namespace

// A constexpr object at namespace scope would be local to this source; extern gives it external
// linkage so that others can refer to it.
extern constexpr ControlSet about_Controls{kRows, 2, 0, nullptr, nullptr, 0};

namespace {

// Process-wide while a dialog lives: made once, forgotten when deleted so that the next dialog
// makes its own.
HFONT gTitleFont = nullptr;
HFONT gTextFont = nullptr;
// 1 while a dialog with a logo is up. It switches on the white text in about_DialogProc and the
// palette handling, so it has to go back to 0 when there is no logo.
int gPaletteFlag = 0;

constexpr UINT kStringBuildLine = 493;
constexpr UINT kStringInfoLine = 491;
constexpr UINT kStringVersion = 490;
constexpr UINT kStringVersionTail = 5146;
constexpr UINT kStringRights = 1815;
constexpr UINT kStringNotice = 2020;
constexpr UINT kStringTitleFace = 5182;
constexpr UINT kStringTitlePoints = 5183;
constexpr UINT kStringTextFace = 5185;
constexpr UINT kStringTextPoints = 5186;
constexpr UINT kStringCharSet = 1790;
constexpr WORD kItemBuildFlag = 4129;
constexpr WORD kItemBuildByte = 5153;
constexpr WORD kFieldLogo = 1;
constexpr WORD kFieldProductName = 31;
constexpr WORD kFieldProductNote = 32;
constexpr WORD kFieldTitle = 38;
// Sizes used when the string resources hold no usable number of points.
constexpr int kTitlePoints = 18;
constexpr int kTextPoints = 9;
constexpr LONG kBold = 700;
constexpr int kStringChars = 512;
// If the dialog's font has one of these character sets, about_MakeLogFont keeps the pattern's set
// instead of taking the dialog's.
constexpr BYTE kKeepCharSets[] = {SHIFTJIS_CHARSET, HANGUL_CHARSET, GB2312_CHARSET, CHINESEBIG5_CHARSET};

// Reads a string resource as a plain decimal number. Signs, blanks and letters are refused, and
// value is written on success alone, so a caller's number survives a failed read.
bool resourceNumber(HMODULE resources, UINT id, LONG* value)
{
    WCHAR text[16] = {};
    if (LoadStringW(resources, id, text, 16) <= 0)
        return false;
    LONG n = 0;
    for (const WCHAR* p = text; *p != 0; ++p) {
        // The limit is tested before the next digit is taken: 100000 may still grow to 1000009,
        // and a further digit is refused, so n stays far from overflowing.
        if (*p < u'0' || *p > u'9' || n > 100000)
            return false;
        n = n * 10 + (*p - u'0');
    }
    *value = n;
    return true;
}

std::u16string fieldText(DdmContext* context, WORD field)
{
    LPWSTR text = nullptr;
    std::u16string copy;
    // The text is copied before its block is released. A missing field and a failed read both give
    // an empty string, which callers take as nothing to show.
    if (context != nullptr && ddd_GetFieldString(context->primary, field, 0, &text) == 0 && text != nullptr)
        copy = text;
    GlobalFree(text);
    return copy;
}

DdmContext* contextOf(const SlotCall* call)
{
    return call != nullptr && call->context != nullptr ? call->context->context : nullptr;
}

void showText(HWND window, LONG id, const std::u16string& text)
{
    SetDlgItemTextW(window, id, text.c_str());
}

// Line 1 when the build items are set, line 2 always, line 3 the model's configured comment.
void setInfoText(HWND window, MessageContext* context)
{
    std::u16string lines;
    // Breaks go between lines, not after them, and an empty line adds neither text nor break, so a
    // missing resource leaves no gap.
    const auto add = [&lines](const std::u16string& line) {
        if (line.empty())
            return;
        lines += lines.empty() ? u"" : u"\r\n";
        lines += line;
    };
    LONG flag = 0, byte = 0;
    // Both items have to be readable and not 0; a failed read of either one drops the line.
    if (context != nullptr && ddm_ReadItemNumber(kItemBuildFlag, context->devmode, context->printerData, &flag) &&
        ddm_ReadItemNumber(kItemBuildByte, context->devmode, context->printerData, &byte) && flag != 0 && byte != 0)
        add(ui_ResourceText(kStringBuildLine));
    add(ui_ResourceText(kStringInfoLine));
    if (context != nullptr && context->context != nullptr) {
        uint16_t status = 0;
        LPWSTR model = ddm_GetModelName(context->context, &status);
        LPWSTR path = cfg_GetModelCfgPath(context->context);
        // The comment is looked up just when both the model name and the path are there. All three
        // texts are released below, whichever of them came back null.
        LPWSTR comment = model != nullptr && path != nullptr ? cfg_GetCommentText(model, path) : nullptr;
        if (comment != nullptr)
            add(comment);
        GlobalFree(comment);
        GlobalFree(path);
        GlobalFree(model);
    }
    // With nothing to say the control is hidden, so that it does not go on showing its template
    // text.
    if (lines.empty())
        ShowWindow(GetDlgItem(window, kAboutInfoLine), SW_HIDE);
    else
        showText(window, kAboutInfoLine, lines);
}

std::u16string versionText(HWND window, DdmContext* context)
{
    DWORD version = context != nullptr && context->primary != nullptr ? context->primary->packedVersion : 0;
    // For versions whose two high bytes are 2 and 6, just the low word is shown: 0x02060104
    // becomes 0x0104. Other versions keep all 32 bits, and a missing context gives 0.
    if ((version >> 24) == 2 && ((version >> 16) & 0xFF) == 6)
        version &= 0xFFFF;
    WCHAR text[kStringChars] = {};
    const std::u16string pattern = ui_ResourceText(kStringVersion);
    const std::u16string tail = ui_ResourceText(kStringVersionTail);
    // The pattern is a resource string and has to fit these arguments: five 32-bit numbers, then a
    // text. wsprintfW does not check this, so the string and the call must change together.
    wsprintfW(text, pattern.c_str(), 2, 6, 4, 2, version, tail.c_str());
    std::u16string shown = text;
    const SheetContext* sheet = ui_GetSheetContext(window);
    // A sheet title that does not match shows as a full stop after the version. The sheet context
    // may be missing, in which case a null name and mode 0 are compared.
    if (ui_MatchSheetTitle(window, sheet != nullptr ? sheet->printerName : nullptr,
                           sheet != nullptr ? sheet->sheetMode : 0) == kUiTitleNoMatch)
        shown += u".";
    return shown;
}

std::u16string bodyText(HWND window, DdmContext* context)
{
    const std::u16string name = fieldText(context, kFieldProductName);
    const std::u16string note = fieldText(context, kFieldProductNote);
    // The body needs both fields. The empty result tells setTexts to leave the control's text
    // alone.
    if (name.empty() || note.empty())
        return {};
    return name + u" " + versionText(window, context) + u"\n" + ui_ResourceText(kStringRights) + u"\n\n" + note +
           u"\n\n" + ui_ResourceText(kStringNotice);
}

// Gathers what about_MakeLogFont needs from the window and creates the font, which the caller then
// owns. A weight of 0 keeps the weight of the stock font used as pattern.
HFONT makeFont(HWND window, int points, LONG weight, UINT faceId, UINT pointsId)
{
    LOGFONTW pattern{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof pattern, &pattern);
    LOGFONTW own{};
    const auto dialogFont = reinterpret_cast<HGDIOBJ>(SendMessageW(window, WM_GETFONT, 0, 0));
    // The character set comes from the dialog's own font, so the texts are drawn in the script the
    // dialog is set up for. A dialog without a font of its own falls back to the stock font's set.
    const BYTE charSet = dialogFont != nullptr && GetObjectW(dialogFont, sizeof own, &own) != 0 ? own.lfCharSet
                                                                                               : pattern.lfCharSet;
    HDC screen = GetDC(window);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(window, screen);
    const LOGFONTW font = about_MakeLogFont(pattern, charSet, points, weight != 0 ? weight : pattern.lfWeight, faceId,
                                            pointsId, dpi, util_GetResourceModule());
    return CreateFontIndirectW(&font);
}

// The title and body with their fonts, into the controls of a dialog with or without logo.
void setTexts(HWND window, DdmContext* context, bool initialising)
{
    // The plain dialog comes here at each paint, so a font is made once and then reused; without
    // this test each paint would leave another font behind.
    if (gTitleFont == nullptr)
        gTitleFont = makeFont(window, kTitlePoints, kBold, kStringTitleFace, kStringTitlePoints);
    if (gTextFont == nullptr)
        gTextFont = makeFont(window, kTextPoints, initialising ? kBold : 0, kStringTextFace, kStringTextPoints);
    const LONG title = initialising ? kAboutTitle : kAboutPlainTitle;
    const LONG body = initialising ? kAboutBody : kAboutPlainBody;
    // WM_SETFONT does not hand the font over. The controls just borrow it, and onDestroy deletes
    // it.
    SendDlgItemMessageW(window, title, WM_SETFONT, reinterpret_cast<WPARAM>(gTitleFont), FALSE);
    SendDlgItemMessageW(window, body, WM_SETFONT, reinterpret_cast<WPARAM>(gTextFont), FALSE);
    showText(window, title, fieldText(context, kFieldTitle));
    const std::u16string text = bodyText(window, context);
    if (!text.empty())
        showText(window, body, text);
}

RECT placeOf(HWND window, LONG id)
{
    RECT r{};
    HWND control = GetDlgItem(window, id);
    if (control == nullptr)
        return r;
    GetWindowRect(control, &r);
    // GetWindowRect gives screen coordinates, but MoveWindow wants a child's place in its parent's
    // client area. A missing control gives an empty rectangle.
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    ScreenToClient(window, &corners[0]);
    ScreenToClient(window, &corners[1]);
    return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

// Shifts a control by dx, dy and grows it by dw, dh. It starts from the control's place at the
// time of the call, so a second call for the same control adds to the first.
void moveBy(HWND window, LONG id, LONG dx, LONG dy, LONG dw, LONG dh)
{
    const RECT r = placeOf(window, id);
    if (HWND control = GetDlgItem(window, id))
        MoveWindow(control, r.left + dx, r.top + dy, r.right - r.left + dw, r.bottom - r.top + dh, TRUE);
}

// The dialog grows to hold the logo; the texts widen with it, the body stays beside the logo's
// lower half, the buttons follow the corner.
void layOutAroundLogo(HWND window)
{
    // All places are measured before anything moves, since the sums below rely on the template's
    // layout.
    RECT client{};
    GetClientRect(window, &client);
    const RECT logo = placeOf(window, kAboutLogo);
    const RECT placeholder = placeOf(window, kAboutPlaceholder);
    const RECT body = placeOf(window, kAboutBody);
    // The amounts by which the dialog grows. With a client width of 300 and a logo ending at 420,
    // w is 120: the dialog and its texts widen by 120 and the buttons move right by 120.
    const LONG w = logo.right - client.right;
    const LONG h = logo.bottom - placeholder.bottom;
    // How far the body moves down. It moves up when it ends below the logo, but its top may not
    // rise above the logo's middle. For a logo ending at 200 and a body from 60 to 150, the first
    // step gives 0; since 60 is above 100, c becomes 40 and the body starts at 100.
    LONG c = logo.bottom - body.bottom < 0 ? logo.bottom - body.bottom : 0;
    if (c + body.top < logo.bottom / 2)
        c = logo.bottom / 2 - body.top;
    RECT frame{};
    GetWindowRect(window, &frame);
    MoveWindow(window, frame.left, frame.top, frame.right - frame.left + w, frame.bottom - frame.top + h, TRUE);
    moveBy(window, kAboutTitle, 0, 0, w, 0);
    moveBy(window, kAboutInfoLine, 0, 0, w, 0);
    // The height changes by what the move leaves over, so the body ends level with the logo. In
    // the example above that is 200 - 150 - 40 = 10, and the body reaches from 100 to 200.
    moveBy(window, kAboutBody, 0, c, w, logo.bottom - body.bottom - c);
    moveBy(window, kAboutOk, w, h, 0, 0);
    moveBy(window, kAboutClose, w, h, 0, 0);
    ShowWindow(GetDlgItem(window, kAboutPlaceholder), SW_HIDE);
    ShowWindow(GetDlgItem(window, kAboutInfoLine), SW_HIDE);
}

// True when the logo control shows the model's logo.
bool loadLogo(HWND window, DdmContext* context)
{
    HWND logo = GetDlgItem(window, kAboutLogo);
    if (context == nullptr || logo == nullptr)
        return false;
    DWORD bytes = 0;
    // The record is a block owned here. It is released once the bitmap has been made from it,
    // before the result is looked at.
    BYTE* dib = ddd_GetDataRecord({context->primary, context->chained}, kFieldLogo, nullptr, nullptr, &bytes);
    HPALETTE palette = nullptr;
    HBITMAP bitmap = nullptr;
    const int code = dib != nullptr ? bmp_CreateFromPackedDib(util_GetResourceModule(), logo, dib, bytes, &palette, &bitmap)
                                    : kPicFailed;
    GlobalFree(dib);
    // The out-of-memory code is accepted as long as a bitmap came back, so the logo is still
    // shown. Otherwise the palette is dropped and the caller falls back to the plain layout.
    if ((code != kPicDone && code != kPicNoMemory) || bitmap == nullptr) {
        DeleteObject(palette);
        return false;
    }
    // Kept as a window property so that the palette handlers and onDestroy can find it again from
    // the control alone.
    if (palette != nullptr)
        SetPropW(logo, kAboutPaletteProperty, palette);
    SendMessageW(logo, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
    return true;
}

// Maps the logo's colours into the system palette and repaints the dialog with the result. Without
// a logo or a palette it does nothing.
void realizeLogoPalette(HWND window)
{
    HWND logo = GetDlgItem(window, kAboutLogo);
    const auto palette = static_cast<HPALETTE>(GetPropW(logo, kAboutPaletteProperty));
    if (logo == nullptr || palette == nullptr)
        return;
    HDC dc = GetDC(logo);
    HPALETTE previous = SelectPalette(dc, palette, FALSE);
    RealizePalette(dc);
    // The repaint follows the realizing, because pixels drawn before it still use the old colour
    // mapping.
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    // The earlier palette goes back before the context is released, so the logo's palette is no
    // longer selected there and can be deleted later.
    SelectPalette(dc, previous, FALSE);
    ReleaseDC(logo, dc);
}

INT_PTR onInitDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId, const SlotCall* call)
{
    // The common set-up runs first, and its answer is returned on each path below, so the work
    // here does not change the result of the message.
    const INT_PTR answer = ui_OnInitModal(window, message, wParam, lParam, pageId, call);
    setInfoText(window, call != nullptr ? call->context : nullptr);
    // The template without a logo gets its texts from onPaint.
    if (GetDlgItem(window, kAboutLogo) == nullptr)
        return answer;
    gPaletteFlag = 1;
    setTexts(window, contextOf(call), true);
    if (!loadLogo(window, contextOf(call))) {
        // A model without a readable logo: the layout would measure the empty control (the
        // dialog shrinking to it, the buttons off its edge), and white text would stand on the
        // dialog's own face. The dialog stays as its template lays it out, in plain colours.
        gPaletteFlag = 0;
        ShowWindow(GetDlgItem(window, kAboutLogo), SW_HIDE);
        return answer;
    }
    layOutAroundLogo(window);
    return answer;
}

INT_PTR onPaint(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId, const SlotCall* call)
{
    if (GetDlgItem(window, kAboutLogo) == nullptr)
        setTexts(window, contextOf(call), false);
    // This handler took the place of the default one, so the default has to be fetched and called
    // here; otherwise the message would get no further.
    SlotHandler handler = nullptr;
    int slot = -1;
    ui_GetDefaultSlotHandler(message, wParam, lParam, kUiProcDialog, &handler, &slot);
    return handler != nullptr ? handler(window, message, wParam, lParam, pageId, call) : 0;
}

INT_PTR onQueryNewPalette(HWND window, UINT, WPARAM, LPARAM, LONG, const SlotCall*)
{
    if (gPaletteFlag != 0)
        realizeLogoPalette(window);
    return 0;
}

INT_PTR onPaletteChanged(HWND window, UINT, WPARAM wParam, LPARAM, LONG, const SlotCall*)
{
    // wParam is the window that caused the change. Realizing in answer to the logo's own change
    // would send the message again and could go on without end.
    if (reinterpret_cast<HWND>(wParam) != GetDlgItem(window, kAboutLogo))
        realizeLogoPalette(window);
    return 0;
}

INT_PTR onDestroy(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId, const SlotCall* call)
{
    // The pointers are cleared after the deletion, because setTexts makes new fonts just when it
    // finds null; an old handle would be handed to the next dialog's controls.
    DeleteObject(gTitleFont);
    DeleteObject(gTextFont);
    gTitleFont = nullptr;
    gTextFont = nullptr;
    if (HWND logo = GetDlgItem(window, kAboutLogo)) {
        // A static control does not delete a bitmap set with STM_SETIMAGE, so it is fetched back
        // and deleted here while the control still exists.
        DeleteObject(reinterpret_cast<HGDIOBJ>(SendMessageW(logo, STM_GETIMAGE, IMAGE_BITMAP, 0)));
        // A property has to be removed before its window is gone, and removing it returns the
        // palette handle for deletion.
        HANDLE palette = RemovePropW(logo, kAboutPaletteProperty);
        if (gPaletteFlag != 0)
            DeleteObject(palette);
    }
    gPaletteFlag = 0;
    SlotHandler handler = nullptr;
    int slot = -1;
    ui_GetDefaultSlotHandler(message, wParam, lParam, kUiProcDialog, &handler, &slot);
    return handler != nullptr ? handler(window, message, wParam, lParam, pageId, call) : 0;
}

}  // namespace

// Fills in a font in two steps: first from the arguments, then from string resources that replace
// the face, size and character set where they hold usable values. It creates nothing, so the
// result depends just on the arguments and the resources.
LOGFONTW about_MakeLogFont(const LOGFONTW& pattern, BYTE dialogCharSet, int points, LONG weight, UINT faceId,
                           UINT pointsId, int logPixelsY, HMODULE resources)
{
    LOGFONTW font = pattern;
    bool keep = false;
    for (const BYTE set : kKeepCharSets)
        keep = keep || dialogCharSet == set;
    if (!keep)
        font.lfCharSet = dialogCharSet;
    // Points become pixels at 72 points to the inch: 18 points at 96 dots per inch give 24. The
    // minus sign asks for a character height of that size instead of a cell height.
    font.lfHeight = -MulDiv(points, logPixelsY, 72);
    font.lfWeight = weight;
    WCHAR face[LF_FACESIZE] = {};
    // The face buffer starts zeroed, so copying its full length also clears the rest of the old
    // name. If the string is missing, the pattern's face stays.
    if (LoadStringW(resources, faceId, face, LF_FACESIZE) > 0)
        std::char_traits<char16_t>::copy(font.lfFaceName, face, LF_FACESIZE);
    LONG number = 0;
    if (resourceNumber(resources, pointsId, &number) && number > 0)
        font.lfHeight = -MulDiv(number, logPixelsY, 72);
    // Applied last, so it overrides both the dialog's set and the pattern's. The number has to fit
    // the one-byte field, and the Shift-JIS value is passed over.
    if (resourceNumber(resources, kStringCharSet, &number) && number != SHIFTJIS_CHARSET && number <= 255)
        font.lfCharSet = static_cast<BYTE>(number);
    return font;
}

// Null until the first texts are set and again after onDestroy. The dialog keeps ownership, so
// callers must not delete the font.
HFONT about_GetTitleFont()
{
    return gTitleFont;
}

HFONT about_GetTextFont()
{
    return gTextFont;
}

int about_GetPaletteFlag()
{
    return gPaletteFlag;
}

INT_PTR about_DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Answered ahead of the handler slots, because the return value has to be the brush itself.
    // White text without a background and an empty brush let the picture behind the static
    // controls show through. The stock brush needs no deletion.
    if (message == WM_CTLCOLORSTATIC && gPaletteFlag != 0) {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, RGB(255, 255, 255));
        SetBkMode(dc, TRANSPARENT);
        return reinterpret_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
    }
    SlotHandler handler = nullptr;
    int slot = -1;
    ui_GetDefaultSlotHandler(message, wParam, lParam, kUiProcDialog, &handler, &slot);
    // Each local handler is offered with the slot it is meant for, next to the slot the message
    // was matched to. The default found above remains for messages that belong to none of these
    // slots.
    ui_SetSlotHandler(onInitDialog, kUiSlotInitDialog, &handler, slot);
    ui_SetSlotHandler(onPaint, kUiSlotPaint, &handler, slot);
    ui_SetSlotHandler(onDestroy, kUiSlotDestroy, &handler, slot);
    ui_SetSlotHandler(onQueryNewPalette, kUiSlotQueryNewPalette, &handler, slot);
    ui_SetSlotHandler(onPaletteChanged, kUiSlotPaletteChanged, &handler, slot);
    return ui_InvokeSlotHandler(window, message, wParam, lParam, kAboutPageId, kUiProcDialog, handler);
}
