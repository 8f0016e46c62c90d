// The document events of the real user-interface library on a printer context whose device is the
// real graphics library: the order in which the context's calls reach the events and the driver
// entries, and the printed pages of a job with a tiled text overlay and a job stamp, decoded with
// jbigkit. The overlay's repetitions are drawn at one place and moved by the offset escape the
// graphics library turns into its page transform: only the printed page shows that each lands
// where its offset says, once.
#include <gtest/gtest.h>

#include "HostFolderFixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "ContextCalls.h"
#include "DdiContextDocument.h"
#include "DdiPrinter.h"
#include "Gdi.h"
#include "GdiDraw.h"
#include "GdiPrinter.h"
#include "PageCompare.h"
#include "SpoolerJobs.h"
#include "ddm_Value.h"

namespace {

constexpr LONG kNear = 2;
constexpr int kDpi = 600;
constexpr WORD kItemOverlayFont = 304;
constexpr WORD kItemStampFont = 357;
// Each page draws this square (hollow, cosmetic pen), so that it has content for the overlays.
constexpr POINT kSquare[4] = {{2000, 3000}, {2400, 3000}, {2400, 3400}, {2000, 3400}};

// A text the events drew: where the recorder saw it drawn plus the offset the driver was told
// last on the page, its cell measured in the font the library makes from the settings' font.
struct Placed {
    std::string text;
    int page;
    POINT offset;
    RECT box;
    LOGFONTW font; // as the library makes it from the settings
};

struct PrintedJob {
    std::vector<DecodedPage> pages;
    std::vector<Placed> placed;
    POINT physical{};
    SIZE surface{};
    std::vector<std::string> calls;
};

void observe(int event, void* data)
{
    static_cast<DdiPrinterSetup*>(data)->calls.push_back("DrvDocumentEvent " + std::to_string(event));
}

// The font the library selects for a LOGFONTW item: heights in points at the job's resolution.
LOGFONTW itemFont(std::vector<BYTE>& devmode, WORD id)
{
    LOGFONTW font{};
    DdmValueSlot slot{};
    WORD type = 0;
    DWORD size = 0;
    if (ddm_GetValue(id, devmode.data(), nullptr, &type, &size, &slot) == 0 && slot.pointer != nullptr)
        std::memcpy(&font, slot.pointer, sizeof font);
    font.lfWidth = -MulDiv(font.lfWidth, kDpi, 72);
    font.lfHeight = -MulDiv(font.lfHeight, kDpi, 72);
    return font;
}

SIZE cellOf(const LOGFONTW& font, const std::string& text)
{
    const std::u16string wide(text.begin(), text.end());
    HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HFONT made = CreateFontIndirectW(&font);
    HGDIOBJ old = SelectObject(dc, made);
    RECT r{0, 0, 0, 0};
    DrawTextW(dc, reinterpret_cast<LPCWSTR>(wide.c_str()), int(wide.size()), &r, DT_CALCRECT | DT_NOCLIP);
    SelectObject(dc, old);
    DeleteObject(made);
    DeleteDC(dc);
    return {r.right - r.left, r.bottom - r.top};
}

// The offsets the driver was told, in order, from its entries' log.
std::vector<POINT> offsetsSent(const std::vector<std::string>& calls)
{
    std::vector<POINT> offsets;
    for (const std::string& c : calls) {
        int x = 0, y = 0, answer = 0;
        if (std::sscanf(c.c_str(), "DrvEscape 0x5004 %d %d = %d", &x, &y, &answer) == 3)
            offsets.push_back({x, y});
    }
    return offsets;
}

// Each text drawn on the context, placed: the recorder's point, moved by the last offset escape
// of its page (a page starts without one).
std::vector<Placed> placeTexts(const std::string& recorded, const std::vector<POINT>& offsets)
{
    std::vector<Placed> placed;
    std::istringstream lines(recorded);
    std::string line;
    size_t nextOffset = 0;
    int page = -1;
    POINT offset{0, 0};
    while (std::getline(lines, line)) {
        if (line.rfind("StartPage ", 0) == 0) {
            ++page;
            offset = {0, 0};
        } else if (line.rfind("ExtEscape 0x5004 ", 0) == 0) {
            offset = nextOffset < offsets.size() ? offsets[nextOffset] : POINT{-100000, -100000};
            ++nextOffset;
        } else if (line.rfind("TextOutW ", 0) == 0) {
            int x = 0, y = 0, count = 0;
            std::sscanf(line.c_str(), "TextOutW %d %d %d", &x, &y, &count);
            const size_t quote = line.find('"');
            placed.push_back({line.substr(quote + 1, line.size() - quote - 2), page, offset, {x, y, x, y}, {}});
        }
    }
    return placed;
}

class PrintedEvents : public HostFolderFixture {
protected:
    DjLibraries libraries() const override
    {
        DjLibraries l = builtLibraries();
        l.zephui = ZEPHUI_PATH;
        return l;
    }
    void SetUp() override
    {
        HostFolderFixture::SetUp();
        setup_.library = folder + "libzephren.so";
        GDI_SetPrinterDeviceMaker(DDI_MakePrinterDevice, &setup_);
        GDI_SetDocumentEventObserver(observe, &setup_);
    }
    void TearDown() override
    {
        GDI_SetDocumentEventObserver(nullptr, nullptr);
        GDI_SetPrinterDeviceMaker(nullptr, nullptr);
        EXPECT_EQ(GDI_OpenContexts(), 0);
    }

