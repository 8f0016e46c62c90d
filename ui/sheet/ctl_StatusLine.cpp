/*
 * Builds a one-line summary of the paper, the output paper and the scaling, and shows it in a
 * control and its tooltip. ctl_StatusLineHandler runs the kind's default handler, then on
 * activation or refresh asks ctl_BuildStatusText for the text. That function appends option names
 * and, where the scale is not fixed, the percentage from ctl_ComputeScale, which compares two
 * papers read by readPaper. Each step reports failure with zero or false, and one failed step
 * drops the whole text, so the line never shows a partial summary.
 */
#include "ctl_StatusLine.h"

#include <algorithm>

#include "Loader.h"
#include "Memory.h"
#include "PropertySheet.h"
#include "Window.h"
#include "ctl_Simple.h"
#include "ddd_Record.h"
#include "ddm_Context.h"
#include "ddm_DeviceOptions.h"
#include "ddm_Merge.h"
#include "ddm_Value.h"
#include "ui_MessageContext.h"
#include "ui_OptionCache.h"
#include "ui_Services.h"
#include "ui_SheetAccess.h"
#include "ui_SheetContext.h"
#include "ui_Text.h"
#include "ui_TextBytes.h"
#include "ui_ToolTip.h"
#include "ui_UiContext.h"
#include "util_Module.h"

namespace {

// Item ids and paper codes are separate number ranges that overlap here. kPaper and kOutputPaper
// are item ids, while kSameAsPaper and kUserPaper are values those items can hold; item 267, read
// in ctl_ComputeScale, has nothing to do with kSameAsPaper.
constexpr WORD kPaper = 8;
constexpr WORD kOutputPaper = 262;
constexpr DWORD kSameAsPaper = 267;
constexpr DWORD kUserPaper = 256;
constexpr int kTextChars = 512;

// One paper as the scale sees it, in the model's units.
struct Paper {
    LONG width;
    LONG height;
    LONG printableWidth;
    LONG printableHeight;
    LONG margins[4];  // first and second horizontal, first and second vertical
};

bool readNumber(MessageContext* context, WORD id, LONG* value)
{
    return ddm_ReadItemNumber(id, context->devmode, context->printerData, value) != 0;
}

// These are paper codes whose size is read from the settings by ui_ReadCustomPaperSize; 262 here
// is a code, not the item kOutputPaper.
bool isCustomSlotCode(DWORD code)
{
    return (code >= 262 && code <= 266) || (code >= 287 && code <= 301);
}

// Fills the paper from one of three sources: the device options for codes from 512 up, the model's
// record, or sizes held in the settings. False means the size is unknown and the contents must not
// be used.
bool readPaper(MessageContext* context, DWORD code, Paper* paper)
{
    *paper = Paper{};
    DdmContext* ddm = context->context;
    // Without device options, a code of 512 or more falls through to the record lookup below.
    if (code >= 512 && ddm != nullptr && ddm->deviceOptions != nullptr) {
        LONG size[2];
        LONG printable[2];
        LONG leftBottom[2];
        LONG rightTop[2];
        // The call gives margins as left with bottom and right with top; they are reordered to the
        // left, right, top, bottom order of Paper.
        if (!ddm_GetDeviceOptionMargins(ddm, static_cast<WORD>(code), size, printable, leftBottom, rightTop))
            return false;
        *paper = {size[0], size[1], printable[0], printable[1], {leftBottom[0], rightTop[0], rightTop[1], leftBottom[1]}};
        return true;
    }
    // From here on the function must not return early, because the record is freed at the end.
    int kind = 0;
    uint16_t status = 0;
    DddRecord* record = ddm_GetOptionTarget(ddm, kPaper, code, &kind, &status);
    const bool isPaper = record != nullptr && record->kind == 10;
    if (isPaper) {
        const DddPair* p = record->paper.pairs;
        *paper = {p[0].first, p[0].second, p[4].first, p[4].second, {p[2].first, p[3].first, p[2].second, p[3].second}};
    }
    LONG width = 0;
    LONG height = 0;
    bool ok = isPaper;
    if (code == kUserPaper) {
        // The user's own size; the model's record, when it has one, gives only the margins.
        ok = readNumber(context, 1863, &width) && readNumber(context, 1864, &height);
        if (ok) {
            paper->width = width;
            paper->height = height;
            // With no record the margins are still zero, so the printable size equals the full
            // size.
            paper->printableWidth = width - paper->margins[0] - paper->margins[1];
            paper->printableHeight = height - paper->margins[2] - paper->margins[3];
        }
    } else if (ok && isCustomSlotCode(code)) {
        const DddPair* p = record->paper.pairs;
        ok = ui_ReadCustomPaperSize(context->devmode, context->printerData, code, &width, &height, 4) != 0;
        if (ok) {
            paper->width = width;
            paper->height = height;
            // The printable size is limited by the record's pairs 4 and 5. Width 2100 with margins
            // of 50 and 50 gives 2000, and limits of 900 and 1900 reduce that to 1900. The inner
            // max keeps the upper limit from falling below the lower one, for which std::clamp is
            // undefined.
            paper->printableWidth = std::clamp<LONG>(width - paper->margins[0] - paper->margins[1], p[4].first,
                                                     std::max<LONG>(p[4].first, p[5].first));
            paper->printableHeight = std::clamp<LONG>(height - paper->margins[2] - paper->margins[3], p[4].second,
                                                      std::max<LONG>(p[4].second, p[5].second));
        }
    }
    if (record != nullptr)
        ddd_FreeRecord(&record, -1);
    return ok;
}

// Works in tenths of a percent and rounds to the nearest whole: 210 from 297 gives 707 tenths,
// plus 5 is 712, so 71. The product is 64 bits wide to avoid overflow. The input must not be zero,
// which ctl_ComputeScale ensures.
LONG percentOf(LONG output, LONG input)
{
    return static_cast<LONG>((static_cast<long long>(output) * 1000 / input + 5) / 10);
}

}  // namespace

