// What the document events read from the printer's stored data and hand on: the job-header set
// of a fax job's destinations with the job monitor's keys, the monitor registrations of
// STARTDOCPOST, the document-property file that a pipe name never opens, and the stamp's date
// and time from the spooler's submission time in the machine's time zone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "DocEventsFixture.h"
#include "File.h"
#include "Path.h"
#include "QmvRecorder.h"
#include "Registry.h"
#include "pjl_Header.h"
#include "reg_PrinterBlock.h"
#include "reg_PrinterData.h"
#include "support/QmvInstall.h"

namespace {

constexpr WORD kItemJobData = 1333;
constexpr WORD kItemMonitorOn = 1321;
constexpr WORD kItemMonitorText = 8201;
constexpr WORD kItemFaxOne = 379;
constexpr WORD kItemFaxCount = 380;
constexpr WORD kItemDocumentFile = 374;

// The job-data model: a header estimate to build sets with (the paper model's device class
// sends faxes: the estimate counts fax lines), the job mode record, a line carrying the job
// monitor's key and the expansion record that ends with the fax destinations.
EventModel jobDataModel()
{
    return {"docjob", std::string(kModelStrings) + "  field 2 64\n  field 24 2\n  field 25 220\n"
                                                   "  record 15 1 { command \"@PJL JOB MODE=\" second \"FAX\" }\n"
                                                   "  record 15 2 { value 8201 command \"@PJL SET MONITOR=\" }\n"
                                                   "  record 15 3 { command \"%\" }\n"};
}

DWORD word32At(const std::vector<BYTE>& bytes, size_t at)
{
    DWORD v = 0;
    if (at + sizeof v <= bytes.size())
        std::memcpy(&v, bytes.data() + at, sizeof v);
    return v;
}

// A DFAX001 send list: the header with its tag and count, then records {kind, number at 2, name
// at 262}.
std::vector<BYTE> faxSendList(const std::vector<std::pair<std::u16string, std::u16string>>& destinations)
{
    std::vector<BYTE> b(kRegFaxHeaderSize + destinations.size() * kRegFaxRecordSize, 0);
    std::memcpy(b.data(), u"DFAX001", sizeof u"DFAX001");
    const WORD count = WORD(destinations.size());
    std::memcpy(b.data() + 16, &count, sizeof count);
    for (size_t i = 0; i < destinations.size(); ++i) {
        BYTE* r = b.data() + kRegFaxHeaderSize + i * kRegFaxRecordSize;
        std::memcpy(r + 2, destinations[i].first.data(), destinations[i].first.size() * 2);
        std::memcpy(r + 262, destinations[i].second.data(), destinations[i].second.size() * 2);
    }
    return b;
}

// The fixture on the job-data model, with our stand-in job-monitor client installed.
class DocEventsJobDataTest : public DocEventsTest {
protected:
    DocEventsJobDataTest() : DocEventsTest(jobDataModel()) {}
    void SetUp() override
    {
        DocEventsTest::SetUp();
        installQmv(ZQMV_PATH);
    }
    void TearDown() override
    {
        uninstallQmv();
        DocEventsTest::TearDown();
    }

    // The printer-wide block as the printer stores it, which STARTDOC reads, with the item set.
    void storePrinterItem(WORD id, LONG value)
    {
        printer_->set(id, value);
        ASSERT_EQ(reg_WritePrinterDataBlob(printer_->printer, printer_->printerData, DDM_PRINTERDATA_SIZE,
                                           kRegBlobPrinterData),
                  1);
        std::vector<BYTE> stored(DDM_PRINTERDATA_SIZE);
        ASSERT_EQ(reg_GetPrinterData(printer_->printer, stored.data(), printer_->context), 1);
        LONG read = -1;
        ASSERT_TRUE(ddm_ReadItemNumber(id, nullptr, stored.data(), &read));
        ASSERT_EQ(read, value) << "the stored block reads back";
    }
    // The job data wanted, with the monitor asked for by the printer and by the job.
    void wantMonitoredJobData()
    {
        set(kItemJobData, 1);
        set(kItemMonitorOn, 1);
        storePrinterItem(kItemMonitorText, 1);
    }
    void makeFaxJob(WORD destinations)
    {
        const DWORD fax = 1;
        setAnswer(kEscFaxJob, 1, bytesOf(fax));
        set(kItemFaxOne, 0);
        set(kItemFaxCount, destinations);
    }

