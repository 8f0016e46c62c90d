/*
 * Small helpers turn a model's capabilities and stored items into display codes, convert and cut
 * text, probe folders and the registry, and adjust sheet windows. Capability questions go through
 * ui_TestFeature on the sheet's capability words, while item values are read from the DEVMODE and
 * printer data the caller passes in. No state is kept here between calls; newly made texts belong
 * to the caller. The font list is the one structure with a life of its own:
 * ui_EnumTrueTypeFontProc grows it, ui_FindFontByFaceName hands out pointers into it, and
 * ui_FreeFontList ends those pointers.
 */
#include "ui_Services.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "CodePage.h"
#include "File.h"
#include "Folder.h"
#include "LastError.h"
#include "Loader.h"
#include "Memory.h"
#include "Registry.h"
#include "DeviceContext.h"
#include "PropertySheet.h"
#include "Window.h"
#include "ddd_Query.h"
#include "ddm_Context.h"
#include "ddm_Merge.h"
#include "ddm_Value.h"
#include "ui_SheetContext.h"
#include "util_CodePage.h"
#include "util_Number.h"
#include "util_String.h"

namespace {

constexpr DWORD kFeatureInchUnits = 34;
constexpr DWORD kFeatureInchOneDecimal = 35;
constexpr DWORD kFeatureTriState = 27;
constexpr DWORD kFeatureTriStateSecond = 38;
constexpr DWORD kFeaturePageVariant3 = 47;
constexpr WORD kItemColorMode = 270;
constexpr WORD kItemDeviceKind = 4359;

// Takes a plain bit number, such as 34, and encodes it with ddd_CapabilityBit first; passed raw,
// ui_TestFeature would read 34 as a mask on the first capability word.
bool feature(const SheetContext* sheet, DWORD bit)
{
    return ui_TestFeature(sheet, ddd_CapabilityBit(bit)) != 0;
}

// Counts a null text as empty, so callers can measure optional texts without a test of their own.
size_t length(LPCWSTR text)
{
    return text != nullptr ? std::char_traits<char16_t>::length(text) : 0;
}

// Folds A to Z only and leaves other characters alone, so the result does not depend on the user's
// locale.
char16_t fold(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// The text need not be terminated: GPTR zeroes the block, and the one extra byte becomes the
// terminator. The caller frees the copy with GlobalFree.
LPSTR dupNarrow(const char* text, size_t n)
{
    auto* copy = static_cast<LPSTR>(GlobalAlloc(GPTR, n + 1));
    if (copy != nullptr)
        std::memcpy(copy, text, n);
    return copy;
}

}  // namespace

int ui_TestFeature(const SheetContext* sheet, DWORD feature)
{
    return sheet != nullptr ? ddd_TestCapabilityBit(sheet->capabilities, feature) : 0;
}

int ui_GetModelColorClass(DdmContext* context)
{
    if (context == nullptr)
        return -1;
    // 0xFFFF is the answer for a model without a mode and must be caught here, or it would fall
    // into class 2 with the other values.
    const WORD mode = ddm_GetModelMode(context);
    if (mode == 0xFFFF)
        return -1;
    return mode == 2 ? 1 : 2;
}

int ui_GetColorModeClass(BYTE* devmode, DdmContext* context)
{
    const int colourClass = ui_GetModelColorClass(context);
    LONG mode = 0;
    // The item is read before the class is judged, so an unreadable item 270 gives -1 even on a
    // class 2 model, whose answer does not use the value.
    if (colourClass < 0 || devmode == nullptr || !ddm_ReadItemNumber(kItemColorMode, devmode, nullptr, &mode))
        return -1;
    if (colourClass == 2)
        return 1;
    return mode == 1 ? 1 : 2;
}

int ui_GetUnitOptions(const SheetContext* sheet, DWORD flags[2])
{
    if (flags == nullptr)
        return 0;
    // Both flags are cleared before the sheet is tested, so a caller that ignores the answer still
    // gets zeroes instead of leftovers.
    flags[0] = 0;
    flags[1] = 0;
    if (sheet == nullptr)
        return 0;
    flags[0] = feature(sheet, kFeatureInchUnits) && sheet->measurement == kSheetUnitUs ? 1 : 0;
    flags[1] = feature(sheet, kFeatureInchOneDecimal) ? 1 : 0;
    return 1;
}

int ui_GetFeatureTriState(const SheetContext* sheet, DWORD* value)
{
    if (sheet == nullptr || value == nullptr)
        return 0;
    // Bit 38 counts only together with bit 27: a model with bit 38 alone still gets 0.
    if (!feature(sheet, kFeatureTriState))
        *value = 0;
    else
        *value = feature(sheet, kFeatureTriStateSecond) ? 2 : 1;
    return 1;
}

int ui_GetPageVariant(int flag, BYTE* devmode, BYTE* printerData, const SheetContext* sheet)
{
    if (flag == 0 || devmode == nullptr || printerData == nullptr || sheet == nullptr)
        return 0;
    // The feature is tested before the item is read, so such a model gets variant 3 even when item
    // 4359 is unreadable.
    if (feature(sheet, kFeaturePageVariant3))
        return 3;
    LONG kind = 0;
    if (!ddm_ReadItemNumber(kItemDeviceKind, devmode, printerData, &kind))
        return 0;
    return kind == 3 || kind == 4 ? 2 : 1;
}

LONG ui_InchToMm(LONG value)
{
    return util_HundredthInchToTenthMm(value);
}

int ui_GetItemDecimals(WORD id, int unit, int* digits)
{
    if (digits == nullptr)
        return 0;
    const bool us = unit == kSheetUnitUs;
    // These items keep one digit more than the second group: two in inches and one in metric,
    // against one and none. The custom-paper range is half open, so kDdmCustomName0 itself is not
    // a length. For an id in neither group *digits is left untouched.
    if (id == 460 || id == 461 || (id >= 1825 && id <= 1828) || id == 1863 || id == 1864 ||
        (id >= kDdmCustomWidth0 && id < kDdmCustomName0)) {
        *digits = us ? 2 : 1;
        return 1;
    }
    if (id == 268 || id == 269 || id == 324) {
        *digits = us ? 1 : 0;
        return 1;
    }
    return 0;
}

int ui_SetMarginSide(LONG margins[4], int side, const LONG* values)
{
    if (margins == nullptr || values == nullptr || side < 0 || side > kUiMarginAllSides)
        return 0;
    // For side 4 both arrays must hold four values; for sides 0 to 3 only values[0] is read, and
    // the other margins keep what they had.
    if (side == kUiMarginAllSides)
        std::copy(values, values + 4, margins);
    else
        margins[side] = values[0];
    return 1;
}

int ui_GetMarginSide(const LONG margins[4], int side, LONG* values)
{
    if (margins == nullptr || values == nullptr || side < 0 || side > kUiMarginAllSides)
        return 0;
    if (side == kUiMarginAllSides)
        std::copy(margins, margins + 4, values);
    else
        values[0] = margins[side];
    return 1;
}

int ui_ReadCustomPaperSize(BYTE* devmode, BYTE* printerData, DWORD code, LONG* width, LONG* height, WORD type)
{
    WORD widthId = 0;
    WORD heightId = 0;
    if (width == nullptr || height == nullptr ||
        !ddm_FindCustomPaperSlot(code, type, &widthId, &heightId, nullptr, nullptr))
        return 0;
    // The height is read only when the width could be, so after an answer of 0 the outputs must
    // not be used as a pair.
    return ddm_ReadItemNumber(widthId, devmode, printerData, width) &&
                   ddm_ReadItemNumber(heightId, devmode, printerData, height)
               ? 1
               : 0;
}

int ui_MapResourceText(HMODULE resources, LPWSTR buffer, LPCWSTR text, LPCWSTR override)
{
    if (buffer == nullptr)
        return 0;
    // Emptied first, so the buffer is a valid text even if no string can be loaded.
    buffer[0] = 0;
    if (override != nullptr) {
        // An override is cut to 31 characters to leave room for the terminator. An empty override
        // still counts as one and gives an empty text with answer 1.
        const size_t n = std::min(length(override), size_t(kUiMappedTextChars - 1));
        std::memcpy(buffer, override, n * sizeof(WCHAR));
        buffer[n] = 0;
        return 1;
    }
    UINT id = 735;
    WCHAR known[kUiMappedTextChars];
    if (text != nullptr) {
        // Both candidates share the buffer known, so the first comparison has to finish before
        // string 732 is loaded over it. A candidate that cannot be loaded counts as no match,
        // which leaves 735.
        if (LoadStringW(resources, 731, known, kUiMappedTextChars) > 0 && util_WcsEqual(text, known))
            id = 733;
        else if (LoadStringW(resources, 732, known, kUiMappedTextChars) > 0 && util_WcsEqual(text, known))
            id = 734;
    }
    return LoadStringW(resources, id, buffer, kUiMappedTextChars) > 0 ? 1 : 0;
}

LPCWSTR ui_GetFileNamePart(LPCWSTR path)
{
    if (path == nullptr)
        return nullptr;
    LPCWSTR part = path;
    // The candidate moves past each backslash in turn, so the last one wins: "a\b\c.txt" gives
    // "c.txt", and a path ending in a backslash gives an empty text. The result points into path
    // and lives only as long as it does.
    for (LPCWSTR at = path; *at != 0; ++at)
        if (*at == u'\\')
            part = at + 1;
    return part;
}

int ui_ExtractBetween(LPWSTR out, size_t capacity, size_t* length_, LPCWSTR text, WCHAR opening, WCHAR closing)
{
    if (out == nullptr || length_ == nullptr || text == nullptr || capacity == 0)
        return 0;
    const std::u16string_view view(text);
    if (view.size() <= 1)
        return 0;
    const size_t open = view.find(opening);
    const size_t close = view.rfind(closing);
    // A single character that is both opening and closing gives close == open and is refused. In
    // "a(b)c" open is 1 and close is 3, so one character is copied; "()" succeeds with an empty
    // text.
    if (open == std::u16string_view::npos || close == std::u16string_view::npos || close <= open)
        return 0;
    const size_t n = close - open - 1;
    if (n + 1 > capacity)
        return 0;
    view.copy(out, n, open + 1);
    out[n] = 0;
    *length_ = n;
    return 1;
}

int ui_AppendBounded(LPWSTR buffer, LPCWSTR text, size_t capacity)
{
    if (buffer == nullptr || text == nullptr || capacity == 0)
        return 0;
    const size_t used = util_WcsnLen(buffer, capacity);
    // No terminator was found within capacity, so there is no end to append to; the buffer is cut
    // to capacity - 1 characters and the call reports failure.
    if (used >= capacity) {
        buffer[capacity - 1] = 0;
        return 0;
    }
    const size_t wanted = length(text);
    // With capacity 8, "abcde" in the buffer and "xyz" to add, used is 5 and n is min(3, 2) = 2:
    // the buffer becomes "abcdexy" and the answer is 0.
    const size_t n = std::min(wanted, capacity - 1 - used);
    std::memcpy(buffer + used, text, n * sizeof(WCHAR));
    buffer[used + n] = 0;
    return n == wanted ? 1 : 0;
}

int ui_RoundTripAnsi(LPCWSTR text, LPWSTR out, int count)
{
    if (text == nullptr || out == nullptr || count <= 0 || count > 1023)
        return 0;
    char narrow[4 * 1024];
    // A text whose narrow form exceeds the local buffer fails here, before out is touched.
    // Characters the code page lacks are replaced, so the result shows what an ANSI program would
    // see.
    const int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, sizeof narrow, nullptr, nullptr);
    if (bytes <= 0)
        return 0;
    const int chars = MultiByteToWideChar(CP_ACP, 0, narrow, -1, out, count);
    if (chars <= 0) {
        out[0] = 0;
        return 0;
    }
    return chars - 1;
}

