#include "ES_MediaCode.h"

#include <cstddef>

namespace {

struct Paper {
    int32_t width; // 1/600 inch
    int32_t height;
};

// Codes 3 to 12, searched first.
constexpr Paper firstTable[] = {
    {7016, 9921}, {9921, 7016}, // A3
    {4961, 7016}, {7016, 4961}, // A4
    {6071, 8598}, {8598, 6071}, // JIS B4
    {3508, 4961}, {4961, 3508}, // A5
    {4299, 6071}, {6071, 4299}, // JIS B5
};
constexpr uint8_t firstCode = 3;

// Codes 37 to 44; 39 to 42 are empty and match only an empty page.
constexpr Paper secondTable[] = {
    {5100, 8400}, {8400, 5100}, // Legal
    {0, 0},       {0, 0},       {0, 0}, {0, 0},
    {5100, 6600}, {6600, 5100}, // Letter
};
constexpr uint8_t secondCode = 37;

// The bound is formed in double precision from the single-precision scale, then held in single
// precision, as the comparison uses it.
bool within(int32_t size, int32_t paper, float scale)
{
    float low = float(double(paper) * 0.95 * double(scale));
    float high = float(double(paper) * 1.05 * double(scale));
    float value = float(size);
    return value >= low && value <= high;
}

template <size_t N>
int32_t search(const Paper (&table)[N], float sx, float sy, int32_t width, int32_t height)
{
    for (size_t i = 0; i < N; ++i)
        if (within(width, table[i].width, sx) && within(height, table[i].height, sy))
            return int32_t(i);
    return -1;
}

}

uint8_t ES_LookupMediaCode(int32_t resolutionX, int32_t resolutionY, int32_t width, int32_t height)
{
    float sx = float(resolutionX) / 600.0f;
    float sy = float(resolutionY) / 600.0f;
    if (int32_t i = search(firstTable, sx, sy, width, height); i >= 0)
        return uint8_t(firstCode + i);
    if (int32_t i = search(secondTable, sx, sy, width, height); i >= 0)
        return uint8_t(secondCode + i);
    return ES_MEDIA_DEFAULT;
}
