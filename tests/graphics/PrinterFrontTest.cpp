// The printer context of the platform bound to libzephren.so: a document drawn with TextOutW,
// Polygon and Ellipse on a printer context prints through the real decomposer, its pages decoded
// with jbigkit show the ink where the calls put it and match the same drawing sent through the DDI
// calls by hand (the DDI host's road); the driver entries each context call reaches, with the
// document events of a stand-in user-interface library around them; pens and escapes.
#include <gtest/gtest.h>

#include "HostFolderFixture.h"

#include <cmath>
#include <string>
#include <vector>

#include "ContextCalls.h"
#include "DdiClip.h"
#include "DdiContextDocument.h"
#include "DdiFontHost.h"
#include "DdiPagePaths.h"
#include "DdiPrinter.h"
#include "Gdi.h"
#include "GdiDraw.h"
#include "GdiPrinter.h"
#include "Loader.h"
#include "PageCompare.h"
#include "Spooler.h"
#include "SpoolerJobs.h"
#include "support/DocEventsLibrary.h"

namespace {

constexpr LONG kNear = 2;

constexpr RECT kEllipse = DC_ELLIPSE;
constexpr const POINT* kTriangle = DC_TRIANGLE;
constexpr const POINT* kQuad = DC_QUAD;

class PrinterFront : public HostFolderFixture {
protected:
    void SetUp() override
    {
        HostFolderFixture::SetUp();
        ASSERT_TRUE(DJ_DcDevmode(folder, devmode_, log)) << log;
        ASSERT_TRUE(docs_.ok());
        docs_.answer(DOCUMENTEVENT_CREATEDCPRE, 2);
        // The printer's user-interface library: the stand-in that logs the document events.
        for (PltPrinter p : PLT_Printers())
            if (PLT_EqualNoCase(p.name, DJ_PrinterName())) {
                p.configFile = PLT_HostPathToWindows(ZEPHDOCEVENTS_PATH);
                PLT_AddPrinter(p);
            }
        setup_.library = folder + "libzephren.so";
        GDI_SetPrinterDeviceMaker(DDI_MakePrinterDevice, &setup_);
    }
    void TearDown() override
    {
        GDI_SetPrinterDeviceMaker(nullptr, nullptr);
        EXPECT_EQ(GDI_OpenContexts(), 0);
    }

    HDC open() { return CreateDCW(u"Zeph", DJ_PrinterName(), nullptr, reinterpret_cast<DEVMODEW*>(devmode_.data())); }
    std::vector<int> events()
    {
        int checks[4];
        return docs_.events(checks);
    }
    static std::vector<uint8_t> jobBytes(int id)
    {
        for (const PltJob& job : PLT_Jobs(DJ_PrinterName()))
            if (job.id == DWORD(id))
                return job.bytes;
        return {};
    }

    std::vector<BYTE> devmode_;
    DocEventsLibrary docs_;
    DdiPrinterSetup setup_;
};

// Ink of the page within kNear pixels of a surface point.
bool inkNear(const DecodedPage& page, POINT offset, double x, double y)
{
    for (LONG dy = -kNear; dy <= kNear; ++dy)
        for (LONG dx = -kNear; dx <= kNear; ++dx)
            if (page.at(std::lround(x) + offset.x + dx, std::lround(y) + offset.y + dy))
                return true;
    return false;
}

// Points along each edge of the closed figure (away from its corners) that find no ink near them.
long missingAlongEdges(const DecodedPage& page, POINT offset, const POINT* points, int count)
{
    long missing = 0;
    for (int i = 0; i < count; ++i) {
        const POINT a = points[i], b = points[(i + 1) % count];
        for (double t = 0.1; t < 0.95; t += 0.05)
            missing += inkNear(page, offset, a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)) ? 0 : 1;
    }
    return missing;
}

double distanceToSegment(double x, double y, POINT a, POINT b)
{
    const double vx = b.x - a.x, vy = b.y - a.y;
    const double t = std::clamp(((x - a.x) * vx + (y - a.y) * vy) / (vx * vx + vy * vy), 0.0, 1.0);
    return std::hypot(x - (a.x + t * vx), y - (a.y + t * vy));
}

