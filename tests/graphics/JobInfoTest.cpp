// The job-information comment: golden texts worked out line by line from the field table, the
// estimate of sheets, values outside their tables, the cutting into pieces and the segmented
// array under it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "jinfo_Collector.h"
#include "pdev_Pdev.h"
#include "seg_Array.h"

namespace {

const std::string P = "@PJL COMMENT QYJOBINFO ";

// The whole comment, piece by piece; every piece within the limit and ending at a line end.
std::string comment(JobInfoCollector& c, int* pieces = nullptr)
{
    std::string out;
    LONG more = 1;
    int n = 0;
    while (more != 0) {
        BYTE buffer[kJobInfoPieceBytes + 1];
        const int length = jinfo_WritePiece(&c, buffer, &more);
        EXPECT_GT(length, 0);
        EXPECT_LE(length, int(kJobInfoPieceBytes));
        EXPECT_EQ(buffer[length - 1], '\n') << "a piece is cut inside a line";
        out.append(reinterpret_cast<const char*>(buffer), size_t(length));
        ++n;
    }
    if (pieces != nullptr)
        *pieces = n;
    return out;
}

class JobInfoTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(jinfo_Init(&c), 0); }
    void TearDown() override { jinfo_Release(&c); }
    // The job-level fields of a plain print job: one copy, simplex, 1-up.
    void plainJob()
    {
        jinfo_SetPdlType(&c, 4, "3.1.0");
        jinfo_SetValue(&c, kJiJobType, 0);
        jinfo_SetValue(&c, kJiStoredJobType, 0);
        jinfo_SetValue(&c, kJiJobCopies, 1);
        jinfo_SetValue(&c, kJiPageCopies, 1);
        jinfo_SetValue(&c, kJiDuplexType, 0);
        jinfo_SetValue(&c, kJiNup, 1);
        jinfo_SetValue(&c, kJiPoster, 1);
        jinfo_SetBookletType(&c, 0, 0);
        jinfo_SetValue(&c, kJiPageOrder, 0);
        jinfo_SetValue(&c, kJiSlipSheet, 0);
        jinfo_SetValue(&c, kJiTonerSave, 0);
        jinfo_SetValue(&c, kJiLogicalPages, 3);
        jinfo_SetValue(&c, kJiEstimatedSheets, 2);
    }
    void page(LONG mode, LONG colours, LONG tray, LONG duplex, LONG width, LONG length, bool custom)
    {
        JobInfoPageRecord* r = jinfo_AppendPage(&c);
        ASSERT_NE(r, nullptr);
        r->mode = mode;
        r->colours = colours;
        r->tray = tray;
        r->duplex = duplex;
        jinfo_SizeText(width, length, custom, r->size);
        r->present = kJiSize | kJiMode | kJiColours | kJiTray | kJiDuplex;
    }
    JobInfoCollector c{};
};

}

TEST_F(JobInfoTest, AJobWithoutPagesWritesItsFieldsAndNoPageLines)
{
    plainJob();
    const std::string expected = P + "VERSION=1.1.0\n" + P + "BEGIN\n" + P + "PDLTYPE=PDL[MORAV]:VERSION[3.1.0]\n" + P +
                                 "JOBTYPE=PRINT\n" + P + "STOREDJOBTYPE=IMMEDIATE\n" + P + "JOBCOPIES=1\n" + P +
                                 "PAGECOPIES=1\n" + P + "DUPLEXTYPE=SIMPLEX\n" + P + "NUP=1\n" + P + "POSTER=1\n" + P +
                                 "BOOKLETTYPE=TYPE[NOBOOKLET]\n" + P + "PAGEORDER=1TON\n" + P + "SLIPSHEET=NOSLIPSHEET\n" +
                                 P + "TONERSAVE=OFF\n" + P + "LOGICALPAGES=3\n" + P + "ESTIMATEDSHEETS=2\n" + P + "END\n";
    EXPECT_EQ(comment(c), expected);
    // Written again, the same bytes (the trailer measures first, then writes).
    EXPECT_EQ(comment(c), expected);
}

// Three pages: colour with 5 colours on letter from tray 2, monochrome, and an empty custom page.
// Letter is 2159 x 2794 tenths: "215.9X279.4"; the custom 1500 x 1000 is written smaller side
// first with a star. The empty page has its line but is no physical page.
TEST_F(JobInfoTest, AThreePageJobWritesAPageLineEach)
{
    plainJob();
    page(1, 5, 2, 1, 2159, 2794, false);
    page(2, 0, 1, 0, 2794, 2159, false);
    page(3, 0, 32768, 2, 1500, 1000, true);
    const std::string text = comment(c);
    const std::string expected = P + "TONERSAVE=OFF\n" + P + "PHYSICALPAGES=2\n" + P + "LOGICALPAGES=3\n" + P +
                                 "ESTIMATEDSHEETS=2\n" + P + "PAGEINFOBEGIN\n" + P +
                                 "PAGEINFO=SIZE[215.9X279.4]:MODE[COLOR]:COLORS[5]:INTRAY[2]:DUPLEX[DUPLEX]\n" + P +
                                 "PAGEINFO=SIZE[215.9X279.4]:MODE[MONOCHROME]:INTRAY[1]:DUPLEX[SIMPLEX]\n" + P +
                                 "PAGEINFO=SIZE[*100.0X150.0]:MODE[EMPTY]:INTRAY[32768]:DUPLEX[TUMBLE]\n" + P +
                                 "PAGEINFOEND\n" + P + "END\n";
    ASSERT_GE(text.size(), expected.size());
    EXPECT_EQ(text.substr(text.size() - expected.size()), expected);
}

