// The job header and trailer blocks byte for byte: the header block is its 8-byte head and the
// job header as the PJL writer's own golden test works it out from the plain model; the trailer,
// the stream header line, the stored header set's entries and patches are worked by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "xlt_Services.h"
#include "ChannelFixture.h"
#include "JobAttrLibrary.h"
#include "PdevModel.h"
#include "PjlFixture.h"
#include "jinfo_Collector.h"
#include "jmon_Client.h"
#include "support/QmvInstall.h"
#include "pdev_JobText.h"
#include "pjl_Trailer.h"

namespace {

const std::string kUel = "\x1b%-12345X";

// The golden header with the PDEV's values: no monitor text (items 8201 and 1321 unset), the
// second side starting at 7 (six sheets in the first pass), the booklet count not yet known.
const std::string kGoldenHeader = kUel +
                                  "@PJL JOB MODE=PRINTER\n"
                                  "@PJL SET STRINGCODESET=UTF8\n"
                                  "@PJL COMMENT DATE=12/31/2026\n"
                                  "@PJL COMMENT TIME=09:05:07\n"
                                  "@PJL COMMENT DNAME=Quarterly report.txt\n"
                                  "@PJL SET IWASIDE2START=    7\n"
                                  "@PJL SET DUPLEX=2\n"
                                  "@PJL SET QTY=3\n"
                                  "@PJL SET PAPER=A4\n"
                                  "@PJL SET FEED=SEF\n"
                                  "@PJL SET USERCODE=AB12\n"
                                  "@PJL SET PRINTTIME=2027:01:01:08:30\n"
                                  "@PJL SET TRAYS=3:5\n"
                                  "@PJL SET JOBNAME=Quarterly re\n"
                                  "@PJL SET USERNAME=alice\n"
                                  "@PJL SET BOXCODE=12\n"
                                  "@PJL SET VERSION=0\n"
                                  "@PJL SET LOCK=ON\n"
                                  "@PJL SET NOTE=Desk 4\n" +
                                  std::string(20, ' ') +
                                  "\n"
                                  "@NUPP=2UP\n"
                                  "@HSTA=192.0.2.10\n"
                                  "@PJL SET ECONO=ON\n";

// The job texts the decomposer received, with their kinds (1 header, 0 trailer).
std::vector<std::pair<std::string, LONG>>& received()
{
    static std::vector<std::pair<std::string, LONG>> blocks;
    return blocks;
}

int32_t takeText(const HB_ByteRecord* record, LONG kind)
{
    EXPECT_EQ(record->totalLength, record->length + 8);
    received().emplace_back(std::string(reinterpret_cast<const char*>(record->bytes), record->length), kind);
    return 0;
}

int32_t takeHeader(HB_Handle, const HB_ByteRecord* record)
{
    return takeText(record, kJobTextHeader);
}

int32_t takeTrailer(HB_Handle, const HB_ByteRecord* record)
{
    return takeText(record, kJobTextTrailer);
}

// A PDEV of a job-header model with the pieces the job text uses: the channel, the filter, the
// decomposer session and a heap.
class JobTextTest : public ChannelFixture {
protected:
    void SetUp() override
    {
        ChannelFixture::SetUp();
        ASSERT_TRUE(pdevModels());
        clearCalls();
        PLT_ResetJobAttrLibrary();
    }
    void TearDown() override
    {
        if (pdev != nullptr) {
            hbb_Stop(pdev->channel);
            gsf_Destroy(pdev->drawing.filter);
            jinfo_Destroy(pdev.get());
            HeapDestroy(pdev->heap);
            pdev->channel = nullptr;
        }
        ChannelFixture::TearDown();
    }
    void makePdev(PjlPrinter& p)
    {
        pdev = std::make_unique<PdevState>();
        pdev->context = p.context;
        std::memcpy(pdev->devmode, p.devmode.data(), DDM_DEVMODE_SIZE);
        pdev->printerData = p.printerData.data();
        pdev->printer = p.handle;
        const std::u16string name = u"Quarterly report.txt";
        name.copy(pdev->job.documentName, name.size());
        pdev->heap = HeapCreate(0, 8192, 0);
        pdev->channel = channel;
        ASSERT_EQ(chn_OpenOnPrinter(channel, printer), 0);
        pdev->drawing.filter = gsf_Create(pdev.get(), 1);
        // The session of a started document without its decomposer: the job text needs only its
        // slots, the format block's formatter and two entry points that take the texts.
        channel->session =
            static_cast<DecomposerSession*>(hbb_Alloc(channel, &channel->liveAllocations, sizeof(DecomposerSession)));
        ASSERT_NE(channel->session, nullptr);
        channel->session->formatBlock =
            static_cast<HB_FormatBlock*>(hbb_Alloc(channel, &channel->liveAllocations, sizeof(HB_FormatBlock)));
        ASSERT_NE(channel->session->formatBlock, nullptr);
        channel->session->formatBlock->formatterId = 0x6201;
        channel->session->table =
            static_cast<HbFunctionTable*>(hbb_Alloc(channel, &channel->liveAllocations, sizeof(HbFunctionTable)));
        ASSERT_NE(channel->session->table, nullptr);
        channel->session->table->SendJobHeader = takeHeader;
        channel->session->table->SendJobTrailer = takeTrailer;
        baseAllocations = channel->liveAllocations;
        clearCalls();
    }
    static std::string text(const JobTextBlock* block)
    {
        return std::string(reinterpret_cast<const char*>(block->text), block->textLength);
    }
    // The blocks the decomposer received, with their kinds.
    std::vector<std::pair<std::string, LONG>> sent() const { return received(); }
    static void clearCalls()
    {
        received().clear();
    }
    std::unique_ptr<PdevState> pdev;
    LONG baseAllocations = 0; // the session's own blocks
};

// The escape 0x5025 input: count, item size, the three offsets, the items, then the booklet
// offsets and the second-side offsets.
std::vector<BYTE> headerSetInput(const std::vector<std::string>& headers, DWORD itemSize,
                                 const std::vector<DWORD>& booklet, const std::vector<DWORD>& secondSide)
{
    const DWORD count = DWORD(headers.size());
    std::vector<BYTE> input(20 + (itemSize + 8) * count);
    auto put = [&](size_t at, DWORD value) { std::memcpy(input.data() + at, &value, 4); };
    put(0, count);
    put(4, itemSize);
    put(8, 20);
    put(12, 20 + count * itemSize);
    put(16, 20 + count * itemSize + 4 * count);
    for (DWORD i = 0; i < count; ++i) {
        put(20 + i * itemSize, DWORD(headers[i].size()));
        std::memcpy(input.data() + 20 + i * itemSize + 4, headers[i].data(), std::min<size_t>(headers[i].size(), itemSize - 4));
        put(20 + count * itemSize + 4 * i, booklet[i]);
        put(20 + count * itemSize + 4 * count + 4 * i, secondSide[i]);
    }
    return input;
}

}

