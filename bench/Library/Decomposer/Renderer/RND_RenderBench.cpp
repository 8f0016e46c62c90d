// Rows per second of whole A4 pages at 600 dpi rendered in span mode through the Distributor
// into a formatter that only gives each node back: about 50 runs a row from rectangles (240 from
// glyph-sized ones; rows of rectangles alone repeat the row above, so those also rendered
// afresh), from edges and trapezoids, and from span lists with repeat counts; plus rows
// converted to gray. And a page scribbled with 3,000 one-pixel lines from edge to edge of the
// page in no order, as a hostile stroke leaves it: rows of 1,500 and more edges each. And a
// page under a raster operation: 200 rectangles XORed over the whole page, every row a pixel row.
// And pages of page-wide patterned rectangles, each row painted tile by tile: 24 of them under
// raster operations, and 24 copied into gray. And 400 page-wide copies, solid and patterned, with
// a few XORs among them, on rows under a raster operation: each row shows only the last layers.
// And the dashes of a stroke under a pen wider than the page: 3,000 page-high trapezoids starting
// down the page, a third of them taking their rows whole, each newer in front: every row hides
// nearly all of those running. And the pieces of a stroke under a pen 2,000 pixels wide: rows
// taken whole by a few of the hundreds of wide trapezoids running, none over the whole row.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "EdgeSink/ES_ComponentSpec.h"
#include "EdgeSink/ES_Distributor.h"
#include "EdgeSink/ES_LinePool.h"
#include "Imager/HBS_HostContext.h"
#include "Imager/MEM_Manager.h"
#include "PageManager/PM_DisplayList.h"
#include "Renderer/CST_ColorConverter.h"
#include "Renderer/RND_DLRenderer.h"
#include "Renderer/RND_Renderer.h"

