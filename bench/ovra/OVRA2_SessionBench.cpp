// The OVRA2 session on an A4 600-dpi CMYK page of photo and text (4960 x 7016), coded
// losslessly in five streams: one level pass (decoder, lossy kernel, one candidate), the trial
// (decoder, kernel, flattenings and four candidates) over a window widened to 25 % of the input,
// and the lossy kernel alone in pixels per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "OVRA2_SessionRecord.h"
#include "OVRA_Core.h"
#include "OvraBenchPages.h"
#include "OvraBenchStreams.h"

using namespace ovrabench;

namespace {

// Measures the session on input prepared once: a page is coded losslessly into five in-memory
// streams, and each Run reads its own copy of them and merely counts what comes out. An iteration
// goes start, then a fixed level or a widened window, then pass and end; creating and destroying
// the session is therefore part of the time. A Stream serves either side, with bytes and pos for
// reading and written for output. The kernel benchmark leaves the session out and feeds rows to
// the lossy filter directly.
struct Stream {
    std::vector<uint8_t> bytes;
    size_t pos = 0;
    int64_t written = 0;
};

// Hands out at most what is left and then 0 at the end: with 10 bytes left, a request for 4096
// gets 10 and the next gets 0. The guard keeps memcpy away from an empty vector's pointer, which
// may be null.
int32_t readStream(uint8_t* buffer, int32_t count, void* record, void*)
{
    auto* s = static_cast<Stream*>(record);
    const size_t n = std::min(size_t(count), s->bytes.size() - s->pos);
    if (n > 0)
        std::memcpy(buffer, s->bytes.data() + s->pos, n);
    s->pos += n;
    return int32_t(n);
}

// Drops the bytes and answers the full count, so the writer sees a complete write and no storage
// cost enters the timing.
int32_t countStream(const uint8_t*, int32_t count, void* record)
{
    static_cast<Stream*>(record)->written += count;
    return count;
}

// The lossless page in five streams, made once.
struct LosslessPage {
    Stream streams[OVRA2_STREAMS];
    int32_t bytes = 0;

    LosslessPage()
    {
        const auto band = makeBand(PageKind::Mixed, 4);
        PageSource source{&band};
        ovra::Result result;
        ovra::Info info;
        info.set_tables(1, 1, 5);
        info.set_image(kWidth, kHeight, 32);
        info.set_background(255);
        info.set_multi_stream();
        info.set_result(&result);
        info.set_callbacks(&PageSource::in, static_cast<void*>(nullptr), nullptr, &source);
        Memory code[OVRA2_STREAMS];
        ovra::CoreEnc enc(info);
        // One sink per stream, in stream order; the order carries over to streams[i] below.
        void* users[OVRA2_STREAMS] = {&code[0], &code[1], &code[2], &code[3], &code[4]};
        enc.set_code_callbacks(&Memory::out, users);
        enc.reset();
        for (int32_t y = 0; y < kHeight; ++y)
            enc.encode_line(-1, nullptr);
        // Has to come before the buffers are moved out, since the coder may still write to them
        // until it has finished.
        enc.terminate(ovra::MARKER_EOI, false);
        for (int32_t i = 0; i < OVRA2_STREAMS; ++i) {
            streams[i].bytes = std::move(code[i].bytes);
            bytes += int32_t(streams[i].bytes.size());
        }
    }
};

const LosslessPage& page()
{
    // Built on the first call, which Run's constructor makes before the timed loop, so the
    // lossless coding is not measured.
    static const LosslessPage p;
    return p;
}

// The caller's work area: GetWorkSize + 65536 bytes, requests rounded to 8.
struct Arena {
    std::vector<uint64_t> block;
    size_t used = 0;
    static void* alloc(int32_t size, void* user)
    {
        auto* a = static_cast<Arena*>(user);
        // Rounding keeps the next block 8-byte aligned, as the uint64_t storage is: 13 bytes take
        // 16. A request that does not fit gets null and leaves used unchanged.
        const size_t rounded = (size_t(size) + 7) / 8 * 8;
        if (a->used + rounded > a->block.size() * 8)
            return nullptr;
        void* p = reinterpret_cast<uint8_t*>(a->block.data()) + a->used;
        a->used += rounded;
        return p;
    }
    // Single blocks are not given back; start() reclaims the whole arena by setting used to 0.
    static void release(void*, void*) {}
};

// The record tables point at this object's own streams, so a Run must not be copied or moved.
struct Run {
    Arena arena;
    Stream in[OVRA2_STREAMS];
    Stream out[OVRA2_STREAMS];
    void* inRecords[OVRA2_STREAMS];
    void* outRecords[OVRA2_STREAMS];
    void* const* outTables[OVRA2_CANDIDATES];
    Ovra2Session* session = nullptr;

