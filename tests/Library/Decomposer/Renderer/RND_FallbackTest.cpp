// The fallback render: with output files in the page record the page goes into the intermediate
// pass in the list's own 32-bit layout, whatever the caller asked for.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <unistd.h>

#include "EdgeSink/Codec/ES_OVRADecoder.h"
#include "EdgeSink/ES_ComponentSpec.h"
#include "EdgeSink/ES_Registry.h"
#include "EdgeSink/ES_Stream.h"
#include "Library/Decomposer/EdgeSink/EsTestHost.h"
#include "RndTestRig.h"

namespace {

constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 6;

// The colour is given as Rgb arguments and the expected row as the four bytes in stored order, so
// 0x11, 0x22, 0x33 is looked for as 33221100. A row is listed as runs of first-last column, a
// number and those bytes, and its runs cover columns 0 to 63 without a gap.
struct FallbackCase {
    const char* name;
    int32_t colourKind;
    int32_t nonCopy;
    uint32_t colour;
    const char* row;  // row 2 as the intermediate formatter got it
    // Expected in the Renderer's log line: 0 for the pages with nonCopy 0, 2 for the one with
    // nonCopy 1.
    int32_t type;
};

const FallbackCase kCases[] = {
    // Red, green, blue stored red first; the spooled page keeps the Renderer's blue-first bytes.
    {"RGB page", 0, 0, DlBuilder::Rgb(0x11, 0x22, 0x33), "0-9:3:ffffff00 10-19:0:33221100 20-63:3:ffffff00", 0},
    {"RGB page with raster operations", 0, 1, DlBuilder::Rgb(0x11, 0x22, 0x33),
     "0-9:3:ffffff00 10-19:0:33221100 20-63:3:ffffff00", 2},
    // Cyan, magenta, yellow, black from the top byte down; spooled black first.
    {"four-ink page", 2, 0, DlBuilder::Rgb(0x0A, 0x14, 0x1E, 0x28),
     "0-9:3:00000000 10-19:0:281e140a 20-63:3:00000000", 0},
};

}  // namespace

TEST(RndFallbackTest, APageWithOutputFilesGoesToTheIntermediatePassInTheListsLayout)
{
    for (const FallbackCase& c : kCases) {
        SCOPED_TRACE(c.name);
        RndRig rig(kWidth, kHeight);
        DlBuilder list(kWidth, kHeight, c.colourKind);
        list.page().nonCopy = c.nonCopy;
        list.page().partialRender = 1;
        FILE* a = std::tmpfile();
        FILE* b = std::tmpfile();
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        list.page().outputA = a;
        list.page().outputB = b;
        // Number 1, one row from row 2, columns 10 to 19 inclusive. That makes row 2 the one
        // painted row and splits it into the three runs of the table.
        list.rectangle(1, 2, 1, 10, 19, c.colour);
        // The fallback passes no format and no output location.
        ASSERT_EQ(RND_RenderPage(rig.renderer, rig.distributor, &list.page(), nullptr, nullptr, nullptr), 0);
        // The direct formatter must stay untouched, while the intermediate one sees exactly one
        // page holding one plane.
        EXPECT_EQ(rig.output.startPages, 0);
        EXPECT_EQ(rig.intermediate.startPages, 1);
        EXPECT_EQ(rig.intermediate.endPages, 1);
        EXPECT_EQ(rig.intermediate.startPlanes, 1);
        EXPECT_EQ(rig.intermediate.endPlanes, 1);
        // No format was passed in, and the four-ink page must report the same four values as the
        // RGB pages.
        const EsPixelFormat& f = rig.intermediate.format;
        EXPECT_EQ(f.colourSpace, 2);
        EXPECT_EQ(f.components, 4);
        EXPECT_EQ(f.alphaPosition, 2);
        EXPECT_EQ(f.componentOrder, 1);
        // The two files arrive as descriptors, in the order outputA, outputB. The input stays -1
        // because this page names no background to re-read.
        EXPECT_EQ(rig.intermediate.output.first, fileno(a));
        EXPECT_EQ(rig.intermediate.output.second, fileno(b));
        EXPECT_EQ(rig.intermediate.input.first, -1);
        EXPECT_EQ(rig.intermediate.extents.fallbackTaken, 1);
        // An assertion rather than an expectation, so that a short page stops the test before row
        // 2 is looked up.
        ASSERT_EQ(rig.intermediate.rows.size(), size_t(kHeight));
        EXPECT_EQ(rig.intermediate.text(2), c.row);
        EXPECT_TRUE(RndLogged("RND : type " + std::to_string(c.type) + ", w 64, h 6, colorspace 2, bytes 4, order 1 \n"));
        std::fclose(a);
        std::fclose(b);
    }
}

