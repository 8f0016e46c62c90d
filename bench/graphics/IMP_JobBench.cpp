// The job engine's own work on one core: the device matrix of an N-up slot, a 20 MB stored page
// sent back through the real replay (store reads, chunks, the command interpreter) into a
// decomposer whose entry points return at once, and the job-information comment of a
// 10,000-page job measured and written as the trailer does.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "chn_Channel.h"
#include "gsf_Filter.h"
#include "imp_Geometry.h"
#include "support/A4Layout.h"
#include "jinfo_Collector.h"
#include "pdev_Replay.h"
#include "NothingChannel.h"

namespace {

LayoutRecord sixteenUp()
{
    LayoutRecord l = A4_Layout();
    l.pagesPerSheet = 16;
    l.gridColumns = l.gridRows = 4;
    l.item382Mode = 4;
    l.duplexSideMode = 2;
    return l;
}

void BM_ImpSlotDeviceMatrix(benchmark::State& state)
{
    const LayoutRecord layout = sixteenUp();
    int slot = 0;
    ImpMatrix m{};
    for (auto _ : state) {
        if (imp_SlotDeviceMatrix(&layout, slot, slot & 1, false, &m) != 0) {
            state.SkipWithError("matrix");
            break;
        }
        benchmark::DoNotOptimize(m);
        slot = (slot + 1) & 15;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ImpSlotDeviceMatrix);

void put16(std::string& out, unsigned v)
{
    out += char(v >> 8);
    out += char(v);
}

// A PDEV with just what sending a stored page reads: its channel on a do-nothing decomposer, a
// store holding page 1 and the graphics-state filter.
struct StoredPageBench {
    StoredPageBench()
    {
        pdev = std::make_unique<PdevState>();
        pdev->channel = out.channel;
        pdev->drawing.filter = gsf_Create(pdev.get(), 1);
        pdev->jobState.jobFlags = kJobStarted | kJobDataStarted;
        pdev->jobState.pageStoreFlags = kStoreOpen;
    }
    ~StoredPageBench() { gsf_Destroy(pdev->drawing.filter); }
    // Small commands (3 to 14 bytes) up to about bytes, an axis marker every 64 KiB.
    bool store(size_t bytes)
    {
        OutputChannel* ch = pdev->channel;
        if (chn_OpenStore(ch, 1, sizeof(PageRecord), 8) != 0 || chn_BeginStoredPage(ch, 1) != 0)
            return false;
        std::string run;
        const float axis[6] = {1, 0, 0, 1, 0, 0};
        size_t written = 0;
        for (unsigned i = 0; written < bytes; ++i) {
            run.clear();
            while (run.size() < 65536) {
                run += "AM";
                run += char(2);
                run += char(3);
                run += char(i);
                run += "CG";
                for (unsigned v : {i % 4000, i % 6000, i % 4000 + 20, i % 6000 + 30})
                    put16(run, v);
                run += "AD";
                put16(run, 1 + i % 5);
                run += "BB";
                put16(run, i & 0x7FFF);
                put16(run, (i + 1) & 0x7FFF);
                run += "AE";
                run += char(i & 3);
                ++i;
            }
            if (chn_Write(ch, DWORD(run.size()), run.data()) != LONG(run.size()) ||
                chn_WriteChunk(ch, kChunkAxis, kChunkAxisLength, axis) != 0)
                return false;
            written += run.size();
        }
        stored = written;
        return chn_EndStoredPage(ch) == 0;
    }
    NothingChannel out;
    std::unique_ptr<PdevState> pdev;
    size_t stored = 0;
};

void BM_SendStoredPage20MB(benchmark::State& state)
{
    StoredPageBench bench;
    if (!bench.store(20u << 20)) {
        state.SkipWithError("store");
        return;
    }
    for (auto _ : state)
        if (pdev_SendStoredPage(bench.pdev.get(), 1, kReplaySecondOfSide, imp_Identity(), kNoPage, 0,
                                kNoMediaOverride) != 0) {
            state.SkipWithError("replay");
            break;
        }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bench.stored));
}
BENCHMARK(BM_SendStoredPage20MB)->Unit(benchmark::kMillisecond);

// 10,000 pages of every kind the comment writes, then each iteration measures the comment and
// writes it behind itself, piece by piece, as the trailer does.
void BM_JobInfoComment10000Pages(benchmark::State& state)
{
    JobInfoCollector c{};
    if (jinfo_Init(&c) != 0) {
        state.SkipWithError("collector");
        return;
    }
    jinfo_SetPdlType(&c, 4, "3.1.0");
    for (int field : {kJiJobType, kJiStoredJobType, kJiDuplexType, kJiPageOrder, kJiSlipSheet, kJiTonerSave})
        jinfo_SetValue(&c, field, 0);
    for (int field : {kJiJobCopies, kJiPageCopies, kJiNup, kJiPoster})
        jinfo_SetValue(&c, field, 1);
    jinfo_SetValue(&c, kJiLogicalPages, 10000);
    jinfo_SetValue(&c, kJiEstimatedSheets, 10000);
    for (int i = 0; i < 10000; ++i) {
        JobInfoPageRecord* r = jinfo_AppendPage(&c);
        if (r == nullptr) {
            state.SkipWithError("page");
            jinfo_Release(&c);
            return;
        }
        r->mode = 1 + i % 3;
        r->colours = i % 16;
        r->tray = 1 + i % 5;
        r->duplex = i % 3;
        jinfo_SizeText(2100, 2970, i % 7 == 0, r->size);
        r->present = kJiSize | kJiMode | kJiColours | kJiTray | kJiDuplex;
    }
    std::vector<BYTE> out(2u << 20);
    BYTE piece[kJobInfoPieceBytes];
    for (auto _ : state) {
        size_t total = 0;
        LONG more = 1;
        while (more != 0)
            total += size_t(jinfo_WritePiece(&c, piece, &more));
        size_t at = 0;
        more = 1;
        while (more != 0 && at + kJobInfoPieceBytes <= out.size()) {
            const int n = jinfo_WritePiece(&c, out.data() + at, &more);
            at += size_t(n);
        }
        if (at != total) {
            state.SkipWithError("measured and written differ");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    jinfo_Release(&c);
}
BENCHMARK(BM_JobInfoComment10000Pages)->Unit(benchmark::kMillisecond);

}
