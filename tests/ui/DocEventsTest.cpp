// The document events on a printer context whose device is the scripted PNG responder: the
// escapes each event sends, in order and with their bytes; the refusals the push outlives; the
// DC DEVMODE; the stamp the library builds itself when the graphics library has none; the boxes
// that cancel a job; the node list shared by contexts on two threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "GdiDevice.h"
#include "GdiPrinter.h"
#include "Launcher.h"
#include "Loader.h"
#include "SheetFixture.h"
#include "Spooler.h"
#include "SpoolerJobs.h"
#include "System.h"
#include "support/ui/UiSession.h"
#include "ddm_DcDevmode.h"
#include "esc_Records.h"
#include "evt_Events.h"
#include "evt_Node.h"
#include "util_Lock.h"
#include "LastError.h"
#include "User.h"

#include "DocEventsFixture.h"

namespace {

TEST_F(DocEventsTest, EachEventSendsItsEscapesInOrder)
{
    sent();
    DOCINFOW info{sizeof(DOCINFOW), u"Report.txt", nullptr, nullptr, 0};
    const DOCINFOW* pointer = &info;
    ASSERT_EQ(event(DOCUMENTEVENT_STARTDOC, sizeof pointer, &pointer), 1);
    const std::vector<int> startDoc = sent();
    const int job = StartDocW(dc_, &info);
    ASSERT_GT(job, 0);
    DWORD id = DWORD(job);
    ASSERT_EQ(event(DOCUMENTEVENT_STARTDOCPOST, sizeof id, &id), 1);
    const std::vector<int> startDocPost = sent();
    ASSERT_EQ(StartPage(dc_), 1);
    ASSERT_EQ(event(DOCUMENTEVENT_STARTPAGE), 1);
    const std::vector<int> startPage = sent();
    setAnswer(kEscPageEndQuery, 1, bytesOf(pageEnd(0, 1, 1)));
    setAnswer(kEscGetJobStamp, 1, bytesOf(stampWith({0x101, -1, -1, -1, -1, -1})));
    ASSERT_EQ(event(DOCUMENTEVENT_ENDPAGE), 1);
    const std::vector<int> endPage = sent();
    ASSERT_EQ(EndPage(dc_), 1);
    setAnswer(kEscPageEndQuery, 1, bytesOf(pageEnd(1, 0, 1)));
    ASSERT_EQ(event(DOCUMENTEVENT_ENDDOC), 1);
    const std::vector<int> endDoc = sent();

    struct Row {
        const char* event;
        const std::vector<int>& got;
        std::vector<int> want;
    };
    const Row rows[] = {
        {"STARTDOC", startDoc, {0x5020, 0x5002, 0x5028, 0x502E, 0x5009, 0x5005}},
        // The auxiliary program's 0x5002 (no program in this model), then the push.
        {"STARTDOCPOST", startDocPost,
         {0x502A, 0x5002, 0x5002, 0x5021, 0x5100, 0x5023, 0x5005, 0x500B, 0x5007, 0x5029, 0x502C, 0x5021}},
        {"STARTPAGE", startPage, {0x5002, 0x5010}},
        {"ENDPAGE", endPage, {0x5001, 0x5002, 0x5003, 0x5003, 0x5006, 0x5008, 0x5008}},
        // The sheet overlay and the stamp share one extra page.
        {"ENDDOC", endDoc, {0x5001, 0x5002, 0x5044, 0x5003, 0x5003, 0x5006, 0x5008, 0x5008, 0x5044}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.got, r.want) << r.event;
}

TEST_F(DocEventsTest, PushRecordsCarryTheirSizesAndBrackets)
{
    startJob();
    DWORD id = 7;
    const DWORD before = DWORD(responder_.escapes.size());
    (void)before;
    sent();
    ASSERT_EQ(event(DOCUMENTEVENT_STARTDOCPOST, sizeof id, &id), 1);
    struct Size {
        int code;
        size_t bytes;
    };
    const Size sizes[] = {{kEscDocumentName, 522}, {kEscSetDevmode, 5552}, {kEscSetPrinterData, 5432},
                          {kEscSetJobStamp, 768},  {kEscSetPageMode, 12},  {kEscHostBlock, 2112},
                          {kEscPaperRegion, 2},    {kEscTransfer, 2}};
    for (const Size& s : sizes)
        EXPECT_EQ(inputOf(s.code).size(), s.bytes) << std::hex << s.code;
    // The transfer opens with 0 and closes with 1; the host block names computer, document, printer.
    std::vector<WORD> transfer;
    for (size_t i = 0; i < responder_.escapes.size(); ++i)
        if (responder_.escapes[i] == kEscTransfer)
            transfer.push_back(WORD(responder_.inputs[i][0] | responder_.inputs[i][1] << 8));
    EXPECT_EQ(transfer, (std::vector<WORD>{0, 1}));
    HostBlock host;
    std::memcpy(&host, inputOf(kEscHostBlock).data(), sizeof host);
    EXPECT_EQ(textOf(host.computer), u"ZEPHHOST");
    EXPECT_EQ(textOf(host.document), u"Report.txt");
    EXPECT_EQ(textOf(host.printer), kPrinter);
}

TEST_F(DocEventsTest, ARefusedPushEscapeFailsThePushButTheRestStillGo)
{
    startJob();
    for (int refused : {kEscDocumentName, kEscSetDevmode, kEscHostBlock, kEscTransfer}) {
        SCOPED_TRACE(refused);
        setAnswer(refused, -1);
        sent();
        DWORD id = 1;
        EXPECT_EQ(event(DOCUMENTEVENT_STARTDOCPOST, sizeof id, &id), -1);
        const std::vector<int> codes = sent();
        ASSERT_FALSE(codes.empty());
        EXPECT_EQ(codes.back(), kEscTransfer);
        EXPECT_EQ(std::count(codes.begin(), codes.end(), kEscHostBlock), 1);
        responder_.answers.pop_back();
    }
}

TEST_F(DocEventsTest, BracketsCloseAfterAFailedDrawingAndARefusedBracketDrawsNothing)
{
    startJob();
    ASSERT_EQ(StartPage(dc_), 1);
    setAnswer(kEscPageEndQuery, 1, bytesOf(pageEnd(0, 1, 0)));
    // A font no face answers: the drawing fails, the bracket still closes.
    setText(299, u"Draft");
    sent();
    setAnswer(kEscOverlayBracket, -1);
    EXPECT_EQ(event(DOCUMENTEVENT_ENDPAGE), -1);
    EXPECT_EQ(sent(), (std::vector<int>{0x5001, 0x5002, 0x5003}));
    responder_.answers.pop_back();
    setAnswer(kEscStampBracket, -1);
    setAnswer(kEscPageEndQuery, 1, bytesOf(pageEnd(0, 0, 1)));
    setAnswer(kEscGetJobStamp, 1, bytesOf(stampWith({0x101, -1, -1, -1, -1, -1})));
    EXPECT_EQ(event(DOCUMENTEVENT_ENDPAGE), -1);
    EXPECT_EQ(sent(), (std::vector<int>{0x5001, 0x5002, 0x5006, 0x5008}));
}

TEST_F(DocEventsTest, EdgeCasesOfTheEventTable)
{
    // Events the library does not handle, and a missing printer handle.
    EXPECT_EQ(event(9), 0);
    EXPECT_EQ(event(11), 0);
    EXPECT_EQ(evt_DocumentEvent(nullptr, dc_, DOCUMENTEVENT_STARTPAGE, 0, nullptr, 0, nullptr), -1);
    EXPECT_EQ(evt_DocumentEvent(printer_->printer, nullptr, DOCUMENTEVENT_STARTDOC, 0, nullptr, 0, nullptr), -1);
    // A DEVMODE already in the DC form passes unchanged: 1 and nothing handed out.
    DEVMODEW* given = reinterpret_cast<DEVMODEW*>(dcDevmode_.data());
    BYTE* handed = reinterpret_cast<BYTE*>(1);
    EXPECT_EQ(event(DOCUMENTEVENT_RESETDCPRE, sizeof given, &given, sizeof handed, &handed), 1);
    EXPECT_EQ(handed, nullptr);
    // Without a DEVMODE the printer's own is handed out in the DC form.
    handed = nullptr;
    given = nullptr;
    EXPECT_EQ(event(DOCUMENTEVENT_RESETDCPRE, sizeof given, &given, sizeof handed, &handed), 1);
    ASSERT_NE(handed, nullptr);
    EXPECT_EQ(handed[5552], 24);
    EXPECT_EQ(event(DOCUMENTEVENT_RESETDCPOST, sizeof handed, &handed), 1);
    // The DC DEVMODE: dmDriverExtra 5356 and the trailer's marker 24 at byte 5552.
    DEVMODEW head;
    std::memcpy(&head, dcDevmode_.data(), sizeof head);
    EXPECT_EQ(head.dmSize + head.dmDriverExtra, kDdmDcDevmodeSize);
    EXPECT_EQ(head.dmDriverExtra, 5356);
    EXPECT_EQ(dcDevmode_[5552] | dcDevmode_[5553] << 8, 24);
}

// The device's answer to the received-block size query is believed only up to the largest
// extension a job can store; past it the job goes on without a received block.
TEST_F(DocEventsTest, AReceivedBlockSizeBeyondAnyExtensionIsRefused)
{
    struct Row {
        DWORD size;
        bool kept;
    };
    // The refused rows first, stopping at the first: a believed 2 GiB would be allocated.
    for (const Row r : {Row{0x10000, false}, Row{0x7FFFFFF0, false}, Row{16, true}, Row{0xFFFF, true}}) {
        SCOPED_TRACE(r.size);
        std::vector<BYTE> answer(sizeof r.size);
        std::memcpy(answer.data(), &r.size, sizeof r.size);
        setAnswer(kEscExtensionQuery, 1, answer);
        DOCINFOW info{sizeof(DOCINFOW), u"Report.txt", nullptr, nullptr, 0};
        const DOCINFOW* pointer = &info;
        (void)event(DOCUMENTEVENT_STARTDOC, sizeof pointer, &pointer);
        const DocEventNode* node = evt_FindNode(printer_->printer);
        ASSERT_NE(node, nullptr);
        ASSERT_EQ(node->received != nullptr, r.kept);
        EXPECT_EQ(node->receivedSize, r.kept ? r.size : 0u);
    }
}

TEST_F(DocEventsTest, StartPageSendsTheDefaultMarginsForAPaperWithoutModelRecord)
{
    startJob();
    set(8, 70);  // a paper code the model has no record for
    sent();
    ASSERT_EQ(event(DOCUMENTEVENT_STARTPAGE), 1);
    const std::vector<BYTE> record = inputOf(kEscPageMargins);
    ASSERT_EQ(record.size(), sizeof(PageMarginRecord));
    PageMarginRecord r;
    std::memcpy(&r, record.data(), sizeof r);
    EXPECT_EQ(r.paper, 256);
    for (WORD m : r.margins)
        EXPECT_EQ(m, 46);
}

TEST_F(DocEventsTest, ExtraPageAtTheEndOpensOnceAndOnlyWhenSomethingIsDue)
{
    startJob();
    struct Case {
        const char* what;
        PageEndAnswer answer;
        int pages;
    };
    setAnswer(kEscGetJobStamp, 1, bytesOf(stampWith({0x101, -1, -1, -1, -1, -1})));
    const Case cases[] = {
        {"sheet overlay and stamp", pageEnd(1, 0, 1), 1},
        {"stamp alone", pageEnd(0, 0, 1), 1},
        {"nothing due", pageEnd(0, 0, 0), 0},
    };
    for (const Case& c : cases) {
        setAnswer(kEscPageEndQuery, 1, bytesOf(c.answer));
        responder_.steps.clear();
        sent();
        EXPECT_EQ(event(DOCUMENTEVENT_ENDDOC), 1) << c.what;
        EXPECT_EQ(std::count(responder_.steps.begin(), responder_.steps.end(), GDI_DOC_START_PAGE), c.pages)
            << c.what;
        std::vector<DWORD> marks;
        for (size_t i = 0; i < responder_.escapes.size(); ++i)
            if (responder_.escapes[i] == kEscExtraPage) {
                DWORD v;
                std::memcpy(&v, responder_.inputs[i].data(), sizeof v);
                marks.push_back(v);
            }
        const std::vector<DWORD> want = c.pages == 1 ? std::vector<DWORD>{1, 0} : std::vector<DWORD>{};
        EXPECT_EQ(marks, want) << c.what;
    }
}

TEST_F(DocEventsTest, TwoContextsOnTwoThreadsMakeAndFreeTheirNodes)
{
    // Linked into the test, the library was never attached; without the lock a loaded library has,
    // the two threads would race on the list.
    ASSERT_EQ(util_InitLock(util_LockIndex(UtilLock::DocumentEvents)), 1);
    const int before = evt_NodeCount();
    auto run = [this](int n) {
        for (int i = 0; i < 20; ++i) {
            HANDLE printer = nullptr;
            std::u16string name = kPrinter;
            if (!OpenPrinterW(name.data(), &printer, nullptr)) {
                ADD_FAILURE() << "thread " << n << " could not open the printer";
                return;
            }
            DOCEVENT_CREATEDCPRE pre{nullptr, nullptr, reinterpret_cast<DEVMODEW*>(dcDevmode_.data()), FALSE};
            BYTE* handed = nullptr;
            EXPECT_EQ(evt_DocumentEvent(printer, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, sizeof handed,
                                        &handed),
                      1)
                << n;
            EXPECT_NE(evt_FindNode(printer), nullptr);
            EXPECT_EQ(evt_DocumentEvent(printer, nullptr, DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, nullptr), 1);
            EXPECT_EQ(evt_FindNode(printer), nullptr);
            ClosePrinter(printer);
        }
    };
    std::thread a(run, 1), b(run, 2);
    a.join();
    b.join();
    EXPECT_EQ(evt_NodeCount(), before);
}

// A second CREATEDCPRE on the handle that already has a node (a caller that made its context
// twice) replaces the node: the one DELETEDC that follows frees it, and the pin with it.
TEST_F(DocEventsTest, ASecondCreateOnOneHandleLeavesOneNodeForTheDelete)
{
    // The pin loads the library's own module again: a library, or a container loaded as data.
    const auto loaded = [] { return PLT_LiveLibraries() + PLT_LiveDataModules(); };
    const int nodes = evt_NodeCount();
    const long libraries = loaded();
    const DocEventNode* first = evt_FindNode(printer_->printer);
    ASSERT_NE(first, nullptr);
    const bool pinned = first->pinned != nullptr;
    DOCEVENT_CREATEDCPRE pre{nullptr, nullptr, reinterpret_cast<DEVMODEW*>(devmode_.data()), FALSE};
    BYTE* handed = nullptr;
    ASSERT_EQ(event(DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, sizeof handed, &handed), 1);
    EXPECT_EQ(event(DOCUMENTEVENT_CREATEDCPOST, sizeof handed, &handed), 1);
    EXPECT_EQ(evt_NodeCount(), nodes);
    EXPECT_EQ(loaded(), libraries);
    EXPECT_EQ(event(DOCUMENTEVENT_DELETEDC), 1);
    EXPECT_EQ(evt_FindNode(printer_->printer), nullptr);
    EXPECT_EQ(evt_NodeCount(), nodes - 1);
    if (pinned) {
        EXPECT_EQ(loaded(), libraries - 1) << "the library stays pinned";
    }
}

TEST_F(DocEventsTest, StampItemsAtOnePositionAreDrawnOnceJoined)
{
    startJob();
    ASSERT_EQ(StartPage(dc_), 1);
    setAnswer(kEscPageEndQuery, 1, bytesOf(pageEnd(0, 0, 1)));
    struct Case {
        const char* what;
        JobStampRecord record;
        std::vector<std::string> texts;
    };
    JobStampRecord noOwner = stampWith({0x101, 0x101, -1, -1, -1, -1});
    noOwner.owner[0] = 0;
    const Case cases[] = {
        {"user, owner, document at one place", stampWith({0x101, 0x101, 0x101, -1, -1, -1}),
         {"\"alice : OWNER : Report.txt\""}},
        {"two places", stampWith({0x101, -1, 0x303, 0x101, -1, -1}), {"\"alice : 3\"", "\"Report.txt\""}},
        {"date and time", stampWith({-1, -1, -1, -1, 0x202, 0x202}), {"\"2026/12/16 : 13:45\""}},
        {"an empty owner joins nothing", noOwner, {"\"alice\""}},
        {"every position -1", stampWith({-1, -1, -1, -1, -1, -1}), {}},
    };
    for (const Case& c : cases) {
        setAnswer(kEscGetJobStamp, 1, bytesOf(c.record));
        EXPECT_EQ(event(DOCUMENTEVENT_ENDPAGE), 1) << c.what;
        EXPECT_EQ(drawnTexts(), c.texts) << c.what;
    }
}

// Without stamp texts in the graphics library the record is built here from the job: the same
// stamp on every page, its joined items too.
TEST_F(DocEventsTest, StampBuiltFromTheJobIsTheSameOnEveryPage)
{
    PLT_SetUserName(u"alice");
    const DWORD job = startJob(u"Minutes.txt");
    setAnswer(kEscJobId, 1, bytesOf(job));
    set(kItemStampUser, 1);
    set(1298, 1);
    set(kItemStampPosition, 0x101);
    set(353, 0x101);
    setAnswer(kEscGetJobStamp, -1);
    setAnswer(kEscPageEndQuery, 1, bytesOf(pageEnd(0, 0, 1)));
    std::vector<std::vector<int>> escapes;
    for (int page = 1; page <= 3; ++page) {
        ASSERT_EQ(StartPage(dc_), 1);
        sent();
        EXPECT_EQ(event(DOCUMENTEVENT_ENDPAGE), 1) << page;
        EXPECT_EQ(drawnTexts(), (std::vector<std::string>{"\"alice : Minutes.txt\""})) << page;
        escapes.push_back(sent());
        ASSERT_EQ(EndPage(dc_), 1);
    }
    // The first page asks for the job's id; later pages only refresh the counter.
    EXPECT_EQ(escapes[0], (std::vector<int>{0x5001, 0x5002, 0x5006, 0x5043, 0x5008, 0x5008}));
    EXPECT_EQ(escapes[2], (std::vector<int>{0x5001, 0x5002, 0x5006, 0x500D, 0x5008, 0x5008}));
    PLT_SetUserName(nullptr);
    PLT_SetUserName(u"");
}

TEST(DocEventsStampTextTest, DatePatternsFollowTheLocalesDateOrder)
{
    placeSheetResources();
    const SYSTEMTIME when{2026, 3, 1, 7, 9, 5, 0, 0};
    struct Case {
        int order;   // -1: the locale cannot be read
        const char16_t* date;
    };
    const Case cases[] = {{0, u"03/07/2026"}, {1, u"07/03/2026"}, {2, u"2026/03/07"}, {-1, u"2026/03/07"}};
    for (const Case& c : cases) {
        PLT_SetLocaleDateOrder(c.order < 0 ? 0 : c.order);
        PLT_SetUserCountry(c.order < 0 ? 0 : 1);
        WCHAR out[11];
        evt_FormatStampDate(when, out, 11);
        EXPECT_EQ(std::u16string(out), c.date) << c.order;
    }
    PLT_SetUserCountry(1);
    PLT_SetLocaleDateOrder(0);
    WCHAR time[6];
    evt_FormatStampTime(when, time, 6);
    EXPECT_EQ(std::u16string(time), u"09:05");
}

TEST_F(DocEventsTest, OwnerTextRules)
{
    struct Case {
        LONG set, kind1, kind2;
        const char16_t* text1;
        const char16_t* text2;
        const char16_t* owner;
    };
    // Without model feature 25: item 5121 for set 0 with 5127 = 7, item 5150 for set 1 with
    // 5178 = 7; else the job's user, a backslash and its machine.
    const Case cases[] = {
        {0, 7, 0, u"Ann", u"Bob", u"Ann"},
        {1, 0, 7, u"Ann", u"Bob", u"Bob"},
        {0, 1, 7, u"Ann", u"Bob", u"alice\\PC9"},
        {1, 7, 1, u"Ann", u"Bob", u"alice\\PC9"},
        {0, 7, 0, u"", u"Bob", u"alice\\PC9"},
        {2, 7, 7, u"Ann", u"Bob", u"alice\\PC9"},
    };
    for (const Case& c : cases) {
        set(5163, c.set);
        set(5127, c.kind1);
        set(5178, c.kind2);
        setText(5121, c.text1);
        setText(5150, c.text2);
        WCHAR owner[32];
        evt_FillStampOwner(printer_->context, devmode_.data(), printerData_.data(), u"alice", u"PC9", owner, 32);
        EXPECT_EQ(std::u16string(owner), c.owner) << c.set << " " << c.kind1 << " " << c.kind2;
    }
}

// The model whose owner comes from the settings (feature bit 25).
class DocEventsOwnerTest : public DocEventsTest {
protected:
    DocEventsOwnerTest() : DocEventsTest({"docown", std::string(kModelStrings) + "  field 26 0x02000000\n"}) {}
};

TEST_F(DocEventsOwnerTest, OwnerTextRulesWithTheOwnerFromTheSettings)
{
    struct Case {
        LONG set, typed1, typed2, kind1, kind2;
        const char16_t* typed;
        const char16_t* owner;
    };
    // Item 5174 when the set's switch (5164 for set 0, 5165 for any other) is 1, else 5121 or 5150
    // as without the feature; else the job's user alone.
    const Case cases[] = {
        {0, 1, 0, 7, 0, u"Typed", u"Typed"},
        {0, 0, 1, 7, 0, u"Typed", u"Ann"},
        {0, 0, 1, 1, 7, u"Typed", u"alice"},
        {0, 1, 0, 7, 0, u"", u"alice"},
        {1, 0, 1, 7, 0, u"Typed", u"Typed"},
        {2, 1, 0, 0, 7, u"Typed", u"Bob"},
        {1, 0, 0, 7, 1, u"Typed", u"alice"},
    };
    for (const Case& c : cases) {
        set(5163, c.set);
        set(5164, c.typed1);
        set(5165, c.typed2);
        set(5127, c.kind1);
        set(5178, c.kind2);
        setText(5174, c.typed);
        setText(5121, u"Ann");
        setText(5150, u"Bob");
        WCHAR owner[32];
        evt_FillStampOwner(printer_->context, devmode_.data(), printerData_.data(), u"alice", u"PC9", owner, 32);
        EXPECT_EQ(std::u16string(owner), c.owner) << c.set << " " << c.typed1 << " " << c.typed2 << " " << c.kind1
                                                  << " " << c.kind2;
    }
}

TEST_F(DocEventsTest, RequiredOwnerBoxCancelsTheJob)
{
    set(334, 1);
    setText(5129, u"");
    UiSession s;
    int answer = 0;
    DOCINFOW info{sizeof(DOCINFOW), u"Report.txt", nullptr, nullptr, 0};
    s.start([&] {
        const DOCINFOW* pointer = &info;
        answer = event(DOCUMENTEVENT_STARTDOC, sizeof pointer, &pointer);
    });
    s.ok();
    ASSERT_TRUE(s.finished());
    EXPECT_EQ(answer, -1);
    const PltBoxRecord box = s.lastBox();
    WCHAR text[512], caption[64];
    evt_LoadString(9328, text, 512);
    evt_LoadString(6, caption, 64);
    EXPECT_EQ(box.text, std::u16string(text));
    EXPECT_EQ(box.caption, std::u16string(caption));
    EXPECT_NE(box.style & MB_SYSTEMMODAL, 0u);
}

TEST_F(DocEventsTest, SharedPrinterWarningCancelOrOk)
{
    PLT_EditPrinter(printer_->printer, [](PltPrinter& p) {
        p.attributes = PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_NETWORK;
        return DWORD(ERROR_SUCCESS);
    });
    set(336, 1);
    const DWORD shared = 1;
    setAnswer(kEscSharedPrinter, 1, bytesOf(shared));
    for (int button : {IDCANCEL, IDOK}) {
        DOCINFOW info{sizeof(DOCINFOW), u"Report.txt", nullptr, nullptr, 0};
        const DOCINFOW* pointer = &info;
        ASSERT_EQ(event(DOCUMENTEVENT_STARTDOC, sizeof pointer, &pointer), 1);
        UiSession s;
        int answer = 0;
        sent();
        s.start([&] {
            DWORD id = 1;
            answer = event(DOCUMENTEVENT_STARTDOCPOST, sizeof id, &id);
        });
        s.answer(button);
        ASSERT_TRUE(s.finished());
        WCHAR text[1024];
        evt_LoadString(3, text, 1024);
        EXPECT_EQ(s.lastBox().text, std::u16string(text));
        const std::vector<int> codes = sent();
        if (button == IDCANCEL) {
            EXPECT_EQ(answer, -1);
            EXPECT_EQ(codes, std::vector<int>{0x502A});
        } else {
            EXPECT_EQ(answer, 1);
            EXPECT_EQ(std::count(codes.begin(), codes.end(), kEscWarningShown), 1);
        }
    }
}

TEST_F(DocEventsTest, AuxiliaryProgramCommandLine)
{
    PLT_EditPrinter(printer_->printer, [](PltPrinter& p) {
        p.driverPath = u"C:\\Drivers\\zephren.dll";
        return DWORD(ERROR_SUCCESS);
    });
    set(265, 4);
    DEVMODEW head;
    std::memcpy(&head, devmode_.data(), sizeof head);
    head.dmDuplex = 2;
    std::memcpy(devmode_.data(), &head, sizeof head);
    answerDevmode();
    PLT_ClearLauncherLog();
    const DWORD job = startJob();
    const std::vector<PltLaunch> log = PLT_LauncherLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].kind, PltLaunch::Process);
    EXPECT_TRUE(log[0].application.empty());
    EXPECT_EQ(log[0].startupSize, 104u);
    EXPECT_EQ(log[0].commandLine, u"C:\\Drivers\\zephaux.exe /ID:" + PLT_Utf8ToWide(std::to_string(job)) +
                                      u" /LOCALE:1033 /TRAY:4 /PNAME:Event printer /DUPLEX:2");
}

} // namespace
