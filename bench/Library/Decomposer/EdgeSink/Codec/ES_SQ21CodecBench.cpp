// Rows and pixels per second of the Square21 line coders on 4960-pixel pages: the lossless
// run-line mode beside the first-generation OVRA encoder on the same grey pages, the raster
// mode on one- and four-byte pixels, and the image-reduction mode on four-byte image rows.
#include <benchmark/benchmark.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "EdgeSink/Codec/ES_OVRAEncoder.h"
#include "EdgeSink/Codec/Square21/ES_SQ21Encoder.h"
#include "EdgeSink/SIF_LevelTables.h"
#include "OvraBenchPages.h"

namespace {

using ovrabench::Kind;
using ovrabench::kWidth;
using ovrabench::Line;

constexpr int32_t kHeight = 256;

const EsPixelFormat kGrey = {1, 1, 0, 0};
const EsPixelFormat kCmyk = {4, 4, 0, 0};
const EsPixelFormat kRgb = {2, 4, 2, 0}; // colour in bytes 0 to 2

// One benchmark case. A non-zero depth adds one tag byte to each pixel of the line buffer and
// turns the component mask on; mode is the index into the encoder's table of mode coders; p0 and
// p1 are passed unchanged to ES_SQ21InitCoder.
struct Setup {
    const EsPixelFormat* format;
    int32_t depth;
    int32_t pixelType;
    int32_t pixelBytes;
    int32_t mode;
    int32_t p0;
    int32_t p1;
};

// One Square21 page attempt per call, over a file stream, driven as the encoder drives it.
class Coder {
public:
    explicit Coder(const Setup& s) : s_(s), host_(kHeight, s.pixelBytes)
    {
        file_ = std::tmpfile();
        // The buffer grows with the pixel size: 4 * 5024 * 1 * 2 = 40192 bytes for grey and 160768
        // for four-byte pixels.
        out_ = ES_CreateStream(ES_STREAM_FILE, 4 * (kWidth + 64) * s.pixelBytes * 2, 0, nullptr, host_.context);
    }
    ~Coder()
    {
        out_->Destroy(out_);
        std::fclose(file_);
    }

    // Returns the coded size in bytes, or -1 when set-up, a line or the final sync fails. The
    // calls follow a fixed order: stream, encoder fields, kernels, coder, blank reference, lines,
    // finish.
    int32_t page(const std::vector<Line>& lines)
    {
        ::lseek(fileno(file_), 0, SEEK_SET);
        // The descriptor has just been rewound, so each page overwrites the one before and the
        // file does not grow with the iteration count.
        out_->Open(out_, nullptr, 0, ES_STREAM_WRITE, uint64_t(fileno(file_)));
        Sq21Encoder& e = e_;
        // Clears what the previous page left behind. The encoder is a member rather than a local
        // because blank() reads its fill values.
        e = Sq21Encoder{};
        e.pool = host_.pool;
        e.output = out_;
        e.session = host_.context;
        e.depth = s_.depth;
        e.selectedFormat = s_.format;
        e.pageFormat = *s_.format;
        e.width = kWidth;
        e.height = kHeight;
        ES_SQ21SetPixelType(&e.coder, kWidth, kHeight, s_.pixelType);
        e.componentMask = s_.depth != 0 ? 0xFF : 0;
        e.outputLevels = SIF_GetLevelTable();
        // Uses coder.fill, so it has to follow ES_SQ21SetPixelType: the coder was cleared a few
        // lines above.
        e.fillClass = SIF_MapLevel2(e.coder.fill) & 3;
        if (ES_SQ21BindKernels(&e) != 0)
            return -1;
        // About 537 million, far above the size of these pages, while sums of up to four such
        // targets still fit in an int32_t.
        e.lineTarget = e.pageTarget = INT_MAX / 4;
        // Room for two lines including tags: 2 * (1 + 0) * 4960 = 9920 bytes for untagged grey, 2
        // * (4 + 1) * 4960 = 49600 for tagged colour.
        e.lineBufferSize = 2 * (s_.pixelBytes + (s_.depth != 0)) * kWidth;
        e.p1 = s_.p1;
        e.p2 = e.p3 = e.stateWord = SQ21_STATE_WORD;
        // The coder is given the start of the stream's buffer, which is why the stream is opened
        // before this point.
        if (ES_SQ21InitCoder(&e.coder, host_.context, out_->buffer.start, s_.p0, s_.p1, e.inverseOrder, s_.mode) != 0)
            return -1;
        ES_SQ21SetRunToleranceFunction(&e.coder, nullptr, nullptr);
        // The first line has no predecessor, so it is coded against a synthetic row. This must
        // come after fillClass and coder.fill are set.
        e.previousReference = blank();
        int32_t failed = 0;
        for (const Line& line : lines) {
            EsLineNode* node = ES_GetLineNode(host_.pool);
            ovrabench::fill(node, line, s_.pixelBytes);
            // Nothing here goes back to the snapshot; it is taken for each line so that its cost
            // is part of the measured time.
            ES_SQ21SaveCoder(&e.coder, &e.snapshot);
            // The comparison binds before the |=, so one negative result marks the page as failed
            // while the remaining lines are still coded.
            failed |= e.modeCoders[s_.mode](&e, node) < 0;
            ES_PutLineNode(host_.pool, e.previousReference);
            // The mode coder may keep the node itself as the new reference or choose another. A
            // node that became the reference must stay out of the pool until the next line has
            // been coded against it; returning it here would also release it twice.
            if (node != e.currentReference)
                ES_PutLineNode(host_.pool, node);
            e.previousReference = e.currentReference;
        }
        // The loop releases a reference only when the next line replaces it, so the last one is
        // still held here.
        ES_PutLineNode(host_.pool, e.previousReference);
        int32_t bytes = ES_SQ21FinishCoding(&e);
        ES_SQ21FreeCoder(&e.coder, host_.context);
        // The sync comes after ES_SQ21FinishCoding so that the end of the coded data is written
        // too, and the coder is already freed by then, so neither exit leaks it.
        if (out_->Sync(out_) != 0 || failed)
            return -1;
        return bytes;
    }

private:
    // Builds a row of fill colour: one run over pixels 0 to 4959, with a guard run on each side.
    // Run ends are inclusive, so the guards at -32 to -1 and 4960 to 4962 adjoin it without a gap,
    // and a search that steps past either edge still finds a valid run. The caller owns the node.
    EsLineNode* blank()
    {
        EsLineNode* node = ES_GetLineNode(host_.pool);
        for (int32_t i = -1; i <= 1; ++i) {
            EsRun& run = node->runs[i];
            // Pool nodes are reused, so fields not set below would otherwise keep values from an
            // earlier line.
            run = EsRun{};
            run.attr = uint32_t(e_.fillClass);
            std::memset(run.colour, e_.coder.fill, 4);
        }
        node->runs[-1].x0 = -32;
        node->runs[-1].x1 = -1;
        node->runs[0].x1 = kWidth - 1;
        node->runs[1].x0 = kWidth;
        node->runs[1].x1 = kWidth + 2;
        node->runCount = 1;
        node->imageKind = ES_IMAGE_NONE;
        return node;
    }

