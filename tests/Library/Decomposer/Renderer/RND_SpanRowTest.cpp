// Pages of hand-built display lists rendered in span mode on an A4 page at 600 dpi through the
// Distributor into a capturing formatter. Colours in the expected texts are the run's four
// bytes in the B-G-R-filler layout of format {2, 4, 2, 1}, which leaves the Renderer's own byte
// order untouched: a list colour red, green, blue reads back as blue, green, red, 00.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Imager/MEM_Heap.h"
#include "Imager/MEM_Manager.h"
#include "Renderer/RND_DLRasterSupport.h"
#include "Renderer/RND_DLRenderer.h"
#include "Renderer/RND_SpanRow.h"
#include "RndTestRig.h"

namespace {

constexpr int32_t kWidth = 4961;
constexpr int32_t kHeight = 7016;
constexpr EsPixelFormat kIdentity{2, 4, 2, 1};
const uint32_t kRed = DlBuilder::Rgb(0xFF, 0, 0);
const uint32_t kGreen = DlBuilder::Rgb(0, 0xFF, 0);
const uint32_t kBlue = DlBuilder::Rgb(0, 0, 0xFF);

int32_t Fixed(double value)
{
    return static_cast<int32_t>(value * 65536.0);
}

class RndSpanPageTest : public ::testing::Test {
protected:
    // Renders and checks what every row must be; returns the Renderer's answer.
    int32_t render(EsPixelFormat format = kIdentity)
    {
        const int32_t result = rig.render(list.page(), format);
        for (size_t y = 0; y < rig.output.rows.size(); ++y) {
            EXPECT_EQ(rig.output.rows[y].check, 0) << "row " << y;
            if (rig.output.rows[y].check != 0)
                break;
        }
        const MEM_Manager* memory = rig.memory();
        EXPECT_EQ(memory->currentHeap, memory->listHeap);
        EXPECT_EQ(memory->listHeap->lent, 0);
        return result;
    }
    std::string row(int32_t y) const { return rig.output.text(y); }
    static std::string Background(int32_t x0, int32_t x1)
    {
        return std::to_string(x0) + "-" + std::to_string(x1) + ":3:ffffff00";
    }

    RndRig rig;
    DlBuilder list{kWidth, kHeight};
};

}  // namespace

TEST_F(RndSpanPageTest, AnEmptyPageIsOneWhiteBackgroundRunPerRow)
{
    list.page().nonCopy = 0;
    list.page().backgroundNonCopy = 1;
    list.page().complexPattern = 1;
    list.page().backgroundComplexPattern = 1;
    ASSERT_EQ(render(), 0);
    ASSERT_EQ(rig.output.rows.size(), size_t(kHeight));
    for (int32_t y = 0; y < kHeight; y += 701) {
        EXPECT_EQ(row(y), Background(0, kWidth - 1)) << y;
        EXPECT_EQ(rig.output.rows[size_t(y)].imageKind, ES_IMAGE_NONE);
    }
    EXPECT_EQ(row(kHeight - 1), Background(0, kWidth - 1));
    EXPECT_EQ(rig.output.startPages, 1);
    EXPECT_EQ(rig.output.endPages, 1);
    EXPECT_EQ(rig.intermediate.startPages, 0);
    EXPECT_EQ(rig.output.width, kWidth);
    EXPECT_EQ(rig.output.height, kHeight);
    EXPECT_EQ(rig.output.format.colourSpace, 2);
    EXPECT_EQ(rig.output.format.componentOrder, 1);
    // No background files; the caller's output location goes through as it came.
    EXPECT_EQ(rig.output.input.first, -1);
    EXPECT_EQ(rig.output.input.second, -1);
    EXPECT_EQ(rig.output.output.first, 0x1234);
    EXPECT_EQ(rig.output.output.second, 7);
    // The list heap's free middle is offered to the chain.
    EXPECT_NE(rig.output.lent, nullptr);
    EXPECT_GT(rig.output.lentSize, 0);

    const RndPageExtents& e = rig.output.extents;
    EXPECT_EQ(e.reserved, 0);
    EXPECT_EQ(e.ropCount, 1);
    EXPECT_EQ(e.patternCount, 2);
    EXPECT_EQ(e.fallbackTaken, 0);
    for (int32_t c = 0; c < RND_EXTENT_CLASSES; ++c) {
        const bool page = c == 3;
        EXPECT_EQ(e.minX[c], page ? 0 : -1) << c;
        EXPECT_EQ(e.minY[c], page ? 0 : -1) << c;
        EXPECT_EQ(e.maxX[c], page ? kWidth - 1 : -1) << c;
        EXPECT_EQ(e.maxY[c], page ? kHeight - 1 : -1) << c;
    }
    EXPECT_TRUE(RndLogged("RND : type 0, w 4961, h 7016, colorspace 2, bytes 4, order 1 \n"));
}

TEST_F(RndSpanPageTest, ARectangleRepeatsOnItsRowsAndIsThenUnlinked)
{
    PmDlObject* rectangle = list.rectangle(1, 100, 3, 10, 20, kRed);
    ASSERT_EQ(render(), 0);
    EXPECT_EQ(row(99), Background(0, 4960));
    for (int32_t y = 100; y <= 102; ++y)
        EXPECT_EQ(row(y), "0-9:3:ffffff00 10-20:0:0000ff00 21-4960:3:ffffff00") << y;
    EXPECT_EQ(row(103), Background(0, 4960));
    // Stepped on its three rows and never again.
    EXPECT_EQ(rectangle->a, 3);
    EXPECT_EQ(rig.renderer->renderer->active, nullptr);
}