int ui_WideToNarrow(LPCWSTR text, LPSTR* out, LONG* size, UINT codePage)
{
    if (out == nullptr || size == nullptr)
        return 0;
    LONG n = 0;
    if (!util_WideToMultiByte(text, out, &n, codePage))
        return 0;
    *size = n + 1;
    return 1;
}

int ui_NarrowToWide(LPCSTR text, LPWSTR* out, LONG* length_)
{
    return out != nullptr && length_ != nullptr && util_MultiByteToWide(text, out, length_, CP_ACP) ? 1 : 0;
}

int ui_ToNarrowStrict(LPCWSTR text, LPSTR* out, LONG* length_)
{
    if (text == nullptr || out == nullptr || length_ == nullptr)
        return 0;
    *out = nullptr;
    constexpr DWORD kNoBestFit = 0x400;
    BOOL usedDefault = FALSE;
    // The sizing call also detects loss: usedDefault is set when a character had to be replaced.
    // Without kNoBestFit a lookalike letter could be substituted without setting it. For "abc"
    // bytes is 4, terminator included, and the reported length is 3.
    const int bytes = WideCharToMultiByte(CP_ACP, kNoBestFit, text, -1, nullptr, 0, nullptr, &usedDefault);
    if (bytes <= 0 || usedDefault)
        return 0;
    auto* copy = static_cast<LPSTR>(GlobalAlloc(GPTR, static_cast<SIZE_T>(bytes)));
    if (copy == nullptr)
        return 0;
    if (WideCharToMultiByte(CP_ACP, kNoBestFit, text, -1, copy, bytes, nullptr, &usedDefault) != bytes ||
        usedDefault) {
        GlobalFree(copy);
        return 0;
    }
    *out = copy;
    *length_ = bytes - 1;
    return 1;
}

