// STAND-IN FILE. Subsystems of the common library that are not built yet answer here with the
// least their callers need; each block goes when its subsystem lands (docs/architecture.md
// lists which issue removes which).
#include "StandIns.h"

#include <cstring>

#include "Memory.h"
#include "cfg_Model.h"
#include "ddm_Context.h"
#include "ddm_Defaults.h"
#include "ddm_Merge.h"
#include "Path.h"
#include "ddm_Value.h"

// ---- PrinterData block: as for a printer with nothing stored. Removed by the printer-data issue.
int reg_GetPrinterData(HANDLE printer, BYTE* printerData, DdmContext* context)
{
    if (printer == nullptr || printerData == nullptr || context == nullptr)
        return 0;
    BYTE* devmode = util_AllocDevmode(2);
    if (devmode == nullptr)
        return 0;
    const int built = ddm_BuildDefaults(context, devmode, printerData, u"DummyName");
    GlobalFree(devmode);
    if (built != 1)
        return 0;
    cfg_ApplySpecial1(context->special1, nullptr, printerData, 0);
    return 1;
}

// ---- Stamps. Removed by the stamps issue.
namespace {

std::vector<std::u16string> g_stampNames;

}  // namespace

void StandIns_SetStampNames(const std::vector<std::u16string>& names)
{
    g_stampNames = names;
}

int stamp_GetDefaultFont(LOGFONTW* font)
{
    if (font == nullptr)
        return 0;
    *font = LOGFONTW{};
    font->lfHeight = -48;
    font->lfWeight = 700;
    font->lfCharSet = 1;
    const char16_t face[] = u"Arial";
    std::memcpy(font->lfFaceName, face, sizeof face);
    return 1;
}

int stamp_ListNames(HANDLE, LPWSTR buffer, DWORD* count, DWORD* byteSize, DdmContext*)
{
    if (byteSize == nullptr)
        return 12;
    const DWORD room = buffer == nullptr ? 0 : *byteSize;
    DWORD used = 0;
    DWORD taken = 0;
    for (const std::u16string& name : g_stampNames) {
        if (taken == 32)
            break;
        ++taken;
        const DWORD bytes = static_cast<DWORD>((name.size() + 1) * sizeof(WCHAR));
        if (buffer != nullptr && used + bytes <= room)
            std::memcpy(reinterpret_cast<BYTE*>(buffer) + used, name.c_str(), bytes);
        used += bytes;
    }
    const bool endFits = buffer != nullptr && used + sizeof(WCHAR) <= room;
    if (endFits)
        buffer[used / sizeof(WCHAR)] = 0;
    used += sizeof(WCHAR);
    if (count != nullptr)
        *count = taken;
    *byteSize = used;
    return endFits ? 1 : 12;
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