// The page's drawing drawn through the DDI calls as the engine hands them, for the DDI host.
bool drawSecondPageByHand(DjDocument& d, std::string& log)
{
    const auto fix = [](double v) { return FIX(std::lround(v * 16)); };
    // The ellipse through the centres of the box's outer pixels.
    DjRun curve = DJ_EllipseRun({kEllipse.left, kEllipse.top, kEllipse.right - 1, kEllipse.bottom - 1});
    PATHDATA ellipseRecord{curve.flags, ULONG(curve.points.size()), curve.points.data()};
    DdiPath ellipse{{PO_ELLIPSE | PO_BEZIERS, 0}, &ellipseRecord, 1, 0};
    std::vector<POINTFIX> corners;
    for (const POINT& p : DC_TRIANGLE)
        corners.push_back({fix(p.x), fix(p.y)});
    PATHDATA triangleRecord{PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE, 3, corners.data()};
    DdiPath triangle{{0, 0}, &triangleRecord, 1, 0};
    DdiXform identity{};
    identity.m11 = identity.m22 = 1;
    LINEATTRS cosmetic{};
    cosmetic.elWidth.l = 1;
    cosmetic.eMiterLimit = 10;
    LINEATTRS wide = cosmetic;
    wide.fl = LA_GEOMETRIC;
    wide.elWidth.e = DC_WIDE_PEN;
    BRUSHOBJ black{0, nullptr, 0};
    POINTL origin{0, 0};
    const bool drawn =
        DDI_Call<PFN_DrvStrokePath>(&d.driver, INDEX_DrvStrokePath, &d.surface, &ellipse.po, static_cast<CLIPOBJ*>(nullptr),
                                    &identity.xo, &black, &origin, &cosmetic, MIX{0x0D0D}) == TRUE &&
        DDI_Call<PFN_DrvStrokePath>(&d.driver, INDEX_DrvStrokePath, &d.surface, &triangle.po,
                                    static_cast<CLIPOBJ*>(nullptr), &identity.xo, &black, &origin, &wide,
                                    MIX{0x0D0D}) == TRUE;
    if (!drawn)
        log += "the second page's strokes were refused\n";
    return drawn;
}

bool blankPage(DjDocument&, std::string&)
{
    return true;
}

} // namespace

