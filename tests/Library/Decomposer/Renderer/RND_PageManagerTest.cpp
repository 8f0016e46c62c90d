// Display lists written by the real PageManager: the test reader paints each one before the
// Renderer consumes it, and every pixel of the rendered rows must show what the reader painted:
// the owner's colour (blue first, filler 0) and class, or white background of class 3.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "Library/Decomposer/PageManager/DlReader.h"
#include "PageManager/PM_Generator.h"
#include "RndTestRig.h"

namespace {

// Draws pages through a PM_Generator, renders the resulting display list in the rig and compares
// the rows it puts out with an independent statement of what they must hold. That statement is
// either a canvas a reader painted from the same list or a value worked out by hand. A page runs
// in a fixed order: StartPage, then SetAttribute, drawing calls and EndDrawing for an object, then
// GetDisplayList, render, comparison and EndPage. Random pages come from one seeded engine in the
// fixture, so a failing seed can be drawn again exactly. The derived fixture adds random images,
// patterns and operation codes to the plain shapes.
constexpr int32_t kWidth = 600;
constexpr int32_t kHeight = 400;

struct Pixel {
    uint8_t colour[4];
    uint32_t cls;
};

class RndPageManagerTest : public ::testing::Test {
protected:
    // GoogleTest skips the test body after a fatal failure here but still runs TearDown, which is
    // why TearDown checks the pointer before destroying.
    void SetUp() override
    {
        generator = PM_CreateGenerator(rig.memory(), rig.renderer, rig.distributor, kWidth, kHeight, 0);
        ASSERT_NE(generator, nullptr);
    }
    void TearDown() override
    {
        if (generator != nullptr) {
            EXPECT_EQ(PM_DestroyGenerator(generator), 0);
        }
    }

