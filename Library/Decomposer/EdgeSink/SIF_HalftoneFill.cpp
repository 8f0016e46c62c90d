#include "SIF_HalftoneFill.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t maxPeriodBits = 128;

// Stride > 0 is fixed at compile time, 0 repeats one value, -1 takes the run-time stride.
template <int32_t Stride>
void threshold(SifBitWriter* w, const uint8_t* p, int32_t runtimeStride, int32_t count)
{
    const int32_t step = Stride >= 0 ? Stride : runtimeStride;
    const int32_t width = w->width;
    const uint8_t* const screenRow = w->row;
    uint32_t acc = w->pending;
    int32_t bits = w->pendingCount;
    int32_t column = w->column;
    uint8_t* out = w->out;
    while (count > 0) {
        // Up to the screen row's end no column wraps.
        const int32_t segment = std::min(count, width - column);
        const uint8_t* t = screenRow + column;
        int32_t i = 0;
        for (; bits != 0 && i < segment; ++i) {
            acc |= uint32_t(p[i * step] >= t[i]) << (7 - bits);
            if (++bits == 8) {
                *out++ = uint8_t(acc);
                acc = 0;
                bits = 0;
            }
        }
        for (; i + 8 <= segment; i += 8) {
            uint32_t byte = 0;
            for (int32_t k = 0; k < 8; ++k)
                byte |= uint32_t(p[(i + k) * step] >= t[i + k]) << (7 - k);
            *out++ = uint8_t(byte);
        }
        for (; i < segment; ++i)
            acc |= uint32_t(p[i * step] >= t[i]) << (7 - bits++);
        p += segment * step;
        count -= segment;
        column += segment;
        if (column == width)
            column = 0;
    }
    w->pending = acc;
    w->pendingCount = bits;
    w->column = column;
    w->out = out;
}

// Column after count more pixels: runs are mostly shorter than a period, so the division is
// kept for the long ones.
int32_t advanceColumn(int32_t column, int32_t count, int32_t width)
{
    const int64_t next = int64_t(column) + count;
    if (next < width)
        return int32_t(next);
    if (next < 2 * int64_t(width))
        return int32_t(next - width);
    return int32_t(next % width);
}

// n bytes of one value. Glyph and gap runs make most n a few bytes: overlapping stores instead
// of a call.
void fillBytes(uint8_t* out, uint8_t value, int32_t n)
{
    if (n > 16) {
        std::memset(out, value, size_t(n));
        return;
    }
    const uint64_t v8 = 0x0101010101010101ull * value;
    if (n >= 8) {
        std::memcpy(out, &v8, 8);
        std::memcpy(out + n - 8, &v8, 8);
    } else if (n >= 4) {
        const uint32_t v4 = uint32_t(v8);
        std::memcpy(out, &v4, 4);
        std::memcpy(out + n - 4, &v4, 4);
    } else if (n > 0) {
        out[0] = value;
        out[n / 2] = value;
        out[n - 1] = value;
    }
}

// count bits of one colour (fill 0x00 or 0xFF): the pending byte completed, whole bytes set at
// once.
void layBits(SifBitWriter* w, uint32_t fill, int32_t count)
{
    uint32_t acc = w->pending;
    int32_t bits = w->pendingCount;
    uint8_t* out = w->out;
    w->column = advanceColumn(w->column, count, w->width);
    if (bits + count < 8) {
        w->pending = acc | (fill & (0xFFu >> bits) & ~(0xFFu >> (bits + count)));
        w->pendingCount = bits + count;
        return;
    }
    if (bits != 0) {
        *out++ = uint8_t(acc | (fill & (0xFFu >> bits)));
        count -= 8 - bits;
    }
    fillBytes(out, uint8_t(fill), count / 8);
    out += count / 8;
    bits = count % 8;
    w->pending = fill & (0xFF00u >> bits) & 0xFF;
    w->pendingCount = bits;
    w->out = out;
}

// The screen period for value v from column start on, most significant bit first.
void buildPeriod(const SifBitWriter* w, uint8_t value, int32_t start, uint8_t* period)
{
    const int32_t width = w->width;
    std::memset(period, 0, size_t(width / 8));
    int32_t column = start;
    for (int32_t k = 0; k < width; ++k) {
        period[k / 8] |= uint8_t(uint32_t(value >= w->row[column]) << (7 - k % 8));
        if (++column == width)
            column = 0;
    }
}

bool periodFits(const SifBitWriter* w, int32_t count)
{
    return count >= w->width && w->width % 8 == 0 && w->width <= maxPeriodBits;
}

