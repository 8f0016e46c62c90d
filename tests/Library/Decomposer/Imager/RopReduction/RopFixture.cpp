/*
 * Makes a recorder act like a filter that owns what it is handed. attach lets the recorder fill
 * its slots, keeps a copy of them, then replaces those that take buffers. Each replacement calls
 * the copied slot first, appends the buffer contents to the line it wrote, and passes owned
 * buffers to own, which notes the pointer and frees it. The slots are plain functions without
 * captures, so they find their sink from the filter pointer alone.
 */
#include "RopFixture.h"

#include <cstdio>

#include "IMG_Brush.h"
#include "IMG_CommandFilter.h"
#include "IMG_ImageRecords.h"
#include "MEM_Manager.h"

namespace {

// The recorder's own slots, which write the line; the same functions for every recorder.
IMG_CommandFilter recorded;

// The filter pointer is the address of recorder.head inside a RopSink, so taking off both offsets
// gives the sink. A filter that is not embedded this way must not be passed.
RopSink* sinkOf(IMG_Filter f)
{
    return reinterpret_cast<RopSink*>(reinterpret_cast<char*>(f) - offsetof(RopSink, recorder) -
                                      offsetof(ImgCallRecorder, head));
}

std::string number(double v)
{
    char text[32];
    // Adding 0.0 turns negative zero into zero, so a line never shows "-0". %g keeps six
    // significant digits.
    std::snprintf(text, sizeof text, "%g", v + 0.0);
    return text;
}

void addToLine(IMG_Filter f, const std::string& text)
{
    sinkOf(f)->recorder.calls.back() += text;
}

void own(IMG_Filter f, const void* buffer)
{
    // A null pointer is noted too but not freed. Noted pointers are stale after this call and
    // serve only for comparison.
    sinkOf(f)->received.push_back(buffer);
    if (buffer != nullptr)
        MEM_Free(f->context->memoryManager, const_cast<void*>(buffer));
}

template <typename T>
std::string values(const T* p, size_t n)
{
    if (p == nullptr)
        return " [null]";
    std::string text = " [";
    for (size_t i = 0; i < n; ++i)
        text += (i != 0 ? " " : "") + number(p[i]);
    return text + "]";
}

std::string points(const IMG_Point* p, size_t n)
{
    // Reads the points as pairs of floats, so two points print four numbers.
    return values(reinterpret_cast<const float*>(p), 2 * n);
}

}  // namespace

void RopSink::attach(IMG_JobContext* context)
{
    recorder.attach(context);
    IMG_CommandFilter& h = recorder.head;
    // The copy must be taken before the slots below are replaced, or each replacement would call
    // itself.
    recorded = h;
    h.DrawLine = [](IMG_Filter f, uint16_t n, IMG_Point* p) {
        // The recorder goes first because addToLine appends to the last line, and the points are
        // printed before own frees them.
        const int32_t r = recorded.DrawLine(f, n, p);
        addToLine(f, points(p, n));
        own(f, p);
        return r;
    };
    h.DrawScanline = [](IMG_Filter f, uint16_t n, IMG_Point* p, uint16_t* lengths) {
        const int32_t r = recorded.DrawScanline(f, n, p, lengths);
        addToLine(f, points(p, n) + values(lengths, n));
        own(f, p);
        own(f, lengths);
        return r;
    };
    h.DrawRectangleSet = [](IMG_Filter f, uint16_t nrect, uint16_t blocks, float value, uint16_t* lines,
                            uint16_t* columns, float* heights, float* x, float* widths, int32_t owned) {
        const int32_t r = recorded.DrawRectangleSet(f, nrect, blocks, value, lines, columns, heights, x, widths, owned);
        addToLine(f, values(lines, blocks) + values(columns, blocks) + values(heights, blocks) + values(x, nrect) +
                         values(widths, nrect));
        // Only a flag of exactly 1 hands the arrays over, and they are then noted in this order.
        if (owned == 1) {
            for (const void* array : {static_cast<const void*>(lines), static_cast<const void*>(columns),
                                      static_cast<const void*>(heights), static_cast<const void*>(x),
                                      static_cast<const void*>(widths)})
                own(f, array);
        }
        return r;
    };
    h.DrawBezier = [](IMG_Filter f, IMG_Point start, IMG_Point* p, uint16_t n) {
        const int32_t r = recorded.DrawBezier(f, start, p, n);
        // n counts curves of three points each. Two curves print all six points, while three print
        // only the x of the last point, p[8].
        addToLine(f, n <= 2 ? points(p, 3u * n) : " [" + number(p[3u * n - 1].x) + "]");
        own(f, p);
        return r;
    };
    h.AddBezierPath = [](IMG_Filter f, IMG_Point* p, uint16_t n) {
        const int32_t r = recorded.AddBezierPath(f, p, n);
        addToLine(f, points(p, 3u * n));
        own(f, p);
        return r;
    };
    h.AddLinePath = [](IMG_Filter f, IMG_Point* p, uint16_t n) {
        const int32_t r = recorded.AddLinePath(f, p, n);
        addToLine(f, points(p, n));  // read only
        return r;
    };
    h.DrawImage = [](IMG_Filter f, IMG_ImageRecord* record, const uint8_t* mask, const uint8_t* palette,
                     const uint8_t* image, const char* file) {
        const int32_t r = recorded.DrawImage(f, record, mask, palette, image, file);
        addToLine(f, " owned " + std::to_string(record->dataOwned) + std::to_string(record->paletteOwned));
        // The mask has no ownership flag here and is taken every time, unlike the palette and the
        // data.
        own(f, mask);
        if (record->paletteOwned == 1)
            own(f, palette);
        if (record->dataOwned == 1)
            own(f, image);
        return r;
    };
    h.DrawImageMask = [](IMG_Filter f, IMG_ImageMaskRecord* record, const uint8_t* data) {
        const int32_t r = recorded.DrawImageMask(f, record, data);
        if (record->owned == 1)
            own(f, data);
        return r;
    };
    h.SetLineStyle = [](IMG_Filter f, int32_t style, float offset, uint16_t n, float* dashes) {
        const int32_t r = recorded.SetLineStyle(f, style, offset, n, dashes);
        if (dashes != nullptr) {
            addToLine(f, values(dashes, n));
            own(f, dashes);
        }
        return r;
    };
    h.SetMaskPattern = [](IMG_Filter f, int32_t target, IMG_MaskPattern* pattern, const uint8_t* data) {
        const int32_t r = recorded.SetMaskPattern(f, target, pattern, data);
        // The id is written back into the caller's record, after the recorder has been given the
        // record as it came.
        pattern->patternId = 7;
        if (pattern->owned == 1)
            own(f, data);
        return r;
    };
    h.SetRasterPattern = [](IMG_Filter f, int32_t target, IMG_RasterPattern* pattern, const uint8_t* data) {
        const int32_t r = recorded.SetRasterPattern(f, target, pattern, data);
        addToLine(f, " owned " + std::to_string(pattern->owned));
        pattern->patternId = 7;
        if (pattern->owned == 1)
            own(f, data);
        return r;
    };
}