    // The distribution is half open, lo up to but not including hi, and needs lo <= hi. Callers
    // draw the left end first and pass it as the lower bound of the right end to keep that.
    double real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); }
    // Both ends are included. Each draw moves the shared engine on, so adding, dropping or
    // reordering a draw changes everything a seed yields after it.
    int32_t whole(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(random); }

    void drawSomething()
    {
        // y0 is at most 369 and a shape has at most 30 rows, so the last row touched is 398 and
        // stays on the page.
        const int32_t y0 = whole(0, kHeight - 31);
        const int32_t rows = whole(1, 30);
        switch (whole(0, 5)) {
        case 0: {
            const double x0 = real(0, kWidth - 2);
            // A braced list is evaluated left to right, unlike the arguments of a call, so the
            // draws inside it keep one order with every compiler.
            const PmRect rect{y0, y0 + rows - 1, x0, real(x0, kWidth - 1)};
            EXPECT_EQ(whole(0, 1) ? PM_Generator_FillRectangle(generator, &rect)
                                  : PM_Generator_FillRectangleInclusive(generator, &rect),
                      0);
            break;
        }
        case 1: {
            // The left and right edges are drawn at the top row and again at the bottom row, each
            // time with left <= right. Straight edges between them therefore do not cross on any
            // row.
            const double l0 = real(0, kWidth - 2), r0 = real(l0, kWidth - 1);
            const double l1 = real(0, kWidth - 2), r1 = real(l1, kWidth - 1);
            // The edge step is the shift over the whole height divided by the row steps: 11 rows
            // from 100 to 130 give 30 / 10 = 3 a row. A single row has no steps, and the 1 avoids
            // dividing by zero.
            const double span = rows > 1 ? rows - 1 : 1;
            const PmTrapezoid t{y0, y0 + rows - 1, l0, r0, (l1 - l0) / span, (r1 - r0) / span};
            EXPECT_EQ(whole(0, 1) ? PM_Generator_FillTrapezoid(generator, &t)
                                  : PM_Generator_FillTrapezoidInclusive(generator, &t),
                      0);
            break;
        }
        case 2: {
            PmLine line{real(1, kWidth - 2), real(0.5, kHeight - 1.5), real(1, kWidth - 2),
                        real(0.5, kHeight - 1.5)};
            // Lines come top end first.
            if (line.y1 < line.y0) {
                // Both coordinates change places together, so the line covers the same points and
                // only its direction turns.
                std::swap(line.x0, line.x1);
                std::swap(line.y0, line.y1);
            }
            EXPECT_EQ(PM_Generator_DrawLine(generator, &line), 0);
            break;
        }
        case 3: {
            // Evenly stepped equal spans: span-list codes with repeats and row skips.
            const int32_t count = whole(2, 20), rowStep = whole(0, 3), xStep = whole(-3, 3), w = whole(1, 9);
            // The upper bound leaves room for all steps: with 20 spans 3 rows apart y is at most
            // 339 and the last span lies on row 396. A rowStep of 0 puts all the spans in one row.
            int32_t y = whole(0, kHeight - 1 - count * rowStep);
            // The margins take up the sideways drift, at most 19 x 3 = 57 pixels: the leftmost
            // start is 70 - 57 = 13 and the rightmost end is 520 + 57 + 8 = 585.
            int32_t x = whole(70, kWidth - 80);
            for (int32_t i = 0; i < count; ++i, y += rowStep, x += xStep) {
                const PmClipSpan s{int16_t(y), int16_t(x), int16_t(x + w - 1)};
                EXPECT_EQ(PM_Generator_FillClipSpan(generator, &s), 0);
            }
            break;
        }
        case 4: {
            // Spans in random rows, through the pending lists.
            for (int32_t i = whole(1, 12); i > 0; --i) {
                const int16_t x0 = int16_t(whole(0, kWidth - 1));
                // A span holds 1 to 61 pixels, fewer near the right edge, where its end is held to
                // column 599.
                const PmClipSpan s{int16_t(y0 + whole(0, 29)), x0, int16_t(whole(x0, std::min(kWidth - 1, x0 + 60)))};
                EXPECT_EQ(PM_Generator_FillClipSpan(generator, &s), 0);
            }
            break;
        }
        default: {
            const int32_t x0 = whole(0, kWidth - 1);
            // Both corners belong to the box, so equal ends still give a box one pixel wide.
            const PmBox box{y0, y0 + rows - 1, x0, whole(x0, kWidth - 1)};
            EXPECT_EQ(PM_Generator_FillBox(generator, &box), 0);
            break;
        }
        }
    }

    // What the reader's canvas says a pixel must become.
    Pixel expected(const DlCanvas& canvas, int32_t x, int32_t y) const
    {
        // A pixel no object reached has no number to look up, so it must be answered before the
        // classes are consulted.
        if (!canvas.painted(x, y))
            return Pixel{{0xFF, 0xFF, 0xFF, 0x00}, 3};
        const uint32_t number = canvas.numberAt(x, y);
        // The eight bytes are either a solid colour or the address of a pattern raster, and
        // nothing in the value tells which. Only a hit among the addresses gathered from the
        // display list makes it safe to treat as a pointer.
        const uint64_t source = canvas.sourceAt(x, y);
        const auto raster = patterns.find(source);
        uint8_t rgb[4];
        if (raster != patterns.end()) {
            const PmPatternRaster& p = *reinterpret_cast<const PmPatternRaster*>(uintptr_t(source));
            // The remainder of a negative number is negative in C++, so the width is added and the
            // remainder taken again. At x 0 with a phase of 2 and a width of 4: -2 % 4 = -2, plus
            // 4 is 2, and column 2 is the one wanted.
            const int32_t px = ((x - p.head.x) % p.head.width + p.head.width) % p.head.width;
            const int32_t py = ((y - p.head.y) % p.head.height + p.head.height) % p.head.height;
            const bool set = p.pixels[py * p.head.width + px] == 0xFF;
            // Head and cells are read from the live record, but the colours come from the copy
            // made before rendering, so the wanted colour does not depend on what rendering leaves
            // in the record.
            std::memcpy(rgb, set ? raster->second.foreground : raster->second.background, 4);
        } else {
            std::memcpy(rgb, &source, 4);
        }
        // The stored bytes run red, green, blue and the output runs blue first, hence the reversed
        // order. A number the test did not register makes at() throw instead of passing with a
        // made-up class.
        return Pixel{{rgb[2], rgb[1], rgb[0], 0x00}, classes.at(number)};
    }

    // The generator is built on the rig's memory, renderer and distributor. TearDown destroys the
    // generator before the fixture's members go, so the rig outlives it.
    RndRig rig{kWidth, kHeight};
    PM_Generator* generator = nullptr;
    std::mt19937 random{1};
    std::map<uint32_t, uint32_t> classes;            // object number -> draw class
    std::map<uint64_t, PmPatternRaster> patterns;    // pattern rasters as stored, before rendering
};

}  // namespace

