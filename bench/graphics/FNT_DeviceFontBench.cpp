// Device fonts and text output on one core: outline records from a glyph's path, widths through
// the metrics block's lookup and through DrvQueryAdvanceWidths, and the building of 50 device
// fonts from their kind-11 records.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "DdiFontHost.h"
#include "Memory.h"
#include "fax_FontMetrics.h"
#include "font_DeviceFonts.h"
#include "graphics/FontRecord.h"
#include "pdev_Entry.h"
#include "txt_GlyphRecord.h"

namespace {

// A glyph like a lower-case letter: an outer contour of lines and Bezier runs and an inner one,
// 40 points in all.
struct BenchGlyph {
    // The records keep raw pointers into outer and inner, and path one into records, so each is
    // taken only once its vector is full; a later push_back could move the storage and leave the
    // pointer dangling.
    BenchGlyph()
    {
        for (int i = 0; i < 19; ++i)
            outer.push_back({i * 32, (i % 3) * 48});
        for (int i = 0; i < 21; ++i)
            inner.push_back({64 + i * 8, 64 + (i % 4) * 16});
        // With PD_BEGINSUBPATH the first point is the start, which leaves 18 of the 19 points for
        // Bezier segments of three points each, six in all. The inner record has 21 points joined
        // by lines and is closed by its flags.
        records.push_back({PD_BEGINSUBPATH | PD_BEZIERS, 19, outer.data()});
        records.push_back({PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE, 21, inner.data()});
        path.records = records.data();
        path.recordCount = 2;
    }
    std::vector<POINTFIX> outer, inner;
    std::vector<PATHDATA> records;
    DdiPath path{};
};

FontRecordSpec benchSpec()
{
    FontRecordSpec s;
    s.first = 0x20;
    s.last = 0x7E;
    // One width for each code from 0x20 to 0x7E: 0x7E - 0x20 + 1 = 95, so the count must follow
    // any change to first or last.
    s.widths.assign(95, 500);
    s.kerning = {{'A', 'V', -80}, {'T', 'o', -40}};
    // Adds 256 single entries, 0x8140 to 0x823F, and the range below takes over at 0x8240, so no
    // code is listed twice.
    for (WORD c = 0x8140; c < 0x8240; ++c)
        s.pairs.push_back({c, 1000});
    s.ranges = {{0x8240, 0x82FF, 1000}};
    return s;
}

void BM_OutlineRecords(benchmark::State& state)
{
    BenchGlyph glyph;
    std::vector<BYTE> out(4096);
    for (auto _ : state) {
        OutlineCounts counts{};
        // The counting pass comes first because its totals are passed to the builder; both calls
        // must get the same path. The counts start from zero in each iteration.
        txt_CountOutline(&glyph.path.po, &counts);
        benchmark::DoNotOptimize(txt_BuildOutlineRecord(&glyph.path.po, counts, 0, 0, 12.0f, out.data()));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OutlineRecords);

void BM_MetricsGlyphWidths(benchmark::State& state)
{
    const FontRecord record(benchSpec());
    FaxMetricsReader reader{};
    fax_OpenFontMetrics(record.block.data(), &reader, record.size());
    // Mixes the ways a width is stored: both ends and two inner codes of the 95 widths, two codes
    // from the pairs (0x8141, 0x81A0) and one from the range (0x8250).
    const WORD codes[8] = {0x41, 0x61, 0x20, 0x7E, 0x8141, 0x81A0, 0x8250, 0x41};
    for (auto _ : state)
        for (WORD c : codes)
            benchmark::DoNotOptimize(fax_GlyphWidth(&reader, c));
    state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_MetricsGlyphWidths);

void BM_QueryAdvanceWidths(benchmark::State& state)
{
    const std::vector<BYTE> bytes = FontRecord(benchSpec()).bytes();
    HANDLE heap = HeapCreate(0, 0, 0);
    DeviceFont* font = pdev_BuildFontRecord(heap, bytes.data(), static_cast<DWORD>(bytes.size()));
    auto pdev = std::make_unique<PdevState>();
    // A hand-made PDEV with only the signature at both ends and a font list filled in. The list is
    // the local array below, so it must outlive the last query.
    pdev->signature = pdev->signatureEnd = kPdevSignature;
    DeviceFont* fonts[1] = {font};
    pdev->fonts.fonts = fonts;
    pdev->fonts.fontCount = 1;
    DdiXform xform{};
    xform.m11 = xform.m22 = 2.0f;
    DdiFontObject fo{};
    // Face numbers are one-based in the DDI, so 1 means the font at fonts[0].
    fo.fo.iFace = 1;
    fo.xform = &xform;
    HGLYPH glyphs[256];
    for (ULONG i = 0; i < 256; ++i)
        glyphs[i] = i;
    USHORT widths[256];
    for (auto _ : state)
        benchmark::DoNotOptimize(font_QueryAdvanceWidths(pdev.get(), &fo.fo, QAW_GETWIDTHS, glyphs, widths, 256));
    state.SetItemsProcessed(state.iterations() * 256);
    HeapDestroy(heap);
}
BENCHMARK(BM_QueryAdvanceWidths);

void BM_BuildFiftyDeviceFonts(benchmark::State& state)
{
    const std::vector<BYTE> bytes = FontRecord(benchSpec()).bytes();
    HANDLE heap = HeapCreate(0, 0, 0);
    DeviceFont* fonts[50];
    for (auto _ : state) {
        for (DeviceFont*& f : fonts)
            f = pdev_BuildFontRecord(heap, bytes.data(), static_cast<DWORD>(bytes.size()));
        // Freed inside the timed loop, so the result covers building and freeing, and the heap
        // does not grow by 50 fonts with each iteration.
        for (DeviceFont* f : fonts)
            HeapFree(heap, 0, f);
    }
    state.SetItemsProcessed(state.iterations() * 50);
    HeapDestroy(heap);
}
BENCHMARK(BM_BuildFiftyDeviceFonts)->Unit(benchmark::kMillisecond);

}