int ui_JoinThreeStrings(LPSTR* out, LPCSTR first, LPCSTR second, LPCSTR third)
{
    if (out == nullptr || first == nullptr || second == nullptr || third == nullptr)
        return 0;
    const size_t a = std::strlen(first) + 1;
    const size_t b = std::strlen(second) + 1;
    const size_t c = std::strlen(third) + 1;
    // The final + 1 is the empty text that ends the list, already zero through GPTR. "ab", "c" and
    // "d" take 3 + 2 + 2 + 1 = 8 bytes. An empty input would look like the end of the list to a
    // reader that stops at the first empty text.
    auto* joined = static_cast<LPSTR>(GlobalAlloc(GPTR, a + b + c + 1));
    if (joined == nullptr)
        return 0;
    std::memcpy(joined, first, a);
    std::memcpy(joined + a, second, b);
    std::memcpy(joined + a + b, third, c);
    *out = joined;
    return 1;
}

LPSTR ui_LoadNarrowString(HMODULE resources, UINT id)
{
    WCHAR text[257];
    // An empty string resource also loads as length 0 and therefore gives null.
    if (LoadStringW(resources, id, text, 257) <= 0)
        return nullptr;
    char narrow[4 * 257];
    const int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, sizeof narrow, nullptr, nullptr);
    return bytes > 0 ? dupNarrow(narrow, static_cast<size_t>(bytes - 1)) : nullptr;
}