TEST_F(RndPageManagerTest, RenderedRowsShowWhatTheReaderPaints)
{
    const uint32_t colours[4] = {0x112233, 0x445566, 0x778899, 0xFF0000};
    // Three rows of four cells; 0xFF selects the foreground and 0 the background.
    uint8_t tile[12] = {0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0, 0xFF};
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        random.seed(seed);
        // Both maps hold for one page only: object numbers start over with each page, and an old
        // raster address left behind could be mistaken for a source of the new one.
        classes.clear();
        patterns.clear();
        const int32_t colourKind = 2;  // three colour bytes and the code
        ASSERT_EQ(PM_Generator_StartPage(generator, kWidth, kHeight, 0, &colourKind), 0);
        // Each pass is one object, from its attribute to EndDrawing. With the copy operation a
        // later object simply covers earlier ones, so one owner per pixel is enough to predict the
        // result.
        for (int32_t n = 1; n <= 100; ++n) {
            const auto cls = uint8_t(whole(0, 2));
            PM_Pattern brush{whole(0, 3), whole(0, 2), 4, 3, PM_PATTERN_TWO_COLOUR,
                             colours[whole(0, 3)] << 8, colours[whole(0, 3)] << 8, tile, whole(-1, 3)};
            // About one object in five uses the brush; the brush is drawn from the engine either
            // way.
            const bool patterned = whole(0, 4) == 0;
            ASSERT_EQ(PM_Generator_SetAttribute(generator, cls, int32_t(colours[whole(0, 3)] << 8),
                                                patterned ? &brush : nullptr, PM_ROP_COPY),
                      0);
            // The canvas reports the object's count shifted up by eight bits, so the third object
            // is looked up as 0x300.
            classes[uint32_t(n) << 8] = cls;
            drawSomething();
            ASSERT_EQ(PM_Generator_EndDrawing(generator), 0);
        }
        PmPageRecord* page = nullptr;
        ASSERT_EQ(PM_Generator_GetDisplayList(generator, &page), 0);
        DlCanvas canvas;
        // The reader returns a message, and an empty one means it accepted the list.
        ASSERT_EQ(DlReader_Paint(*page, canvas), "");
        // Walks each row's linked objects and keeps a copy of every pattern raster. This must come
        // before render, since the copies stand for the state the generator stored.
        for (int32_t y = 0; y < kHeight; ++y)
            for (const PmDlObject* o = page->rows->rowHeads[y]; o != nullptr; o = o->next)
                if ((o->word & PM_OBJECT_RASTER) != 0) {
                    uint64_t source;
                    std::memcpy(&source, o->source, sizeof source);
                    // This page draws no images, so a raster source can only be a pattern and the
                    // cast needs no check of its kind. A raster met on several rows just
                    // overwrites its own equal entry.
                    patterns[source] = *reinterpret_cast<const PmPatternRaster*>(uintptr_t(source));
                }
        ASSERT_EQ(rig.render(*page, EsPixelFormat{2, 4, 2, 1}), 0);
        ASSERT_EQ(rig.output.rows.size(), size_t(kHeight));
        int mismatches = 0;
        for (int32_t y = 0; y < kHeight; ++y) {
            ASSERT_EQ(rig.output.rows[size_t(y)].check, 0) << "row " << y;
            for (const EsRun& run : rig.output.rows[size_t(y)].runs)
                for (int32_t x = run.x0; x <= run.x1; ++x) {
                    const Pixel want = expected(canvas, x, y);
                    // The counter sits behind the &&, so it goes up only for a wrong pixel. The
                    // first five are described and the rest only counted, which keeps a broken
                    // page from flooding the log.
                    if ((std::memcmp(run.colour, want.colour, 4) != 0 || (run.attr & 3) != want.cls) &&
                        ++mismatches <= 5)
                        ADD_FAILURE() << "pixel " << x << "," << y << " class " << (run.attr & 3) << " wanted "
                                      << want.cls;
                }
        }
        EXPECT_EQ(mismatches, 0);
        // Makes sure the seed really put a pattern in the list; without one the pattern branch of
        // expected() would go untested on that page.
        EXPECT_GT(patterns.size(), 0u);
        // Comes last because expected() still reads pattern records through the page's own
        // pointers.
        ASSERT_EQ(PM_Generator_EndPage(generator), 0);
    }
}

TEST_F(RndPageManagerTest, PureRedFromTheImagersColourWordIsRedOnAGrayPage)
{
    // The Imager hands solid colours as 0xRRGGBB00; luminance of red is (77 x 255) >> 8 = 76,
    // where red taken for blue would give (28 x 255) >> 8 = 27.
    rig.converter->outputMode = 5;
    // Set for every class, so the expected gray does not hang on the class an object is drawn
    // with.
    for (uint32_t& flags : rig.converter->classFlags)
        flags = CST_NO_CURVES | CST_SIMPLE_INKS;
    const int32_t colourKind = 2;
    ASSERT_EQ(PM_Generator_StartPage(generator, kWidth, kHeight, 0, &colourKind), 0);
    // The word does not fit a positive int32_t; the cast keeps its bits, with red in the top byte.
    ASSERT_EQ(PM_Generator_SetAttribute(generator, 1, int32_t(0xFF000000u), nullptr, PM_ROP_COPY), 0);
    const PmBox box{10, 12, 100, 199};
    ASSERT_EQ(PM_Generator_FillBox(generator, &box), 0);
    ASSERT_EQ(PM_Generator_EndDrawing(generator), 0);
    PmPageRecord* page = nullptr;
    ASSERT_EQ(PM_Generator_GetDisplayList(generator, &page), 0);
    ASSERT_EQ(rig.render(*page, EsPixelFormat{1, 1, 0, 0}), 0);
    for (int32_t y = 10; y <= 12; ++y) {
        const EsRun& run = rig.output.at(y, 150);
        // The run found at column 150 must end exactly at the box's edges, which shows that it
        // neither spilled into nor merged with the white around it.
        EXPECT_EQ(run.x0, 100);
        EXPECT_EQ(run.x1, 199);
        EXPECT_EQ(run.attr, 1u);
        EXPECT_EQ(run.colour[0], 76);
    }
    // Column 99 is the last one before the box and must still be the white background.
    EXPECT_EQ(rig.output.at(11, 99).colour[0], 255);
    ASSERT_EQ(PM_Generator_EndPage(generator), 0);
}

