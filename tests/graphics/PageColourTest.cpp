// Page colour detection: the near-grey rule, the classifiers of RGB and indexed rows, the cell the
// colour front end reads, and the check that marks an open page and fills its colour-usage set.
#include <gtest/gtest.h>

#include <vector>

#include "DrawingDocument.h"
#include "RecorderFixture.h"
#include "cus_ColourUsage.h"
#include "ienc_Colour.h"
#include "pdev_Job.h"

TEST(PageColourTest, NearGreyIsWithinTheToleranceOfTheMeanIncludingIt)
{
    const struct {
        BYTE b0, b1, b2;
        int nearGrey;
    } rows[] = {
        {100, 103, 98, 1},  // mean 100.33, quarter 1, tolerance 5
        {200, 203, 198, 0}, // quarter 3, tolerance 2: 203 lies 2.67 above
        {7, 7, 7, 1},
        {95, 100, 105, 1},  // both exactly 5 from the mean 100: the tolerance itself is within
        {94, 100, 106, 0},
        {190, 192, 194, 1}, // mean 192: quarter 3, exactly 2 either side
        {189, 192, 195, 0},
        {187, 192, 196, 1}, // mean 191.67 is still quarter 2, tolerance 5
        {0, 0, 5, 1},       // mean 1.67: 3.33 above
        {0, 0, 16, 0},
        {255, 255, 250, 0}, // mean 253.33: 3.33 below, past 2
    };
    for (const auto& r : rows)
        EXPECT_EQ(ienc_IsNearGrey(r.b0, r.b1, r.b2), r.nearGrey) << int(r.b0) << " " << int(r.b1) << " " << int(r.b2);
}

TEST(PageColourTest, RgbRowsAreGreyUntilOnePixelIsNot)
{
    std::vector<BYTE> rows(3 * 100 * 3);
    for (size_t i = 0; i < rows.size(); i += 3)
        rows[i] = rows[i + 1] = rows[i + 2] = static_cast<BYTE>(i);
    EXPECT_EQ(ienc_ClassifyRgbRows(rows.data(), 100, 3, kIencExact), kIencGrey);
    EXPECT_EQ(ienc_ClassifyRgbRows(rows.data(), 100, 3, kIencNear), kIencNearGrey);
    // The very last pixel, past the exact test's blocks of 64.
    rows[rows.size() - 1] ^= 1;
    EXPECT_EQ(ienc_ClassifyRgbRows(rows.data(), 100, 3, kIencExact), kIencColour);
    EXPECT_EQ(ienc_ClassifyRgbRows(rows.data(), 100, 3, kIencNear), kIencNearGrey);
    rows[3 * 150 + 1] = 0x80; // pixel 150 of 0x..96 grey
    EXPECT_EQ(ienc_ClassifyRgbRows(rows.data(), 100, 3, kIencNear), kIencColour);
    EXPECT_EQ(ienc_ClassifyRgbRows(nullptr, 100, 0, kIencExact), kIencGrey);
    EXPECT_EQ(ienc_ClassifyRgbRows(nullptr, 100, 0, kIencNear), kIencNearGrey);
    EXPECT_EQ(ienc_ClassifyRgbRows(rows.data(), 100, 3, 3), kIencNotExamined);
}

TEST(PageColourTest, IndexedRowsLookAtTheEntriesTheirPixelsUse)
{
    // Entries: 0 black, 1 white, 2 red, 3 near grey.
    const std::vector<BYTE> palette = {0, 0, 0, 255, 255, 255, 0, 0, 255, 100, 103, 98};
    const std::vector<BYTE> greyPalette = {0, 0, 0, 90, 90, 90};
    // 4-bit row of six pixels, high nibble first: 0 1 0 1 3 1, then one using entry 2 last.
    const std::vector<BYTE> usesGrey = {0x01, 0x01, 0x31};
    const std::vector<BYTE> usesRed = {0x01, 0x01, 0x12};
    const struct {
        const char* name;
        const BYTE* rows;
        LONG width, height;
        const std::vector<BYTE>* palette;
        LONG entries, bits, test, expected;
    } cases[] = {
        {"an all-grey palette answers unread", nullptr, 6, 1, &greyPalette, 2, 1, kIencExact, kIencGrey},
        {"near grey entry fails the exact test", usesGrey.data(), 6, 1, &palette, 4, 4, kIencExact, kIencColour},
        {"and passes the near test", usesGrey.data(), 6, 1, &palette, 4, 4, kIencNear, kIencNearGrey},
        {"the red entry in the low nibble", usesRed.data(), 6, 1, &palette, 4, 4, kIencNear, kIencColour},
        {"the red entry unused", usesRed.data(), 5, 1, &palette, 4, 4, kIencExact, kIencGrey},
        {"height 0", nullptr, 6, 0, &palette, 4, 4, kIencNear, kIencNearGrey},
        {"depth 2", usesRed.data(), 6, 1, &palette, 4, 2, kIencExact, kIencNotExamined},
        {"another test", usesRed.data(), 6, 1, &palette, 4, 4, 0, kIencNotExamined},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ienc_ClassifyIndexedRows(c.rows, c.width, c.height, c.palette->data(), c.entries, c.bits, c.test),
                  c.expected)
            << c.name;
}