TEST_F(JobInfoTest, AValueOutsideItsTableWritesNothingForItsField)
{
    jinfo_SetPdlType(&c, 9, "3.0.0");
    jinfo_SetValue(&c, kJiJobType, 7);
    jinfo_SetValue(&c, kJiDuplexType, 3);
    jinfo_SetValue(&c, kJiJobCopies, 0); // not above 0
    jinfo_SetBookletType(&c, 3, 0);       // MANUALDIVIDE without a threshold
    jinfo_SetValue(&c, kJiTonerSave, 2);
    EXPECT_EQ(comment(c), P + "VERSION=1.1.0\n" + P + "BEGIN\n" + P + "END\n");
    jinfo_SetBookletType(&c, 2, 4);
    EXPECT_EQ(comment(c), P + "VERSION=1.1.0\n" + P + "BEGIN\n" + P + "BOOKLETTYPE=TYPE[AUTODIVIDE]:THRESHOLD[4]\n" + P +
                              "END\n");
}

TEST_F(JobInfoTest, ALongCommentIsCutOnlyAtLineEnds)
{
    plainJob();
    for (int i = 0; i < 40; ++i)
        page(1 + i % 3, i % 3 == 0 ? 15 : 0, 5, 0, 2100, 2970, false);
    int pieces = 0;
    const std::string measured = comment(c, &pieces);
    EXPECT_GT(pieces, 1);
    // One long output: every line in order, the 40 page lines among them.
    size_t lines = 0, at = 0;
    while ((at = measured.find(P, at)) != std::string::npos) {
        ++lines;
        at += P.size();
    }
    EXPECT_EQ(lines, 17u + 2 + 40 + 1); // 17 lines before the pages, their block, 40 pages, END
    EXPECT_EQ(comment(c), measured);
}

TEST(JobInfoSheetsTest, EstimatedSheetsTakeTheFirstCaseThatApplies)
{
    struct Row {
        const char* what;
        JobInfoSheetFacts facts;
        DWORD sheets;
    };
    const Row rows[] = {
        // copies x ((sides + 3) / 4): 2 x (9 + 3) / 4 = 6
        {"booklet", {true, true, true, true, 9, 7, 2, 3, 3}, 6},
        // sheets x copies x columns x rows: 7 x 2 x 3 x 3 = 126
        {"poster", {false, true, true, true, 9, 7, 2, 3, 3}, 126},
        {"form file", {false, false, true, true, 9, 7, 2, 3, 3}, 0},
        {"fax with a cover sheet", {false, false, false, true, 9, 7, 2, 3, 3}, 8},
        {"otherwise", {false, false, false, false, 9, 7, 2, 3, 3}, 14},
    };
    for (const Row& r : rows)
        EXPECT_EQ(jinfo_EstimatedSheets(r.facts), r.sheets) << r.what;
}

// The decomposer version is written as its packed major, minor and patch bytes.
TEST(JobInfoPdevTest, TheVersionFieldNamesTheMajorNumber)
{
    auto pdev = std::make_unique<PdevState>();
    ASSERT_EQ(jinfo_Create(pdev.get()), 0);
    for (const auto& [version, text] : {std::pair{0x3000000u, "3.0.0"}, std::pair{0x3010000u, "3.1.0"}}) {
        pdev->job.decomposerVersion = version;
        pdev->layout.pagesPerSheet = 1;
        jinfo_FillJobFields(pdev.get());
        std::string out;
        LONG more = 1;
        while (more != 0) {
            BYTE buffer[kJobInfoPieceBytes];
            const int n = jinfo_NextPiece(pdev.get(), buffer, &more);
            ASSERT_GT(n, 0);
            out.append(reinterpret_cast<const char*>(buffer), size_t(n));
        }
        EXPECT_NE(out.find(P + "PDLTYPE=PDL[MORAV]:VERSION[" + text + "]\n"), std::string::npos) << out;
    }
    jinfo_Destroy(pdev.get());
    BYTE buffer[kJobInfoPieceBytes];
    LONG more = 0;
    EXPECT_EQ(jinfo_NextPiece(pdev.get(), buffer, &more), -1);
}

// 40-byte records: 1600 fill the first 64000-byte segment, the 1601st starts a second.
TEST(SegmentedArrayTest, RecordsCrossTheSegmentLimitAndAreFoundAgain)
{
    SegmentedArray a{};
    ASSERT_EQ(seg_New(&a, 40, 10, 10), 0);
    for (DWORD i = 1; i <= 1601; ++i) {
        ASSERT_EQ(seg_Append(&a), 0);
        auto* r = static_cast<DWORD*>(seg_Current(&a));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r[9], 0u); // zeroed
        r[0] = i;
        r[9] = ~i;
    }
    EXPECT_EQ(seg_Count(&a), 1601u);
    ASSERT_EQ(a.segmentCount, 2u);
    EXPECT_EQ(a.segments[0].used, 1600u);
    EXPECT_EQ(a.segments[0].capacity, 1600u);
    EXPECT_EQ(a.segments[1].used, 1u);
    for (DWORD i = 1; i <= 1601; ++i) {
        ASSERT_EQ(seg_Select(&a, i), 0);
        DWORD r[10];
        ASSERT_EQ(seg_CopyCurrent(&a, r), 0);
        EXPECT_EQ(r[0], i);
        EXPECT_EQ(r[9], ~i);
    }
    EXPECT_EQ(seg_Select(&a, 1602), -1);
    EXPECT_EQ(seg_Current(&a), nullptr);
    EXPECT_EQ(seg_Select(&a, 0), -1);
    seg_Free(&a);
    EXPECT_EQ(seg_New(&a, 64001, 10, 10), -1);
    EXPECT_EQ(seg_New(&a, 40, 10, 0), -1);
}
