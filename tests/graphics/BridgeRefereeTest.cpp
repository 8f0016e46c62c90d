// The referee of the decomposer bridge: the sample job's pages drawn through the hbb_* wrappers on
// the real decomposer (the blocks made from the job's settings, the printer's spooler job as its
// output) give the same printer stream, byte for byte, as the same drawing sent straight to the
// HB_* calls by the landed sample job (its blocks filled by hand, a file as its output); jbigkit
// reads every page of it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BridgeEntries.h"
#include "BridgeFixture.h"
#include "SampleJob.h"
#include "SpoolerJobs.h"
#include "StraightJob.h"
#include "StreamInspector.h"
#include "support/ScratchDir.h"

namespace {

// The landed sample job on the decomposer library bound by name, into a file.
std::vector<uint8_t> straightJob(const std::string& dir, std::string& log)
{
    return StraightJob(dir, log, [&](const SjEntries& hb, HB_Handle h, SjJob& job, SjCalls& calls) {
        bool ok = true;
        for (int32_t n = 0; ok && n < int32_t(std::size(SJ_JOB_PAGES)); ++n)
            ok = SJ_PrintPage(hb, h, job, SJ_JOB_PAGES[n], n, calls, log);
        return ok;
    });
}

}

TEST_F(BridgeTest, TheSampleJobThroughTheWrappersPrintsTheSameStream)
{
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    std::string log;
    const std::vector<uint8_t> straight = straightJob(dir.prefix(), log);
    ASSERT_FALSE(straight.empty()) << log;

    BridgeDocument doc(u"Bridge referee", realDecomposerFolder(dir));
    ASSERT_TRUE(doc.ok());
    useSampleJobSettings(doc);
    std::u16string name = u"Referee";
    DOC_INFO_1W info{name.data(), nullptr, nullptr};
    ASSERT_NE(StartDocPrinterW(doc.printer(), 1, reinterpret_cast<BYTE*>(&info)), 0u);
    ASSERT_EQ(hbb_Start(doc.pdev), 0);
    DecomposerSession* s = doc.session();

    // The same blocks as the sample job's (the temporary path apart).
    static HB_ColorBlock colour;
    HB_FormatBlock format;
    HB_InitBlock init;
    SJ_FillBlocks(SjSettings{}, format, colour, init);
    EXPECT_EQ(std::memcmp(s->formatBlock, &format, sizeof format), 0);
    EXPECT_EQ(std::memcmp(s->colourBlock, &colour, sizeof colour), 0);
    EXPECT_EQ(std::memcmp(s->initBlock, &init, offsetof(HB_InitBlock, tempDirectory)), 0);
    EXPECT_EQ(s->initBlock->duplexBinding, init.duplexBinding);

    OutputChannel* ch = doc.channel();
    const SjEntries hb = BridgeEntries();
    const HB_Handle h = BridgeHandle(ch);
    static SjJob job;
    job = SjJob{};
    SjCalls calls;
    const std::vector<uint8_t> header = SJ_ByteRecord(SJ_HEADER), trailer = SJ_ByteRecord(SJ_TRAILER);
    ASSERT_EQ(hb.StartJob(h, 0), 0);
    ASSERT_EQ(hbb_SendJobText(ch, reinterpret_cast<const JobTextBlock*>(header.data()), 1), 0);
    for (int32_t n = 0; n < int32_t(std::size(SJ_JOB_PAGES)); ++n) {
        SCOPED_TRACE(n);
        HB_PageDescriptor descriptor;
        HB_PageParameter parameter;
        SJ_MakePageBlocks(job.settings, descriptor, parameter);
        ASSERT_EQ(hbb_StartPage(ch, &descriptor, s->spoolBlock, &parameter), 0);
        EXPECT_TRUE(SJ_DrawPage(hb, h, job, SJ_JOB_PAGES[n], n, calls, log)) << log;
        EXPECT_EQ(hbb_ShowPage(ch), 0);
        EXPECT_EQ(hbb_EndPage(ch), 0);
    }
    EXPECT_EQ(calls.failures, (std::map<std::string, int32_t>{})) << "every drawing call went through";
    EXPECT_EQ(s->pendingKind, kHbbPendingNone) << "every image completed";
    EXPECT_EQ(hbb_SendJobText(ch, reinterpret_cast<const JobTextBlock*>(trailer.data()), 0), 0);
    EXPECT_EQ(hbb_EndJob(ch), 0);
    EXPECT_EQ(hbb_Stop(ch), 0);
    EXPECT_EQ(ch->liveAllocations, 0);
    EndDocPrinter(doc.printer());
    const std::vector<PltJob> jobs = PLT_Jobs(u"Bridge referee");
    ASSERT_FALSE(jobs.empty());
    const std::vector<uint8_t>& bridged = jobs.back().bytes;

    ASSERT_EQ(bridged.size(), straight.size());
    EXPECT_TRUE(bridged == straight) << "the printer streams differ";
    const SiJob read = SI_InspectJob(bridged.data(), bridged.size());
    ASSERT_EQ(read.error, "") << read.listing;
    ASSERT_EQ(read.pages.size(), std::size(SJ_JOB_PAGES));
    for (const SiPage& page : read.pages) {
        const SiImage image = SI_DecodePage(page);
        ASSERT_EQ(image.error, "");
        size_t black = 0;
        for (uint8_t byte : image.bitmap)
            black += byte != 0 ? 1 : 0;
        EXPECT_GT(black, 0u) << "a page with drawing on it";
    }
}