BOOL ui_CreateDirectoryPath(LPCWSTR path)
{
    if (path == nullptr || path[0] == 0)
        return FALSE;
    const std::u16string whole(path);
    const size_t first = whole.find(u'\\');
    // The first backslash is skipped because it normally follows the drive: "C:\a\b" creates
    // "C:\a" in the loop and "C:\a\b" at the end. Results inside the loop are ignored, since a
    // parent that already exists fails too. If the full path exists, the last call likewise
    // returns FALSE.
    for (size_t at = first == std::u16string::npos ? first : whole.find(u'\\', first + 1);
         at != std::u16string::npos; at = whole.find(u'\\', at + 1))
        CreateDirectoryW(whole.substr(0, at).c_str(), nullptr);
    return CreateDirectoryW(path, nullptr);
}

int ui_DirectoryExists(LPCWSTR path)
{
    if (path == nullptr)
        return 0;
    WCHAR previous[MAX_PATH];
    const DWORD n = GetCurrentDirectoryW(MAX_PATH, previous);
    // A folder name that does not fit makes the call return the size it needs, so only n below
    // MAX_PATH means that previous was filled.
    const bool saved = n > 0 && n < MAX_PATH;
    if (!SetCurrentDirectoryW(path))
        return 0;
    if (saved)
        SetCurrentDirectoryW(previous);
    return 1;
}

int ui_CanWriteMachineRegistry()
{
    HKEY key = nullptr;
    // A null subkey opens the root key itself. Full access is requested, so an account without it
    // fails here before anything is written.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, nullptr, 0, KEY_ALL_ACCESS, &key) != LONG(ERROR_SUCCESS))
        return 0;
    const DWORD one = 1;
    const bool written = RegSetValueExW(key, u"WriteCheck", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one),
                                        sizeof one) == LONG(ERROR_SUCCESS);
    if (written)
        RegDeleteValueW(key, u"WriteCheck");
    RegCloseKey(key);
    return written ? 1 : 0;
}

int ui_EnumTrueTypeFontProc(const LOGFONTW* font, const TEXTMETRICW*, DWORD fontType, LPARAM data)
{
    auto* list = reinterpret_cast<UiFontList*>(data);
    if (list == nullptr || font == nullptr)
        return 0;
    // Fonts of other kinds are passed over with 1, because 0 would end the whole enumeration.
    if ((fontType & TRUETYPE_FONTTYPE) == 0)
        return 1;
    auto* node = static_cast<UiFontNode*>(GlobalAlloc(GPTR, sizeof(UiFontNode)));
    if (node == nullptr)
        return 0;
    node->faceName = util_GlobalWcsnDup(font->lfFaceName, LF_FACESIZE);
    if (node->faceName == nullptr) {
        GlobalFree(node);
        return 0;
    }
    node->font = *font;
    // A zero width lets GDI choose the width from the height, so the entry can be used at another
    // size without distortion.
    node->font.lfWidth = 0;
    // Walking the link pointers handles the empty list and the append alike; the zeroed node
    // already has a null next.
    UiFontNode** tail = &list->head;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    *tail = node;
    ++list->count;
    return 1;
}