    // STARTDOC, then STARTDOCPOST. STARTDOC's adjustment turns item 1321 off whenever the job
    // data stays on and the printer names a monitor text, so the node is given back the job's
    // own wish in between.
    void startMonitoredJob()
    {
        DOCINFOW info{sizeof(DOCINFOW), u"Report.txt", nullptr, nullptr, 0};
        const DOCINFOW* pointer = &info;
        EXPECT_EQ(event(DOCUMENTEVENT_STARTDOC, sizeof pointer, &pointer), 1);
        DocEventNode* node = evt_FindNode(printer_->printer);
        ASSERT_NE(node, nullptr);
        if (ddm_ItemNumber(kItemJobData, node->devmode, node->printerData) != 0) {
            EXPECT_EQ(ddm_ItemNumber(kItemMonitorOn, node->devmode, node->printerData), 0);
        }
        EXPECT_EQ(ddm_SetItemNumber(kItemMonitorOn, node->devmode, node->printerData, 1), 0);
        (void)PLT_TakeQmvCalls();
        sent();
        DWORD id = 12;
        EXPECT_EQ(event(DOCUMENTEVENT_STARTDOCPOST, sizeof id, &id), 1);
    }

    // The records handed to the monitor's client library since the last call.
    static std::vector<std::vector<BYTE>> monitorRecords()
    {
        std::vector<std::vector<BYTE>> records;
        for (const PltQmvCall& c : PLT_TakeQmvCalls())
            if (c.function == "QmvSetQmvDataEx")
                records.push_back(c.data);
        return records;
    }
    // The node's monitor keys, as texts.
    std::vector<std::string> monitorKeys()
    {
        std::vector<std::string> keys;
        DocEventNode* node = evt_FindNode(printer_->printer);
        if (node == nullptr || node->monitorKeys == nullptr)
            return keys;
        WORD count = 0;
        std::memcpy(&count, node->monitorKeys, sizeof count);
        for (WORD i = 0; i < count; ++i) {
            const char* key = reinterpret_cast<const char*>(node->monitorKeys + sizeof(WORD) + i * kEvtMonitorKeyBytes);
            keys.emplace_back(key, strnlen(key, kEvtMonitorKeyBytes));
        }
        return keys;
    }
};

TEST(DocEventsHeaderSetTest, TheSetsArraysFollowItsItems)
{
    struct Case {
        WORD count;
        DWORD itemSize;
        JobHeaderSetHead head;
        DWORD size;
    };
    const Case cases[] = {
        {2, 300, {2, 300, 20, 620, 628}, 636},
        {1, 8, {1, 8, 20, 28, 32}, 36},
        {3, 1000, {3, 1000, 20, 3020, 3032}, 3044},
        // Past 31 bits nothing is laid out.
        {0xFFFF, 0x7FFF, {}, 0},
    };
    for (const Case& c : cases) {
        JobHeaderSetHead head{};
        EXPECT_EQ(evt_JobHeaderSetLayout(c.count, c.itemSize, &head), c.size) << c.count << " x " << c.itemSize;
        EXPECT_EQ(bytesOf(head), bytesOf(c.head)) << c.count << " x " << c.itemSize;
    }
}

// A fax job to two destinations: one monitor registration and one key for each, and one header
// set of two items sent with 0x5025, each item its header with the destination's key.
TEST_F(DocEventsJobDataTest, TwoFaxDestinationsGoAsOneHeaderSetWithTheirMonitorKeys)
{
    wantMonitoredJobData();
    makeFaxJob(2);
    const std::vector<BYTE> sendList = faxSendList({{u"0123", u"Alpha"}, {u"4567", u"Beta"}});
    ASSERT_EQ(reg_WriteChunkedValue(printer_->printer, sendList.data(), DWORD(sendList.size()), u"FaxSendList",
                                    u"FaxSendListSize"),
              1);
    startMonitoredJob();

    // The job monitor: a record per destination, each naming its own.
    const std::vector<std::vector<BYTE>> records = monitorRecords();
    ASSERT_EQ(records.size(), 2u);
    const char* names[] = {"Alpha", "Beta"};
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_GE(records[i].size(), 608u + 812u);
        const std::string faxName(reinterpret_cast<const char*>(records[i].data() + 608 + 596));
        EXPECT_EQ(faxName.rfind(names[i], 0), 0u) << faxName;
    }
    EXPECT_EQ(monitorKeys(), (std::vector<std::string>{"CL42.JOB7", "CL42.JOB7"}));

