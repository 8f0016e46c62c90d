#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Es2PageRig.h"
#include "Library/Decomposer/EdgeSink2/Codec2/Es2CoderRig.h"

namespace {

Es2TestRun colourRun(int32_t x0, int32_t x1, uint32_t colour, uint32_t cls = 0)
{
    Es2TestRun r;
    r.x0 = x0;
    r.x1 = x1;
    r.colour = colour;
    r.cls = cls;
    return r;
}

Es2TestRun imageRun(int32_t x0, std::vector<uint32_t> pixels, uint32_t cls = 2, bool sameAsAbove = false)
{
    Es2TestRun r;
    r.image = true;
    r.x0 = x0;
    r.x1 = x0 + int32_t(pixels.size()) - 1;
    r.pixels = std::move(pixels);
    r.cls = cls;
    r.sameAsAbove = sameAsAbove;
    return r;
}

// Both 3 x 2 gray rows one class-0 colour run of 0x80, plane flag 1 (distance 8).
// OVRA2: literal FF after the margin's 0 (diff FF), literal 80 after FF (diff 81), left run of
// 1, then the row above over 3 pixels (place 1, coded 0 after a part run), page end: 95 FB C1 FF FF.
// DUZI2: pattern 197 (literal-first, 2 left copies) of total 3 with value 80 = C5 02 80, then
// the row above for 3 = 38 02.
TEST(Es2PageFormatterTest, AGrayPageOfTwoColourRowsGivesTheHandWorkedBytes)
{
    struct Case {
        int32_t formatter;
        const char* bytes;
    };
    const Case cases[] = {
        {0x6100, "C2 C0 CF BA 00 00 00 03 00 00 00 02 00 00 00 08 95 FB C1 FF FF"},
        {0x6101, "00 00 00 03 00 00 00 02 00 00 00 01 00 00 00 00 C5 02 80 38 02"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formatter);
        Es2RigSetup setup;
        setup.formatterId = c.formatter;
        Es2PageRig rig(setup);
        ASSERT_NE(rig.formatter, nullptr);
        const Es2TestRow row = {colourRun(0, 2, 0x80)};
        ASSERT_EQ(rig.page(1, 3, {row, row}), 0);
        EXPECT_EQ(Es2Hex(rig.sink.out), c.bytes);
        EXPECT_EQ(rig.sink.pages, 1);
    }
}

}

namespace {

constexpr uint32_t grayPalette[] = {0x00, 0x80, 0xFF, 0x33, 0x34};
constexpr uint32_t widePalette[] = {0xFFFFFFFF, 0x00000000, 0x11223344, 0x11223345, 0x80808080};

// Colour runs of every class, image runs of classes 2 and 1 drawn from a small palette or
// repeating a neighbour, and, below the first row, image runs marked as repeating the row above.
Es2TestRow randomRow(std::mt19937& rng, int32_t width, bool wide, const std::vector<uint32_t>* above)
{
    const uint32_t* palette = wide ? widePalette : grayPalette;
    auto pick = [&] { return palette[rng() % 5]; };
    Es2TestRow row;
    for (int32_t x = 0; x < width;) {
        const int32_t room = width - x;
        const int32_t length = rng() % 4 == 0 ? 1 : 1 + int32_t(rng() % uint32_t(std::min(room, 40)));
        const int32_t kind = int32_t(rng() % 4);
        if (kind == 3 && above != nullptr) {
            row.push_back(imageRun(x, std::vector<uint32_t>(above->begin() + x, above->begin() + x + length),
                                   rng() % 2 ? 2 : 1, true));
        } else if (kind >= 2) {
            std::vector<uint32_t> pixels;
            for (int32_t i = 0; i < length; ++i) {
                const uint32_t how = rng() % 3;
                if (how == 0 && above != nullptr)
                    pixels.push_back((*above)[size_t(x + i)]);
                else if (how == 1 && i > 0)
                    pixels.push_back(pixels.back());
                else
                    pixels.push_back(pick());
            }
            row.push_back(imageRun(x, std::move(pixels), rng() % 4 == 0 ? 1 : 2));
        } else {
            row.push_back(colourRun(x, x + length - 1, pick(), rng() % 4));
        }
        x += length;
    }
    return row;
}

// Which streams carry the formatter's header.
bool headed(bool ovra2, int32_t streams, int32_t index)
{
    if (streams == 1 || streams == 4)
        return true;
    return !ovra2 && streams == 5 && index == 0;
}

struct RoundTrip {
    int32_t formatter;
    int32_t option;
    bool wide;
};

// Decodes the rig's last page and compares it with the drawn rows; OVRA2 codes column 0 as FF.
void expectPageComesBack(Es2PageRig& rig, const RoundTrip& c, int32_t width,
                         const std::vector<std::vector<uint32_t>>& drawn)
{
    const bool ovra2 = c.formatter == 0x6100;
    const int32_t streams = rig.streams.writers()->activeCount;
    std::vector<std::string> files = rig.streamFiles(streams);
    for (int32_t i = 0; i < streams; ++i)
        if (headed(ovra2, streams, i))
            files[size_t(i)].erase(0, 16);
    const uint8_t fill = c.wide && c.option != 4 ? 0xFF : 0x00;
    const Es2DecodeShape shape{width, int32_t(drawn.size()), c.wide ? 4 : 1, c.option, c.wide ? 1 : 8, fill};
    std::vector<std::vector<uint32_t>> decoded;
    std::string error;
    const bool read = ovra2 ? Es2DecodeOvra2Page(files, shape, decoded, error)
                            : Es2DecodeDuzi2Page(files, shape, decoded, error);
    ASSERT_TRUE(read) << error;
    for (size_t y = 0; y < drawn.size(); ++y) {
        std::vector<uint32_t> expected = drawn[y];
        if (ovra2)
            expected[0] = c.wide ? 0xFFFFFFFF : 0xFF;
        ASSERT_EQ(decoded[y], expected) << "row " << y;
    }
}

TEST(Es2PageFormatterTest, SeededRandomRowsComeBackThroughEveryLayoutOfBothFamilies)
{
    std::vector<RoundTrip> cases;
    for (int32_t formatter : {0x6100, 0x6101})
        for (int32_t option : {1, 4, 5})
            for (bool wide : {false, true})
                cases.push_back({formatter, option, wide});
    for (const RoundTrip& c : cases) {
        for (int32_t width : {1, 2, 9, 61, 4961}) {
            SCOPED_TRACE(testing::Message() << std::hex << c.formatter << std::dec << " option " << c.option
                                            << (c.wide ? " CMYK" : " gray") << " width " << width);
            Es2RigSetup setup;
            setup.formatterId = c.formatter;
            setup.option = c.option;
            setup.maxWidth = 4961;
            Es2PageRig rig(setup);
            ASSERT_NE(rig.formatter, nullptr);
            std::mt19937 rng(uint32_t(width * 31 + c.option * 7 + c.wide + c.formatter));
            const int32_t height = width > 100 ? 5 : 12;
            std::vector<Es2TestRow> rows;
            std::vector<std::vector<uint32_t>> drawn;
            for (int32_t y = 0; y < height; ++y) {
                rows.push_back(randomRow(rng, width, c.wide, y > 0 ? &drawn.back() : nullptr));
                drawn.push_back(Es2RowPixels(rows.back(), width));
            }
            ASSERT_EQ(rig.page(c.wide ? 0 : 1, width, rows), 0);
            expectPageComesBack(rig, c, width, drawn);
        }
    }
}

// A first run over x = 0 alone leaves nothing behind the FF column; a run of its colour and
// class after it is not a copy of the pixel to its left.
TEST(Es2PageFormatterTest, AFirstRunOfOnePixelIsNotTakenForTheLeftNeighbourOfTheNext)
{
    for (bool wide : {false, true}) {
        Es2RigSetup setup;
        setup.formatterId = 0x6100;
        Es2PageRig rig(setup);
        const uint32_t colour = wide ? 0x50505050 : 0x50;
        const Es2TestRow row = {colourRun(0, 0, colour), colourRun(1, 5, colour)};
        ASSERT_EQ(rig.page(wide ? 0 : 1, 6, {row, row}), 0);
        expectPageComesBack(rig, {0x6100, 1, wide}, 6, {Es2RowPixels(row, 6), Es2RowPixels(row, 6)});
    }
}

}

