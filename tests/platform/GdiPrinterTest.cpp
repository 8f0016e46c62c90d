// Printer contexts: the document events in their order through a stand-in user-interface
// library, the job in the spooler's store, escapes through the PNG responder and pages drawn
// into PNG files that ImageMagick reads back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "GdiDraw.h"
#include "GdiPrinter.h"
#include "Loader.h"
#include "Path.h"
#include "Spooler.h"
#include "SpoolerJobs.h"
#include "support/DocEventsLibrary.h"
#include "support/MagickReferee.h"
#include "support/ScratchDir.h"

namespace {

// The devmode and document-event tests all register and open this one name, so a job is looked up
// by its position at the end of this printer's list.
constexpr char16_t kPrinter[] = u"GDI Test Printer";

// SetUp registers the printer with a settings library and connects the PNG responder. Each test
// then opens a context, drives it and reads the events, the job list or the responder afterwards.
// The responder is a member handed over by address, so TearDown has to detach it before the
// fixture is destroyed.
class GdiPrinter : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(docs_.ok());
        PltPrinter p;
        p.name = kPrinter;
        p.driverName = u"Zeph";
        p.configFile = PLT_HostPathToWindows(ZEPHDOCEVENTS_PATH);
        // The device settings travel as a plain byte buffer, so it is sized before the cast and
        // dmSize is written through the cast pointer.
        p.devmode.resize(sizeof(DEVMODEW));
        reinterpret_cast<DEVMODEW*>(p.devmode.data())->dmSize = sizeof(DEVMODEW);
        PLT_AddPrinter(p);
        responder_.folder = dir_.path("");
        responder_.dpi = 50;
        GDI_UsePngResponder(&responder_);
        // The tests compare with this count instead of expecting an empty store, so jobs left by
        // an earlier test do not disturb them.
        jobsBefore_ = PLT_Jobs(kPrinter).size();
    }
    void TearDown() override
    {
        GDI_UsePngResponder(nullptr);
        // A test must delete each context it opens, because a leaked one is reported here.
        EXPECT_EQ(GDI_OpenContexts(), 0);
    }
    std::vector<int> events(int checks[4]) { return docs_.events(checks); }
    HDC open() { return CreateDCW(u"Zeph", kPrinter, nullptr, nullptr); }

    DocEventsLibrary docs_;
    ScratchDir dir_;
    GdiPngResponder responder_;
    size_t jobsBefore_ = 0;
};

} // namespace

