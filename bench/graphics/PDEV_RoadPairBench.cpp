// The same A4 600-dpi pages drawn through the DDI road (libzephren.so's entry points as the engine
// calls them, the real libzephdec.so behind it) and straight through the HB_* calls (bound from
// the same libzephdec.so, as a program on them binds it, on the sample job's blocks), in paired
// rounds: each iteration prints the page once through each road. The counters give each road's
// CPU per page (the process's, so work a road hands to other threads counts) and DDI over HB. The
// job start is the DDI document's open from DrvEnableDriver (the printer, its DC DEVMODE, the PDEV
// and surface, the spooler job, DrvStartDoc, where the driver loads libzephdec.so) against the
// straight job's load of libzephdec.so and HB_Initialize to the job header. Run on one core
// (taskset -c N).
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "BenchDecomposer.h"
#include "DdiJob.h"
#include "DdiPagePaths.h"
#include "DdiPageStraight.h"
#include "SampleJobBound.h"
#include "SampleJobLinked.h"

namespace {

constexpr ROP4 kPatCopy = 0xF0F0;
constexpr ROP4 kSourceCopy = 0xCCCC;
constexpr ULONG kColourOnColour = 3; // the stretch mode: pixels dropped, not blended
// The picture fills the page's printable area (A4 less 4 mm a side at 600 dpi) from its corner;
// rows of 3 bytes a pixel end on 4-byte boundaries, so the engine's rows are the decomposer's.
constexpr LONG kPictureWidth = 4760;
constexpr LONG kPictureHeight = 6820;
// The same picture scanned at 150 dpi, stretched four times.
constexpr LONG kScanWidth = kPictureWidth / 4;
constexpr LONG kScanHeight = kPictureHeight / 4;
// The DDI road's pages are moved by the printable offset (4 mm at 600 dpi); the straight road
// draws through the same axis, so both roads print in the same place at the same cost.
constexpr float kPrintableOffset = 4.0f * 600.0f / 25.4f;

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// 150 lines of 120 glyph-sized rectangles, as a page of small text prints.
const std::vector<RECTL>& textRects()
{
    static const std::vector<RECTL> rects = [] {
        std::vector<RECTL> r;
        for (LONG line = 0; line < 150; ++line)
            for (LONG word = 0; word < 120; ++word) {
                const LONG x = 300 + word * 36 + (line * 7 + word * 13) % 5;
                const LONG y = 300 + line * 40;
                r.push_back({x, y, x + 26 - (line + word) % 4 * 3, y + 28});
            }
        return r;
    }();
    return rects;
}

DjPathDrawing fillOf(std::vector<POINTFIX> points, FLONG flags, FLONG fillMode = FP_ALTERNATEMODE)
{
    DjPathDrawing p{};
    p.kind = DjPathDrawing::Fill;
    p.runs = {DjRun{PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE | flags, std::move(points)}};
    p.fillMode = fillMode;
    return p;
}

POINTFIX fix(LONG x, LONG y)
{
    return {x * 16, y * 16};
}

// The rectangles as filled paths of four corners.
const std::vector<DjPathDrawing>& textRectPaths()
{
    static const std::vector<DjPathDrawing> paths = [] {
        std::vector<DjPathDrawing> p;
        for (const RECTL& r : textRects())
            p.push_back(fillOf({fix(r.left, r.top), fix(r.right, r.top), fix(r.right, r.bottom), fix(r.left, r.bottom)},
                               0));
        return p;
    }();
    return paths;
}

// 44 polygons (stars and hexagons of many sizes, both fill modes) and 9 ellipses as Béziers.
const std::vector<DjPathDrawing>& shapes()
{
    static const std::vector<DjPathDrawing> drawings = [] {
        std::vector<DjPathDrawing> d;
        const double cs[5] = {0.0, 0.951, 0.588, -0.588, -0.951};
        const double sn[5] = {-1.0, -0.309, 0.809, 0.809, -0.309};
        for (LONG i = 0; i < 44; ++i) {
            const LONG cx = 400 + (i * 733) % 4000, cy = 400 + (i * 1171) % 6000, r = 150 + (i * 97) % 400;
            std::vector<POINTFIX> points;
            for (int k = 0; k < 5; ++k) {
                const int j = i % 2 == 0 ? (k * 2) % 5 : k;
                points.push_back({FIX(16 * (cx + r * cs[j])), FIX(16 * (cy + r * sn[j]))});
            }
            d.push_back(fillOf(std::move(points), 0, i % 3 == 0 ? FP_WINDINGMODE : FP_ALTERNATEMODE));
        }
        for (LONG i = 0; i < 9; ++i) {
            const LONG x = 300 + (i % 3) * 1500, y = 500 + (i / 3) * 2200;
            const DjRun run = DJ_EllipseRun({x, y, x + 600 + i * 60, y + 400 + i * 90});
            d.push_back(fillOf(run.points, PD_BEZIERS));
        }
        return d;
    }();
    return drawings;
}

// A 24-bit engine bitmap, top-down, of a smooth picture (gradients crossing), as a photograph
// prints.
struct Picture {
    Picture(LONG width, LONG height) : bytes(size_t(width) * 3 * size_t(height))
    {
        for (LONG y = 0; y < height; ++y) {
            BYTE* row = bytes.data() + size_t(y) * size_t(width) * 3;
            for (LONG x = 0; x < width; ++x) {
                row[3 * x] = BYTE(x * 255 / width);
                row[3 * x + 1] = BYTE(y * 255 / height);
                row[3 * x + 2] = BYTE((x + y) * 255 / (width + height));
            }
        }
        surface.iType = STYPE_BITMAP;
        surface.iBitmapFormat = BMF_24BPP;
        surface.sizlBitmap = {width, height};
        surface.lDelta = width * 3;
        surface.pvScan0 = bytes.data();
        surface.fjBitmap = BMF_TOPDOWN;
    }
    std::vector<BYTE> bytes;
    SURFOBJ surface{};
};

Picture& picture()
{
    static Picture p(kPictureWidth, kPictureHeight);
    return p;
}

Picture& scan()
{
    static Picture p(kScanWidth, kScanHeight);
    return p;
}

// The DDI road's pages.

bool ddiBlitRects(DjDocument& d, std::string& log)
{
    BRUSHOBJ black{0x000000, nullptr, 0};
    POINTL origin{0, 0};
    for (const RECTL& r : textRects()) {
        RECTL rect = r;
        if (DDI_Call<PFN_DrvBitBlt>(&d.driver, INDEX_DrvBitBlt, &d.surface, nullptr, nullptr, nullptr, nullptr, &rect,
                                    nullptr, nullptr, &black, &origin, kPatCopy) != TRUE) {
            log += "DrvBitBlt refused\n";
            return false;
        }
    }
    return true;
}

bool ddiFillRects(DjDocument& d, std::string& log)
{
    return DJ_DrawPaths(d, textRectPaths(), log);
}

bool ddiShapes(DjDocument& d, std::string& log)
{
    return DJ_DrawPaths(d, shapes(), log);
}

bool ddiPicture(DjDocument& d, std::string& log)
{
    RECTL rect{0, 0, kPictureWidth, kPictureHeight};
    POINTL at{0, 0};
    if (DDI_Call<PFN_DrvBitBlt>(&d.driver, INDEX_DrvBitBlt, &d.surface, &picture().surface,
                                static_cast<SURFOBJ*>(nullptr), static_cast<CLIPOBJ*>(nullptr),
                                static_cast<XLATEOBJ*>(nullptr), &rect, &at, static_cast<POINTL*>(nullptr),
                                static_cast<BRUSHOBJ*>(nullptr), static_cast<POINTL*>(nullptr), kSourceCopy) == TRUE)
        return true;
    log += "DrvBitBlt of the picture refused\n";
    return false;
}

bool ddiStretched(DjDocument& d, std::string& log)
{
    RECTL rect{0, 0, kScanWidth * 4, kScanHeight * 4};
    RECTL source{0, 0, kScanWidth, kScanHeight};
    POINTL origin{0, 0};
    if (DDI_Call<PFN_DrvStretchBlt>(&d.driver, INDEX_DrvStretchBlt, &d.surface, &scan().surface,
                                    static_cast<SURFOBJ*>(nullptr), static_cast<CLIPOBJ*>(nullptr),
                                    static_cast<XLATEOBJ*>(nullptr), static_cast<COLORADJUSTMENT*>(nullptr), &origin,
                                    &rect, &source, static_cast<POINTL*>(nullptr), kColourOnColour) == TRUE)
        return true;
    log += "DrvStretchBlt of the scan refused\n";
    return false;
}

// The straight road's pages: what each DDI page asks of the decomposer, as a program on the
// HB_* calls asks for it.

using HbDrawing = bool (*)(const SjEntries& hb, HB_Handle h, std::string& log);

bool hbRects(const SjEntries& hb, HB_Handle h, std::string&)
{
    const uint8_t black[3] = {0, 0, 0};
    bool ok = hb.SetRopMode(h, 1, 13) == 0 && hb.SetDrawMode(h, 2) == 0 && hb.SetSolidColor(h, 2, 4, black) == 0;
    for (const RECTL& r : textRects())
        ok = ok && hb.DrawRectangle(h, float(r.left), float(r.top), float(r.right), float(r.bottom), 1) == 0;
    return ok;
}

bool hbShapes(const SjEntries& hb, HB_Handle h, std::string&)
{
    bool ok = true;
    for (const DjPathDrawing& p : shapes())
        ok = ok && DJ_DrawStraight(hb, h, p);
    return ok;
}

bool hbImage(const SjEntries& hb, HB_Handle h, const Picture& p, float scale)
{
    const SIZEL size = p.surface.sizlBitmap;
    return hb.SetRopMode(h, 1, 13) == 0 &&
           hb.DrawImage(h, 0.0f, 0.0f, 1.0f / scale, 0.0f, 0.0f, 1.0f / scale, 0.0f, 0.0f, uint16_t(size.cx),
                        uint16_t(size.cy), 0, 0, 0u, 1, 4, 24, 0, 0u, nullptr, 1, 8, 1, uint32_t(p.bytes.size()),
                        nullptr, p.bytes.data(), nullptr) == 0;
}

bool hbPicture(const SjEntries& hb, HB_Handle h, std::string&)
{
    return hbImage(hb, h, picture(), 1.0f);
}

bool hbStretched(const SjEntries& hb, HB_Handle h, std::string&)
{
    return hbImage(hb, h, scan(), 4.0f);
}

SjEntries boundEntries(HMODULE module, std::string& log)
{
    SjEntries hb;
    const std::string missing = module == nullptr ? std::string("the library") : SJ_BindEntries(module, hb);
    if (missing.empty())
        return hb;
    log += "cannot bind " + missing + " from " ZEPHDEC_PATH "\n";
    return SjEntries{};
}

// A straight job of the sample job's blocks, open for the benchmark's pages. It loads and binds
// libzephdec.so per job as the driver does on the DDI road, so both roads run the one copy of the
// decomposer a program gets, not a copy linked into the benchmark.
struct StraightJob {
    explicit StraightJob(std::string& log)
        : module(LoadLibraryA(ZEPHDEC_PATH)), hb(boundEntries(module, log)), paths(SJ_LinkedPaths(dir.path(""))),
          job(std::make_unique<SjJob>()),
          handle(hb.Initialize != nullptr ? SJ_OpenJob(hb, SjSettings{}, paths, *job, calls, log) : nullptr)
    {
    }
    ~StraightJob()
    {
        if (handle != nullptr)
            SJ_CloseJob(hb, handle, calls);
        if (module != nullptr)
            FreeLibrary(module);
    }
    bool page(HbDrawing draw, std::string& log)
    {
        HB_PageDescriptor descriptor;
        HB_PageParameter parameter;
        SJ_MakePageBlocks(job->settings, descriptor, parameter);
        bool ok = hb.StartPage(handle, &descriptor, &job->spool, &parameter) == 0 &&
                  hb.SetColorParameter(handle, &job->colour, nullptr, nullptr) == 0 &&
                  hb.SetAxis(handle, 1, 0, 0, 1, kPrintableOffset, kPrintableOffset) == 0;
        ok = ok && draw(hb, handle, log);
        return hb.ShowPage(handle) == 0 && hb.EndPage(handle, 0) == 0 && ok;
    }
    HMODULE module;
    ScratchDir dir;
    SjEntries hb;
    SjPaths paths; // the job reads its names from here while it runs
    SjCalls calls;
    std::unique_ptr<SjJob> job;
    HB_Handle handle;
};

void report(benchmark::State& state, double ddi, double hb)
{
    const double n = double(state.iterations());
    state.counters["DDI_ms"] = ddi * 1e3 / n;
    state.counters["HB_ms"] = hb * 1e3 / n;
    state.counters["DDI/HB"] = hb > 0 ? ddi / hb : 0;
}

// One page of each road per iteration, after one of each to warm both roads up.
void BM_Roads(benchmark::State& state, DjPageDrawing ddiDraw, HbDrawing hbDraw)
{
    const std::string& folder = benchDdiFolder();
    if (folder.empty()) {
        state.SkipWithError("no driver folder");
        return;
    }
    std::string log;
    DjDocument d;
    StraightJob straight(log);
    const bool open = DJ_OpenDocument(d, folder, log) && straight.handle != nullptr;
    if (!open || !DJ_PrintDrawnPage(d, ddiDraw, log) || !straight.page(hbDraw, log)) {
        DJ_CloseDocument(d, nullptr);
        state.SkipWithError(log.c_str());
        return;
    }
    double ddi = 0, hb = 0;
    for (auto _ : state) {
        double t = cpuSeconds();
        const bool ddiOk = DJ_PrintDrawnPage(d, ddiDraw, log);
        ddi += cpuSeconds() - t;
        t = cpuSeconds();
        const bool hbOk = straight.page(hbDraw, log);
        hb += cpuSeconds() - t;
        if (!ddiOk || !hbOk) {
            state.SkipWithError(log.c_str());
            break;
        }
    }
    DJ_CloseDocument(d, nullptr);
    report(state, ddi, hb);
}

BENCHMARK_CAPTURE(BM_Roads, RectanglesAsBlits, ddiBlitRects, hbRects)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(BM_Roads, RectanglesAsFills, ddiFillRects, hbRects)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(BM_Roads, PolygonsAndBeziers, ddiShapes, hbShapes)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(BM_Roads, LinesAndText, DJ_DrawPathPage, DJ_DrawPathPageStraight)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(BM_Roads, Picture600, ddiPicture, hbPicture)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Roads, PictureStretched150, ddiStretched, hbStretched)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_RoadsJobStart(benchmark::State& state)
{
    const std::string& folder = benchDdiFolder();
    if (folder.empty()) {
        state.SkipWithError("no driver folder");
        return;
    }
    double ddi = 0, hb = 0;
    std::string log;
    for (auto _ : state) {
        // The engine's load of the library comes before DrvEnableDriver, where the job's start
        // is taken from.
        state.PauseTiming();
        DjDocument d;
        const bool loaded = DDI_LoadDriver(&d.driver, PLT_HostPathToWindows(folder + "libzephren.so").c_str());
        state.ResumeTiming();
        double t = cpuSeconds();
        const bool ddiOk = loaded && DJ_OpenDocument(d, folder, log);
        ddi += cpuSeconds() - t;
        state.PauseTiming();
        DJ_CloseDocument(d, nullptr);
        state.ResumeTiming();
        t = cpuSeconds();
        auto straight = std::make_unique<StraightJob>(log);
        hb += cpuSeconds() - t;
        state.PauseTiming();
        const bool hbOk = straight->handle != nullptr;
        straight.reset();
        state.ResumeTiming();
        if (!ddiOk || !hbOk) {
            state.SkipWithError(log.c_str());
            break;
        }
    }
    report(state, ddi, hb);
}
BENCHMARK(BM_RoadsJobStart)->Unit(benchmark::kMillisecond)->Iterations(5);

}
