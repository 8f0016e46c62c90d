// The OVRA2 and DUZI2 line encoders on whole rows (colour runs, gray and CMYK photographs) with
// their pixel-interleaved coders; items are rows. The OVRA2 and DUZI2 coders on rows of literals of an A4 600-dpi page (4960 pixels, differences
// over -128..127), and the DUZI2 token packer, into a stream set that discards what it is given.
// Items are pixels (tokens for the packer); one iteration is one row.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "EdgeSink2/Codec2/LRLE/ES_DUZI2EncodeHuffmanPixelInterleave.h"
#include "EdgeSink2/Codec2/LRLE/ES_DUZI2TokenPacker.h"
#include "EdgeSink2/Codec2/OVRA/ES_OVRA2EncodeHuffmanPixelInterleave.h"
#include "EdgeSink2/Codec2/OVRA/ES_OVRA2EncodeHuffmanPlaneInterleave.h"
#include "EdgeSink/ES_LinePool.h"
#include "EdgeSink/SIF_LevelTables.h"
#include "EdgeSink2/ES2_Registry.h"
#include "Imager/HBS_HostContext.h"
#include "Imager/HB_StreamArray.h"

namespace {

// Measures the second-generation codecs at two levels: coders and the token packer called directly
// with prepared literals or tokens, and complete line encoders fed rows through a line pool. Every
// benchmark builds its own Host and a stream array from discarding(), so no file output enters the
// timing. Input comes from generators with fixed seeds and is made before the loop, so each run
// codes the same data. The direct benchmarks keep one page open throughout, while lineEncoder()
// opens and closes pages as its rows cycle.
constexpr uint32_t arenaBytes = 16u << 20;
constexpr int32_t width = 4960;
constexpr EsPixelFormat gray = {0, 1, 0, 0};
constexpr EsPixelFormat cmyk = {4, 4, 0, 0};
constexpr Es2PlaneParams params = {1, 8, {3, 3, 3, 3}, 0};
// Only the first four entries are given; the other twelve are zero.
constexpr uint8_t levels[16] = {0, 1, 3, 2};

// The vector zeroes its 16 MiB on construction, before any timing, and max_align_t elements align
// it for any ordinary type. The context is destroyed in the destructor body, ahead of the arena
// beneath it.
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

// Records the count in the array itself, where code reading activeCount finds it.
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

// Fills in just the four callbacks and the count of five streams; other operations stay unset and
// must not be called. Callers pass the address of their local copy, which has to outlive the coder
// using it.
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
    // One pixel more than the width: the literal benchmarks start at the second pixel, so the
    // first one they code also has a left neighbour.
    std::vector<uint8_t> row(size_t(width + 1) * size_t(bytesPerPixel));
    for (uint8_t& b : row)
        b = uint8_t(random());
    return row;
}

// Shared body of the OVRA2 literal benchmarks: the factory chooses the interleaving and the format
// the pixel size. The page stays open across all iterations, so its start and end are not timed.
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
        // With CMYK the first literal is at byte 4 and its left neighbour at byte 0; the last
        // begins at byte 19,840 of 19,844.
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