    // The push: the stored send list, then the set, then the host block.
    const std::vector<int> codes = responder_.escapes;
    const auto at = [&codes](int code) { return std::find(codes.begin(), codes.end(), code) - codes.begin(); };
    EXPECT_LT(at(kEscFaxDestinations), at(kEscJobHeaderSet));
    EXPECT_LT(at(kEscJobHeaderSet), at(kEscHostBlock));
    EXPECT_EQ(inputOf(kEscFaxDestinations), sendList);
    const std::vector<BYTE> set = inputOf(kEscJobHeaderSet);
    const int estimate = pjl_EstimateHeaderSize(printer_->context, u"Report.txt");
    ASSERT_GT(estimate, 8);
    const DWORD item = DWORD(estimate);
    ASSERT_EQ(set.size(), (item + 8) * 2 + 20);
    EXPECT_EQ(word32At(set, 0), 2u);
    EXPECT_EQ(word32At(set, 4), item);
    EXPECT_EQ(word32At(set, 8), 20u);
    EXPECT_EQ(word32At(set, 12), 20 + 2 * item);
    EXPECT_EQ(word32At(set, 16), 20 + 2 * item + 8);
    for (DWORD i = 0; i < 2; ++i) {
        const size_t start = 20 + i * item;
        const DWORD length = word32At(set, start);
        ASSERT_GT(length, 0u) << i;
        ASSERT_LE(length, item - 4) << i;
        const std::string header(reinterpret_cast<const char*>(set.data() + start + 4), length);
        EXPECT_EQ(header.rfind("\x1B%-12345X", 0), 0u) << i;
        EXPECT_NE(header.find("@PJL SET MONITOR=CL42.JOB7"), std::string::npos) << header;
        EXPECT_NE(header.find(i == 0 ? "0123" : "4567"), std::string::npos) << "destination " << i << header;
        EXPECT_EQ(header.find(i == 0 ? "4567" : "0123"), std::string::npos) << "destination " << i << header;
        EXPECT_TRUE(std::all_of(set.begin() + start + 4 + length, set.begin() + start + item,
                                [](BYTE b) { return b == 0; }))
            << "the rest of item " << i << " stays empty";
    }
}

