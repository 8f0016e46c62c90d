/*
 * Finds a usable font for a face name in the settings and writes its properties back.
 * ui_BuildFontList gathers the enumerated faces and the model's font names once per sheet, and
 * ui_GetSheetFontList keeps that list in the SheetContext until ui_FreeSheetFonts. ui_FindFont
 * searches it for the stored face, then for the display name of a matching model font, then for
 * the fallback face from the resources. ui_StoreFontItems turns the outcome into item values and
 * returns their ids. The sheet also owns the two sample fonts that ctl_CreateSampleFonts gives to
 * a page's controls.
 */
#include "ui_Fonts.h"

#include <cstring>

#include "DeviceContext.h"
#include "Loader.h"
#include "Memory.h"
#include "Message.h"
#include "Paint.h"
#include "Window.h"
#include "ddd_Query.h"
#include "ddd_Record.h"
#include "ddm_Context.h"
#include "ddm_Value.h"
#include "ui_MessageContext.h"
#include "ui_Services.h"
#include "ui_SheetContext.h"
#include "ui_UiContext.h"
#include "util_Module.h"

namespace {

// Offsets in a kind-11 record's data: a 6-byte head, then the metrics.
constexpr DWORD kFontCharSetAt = 6 + 25;
constexpr DWORD kFontPitchAt = 6 + 30;
// ui_FindFont hands this value on as character set 0.
constexpr BYTE kModelCharSetDefault = 200;

struct FontGroup {
    WORD faceName;
    WORD firstByte;  // underline, strike-out, character set, precisions, quality, pitch in order
    WORD width;
};
// Group 1 has its face in 305, its seven bytes in 312 to 318 and its width in 319; group 2 uses
// 358, 365 to 371 and 372.
constexpr FontGroup kGroups[] = {{305, 312, 319}, {358, 365, 372}};
constexpr int kGroupBytes = 7;
constexpr DWORD kFaceNameBytes = 64;

bool sameText(LPCWSTR a, LPCWSTR b)
{
    // Null matches nothing, not even another null. The comparison is case-sensitive.
    if (a == nullptr || b == nullptr)
        return false;
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

void copyFace(LPWSTR out, LPCWSTR text)
{
    size_t n = 0;
    // Cuts at 31 characters so that the 0 still fits; a null text gives an empty name.
    for (; text != nullptr && text[n] != 0 && n + 1 < LF_FACESIZE; ++n)
        out[n] = text[n];
    out[n] = 0;
}

bool appendModelName(UiFontList* list, LPCWSTR name)
{
    // The names sit in one block of fixed-size slots, which grows by one slot per call. The third
    // name starts at 2 * kUiModelFontChars.
    const size_t chars = static_cast<size_t>(list->modelCount + 1) * kUiModelFontChars;
    auto* grown = static_cast<LPWSTR>(GlobalAlloc(GPTR, chars * sizeof(WCHAR)));
    // The old block is still in place at this point, so a failure loses no names.
    if (grown == nullptr)
        return false;
    if (list->modelNames != nullptr) {
        std::memcpy(grown, list->modelNames, static_cast<size_t>(list->modelCount) * kUiModelFontChars * sizeof(WCHAR));
        GlobalFree(list->modelNames);
    }
    list->modelNames = grown;
    LPWSTR slot = grown + static_cast<size_t>(list->modelCount) * kUiModelFontChars;
    // The zeroed allocation supplies the closing 0, also for a name that is cut to fit.
    for (size_t n = 0; name[n] != 0 && n + 1 < kUiModelFontChars; ++n)
        slot[n] = name[n];
    ++list->modelCount;
    return true;
}

// The model font whose record name is name: its display name (the second name, else its own),
// character set and pitch byte. 1 found, 0 none, -1 a read error.
int findModelFont(DdmContext* context, LPCWSTR name, WCHAR display[LF_FACESIZE], BYTE* charSet, BYTE* pitch)
{
    if (context == nullptr)
        return 0;
    // Ordinals start at 1 and normally end with kDddNotFound; the test for 0 stops the loop if the
    // WORD wraps after 65535.
    for (WORD ordinal = 1; ordinal != 0; ++ordinal) {
        DddRecord* record = nullptr;
        const uint16_t status = ddd_GetRecordByIndex(TRUE, ddm_Pair(context), 11, ordinal, &record);
        if (status == kDddNotFound)
            return 0;
        if (status != kDddOk)
            return -1;
        const DddText* own = ddd_GetRecordName(record);
        const bool match = own != nullptr && sameText(own->text, name);
        if (match) {
            // Everything needed is copied out here, because the record and its texts are freed
            // before the function returns.
            const DddFont& font = record->font;
            copyFace(display, font.second.text != nullptr && font.second.text[0] != 0 ? font.second.text : own->text);
            *charSet = font.data != nullptr && font.dataBytes > kFontCharSetAt ? font.data[kFontCharSetAt] : 0;
            *pitch = font.data != nullptr && font.dataBytes > kFontPitchAt ? font.data[kFontPitchAt] : 0;
        }
        (void)ddd_FreeRecord(&record, 11);
        if (match)
            return 1;
    }
    return 0;
}

// The face of the list named name into found; 1, 0 absent, -1 another failure.
int lookUp(const UiFontList* list, LPCWSTR name, UiFoundFont* found)
{
    int status = 0;
    const LOGFONTW* font = ui_FindFontByFaceName(list, name, &status);
    if (font != nullptr) {
        found->font = *font;
        return 1;
    }
    // Status 10 and 11 count as absent, which lets ui_FindFont try its next candidate.
    return status == 11 || status == 10 ? 0 : -1;
}

}  // namespace

UiFontList* ui_BuildFontList(DdmContext* context)
{
    auto* list = static_cast<UiFontList*>(GlobalAlloc(GPTR, sizeof(UiFontList)));
    if (list == nullptr)
        return nullptr;
    HDC desktop = GetDC(nullptr);
    const bool enumerated =
        desktop != nullptr && EnumFontFamiliesW(desktop, nullptr, ui_EnumTrueTypeFontProc, reinterpret_cast<LPARAM>(list)) != 0;
    if (desktop != nullptr)
        ReleaseDC(nullptr, desktop);
    // The list is all or nothing: a failed enumeration, record read or allocation discards what
    // was gathered so far.
    bool ok = enumerated;
    WCHAR previous[kUiModelFontChars] = {};
    for (WORD ordinal = 1; ok && context != nullptr && ordinal != 0; ++ordinal) {
        DddRecord* record = nullptr;
        const uint16_t status = ddd_GetRecordByIndex(FALSE, ddm_Pair(context), 11, ordinal, &record);
        if (status == kDddNotFound)
            break;
        const DddText* name = status == kDddOk ? ddd_GetRecordName(record) : nullptr;
        ok = name != nullptr && name->text != nullptr;
        // Compares with the preceding name only, so repeats are dropped when they follow each
        // other: A, A, B, A is kept as A, B, A.
        if (ok && !sameText(name->text, previous)) {
            ok = appendModelName(list, name->text);
            copyFace(previous, name->text);
        }
        if (record != nullptr)
            (void)ddd_FreeRecord(&record, 11);
    }
    if (!ok) {
        ui_DeleteFontList(list);
        return nullptr;
    }
    return list;
}

void ui_DeleteFontList(UiFontList* list)
{
    if (list == nullptr)
        return;
    // First what the list holds, since it is reached through the structure freed next.
    ui_FreeFontList(list);
    GlobalFree(list);
}

UiFontList* ui_GetSheetFontList(SheetContext* sheet)
{
    if (sheet == nullptr)
        return nullptr;
    // Built on first use. After a failure the pointer stays null, so the next call tries again.
    if (sheet->fontList == nullptr)
        sheet->fontList = ui_BuildFontList(sheet->context);
    return sheet->fontList;
}

void ui_FreeSheetFonts(SheetContext* sheet)
{
    if (sheet == nullptr)
        return;
    ui_DeleteFontList(sheet->fontList);
    // Cleared pointers make a second call do nothing, and a later ui_GetSheetFontList builds a new
    // list.
    sheet->fontList = nullptr;
    for (HANDLE& font : sheet->sampleFonts) {
        if (font != nullptr)
            DeleteObject(font);
        font = nullptr;
    }
}

int ui_FindFont(HWND page, SheetContext* sheet, WORD id, UiFoundFont* found)
{
    if (found == nullptr)
        return kUiFontNone;
    *found = UiFoundFont{};
    BYTE* devmode = nullptr;
    BYTE* printerData = nullptr;
    const UiFontList* list = ui_GetSheetFontList(sheet);
    WORD type = 0;
    DWORD size = 0;
    BYTE value[8] = {};
    if (list == nullptr || !ui_GetSettings(page, &devmode, &printerData) ||
        ddm_GetValue(id, devmode, printerData, &type, &size, value) != 0 || type != 6)
        return kUiFontNone;
    LPCWSTR stored = nullptr;
    // For type 6 the eight bytes hold a pointer to the text, which is copied out of the byte
    // buffer and then read, up to 32 characters.
    std::memcpy(&stored, value, sizeof stored);
    WCHAR face[LF_FACESIZE] = {};
    ddm_CopyText(stored, size, face, LF_FACESIZE);
    const int listed = lookUp(list, face, found);
    if (listed != 0)
        return listed > 0 ? (found->kind = kUiFontListed) : kUiFontNone;
    WCHAR wanted[LF_FACESIZE] = {};
    BYTE charSet = 0;
    BYTE pitch = 0;
    int kind = kUiFontFallback;
    const int model = findModelFont(sheet->context, face, wanted, &charSet, &pitch);
    if (model < 0)
        return kUiFontNone;
    WCHAR fallback[LF_FACESIZE] = {};
    const bool haveFallback = LoadStringW(util_GetResourceModule(), kUiStringFallbackFace, fallback, LF_FACESIZE) > 0;
    if (model > 0) {
        kind = kUiFontModel;
        found->charSet = charSet == kModelCharSetDefault ? 0 : charSet;
        // The metrics set bit 0 for variable pitch, while a LOGFONTW wants 1 for fixed and 2 for
        // variable, hence the + 1. The family stays in the upper four bits: 0x31 becomes 0x32, and
        // 0x30 becomes 0x31.
        found->pitch = static_cast<BYTE>(((pitch & 0xF0) | (pitch & 1)) + 1);
    } else if (haveFallback) {
        copyFace(wanted, fallback);
    }
    if ((model > 0 || haveFallback) && lookUp(list, wanted, found) > 0)
        return found->kind = kind;
    // Adds something only after a model match, since otherwise wanted already was the fallback.
    // The model's character set and pitch stay in found, and ui_StoreFontItems uses them with the
    // fallback's metrics.
    if (haveFallback && lookUp(list, fallback, found) > 0)
        return found->kind = kUiFontLastResort;
    *found = UiFoundFont{};
    return kUiFontNone;
}

int ui_StoreFontItems(MessageContext* context, WORD** ids, LONG* count, BYTE* devmode, BYTE* printerData, int group)
{
    if (ids == nullptr || count == nullptr || context == nullptr || group < 1 || group > 2)
        return 0;
    *ids = nullptr;
    *count = 0;
    const FontGroup& g = kGroups[group - 1];
    SheetContext* sheet = ui_GetSheetContext(context->window);
    UiFoundFont found{};
    if (ui_FindFont(context->window, sheet, g.faceName, &found) == kUiFontNone) {
        const UiFontList* list = ui_GetSheetFontList(sheet);
        // With no faces to choose from there is nothing to write: the answer is 1 with null ids
        // and count 0. Otherwise the first face of the list stands in.
        if (list == nullptr || list->head == nullptr)
            return 1;
        found.font = list->head->font;
        found.kind = kUiFontListed;
    }
    const bool model = found.kind == kUiFontModel || found.kind == kUiFontLastResort;
    if (model) {
        found.font.lfCharSet = found.charSet;
        found.font.lfPitchAndFamily = found.pitch;
    }
    // The face, the group's bytes, the width, and the 0 that ends the list for the rule walk.
    auto* written = static_cast<WORD*>(GlobalAlloc(GPTR, sizeof(WORD) * (1 + kGroupBytes + 1 + 1)));
    if (written == nullptr)
        return 0;
    LONG n = 0;
    auto write = [&](WORD id, WORD type, LONG size, const void* value) {
        // Ids are noted only after a successful write. When a later write fails the list is freed
        // and 0 returned, but the values written before it stay in the settings.
        if (ddm_SetValue(id, devmode, printerData, type, size, value) != 0)
            return false;
        written[n++] = id;
        return true;
    };
    // The whole 64 bytes are written whatever the length of the name, so the buffer is full size
    // and zeroed.
    WCHAR face[kFaceNameBytes / sizeof(WCHAR)] = {};
    copyFace(face, found.font.lfFaceName);
    // The order must follow the item ids: fields[0] goes to firstByte, fields[6] to firstByte + 6.
    const BYTE fields[kGroupBytes] = {found.font.lfUnderline, found.font.lfStrikeOut, found.font.lfCharSet,
                                      found.font.lfOutPrecision, found.font.lfClipPrecision, found.font.lfQuality,
                                      found.font.lfPitchAndFamily};
    LPCWSTR faceText = face;  // texts go by the address of their pointer
    // For a model font the stored face is left alone, as it is the model's own name and not that
    // of the face found for it. The list then has 8 ids instead of 9, and the zeroed block still
    // ends it with 0.
    bool ok = model || write(g.faceName, 6, kFaceNameBytes, &faceText);
    for (int i = 0; ok && i < kGroupBytes; ++i)
        ok = write(static_cast<WORD>(g.firstByte + i), 8, 1, &fields[i]);
    const LONG width = found.font.lfWidth;
    ok = ok && write(g.width, 10, 4, &width);
    if (!ok) {
        GlobalFree(written);
        return 0;
    }
    *ids = written;
    *count = n;
    return 1;
}

int ctl_CreateSampleFonts(HWND page, const LONG controls[2])
{
    SheetContext* sheet = ui_GetSheetContext(page);
    if (sheet == nullptr || controls == nullptr)
        return 0;
    HDC dc = GetDC(page);
    if (dc == nullptr)
        return 0;
    LOGFONTW font{};
    // 10 points in pixels; the minus sign asks for character height instead of cell height. At 96
    // dpi this is -13.
    font.lfHeight = -MulDiv(GetDeviceCaps(dc, LOGPIXELSY), 10, 72);
    ReleaseDC(page, dc);
    font.lfWeight = FW_BOLD;
    copyFace(font.lfFaceName, u"Times New Roman");
    for (int i = 0; i < 2; ++i) {
        // The first control gets the upright bold font, the second the italic one.
        font.lfItalic = static_cast<BYTE>(i);
        if (sheet->sampleFonts[i] != nullptr)
            DeleteObject(sheet->sampleFonts[i]);
        sheet->sampleFonts[i] = CreateFontIndirectW(&font);
        // A font made in the first round stays with the sheet, and ui_FreeSheetFonts deletes it.
        if (sheet->sampleFonts[i] == nullptr)
            return 0;
        SendDlgItemMessageW(page, controls[i], WM_SETFONT, reinterpret_cast<WPARAM>(sheet->sampleFonts[i]), TRUE);
    }
    return 1;
}
