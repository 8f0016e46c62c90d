// The OVRA2 and DUZI2 coders on rows of literals of an A4 600-dpi page (4960 pixels, differences
// over -128..127), and the DUZI2 token packer, into a stream set that discards what it is given.
// Items are pixels (tokens for the packer); one iteration is one row.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "EdgeSink2/Codec2/LRLE/ES_DUZI2EncodeHuffmanPixelInterleave.h"
#include "EdgeSink2/Codec2/LRLE/ES_DUZI2TokenPacker.h"
#include "EdgeSink2/Codec2/OVRA/ES_OVRA2EncodeHuffmanPixelInterleave.h"
#include "EdgeSink2/Codec2/OVRA/ES_OVRA2EncodeHuffmanPlaneInterleave.h"
#include "Imager/HBS_HostContext.h"
#include "Imager/HB_StreamArray.h"

namespace {

constexpr uint32_t arenaBytes = 16u << 20;
constexpr int32_t width = 4960;
constexpr EsPixelFormat gray = {0, 1, 0, 0};
constexpr EsPixelFormat cmyk = {4, 4, 0, 0};
constexpr Es2PlaneParams params = {1, 8, {3, 3, 3, 3}, 0};
constexpr uint8_t levels[16] = {0, 1, 3, 2};

struct Host {
    std::vector<std::max_align_t> arena = std::vector<std::max_align_t>(arenaBytes / sizeof(std::max_align_t));
    HB_HostContext* context = nullptr;
    Host()
    {
        void* address = arena.data();
        uint32_t size = arenaBytes;
        context = HBS_CreateContext(&address, &size, 1, "/tmp/");
    }
    ~Host() { HBS_DestroyContext(context); }
};

int32_t setActive(HB_StreamArray* a, int32_t n)
{
    a->activeCount = n;
    return 0;
}

int32_t none(HB_StreamArray*)
{
    return 0;
}

int32_t discard(HB_StreamArray*, int32_t, void* buffer, int32_t)
{
    benchmark::DoNotOptimize(buffer);
    return 0;
}

HB_StreamArray discarding()
{
    HB_StreamArray a{};
    a.SetActiveCount = setActive;
    a.OpenAll = none;
    a.TransferOne = discard;
    a.CloseAll = none;
    a.count = 5;
    return a;
}

// One row of pixels: bytes whose differences to their left neighbour are spread over -128..127.
std::vector<uint8_t> randomRow(int32_t bytesPerPixel)
{
    std::mt19937 random(7);
    std::vector<uint8_t> row(size_t(width + 1) * size_t(bytesPerPixel));
    for (uint8_t& b : row)
        b = uint8_t(random());
    return row;
}

void ovra2Literals(benchmark::State& state, Es2HuffmanCoderFactory make, const EsPixelFormat* format)
{
    Host host;
    HB_StreamArray output = discarding();
    Es2HuffmanCoder* c = make(8, 0, format, &params, 8, 0, format, &params, &output, levels, host.context);
    if (c == nullptr || c->StartPage(c, 1) != 0) {
        state.SkipWithError("no coder");
        return;
    }
    const int32_t size = format->colourSpace == 4 ? 4 : 1;
    const std::vector<uint8_t> row = randomRow(size);
    Es2LiteralInfo info{};
    for (auto _ : state) {
        const uint8_t* p = row.data() + size;
        for (int32_t x = 0; x < width; ++x, p += size) {
            info.value = p;
            info.left = p - size;
            c->PutLiteral(c, &info);
        }
    }
    c->EndPage(c);
    c->Destroy(c);
    state.SetItemsProcessed(int64_t(state.iterations()) * width);
}

void BM_Ovra2PixelLiteralsGray(benchmark::State& state)
{
    ovra2Literals(state, ES2_CreateOVRA2PixelCoder, &gray);
}
BENCHMARK(BM_Ovra2PixelLiteralsGray);

void BM_Ovra2PixelLiteralsCmyk(benchmark::State& state)
{
    ovra2Literals(state, ES2_CreateOVRA2PixelCoder, &cmyk);
}
BENCHMARK(BM_Ovra2PixelLiteralsCmyk);

void BM_Ovra2PlaneLiteralsCmyk(benchmark::State& state)
{
    ovra2Literals(state, ES2_CreateOVRA2PlaneCoder, &cmyk);
}
BENCHMARK(BM_Ovra2PlaneLiteralsCmyk);

// Groups of 32 CMYK literals, as the packer hands them, pixel-interleaved.
void BM_Duzi2LiteralGroupsCmyk(benchmark::State& state)
{
    Host host;
    HB_StreamArray output = discarding();
    Es2LrleCoder* c = ES2_CreateDUZI2PixelCoder(8, 0, &cmyk, &params, 8, 0, &cmyk, &params, &output, levels,
                                                host.context);
    if (c == nullptr || c->StartPage(c, 1) != 0) {
        state.SkipWithError("no coder");
        return;
    }
    const std::vector<uint8_t> row = randomRow(4);
    for (auto _ : state)
        for (int32_t x = 0; x + 32 <= width; x += 32)
            c->PutToken(c, ES2_TOKEN_LITERAL, 32, row.data() + 4 * x);
    c->EndPage(c);
    c->Destroy(c);
    state.SetItemsProcessed(int64_t(state.iterations()) * (width / 32 * 32));
}
BENCHMARK(BM_Duzi2LiteralGroupsCmyk);

// 128 tokens of a busy one-byte row: literal runs, short left copies around literals (patterns)
// and matches of every candidate. Items are tokens.
void BM_Duzi2PackTokens(benchmark::State& state)
{
    Host host;
    HB_StreamArray output = discarding();
    Es2LrleCoder* c = ES2_CreateDUZI2PixelCoder(8, 0, &gray, &params, 8, 0, &gray, &params, &output, levels,
                                                host.context);
    if (c == nullptr || c->StartPage(c, 1) != 0) {
        state.SkipWithError("no coder");
        return;
    }
    const std::vector<uint8_t> row = randomRow(1);
    std::mt19937 random(11);
    std::vector<Es2Token> tokens;
    while (tokens.size() < size_t(ES2_TOKENS)) {
        const uint8_t* value = &row[tokens.size()];
        switch (random() % 4) {
        case 0: // a few literals
            for (uint32_t n = 1 + random() % 5; n > 0 && tokens.size() < size_t(ES2_TOKENS); --n)
                tokens.push_back({1, ES2_TOKEN_LITERAL, value});
            break;
        case 1: // left copies and literals
            tokens.push_back({2, 0, nullptr});
            if (tokens.size() < size_t(ES2_TOKENS))
                tokens.push_back({1, ES2_TOKEN_LITERAL, value});
            break;
        default:
            tokens.push_back({1 + int32_t(random() % 60), int32_t(random() % 5), nullptr});
        }
    }
    auto encoder = std::make_unique<Es2DUZI2Encoder>();
    encoder->base.coder.lrle = c;
    for (auto _ : state) {
        std::memcpy(encoder->tokens, tokens.data(), sizeof(Es2Token) * ES2_TOKENS);
        encoder->writePosition = encoder->tokens + ES2_TOKENS;
        benchmark::DoNotOptimize(ES2_DUZI2PackTokens8(encoder.get()));
    }
    c->EndPage(c);
    c->Destroy(c);
    state.SetItemsProcessed(int64_t(state.iterations()) * ES2_TOKENS);
}
BENCHMARK(BM_Duzi2PackTokens);

}
