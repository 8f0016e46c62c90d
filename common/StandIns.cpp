// STAND-IN FILE. Subsystems of the common library that are not built yet answer here with the
// least their callers need; each block goes when its subsystem lands (docs/architecture.md
// lists which issue removes which).
#include "StandIns.h"

#include <cstring>
#include <ctime>

#include "Memory.h"
#include "cfg_Model.h"
#include "ddm_Context.h"
#include "ddm_Defaults.h"
#include "ddm_Merge.h"
#include "Path.h"
#include "ddm_Value.h"
#include "reg_PrinterData.h"
#include "Spooler.h"
#include "System.h"
#include "util_Lock.h"
#include "util_Spooler.h"

// ---- A favourite's whole DEVMODE. Removed by the migration issue.
int upg_ConvertFavoriteDevmode(HANDLE printer, const BYTE* stored, DWORD storedSize, BYTE* out)
{
    if (stored == nullptr || out == nullptr)
        return -1;
    auto* info = static_cast<PRINTER_INFO_1W*>(util_GetPrinterInfo(printer, 1));
    DdmContext* context = info != nullptr ? ddm_OpenContext(printer) : nullptr;
    int outcome = -1;
    BYTE* whole = util_AllocDevmode(2);
    if (context != nullptr && whole != nullptr) {
        // Only the bytes stored are classified: the rest of a short value reads as zero.
        std::memcpy(whole, stored, storedSize < DDM_DEVMODE_SIZE ? storedSize : DDM_DEVMODE_SIZE);
        outcome = upg_ClassifyDevmode(whole, out, info->pName, context);
        if (outcome == 1 && storedSize >= DDM_DEVMODE_SIZE)
            std::memcpy(out + DDM_EXTENSION_BASE, whole + DDM_EXTENSION_BASE, DDM_DEVMODE_SIZE - DDM_EXTENSION_BASE);
        else if (outcome >= 0 && reg_GetDefaultNDev(printer, out + DDM_EXTENSION_BASE) != 1)
            outcome = -1;
    }
    if (whole != nullptr)
        GlobalFree(whole);
    if (context != nullptr)
        ddm_CloseContext(context);
    if (info != nullptr)
        GlobalFree(info);
    return outcome;
}

// ---- Settings layout migration of the PrinterData block. Removed by the migration issue.
int upg_UpgradePrinterData(const BYTE*, DWORD, BYTE*, DdmContext*)
{
    return -1;
}

// ---- Settings layout migration: the equal-version road and the defaults. Removed by the
// migration issue.
namespace {

struct DevmodeVersion {
    LONG size;
    LONG specVersion;
    LONG driverExtra;
    LONG layout;
    LONG driver;
    WCHAR model[32];
};

// From a 5552-byte buffer: the model name stands 4 bytes after the public part, cut to 31 characters.
bool readVersion(BYTE* devmode, DevmodeVersion* v)
{
    if (!ddm_ReadItemNumber(4, devmode, nullptr, &v->size) || !ddm_ReadItemNumber(2, devmode, nullptr, &v->specVersion) ||
        !ddm_ReadItemNumber(5, devmode, nullptr, &v->driverExtra) || v->driverExtra < 69 ||
        !ddm_ReadItemNumber(0x101, devmode, nullptr, &v->layout) || !ddm_ReadItemNumber(0x102, devmode, nullptr, &v->driver))
        return false;
    const DWORD at = static_cast<DWORD>(v->size) + 4;
    if (at + 64 > DDM_DEVMODE_SIZE)
        return false;
    ddm_CopyText(devmode + at, 64, v->model, 32);
    return true;
}

}  // namespace

int upg_ClassifyDevmode(const BYTE* stored, BYTE* out, LPCWSTR deviceName, DdmContext* context)
{
    if (out == nullptr)
        return -1;
    BYTE* defaults = util_AllocDevmode(2);
    if (defaults == nullptr)
        return -1;
    if (ddm_BuildDefaults(context, defaults, nullptr, deviceName) != 1) {
        GlobalFree(defaults);
        return -1;
    }
    BYTE* work = ddm_CopyIncomingDevmode(stored);
    DevmodeVersion was{}, now{};
    int outcome = 2;
    if (work != nullptr && readVersion(work, &was) && readVersion(defaults, &now) && was.size == now.size &&
        was.specVersion == now.specVersion && PLT_EqualNoCase(std::u16string_view(was.model), std::u16string_view(now.model)) &&
        was.layout == now.layout) {
        std::memcpy(out, work, DDM_EXTENSION_BASE);
        outcome = 1;
        if (was.driver != now.driver && ddm_SetItemNumber(0x102, out, nullptr, now.driver) != DMA_OK)
            outcome = 2;
    }
    if (outcome == 2)
        std::memcpy(out, defaults, DDM_EXTENSION_BASE);
    GlobalFree(work);
    GlobalFree(defaults);
    return outcome;
}

// ---- The time snapshot of the job data. Removed by the PJL job-header issue.
namespace {

LONGLONG g_timeSnapshot = 0;

}  // namespace

LONGLONG pjl_RefreshTimeSnapshot(struct tm* local)
{
    UtilLockGuard guard(UtilLock::TimeSnapshot);
    g_timeSnapshot = PLT_Time();
    if (local != nullptr) {
        const time_t now = static_cast<time_t>(g_timeSnapshot);
        localtime_r(&now, local);
    }
    return g_timeSnapshot;
}

// ---- Fax destinations of a DFAX001 block. Removed by the fax job-attribute issue.
int pjl_GetFaxDestination(const BYTE* block, WORD index, BYTE* out)
{
    if (block == nullptr || out == nullptr)
        return 0;
    WORD count = 0;
    std::memcpy(&count, block + 16, sizeof count);
    if (index >= count)
        return 0;
    std::memcpy(out, block + kRegFaxHeaderSize + size_t(index) * kRegFaxRecordSize, kRegFaxRecordSize);
    return 1;
}

// ---- Property sheet. Removed by the sheet-host issue.
namespace {

struct UnitOptions {
    bool haveSheet;
    DWORD flags[2];
};
UnitOptions g_unitOptions{false, {0, 0}};

}  // namespace

SheetContext* ui_GetSheetContext(HWND)
{
    return nullptr;
}

int ui_GetUnitOptions(SheetContext*, DWORD flags[2])
{
    if (flags == nullptr)
        return 0;
    flags[0] = g_unitOptions.haveSheet ? g_unitOptions.flags[0] : 0;
    flags[1] = g_unitOptions.haveSheet ? g_unitOptions.flags[1] : 0;
    return g_unitOptions.haveSheet ? 1 : 0;
}

void StandIns_SetUnitOptions(bool haveSheet, DWORD inches, DWORD oneDecimal)
{
    g_unitOptions = UnitOptions{haveSheet, {inches, oneDecimal}};
}
