// Images through the whole Renderer and through the raster support: rows fetched, scaled and
// converted per band of 16 rows, from memory or from the image spool file, and clipped to the
// page when a band would not fit. Image pixels are stored blue first; rows leave blue first.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Renderer/RND_DLRasterSupport.h"
#include "Renderer/RND_DLRenderer.h"
#include "RndTestRig.h"

namespace {

constexpr EsPixelFormat kListLayout{2, 4, 2, 1};
constexpr EsPixelFormat kGray{1, 1, 0, 0};

// An image record with its pixels and palette.
struct TestImage {
    PmImageRaster raster{};
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> palette;

    TestImage(uint8_t kind, int32_t x, int32_t y, int32_t dstW, int32_t dstH, int32_t srcW, int32_t srcH,
              std::vector<uint8_t> data, uint8_t code = 12)
        : pixels(std::move(data))
    {
        raster.head = PmRaster{PM_RASTER_IMAGE, kind, 0, code, int16_t(x), int16_t(y), uint16_t(dstW), uint16_t(dstH)};
        raster.sourceWidth = uint16_t(srcW);
        raster.sourceHeight = uint16_t(srcH);
        raster.pixels = pixels.data();
        raster.fileOffset = -1;
    }
    void setPalette(std::vector<uint8_t> entries)
    {
        palette = std::move(entries);
        raster.palette = palette.data();
    }
    // Moves the pixels into file at offset, as the PageManager spools large images.
    void spool(FILE* file, long offset)
    {
        ASSERT_EQ(std::fseek(file, offset, SEEK_SET), 0);
        ASSERT_EQ(std::fwrite(pixels.data(), 1, pixels.size(), file), pixels.size());
        raster.pixels = nullptr;
        raster.fileOffset = int32_t(offset);
    }
};

std::string Hex3(const uint8_t* p)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02x%02x%02x00", p[0], p[1], p[2]);
    return text;
}

// Luminance as the gray conversion forms it, from blue, green, red.
uint8_t Luminance(const uint8_t* bgr)
{
    return uint8_t((28 * bgr[0] + 151 * bgr[1] + 77 * bgr[2]) >> 8);
}

void UseGrayLuminance(CstColorConverter* converter)
{
    converter->outputMode = 5;
    for (uint32_t& flags : converter->classFlags)
        flags = CST_NO_CURVES | CST_SIMPLE_INKS;
}

std::vector<uint8_t> Ramp(size_t bytes, uint32_t seed)
{
    std::vector<uint8_t> v(bytes);
    for (size_t i = 0; i < bytes; ++i)
        v[i] = uint8_t((i * 37 + seed * 11 + (i >> 8)) & 0xFF);
    return v;
}

}  // namespace