TEST_F(RndPageManagerTest, ARasterBrushASolidBrushAndAnImageOfOneColourPrintTheSameGray)
{
    // Red 0xC0, green 0x20, blue 0x40: luminance (28 x 0x40 + 151 x 0x20 + 77 x 0xC0) >> 8 = 0x53;
    // red and blue swapped anywhere would give (28 x 0xC0 + 151 x 0x20 + 77 x 0x40) >> 8 = 0x3b.
    rig.converter->outputMode = 5;
    for (uint32_t& flags : rig.converter->classFlags)
        flags = CST_NO_CURVES | CST_SIMPLE_INKS;
    const int32_t colourKind = 2;
    ASSERT_EQ(PM_Generator_StartPage(generator, kWidth, kHeight, 0, &colourKind), 0);
    // The solid brush: the Imager's colour word 0xRRGGBB00.
    ASSERT_EQ(PM_Generator_SetAttribute(generator, 0, int32_t(0xC0204000u), nullptr, PM_ROP_COPY), 0);
    // The three objects share columns 100 to 199 and lie on rows 10, 20 and 30 onwards, so the
    // same two probe columns serve all of them.
    const PmBox solid{10, 12, 100, 199};
    ASSERT_EQ(PM_Generator_FillBox(generator, &solid), 0);
    ASSERT_EQ(PM_Generator_EndDrawing(generator), 0);
    // The raster brush: 4 x 2 pixels of four bytes, blue first as image rows come.
    std::vector<uint8_t> tile;
    for (int i = 0; i < 8; ++i)
        tile.insert(tile.end(), {0x40, 0x20, 0xC0, 0x00});
    // The tile carries its own colours, so the two colour words stay 0. All eight pixels are
    // alike, which makes the phase irrelevant.
    PM_Pattern brush{0, 0, 4, 2, PM_PATTERN_RGB32, 0, 0, tile.data(), -1};
    // The plain colour is 0 here and for the image below, so the expected gray can only come from
    // the tile or the image's pixels.
    ASSERT_EQ(PM_Generator_SetAttribute(generator, 0, 0, &brush, PM_ROP_COPY), 0);
    const PmBox brushed{20, 22, 100, 199};
    ASSERT_EQ(PM_Generator_FillBox(generator, &brushed), 0);
    ASSERT_EQ(PM_Generator_EndDrawing(generator), 0);
    // The image: 100 x 3 three-byte pixels, blue first.
    ASSERT_EQ(PM_Generator_SetAttribute(generator, 0, 0, nullptr, PM_ROP_COPY), 0);
    PmImage image{100, 30, 100, 3, 100, 3, PM_IMAGE_RGB24, 0, 0, nullptr, nullptr};
    ASSERT_EQ(PM_Generator_StartImage(generator, &image), 0);
    // The loop below writes through image.buffer, so the 900 bytes of pixels must have been placed
    // in memory.
    ASSERT_EQ(image.inFile, 0);
    for (int i = 0; i < 300; ++i) {
        image.buffer[3 * i] = 0x40;
        image.buffer[3 * i + 1] = 0x20;
        image.buffer[3 * i + 2] = 0xC0;
    }
    const PmClipSpan spans[3] = {{30, 100, 199}, {31, 100, 199}, {32, 100, 199}};
    ASSERT_EQ(PM_Generator_EndImage(generator, spans, 3), 0);
    ASSERT_EQ(PM_Generator_EndDrawing(generator), 0);
    PmPageRecord* page = nullptr;
    ASSERT_EQ(PM_Generator_GetDisplayList(generator, &page), 0);
    ASSERT_EQ(rig.render(*page, EsPixelFormat{1, 1, 0, 0}), 0);
    // One row of each object: solid, brushed, image. Column 150 lies inside all three and column
    // 99 just outside.
    for (int32_t y : {10, 20, 30}) {
        ASSERT_EQ(rig.output.rows[size_t(y)].check, 0);
        EXPECT_EQ(rig.output.pixel(y, 150), "53") << "row " << y;
        EXPECT_EQ(rig.output.pixel(y, 99), "ff") << "row " << y;
    }
    ASSERT_EQ(PM_Generator_EndPage(generator), 0);
}