TEST_F(JobTextTest, TheHeaderBlockIsItsHeadAndTheWrittenHeader)
{
    PjlClock clock;
    PjlPrinter p(kPjlPlainModel, "pjlplain");
    pjlPlainSettings(p);
    makePdev(p);
    pdev->job.manualTwoSided = 1;
    pdev->storedPages = 12; // twelve stored sides: 6 sheets in the first pass
    ASSERT_EQ(pdev_BuildJobText(pdev.get(), kJobTextHeader, 0), 0);
    const auto blocks = sent();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].first, kGoldenHeader);
    EXPECT_EQ(blocks[0].second, kJobTextHeader);
    // The head: total size, then the payload's.
    const JobTextBlock* block = channel->session->jobHeader;
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->totalLength, DWORD(kGoldenHeader.size() + 8));
    EXPECT_EQ(block->textLength, DWORD(kGoldenHeader.size()));
    EXPECT_EQ(channel->liveAllocations, baseAllocations + 1);
    // A second header replaces the first in the slot; the first is freed.
    const long liveBlocks = PLT_LiveGlobalBlocks();
    ASSERT_EQ(pdev_BuildJobText(pdev.get(), kJobTextHeader, 0), 0);
    EXPECT_NE(channel->session->jobHeader, nullptr);
    EXPECT_EQ(channel->liveAllocations, baseAllocations + 1);
    EXPECT_EQ(PLT_LiveGlobalBlocks(), liveBlocks);
}

