// Importing a favourite: the file's header checked against the sheet's model, slot 1's settings
// with the file's items over them, stored under a new slot with the file's margins.
#include <cstring>
#include <string>
#include <vector>

#include "Dialog.h"
#include "ListBox.h"
#include "Memory.h"
#include "Path.h"
#include "Profile.h"
#include "ddm_ExportKey.h"
#include "ddm_Value.h"
#include "fav_Favorites.h"
#include "fav_EditDialog.h"
#include "favfile_File.h"
#include "reg_Favorites.h"
#include "ui_SheetContext.h"
#include "ui_Text.h"
#include "ui_UiContext.h"

namespace {

// Turns a favourites file into a new stored favourite. favfile_Read makes a scratch copy of the
// printer block, and importFavorite then works in a fixed order: find a free slot, check the
// model, read the header and comment, load slot 1 into devmode as the base, lay the file's items
// over it, store the result, and write the margins. The sheet's current settings supply each
// item's type, while the values from the file go to devmode. A failure in any of these steps ends
// the import.
constexpr WORD kItemDataVersion = 257;
constexpr WORD kItemModelName = 259;
constexpr DWORD kFileModelChars = 32;   // room for 31 characters
constexpr DWORD kCurrentModelChars = 34;
constexpr LONG kDeviceNameBytes = 64;  // the public DEVMODE's 32 characters
constexpr DWORD kMarginNameChars = 256;  // at most 255 characters
constexpr DWORD kFirstListChars = 2048;
constexpr LPCWSTR kHeader = u"Header";
constexpr LPCWSTR kMarginSection = u"Paper Margin";

// The smallest slot from 1 to capacity that no entry of the dialog's list uses; 0 when none.
LONG freeSlot(HWND dialog, LONG capacity)
{
    std::vector<bool> used(static_cast<size_t>(capacity) + 1, false);
    const LRESULT count = SendDlgItemMessageW(dialog, kFavEditList, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT data = SendDlgItemMessageW(dialog, kFavEditList, LB_GETITEMDATA, static_cast<WPARAM>(i), 0);
        const auto* item = reinterpret_cast<const FavoriteListItem*>(data);
        // LB_ERR is -1, not null, so both are ruled out before the pointer is followed; the range
        // test keeps the index inside used.
        if (data != LB_ERR && item != nullptr && item->slot >= 1 && item->slot <= capacity)
            used[static_cast<size_t>(item->slot)] = true;
    }
    // With capacity 5 and slots 1, 2 and 4 taken, this returns 3.
    for (LONG slot = 1; slot <= capacity; ++slot)
        if (!used[static_cast<size_t>(slot)])
            return slot;
    return 0;
}

// A section's entries or the file's section names, read whole: a list cut short (answer size - 2)
// is read again larger, since a cut last name would read as another number.
std::vector<std::u16string> readList(LPCWSTR section, LPCWSTR path)
{
    std::vector<WCHAR> buffer(kFirstListChars);
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD got = section == nullptr ? GetPrivateProfileSectionNamesW(buffer.data(), size, path)
                                             : GetPrivateProfileSectionW(section, buffer.data(), size, path);
        // A first answer of 2046 for 2048 characters means a cut list, so the next try uses 4096.
        // The limit of 2^24 characters, reached after 13 doublings, ends the loop in any case.
        if (got != size - 2 || size >= (1u << 24))
            break;
        buffer.assign(buffer.size() * 2, 0);
    }
    std::vector<std::u16string> items;
    // Each name ends in a null and an empty name ends the list, so size + 1 steps to the next one.
    // The zero-filled buffer makes an empty answer an empty list.
    for (LPCWSTR at = buffer.data(); *at != 0; at += items.back().size() + 1)
        items.emplace_back(at);
    return items;
}

// Digits only, within 32 bits.
bool decimalNumber(const std::u16string& text, DWORD* value)
{
    // Ten digits cover 4294967295 and keep the 64-bit sum from overflowing; 4294967296 also has
    // ten and is refused by the range test below.
    if (text.empty() || text.size() > 10)
        return false;
    unsigned long long n = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            return false;
        n = n * 10 + static_cast<unsigned>(c - u'0');
    }
    if (n > 0xFFFFFFFFull)
        return false;
    *value = static_cast<DWORD>(n);
    return true;
}

// The bytes a text item holds.
DWORD textCapacity(WORD id)
{
    // Both tables end in a marker: null items for the ranges, id 0 for the items. The fallback of
    // 0 makes favfile_ReadText refuse the text, since its Size must be at least 1.
    for (const DdmRange* range = g_ddmRanges; range->items != nullptr; ++range)
        for (const DdmItem* item = range->items; item->id != 0; ++item)
            if (item->id == id)
                return item->capacity;
    return 0;
}