// A pixel indexing past the palette's count is colour, for 1-, 4- and 8-bit rows alike; the
// palette (exactly its entries) is never read past its end.
TEST(PageColourTest, APixelPastThePaletteCountIsColour)
{
    const std::vector<BYTE> one = {50, 50, 50};
    const BYTE bits1[] = {0x40};       // pixel 1 is index 1
    const BYTE bits4[] = {0x00, 0x05}; // pixel 3 is index 5
    const BYTE bits8[] = {0, 0, 200};
    EXPECT_EQ(ienc_ClassifyIndexedRows(bits1, 3, 1, one.data(), 1, 1, kIencExact), kIencColour);
    EXPECT_EQ(ienc_ClassifyIndexedRows(bits4, 4, 1, one.data(), 1, 4, kIencNear), kIencColour);
    EXPECT_EQ(ienc_ClassifyIndexedRows(bits8, 3, 1, one.data(), 1, 8, kIencExact), kIencColour);
    EXPECT_EQ(ienc_ClassifyIndexedRows(bits8, 2, 1, one.data(), 1, 8, kIencExact), kIencGrey);
    EXPECT_EQ(ienc_ClassifyIndexedRows(bits8, 3, 1, nullptr, 0, 8, kIencExact), kIencColour);
}

TEST(PageColourTest, TheColourClassUsesTheCellFirst)
{
    const BYTE grey[] = {9, 9, 9};
    const BYTE red[] = {0, 0, 255};
    LONG cell = kIencColour;
    EXPECT_EQ(ienc_GetColourClass(&cell, grey, 1, 1, 4, 24, 1), kIencColour);
    EXPECT_EQ(ienc_GetColourClass(&cell, grey, 1, 1, 4, 24, 0), kIencGrey) << "not cached: the pixels";
    cell = kIencGrey;
    EXPECT_EQ(ienc_GetColourClass(&cell, red, 1, 1, 4, 24, 0), kIencGrey);
    cell = kIencNearGrey;
    EXPECT_EQ(ienc_GetColourClass(&cell, red, 1, 1, 4, 24, 1), kIencColour);
    EXPECT_EQ(ienc_GetColourClass(&cell, red, 1, 1, 11, 8, 1), -1);
}

TEST(PageColourTest, TheCellIsMadeAndFreedThroughItsSlot)
{
    void* slot = nullptr;
    ASSERT_EQ(ienc_CreateState(&slot), 0);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(*static_cast<LONG*>(slot), 0);
    EXPECT_EQ(ienc_FreeState(&slot), 0);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(ienc_CreateState(nullptr), -1);
    EXPECT_EQ(ienc_FreeState(nullptr), -1);
}

TEST(PageColourTest, TheEncoderStepPassesKindOneUnchanged)
{
    BYTE method = 1, space = 4;
    DWORD size = 12;
    BYTE rows[12] = {1, 2, 3};
    IencParameters p{1, 24, 2, 2, &method, &space, &size, 1, nullptr, 2, 0xCC, nullptr, 0, 0};
    EXPECT_EQ(ienc_EncodeImage(&p, rows), 1);
    EXPECT_EQ(method, 1);
    EXPECT_EQ(size, 12u);
    EXPECT_EQ(rows[0], 1);
    p.compressionKind = 4;
    EXPECT_EQ(ienc_EncodeImage(&p, rows), kIencEncodeFailed);
    EXPECT_EQ(ienc_EncodeImage(nullptr, rows), kIencEncodeFailed);
}

class PageColourCheckTest : public RecorderTest {};