TEST_F(GdiPrinter, AJobRaisesItsEventsInOrderAndEachPageBecomesAPng)
{
    HDC dc = open();
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 50);
    // 100 mm is 100 / 25.4 * 50 = 196.85 pixels, which rounds to 197. Changing the responder's dpi
    // in SetUp changes this number and the image size checked further down.
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 197) << "the DEVMODE handed out at CREATEDCPRE: 100 mm at 50 dpi";
    const DOCINFOW info{sizeof(DOCINFOW), u"Quarterly report", nullptr, nullptr, 0};
    const int job = StartDocW(dc, &info);
    ASSERT_GT(job, 0);
    for (int page = 0; page < 2; ++page) {
        ASSERT_EQ(StartPage(dc), 1);
        // FillRect leaves out the right and bottom edges, so this covers columns 100-119 and rows
        // 200-209. The pixel read back at (110, 205) lies well inside.
        const RECT corner{100, 200, 120, 210};
        FillRect(dc, &corner, GetStockObject(GRAY_BRUSH));
        ASSERT_EQ(EndPage(dc), 1);
    }
    ASSERT_EQ(EndDoc(dc), 1);
    ASSERT_EQ(DeleteDC(dc), TRUE);
    int checks[4] = {};
    // Two trips through the loop give two STARTPAGE and ENDPAGE pairs. The extra page made while
    // the document ends shows up in the page counts below but must not add a third pair here.
    EXPECT_EQ(events(checks), (std::vector<int>{DOCUMENTEVENT_CREATEDCPRE, DOCUMENTEVENT_CREATEDCPOST,
                                                DOCUMENTEVENT_STARTDOC, DOCUMENTEVENT_STARTDOCPOST,
                                                DOCUMENTEVENT_STARTPAGE, DOCUMENTEVENT_ENDPAGE, DOCUMENTEVENT_STARTPAGE,
                                                DOCUMENTEVENT_ENDPAGE, DOCUMENTEVENT_ENDDOC, DOCUMENTEVENT_DELETEDC}));
    EXPECT_EQ(checks[0], 1) << "CREATEDCPOST got back the DEVMODE handed out";
    EXPECT_EQ(checks[1], 1) << "that DEVMODE reached the responder's escape";
    EXPECT_EQ(checks[2], 0) << "ENDDOC's extra page raised no event";
    EXPECT_EQ(checks[3], 16) << "STARTDOC got the DOCINFOW";
    // The job in the store: the document, three pages (the extra one too), printed.
    const std::vector<PltJob> jobs = PLT_Jobs(kPrinter);
    ASSERT_EQ(jobs.size(), jobsBefore_ + 1);
    EXPECT_EQ(int(jobs.back().id), job);
    EXPECT_EQ(jobs.back().document, u"Quarterly report");
    EXPECT_EQ(jobs.back().status, PLT_JOB_PRINTED);
    EXPECT_EQ(jobs.back().pages, 3u);
    EXPECT_EQ(responder_.pagesWritten, 3);
    // Page 1 as ImageMagick reads it: the overlay ENDPAGE drew and the page's own grey.
    const std::string ppm = dir_.path("page1.ppm");
    // Depth 8 makes each colour sample one byte, which the reader below relies on when it sizes
    // its buffer.
    ASSERT_EQ(std::system((MagickConvertTool() + " " + dir_.path("page-1.png") + " -depth 8 " + ppm).c_str()), 0);
    std::ifstream f(ppm, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, maxValue = 0;
    f >> magic >> w >> h >> maxValue;
    // One whitespace byte separates the PPM header from the binary samples. Without this read each
    // sample would be shifted by one byte.
    f.get();
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    f.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
    ASSERT_EQ(w, 197);
    ASSERT_EQ(h, 295);
    // Reads the red sample alone, which is enough for black, grey and white. For (110, 205) the
    // index is (205 * 197 + 110) * 3 = 121485.
    const auto at = [&](int x, int y) { return rgb[(size_t(y) * w + x) * 3]; };
    EXPECT_EQ(at(10, 10), 0) << "the overlay's box";
    // This pixel and the next one diagonally pin the lower right corner of the box: (39, 29) is
    // still black and (40, 30) is already paper.
    EXPECT_EQ(at(39, 29), 0);
    EXPECT_EQ(at(40, 30), 255);
    EXPECT_EQ(at(110, 205), 128) << "the page's own drawing";
    EXPECT_EQ(at(5, 5), 255);
}

TEST_F(GdiPrinter, RefusalsCancelTheJobAndAFailedCreateLeavesNoContext)
{
    // -1 at STARTDOC: no job at all.
    docs_.answer(DOCUMENTEVENT_STARTDOC, -1);
    // The refusal is set before the context is opened, yet creation succeeds, since the answer
    // belongs to the STARTDOC event alone.
    HDC dc = open();
    ASSERT_NE(dc, nullptr);
    const DOCINFOW info{sizeof(DOCINFOW), u"refused", nullptr, nullptr, 0};
    EXPECT_EQ(StartDocW(dc, &info), SP_ERROR);
    EXPECT_EQ(PLT_Jobs(kPrinter).size(), jobsBefore_);
    EXPECT_EQ(StartPage(dc), SP_ERROR) << "no document";
    ASSERT_EQ(DeleteDC(dc), TRUE);
    int checks[4] = {};
    // The numbers are the event codes: 1 CREATEDCPRE, 2 CREATEDCPOST, 5 STARTDOC, 10 DELETEDC. The
    // refused StartPage raises nothing, and the context still announces its deletion.
    EXPECT_EQ(events(checks), (std::vector<int>{1, 2, 5, 10}));
    // -1 at STARTDOCPOST: the job made is cancelled.
    docs_.reset();
    // The reset before this line drops the recorded events and the earlier refusal; otherwise
    // STARTDOC would fail again and 13, STARTDOCPOST, would not be reached.
    docs_.answer(DOCUMENTEVENT_STARTDOCPOST, -1);
    dc = open();
    EXPECT_EQ(StartDocW(dc, &info), SP_ERROR);
    // The cancelled job stays in the store, so the count has grown by one even though StartDocW
    // reported an error.
    ASSERT_EQ(PLT_Jobs(kPrinter).size(), jobsBefore_ + 1);
    EXPECT_EQ(PLT_Jobs(kPrinter).back().status, PLT_JOB_CANCELLED);
    ASSERT_EQ(DeleteDC(dc), TRUE);
    EXPECT_EQ(events(checks), (std::vector<int>{1, 2, 5, 13, 10}));
    // -1 at CREATEDCPRE: no context and no DELETEDC.
    docs_.reset();
    docs_.answer(DOCUMENTEVENT_CREATEDCPRE, -1);
    EXPECT_EQ(open(), nullptr);
    EXPECT_EQ(events(checks), (std::vector<int>{1}));
    EXPECT_EQ(CreateDCW(u"Zeph", u"No Such Printer", nullptr, nullptr), nullptr);
}

