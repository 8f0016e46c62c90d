// The formatters that pass whole rows on, on an A4 600-dpi page into a write function that
// discards them: the VRN job of raw B-G-R rows (Null encoder, the page through its temporary
// file) and the line-node dump of image rows.
#include "RowFormatterBenchPages.h"

namespace {

const EsSpoolDescriptors printer = {0, -1};

void BM_VrnRawBgrRows(benchmark::State& state)
{
    rowformatterbench::runPages(state, 0x6002, EsPixelFormat{2, 3, 0, 1}, printer, 3);
}
BENCHMARK(BM_VrnRawBgrRows)->Unit(benchmark::kMillisecond);

void BM_LineDumpImageRows(benchmark::State& state)
{
    rowformatterbench::runPages(state, 0x6006, EsPixelFormat{2, 4, 2, 1}, printer, 4);
}
BENCHMARK(BM_LineDumpImageRows)->Unit(benchmark::kMillisecond);

}