TEST_F(RndPageManagerTest, AnImageTheGeneratorSpoolsIsReadBackFromTheImageFile)
{
    // 120 x 50 three-byte pixels are more than the generator keeps in memory: the rows go to the
    // page's image spool file, behind an 8-bit image of 150 x 150 already there, and the
    // Renderer reads them back from there, drawn twice as wide.
    const int32_t colourKind = 2;
    ASSERT_EQ(PM_Generator_StartPage(generator, kWidth, kHeight, 0, &colourKind), 0);
    ASSERT_EQ(PM_Generator_SetAttribute(generator, 0, 0, nullptr, PM_ROP_COPY), 0);
    // 150 x 50 pixels of one byte are 7500 bytes, few enough to stay in memory, which the inFile
    // check confirms. Ending an image with no spans closes it without giving it any pixels to
    // show.
    PmImage ahead{0, 300, 150, 50, 150, 50, PM_IMAGE_INDEXED8, 0, 0, nullptr, nullptr};
    ASSERT_EQ(PM_Generator_StartImage(generator, &ahead), 0);
    ASSERT_EQ(ahead.inFile, 0);
    ASSERT_EQ(PM_Generator_EndImage(generator, nullptr, 0), 0);
    // 22500 bytes go to the spool file, so the image tested afterwards does not start at the
    // file's beginning.
    PmImage filler{0, 300, 150, 150, 150, 150, PM_IMAGE_INDEXED8, 0, 0, nullptr, nullptr};
    ASSERT_EQ(PM_Generator_StartImage(generator, &filler), 0);
    ASSERT_EQ(filler.inFile, 1);
    // The filler is longer than the 18000 bytes of the tested image, so rows read from the start
    // of the file would be 0xEE throughout and fail the comparison.
    const std::vector<uint8_t> skipped(150 * 150, 0xEE);
    ASSERT_EQ(fwrite(skipped.data(), 1, skipped.size(), filler.spoolFile), skipped.size());
    ASSERT_EQ(PM_Generator_EndImage(generator, nullptr, 0), 0);
    PmImage image{40, 20, 240, 50, 120, 50, PM_IMAGE_RGB24, 0, 0, nullptr, nullptr};
    ASSERT_EQ(PM_Generator_StartImage(generator, &image), 0);
    ASSERT_EQ(image.inFile, 1);
    std::vector<uint8_t> pixels(120 * 50 * 3);
    // A row is 360 bytes, and i / 360 adds one more for each row. The first byte of row r is 217 x
    // r modulo 256, different for all 50 rows, so a row fetched from the wrong place shows up.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 7 + i / 360);
    ASSERT_EQ(fwrite(pixels.data(), 1, pixels.size(), image.spoolFile), pixels.size());
    std::vector<PmClipSpan> spans;
    // The spans cover the whole destination: rows 20 to 69 and columns 40 to 279.
    for (int16_t y = 20; y < 70; ++y)
        spans.push_back(PmClipSpan{y, 40, 279});
    ASSERT_EQ(PM_Generator_EndImage(generator, spans.data(), int32_t(spans.size())), 0);
    ASSERT_EQ(PM_Generator_EndDrawing(generator), 0);
    PmPageRecord* page = nullptr;
    ASSERT_EQ(PM_Generator_GetDisplayList(generator, &page), 0);
    ASSERT_EQ(rig.render(*page, EsPixelFormat{2, 4, 2, 1}), 0);
    // The first row, one in the middle and the last, so an error in the file offset or one that
    // grows from row to row is caught.
    for (int32_t y : {20, 35, 69}) {
        ASSERT_EQ(rig.output.rows[size_t(y)].check, 0);
        for (int32_t x = 40; x < 280; ++x) {
            // Two output columns share one source pixel: x 40 and 41 give pixel 0, x 42 gives
            // pixel 1. At y 35 and x 42 the index is (15 x 120 + 1) x 3 = 5403.
            const uint8_t* p = &pixels[size_t(((y - 20) * 120 + (x - 40) / 2) * 3)];
            char want[16];
            std::snprintf(want, sizeof want, "%02x%02x%02x00", p[0], p[1], p[2]);
            ASSERT_EQ(rig.output.pixel(y, x), want) << x << "," << y;
        }
    }
    EXPECT_EQ(rig.output.pixel(20, 39), "ffffff00");
    ASSERT_EQ(PM_Generator_EndPage(generator), 0);
}