TEST(RndImageTest, ThreeTimesWiderRepeatsEachSourcePixelThreeTimesFromHalfAStep)
{
    // Step 0x5555 from half a step: columns 0..11 take pixels 000111222333.
    RndRig rig(40, 4);
    DlBuilder list(40, 4);
    TestImage image(0, 5, 1, 12, 1, 4, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    list.sourced(1, 1, 1, 5, 16, &image.raster);
    ASSERT_EQ(rig.render(list.page(), kListLayout), 0);
    ASSERT_EQ(rig.output.rows[1].check, 0);
    EXPECT_EQ(rig.output.rows[1].imageKind, ES_IMAGE_MIXED);
    EXPECT_EQ(rig.output.pixels(1, 4, 17), "ffffff00 01020300 01020300 01020300 04050600 04050600 04050600 "
                                           "07080900 07080900 07080900 0a0b0c00 0a0b0c00 0a0b0c00 ffffff00");
    EXPECT_EQ(rig.output.at(1, 5).attr, 0x80u);
}

TEST(RndImageTest, AnUnscaledImageCopiesFromTheSpansColumn)
{
    RndRig rig(40, 4);
    DlBuilder list(40, 4);
    TestImage image(16, 5, 1, 6, 1, 6, 1, Ramp(24, 1));
    list.sourced(1, 1, 1, 7, 9, &image.raster);
    ASSERT_EQ(rig.render(list.page(), kListLayout), 0);
    // Four-byte source pixels are copied as stored, columns 2..4.
    EXPECT_EQ(rig.output.pixels(1, 7, 9), "33587da2 c7ec1136 5b80a5ca");
    EXPECT_EQ(0, std::memcmp(&image.pixels[8], "\x33\x58\x7d\xa2", 4));
}

TEST(RndImageTest, FourTimesTallerUsesEachRowFourTimesAcrossBands)
{
    // One column, ten source rows drawn 40 rows tall from row 0: row y shows source row y / 4,
    // which needs the band caches reloaded at rows 16 and 32. In span rows a row that repeats
    // the previous one's source row over the same columns is marked.
    std::vector<uint8_t> rows(30);
    for (int i = 0; i < 10; ++i)
        rows[size_t(3 * i)] = uint8_t(10 * i + 1);
    for (const int32_t flag : {0, int32_t(PM_FLAG_COMPLEX_PATTERN)}) {
        SCOPED_TRACE(flag != 0 ? "pixel rows" : "span rows");
        RndRig rig(8, 48);
        DlBuilder list(8, 48);
        TestImage image(0, 2, 0, 1, 40, 1, 10, rows);
        list.sourced(1, 0, 40, 2, 2, &image.raster);
        for (int32_t y = 0; y < 48; ++y)
            list.rows().rowFlags[y] = uint8_t(flag);
        ASSERT_EQ(rig.render(list.page(), kListLayout), 0);
        for (int32_t y = 0; y < 40; ++y) {
            SCOPED_TRACE(y);
            char want[16];
            std::snprintf(want, sizeof want, "%02x000000", 10 * (y / 4) + 1);
            ASSERT_EQ(rig.output.rows[size_t(y)].check, 0);
            EXPECT_EQ(rig.output.pixel(y, 2), want);
            const bool repeat = flag == 0 && y % 4 != 0;
            EXPECT_EQ(rig.output.at(y, 2).attr & ES_RUN_SAME_AS_ABOVE, repeat ? ES_RUN_SAME_AS_ABOVE : 0u);
        }
        EXPECT_EQ(rig.output.pixel(40, 2), "ffffff00");
    }
}

TEST(RndImageTest, AFallbackRenderNeverMarksRepeatedRows)
{
    std::vector<uint8_t> rows = {7, 8, 9};
    RndRig rig(8, 8);
    DlBuilder list(8, 8);
    TestImage image(0, 0, 0, 1, 4, 1, 1, rows);
    list.sourced(1, 0, 4, 0, 0, &image.raster);
    std::unique_ptr<FILE, int (*)(FILE*)> a(std::tmpfile(), std::fclose), b(std::tmpfile(), std::fclose);
    list.page().outputA = a.get();
    list.page().outputB = b.get();
    list.page().partialRender = 1;
    ASSERT_EQ(RND_RenderPage(rig.renderer, rig.distributor, &list.page(), nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(rig.intermediate.rows.size(), 8u);
    for (int32_t y = 0; y < 4; ++y) {
        EXPECT_EQ(rig.intermediate.pixel(y, 0), "07080900");
        EXPECT_EQ(rig.intermediate.at(y, 0).attr, 0x80u) << y;
    }
}

TEST(RndImageTest, PaletteImagesTakeTheirEntries)
{
    // A 1-bit image with palette white, black: bit 1 is black. An 8-bit image indexes 256
    // entries of three bytes.
    RndRig rig(16, 4);
    DlBuilder list(16, 4);
    TestImage bits(1, 0, 1, 10, 1, 10, 1, {0x5A, 0xC0});
    bits.setPalette({0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00});
    list.sourced(1, 1, 1, 0, 9, &bits.raster);
    std::vector<uint8_t> palette(768);
    for (int i = 0; i < 256; ++i) {
        palette[size_t(3 * i)] = uint8_t(i);
        palette[size_t(3 * i + 1)] = uint8_t(255 - i);
        palette[size_t(3 * i + 2)] = 0x11;
    }
    TestImage bytes(2, 0, 2, 3, 1, 3, 1, {0, 0x80, 0xFF});
    bytes.setPalette(palette);
    list.sourced(2, 2, 1, 0, 2, &bytes.raster);
    ASSERT_EQ(rig.render(list.page(), kListLayout), 0);
    std::string expected; // w white, k black
    for (const char c : std::string_view("wkwkkwkwkk")) {
        if (!expected.empty())
            expected += ' ';
        expected += c == 'w' ? "ffffff00" : "00000000";
    }
    EXPECT_EQ(rig.output.pixels(1, 0, 9), expected);
    EXPECT_EQ(rig.output.pixels(2, 0, 2), "00ff1100 807f1100 ff001100");
}

TEST(RndImageTest, GrayOutputConvertsImagePixelsOnce)
{
    // Red, green, blue source pixels (stored blue first) become their luminance.
    RndRig rig(16, 4, 1);
    UseGrayLuminance(rig.converter);
    DlBuilder list(16, 4);
    TestImage image(0, 4, 1, 3, 1, 3, 1, {0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0});
    list.sourced(1, 1, 1, 4, 6, &image.raster);
    ASSERT_EQ(rig.render(list.page(), kGray), 0);
    ASSERT_EQ(rig.output.rows[1].check, 0);
    EXPECT_EQ(rig.output.pixels(1, 3, 7), "ff 4c 96 1b ff");
}

TEST(RndImageTest, AnImageFromTheSpoolFileRendersLikeTheSameImageInMemory)
{
    // 2400 four-byte pixels a row are 9600 bytes, more than the line buffer of a renderer 64
    // pixels wide (64 x 144 = 9216): rows are read in pieces. The page shows columns 1000..1063.
    constexpr int32_t kWidth = 64;
    const std::vector<uint8_t> data = Ramp(2400 * 2 * 4, 3);
    std::vector<std::string> rendered;
    for (const bool inFile : {false, true}) {
        SCOPED_TRACE(inFile ? "spool file" : "memory");
        RndRig rig(kWidth, 8, 1);
        UseGrayLuminance(rig.converter);
        DlBuilder list(kWidth, 8);
        TestImage image(16, -1000, 2, 2400, 2, 2400, 2, data);
        std::unique_ptr<FILE, int (*)(FILE*)> file(std::tmpfile(), std::fclose);
        if (inFile) {
            image.spool(file.get(), 333);
            list.rows().imageFile = file.get();
        }
        list.sourced(1, 2, 2, 0, kWidth - 1, &image.raster);
        ASSERT_EQ(rig.render(list.page(), kGray), 0);
        std::string rows;
        for (int32_t y = 2; y <= 3; ++y) {
            ASSERT_EQ(rig.output.rows[size_t(y)].check, 0);
            for (int32_t x = 0; x < kWidth; ++x) {
                const uint8_t want = Luminance(&data[size_t(((y - 2) * 2400 + 1000 + x) * 4)]);
                char hex[4];
                std::snprintf(hex, sizeof hex, "%02x", want);
                ASSERT_EQ(rig.output.pixel(y, x), hex) << "x " << x << " y " << y;
            }
            rows += rig.output.pixels(y, 0, kWidth - 1);
        }
        rendered.push_back(rows);
    }
    EXPECT_EQ(rendered[0], rendered[1]);
}

TEST(RndImageTest, AnImageTooLargeForTheBandIsClippedToThePageAndStillShowsItsPixels)
{
    // 200 x 40 three-byte pixels drawn unscaled at (-30, -10) on a renderer 64 wide: a band
    // would need 16 x 200 x 4 bytes, more than 64 x 192, so the image is cut to columns 30..93
    // and rows 10..39, and page pixel (x, y) still shows source pixel (x + 30, y + 10).
    constexpr int32_t kWidth = 64;
    const std::vector<uint8_t> data = Ramp(200 * 40 * 3, 5);
    RndRig rig(kWidth, 40);
    DlBuilder list(kWidth, 40);
    TestImage image(0, -30, -10, 200, 40, 200, 40, data);
    list.sourced(1, 0, 30, 0, kWidth - 1, &image.raster);
    ASSERT_EQ(rig.render(list.page(), kListLayout), 0);
    EXPECT_EQ(image.raster.head.x, 0);
    EXPECT_EQ(image.raster.head.y, 0);
    EXPECT_EQ(image.raster.head.width, 64);
    EXPECT_EQ(image.raster.head.height, 30);
    EXPECT_EQ(image.raster.sourceWidth, 64);
    EXPECT_EQ(image.raster.sourceHeight, 30);
    for (int32_t y : {0, 15, 16, 29}) {
        ASSERT_EQ(rig.output.rows[size_t(y)].check, 0);
        for (int32_t x = 0; x < kWidth; ++x)
            ASSERT_EQ(rig.output.pixel(y, x), Hex3(&data[size_t(((y + 10) * 200 + x + 30) * 3)])) << x << "," << y;
    }
}

namespace {

struct ClipCase {
    const char* name;
    uint8_t kind;
    int32_t x, y, dstW, dstH, srcW, srcH;
    // After the clip.
    int32_t wantX, wantY, wantW, wantH, wantSrcW, wantSrcH;
    int32_t firstColumn, firstRow;
};

// On a 50 x 20 page. Scaled index of d at step s: trunc((d + 0.5) x s / 65536); the first kept
// column is the scaled index of -x, the last that of 50 - x - 1 (rows likewise).
const ClipCase kClips[] = {
    {"left of the page at unit scale", 0, -7, 0, 20, 4, 20, 4, 0, 0, 13, 4, 13, 4, 7, 0},
    {"above the page, twice as tall", 0, 0, -6, 4, 12, 4, 6, 0, 0, 4, 6, 4, 3, 0, 3},
    {"past the right and bottom edges", 16, 40, 15, 20, 10, 20, 10, 40, 15, 10, 5, 10, 5, 0, 0},
    {"a 1-bit image cut at column 3", 1, -3, 0, 24, 2, 24, 2, 0, 0, 21, 2, 21, 2, 3, 0},
    {"a 1-bit image cut at column 11", 1, -11, 0, 30, 1, 30, 1, 0, 0, 19, 1, 19, 1, 11, 0},
    {"a 1-bit image cut at column 8", 1, -8, 0, 30, 3, 30, 3, 0, 0, 22, 3, 22, 3, 8, 0},
    {"an 8-bit image on all sides", 2, -3, -2, 60, 30, 60, 30, 0, 0, 50, 20, 50, 20, 3, 2},
};

int32_t SourceBytesOf(uint8_t kind)
{
    return kind == 0 ? 3 : kind == 16 ? 4 : 1;
}

// The kept source pixel (column, row) as bytes of the compacted data.
std::vector<uint8_t> Kept(const std::vector<uint8_t>& data, const ClipCase& c, int32_t column, int32_t row)
{
    if (c.kind == 1) {
        const int32_t stride = (c.srcW + 7) / 8;
        const int32_t sx = column + c.firstColumn;
        const int32_t bit = (data[size_t((row + c.firstRow) * stride + sx / 8)] >> (7 - sx % 8)) & 1;
        return {uint8_t(bit)};
    }
    const int32_t e = SourceBytesOf(c.kind);
    const auto* p = &data[size_t(((row + c.firstRow) * c.srcW + column + c.firstColumn) * e)];
    return std::vector<uint8_t>(p, p + e);
}

std::vector<uint8_t> Compacted(const std::vector<uint8_t>& data, const ClipCase& c, int32_t column, int32_t row)
{
    if (c.kind == 1) {
        const int32_t stride = (c.wantSrcW + 7) / 8;
        return {uint8_t((data[size_t(row * stride + column / 8)] >> (7 - column % 8)) & 1)};
    }
    const int32_t e = SourceBytesOf(c.kind);
    const auto* p = &data[size_t((row * c.wantSrcW + column) * e)];
    return std::vector<uint8_t>(p, p + e);
}

}  // namespace

TEST(RndImageTest, ClippingKeepsTheVisiblePixelsFromTheirScaledStart)
{
    for (const ClipCase& c : kClips) {
        for (const bool inFile : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (inFile ? ", in the spool file" : ", in memory"));
            RndRig rig(64, 32);
            RndDLRasterSupport* s = rig.renderer->renderer->raster;
            std::unique_ptr<FILE, int (*)(FILE*)> file(std::tmpfile(), std::fclose);
            const int32_t positions[4] = {0, 1, 2, 3};
            ASSERT_EQ(RND_DLRasterSupport_StartPage(s, 50, 20, positions, 4, 0, file.get()), 0);
            const size_t stride = c.kind == 1 ? size_t((c.srcW + 7) / 8) : size_t(c.srcW * SourceBytesOf(c.kind));
            const std::vector<uint8_t> data = Ramp(stride * size_t(c.srcH), 9);
            TestImage image(c.kind, c.x, c.y, c.dstW, c.dstH, c.srcW, c.srcH, data);
            if (inFile)
                image.spool(file.get(), 17);
            ASSERT_EQ(RND_DLRasterSupport_ClipImage(s, &image.raster), 0);
            EXPECT_EQ(image.raster.head.x, c.wantX);
            EXPECT_EQ(image.raster.head.y, c.wantY);
            EXPECT_EQ(image.raster.head.width, c.wantW);
            EXPECT_EQ(image.raster.head.height, c.wantH);
            ASSERT_EQ(image.raster.sourceWidth, c.wantSrcW);
            ASSERT_EQ(image.raster.sourceHeight, c.wantSrcH);
            std::vector<uint8_t> after = image.pixels;
            if (inFile) {
                ASSERT_EQ(std::fseek(file.get(), 17, SEEK_SET), 0);
                ASSERT_EQ(std::fread(after.data(), 1, after.size(), file.get()), after.size());
            }
            for (int32_t row = 0; row < c.wantSrcH; ++row)
                for (int32_t column = 0; column < c.wantSrcW; ++column)
                    ASSERT_EQ(Compacted(after, c, column, row), Kept(data, c, column, row))
                        << "column " << column << " row " << row;
        }
    }
}

TEST(RndImageTest, ImagesTheBandCannotHoldOrReadFailThePage)
{
    // A renderer 64 wide has 64 x 192 = 12288 bytes of band memory: two images of 16 rows of
    // 100 four-byte pixels (6400 bytes each) do not fit one band.
    struct Case {
        const char* name;
        uint8_t kind;
        int32_t images;
        bool inFile;
    };
    const Case cases[] = {
        {"two images over the band memory", 0, 2, false},
        {"an unknown image kind", 5, 1, false},
        {"rows in a spool file the page does not have", 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RndRig rig(64, 32);
        DlBuilder list(64, 32);
        std::vector<std::unique_ptr<TestImage>> images;
        for (int32_t i = 0; i < c.images; ++i) {
            images.push_back(std::make_unique<TestImage>(c.kind, 0, 0, 100, 16, 100, 16, Ramp(100 * 16 * 3, 1)));
            if (c.inFile) {
                images.back()->raster.pixels = nullptr;
                images.back()->raster.fileOffset = 0;
            }
            list.sourced(uint32_t(i + 1), 2, 4, 0, 63, &images.back()->raster);
        }
        testing::internal::CaptureStdout();
        EXPECT_EQ(rig.render(list.page(), kListLayout), 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("ERR:Library/Decomposer/Renderer/", 0), 0u);
        EXPECT_EQ(rig.output.rows.size(), 2u);
        // The started page is still ended there, short of rows, so its formatter closes it.
        EXPECT_EQ(rig.output.endPages, 1);
    }
}
