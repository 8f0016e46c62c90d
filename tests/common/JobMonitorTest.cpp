// The job-monitor client on our stand-in client library (loaded and freed with its users, older
// records for a library without QmvSetQmvDataEx, a library without a mandatory entry point not
// used) and the job registration: both records as byte images worked out from their layouts for
// each job type and for a fax job of three destinations, the limits, and the delay to a
// delayed-print time.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "DddModels.h"
#include "Loader.h"
#include "Memory.h"
#include "Path.h"
#include "QmvRecorder.h"
#include "Spooler.h"
#include "System.h"
#include "ddm_Context.h"
#include "ddm_Value.h"
#include "jmon_Record.h"
#include "qmv_Client.h"
#include "reg_PrinterData.h"
#include "support/QmvInstall.h"

namespace {

using Bytes = std::vector<BYTE>;

// Item 266 is chosen by value: a zeroed devmode gives "Normal print" and the value 7 gives "Secure
// print". Item 435 carries a text, which the job record shows after the item's name, as in
// "Account: A-17".
constexpr const char* kMonitorModel = R"(
file "jmon.ddd" {
  identifier "jmon"
  version "V:1.0.0"
  format 5632
  model "Monitor Printer 2"
  chain "jmon2.ddd"
  record 4 266 { name "Output" control 2 default 1 options [3301 3302] }
  record 14 3301 { name "Normal print" value value 3 0 }
  record 14 3302 { name "Secure print" value value 3 7 }
  record 4 435 { name "Account" control 2 default 1 options [3303] }
  record 14 3303 { name "acct" value value 6 "x" }
}
file "jmon2.ddd" {
  identifier "jmon2"
  version "V:1.0.0"
  format 1024
  model "second"
}
)";

// Field writers on a byte image, by offset.
void put32(Bytes& b, size_t at, uint32_t v)
{
    // Copies in the host's byte order with no bounds check, so the image must already reach at +
    // 4.
    std::memcpy(b.data() + at, &v, 4);
}
void putText(Bytes& b, size_t at, const std::string& text)
{
    // No terminator is written. The zero-filled image supplies it, and the comparisons then also
    // demand zeros in the rest of the field.
    std::memcpy(b.data() + at, text.data(), text.size());
}

// The parts of a job record that differ between cases. The case tables fill it by position, so
// reordering the members would silently shift their texts. Port and document stay empty there and
// are filled in before the comparison.
struct JobImage {
    uint32_t type = 0;
    std::string port, document, faxName, faxNumber, typeText;
    uint32_t flag320 = 0, delay = 0;
};

// The 812-byte job record: size, type, time, port at 12, job id at 272, document at 336, fax name
// at 596, fax number at 628, flag at 660, delay at 664, zeros at 668, type text at 732.
Bytes jobImage(const JobImage& j, uint32_t time, const std::string& jobId)
{
    // Starting from zeros means that every gap and every tail behind a text has to arrive as zero
    // too, since whole images are compared.
    Bytes b(812, 0);
    put32(b, 0, 812);
    put32(b, 4, j.type);
    put32(b, 8, time);
    putText(b, 12, j.port);
    putText(b, 272, jobId);
    putText(b, 336, j.document);
    putText(b, 596, j.faxName);
    putText(b, 628, j.faxNumber);
    put32(b, 660, j.flag320);
    put32(b, 664, j.delay);
    putText(b, 732, j.typeText);
    return b;
}

// The 608-byte data record (its pointer at 600 zeroed by the recorder) followed by the job record.
Bytes dataImage(const std::string& port, const std::string& printer, const std::string& user, const Bytes& job)
{
    // With one job record this comes to 608 + 812 = 1420 bytes, the size the tests ask for.
    Bytes b(608 + job.size(), 0);
    put32(b, 0, 608);
    // One job record follows. This 1, the 3 and the 11 are what the older-record test calls count,
    // kind and fourth.
    put32(b, 4, 1);
    put32(b, 8, 3);
    put32(b, 12, 11);
    putText(b, 16, port);
    putText(b, 276, printer);
    putText(b, 532, user);
    std::copy(job.begin(), job.end(), b.begin() + 608);
    return b;
}

