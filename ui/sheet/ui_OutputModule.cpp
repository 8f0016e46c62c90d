/*
 * Offers the current settings to an output module through a replaceable table of operations. An
 * offer needs the printer's name and a model name; it then runs open, submit and complete in that
 * order, and the first step that does not succeed supplies the answer. The table in use is shared
 * by all windows of the process.
 */
#include "ui_OutputModule.h"

#include "Memory.h"
#include "Spooler.h"
#include "ddm_Value.h"
#include "ui_UiContext.h"
#include "util_Spooler.h"

namespace {

constexpr WORD kItemModelName = 259;
constexpr int kOpened = 1;
constexpr int kSubmitted = 1;
constexpr int kAbsent = -100;

// The shipped module is absent: its open never succeeds, so nothing is ever submitted to it.
int openShipped(LPCWSTR printer, DWORD flags, OptmHandle** module)
{
    *module = nullptr;
    return optm_Open(printer, flags);
}

int submitShipped(OptmHandle*, BYTE*, BYTE*, OptmHandle** submission)
{
    *submission = nullptr;
    return kAbsent;
}

int completeShipped(HWND, OptmHandle*, OptmHandle*, BYTE*)
{
    return optm_Probe();
}

constexpr OutputModuleOps kShipped{openShipped, submitShipped, completeShipped, optm_FreeHandle, optm_Close};
// Only the pointer is kept, so a table set through ui_SetOutputModule must outlive its use and
// must not be swapped while an offer runs.
const OutputModuleOps* g_module = &kShipped;

bool hasModelName(UiContext* ui)
{
    DdmValueSlot model{};
    WORD type = 0;
    DWORD size = 0;
    return ddm_GetValue(kItemModelName, ui->current.devmode, ui->current.printerData, &type, &size, &model) == 0 &&
           model.pointer != nullptr;
}

int offer(HWND window, LPCWSTR printer, UiContext* ui)
{
    OptmHandle* module = nullptr;
    int answer = g_module->open(printer, 0, &module);
    // A failed open leaves nothing to close, so its answer goes straight back.
    if (answer != kOpened)
        return answer;
    OptmHandle* submission = nullptr;
    answer = g_module->submit(module, ui->current.devmode, ui->current.printerData, &submission);
    // The submission is freed only after a successful submit, but the module is closed either way.
    if (answer == kSubmitted) {
        answer = g_module->complete(window, module, submission, ui->current.ext);
        g_module->freeSubmission(submission);
    }
    g_module->close(module);
    return answer;
}

}  // namespace

const OutputModuleOps* ui_SetOutputModule(const OutputModuleOps* ops)
{
    const OutputModuleOps* previous = g_module;
    g_module = ops != nullptr ? ops : &kShipped;
    return previous;
}

int ui_OfferToOutputModule(HWND window, HANDLE printer, UiContext* ui)
{
    if (ui == nullptr)
        return kUiModuleMissing;
    auto* info = static_cast<PRINTER_INFO_1W*>(util_GetPrinterInfo(printer, 1));
    const int answer = info != nullptr && info->pName != nullptr && hasModelName(ui) ? offer(window, info->pName, ui)
                                                                                    : kUiModuleMissing;
    // The printer's name belongs to this block, so it is freed only after the offer has ended.
    GlobalFree(info);
    return answer;
}