TEST_F(RndSpanPageTest, EdgesPaintTheirRowsByTheListsRules)
{
    // One row each; the expected spans are worked from the 16.16 values by hand.
    list.edge(1, 10, 1, Fixed(10.5), Fixed(2.7), kRed);          // 10.5 -> 13.2: 10..13
    list.edge(2, 11, 1, Fixed(13.2), -Fixed(2.7), kRed);         // 13.2 -> 10.5: 10..13
    list.edge(3, 12, 2, Fixed(40.0), Fixed(0.25), kRed);         // 40..40, then 40.25 -> 40.5: 40..40
    list.trapezoid(PM_KIND_TRAPEZOID, 4, 20, 1, Fixed(20.0), Fixed(20.3), 0, 0, kRed);   // 20 .. 19: nothing
    list.trapezoid(PM_KIND_TRAPEZOID, 5, 21, 1, Fixed(20.0), Fixed(25.7), 0, 0, kRed);   // 20 .. 25
    list.trapezoid(PM_KIND_TRAPEZOID, 6, 22, 1, Fixed(20.4), Fixed(25.4), 0, 0, kRed);   // 20 .. 24
    list.trapezoid(PM_KIND_TRAPEZOID_INCLUSIVE, 7, 30, 1, Fixed(30.9), Fixed(30.1), 0, 0, kRed);  // 30 .. 30
    list.trapezoid(PM_KIND_TRAPEZOID_INCLUSIVE, 8, 31, 1, Fixed(31.0), Fixed(30.5), 0, 0, kRed);  // 31 .. 30: nothing
    // Two rows stepping both edges: 50..60, then 52..57.
    list.trapezoid(PM_KIND_TRAPEZOID_INCLUSIVE, 9, 40, 2, Fixed(50.5), Fixed(60.5), Fixed(2.0), Fixed(-3.0), kRed);
    ASSERT_EQ(render(), 0);
    EXPECT_EQ(row(10), "0-9:3:ffffff00 10-13:0:0000ff00 14-4960:3:ffffff00");
    EXPECT_EQ(row(11), "0-9:3:ffffff00 10-13:0:0000ff00 14-4960:3:ffffff00");
    EXPECT_EQ(row(12), "0-39:3:ffffff00 40-40:0:0000ff00 41-4960:3:ffffff00");
    EXPECT_EQ(row(13), "0-39:3:ffffff00 40-40:0:0000ff00 41-4960:3:ffffff00");
    EXPECT_EQ(row(20), Background(0, 4960));
    EXPECT_EQ(row(21), "0-19:3:ffffff00 20-25:0:0000ff00 26-4960:3:ffffff00");
    EXPECT_EQ(row(22), "0-19:3:ffffff00 20-24:0:0000ff00 25-4960:3:ffffff00");
    EXPECT_EQ(row(30), "0-29:3:ffffff00 30-30:0:0000ff00 31-4960:3:ffffff00");
    EXPECT_EQ(row(31), Background(0, 4960));
    EXPECT_EQ(row(40), "0-49:3:ffffff00 50-60:0:0000ff00 61-4960:3:ffffff00");
    EXPECT_EQ(row(41), "0-51:3:ffffff00 52-57:0:0000ff00 58-4960:3:ffffff00");
}

TEST_F(RndSpanPageTest, SpanListCodesRepeatSkipRowsAndReachFar)
{
    // First span 100..104 on row 50, then (worked by hand from the code table):
    //   85 C2 03     medium, width 5, next row, x + 2, three times: rows 51..53 at 102, 104, 106
    //   80 02        two rows without spans: 54, 55
    //   38           short, width 3, next row, x - 4: row 56 at 102..104
    //   82 45        medium, width 2, same row, x + 5: row 56 also 107..108
    //   C1 2C C0 64  long, width 300, next row, x + 100, and
    //   00 09        nine times: rows 57..65 at 207, 307, ... 1007
    const std::vector<uint8_t> codes = {0x85, 0xC2, 0x03, 0x80, 0x02, 0x38, 0x82, 0x45,
                                        0xC1, 0x2C, 0xC0, 0x64, 0x00, 0x09};
    list.path(1, 50, 100, 104, codes, kBlue);
    ASSERT_EQ(render(), 0);
    EXPECT_EQ(row(49), Background(0, 4960));
    EXPECT_EQ(row(50), "0-99:3:ffffff00 100-104:0:ff000000 105-4960:3:ffffff00");
    EXPECT_EQ(row(51), "0-101:3:ffffff00 102-106:0:ff000000 107-4960:3:ffffff00");
    EXPECT_EQ(row(52), "0-103:3:ffffff00 104-108:0:ff000000 109-4960:3:ffffff00");
    EXPECT_EQ(row(53), "0-105:3:ffffff00 106-110:0:ff000000 111-4960:3:ffffff00");
    EXPECT_EQ(row(54), Background(0, 4960));
    EXPECT_EQ(row(55), Background(0, 4960));
    EXPECT_EQ(row(56),
              "0-101:3:ffffff00 102-104:0:ff000000 105-106:3:ffffff00 107-108:0:ff000000 109-4960:3:ffffff00");
    for (int32_t k = 0; k < 9; ++k) {
        const int32_t x0 = 207 + 100 * k;
        EXPECT_EQ(row(57 + k), Background(0, x0 - 1) + " " + std::to_string(x0) + "-" + std::to_string(x0 + 299) +
                                   ":0:ff000000 " + Background(x0 + 300, 4960))
            << 57 + k;
    }
    EXPECT_EQ(row(66), Background(0, 4960));
    EXPECT_EQ(rig.renderer->renderer->active, nullptr);
}

