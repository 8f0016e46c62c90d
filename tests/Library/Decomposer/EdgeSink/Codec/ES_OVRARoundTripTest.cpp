// Encoding a page and decoding it again gives back every coded byte of every pixel, and as
// much of each pixel's class as the depth code carries.
#include "EdgeSink/ES_SpoolStream.h"
#include "OvraPages.h"

using namespace ovratest;

namespace {

struct FormatCase {
    const char* name;
    EsPixelFormat format;
};

const FormatCase formats[] = {
    {"grey", grey()},
    {"rgb 3 bytes", rgb3()},
    {"rgb extra first", rgbExtraFirst(0)},
    {"bgr extra first", rgbExtraFirst(1)},
    {"rgb extra last", rgbExtraLast(0)},
    {"bgr extra last", rgbExtraLast(1)},
    {"cmyk", cmyk()},
};

struct Size {
    int32_t width;
    int32_t height;
};

// Width 1 puts every left and right neighbour outside the page, width 7 does the same to the
// reference 8 pixels back, and 4960 gives room for long runs.
const Size sizes[] = {{1, 40}, {7, 30}, {4960, 12}};

// What the decoder gives back of a pixel's class for a depth code.
void expectClass(const Pixel& original, const Pixel& decoded, int32_t depth)
{
    // Only the class bits are compared here; the image bit is checked separately where the depth
    // determines it.
    uint32_t was = original.flags & ES_RUN_CLASS_MASK;
    uint32_t is = decoded.flags & ES_RUN_CLASS_MASK;
    if (depth == 255) {
        EXPECT_EQ(is, was);
    } else if (depth == 8) {
        // The default tables keep class 2 (an image pixel) apart from the rest (class 0).
        EXPECT_EQ(is, was == 2 ? 2u : 0u);
        EXPECT_EQ((decoded.flags & ES_RUN_IMAGE) != 0, was == 2);
    } else {
        // Without a tag the class is lost: each pixel comes back as class 0 with the image bit
        // set, whatever it was before.
        EXPECT_EQ(is, 0u);
        EXPECT_NE(decoded.flags & ES_RUN_IMAGE, 0u);
    }
}

void roundTrip(Host& host, const FormatCase& fc, int32_t depth, int32_t order, Content content, Size size,
               Shape shape)
{
    SCOPED_TRACE(::testing::Message() << fc.name << " depth " << depth << " order " << order << " "
                                      << contentName(content) << " width " << size.width);
    // Spare flag bits are put into the page just for depth 255, the one depth whose tag carries
    // flags. The seed leaves out format and content, so a failing case can be compared with the
    // same page in another format.
    PageMaker maker(uint32_t(size.width * 31 + depth + order), depth == 255);
    Page page = maker.make(size.width, size.height, content);
    std::vector<uint8_t> code = encodePage(host, page, fc.format, typeWord(depth, order), shape);
    ASSERT_FALSE(code.empty());
    Page back = decodePage(host, code, fc.format, typeWord(depth, order), size.width, size.height);
    // Pixels are looked up by line below, so a page that came back with another height must stop
    // here.
    ASSERT_EQ(back.height, size.height);
    // Bytes outside this list, such as the extra byte of a four-byte three-colour pixel, are not
    // in the code and may differ.
    std::vector<int32_t> coded = codedBytes(fc.format);
    // Limits the output for a badly broken page. Differing bytes are counted but the limit is
    // tested between pixels, so the last pixel is still reported in full.
    int32_t mismatches = 0;
    for (int32_t y = 0; y < size.height && mismatches < 5; ++y)
        for (int32_t x = 0; x < size.width && mismatches < 5; ++x) {
            const Pixel& a = page.at(x, y);
            const Pixel& b = back.at(x, y);
            for (int32_t i : coded)
                if (a.value[i] != b.value[i]) {
                    ADD_FAILURE() << "byte " << i << " of pixel " << x << "," << y << ": " << int(a.value[i])
                                  << " came back as " << int(b.value[i]);
                    ++mismatches;
                }
            expectClass(a, b, depth);
        }
}

}

TEST(OvraRoundTripTest, EveryFormatDepthAndContentComesBack)
{
    Host host;
    for (const FormatCase& fc : formats) {
        bool three = fc.format.colourSpace == 2;
        for (int32_t depth : {0, 8, 255}) {
            // The flags tag belongs to three-colour pages.
            if (depth == 255 && !three)
                continue;
            for (int32_t order : {0, 1})
                for (Content content : {Content::Text, Content::Image, Content::Mixed, Content::ThinLines, Content::DenseLines})
                    for (Size size : sizes)
                        roundTrip(host, fc, depth, order, content, size, Shape::AsMarked);
        }
    }
}