TEST_F(JobTextTest, InTheRecordingModesThePayloadAlsoEntersTheChannel)
{
    PjlClock clock;
    PjlPrinter p(kPjlPlainModel, "pjlplain");
    pjlPlainSettings(p);
    makePdev(p);
    pdev->job.manualTwoSided = 1;
    pdev->storedPages = 12; // twelve stored sides: 6 sheets in the first pass
    ASSERT_EQ(chn_OpenFile(channel, u"C:\\job.prn", nullptr, kFileCreateAlways), 0);
    ASSERT_EQ(pdev_BuildJobText(pdev.get(), kJobTextHeader, 0), 0);
    ASSERT_EQ(pdev_BuildJobText(pdev.get(), kJobTextTrailer, 0), 0);
    ASSERT_EQ(chn_CloseFile(channel, nullptr), 0);
    EXPECT_EQ(fileBytes("job.prn"), kGoldenHeader + kUel + "@EOJO\n");
    // In printer mode only the decomposer gets it.
    ASSERT_EQ(pdev_BuildJobText(pdev.get(), kJobTextTrailer, 0), 0);
    EXPECT_EQ(chn_Flush(channel), 0);
    EXPECT_TRUE(printed().empty());
}

// Version 3.0.x or 3.1.0: the top three bytes of item 8205, clamped.
TEST_F(JobTextTest, TheStreamHeaderLineNamesTheClampedVersion)
{
    PjlPrinter p(kPjlPlainModel, "pjlplain");
    struct Case {
        DWORD version;
        const char* line;
    };
    const Case cases[] = {
        {0x00000000, ") HP-PCL XL;2;0;QYXPL2-3.0.0\n"}, {0x02FFFFFF, ") HP-PCL XL;2;0;QYXPL2-3.0.0\n"},
        {0x03000500, ") HP-PCL XL;2;0;QYXPL2-3.0.5\n"}, {0x0300FF00, ") HP-PCL XL;2;0;QYXPL2-3.0.255\n"},
        {0x03010000, ") HP-PCL XL;2;0;QYXPL2-3.1.0\n"}, {0x03010001, ") HP-PCL XL;2;0;QYXPL2-3.1.0\n"},
        {0x7F000000, ") HP-PCL XL;2;0;QYXPL2-3.1.0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        p.set(8205, LONG(c.version));
        makePdev(p);
        EXPECT_EQ(pdev_StreamHeaderLine(pdev.get(), nullptr), 0);
        channel->session->formatBlock->formatterId = 7;
        BYTE line[64] = {};
        const int length = pdev_StreamHeaderLine(pdev.get(), line);
        EXPECT_EQ(length, int(std::strlen(c.line)));
        EXPECT_EQ(pdev_StreamHeaderLine(pdev.get(), nullptr), length);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(line), size_t(length)), c.line);
        hbb_Stop(channel);
        gsf_Destroy(pdev->drawing.filter);
        HeapDestroy(pdev->heap);
        pdev.reset();
    }
    int numbers[3];
    pdev_VersionNumbers(0x03000500, numbers);
    EXPECT_EQ(numbers[0], 3);
    EXPECT_EQ(numbers[1], 0);
    EXPECT_EQ(numbers[2], 5);
}

TEST_F(JobTextTest, WithFormatSevenTheLineFollowsTheHeader)
{
    PjlClock clock;
    PjlPrinter p(kPjlPlainModel, "pjlplain");
    pjlPlainSettings(p);
    p.set(8205, 0x03000500);
    makePdev(p);
    pdev->job.manualTwoSided = 1;
    pdev->storedPages = 12; // twelve stored sides: 6 sheets in the first pass
    channel->session->formatBlock->formatterId = 7;
    ASSERT_EQ(pdev_BuildJobText(pdev.get(), kJobTextHeader, 0), 0);
    EXPECT_EQ(text(channel->session->jobHeader), kGoldenHeader + ") HP-PCL XL;2;0;QYXPL2-3.0.5\n");
}

