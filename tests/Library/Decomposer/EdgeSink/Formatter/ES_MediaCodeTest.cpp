// The media code of a page: the first paper within 5 % both ways at the output resolution.
#include <gtest/gtest.h>

#include "EdgeSink/Formatter/ES_MediaCode.h"

TEST(MediaCodeTest, PagesFindTheirPaperAtTheirResolution)
{
    struct Case {
        const char* what;
        int32_t resolution;
        int32_t width, height;
        uint8_t code;
    };
    const Case cases[] = {
        {"A4 portrait at 600 dpi", 600, 4961, 7016, 5},
        {"A4 pixels at 1200 dpi are A5 size: no paper", 1200, 4961, 7016, 6},
        {"A4 portrait at 1200 dpi", 1200, 9922, 14032, 5},
        {"A3 landscape", 600, 9921, 7016, 4},
        {"empty page: the first empty entry", 600, 0, 0, 39},
        {"Letter, which no first-table paper covers", 600, 5100, 6600, 43},
        {"Letter landscape", 600, 6600, 5100, 44},
        // 5100 x 0.95 = 4845 exactly in single precision: the lower bound matches, one less does not.
        {"Legal at its lower width bound", 600, 4845, 8400, 37},
        {"Legal one pixel short", 600, 4844, 8400, 6},
        // 5100 x 1.05 = 5355.
        {"Legal at its upper width bound", 600, 5355, 8400, 37},
        {"Legal one pixel wide", 600, 5356, 8400, 6},
        {"nothing like a paper", 600, 100, 50, 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ES_LookupMediaCode(c.resolution, c.resolution, c.width, c.height), c.code) << c.what;
}