namespace {

// The intermediate chain as the edge-sink manager builds it for its second record: the
// first-generation OVRA formatter and encoder spooling a page, the reader stream and the OVRA
// decoder that re-read it; rows of the direct pass go to a capturing formatter.
class SpoolRig {
public:
    // Creation order matters: the pool comes first because formatter and decoder each take a
    // reference to it, the reader precedes the decoder that is given it, and the distributor comes
    // last because it is handed all of them. A constructor cannot use ASSERT, so a failure is left
    // for ready() to report.
    SpoolRig(int32_t width, int32_t height) : rig(width, height)
    {
        spec2.formatterId = 0;
        spec2.encoderId = 1;
        // The last four values are the layout 2, 4, 2, 1 that the fallback test expects. The 255
        // is the attribute code found again at the end of the spooled page header.
        const int32_t plane[6] = {8, 255, 2, 4, 2, 1};
        std::memcpy(spec2.planeA, plane, sizeof plane);
        std::memcpy(spec2.planeB, plane, sizeof plane);
        spec1.formatterId = 0x6201;
        HB_HostContext* context = rig.host.context();
        // The direct pass's two lines, the OVRA encoder's needs and two for the re-read.
        EsComponentSpec spec = ES_NEUTRAL_SPEC;
        // Set before the encoder adds its needs, and both must be done before the pool is created
        // from this spec.
        spec.lines = 4;
        ES_AddOVRAEncoderSpec(&spec);
        pool = ES_CreateLinePool(context, width, height, 4, &spec);
        rig.output.pool = pool;
        intermediate = ES_CreateFormatter(&spec2, ES_AddLinePoolRef(pool), 0, Refuse, 600, 600, context);
        reader = ES_CreateStream(ES_STREAM_READER, ES_GetEncoderPlaneCount(1) * width * 4, 4, Refuse, context);
        const EsPlaneParams set = ES_SpecPlaneSet(&spec2, 0);
        decoder = ES_CreateOVRADecoder(set.planeBits, set.attributeCode, &set.format, set.planeBits,
                                       set.attributeCode, &set.format, ES_AddLinePoolRef(pool), reader, nullptr,
                                       context);
        if (decoder != nullptr)
            ES_SetOVRADecoderOps(decoder, &spec2);
        distributor = ES_CreateDistributor(&spec1, &rig.output.ops, &spec2, intermediate, reader, decoder, pool,
                                           context);
        if (distributor != nullptr)
            ES_DistributorStartJob(distributor, nullptr, 0, 0);
    }
    // The distributor goes first, as it was given the other objects, and the pool reference held
    // here goes last, after its users. The host context outlives all of this because the member
    // rig is destroyed only after this body has run.
    ~SpoolRig()
    {
        ES_DestroyDistributor(distributor);
        if (decoder != nullptr)
            decoder->Destroy(decoder);
        if (reader != nullptr)
            reader->Destroy(reader);
        if (intermediate != nullptr)
            intermediate->Destroy(intermediate);
        ES_ReleaseLinePool(pool);
    }
    bool ready() const { return distributor != nullptr && rig.renderer != nullptr; }
    // A page with outputA set is rendered without a parameter, which selects the fallback, so
    // format has no effect on it. Other pages are rendered in the given format.
    int32_t render(PmPageRecord& page, const EsPixelFormat& format)
    {
        HB_RenderParameter parameter{{format.colourSpace, format.components, format.alphaPosition,
                                      format.componentOrder}};
        return RND_RenderPage(rig.renderer, distributor, &page, page.outputA != nullptr ? nullptr : &parameter,
                              rig.converter, nullptr);
    }