TEST_F(JobTextTest, TheTrailerIsPlainOrCarriesTheJobInformation)
{
    {
        PjlPrinter p(kPjlPlainModel, "pjlplain");
        makePdev(p);
        ASSERT_EQ(pdev_BuildJobText(pdev.get(), kJobTextTrailer, 0), 0);
        // ESC, "%-12345X", "@EOJO", LF: 15 bytes.
        const std::string plain = "\x1b%-12345X@EOJO\n";
        ASSERT_EQ(plain.size(), 15u);
        EXPECT_EQ(text(channel->session->jobTrailer), plain);
        EXPECT_EQ(sent().back().second, kJobTextTrailer);
        EXPECT_EQ(pjl_TrailerSize(p.context), 1u + 1 + 8 + 5 + 5);
        TearDown();
        SetUp();
    }
    PjlPrinter p(kPjlJobAttrModel, "pjlattr");
    makePdev(p);
    ASSERT_EQ(jinfo_Create(pdev.get()), 0);
    ASSERT_EQ(pdev_BuildJobText(pdev.get(), kJobTextTrailer, 0), 0);
    // A collector without job fields or pages: the UEL, its three lines, the end-of-job line.
    EXPECT_EQ(text(channel->session->jobTrailer), kUel +
                                                       "@PJL COMMENT QYJOBINFO VERSION=1.1.0\n"
                                                       "@PJL COMMENT QYJOBINFO BEGIN\n"
                                                       "@PJL COMMENT QYJOBINFO END\n"
                                                       "@PJL EOJ\n");
    // Without a collector nothing is sent.
    jinfo_Destroy(pdev.get());
    clearCalls();
    EXPECT_EQ(pdev_BuildJobText(pdev.get(), kJobTextTrailer, 0), -1);
    EXPECT_TRUE(sent().empty());
}

TEST_F(JobTextTest, AFailingSizeAllocationOrWriterSendsNothing)
{
    PjlClock clock;
    PjlPrinter p(kPjlPlainModel, "pjlplain");
    pjlPlainSettings(p);
    makePdev(p);
    PLT_FailGlobalAlloc(1);
    EXPECT_EQ(pdev_BuildJobText(pdev.get(), kJobTextHeader, 0), -1);
    PLT_FailGlobalAlloc(1);
    EXPECT_EQ(pdev_BuildJobText(pdev.get(), kJobTextTrailer, 0), -1);
    PLT_FailGlobalAlloc(0);
    // The library the expansion record calls fails: the writer fails.
    PLT_FailJobAttrEntry(PltJobAttrEntry::Nup, true);
    EXPECT_EQ(pdev_BuildJobText(pdev.get(), kJobTextHeader, 0), -1);
    PLT_ResetJobAttrLibrary();
    // No model: no size.
    pdev->context = nullptr;
    EXPECT_EQ(pdev_BuildJobText(pdev.get(), kJobTextHeader, 0), -1);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(channel->session->jobHeader, nullptr);
    EXPECT_EQ(channel->liveAllocations, baseAllocations);
    // Without a decomposer session there is no slot to keep it in.
    pdev->context = p.context;
    hbb_Stop(channel);
    EXPECT_EQ(pdev_BuildJobText(pdev.get(), kJobTextHeader, 0), -1);
}