    Run()
    {
        // The division truncates, so the extra word covers a remainder.
        arena.block.resize(size_t(OVRA2_GetWorkSize(kWidth, 4, OVRA2_MODE_FIVE_STREAMS) + 65536) / 8 + 1);
        for (int32_t i = 0; i < OVRA2_STREAMS; ++i) {
            in[i].bytes = page().streams[i].bytes;
            inRecords[i] = &in[i];
            outRecords[i] = &out[i];
        }
        // The candidates share one set of counters, so written is the sum over those that write.
        for (auto& t : outTables)
            t = outRecords;
    }
    // The Varnel stage's set-up, with a budget of half the lossless page.
    void start()
    {
        // Reuses the memory of the previous session, which end() must have destroyed by now.
        arena.used = 0;
        for (Stream& s : in)
            s.pos = 0;
        for (Stream& s : out)
            s.written = 0;
        session = OVRA2_CreateSession(kWidth, kHeight, 4, page().bytes, OVRA2_MODE_FIVE_STREAMS, Arena::alloc, &arena,
                                      Arena::release, &arena);
        OVRA2_SetLineCount(session, kHeight);
        // Raw bytes over the budget: 139,197,440 raw bytes and a lossless page of 20,000,000 give
        // about 13.9.
        const double ratio = double(kWidth) * kHeight * 4 / (page().bytes / 2);
        OVRA2_SetRatio(session, ratio, ratio);
        OVRA2_SetLossyParam(session, 32);
    }
    int32_t pass() { return OVRA2_EncodePage(session, readStream, inRecords, countStream, outTables, 0); }
    void end()
    {
        OVRA2_DestroySession(session);
        session = nullptr;
    }
};

void BM_Ovra2SessionPass(benchmark::State& state)
{
    Run run;
    int32_t answer = 0;
    for (auto _ : state) {
        run.start();
        OVRA2_SetLevel(run.session, 58);
        answer = run.pass();
        run.end();
    }
    // A missed target still counts as a run, because the level is fixed and not chosen to meet the
    // budget.
    if (answer != 0 && answer != OVRA2_TARGET_MISSED)
        state.SkipWithError("the pass failed");
    int64_t written = 0;
    for (const Stream& s : run.out)
        written += s.written;
    state.counters["input bytes"] = page().bytes;
    state.counters["output bytes"] = double(written);
}

void BM_Ovra2SessionTrial(benchmark::State& state)
{
    Run run;
    int32_t level = -1;
    for (auto _ : state) {
        run.start();
        // Widened four times: the trial reads a quarter of the input before it chooses.
        run.session->window = page().bytes / 4;
        run.session->windowLimit = 0;
        run.pass();
        // Must be read before end() destroys the session.
        level = OVRA2_GetLevel(run.session);
        run.end();
    }
    if (level < 0)
        state.SkipWithError("no level chosen");
    state.counters["level"] = level;
}

void BM_Ovra2LossyKernel(benchmark::State& state)
{
    const auto band = makeBand(PageKind::Mixed, 4);
    Ovra2Lossy* st = OVRA2_LossyCreate(kWidth, kHeight, 4, 32, 0, 1, 1, 0, nullptr, nullptr, nullptr, nullptr);
    OVRA2_LossySetMargin(st, 32);
    // Each row has 64 spare pixels, 256 bytes: 32 lie before the pixels and 224 after them.
    const size_t stride = size_t(kWidth + 64) * 4;
    std::vector<uint8_t> buf(stride * 4, 0);
    uint8_t* rows[4];
    for (int32_t r = 0; r < 4; ++r)
        rows[r] = buf.data() + 32 + size_t(r) * stride;
    const size_t bytes = size_t(kWidth) * 4;
    const int32_t groups = kBand / 3;
    for (auto _ : state) {
        for (int32_t g = 0; g < groups; ++g) {
            // Groups advance by three rows but pass four, so group 1 takes rows 3 to 6 and group 2
            // starts at row 6 again. The band must hold at least groups * 3 + 1 rows. Copying
            // afresh restores the pixels if the filter changed them.
            for (int32_t r = 0; r < 4; ++r)
                std::memcpy(rows[r], band[size_t(g * 3 + r)].data(), bytes);
            OVRA2_LossyFilter(st, rows, 0);
        }
        benchmark::DoNotOptimize(buf.data());
    }
    OVRA2_LossyDestroy(st);
    // Counts three rows a group, as the fourth is shared with the next.
    state.counters["pixels/s"] =
        benchmark::Counter(double(state.iterations()) * groups * 3 * kWidth, benchmark::Counter::kIsRate);
}

}

BENCHMARK(BM_Ovra2SessionPass)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Ovra2SessionTrial)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Ovra2LossyKernel)->Unit(benchmark::kMillisecond);
