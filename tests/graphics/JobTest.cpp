// The document and page state machine as the engine drives it (DDI sequences on a PDEV of the
// test model through the graphics-state filter, the drawing bodies' recording double in place),
// the job settings and layout readers, the page blocks of a page start and the slot placement
// worked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <algorithm>
#include <string>
#include <vector>

#include "xlt_Services.h"
#include "DdiEngine.h"
#include "DdiHarness.h"
#include "DdiJob.h"
#include "Loader.h"
#include "Memory.h"
#include "SpoolerJobs.h"
#include "StreamInspector.h"
#include "System.h"
#include "PdevModel.h"
#include "chn_Channel.h"
#include "ddd_Query.h"
#include "ddm_Value.h"
#include "imp_Geometry.h"
#include "support/A4Layout.h"
#include "pdev_Entry.h"
#include "pdev_Job.h"
#include "pdev_JobSettings.h"
#include "pdev_Paper.h"
#include "pdev_Pdev.h"
#include "RecorderFixture.h"
#include "pdev_Replay.h"
#include "gsf_Filter.h"
#include "chn_PageStore.h"
#include "RecordingDecomposer.h"
#include "ZephrenFolder.h"
#include "support/QmvInstall.h"
#include "support/ScratchDir.h"
#include "pagemodel/PlannedJob.h"
#include "HB_Blocks.h"