    // A job of two pages, each with the square, on a context made with the DC DEVMODE of the
    // settings; its pages decoded and the texts the events drew placed. Each page draws the texts
    // of own placed on it itself, in the font the events would, black; with frame, a frame round
    // its whole surface too.
    PrintedJob print(const std::vector<DjSetting>& settings, const std::vector<Placed>& own = {}, bool frame = false)
    {
        PrintedJob job;
        std::vector<BYTE> devmode;
        EXPECT_TRUE(DJ_DcDevmode(folder, devmode, log, settings)) << log;
        setup_.calls.clear();
        HDC dc = CreateDCW(u"Zeph", DJ_PrinterName(), nullptr, reinterpret_cast<DEVMODEW*>(devmode.data()));
        EXPECT_NE(dc, nullptr);
        if (dc == nullptr)
            return job;
        EXPECT_TRUE(GDI_StartRecording(dc));
        job.physical = {GetDeviceCaps(dc, PHYSICALOFFSETX), GetDeviceCaps(dc, PHYSICALOFFSETY)};
        job.surface = {GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)};
        std::u16string name = u"Printed events";
        DOCINFOW info{sizeof(DOCINFOW), reinterpret_cast<LPCWSTR>(name.c_str()), nullptr, nullptr, 0};
        const int id = StartDocW(dc, &info);
        EXPECT_GT(id, 0);
        SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
        SetBkMode(dc, TRANSPARENT);
        for (int page = 0; page < 2; ++page) {
            EXPECT_EQ(StartPage(dc), 1);
            EXPECT_TRUE(Polygon(dc, kSquare, 4));
            const POINT corners[4] = {{0, 0}, {job.surface.cx - 1, 0}, {job.surface.cx - 1, job.surface.cy - 1},
                                      {0, job.surface.cy - 1}};
            EXPECT_TRUE(!frame || Polygon(dc, corners, 4));
            for (const Placed& p : own)
                if (p.page == page)
                    drawOwn(dc, p);
            EXPECT_EQ(EndPage(dc), 1);
        }
        EXPECT_EQ(EndDoc(dc), 1);
        const std::string recorded = GDI_Recorded(dc);
        EXPECT_EQ(DeleteDC(dc), TRUE);
        job.calls = setup_.calls;
        job.placed = placeTexts(recorded, offsetsSent(job.calls));
        for (Placed& p : job.placed) {
            p.font = itemFont(devmode, p.text == "SAMPLE" ? kItemOverlayFont : kItemStampFont);
            const SIZE cell = cellOf(p.font, p.text);
            p.box = {p.box.left + p.offset.x, p.box.top + p.offset.y, p.box.left + p.offset.x + cell.cx,
                     p.box.top + p.offset.y + cell.cy};
        }
        for (const PltJob& j : PLT_Jobs(DJ_PrinterName()))
            if (j.id == DWORD(id))
                job.pages = PC_DecodePages(j.bytes);
        return job;
    }

    static void drawOwn(HDC dc, const Placed& p)
    {
        HFONT made = CreateFontIndirectW(&p.font);
        HGDIOBJ old = SelectObject(dc, made);
        const std::u16string wide(p.text.begin(), p.text.end());
        EXPECT_TRUE(TextOutW(dc, p.box.left, p.box.top, reinterpret_cast<LPCWSTR>(wide.c_str()), int(wide.size())));
        SelectObject(dc, old);
        DeleteObject(made);
    }

    DdiPrinterSetup setup_;
};