// Codes the same bytes as the pixel-interleaved CMYK benchmark, since randomRow() has a fixed
// seed, so the two differ only in the coder.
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
    // 4960 pixels make exactly 155 groups of 32, so no pixels are left over. Here the row is read
    // from its first pixel, and the spare one at the end goes unused.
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
    // Each case adds to the list only while there is room, so it ends at exactly ES2_TOKENS
    // entries, the size the memcpy below relies on.
    while (tokens.size() < size_t(ES2_TOKENS)) {
        // Taken once per round, so all literals of one run point at the same byte. The pointers
        // lead into row, which must therefore outlive the tokens.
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
            // Half of the draws land here: a match of 1 to 60 pixels with one of the candidates 0
            // to 4, which needs no pixel pointer.
            tokens.push_back({1 + int32_t(random() % 60), int32_t(random() % 5), nullptr});
        }
    }
    auto encoder = std::make_unique<Es2DUZI2Encoder>();
    // The packer is run without a full line encoder: of the zeroed structure, only the coder, the
    // token buffer and the write position are set.
    encoder->base.coder.lrle = c;
    for (auto _ : state) {
        // Restores the tokens and the full-buffer position, so every iteration packs the same
        // input whatever the last one left behind. The copy is part of the measured time.
        std::memcpy(encoder->tokens, tokens.data(), sizeof(Es2Token) * ES2_TOKENS);
        encoder->writePosition = encoder->tokens + ES2_TOKENS;
        benchmark::DoNotOptimize(ES2_DUZI2PackTokens8(encoder.get()));
    }
    c->EndPage(c);
    c->Destroy(c);
    state.SetItemsProcessed(int64_t(state.iterations()) * ES2_TOKENS);
}
BENCHMARK(BM_Duzi2PackTokens);


// A row as the Renderer hands it: runs and the pixels behind its image runs.
struct BenchRow {
    std::vector<EsRun> runs;
    std::vector<uint8_t> pixels;
    int32_t imageKind;
};

// About 50 colour runs of a few colours and classes 0 and 1; most rows repeat the one above.
std::vector<BenchRow> colourRunRows(int32_t count)
{
    std::mt19937 random(5);
    std::vector<BenchRow> rows;
    for (int32_t y = 0; y < count; ++y) {
        // The first row is always drawn afresh; after that, three rows in four on average copy the
        // one above.
        if (y > 0 && random() % 4 != 0) {
            rows.push_back(rows.back());
            continue;
        }
        BenchRow row{{}, {}, ES_IMAGE_NONE};
        for (int32_t x = 0; x < width;) {
            EsRun run{};
            run.attr = random() % 2;
            run.x0 = int16_t(x);
            // Runs are 41 to 160 pixels long, and the last is cut at pixel 4959. x1 is inclusive,
            // so the next run starts at x1 + 1 and the row is covered without gaps.
            run.x1 = int16_t(std::min(width - 1, x + 40 + int32_t(random() % 120)));
            // One of six values from 0 to 200 in steps of 40, set in all four components.
            const uint8_t colour = uint8_t(random() % 6 * 40);
            std::memset(run.colour, colour, 4);
            row.runs.push_back(run);
            x = run.x1 + 1;
        }
        rows.push_back(row);
    }
    return rows;
}

// One image run of class 2 over the row: a smooth picture with a little noise.
std::vector<BenchRow> photoRows(int32_t count, int32_t size)
{
    std::mt19937 random(9);
    std::vector<BenchRow> rows;
    for (int32_t y = 0; y < count; ++y) {
        BenchRow row{{}, std::vector<uint8_t>(size_t(width) * size_t(size)), ES_IMAGE_FULL};
        // Values stay between 38 and 220, so the conversion to a byte never wraps. The wavelength
        // grows with k, which keeps the components of a pixel from being equal throughout.
        for (int32_t x = 0; x < width; ++x)
            for (int32_t k = 0; k < size; ++k)
                row.pixels[size_t(x * size + k)] = uint8_t(128 + 90 * std::sin(x / (60.0 + 9 * k)) *
                                                                      std::cos(y / 45.0) + int32_t(random() % 3));
        EsRun run{};
        run.attr = ES_RUN_IMAGE | 2;
        run.x0 = 0;
        run.x1 = int16_t(width - 1);
        row.runs.push_back(run);
        rows.push_back(row);
    }
    return rows;
}