// A DFAX001 block: the 1442-byte header with its tag and count, then 742-byte records {kind,
// number at 2, name at 262}.
Bytes faxBlock(const std::vector<std::pair<WORD, std::pair<std::u16string, std::u16string>>>& destinations)
{
    Bytes b(kRegFaxHeaderSize + destinations.size() * kRegFaxRecordSize, 0);
    // Seven characters and their terminator, two bytes each, make 16 bytes, so the count comes
    // right behind the tag.
    std::memcpy(b.data(), u"DFAX001", 16);
    const WORD count = static_cast<WORD>(destinations.size());
    std::memcpy(b.data() + 16, &count, 2);
    for (size_t i = 0; i < destinations.size(); ++i) {
        // Records lie back to back: the third one starts at 1442 + 2 * 742 = 2926.
        BYTE* r = b.data() + kRegFaxHeaderSize + i * kRegFaxRecordSize;
        std::memcpy(r, &destinations[i].first, 2);
        const std::u16string& number = destinations[i].second.first;
        const std::u16string& name = destinations[i].second.second;
        // Sizes are in bytes, two for each UTF-16 unit. A number has the 260 bytes from 2 to 262,
        // so 129 units still leave room for its terminator.
        std::memcpy(r + 2, number.data(), number.size() * 2);
        std::memcpy(r + 262, name.data(), name.size() * 2);
    }
    return b;
}

// Keeps the matching calls in the order they were recorded, as copies, so a caller may pass a
// temporary list.
std::vector<PltQmvCall> callsNamed(const std::vector<PltQmvCall>& calls, const std::string& name)
{
    std::vector<PltQmvCall> out;
    for (const PltQmvCall& c : calls)
        if (c.function == name)
            out.push_back(c);
    return out;
}

