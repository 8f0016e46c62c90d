// Our JBIG coder against jbigkit's encoder on the same A4 600-dpi pages, same options
// (sequential, one layer, order 0, no options, one stripe, MX 0), side by side in one run.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "EdgeSink/SIF_JbigCore.h"
#include "RES_Screens.h"
#include "support/JbigReferee.h"
#include "support/TestPages.h"

namespace {

// Times two JBIG encoders on identical bitmaps and reports coded size beside speed. page()
// supplies the bitmap for a benchmark argument and pageName() its label, so the two must agree on
// the numbering. Each iteration codes one whole page, and both benchmarks count pixels as items,
// which makes their rates directly comparable. The "bytes" counter is the size left by the last
// iteration.
constexpr uint32_t a4Width = 4961;
constexpr uint32_t a4Height = 7016;

// The first call builds all three pages, whichever kind is asked for; callers make it before their
// timing loop, so no page is built in measured time.
const std::vector<uint8_t>& page(int64_t kind)
{
    static const std::vector<uint8_t> halftoned = [] {
        static constexpr auto screen = res::clusteredScreen();
        return test_pages::bitmap(test_pages::Kind::Halftoned, a4Width, a4Height,
                                  screen.data() + res::kScreenHeaderBytes, 32, 32);
    }();
    static const std::vector<uint8_t> blank = test_pages::bitmap(test_pages::Kind::Blank, a4Width, a4Height);
    static const std::vector<uint8_t> text = test_pages::bitmap(test_pages::Kind::Text, a4Width, a4Height);
    return kind == 0 ? halftoned : kind == 1 ? blank : text;
}

const char* pageName(int64_t kind)
{
    return kind == 0 ? "halftoned photo" : kind == 1 ? "blank" : "text-like";
}

struct Output {
    std::vector<uint8_t> bytes;
};

void append(uint8_t byte, void* context)
{
    static_cast<Output*>(context)->bytes.push_back(byte);
}

void BM_JbigOurCoder(benchmark::State& state)
{
    const std::vector<uint8_t>& bits = page(state.range(0));
    auto s = std::make_unique<SIF_JbigState>();
    Output out;
    // clear() keeps this capacity, so output up to 4 MiB causes no reallocation while timed.
    out.bytes.reserve(4u << 20);
    // Rounds up to whole bytes: 4961 pixels take 621 bytes, the last holding a single pixel.
    const uint32_t rowBytes = (a4Width + 7) / 8;
    for (auto _ : state) {
        out.bytes.clear();
        SIF_JbigInit(s.get(), 0, 1, 4, sizeof *s);
        SIF_JbigSetSize(s.get(), a4Width, a4Height);
        SIF_JbigSetStripeRows(s.get(), a4Height);
        SIF_JbigSetOutput(s.get(), append, &out);
        SIF_JbigWriteHeader(s.get());
        SIF_JbigStart(s.get());
        for (uint32_t y = 0; y < a4Height; ++y)
            SIF_JbigEncodeRow(s.get(), bits.data() + size_t(y) * rowBytes);
        SIF_JbigEnd(s.get());
        benchmark::DoNotOptimize(out.bytes.data());
    }
    state.SetLabel(pageName(state.range(0)));
    state.counters["bytes"] = double(out.bytes.size());
    // The cast comes first to keep the product in 64 bits: at 34,806,376 pixels a page, 32 bits
    // would wrap at the 124th iteration.
    state.SetItemsProcessed(int64_t(state.iterations()) * a4Width * a4Height);
}

void BM_JbigReferee(benchmark::State& state)
{
    const std::vector<uint8_t>& bits = page(state.range(0));
    size_t size = 0;
    for (auto _ : state) {
        const std::vector<uint8_t> entity = jbig_referee::encode(bits.data(), a4Width, a4Height);
        size = entity.size();
        benchmark::DoNotOptimize(entity.data());
    }
    state.SetLabel(pageName(state.range(0)));
    state.counters["bytes"] = double(size);
    state.SetItemsProcessed(int64_t(state.iterations()) * a4Width * a4Height);
}

}

BENCHMARK(BM_JbigOurCoder)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JbigReferee)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