TEST_F(RndSpanPageTest, TheHigherObjectNumberOwnsAnOverlap)
{
    list.rectangle(5, 10, 1, 100, 200, kRed);
    list.rectangle(9, 10, 1, 150, 250, kGreen);   // drawn later: in front
    list.rectangle(7, 10, 1, 120, 300, kBlue, 2);
    // On row 11 the blue object starts on an earlier row and stays in front of a newer start.
    list.rectangle(20, 11, 1, 0, 10, kGreen);
    list.rectangle(21, 11, 1, 5, 15, kRed);
    ASSERT_EQ(render(), 0);
    EXPECT_EQ(row(10), "0-99:3:ffffff00 100-119:0:0000ff00 120-149:2:ff000000 150-250:0:00ff0000 "
                       "251-300:2:ff000000 301-4960:3:ffffff00");
    EXPECT_EQ(row(11), "0-4:0:00ff0000 5-15:0:0000ff00 16-4960:3:ffffff00");
}

TEST_F(RndSpanPageTest, NeighbouringRunsOfOneClassAndColourMergeAcrossObjects)
{
    list.rectangle(1, 3, 1, 10, 19, kRed);
    list.rectangle(2, 3, 1, 20, 29, kRed);
    list.rectangle(3, 3, 1, 30, 39, kRed, 1);  // same colour, other class
    list.rectangle(4, 3, 1, 40, 49, DlBuilder::Rgb(0xFF, 0, 0, 6));  // same colour, other code
    ASSERT_EQ(render(), 0);
    EXPECT_EQ(row(3), "0-9:3:ffffff00 10-29:0:0000ff00 30-39:1:0000ff00 40-49:0:0000ff00 50-4960:3:ffffff00");
}

namespace {

// A 4 x 2 tile at phase (1, 0): row 0 FF 00 00 FF, row 1 00 FF FF 00.
struct Tile {
    uint8_t pixels[8] = {0xFF, 0, 0, 0xFF, 0, 0xFF, 0xFF, 0};
    PmPatternRaster raster{};

    explicit Tile(uint8_t kind)
    {
        raster.head = PmRaster{PM_RASTER_PATTERN, kind, 0, 12, 1, 0, 4, 2};
        const uint8_t red[4] = {0xFF, 0, 0, 0};
        const uint8_t green[4] = {0, 0xFF, 0, 0};
        std::memcpy(raster.foreground, red, 4);
        std::memcpy(raster.background, green, 4);
        raster.pixels = pixels;
    }
};

}  // namespace

TEST_F(RndSpanPageTest, ATransparentPatternLeavesWhatIsBehindBetweenItsSetPixels)
{
    Tile tile(0);
    list.sourced(2, 10, 2, 8, 15, &tile.raster);
    list.rectangle(1, 11, 1, 0, 30, kBlue, 1);  // older, behind the pattern
    ASSERT_EQ(render(), 0);
    // Row 10 reads tile row 0 from phase (8 - 1) mod 4 = 3: set, set, -, -, set, set, -, -.
    EXPECT_EQ(row(10), "0-7:3:ffffff00 8-9:0:0000ff00 10-11:3:ffffff00 12-13:0:0000ff00 14-4960:3:ffffff00");
    // Row 11 reads tile row 1: -, -, set, set, -, -, set, set.
    EXPECT_EQ(row(11), "0-9:1:ff000000 10-11:0:0000ff00 12-13:1:ff000000 14-15:0:0000ff00 16-30:1:ff000000 "
                       "31-4960:3:ffffff00");
    EXPECT_EQ(rig.output.rows[10].imageKind, ES_IMAGE_MIXED);
    EXPECT_EQ(rig.output.rows[12].imageKind, ES_IMAGE_NONE);
}

TEST_F(RndSpanPageTest, ATwoColourPatternCoversItsSpanAndIsPreparedOnceForAllItsObjects)
{
    Tile tile(1);
    list.sourced(1, 10, 1, 8, 15, &tile.raster, 2);
    list.sourced(2, 20, 1, 8, 15, &tile.raster, 2);
    ASSERT_EQ(render(), 0);
    const std::string expected =
        "0-7:3:ffffff00 8-9:2:0000ff00 10-11:2:00ff0000 12-13:2:0000ff00 14-15:2:00ff0000 16-4960:3:ffffff00";
    EXPECT_EQ(row(10), expected);
    EXPECT_EQ(row(20), expected);
    EXPECT_EQ(tile.raster.head.reserved, RND_PATTERN_PREPARED);
}