// Gives each test a compiled model, a client installation, a fixed local time, an open printer
// with its context, and a request that already describes an ordinary job. Tests change only the
// devmode, the request or the client's answers.
class JobMonitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(DddModels::get().ok());
        // Has to come before the printer is added, because the printer's data file is the path of
        // this compiled model.
        ASSERT_TRUE(DddModels::get().compile(kMonitorModel, &error)) << error;
        PLT_ClearRegistry();
        installQmv(ZQMV_PATH);
        // Taken before the test loads any client. The tests expect this same number again once the
        // last client is gone, which is how a leaked library shows.
        baseLibraries = PLT_LiveLibraries();
        // The third value is the weekday and the fourth the day. The expected delays are worked
        // out from the 09:41:17 that follows.
        const SYSTEMTIME now = {2026, 12, 2, 15, 9, 41, 17, 0};
        PLT_SetLocalTime(&now);
        resources = LoadLibraryExW(PLT_HostPathToWindows(ZEPH_RESOURCE_FILE).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(resources, nullptr);
        PltPrinter p;
        p.name = u"Monitored";
        p.driverName = u"Zeph Driver";
        p.portName = u"IP_10.0.0.9";
        p.dataFile = DddModels::get().path("jmon.ddd");
        PLT_AddPrinter(p);
        // OpenPrinterW takes a pointer to non-const text, hence the separate modifiable copy of
        // the name.
        std::u16string name = p.name;
        ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
        context = ddm_OpenContext(printer);
        ASSERT_NE(context, nullptr);
        request.resources = resources;
        request.printer = printer;
        request.context = context;
        // The request keeps bare pointers into the two vectors. Tests may overwrite their bytes,
        // but resizing or reassigning a vector could leave the request pointing at freed memory.
        request.devmode = devmode.data();
        request.printerData = printerData.data();
        request.user = u"alice";
        request.document = u"Report.pdf";
    }
    void TearDown() override
    {
        // The context was opened on the printer handle, so it goes first.
        ddm_CloseContext(context);
        ClosePrinter(printer);
        FreeLibrary(resources);
        PLT_SetLocalTime(nullptr);
        uninstallQmv();
        PLT_ClearRegistry();
    }
    void set(WORD id, LONG value)
    {
        // Item 320's byte is set alone: its linked item takes only the codes of its own list.
        if (id == 320) {
            devmode[680] = static_cast<BYTE>(value);
            return;
        }
        // A failed ASSERT leaves only this helper, not the test that called it, so the test runs
        // on with the item unset.
        ASSERT_EQ(ddm_SetItemNumber(id, devmode.data(), nullptr, value), DMA_OK) << id;
    }
    void setText(WORD id, const char16_t* text)
    {
        // The size is in bytes and includes the terminator: "A-17" gives (4 + 1) * 2 = 10. The
        // value is handed over as the address of the text pointer.
        ASSERT_EQ(ddm_SetValue(id, devmode.data(), nullptr, DDM_TYPE_STRING,
                               static_cast<LONG>((std::char_traits<char16_t>::length(text) + 1) * 2), &text),
                  DMA_OK)
            << id;
    }
    // Registers the request and answers what the client library received as data.
    Bytes registered(char jobId[64])
    {
        (void)PLT_TakeQmvCalls();
        // The data reaches the client library while the record is built. jmon_ExecMonitor then
        // uses up the client, so the caller has nothing left to release.
        void* client = jmon_BuildJobRecord(&request, jobId);
        EXPECT_NE(client, nullptr);
        if (client == nullptr)
            return {};
        EXPECT_EQ(jmon_ExecMonitor(client), kJmonRegistered);
        const auto data = callsNamed(PLT_TakeQmvCalls(), "QmvSetQmvDataEx");
        // Anything but exactly one data call gives an empty image, which cannot equal an expected
        // record.
        return data.size() == 1 ? data[0].data : Bytes();
    }
    // Read again after the registration, so it agrees with the time in the record only while
    // PLT_Time has not moved on in between.
    uint32_t now() const { return static_cast<uint32_t>(PLT_Time()); }

    long baseLibraries = 0;
    HMODULE resources = nullptr;
    HANDLE printer = nullptr;
    DdmContext* context = nullptr;
    Bytes devmode = Bytes(DDM_DEVMODE_SIZE, 0);
    Bytes printerData = Bytes(DDM_PRINTERDATA_SIZE, 0);
    JobMonitorRequest request{};
};

}  // namespace

