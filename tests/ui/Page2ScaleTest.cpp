// The fit scale of page 2: the smaller of the two ratios of output to paper, in percent,
// rounded down and kept within the scale's range.
#include <gtest/gtest.h>

#include "pg_Page2.h"

namespace {

TEST(Page2ScaleTest, FitScaleIsTheSmallerRatioRoundedDownWithinTheRange)
{
    struct Case {
        const char* what;
        LONG paperWidth, paperLength, outputWidth, outputLength, minimum, maximum, expected;
    };
    // Sizes in tenths of a millimetre. A4 on Letter by hand: 2159 / 2100 = 102.8 %,
    // 2794 / 2970 = 94.07 %; the smaller, rounded down, is 94.
    const Case cases[] = {
        {"A4 on Letter", 2100, 2970, 2159, 2794, 25, 400, 94},
        {"Letter on A4", 2159, 2794, 2100, 2970, 25, 400, 97},  // 2100 / 2159 = 97.27 %
        {"A4 on A3", 2100, 2970, 2970, 4200, 25, 400, 141},      // 141.4 % and 141.41 %
        {"A3 on A4", 2970, 4200, 2100, 2970, 25, 400, 70},       // 70.7 % both ways
        {"same paper", 2100, 2970, 2100, 2970, 25, 400, 100},
        {"below the range", 8410, 11890, 1050, 1480, 25, 400, 25},  // A0 on A6: 12 %
        {"above the range", 1050, 1480, 8410, 11890, 25, 400, 400},
        {"no paper size", 0, 2970, 2100, 2970, 25, 400, 100},
        {"no output size", 2100, 2970, 2100, -1, 25, 400, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui_GetOutputScale(c.paperWidth, c.paperLength, c.outputWidth, c.outputLength, c.minimum, c.maximum),
                  c.expected)
            << c.what;
}

}  // namespace