    static int32_t Refuse(uint64_t, const void*, int32_t, int32_t*) { return 0; }

    RndRig rig;
    EdgeSinkSpec spec1{};
    EdgeSinkSpec spec2{};
    EsLinePool* pool = nullptr;
    EsFormatter* intermediate = nullptr;
    EsStream* reader = nullptr;
    EsEncoder* decoder = nullptr;
    EsDistributor* distributor = nullptr;
};

// One pixel of a rendered page: its four colour bytes and its class.
std::vector<uint64_t> Expand(const RndCapture& capture)
{
    // Pages are compared pixel by pixel, so two renders that cut the same row into different runs
    // still count as equal.
    std::vector<uint64_t> pixels;
    for (const RndRow& row : capture.rows)
        for (const EsRun& run : row.runs) {
            uint32_t colour = 0;
            std::memcpy(&colour, (run.attr & ES_RUN_IMAGE) != 0 ? run.image : run.colour, 4);
            for (int32_t x = run.x0; x <= run.x1; ++x) {
                // Image bytes start at the run's own first column: in a run from 10 to 12, pixel
                // 12 is read at offset 8. A plain run keeps the one colour loaded above.
                if ((run.attr & ES_RUN_IMAGE) != 0)
                    std::memcpy(&colour, run.image + 4 * (x - run.x0), 4);
                // Colour fills the low 32 bits and the class sits above them, so colour 0x00112233
                // with class 2 gives 0x200112233. Attribute bits outside the class mask are not
                // compared.
                pixels.push_back(uint64_t(colour) | uint64_t(run.attr & ES_RUN_CLASS_MASK) << 32);
            }
        }
    return pixels;
}

// Kind 0 is drawn as a rectangle and anything else as a trapezoid; x0 and x1 are whole pixel
// columns.
struct Shape {
    int32_t kind;
    int32_t row, rows, x0, x1;
    uint32_t colour;
    uint32_t cls;
};

void Add(DlBuilder& list, uint32_t number, const Shape& s)
{
    // The trapezoid takes its columns in 16.16 fixed point, where 1 << 15 is half a pixel and -(1
    // << 14) minus a quarter. Its class is merged into the record's word afterwards, whereas the
    // rectangle takes it as an argument.
    if (s.kind == 0)
        list.rectangle(number, s.row, s.rows, s.x0, s.x1, s.colour, s.cls);
    else
        list.trapezoid(PM_KIND_TRAPEZOID, number, s.row, s.rows, s.x0 << 16, s.x1 << 16, 1 << 15, -(1 << 14),
                       s.colour)->word |= s.cls;
}

}  // namespace

