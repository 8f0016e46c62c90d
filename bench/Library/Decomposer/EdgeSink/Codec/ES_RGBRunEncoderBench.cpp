// The RGB run encoder on A4 600-dpi rows into a printer stream whose write function discards
// them: text-like rows (white with short black and coloured runs, repeating down the page) and
// photo rows (one image run of smooth shading with hard-edged discs).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "EdgeSink/Codec/ES_RGBRunEncoder.h"
#include "EdgeSink/ES_Registry.h"
#include "Imager/HBS_HostContext.h"
#include "support/TestPages.h"

namespace {

constexpr int32_t a4Width = 4961;
constexpr int32_t a4Height = 7016;
constexpr EsPixelFormat bgrx = {2, 4, 2, 1};
constexpr int32_t distinctRows = 256;

int32_t discard(uint64_t, const void*, int32_t length, int32_t* written)
{
    *written = length;
    return 1;
}

// An encoder on a pool and a printer stream of their own.
struct Rig {
    std::unique_ptr<uint64_t[]> arena = std::make_unique<uint64_t[]>((64u << 20) / 8);
    HB_HostContext* context = nullptr;
    EsLinePool* pool = nullptr;
    EsStream* stream = nullptr;
    EsEncoder* encoder = nullptr;
    std::unique_ptr<uint8_t[]> working = std::make_unique<uint8_t[]>(1u << 20);

    Rig()
    {
        void* address = arena.get();
        uint32_t bytes = 64u << 20;
        context = HBS_CreateContext(&address, &bytes, 1, "/tmp/");
        const EsComponentSpec spec = *ES_GetEncoderSpec(4);
        pool = ES_CreateLinePool(context, a4Width, a4Height, 4, &spec);
        stream = ES_CreateStream(ES_STREAM_PRINTER, 0, 0, discard, context);
        if (pool != nullptr && stream != nullptr)
            encoder = ES_CreateRGBRunEncoder(pool, stream, nullptr, context);
    }
    ~Rig()
    {
        if (encoder != nullptr)
            encoder->Destroy(encoder);
        if (stream != nullptr)
            stream->Destroy(stream);
        HBS_DestroyContext(context);
    }

    // One page of rows taken in turn from rows.
    void page(const std::vector<std::vector<EsRun>>& runs, const std::vector<std::vector<uint8_t>>& pixels)
    {
        stream->Open(stream, working.get(), 1 << 20, ES_STREAM_WRITE, 0);
        encoder->StartPage(encoder, a4Width, a4Height, &bgrx);
        for (int32_t y = 0; y < a4Height; ++y) {
            const size_t k = size_t(y % distinctRows);
            EsLineNode* node = encoder->GetLineNode(encoder);
            const std::vector<EsRun>& row = runs[k];
            std::memcpy(node->runs, row.data(), row.size() * sizeof(EsRun));
            node->runCount = int32_t(row.size());
            node->imageKind = ES_IMAGE_NONE;
            if (!pixels.empty()) {
                std::memcpy(node->pixels, pixels[k].data(), pixels[k].size());
                node->runs[0].image = node->pixels;
                node->imageKind = ES_IMAGE_FULL;
            }
            encoder->EncodeLine(encoder, node);
        }
        encoder->EndPage(encoder);
        stream->Commit(stream);
    }
};

EsRun colourRun(int32_t x0, int32_t x1, uint32_t bgr)
{
    EsRun run{};
    run.x0 = int16_t(x0);
    run.x1 = int16_t(x1);
    std::memcpy(run.colour, &bgr, 4);
    return run;
}

// Lines of text: 40-row bands of glyph spans 2 to 12 pixels wide with white between, black
// mostly and now and then a colour; the spans shift a little from row to row within a glyph.
std::vector<std::vector<EsRun>> textRows()
{
    std::mt19937 random(7);
    std::vector<std::vector<EsRun>> rows(distinctRows);
    std::vector<int32_t> starts;
    for (int32_t x = 300; x < a4Width - 300; x += 8 + int32_t(random() % 14))
        starts.push_back(x);
    for (int32_t y = 0; y < distinctRows; ++y) {
        std::vector<EsRun>& row = rows[size_t(y)];
        if (y % 48 >= 40) {
            row.push_back(colourRun(0, a4Width - 1, 0x00FFFFFF));
            continue;
        }
        int32_t x = 0;
        for (int32_t start : starts) {
            const int32_t from = start + int32_t((start * 7 + y / 3) % 3), to = from + 2 + (start + y / 5) % 10;
            if (from <= x || to >= a4Width - 1 || (start + y) % 5 == 0)
                continue;
            row.push_back(colourRun(x, from - 1, 0x00FFFFFF));
            row.push_back(colourRun(from, to, start % 17 == 0 ? 0x00C02010 : 0x00000000));
            x = to + 1;
        }
        row.push_back(colourRun(x, a4Width - 1, 0x00FFFFFF));
    }
    return rows;
}

void BM_RgbRunEncoderTextRows(benchmark::State& state)
{
    Rig rig;
    if (rig.encoder == nullptr) {
        state.SkipWithError("no encoder");
        return;
    }
    const auto rows = textRows();
    for (auto _ : state)
        rig.page(rows, {});
    state.counters["rows/s"] = benchmark::Counter(double(state.iterations()) * a4Height, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RgbRunEncoderTextRows)->Unit(benchmark::kMillisecond);

void BM_RgbRunEncoderPhotoRows(benchmark::State& state)
{
    Rig rig;
    if (rig.encoder == nullptr) {
        state.SkipWithError("no encoder");
        return;
    }
    // Rows of the synthetic photograph, each ink in three tints.
    const test_pages::Photo photo(a4Width, distinctRows);
    std::vector<std::vector<EsRun>> runs(distinctRows);
    std::vector<std::vector<uint8_t>> pixels(distinctRows, std::vector<uint8_t>(size_t(a4Width) * 4));
    for (int32_t y = 0; y < distinctRows; ++y) {
        EsRun run{};
        run.attr = ES_RUN_IMAGE;
        run.x1 = int16_t(a4Width - 1);
        runs[size_t(y)].push_back(run);
        for (int32_t x = 0; x < a4Width; ++x) {
            const uint8_t ink = photo.ink(uint32_t(x), uint32_t(y));
            uint8_t* p = pixels[size_t(y)].data() + 4 * x;
            p[0] = uint8_t(255 - ink);
            p[1] = uint8_t(255 - ink / 2);
            p[2] = uint8_t(255 - ink / 4);
            p[3] = 0;
        }
    }
    for (auto _ : state)
        rig.page(runs, pixels);
    state.SetItemsProcessed(int64_t(state.iterations()) * a4Width * a4Height);
}
BENCHMARK(BM_RgbRunEncoderPhotoRows)->Unit(benchmark::kMillisecond);

}