namespace {

// Random pages of every source and operation: solid colours under random two-operand codes,
// patterns of the three kinds, images of the four kinds (magnified, some in the image spool
// file, some under a three-operand code with a pattern), all over each other.
class RndColourReaderTest : public RndPageManagerTest {
protected:
    std::vector<uint8_t> bytes(size_t n)
    {
        std::vector<uint8_t> out(n);
        for (uint8_t& b : out)
            b = uint8_t(whole(0, 3) == 0 ? 0xFF * whole(0, 1) : whole(0, 255));
        return out;
    }
    uint32_t colourWord() { return uint32_t(whole(0, 0xFFFFFF)) << 8; }
    // Copy gets a third of the draws on top of its chance among the sixteen codes, so pages are
    // not made up only of combining operations.
    int32_t code() { return whole(0, 2) == 0 ? PM_ROP_COPY : whole(0, 15); }

    // The returned pattern points into cells, so the caller has to keep that vector alive and
    // unchanged while the brush is in use.
    PM_Pattern pattern(std::vector<uint8_t>& cells)
    {
        const int32_t kind = whole(0, 2), w = whole(1, 6), h = whole(1, 5);
        cells = bytes(size_t(w * h * (kind == PM_PATTERN_RGB32 ? 4 : 1)));
        // The phase runs to 9 while a tile is at most 6 x 5, so phases larger than the tile occur
        // too.
        return PM_Pattern{whole(0, 9), whole(0, 9), w, h, kind, colourWord(), colourWord(), cells.data(), -1};
    }

    // An image with random pixels over a random part of its destination box.
    // One spooled image a page keeps the bands' image budget: no fallback splits the page.
    void image(bool spooled)
    {
        static constexpr int32_t kinds[] = {PM_IMAGE_RGB24, PM_IMAGE_BILEVEL, PM_IMAGE_INDEXED8, PM_IMAGE_RGB32};
        const int32_t kind = kinds[whole(0, 3)];
        // Sizes of 16384 pixel bytes and more, which memory does not take.
        const int32_t spooledSize[4][2] = {{96, 60}, {512, 256}, {128, 128}, {64, 64}};
        // The kind picks the row of the size table, with the four-byte kind sent to the last one.
        // The sizes come to 96 x 60 x 3 = 17280 bytes, and 512 x 256 / 8, 128 x 128 and 64 x 64 x
        // 4 = 16384 each.
        const int32_t k = kind == PM_IMAGE_RGB32 ? 3 : kind;
        const int32_t sw = spooled ? spooledSize[k][0] : whole(1, 30);
        const int32_t sh = spooled ? spooledSize[k][1] : whole(1, 30);
        // The extra 0 to 5 pixels make uneven scales: 10 source pixels doubled plus 3 give 23, a
        // factor of 2.3. The cap at the page size does the same for wide sources.
        const int32_t dw = std::min(kWidth, sw * whole(1, 3) + whole(0, 5));
        const int32_t dh = std::min(kHeight, sh * whole(1, 2) + whole(0, 5));
        // Some reach past an edge of the page; their spans stay on it.
        const bool past = whole(0, 3) == 0;
        // An image past the edge has its corner moved by at most half its size: one 100 wide
        // starts between -50 and 550, so about half of it or more stays on the page.
        const int32_t x = past ? whole(-dw / 2, kWidth - dw / 2) : whole(0, kWidth - dw);
        const int32_t y = past ? whole(-dh / 2, kHeight - dh / 2) : whole(0, kHeight - dh);
        PmImage request{x, y, dw, dh, sw, sh, kind, 0, 0, nullptr, nullptr};
        ASSERT_EQ(PM_Generator_StartImage(generator, &request), 0);
        // Rows are packed without padding, and one-bit rows round up to whole bytes: 30 pixels
        // take (30 + 7) / 8 = 4.
        const size_t rowBytes = kind == PM_IMAGE_RGB24   ? size_t(sw) * 3
                                : kind == PM_IMAGE_RGB32 ? size_t(sw) * 4
                                : kind == PM_IMAGE_BILEVEL ? (size_t(sw) + 7) / 8
                                                           : size_t(sw);
        // Three bytes an entry: two entries for the one-bit kind, 256 for the indexed kind, none
        // for direct colours.
        const size_t palette = kind == PM_IMAGE_BILEVEL ? 6 : kind == PM_IMAGE_INDEXED8 ? 768 : 0;
        const std::vector<uint8_t> pixels = bytes(rowBytes * size_t(sh)), entries = bytes(palette);
        ASSERT_EQ(request.inFile, spooled ? 1 : 0);
        // The palette goes into the buffer even when the pixels are spooled; in memory the pixels
        // follow directly behind it.
        if (palette != 0)
            std::memcpy(request.buffer, entries.data(), palette);
        if (spooled) {
            // Appends behind whatever the spool file already holds.
            ASSERT_EQ(std::fseek(request.spoolFile, 0, SEEK_END), 0);
            ASSERT_EQ(std::fwrite(pixels.data(), 1, pixels.size(), request.spoolFile), pixels.size());
        } else {
            std::memcpy(request.buffer + palette, pixels.data(), pixels.size());
        }
        std::vector<PmClipSpan> spans;
        // Starts up to three rows down and steps by one or two, so some rows of the box stay
        // uncovered and must keep what lay below.
        for (int32_t row = std::max(y, 0) + whole(0, 3); row < std::min(y + dh, kHeight); row += whole(1, 2)) {
            const int32_t x0 = std::max(x + whole(0, dw / 3), 0);
            const int32_t x1 = std::min(x + dw - 1 - whole(0, dw / 3), kWidth - 1);
            // Clipping can leave nothing: an image one pixel wide placed at x 600 gives x0 600 and
            // x1 599, and such a span is left out.
            if (x0 <= x1)
                spans.push_back(PmClipSpan{int16_t(row), int16_t(x0), int16_t(x1)});
        }
        ASSERT_EQ(PM_Generator_EndImage(generator, spans.data(), int32_t(spans.size())), 0);
    }
};

}  // namespace

