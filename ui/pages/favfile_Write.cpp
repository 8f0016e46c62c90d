// Exporting a favourite: the header, the comment, the items that differ from slot 1 and the
// slot's margins. A failed export deletes what it wrote: a part-written file would import later
// as a favourite missing settings.
#include <string>

#include "Dialog.h"
#include "File.h"
#include "Memory.h"
#include "Profile.h"
#include "Registry.h"
#include "System.h"
#include "ddd_File.h"
#include "ddm_Context.h"
#include "ddm_Defaults.h"
#include "ddm_ExportKey.h"
#include "ddm_Value.h"
#include "fav_Favorites.h"
#include "favfile_File.h"
#include "reg_Favorites.h"
#include "ui_SheetContext.h"
#include "ui_UiContext.h"

namespace {

// Writes the dialog's favourite to a profile file. favfile_Write provides the buffer for slot 1,
// and exportFavorite fills it, gathers the inputs in one Export and runs the header, comment, item
// and margin writers in turn until one returns false. That order fixes the order of the sections,
// which favfile_Read depends on. The settings and texts come from the dialog's work area; the slot
// number serves only to find the margins.
constexpr WORD kItemDataVersion = 257;
constexpr WORD kItemModelName = 259;
constexpr WORD kItemStampName = 297;
constexpr DWORD kModelNameChars = 33;
constexpr DWORD kCommentChars = 256;
constexpr DWORD kMarginNameChars = 257;
constexpr LPCWSTR kHeader = u"Header";

// Takes long long so that a DWORD key above 2147483647 does not print as negative.
std::u16string decimal(long long value)
{
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

bool neverExported(WORD id)
{
    // These ids are left out whatever their values; the last test covers 1824 to 1828, both
    // included.
    return id == 1 || id == 6 || id == 260 || id == 261 || id == 374 || id == 439 || id == kFavItemSelection ||
           (id >= 1824 && id <= 1828);
}

bool stampNameEmpty(BYTE* devmode, BYTE* printerData)
{
    WCHAR name[2] = {};
    ddm_ReadItemText(kItemStampName, devmode, printerData, name, 2);
    return name[0] == 0;
}

// The inputs that the writers of one export share. Every pointer and handle is borrowed:
// favfile_Write frees reference, and nothing is released through the struct.
struct Export {
    HANDLE printer;
    DdmContext* context;
    BYTE* devmode;       // the exported settings
    BYTE* reference;     // slot 1
    BYTE* printerData;   // the sheet's
    LPCWSTR path;
};

// Writes the section that has to come first in the file. A missing model name or an unreadable
// version stamp fails the export before anything is written.
bool writeHeader(const Export& e, LPCWSTR name)
{
    WCHAR model[kModelNameChars] = {};
    ddm_ReadItemText(kItemModelName, e.devmode, e.printerData, model, kModelNameChars);
    LONG driverVersion = 0, dataVersion = 0;
    if (model[0] == 0 || !ddm_ReadItemNumber(kFavItemDriverVersion, e.devmode, e.printerData, &driverVersion) ||
        !ddm_ReadItemNumber(kItemDataVersion, e.devmode, e.printerData, &dataVersion))
        return false;
    if (!WritePrivateProfileStringW(kHeader, u"Model Name", model, e.path) ||
        !WritePrivateProfileStringW(kHeader, u"DRVVersion", decimal(driverVersion).c_str(), e.path) ||
        !WritePrivateProfileStringW(kHeader, u"DDMVersion", decimal(dataVersion).c_str(), e.path))
        return false;
    // The model file's version is left out when its header cannot be read.
    DddHeaderInfo header{};
    // Here 0 is success. The version is built before ddd_FreeHeaderInfo runs, and a header that
    // was not read is not freed.
    if (e.context != nullptr && e.context->primary != nullptr && ddd_ReadHeader(e.context->primary, &header) == 0) {
        const LONG version = static_cast<LONG>(ddd_MakeVersion(header.major, header.minor, header.build));
        ddd_FreeHeaderInfo(&header);
        if (!WritePrivateProfileStringW(kHeader, u"DDDVersion", decimal(version).c_str(), e.path))
            return false;
    }
    return WritePrivateProfileStringW(kHeader, u"FavoriteFileVersion", u"100", e.path) &&
           WritePrivateProfileStringW(kHeader, u"Lang", decimal(GetUserDefaultLangID()).c_str(), e.path) &&
           WritePrivateProfileStringW(kHeader, u"Sel Name", name, e.path);
}

// One differing item: its section, the value as "Data" or a multi-line string. The writes' own
// failures do not end the export.
void writeItem(const Export& e, DWORD key, WORD type, DWORD size, const DdmValueSlot& value)
{
    const std::u16string section = decimal(key);
    if (type == DDM_TYPE_STRING) {
        // size is in bytes, so size / 2 + 1 characters leave room for a terminator; resize then
        // cuts the string to the length ddm_CopyText returns.
        std::u16string text(size / sizeof(WCHAR) + 1, u'\0');
        text.resize(ddm_CopyText(value.pointer, size, text.data(), text.size()));
        (void)favfile_WriteText(section.c_str(), type, text.c_str(), e.path);
        return;
    }
    (void)WritePrivateProfileStringW(section.c_str(), u"Data", decimal(ddm_ValueAsInt(type, &value)).c_str(), e.path);
}

bool sameText(const DdmValueSlot& a, DWORD aBytes, const DdmValueSlot& b, DWORD bBytes)
{
    std::u16string first(aBytes / sizeof(WCHAR) + 1, u'\0'), second(bBytes / sizeof(WCHAR) + 1, u'\0');
    first.resize(ddm_CopyText(a.pointer, aBytes, first.data(), first.size()));
    second.resize(ddm_CopyText(b.pointer, bBytes, second.data(), second.size()));
    return first == second;
}

// Walks the item table row by row and writes each item whose value differs from slot 1. Running
// out of rows is the success exit; an item that cannot be read, compared or mapped to a key fails
// the export.
bool writeItems(const Export& e)
{
    const bool stampEmpty = stampNameEmpty(e.devmode, e.printerData);
    for (int row = 0;; ++row) {
        WORD area = 0;
        if (!ddm_GetRangeArea(row, &area))
            return true;
        if (area == DDM_AREA_PRINTER)
            continue;
        for (int n = 0;; ++n) {
            const WORD id = ddm_GetRangeItemId(row, n);
            if (id == 0)
                break;
            // With an empty stamp name, the items ddm_IsOptionalCompareId accepts are skipped even
            // when they differ from slot 1.
            if (neverExported(id) || (stampEmpty && ddm_IsOptionalCompareId(id)))
                continue;
            WORD type = 0, referenceType = 0;
            DWORD size = 0, referenceSize = 0;
            DdmValueSlot value{}, reference{};
            if (ddm_GetValue(id, e.devmode, e.printerData, &type, &size, &value) != DMA_OK ||
                ddm_GetValue(id, e.reference, e.printerData, &referenceType, &referenceSize, &reference) != DMA_OK)
                return false;
            // The import refuses a section of this type, so writing one would make the whole file
            // fail.
            if (type == DDM_TYPE_LOGFONT)
                continue;
            // Texts may sit at odd offsets: compared character by character as copied out.
            const int compared = type == DDM_TYPE_STRING ? (sameText(value, size, reference, referenceSize) ? 0 : 1)
                                                         : ddm_CompareValues(type, &value, &reference);
            if (compared == 0)
                continue;
            DWORD key = 0;
            // compared is 0 for equal and 1 for different; any other result counts as a failed
            // comparison.
            if (compared != 1 || !ddm_ExportKeyFromId(id, &key))
                return false;
            writeItem(e, key, type, size, value);
        }
    }
}

// Succeeds without a section when the favourite has no margins of its own or the count is 0;
// readMargins accepts a file without one.
bool writeMargins(const Export& e, LONG slot)
{
    LONG own = 0;
    if (!ddm_ReadItemNumber(kFavItemHasMargins, e.devmode, e.printerData, &own))
        return false;
    if (own != 1)
        return true;
    LONG orientation = 0;
    if (!ddm_ReadItemNumber(kFavItemOrientation, e.devmode, e.printerData, &orientation))
        return false;
    const DWORD count = reg_ReadFavoriteMarginCount(e.printer, e.context, static_cast<int>(slot));
    if (count == 0)
        return true;
    HKEY key = nullptr;
    if (!reg_OpenFavoriteMarginKey(e.printer, e.context, &key, static_cast<int>(slot)))
        return false;
    bool written = true;
    // The loop ends through written instead of a return, so the key opened above is closed on
    // failure too.
    for (DWORD i = 0; i < count && written; ++i) {
        WCHAR name[kMarginNameChars] = {};
        LONG margins[4] = {};
        written = reg_EnumMarginValue(key, i, orientation, name, margins) == 1;
        if (written) {
            // margins holds top, bottom, right, left: {30, 40, 20, 10} is written as
            // L10,R20,T30,B40.
            const std::u16string value = u"L" + decimal(margins[3]) + u",R" + decimal(margins[2]) + u",T" +
                                         decimal(margins[0]) + u",B" + decimal(margins[1]);
            written = WritePrivateProfileStringW(u"Paper Margin", name, value.c_str(), e.path) != FALSE;
        }
    }
    RegCloseKey(key);
    return written;
}

bool exportFavorite(HWND dialog, DdmContext* context, LONG slot, LPCWSTR path, BYTE* reference)
{
    SheetContext* sheet = ui_GetSheetContext(dialog);
    BYTE* current = nullptr;
    BYTE* printerData = nullptr;
    if (sheet == nullptr || sheet->favorites == nullptr || sheet->favorites->devmode == nullptr || context == nullptr ||
        !ui_GetSettings(dialog, &current, &printerData))
        return false;
    if (reg_ReadFavorite(sheet->printer, context, current, printerData, 1, reference, nullptr, nullptr, 0, nullptr,
                         static_cast<DWORD>(sheet->favorites->capacity)) != 1)
        return false;
    WCHAR name[kFavEditNameChars] = {};
    WCHAR comment[kCommentChars] = {};
    GetDlgItemTextW(dialog, kFavFileNameEdit, name, kFavEditNameChars);
    GetDlgItemTextW(dialog, kFavFileCommentEdit, comment, kCommentChars);
    const Export e{sheet->printer, context, sheet->favorites->devmode, reference, printerData, path};
    // The chain stops at the first failure and keeps the section order: the import skips the first
    // two sections and ends its item loop at Paper Margin.
    return writeHeader(e, name) && favfile_WriteText(u"Sel Comment", DDM_TYPE_STRING, comment, path) &&
           writeItems(e) && writeMargins(e, slot);
}

} // namespace

int favfile_Write(HWND dialog, DdmContext* context, LONG slot, LPCWSTR path)
{
    if (path == nullptr)
        return 0;
    (void)DeleteFileW(path);
    // The old file was deleted first because profile writes merge into an existing file, and its
    // leftover sections would be imported as items of this favourite.
    BYTE* reference = util_AllocDevmode(2);
    if (reference == nullptr)
        return 0;
    const bool written = exportFavorite(dialog, context, slot, path, reference);
    GlobalFree(reference);
    if (!written)
        (void)DeleteFileW(path);
    return written ? 1 : 0;
}
