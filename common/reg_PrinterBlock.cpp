/*
 * Builds the printer's settings block for reading and stores it back. A read takes the stored
 * blob, lays the user's settings over it and upgrades it when its layout differs; if that fails,
 * model defaults are built instead, and the Special1 step runs on either result. A store works on
 * a copy whose user sections are refilled from the model, so one user's choices do not reach the
 * printer-wide blob. The remaining code derives names and paths from the printer's model strings
 * and driver info. Strings returned here are GlobalAlloc blocks that the caller frees.
 */
#include "reg_PrinterBlock.h"

#include <cstring>

#include "LastError.h"
#include "Memory.h"
#include "Path.h"
#include "Registry.h"
#include "Spooler.h"
#include "cfg_Model.h"
#include "ddm_Context.h"
#include "ddm_Defaults.h"
#include "ddm_Value.h"
#include "reg_PrinterData.h"
#include "upg_PrinterData.h"
#include "reg_UserRegistry.h"
#include "reg_UserSettings.h"
#include "util_Spooler.h"

namespace {

constexpr WORD kIdBlockVersion = 0x200C;
constexpr WORD kIdBlockLayout = 0x200B;
constexpr WORD kIdConversionRequest = 0x142B;
constexpr LONG kCurrentLayout = 0x2184;
constexpr LONG kUserSettingsVersion = 0x4005;
constexpr LONG kConversionVersion = 21048;
constexpr char16_t kUserModeDriverValue[] = u"SPLUserModePrinterDriver";

// The printer opened again by its name with every right, for the identifier's write.
struct FullAccess {
    HANDLE handle = nullptr;
    bool owned = false;
    bool mayCreateId = false;
};

// Falls back to the caller's own handle when the printer cannot be named or opened again; owned
// then stays false, so the caller must not close it.
FullAccess openFullAccess(HANDLE printer)
{
    FullAccess access{printer, false, false};
    auto* info = static_cast<PRINTER_INFO_1W*>(util_GetPrinterInfo(printer, 1));
    if (info == nullptr)
        return access;
    HANDLE own = util_OpenPrinterAllAccess(info->pName);
    if (own != nullptr) {
        access.handle = own;
        access.owned = true;
        access.mayCreateId = true;
    } else {
        // The error is read straight after the failed open, before GlobalFree could change it. Any
        // failure other than access denied still lets an identifier be created through the
        // caller's handle.
        access.mayCreateId = GetLastError() != ERROR_ACCESS_DENIED;
    }
    GlobalFree(info);
    return access;
}

// The reading user's settings over the work block; a stored block too old to carry them hands
// its own over to the user's store once.
void overlayUserSettings(HANDLE printer, DdmContext* context, BYTE* work)
{
    // Stays 0 when the item cannot be read, which sends the block down the branch for old
    // versions.
    LONG version = 0;
    (void)ddm_ReadItemNumber(kIdBlockVersion, nullptr, work, &version);
    FullAccess access = openFullAccess(printer);
    LONG request = 0;
    // Conversion needs version 21048 exactly. That is above 0x4005 (16389), so convert can be set
    // only in the newer branch below and is 0 in the older one.
    const int convert = version == kConversionVersion &&
                        ddm_ReadItemNumber(kIdConversionRequest, nullptr, work, &request) && request == 1;
    UserSettingInfo record{};
    BYTE id[16] = {};
    if (version < kUserSettingsVersion) {
        // Both an identifier and a stored record must exist before the user's store is believed;
        // otherwise the block's own values are written there, and work stays as it is.
        if (reg_ReadPrnId(access.handle, id) == 1 && reg_HasUserSettingInfo(access.handle, context) == 1) {
            if (reg_ReadUserSettingInfo(access.handle, context, &record, kRegAllSections, convert) == 1)
                (void)reg_ApplyUserSettings(work, &record, kRegAllSections);
        } else if (reg_UserSettingsFromPrinterData(access.handle, context, work, &record) == 1) {
            (void)reg_WriteUserSettingInfo(access.handle, context, &record, kRegAllSections);
        }
    } else {
        // The identifier is created only when none can be read and access allows it. The settings
        // are read afterwards whether or not that worked.
        if (reg_ReadPrnId(access.handle, id) != 1 && access.mayCreateId && reg_CreatePrnId(access.handle, id) == 1)
            (void)reg_WritePrnId(access.handle, id);
        if (reg_ReadUserSettingInfo(access.handle, context, &record, kRegAllSections, convert) == 1)
            (void)reg_ApplyUserSettings(work, &record, kRegAllSections);
    }
    if (access.owned)
        ClosePrinter(access.handle);
}

// The stored block brought to the out block; false when nothing usable is stored.
bool readStored(HANDLE printer, BYTE* printerData, DdmContext* context)
{
    DWORD stored = 0;
    if (reg_ReadPrinterDataBlob(printer, kRegBlobPrinterData, nullptr, &stored) != 1)
        return false;
    // At least a full block is allocated and zeroed, so a shorter blob reads as zeros past its end
    // and the fixed-size copy below stays inside. The read then sets size to the stored length: a
    // 4000-byte blob gets 5432 bytes of room but goes to the upgrade as 4000.
    DWORD size = stored > DDM_PRINTERDATA_SIZE ? stored : DDM_PRINTERDATA_SIZE;
    auto* work = static_cast<BYTE*>(GlobalAlloc(GPTR, size));
    if (work == nullptr)
        return false;
    bool ok = reg_ReadPrinterDataBlob(printer, kRegBlobPrinterData, work, &size) == 1;
    if (ok) {
        overlayUserSettings(printer, context, work);
        LONG layout = 0;
        (void)ddm_ReadItemNumber(kIdBlockLayout, nullptr, work, &layout);
        // A layout item that could not be read is still 0 and takes the upgrade path too. A
        // negative upgrade result makes the caller build defaults.
        if (layout == kCurrentLayout)
            std::memcpy(printerData, work, DDM_PRINTERDATA_SIZE);
        else
            ok = upg_UpgradePrinterData(work, size, printerData, context) >= 0;
    }
    GlobalFree(work);
    return ok;
}

bool buildDefaults(BYTE* printerData, DdmContext* context)
{
    // The devmode is only scratch space that the builder needs; the printer block is the result
    // kept.
    BYTE* devmode = util_AllocDevmode(2);
    if (devmode == nullptr)
        return false;
    const int built = ddm_BuildDefaults(context, devmode, printerData, u"DummyName");
    GlobalFree(devmode);
    return built == 1;
}

LPWSTR modelString(HANDLE printer, int index)
{
    DdmContext* context = ddm_OpenContext(printer);
    if (context == nullptr)
        return nullptr;
    LPWSTR text = nullptr;
    // A failed lookup may still have left a string behind, so it is freed here and callers see
    // either a good string or null.
    if (ddd_GetModelString(context->primary, index, &text) != kDddOk && text != nullptr) {
        GlobalFree(text);
        text = nullptr;
    }
    ddm_CloseContext(context);
    return text;
}


WCHAR upper(WCHAR c)
{
    return c >= u'a' && c <= u'z' ? static_cast<WCHAR>(c - 32) : c;
}

}  // namespace

