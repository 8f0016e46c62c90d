/*
 * Brings a DEVMODE into the 1576-byte current layout, or builds the driver's default one in that
 * layout. A conversion reads the size the input claims and leaves the choice between taking over,
 * converting and defaulting to upg_ClassifyDevmode, whose answer becomes the result code. The
 * printer's own DEVMODE takes the same path: it is fetched from the spooler, replaced by built
 * defaults when absent, converted, and overlaid with the Special1 settings. The defaults buffer of
 * mode 4 comes from a replaceable allocator held in one global pointer.
 */
#include "ddm_Convert.h"

#include <cstddef>
#include <cstring>

#include "LastError.h"
#include "Memory.h"
#include "Spooler.h"
#include "reg_PrinterBlock.h"
#include "cfg_Model.h"
#include "ddm_Context.h"
#include "ddm_Defaults.h"
#include "ddm_Merge.h"
#include "ddm_Value.h"
#include "upg_Devmode.h"
#include "util_Spooler.h"

namespace {

DdmDevmodeAllocator g_allocator = nullptr;

BYTE* allocDevmode(int kind)
{
    return g_allocator != nullptr ? g_allocator(kind) : util_AllocDevmode(kind);
}

// The driver's defaults for the printer, paper and form resolved against its PrinterData block,
// into out (1576 bytes). 3, or -2 when any step failed (what was built is still copied).
int defaultDevmode(LPCWSTR printerName, DdmContext* context, BYTE* out)
{
    // The working buffer must hold the full 5552 bytes that ddm_BuildDefaults zeroes. As out
    // receives just 1576 of them, it cannot serve as the target itself.
    BYTE* defaults = allocDevmode(2);
    if (defaults == nullptr)
        return -2;
    bool ok = ddm_BuildDefaults(context, defaults, nullptr, printerName) == 1;
    auto* printerData = static_cast<BYTE*>(GlobalAlloc(GPTR, DDM_PRINTERDATA_SIZE));
    HANDLE printer = nullptr;
    // Each step runs only while ok holds, so after an early failure printer stays null and
    // ClosePrinter is skipped, while both buffers are still freed.
    ok = ok && printerData != nullptr && OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, nullptr);
    ok = ok && reg_GetPrinterData(printer, printerData, context) == 1;
    ok = ok && ddm_ResolvePaperAndForm(context, printer, defaults, printerData) == 1;
    if (printer != nullptr)
        ClosePrinter(printer);
    std::memcpy(out, defaults, DDM_EXTENSION_BASE);
    GlobalFree(printerData);
    GlobalFree(defaults);
    return ok ? 3 : -2;
}

}

void ddm_SetConvertAllocator(DdmDevmodeAllocator allocator)
{
    g_allocator = allocator;
}

int ddm_ConvertDevmode(LPCWSTR printerName, DdmContext* context, const BYTE* input, BYTE* output, DWORD* size,
                       int mode)
{
    if (size == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -2;
    }
    if (context == nullptr || (mode != kDdmConvertCurrent && mode != kDdmConvertDefault))
        return -2;
    // The needed size is written back in either case, so a caller may pass 0 with a null output
    // and learn 1576 from the -1 answer.
    if (*size < DDM_EXTENSION_BASE) {
        *size = DDM_EXTENSION_BASE;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return -1;
    }
    *size = DDM_EXTENSION_BASE;
    if (output == nullptr)
        return -2;
    if (mode == kDdmConvertDefault)
        return defaultDevmode(printerName, context, output);
    if (input == nullptr)
        return -2;
    // The input's own claim bounds what is read of it.
    WORD inputSize = 0, inputExtra = 0;
    std::memcpy(&inputSize, input + offsetof(DEVMODEW, dmSize), sizeof inputSize);
    std::memcpy(&inputExtra, input + offsetof(DEVMODEW, dmDriverExtra), sizeof inputExtra);
    // The sizes are added as DWORDs, so two large WORDs cannot wrap; 220 + 1356 gives 1576.
    switch (upg_ClassifyDevmode(input, DWORD(inputSize) + inputExtra, output, printerName, context)) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 3;
    default: return -2;
    }
}

void* ddm_GetPrinterDevmode(HANDLE printer, DdmContext* context, BYTE* output, DWORD* size, int* converted)
{
    if (converted != nullptr)
        *converted = 0;
    if (context == nullptr || output == nullptr || size == nullptr)
        return nullptr;
    auto* info = static_cast<PRINTER_INFO_2W*>(util_GetPrinterInfo(printer, 2));
    if (info == nullptr)
        return nullptr;
    LPCWSTR name = info->pPrinterName;
    BYTE* source = reinterpret_cast<BYTE*>(info->pDevMode);
    BYTE* defaults = nullptr;
    if (source == nullptr) {
        defaults = util_AllocDevmode(2);
        if (defaults == nullptr || ddm_BuildDefaults(context, defaults, nullptr, name) != 1) {
            GlobalFree(defaults);
            GlobalFree(info);
            return nullptr;
        }
        source = defaults;
    }
    std::memset(output, 0, DDM_EXTENSION_BASE);
    DWORD bytes = *size;
    const int result = ddm_ConvertDevmode(name, context, source, output, &bytes, kDdmConvertCurrent);
    GlobalFree(defaults);
    if (result < 0) {
        GlobalFree(info);
        return nullptr;
    }
    cfg_ApplySpecial1(context->special1, output, nullptr, 1);
    // From here pDevMode points at the caller's buffer, so output must live as long as the
    // returned block and is not freed with it.
    info->pDevMode = reinterpret_cast<DEVMODEW*>(output);
    if (converted != nullptr)
        *converted = 1;
    return info;
}