// A surface point's page pixel.
bool inBox(const RECT& box, POINT physical, long x, long y, long band)
{
    return x >= box.left + physical.x - band && x < box.right + physical.x + band && y >= box.top + physical.y - band &&
           y < box.bottom + physical.y + band;
}

bool onSquare(POINT physical, long x, long y)
{
    const RECT around{kSquare[0].x, kSquare[0].y, kSquare[2].x + 1, kSquare[2].y + 1};
    return inBox(around, physical, x, y, kNear);
}

struct Bounds {
    long left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    long count = 0;
    void add(long x, long y)
    {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
        ++count;
    }
};

// The ink of the page inside the box (and kNear pixels around it) that the other page lacks.
Bounds inkOnlyIn(const DecodedPage& page, const DecodedPage* without, const RECT& box, POINT physical)
{
    Bounds b;
    for (long y = box.top + physical.y - kNear; y < box.bottom + physical.y + kNear; ++y)
        for (long x = box.left + physical.x - kNear; x < box.right + physical.x + kNear; ++x)
            if (page.at(x, y) && (without == nullptr || !without->at(x, y)))
                b.add(x, y);
    return b;
}

// The page with the ink outside the box taken away, its bounds and count anew.
DecodedPage within(const DecodedPage& page, const RECT& box)
{
    DecodedPage out;
    out.image = page.image;
    const size_t row = (page.image.width + 7) / 8;
    for (long y = 0; y < long(page.image.height); ++y)
        for (long x = 0; x < long(page.image.width); ++x)
            if (x < box.left || x >= box.right || y < box.top || y >= box.bottom)
                out.image.bitmap[size_t(y) * row + size_t(x) / 8] &= uint8_t(~(0x80 >> (x % 8)));
    PC_Bound(out);
    return out;
}

bool intersects(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

} // namespace

TEST_F(PrintedEvents, EachContextCallReachesTheLibrarysEventsAndTheDriverInOrder)
{
    // A DEVMODE in the DC form already: CREATEDCPRE lets it pass to DrvEnablePDEV.
    ContextCalls calls;
    ASSERT_TRUE(DJ_DcDevmode(folder, calls.devmode, log)) << log;
    calls.draw = [](HDC dc) { return Polygon(dc, kSquare, 4); };
    struct Row {
        const char* call;
        std::vector<std::string> entries;
    };
    // STARTDOC collects and sends the job's data before the driver starts the document;
    // STARTDOCPOST asks for the shared-printer answer and the DEVMODE (the auxiliary program's
    // step) and pushes the job data inside the transfer bracket. Nothing is due at a page's end.
    const Row rows[] = {
        {"CreateDCW",
         {"DrvDocumentEvent 1", "DrvEnablePDEV 5576", "DrvCompletePDEV", "DrvEnableSurface", "DrvDocumentEvent 2"}},
        {"StartDocW",
         {"DrvDocumentEvent 5", "DrvEscape 0x5020 = 1", "DrvEscape 0x5002 = 1", "DrvEscape 0x5028 = 1",
          "DrvEscape 0x502E = 1", "DrvEscape 0x5009 = 1", "DrvEscape 0x5005 = 1", "DrvStartDoc *",
          "DrvDocumentEvent 13", "DrvEscape 0x502A = 1", "DrvEscape 0x5002 = 1", "DrvEscape 0x5002 = 1",
          "DrvEscape 0x5021 = 1", "DrvEscape 0x5100 = 1", "DrvEscape 0x5023 = 1", "DrvEscape 0x5005 = 1",
          "DrvEscape 0x500B = 1", "DrvEscape 0x5007 = 1", "DrvEscape 0x5029 = 1", "DrvEscape 0x502C = 1",
          "DrvEscape 0x5021 = 1"}},
        {"StartPage", {"DrvDocumentEvent 6", "DrvEscape 0x5002 = 1", "DrvEscape 0x5010 = 1", "DrvStartPage"}},
        {"Polygon", {"DrvStrokePath cosmetic 1 0x000000"}},
        {"EndPage", {"DrvDocumentEvent 7", "DrvEscape 0x5001 = 1", "DrvSendPage"}},
        {"StartPage", {"DrvDocumentEvent 6", "DrvEscape 0x5002 = 1", "DrvEscape 0x5010 = 1", "DrvStartPage"}},
        {"EndDoc",
         {"DrvDocumentEvent 7", "DrvEscape 0x5001 = 1", "DrvSendPage", "DrvDocumentEvent 8", "DrvEscape 0x5001 = 1",
          "DrvEndDoc"}},
        {"DeleteDC", {"DrvDocumentEvent 10", "DrvDisableSurface", "DrvDisablePDEV"}},
    };
    for (const Row& row : rows) {
        setup_.calls.clear();
        EXPECT_GT(calls.run(row.call), 0) << row.call;
        std::vector<std::string> expected = row.entries;
        for (std::string& e : expected)
            if (e == "DrvStartDoc *")
                e = "DrvStartDoc " + std::to_string(calls.job);
        EXPECT_EQ(setup_.calls, expected) << row.call;
    }
    const std::vector<PltJob> jobs = PLT_Jobs(DJ_PrinterName());
    ASSERT_FALSE(jobs.empty());
    EXPECT_EQ(jobs.back().id, DWORD(calls.job));
    EXPECT_EQ(jobs.back().status, PLT_JOB_PRINTED);
    EXPECT_EQ(PC_DecodePages(jobs.back().bytes).size(), 2u) << "no extra page: nothing was due at the end";
}