// Returns 1 with the percentage or 0 when a needed setting or size cannot be read. The result is
// the smaller of the width and height ratios, so that the input fits in both directions: 2000 by
// 2800 onto 2800 by 4000 gives 140 and 143, hence 140.
int ctl_ComputeScale(MessageContext* context, LONG* percent)
{
    if (context == nullptr || percent == nullptr)
        return 0;
    LONG fixed = 0;
    if (!readNumber(context, 1281, &fixed))
        return 0;
    // A non-zero item 1281 means the percentage is stored in item 263 and no paper is compared.
    if (fixed != 0)
        return readNumber(context, 263, percent) ? 1 : 0;
    LONG a = 0;
    LONG b = 0;
    LONG whole = 0;
    if (!readNumber(context, kPaper, &a) || !readNumber(context, kOutputPaper, &b) || !readNumber(context, 383, &whole))
        return 0;
    // Replaced before the lookup, since this value refers to the other item and is not a paper of
    // its own.
    if (static_cast<DWORD>(b) == kSameAsPaper)
        b = a;
    Paper in{};
    Paper out{};
    if (!readPaper(context, static_cast<DWORD>(a), &in) || !readPaper(context, static_cast<DWORD>(b), &out))
        return 0;
    // Full sheet sizes are compared when item 383 is 1, printable areas otherwise. In the first
    // case the output margins are cleared too, so that the edge calculation below starts from the
    // full sheet.
    const bool w = whole == 1;
    const LONG inWidth = w ? in.width : in.printableWidth;
    const LONG inHeight = w ? in.height : in.printableHeight;
    LONG outWidth = w ? out.width : out.printableWidth;
    LONG outHeight = w ? out.height : out.printableHeight;
    if (w)
        std::fill(std::begin(out.margins), std::end(out.margins), 0);
    // A paper of no size (a custom paper not yet given one) has no scale.
    if (inWidth <= 0 || inHeight <= 0)
        return 0;
    LONG binding = 0;
    if (!readNumber(context, 1283, &binding))
        return 0;
    if (binding != 0) {
        LONG m = 0;
        LONG edge = 0;
        if (!readNumber(context, 268, &m) || !readNumber(context, 267, &edge))
            return 0;
        // One margin is widened to m, and only if it is narrower. With width 2100, margins of 50
        // and m of 150, edge 1 gives 2100 - 50 - 150 = 1900. An edge value not listed changes
        // nothing.
        const LONG* g = out.margins;
        switch (edge) {
        case 1:
        case 3:
            if (g[1] < m)
                outWidth = out.width - g[0] - m;
            break;
        case 2:
        case 7:
            if (g[0] < m)
                outWidth = out.width - g[1] - m;
            break;
        case 4:
        case 8:
            if (g[3] < m)
                outHeight = out.height - g[2] - m;
            break;
        case 5:
        case 6:
            if (g[2] < m)
                outHeight = out.height - g[3] - m;
            break;
        default:
            break;
        }
    }
    LONG poster = 0;
    if (!readNumber(context, 321, &poster))
        return 0;
    // Comes after the edge margin, so that the margin is taken from each sheet before the sheets
    // are multiplied.
    if (poster == 1) {
        LONG tiles = 0;
        if (!readNumber(context, 296, &tiles))
            return 0;
        // Two sheets are turned on their side and stacked: 2000 by 2800 becomes 2800 by 4000.
        if (tiles == 0x102) {
            const LONG width = outWidth;
            outWidth = outHeight;
            outHeight = 2 * width;
        } else {
            // The low byte counts sheets down and the high byte sheets across: 0x0202 turns 2000
            // by 2800 into 4000 by 5600.
            outHeight *= tiles & 0xFF;
            outWidth *= (tiles >> 8) & 0xFF;
        }
    }
    *percent = std::min(percentOf(outWidth, inWidth), percentOf(outHeight, inHeight));
    return 1;
}