namespace {

// A page whose last write is refused, and a page dropped before its end, give back every node:
// the pool has as many free nodes afterwards as before, and good pages still follow.
TEST(Es2PageFormatterTest, FailedAndAbandonedPagesGiveTheirRowsBackToThePool)
{
    for (int32_t formatter : {0x6100, 0x6101}) {
        SCOPED_TRACE(formatter);
        Es2RigSetup setup;
        setup.formatterId = formatter;
        Es2PageRig rig(setup);
        ASSERT_NE(rig.formatter, nullptr);
        const Es2TestRow row = {colourRun(0, 3, 0x80), imageRun(4, {1, 2, 3, 4})};
        const std::vector<Es2TestRow> rows(6, row);
        const int32_t freeNodes = rig.pool->freeNodeCount;
        const int32_t before = rig.streams.writeCalls;
        ASSERT_EQ(rig.page(1, 8, rows), 0);
        const int32_t writesPerPage = rig.streams.writeCalls - before;

        for (int32_t page = 0; page < 6; ++page) {
            rig.streams.refuseWriteNumber = rig.streams.writeCalls + writesPerPage;
            EXPECT_LT(rig.page(1, 8, rows), 0);
            EXPECT_EQ(rig.pool->freeNodeCount, freeNodes);
        }
        rig.streams.refuseWriteNumber = 0;

        EsFormatter* f = rig.formatter;
        uint8_t block[52] = {52};
        const EsPixelFormat gray = {1, 1, 0, 0};
        for (int32_t page = 0; page < 6; ++page) {
            ASSERT_EQ(f->StartPlane(f, 1, reinterpret_cast<const EsPageAttributes*>(block)), 0);
            ASSERT_EQ(f->StartPage(f, nullptr, 0, 8, 6, &gray, nullptr, nullptr, nullptr), 0);
            EsLineNode* node = f->GetLineNode(f);
            ASSERT_NE(node, nullptr);
            rig.fill(node, row, 1);
            ASSERT_EQ(f->WriteLine(f, node), 0);
            ASSERT_EQ(f->EndPlane(f, 0), 0); // the renderer dropped the page
        }
        const int32_t pagesBefore = rig.sink.pages;
        ASSERT_EQ(rig.page(1, 8, rows), 0);
        EXPECT_EQ(rig.sink.pages, pagesBefore + 1);
        EXPECT_EQ(rig.pool->freeNodeCount, freeNodes);
    }
}

}