TEST_F(RndColourReaderTest, RenderedRowsShowWhatTheReaderPaintsWithImagesPatternsAndOperations)
{
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        random.seed(seed);
        const int32_t colourKind = 2;
        ASSERT_EQ(PM_Generator_StartPage(generator, kWidth, kHeight, 0, &colourKind), 0);
        int32_t images = 0;
        for (int32_t n = 1; n <= 60; ++n) {
            // Declared outside the switch so that the cells the brush points to last until
            // EndDrawing.
            std::vector<uint8_t> cells;
            const PM_Pattern brush = pattern(cells);
            switch (whole(0, 4)) {
            case 0:
            case 1: {
                // Drawn one by one: a call's arguments are evaluated in no set order.
                const int32_t colour = int32_t(colourWord());
                ASSERT_EQ(PM_Generator_SetAttribute(generator, 0, colour, nullptr, code()), 0);
                drawSomething();
                break;
            }
            case 2:
                ASSERT_EQ(PM_Generator_SetAttribute(generator, 0, 0, &brush, code()), 0);
                drawSomething();
                break;
            default: {
                if (images++ == 5)
                    continue;
                const bool threeOperand = whole(0, 3) == 0;
                const uint8_t kind = uint8_t(whole(0, 2));
                const int32_t colour = int32_t(colourWord());
                // A three-operand code is any of the 256 with the marker bit set, and it goes
                // together with the brush as its pattern operand.
                const int32_t rop = threeOperand ? PM_ROP_THREE_OPERAND | whole(0, 255) : code();
                ASSERT_EQ(PM_Generator_SetAttribute(generator, kind, colour, threeOperand ? &brush : nullptr, rop), 0);
                // The count was raised above, so it starts at 1: seed 4 spools the first image of
                // its page and seed 1 the second. The equality can hold only once a page.
                image(images == 1 + int32_t(seed % 4));
                break;
            }
            }
            ASSERT_EQ(PM_Generator_EndDrawing(generator), 0);
        }
        PmPageRecord* page = nullptr;
        ASSERT_EQ(PM_Generator_GetDisplayList(generator, &page), 0);
        // The reader below paints the list as the full account of the page, which holds only if no
        // part was rendered ahead of time.
        ASSERT_EQ(page->partialRender, 0);
        DlColourCanvas canvas;
        ASSERT_EQ(DlReader_PaintColours(*page, 0, kHeight, canvas), "");
        ASSERT_EQ(rig.render(*page, EsPixelFormat{2, 4, 2, 1}), 0);
        ASSERT_EQ(rig.output.rows.size(), size_t(kHeight));
        int mismatches = 0;
        for (int32_t y = 0; y < kHeight; ++y) {
            ASSERT_EQ(rig.output.rows[size_t(y)].check, 0) << "row " << y;
            for (int32_t x = 0; x < kWidth; ++x) {
                // The output is blue first; a four-byte pixel's fourth byte is no part of its colour.
                const uint32_t c = canvas.at(x, y);
                char want[16];
                // The canvas word has blue in bits 16 to 23, so 0x4020C0 prints as 4020c0, the
                // byte order of the output.
                std::snprintf(want, sizeof want, "%02x%02x%02x", (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
                const std::string got = rig.output.pixel(y, x).substr(0, 6);
                if (got != want && ++mismatches <= 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << got << " for " << want;
            }
        }
        EXPECT_EQ(mismatches, 0);
        ASSERT_EQ(PM_Generator_EndPage(generator), 0);
    }
}

// Images so wide that one band of their rows passes the Renderer's band memory: it keeps only
// the part on the page. What shows is still what the whole image shows there.
TEST_F(RndColourReaderTest, ImagesTooWideForTheBandMemoryShowWhatTheReaderPaints)
{
    struct Case {
        int32_t kind, x, y, sourceWidth, destinationWidth, sourceHeight, destinationHeight;
    };
    // Each image runs across the full page width: the first shows its destination columns 900 to
    // 1499 of 2400. The second starts 1000 columns in, about source column 666.
    const Case cases[] = {
        {PM_IMAGE_RGB24, -900, 10, 2400, 2400, 40, 40},   // unscaled, past both edges
        {PM_IMAGE_RGB24, -1000, 10, 2000, 3000, 40, 40},  // magnified by 1.5
        {PM_IMAGE_INDEXED8, -1301, 10, 2000, 2700, 40, 40},
        {PM_IMAGE_RGB32, -3, 10, 1900, 1900, 40, 40},
        {PM_IMAGE_BILEVEL, -1205, 10, 2000, 2300, 40, 40}, // first column kept not on a byte boundary
        {PM_IMAGE_RGB24, -150, -23, 2800, 3000, 50, 77},  // above the page too, magnified both ways
    };
    for (const Case& c : cases) {
        // Three cases share one kind, so the x position is traced as well to tell them apart.
        SCOPED_TRACE(c.kind);
        SCOPED_TRACE(c.x);
        const int32_t colourKind = 2;
        ASSERT_EQ(PM_Generator_StartPage(generator, kWidth, kHeight, 0, &colourKind), 0);
        ASSERT_EQ(PM_Generator_SetAttribute(generator, 0, 0, nullptr, PM_ROP_COPY), 0);
        PmImage request{c.x, c.y, c.destinationWidth, c.destinationHeight, c.sourceWidth, c.sourceHeight, c.kind,
                        0, 0, nullptr, nullptr};
        ASSERT_EQ(PM_Generator_StartImage(generator, &request), 0);
        const size_t rowBytes = c.kind == PM_IMAGE_RGB24   ? size_t(c.sourceWidth) * 3
                                : c.kind == PM_IMAGE_RGB32 ? size_t(c.sourceWidth) * 4
                                : c.kind == PM_IMAGE_BILEVEL ? (size_t(c.sourceWidth) + 7) / 8
                                                             : size_t(c.sourceWidth);
        const size_t palette = c.kind == PM_IMAGE_BILEVEL ? 6 : c.kind == PM_IMAGE_INDEXED8 ? 768 : 0;
        // The engine is not seeded again here; it starts at the fixture's seed and runs on through
        // the cases, so the data is still the same on every run.
        const std::vector<uint8_t> pixels = bytes(rowBytes * size_t(c.sourceHeight)), entries = bytes(palette);
        if (palette != 0)
            std::memcpy(request.buffer, entries.data(), palette);
        // Either place is accepted, as the sizes differ widely: the one-bit image needs 250 x 40 =
        // 10000 bytes, the first one 288000.
        if (request.inFile != 0) {
            ASSERT_EQ(std::fseek(request.spoolFile, 0, SEEK_END), 0);
            ASSERT_EQ(std::fwrite(pixels.data(), 1, pixels.size(), request.spoolFile), pixels.size());
        } else {
            std::memcpy(request.buffer + palette, pixels.data(), pixels.size());
        }
        std::vector<PmClipSpan> spans;
        // The last case starts at -23 and is 77 high, so its rows on the page are 0 to 53; bottom
        // is the first row past the image.
        const int32_t top = std::max(c.y, 0), bottom = c.y + c.destinationHeight;
        // Spans are cut to the page while the request keeps the full image; with these cases each
        // comes out as columns 0 to 599.
        for (int32_t row = top; row < bottom; ++row)
            spans.push_back(PmClipSpan{int16_t(row), int16_t(std::max(c.x, 0)),
                                       int16_t(std::min(c.x + c.destinationWidth, kWidth) - 1)});
        ASSERT_EQ(PM_Generator_EndImage(generator, spans.data(), int32_t(spans.size())), 0);
        ASSERT_EQ(PM_Generator_EndDrawing(generator), 0);
        PmPageRecord* page = nullptr;
        ASSERT_EQ(PM_Generator_GetDisplayList(generator, &page), 0);
        ASSERT_EQ(page->partialRender, 0);
        DlColourCanvas canvas;
        ASSERT_EQ(DlReader_PaintColours(*page, 0, kHeight, canvas), "");
        ASSERT_EQ(rig.render(*page, EsPixelFormat{2, 4, 2, 1}), 0);
        int mismatches = 0;
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                const uint32_t w = canvas.at(x, y);
                char want[16];
                std::snprintf(want, sizeof want, "%02x%02x%02x", (w >> 16) & 0xFF, (w >> 8) & 0xFF, w & 0xFF);
                const std::string got = rig.output.pixel(y, x).substr(0, 6);
                if (got != want && ++mismatches <= 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << got << " for " << want;
            }
        EXPECT_EQ(mismatches, 0);
        ASSERT_EQ(PM_Generator_EndPage(generator), 0);
    }
}