int reg_GetPrinterData(HANDLE printer, BYTE* printerData, DdmContext* context)
{
    if (printer == nullptr || printerData == nullptr || context == nullptr)
        return 0;
    if (!readStored(printer, printerData, context) && !buildDefaults(printerData, context))
        return 0;
    cfg_ApplySpecial1(context->special1, nullptr, printerData, 0);
    return 1;
}

int reg_StorePrinterData(HANDLE printer, const BYTE* printerData, DdmContext* context, int mayChange)
{
    (void)reg_SetUserModeDriverName(printer);
    // The driver name has been attempted by now, so it is refreshed even when the block may not be
    // stored.
    if (!mayChange || printerData == nullptr || context == nullptr)
        return 0;
    // The stored block holds the model defaults in the user's sections; the caller keeps its own.
    auto* copy = static_cast<BYTE*>(GlobalAlloc(GPTR, DDM_PRINTERDATA_SIZE));
    if (copy == nullptr)
        return 0;
    std::memcpy(copy, printerData, DDM_PRINTERDATA_SIZE);
    UserSettingInfo defaults{};
    // The order matters: the record is filled from the copy, then from the model, then applied to
    // the copy, and the blob is written only if all three succeed.
    const int ok = reg_UserSettingsFromPrinterData(printer, context, copy, &defaults) == 1 &&
                   reg_UserSettingsFromModel(&defaults, context) == 1 &&
                   reg_ApplyUserSettings(copy, &defaults, kRegAllSections) == 1 &&
                   reg_WritePrinterDataBlob(printer, copy, DDM_PRINTERDATA_SIZE, kRegBlobPrinterData) == 1;
    GlobalFree(copy);
    return ok ? 1 : 0;
}