// One item section into the output settings, typed by the sheet's current settings.
bool readItem(const std::u16string& section, LPCWSTR path, WORD dataVersion, BYTE* out, BYTE* scratchPrinterData,
              BYTE* current, BYTE* printerData)
{
    DWORD key = 0;
    WORD id = 0;
    if (!decimalNumber(section, &key) || !ddm_IdFromExportKey(key, &id, dataVersion))
        return false;
    WORD type = 0;
    DWORD size = 0;
    DdmValueSlot slot{};
    // A text's reported size is its current length; its room is the item's.
    if (ddm_GetValue(id, current, printerData, &type, &size, &slot) != DMA_OK || type == DDM_TYPE_LOGFONT)
        return false;
    if (type == DDM_TYPE_STRING) {
        const DWORD capacity = textCapacity(id);
        LPWSTR text = favfile_ReadText(section.c_str(), path, capacity);
        if (text == nullptr)
            return false;
        // ddm_SetValue takes the address of a pointer to the text, so text is freed only after the
        // call, whatever its result.
        const LPCWSTR pointer = text;
        const bool set = ddm_SetValue(id, out, scratchPrinterData, type, static_cast<LONG>(capacity), &pointer) == DMA_OK;
        GlobalFree(text);
        return set;
    }
    LONG value = 0;
    return favfile_ReadNumber(section.c_str(), u"Data", path, &value) &&
           ddm_SetItemNumber(id, out, scratchPrinterData, value) == DMA_OK;
}

// The number after the letter, ended by a comma or the end.
bool marginAfter(const std::u16string& text, char16_t letter, LONG* value)
{
    // For "L10,R20,T30,B40" and R, at is 4 and end is 7, which leaves "20". The last field has no
    // comma, so min replaces npos with the text's length.
    const size_t at = text.find(letter);
    if (at == std::u16string::npos)
        return false;
    const size_t end = std::min(text.find(u',', at), text.size());
    std::string number;
    for (size_t i = at + 1; i < end; ++i) {
        // Narrowing would drop the high byte and turn U+0130 into the digit 0.
        if (text[i] > 0x7F)
            return false;
        number += static_cast<char>(text[i]);
    }
    return ui_ParseNumber(number.c_str(), value) == 1;
}

// Stores each margin line under the slot and the given orientation, and the line count last. A
// file without the section succeeds and writes nothing.
bool readMargins(HANDLE printer, DdmContext* context, int slot, LONG orientation, LPCWSTR path)
{
    const std::vector<std::u16string> lines = readList(kMarginSection, path);
    if (lines.empty())
        return true;
    for (const std::u16string& line : lines) {
        const size_t equals = line.find(u'=');
        if (equals == std::u16string::npos || equals > kMarginNameChars - 1)
            return false;
        const std::u16string name = line.substr(0, equals);
        const std::u16string value = line.substr(equals + 1);
        LONG left = 0, right = 0, top = 0, bottom = 0;
        if (!marginAfter(value, u'L', &left) || !marginAfter(value, u'R', &right) || !marginAfter(value, u'T', &top) ||
            !marginAfter(value, u'B', &bottom))
            return false;
        // The store's order is top, bottom, right, left, as in the export: L10,R20,T30,B40 becomes
        // {30, 40, 20, 10}.
        const LONG margins[4] = {top, bottom, right, left};
        if (!reg_WriteFavoriteMargin(printer, context, slot, orientation, name.c_str(), margins))
            return false;
    }
    return reg_WriteFavoriteMarginCount(printer, context, slot, static_cast<DWORD>(lines.size())) == 1;
}