TEST_F(PrinterFront, TwoDrawnPagesPrintWhereTheCallsPutThemAsTheDdiHostPrintsThem)
{
    DcDrawn drawn;
    ASSERT_TRUE(DJ_DrawContextDocument(devmode_, drawn, log)) << log;
    const POINT offset = drawn.offset;
    EXPECT_NEAR(offset.x, 94.5, 1.0) << "the surface starts at the 4 mm margin at 600 dpi";
    EXPECT_NEAR(offset.y, 94.5, 1.0);
    const std::vector<DecodedPage> pages = PC_DecodePages(jobBytes(drawn.job));
    // ENDDOC's extra page of the stand-in reaches the driver too: it prints blank.
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[2].black, 0);

    // Page 1: the text's ink fills its cell's box and the quadrilateral's edges have ink all along;
    // nothing lies anywhere else.
    const DecodedPage& first = pages[0];
    const RECT& box = drawn.textBox;
    long inText = 0, stray = 0;
    LONG textLeft = box.right, textRight = box.left;
    for (long y = first.top; y <= first.bottom; ++y)
        for (long x = first.left; x <= first.right; ++x) {
            if (!first.at(x, y))
                continue;
            const double sx = x - offset.x, sy = y - offset.y;
            if (sx >= box.left - kNear && sx < box.right + kNear && sy >= box.top - kNear && sy < box.bottom + kNear) {
                ++inText;
                textLeft = std::min(textLeft, LONG(sx));
                textRight = std::max(textRight, LONG(sx));
                continue;
            }
            double nearest = 1e9;
            for (int i = 0; i < 4; ++i)
                nearest = std::min(nearest, distanceToSegment(sx, sy, kQuad[i], kQuad[(i + 1) % 4]));
            stray += nearest > kNear ? 1 : 0;
        }
    EXPECT_GT(inText, 5000) << "the text is printed";
    EXPECT_LE(textLeft - box.left, 20) << "the first glyph starts at the cell's left";
    EXPECT_LE(box.right - textRight, 20) << "the last glyph ends at the run's advance";
    EXPECT_EQ(missingAlongEdges(first, offset, kQuad, 4), 0);
    EXPECT_EQ(stray, 0) << "ink only on the text and the polygon";
    // The cosmetic pen draws one pixel: across the top edge's middle, at most kNear + 1 rows.
    long rows = 0;
    const LONG midX = (kQuad[0].x + kQuad[1].x) / 2, midY = (kQuad[0].y + kQuad[1].y) / 2;
    for (LONG dy = -10; dy <= 10; ++dy)
        rows += first.at(midX + offset.x, midY + dy + offset.y) ? 1 : 0;
    EXPECT_GE(rows, 1);
    EXPECT_LE(rows, 2);

    // Page 2: the ellipse's ink spans its box, the triangle's edges are 15 pixels wide.
    const DecodedPage& second = pages[1];
    const double cx = (kEllipse.left + kEllipse.right - 1) / 2.0, cy = (kEllipse.top + kEllipse.bottom - 1) / 2.0;
    const double rx = (kEllipse.right - kEllipse.left - 1) / 2.0, ry = (kEllipse.bottom - kEllipse.top - 1) / 2.0;
    long offCurve = 0;
    for (int a = 0; a < 360; a += 5)
        offCurve += inkNear(second, offset, cx + rx * std::cos(a * M_PI / 180), cy + ry * std::sin(a * M_PI / 180))
                        ? 0
                        : 1;
    EXPECT_EQ(offCurve, 0) << "ink all along the ellipse";
    LONG left = 1 << 30, right = -1;
    for (long y = second.top; y < kTriangle[0].y - DC_WIDE_PEN + offset.y; ++y)
        for (long x = second.left; x <= second.right; ++x)
            if (second.at(x, y)) {
                left = std::min(left, LONG(x - offset.x));
                right = std::max(right, LONG(x - offset.x));
            }
    EXPECT_NEAR(left, kEllipse.left, kNear) << "the ellipse spans its box";
    EXPECT_NEAR(right, kEllipse.right - 1, kNear);
    EXPECT_NEAR(second.top - offset.y, kEllipse.top, kNear);
    EXPECT_EQ(missingAlongEdges(second, offset, kTriangle, 3), 0);
    long thick = 0;
    for (LONG dy = -30; dy <= 30; ++dy)
        thick += second.at((kTriangle[0].x + kTriangle[1].x) / 2 + offset.x, kTriangle[0].y + dy + offset.y) ? 1 : 0;
    EXPECT_NEAR(thick, DC_WIDE_PEN, kNear) << "a geometric pen's width";
    EXPECT_NEAR(second.bottom - offset.y, kTriangle[2].y + DC_WIDE_PEN / 2.0, 8.0) << "the apex under a round join";

    // The same second page through the DDI calls by hand prints the same pixels.
    const DjResult byHand = DJ_PrintDrawnPages(folder, {blankPage, drawSecondPageByHand});
    ASSERT_TRUE(byHand.ok) << byHand.log;
    const std::vector<DecodedPage> hostPages = PC_DecodePages(byHand.job);
    ASSERT_EQ(hostPages.size(), 2u);
    const PageDifference d = PC_Compare(hostPages[1], second, 0, 0, 1);
    EXPECT_EQ(d.differing, 0) << d.where;
}