TEST_F(PrintedEvents, TiledOverlayRepetitionsAndTheStampPrintWhereTheirOffsetsPutThemOnce)
{
    const PrintedJob stamped = print(DJ_StampOnly());
    const PrintedJob both = print(DJ_OverlayAndStamp());
    ASSERT_EQ(stamped.pages.size(), 2u);
    ASSERT_EQ(both.pages.size(), 2u);
    const POINT physical = both.physical;
    const SIZE surface = both.surface;

    for (int page = 0; page < 2; ++page) {
        SCOPED_TRACE("page " + std::to_string(page + 1));
        // The stamp: the document's name and the page's counter joined, once, at the printable
        // area's right bottom corner; all ink of the stamped job off the square lies in its box.
        std::vector<Placed> stamps, tiles;
        for (const Placed& p : stamped.placed)
            if (p.page == page)
                stamps.push_back(p);
        for (const Placed& p : both.placed)
            if (p.page == page && p.text == "SAMPLE")
                tiles.push_back(p);
        ASSERT_EQ(stamps.size(), 1u);
        const Placed& stamp = stamps[0];
        EXPECT_EQ(stamp.text.rfind("Printed events : ", 0), 0u) << stamp.text;
        EXPECT_NEAR(stamp.box.right, surface.cx, 3) << "at the right edge of the printable area";
        EXPECT_NEAR(stamp.box.bottom, surface.cy, 3) << "at its bottom";
        const DecodedPage& s = stamped.pages[size_t(page)];
        long stray = 0, inStamp = 0;
        for (long y = s.top; y <= s.bottom; ++y)
            for (long x = s.left; x <= s.right; ++x) {
                if (!s.at(x, y) || onSquare(physical, x, y))
                    continue;
                ++(inBox(stamp.box, physical, x, y, kNear) ? inStamp : stray);
            }
        EXPECT_GT(inStamp, 500) << "the stamp is printed";
        EXPECT_EQ(stray, 0) << "no ink but the square and the stamp: the job has no overlay";
        const Bounds ink = inkOnlyIn(s, nullptr, stamp.box, physical);
        EXPECT_LE(ink.left - (stamp.box.left + physical.x), 20) << "the text starts at its cell's left";
        EXPECT_LE(stamp.box.right + physical.x - ink.right, 20) << "and ends at its advance";

        // The overlay: a grid of cells from the surface's corner, each cell one repetition.
        ASSERT_FALSE(tiles.empty());
        const LONG w = tiles[0].box.right - tiles[0].box.left, h = tiles[0].box.bottom - tiles[0].box.top;
        const LONG columns = (surface.cx + w - 1) / w, rows = (surface.cy + h - 1) / h;
        ASSERT_EQ(LONG(tiles.size()), columns * rows);
        for (size_t i = 0; i < tiles.size(); ++i) {
            EXPECT_EQ(tiles[i].box.left, LONG(i) % columns * w) << i;
            EXPECT_EQ(tiles[i].box.top, LONG(i) / columns * h) << i;
        }
        // The stamp prints as in the job without overlay, and every pixel the overlay adds lies in
        // the cells (which the offsets above laid out as one grid).
        const DecodedPage& b = both.pages[size_t(page)];
        const RECT grid{0, 0, columns * w, rows * h};
        long lost = 0, outside = 0;
        for (long y = std::min(s.top, b.top); y <= std::max(s.bottom, b.bottom); ++y)
            for (long x = std::min(s.left, b.left); x <= std::max(s.right, b.right); ++x) {
                const bool without = s.at(x, y), with = b.at(x, y);
                lost += without && !with ? 1 : 0;
                outside += with && !without && !inBox(grid, physical, x, y, kNear) ? 1 : 0;
            }
        EXPECT_EQ(lost, 0) << "the stamp and the square are where they were without the overlay";
        EXPECT_EQ(outside, 0) << "the overlay's ink lies in its cells";
        // Each whole repetition's ink sits in its cell as the first one's in its own, within kNear:
        // a repetition moved twice (or not at all) leaves its cell empty or holds another's ink.
        const Bounds first = inkOnlyIn(b, &s, tiles[0].box, physical);
        ASSERT_GT(first.count, 1000);
        int compared = 0;
        for (const Placed& t : tiles) {
            if (t.box.right > surface.cx || t.box.bottom > surface.cy || intersects(t.box, stamp.box))
                continue;
            const RECT square{kSquare[0].x, kSquare[0].y, kSquare[2].x + 1, kSquare[2].y + 1};
            if (intersects(t.box, square))
                continue;
            const Bounds here = inkOnlyIn(b, &s, t.box, physical);
            const long dx = t.box.left - tiles[0].box.left, dy = t.box.top - tiles[0].box.top;
            EXPECT_NEAR(here.left - dx, first.left, kNear) << t.box.left << "," << t.box.top;
            EXPECT_NEAR(here.top - dy, first.top, kNear) << t.box.left << "," << t.box.top;
            EXPECT_NEAR(here.right - dx, first.right, kNear) << t.box.left << "," << t.box.top;
            EXPECT_NEAR(here.bottom - dy, first.bottom, kNear) << t.box.left << "," << t.box.top;
            ++compared;
        }
        EXPECT_GE(compared, 6);
    }
}

