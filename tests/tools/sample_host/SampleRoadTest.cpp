// The main road end to end: the sample job through the HB interface, in-process, comes out as
// a printer stream whose pages equal an oracle painted from each page's own display list.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Imager/HB_Api.h"
#include "Imager/IMG_PageManagerInterface.h"
#include "Imager/IMG_Report.h"
#include "Library/Decomposer/PageManager/DlReader.h"
#include "Loader.h"
#include "RopFilterSwitch.h"
#include "RES_Resource.h"
#include "SampleJobLinked.h"
#include "Library/Decomposer/EdgeSink/SifTestTaggedStream.h"
#include "StreamInspector.h"
#include "support/ScratchDir.h"

namespace {

// Screen 3000 and gray curve 4500, read from our resource library as the job reads them.
struct Tables {
    HMODULE module = nullptr;
    const uint8_t* screen = nullptr;
    const uint8_t* grayCurve = nullptr;

    Tables()
    {
        module = LoadLibraryA(ZRES_PATH);
        if (module == nullptr)
            return;
        auto get = reinterpret_cast<decltype(&RES_GetBuffer)>(GetProcAddress(module, "RES_GetBuffer"));
        if (get == nullptr)
            return;
        screen = static_cast<const uint8_t*>(get(102, 3000, 0, nullptr));
        grayCurve = static_cast<const uint8_t*>(get(103, 4500, 0, nullptr));
    }
    ~Tables()
    {
        if (module != nullptr)
            FreeLibrary(module);
    }
};

uint16_t word(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

// The page as the printer must receive it, from the display list alone: every pixel's colour
// (images, patterns and raster operations painted by the reader) to luminance
// L = (28 B + 151 G + 77 R) >> 8, ink = gray curve at 255 - L, then the screen (W x H
// thresholds, each screen row shifted S further), 1 where ink >= threshold. Paper is white.
struct Oracle {
    const Tables* tables = nullptr;
    int32_t tonePercent = 100; // the tone curve before the screen: ink x p / 100 rounded
    std::vector<SiImage> pages;
    std::vector<std::string> faults;

    // Rows painted at a time: a band of the page holds a small part of what the whole would.
    static constexpr int32_t kBandRows = 256;

    static void paint(const PmPageRecord* page, void* user)
    {
        auto* self = static_cast<Oracle*>(user);
        self->pages.push_back(self->halftone(*page));
    }

    // In the row stream blank rows never reach the halftone, whose screen rows count only the
    // rows it is given.
    bool skipsBlankRows = false;

    SiImage halftone(const PmPageRecord& page)
    {
        const uint8_t* screen = tables->screen;
        const int32_t w = word(screen), h = word(screen + 2), s = word(screen + 4);
        const uint8_t* thresholds = screen + 12;
        // Rows are sent in whole 32-pixel words; what lies right of the page is paper.
        SiImage image;
        image.width = (uint32_t(page.width) + 31) & ~31u;
        image.height = uint32_t(page.height);
        const size_t rowBytes = (size_t(image.width) + 7) / 8;
        image.bitmap.assign(rowBytes * size_t(page.height), 0);
        std::vector<uint8_t> inks(image.width, 0);
        int32_t screenRow = 0;
        DlColourCanvas canvas;
        for (int32_t top = 0; top < page.height; top += kBandRows) {
            const std::string fault =
                DlReader_PaintColours(page, top, std::min(kBandRows, page.height - top), canvas);
            if (!fault.empty()) {
                faults.push_back(fault);
                return image;
            }
            for (int32_t y = top; y < top + canvas.height; ++y) {
                bool blank = true;
                for (int32_t x = 0; x < canvas.width; ++x) {
                    uint8_t ink = tables->grayCurve[255 - DlLuminance(canvas.at(x, y))];
                    if (tonePercent != 100)
                        ink = uint8_t(double(float(ink) * (float(tonePercent) / 100.0f)) + 0.5);
                    inks[size_t(x)] = ink;
                    blank = blank && ink == 0;
                }
                if (skipsBlankRows && blank)
                    continue;
                const int32_t r = screenRow++ % h;
                uint8_t* out = image.bitmap.data() + size_t(y) * rowBytes;
                for (int32_t x = 0; x < int32_t(image.width); ++x)
                    if (inks[size_t(x)] >= thresholds[r * w + (r * s + x) % w])
                        out[x / 8] |= uint8_t(0x80 >> (x % 8));
            }
        }
        return image;
    }
};

// Runs the sample job with the given settings; its pages decoded, and the oracle's pages.
struct RoadRun {
    Tables tables; // the resource library stays loaded while the run lasts, not to the program's end
    std::vector<uint8_t> bytes;
    std::vector<SiImage> decoded;
    Oracle oracle;
};

// The pages are SJ_JOB_PAGES in turn unless kinds names them.
void runRoad(const SjSettings& settings, int32_t pages, int32_t tonePercent, RoadRun& run, bool oracle = true,
             const std::vector<SjPageKind>& kinds = {})
{
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    ASSERT_NE(run.tables.screen, nullptr);
    ASSERT_NE(run.tables.grayCurve, nullptr);
    run.oracle.tables = &run.tables;
    run.oracle.tonePercent = tonePercent;

    const SjPaths paths = SJ_LinkedPaths(dir.prefix());
    SjCalls calls;
    std::string log;
    if (oracle)
        IMG_SetDisplayListHook(&Oracle::paint, &run.oracle);
    bool ran = false;
    if (kinds.empty()) {
        ran = SJ_RunJob(SJ_LinkedEntries(), settings, paths, pages, calls, log);
    } else {
        static SjJob job;
        const SjEntries hb = SJ_LinkedEntries();
        HB_Handle handle = SJ_OpenJob(hb, settings, paths, job, calls, log);
        ran = handle != nullptr;
        for (int32_t n = 0; ran && n < pages; ++n)
            ran = SJ_PrintPage(hb, handle, job, kinds[size_t(n) % kinds.size()], n, calls, log);
        ran = handle != nullptr && SJ_CloseJob(hb, handle, calls, settings.jobFrame) && ran;
    }
    IMG_SetDisplayListHook(nullptr, nullptr);
    ASSERT_TRUE(ran) << log;
    EXPECT_TRUE(calls.failures.empty()) << calls.failures.begin()->first;
    EXPECT_TRUE(run.oracle.faults.empty()) << run.oracle.faults.front();

    std::ifstream in(paths.job, std::ios::binary);
    run.bytes.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const SiJob job = SI_InspectJob(run.bytes.data(), run.bytes.size());
    ASSERT_EQ(job.error, "");
    EXPECT_EQ(job.headerLength, SJ_HEADER.size());
    EXPECT_EQ(job.trailerLength, SJ_TRAILER.size());
    ASSERT_EQ(job.pages.size(), size_t(pages));
    if (oracle) {
        ASSERT_EQ(run.oracle.pages.size(), size_t(pages));
    }
    for (int32_t n = 0; n < pages; ++n) {
        run.decoded.push_back(SI_DecodePage(job.pages[size_t(n)]));
        ASSERT_EQ(run.decoded.back().error, "") << "page " << n + 1;
    }
}

// Where two pages of the same size differ: how many pixels, within which box.
std::string differences(const SiImage& a, const SiImage& b)
{
    if (a.width != b.width || a.height != b.height || a.bitmap.size() != b.bitmap.size())
        return "pages of different sizes";
    const size_t rowBytes = (size_t(a.width) + 7) / 8;
    size_t count = 0;
    uint32_t left = a.width, right = 0, top = a.height, bottom = 0;
    for (size_t i = 0; i < a.bitmap.size(); ++i) {
        const uint8_t d = a.bitmap[i] ^ b.bitmap[i];
        for (int bit = 0; bit < 8; ++bit)
            if (d & (0x80 >> bit)) {
                const uint32_t x = uint32_t(i % rowBytes * 8 + size_t(bit)), y = uint32_t(i / rowBytes);
                ++count;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    }
    if (count == 0)
        return "none";
    return std::to_string(count) + " pixels in x " + std::to_string(left) + ".." + std::to_string(right) + ", y " +
           std::to_string(top) + ".." + std::to_string(bottom);
}

void expectOraclePages(const RoadRun& run)
{
    for (size_t n = 0; n < run.decoded.size(); ++n) {
        const SiImage& decoded = run.decoded[n];
        EXPECT_EQ(decoded.width, 4992u);
        EXPECT_EQ(decoded.width, run.oracle.pages[n].width);
        EXPECT_EQ(decoded.height, run.oracle.pages[n].height);
        EXPECT_TRUE(decoded.bitmap == run.oracle.pages[n].bitmap)
            << "page " << n + 1 << ": " << differences(decoded, run.oracle.pages[n]);
    }
}

SjSettings withFilters(std::initializer_list<std::pair<int32_t, int32_t>> filters)
{
    SjSettings s;
    s.ownFilters = true;
    int32_t i = 0;
    for (const auto& [id, parameter] : filters) {
        s.filterIds[i] = id;
        s.filterParams[i++] = parameter;
    }
    return s;
}

}

// The sample page, the page of lines, curves and glyphs, the page of brushes, images, image
// masks and raster operations, and the page of text set through logical fonts.
TEST(SampleRoadTest, EveryPageOfTheSampleJobIsItsDisplayListHalftoned)
{
    RoadRun run;
    runRoad(SjSettings{}, 4, 100, run);
    expectOraclePages(run);
}

// The benchmark's pages: rows of many short black runs between white ones, and grey areas
// laid as screen periods, overlapping and cut by clips.
TEST(SampleRoadTest, TheTextLikeAndGraphicsPagesAreTheirDisplayListsHalftoned)
{
    RoadRun run;
    runRoad(SjSettings{}, 2, 100, run, true, {SjPageKind::Text, SjPageKind::Graphics});
    expectOraclePages(run);
}

// The toner-saving tone curve (70 %) runs before the screen: the pages are the oracle's with
// every ink scaled before it is screened.
TEST(SampleRoadTest, TheToneCurveScalesTheInkBeforeTheScreen)
{
    RoadRun run;
    runRoad(withFilters({{0x3005, 0}, {0x3003, 70}}), 1, 70, run);
    expectOraclePages(run);
}

// Edge enhancement and the digital filter on our identity tables (105/2, 106/0) and the tone
// curve at 100 % change nothing: the job's bytes are those of the halftone alone.
TEST(SampleRoadTest, IdentityRowFiltersLeaveTheStreamAsTheHalftoneAlone)
{
    RoadRun alone, filtered;
    runRoad(withFilters({{0x3005, 0}}), 1, 100, alone, false);
    runRoad(withFilters({{0x3002, 2}, {0x3004, 0}, {0x3003, 100}, {0x3005, 0}}), 1, 100, filtered, false);
    EXPECT_GT(alone.bytes.size(), 1000u);
    EXPECT_TRUE(alone.bytes == filtered.bytes);
}

// With our real tables (edge enhancement 105/1, digital filter 106/1 for both sets) every page
// still decodes with all its rows; trapping is not the KWM formatter's and is left out.
TEST(SampleRoadTest, OurRealFilterTablesKeepEveryRowOfEveryPage)
{
    RoadRun run;
    runRoad(withFilters({{0x3001, 1}, {0x3002, 1}, {0x3004, 0x0101}, {0x3003, 70}, {0x3005, 0}}), 2, 100, run,
            false);
    for (size_t n = 0; n < run.decoded.size(); ++n) {
        EXPECT_EQ(run.decoded[n].width, 4992u);
        EXPECT_EQ(run.decoded[n].height, 7016u) << "page " << n + 1;
    }
}

// The same job as first-generation Varnel rows (formatter 8, halftone filter 0x1000, Bostrel):
// each page's bare rows, with its blank rows counted in 'T' commands, are its display list
// halftoned; the job ends with 'B'.
TEST(SampleRoadTest, RowStreamPagesAreTheirDisplayListsHalftoned)
{
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    Tables tables;
    ASSERT_NE(tables.screen, nullptr);
    Oracle oracle;
    oracle.tables = &tables;
    oracle.skipsBlankRows = true;

    const SjPaths paths = SJ_LinkedPaths(dir.prefix(), "rows.prn");
    SjSettings settings;
    settings.rowStream = true;
    SjCalls calls;
    std::string log;
    const int32_t pages = 1;
    IMG_SetDisplayListHook(&Oracle::paint, &oracle);
    const bool ran = SJ_RunJob(SJ_LinkedEntries(), settings, paths, pages, calls, log);
    IMG_SetDisplayListHook(nullptr, nullptr);
    ASSERT_TRUE(ran) << log;
    EXPECT_TRUE(calls.failures.empty()) << calls.failures.begin()->first;
    ASSERT_EQ(oracle.pages.size(), size_t(pages));

    std::ifstream in(paths.job, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), SJ_HEADER.size() + SJ_TRAILER.size());
    EXPECT_EQ(bytes.substr(0, SJ_HEADER.size()), SJ_HEADER);
    EXPECT_EQ(bytes.substr(bytes.size() - SJ_TRAILER.size()), SJ_TRAILER);
    const std::string stream = bytes.substr(SJ_HEADER.size(), bytes.size() - SJ_HEADER.size() - SJ_TRAILER.size());
    const SiImage& first = oracle.pages[0];
    const SifParsedJob job =
        SifParseTaggedStream(stream, SifBareRows{int32_t((first.width + 7) / 8), int32_t(first.height)});
    ASSERT_EQ(job.error, "");
    ASSERT_EQ(job.pages.size(), size_t(pages));
    EXPECT_EQ(job.commands.back(), 'B');
    for (int32_t n = 0; n < pages; ++n) {
        EXPECT_FALSE(job.pages[size_t(n)].skips.empty()) << "page " << n + 1;
        EXPECT_TRUE(job.pages[size_t(n)].data == oracle.pages[size_t(n)].bitmap) << "page " << n + 1;
    }
}

// The whole sample job (its pages of raster-operation idioms included) prints the same with and
// without the RopReduction filter, which reduces at least one of its sequences.
TEST(SampleRoadTest, TheSampleJobPrintsTheSameWithAndWithoutRopReduction)
{
    static std::vector<std::string> reports;
    auto reductions = [] {
        size_t n = 0;
        for (const std::string& line : reports)
            n += line.find("Step Reduced") != std::string::npos && line.find("-> OK") != std::string::npos;
        reports.clear();
        return n;
    };
    reports.clear();
    IMG_SetReportHook([](const char* text) { reports.push_back(text); });
    RoadRun reduced;
    runRoad(SjSettings{}, 3, 100, reduced, false);
    EXPECT_GE(reductions(), 1u);

    RopFilter_SetEnabled(false);
    RoadRun plain;
    runRoad(SjSettings{}, 3, 100, plain, false);
    RopFilter_SetEnabled(true);
    IMG_SetReportHook(nullptr);
    EXPECT_EQ(reductions(), 0u);
    ASSERT_EQ(reduced.decoded.size(), plain.decoded.size());
    for (size_t n = 0; n < plain.decoded.size(); ++n)
        EXPECT_TRUE(reduced.decoded[n].bitmap == plain.decoded[n].bitmap) << "page " << n + 1;
}