// On an open page: grey pixels leave it unsettled, the first coloured pixel marks it; from then on
// nothing is examined and the cell reads 4. The usage set, while active, receives the pixels.
TEST_F(PageColourCheckTest, TheFirstColouredPixelSettlesThePage)
{
    DrawingDocument doc(u"Colour A");
    ASSERT_TRUE(doc.ok);
    PdevState* pdev = doc.pdev;
    ASSERT_EQ(pdev_BeginDrawing(pdev), 0);
    ASSERT_EQ(pdev_PageColourSettled(pdev), 0);
    ASSERT_EQ(cus_Reset(&pdev->pageColours, 1, 15, kCusIgnoreWhite), 0);
    pdev->job.colourDetectionAllowed = 1;
    ASSERT_EQ(pdev_PageColourWanted(pdev), 0) << "the tolerant test";
    LONG cell = 0;
    const BYTE nearGrey[] = {98, 103, 100};
    const BYTE red[] = {0, 0, 255};
    EXPECT_EQ(ienc_CheckImageColour(&cell, &pdev->pageColours, pdev, nearGrey, 1, 1, nullptr, 0, 4, 24), 0);
    EXPECT_EQ(cell, kIencNearGrey);
    EXPECT_EQ(pdev_PageColourSettled(pdev), 0);
    EXPECT_EQ(pdev->pageColours.count, 1u);
    EXPECT_EQ(ienc_CheckImageColour(&cell, &pdev->pageColours, pdev, red, 1, 1, nullptr, 0, 4, 24), 0);
    EXPECT_EQ(cell, kIencColour);
    EXPECT_EQ(pdev_PageColourSettled(pdev), 1);
    EXPECT_EQ(pdev->pageColours.count, 2u);
    EXPECT_EQ(ienc_CheckImageColour(&cell, &pdev->pageColours, pdev, nearGrey, 1, 1, nullptr, 0, 4, 24), 0);
    EXPECT_EQ(cell, kIencNotExamined) << "a settled page is not examined";
    EXPECT_EQ(pdev->pageColours.count, 2u);
}

TEST_F(PageColourCheckTest, ExactTestWhenThePageAsksForIt)
{
    DrawingDocument doc(u"Colour B");
    ASSERT_TRUE(doc.ok);
    PdevState* pdev = doc.pdev;
    ASSERT_EQ(pdev_BeginDrawing(pdev), 0);
    pdev->job.colourDetectionAllowed = 0;
    ASSERT_EQ(pdev_PageColourWanted(pdev), 1);
    LONG cell = 0;
    const BYTE grey[] = {100, 100, 100, 100, 103, 98};
    EXPECT_EQ(ienc_CheckImageColour(&cell, &pdev->pageColours, pdev, grey, 1, 1, nullptr, 0, 4, 24), 0);
    EXPECT_EQ(cell, kIencGrey);
    EXPECT_EQ(ienc_CheckImageColour(&cell, &pdev->pageColours, pdev, grey, 2, 1, nullptr, 0, 4, 24), 0);
    EXPECT_EQ(cell, kIencColour);
    EXPECT_EQ(pdev_PageColourSettled(pdev), 1);
}

TEST_F(PageColourCheckTest, IndexedImagesAndFailures)
{
    DrawingDocument doc(u"Colour C");
    ASSERT_TRUE(doc.ok);
    PdevState* pdev = doc.pdev;
    ASSERT_EQ(pdev_BeginDrawing(pdev), 0);
    ASSERT_EQ(cus_Reset(&pdev->pageColours, 1, 15, kCusIgnoreWhite), 0);
    LONG cell = 0;
    const std::vector<BYTE> palette = {0, 0, 0, 40, 40, 40};
    const BYTE pastTheCount[] = {0, 1, 7};
    // The exact palette is all the check may read: an index past it is colour, and the usage set
    // takes it as black instead of reading on.
    EXPECT_EQ(ienc_CheckImageColour(&cell, &pdev->pageColours, pdev, pastTheCount, 3, 1, palette.data(), 2, 11, 8), 0);
    EXPECT_EQ(cell, kIencColour);
    EXPECT_EQ(pdev_PageColourSettled(pdev), 1);
    EXPECT_EQ(pdev->pageColours.count, 2u);
    // Failures: no cell; no pixels (the cell says not examined); data it cannot examine.
    EXPECT_EQ(ienc_CheckImageColour(nullptr, &pdev->pageColours, pdev, pastTheCount, 1, 1, nullptr, 0, 4, 24), -1);
    EXPECT_EQ(ienc_CheckImageColour(&cell, &pdev->pageColours, pdev, nullptr, 1, 1, nullptr, 0, 4, 24), -1);
    EXPECT_EQ(cell, kIencNotExamined);
    pdev->jobState.pageColourState = 0;
    EXPECT_EQ(ienc_CheckImageColour(&cell, &pdev->pageColours, pdev, pastTheCount, 1, 1, nullptr, 0, 4, 16), -1);
    EXPECT_EQ(cell, kIencNotExamined);
}
