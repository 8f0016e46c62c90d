/*
 * Builds short rows of colour and image runs by hand, passes each to one of the three class
 * functions, and compares the pixel bytes or the return code. The functions change the row in
 * place and choose what to write from each run's class, so a second call on the same row starts
 * from what the first one left.
 */
#include <gtest/gtest.h>

#include <vector>

#include "EdgeSink/ES_ClassMap.h"
#include "EsTestRow.h"

using Bytes = std::vector<uint8_t>;

TEST(ClassMapTest, TagsGoIntoTheExtraByteByObjectClass)
{
    // The class indexes the tag table: class 2 takes 0x12, which replaces the 0x77 already in the
    // extra byte, and class 1 takes 0x11.
    EsTestRow row(3, 4);
    row.colour(0, 1, {1, 2, 3, 0x77}, 2);
    row.image(2, 2, {9, 8, 7, 6}, 1);
    const uint8_t tags[4] = {0x10, 0x11, 0x12, 0x13};
    const EsPixelFormat extraLast = {2, 4, 2, 1};
    ASSERT_EQ(ES_TagLineNodeClass(&row.node, &extraLast, tags), 0);
    EXPECT_EQ(row.bytes(0, 3, 4), (Bytes{1, 2, 3, 0x12, 1, 2, 3, 0x12, 9, 8, 7, 0x11}));

    // The row still carries the first call's tags, so the image pixel shows 0x11 at both ends: the
    // new tag replaces the 9 in front, and the last byte is left alone.
    const EsPixelFormat extraFirst = {2, 4, 1, 0};
    ASSERT_EQ(ES_TagLineNodeClass(&row.node, &extraFirst, tags), 0);
    EXPECT_EQ(row.bytes(2, 1, 4), (Bytes{0x11, 8, 7, 0x11}));

    const EsPixelFormat noExtra = {2, 3, 0, 0}, cmyk = {4, 4, 0, 0};
    EXPECT_EQ(ES_TagLineNodeClass(&row.node, &noExtra, tags), -1);
    EXPECT_EQ(ES_TagLineNodeClass(&row.node, &cmyk, tags), -1);
}

TEST(ClassMapTest, ExtractKeepsOneClassAndBlanksTheRest)
{
    // Blank depends on the colour space: 0 in every byte for four-component pixels, 0xFF for RGB.
    // Pixels of the kept class pass unchanged, whether colour or image.
    EsTestRow row(3, 4);
    row.colour(0, 0, {1, 2, 3, 4}, 0);
    row.image(1, 1, {5, 6, 7, 8}, 1);
    row.image(2, 2, {9, 10, 11, 12}, 0);
    const EsPixelFormat cmyk = {4, 4, 0, 0};
    ASSERT_EQ(ES_ExtractClass(&row.node, &cmyk, 0), 0);
    EXPECT_EQ(row.bytes(0, 3, 4), (Bytes{1, 2, 3, 4, 0, 0, 0, 0, 9, 10, 11, 12}));

    EsTestRow rgb(2, 3);
    rgb.colour(0, 0, {1, 2, 3}, 3);
    rgb.colour(1, 1, {4, 5, 6}, 1);
    const EsPixelFormat rgbFormat = {2, 3, 0, 0};
    ASSERT_EQ(ES_ExtractClass(&rgb.node, &rgbFormat, 1), 0);
    EXPECT_EQ(rgb.bytes(0, 2, 3), (Bytes{0xFF, 0xFF, 0xFF, 4, 5, 6}));

    // The two refusals differ: an unknown colour space gives -1, a two-byte RGB pixel gives 1.
    const EsPixelFormat unknown = {6, 3, 0, 0}, twoBytes = {2, 2, 0, 0};
    EXPECT_EQ(ES_ExtractClass(&rgb.node, &unknown, 1), -1);
    EXPECT_EQ(ES_ExtractClass(&rgb.node, &twoBytes, 1), 1);
}

TEST(ClassMapTest, MapPaintsClassColoursInTheFormatsOrderAndLightensImages)
{
    EsTestRow row(4, 4);
    row.colour(0, 0, {}, 0);
    row.colour(1, 1, {}, 1);
    row.image(2, 2, {}, 2);
    row.colour(3, 3, {}, 3);
    const EsPixelFormat bgrx = {2, 4, 2, 1};
    ASSERT_EQ(ES_PaintClassMap(&row.node, &bgrx), 0);
    // Black; red as B-G-R is 00 00 FF; green lightened is 7F FF 7F; blue is FF 00 00.
    EXPECT_EQ(row.bytes(0, 4, 4), (Bytes{0, 0, 0, 0, 0, 0, 0xFF, 0, 0x7F, 0xFF, 0x7F, 0, 0xFF, 0, 0, 0}));

    // Painting again works because the first paint replaces only pixel values; each run's class
    // and image kind must survive it.
    const EsPixelFormat kymc = {4, 4, 0, 2};
    ASSERT_EQ(ES_PaintClassMap(&row.node, &kymc), 0);
    // K only; M + Y; C + Y lightened (AND 7F); C + M; each as K-Y-M-C.
    EXPECT_EQ(row.bytes(0, 4, 4),
              (Bytes{0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0x7F, 0, 0x7F, 0, 0, 0xFF, 0xFF}));

    // Here an unknown colour space gives 1, while grey and an unknown component order give -1.
    const EsPixelFormat gray = {1, 1, 0, 0}, badOrder = {4, 4, 0, 3}, unknown = {7, 4, 0, 0};
    EXPECT_EQ(ES_PaintClassMap(&row.node, &gray), -1);
    EXPECT_EQ(ES_PaintClassMap(&row.node, &badOrder), -1);
    EXPECT_EQ(ES_PaintClassMap(&row.node, &unknown), 1);
}