int reg_SetUserModeDriverName(HANDLE printer)
{
    if (printer == nullptr)
        return 0;
    LPWSTR name = modelString(printer, 2);
    if (name == nullptr)
        return 0;
    auto* info = static_cast<PRINTER_INFO_1W*>(util_GetPrinterInfo(printer, 1));
    int ok = 0;
    HANDLE own = info != nullptr ? util_OpenPrinterAllAccess(info->pName) : nullptr;
    if (own != nullptr) {
        // REG_SZ data includes its terminator: a name of 8 characters is stored as 18 bytes.
        const DWORD bytes = static_cast<DWORD>((PLT_WideView(name).size() + 1) * sizeof(WCHAR));
        ok = SetPrinterDataW(own, const_cast<LPWSTR>(kUserModeDriverValue), REG_SZ, reinterpret_cast<BYTE*>(name),
                             bytes) == ERROR_SUCCESS;
        ClosePrinter(own);
    }
    if (info != nullptr)
        GlobalFree(info);
    GlobalFree(name);
    return ok;
}

LPWSTR util_GetDriverDirectory(HANDLE printer)
{
    auto* info = static_cast<DRIVER_INFO_2W*>(util_GetPrinterDriverInfo(printer, 2));
    if (info == nullptr)
        return nullptr;
    LPWSTR folder = nullptr;
    const WCHAR* path = info->pDriverPath;
    if (path != nullptr) {
        const size_t length = PLT_WideView(path).size();
        size_t dll = length;
        // Finds the first ".dll" in either case; dll == length means not found. In "C:\drv\ab.dll"
        // the length is 13, dll becomes 9 and the last backslash before it is at 6, so 7
        // characters are copied.
        for (size_t i = 0; i + 4 <= length && dll == length; ++i)
            if (path[i] == u'.' && upper(path[i + 1]) == u'D' && upper(path[i + 2]) == u'L' && upper(path[i + 3]) == u'L')
                dll = i;
        size_t slash = dll;
        for (size_t i = 0; i < dll && dll != length; ++i)
            if (path[i] == u'\\')
                slash = i;
        if (dll != length && slash != dll) {
            // Room for slash + 1 characters and a terminator, which the zeroed allocation
            // supplies.
            folder = static_cast<LPWSTR>(GlobalAlloc(GPTR, (slash + 2) * sizeof(WCHAR)));
            if (folder != nullptr)
                std::memcpy(folder, path, (slash + 1) * sizeof(WCHAR));
        }
    }
    GlobalFree(info);
    return folder;
}

LPWSTR ddd_GetDLLName(HANDLE printer, int index)
{
    LPWSTR folder = util_GetDriverDirectory(printer);
    if (folder == nullptr)
        return nullptr;
    LPWSTR name = modelString(printer, index);
    LPWSTR path = nullptr;
    if (name != nullptr) {
        const size_t a = PLT_WideView(folder).size();
        const size_t b = PLT_WideView(name).size();
        // The folder already ends in a backslash, so the two parts join without a separator; the
        // zeroed block supplies the terminator.
        path = static_cast<LPWSTR>(GlobalAlloc(GPTR, (a + b + 1) * sizeof(WCHAR)));
        if (path != nullptr) {
            std::memcpy(path, folder, a * sizeof(WCHAR));
            std::memcpy(path + a, name, b * sizeof(WCHAR));
        }
        GlobalFree(name);
    }
    GlobalFree(folder);
    return path;
}

int util_StubQueryPrinter(HANDLE)
{
    return 0;
}

int util_StubHandlePrinter(HANDLE)
{
    return 1;
}