namespace {

// A w x 2 pattern of kind (0 transparent, 1 two-colour) at phase (x, 0), its tile a
// pseudo-random scatter, and the colour it paints at a page pixel (empty where it leaves it).
struct ScatterTile {
    std::vector<uint8_t> pixels;
    PmPatternRaster raster{};
    std::string shownSet;
    std::string shownUnset;

    ScatterTile(uint8_t kind, uint16_t w, int16_t x, uint32_t seed, uint8_t shade) : pixels(size_t(w) * 2)
    {
        for (uint8_t& p : pixels) {
            seed = seed * 1103515245u + 12345u;
            p = (seed >> 16 & 1) != 0 ? 0xFF : 0x00;
        }
        raster.head = PmRaster{PM_RASTER_PATTERN, kind, 0, 12, x, 0, w, 2};
        const uint8_t set[4] = {shade, 0x10, 0x20, 0};
        const uint8_t unset[4] = {0x30, shade, 0x40, 0};
        std::memcpy(raster.foreground, set, 4);
        std::memcpy(raster.background, unset, 4);
        raster.pixels = pixels.data();
        shownSet = Shown(set);
        shownUnset = kind == 1 ? Shown(unset) : std::string();
    }
    // The Renderer prepares the raster's colours in place: what it shows is taken before.
    std::string colourAt(int32_t x, int32_t y) const
    {
        const int32_t w = raster.head.width;
        const int32_t column = ((x - raster.head.x) % w + w) % w;
        return pixels[size_t((y % 2) * w + column)] == 0xFF ? shownSet : shownUnset;
    }
    // Four colour bytes as the rows show them: the first three reversed, then 00.
    static std::string Shown(const uint8_t* c)
    {
        static const char digits[] = "0123456789abcdef";
        std::string text;
        for (const int i : {2, 1, 0}) {
            text += digits[c[i] >> 4];
            text += digits[c[i] & 15];
        }
        return text + "00";
    }
};

}  // namespace

// Behind stretches the objects in front took, a pattern goes on from the next pixel left open,
// in the phase its tile has there: every pixel is what the front-most object painting it gives.
// The front patterns of single pixels and the rectangle behind them scatter the row first; the
// pattern over the whole row is walked whole.
TEST_F(RndSpanPageTest, PatternsBehindTakenStretchesPaintTheirOpenPixelsInPhase)
{
    ScatterTile front(0, 2, 0, 0, 0x11);
    front.pixels = {0xFF, 0, 0, 0xFF};
    ScatterTile five(1, 5, 3, 7, 0x55);
    ScatterTile thirteen(0, 13, 6, 11, 0x77);
    ScatterTile whole(1, 16, 9, 5, 0x99);
    const uint8_t blue[4] = {0, 0, 0xFF, 12};
    const uint8_t red[4] = {0xFF, 0, 0, 12};
    struct Layer {
        const ScatterTile* tile;  // null: the rectangle of colour
        const uint8_t* colour;
        int32_t x0, x1, objectClass;
    };
    // Front-most first.
    const Layer layers[] = {{&front, nullptr, 100, 2000, 1},  {nullptr, blue, 50, 2500, 1},
                            {&five, nullptr, 20, 3000, 2},    {&thirteen, nullptr, 0, 3500, 0},
                            {&whole, nullptr, 0, kWidth - 1, 2}, {nullptr, red, 4000, 4500, 1}};
    constexpr int32_t kTop = 10;
    constexpr int32_t kRows = 4;
    uint32_t number = 7;
    for (const Layer& layer : layers) {
        --number;
        uint32_t colour;
        if (layer.tile == nullptr) {
            std::memcpy(&colour, layer.colour, 4);
            list.rectangle(number, kTop, kRows, layer.x0, layer.x1, colour, uint32_t(layer.objectClass));
        } else {
            list.sourced(number, kTop, kRows, layer.x0, layer.x1, const_cast<PmPatternRaster*>(&layer.tile->raster),
                         uint32_t(layer.objectClass));
        }
    }
    ASSERT_EQ(render(), 0);
    for (int32_t y = kTop; y < kTop + kRows; ++y) {
        std::string colours, classes;
        int32_t wrong = 0;
        for (int32_t x = 0; x < kWidth; ++x) {
            std::string expected = "ffffff00";
            char objectClass = '3';
            for (const Layer& layer : layers) {
                if (x < layer.x0 || x > layer.x1)
                    continue;
                const std::string c = layer.tile != nullptr ? layer.tile->colourAt(x, y) : ScatterTile::Shown(layer.colour);
                if (!c.empty()) {
                    expected = c;
                    objectClass = char('0' + layer.objectClass);
                    break;
                }
            }
            classes += objectClass;
            const std::string seen = rig.output.pixel(y, x);
            if (seen != expected && wrong++ < 3)
                ADD_FAILURE() << "row " << y << " pixel " << x << ": " << seen << ", not " << expected;
        }
        EXPECT_EQ(wrong, 0) << "row " << y;
        EXPECT_EQ(rig.output.classes(y), classes) << "row " << y;
    }
}