namespace {

constexpr int32_t kWidth = 4961;
constexpr int32_t kHeight = 7016;
constexpr int32_t kObjects = 25;  // 25 objects and the gaps between them: 51 runs a row

struct NullFormatter {
    EsFormatter ops;
    EsLinePool* pool;
    int64_t runs;
};

int32_t Ok(EsFormatter*)
{
    return 0;
}

int32_t GiveBack(EsFormatter* self, EsLineNode* node)
{
    auto* formatter = reinterpret_cast<NullFormatter*>(self);
    formatter->runs += node->runCount;
    ES_PutLineNode(formatter->pool, node);
    return 0;
}

int32_t StartPage(EsFormatter*, uint8_t*, int32_t, int32_t, int32_t, const EsPixelFormat*, const EsSpoolDescriptors*,
                  const EsSpoolDescriptors*, const RndPageExtents*)
{
    return 0;
}

// A display list whose objects all live in one buffer, so that a copy of the buffer taken
// before rendering puts the consumed list back as it was.
class Page {
public:
    Page() : buffer_(1u << 16), flags_(kHeight, 0), heads_(kHeight, nullptr)
    {
        rows_ = PmRowTables{flags_.data(), heads_.data(), nullptr};
        page_.width = kWidth;
        page_.height = kHeight;
        page_.rows = &rows_;
    }
    // source: four colour bytes, or with PM_OBJECT_RASTER in kind a raster's address.
    void add(uint32_t kind, uint16_t a, uint16_t b, const void* payload, size_t bytes, uint64_t source,
             int32_t row = 0)
    {
        auto* object = reinterpret_cast<PmDlObject*>(buffer_.data() + used_);
        used_ += (sizeof(PmDlObject) + bytes + 3) / 4;
        std::memset(object, 0, sizeof *object);
        std::memcpy(object->source, &source, sizeof source);
        object->word = (++number_ << 8) | kind;
        object->a = a;
        object->b = b;
        std::memcpy(object + 1, payload, bytes);
        object->next = heads_[size_t(row)];
        heads_[size_t(row)] = object;
    }
    void keep()
    {
        pristine_ = buffer_;
        pristineHeads_ = heads_;
    }
    void restore()
    {
        std::memcpy(buffer_.data(), pristine_.data(), used_ * 4);
        heads_ = pristineHeads_;
    }
    PmPageRecord* record() { return &page_; }
    // A w x h pattern of kind (0 transparent mask, 1 two-colour mask, 2 four bytes a pixel)
    // under code, kept with the page; its tile is a pseudo-random scatter.
    PmPatternRaster* pattern(uint8_t kind, uint16_t w, uint16_t h, uint8_t code, uint32_t seed)
    {
        std::mt19937 random(seed);
        std::vector<uint8_t>& tile = tiles_.emplace_back(size_t(w) * h * (kind == 2 ? 4 : 1));
        for (uint8_t& b : tile)
            b = kind == 2 ? uint8_t(random()) : (random() & 1) != 0 ? 0xFF : 0x00;
        PmPatternRaster& p = patterns_.emplace_back();
        p.head = PmRaster{PM_RASTER_PATTERN, kind, 0, code, int16_t(seed % w), int16_t(seed % h), w, h};
        const uint8_t set[4] = {uint8_t(seed * 40), uint8_t(255 - seed), uint8_t(seed * 7), 0};
        const uint8_t unset[4] = {uint8_t(seed * 3), 0x80, uint8_t(seed * 11), 0};
        std::memcpy(p.foreground, set, 4);
        std::memcpy(p.background, unset, 4);
        p.pixels = tile.data();
        return &p;
    }
    // Every row a pixel row for patterns.
    void patterned()
    {
        page_.complexPattern = 1;
        std::fill(flags_.begin(), flags_.end(), PM_FLAG_COMPLEX_PATTERN);
    }
    // Every row a pixel row under a raster operation.
    void nonCopy()
    {
        page_.nonCopy = 1;
        std::fill(flags_.begin(), flags_.end(), PM_FLAG_NON_COPY);
    }

private:
    std::vector<uint32_t> buffer_;
    std::vector<uint32_t> pristine_;
    size_t used_ = 0;
    uint32_t number_ = 0;
    std::vector<uint8_t> flags_;
    std::vector<PmDlObject*> heads_;
    std::vector<PmDlObject*> pristineHeads_;
    PmRowTables rows_{};
    PmPageRecord page_{};
    std::deque<PmPatternRaster> patterns_;
    std::deque<std::vector<uint8_t>> tiles_;
};

uint32_t Colour(int i)
{
    const uint8_t bytes[4] = {uint8_t(40 * i), uint8_t(255 - 9 * i), uint8_t(7 * i), 12};
    uint32_t value;
    std::memcpy(&value, bytes, 4);
    return value;
}

void Rectangles(Page& page)
{
    for (int i = 0; i < kObjects; ++i) {
        const uint16_t xs[2] = {uint16_t(20 + 196 * i), uint16_t(20 + 196 * i + 99)};
        page.add(PM_KIND_RECTANGLE, 0, kHeight, xs, sizeof xs, Colour(i));
    }
}

// Glyph-sized rectangles as a line of text gives them, drawn left to right (so the newest,
// rightmost, comes first): 120 of them and the gaps, about 240 runs a row.
void GlyphRectangles(Page& page)
{
    for (int i = 0; i < 120; ++i) {
        const auto x = uint16_t(300 + 36 * i + (i * 13) % 5);
        const uint16_t xs[2] = {x, uint16_t(x + 25 - (i % 4) * 3)};
        page.add(PM_KIND_RECTANGLE, 0, kHeight, xs, sizeof xs, Colour(1));
    }
}

void Edges(Page& page)
{
    // Trapezoids widen by 1/128 pixel a side per row, edges drift 1/64 pixel a row; none meets
    // its neighbour or leaves the page.
    for (int i = 0; i < kObjects; ++i) {
        if (i % 2 == 0) {
            const int32_t x = (60 + 196 * i) << 16;
            const int32_t body[4] = {x, x + (80 << 16), -(1 << 9), 1 << 9};
            page.add(PM_KIND_TRAPEZOID, 0, kHeight, body, sizeof body, Colour(i));
        } else {
            const int32_t body[2] = {(40 + 196 * i) << 16, 1 << 10};
            page.add(PM_KIND_EDGE, 0, kHeight, body, sizeof body, Colour(i));
        }
    }
}

void Paths(Page& page)
{
    for (int i = 0; i < kObjects; ++i) {
        // Width 60 on every row, one code (medium, next row, x + 0) counted 255 times, over and
        // over down the page.
        std::vector<uint8_t> data(4);
        const uint16_t xs[2] = {uint16_t(20 + 196 * i), uint16_t(20 + 196 * i + 59)};
        std::memcpy(data.data(), xs, 4);
        for (int32_t rows = kHeight - 1; rows > 0; rows -= 255) {
            const int32_t n = rows < 255 ? rows : 255;
            data.insert(data.end(), {0x80 + 60, 0x80 + 64, 0x00, uint8_t(n)});
        }
        page.add(PM_KIND_SPAN_LIST, uint16_t(data.size()), 0, data.data(), data.size(), Colour(i));
    }
}

// Lines between two random points on the page's border (on different sides), one edge each,
// all in one colour: shallow lines paint long spans on few rows, steep ones a pixel or two on
// many, and the spans of a row come in no x order.
void CrossingLines(Page& page)
{
    std::mt19937 random(120);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto onBorder = [&](int side, double& x, double& y) {
        const double t = unit(random);
        const double right = kWidth - 1, bottom = kHeight - 1;
        x = side == 0 ? 0 : side == 1 ? right : t * right;
        y = side == 2 ? 0 : side == 3 ? bottom : t * bottom;
    };
    for (int lines = 0; lines < 3000;) {
        const int a = int(unit(random) * 4) & 3;
        const int b = (a + 1 + (int(unit(random) * 3) % 3)) & 3;
        double xa, ya, xb, yb;
        onBorder(a, xa, ya);
        onBorder(b, xb, yb);
        if (ya > yb) {
            std::swap(xa, xb);
            std::swap(ya, yb);
        }
        const int32_t top = int32_t(ya);
        const int32_t rows = int32_t(yb) - top;
        if (rows < 1)
            continue;
        // Truncating the step keeps the last row's end between the two ends, inside the page.
        const int32_t x = int32_t(xa * 65536.0);
        const int32_t body[2] = {x, (int32_t(xb * 65536.0) - x) / rows};
        page.add(PM_KIND_EDGE, 0, uint16_t(rows), body, sizeof body, Colour(0), top);
        ++lines;
    }
}

// A stack of page-wide rectangles XORed over each other, as a wide stroke of many small
// rectangles under a raster operation leaves it: every row paints each of them over the page.
void XorStack(Page& page)
{
    page.nonCopy();
    for (int i = 0; i < 200; ++i) {
        const uint16_t xs[2] = {uint16_t(i % 7), uint16_t(kWidth - 1 - i % 5)};
        const uint8_t bytes[4] = {uint8_t(40 * i), uint8_t(255 - 9 * i), uint8_t(7 * i), 6};
        uint32_t colour;
        std::memcpy(&colour, bytes, 4);
        page.add(PM_KIND_RECTANGLE, 0, kHeight, xs, sizeof xs, colour);
    }
}

// Page-wide rectangles each filled with a pattern of 8 x 8 or an odd size, of every kind, at
// their own phases.
void PatternRectangles(Page& page, const uint8_t* codes, int count)
{
    static const uint16_t sizes[][2] = {{8, 8}, {8, 8}, {5, 3}, {16, 16}, {1, 7}, {13, 2}};
    for (int i = 0; i < 24; ++i) {
        const uint16_t* size = sizes[i % 6];
        PmPatternRaster* p = page.pattern(uint8_t(i % 3), size[0], size[1], codes[i % count], uint32_t(i + 1));
        const uint16_t xs[2] = {uint16_t(i % 7), uint16_t(kWidth - 1 - i % 5)};
        page.add(PM_KIND_RECTANGLE | PM_OBJECT_RASTER, 0, kHeight, xs, sizeof xs, reinterpret_cast<uintptr_t>(p));
    }
}

// Patterns under XOR and a few other codes, as a hatched brush under a raster operation
// leaves them.
void PatternRopStack(Page& page)
{
    page.nonCopy();
    static const uint8_t codes[] = {6, 6, 8, 14, 6, 7};
    PatternRectangles(page, codes, 6);
}

// Page-wide two-colour and transparent patterns forty deep on span rows: each behind the
// first is hidden where the ones before it took the row.
void SpanPatternStack(Page& page)
{
    static const uint16_t sizes[][2] = {{8, 8}, {5, 3}, {16, 16}, {13, 2}};
    for (int i = 0; i < 40; ++i) {
        const uint16_t* size = sizes[i % 4];
        PmPatternRaster* p = page.pattern(uint8_t(i % 3 == 0 ? 1 : 0), size[0], size[1], 12, uint32_t(i + 1));
        const uint16_t xs[2] = {uint16_t(i % 7), uint16_t(kWidth - 1 - i % 5)};
        page.add(PM_KIND_RECTANGLE | PM_OBJECT_RASTER, 0, kHeight, xs, sizeof xs, reinterpret_cast<uintptr_t>(p));
    }
}

// Patterns under a code of 16 or more, which leaves the destination (a three-operand code a
// pattern fill was given).
void PatternLeavingStack(Page& page)
{
    page.nonCopy();
    static const uint8_t codes[] = {200, 16, 255};
    PatternRectangles(page, codes, 3);
}

// Page-wide copies of solid colours four hundred deep, every eighth an opaque 8 x 8 pattern
// (which takes a run row to its pixels) and every sixteenth solid an XOR, on rows under a raster
// operation, as a busy stroke or fill leaves a page: each row shows only its last layers.
void CopyOverdrawStack(Page& page)
{
    page.nonCopy();
    for (int i = 0; i < 400; ++i) {
        const uint16_t xs[2] = {uint16_t(i % 7), uint16_t(kWidth - 1 - i % 5)};
        if (i % 8 == 7) {
            PmPatternRaster* p = page.pattern(1, 8, 8, 12, uint32_t(i + 1));
            page.add(PM_KIND_RECTANGLE | PM_OBJECT_RASTER, 0, kHeight, xs, sizeof xs, reinterpret_cast<uintptr_t>(p));
            continue;
        }
        const uint8_t bytes[4] = {uint8_t(40 * i), uint8_t(255 - 9 * i), uint8_t(7 * i), uint8_t(i % 16 == 5 ? 6 : 12)};
        uint32_t colour;
        std::memcpy(&colour, bytes, 4);
        page.add(PM_KIND_RECTANGLE, 0, kHeight, xs, sizeof xs, colour);
    }
}

void PatternCopyStack(Page& page)
{
    page.patterned();
    static const uint8_t codes[] = {12};
    PatternRectangles(page, codes, 1);
}

// A dash of a stroke under a pen wider than the page leaves trapezoids from where it starts to
// the page's end; every third takes its rows whole, the others narrow a little a row.
void WideDashes(Page& page)
{
    constexpr int kDashes = 3000;
    for (int i = 0; i < kDashes; ++i) {
        const int32_t top = i * (kHeight - 1) / kDashes;
        const auto rows = uint16_t(kHeight - top);
        if (i % 3 == 0) {
            const int32_t body[4] = {0, (kWidth - 1) << 16, 0, 0};
            page.add(PM_KIND_TRAPEZOID_INCLUSIVE, 0, rows, body, sizeof body, Colour(i % 29), top);
        } else {
            const int32_t x = (100 + i % 700) << 16;
            const int32_t body[4] = {x, x + (3000 << 16), 1 << 8, -(1 << 8)};
            page.add(PM_KIND_TRAPEZOID, 0, rows, body, sizeof body, Colour(i % 31), top);
        }
    }
}

// The pieces of a stroke under a pen 2,000 pixels wide, in one colour: 1,200 trapezoids 2,000
// pixels wide and high, anywhere down the page, drifting sideways; a quarter held to the page's
// left edge, a quarter to its right, as the page cuts them. A row runs about 340 of them and
// those in front take it whole together, none over the whole row.
void WideStrokes(Page& page)
{
    constexpr int32_t kPen = 2000;
    std::mt19937 random(2000);
    auto whole = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(random); };
    for (int i = 0; i < 1200; ++i) {
        const int32_t top = whole(0, kHeight - kPen);
        const int32_t drift = whole(-(1 << 13), 1 << 13);  // at most 1/8 pixel a row
        int32_t body[4] = {0, 0, drift, drift};
        uint32_t kind = PM_KIND_TRAPEZOID;
        if (i % 4 == 0) {
            body[1] = (kPen + whole(0, 500)) << 16;
            body[2] = 0;
        } else if (i % 4 == 1) {
            kind = PM_KIND_TRAPEZOID_INCLUSIVE;  // to the last pixel
            body[0] = (kWidth - 1 - kPen - whole(0, 500)) << 16;
            body[1] = (kWidth - 1) << 16;
            body[3] = 0;
        } else {
            body[0] = whole(300, kWidth - 300 - kPen) << 16;
            body[1] = body[0] + (kPen << 16);
        }
        page.add(kind, 0, uint16_t(kPen), body, sizeof body, Colour(0), top);
    }
}

