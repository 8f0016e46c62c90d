// The display-list format as the generator writes it: span-list codes with their repeat
// counts and row skips, rectangle stripes, pending spans, widened neighbours, block filling,
// object words and colour bytes, and the page lifecycle.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Imager/MEM_Heap.h"
#include "Imager/MEM_Manager.h"
#include "PageManager/PM_BlockPool.h"
#include "PageManager/PM_DLRasterManager.h"
#include "PmGeneratorFixture.h"
#include "Library/Decomposer/Imager/SpyLog.h"

namespace {

struct Span {
    int32_t row;
    int32_t x0;
    int32_t x1;
};

using Bytes = std::vector<uint8_t>;

// The only record of a row, which the test expects to find there.
const PmDlObject* onlyRecord(const PmPageRecord& page, int32_t row)
{
    const auto records = DlReader_Row(page, row);
    EXPECT_EQ(records.size(), 1u) << "records on row " << row;
    return records.empty() ? nullptr : records.front();
}

uint64_t sourceOf(const PmDlObject* o)
{
    uint64_t value = 0;
    std::memcpy(&value, o->source, sizeof value);
    return value;
}

}  // namespace

// Each payload below was worked out by hand from the code table: short = w*16 + g*8 + (d+4);
// medium = 0x80+w, g*128 + (d+64); long = 0xC0 + (w>>8), w & 255, g*128 + ((d+16384)>>8),
// (d+16384) & 255; a row skip is 0x80 and the rows without spans. The first four bytes are
// the first span, x0 and x1 little-endian.
TEST_F(PmGeneratorTest, SpansOfOneObjectArePackedIntoSpanListCodes)
{
    struct Case {
        const char* what;
        std::vector<Span> spans;
        Bytes payload;
    };
    const Case cases[] = {
        // w=5, g=1, d=2: 0x50 + 8 + 6.
        {"short code", {{5, 10, 14}, {6, 12, 16}}, {0x0A, 0x00, 0x0E, 0x00, 0x5E}},
        // w=1, g=1, d=-4: 0x10 + 8 + 0.
        {"short code, lowest step", {{5, 10, 10}, {6, 6, 6}}, {0x0A, 0x00, 0x0A, 0x00, 0x18}},
        // w=9 needs the medium code: 0x89; g=1, d=2: 128 + 66.
        {"medium code", {{5, 10, 20}, {6, 12, 20}}, {0x0A, 0x00, 0x14, 0x00, 0x89, 0xC2}},
        // Same row (g=0), w=10, d=20: 0x8A, 84; the third span repeats it: count 2.
        {"medium code repeated on one row", {{0, 0, 9}, {0, 20, 29}, {0, 40, 49}},
         {0x00, 0x00, 0x09, 0x00, 0x8A, 0x54, 0x02}},
        // w=100: 0xC0, 0x64; d=10: 16394 = 0x400A, so 128 + 0x40 and 0x0A.
        {"long code", {{5, 0, 99}, {6, 10, 109}}, {0x00, 0x00, 0x63, 0x00, 0xC0, 0x64, 0xC0, 0x0A}},
        // d=-200: 16184 = 0x3F38, so 128 + 0x3F and 0x38.
        {"long code, negative step", {{5, 200, 299}, {6, 0, 99}}, {0xC8, 0x00, 0x2B, 0x01, 0xC0, 0x64, 0xBF, 0x38}},
        // A long code never takes a repeat count: the third span is coded again.
        {"long codes never repeat", {{5, 0, 99}, {6, 10, 109}, {7, 20, 119}},
         {0x00, 0x00, 0x63, 0x00, 0xC0, 0x64, 0xC0, 0x0A, 0xC0, 0x64, 0xC0, 0x0A}},
        // w=3, g=1, d=1: 0x3D; nine spans: the extended count 0, 9.
        {"extended repeat count",
         {{0, 0, 2}, {1, 1, 3}, {2, 2, 4}, {3, 3, 5}, {4, 4, 6}, {5, 5, 7}, {6, 6, 8}, {7, 7, 9}, {8, 8, 10}, {9, 9, 11}},
         {0x00, 0x00, 0x02, 0x00, 0x3D, 0x00, 0x09}},
        // Rows 0, 3, 6: skip 2 rows, then w=1, g=1, d=0 (0x1C). The code after a skip steps one
        // row, so the second skip does not match it and is written again.
        {"row skips", {{0, 10, 10}, {3, 10, 10}, {6, 10, 10}}, {0x0A, 0x00, 0x0A, 0x00, 0x80, 0x02, 0x1C, 0x80, 0x02, 0x1C}},
        // Rows 0, 3, 4: the span on row 4 is one row after the code, so it repeats it.
        {"repeat after a row skip", {{0, 10, 10}, {3, 10, 10}, {4, 10, 10}},
         {0x0A, 0x00, 0x0A, 0x00, 0x80, 0x02, 0x1C, 0x02}},
        // Rows 5 and 260: 255 rows on, the longest skip (254 rows without spans).
        {"longest row skip", {{5, 10, 10}, {260, 10, 10}}, {0x0A, 0x00, 0x0A, 0x00, 0x80, 0xFE, 0x1C}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(kWidth, kHeight);
        ASSERT_EQ(begin(0x102030), 0);
        for (const Span& s : c.spans)
            ASSERT_EQ(span(s.row, s.x0, s.x1), 0);
        ASSERT_EQ(end(), 0);
        const PmPageRecord& page = finish();
        const PmDlObject* o = onlyRecord(page, c.spans.front().row);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(DlReader_Kind(o), PM_KIND_SPAN_LIST);
        EXPECT_EQ(o->a, c.payload.size());
        EXPECT_EQ(o->b, 0);
        EXPECT_EQ(DlReader_Payload(o), c.payload);
        DlCanvas canvas;
        ASSERT_EQ(DlReader_Paint(page, canvas), "");
        for (const Span& s : c.spans)
            EXPECT_TRUE(canvas.painted(s.x0, s.row) && canvas.painted(s.x1, s.row)) << "row " << s.row;
    }
}

// w=1, g=1, d=1 is 0x1D; the code stands for n spans in all.
TEST_F(PmGeneratorTest, RepeatCountsGrowFromOneByteToTwoAndRestartAt256)
{
    struct Case {
        int32_t spans;
        Bytes codes;
    };
    const Case cases[] = {
        {1, {0x1D}},
        {2, {0x1D, 0x02}},
        {7, {0x1D, 0x07}},
        {8, {0x1D, 0x00, 0x08}},
        {9, {0x1D, 0x00, 0x09}},
        {255, {0x1D, 0x00, 0xFF}},
        {256, {0x1D, 0x00, 0xFF, 0x1D}},
        {258, {0x1D, 0x00, 0xFF, 0x1D, 0x03}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spans);
        open(kWidth, kHeight);
        ASSERT_EQ(begin(0x102030), 0);
        for (int32_t i = 0; i <= c.spans; ++i)
            ASSERT_EQ(span(i, i, i), 0);
        ASSERT_EQ(end(), 0);
        const PmPageRecord& page = finish();
        Bytes expected = {0x00, 0x00, 0x00, 0x00};
        expected.insert(expected.end(), c.codes.begin(), c.codes.end());
        const PmDlObject* o = onlyRecord(page, 0);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(DlReader_Payload(o), expected);
        DlCanvas canvas;
        ASSERT_EQ(DlReader_Paint(page, canvas), "");
        EXPECT_EQ(canvas.rowText(c.spans), std::to_string(c.spans));
    }
}

TEST_F(PmGeneratorTest, EqualSpansOnSuccessiveRowsBecomeOneRectangleRecord)
{
    ASSERT_EQ(begin(0x102030), 0);
    for (int32_t row = 5; row <= 7; ++row)
        ASSERT_EQ(span(row, 10, 20), 0);
    ASSERT_EQ(span(9, 0, 3), 0);  // anything else starts a new record
    ASSERT_EQ(end(), 0);
    const PmPageRecord& page = finish();
    const PmDlObject* stripe = onlyRecord(page, 5);
    ASSERT_NE(stripe, nullptr);
    EXPECT_EQ(DlReader_Kind(stripe), PM_KIND_RECTANGLE);
    EXPECT_EQ(stripe->a, 0);
    EXPECT_EQ(stripe->b, 3);
    EXPECT_EQ(DlReader_Payload(stripe), (Bytes{0x0A, 0x00, 0x14, 0x00}));
    const PmDlObject* next = onlyRecord(page, 9);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(DlReader_Kind(next), PM_KIND_SPAN_LIST);
}

TEST_F(PmGeneratorTest, SpansTooFarOrTooWideForACodeStartANewRecord)
{
    struct Case {
        const char* what;
        Span first;
        Span second;
    };
    const Case cases[] = {
        {"row step 256", {5, 10, 10}, {261, 10, 10}},
        {"row step 295", {5, 10, 20}, {300, 10, 20}},
        {"width 20000", {0, 0, 9}, {1, 100, 20099}},
        {"x step 16384", {0, 0, 9}, {1, 16384, 16393}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(21000, kHeight);
        ASSERT_EQ(begin(0x102030), 0);
        ASSERT_EQ(span(c.first.row, c.first.x0, c.first.x1), 0);
        ASSERT_EQ(span(c.second.row, c.second.x0, c.second.x1), 0);
        ASSERT_EQ(end(), 0);
        const PmPageRecord& page = finish();
        const PmDlObject* first = onlyRecord(page, c.first.row);
        const PmDlObject* second = onlyRecord(page, c.second.row);
        ASSERT_TRUE(first != nullptr && second != nullptr);
        EXPECT_EQ(first->a, 4);
        EXPECT_EQ(second->a, 4);
        const uint16_t xs[2] = {uint16_t(c.second.x0), uint16_t(c.second.x1)};
        EXPECT_EQ(DlReader_Payload(second), Bytes(reinterpret_cast<const uint8_t*>(xs), reinterpret_cast<const uint8_t*>(xs) + 4));
    }
}

// After a long code with d = -16000, a span with d = 384 (= -16000 + 16384) must not be taken
// for a repeat of it. Worked out: w=100 gives C0 64; d=-16000 is 384 = 0x0180 offset, so
// 0x81 0x80; d=384 is 16768 = 0x4180, so 0xC1 0x80.
TEST_F(PmGeneratorTest, ASpanWhoseStepEqualsTheLongCodeMarkerIsCodedAgain)
{
    open(20000, 4);
    ASSERT_EQ(begin(0x102030), 0);
    ASSERT_EQ(span(0, 16500, 16599), 0);
    ASSERT_EQ(span(1, 500, 599), 0);
    ASSERT_EQ(span(2, 884, 983), 0);
    ASSERT_EQ(end(), 0);
    const PmPageRecord& page = finish();
    const PmDlObject* o = onlyRecord(page, 0);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(DlReader_Payload(o),
              (Bytes{0x74, 0x40, 0xD7, 0x40, 0xC0, 0x64, 0x81, 0x80, 0xC0, 0x64, 0xC1, 0x80}));
    DlCanvas canvas;
    ASSERT_EQ(DlReader_Paint(page, canvas), "");
    EXPECT_EQ(canvas.rowText(2), "884-983");
}

TEST_F(PmGeneratorTest, SpansGoingBackUpThePageWaitAndAreWrittenInRowOrder)
{
    ASSERT_EQ(begin(0x102030), 0);
    ASSERT_EQ(span(10, 0, 5), 0);
    ASSERT_EQ(span(4, 0, 5), 0);
    ASSERT_EQ(span(3, 2, 4), 0);
    EXPECT_EQ(g->rows.rowHeads[4], nullptr);  // nothing written yet
    ASSERT_EQ(end(), 0);
    const PmPageRecord& page = finish();
    const PmDlObject* first = onlyRecord(page, 10);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(DlReader_Payload(first), (Bytes{0x00, 0x00, 0x05, 0x00}));
    // Row 3 starts the new record; row 4 follows with w=6, g=1, d=-2: 0x60 + 8 + 2.
    const PmDlObject* later = onlyRecord(page, 3);
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(DlReader_Payload(later), (Bytes{0x02, 0x00, 0x04, 0x00, 0x6A}));
    EXPECT_TRUE(DlReader_Row(page, 4).empty());
}

TEST_F(PmGeneratorTest, PendingSpansThatTouchMergeOnlyForCopyObjects)
{
    struct Case {
        int32_t rop;
        Bytes rowFour;
    };
    const Case cases[] = {
        {PM_ROP_COPY, {0x00, 0x00, 0x09, 0x00}},
        // XOR keeps both, latest first: [6,9], then w=6, g=0, d=-6: 0x86, 58.
        {6, {0x06, 0x00, 0x09, 0x00, 0x86, 0x3A}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rop);
        open(kWidth, kHeight);
        ASSERT_EQ(begin(0x102030, c.rop), 0);
        ASSERT_EQ(span(10, 0, 5), 0);
        ASSERT_EQ(span(4, 0, 5), 0);
        ASSERT_EQ(span(4, 6, 9), 0);
        ASSERT_EQ(end(), 0);
        const PmPageRecord& page = finish();
        const PmDlObject* o = onlyRecord(page, 4);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(DlReader_Payload(o), c.rowFour);
    }
}

TEST_F(PmGeneratorTest, PendingSpansBeyondOnePerRowAreFlushedAndStillAllPainted)
{
    open(64, 8);
    ASSERT_EQ(begin(0x102030, 6), 0);  // XOR: no merging, so every span takes an item
    ASSERT_EQ(span(7, 0, 0), 0);
    for (int32_t i = 0; i < 20; ++i)
        ASSERT_EQ(span(6 - i % 7, 2 * i + 2, 2 * i + 2), 0);
    ASSERT_EQ(end(), 0);
    DlCanvas canvas = paint();
    for (int32_t i = 0; i < 20; ++i)
        EXPECT_TRUE(canvas.painted(2 * i + 2, 6 - i % 7)) << i;
}

TEST_F(PmGeneratorTest, ATallRectangleBesideOneOfTheSameSourceWidensIt)
{
    struct Case {
        const char* what;
        uint32_t secondColour;
        int32_t secondRop;
        PmBox second;
        bool objectBetween;
        size_t records;
    };
    const Case cases[] = {
        {"touching, same colour", 0x102030, PM_ROP_COPY, {0, 4, 21, 30}, false, 1},
        {"overlapping, same colour", 0x102030, PM_ROP_COPY, {0, 4, 15, 30}, false, 1},
        {"a gap", 0x102030, PM_ROP_COPY, {0, 4, 22, 30}, false, 2},
        {"other colour", 0x102031, PM_ROP_COPY, {0, 4, 21, 30}, false, 2},
        {"other row count", 0x102030, PM_ROP_COPY, {0, 5, 21, 30}, false, 2},
        {"an object between", 0x102030, PM_ROP_COPY, {0, 4, 21, 30}, true, 2},
        {"non-copy", 0x102030, 6, {0, 4, 21, 30}, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(kWidth, kHeight);
        const PmBox first{0, 4, 10, 20};
        ASSERT_EQ(begin(0x102030), 0);
        ASSERT_EQ(PM_Generator_FillBox(generator, &first), 0);
        ASSERT_EQ(end(), 0);
        if (c.objectBetween) {
            ASSERT_EQ(begin(0x102030), 0);
            ASSERT_EQ(span(100, 0, 0), 0);
            ASSERT_EQ(end(), 0);
        }
        ASSERT_EQ(begin(c.secondColour, c.secondRop), 0);
        ASSERT_EQ(PM_Generator_FillBox(generator, &c.second), 0);
        ASSERT_EQ(end(), 0);
        const PmPageRecord& page = finish();
        const auto records = DlReader_Row(page, 0);
        ASSERT_EQ(records.size(), c.records);
        if (c.records == 1) {
            const uint16_t xs[2] = {uint16_t(std::min(10, c.second.x0)), 30};
            EXPECT_EQ(DlReader_Payload(records[0]), Bytes(reinterpret_cast<const uint8_t*>(xs), reinterpret_cast<const uint8_t*>(xs) + 4));
            EXPECT_EQ(records[0]->word & PM_OBJECT_NUMBER_MASK, 0x200u);  // takes the newer number
        }
        DlCanvas canvas;
        ASSERT_EQ(DlReader_Paint(page, canvas), "");
        EXPECT_TRUE(canvas.painted(10, 4) && canvas.painted(30, 4));
    }
}

TEST_F(PmGeneratorTest, ObjectNumbersStepBy256UpTo0xFFFFFE00)
{
    for (uint32_t i = 1; i <= 3; ++i) {
        ASSERT_EQ(begin(0x102030), 0);
        ASSERT_EQ(span(int32_t(i), 0, 0), 0);
        ASSERT_EQ(end(), 0);
    }
    g->objectNumber = 0xFFFFFD00u;
    ASSERT_EQ(begin(0x102030), 0);
    EXPECT_EQ(g->objectNumber, 0xFFFFFE00u);
    ASSERT_EQ(span(10, 0, 0), 0);
    ASSERT_EQ(end(), 0);
    const PmPageRecord& page = finish();
    for (uint32_t i = 1; i <= 3; ++i)
        EXPECT_EQ(onlyRecord(page, int32_t(i))->word & PM_OBJECT_NUMBER_MASK, i * 256);
    EXPECT_EQ(onlyRecord(page, 10)->word & PM_OBJECT_NUMBER_MASK, 0xFFFFFE00u);
}

TEST_F(PmGeneratorTest, EachObjectStartsItsOwnRecord)
{
    for (int32_t row = 0; row < 2; ++row) {
        ASSERT_EQ(begin(0x102030), 0);
        ASSERT_EQ(span(row, 10, 20), 0);
        ASSERT_EQ(end(), 0);
    }
    const PmPageRecord& page = finish();
    EXPECT_EQ(onlyRecord(page, 0)->word & PM_OBJECT_NUMBER_MASK, 0x100u);
    EXPECT_EQ(onlyRecord(page, 1)->word & PM_OBJECT_NUMBER_MASK, 0x200u);
}

TEST_F(PmGeneratorTest, StartPageTakesOnlyColourKindsTwoToFourAndFlagZero)
{
    struct Case {
        int32_t width;
        int32_t height;
        int32_t flag;
        int32_t kind;
        int32_t result;
        int32_t pageKind;
    };
    const Case cases[] = {
        {kWidth, kHeight, 0, 2, 0, 0}, {kWidth, kHeight, 0, 3, 0, 0},  {kWidth, kHeight, 0, 4, 0, 2},
        {kWidth, kHeight, 1, 2, 1, 0}, {kWidth, kHeight, 0, 1, 1, 0},  {kWidth, kHeight, 0, 0, 1, 0},
        {kWidth, kHeight, 0, 5, 1, 0}, {kWidth, kHeight, 0, -1, 1, 0}, {kWidth + 1, kHeight, 0, 2, 1, 0},
        {kWidth, kHeight + 1, 0, 2, 1, 0}, {0, kHeight, 0, 2, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " flag " << c.flag << " kind " << c.kind);
        EXPECT_EQ(PM_Generator_EndPage(generator), 0);
        EXPECT_EQ(PM_Generator_StartPage(generator, c.width, c.height, c.flag, &c.kind), c.result);
        if (c.result == 0) {
            EXPECT_EQ(g->page.colourKind, c.pageKind);
            EXPECT_EQ(g->page.width, c.width);
        }
    }
    EXPECT_EQ(PM_Generator_StartPage(generator, kWidth, kHeight, 0, nullptr), 1);
}

TEST_F(PmGeneratorTest, SourceBytesAndFlagsFollowTheRasterOperation)
{
    struct Case {
        const char* what;
        int32_t pageColourKind;
        int32_t colour;
        int32_t rop;
        uint64_t source;  // 0: a raster
        int32_t nonCopy;
        int32_t complexPattern;
        uint8_t rowFlags;
    };
    const Case cases[] = {
        {"copy", 2, 0x11223300, PM_ROP_COPY, DlColour(0x11, 0x22, 0x33, 12), 0, 0, 0},
        {"two-operand xor", 2, 0x11223300, 6, DlColour(0x11, 0x22, 0x33, 6), 1, 0, 0x10},
        {"three-operand source copy is a copy", 2, 0x11223300, 0x100CC, DlColour(0x11, 0x22, 0x33, 12), 0, 0, 0},
        {"three-operand xor without the pattern", 2, 0x11223300, 0x10066, DlColour(0x11, 0x22, 0x33, 6), 1, 0, 0x10},
        {"pattern copy uses the solid pattern", 2, 0x11223300, 0x100F0, 0, 1, 1, 0x30},
        {"four-colour page", 4, 0x11223344, PM_ROP_COPY, DlColour(0x11, 0x22, 0x33, 0x44), 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(kWidth, kHeight, c.pageColourKind);
        ASSERT_EQ(PM_Generator_SetAttribute(generator, 1, c.colour, nullptr, c.rop), 0);
        ASSERT_EQ(span(3, 0, 9), 0);
        ASSERT_EQ(end(), 0);
        const PmPageRecord& page = finish();
        const PmDlObject* o = onlyRecord(page, 3);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->word & PM_OBJECT_CLASS_MASK, 1u);
        if (c.source != 0) {
            EXPECT_EQ(sourceOf(o), c.source);
            EXPECT_EQ(o->word & PM_OBJECT_RASTER, 0u);
        } else {
            EXPECT_EQ(o->word & PM_OBJECT_RASTER, PM_OBJECT_RASTER);
            const auto* raster = reinterpret_cast<const PmPatternRaster*>(sourceOf(o));
            EXPECT_EQ(raster->head.pixelKind, PM_PATTERN_MASK);
            EXPECT_EQ(raster->head.code, 0xF0);
            EXPECT_EQ(raster->foreground[0], 0x11);
            EXPECT_EQ(raster->foreground[2], 0x33);
        }
        EXPECT_EQ(page.nonCopy, c.nonCopy);
        EXPECT_EQ(page.complexPattern, c.complexPattern);
        EXPECT_EQ(page.rows->rowFlags[3], c.rowFlags);
        EXPECT_EQ(page.rows->rowFlags[4], 0);
    }
}

TEST_F(PmGeneratorTest, AFourColourPageRefusesRasterOperations)
{
    open(kWidth, kHeight, 4);
    EXPECT_EQ(PM_Generator_SetAttribute(generator, 0, 0x11223344, nullptr, 6), 1);
}

TEST_F(PmGeneratorTest, ATwoColourPatternIsASourceButNotAComplexOne)
{
    const uint8_t pixels[4] = {0xFF, 0x00, 0x00, 0xFF};
    struct Case {
        int32_t kind;
        int32_t complexPattern;
    };
    for (const Case c : {Case{PM_PATTERN_TWO_COLOUR, 0}, Case{PM_PATTERN_MASK, 1}}) {
        open(kWidth, kHeight);
        const PM_Pattern pattern{0, 0, 2, 2, c.kind, 0xFF000000u, 0x0000FF00u, pixels, 5};
        ASSERT_EQ(begin(0, PM_ROP_COPY, &pattern), 0);
        ASSERT_EQ(span(0, 0, 9), 0);
        ASSERT_EQ(end(), 0);
        const PmPageRecord& page = finish();
        const PmDlObject* o = onlyRecord(page, 0);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->word & PM_OBJECT_RASTER, PM_OBJECT_RASTER);
        EXPECT_EQ(page.complexPattern, c.complexPattern);
        EXPECT_EQ(page.nonCopy, 0);
    }
}

// Rectangle records take 32 bytes each (4 skipped, 28 written) from fill 0, so 508 of them
// leave the fill at 16256; a span list then starts at 16260 (fill 16288) and every
// alternating one-byte code adds one. A record fits while fill + 28 stays below 16352.
TEST_F(PmGeneratorTest, ARecordThatWouldReachTheEndOfTheBlockTakesANewBlock)
{
    struct Case {
        int32_t codes;
        int32_t fillBefore;
        bool newBlock;
    };
    for (const Case c : {Case{35, 16323, false}, Case{36, 16324, true}}) {
        SCOPED_TRACE(c.codes);
        open(kWidth, 600);
        ASSERT_EQ(begin(0x102030), 0);
        for (int32_t row = 0; row < 508; ++row)
            ASSERT_EQ(PM_DLGenerator_AddRectangleRows(g, row, 0, 0, 2), 0);
        ASSERT_EQ(g->fill, 508 * 32);
        for (int32_t i = 0; i <= c.codes; ++i)
            ASSERT_EQ(span(510 + i, 10 + i % 2, 10 + i % 2), 0);
        ASSERT_EQ(g->fill, c.fillBefore);
        PmDlBlock* block = g->currentBlock;
        ASSERT_EQ(PM_DLGenerator_AddRectangleRows(g, 560, 5, 6, 3), 0);
        if (c.newBlock) {
            EXPECT_NE(g->currentBlock, block);
            EXPECT_EQ(block->usedBytes, 16324);
            EXPECT_EQ(g->fill, 32);
        } else {
            EXPECT_EQ(g->currentBlock, block);
            EXPECT_EQ(g->fill, PM_BLOCK_DATA_BYTES);
            EXPECT_EQ(reinterpret_cast<uint8_t*>(g->rows.rowHeads[560]), block->data + 16324);
        }
        ASSERT_EQ(end(), 0);
        DlCanvas canvas = paint();
        EXPECT_EQ(canvas.rowText(562), "5-6");
        int blocks = 0;
        EXPECT_EQ(DlReader_CheckBlocks(g->firstBlock, &blocks), "");
        EXPECT_EQ(blocks, c.newBlock ? 2 : 1);
    }
}

TEST_F(PmGeneratorTest, HandingOutTheListLocksTheHeapUntilThePageEnds)
{
    ASSERT_EQ(begin(0x102030), 0);
    ASSERT_EQ(span(0, 0, 9), 0);
    ASSERT_EQ(end(), 0);
    const PmPageRecord& page = finish();
    EXPECT_EQ(heap.listHeap()->locked, 1);
    EXPECT_EQ(page.width, kWidth);
    EXPECT_EQ(page.height, kHeight);
    EXPECT_EQ(page.pageBuffer, 0);
    EXPECT_EQ(page.rows->imageFile, PM_DLRasterManager_GetImageFile(g->rasters));
    EXPECT_NE(page.rows->imageFile, nullptr);
    EXPECT_EQ(g->currentBlock->usedBytes, g->fill);
    EXPECT_EQ(PM_Generator_EndPage(generator), 0);
    EXPECT_EQ(heap.listHeap()->locked, 0);
    // Drawing needs a started page.
    EXPECT_EQ(begin(0x102030), 1);
    EXPECT_EQ(span(0, 0, 1), 1);
}

TEST_F(PmGeneratorTest, SpansOutsideThePageAreRefused)
{
    ASSERT_EQ(begin(0x102030), 0);
    EXPECT_EQ(span(-1, 0, 1), 1);
    EXPECT_EQ(span(kHeight, 0, 1), 1);
    EXPECT_EQ(span(0, -1, 1), 1);
    EXPECT_EQ(span(0, 0, kWidth), 1);
    EXPECT_EQ(span(0, 5, 4), 0);  // empty: nothing, not an error
    EXPECT_EQ(PM_DLGenerator_AddRectangleRows(g, kHeight - 2, 0, 1, 3), 1);
    EXPECT_EQ(PM_DLGenerator_AddLineEdge(g, kHeight - 1, 0.0f, 0.0f, 2), 1);
}

TEST_F(PmGeneratorTest, ManyRecordsChainBlocksThatAllGoBackWhenThePageEnds)
{
    ASSERT_EQ(begin(0x102030), 0);
    for (int32_t i = 0; i < 3000; ++i)
        ASSERT_EQ(PM_DLGenerator_AddLineEdge(g, i % 300, 1.0f, 0.5f, 3), 0);
    ASSERT_EQ(end(), 0);
    finish();
    int blocks = 0;
    EXPECT_EQ(DlReader_CheckBlocks(g->firstBlock, &blocks), "");
    // An edge record takes 36 bytes with its skip; a block holds 454 (the next would need
    // 454 * 36 + 32 = 16376 bytes).
    EXPECT_EQ(blocks, (3000 + 453) / 454);
    const int32_t topBefore = heap.listHeap()->topUnits;
    ASSERT_EQ(PM_Generator_EndPage(generator), 0);
    EXPECT_LT(heap.listHeap()->topUnits, topBefore);
    EXPECT_EQ(PM_BlockPool_GetInUseCount(g->blocks), 0);
}

TEST_F(PmGeneratorTest, TheGeneratorIsTheHeapsNeedMemoryHandlerWhileItLives)
{
    EXPECT_NE(heap.listHeap()->needMemory, nullptr);
    EXPECT_EQ(heap.listHeap()->userData, generator);
    EXPECT_EQ(heap.listHeap()->topLimit, 0x3E800000 / 16);
    ASSERT_EQ(PM_DestroyGenerator(generator), 0);
    generator = nullptr;
    EXPECT_EQ(heap.listHeap()->needMemory, nullptr);
    // Everything the generator took from the top has gone back.
    EXPECT_EQ(heap.listHeap()->topUnits, 0);
}

// Running out of blocks or of pattern memory runs the fallback and the call goes on; a pattern
// that does not fit an empty list either fails its call. What is written stays readable.
TEST(PmGeneratorShortageTest, EveryShortageRunsTheFallbackAndOnlyWhatNeverFitsFails)
{
    SpyLog_Reset();
    SpyLog_Get().renderPageAnswers = 1;  // the Renderer spy stands in for the fallback's render
    PmTestHeap heap(256u << 10);
    PM_Generator* generator = PM_CreateGenerator(heap.memory(), PmTestHeap::renderer(), nullptr, 300, 200, 0);
    ASSERT_NE(generator, nullptr);
    auto* g = static_cast<PM_DLGenerator*>(generator->record);
    const int32_t kind = 2;
    ASSERT_EQ(PM_Generator_StartPage(generator, 300, 200, 0, &kind), 0);

    std::vector<uint8_t> pixels(size_t(300 * 200 * 4));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 31);
    const PM_Pattern big{0, 0, 300, 200, PM_PATTERN_RGB32, 0, 0, pixels.data(), 8};
    // The list holds nothing yet: the fallback that runs has nothing to render.
    EXPECT_EQ(PM_Generator_SetAttribute(generator, 0, 0, &big, 12), 1);
    const int32_t afterPattern = SpyLog_Get().callCount;
    EXPECT_EQ(afterPattern, 0);

    ASSERT_EQ(PM_Generator_SetAttribute(generator, 0, 0x10203000, nullptr, 12), 0);
    int32_t written = 0;
    int32_t result = 0;
    while (result == 0 && written < 20000) {
        result = PM_DLGenerator_AddLineEdge(g, written % 200, 1.0f, 0.0f, 1);
        written += result == 0 ? 1 : 0;
    }
    EXPECT_EQ(result, 0);
    EXPECT_GE(SpyLog_Get().callCount - afterPattern, 2);  // the blocks ran out at least twice
    PmPageRecord* page = nullptr;
    ASSERT_EQ(PM_Generator_GetDisplayList(generator, &page), 0);
    DlCanvas canvas;
    EXPECT_EQ(DlReader_Paint(*page, canvas), "");
    EXPECT_EQ(canvas.rowText(written % 200 == 0 ? 199 : written % 200 - 1), "1");
    EXPECT_EQ(PM_DestroyGenerator(generator), 0);
    SpyLog_Reset();
}