TEST_F(PrinterFront, EachContextCallReachesItsDriverEntriesBetweenItsEvents)
{
    struct Row {
        const char* call;
        std::vector<int> events;
        std::vector<std::string> entries;
    };
    ContextCalls calls;
    calls.devmode = devmode_;
    calls.draw = [](HDC dc) { return Rectangle(dc, 10, 10, 100, 100); };
    const std::string devmodeSize = std::to_string(devmode_.size());
    // StartDocW's STARTDOC reads the DEVMODE back through an escape of the wrong size before the
    // driver starts the document; ENDDOC's extra page reaches the driver without events; the
    // stand-in's ENDPAGE overlay and Rectangle stay with the recorder.
    const Row rows[] = {
        {"CreateDCW", {1, 2}, {"DrvEnablePDEV " + devmodeSize, "DrvCompletePDEV", "DrvEnableSurface"}},
        {"StartDocW", {5, 13}, {"DrvEscape 0x5002 = -1", "DrvStartDoc *"}},
        {"StartPage", {6}, {"DrvStartPage"}},
        {"Rectangle", {}, {}},
        {"EndPage", {7}, {"DrvSendPage"}},
        {"StartPage", {6}, {"DrvStartPage"}},
        {"EndDoc", {7, 8}, {"DrvSendPage", "DrvStartPage", "DrvSendPage", "DrvEndDoc"}},
        {"DeleteDC", {10}, {"DrvDisableSurface", "DrvDisablePDEV"}},
    };
    size_t seen = 0;
    for (const Row& row : rows) {
        setup_.calls.clear();
        EXPECT_GT(calls.run(row.call), 0) << row.call;
        const std::vector<int> all = events();
        EXPECT_EQ(std::vector<int>(all.begin() + long(seen), all.end()), row.events) << row.call;
        seen = all.size();
        std::vector<std::string> expected = row.entries;
        for (std::string& e : expected)
            if (e == "DrvStartDoc *")
                e = "DrvStartDoc " + std::to_string(calls.job);
        EXPECT_EQ(setup_.calls, expected) << row.call;
    }
    ASSERT_GT(calls.job, 0);
    int checks[4];
    docs_.events(checks);
    EXPECT_EQ(checks[2], 0) << "the extra page raised no events";
    const std::vector<PltJob> jobs = PLT_Jobs(DJ_PrinterName());
    ASSERT_FALSE(jobs.empty());
    EXPECT_EQ(jobs.back().id, DWORD(calls.job));
    EXPECT_EQ(jobs.back().status, PLT_JOB_PRINTED);
    EXPECT_EQ(jobs.back().pages, 3u);
    EXPECT_EQ(PC_DecodePages(jobs.back().bytes).size(), 3u) << "the job holds the driver's pages";
}

TEST_F(PrinterFront, PensChooseTheLineAndEscapesAnswerFromTheDriver)
{
    HDC dc = open();
    ASSERT_NE(dc, nullptr);
    std::u16string name = u"pens";
    DOCINFOW info{sizeof(DOCINFOW), reinterpret_cast<LPCWSTR>(name.c_str()), nullptr, nullptr, 0};
    const int job = StartDocW(dc, &info);
    ASSERT_GT(job, 0);
    ASSERT_EQ(StartPage(dc), 1);
    SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
    const POINT square[4] = {{100, 100}, {300, 100}, {300, 300}, {100, 300}};
    struct Pen {
        int style, width;
        COLORREF colour;
        const char* polygon; // the logged call, or none
    };
    const Pen pens[] = {
        {PS_SOLID, 0, RGB(255, 0, 0), "DrvStrokePath cosmetic 1 0xFF0000"},
        {PS_SOLID, 1, RGB(0, 0, 255), "DrvStrokePath cosmetic 1 0x0000FF"},
        {PS_SOLID, 2, RGB(0, 128, 0), "DrvStrokePath geometric 2 0x008000"},
        {PS_SOLID, 40, RGB(0, 0, 0), "DrvStrokePath geometric 40 0x000000"},
        {PS_NULL, 5, RGB(0, 0, 0), nullptr},
    };
    for (const Pen& p : pens) {
        HPEN pen = CreatePen(p.style, p.width, p.colour);
        HGDIOBJ old = SelectObject(dc, pen);
        setup_.calls.clear();
        EXPECT_TRUE(Polygon(dc, square, 4));
        EXPECT_TRUE(Ellipse(dc, 400, 400, 600, 500));
        SelectObject(dc, old);
        EXPECT_EQ(DeleteObject(pen), TRUE);
        const std::vector<std::string> expected =
            p.polygon != nullptr ? std::vector<std::string>{p.polygon, std::string(p.polygon) + " ellipse"}
                                 : std::vector<std::string>{};
        EXPECT_EQ(setup_.calls, expected) << p.width;
    }

    // The job's id and the fax mark come back from the driver's DrvEscape; a code the context does
    // not pass on never reaches it.
    setup_.calls.clear();
    DWORD id = 0;
    EXPECT_GT(ExtEscape(dc, 0x5043, 0, nullptr, sizeof id, reinterpret_cast<LPSTR>(&id)), 0);
    EXPECT_EQ(id, DWORD(job));
    DWORD fax = 7;
    EXPECT_GT(ExtEscape(dc, 0x5009, 0, nullptr, sizeof fax, reinterpret_cast<LPSTR>(&fax)), 0);
    EXPECT_EQ(fax, 0u);
    EXPECT_EQ(ExtEscape(dc, 0x6000, 0, nullptr, 0, nullptr), 0);
    EXPECT_EQ(setup_.calls, (std::vector<std::string>{"DrvEscape 0x5043 = 1", "DrvEscape 0x5009 = 1"}));
    EXPECT_EQ(EndDoc(dc), 1);
    EXPECT_EQ(DeleteDC(dc), TRUE);
}