// The monitor step at STARTDOCPOST registers the job only when the job data, the printer's monitor
// text and the job's monitor switch are all on; keys are kept only when every registration ran.
TEST_F(DocEventsJobDataTest, MonitorRecordsAndKeysAreStoredOnlyWhenEveryRegistrationRan)
{
    wantMonitoredJobData();
    struct Case {
        const char* what;
        int exec;        // what the monitor's start answers
        LONG jobData;    // item 1333
        size_t records;
        std::vector<std::string> keys;
        bool keyInHeader;
    };
    const Case cases[] = {
        {"registered", 1, 1, 1, {"CL42.JOB7"}, true},
        {"the monitor does not start", 0, 1, 1, {}, false},
        {"no job data", 1, 0, 0, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PltQmvAnswers answers;
        answers.exec = c.exec;
        PLT_SetQmvAnswers(answers);
        set(kItemJobData, c.jobData);
        startMonitoredJob();
        EXPECT_EQ(monitorRecords().size(), c.records);
        EXPECT_EQ(monitorKeys(), c.keys);
        const std::vector<BYTE> set = inputOf(kEscJobHeaderSet);
        ASSERT_EQ(set.empty(), c.jobData == 0) << "a set goes whenever the job data is on";
        if (set.empty())
            continue;
        ASSERT_GE(set.size(), 24 + size_t(word32At(set, 20)));
        const std::string header(set.begin() + 24, set.begin() + 24 + word32At(set, 20));
        EXPECT_EQ(header.find("@PJL SET MONITOR=CL42.JOB7") != std::string::npos, c.keyInHeader) << header;
    }
}

// A document-property file named with the pipe prefix, in any case, is never opened: the blocks
// come from the printer's data. Any other name is opened, and read when it holds the blocks.
TEST_F(DocEventsJobDataTest, APipeNamedPropertyFileIsNeverOpened)
{
    constexpr size_t kMarkAt = 3000;
    std::vector<BYTE> fromPrinter(DDM_DEVMODE_SIZE - DDM_EXTENSION_BASE);
    ASSERT_EQ(reg_GetDefaultNDev(printer_->printer, fromPrinter.data()), 1);
    std::vector<BYTE> fromFile = fromPrinter;
    fromPrinter[kMarkAt] = 0xA7;
    fromFile[kMarkAt] = 0x3C;
    ASSERT_EQ(reg_WriteNDevBlocks(printer_->printer, printer_->context, nullptr, kRegTargetPrinterData, nullptr, 0,
                                  fromPrinter.data(), nullptr, 0),
              1);
    const std::string hostFile = DddModels::get().hostPath("job.zdp");
    std::ofstream(hostFile, std::ios::binary).flush();
    const std::u16string file = PLT_HostPathToWindows(hostFile);
    ASSERT_EQ(reg_WriteDocPropFile(file.c_str(), nullptr, 0, fromFile.data(), DWORD(fromFile.size()), nullptr, 0), 1);

    struct Case {
        std::u16string name;
        long opens;
        BYTE mark;
    };
    const Case cases[] = {
        {file, 1, 0x3C},
        {u"\\\\.\\pipe\\zeph-job", 0, 0xA7},
        {u"\\\\.\\PIPE\\zeph-job", 0, 0xA7},
        {u"\\\\.\\PiPe\\zeph-job", 0, 0xA7},
        // Not the prefix: opened (and not found).
        {u"\\\\.\\pipes\\zeph-job", 1, 0xA7},
        {u"\\\\.\\pipezeph-job", 1, 0xA7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(PLT_WideToUtf8(c.name));
        setText(kItemDocumentFile, c.name.c_str());
        PLT_WatchFileOpens(c.name.c_str());
        sent();
        DOCINFOW info{sizeof(DOCINFOW), u"Report.txt", nullptr, nullptr, 0};
        const DOCINFOW* pointer = &info;
        EXPECT_EQ(event(DOCUMENTEVENT_STARTDOC, sizeof pointer, &pointer), 1);
        EXPECT_EQ(PLT_WatchedFileOpens(), c.opens);
        const std::vector<BYTE> devmode = inputOf(kEscSetDevmode);
        ASSERT_EQ(devmode.size(), DDM_DEVMODE_SIZE);
        EXPECT_EQ(devmode[DDM_EXTENSION_BASE + kMarkAt], c.mark);
    }
    PLT_WatchFileOpens(nullptr);
}

// The stamp built from the job: the spooler keeps the submission time in UTC, and the stamp
// shows it in the machine's time zone.
class DocEventsZoneTest : public DocEventsTest {
protected:
    void SetUp() override
    {
        const char* zone = std::getenv("TZ");
        hadZone_ = zone != nullptr;
        if (hadZone_)
            savedZone_ = zone;
        DocEventsTest::SetUp();
        PLT_SetLocaleDateOrder(2);
    }
    void TearDown() override
    {
        DocEventsTest::TearDown();
        PLT_SetLocalTime(nullptr);
        PLT_SetLocaleDateOrder(0);
        if (hadZone_)
            setenv("TZ", savedZone_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    // The job started at the local time in the zone; its GetJobW time and the stamp's text.
    void stampOfJobAt(const char* zone, const SYSTEMTIME& local, const SYSTEMTIME& utc, const std::string& stamp)
    {
        setenv("TZ", zone, 1);
        tzset();
        PLT_SetLocalTime(&local);
        const DWORD job = startJob();
        DWORD needed = 0;
        GetJobW(printer_->printer, job, 1, nullptr, 0, &needed);
        std::vector<BYTE> record(needed);
        ASSERT_TRUE(GetJobW(printer_->printer, job, 1, record.data(), needed, &needed));
        JOB_INFO_1W info;
        std::memcpy(&info, record.data(), sizeof info);
        const SYSTEMTIME& s = info.Submitted;
        EXPECT_EQ((std::vector<WORD>{s.wYear, s.wMonth, s.wDay, s.wHour, s.wMinute}),
                  (std::vector<WORD>{utc.wYear, utc.wMonth, utc.wDay, utc.wHour, utc.wMinute}))
            << "the spooler keeps UTC";
        // The stamp's items are asked for only now, so the record is built from the job.
        PLT_SetLocalTime(nullptr);
        setAnswer(kEscJobId, 1, bytesOf(job));
        set(1300, 1);
        set(1301, 1);
        set(355, 0x101);
        set(356, 0x101);
        setAnswer(kEscGetJobStamp, -1);
        setAnswer(kEscPageEndQuery, 1, bytesOf(pageEnd(0, 0, 1)));
        ASSERT_EQ(StartPage(dc_), 1);
        EXPECT_EQ(event(DOCUMENTEVENT_ENDPAGE), 1);
        EXPECT_EQ(drawnTexts(), std::vector<std::string>{"\"" + stamp + "\""});
    }

private:
    bool hadZone_ = false;
    std::string savedZone_;
};

TEST_F(DocEventsZoneTest, AJobSubmittedEastOfUtcIsStampedWithTheLocalDay)
{
    // 08:30 on the 16th nine hours east is 23:30 on the 15th in UTC.
    stampOfJobAt("JST-9", {2026, 12, 3, 16, 8, 30, 0, 0}, {2026, 12, 2, 15, 23, 30, 0, 0}, "2026/12/16 : 08:30");
}

TEST_F(DocEventsZoneTest, AJobSubmittedWestOfUtcOnNewYearsEveKeepsItsYear)
{
    // 21:00 on New Year's Eve five hours west is already 02:00 of the new year in UTC.
    stampOfJobAt("EST5", {2026, 12, 4, 31, 21, 0, 0, 0}, {2027, 1, 5, 1, 2, 0, 0, 0}, "2026/12/31 : 21:00");
}

TEST_F(DocEventsZoneTest, AHalfHourZoneShiftsTheMinutes)
{
    stampOfJobAt("IST-5:30", {2026, 6, 1, 15, 13, 45, 0, 0}, {2026, 6, 1, 15, 8, 15, 0, 0}, "2026/06/15 : 13:45");
}

} // namespace
