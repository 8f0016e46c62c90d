// The PDF formatter passing an A4 600-dpi RGB page of image rows to a write function that
// discards them: reorder to R-G-B, the Null encoder, the printer stream.
#include "RowFormatterBenchPages.h"

namespace {

void BM_PdfFormatterRgbPage(benchmark::State& state)
{
    const int32_t rgb[6] = {8, 0, 2, 3, 0, 0};
    const EsSpoolDescriptors none = {-1, -1};
    rowformatterbench::runPages(state, 0x6001, rgb, EsPixelFormat{2, 4, 2, 1}, none, 3);
}
BENCHMARK(BM_PdfFormatterRgbPage)->Unit(benchmark::kMillisecond);

}