namespace {

struct FailureCase {
    const char* name;
    void (*build)(DlBuilder& list, std::vector<uint8_t>& keep);
    int32_t rowsDelivered;  // -1: the sink page is never started
    int32_t failWriteAt;
    int32_t keepFrom;
};

const FailureCase kFailures[] = {
    {"an unknown kind on a pixel-mode row",
     [](DlBuilder& l, std::vector<uint8_t>&) {
         l.rows().rowFlags[5] = 0x10;
         l.rectangle(1, 5, 1, 0, 10, kRed)->word |= 0x50;
     },
     5, -1, -1},
    {"an image source",
     [](DlBuilder& l, std::vector<uint8_t>& keep) {
         keep.resize(sizeof(PmImageRaster));
         auto* image = reinterpret_cast<PmImageRaster*>(keep.data());
         image->head.rasterKind = PM_RASTER_IMAGE;
         l.sourced(1, 5, 1, 0, 10, image);
     },
     5, -1, -1},
    {"an unknown kind",
     [](DlBuilder& l, std::vector<uint8_t>&) { l.rectangle(1, 5, 1, 0, 10, kRed)->word |= 0x50; }, 5, -1, -1},
    {"a span past the page", [](DlBuilder& l, std::vector<uint8_t>&) { l.rectangle(1, 5, 1, 4000, 4961, kRed); }, 5,
     -1, -1},
    {"a span list cut inside a code",
     [](DlBuilder& l, std::vector<uint8_t>&) { l.path(1, 5, 0, 10, {0x85}, kRed); }, 5, -1, -1},
    {"a refused row", [](DlBuilder&, std::vector<uint8_t>&) {}, 4, 3, -1},
    {"no node for a row", [](DlBuilder&, std::vector<uint8_t>&) {}, 5, -1, 3},
    {"page colour kind 1", [](DlBuilder& l, std::vector<uint8_t>&) { l.page().colourKind = 1; }, -1, -1, -1},
    {"a four-ink page into RGB", [](DlBuilder& l, std::vector<uint8_t>&) { l.page().colourKind = 2; }, -1, -1, -1},
    {"a wider page than the renderer",
     [](DlBuilder& l, std::vector<uint8_t>&) { l.page().width = kWidth + 1; }, -1, -1, -1},
};

}  // namespace

TEST_F(RndSpanPageTest, AFailingStepStopsThePageAndSaysWhere)
{
    for (const FailureCase& c : kFailures) {
        SCOPED_TRACE(c.name);
        RndRig fresh;
        DlBuilder failing(kWidth, kHeight);
        std::vector<uint8_t> keep;
        c.build(failing, keep);
        fresh.output.failWriteAt = c.failWriteAt;
        fresh.output.keepFrom = c.keepFrom;
        testing::internal::CaptureStdout();
        EXPECT_EQ(fresh.render(failing.page(), kIdentity), 1);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.rfind("ERR:Library/Decomposer/Renderer/", 0), 0u) << out;
        EXPECT_EQ(fresh.output.startPages, c.rowsDelivered < 0 ? 0 : 1);
        EXPECT_EQ(fresh.output.rows.size(), size_t(std::max(c.rowsDelivered, 0)));
        // A page the formatter started is ended there too, short of rows, so it closes cleanly.
        EXPECT_EQ(fresh.output.endPages, fresh.output.startPages);
        EXPECT_EQ(fresh.memory()->currentHeap, fresh.memory()->listHeap);
        EXPECT_EQ(fresh.memory()->listHeap->lent, 0);
    }
}

namespace {

// Every row of a rendered page as two ways of rendering it are compared: runs, image kind,
// pixels and classes. Image runs carry their pixels' address: those rows go by pixels alone.
std::vector<std::string> SeenRows(const RndRig& rig, int32_t width, int32_t height)
{
    std::vector<std::string> rows;
    for (int32_t y = 0; y < height; ++y) {
        const RndRow& out = rig.output.rows[size_t(y)];
        EXPECT_EQ(out.check, 0) << "row " << y;
        rows.push_back((out.imageKind == ES_IMAGE_NONE ? rig.output.text(y) : "image") + " " +
                       std::to_string(out.imageKind) + " " + rig.output.pixels(y, 0, width - 1) + " " +
                       rig.output.classes(y));
    }
    return rows;
}

// Renders the page and checks every row against reference, which the first of the ways a test
// renders it (first) sets.
void RenderAgainst(RndRig& rig, PmPageRecord& page, int32_t width, int32_t height, bool first,
                   std::vector<std::string>& reference)
{
    ASSERT_EQ(rig.render(page, kIdentity), 0);
    ASSERT_EQ(rig.output.rows.size(), size_t(height));
    const std::vector<std::string> seen = SeenRows(rig, width, height);
    if (first)
        reference = seen;
    for (int32_t y = 0; y < height; ++y)
        EXPECT_EQ(seen[size_t(y)], reference[size_t(y)]) << "row " << y;
}

// Rows where rectangles start and end under others that go on, an edge and a pattern among
// them, a pixel row inside a rectangle's rows (and one ending on it), one-row rectangles and
// one running past the page's end (returned); the page small enough to compare every row.
PmDlObject* RepeatPage(DlBuilder& list, Tile& tile)
{
    list.rectangle(1, 10, 10, 10, 20, kRed);      // rows 10..19
    list.rectangle(2, 10, 5, 30, 40, kGreen);     // rows 10..14, ends under 1
    list.rectangle(3, 16, 4, 50, 60, kBlue, 1);   // rows 16..19, starts under 1
    list.rectangle(4, 30, 20, 0, 99, kRed);       // rows 30..49
    list.edge(5, 35, 3, Fixed(40.0), Fixed(1.0), kGreen);   // rows 35..37
    list.rectangle(6, 60, 10, 5, 90, kBlue);      // rows 60..69, pixel row 64
    list.rows().rowFlags[64] = PM_FLAG_COMPLEX_PATTERN;
    list.rectangle(12, 60, 5, 95, 99, kGreen);    // rows 60..64, ends on the pixel row
    list.sourced(7, 66, 2, 20, 30, &tile.raster);  // rows 66..67
    list.rectangle(8, 80, 6, 10, 70, kGreen);     // rows 80..85
    list.rectangle(9, 82, 1, 40, 45, kRed, 2);    // row 82 alone
    list.rectangle(10, 83, 1, 40, 45, kRed, 2);   // row 83 alone, the same span again
    list.rectangle(11, 97, 1, 0, 199, kBlue);     // row 97 alone, the whole row
    list.page().complexPattern = 1;
    return list.rectangle(13, 95, 10, 150, 160, kRed);  // rows 95..104, past the page's end
}

}  // namespace