TEST_F(JobMonitorTest, EachJobTypeGivesItsRecords)
{
    struct Case {
        const char* name;
        std::function<void()> setup;
        JobImage job;
    };
    // Item 334 at 1 to 4 gives the job types 3, 4, 9 and 5, and item 336 gives 8. The 336 case
    // sets item 320 as well and still expects the flag to be 0. The type text is the name of the
    // output option, except where the account text or the text of item 338 takes its place.
    const Case cases[] = {
        {"ordinary", [this] { set(320, 1); }, {0, "", "", "", "", "Normal print", 1, 0}},
        {"334=1", [this] { set(334, 1), set(266, 7); }, {3, "", "", "", "", "Secure print", 0, 0}},
        {"334=2", [this] { set(334, 2); }, {4, "", "", "", "", "Normal print", 0, 0}},
        {"334=3", [this] { set(334, 3), setText(435, u"A-17"); },
         {9, "", "", "", "", "Account: A-17", 0, 0}},
        // 09:41:17 now, printing at 10:05: 1423 seconds.
        {"334=4", [this] { set(334, 4), set(451, 10), set(452, 5); },
         {5, "", "", "", "", "Normal print", 0, 1423}},
        {"336=1", [this] { set(336, 1), set(320, 1), setText(338, u"Kept job"); },
         {8, "", "", "", "", "Kept job", 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Wipes what the previous case set. Filling in place keeps the storage that
        // request.devmode points to.
        std::fill(devmode.begin(), devmode.end(), 0);
        c.setup();
        char jobId[64] = {};
        const Bytes got = registered(jobId);
        // The client id and the job id joined by a dot, which is also the text expected at 272 of
        // the job record.
        EXPECT_STREQ(jobId, "CL42.JOB7");
        JobImage job = c.job;
        job.port = "IP_10.0.0.9";
        job.document = "Report.pdf";
        EXPECT_EQ(got, dataImage("IP_10.0.0.9", "Monitored", "alice", jobImage(job, now(), "CL42.JOB7")));
    }
}

TEST_F(JobMonitorTest, AFaxJobNamesItsDestinationWithTheCountOfTheOthers)
{
    // Names of 24 and 25 bytes; numbers plain, of kind 1, and of 29 bytes.
    const Bytes block = faxBlock({{0, {u"0123456789", u"Destination Office 01234"}},
                                  {1, {u"0123456789", u"Destination Office 012345"}},
                                  {0, {u"01234567890123456789012345678", u"Short"}}});
    request.fax = 1;
    request.faxBlock = block.data();
    // Each record names one destination and counts the other two, hence the "+2" in the expected
    // names.
    request.destinationCount = 3;
    struct Case {
        WORD index;
        // At 0 this item gives the fax job type 1, at 1 it gives type 6.
        LONG item1800;
        JobImage job;
    };
    // Name and number have 32 bytes each, from 596 and from 628. The longest results, 20 + 6 = 26
    // and 25 + 5 = 30 bytes, still leave room for a terminator. The type text stays empty for fax
    // jobs.
    const Case cases[] = {
        // 24 bytes: cut at 20, " +2" (string 5140); the number and " +" (5142).
        {0, 0, {1, "", "", "Destination Office 0 +2", "0123456789 +", "", 0, 0}},
        // 25 bytes: "... +2" (5139); kind 1: "#" (5143) first.
        {1, 1, {6, "", "", "Destination Office 0... +2", "#0123456789 +", "", 0, 0}},
        // A short name takes the count at its end; 29 bytes of number are cut at 25 with "... +".
        {2, 0, {1, "", "", "Short +2", "0123456789012345678901234... +", "", 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        request.destinationIndex = c.index;
        set(1800, c.item1800);
        set(320, 1);  // not for fax jobs
        char jobId[64] = {};
        JobImage job = c.job;
        job.port = "IP_10.0.0.9";
        job.document = "Report.pdf";
        EXPECT_EQ(registered(jobId), dataImage("IP_10.0.0.9", "Monitored", "alice", jobImage(job, now(), "CL42.JOB7")));
    }
    // Item 381 set makes it an ordinary job; a missing destination fails the registration.
    set(381, 1);
    char jobId[64] = {};
    EXPECT_EQ(registered(jobId).size(), 608u + 812u);
    set(381, 0);
    // Indexes count from zero, so 3 is one past the last of three destinations. Item 381 has been
    // cleared first to make this a fax job again.
    request.destinationIndex = 3;
    EXPECT_EQ(jmon_BuildJobRecord(&request, jobId), nullptr);
}

TEST_F(JobMonitorTest, TextsPastTheirLimitsFailWithFive)
{
    struct Case {
        const char* name;
        std::u16string user;
        std::u16string document;
        std::string clientId;
        std::string jobId;
        bool registers;
    };
    // Each limit is tried at its last accepted length and one byte beyond. A document of 259 bytes
    // and its terminator exactly fill the 260 bytes from 336 to 596. The combined id counts its
    // dot, 23 + 1 + 23 = 47, and is refused at 48 although the record has 64 bytes for it.
    const Case cases[] = {
        {"user of 63", std::u16string(63, u'u'), u"d", "C", "J", true},
        {"user of 64", std::u16string(64, u'u'), u"d", "C", "J", false},
        {"document of 259", u"u", std::u16string(259, u'd'), "C", "J", true},
        {"document of 260", u"u", std::u16string(260, u'd'), "C", "J", false},
        {"combined id of 47", u"u", u"d", std::string(23, 'c'), std::string(23, 'j'), true},
        {"combined id of 48", u"u", u"d", std::string(24, 'c'), std::string(23, 'j'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PltQmvAnswers answers;
        answers.clientId = c.clientId;
        answers.jobId = c.jobId;
        PLT_SetQmvAnswers(answers);
        // The request only points into the case, which is possible because the table outlives the
        // loop.
        request.user = c.user.c_str();
        request.document = c.document.c_str();
        char jobId[64] = {};
        void* client = jmon_BuildJobRecord(&request, jobId);
        EXPECT_EQ(client != nullptr, c.registers);
        // Executing is what releases a client that was built, while a failed build has to release
        // its own. The library count below covers both ways.
        if (client != nullptr) {
            EXPECT_EQ(jmon_ExecMonitor(client), kJmonRegistered);
        }
        EXPECT_EQ(PLT_LiveLibraries(), baseLibraries) << "every client is released";
    }
    const std::string longUser(64, 'u');
    // Zeroed first, so the fax flag is 0 and the destination texts are null. The calls below go
    // straight to jmon_SendJobRecord, without a request, and spoil one thing at a time.
    JobMonitorJob job{};
    job.port = job.document = job.printer = job.typeText = "x";
    job.user = longUser.c_str();
    void* client = nullptr;
    char jobId[64] = {};
    EXPECT_EQ(jmon_SendJobRecord(&client, jobId, &job), kJmonTextTooLong);
    job.user = nullptr;
    EXPECT_EQ(jmon_SendJobRecord(&client, jobId, &job), kJmonMissing);
    job.user = "x";
    job.fax = 1;
    EXPECT_EQ(jmon_SendJobRecord(&client, jobId, &job), kJmonMissing);  // no destination texts
    // The destination texts are still missing here, so this also fixes that a bad flag is reported
    // ahead of them.
    job.fax = 2;
    EXPECT_EQ(jmon_SendJobRecord(&client, jobId, &job), kJmonBadFaxFlag);
    EXPECT_EQ(jmon_ExecMonitor(nullptr), kJmonMissing);
}

TEST_F(JobMonitorTest, TheDelayRunsToTheNextDelayedPrintTime)
{
    set(334, 4);
    // A time already reached today means tomorrow: 09:41 passed 17 seconds ago and gives 86400 -
    // 17 = 86383. 09:42 is 43 seconds away. Midnight is 86400 less the 9 * 3600 + 41 * 60 + 17 =
    // 34877 seconds gone today, which is 51523.
    struct Case {
        LONG hour, minute;
        uint32_t delay;
    };
    // Now 09:41:17.
    for (const Case& c : {Case{9, 41, 86400 - 17}, Case{9, 42, 60 - 17}, Case{0, 0, 86400 - 34877}}) {
        set(451, c.hour);
        set(452, c.minute);
        char jobId[64] = {};
        const Bytes got = registered(jobId);
        // Guards the copy below, which reads at 608 + 664 = 1272 and would run past the empty
        // image of a failed registration.
        ASSERT_EQ(got.size(), 608u + 812u);
        uint32_t delay = 0;
        std::memcpy(&delay, got.data() + 608 + 664, 4);
        EXPECT_EQ(delay, c.delay) << c.hour << ":" << c.minute;
    }
}

TEST_F(JobMonitorTest, TheClientLibraryIsLoadedOnceForItsUsers)
{
    // PLT_LibraryLoads is compared as a running total and PLT_LiveLibraries as the number loaded
    // at the moment. Together they show that the second user shares the first one's load.
    const long loads = PLT_LibraryLoads();
    void* first = qmv_Initialize(0);
    void* second = qmv_Initialize(0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(PLT_LibraryLoads(), loads + 1);
    EXPECT_EQ(PLT_LiveLibraries(), baseLibraries + 1);
    // An availability check whose client does not initialise takes no use from the others.
    PltQmvAnswers refusing;
    // With a handle of 0 the client fails to initialise after the library is already in use, so
    // the check must give back only its own use.
    refusing.handle = 0;
    PLT_SetQmvAnswers(refusing);
    EXPECT_EQ(jmon_IsMonitorAvailable(), 0);
    EXPECT_EQ(PLT_LiveLibraries(), baseLibraries + 1);
    PLT_SetQmvAnswers(PltQmvAnswers{});
    EXPECT_EQ(qmv_Uninitialize(first), 1);
    EXPECT_EQ(PLT_LiveLibraries(), baseLibraries + 1);
    EXPECT_EQ(qmv_Uninitialize(second), 1);
    EXPECT_EQ(PLT_LiveLibraries(), baseLibraries);
    // The last use is gone, so releasing the same client again is refused and the count stays
    // where it is.
    EXPECT_EQ(qmv_Uninitialize(second), 0);
    // With no other user left, the check loads the library for itself and has to drop it again.
    EXPECT_EQ(jmon_IsMonitorAvailable(), 1);
    EXPECT_EQ(PLT_LiveLibraries(), baseLibraries);
}

TEST_F(JobMonitorTest, TheClientIsFoundOnlyInThe32BitViewWithItsProgramPresent)
{
    // Takes away the fixture's installation, so that the entries written below are the only ones
    // that could be found.
    uninstallQmv();
    EXPECT_EQ(jmon_IsMonitorAvailable(), 0);
    const std::u16string library = PLT_Utf8ToWide(ZQMV_PATH);
    // The 64-bit view is not looked in.
    PLT_SetRegistryText(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Tandrel\\Harbrix\\Client\\Monvel", u"", library.c_str());
    PLT_SetRegistryText(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Tandrel\\Harbrix\\Client\\Monvel", u"QmvApi", library.c_str());
    EXPECT_EQ(jmon_IsMonitorAvailable(), 0);
    installQmv(ZQMV_PATH);
    // Spoils a complete installation in one place, the path of the program, and that alone has to
    // make the monitor unavailable.
    PLT_SetRegistryText(HKEY_LOCAL_MACHINE, kQmvKey32, u"", u"\\no\\such\\monitor.exe");
    EXPECT_EQ(jmon_IsMonitorAvailable(), 0);
    installQmv(ZQMV_PATH);
    char install[260], api[128];
    ASSERT_EQ(qmv_FindApi(install, api), 2);
    EXPECT_EQ(std::string(api), PLT_WideToUtf8(library));
    // Other platforms have no client.
    const PltOsVersion was = PLT_GetOsVersion();
    // The installation is intact at this point, so the refusal comes from the platform alone.
    PLT_SetOsVersion({0, 4, 0, 0, 0});
    EXPECT_EQ(qmv_GetPlatform(), 0);
    EXPECT_EQ(jmon_IsMonitorAvailable(), 0);
    // The version is not part of what TearDown resets, so it is put back here for the tests that
    // follow.
    PLT_SetOsVersion(was);
}

TEST_F(JobMonitorTest, ALibraryWithoutTheNewerEntryReceivesTheOlderRecord)
{
    // Replaces the fixture's installation and has to come before qmv_Initialize, which loads the
    // library.
    installQmv(ZQMV_NOEX_PATH);
    void* client = qmv_Initialize(0);
    ASSERT_NE(client, nullptr);
    // Two job records of kinds 6 and 3 behind a data record.
    JobMonitorJobRecord jobs[2] = {};
    jobs[0].size = jobs[1].size = 812;
    jobs[0].jobType = 6;
    jobs[1].jobType = 3;
    // The two records get different times and texts, so a swapped or repeated destination would
    // show in the image.
    jobs[0].time = 1111;
    jobs[1].time = 2222;
    std::strcpy(jobs[0].port, "P0");
    std::strcpy(jobs[0].jobId, "ID0");
    std::strcpy(jobs[0].document, "D0");
    std::strcpy(jobs[0].faxName, "N0");
    std::strcpy(jobs[0].faxNumber, "F0");
    std::strcpy(jobs[1].document, "D1");
    JobMonitorDataRecord data{};
    data.size = 608;
    data.count = 2;
    data.kind = 3;
    data.fourth = 11;
    std::strcpy(data.port, "PORT");
    std::strcpy(data.printer, "PRN");
    // The newer record only points to its jobs, whereas the older one carries its destinations
    // inline behind a 536-byte header.
    data.jobs = jobs;
    (void)PLT_TakeQmvCalls();
    ASSERT_EQ(qmv_SetJobData(client, &data), 1);
    const auto sent = callsNamed(PLT_TakeQmvCalls(), "QmvSetQmvData");
    ASSERT_EQ(sent.size(), 1u);
    // Header: count 2, kind 2 (from 3), 11, port at 12, printer at 272, its destinations 536 on;
    // destinations of 660: size, flag (1 for kind 6), time, texts at 12, 272, 336, 596, 628.
    Bytes expected(536 + 2 * 660, 0);
    put32(expected, 0, 2);
    put32(expected, 4, 2);
    put32(expected, 8, 11);
    putText(expected, 12, "PORT");
    putText(expected, 272, "PRN");
    // The place of the destinations is expected as the offset 536, not as an address.
    put32(expected, 528, 536);
    put32(expected, 536, 660);
    put32(expected, 540, 1);
    put32(expected, 544, 1111);
    putText(expected, 536 + 12, "P0");
    putText(expected, 536 + 272, "ID0");
    putText(expected, 536 + 336, "D0");
    putText(expected, 536 + 596, "N0");
    putText(expected, 536 + 628, "F0");
    // The second destination starts at 536 + 660 = 1196. A destination ends at 660, just where the
    // flag, delay and type text of a job record begin, so the older form does not carry those
    // three.
    put32(expected, 1196, 660);
    put32(expected, 1200, 0);
    put32(expected, 1204, 2222);
    putText(expected, 1196 + 336, "D1");
    EXPECT_EQ(sent[0].data, expected);
    EXPECT_EQ(qmv_Uninitialize(client), 1);
}

TEST_F(JobMonitorTest, ALibraryWithoutAMandatoryEntryIsNotUsed)
{
    installQmv(ZQMV_NODEST_PATH);
    // The library has to be loaded before its entries can be looked up, so one more load is
    // expected, but nothing stays loaded and none of its functions is called.
    const long loads = PLT_LibraryLoads();
    EXPECT_EQ(qmv_Initialize(0), nullptr);
    EXPECT_EQ(qmv_LoadStatus(), kQmvStatusMissingEntry);
    EXPECT_EQ(PLT_LibraryLoads(), loads + 1);
    EXPECT_EQ(PLT_LiveLibraries(), baseLibraries);
    EXPECT_TRUE(PLT_TakeQmvCalls().empty());
    char jobId[64] = {};
    EXPECT_EQ(jmon_BuildJobRecord(&request, jobId), nullptr);
}

TEST_F(JobMonitorTest, FailuresOfTheClientReleaseIt)
{
    struct Case {
        const char* name;
        PltQmvAnswers answers;
    };
    // Each set of answers refuses a single step and leaves the others at their defaults.
    PltQmvAnswers noIds, noData, noExec;
    noIds.createIds = 0;
    noData.setData = 0;
    noExec.exec = 0;
    // Both refusals fall within jmon_BuildJobRecord, which returns no client and so has to release
    // the library itself.
    for (const Case& c : {Case{"ids", noIds}, Case{"data", noData}}) {
        SCOPED_TRACE(c.name);
        PLT_SetQmvAnswers(c.answers);
        char jobId[64] = {};
        EXPECT_EQ(jmon_BuildJobRecord(&request, jobId), nullptr);
        EXPECT_EQ(PLT_LiveLibraries(), baseLibraries);
    }
    PLT_SetQmvAnswers(noExec);
    char jobId[64] = {};
    void* client = jmon_BuildJobRecord(&request, jobId);
    ASSERT_NE(client, nullptr);
    // The client is released even when executing fails, so a caller must not uninitialise it
    // afterwards.
    EXPECT_EQ(jmon_ExecMonitor(client), kJmonClientFailed);
    EXPECT_EQ(PLT_LiveLibraries(), baseLibraries);
}