TEST(RndFallbackTest, ARenderOverASpooledPageEqualsOneRenderOfTheWholePage)
{
    constexpr int32_t kPageWidth = 320;
    constexpr int32_t kPageHeight = 120;
    // The fixed seed gives the same shapes on every run with the same standard library, so a
    // failure can be repeated.
    std::mt19937 random(5);
    auto whole = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(random); };
    std::vector<Shape> shapes;
    for (int i = 0; i < 60; ++i) {
        // Braced initialisers are evaluated left to right, which keeps the order of the draws
        // fixed. The first row is at most 100 and the height at most 19, so the lowest row touched
        // is 118 of 0 to 119.
        Shape s{whole(0, 1), whole(0, kPageHeight - 20), whole(1, 19), 0, 0, 0, uint32_t(whole(0, 2))};
        s.x0 = whole(10, kPageWidth - 60);
        s.x1 = s.x0 + whole(0, 40);
        const uint8_t grey = uint8_t(whole(0, 3) * 60);
        s.colour = DlBuilder::Rgb(grey, uint8_t(255 - grey), uint8_t(whole(0, 255)));
        shapes.push_back(s);
    }
    const size_t split = shapes.size() / 2;
    // The layouts differ only in component order. The spooled page is in order 1 both times, so
    // the second pass needs its pixels in an order other than the file's.
    for (const EsPixelFormat format : {EsPixelFormat{2, 4, 2, 1}, EsPixelFormat{2, 4, 2, 0}}) {
        SCOPED_TRACE(format.componentOrder);
        SpoolRig single(kPageWidth, kPageHeight);
        ASSERT_TRUE(single.ready());
        DlBuilder whole(kPageWidth, kPageHeight);
        for (size_t i = 0; i < shapes.size(); ++i)
            Add(whole, uint32_t(i + 1), shapes[i]);
        ASSERT_EQ(single.render(whole.page(), format), 0);
        const std::vector<uint64_t> expected = Expand(single.rig.output);

        // One rig renders both halves, so the second page goes through the same distributor,
        // reader and decoder that handled the spooled one.
        SpoolRig parts(kPageWidth, kPageHeight);
        ASSERT_TRUE(parts.ready());
        DlBuilder first(kPageWidth, kPageHeight);
        for (size_t i = 0; i < split; ++i)
            Add(first, uint32_t(i + 1), shapes[i]);
        FILE* a = std::tmpfile();
        FILE* b = std::tmpfile();
        first.page().outputA = a;
        first.page().outputB = b;
        first.page().partialRender = 1;
        ASSERT_EQ(parts.render(first.page(), format), 0) << EsLastLogText();
        // One spooled page: its header opens with the magic and ends with the attribute code 255.
        uint8_t header[32] = {};
        // Rewinds first, since after the render the file position need not be at the header.
        std::fseek(a, 0, SEEK_SET);
        ASSERT_EQ(std::fread(header, 1, sizeof header, a), sizeof header);
        const uint8_t magic[4] = {0xC2, 0xC0, 0xCF, 0xBB};
        const uint8_t trailer[4] = {0x00, 0x00, 0x00, 0xFF};
        EXPECT_EQ(std::memcmp(header, magic, 4), 0);
        EXPECT_EQ(std::memcmp(header + 28, trailer, 4), 0);
        // The width is stored high byte first: 320 is 00 00 01 40.
        EXPECT_EQ((header[4] << 24) | (header[5] << 16) | (header[6] << 8) | header[7], kPageWidth);
        EXPECT_EQ(parts.rig.output.rows.size(), 0u);

        // Numbering starts again at 1 for the new list, so shape index 30 becomes number 1. The
        // spooled first half lies underneath as the background, which keeps the painting order of
        // the single render.
        DlBuilder second(kPageWidth, kPageHeight);
        for (size_t i = split; i < shapes.size(); ++i)
            Add(second, uint32_t(i + 1 - split), shapes[i]);
        second.page().backgroundA = a;
        second.page().backgroundB = b;
        second.page().partialRender = 1;
        second.page().backgroundNonCopy = 0;
        ASSERT_EQ(parts.render(second.page(), format), 0);
        EXPECT_EQ(parts.rig.output.input.first, fileno(a));
        ASSERT_EQ(parts.rig.output.rows.size(), size_t(kPageHeight));
        for (size_t y = 0; y < parts.rig.output.rows.size(); ++y)
            ASSERT_EQ(parts.rig.output.rows[y].check, 0) << "row " << y;
        const std::vector<uint64_t> got = Expand(parts.rig.output);
        // Equal sizes are required before the loop, which indexes both vectors with the same i.
        ASSERT_EQ(got.size(), expected.size());
        int mismatches = 0;
        // The count rises only for differing pixels, and just the first five are printed. Index
        // 645 is reported as pixel 5,2; std::hex follows the coordinates, so only the values are
        // in hexadecimal.
        for (size_t i = 0; i < got.size(); ++i)
            if (got[i] != expected[i] && ++mismatches <= 5)
                ADD_FAILURE() << "pixel " << i % kPageWidth << "," << i / kPageWidth << std::hex << ": got "
                              << got[i] << " expected " << expected[i];
        EXPECT_EQ(mismatches, 0);
        // The files have to stay open until here because the second render reads its background
        // from them.
        std::fclose(a);
        std::fclose(b);
    }
}