// Rows painted by solid rectangles alone repeat the row above until an object starts or ends:
// every row as when each is rendered afresh, in the copy loop and in the raster-operation loop
// (whose runs are converted after the row is laid).
TEST(RndSpanRepeatTest, RowsOfSolidRectanglesRepeatUntilAnObjectStartsOrEnds)
{
    constexpr int32_t kPageWidth = 200;
    constexpr int32_t kPageHeight = 100;
    for (const int32_t nonCopy : {0, 1}) {
        SCOPED_TRACE(nonCopy != 0 ? "raster-operation loop" : "copy loop");
        std::vector<std::string> afresh;
        for (const int32_t repeat : {0, 1}) {
            SCOPED_TRACE(repeat);
            RndRig rig(kPageWidth, kPageHeight);
            DlBuilder list(kPageWidth, kPageHeight);
            Tile tile(1);
            const PmDlObject* pastTheEnd = RepeatPage(list, tile);
            list.page().nonCopy = nonCopy;
            rig.renderer->renderer->repeatRows = repeat;
            ASSERT_NO_FATAL_FAILURE(RenderAgainst(rig, list.page(), kPageWidth, kPageHeight, repeat == 0, afresh));
            // Stepped on the five rows the page has of it; the others ended with their objects.
            EXPECT_EQ(pastTheEnd->a, 5);
            ASSERT_NE(rig.renderer->renderer->active, nullptr);
            EXPECT_EQ(rig.renderer->renderer->active, pastTheEnd);
            EXPECT_EQ(rig.renderer->renderer->active->next, nullptr);
            // Worked by hand where objects start and end.
            EXPECT_EQ(rig.output.text(14), "0-9:3:ffffff00 10-20:0:0000ff00 21-29:3:ffffff00 30-40:0:00ff0000 "
                                           "41-199:3:ffffff00");
            EXPECT_EQ(rig.output.text(15), "0-9:3:ffffff00 10-20:0:0000ff00 21-199:3:ffffff00");
            EXPECT_EQ(rig.output.text(16), "0-9:3:ffffff00 10-20:0:0000ff00 21-49:3:ffffff00 50-60:1:ff000000 "
                                           "61-199:3:ffffff00");
            EXPECT_EQ(rig.output.text(20), "0-199:3:ffffff00");
            EXPECT_EQ(rig.output.text(84), "0-9:3:ffffff00 10-70:0:00ff0000 71-199:3:ffffff00");
        }
    }
}

// A repeat copies its runs into every row's node: they are kept where the copy's loads never
// meet the low address bits of its own recent stores (half a 4 KiB page from the node's runs),
// inside the room they have, and at its start when the room is too small to choose.
TEST(RndSpanRepeatTest, RepeatedRunsAreKeptHalfAPageFromTheRunsTheyAreCopiedInto)
{
    constexpr int32_t kMost = 600;
    std::vector<EsRun> room(kMost + 300);
    std::vector<EsRun> rows(300);
    for (const int32_t count : {1, 241, 344, 500, kMost}) {
        for (const int32_t offset : {0, 1, 37, 128, 255, 299}) {
            SCOPED_TRACE(testing::Message() << "count " << count << " offset " << offset);
            EsRun* base = room.data() + offset;
            const EsRun* to = rows.data() + (offset * 7) % 280;
            EsRun* placed = RND_RepeatRunsPlace(base, kMost, to, count);
            ASSERT_GE(placed, base);
            ASSERT_LE(placed + count, base + kMost);
            const uintptr_t apart = (reinterpret_cast<uintptr_t>(to) - reinterpret_cast<uintptr_t>(placed)) % 4096;
            if (count + 4096 / int32_t(sizeof(EsRun)) <= kMost) {
                EXPECT_GE(apart, 2048u);
                EXPECT_LT(apart, 2048u + sizeof(EsRun));
            }
            if (count == kMost) {
                EXPECT_EQ(placed, base);
            }
        }
    }
}