// A stored header set: the unit's entry, its booklet placeholder and IWASIDE2START line patched.
TEST_F(JobTextTest, AStoredHeaderIsSentWithItsPlaceholdersPatched)
{
    PjlPrinter plain(kPjlPlainModel, "pjlplain");
    makePdev(plain);
    const std::string side = "@PJL SET IWASIDE2START=    0\n";
    const std::string first = kUel + "@PJL JOB\n" + side + std::string(20, ' ') + "\nEND\n";
    const std::string second = kUel + "@PJL SECOND\n" + side + std::string(20, ' ') + "\nEND\n";
    const DWORD sideAt = DWORD(second.find(side)), bookletAt = DWORD(second.find(std::string(20, ' ')));
    const std::vector<BYTE> input = headerSetInput({first, second}, 128, {0, bookletAt}, {0, sideAt});
    pdev->jobHeaderSet = pdev_CopyJobHeaderSet(input.data(), DWORD(input.size()));
    ASSERT_NE(pdev->jobHeaderSet, nullptr);
    pdev->job.manualTwoSided = 0; // abandoned at a paper change
    pdev->jobState.replayPassFlags |= 0x100;
    pdev->job.bookletInPrinter = 1;
    pdev->jobState.counters.logicalPages = 45; // (45 + 3) / 4 = 12 sheets
    ASSERT_EQ(pdev_BuildJobText(pdev.get(), kJobTextHeader, 1), 0);
    EXPECT_EQ(text(channel->session->jobHeader),
              kUel + "@PJL SECOND\n@PJL SET IWASIDE2START=65535\n@BKTP=12" + std::string(12, ' ') + "\nEND\n");
    // Entry 0 has no placeholders (offsets 0): sent as stored.
    ASSERT_EQ(pdev_BuildJobText(pdev.get(), kJobTextHeader, 0), 0);
    EXPECT_EQ(text(channel->session->jobHeader), first);
    GlobalFree(pdev->jobHeaderSet);

    // JOBATTR form: 38 blanks take the quoted attribute.
    PjlPrinter attr(kPjlJobAttrModel, "pjlattr");
    pdev->context = attr.context;
    const std::string third = kUel + std::string(38, ' ') + "\n";
    const std::vector<BYTE> attrInput = headerSetInput({third}, 64, {9}, {0});
    pdev->jobHeaderSet = pdev_CopyJobHeaderSet(attrInput.data(), DWORD(attrInput.size()));
    ASSERT_EQ(pdev_BuildJobText(pdev.get(), kJobTextHeader, 0), 0);
    EXPECT_EQ(text(channel->session->jobHeader),
              kUel + "@PJL SET JOBATTR=\"@BKTP=12\"" + std::string(38 - 27, ' ') + "\n");
    GlobalFree(pdev->jobHeaderSet);
    pdev->jobHeaderSet = nullptr;
}

// The escape's numbers are not trusted: an entry past the count, a length past its item, or an
// offset table outside the record is refused like a failed writer; a placeholder outside the
// header is left alone like a failed patch.
TEST_F(JobTextTest, AHeaderSetEntryIsUsedOnlyWhenItFitsAndPatchedOnlyWithinTheHeader)
{
    PjlPrinter plain(kPjlPlainModel, "pjlplain");
    makePdev(plain);
    pdev->job.manualTwoSided = 1;
    pdev->job.bookletInPrinter = 1;
    pdev->jobState.counters.logicalPages = 45; // (45 + 3) / 4 = 12 sheets
    const std::string header = kUel + std::string(20, ' ') + "\n";
    struct Case {
        const char* what;
        DWORD unit;
        DWORD lengthWord; // 0: the header's own
        DWORD booklet;
        DWORD secondSide;
        int result;
        std::string sent;
    };
    const Case cases[] = {
        {"the entry", 0, 0, 9, 0, 0, kUel + "@BKTP=12" + std::string(12, ' ') + "\n"},
        {"an entry past the count", 1, 0, 9, 0, -1, ""},
        {"a length past its item", 0, 61, 9, 0, -1, ""},
        {"a booklet placeholder running past the header", 0, 0, 20, 0, 0, header},
        {"a booklet placeholder far outside", 0, 0, 0xFFFFFFF0, 0, 0, header},
        {"a second-side line past the header", 0, 0, 0, 25, 0, header},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> input = headerSetInput({header}, 64, {c.booklet}, {c.secondSide});
        if (c.lengthWord != 0)
            std::memcpy(input.data() + 20, &c.lengthWord, 4);
        pdev->jobHeaderSet = pdev_CopyJobHeaderSet(input.data(), DWORD(input.size()));
        ASSERT_NE(pdev->jobHeaderSet, nullptr);
        clearCalls();
        EXPECT_EQ(pdev_BuildJobText(pdev.get(), kJobTextHeader, c.unit), c.result);
        const auto blocks = sent();
        if (c.result == 0) {
            ASSERT_EQ(blocks.size(), 1u);
            EXPECT_EQ(blocks[0].first, c.sent);
        } else {
            EXPECT_TRUE(blocks.empty());
        }
        GlobalFree(pdev->jobHeaderSet);
        pdev->jobHeaderSet = nullptr;
    }
    // Offset tables moved outside the record by the escape's words.
    std::vector<BYTE> input = headerSetInput({header}, 64, {9}, {0});
    const DWORD far = 0x7FFFFFF0;
    std::memcpy(input.data() + 12, &far, 4);
    pdev->jobHeaderSet = pdev_CopyJobHeaderSet(input.data(), DWORD(input.size()));
    EXPECT_EQ(pdev_BuildJobText(pdev.get(), kJobTextHeader, 0), -1);
    GlobalFree(pdev->jobHeaderSet);
    pdev->jobHeaderSet = nullptr;
    // An input shorter than its head or its items is no set.
    EXPECT_EQ(pdev_CopyJobHeaderSet(input.data(), 19), nullptr);
    EXPECT_EQ(pdev_CopyJobHeaderSet(input.data(), DWORD(input.size() - 1)), nullptr);
}