// A booklet's page is kept and placed into its half of a side when the side is put together: the
// overlay's repetitions and the stamp the events draw on it land there as the page's own drawing
// of the same texts at the same places does, reduced and turned with the page, and stay on the
// page's surface (the page's own texts run past it: the context's device does not clip them).
// (The offset escape once replaced the page's placement: the overlay covered the sheet upside
// down and mirrored, and the stamp fell off it.)
TEST_F(PrintedEvents, OnABookletPageTheOverlayAndStampLandAsThePagesOwnDrawing)
{
    const std::vector<DjSetting> booklet = {{321, 2}, {446, 0}};
    std::vector<DjSetting> chosen = booklet;
    for (const DjSetting& s : DJ_OverlayAndStamp())
        chosen.push_back(s);
    const PrintedJob events = print(chosen);
    ASSERT_EQ(events.pages.size(), 2u) << "the booklet's sheet, both sides";
    ASSERT_FALSE(events.placed.empty());
    for (int page = 0; page < 2; ++page) {
        long stamps = 0;
        for (const Placed& p : events.placed)
            stamps += p.page == page && p.text.rfind("Printed events : ", 0) == 0 ? 1 : 0;
        EXPECT_EQ(stamps, 1) << "page " << page + 1 << " is stamped once";
    }
    const PrintedJob own = print(booklet, events.placed);
    const PrintedJob framed = print(booklet, {}, true);
    ASSERT_EQ(own.pages.size(), 2u);
    ASSERT_EQ(framed.pages.size(), 2u);
    for (size_t side = 0; side < 2; ++side) {
        SCOPED_TRACE("side " + std::to_string(side + 1));
        // Where the page's surface went: the frame round it.
        const DecodedPage& f = framed.pages[side];
        const RECT surface{LONG(f.left), LONG(f.top), LONG(f.right + 1), LONG(f.bottom + 1)};
        const long half = long(f.image.height) / 2;
        EXPECT_TRUE(surface.bottom <= half || surface.top >= half) << surface.top << " " << surface.bottom;
        const RECT around{surface.left - kNear, surface.top - kNear, surface.right + kNear, surface.bottom + kNear};
        EXPECT_EQ(within(events.pages[side], around).black, events.pages[side].black) << "nothing off the page";
        const DecodedPage e = within(events.pages[side], surface), o = within(own.pages[side], surface);
        EXPECT_GT(o.black, 20000) << "the page's own texts print";
        const PageDifference d = PC_Compare(o, e, 0, 0, kNear);
        EXPECT_EQ(d.awayFromEdges, 0) << d.where;
        EXPECT_LE(std::abs(e.black - o.black), o.black / 50) << "the same ink, within the texts' edges";
    }
}