namespace {

// The object hidden on every row of its own, parked until the page ends.
struct CoveredPage {
    PmDlObject* hidden;
};

// Objects of every kind behind page-wide covers: rows 10..29 (a rectangle), 40..59 (a
// trapezoid), 61..79 and 81 on (rectangles), rows 60 and 80 showing through. Under them objects
// start in front of the parked ones and behind them, one ends, pixel rows come (45 under a
// cover, 60 just after one), and raster objects run parked: a pattern rectangle and a pattern
// span list that runs on past the covers, whose rows stay mixed. Objects starting one a row in
// front of the parked ones park alone and join. Out of the first cover another
// takes rows 30 and 31 whole, with an edge parked behind it again.
CoveredPage CoveredObjects(DlBuilder& list, Tile& pattern)
{
    CoveredPage page{};
    list.edge(50, 5, 55, Fixed(10.0), Fixed(0.75), kGreen);   // rows 5..59
    // Rows 9..56: width 5, x + 1 each row, 48 times.
    list.path(70, 8, 100, 104, {0x85, 0xC1, 0x00, 0x30}, kBlue);
    list.rectangle(100, 10, 20, 0, 199, kRed);                              // cover, rows 10..29
    list.rectangle(90, 11, 10, 0, 50, kGreen);                              // parked on its first row
    list.trapezoid(PM_KIND_TRAPEZOID, 60, 12, 58, Fixed(60.5), Fixed(90.5), Fixed(0.5), Fixed(-0.25), kGreen);
    list.edge(96, 13, 28, Fixed(150.0), Fixed(0.5), kRed);                  // rows 13..40, parked alone
    list.rectangle(97, 14, 3, 60, 70, kRed);                                // parked alone, joins 96
    list.rectangle(20, 15, 3, 0, 199, kBlue);                              // starts behind the parked
    list.edge(44, 5, 55, Fixed(180.0), Fixed(0.1), kBlue);                 // rows 5..59
    list.rectangle(45, 20, 12, 0, 199, kRed);                              // rows 20..31, behind the parked
    // A pattern span list, rows 35..101: width 11, x + 0 each row, 5 times (36..40), three rows
    // without spans (41..43), then 58 times (44..101).
    PmDlObject* patterned = list.path(80, 35, 20, 30, {0x8B, 0xC0, 0x05, 0x80, 0x03, 0x8B, 0xC0, 0x00, 0x3A}, 0);
    patterned->word |= PM_OBJECT_RASTER;
    const PmRaster* raster = &pattern.raster.head;
    std::memcpy(patterned->source, &raster, sizeof raster);
    list.rectangle(30, 38, 15, 150, 160, kBlue);                            // rows 38..52, ends parked
    list.trapezoid(PM_KIND_TRAPEZOID_INCLUSIVE, 101, 40, 20, 0, Fixed(199.5), 0, 0, kRed);  // cover, 40..59
    list.rectangle(110, 42, 3, 5, 15, kGreen);                              // in front of the cover
    list.rows().rowFlags[45] = PM_FLAG_COMPLEX_PATTERN;
    list.rows().rowFlags[60] = PM_FLAG_COMPLEX_PATTERN;
    list.sourced(40, 50, 6, 100, 120, &pattern.raster);                     // behind the parked, raster
    list.rectangle(102, 61, 19, 0, 199, kBlue);                             // cover, rows 61..79
    list.rectangle(103, 81, 39, 0, 199, kGreen);                            // cover, rows 81..119
    page.hidden = list.rectangle(95, 82, 48, 30, 40, kRed);                 // rows 82..129
    list.page().complexPattern = 1;
    return page;
}

}  // namespace

// A row taken whole by the objects in front hides every object behind: those are parked off
// the active list, not stepped, and take the rows they missed at once when a row shows through,
// a pixel row comes or an object starts among them. Every row as when each object is stepped
// on every row, in the copy loop and in the raster-operation loop.
TEST(RndSpanParkTest, ObjectsBehindARowTakenWholeComeBackAsIfSteppedOnEveryRow)
{
    constexpr int32_t kPageWidth = 200;
    constexpr int32_t kPageHeight = 120;
    for (const int32_t nonCopy : {0, 1}) {
        SCOPED_TRACE(nonCopy != 0 ? "raster-operation loop" : "copy loop");
        std::vector<std::string> everyRow;
        for (const int32_t park : {0, 1}) {
            SCOPED_TRACE(park);
            RndRig rig(kPageWidth, kPageHeight);
            DlBuilder list(kPageWidth, kPageHeight);
            Tile tile(1);
            const CoveredPage page = CoveredObjects(list, tile);
            list.page().nonCopy = nonCopy;
            rig.renderer->renderer->parkRows = park;
            ASSERT_NO_FATAL_FAILURE(RenderAgainst(rig, list.page(), kPageWidth, kPageHeight, park == 0, everyRow));
            // Hidden on every row the page has of it: stepped only when every object is.
            EXPECT_EQ(page.hidden->a, park != 0 ? 0 : 38);
            // Row 30, out from under the first cover, over the red row: the edge has taken its
            // 25 rows, 10 + 25 x 0.75 = 28.75 to 29.5; the span list is at x 100 + 22.
            EXPECT_EQ(rig.output.pixel(30, 27), "0000ff00");
            EXPECT_EQ(rig.output.pixel(30, 28), "00ff0000");
            EXPECT_EQ(rig.output.pixel(30, 29), "00ff0000");
            EXPECT_EQ(rig.output.pixel(30, 30), "0000ff00");
            EXPECT_EQ(rig.output.pixel(30, 121), "0000ff00");
            EXPECT_EQ(rig.output.pixel(30, 122), "ff000000");
            EXPECT_EQ(rig.output.pixel(30, 126), "ff000000");
            EXPECT_EQ(rig.output.pixel(30, 127), "0000ff00");
            // Row 60 shows through: the edge has ended, the pattern span list still runs.
            EXPECT_NE(rig.output.rows[60].imageKind, ES_IMAGE_NONE);
            EXPECT_NE(rig.output.rows[47].imageKind, ES_IMAGE_NONE) << "a parked pattern keeps its rows mixed";
            EXPECT_NE(rig.output.rows[101].imageKind, ES_IMAGE_NONE);
            EXPECT_EQ(rig.output.rows[102].imageKind, ES_IMAGE_NONE);
        }
    }
}

