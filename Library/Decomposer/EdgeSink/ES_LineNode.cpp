/*
 * Basic operations on rows and pixel formats that the other stages build on: comparing formats,
 * sizing and filling pixels, and copying, expanding and checking a row. A well-formed row has runs
 * that start at x = 0, follow one another without gap or overlap and end at the last pixel.
 * ES_CheckLineNode tests this, while the copying and expanding functions take it for granted.
 */
#include "ES_LineNode.h"

#include <cstdio>
#include <cstring>

int32_t ES_PixelFormatDifference(const EsPixelFormat* format, const EsPixelFormat* wanted)
{
    if (format == nullptr || wanted == nullptr)
        return -1;
    if (format->colourSpace != wanted->colourSpace)
        return ES_FORMAT_OTHER_SPACE;
    if (format->components != wanted->components)
        return ES_FORMAT_OTHER_COMPONENTS;
    if (format->alphaPosition != wanted->alphaPosition || format->componentOrder != wanted->componentOrder)
        return ES_FORMAT_OTHER_ORDER;
    return ES_FORMAT_SAME;
}

int32_t ES_FormatPixelSize(const EsPixelFormat* format)
{
    switch (format->colourSpace) {
    case 0:
    case 1:
        return 1;
    case 2:
    case 3:
        return format->components;
    case 4:
        return 4;
    default:
        return -1;
    }
}

void ES_FillPixels(uint8_t* destination, const uint8_t* pixel, int32_t pixelSize, int32_t count)
{
    if (count <= 0)
        return;
    if (pixelSize == 1) {
        std::memset(destination, pixel[0], static_cast<size_t>(count));
        return;
    }
    // Lay one pixel, then double the filled stretch: a few large copies instead of one per pixel.
    size_t total = static_cast<size_t>(count) * static_cast<size_t>(pixelSize);
    std::memcpy(destination, pixel, static_cast<size_t>(pixelSize));
    size_t filled = static_cast<size_t>(pixelSize);
    // With 3-byte pixels and a count of 5, filled goes 3, 6, 12, 15. A chunk is never longer than
    // the filled part, so source and target do not overlap as memcpy demands, and it is a whole
    // number of pixels, so the pattern stays in step.
    while (filled < total) {
        size_t chunk = filled < total - filled ? filled : total - filled;
        std::memcpy(destination + filled, destination, chunk);
        filled += chunk;
    }
}

int32_t ES_CopyLineNode(const EsLineNode* source, EsLineNode* destination, int32_t bytesPerPixel)
{
    destination->runCount = source->runCount;
    destination->imageKind = source->imageKind;
    for (int32_t i = 0; i < source->runCount; ++i) {
        const EsRun& run = source->runs[i];
        if (i > 0 && run.x0 <= source->runs[i - 1].x1)
            std::fputs("err\n", stdout);
        EsRun& copy = destination->runs[i];
        copy = run;
        // A copied pointer would still lead into the source's buffer, which may be reused for
        // another row.
        if (run.attr & ES_RUN_IMAGE)
            copy.image = destination->pixels + run.x0 * bytesPerPixel;
    }
    // One block from x = 0 to the end of the last run, stretches under colour runs included;
    // margin pixels are not copied. A row of kind ES_IMAGE_NONE leaves the destination's pixels as
    // they were.
    if (destination->imageKind != ES_IMAGE_NONE && source->runCount > 0) {
        int32_t end = source->runs[source->runCount - 1].x1 + 1;
        if (end > 0)
            std::memcpy(destination->pixels, source->pixels, static_cast<size_t>(end) * static_cast<size_t>(bytesPerPixel));
    }
    return 0;
}

int32_t ES_ConvertLineNode(EsLineNode* node, int32_t pixelSize)
{
    if (pixelSize != 1 && pixelSize != 3 && pixelSize != 4)
        return 1;
    // Advances by run lengths and ignores x0, so it matches the run positions only in a row
    // without gaps that starts at 0. The runs stay colour runs.
    uint8_t* p = node->pixels;
    for (int32_t i = 0; i < node->runCount; ++i) {
        const EsRun& run = node->runs[i];
        int32_t length = run.x1 - run.x0 + 1;
        if (!(run.attr & ES_RUN_IMAGE))
            ES_FillPixels(p, run.colour, pixelSize, length);
        p += length * pixelSize;
    }
    return 0;
}

int32_t ES_CheckLineNode(const EsLineNode* node, const EsPixelFormat* format, int32_t width)
{
    // An empty row passes before the format is even looked at.
    if (node->runCount == 0)
        return 0;
    int32_t pixelSize = ES_FormatPixelSize(format);
    if (pixelSize < 0)
        return -1;
    if (node->imageKind < 0 || node->imageKind > 2)
        return -2;
    // Must come before runs[0] is read. The code -7 covers every fault in how the runs tile the
    // row: a negative count, a gap or overlap, and a wrong end.
    if (node->runCount < 0)
        return -7;
    if (node->runs[0].x0 != 0)
        return -3;
    constexpr uint32_t allowed = ES_RUN_IMAGE | ES_RUN_SAME_AS_ABOVE | ES_RUN_CLASS_MASK;
    for (int32_t i = 0; i < node->runCount; ++i) {
        const EsRun& run = node->runs[i];
        if (run.x1 < run.x0)
            return -4;
        if (run.attr & ~allowed)
            return -5;
        // The pointer shares its storage with the colour, so it means something in image runs
        // only.
        if ((run.attr & ES_RUN_IMAGE) && run.image != node->pixels + run.x0 * pixelSize)
            return -6;
        if (i > 0 && run.x0 != node->runs[i - 1].x1 + 1)
            return -7;
    }
    // For width 100, runs 0..39 and 40..99 pass; a second run ending at 98 gives -7.
    if (node->runs[node->runCount - 1].x1 != width - 1)
        return -7;
    return 0;
}