void ui_FreeFontList(UiFontList* list)
{
    if (list == nullptr)
        return;
    for (UiFontNode* node = list->head; node != nullptr;) {
        // The link has to be read before its node is freed. The list structure itself stays with
        // the caller and is empty again afterwards, ready for another enumeration.
        UiFontNode* next = node->next;
        GlobalFree(node->faceName);
        GlobalFree(node);
        node = next;
    }
    list->head = nullptr;
    list->count = 0;
    GlobalFree(list->modelNames);
    list->modelNames = nullptr;
    list->modelCount = 0;
}

const LOGFONTW* ui_FindFontByFaceName(const UiFontList* list, LPCWSTR faceName, int* status)
{
    int ignored = 0;
    int& answer = status != nullptr ? *status : ignored;
    if (list == nullptr || faceName == nullptr) {
        answer = 2;
        return nullptr;
    }
    if (list->count <= 0 || list->head == nullptr) {
        answer = 10;
        return nullptr;
    }
    for (const UiFontNode* node = list->head; node != nullptr; node = node->next)
        if (util_WcsEqual(node->faceName, faceName)) {
            answer = 0;
            // The pointer leads into the list's own node, so it must not be freed and ends with
            // ui_FreeFontList. Among equal names the first one enumerated wins.
            return &node->font;
        }
    answer = 11;
    return nullptr;
}

void ui_MirrorSheetLayout(HWND page)
{
    HWND sheet = GetParent(page);
    if (sheet == nullptr)
        return;
    const LONG style = GetWindowLongW(sheet, GWL_EXSTYLE);
    if (style == 0)
        return;
    constexpr LONG kMirror = static_cast<LONG>(WS_EX_LAYOUTRTL | WS_EX_NOINHERITLAYOUT);
    // The new bits are added to the existing style. WS_EX_NOINHERITLAYOUT keeps the mirroring from
    // passing to child windows, which is why the tab controls are set separately below.
    SetWindowLongW(sheet, GWL_EXSTYLE, style | kMirror);
    static constexpr char16_t kTab[] = u"SysTabControl32";
    for (HWND child = GetWindow(sheet, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        WCHAR name[64];
        const int n = GetClassNameW(child, name, 64);
        if (n <= 0)
            continue;
        bool same = static_cast<size_t>(n) <= std::size(kTab) - 1;
        for (int i = 0; same && i < n; ++i)
            same = fold(name[i]) == fold(kTab[i]);
        if (same)
            SetWindowLongW(child, GWL_EXSTYLE, GetWindowLongW(child, GWL_EXSTYLE) | kMirror);
    }
}

void ui_NotifySheetChanged(HWND page)
{
    HWND sheet = GetParent(page);
    HWND apply = sheet != nullptr ? GetDlgItem(sheet, PLT_SHEET_APPLY) : nullptr;
    // IsWindowVisible also needs visible parents, so nothing is sent while the sheet is still
    // hidden.
    if (apply != nullptr && IsWindowVisible(apply))
        SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
}

int ui_ScaleForDpi(HDC dc, int value, int axis)
{
    // MulDiv rounds to nearest and uses a 64-bit product: 10 at 144 dpi gives 15, where 96 dpi
    // leaves the value unchanged.
    return MulDiv(value, GetDeviceCaps(dc, axis == LOGPIXELSX ? LOGPIXELSX : LOGPIXELSY), 96);
}

LPWSTR ui_CopyItemName(DdmContext* context, WORD id)
{
    WORD controlKind = 0;
    DWORD options = 0;
    LPCWSTR name = nullptr;
    DddRecord* record = nullptr;
    uint16_t status = 0;
    LPWSTR copy = nullptr;
    if (ddm_GetItemInfo(context, id, &controlKind, &options, &name, &record, &status) && name != nullptr)
        copy = util_GlobalWcsnDup(name, SIZE_MAX);
    // The release comes after the copy and also runs when the lookup failed, with record then null
    // unless the call set it.
    ddm_ReleaseItemInfo(record);
    return copy;
}