// A pattern span list parked on its first row, behind a cover, ends on its own row: its rows
// are read ahead through a repeat count, rows without spans and a two-byte count, and stay
// mixed to its last one, as when it is stepped on every row.
TEST(RndSpanParkTest, AParkedPatternSpanListKeepsItsRowsMixedToItsLastRow)
{
    constexpr int32_t kPageWidth = 100;
    constexpr int32_t kPageHeight = 40;
    for (const int32_t park : {0, 1}) {
        SCOPED_TRACE(park);
        RndRig rig(kPageWidth, kPageHeight);
        DlBuilder list(kPageWidth, kPageHeight);
        Tile tile(1);
        list.rectangle(10, 0, kPageHeight, 0, kPageWidth - 1, kBlue);
        // Row 1, then rows 2..6, three rows without spans (7..9), rows 10..20.
        PmDlObject* patterned = list.path(5, 1, 20, 30, {0x8B, 0xC0, 0x05, 0x80, 0x03, 0x8B, 0xC0, 0x00, 0x0B}, 0);
        patterned->word |= PM_OBJECT_RASTER;
        const PmRaster* raster = &tile.raster.head;
        std::memcpy(patterned->source, &raster, sizeof raster);
        rig.renderer->renderer->parkRows = park;
        ASSERT_EQ(rig.render(list.page(), kIdentity), 0);
        ASSERT_EQ(rig.output.rows.size(), size_t(kPageHeight));
        for (int32_t y = 0; y < kPageHeight; ++y) {
            EXPECT_EQ(rig.output.rows[size_t(y)].imageKind, y >= 1 && y <= 20 ? ES_IMAGE_MIXED : ES_IMAGE_NONE)
                << "row " << y;
            EXPECT_EQ(rig.output.text(y), "0-99:0:ff000000") << "row " << y;
        }
    }
}

// Wide ranges that overlap, none over the whole row, take rows whole together (the pieces of a
// wide pen's stroke): the objects behind are parked as behind one cover, and come back as if
// stepped on every row where the ranges leave pixels open (row 25). The row goes scattered
// (one-pixel ranges at both ends in turn come first), as rows of such pieces in no x order do.
TEST(RndSpanParkTest, RowsTakenWholeByOverlappingRangesParkTheObjectsBehind)
{
    constexpr int32_t kPageWidth = 200;
    constexpr int32_t kPageHeight = 60;
    std::vector<std::string> everyRow;
    for (const int32_t park : {0, 1}) {
        SCOPED_TRACE(park);
        RndRig rig(kPageWidth, kPageHeight);
        DlBuilder list(kPageWidth, kPageHeight);
        list.edge(3, 5, 50, Fixed(150.0), Fixed(0.5), kGreen);               // rows 5..54, behind
        list.rectangle(6, 12, 29, 100, 150, kRed);                            // rows 12..40, behind
        const PmDlObject* hidden = list.rectangle(5, 30, 40, 30, 40, kRed);   // rows 30..69
        list.rectangle(100, 10, 50, 0, 100, kRed);                            // covers, rows 10..59
        list.rectangle(101, 10, 15, 90, 199, kBlue);                          // rows 10..24
        list.rectangle(102, 26, 34, 95, 199, kBlue);                          // rows 26..59
        // In front: a trapezoid moving right (no row repeats the one above) and one-pixel ranges.
        list.trapezoid(PM_KIND_TRAPEZOID, 110, 10, 50, Fixed(20.5), Fixed(30.5), Fixed(1.0), Fixed(1.0), kGreen);
        for (int32_t k = 0; k < 8; ++k) {
            const int32_t x = k % 2 == 0 ? 4 * k : kPageWidth - 1 - 4 * k;
            list.rectangle(uint32_t(111 + k), 10, 50, x, x, kBlue);
        }
        rig.renderer->renderer->parkRows = park;
        ASSERT_NO_FATAL_FAILURE(RenderAgainst(rig, list.page(), kPageWidth, kPageHeight, park == 0, everyRow));
        // Hidden on every row the page has of it: stepped only when every object is.
        EXPECT_EQ(hidden->a, park != 0 ? 0 : 30);
        // Row 25 shows through: the rectangle and the edge behind, 150 + 20 x 0.5 = 160.
        EXPECT_EQ(rig.output.pixel(25, 101), "0000ff00");
        EXPECT_EQ(rig.output.pixel(25, 150), "0000ff00");
        EXPECT_EQ(rig.output.pixel(25, 151), "ffffff00");
        EXPECT_EQ(rig.output.pixel(25, 160), "00ff0000");
    }
}
