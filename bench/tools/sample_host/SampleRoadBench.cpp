// The whole road per page: the HB calls, the display list, the render, the halftone, JBIG and
// the KWM stream, written through our spool library into a scratch file. Pages per second is
// the items rate; rows per second the counter.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "Imager/HB_Api.h"
#include "SampleJobLinked.h"

namespace {

void runPages(benchmark::State& state, SjPageKind kind)
{
    char dir[] = "/tmp/zeph-bench-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        state.SkipWithError("no scratch directory");
        return;
    }
    const SjPaths paths = SJ_LinkedPaths(std::string(dir) + "/", "bench.prn");
    const SjEntries hb = SJ_LinkedEntries();
    static SjJob job;
    SjCalls calls;
    std::string log;
    HB_Handle handle = SJ_OpenJob(hb, SjSettings{}, paths, job, calls, log);
    if (handle == nullptr) {
        state.SkipWithError(log.c_str());
        return;
    }
    int32_t n = 0;
    for (auto _ : state) {
        if (!SJ_PrintPage(hb, handle, job, kind, n++, calls, log)) {
            state.SkipWithError("a page failed");
            break;
        }
        log.clear();
        // The job file grows by a page each time; keep it from filling the disk.
        if (truncate(paths.job.c_str(), 0) != 0) {
            state.SkipWithError("cannot truncate the job file");
            break;
        }
    }
    const bool closed = SJ_CloseJob(hb, handle, calls);
    if (!calls.failures.empty())
        state.SkipWithError(("HB_" + calls.failures.begin()->first + " failed").c_str());
    else if (!closed)
        state.SkipWithError("the job did not close");
    state.SetItemsProcessed(state.iterations());
    state.counters["rows/s"] = benchmark::Counter(double(state.iterations()) * 7016.0, benchmark::Counter::kIsRate);
    std::remove(paths.job.c_str());
    std::remove(paths.imageFile.c_str());
    rmdir(dir);
}

void BM_RoadTextPage(benchmark::State& state)
{
    runPages(state, SjPageKind::Text);
}
BENCHMARK(BM_RoadTextPage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RoadGraphicsPage(benchmark::State& state)
{
    runPages(state, SjPageKind::Graphics);
}
BENCHMARK(BM_RoadGraphicsPage)->Unit(benchmark::kMillisecond)->UseRealTime();

// Glyph-sized rectangles stand in for text above; this is text in a real font, outlines and
// bitmaps through the glyph cache.
void BM_RoadGlyphsPage(benchmark::State& state)
{
    runPages(state, SjPageKind::Glyphs);
}
BENCHMARK(BM_RoadGlyphsPage)->Unit(benchmark::kMillisecond)->UseRealTime();

// Images of every kind, brushes, image masks and raster operations.
void BM_RoadPicturesPage(benchmark::State& state)
{
    runPages(state, SjPageKind::Pictures);
}
BENCHMARK(BM_RoadPicturesPage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RoadLinesPage(benchmark::State& state)
{
    runPages(state, SjPageKind::Lines);
}
BENCHMARK(BM_RoadLinesPage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RoadSamplePage(benchmark::State& state)
{
    runPages(state, SjPageKind::Sample);
}
BENCHMARK(BM_RoadSamplePage)->Unit(benchmark::kMillisecond)->UseRealTime();

}
