// The BMP dump formatter: the files' names and headers worked out by hand, and ImageMagick
// reading both pictures back with the page's pixels and classes (upside down, as the files keep
// the first line first under a positive height).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "EdgeSink/Formatter/ES_EdgeSinkBMP.h"
#include "EsFormatterRig.h"
#include "support/ToolRun.h"

namespace {

constexpr EsPixelFormat bgrxPage = {2, 4, 2, 1};
constexpr EsPixelFormat inkPage = {0, 1, 0, 0};

EdgeSinkSpec bmpSpec()
{
    EdgeSinkSpec spec{};
    spec.formatterId = 0x6005;
    esSetPlane(spec.planeA, 8, 0, bgrxPage);
    esSetPlane(spec.planeB, 8, 0, bgrxPage);
    return spec;
}

std::string convertTool()
{
    return std::ifstream("/usr/bin/convert").good() ? "/usr/bin/convert" : "convert";
}

class BmpDumpTest : public EsFormatterRig {
protected:
    void SetUp() override
    {
        ASSERT_NE(create(bmpSpec(), 5000, 8), nullptr);
        ASSERT_EQ(formatter->StartJob(formatter, nullptr, 0, 0), 0);
    }
    std::string file(const std::string& name) const { return host.directory() + "/" + name; }
    bool exists(const std::string& name) const { return ::access(file(name).c_str(), F_OK) == 0; }
};

std::vector<EsRigRun> classRow(int32_t width)
{
    // Red over the first half in class 0, then classes 1, 2 and 3 in equal parts of the rest.
    const int32_t half = width / 2, part = (width - half) / 3;
    return {esColourRun(0, half - 1, {0, 0, 0xFF, 0}, 0), esColourRun(half, half + part - 1, {0, 0xFF, 0, 0}, 1),
            esColourRun(half + part, half + 2 * part - 1, {0xFF, 0, 0, 0}, 2),
            esColourRun(half + 2 * part, width - 1, {0x20, 0x40, 0x60, 0}, 3)};
}

}

// Page 7 with an output target gives tag_007.bmp and ras_007.bmp; pages 12 and 100 without
// one only tag_012.bmp and tag_100.bmp.
TEST_F(BmpDumpTest, FilesAreNamedAfterThePageNumber)
{
    for (int32_t n = 1; n <= 100; ++n) {
        ASSERT_EQ(startPage(bgrxPage, 2, 1, 0, nullptr, n == 7), 0);
        ASSERT_EQ(writeRow({esColourRun(0, 1, {1, 2, 3, 0})}), 0);
        ASSERT_EQ(endPage(), 0);
    }
    ASSERT_EQ(formatter->EndJob(formatter, 0, 0, 0), 0);
    for (const char* name : {"tag_007.bmp", "ras_007.bmp", "tag_012.bmp", "tag_100.bmp", "tag_001.bmp"})
        EXPECT_TRUE(exists(name)) << name;
    for (const char* name : {"ras_012.bmp", "ras_100.bmp", "tag_07.bmp", "tag_0100.bmp"})
        EXPECT_FALSE(exists(name)) << name;
}

// Width 10, height 2: 24-bit rows of 30 bytes padded to 32, tag rows of 10 padded to 12. The
// headers: "BM", file size, 0, offset, 40, width, height, 1 plane, bits, no compression,
// image size, four zero words; the tag file's 256-entry table behind its header.
TEST_F(BmpDumpTest, RowsArePaddedToWholeWordsBehindTheStandardHeaders)
{
    ASSERT_EQ(page(bgrxPage, 10, 2, [](int32_t) { return std::vector<EsRigRun>{esColourRun(0, 9, {1, 2, 3, 0}, 2)}; }),
              0);
    const std::string raster = readFile(file("ras_001.bmp")), tag = readFile(file("tag_001.bmp"));
    EXPECT_EQ(raster.substr(0, 54), esText(esBytes({'B', 'M', 118, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 10,
                                                    0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 64, 0, 0, 0, 0, 0,
                                                    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})));
    ASSERT_EQ(raster.size(), 118u);
    std::string row;
    for (int i = 0; i < 10; ++i)
        row += esText(esBytes({1, 2, 3}));
    row += std::string(2, '\0');
    EXPECT_EQ(raster.substr(54), row + row);
    EXPECT_EQ(tag.substr(0, 54), esText(esBytes({'B', 'M', 0x4E, 0x04, 0, 0, 0, 0, 0, 0, 0x36, 0x04, 0, 0, 40, 0, 0,
                                                 0, 10, 0, 0, 0, 2, 0, 0, 0, 1, 0, 8, 0, 0, 0, 0, 0, 24, 0, 0, 0, 0,
                                                 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})));
    ASSERT_EQ(tag.size(), 1078u + 24u);
    EXPECT_EQ(tag.substr(54, 28), esText(esBytes({0xFF, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF,
                                                  0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0xFF, 0, 0})));
    for (int32_t i = 7; i < 256; ++i)
        ASSERT_EQ(tag.substr(size_t(54 + 4 * i), 4), esText(esBytes({0xFF, 0xFF, 0xFF, 0}))) << i;
    const std::string tagRow = std::string(10, '\2') + std::string(2, '\0');
    EXPECT_EQ(tag.substr(1078), tagRow + tagRow);
}

