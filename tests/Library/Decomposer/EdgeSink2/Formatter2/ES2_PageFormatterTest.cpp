/*
 * Sends pages made of colour and image runs through formatters 0x6100 and 0x6101 and checks what
 * comes out: exact bytes, decoded pixels, headers, stream names, log lines and free pool nodes. A
 * row is a list of runs; Es2RowPixels flattens it to the expected pixels, while Es2PageRig::page
 * codes it into the rig's streams. The decoders want bare code, so the 16 header bytes are cut
 * first from streams that have them. Pages of one rig share its pool, streams and page count, so
 * some tests depend on page order. The log is shared as well, and is cleared before the call whose
 * messages are compared.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "EdgeSink2/Formatter2/ES_EdgeSink2LRLE.h"
#include "EdgeSink2/Formatter2/ES_EdgeSink2OVRA.h"
#include "Es2PageRig.h"
#include "Library/Decomposer/EdgeSink2/Codec2/Es2CoderRig.h"

namespace {

Es2TestRun colourRun(int32_t x0, int32_t x1, uint32_t colour, uint32_t cls = 0)
{
    // Both ends belong to the run: colourRun(0, 2, c) covers three pixels.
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
    // The size must be read before the vector is moved from below. Four pixels at x0 = 4 give x1 =
    // 7.
    r.x1 = x0 + int32_t(pixels.size()) - 1;
    r.pixels = std::move(pixels);
    r.cls = cls;
    // This is only a mark. The caller must still pass pixels equal to those of the row above,
    // because the expected row is built from the pixels and not from the mark.
    r.sameAsAbove = sameAsAbove;
    return r;
}

// Both 3 x 2 gray rows one class-0 colour run of 0x80, plane flag 1 (distance 8).
// OVRA2: literal 80 after the margin's 0 (10, diff -128: 1111 1 110000), the pixel to the left
// over 2 (place 0 after a literal, code 0: 0 010), then the row above over 3 pixels (place 1,
// coded 0 after a part run: 0 011), page end (11111 111), 1-bit padding: BF 81 1F FF.
// DUZI2: pattern 197 (literal-first, 2 left copies) of total 3 with value 80 = C5 02 80, then
// the row above for 3 = 38 02.
TEST(Es2PageFormatterTest, AGrayPageOfTwoColourRowsGivesTheHandWorkedBytes)
{
    struct Case {
        int32_t formatter;
        const char* bytes;
    };
    // The first 16 bytes of each string are the header, the rest is code. The OVRA2 codes worked
    // out above take 13 + 4 + 4 + 8 = 29 bits, so three padding bits complete the fourth byte.
    const Case cases[] = {
        {0x6100, "C2 C0 CF BA 00 00 00 03 00 00 00 02 00 00 00 08 BF 81 1F FF"},
        {0x6101, "00 00 00 03 00 00 00 02 00 00 00 01 00 00 00 00 C5 02 80 38 02"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formatter);
        Es2RigSetup setup;
        setup.formatterId = c.formatter;
        Es2PageRig rig(setup);
        ASSERT_NE(rig.formatter, nullptr);
        // The same row is sent twice, so that the second can be coded as a copy of the one above.
        const Es2TestRow row = {colourRun(0, 2, 0x80)};
        ASSERT_EQ(rig.page(1, 3, {row, row}), 0);
        EXPECT_EQ(Es2Hex(rig.sink.out), c.bytes);
        EXPECT_EQ(rig.sink.pages, 1);
    }
}

}

namespace {

// Both palettes need five entries, since the draw is modulo 5. Each holds two values that differ
// by one (0x33 and 0x34, 0x11223344 and 0x11223345), so near matches turn up as well as equal
// pixels.
constexpr uint32_t grayPalette[] = {0x00, 0x80, 0xFF, 0x33, 0x34};
constexpr uint32_t widePalette[] = {0xFFFFFFFF, 0x00000000, 0x11223344, 0x11223345, 0x80808080};

// Colour runs of every class, image runs of classes 2 and 1 drawn from a small palette or
// repeating a neighbour, and, below the first row, image runs marked as repeating the row above.
Es2TestRow randomRow(std::mt19937& rng, int32_t width, bool wide, const std::vector<uint32_t>* above)
{
    const uint32_t* palette = wide ? widePalette : grayPalette;
    auto pick = [&] { return palette[rng() % 5]; };
    Es2TestRow row;
    // Runs follow each other without gap or overlap, and each is at least one pixel long, so the
    // loop ends exactly at the width.
    for (int32_t x = 0; x < width;) {
        const int32_t room = width - x;
        // One run in four is a single pixel. The others are 1 to min(room, 40) pixels long, so
        // with 3 pixels of room the length is 1, 2 or 3 and never passes the edge.
        const int32_t length = rng() % 4 == 0 ? 1 : 1 + int32_t(rng() % uint32_t(std::min(room, 40)));
        const int32_t kind = int32_t(rng() % 4);
        // Kinds 0 and 1 give colour runs, 2 and 3 image runs. On the first row kind 3 has nothing
        // to repeat and falls through to the drawn image run.
        if (kind == 3 && above != nullptr) {
            // The pixels are copied from the row above at the same x, which makes the true mark
            // hold.
            row.push_back(imageRun(x, std::vector<uint32_t>(above->begin() + x, above->begin() + x + length),
                                   rng() % 2 ? 2 : 1, true));
        } else if (kind >= 2) {
            std::vector<uint32_t> pixels;
            for (int32_t i = 0; i < length; ++i) {
                // A pixel repeats the one above, repeats the one to its left or comes from the
                // palette. Where that neighbour does not exist, on the first row or at the run's
                // first pixel, the palette is used instead.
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
            // The colour first: a call's arguments are evaluated in no set order.
            const uint32_t colour = pick();
            // Only the class is drawn inside this call, so the order of the random draws is fixed
            // and a seed gives the same row with every compiler.
            row.push_back(colourRun(x, x + length - 1, colour, rng() % 4));
        }
        x += length;
    }
    return row;
}

// Which streams carry the formatter's header.
bool headed(bool ovra2, int32_t streams, int32_t index)
{
    // A single stream and each of four plane streams start with a header.
    if (streams == 1 || streams == 4)
        return true;
    // Of the symbol layouts only the five-stream DUZI2 page has a header, on stream 0. The two
    // streams of a gray symbol page have none.
    return !ovra2 && streams == 5 && index == 0;
}

// One combination to try. With wide set the page is CMYK, four bytes a pixel, sent with plane flag
// 0; otherwise it is gray, one byte a pixel, sent with plane flag 1.
struct RoundTrip {
    int32_t formatter;
    int32_t option;
    bool wide;
};

// Decodes the rig's last page and compares it with the drawn rows.
void expectPageComesBack(Es2PageRig& rig, const RoundTrip& c, int32_t width,
                         const std::vector<std::vector<uint32_t>>& drawn)
{
    const bool ovra2 = c.formatter == 0x6100;
    // The count is known only after the page has been coded: option 4, for example, gives four
    // streams for CMYK but one for gray.
    const int32_t streams = rig.streams.writers()->activeCount;
    // These are copies, so cutting the headers leaves the rig's own streams as they were.
    std::vector<std::string> files = rig.streamFiles(streams);
    for (int32_t i = 0; i < streams; ++i)
        if (headed(ovra2, streams, i))
            files[size_t(i)].erase(0, 16);
    const uint8_t fill = c.wide && c.option != 4 ? 0xFF : 0x00;
    // The decoder must be told the distance the page was coded with: 8 for gray pages and 1 for
    // CMYK pages, as in the rig's plane parameters.
    const Es2DecodeShape shape{width, int32_t(drawn.size()), c.wide ? 4 : 1, c.option, c.wide ? 1 : 8, fill};
    std::vector<std::vector<uint32_t>> decoded;
    std::string error;
    const bool read = ovra2 ? Es2DecodeOvra2Page(files, shape, decoded, error)
                            : Es2DecodeDuzi2Page(files, shape, decoded, error);
    // A fatal failure leaves only this helper, so the calling test goes on with its next width or
    // case.
    ASSERT_TRUE(read) << error;
    for (size_t y = 0; y < drawn.size(); ++y)
        ASSERT_EQ(decoded[y], drawn[y]) << "row " << y;
}

TEST(Es2PageFormatterTest, SeededRandomRowsComeBackThroughEveryLayoutOfBothFamilies)
{
    // Two formatters, three options and two pixel sizes make 12 cases; with five widths each that
    // is 60 pages.
    std::vector<RoundTrip> cases;
    for (int32_t formatter : {0x6100, 0x6101})
        for (int32_t option : {1, 4, 5})
            for (bool wide : {false, true})
                cases.push_back({formatter, option, wide});
    for (const RoundTrip& c : cases) {
        // Width 1 has no left neighbour at all, and 4961 needs many runs in a row, since a run is
        // at most 40 pixels long.
        for (int32_t width : {1, 2, 9, 61, 4961}) {
            SCOPED_TRACE(testing::Message() << std::hex << c.formatter << std::dec << " option " << c.option
                                            << (c.wide ? " CMYK" : " gray") << " width " << width);
            Es2RigSetup setup;
            setup.formatterId = c.formatter;
            setup.option = c.option;
            // The pool is sized for the widest page, whatever the width of this round.
            setup.maxWidth = 4961;
            Es2PageRig rig(setup);
            ASSERT_NE(rig.formatter, nullptr);
            // The seed is worked out from the case alone, so a failing page can be repeated
            // without running the ones before it.
            std::mt19937 rng(uint32_t(width * 31 + c.option * 7 + c.wide + c.formatter));
            const int32_t height = width > 100 ? 5 : 12;
            std::vector<Es2TestRow> rows;
            std::vector<std::vector<uint32_t>> drawn;
            for (int32_t y = 0; y < height; ++y) {
                // The pointer to the last drawn row is used only during this call. The push_back
                // that follows may move the rows in memory, so it must not be kept.
                rows.push_back(randomRow(rng, width, c.wide, y > 0 ? &drawn.back() : nullptr));
                drawn.push_back(Es2RowPixels(rows.back(), width));
            }
            // The plane flag chooses the format: 1 takes the rig's first, gray, and 0 its second,
            // CMYK.
            ASSERT_EQ(rig.page(c.wide ? 0 : 1, width, rows), 0);
            expectPageComesBack(rig, c, width, drawn);
        }
    }
}

// RGB pages go in one stream only, each pixel's three colour bytes coded (1..3 with the alpha
// byte first, 0..2 with it last): the colour bytes come back, the alpha byte of a literal is its
// left neighbour's. The split layouts refuse them.
TEST(Es2PageFormatterTest, SeededRandomRgbRowsComeBackThroughThePixelLayoutOfBothFamilies)
{
    for (int32_t formatter : {0x6100, 0x6101}) {
        for (int32_t alphaPosition : {1, 2}) {
            for (int32_t width : {1, 2, 9, 61, 4961}) {
                SCOPED_TRACE(testing::Message() << std::hex << formatter << std::dec << " alpha at " << alphaPosition
                                                << " width " << width);
                Es2RigSetup setup;
                setup.formatterId = formatter;
                setup.option = 1;
                // The third field places the alpha byte: 1 puts it in byte 0, 2 in byte 3. A pixel
                // takes four bytes in either case.
                setup.second = {2, 4, alphaPosition, 0};
                setup.maxWidth = 4961;
                Es2PageRig rig(setup);
                ASSERT_NE(rig.formatter, nullptr);
                std::mt19937 rng(uint32_t(width * 17 + alphaPosition + formatter));
                const int32_t height = width > 100 ? 5 : 12;
                std::vector<Es2TestRow> rows;
                std::vector<std::vector<uint32_t>> drawn;
                for (int32_t y = 0; y < height; ++y) {
                    rows.push_back(randomRow(rng, width, true, y > 0 ? &drawn.back() : nullptr));
                    drawn.push_back(Es2RowPixels(rows.back(), width));
                }
                ASSERT_EQ(rig.page(0, width, rows), 0);
                const bool ovra2 = formatter == 0x6100;
                std::vector<std::string> files = rig.streamFiles(1);
                // This layout has one stream and it carries a header in both families, so no check
                // is needed before the cut.
                files[0].erase(0, 16);
                // With the alpha byte first the colour bytes start at byte 1, otherwise at byte 0.
                // The decoder and the mask below both depend on this value.
                const int32_t first = alphaPosition == 1 ? 1 : 0;
                const Es2DecodeShape shape{width, height, 3, 1, 1, 0xFF, first};
                std::vector<std::vector<uint32_t>> decoded;
                std::string error;
                ASSERT_TRUE(ovra2 ? Es2DecodeOvra2Page(files, shape, decoded, error)
                                  : Es2DecodeDuzi2Page(files, shape, decoded, error))
                    << error;
                // The mask leaves the alpha byte out of the comparison: 0xFFFFFF00 when the
                // colours start at byte 1, 0x00FFFFFF when they start at byte 0.
                const uint32_t colour = 0xFFFFFFu << (8 * first);
                for (size_t y = 0; y < drawn.size(); ++y)
                    for (size_t x = 0; x < drawn[y].size(); ++x)
                        ASSERT_EQ(decoded[y][x] & colour, drawn[y][x] & colour) << "row " << y << ", x " << x;
                // The same rows are sent to a new rig in which only the option differs. The
                // formatter is still created; it is the page that fails, and the sink must not
                // count it.
                for (int32_t option : {4, 5}) {
                    SCOPED_TRACE(option);
                    Es2RigSetup split = setup;
                    split.option = option;
                    Es2PageRig refused(split);
                    ASSERT_NE(refused.formatter, nullptr);
                    EXPECT_NE(refused.page(0, width, rows), 0);
                    EXPECT_EQ(refused.sink.pages, 0);
                }
            }
        }
    }
}

// A first run over x = 0 alone becomes column 0's own run; a run of its colour and class after
// it is not a copy of the pixel to its left.
TEST(Es2PageFormatterTest, AFirstRunOfOnePixelIsNotTakenForTheLeftNeighbourOfTheNext)
{
    for (bool wide : {false, true}) {
        Es2RigSetup setup;
        setup.formatterId = 0x6100;
        Es2PageRig rig(setup);
        // The single byte or all four bytes have the same value, so the two runs below differ only
        // in position.
        const uint32_t colour = wide ? 0x50505050 : 0x50;
        const Es2TestRow row = {colourRun(0, 0, colour), colourRun(1, 5, colour)};
        ASSERT_EQ(rig.page(wide ? 0 : 1, 6, {row, row}), 0);
        // The rig keeps its default option 0 while the decoder is told 1, because both mean one
        // stream of whole pixels here.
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
        // Taken before the first page, when no row is held, so this is the number that each later
        // check must find again.
        const int32_t freeNodes = rig.pool->freeNodeCount;
        const int32_t before = rig.streams.writeCalls;
        ASSERT_EQ(rig.page(1, 8, rows), 0);
        // A good page shows how many writes such a page takes. The failing pages below send the
        // same rows and so reach the same count.
        const int32_t writesPerPage = rig.streams.writeCalls - before;

        for (int32_t page = 0; page < 6; ++page) {
            // The number counts from the rig's first write, so it is worked out anew for each
            // page. If a page takes 5 writes and 10 are done, write 15 is refused, the last of the
            // next page.
            rig.streams.refuseWriteNumber = rig.streams.writeCalls + writesPerPage;
            EXPECT_LT(rig.page(1, 8, rows), 0);
            EXPECT_EQ(rig.pool->freeNodeCount, freeNodes);
        }
        // Zero switches the refusal off again; the good page at the end needs every write.
        rig.streams.refuseWriteNumber = 0;

        EsFormatter* f = rig.formatter;
        uint8_t block[52] = {52};
        const EsPixelFormat gray = {1, 1, 0, 0};
        for (int32_t page = 0; page < 6; ++page) {
            // The calls are made by hand because the rig's page function goes on to EndPage, and
            // here the page must stop after one of its six rows.
            ASSERT_EQ(f->StartPlane(f, 1, reinterpret_cast<const EsPageAttributes*>(block)), 0);
            ASSERT_EQ(f->StartPage(f, nullptr, 0, 8, 6, &gray, nullptr, nullptr, nullptr), 0);
            EsLineNode* node = f->GetLineNode(f);
            ASSERT_NE(node, nullptr);
            rig.fill(node, row, 1);
            ASSERT_EQ(f->WriteLine(f, node), 0);
            // Ending the plane without EndPage has to release the row already written. If it did
            // not, six rounds would leave the pool short at the last check.
            ASSERT_EQ(f->EndPlane(f, 0), 0); // the renderer dropped the page
        }
        // Counting from here keeps the check independent of what the failed and dropped pages did
        // to the number.
        const int32_t pagesBefore = rig.sink.pages;
        ASSERT_EQ(rig.page(1, 8, rows), 0);
        EXPECT_EQ(rig.sink.pages, pagesBefore + 1);
        EXPECT_EQ(rig.pool->freeNodeCount, freeNodes);
    }
}

}

namespace {

// The tests append a number and a newline to these prefixes and compare the whole message.
const std::string ovra2Module = "EdgeSink : Fatal Error at Library\\Decomposer\\EdgeSink2\\Formatter2\\src\\ES_EdgeSink2OVRA, ";
const std::string duzi2Module = "EdgeSink : Fatal Error at Library\\Decomposer\\EdgeSink2\\Formatter2\\src\\ES_EdgeSink2LRLE, ";

std::vector<std::string> listOf(const char* const* list, int32_t n)
{
    std::vector<std::string> out;
    // A null list gives an empty vector, which is how a layout without suffixes matches the empty
    // list in the table.
    for (int32_t i = 0; list != nullptr && i < n; ++i)
        out.push_back(list[i]);
    return out;
}

// Headers worked from the tables: OVRA2 C2 C0 CF BA, width, height, 00 00, bits per pixel;
// DUZI2 width, height, components, 00 00 00 00. Page 300 x 2.
TEST(Es2PageFormatterTest, EachLayoutGetsItsHeadersAndStreamNames)
{
    const EsPixelFormat gray = {1, 1, 0, 0};
    const EsPixelFormat black = {0, 1, 0, 0};
    const EsPixelFormat cmyk = {4, 4, 0, 0};
    // It differs from cmyk only in the last field, and that alone turns the plane suffixes round
    // to _k, _y, _m, _c.
    const EsPixelFormat kymc = {4, 4, 0, 2};
    const EsPixelFormat rgb = {2, 4, 2, 0};
    // Width 300 is 0x12C, hence 00 00 01 2C, high byte first. Gray has 8 bits per pixel, written
    // 08.
    const std::string ovraGray = "C2 C0 CF BA 00 00 01 2C 00 00 00 02 00 00 00 08";
    const std::string duziGray = "00 00 01 2C 00 00 00 02 00 00 00 01 00 00 00 00";
    struct Case {
        const char* what;
        int32_t formatter;
        int32_t option;
        EsPixelFormat format;
        int32_t streams;
        std::vector<std::string> headers; // per stream; "" for none
        std::vector<std::string> suffixes;
        std::vector<std::string> extensions;
    };
    // Each plane stream has the header of a gray page. RGB counts 24 bits per pixel (18 in hex)
    // although its pixels take four bytes in the row, and the DUZI2 symbol header gives 8
    // components instead of 4.
    const Case cases[] = {
        {"OVRA2 gray, one stream", 0x6100, 0, gray, 1, {ovraGray}, {}, {"ovr"}},
        {"DUZI2 gray, one stream", 0x6101, 0, gray, 1, {duziGray}, {}, {"lrl"}},
        {"OVRA2 CMYK pixels", 0x6100, 1, cmyk, 1, {"C2 C0 CF BA 00 00 01 2C 00 00 00 02 00 00 00 20"}, {}, {"ovr"}},
        {"DUZI2 CMYK pixels", 0x6101, 1, cmyk, 1, {"00 00 01 2C 00 00 00 02 00 00 00 04 00 00 00 00"}, {}, {"lrl"}},
        {"OVRA2 RGB pixels", 0x6100, 1, rgb, 1, {"C2 C0 CF BA 00 00 01 2C 00 00 00 02 00 00 00 18"}, {}, {"ovr"}},
        {"OVRA2 CMYK planes", 0x6100, 4, cmyk, 4, {ovraGray, ovraGray, ovraGray, ovraGray},
         {"_c", "_m", "_y", "_k"}, {"ov2", "ov2", "ov2", "ov2"}},
        {"DUZI2 KYMC planes", 0x6101, 4, kymc, 4, {duziGray, duziGray, duziGray, duziGray},
         {"_k", "_y", "_m", "_c"}, {"lr2", "lr2", "lr2", "lr2"}},
        {"OVRA2 ink-count planes", 0x6100, 4, black, 1, {ovraGray}, {"_k"}, {"ov2"}},
        {"DUZI2 CMYK symbols", 0x6101, 5, cmyk, 5,
         {"00 00 01 2C 00 00 00 02 00 00 00 08 00 00 00 00", "", "", "", ""}, {}, {"i", "0", "1", "2", "3"}},
        {"OVRA2 CMYK symbols", 0x6100, 5, cmyk, 5, {"", "", "", "", ""}, {}, {"i", "0", "1", "2", "3"}},
        {"DUZI2 gray symbols", 0x6101, 5, gray, 2, {"", ""}, {}, {"i", "0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Es2RigSetup setup;
        setup.formatterId = c.formatter;
        setup.option = c.option;
        // The page is sent with plane flag 0, which takes the second format, so gray and black go
        // there too.
        setup.second = c.format;
        setup.maxWidth = 300;
        Es2PageRig rig(setup);
        ASSERT_NE(rig.formatter, nullptr);
        const Es2TestRow row = {colourRun(0, 299, 0x80808080)};
        ASSERT_EQ(rig.page(0, 300, {row, row}), 0);
        // This must stop the test on a mismatch, since the loop indexes the expected headers by
        // stream.
        ASSERT_EQ(rig.streams.writers()->activeCount, c.streams);
        for (int32_t i = 0; i < c.streams; ++i) {
            const std::string& file = rig.streams.file(i);
            // Only the four marker bytes of OVRA2 can be ruled out, and 11 characters are those
            // four in hex with their spaces. A DUZI2 header has no marker to look for.
            if (c.headers[size_t(i)].empty())
                EXPECT_NE(Es2Hex(file.substr(0, 16)).substr(0, 11), "C2 C0 CF BA") << i;
            else
                EXPECT_EQ(Es2Hex(file.substr(0, 16)), c.headers[size_t(i)]) << i;
        }
        EXPECT_EQ(listOf(rig.sink.names.names, c.streams), c.suffixes);
        EXPECT_EQ(listOf(rig.sink.names.extensions, c.streams), c.extensions);
    }
}

TEST(Es2PageFormatterTest, PagesEndWithOneSizeLinePerStreamCountedFromZero)
{
    Es2RigSetup setup;
    setup.formatterId = 0x6101;
    setup.option = 4;
    Es2PageRig rig(setup);
    ASSERT_NE(rig.formatter, nullptr);
    const Es2TestRow row = {colourRun(0, 7, 0x01020304)};
    // Drops messages from creating the rig, so that the log holds only those of the page.
    EsClearLog();
    ASSERT_EQ(rig.page(0, 8, {row}), 0);
    std::vector<std::string> expected;
    // Built after the page because the sizes are known only then. The four CMYK planes give four
    // lines, in stream order.
    for (int32_t i = 0; i < 4; ++i)
        expected.push_back("EdgeSink : Page(0), DUZI2(" + std::to_string(i) + "), " +
                           std::to_string(rig.streams.file(i).size()) + " byte\n");
    EXPECT_EQ(EsLogTexts(), expected);
    EsClearLog();
    ASSERT_EQ(rig.page(0, 8, {row}), 0);
    // The page number goes up within one rig. The 23 characters stop before the stream index and
    // size, which are not compared here.
    EXPECT_EQ(EsLogTexts().front().substr(0, 23), "EdgeSink : Page(1), DUZ");
}

TEST(Es2PageFormatterTest, PagesTheSetOrTheHeaderCannotServeFail)
{
    // No plane selected: line 380.
    Es2RigSetup setup;
    Es2PageRig rig(setup);
    ASSERT_NE(rig.formatter, nullptr);
    const EsPixelFormat gray = {1, 1, 0, 0};
    EsClearLog();
    // StartPage is called without StartPlane before it, and must fail with -1 and a single
    // message.
    EXPECT_EQ(rig.formatter->StartPage(rig.formatter, nullptr, 0, 8, 1, &gray, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(EsLogTexts(), std::vector<std::string>{ovra2Module + "380\n"});

    // Attribute bits 255 pass the check, but no page starts.
    for (int32_t formatter : {0x6100, 0x6101}) {
        Es2RigSetup odd;
        odd.formatterId = formatter;
        // The low byte is 255. It belongs to the first format, so the page below needs plane flag
        // 1 to meet it.
        odd.attributeCode1 = 0x7F0000FF;
        Es2PageRig rig255(odd);
        ASSERT_NE(rig255.formatter, nullptr);
        // The rig's own failure codes are -100 to -102, so -1 can only come from StartPage or
        // EndPage.
        EXPECT_EQ(rig255.page(1, 8, {{colourRun(0, 7, 1)}}), -1);
    }
}

TEST(Es2PageFormatterTest, TheFormatCheckReportsTheFirstBrokenRule)
{
    struct Case {
        const char* what;
        int32_t formatter;
        int32_t encoder;
        int32_t bitsA, attrA, spaceA, bitsB, attrB, spaceB;
        int32_t line; // 0: accepted
    };
    // The rows fix the order of the rules: encoder, bits of both sets, attributes of both sets,
    // then the second colour space before the first. In the accepted row the attributes count as 8
    // and 255, their low bytes.
    const Case cases[] = {
        {"OVRA2 formatter, DUZI2 encoder", 0x6100, 0x2002, 8, 0, 1, 8, 0, 4, 282},
        {"DUZI2 formatter, DUZI2 encoder", 0x6101, 0x2002, 8, 0, 1, 8, 0, 4, 0},
        {"DUZI2 formatter, OVRA2 encoder", 0x6101, 0x2001, 8, 0, 1, 8, 0, 4, 282},
        {"first set of one bit", 0x6100, 0x2001, 1, 0, 1, 8, 0, 4, 287},
        {"second set of one bit", 0x6100, 0x2001, 8, 0, 1, 1, 0, 4, 291},
        {"first attribute 3", 0x6100, 0x2001, 8, 3, 1, 8, 0, 4, 297},
        {"second attribute 2", 0x6100, 0x2001, 8, 0, 1, 8, 2, 4, 303},
        {"only the low byte counts", 0x6100, 0x2001, 8, 0x08000008, 1, 8, 0x7F0000FF, 4, 0},
        {"second space 5", 0x6100, 0x2001, 8, 0, 1, 8, 0, 5, 312},
        {"first space -1 (second checked first)", 0x6100, 0x2001, 8, 0, -1, 8, 0, 9, 312},
        {"first space -1", 0x6100, 0x2001, 8, 0, -1, 8, 0, 3, 320},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EsTestHost host;
        SifTestStreams streams;
        SifTestSink sink;
        // Fields that the table does not set stay zero.
        EdgeSinkSpec spec{};
        spec.formatterId = c.formatter;
        spec.encoderId = c.encoder;
        spec.planeA[0] = c.bitsA;
        spec.planeA[1] = c.attrA;
        spec.planeA[2] = c.spaceA;
        spec.planeB[0] = c.bitsB;
        spec.planeB[1] = c.attrB;
        spec.planeB[2] = c.spaceB;
        // Both families use the same numbers for the same rules and differ only in the module
        // text.
        const std::string& module = c.formatter == 0x6100 ? ovra2Module : duzi2Module;
        EsClearLog();
        const int32_t accepted = c.formatter == 0x6100 ? ES2_CheckOVRA2Spec(&spec, host.context())
                                                       : ES2_CheckDUZI2Spec(&spec, host.context());
        EXPECT_EQ(accepted, c.line == 0 ? 1 : 0);
        // The whole log must be this one message, so the check has to stop at the first broken
        // rule, even where a later one is broken too.
        if (c.line != 0)
            EXPECT_EQ(EsLogTexts(), std::vector<std::string>{module + std::to_string(c.line) + "\n"});
        else
            EXPECT_TRUE(EsLogTexts().empty());
    }
}

}