TEST_F(GdiPrinter, APrinterWithoutADevmodeAnswersTheDevmodeEscapeWithNoBytes)
{
    PltPrinter bare;
    bare.name = u"GDI Printer Without Devmode";
    bare.driverName = u"Zeph";
    PLT_AddPrinter(bare);
    HDC dc = CreateDCW(u"Zeph", bare.name.c_str(), nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    // The buffer is filled first so that a reply without bytes can be told from one that writes
    // zeros: the first four characters must survive the call.
    char out[8] = {'k', 'e', 'p', 't'};
    EXPECT_EQ(ExtEscape(dc, 0x5002, 0, nullptr, sizeof out, out), 1);
    EXPECT_EQ(std::string(out, 4), "kept");
    EXPECT_TRUE(responder_.lastDevmode.empty());
    ASSERT_EQ(DeleteDC(dc), TRUE);
}

TEST_F(GdiPrinter, EscapesAreAnsweredByTheResponderAndQueriedBySupport)
{
    // The entry gives the escape code, the value ExtEscape returns and the bytes copied out. That
    // is why the call below answers 7 while out[3] becomes 4.
    responder_.answers.push_back({0x5001, 7, {1, 2, 3, 4}});
    HDC dc = open();
    ASSERT_NE(dc, nullptr);
    ASSERT_TRUE(GDI_StartRecording(dc));
    struct Row {
        DWORD code;
        int supported;
    };
    // QUERYESCSUPPORT takes the code in question as a four-byte input, so each row passes the
    // address of its DWORD.
    const Row rows[] = {{QUERYESCSUPPORT, 1}, {0x5000, 0}, {0x5001, 1}, {0x5031, 1}, {0x5032, 0},
                        {0x5043, 1},          {0x5044, 1}, {0x5045, 0}, {0x5100, 1}, {0x5101, 0}};
    for (const Row& row : rows)
        EXPECT_EQ(ExtEscape(dc, QUERYESCSUPPORT, 4, reinterpret_cast<LPCSTR>(&row.code), 0, nullptr), row.supported)
            << std::hex << row.code;
    char out[8] = {};
    EXPECT_EQ(ExtEscape(dc, 0x5001, 0, nullptr, 8, out), 7);
    EXPECT_EQ(out[3], 4);
    EXPECT_EQ(ExtEscape(dc, 0x5032, 0, nullptr, 8, out), 0) << "not passed on";
    // The unsupported 0x5032 was sent after 0x5001, so finding 0x5001 still last proves that the
    // responder never saw the other.
    EXPECT_EQ(responder_.escapes.back(), 0x5001);
    // ResetDCW raises its two events outside a document.
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    EXPECT_EQ(ResetDCW(dc, &mode), dc);
    const std::string recorded = GDI_Recorded(dc);
    EXPECT_NE(recorded.find("ExtEscape 0x5001 0 8\n"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("ResetDCW"), std::string::npos);
    ASSERT_EQ(DeleteDC(dc), TRUE);
    int checks[4] = {};
    // Codes 3 and 4 are the pair that ResetDCW raises. No 5 appears, since this context starts no
    // document.
    EXPECT_EQ(events(checks), (std::vector<int>{1, 2, 3, 4, 10}));
}