// ImageMagick reads both pictures at the page's size. A red page reads red, the tag picture
// blue, green, red and black for classes 0 to 3; the last line of the page is the picture's
// top row.
TEST_F(BmpDumpTest, ImageMagickReadsThePageAndItsClassesUpsideDown)
{
    constexpr int32_t width = 23, height = 3;
    ASSERT_EQ(page(bgrxPage, width, height,
                   [](int32_t y) {
                       return y == height - 1 ? std::vector<EsRigRun>{esColourRun(0, width - 1, {0, 0, 0xFF, 0}, 0)}
                                              : classRow(width);
                   }),
              0);
    for (const char* name : {"ras_001.bmp", "tag_001.bmp"})
        EXPECT_EQ(runTool("identify -format '%w %h' " + file(name)), "23 3") << name;
    const std::string raster = runTool(convertTool() + " " + file("ras_001.bmp") + " rgb:-");
    const std::string tag = runTool(convertTool() + " " + file("tag_001.bmp") + " rgb:-");
    ASSERT_EQ(raster.size(), size_t(3 * width * height)) << raster;
    ASSERT_EQ(tag.size(), size_t(3 * width * height)) << tag;
    auto at = [&](const std::string& picture, int32_t x, int32_t row) {
        return picture.substr(size_t(3 * (row * width + x)), 3);
    };
    const std::string red = esText(esBytes({0xFF, 0, 0})), green = esText(esBytes({0, 0xFF, 0}));
    const std::string blue = esText(esBytes({0, 0, 0xFF})), black(3, '\0');
    const int32_t half = width / 2, part = (width - half) / 3;
    for (int32_t x = 0; x < width; ++x) {
        // The page's last line, all red in class 0, is the top row of both pictures.
        EXPECT_EQ(at(raster, x, 0), red) << x;
        EXPECT_EQ(at(tag, x, 0), blue) << x;
        for (int32_t row = 1; row < height; ++row) {
            const std::string pixel = at(raster, x, row), cls = at(tag, x, row);
            if (x < half) {
                EXPECT_EQ(pixel, red) << x;
                EXPECT_EQ(cls, blue) << x;
            } else if (x < half + part) {
                EXPECT_EQ(pixel, green) << x;
                EXPECT_EQ(cls, green) << x;
            } else if (x < half + 2 * part) {
                EXPECT_EQ(pixel, blue) << x;
                EXPECT_EQ(cls, red) << x;
            } else {
                EXPECT_EQ(pixel, esText(esBytes({0x60, 0x40, 0x20}))) << x;
                EXPECT_EQ(cls, black) << x;
            }
        }
    }
}

// Ink counts are inverted into single bytes, kept as an 8-bit picture over a gray ramp:
// ImageMagick reads ink 0x30 as gray 0xCF.
TEST_F(BmpDumpTest, AnInkPageIsAnEightBitGrayPicture)
{
    constexpr int32_t width = 6, height = 2;
    ASSERT_EQ(page(inkPage, width, height,
                   [](int32_t y) {
                       return y == 0 ? std::vector<EsRigRun>{esColourRun(0, width - 1, {0x30})}
                                     : std::vector<EsRigRun>{EsRigRun{0, width - 1, true, 0, {0, 1, 2, 0xFD, 0xFE, 0xFF}}};
                   }),
              0);
    const std::string raster = readFile(file("ras_001.bmp"));
    ASSERT_EQ(raster.size(), 1078u + 16u);
    EXPECT_EQ(raster.substr(28, 2), esText(esBytes({8, 0})));
    EXPECT_EQ(raster.substr(54 + 4 * 0x80, 4), esText(esBytes({0x80, 0x80, 0x80, 0})));
    const std::string gray = runTool(convertTool() + " " + file("ras_001.bmp") + " -depth 8 gray:-");
    EXPECT_EQ(gray, esText(esBytes({0xFF, 0xFE, 0xFD, 2, 1, 0, 0xCF, 0xCF, 0xCF, 0xCF, 0xCF, 0xCF})));
}

// A line that fails gives its node back: a pixel format it cannot re-order (five-byte pixels)
// fails with 2, a tag file that takes nothing with 1, a raster file that takes nothing with 4.
TEST_F(BmpDumpTest, ALineThatFailsGivesItsNodeBack)
{
    struct Case {
        const char* what;
        EsPixelFormat format;
        const char* full; // the page's file that is the full device
        int32_t result;
    };
    const Case cases[] = {
        {"reorder", {2, 5, 2, 1}, nullptr, 2},
        {"tag file", bgrxPage, "tag", 1},
        {"raster file", bgrxPage, "ras", 4},
    };
    int32_t pageNumber = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string number = std::to_string(++pageNumber);
        if (c.full != nullptr) {
            ASSERT_EQ(::symlink("/dev/full", file(std::string(c.full) + "_00" + number + ".bmp").c_str()), 0);
        }
        ASSERT_EQ(startPage(c.format, 5000, 1), 0);
        const int32_t free = pool->freeNodeCount;
        EXPECT_EQ(writeRow({esColourRun(0, 4999, {1, 2, 3, 0, 0})}), c.result);
        EXPECT_EQ(pool->freeNodeCount, free);
        endPage();
    }
}

TEST_F(BmpDumpTest, APageOfAnotherColourSpaceIsRefused)
{
    EXPECT_EQ(startPage(EsPixelFormat{4, 4, 0, 0}, 8, 2), -1);
    EXPECT_EQ(EsLastLogText(),
              "EdgeSink : Fatal Error at Library\\Decomposer\\EdgeSink\\Formatter\\src\\ES_EdgeSinkBMP, 281\n");
}
