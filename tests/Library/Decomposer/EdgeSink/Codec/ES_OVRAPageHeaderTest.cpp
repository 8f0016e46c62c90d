// The headers in front of a page's code, byte by byte (numbers big-endian).
#include "EdgeSink/Codec/ES_OVRAPageHeader.h"
#include "OvraTestSupport.h"

using namespace ovratest;

using Bytes = std::vector<uint8_t>;

TEST(OvraPageHeaderTest, SpooledFormCarriesThePageFormat)
{
    // 4960 = 0x1360, 7016 = 0x1B68; the format of the intermediate pages: RGB, 4 bytes, extra
    // byte last, B-G-R.
    EsPixelFormat format = {2, 4, 2, 1};
    uint8_t out[OVRA_SPOOL_HEADER_SIZE];
    ASSERT_EQ(ES_BuildOVRAPageHeader(out, 255, 4960, 7016, &format), 32);
    EXPECT_EQ(Bytes(out, out + 32), (Bytes{0xC2, 0xC0, 0xCF, 0xBB, 0, 0, 0x13, 0x60, 0, 0, 0x1B, 0x68, 0, 0, 0, 2,
                                           0,    0,    0,    4,    0, 0, 0,    2,    0, 0, 0,    1,    0, 0, 0, 0xFF}));
}

TEST(OvraPageHeaderTest, ShortFormCarriesTheBitsPerPixel)
{
    struct Case {
        EsPixelFormat format;
        int32_t depth;
        uint8_t bits;
    };
    // 8 bits a component, 8 more for a tag on grey and three-colour pages.
    const Case cases[] = {
        {grey(), 0, 8}, {grey(), 8, 16}, {rgbExtraLast(0), 0, 24}, {rgb3(), 8, 32}, {cmyk(), 0, 32}, {cmyk(), 8, 32},
    };
    for (const Case& c : cases) {
        uint8_t out[OVRA_SPOOL_HEADER_SIZE];
        ASSERT_EQ(ES_BuildOVRAPageHeader(out, c.depth, 300, 2, &c.format), 16);
        EXPECT_EQ(Bytes(out, out + 16),
                  (Bytes{0xC2, 0xC0, 0xCF, 0xBA, 0, 0, 0x01, 0x2C, 0, 0, 0, 2, 0, 0, 0, c.bits}));
    }
    EsPixelFormat unknown = {5, 4, 0, 0};
    uint8_t out[OVRA_SPOOL_HEADER_SIZE];
    EXPECT_EQ(ES_BuildOVRAPageHeader(out, 8, 300, 2, &unknown), -1);
}