    Setup s_;
    // Destroyed after the destructor body has run, so the context is still alive when the stream
    // is destroyed.
    ovrabench::Host host_;
    FILE* file_ = nullptr;
    EsStream* out_ = nullptr;
    Sq21Encoder e_{};
};

// The page and the coder are built before the loop and stay outside the timing; the stream opening
// and encoder set-up inside page() are timed.
void codeRows(benchmark::State& state, Kind kind, Setup setup)
{
    std::vector<Line> page = ovrabench::makePage(kind, kHeight, setup.pixelBytes);
    Coder coder(setup);
    int32_t bytes = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(bytes = coder.page(page));
    if (bytes <= 0)
        state.SkipWithError("coding failed");
    // Ten iterations give 2560 rows; kIsRate then divides by the elapsed time.
    double rows = double(state.iterations()) * kHeight;
    state.counters["rows/s"] = benchmark::Counter(rows, benchmark::Counter::kIsRate);
    state.counters["pixels/s"] = benchmark::Counter(rows * kWidth, benchmark::Counter::kIsRate);
    state.counters["bytes/page"] = bytes;
}

// The first-generation encoder on the same grey pages without a tag, for the side-by-side.
void firstGenerationRows(benchmark::State& state, Kind kind)
{
    ovrabench::Host host(kHeight);
    std::vector<Line> page = ovrabench::makePage(kind, kHeight);
    FILE* file = std::tmpfile();
    EsStream* out = ES_CreateStream(ES_STREAM_FILE, 1 << 16, 0, nullptr, host.context);
    // The encoder gets a pool reference of its own, so destroying it leaves the host's reference
    // intact.
    EsEncoder* e = ES_CreateOVRAEncoder(0, 8, 0, &kGrey, 8, 0, &kGrey, ES_AddLinePoolRef(host.pool), out, nullptr,
                                        host.context);
    e->SelectPlane(e, 1, nullptr);
    int32_t bytes = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(bytes = ovrabench::encodeFirstGeneration(e, out, fileno(file), page, kGrey));
    if (bytes <= 0)
        state.SkipWithError("encoding failed");
    state.counters["rows/s"] = benchmark::Counter(double(state.iterations()) * kHeight, benchmark::Counter::kIsRate);
    state.counters["bytes/page"] = bytes;
    e->Destroy(e);
    out->Destroy(out);
    std::fclose(file);
}

const Setup kMode0Grey = {&kGrey, 0, SQ21_GREY, 1, 0, 0, 8};
const Setup kMode2Grey = {&kGrey, 0, SQ21_GREY, 1, 2, 600, 8};
const Setup kMode2Four = {&kCmyk, 0, SQ21_FOUR, 4, 2, 600, 1};
// The only case with a non-zero depth, so the only one whose pixels carry a tag byte.
const Setup kMode1Colour = {&kRgb, 8, SQ21_RGB_ATTRIBUTE, 4, 1, 600, 1};

}

// Each mode 0 case is registered next to its first-generation counterpart, so the two results
// appear together in the report.
BENCHMARK_CAPTURE(codeRows, mode0_runs, Kind::Runs, kMode0Grey)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstGenerationRows, runs, Kind::Runs)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(codeRows, mode0_mixed, Kind::Mixed, kMode0Grey)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstGenerationRows, mixed, Kind::Mixed)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(codeRows, mode2_grey_mixed, Kind::Mixed, kMode2Grey)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(codeRows, mode2_grey_image, Kind::Image, kMode2Grey)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(codeRows, mode2_grey_noise, Kind::Noise, kMode2Grey)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(codeRows, mode2_four_mixed, Kind::Mixed, kMode2Four)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(codeRows, mode2_four_image, Kind::Image, kMode2Four)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(codeRows, mode2_four_noise, Kind::Noise, kMode2Four)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(codeRows, mode1_colour_image, Kind::Image, kMode1Colour)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(codeRows, mode1_colour_noise, Kind::Noise, kMode1Colour)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(codeRows, mode1_colour_mixed, Kind::Mixed, kMode1Colour)->Unit(benchmark::kMillisecond);