namespace {

constexpr ROP4 kPatCopy = 0xF0F0;
constexpr float kDots = 600.0f / 254.0f; // pixels per tenth of a millimetre at 600 dpi

HDEV someDevice()
{
    static int device;
    return &device;
}

// The decomposer traffic of a job in short, as the recording decomposer saw it: the bridge's
// start and stop (HB_Initialize, HB_Finalize), the job and page frame and the drawing.
std::vector<std::string> frame()
{
    static const std::map<std::string, std::string> kShort = {
        {"HB_Initialize", "Start"}, {"HB_SendJobHeader", "Header"}, {"HB_SendJobTrailer", "Trailer"},
        {"HB_StartPage", "StartPage"}, {"HB_SetAxis", "SetAxis"}, {"HB_DrawRectangle", "Draw"},
        {"HB_ShowPage", "Show"}, {"HB_EndPage", "EndPage"}, {"HB_EndJob", "EndJob"}, {"HB_Finalize", "Stop"}};
    std::vector<std::string> out;
    for (const std::string& line : Recorder::get().lines()) {
        const size_t space = line.find(' ');
        const std::string name = line.substr(0, space);
        const std::string arguments = space == std::string::npos ? "" : line.substr(space + 1);
        if (name == "HB_StartJob")
            out.push_back("StartJob(" + arguments + ")");
        else if (name == "HB_SetRasterSmoothingMode")
            out.push_back("Smoothing(" + arguments + ")");
        else if (const auto found = kShort.find(name); found != kShort.end())
            out.push_back(found->second);
    }
    return out;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Job mode 2 from the job byte 2 x 64 + 1 x 16 + 0, no smoothing.
const std::vector<std::string> kJobStart = {"Start", "StartJob(2)", "Smoothing(0 0)", "Header"};
const std::vector<std::string> kDrawnPage = {"StartPage", "SetAxis", "Draw", "Show", "EndPage"};
// An undrawn page, and a blank side the job adds (a cover, an inserted sheet, a blank back): both
// shown, so that the stream carries the sheet.
const std::vector<std::string> kBlankPage = {"StartPage", "SetAxis", "Show", "EndPage"};
const std::vector<std::string> kJobEnd = {"Trailer", "EndJob", "Stop"};

// The settings the job reads that the model leaves at 0: black, one page per sheet, one-sided.
void completeSettings(DcDevmode& dc)
{
    ASSERT_EQ(ddm_SetItemNumber(270, dc.bytes.data(), nullptr, 1), 0);
    ASSERT_EQ(ddm_SetItemNumber(295, dc.bytes.data(), nullptr, 1), 0);
    ASSERT_EQ(ddm_SetItemNumber(kIdDuplex, dc.bytes.data(), nullptr, 1), 0);
}

// A printer of a test model with its DC DEVMODE completed.
struct JobPrinter {
    explicit JobPrinter(const std::u16string& name, const std::string& model = "pdev")
        : printer(name, model), dc(printer.handle)
    {
        if (dc.ok)
            completeSettings(dc);
    }
    PdevPrinter printer;
    DcDevmode dc;
};

// A PDEV with its surface as the engine makes them, ended at the scope's end.
class Document {
public:
    Document(HANDLE printer, DcDevmode& dc)
    {
        pdev = static_cast<PdevState*>(pdev_EnablePdev(dc.devmode(), nullptr, 0, nullptr, sizeof caps, caps,
                                                       sizeof info, &info, someDevice(), nullptr, printer));
        if (pdev != nullptr && pdev_EnableSurface(pdev) != nullptr)
            surface = DDI_MakeSurface(pdev, 4000, 6000);
    }
    ~Document()
    {
        if (pdev != nullptr) {
            if (disableSurface)
                pdev_DisableSurface(pdev);
            pdev_DisablePdev(pdev);
        }
    }
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // One DDI call by its letter: D StartDoc, P StartPage, B a black PATCOPY blit, S SendPage,
    // E EndDoc, A EndDoc with ED_ABORTDOC. '1' or '0' for the BOOL it answered.
    char step(char c)
    {
        RECTL rect = {100, 200, 300, 400};
        BRUSHOBJ brush{0, nullptr, 0};
        POINTL origin{0, 0};
        std::u16string name = u"Job";
        BOOL r = FALSE;
        switch (c) {
        case 'D': r = pdev_StartDoc(&surface, name.data(), 7); break;
        case 'P': r = pdev_StartPage(&surface); break;
        case 'B':
            r = xlt_BitBlt(&surface, nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, &brush, &origin,
                           kPatCopy);
            break;
        case 'M': {
            // A mark that tells the page: its left edge is 1000 + 10 x the page's number.
            ++marks;
            RECTL mark = {1000 + 10 * marks, 200, 1005 + 10 * marks, 400};
            r = xlt_BitBlt(&surface, nullptr, nullptr, nullptr, nullptr, &mark, nullptr, nullptr, &brush, &origin,
                           kPatCopy);
            break;
        }
        case 'S': r = pdev_SendPage(&surface); break;
        case 'E': r = pdev_EndDoc(&surface, 0); break;
        case 'A': r = pdev_EndDoc(&surface, kEndDocAbort); break;
        default: break;
        }
        return r ? '1' : '0';
    }
    std::string run(const std::string& steps)
    {
        std::string results;
        for (char c : steps)
            results += step(c);
        return results;
    }

    PdevState* pdev = nullptr;
    bool disableSurface = true; // false: the engine ends the PDEV without DisableSurface
    int marks = 0;
    SURFOBJ surface{};
    ULONG caps[kGdiInfoMaxBytes / sizeof(ULONG) + 4];
    DEVINFO info{};
};

class JobTest : public RecorderTest {};

// The PDEV's channel open on its printer with the decomposer started, for a scope.
class DecomposerOpen {
public:
    explicit DecomposerOpen(PdevState* p) : pdev(p)
    {
        ok = pdev_CreateChannel(pdev) == 0 && chn_OpenOnPrinter(pdev->channel, pdev->printer) == 0 && hbb_Start(pdev) == 0;
    }
    ~DecomposerOpen()
    {
        if (pdev->channel == nullptr)
            return;
        hbb_Stop(pdev->channel);
        chn_Close(pdev->channel, 0);
        pdev_DestroyChannel(pdev);
    }
    DecomposerOpen(const DecomposerOpen&) = delete;
    DecomposerOpen& operator=(const DecomposerOpen&) = delete;
    PdevState* pdev;
    bool ok = false;
};

// A model with covers and inserted sheets whose sources say how they feed: tray 1 feeds A4 turned and Letter as it comes and
// prints both sides, tray 2 prints one side only and says nothing of its feed, the manual feed
// (4) names no paper; media type 3 prints one side, 4 both; the tray unit of DDM 388 value 2
// prints one side.
bool feedModel()
{
    static const bool ready = [] {
        if (!pdevModels())
            return false;
        PdevModelOptions feed;
        feed.capabilityWords[0] = 1u << 6; // bit 38: covers and inserted sheets
        feed.moreRecords = "  record 5 1 { name \"Tray 1\" size 1700 value 0 ddmids [] ids [9 1] byte 5 second \"21\" }\n"
                           "  record 5 2 { name \"Tray 2\" size 1700 value 0 ddmids [] ids [9] byte 0 }\n"
                           "  record 5 4 { name \"Manual\" size 1700 value 0 ddmids [] ids [] byte 3 }\n"
                           "  record 6 3 { name \"Film\" size 1700 value 0 ddmids [] ids [] byte 0 }\n"
                           "  record 6 4 { name \"Plain\" size 1700 value 0 ddmids [] ids [] byte 1 }\n"
                           "  record 19 2 { name \"Single unit\" byte 0 }\n"
                           "  record 19 5 { name \"Double unit\" byte 1 }\n";
        std::string message;
        const bool ok = DddModels::get().compile(pdevModelText("pdevfeed", feed), &message);
        if (!ok)
            ADD_FAILURE() << message;
        return ok;
    }();
    return ready;
}

}

TEST_F(JobTest, DdiSequencesDriveTheJobAndPageStates)
{
    struct Row {
        const char* what;
        const char* steps;
        bool skipBlankPages;
        const char* failing; // an HB_* call of the decomposer that fails
        const char* results;
        std::vector<std::string> frame;
    };
    const std::vector<Row> rows = {
        {"three drawn pages", "DPBSPBSPBSE", false, "", "11111111111",
         kJobStart + kDrawnPage + kDrawnPage + kDrawnPage + kJobEnd},
        {"StartPage twice changes nothing", "DPPBSE", false, "", "111111", kJobStart + kDrawnPage + kJobEnd},
        {"an undrawn page prints blank", "DPSE", false, "", "1111", kJobStart + kBlankPage + kJobEnd},
        {"skip blank pages: no job data, no header", "DPSE", true, "", "1111", {"Start", "Stop"}},
        {"EndDoc without a page stops the session", "DE", false, "", "11", {"Start", "Stop"}},
        {"abort after drawing: no trailer, session stopped", "DPBA", false, "", "1111",
         kJobStart + std::vector<std::string>{"StartPage", "SetAxis", "Draw", "Stop"}},
        // The page end fails: the job aborts, the next drawing answers -1, StartPage still TRUE.
        {"a failed page end aborts the job", "DPBSPBSE", false, "HB_EndPage", "11101001",
         kJobStart + kDrawnPage + std::vector<std::string>{"Stop"}},
        // The first drawing fails to start its page: the document cannot go on.
        {"a failed page start refuses later pages", "DPBSPE", false, "HB_StartPage", "110001",
         kJobStart + std::vector<std::string>{"StartPage", "Stop"}},
        // HB_Initialize gives no handle: there is nothing to finalise.
        {"a failed StartDoc refuses every page", "DPBSE", false, "HB_Initialize", "00001", {"Start"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        JobPrinter p(u"Job printer");
        ASSERT_TRUE(p.dc.ok);
        Document doc(p.printer.handle, p.dc);
        ASSERT_NE(doc.pdev, nullptr);
        if (row.skipBlankPages) {
            ASSERT_EQ(ddm_SetItemNumber(1334, doc.pdev->devmode, doc.pdev->printerData, 1), 0);
        }
        Recorder::get().clear();
        Recorder::get().reset();
        if (*row.failing != 0)
            Recorder::get().answer(row.failing, -1);
        const long libraries = PLT_LiveLibraries();
        EXPECT_EQ(doc.run(row.steps), row.results);
        EXPECT_EQ(frame(), row.frame);
        EXPECT_EQ(PLT_LiveLibraries(), libraries) << "the decomposer is let go at EndDoc";
        EXPECT_EQ(doc.pdev->channel, nullptr);
        EXPECT_EQ(doc.pdev->ddiFlags & (kDdiDocumentOpen | kDdiPageStarted), 0u);
        EXPECT_EQ(doc.pdev->jobState.jobFlags, 0u);
    }
}

TEST_F(JobTest, CallsOutOfOrderOverwriteNothingLive)
{
    struct Row {
        const char* what;
        const char* steps;
        const char* results;
        bool surfaceTwice;
        bool disableSurface;
    };
    const Row rows[] = {
        {"a StartDoc inside an open document is refused", "DDA", "101", false, true},
        {"and so after a drawn page", "DPBDSE", "111011", false, true},
        {"the engine's own order", "DPBSE", "11111", false, true},
        {"a second EnableSurface is refused", "DPBSE", "11111", true, true},
        {"DisablePDEV without DisableSurface ends the surface", "", "", false, false},
        {"and the document left open", "DPB", "111", false, false},
        {"and the document ended", "DPBSE", "11111", true, false},
    };
    JobPrinter p(u"Job out of order");
    ASSERT_TRUE(p.dc.ok);
    { // the first document loads what stays for the process
        Document warm(p.printer.handle, p.dc);
        ASSERT_EQ(warm.run("DPBSE"), "11111");
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const long blocks = PLT_LiveGlobalBlocks();
        const long heaps = PLT_LiveHeaps();
        const long surfaces = DDI_LiveSurfaces();
        {
            Document doc(p.printer.handle, p.dc);
            ASSERT_NE(doc.pdev, nullptr);
            ASSERT_NE(doc.pdev->surface, nullptr);
            if (row.surfaceTwice) {
                const HSURF first = doc.pdev->surface;
                EXPECT_EQ(pdev_EnableSurface(doc.pdev), nullptr);
                EXPECT_EQ(doc.pdev->surface, first);
            }
            doc.disableSurface = row.disableSurface;
            EXPECT_EQ(doc.run(row.steps), row.results);
        }
        EXPECT_EQ(PLT_LiveGlobalBlocks(), blocks);
        EXPECT_EQ(PLT_LiveHeaps(), heaps);
        EXPECT_EQ(DDI_LiveSurfaces(), surfaces);
    }
}

TEST_F(JobTest, AResetPdevCarriesTheDocumentOn)
{
    JobPrinter p(u"Job reset");
    ASSERT_TRUE(p.dc.ok);
    Document first(p.printer.handle, p.dc);
    ASSERT_NE(first.pdev, nullptr);
    EXPECT_EQ(first.run("DPBS"), "1111");
    Document second(p.printer.handle, p.dc);
    ASSERT_NE(second.pdev, nullptr);
    ASSERT_EQ(pdev_ResetPdev(first.pdev, second.pdev), TRUE);
    EXPECT_NE(second.pdev->ddiFlags & kDdiContinuedJob, 0u);
    // The engine calls StartDoc on the new PDEV: the job goes on without a second header.
    EXPECT_EQ(second.run("DPBSE"), "11111");
    EXPECT_EQ(frame(), kJobStart + kDrawnPage + kDrawnPage + kJobEnd);
    EXPECT_EQ(Recorder::get().count("HB_Initialize"), 1u) << "one decomposer session for the job";
}

TEST_F(JobTest, CoversAndInsertedSheetsAddBlankSidesFromTheirSources)
{
    JobPrinter p(u"Job covers", "pdevcover");
    ASSERT_TRUE(p.dc.ok);
    Document doc(p.printer.handle, p.dc);
    ASSERT_NE(doc.pdev, nullptr);
    BYTE* dm = doc.pdev->devmode;
    BYTE* pd = doc.pdev->printerData;
    // A blank front cover (mode 2), a back cover and an inserted sheet before sheet 3 (the cover
    // is sheet 1, page 1 sheet 2).
    for (const auto& [id, value] : std::vector<std::pair<WORD, LONG>>{
             {404, 1}, {1340, 0}, {407, 3}, {405, 1}, {408, 5}, {406, 1}, {409, 6}, {1834, 3}})
        ASSERT_EQ(ddm_SetItemNumber(id, dm, pd, value), 0) << id;
    EXPECT_EQ(doc.run("DPBSPBSE"), "11111111");
    EXPECT_EQ(frame(), kJobStart + kBlankPage + kDrawnPage + kBlankPage + kDrawnPage + kBlankPage + kJobEnd);
}

// On the real decomposer: every way out of a document leaves no session, no block and no library.
TEST_F(JobTest, TheEndDocMendStopsTheDecomposerOnEveryPath)
{
    struct Row {
        const char* what;
        const char* steps;
        const char* results;
        const char* missing; // a library taken out of the driver folder
    };
    const Row rows[] = {
        {"ED_ABORTDOC after drawing", "DPBA", "1111", nullptr},
        {"EndDoc without StartPage", "DE", "11", nullptr},
        {"EndDoc after a failed start (no decomposer)", "DE", "01", DJ_DECOMPOSER_FILE},
        {"EndDoc after HB_Initialize refused (no resource library)", "DE", "01", DJ_RESOURCE_FILE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ScratchDir dir;
        ASSERT_TRUE(dir.ok());
        const std::string folder = dir.prefix();
        std::error_code error;
        std::filesystem::create_symlink(ZEPHDEC_PATH, folder + DJ_DECOMPOSER_FILE, error);
        std::filesystem::create_symlink(ZRES_PATH, folder + DJ_RESOURCE_FILE, error);
        if (row.missing != nullptr)
            std::filesystem::remove(folder + row.missing, error);
        PdevPrinter real(u"Job mend real", "pdev", folder);
        DcDevmode dc(real.handle);
        ASSERT_TRUE(dc.ok);
        completeSettings(dc);
        Document doc(real.handle, dc);
        ASSERT_NE(doc.pdev, nullptr);
        const long libraries = PLT_LiveLibraries();
        const long blocks = PLT_LiveGlobalBlocks();
        std::u16string document = u"Mend";
        DOC_INFO_1W info{document.data(), nullptr, nullptr};
        ASSERT_NE(StartDocPrinterW(real.handle, 1, reinterpret_cast<BYTE*>(&info)), 0u);
        EXPECT_EQ(doc.step(row.steps[0]), row.results[0]);
        ASSERT_NE(doc.pdev->channel, nullptr);
        ASSERT_NE(doc.pdev->channel->session, nullptr) << "the session is there after StartDoc";
        EXPECT_EQ(doc.pdev->channel->session->handle != nullptr, row.missing == nullptr);
        const bool bound = row.missing == nullptr || std::string(row.missing) != DJ_DECOMPOSER_FILE;
        EXPECT_EQ(PLT_LiveLibraries() > libraries, bound) << "the decomposer loaded";
        EXPECT_EQ(doc.run(row.steps + 1), row.results + 1);
        EXPECT_EQ(doc.pdev->channel, nullptr);
        EXPECT_EQ(PLT_LiveLibraries(), libraries) << "the decomposer unloaded";
        EXPECT_EQ(PLT_LiveGlobalBlocks(), blocks) << "every block of the document freed";
        EndDocPrinter(real.handle);
    }
}

TEST_F(JobTest, TheSettingsReadersKeepTheirLists)
{
    JobPrinter p(u"Job settings");
    ASSERT_TRUE(p.dc.ok);
    BYTE* dm = p.dc.bytes.data();
    const ModelBits bits{};
    // The zoom must lie in 25..400 when zoom is on.
    struct Zoom {
        LONG zoom;
        int result;
    };
    for (const Zoom& z : {Zoom{24, -1}, Zoom{401, -1}, Zoom{25, 0}, Zoom{400, 0}}) {
        ASSERT_EQ(ddm_SetItemNumber(1281, dm, nullptr, 1), 0);
        ASSERT_EQ(ddm_SetItemNumber(263, dm, nullptr, z.zoom), 0);
        LayoutRecord layout{};
        JobSettings job{};
        EXPECT_EQ(pdev_ReadLayoutSettings(&layout, &job, dm, nullptr, bits), z.result) << z.zoom;
        if (z.result == 0) {
            EXPECT_EQ(layout.zoom, z.zoom);
        }
    }
    ASSERT_EQ(ddm_SetItemNumber(1281, dm, nullptr, 0), 0);
    // Colour mode 3 is automatic only where colour detection is allowed.
    struct Colour {
        LONG item1289;
        LONG mode;
    };
    for (const Colour& c : {Colour{1, 0}, Colour{0, 2}}) {
        ASSERT_EQ(ddm_SetItemNumber(270, dm, nullptr, 3), 0);
        ASSERT_EQ(ddm_SetItemNumber(1289, dm, nullptr, c.item1289), 0);
        JobSettings job{};
        ASSERT_EQ(pdev_ReadJobSettings(&job, kDecomposerVersionLow, dm, nullptr, bits), 0);
        EXPECT_EQ(job.colourMode, c.mode) << c.item1289;
    }
    ASSERT_EQ(ddm_SetItemNumber(270, dm, nullptr, 7), 0);
    JobSettings bad{};
    EXPECT_EQ(pdev_ReadJobSettings(&bad, kDecomposerVersionLow, dm, nullptr, bits), -1);
    ASSERT_EQ(ddm_SetItemNumber(270, dm, nullptr, 1), 0);
    EXPECT_EQ(pdev_ReadJobSettings(&bad, kDecomposerVersionHigh + 1, dm, nullptr, bits), -1) << "version range";
    // Eight pages per sheet turn the cells: a portrait document goes on a landscape sheet.
    struct Sheet {
        LONG orientation;
        DWORD landscapeSheet;
    };
    for (const Sheet& s : {Sheet{1, 1}, Sheet{2, 0}}) {
        ASSERT_EQ(ddm_SetItemNumber(295, dm, nullptr, 8), 0);
        ASSERT_EQ(ddm_SetItemNumber(kIdOrientation, dm, nullptr, s.orientation), 0);
        LayoutRecord layout{};
        JobSettings job{};
        ASSERT_EQ(pdev_ReadLayoutSettings(&layout, &job, dm, nullptr, bits), 0);
        EXPECT_EQ(layout.turnedCells, 1u);
        EXPECT_EQ(layout.landscapeOrientation, s.orientation == 2 ? 1u : 0u);
        EXPECT_EQ(layout.landscapeSheet, s.landscapeSheet);
        EXPECT_EQ(layout.gridColumns, 2);
        EXPECT_EQ(layout.gridRows, 4);
    }
}

// The logical paper's two-sided word from the model's size record of the paper: a paper of a size
// range prints on both sides only while it lies within the range (the user size, 900 x 1200 to
// 3000 x 4320, its edges included); a paper of a fixed size always does.
TEST_F(JobTest, ThePaperOfASizeRangePrintsOnBothSidesOnlyWithinIt)
{
    JobPrinter printer(u"Job size range");
    ASSERT_TRUE(printer.dc.ok);
    Document doc(printer.printer.handle, printer.dc);
    ASSERT_NE(doc.pdev, nullptr);
    PdevState* pdev = doc.pdev;
    struct Row {
        WORD record;
        LONG width, height;
        WORD allowed;
    };
    const Row rows[] = {
        {262, 1000, 1500, 1}, {262, 900, 1200, 1}, {262, 3000, 4320, 1}, {262, 899, 1500, 0},
        {262, 3001, 1500, 0}, {262, 1000, 1199, 0}, {262, 1000, 4321, 0}, {9, 3100, 4400, 1},
    };
    DddRecord* kept = pdev->effective.model;
    const PaperInfo keptPaper = pdev->effective;
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "record " << r.record << ", " << r.width << " x " << r.height);
        DddRecord* record = nullptr;
        ASSERT_EQ(ddd_GetRecord(FALSE, DddPairRef{pdev->model, pdev->chainedModel}, 10, r.record, 0, &record), 0);
        pdev->effective.model = record;
        pdev->effective.width = DWORD(pdev_TenthsToUnits(r.width));
        pdev->effective.length = DWORD(pdev_TenthsToUnits(r.height));
        pdev->effective.right = pdev->effective.width;
        pdev->effective.bottom = pdev->effective.length;
        ASSERT_EQ(pdev_ReadLogicalPaper(pdev), 0);
        EXPECT_EQ(pdev->layout.logical.width, r.width);
        EXPECT_EQ(pdev->layout.logical.height, r.height);
        EXPECT_EQ(pdev->layout.logical.twoSidedAllowed, r.allowed);
        ddd_FreeRecord(&record, 10);
    }
    pdev->effective = keptPaper;
    pdev->effective.model = kept;
}

TEST_F(JobTest, ThePageBlocksOfAPageStart)
{
    JobPrinter printer(u"Job blocks");
    ASSERT_TRUE(printer.dc.ok);
    Document doc(printer.printer.handle, printer.dc);
    ASSERT_NE(doc.pdev, nullptr);
    PdevState* pdev = doc.pdev;
    DecomposerOpen open(pdev);
    ASSERT_TRUE(open.ok);
    DecomposerSession* s = pdev->channel->session;
    ASSERT_NE(s, nullptr);
    // A4 with 4 mm on every side, worked at 600 dpi: 2100 x 600 / 254 = 4960.63, 2970 -> 7015.75.
    PaperHead& head = pdev->layout.logical;
    head = PaperHead{};
    head.paperId = 9;
    head.width = 2100;
    head.height = 2970;
    head.printableWidth = 2020;
    head.printableHeight = 2890;
    head.offsetX = head.offsetY = 40;
    ASSERT_EQ(pdev_FillPageDescriptor(pdev, 1, 3, 2, 0, 0), 0);
    const HB_PageDescriptor& d = s->pageDescriptor;
    EXPECT_EQ(d.imagerValue, 20);
    EXPECT_EQ(d.colorMode, 1);
    EXPECT_EQ(d.width, 4961);
    EXPECT_EQ(d.height, 7016);
    EXPECT_EQ(d.orientation, 1);
    EXPECT_NEAR(d.extentX, 4960.63f, 0.01f);
    EXPECT_NEAR(d.extentY, 7015.75f, 0.01f);
    const HB_PageParameter& p = s->pageParameter;
    EXPECT_EQ(p.size, 48);
    EXPECT_EQ(p.turnFlag, 0) << "no feed record for the source and item 1352 off: fed as it comes";
    EXPECT_EQ(p.attribute6, 2);
    EXPECT_EQ(p.attribute24, 0);
    EXPECT_EQ(p.attribute26, 3);
    EXPECT_EQ(p.pageSide, 0);
    EXPECT_NEAR(p.printableLeft, 94.49f, 0.01f);
    EXPECT_NEAR(p.printableTop, 94.49f, 0.01f);
    EXPECT_NEAR(p.printableWidthLess1, 4770.65f, 0.01f); // 2020 x 600 / 254 - 1
    EXPECT_NEAR(p.printableHeightLess1, 6825.77f, 0.01f);

    // The custom-size record: 2100 x 2970 goes as A4's code without a size, 1000 x 1500 as
    // code 255 with its size and the size marker 2.
    DddRecord* custom = nullptr;
    ASSERT_EQ(ddd_GetRecord(FALSE, DddPairRef{pdev->model, pdev->chainedModel}, 10, 262, 0, &custom), 0);
    DddRecord* kept = pdev->effective.model;
    pdev->effective.model = custom;
    BYTE code = 0;
    LONG w = -1, h = -1;
    EXPECT_EQ(pdev_PaperCode(pdev, &code, &w, &h), 0);
    EXPECT_EQ(code, 2);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    head.width = 1000;
    head.height = 1500;
    EXPECT_EQ(pdev_PaperCode(pdev, &code, &w, &h), 0);
    EXPECT_EQ(code, 255);
    EXPECT_EQ(w, 1000);
    EXPECT_EQ(h, 1500);
    ASSERT_EQ(pdev_FillPageDescriptor(pdev, 1, 0, code, w, h), 0);
    EXPECT_EQ(p.attribute6, 255);
    EXPECT_EQ(p.attribute24, 2);
    EXPECT_EQ(p.attribute16, 1000);
    EXPECT_EQ(p.attribute20, 1500);
    EXPECT_EQ(d.width, 2362);  // 1000 x 600 / 254 = 2362.2
    EXPECT_EQ(d.height, 3543); // 3543.3
    pdev->effective.model = kept;
    ddd_FreeRecord(&custom, 10);
}

// Whether a side comes out turned: the source's feed byte for the paper (2 turned, 1 not) wins;
// without one, DDM 1352 against model bit 31, and for the manual feed DDM 438. The page start
// carries the answer as its turn flag.
TEST_F(JobTest, SidesFedTurnedFollowTheSourcesFeedBytes)
{
    ASSERT_TRUE(feedModel());
    JobPrinter printer(u"Job feed", "pdevfeed");
    ASSERT_TRUE(printer.dc.ok);
    Document doc(printer.printer.handle, printer.dc);
    ASSERT_NE(doc.pdev, nullptr);
    PdevState* pdev = doc.pdev;
    DecomposerOpen open(pdev);
    ASSERT_TRUE(open.ok);
    struct Row {
        WORD source, paper;
        LONG item1352, item438;
        int turned;
    };
    const Row rows[] = {
        {1, 9, 0, 0, 1},  // A4 from tray 1: fed turned
        {1, 9, 1, 0, 1},
        {1, 1, 1, 0, 0},  // Letter from tray 1: as it comes, whatever the setting says
        {1, 1, 0, 0, 0},
        {1, 13, 1, 0, 1}, // B5 is not in tray 1's list: the setting decides
        {1, 13, 0, 0, 0},
        {2, 9, 1, 0, 1},  // tray 2 has no feed bytes
        {2, 9, 0, 0, 0},
        {3, 9, 1, 0, 1},  // no record for tray 3
        {4, 9, 1, 0, 1},  // the manual feed: model bit 31 (clear) set exactly when DDM 438 is 1
        {4, 9, 0, 1, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "source " << r.source << ", paper " << r.paper << ", 1352 = " << r.item1352
                                        << ", 438 = " << r.item438);
        ASSERT_EQ(ddm_SetItemNumber(1352, pdev->devmode, pdev->printerData, r.item1352), 0);
        ASSERT_EQ(ddm_SetItemNumber(438, pdev->devmode, pdev->printerData, r.item438), 0);
        pdev->jobState.counters.currentSource = r.source;
        pdev->layout.logical.paperId = r.paper;
        pdev->layout.logical.width = 2100;
        pdev->layout.logical.height = 2970;
        EXPECT_EQ(pdev_IsSideTurned(pdev), r.turned);
        ASSERT_EQ(pdev_FillPageDescriptor(pdev, 1, 0, 2, 0, 0), 0);
        EXPECT_EQ(pdev->channel->session->pageParameter.turnFlag, r.turned);
    }
}

// Whether a source can print the paper on both sides: the paper's own word for the automatic
// and the manual feed, the source's capability byte (not for sources 0 and 7), the tray unit of
// DDM 388 for the manual feed and the media type of DDM 266; a record that is not there allows.
TEST_F(JobTest, TwoSidedPrintingAsTheSourceUnitAndMediaAllow)
{
    ASSERT_TRUE(feedModel());
    JobPrinter printer(u"Job two sides", "pdevfeed");
    ASSERT_TRUE(printer.dc.ok);
    Document doc(printer.printer.handle, printer.dc);
    ASSERT_NE(doc.pdev, nullptr);
    PdevState* pdev = doc.pdev;
    struct Row {
        WORD source, allowed;
        LONG media, unit;
        int answer;
    };
    const Row rows[] = {
        {1, 1, 0, 0, 1}, {2, 1, 0, 0, 0}, {3, 1, 0, 0, 1}, {0, 1, 0, 0, 1},
        {7, 1, 0, 0, 1}, {7, 0, 0, 0, 0}, {2, 0, 0, 0, 0}, {1, 0, 0, 0, 1},
        {4, 1, 0, 0, 1}, {4, 0, 0, 0, 0}, {4, 1, 0, 2, 0}, {4, 1, 0, 5, 1}, {1, 1, 0, 2, 1},
        {1, 1, 3, 0, 0}, {1, 1, 4, 0, 1}, {1, 1, 9, 0, 1}, {7, 1, 3, 0, 0}, {0, 1, 3, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "source " << r.source << ", paper word " << r.allowed << ", media "
                                        << r.media << ", unit " << r.unit);
        ASSERT_EQ(ddm_SetItemNumber(266, pdev->devmode, pdev->printerData, r.media), 0);
        ASSERT_EQ(ddm_SetItemNumber(388, pdev->devmode, pdev->printerData, r.unit), 0);
        PaperHead head{};
        head.paperId = 9;
        head.twoSidedAllowed = r.allowed;
        EXPECT_EQ(pdev_CanPrintTwoSided(pdev, head, r.source), r.answer);
    }
    // The records the capability is read from, by their item kinds.
    EXPECT_EQ(pdev_ModelItemAllows(pdev, 32770, 2), 0);
    EXPECT_EQ(pdev_ModelItemAllows(pdev, 32770, 1), 1);
    EXPECT_EQ(pdev_ModelItemAllows(pdev, 32771, 3), 0);
    EXPECT_EQ(pdev_ModelItemAllows(pdev, 32779, 2), 0);
    EXPECT_EQ(pdev_ModelItemAllows(pdev, 32779, 5), 1);
    EXPECT_EQ(pdev_ModelItemAllows(pdev, 32779, 77), 1) << "no record allows";
}

// The sides a two-sided job of four pages starts, as the decomposer receives them: the side word
// of each page start (1 front, 2 back) and whether it is a blank side. An inserted sheet before
// sheet 2 is blank on both sides from a tray that prints two sides, on one side only from a
// one-sided tray or on a one-sided media type, and the next page then starts a sheet of its own.
// A cover from a one-sided tray has no back: the second page starts the next sheet.
TEST_F(JobTest, InsertedSheetsAndCoversOnOneSidedTrays)
{
    ASSERT_TRUE(feedModel());
    using Items = std::vector<std::pair<WORD, LONG>>;
    struct Row {
        const char* what;
        Items items;
        std::vector<int> sides;
        std::vector<int> blank;
    };
    const Items insert = {{406, 1}, {1834, 2}};
    const auto with = [](Items a, const Items& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Row rows[] = {
        {"no insert, no cover", {}, {1, 2, 1, 2}, {0, 0, 0, 0}},
        {"an insert from a tray without a record", with(insert, {{409, 3}}), {1, 2, 1, 2, 1, 2}, {0, 0, 1, 1, 0, 0}},
        {"an insert from the one-sided tray", with(insert, {{409, 2}}), {1, 2, 1, 1, 2}, {0, 0, 1, 0, 0}},
        {"an insert on the one-sided media type", with(insert, {{409, 3}, {266, 3}}), {1, 2, 1, 1, 2},
         {0, 0, 1, 0, 0}},
        {"an insert on a two-sided media type", with(insert, {{409, 3}, {266, 4}}), {1, 2, 1, 2, 1, 2},
         {0, 0, 1, 1, 0, 0}},
        {"a cover from a tray without a record", {{332, 1}, {333, 3}}, {1, 2, 1, 2}, {0, 0, 0, 0}},
        {"a cover from the one-sided tray", {{332, 1}, {333, 2}}, {1, 1, 2, 1}, {0, 0, 0, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Recorder::get().clear();
        JobPrinter printer(u"Job one-sided trays", "pdevfeed");
        ASSERT_TRUE(printer.dc.ok);
        Document doc(printer.printer.handle, printer.dc);
        ASSERT_NE(doc.pdev, nullptr);
        BYTE* dm = doc.pdev->devmode;
        BYTE* pd = doc.pdev->printerData;
        ASSERT_EQ(ddm_SetItemNumber(kIdDuplex, dm, pd, 2), 0);
        ASSERT_EQ(ddm_SetItemNumber(265, dm, pd, 3), 0);
        for (const auto& [id, value] : r.items)
            ASSERT_EQ(ddm_SetItemNumber(id, dm, pd, value), 0) << id;
        ASSERT_EQ(doc.run("DPBSPBSPBSPBSE"), "11111111111111");
        std::vector<int> sides, blank;
        for (const std::string& line : Recorder::get().lines()) {
            if (line.rfind("HB_StartPage ", 0) != 0)
                continue;
            const std::string parameter = line.substr(line.rfind(' ') + 1);
            ASSERT_EQ(parameter.size(), 96u) << line;
            const auto word = [&parameter](size_t offset) {
                return std::stoi(parameter.substr(2 * offset + 2, 2) + parameter.substr(2 * offset, 2), nullptr, 16);
            };
            sides.push_back(word(34));
            blank.push_back(word(30));
        }
        EXPECT_EQ(sides, r.sides);
        EXPECT_EQ(blank, r.blank);
    }
}

// The job comment: the local time, the printer the DEVMODE names, the user, the milliseconds
// since the job clock was reset and the text, in quotes; a buffer too small cuts the line.
TEST_F(JobTest, JobCommentLine)
{
    JobPrinter printer(u"Job comment");
    ASSERT_TRUE(printer.dc.ok);
    Document doc(printer.printer.handle, printer.dc);
    ASSERT_NE(doc.pdev, nullptr);
    const SYSTEMTIME fixed{2026, 1, 5, 2, 3, 4, 5, 0}; // Friday 2 January 2026, 03:04:05
    PLT_SetLocalTime(&fixed);
    pdev_ResetJobClock(doc.pdev);
    char line[256];
    const int length = pdev_FormatJobComment(doc.pdev, "job output", line, sizeof line);
    PLT_SetLocalTime(nullptr);
    ASSERT_GT(length, 0);
    const std::string text(line, size_t(length));
    std::string device;
    for (const WCHAR* c = printer.dc.devmode()->dmDeviceName; *c != 0; ++c)
        device += char(*c);
    const std::string head = "\"[2026,01/02,03:04:05] " + device + " ";
    EXPECT_EQ(text.substr(0, head.size()), head) << text;
    const size_t clock = text.find(" [");
    ASSERT_NE(clock, std::string::npos) << text;
    const size_t ms = text.find("ms] job output\"", clock);
    ASSERT_NE(ms, std::string::npos) << text;
    EXPECT_EQ(ms + std::strlen("ms] job output\""), text.size()) << text;
    const std::string elapsed = text.substr(clock + 2, ms - clock - 2);
    ASSERT_FALSE(elapsed.empty()) << text;
    EXPECT_EQ(elapsed.find_first_not_of("0123456789"), std::string::npos) << text;
    EXPECT_LT(std::stol(elapsed), 60000) << "counted from the reset";
    char small[12];
    EXPECT_EQ(pdev_FormatJobComment(doc.pdev, "job output", small, sizeof small), 11);
    EXPECT_EQ(std::string(small).substr(0, 2), "\"[");
    EXPECT_EQ(pdev_WriteJobComment(doc.pdev, std::string(600, 'x').c_str()), 0) << "a long text goes in pieces";
}

// A form-file job copies its recorded commands into the folder its settings name, unless the
// settings transfer was left open (escape 0x5021 with 0 after the job data started): then the job
// is printed without the copy.
TEST_F(JobTest, FormFileJobCopiesToItsFolderOnlyWithoutTheTransferLock)
{
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "locked" : "not locked");
        ScratchDir dir;
        ASSERT_TRUE(dir.ok());
        JobPrinter printer(u"Job form copy");
        ASSERT_TRUE(printer.dc.ok);
        Document doc(printer.printer.handle, printer.dc);
        ASSERT_NE(doc.pdev, nullptr);
        BYTE* dm = doc.pdev->devmode;
        BYTE* pd = doc.pdev->printerData;
        ASSERT_EQ(ddm_SetItemNumber(336, dm, pd, 1), 0);
        // Drive C: is the test's folder for the scope.
        struct DriveC {
            explicit DriveC(const std::string& root) { PLT_SetDriveRoot(root); }
            ~DriveC() { PLT_SetDriveRoot(""); }
        } drive(dir.prefix());
        for (const auto& [id, text] : {std::pair{WORD(1829), std::u16string(u"C:\\forms")},
                                       std::pair{WORD(338), std::u16string(u"form")}})
            ASSERT_EQ(ddm_SetValueArg(dm, pd, id, DDM_TYPE_STRING, LONG((text.size() + 1) * 2), text.c_str()), 0) << id;
        ASSERT_EQ(doc.run("DPBS"), "1111");
        if (locked) {
            BYTE lock[2] = {0, 0};
            ASSERT_EQ(pdev_Escape(&doc.surface, 0x5021, sizeof lock, lock, 0, nullptr), 1u);
            ASSERT_NE(doc.pdev->jobState.transferLock, 0u);
        }
        ASSERT_EQ(doc.run("E"), "1");
        const std::string copy = dir.path("forms") + "/form.zpk";
        EXPECT_EQ(std::filesystem::exists(copy), !locked);
        if (!locked) {
            EXPECT_GT(std::filesystem::file_size(copy), 0u) << "the recorded commands";
        }
    }
}

TEST_F(JobTest, SlotMatricesWorkedByHand)
{
    // A4 page and sheet with 4 mm offsets: o = 40 x 600 / 254 = 94.488 pixels; printable
    // 2020 x 2890 tenths = 4771.65 x 6826.77 pixels; the sheet 4960.63 x 7015.75.
    LayoutRecord l = A4_Layout();
    const float o = 40 * kDots, pw = 2020 * kDots, ph = 2890 * kDots, W = 2100 * kDots, H = 2970 * kDots;
    struct Case {
        const char* what;
        DWORD zoomOn, zoom, alignment, binding;
        int side;
        ImpMatrix expected;
    };
    const Case cases[] = {
        // Same paper, zoom off: the page moves by the printable offset.
        {"one page, zoom off", 0, 100, 0, 0, 0, {1, 0, 0, 1, o, o}},
        // Zoom 200 centred (alignment 4): twice the size, the centres meet: o + pw / 2 = 2 x pw / 2 + tx.
        {"zoom 200, alignment 4", 1, 200, 4, 0, 0, {2, 0, 0, 2, o - pw / 2, o - ph / 2}},
        // Binding 2 on an unturned sheet turns a back side half round in the sheet.
        {"binding 2, back side", 0, 100, 0, 2, 1, {-1, 0, 0, -1, W - o, H - o}},
        {"binding 2, front side", 0, 100, 0, 2, 0, {1, 0, 0, 1, o, o}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        l.zoomOn = c.zoomOn;
        l.zoom = static_cast<WORD>(c.zoom);
        l.item382Mode = c.alignment;
        l.duplexSideMode = c.binding;
        ImpMatrix m{};
        ASSERT_EQ(imp_SlotDeviceMatrix(&l, 0, c.side, false, &m), 0);
        EXPECT_NEAR(m.a, c.expected.a, 1e-4);
        EXPECT_NEAR(m.b, c.expected.b, 1e-4);
        EXPECT_NEAR(m.c, c.expected.c, 1e-4);
        EXPECT_NEAR(m.d, c.expected.d, 1e-4);
        EXPECT_NEAR(m.tx, c.expected.tx, 0.01);
        EXPECT_NEAR(m.ty, c.expected.ty, 0.01);
    }
    ImpMatrix m{};
    EXPECT_EQ(imp_SlotDeviceMatrix(&l, 32, 0, false, &m), -1);
    EXPECT_EQ(imp_SlotDeviceMatrix(&l, 0, 2, false, &m), -1);
}

TEST_F(JobTest, AStoredPageKeepsItsPageEventsAsMarkers)
{
    JobPrinter p(u"Job markers");
    ASSERT_TRUE(p.dc.ok);
    Document doc(p.printer.handle, p.dc);
    ASSERT_NE(doc.pdev, nullptr);
    PdevState* pdev = doc.pdev;
    ASSERT_EQ(doc.step('D'), '1');
    ASSERT_EQ(pdev_BeginJobData(pdev), 0);
    ASSERT_EQ(pdev_OpenPageStore(pdev, 0, 1), 0);
    ASSERT_EQ(pdev_BeginStoredPage(pdev, 0, 0, kStorePageStartChunks | kStoreShowPageChunks | kStoreEndPageChunks |
                                                  kStoreAxisChunks,
                                   0, 0, 0),
              0);
    Recorder::get().clear();
    ASSERT_EQ(pdev_PrintBlankSide(pdev, 3), 0);
    EXPECT_EQ(frame(), std::vector<std::string>{}) << "nothing reaches the decomposer while storing";
    ASSERT_EQ(pdev_EndStoredPage(pdev, 0), 0);

    OutputChannel* channel = pdev->channel;
    ASSERT_EQ(chn_OpenStoredPage(channel, 0), 0);
    std::vector<std::pair<WORD, std::vector<BYTE>>> chunks;
    ChunkHeader header{};
    while (chn_NextStoredChunk(channel, &header) == 0) {
        std::vector<BYTE> data(header.length);
        ASSERT_EQ(chn_ReadChunkData(channel, header.length, data.data()), 0);
        chunks.emplace_back(header.type, data);
    }
    // A blank side: its start, its transform, its showing and its end.
    ASSERT_EQ(chunks.size(), 4u);
    EXPECT_EQ(chunks[0].first, kChunkPageStart);
    EXPECT_EQ(chunks[1].first, kChunkAxis);
    EXPECT_EQ(chunks[2].first, kChunkShowPage);
    EXPECT_EQ(chunks[2].second.size(), 0u);
    EXPECT_EQ(chunks[3].first, kChunkEndPage);
    EXPECT_EQ(chunks[3].second.size(), 0u);
    // The 56-byte start marker, by hand: colour kind 1 (black job, blank side), media code 0 (the
    // model has no source record), paper code 2 (A4), no custom size, the logical paper head
    // (A4 of the test model: printable 2000 x 2850, offsets (100 + 1) / 2 and (120 + 1) / 2),
    // source 3, colour-parameter kind 0, side 0.
    const std::vector<BYTE>& m = chunks[0].second;
    ASSERT_EQ(m.size(), 56u);
    EXPECT_EQ(m[0], 1);
    EXPECT_EQ(m[1], 0);
    EXPECT_EQ(m[2], 2);
    for (int i = 3; i < 12; ++i)
        EXPECT_EQ(m[i], 0) << i;
    const auto word = [&](size_t at) { return WORD(m[at] | m[at + 1] << 8); };
    EXPECT_EQ(word(12 + 2), 2100);
    EXPECT_EQ(word(12 + 4), 2970);
    EXPECT_EQ(word(12 + 6), 2000);
    EXPECT_EQ(word(12 + 8), 2850);
    EXPECT_EQ(word(12 + 10), 50);
    EXPECT_EQ(word(12 + 12), 60);
    EXPECT_EQ(word(44), 3);
    EXPECT_EQ(word(48) | word(50) << 16, 0);
    EXPECT_EQ(word(52), 0);
    // The transform: the identity as six little-endian floats.
    float axis[6];
    ASSERT_EQ(chunks[1].second.size(), sizeof axis);
    std::memcpy(axis, chunks[1].second.data(), sizeof axis);
    EXPECT_EQ(std::vector<float>(axis, axis + 6), (std::vector<float>{1, 0, 0, 1, 0, 0}));
    pdev_ClosePageStore(pdev);
    EXPECT_EQ(doc.step('A'), '1');
}

TEST_F(JobTest, TheStateTestsFollowTheJobFlags)
{
    auto pdev = std::make_unique<PdevState>();
    constexpr DWORD kSide = kJobStarted | kJobDataStarted | kJobSideOpen;
    // Page colour: unsettled only while a side is open and its state is 0.
    struct Colour {
        DWORD flags, state, detection;
        int settled, wanted, mark;
    };
    const Colour colours[] = {
        {kSide, 0, 0, 0, 1, 0},          {kSide, 0, 1, 0, 0, 0},
        {kSide, 2, 0, 1, 0, -1},         {kJobStarted | kJobDataStarted, 0, 0, 1, 0, -1},
        {0, 0, 0, 1, 0, -1},
    };
    for (const Colour& c : colours) {
        pdev->jobState.jobFlags = c.flags;
        pdev->jobState.pageColourState = c.state;
        pdev->job.colourDetectionAllowed = c.detection;
        EXPECT_EQ(pdev_PageColourSettled(pdev.get()), c.settled) << c.flags << " " << c.state;
        EXPECT_EQ(pdev_PageColourWanted(pdev.get()), c.wanted) << c.flags << " " << c.state;
        EXPECT_EQ(pdev_MarkPageColour(pdev.get()), c.mark) << c.flags << " " << c.state;
        EXPECT_EQ(pdev->jobState.pageColourState, c.mark == 0 ? 2u : c.state);
    }
    EXPECT_EQ(pdev_SetPageColourState(pdev.get(), 4), -1);
    EXPECT_EQ(pdev_SetPageColourState(pdev.get(), 3), 0);

    // The escape-driven mode: only on an open side; switching it on without an overlay or job
    // header data is refused, and the mode stays on.
    pdev->jobState = JobState{};
    EXPECT_EQ(pdev_SetEscapeMode(pdev.get(), 1, 0), -1);
    EXPECT_EQ(pdev->jobState.escapeMode, 0u);
    pdev->jobState.jobFlags = kSide;
    EXPECT_EQ(pdev_SetEscapeMode(pdev.get(), 1, 1), -1);
    EXPECT_EQ(pdev->jobState.escapeMode, 1u);
    EXPECT_EQ(pdev->jobState.escapeSecond, 0u);
    EXPECT_EQ(pdev_InEscapeMode(pdev.get()), 0) << "on, no overlay";
    EXPECT_EQ(pdev_SetEscapeMode(pdev.get(), 0, 1), 0);
    EXPECT_EQ(pdev_InEscapeMode(pdev.get()), 1) << "off: the second flag";
    EXPECT_EQ(pdev_EscapeModeDraws(pdev.get()), 1);
    pdev->job.overlayPair = 1;
    pdev->job.overlayValues[1] = 77;
    EXPECT_EQ(pdev_SetEscapeMode(pdev.get(), 1, 0), 0);
    EXPECT_EQ(pdev_InEscapeMode(pdev.get()), 1);
    EXPECT_EQ(pdev_EscapeModeDraws(pdev.get()), 1) << "an overlay of kind A draws";
    EXPECT_EQ(pdev_EscapeModeValue(pdev.get()), 77);
    pdev->job.overlayPair = 0;
    pdev->job.overlaySecond = 1;
    EXPECT_EQ(pdev_EscapeModeDraws(pdev.get()), 0) << "kind B does not";
    EXPECT_EQ(pdev_JobDataStarted(pdev.get()), 1);
}

// The client the job header registered the job with is run when the job ends well (which lets
// it go) and let go with the document otherwise: no client outlives its document.
TEST_F(JobTest, TheJobMonitorsClientRunsOrIsLetGoWithTheDocument)
{
    installQmv(ZQMV_PATH);
    JobPrinter p(u"Job monitor");
    ASSERT_TRUE(p.dc.ok);
    Document doc(p.printer.handle, p.dc);
    ASSERT_NE(doc.pdev, nullptr);
    ASSERT_EQ(ddm_SetItemNumber(8201, doc.pdev->devmode, doc.pdev->printerData, 1), 0);
    ASSERT_EQ(ddm_SetItemNumber(1321, doc.pdev->devmode, doc.pdev->printerData, 1), 0);
    struct Row {
        const char* steps;
        int runs;
    };
    for (const Row& row : {Row{"DPBSE", 1}, Row{"DPBA", 0}, Row{"DPBSE", 1}}) {
        (void)PLT_TakeQmvCalls();
        EXPECT_EQ(doc.run(row.steps), std::string(std::strlen(row.steps), '1'));
        EXPECT_EQ(doc.pdev->monitor.client, nullptr);
        int opened = 0, closed = 0, runs = 0;
        for (const PltQmvCall& call : PLT_TakeQmvCalls()) {
            opened += call.function == "QmvInitializeMonvel" ? 1 : 0;
            closed += call.function == "QmvUnInitializeMonvel" ? 1 : 0;
            runs += call.function == "QmvExecMonvel" ? 1 : 0;
        }
        EXPECT_GT(opened, 0) << row.steps;
        EXPECT_EQ(closed, opened) << row.steps;
        EXPECT_EQ(runs, row.runs) << row.steps;
    }
    uninstallQmv();
}

namespace {

constexpr DWORD kAllMarkers = kStorePageStartChunks | kStoreShowPageChunks | kStoreEndPageChunks | kStoreAxisChunks;

// A started job whose page store holds pages written the way the engine writes them: a start
// marker, the page's axis S = (2, 0, 0, 2, 10, 20), a black rectangle, ShowPage, EndPage.
class StoredJob {
public:
    StoredJob() : p(u"Job replay"), doc(p.printer.handle, p.dc)
    {
        pdev = doc.pdev;
        if (pdev == nullptr || doc.step('D') != '1' || pdev_BeginJobData(pdev) != 0 ||
            pdev_OpenPageStore(pdev, 0, 1) != 0)
            pdev = nullptr;
        else
            pdev->jobState.jobFlags |= kJobSideOpen;
    }
    ~StoredJob()
    {
        if (pdev != nullptr) {
            pdev_ClosePageStore(pdev);
            doc.step('A');
        }
    }
    StartMarker marker(BYTE media) const
    {
        StartMarker m{};
        m.colourKind = 1;
        m.mediaCode = media;
        m.paperCode = 2;
        m.logical = pdev->layout.logical;
        m.logical.paperId = 99; // told apart from the head in force
        m.source = 3;
        m.colourParameterKind = 2;
        m.sideOfSheet = 1;
        return m;
    }
    // Page n with the colours given; the chunk of startType and startLength stands for the start.
    void store(WORD n, std::vector<DWORD> colours, WORD startLength = sizeof(StartMarker), WORD axisLength = 24,
               WORD extraType = 0)
    {
        ASSERT_EQ(pdev_BeginStoredPage(pdev, n, 0, kAllMarkers, 1, 15, 0), 0);
        for (DWORD c : colours)
            ASSERT_EQ(cus_AddColour(&pdev->pageColours, c), 0);
        pdev->jobState.pageColourState = colours.empty() ? 1 : 2;
        std::vector<BYTE> start(startLength);
        const StartMarker m = marker(7);
        std::memcpy(start.data(), &m, std::min<size_t>(startLength, sizeof m));
        ASSERT_EQ(chn_WriteChunk(pdev->channel, kChunkPageStart, startLength, start.data()), 0);
        if (axisLength == 24) {
            ASSERT_EQ(pdev_SetAxis(pdev, {2, 0, 0, 2, 10, 20}), 0);
        } else {
            const float s[6] = {2, 0, 0, 2, 10, 20};
            ASSERT_EQ(chn_WriteChunk(pdev->channel, kChunkAxis, axisLength, s), 0);
        }
        const RECTL rect{1, 2, 30, 40};
        ASSERT_EQ(gsf_DrawRectangle(pdev->drawing.filter, &rect), 0);
        if (extraType != 0) {
            ASSERT_EQ(chn_WriteChunk(pdev->channel, extraType, 0, nullptr), 0);
        }
        ASSERT_EQ(pdev_ShowPage(pdev), 0);
        ASSERT_EQ(pdev_EmitEndPage(pdev), 0);
        ASSERT_EQ(pdev_EndStoredPage(pdev, n), 0);
    }

    JobPrinter p;
    Document doc;
    PdevState* pdev = nullptr;
};

// The page frame as the decomposer saw it, with the axis it was given.
std::vector<std::string> replayed()
{
    std::vector<std::string> out;
    for (const std::string& line : Recorder::get().lines()) {
        const std::string name = line.substr(0, line.find(' '));
        if (name == "HB_SetAxis")
            out.push_back("SetAxis" + line.substr(name.size()));
        else if (name == "HB_StartPage" || name == "HB_DrawRectangle" || name == "HB_ShowPage" || name == "HB_EndPage")
            out.push_back(name.substr(3));
    }
    return out;
}

const DWORD kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

}

// Each replay kind honours its markers: 1 the start alone, 9 start and placement, 14 the
// placement, ShowPage and EndPage without a start, 15 all. The placement P = T(100, 200) after
// S = (2, 0, 0, 2, 10, 20) gives (2, 0, 0, 2, 110, 220).
TEST_F(JobTest, AStoredPageGoesBackByItsReplayKind)
{
    StoredJob job;
    ASSERT_NE(job.pdev, nullptr);
    job.store(0, {});
    const ImpMatrix place = imp_Translate(100, 200);
    const std::string axis = "SetAxis 2 0 0 2 110 220";
    struct Row {
        DWORD kind;
        std::vector<std::string> frame;
    };
    const Row rows[] = {
        {kReplayWholeSide, {"StartPage", "DrawRectangle"}},
        {kReplayFirstOfSide, {"StartPage", axis, "DrawRectangle"}},
        {kReplaySecondOfSide, {axis, "DrawRectangle", "ShowPage", "EndPage"}},
        {kReplayOnlyOfSide, {"StartPage", axis, "DrawRectangle", "ShowPage", "EndPage"}},
    };
    for (const Row& r : rows) {
        Recorder::get().clear();
        EXPECT_EQ(pdev_SendStoredPage(job.pdev, 0, r.kind, place, kNoPage, 0, kNoMediaOverride), 0);
        EXPECT_EQ(replayed(), r.frame) << "kind " << r.kind;
    }
    // The start restores the stored paper head, source and side; a media override replaces the
    // stored media code (7).
    job.pdev->layout.logical.paperId = 1;
    EXPECT_EQ(pdev_SendStoredPage(job.pdev, 0, kReplayWholeSide, place, kNoPage, 0, kNoMediaOverride), 0);
    EXPECT_EQ(job.pdev->layout.logical.paperId, 99);
    EXPECT_EQ(job.pdev->jobState.counters.currentSource, 3);
    EXPECT_EQ(job.pdev->jobState.counters.sideOfSheet, 1);
    EXPECT_EQ(job.pdev->channel->session->pageParameter.attribute26, 7);
    EXPECT_EQ(pdev_SendStoredPage(job.pdev, 0, kReplayWholeSide, place, kNoPage, 0, 5), 0);
    EXPECT_EQ(job.pdev->channel->session->pageParameter.attribute26, 5);
    // One real page cannot be both pages of a side.
    EXPECT_EQ(pdev_SendStoredPage(job.pdev, 0, kReplayFirstOfSide, place, 0, 0, kNoMediaOverride), -1);
}

// {red, blue} and {green} merge to three colours: the colour kind 2 goes as 2 + 16 x 3 = 50 in
// the page descriptor's colour word (little-endian 32 00 after the descriptor's first word 20).
TEST_F(JobTest, TwoStoredPagesOfASideMergeTheirColours)
{
    StoredJob job;
    ASSERT_NE(job.pdev, nullptr);
    job.store(0, {kRed, kBlue});
    job.store(1, {kGreen});
    // A colour job (DDM 270 is 2) lets the descriptor carry the kind.
    ASSERT_EQ(ddm_SetItemNumber(270, job.pdev->devmode, nullptr, 2), 0);
    Recorder::get().clear();
    EXPECT_EQ(pdev_SendStoredPage(job.pdev, 1, kReplayFirstOfSide, imp_Identity(), 0, 0, kNoMediaOverride), 0);
    EXPECT_EQ(job.pdev->channel->session->pageDescriptor.colorMode, 50);
    EXPECT_EQ(job.pdev->jobState.counters.sideColourState, 2u);
    EXPECT_EQ(job.pdev->jobState.sideColours, 3u);
    LONG kind = 0;
    // A page alone keeps its own set; a colour mode of the job sends kind 3; no page at all 1.
    ASSERT_EQ(pdev_ChooseColourParameter(job.pdev, 0, kNoPage, 0, &kind), 0);
    EXPECT_EQ(kind, 2 + 16 * 2);
    ASSERT_EQ(pdev_ChooseColourParameter(job.pdev, 0, 1, 1, &kind), 0);
    EXPECT_EQ(kind, 3);
    ASSERT_EQ(pdev_ChooseColourParameter(job.pdev, kNoPage, kNoPage, 0, &kind), 0);
    EXPECT_EQ(kind, 1);
}

// A page whose markers have the wrong length, or a chunk of no known type, fails its replay; the
// filter's mode is back as it was on every way out, and it forgets what it sent with each page.
TEST_F(JobTest, ADamagedStoredPageFailsAndTheFilterComesBackAsItWas)
{
    StoredJob job;
    ASSERT_NE(job.pdev, nullptr);
    job.store(0, {});
    job.store(1, {}, 55);
    job.store(2, {}, sizeof(StartMarker), 23);
    job.store(3, {}, sizeof(StartMarker), 24, 4);
    GraphicsStateFilter* f = job.pdev->drawing.filter;
    for (WORD page : {1, 2, 3}) {
        gsf_SwapStateMode(f, 1);
        EXPECT_EQ(pdev_SendStoredPage(job.pdev, page, kReplayOnlyOfSide, imp_Identity(), kNoPage, 0,
                                      kNoMediaOverride),
                  -1)
            << page;
        EXPECT_EQ(gsf_SwapStateMode(f, 1), 1) << page;
    }
    // The reading was closed: the good page still replays.
    EXPECT_EQ(pdev_SendStoredPage(job.pdev, 0, kReplayOnlyOfSide, imp_Identity(), kNoPage, 0, kNoMediaOverride), 0);
    // A line width sent before a stored page is sent again after it.
    Recorder::get().clear();
    ASSERT_EQ(gsf_SetLineWidth(f, 3), 0);
    ASSERT_EQ(gsf_SetLineWidth(f, 3), 0);
    EXPECT_EQ(Recorder::get().count("HB_SetLineWidth"), 1u);
    EXPECT_EQ(pdev_SendStoredPage(job.pdev, 0, kReplayOnlyOfSide, imp_Identity(), kNoPage, 0, kNoMediaOverride), 0);
    ASSERT_EQ(gsf_SetLineWidth(f, 3), 0);
    EXPECT_EQ(Recorder::get().count("HB_SetLineWidth"), 2u);
    // Nothing is sent before page data or without an open page set.
    job.pdev->jobState.pageStoreFlags &= ~kStoreOpen;
    EXPECT_EQ(pdev_SendStoredPage(job.pdev, 0, kReplayOnlyOfSide, imp_Identity(), kNoPage, 0, kNoMediaOverride), 0);
    job.pdev->jobState.pageStoreFlags |= kStoreOpen;
}

// 4-up with 10 pages on the direct road: sides of pages 1-4, 5-8 and 9-10, the last ended at the
// end of the job; with DDM 1337 each side frames its pages (four lines a page: 4 + 4 + 2 pages).
TEST_F(JobTest, FourUpWithTenPagesPrintsThreeFramedSides)
{
    JobPrinter p(u"Job 4-up");
    ASSERT_TRUE(p.dc.ok);
    ASSERT_EQ(ddm_SetItemNumber(295, p.dc.bytes.data(), nullptr, 4), 0);
    ASSERT_EQ(ddm_SetItemNumber(1337, p.dc.bytes.data(), nullptr, 1), 0);
    Document doc(p.printer.handle, p.dc);
    ASSERT_NE(doc.pdev, nullptr);
    std::string steps = "D";
    for (int i = 0; i < 10; ++i)
        steps += "PBS";
    EXPECT_EQ(doc.run(steps + "E"), std::string(steps.size() + 1, '1'));
    EXPECT_EQ(Recorder::get().count("HB_StartPage"), 3u);
    EXPECT_EQ(Recorder::get().count("HB_ShowPage"), 3u);
    EXPECT_EQ(Recorder::get().count("HB_DrawRectangle"), 10u);
    EXPECT_EQ(Recorder::get().count("HB_DrawPath"), 4u * 10);
    // Each page's slot transform scales it by a half (the A4 page in an A4 quarter).
    size_t halves = 0;
    for (const std::string& line : Recorder::get().lines())
        halves += line.rfind("HB_SetAxis 0.5 0 0 0.5 ", 0) == 0 ? 1 : 0;
    EXPECT_GE(halves, 10u);
}

// Poster marks at 600 dpi: width (2 + 2 + 1) / 2 = 2, dashes 600 x 40 / 600 = 40 and 10, twelve
// lines of 100 x 600 / 254 = 236 pixels, the first from (2, 2) inside the corner (sent in 28.4
// as 32, 32).
TEST_F(JobTest, PosterMarksAreTwelveDashedTenMillimetreLines)
{
    StoredJob job;
    ASSERT_NE(job.pdev, nullptr);
    pdev_ClosePageStore(job.pdev);
    GraphicsStateFilter* f = job.pdev->drawing.filter;
    gsf_SwapStateMode(f, 1);
    Recorder::get().clear();
    ASSERT_EQ(pdev_DrawPosterMarks(job.pdev), 0);
    EXPECT_EQ(gsf_SwapStateMode(f, 1), 1);
    EXPECT_EQ(Recorder::get().count("HB_DrawPath"), 12u);
    std::vector<std::string> pen, moves;
    for (const std::string& line : Recorder::get().lines()) {
        if (line.rfind("HB_SetLineWidth", 0) == 0 || line.rfind("HB_SetLineType", 0) == 0)
            pen.push_back(line);
        if (line.rfind("HB_MovePoint", 0) == 0)
            moves.push_back(line);
    }
    EXPECT_EQ(pen, (std::vector<std::string>{"HB_SetLineWidth 2", "HB_SetLineType 6 0 2 40,10"}));
    ASSERT_EQ(moves.size(), 12u);
    EXPECT_EQ(moves[0], "HB_MovePoint 2 2");
}

// The sides of a job as the decomposer got them: "J" where the job starts, then per side the
// pages of its marks in the order they came ("[]" for a blank side).
std::string markedSides()
{
    std::string out;
    std::string side;
    bool open = false;
    for (const std::string& line : Recorder::get().lines()) {
        if (line.rfind("HB_StartJob", 0) == 0) {
            out += "J ";
        } else if (line.rfind("HB_StartPage", 0) == 0) {
            side.clear();
            open = true;
        } else if (line.rfind("HB_DrawRectangle ", 0) == 0) {
            const int left = std::stoi(line.substr(17));
            side += (side.empty() ? "" : ",") + std::to_string((left - 1000) / 10);
        } else if (line.rfind("HB_EndPage", 0) == 0 && open) {
            out += "[" + side + "] ";
            open = false;
        }
    }
    return out;
}

// Held, stored and replayed jobs through the real engine: each page draws one mark telling its
// number (M), a page with none stays blank.
TEST_F(JobTest, StoredJobsComeOutInTheirFinalOrder)
{
    struct Row {
        const char* what;
        const char* model;
        std::vector<std::pair<WORD, LONG>> settings;
        const char* pages; // M a marked page, B a blank one
        const char* sides;
    };
    const std::vector<Row> rows = {
        {"reverse two-sided, 5 pages: a blank back is stored after page 5", "pdev",
         {{1312, 1}, {kIdDuplex, 2}}, "MMMMM", "J [] [5] [4] [3] [2] [1] "},
        {"reverse one-sided 2-up, 3 pages", "pdev", {{1312, 1}, {295, 2}}, "MMM", "J [3] [1,2] "},
        {"reverse with skipped blank pages", "pdev", {{1312, 1}, {1334, 1}}, "MBMB", "J [2] [1] "},
        {"automatic colour holds each side until it ends", "pdev", {{270, 3}, {1289, 1}}, "MMM",
         "J [1] [2] [3] "},
        {"a 2 x 2 poster: four tiles of each page", "pdev", {{321, 1}, {296, 514}}, "MM",
         "J [1] [1] [1] [1] [2] [2] [2] [2] "},
        // The output of a booklet starts right before its first side; each side sends its higher
        // page first.
        {"booklet of 5 pages, stacking 1", "pdev", {{321, 2}, {446, 0}}, "MMMMM", "J [1] [2] [3] [5,4] "},
        {"booklet of 8 pages in reverse order (stacking 0)", "pdev", {{321, 2}, {446, 0}, {1312, 1}}, "MMMMMMMM",
         "J [5,4] [6,3] [7,2] [8,1] "},
        // Manual two-sided printing: the backs (the stored blank after page 3, then 2), then the
        // fronts.
        {"manual two-sided, 3 pages", "pdevmanual", {{kIdDuplex, 2}}, "MMM", "J [] [2] [1] [3] "},
        {"manual two-sided in reverse order: both passes last first", "pdevmanual", {{kIdDuplex, 2}, {1312, 1}},
         "MMMM", "J [4] [2] [3] [1] "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        JobPrinter p(u"Job order", row.model);
        ASSERT_TRUE(p.dc.ok);
        for (const auto& [id, value] : row.settings)
            ASSERT_EQ(ddm_SetItemNumber(id, p.dc.bytes.data(), nullptr, value), 0) << id;
        Document doc(p.printer.handle, p.dc);
        ASSERT_NE(doc.pdev, nullptr);
        Recorder::get().clear();
        std::string steps = "D";
        for (const char* c = row.pages; *c != 0; ++c)
            steps += *c == 'M' ? "PMS" : "PS";
        EXPECT_EQ(doc.run(steps + "E"), std::string(steps.size() + 1, '1'));
        EXPECT_EQ(markedSides(), row.sides);
    }
}

// A paper change in the middle of a manual two-sided job: the job goes on one-sided, the pages
// come out in their order, and the header's first-pass count says the second pass is not coming.
TEST_F(JobTest, ManualTwoSidedPrintingIsAbandonedAtAPaperChange)
{
    JobPrinter p(u"Job manual", "pdevmanual");
    ASSERT_TRUE(p.dc.ok);
    ASSERT_EQ(ddm_SetItemNumber(kIdDuplex, p.dc.bytes.data(), nullptr, 2), 0);
    Document first(p.printer.handle, p.dc);
    ASSERT_NE(first.pdev, nullptr);
    Recorder::get().clear();
    EXPECT_EQ(first.run("DPMSPMS"), "1111111");
    EXPECT_EQ(pdev_CountManualDuplexSheets(first.pdev), 1) << "two stored sides so far";
    // The application turns to Letter for its third page.
    p.dc.devmode()->dmPaperSize = 1;
    Document second(p.printer.handle, p.dc);
    ASSERT_NE(second.pdev, nullptr);
    ASSERT_EQ(pdev_ResetPdev(first.pdev, second.pdev), TRUE);
    second.marks = 2;
    EXPECT_EQ(second.run("DPM"), "111");
    EXPECT_EQ(second.pdev->job.manualTwoSided, 0u);
    EXPECT_EQ(second.pdev->jobState.replayPassFlags & 0x100, 0x100u);
    EXPECT_EQ(pdev_CountManualDuplexSheets(second.pdev), -1);
    EXPECT_EQ(second.run("SE"), "11");
    EXPECT_EQ(markedSides(), "J [1] [2] [3] ");
}

// Each page start as the decomposer received it: the side word (1 front, 2 back) and the paper,
// told by the page's width in pixels, with the page's mark or "blank".
std::vector<std::string> startedSides()
{
    const auto paperOf = [](int width) -> std::string {
        if (width == std::lround(2100 * kDots))
            return "A4";
        if (width == std::lround(1820 * kDots))
            return "B5";
        return std::to_string(width);
    };
    std::vector<std::string> out;
    for (const std::string& line : Recorder::get().lines()) {
        if (line.rfind("HB_StartPage ", 0) == 0) {
            std::istringstream words(line.substr(13));
            std::string descriptor, spool, parameter;
            words >> descriptor >> spool >> parameter;
            const auto word = [](const std::string& hex, size_t offset) {
                return std::stoi(hex.substr(2 * offset + 2, 2) + hex.substr(2 * offset, 2), nullptr, 16);
            };
            out.push_back(std::to_string(word(parameter, 34)) + " " + paperOf(word(descriptor, 6)) + " blank");
        } else if (line.rfind("HB_DrawRectangle ", 0) == 0 && !out.empty()) {
            const int left = std::stoi(line.substr(17));
            std::string& last = out.back();
            last = last.substr(0, last.rfind(' ')) + " page " + std::to_string((left - 1000) / 10);
        }
    }
    return out;
}

// The paper follows the application (the test model's output paper 267) in a two-sided job: when
// the application turns from A4 to B5 after its first page (a PDEV reset, which reads both paper
// heads again), the A4 sheet is closed and the B5 page starts a sheet of its own; the reset alone
// changes no sheet. Under reverse order the closed sheet gets its blank back, stored after page 1.
TEST_F(JobTest, AnApplicationsPaperChangeClosesTheTwoSidedSheet)
{
    struct Row {
        const char* what;
        short paper; // dmPaperSize and the form from page 2 on
        const char16_t* form;
        LONG reverse;
        short orientation;
        std::vector<std::string> sides;
    };
    const Row rows[] = {
        {"the same paper after the reset", 9, u"A4", 0, 1, {"1 A4 page 1", "2 A4 page 2", "1 A4 page 3"}},
        {"B5 after the reset", 13, u"B5 (JIS)", 0, 1, {"1 A4 page 1", "1 B5 page 2", "2 B5 page 3"}},
        {"B5 after the reset, reverse order", 13, u"B5 (JIS)", 1, 1,
         {"2 B5 page 3", "1 B5 page 2", "2 B5 blank", "1 A4 page 1"}},
        // A landscape surface is rotated: the logical heads are compared.
        {"the same paper, landscape", 9, u"A4", 0, 2, {"1 A4 page 1", "2 A4 page 2", "1 A4 page 3"}},
        {"B5 after the reset, landscape", 13, u"B5 (JIS)", 0, 2, {"1 A4 page 1", "1 B5 page 2", "2 B5 page 3"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        JobPrinter p(u"Job paper change");
        ASSERT_TRUE(p.dc.ok);
        ASSERT_EQ(ddm_ItemNumber(262, p.dc.bytes.data(), nullptr), 267) << "the paper follows the application";
        ASSERT_EQ(ddm_SetItemNumber(kIdDuplex, p.dc.bytes.data(), nullptr, 2), 0);
        ASSERT_EQ(ddm_SetItemNumber(1312, p.dc.bytes.data(), nullptr, row.reverse), 0);
        p.dc.devmode()->dmOrientation = row.orientation;
        p.dc.fields(p.dc.devmode()->dmFields | DM_ORIENTATION);
        Document first(p.printer.handle, p.dc);
        ASSERT_NE(first.pdev, nullptr);
        ASSERT_EQ(first.pdev->requested.rotated, row.orientation == 2 ? 1u : 0u);
        Recorder::get().clear();
        EXPECT_EQ(first.run("DPMS"), "1111");
        p.dc.devmode()->dmPaperSize = row.paper;
        p.dc.formName(row.form);
        Document second(p.printer.handle, p.dc);
        ASSERT_NE(second.pdev, nullptr);
        ASSERT_EQ(pdev_ResetPdev(first.pdev, second.pdev), TRUE);
        second.marks = 1;
        EXPECT_EQ(second.run("DPMSPMSE"), "11111111");
        EXPECT_EQ(startedSides(), row.sides);
    }
}

// The media code of each side's page start as the decomposer received it: the code of the tray it
// came from (the page-order models give tray n the code 10 + n).
std::vector<int> sideMediaCodes()
{
    std::vector<int> out;
    for (const std::string& line : Recorder::get().lines()) {
        if (line.rfind("HB_StartPage ", 0) != 0)
            continue;
        const std::string parameter = line.substr(line.rfind(' ') + 1);
        out.push_back(std::stoi(parameter.substr(2 * 26 + 2, 2) + parameter.substr(2 * 26, 2), nullptr, 16));
    }
    return out;
}

// A two-sided job with its first sheet from the cover tray (cover mode 1, tray 3): the cover's
// back takes the cover tray too, except where the paper follows the application and the settings'
// source (DDM 265) is the automatic one, 7: there the back takes tray 7. The sides after the cover
// sheet take the settings' source.
TEST_F(JobTest, TheCoverSheetsBackFollowsTheAutomaticSourceWithTheApplicationsPaper)
{
    struct Row {
        const char* what;
        LONG outputPaper, source;
        std::vector<int> media;
    };
    const Row rows[] = {
        {"the paper follows, source 7", 267, 7, {13, 17, 17}},
        {"the paper follows, source 5", 267, 5, {13, 13, 15}},
        {"A4 output paper, source 7", 9, 7, {13, 13, 17}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        JobPrinter p(u"Job cover back", "pdevcombo0");
        ASSERT_TRUE(p.dc.ok);
        for (const auto& [id, value] : std::vector<std::pair<WORD, LONG>>{
                 {kIdDuplex, 2}, {404, 1}, {1340, 1}, {407, 3}, {262, row.outputPaper}, {265, row.source}})
            ASSERT_EQ(ddm_SetItemNumber(id, p.dc.bytes.data(), nullptr, value), 0) << id;
        Document doc(p.printer.handle, p.dc);
        ASSERT_NE(doc.pdev, nullptr);
        Recorder::get().clear();
        EXPECT_EQ(doc.run("DPMSPMSPMSE"), "11111111111");
        EXPECT_EQ(doc.pdev->job.paperFollowsApplication, row.outputPaper == 267 ? 1 : 0);
        EXPECT_EQ(sideMediaCodes(), row.media);
    }
}

// The same paper change printed through the real decomposer and read back, each page decoded with
// jbigkit: a B5 page is narrower than an A4 one, a page's mark tells its number, and a back side
// stands upside down (binding 2 on a sheet fed unturned turns every back side). Page 2 on B5 is
// the front of a sheet of its own, not the back of page 1's A4 sheet.
TEST_F(JobTest, APrintedPaperChangeStartsANewSheet)
{
    struct Row {
        const char* what;
        short paper;
        const char16_t* form;
        std::vector<std::string> pages;
    };
    const Row rows[] = {
        {"the same paper", 9, u"A4", {"A4 page 1", "A4 page 2 turned", "A4 page 3"}},
        {"B5 from page 2 on", 13, u"B5 (JIS)", {"A4 page 1", "B5 page 2", "B5 page 3 turned"}},
    };
    // The surface's origin lies at the printable offset, 5 mm on both papers.
    const double offset = 50 * kDots;
    struct Paper {
        const char* name;
        long width; // pixels
    };
    const Paper papers[] = {{"A4", std::lround(2100 * kDots)}, {"B5", std::lround(1820 * kDots)}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ScratchDir dir;
        ASSERT_TRUE(dir.ok());
        const std::string folder = dir.prefix();
        const std::error_code error = linkRealDecomposer(folder);
        ASSERT_FALSE(error) << error.message();
        const std::u16string printerName = u"Job paper change printed";
        PdevPrinter real(printerName, "pdev", folder);
        DcDevmode dc(real.handle);
        ASSERT_TRUE(dc.ok);
        completeSettings(dc);
        ASSERT_EQ(ddm_SetItemNumber(kIdDuplex, dc.bytes.data(), nullptr, 2), 0);
        PLT_ClearJobs();
        std::u16string document = u"Paper change";
        DOC_INFO_1W info{document.data(), nullptr, nullptr};
        ASSERT_NE(StartDocPrinterW(real.handle, 1, reinterpret_cast<BYTE*>(&info)), 0u);
        {
            Document first(real.handle, dc);
            ASSERT_NE(first.pdev, nullptr);
            EXPECT_EQ(first.run("DPMS"), "1111");
            dc.devmode()->dmPaperSize = row.paper;
            dc.formName(row.form);
            Document second(real.handle, dc);
            ASSERT_NE(second.pdev, nullptr);
            ASSERT_EQ(pdev_ResetPdev(first.pdev, second.pdev), TRUE);
            second.marks = 1;
            EXPECT_EQ(second.run("DPMSPMSE"), "11111111");
        }
        EndDocPrinter(real.handle);
        const std::vector<PltJob> jobs = PLT_Jobs(printerName);
        ASSERT_EQ(jobs.size(), 1u);
        const SiJob job = SI_InspectJob(jobs[0].bytes.data(), jobs[0].bytes.size());
        ASSERT_EQ(job.error, "") << job.listing;
        std::vector<std::string> pages;
        for (const SiPage& page : job.pages) {
            const SiImage image = SI_DecodePage(page);
            ASSERT_EQ(image.error, "");
            // The mark of page n: 5 x 200 pixels at surface x 1000 + 10 n, y 200.
            long left = -1, right = -1, top = -1;
            const size_t rowBytes = (image.width + 7) / 8;
            for (uint32_t y = 0; y < image.height; ++y)
                for (uint32_t x = 0; x < image.width; ++x)
                    if (((image.bitmap[y * rowBytes + x / 8] >> (7 - x % 8)) & 1) != 0) {
                        left = left < 0 ? long(x) : std::min(left, long(x));
                        right = std::max(right, long(x));
                        top = top < 0 ? long(y) : top;
                    }
            ASSERT_GE(left, 0) << "every page has its mark";
            // The paper whose width the page's rows are padded from, to whole 32-pixel words.
            const Paper* paper = nullptr;
            for (const Paper& p : papers)
                if (uint32_t(p.width + 31) / 32 * 32 == image.width)
                    paper = &p;
            ASSERT_NE(paper, nullptr) << image.width;
            const bool turned = top > long(image.height) / 2;
            const double from = turned ? double(paper->width - right - 1) : double(left);
            pages.push_back(std::string(paper->name) + " page " + std::to_string(std::lround((from - offset - 1000) / 10)) +
                            (turned ? " turned" : ""));
        }
        EXPECT_EQ(pages, row.pages) << job.listing;
    }
}

// Host collation needs copies above 1: a copy count of 0 or less used to turn it on and replay
// no copy at all, the job still succeeding.
TEST_F(JobTest, HostCollationNeedsMoreThanOneCopy)
{
    JobPrinter p(u"Job collation");
    ASSERT_TRUE(p.dc.ok);
    BYTE* dm = p.dc.bytes.data();
    ModelBits bits{};
    bits.words[0] = 1u << 16;
    ASSERT_EQ(ddm_SetItemNumber(18, dm, nullptr, 1), 0);
    for (const auto& [copies, collated] : std::vector<std::pair<SHORT, LONG>>{{-2, 0}, {0, 0}, {1, 0}, {2, 1}, {3, 1}}) {
        p.dc.devmode()->dmCopies = copies;
        JobSettings s{};
        ASSERT_EQ(pdev_ReadJobSettings(&s, 0x03000000, dm, nullptr, bits), 0) << copies;
        EXPECT_EQ(s.hostCollation, collated) << copies;
        EXPECT_EQ(s.hostReplay, DWORD(collated)) << copies;
    }
}

namespace {

// The settings of a combination job in the DDM items the engine reads.
std::vector<std::pair<WORD, LONG>> comboSettings(const ComboJob& j)
{
    std::vector<std::pair<WORD, LONG>> s = {{265, kComboDocumentSource}, {kIdDuplex, j.duplex}, {1312, j.reverse ? 1 : 0},
                                            {1334, j.skipBlank ? 1 : 0}, {270, j.colourAuto ? 3 : 1},
                                            {1289, j.colourAuto ? 1 : 0}, {kIdOrientation, j.landscape ? 2 : 1},
                                            {kIdCopies, j.copies}, {18, j.hostCopies ? 1 : 0}};
    if (j.layout == ComboLayout::PagesPerSheet) {
        s.push_back({295, j.perSheet});
        s.push_back({264, j.order});
    } else if (j.layout == ComboLayout::Poster) {
        s.push_back({321, 1});
        s.push_back({296, j.poster * 257});
    } else {
        s.push_back({321, 2});
        s.push_back({446, j.kind});
        s.push_back({j.kind == 1 ? WORD(4364) : WORD(323), j.sheetsEach});
        s.push_back({322, j.binding - 1});
    }
    if (j.cover != 0) {
        s.push_back({404, 1});
        s.push_back({1340, j.cover == 3 ? 0 : 1});
        s.push_back({407, j.cover == 2 ? kComboCoverOneSided : kComboCoverTwoSided});
    }
    s.push_back({405, j.backCover ? 1 : 0});
    s.push_back({408, kComboBackCoverSource});
    s.push_back({406, j.inserts ? 1 : 0});
    s.push_back({409, kComboInsertSource});
    s.push_back({1834, 1});
    s.push_back({1835, 3});
    return s;
}

WORD hexWord(const std::string& hexText, size_t offset)
{
    return static_cast<WORD>(std::stoul(hexText.substr(2 * offset, 2), nullptr, 16) |
                             std::stoul(hexText.substr(2 * offset + 2, 2), nullptr, 16) << 8);
}

// The sides the decomposer got, as PlannedJob writes them: word, media code (the model's source
// number + 10), and per mark its cell and page. A mark's cell is its slot's, told by the axis it
// came with (the slot matrices of its side); a booklet's or a poster's
// pages stand in their order.
ComboSides recordedSides(PdevState* pdev, const ComboJob& job)
{
    // The slot matrices of fronts and backs (the test model feeds no side turned).
    std::vector<std::pair<ImpMatrix, int>> slots[2];
    if (job.layout == ComboLayout::PagesPerSheet)
        for (int s = 0; s < job.perSheet; ++s)
            for (int side = 0; side < 2; ++side) {
                ImpMatrix m{};
                if (imp_SlotDeviceMatrix(&pdev->layout, s, side, false, &m) == 0)
                    slots[side].push_back({m, s});
            }
    ComboSides out;
    std::vector<std::pair<int, int>> cells;
    size_t head = 0;
    float tx = 0, ty = 0;
    int tile = 0;
    const auto close = [&] {
        out[head + 2] = static_cast<int>(cells.size());
        std::sort(cells.begin(), cells.end());
        for (const auto& [cell, page] : cells) {
            out.push_back(cell);
            out.push_back(page);
        }
        cells.clear();
    };
    bool open = false;
    for (const std::string& line : Recorder::get().lines()) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        if (name == "HB_StartPage") {
            std::string descriptor, spool, parameter;
            words >> descriptor >> spool >> parameter;
            head = out.size();
            out.push_back(hexWord(parameter, offsetof(HB_PageParameter, pageSide)));
            out.push_back(hexWord(parameter, offsetof(HB_PageParameter, attribute26)) - 10);
            out.push_back(0);
            open = true;
        } else if (name == "HB_SetAxis") {
            float a, b, c, d;
            words >> a >> b >> c >> d >> tx >> ty;
        } else if (name == "HB_DrawRectangle" && open) {
            float left = 0;
            words >> left;
            const int page = static_cast<int>(std::lround((left - 1000) / 10));
            int cell = 0;
            if (job.layout == ComboLayout::PagesPerSheet) {
                cell = -1;
                for (const auto& [m, s] : slots[out[head] == 2 ? 1 : 0])
                    if (std::fabs(m.tx - tx) < 0.5f && std::fabs(m.ty - ty) < 0.5f)
                        cell = planned_Cell(job.perSheet, job.order, job.landscape, s);
            } else if (job.layout == ComboLayout::Poster) {
                cell = tile++;
            } else {
                cell = static_cast<int>(cells.size());
            }
            cells.push_back({cell, page});
        } else if (name == "HB_EndPage" && open) {
            close();
            open = false;
        }
    }
    return out;
}

// The planned sides in the terms the decomposer shows: no blank pages in cells, a poster's tiles
// counted in the order they come, a booklet side's pages in order.
ComboSides comparable(const ComboJob& job, const ComboSides& planned)
{
    ComboSides out;
    int tile = 0;
    for (size_t i = 0; i + 2 < planned.size();) {
        out.push_back(planned[i]);
        out.push_back(planned[i + 1]);
        const size_t countAt = out.size();
        out.push_back(0);
        const int n = planned[i + 2];
        i += 3;
        std::vector<std::pair<int, int>> cells;
        for (int c = 0; c < n; ++c, i += 2)
            if (!combo_PageIsBlank(planned[i + 1]))
                cells.push_back({planned[i], planned[i + 1]});
        if (job.layout == ComboLayout::Poster)
            for (auto& cell : cells)
                cell.first = tile++;
        if (job.layout == ComboLayout::Booklet) {
            std::sort(cells.begin(), cells.end(), [](auto x, auto y) { return x.second > y.second; });
            for (size_t k = 0; k < cells.size(); ++k)
                cells[k].first = static_cast<int>(k);
        }
        out[countAt] = static_cast<int>(cells.size());
        for (const auto& [cell, page] : cells) {
            out.push_back(cell);
            out.push_back(page);
        }
    }
    return out;
}

}

// A seeded sample of the page-order combinations through the real engine on the DDI harness into
// the recording decomposer, each page drawing a mark that tells its number: the sides, their
// words, media codes and cells are the ones the engine's planning functions give (the full set
// runs in page_combination_tests). The one-sided cover paper is left out: the paper reader lets
// every source print two-sided.
TEST_F(JobTest, ASampleOfPageOrderCombinationsPrintsWhatThePlanSays)
{
    const unsigned seed = 7761;
    std::printf("page order combinations through the engine, seed %u\n", seed);
    std::mt19937 random(seed);
    int failures = 0;
    for (int n = 0; n < 300; ++n) {
        ComboJob j;
        const int layout = static_cast<int>(random() % 4);
        j.layout = layout == 3 ? ComboLayout::Booklet : layout == 2 ? ComboLayout::Poster : ComboLayout::PagesPerSheet;
        j.perSheet = layout == 0 ? 1 : 1 << (1 + random() % 5);
        j.order = static_cast<int>(random() % 7);
        j.landscape = random() % 2 != 0;
        j.poster = 2 + static_cast<int>(random() % 3);
        j.kind = static_cast<int>(random() % 3);
        j.sheetsEach = 1 + static_cast<int>(random() % 2);
        j.binding = 1 + static_cast<int>(random() % 2);
        j.bit10 = random() % 2 != 0;
        j.reverse = random() % 2 != 0;
        j.duplex = 1 + static_cast<int>(random() % 3);
        j.manual = j.duplex != 1 && random() % 2 != 0;
        const int copies = static_cast<int>(random() % 3);
        j.copies = copies == 0 ? 1 : 2;
        j.hostCopies = copies == 1;
        static constexpr int kCovers[3] = {0, 1, 3};
        j.cover = kCovers[random() % 3];
        j.backCover = random() % 2 != 0;
        j.inserts = random() % 2 != 0;
        j.colourAuto = random() % 2 != 0;
        j.skipBlank = random() % 2 != 0;
        j.pages = 1 + static_cast<int>(random() % 12);
        SCOPED_TRACE(combo_Describe(j));
        const std::string model = "pdevcombo" + std::to_string((j.bit10 ? 1 : 0) + (j.manual ? 2 : 0));
        JobPrinter p(u"Job combination", model);
        ASSERT_TRUE(p.dc.ok);
        for (const auto& [id, value] : comboSettings(j)) {
            if (id == 4364) // a printer-data item, set on the PDEV below
                continue;
            ASSERT_EQ(ddm_SetItemNumber(id, p.dc.bytes.data(), nullptr, value), 0) << id;
        }
        p.dc.devmode()->dmCopies = static_cast<SHORT>(j.copies);
        Document doc(p.printer.handle, p.dc);
        ASSERT_NE(doc.pdev, nullptr);
        // The cover items live in the printer's data as well: set them where the PDEV reads.
        for (const auto& [id, value] : comboSettings(j))
            ASSERT_EQ(ddm_SetItemNumber(id, doc.pdev->devmode, doc.pdev->printerData, value), 0) << id;
        Recorder::get().clear();
        std::string results;
        results += doc.step('D');
        for (int page = 1; page <= j.pages; ++page) {
            results += doc.step('P');
            if (!combo_PageIsBlank(page)) {
                doc.marks = page - 1;
                results += doc.step('M');
            }
            results += doc.step('S');
        }
        results += doc.step('E');
        EXPECT_EQ(results, std::string(results.size(), '1'));
        const ComboSides expected = comparable(j, planned_Job(j).sides);
        const ComboSides got = recordedSides(doc.pdev, j);
        if (got != expected && ++failures <= 10)
            ADD_FAILURE() << "expected " << combo_SidesText(expected) << "\n  printed  " << combo_SidesText(got);
    }
    EXPECT_EQ(failures, 0);
}