TEST_F(JobTextTest, PatchesWriteTheirTextsOverThePlaceholders)
{
    PjlPrinter plain(kPjlPlainModel, "pjlplain");
    std::string header = "xx" + std::string(20, ' ') + "yy";
    EXPECT_EQ(pjl_PatchBookletCount(plain.context, 12, 2, reinterpret_cast<BYTE*>(header.data()), DWORD(header.size())), 1);
    EXPECT_EQ(header, "xx@BKTP=12" + std::string(12, ' ') + "yy");
    std::string line = "@PJL SET IWASIDE2START=    0\n";
    EXPECT_EQ(pjl_PatchSecondSideStart(plain.context, 65535, 0, reinterpret_cast<BYTE*>(line.data()), DWORD(line.size())), 1);
    EXPECT_EQ(line, "@PJL SET IWASIDE2START=    0\n"); // offset 0: nothing
    std::string withLine = "A" + line;
    EXPECT_EQ(pjl_PatchSecondSideStart(plain.context, 65535, 1, reinterpret_cast<BYTE*>(withLine.data()),
                                       DWORD(withLine.size())),
              1);
    EXPECT_EQ(withLine, "A@PJL SET IWASIDE2START=65535\n");
    EXPECT_EQ(pjl_PatchSecondSideStart(plain.context, 3, 1, reinterpret_cast<BYTE*>(withLine.data()), 20), 0);
    EXPECT_EQ(withLine, "A@PJL SET IWASIDE2START=65535\n");
}

// At most 63 characters: a longer name does not fit and the user is unknown.
TEST_F(JobTextTest, TheJobsUserNameHasAtMostSixtyThreeCharacters)
{
    PLT_SetUserName(std::u16string(63, u'u').c_str());
    WCHAR name[64];
    std::memset(name, 0xFF, sizeof name);
    pdev_GetJobUserName(name);
    EXPECT_EQ(std::u16string(name), std::u16string(63, u'u'));
    PLT_SetUserName(std::u16string(64, u'u').c_str());
    pdev_GetJobUserName(name);
    EXPECT_EQ(std::u16string(name), u"UnknownUser");
    PLT_SetUserName(u"alice");
    pdev_GetJobUserName(name);
    EXPECT_EQ(std::u16string(name), u"alice");
    PLT_SetUserName(nullptr);
}

// With items 8201 and 1321 set the job is registered with the monitor: the combined id it gives
// becomes the header's monitor text and the PDEV keeps the client; without the client library
// the header carries no monitor line and no client is kept.
TEST_F(JobTextTest, TheMonitorsIdEntersTheHeaderAndThePdevKeepsTheClient)
{
    PjlClock clock;
    PjlPrinter p(kPjlPlainModel, "pjlplain");
    pjlPlainSettings(p);
    p.set(8201, 1);
    p.set(1321, 1);
    installQmv(ZQMV_PATH);
    makePdev(p);
    ASSERT_EQ(pdev_BuildJobText(pdev.get(), kJobTextHeader, 0), 0);
    auto blocks = sent();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_NE(blocks[0].first.find("@PJL SET MONITOR=CL42.JOB7\n"), std::string::npos) << blocks[0].first;
    ASSERT_NE(pdev->monitor.client, nullptr);
    EXPECT_EQ(jmon_ReleaseClient(pdev->monitor.client), 1);
    pdev->monitor.client = nullptr;

    uninstallQmv();
    clearCalls();
    ASSERT_EQ(pdev_BuildJobText(pdev.get(), kJobTextHeader, 0), 0);
    blocks = sent();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].first.find("MONITOR="), std::string::npos) << blocks[0].first;
    EXPECT_EQ(pdev->monitor.client, nullptr);
}