TEST_F(PrinterFront, ADriverThatCannotBeEnabledRefusesTheContext)
{
    setup_.library = folder + "missing.so";
    EXPECT_EQ(open(), nullptr);
    EXPECT_EQ(events(), (std::vector<int>{1, 10})) << "the node CREATEDCPRE made is freed";
}

TEST_F(PrinterFront, TextTurnedByItsEscapementPrintsAlongTheTurnedRun)
{
    HDC dc = open();
    ASSERT_NE(dc, nullptr);
    const POINT offset{GetDeviceCaps(dc, PHYSICALOFFSETX), GetDeviceCaps(dc, PHYSICALOFFSETY)};
    std::u16string name = u"turned";
    DOCINFOW info{sizeof(DOCINFOW), reinterpret_cast<LPCWSTR>(name.c_str()), nullptr, nullptr, 0};
    const int job = StartDocW(dc, &info);
    ASSERT_GT(job, 0);
    LOGFONTW request{};
    request.lfHeight = -200;
    request.lfEscapement = request.lfOrientation = 900;
    const std::u16string face = u"DejaVu Sans";
    face.copy(reinterpret_cast<char16_t*>(request.lfFaceName), face.size());
    HFONT font = CreateFontIndirectW(&request);
    HGDIOBJ old = SelectObject(dc, font);
    const std::u16string text = u"Upward";
    SIZE extent{};
    ASSERT_TRUE(GetTextExtentPoint32W(dc, reinterpret_cast<LPCWSTR>(text.c_str()), int(text.size()), &extent));
    const POINT at{1500, 3000};
    ASSERT_EQ(StartPage(dc), 1);
    EXPECT_TRUE(TextOutW(dc, at.x, at.y, reinterpret_cast<LPCWSTR>(text.c_str()), int(text.size())));
    ASSERT_EQ(EndPage(dc), 1);
    ASSERT_EQ(EndDoc(dc), 1);
    SelectObject(dc, old);
    EXPECT_EQ(DeleteDC(dc), TRUE);
    EXPECT_EQ(DeleteObject(font), TRUE);

    // A quarter turn: the run goes up from the reference point, the cell lies to its right.
    const std::vector<DecodedPage> pages = PC_DecodePages(jobBytes(job));
    ASSERT_EQ(pages.size(), 2u) << "the page and ENDDOC's extra one";
    const DecodedPage& page = pages[0];
    ASSERT_GT(page.black, 3000) << "the text is printed";
    EXPECT_GE(page.left - offset.x, at.x - kNear);
    EXPECT_LE(page.right - offset.x, at.x + extent.cy + kNear);
    EXPECT_GE(page.top - offset.y, at.y - extent.cx - kNear);
    EXPECT_LE(page.bottom - offset.y, at.y + kNear);
    EXPECT_GT(page.bottom - page.top, extent.cx * 8 / 10) << "the glyphs run along the turned baseline";
    EXPECT_LT(page.right - page.left, extent.cy) << "one line across";
}