TEST(OvraRoundTripTest, ASpooledPageIsReadAgainPassAfterPass)
{
    // As a coder that codes a page again does: write it into a spool file, read it back,
    // give a pass up early, start the next pass from the file's start.
    Host host;
    EsPixelFormat format = rgbExtraLast(1);
    int32_t type = typeWord(8);
    PageMaker maker(11, false);
    Page page = maker.make(300, 16, Content::Mixed);

    EsStream* spool = ES_CreateStream(ES_STREAM_SPOOL, 256, 0, nullptr, host.context);
    ASSERT_NE(spool, nullptr);
    ASSERT_EQ(spool->Open(spool, nullptr, 0, ES_STREAM_WRITE, 0), 0);
    EsLinePool* pool = makePool(host, page.width, page.height);
    // Encoder and decoder each consume one pool reference in Destroy. The extra one taken before
    // each creation leaves the test its own, which keeps the pool alive until the node check at
    // the end.
    ES_AddLinePoolRef(pool);
    EsEncoder* e = ES_CreateOVRAEncoder(0, 8, type, &format, 8, type, &format, pool, spool, nullptr, host.context);
    e->SelectPlane(e, 1, nullptr);
    ASSERT_EQ(e->StartPage(e, page.width, page.height, &format), 0);
    for (int32_t y = 0; y < page.height; ++y) {
        EsLineNode* node = e->GetLineNode(e);
        fillNode(node, page, y, 4, Shape::AsMarked);
        ASSERT_EQ(e->EncodeLine(e, node), 0);
    }
    // For the encoder EndPage returns the size of the code; it is kept to compare with what the
    // decoder consumes.
    int32_t bytes = e->EndPage(e);
    ASSERT_GT(bytes, 0);
    e->Destroy(e);

    // The encoder has finished the page and is gone by now, so the spool can change from writing
    // to reading.
    EsStream* reader = ES_StreamRewind(spool);
    ASSERT_NE(reader, nullptr);
    ES_AddLinePoolRef(pool);
    EsEncoder* d = ES_CreateOVRADecoder(8, type, &format, 8, type, &format, pool, reader, nullptr, host.context);
    for (int32_t pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        d->SelectPlane(d, 1, nullptr);
        ASSERT_EQ(d->StartPage(d, page.width, page.height, &format), 0);
        // The first pass stops after 5 of the 16 lines, in the middle of the code; the second
        // reads the page to its end.
        int32_t lines = pass == 0 ? 5 : page.height;
        for (int32_t y = 0; y < lines; ++y) {
            EsLineNode* node = d->GetLineNode(d);
            ASSERT_NE(node, nullptr);
            // The pixels are copied out before the node is handed back through EncodeLine, after
            // which its runs must not be used.
            std::vector<Pixel> line = expandNode(node, page.width, 4);
            // Three of the four bytes are compared, because the extra byte comes last in this
            // format and is not coded.
            for (int32_t x = 0; x < page.width; ++x)
                ASSERT_EQ(std::memcmp(line[size_t(x)].value, page.at(x, y).value, 3), 0) << x << "," << y;
            d->EncodeLine(d, node);
        }
        if (pass == 0) {
            // The end marker has not been reached, so the page is abandoned instead of ended; then
            // the file is opened again from its start and Reset readies the same decoder for the
            // next pass.
            EXPECT_EQ(ES_AbandonOVRAPage(d), 0);
            reader = ES_StreamReopen(spool);
            ASSERT_NE(reader, nullptr);
        } else {
            EXPECT_EQ(d->EndPage(d), 0);
            // The count must match this pass alone: bytes read in the abandoned pass may not be
            // added to it.
            EXPECT_EQ(ES_OVRADecoderBytesUsed(d), bytes);
        }
        d->Reset(d);
    }
    d->Destroy(d);
    // With both coders destroyed, every node must be back in the pool, including those in use when
    // the first pass was given up. This reads the pool, so it comes before the last release.
    EXPECT_EQ(pool->freeNodeCount, pool->nodeCount);
    ES_ReleaseLinePool(pool);
    spool->Destroy(spool);
}