bool importFavorite(HWND dialog, LPCWSTR path, BYTE* devmode, LPWSTR name, LPWSTR comment, LONG* slotOut,
                    BYTE* scratchPrinterData)
{
    SheetContext* sheet = ui_GetSheetContext(dialog);
    BYTE* current = nullptr;
    BYTE* printerData = nullptr;
    if (sheet == nullptr || sheet->favorites == nullptr || !ui_GetSettings(dialog, &current, &printerData))
        return false;
    // Margins still stored under the free slot's number are deleted right after this, so the new
    // favourite cannot inherit them when the file has none.
    const LONG slot = freeSlot(dialog, sheet->favorites->capacity);
    if (slot == 0)
        return false;
    (void)reg_DeleteFavoriteMargins(sheet->printer, sheet->context, static_cast<int>(slot));

    WCHAR fileModel[kFileModelChars] = {};
    WCHAR currentModel[kCurrentModelChars] = {};
    GetPrivateProfileStringW(kHeader, u"Model Name", u"", fileModel, kFileModelChars, path);
    ddm_ReadItemText(kItemModelName, current, printerData, currentModel, kCurrentModelChars);
    if (PLT_WideView(fileModel) != PLT_WideView(currentModel))
        return false;
    LONG driverVersion = 0, dataVersion = 0;
    if (!favfile_ReadNumber(kHeader, u"DRVVersion", path, &driverVersion) ||
        !favfile_ReadNumber(kHeader, u"DDMVersion", path, &dataVersion))
        return false;
    WCHAR fileName[kFavEditNameChars] = {};
    GetPrivateProfileStringW(kHeader, u"Sel Name", u"", fileName, kFavEditNameChars, path);
    if (fileName[0] == 0)
        return false;
    // An empty comment still has Size 1 and Num 1, so null does not stand for a comment left
    // blank.
    LPWSTR fileComment = favfile_ReadText(u"Sel Comment", path, kFavFileCommentBytes);
    if (fileComment == nullptr)
        return false;
    // Copies the whole array, so name must have room for kFavEditNameChars characters however
    // short the text is.
    std::memcpy(name, fileName, sizeof fileName);
    const size_t commentChars = std::min<size_t>(PLT_WideView(fileComment).size(), kFavCommentChars - 1);
    std::memcpy(comment, fileComment, commentChars * sizeof(WCHAR));
    comment[commentChars] = 0;
    GlobalFree(fileComment);

    // The file holds only items that differed from slot 1 on the exporting side, so this printer's
    // slot 1 supplies the rest. It has to be loaded before anything else is set in devmode.
    if (reg_ReadFavorite(sheet->printer, sheet->context, current, printerData, 1, devmode, nullptr, nullptr, 0, nullptr,
                         static_cast<DWORD>(sheet->favorites->capacity)) != 1)
        return false;
    WCHAR deviceName[kCurrentModelChars] = {};
    ddm_ReadItemText(kFavItemDeviceName, current, printerData, deviceName, kCurrentModelChars);
    const LPCWSTR devicePointer = deviceName;
    if (ddm_SetValue(kFavItemDeviceName, devmode, scratchPrinterData, DDM_TYPE_STRING, kDeviceNameBytes,
                     &devicePointer) != DMA_OK)
        return false;

    // The export writes Header and Sel Comment first and Paper Margin last, so the items are the
    // sections from index 2 up to the margins. A section there whose name is not a number fails
    // the import.
    const std::vector<std::u16string> sections = readList(nullptr, path);
    for (size_t i = 2; i < sections.size() && !sections[i].empty() && sections[i] != kMarginSection; ++i)
        if (!readItem(sections[i], path, static_cast<WORD>(dataVersion), devmode, scratchPrinterData, current,
                      printerData))
            return false;
    // The store converts the settings from the file's layout when it reads them.
    if (ddm_SetItemNumber(kFavItemDriverVersion, devmode, scratchPrinterData, driverVersion) != DMA_OK ||
        ddm_SetItemNumber(kItemDataVersion, devmode, scratchPrinterData, dataVersion) != DMA_OK)
        return false;
    const DWORD flag = 1;
    if (reg_WriteFavorite(sheet->printer, sheet->context, static_cast<int>(slot), devmode, name, comment, &flag) != 1)
        return false;
    // Read from devmode after the items are in, because the file may have changed the orientation
    // that the margins are stored under.
    LONG orientation = 0;
    if (!ddm_ReadItemNumber(kFavItemOrientation, devmode, scratchPrinterData, &orientation) ||
        !readMargins(sheet->printer, sheet->context, static_cast<int>(slot), orientation, path))
        return false;
    *slotOut = slot;
    // Only a complete import sets *slotOut; after a failure name, comment and devmode may already
    // hold the file's values.
    return true;
}

} // namespace

int favfile_Read(HWND dialog, LPCWSTR path, BYTE* devmode, LPWSTR name, LPWSTR comment, LONG* slot)
{
    if (path == nullptr || devmode == nullptr || name == nullptr || comment == nullptr || slot == nullptr)
        return 0;
    // Items of the printer-wide block a hand-made file might name land here and are dropped: an
    // import changes a favourite, never the printer.
    BYTE* current = nullptr;
    BYTE* printerData = nullptr;
    if (!ui_GetSettings(dialog, &current, &printerData))
        return 0;
    auto* scratch = static_cast<BYTE*>(GlobalAlloc(GPTR, DDM_PRINTERDATA_SIZE));
    if (scratch == nullptr)
        return 0;
    if (printerData != nullptr)
        std::memcpy(scratch, printerData, DDM_PRINTERDATA_SIZE);
    const bool imported = importFavorite(dialog, path, devmode, name, comment, slot, scratch);
    GlobalFree(scratch);
    return imported ? 1 : 0;
}