// After the period buffer is built: completes the pending byte from the period's last byte,
// then lays whole periods, whole bytes and the leftover bits.
void layPeriod(SifBitWriter* w, const uint8_t* period, int32_t missing, int32_t count)
{
    const int32_t periodBytes = w->width / 8;
    uint8_t* out = w->out;
    if (missing > 0) {
        *out++ = uint8_t(w->pending | (period[periodBytes - 1] & (0xFFu >> w->pendingCount)));
        count -= missing;
    }
    int32_t column = (w->column + missing) % w->width;
    for (int32_t k = count / w->width; k > 0; --k) {
        std::memcpy(out, period, size_t(periodBytes));
        out += periodBytes;
    }
    count %= w->width;
    const int32_t bytes = count / 8;
    std::memcpy(out, period, size_t(bytes));
    out += bytes;
    count -= 8 * bytes;
    w->pending = count > 0 ? period[bytes] & (0xFF00u >> count) & 0xFF : 0;
    w->pendingCount = count;
    w->column = (column + 8 * bytes + count) % w->width;
    w->out = out;
}

}

int32_t SIF_ReadScreen(const void* table, SifScreen* screen)
{
    if (table == nullptr)
        return -1;
    SIF_ScreenHeader header;
    std::memcpy(&header, table, sizeof header);
    if (header.width == 0 || header.height == 0)
        return -1;
    screen->width = header.width;
    screen->height = header.height;
    screen->shift = header.shift;
    screen->thresholds = static_cast<const uint8_t*>(table) + sizeof header;
    return 0;
}

void SIF_Halftone_StartRow(SifBitWriter* w, const SifScreen* screen, int32_t y, uint8_t* out)
{
    const int32_t r = y % screen->height;
    w->out = out;
    w->pending = 0;
    w->pendingCount = 0;
    w->row = screen->thresholds + int64_t(r) * screen->width;
    w->width = screen->width;
    w->column = int32_t(int64_t(r) * screen->shift % screen->width);
    const auto [least, greatest] = std::minmax_element(w->row, w->row + screen->width);
    w->rowMin = *least;
    w->rowMax = *greatest;
}

void SIF_Halftone_Pixels(SifBitWriter* w, const uint8_t* pixels, int32_t stride, int32_t count)
{
    if (stride == 1)
        threshold<1>(w, pixels, 1, count);
    else if (stride == 4)
        threshold<4>(w, pixels, 4, count);
    else
        threshold<-1>(w, pixels, stride, count);
}

void SIF_Halftone_Solid(SifBitWriter* w, uint8_t value, int32_t count)
{
    // White paper and full ink meet no threshold and every one: no comparison needed.
    if (value < w->rowMin)
        layBits(w, 0x00, count);
    else if (value >= w->rowMax)
        layBits(w, 0xFF, count);
    else
        threshold<0>(w, &value, 0, count);
}

void SIF_Halftone_FillRun(SifBitWriter* w, uint8_t value, int32_t count)
{
    if (!periodFits(w, count)) {
        SIF_Halftone_Solid(w, value, count);
        return;
    }
    const int32_t missing = (8 - w->pendingCount) % 8;
    uint8_t period[maxPeriodBits / 8];
    buildPeriod(w, value, (w->column + missing) % w->width, period);
    layPeriod(w, period, missing, count);
}

void SIF_Halftone_FillRun32(SifBitWriter* w, uint8_t value, int32_t count)
{
    if (w->width != 32 || count < 32) {
        SIF_Halftone_Solid(w, value, count);
        return;
    }
    const int32_t missing = (8 - w->pendingCount) % 8;
    const int32_t start = (w->column + missing) % 32;
    // Bit 31 - k of the word is column start + k; rotating the comparison word of the whole
    // screen row puts the start column on top.
    uint32_t row = 0;
    for (int32_t k = 0; k < 32; ++k)
        row |= uint32_t(value >= w->row[k]) << (31 - k);
    const uint32_t word = start == 0 ? row : (row << start | row >> (32 - start));
    const uint8_t period[4] = {uint8_t(word >> 24), uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word)};
    layPeriod(w, period, missing, count);
}

void SIF_Halftone_Finish(SifBitWriter* w)
{
    if (w->pendingCount > 0)
        *w->out++ = uint8_t(w->pending);
    w->pending = 0;
    w->pendingCount = 0;
}

SifFillRoutine SIF_Halftone_ChooseFill(const SifScreen* screen)
{
    return screen->width == 32 ? SIF_Halftone_FillRun32 : SIF_Halftone_FillRun;
}
