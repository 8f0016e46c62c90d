/*
 * Gives a caller a printer's PrinterData block in two steps, first the size and then the data,
 * read through a driver-data context opened just for that read. The exported wrapper holds the
 * resource module meanwhile and turns an exception into 0.
 */
#include "ui_PrinterDataExport.h"

#include "DMA_ItemTable.h"
#include "ddm_Context.h"
#include "log_Trace.h"
#include "reg_PrinterBlock.h"
#include "util_Module.h"

namespace {

BOOL upgradedPrinterData(HANDLE printer, BYTE* buffer, DWORD* size)
{
    if (size == nullptr)
        return 0;
    if (buffer == nullptr) {
        if (*size != 0)
            return 0;
        *size = DDM_PRINTERDATA_SIZE;
        return 1;
    }
    // A short buffer leaves *size unchanged; only the null-buffer query with 0 reports the size.
    if (*size < DDM_PRINTERDATA_SIZE)
        return 0;
    DdmContext* context = ddm_OpenContext(printer);
    if (context == nullptr)
        return 0;
    const int read = reg_GetPrinterData(printer, buffer, context);
    ddm_CloseContext(context);
    return read;
}

}  // namespace

extern "C" BOOL GetUpgradedPrinterData(HANDLE printer, BYTE* buffer, DWORD* size)
{
    const int held = util_AcquireResourceModule();
    log_TraceEnter(u"GetUpgradedPrinterData");
    BOOL result = 0;
    try {
        result = upgradedPrinterData(printer, buffer, size);
    } catch (...) {
        result = 0;
    }
    log_TraceLeave(u"GetUpgradedPrinterData RetValue = %d", result);
    if (held)
        util_ReleaseResourceModule();
    return result;
}