// Feeds the rows in a cycle to the encoder chosen by id, treating the whole set as one page. Every
// iteration sends one row; the cost of starting and ending a page is timed too, spread over its
// rows.
void lineEncoder(benchmark::State& state, int32_t id, const EsPixelFormat* format, const std::vector<BenchRow>& rows)
{
    Host host;
    HB_StreamArray output = discarding();
    const EsComponentSpec merged = {1, 0, 4, 0, 32, 3, 1, 1};
    const int32_t pageRows = int32_t(rows.size());
    EsLinePool* pool = ES_CreateLinePool(host.context, width, pageRows, 4, &merged);
    Es2PlaneParams sets[2] = {{1, 8, {31, 31, 3, 31}, INT32_MIN}, {1, 1, {31, 31, 3, 31}, INT32_MIN}};
    // A missing pool gives a null encoder, so both failures end in the one check below.
    EsEncoder* e = pool == nullptr ? nullptr
                                   : ES2_CreateEncoder(id, 1, ES_FORMAT_RUNS, 8, 0, format, &sets[0], 8, 0, format,
                                                       &sets[1], pool, &output, nullptr, SIF_GetLevelTable(),
                                                       SIF_GetLevelTable2(), host.context);
    const int32_t flag = format->colourSpace == 4 ? 0 : 1;
    if (e == nullptr || e->SelectPlane(e, flag, nullptr) != 0) {
        state.SkipWithError("no encoder");
        return;
    }
    const int32_t size = format->colourSpace == 4 ? 4 : 1;
    // Starting at the page's end makes the first iteration open a page through the same branch as
    // later ones.
    int32_t y = pageRows;
    for (auto _ : state) {
        if (y == pageRows) {
            if (e->StartPage(e, width, pageRows, format) != 0) {
                state.SkipWithError("page refused");
                break;
            }
            y = 0;
        }
        const BenchRow& row = rows[size_t(y)];
        EsLineNode* node = e->GetLineNode(e);
        // Copied without a bounds check: a row's runs and pixels must fit in a node of this pool.
        std::memcpy(node->runs, row.runs.data(), row.runs.size() * sizeof(EsRun));
        node->runCount = int32_t(row.runs.size());
        node->imageKind = row.imageKind;
        if (!row.pixels.empty()) {
            std::memcpy(node->pixels, row.pixels.data(), row.pixels.size());
            // Set after the runs are copied, as that copy overwrites the pointer. Only the first
            // run is patched, so a row with pixels must hold a single image run.
            node->runs[0].image = node->pixels;
        }
        e->EncodeLine(e, node);
        // After the last row y equals pageRows, which makes the next iteration start a new page.
        if (++y == pageRows)
            e->EndPage(e);
    }
    (void)size;
    e->Destroy(e);
    state.SetItemsProcessed(int64_t(state.iterations()));
}

constexpr EsPixelFormat grayPage = {1, 1, 0, 0};

void BM_Ovra2EncoderColourRuns(benchmark::State& state)
{
    lineEncoder(state, 0x2001, &grayPage, colourRunRows(64));
}
BENCHMARK(BM_Ovra2EncoderColourRuns);

// The fixed seed yields the same 64 rows as in the OVRA2 benchmark above, so the two times compare
// the encoders alone.
void BM_Duzi2EncoderColourRuns(benchmark::State& state)
{
    lineEncoder(state, 0x2002, &grayPage, colourRunRows(64));
}
BENCHMARK(BM_Duzi2EncoderColourRuns);

void BM_Ovra2EncoderGrayPhoto(benchmark::State& state)
{
    lineEncoder(state, 0x2001, &grayPage, photoRows(64, 1));
}
BENCHMARK(BM_Ovra2EncoderGrayPhoto);

void BM_Duzi2EncoderGrayPhoto(benchmark::State& state)
{
    lineEncoder(state, 0x2002, &grayPage, photoRows(64, 1));
}
BENCHMARK(BM_Duzi2EncoderGrayPhoto);

void BM_Ovra2EncoderCmykPhoto(benchmark::State& state)
{
    lineEncoder(state, 0x2001, &cmyk, photoRows(64, 4));
}
BENCHMARK(BM_Ovra2EncoderCmykPhoto);

void BM_Duzi2EncoderCmykPhoto(benchmark::State& state)
{
    lineEncoder(state, 0x2002, &cmyk, photoRows(64, 4));
}
BENCHMARK(BM_Duzi2EncoderCmykPhoto);

}