class Rig {
public:
    Rig(int32_t bytesPerPixel)
    {
        directory_ = std::string(mkdtemp(pattern_)) + "/";
        list_ = std::aligned_alloc(64, kListBytes);
        render_ = std::aligned_alloc(64, kRenderBytes);
        hostArena_ = std::aligned_alloc(64, kHostBytes);
        memory_ = MEM_CreateManager(list_, render_, kListBytes, kRenderBytes, 2, directory_.c_str());
        void* address = hostArena_;
        uint32_t size = kHostBytes;
        host_ = HBS_CreateContext(&address, &size, 1, directory_.c_str());
        block_ = std::make_unique<HB_ColorBlock>();
        converter_ = CST_Create(block_.get(), host_, nullptr);
        converter_->outputMode = 5;
        for (uint32_t& flags : converter_->classFlags)
            flags = CST_NO_CURVES | CST_SIMPLE_INKS;
        EsComponentSpec spec = ES_NEUTRAL_SPEC;
        spec.lines = 2;
        pool_ = ES_CreateLinePool(host_, kWidth, kHeight, bytesPerPixel, &spec);
        formatter_.ops = EsFormatter{nullptr, nullptr, nullptr, nullptr, StartPage, Ok, nullptr, GiveBack, Ok};
        formatter_.pool = pool_;
        // A printer formatter's id: the Distributor refills no slots of it at a page start.
        EdgeSinkSpec specs[2] = {};
        specs[0].formatterId = specs[1].formatterId = 0x6201;
        distributor_ = ES_CreateDistributor(&specs[0], &formatter_.ops, &specs[1], nullptr, nullptr, nullptr, pool_,
                                            host_);
        renderer_ = RND_Create(memory_, 600, 600, kWidth - 600, kHeight - 600, converter_);
    }
    ~Rig()
    {
        RND_Destroy(renderer_);
        ES_DestroyDistributor(distributor_);
        ES_ReleaseLinePool(pool_);
        CST_Destroy(converter_);
        HBS_DestroyContext(host_);
        MEM_DestroyManager(memory_);
        std::free(hostArena_);
        std::free(list_);
        std::free(render_);
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
    int64_t runs() const { return formatter_.runs; }
    bool ready() const { return renderer_ != nullptr && distributor_ != nullptr; }
    // Every row rendered afresh, as when rows never repeat.
    void renderAfresh() { renderer_->renderer->repeatRows = 0; }
    int32_t render(PmPageRecord* page, const HB_RenderParameter& format)
    {
        const HB_OutputLocation location{0, -1};
        return RND_RenderPage(renderer_, distributor_, page, &format, converter_, &location);
    }

private:
    static constexpr uint32_t kListBytes = 16u << 20;
    static constexpr uint32_t kRenderBytes = 0x500000;
    static constexpr uint32_t kHostBytes = 8u << 20;
    char pattern_[32] = "/tmp/rndbenchXXXXXX";
    std::string directory_;
    void* list_ = nullptr;
    void* render_ = nullptr;
    void* hostArena_ = nullptr;
    MEM_Manager* memory_ = nullptr;
    HB_HostContext* host_ = nullptr;
    std::unique_ptr<HB_ColorBlock> block_;
    CstColorConverter* converter_ = nullptr;
    EsLinePool* pool_ = nullptr;
    NullFormatter formatter_{};
    EsDistributor* distributor_ = nullptr;
    RndRenderer* renderer_ = nullptr;
};

void RenderPages(benchmark::State& state, void (*build)(Page&), HB_RenderParameter format, bool afresh = false)
{
    Rig rig(format.words[1]);
    Page page;
    build(page);
    page.keep();
    if (!rig.ready()) {
        state.SkipWithError("no renderer");
        return;
    }
    if (afresh)
        rig.renderAfresh();
    for (auto _ : state) {
        state.PauseTiming();
        page.restore();
        state.ResumeTiming();
        if (rig.render(page.record(), format) != 0) {
            state.SkipWithError("render failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kHeight);
    state.counters["runs_per_row"] = double(rig.runs()) / double(state.iterations() * kHeight);
}

constexpr HB_RenderParameter kListLayout{{2, 4, 2, 1}};
constexpr HB_RenderParameter kGray{{1, 1, 0, 0}};

void BM_RenderRectangleRows(benchmark::State& state)
{
    RenderPages(state, Rectangles, kListLayout);
}

void BM_RenderGlyphRectangleRows(benchmark::State& state)
{
    RenderPages(state, GlyphRectangles, kListLayout);
}

// The span list itself: the same rows without repeating the row above.
void BM_RenderGlyphRectangleRowsAfresh(benchmark::State& state)
{
    RenderPages(state, GlyphRectangles, kListLayout, true);
}

void BM_RenderEdgeRows(benchmark::State& state)
{
    RenderPages(state, Edges, kListLayout);
}

void BM_RenderSpanListRows(benchmark::State& state)
{
    RenderPages(state, Paths, kListLayout);
}

void BM_RenderCrossingLineRows(benchmark::State& state)
{
    RenderPages(state, CrossingLines, kListLayout);
}

void BM_RenderXorStackRows(benchmark::State& state)
{
    RenderPages(state, XorStack, kListLayout);
}

void BM_RenderCopyOverdrawRows(benchmark::State& state)
{
    RenderPages(state, CopyOverdrawStack, kListLayout);
}

void BM_RenderPatternRopRows(benchmark::State& state)
{
    RenderPages(state, PatternRopStack, kListLayout);
}

void BM_RenderSpanPatternRows(benchmark::State& state)
{
    RenderPages(state, SpanPatternStack, kListLayout);
}

void BM_RenderPatternLeavingRows(benchmark::State& state)
{
    RenderPages(state, PatternLeavingStack, kListLayout);
}

void BM_RenderPatternRowsToGray(benchmark::State& state)
{
    RenderPages(state, PatternCopyStack, kGray);
}

void BM_RenderWideDashRows(benchmark::State& state)
{
    RenderPages(state, WideDashes, kListLayout);
}

void BM_RenderWideStrokeRows(benchmark::State& state)
{
    RenderPages(state, WideStrokes, kListLayout);
}

void BM_RenderRectangleRowsToGray(benchmark::State& state)
{
    RenderPages(state, Rectangles, kGray);
}

}  // namespace

BENCHMARK(BM_RenderRectangleRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderGlyphRectangleRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderGlyphRectangleRowsAfresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderEdgeRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderSpanListRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderRectangleRowsToGray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderCrossingLineRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderXorStackRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderCopyOverdrawRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderPatternRopRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderPatternRowsToGray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderPatternLeavingRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderSpanPatternRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderWideDashRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderWideStrokeRows)->Unit(benchmark::kMillisecond);