// On success the caller owns the text and must release it with GlobalFree. On failure the output
// is null.
int ctl_BuildStatusText(MessageContext* context, LPWSTR* out)
{
    if (context == nullptr || out == nullptr)
        return 0;
    *out = nullptr;
    HMODULE resources = util_GetResourceModule();
    const bool strip = context->context == nullptr || context->context->deviceOptions == nullptr;
    // GPTR zeroes the memory, so the appends below start from an empty string.
    auto* text = static_cast<LPWSTR>(GlobalAlloc(GPTR, kTextChars * sizeof(WCHAR)));
    if (text == nullptr)
        return 0;
    WCHAR part[kTextChars];
    auto appendOption = [&](WORD id) {
        LPCWSTR option = ui_GetCurrentOptionText(context, id);
        if (option == nullptr)
            return false;
        // The buffer is shared by both lambdas and may hold the previous piece, so it is emptied
        // before appending.
        part[0] = 0;
        ui_AppendBounded(part, option, kTextChars);
        if (strip)
            ui_StripNameSuffix(part, 1, resources);
        return ui_AppendBounded(text, part, kTextChars) != 0;
    };
    auto appendString = [&](UINT id) {
        return LoadStringW(resources, id, part, kTextChars) > 0 && ui_AppendBounded(text, part, kTextChars) != 0;
    };
    LONG output = 0;
    LONG fit = 0;
    LONG poster = 0;
    // The chain stops at the first failure, and the paper name must come first because it opens
    // the text.
    bool ok = appendOption(kPaper) && readNumber(context, kOutputPaper, &output) && readNumber(context, 295, &fit) &&
              readNumber(context, 321, &poster);
    if (ok && static_cast<DWORD>(output) != kSameAsPaper)
        ok = appendString(kUiStringStatusOutput) && appendOption(kOutputPaper);
    if (ok && (fit != 1 || poster == 2)) {
        ok = appendString(kUiStringStatusFixed);
    } else if (ok) {
        LONG scale = 0;
        LPWSTR formatted = nullptr;
        ok = ctl_ComputeScale(context, &scale) &&
             ui_LoadFormattedString(resources, &formatted, 128, kUiStringStatusScale, static_cast<int>(scale)) &&
             ui_AppendBounded(text, formatted, kTextChars);
        // Reached after a failed step as well; the pointer is then null if no string was made,
        // which GlobalFree accepts.
        GlobalFree(formatted);
    }
    if (!ok) {
        GlobalFree(text);
        return 0;
    }
    *out = text;
    return 1;
}

LONG_PTR ctl_StatusLineHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    const ControlHandler kindDefault = ui_GetKindHandler(context);
    // The default handler runs for every message, and its answer is returned on all later paths;
    // the status text never alters it.
    const LONG_PTR answer = kindDefault != nullptr ? kindDefault(context, message, wParam, lParam, record, args) : 0;
    HWND page = context->window;
    HWND control = GetDlgItem(page, record->controlId);
    SheetContext* sheet = ui_GetSheetContext(page);
    if (control == nullptr || sheet == nullptr)
        return answer;
    // On these devices the control is hidden at start and gets neither text nor tooltip.
    if (context->context != nullptr && ddd_IsDeviceClass3Or4(context->context->primary)) {
        if (message == WM_INITDIALOG)
            ShowWindow(control, SW_HIDE);
        return answer;
    }
    HWND tip = ui_GetToolTipWindow(sheet, context->kind);
    const auto toolId = static_cast<UINT_PTR>(record->controlId);
    // The tool is registered once with empty text; later refreshes only change its rectangle and
    // text.
    if (message == WM_INITDIALOG) {
        if (tip != nullptr) {
            ui_SetNarrowText(sheet, u"");
            ui_AddToolTip(page, tip, toolId, 0, u"");
        }
        return answer;
    }
    if (!ctl_IsShowMessage(message, lParam))
        return answer;
    LPWSTR text = nullptr;
    // If no text can be built, the previous text and tooltip stay.
    if (!ctl_BuildStatusText(context, &text))
        return answer;
    SetWindowTextW(control, text);
    RECT place{};
    GetWindowRect(control, &place);
    POINT corners[2] = {{place.left, place.top}, {place.right, place.bottom}};
    // GetWindowRect gives screen coordinates, while the tool's rectangle is relative to the page,
    // so both corners are converted.
    ScreenToClient(page, &corners[0]);
    ScreenToClient(page, &corners[1]);
    const RECT rect{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    ui_SetToolRect(page, tip, toolId, 0, &rect);
    ui_SetNarrowText(sheet, text);
    ui_UpdateToolTipText(page, tip, toolId, 0, text);
    GlobalFree(text);
    return answer;
}
