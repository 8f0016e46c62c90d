// A fax cover sheet on one core: 40 text items laid out from the built-in rows, measured with the
// model's font metrics and written as records (within 1 ms); a 1 MB cover template sent through
// a printer-mode channel whose spooler takes every write (within 5 ms).
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "BenchDecomposer.h"
#include "File.h"
#include "NothingChannel.h"
#include "Spooler.h"
#include "fax_Fax.h"
#include "graphics/FontRecord.h"
#include "pdev_Job.h"

namespace {

// Builds a PDEV whose model carries two cover fonts and a template name. It returns null when the
// printer cannot be made, and both callers check for null before they touch the PDEV.
PdevState* faxPdev(const char16_t* name, const std::string& model)
{
    FontRecordSpec font;
    font.widths.assign(95, 500);
    PdevModelOptions o;
    o.deviceClassField = 1;
    // Field 27 lists the records 1201 and 1202 that moreRecords adds below, so the numbers must
    // agree. Field 28 names the file that the template benchmark writes into the bridge folder;
    // renaming one means renaming the other.
    o.moreFields = " field 24 8\n field 25 300\n field 27 [1201 1202]\n field 28 [\"benchcover.tpl\"]\n";
    o.moreRecords = "  record 11 1201 { name \"Cover\" data hex " + FontRecord(font).hex() + " }\n" +
                    "  record 11 1202 { name \"Cover\" data hex " + FontRecord(font).hex() + " }\n";
    HANDLE printer = benchBridgePrinter(name, model, o);
    return printer != nullptr ? benchBridgePdev(printer, name) : nullptr;
}

void BM_CoverSheetOfFortyItems(benchmark::State& state)
{
    PdevState* pdev = faxPdev(u"Fax Cover Bench", "benchfaxcover");
    if (pdev == nullptr) {
        state.SkipWithError("no PDEV");
        return;
    }
    // Ten texts on each of four rows: a two-line recipient, a long number, a three-line note
    // and a subject; 40 items in all.
    DWORD count = 0;
    const FaxLayoutRow* group2 = fax_LayoutGroup(2, 0, &count);
    const FaxLayoutRow* group3 = fax_LayoutGroup(3, 0, &count);
    // Rows are picked by their position in the built-in groups, so reordering those tables changes
    // what is measured here.
    const FaxLayoutRow* rows[4] = {&group2[1], &group2[6], &group3[4], &group3[6]};
    const std::u16string texts[4] = {u"Accounts payable, second floor", u"0049 30 1234567 000 111 222 333 444 555 666",
                                     u"Quarterly figures", u"Please confirm"};
    std::vector<BYTE> out(64 * 1024);
    bool ok = true;
    for (auto _ : state) {
        // The list must start empty in every iteration: ten rounds of four texts bring it exactly
        // to kFaxMaxItems, which the check below requires.
        FaxItemList list{};
        for (int i = 0; i < 10; ++i)
            for (int r = 0; r < 4; ++r)
                fax_PlaceText(texts[r].c_str(), *rows[r], &list);
        const DWORD estimate = fax_EstimateCoverSize(list);
        const int written = fax_BuildCoverRecords(pdev, list, out.data(), DWORD(out.size()));
        // The estimate must be an upper bound of what is written. Testing written > 0 first
        // matters because a negative result cast to DWORD would become a huge number. One bad
        // iteration keeps ok false, and it is reported once after the loop.
        ok = ok && list.count == kFaxMaxItems && written > 0 && DWORD(written) <= estimate;
        benchmark::DoNotOptimize(out.data());
    }
    if (!ok)
        state.SkipWithError("the cover sheet failed");
    pdev_DisablePdev(pdev);
}
BENCHMARK(BM_CoverSheetOfFortyItems)->Unit(benchmark::kMicrosecond);

// Stands in for the spooler's write: it reports the full length as written, so the sender sees no
// short write and nothing reaches a real queue.
BOOL takeAll(HANDLE, LPVOID, DWORD length, DWORD* written)
{
    *written = length;
    return TRUE;
}

void BM_CoverTemplateOfOneMegabyte(benchmark::State& state)
{
    PdevState* pdev = faxPdev(u"Fax Template Bench", "benchfaxtemplate");
    ScratchDir* dir = benchBridgeFolder();
    if (pdev == nullptr || dir == nullptr) {
        state.SkipWithError("no PDEV");
        return;
    }
    {
        // The inner block closes the stream, which flushes all 1,048,576 bytes to disk before the
        // loop first opens the template.
        std::ofstream file(dir->path("benchcover.tpl"), std::ios::binary);
        file << std::string(1 << 20, 'T');
    }
    NothingChannel nothing;
    // The PDEV's own channel is set aside and put back before pdev_DisablePdev, so the PDEV is
    // torn down with the channel it came with and the borrowed one is left to NothingChannel's
    // destructor.
    OutputChannel* own = pdev->channel;
    pdev->channel = nothing.channel;
    pdev->jobState.jobFlags |= kJobDataStarted;
    SPL_SetWritePrinterHook(takeAll);
    bool ok = true;
    for (auto _ : state) {
        // Opening and closing the file belong to the measured time. After a failure, ok stops
        // further sends, but a handle that did open is still closed.
        HANDLE file = fax_OpenCoverTemplate(pdev);
        ok = ok && file != INVALID_HANDLE_VALUE && fax_SendAttachedFile(pdev, file) == 0;
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
    }
    SPL_SetWritePrinterHook(nullptr);
    pdev->jobState.jobFlags &= ~kJobDataStarted;
    pdev->channel = own;
    if (!ok)
        state.SkipWithError("the template was not sent");
    state.SetBytesProcessed(state.iterations() * (1 << 20));
    pdev_DisablePdev(pdev);
}
BENCHMARK(BM_CoverTemplateOfOneMegabyte)->Unit(benchmark::kMillisecond);

}
