// libFuzzer target of the HB interface: the input is a script. Its first 16 bytes fill the host
// blocks (the printer settings, a raw halftone parameter, one byte of the colour block) and the
// page size; every later byte picks an HB call whose arguments follow it. Whatever the calls,
// the job must end without a crash, a leak or undefined behaviour.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "FuzzJob.h"
#include "HB_Api.h"

namespace {

// Turns the opening script bytes into the job's settings. The reader is taken by reference, so
// each read moves on the position that the page size and the calls then continue from. The two
// colour values are handed back through the pointers because they go to startPage and not into the
// settings.
SjSettings settingsOf(FuzzReader& in, int32_t* colourByte, uint8_t* colourValue)
{
    SjSettings s;
    const uint8_t flags = in.u8();
    s.colourMode = (flags & 1) != 0 ? 1 : 2;
    s.screenFlag = (flags & 2) != 0;
    s.toneCurveA = (flags & 4) != 0;
    s.toneCurveB = (flags & 8) != 0;
    s.rowStream = (flags & 16) != 0;
    // Bit 32 turns this on and bit 64 then picks the value: flags 0x20 gives 8, 0x60 gives 1, and
    // 0x40 alone still gives 0.
    s.pdfBits = (flags & 32) == 0 ? 0 : (flags & 64) != 0 ? 1 : 8;
    // The value is either 0 or 3145728, so scripts cover both the field's zero value and one fixed
    // size.
    s.listArenaSize = (flags & 128) != 0 ? 3u << 20 : 0;
    s.objectBits = in.u8();
    s.inputResolutionX = s.inputResolutionY = (in.u8() & 1) != 0 ? 300 : 600;
    const int32_t halftone = in.i32();
    // The halftone parameter is used only when pdfBits is 0 and rowStream is off. Its four bytes
    // are read either way, so the bytes after them keep their meaning whatever the flags say.
    if (halftone != 0 && s.pdfBits == 0 && !s.rowStream) {
        s.ownFilters = true;
        s.filterIds[0] = 0x3005;
        s.filterParams[0] = halftone;
    }
    *colourByte = in.u8();
    *colourValue = in.u8();
    s.maxPageWidth = 1200;
    s.maxPageHeight = 1200;
    return s;
}

// One call with its arguments from the script (in the order the compiler evaluates them, which
// is all a fuzzer needs).
void call(const SjEntries& hb, HB_Handle h, FuzzReader& in)
{
    // These arrays are shared by the cases and start uninitialised, so a case must write as many
    // elements as the call it makes will read, and never more than 16.
    HB_FloatPoint points[16];
    HB_ShortPoint shorts[16];
    uint16_t lengths[16];
    const uint8_t op = in.u8();
    // Callers must keep n at 16 or less, the size of points. The braces evaluate left to right, so
    // the first value read is always the first member of the point, unlike the arguments of a
    // plain call.
    auto fill = [&](uint16_t n) {
        for (uint16_t i = 0; i < n; ++i)
            points[i] = {in.coordinate(), in.coordinate()};
    };
    auto bytes = [&](size_t n) { return in.bytes(n); };
    // The top opcodes reach what quarter-pixel coordinates cannot: any axis, the stroke
    // adjustment, and curves through any float (the campaigns' busiest strokes).
    switch (op) {
    // 240, 241 and 242 would fall on cases 0, 1 and 2 of the modulo below. They are caught first
    // and return, so one byte never makes two calls.
    case 240: {
        float terms[6];
        for (float& t : terms)
            t = in.raw();
        (void)hb.SetAxis(h, terms[0], terms[1], terms[2], terms[3], terms[4], terms[5]);
        return;
    }
    case 241: (void)HB_AdjustStroke(h, in.u8() % 2); return;
    case 242: {
        // n is 0 to 4 and each curve takes three points, so at most 12 of the 16 are written. Zero
        // curves is a deliberate possibility.
        const uint16_t n = uint16_t(in.u8() % 5);
        for (uint16_t i = 0; i < n * 3; ++i)
            points[i] = {in.raw(), in.raw()};
        const float x = in.raw(), y = in.raw();
        (void)hb.DrawBezier(h, n, x, y, points);
        return;
    }
    default: break;
    }
    // Every byte value leads to a call: 0 to 239 go round the 40 cases six times, and 243 to 255
    // land on cases 3 to 15 once more. Changing the modulus or renumbering a case changes what
    // saved inputs do.
    switch (op % 40) {
    case 0: (void)hb.InitPath(h); break;
    case 1: (void)hb.MovePoint(h, in.coordinate(), in.coordinate()); break;
    case 2: {
        const uint16_t n = uint16_t(1 + in.u8() % 15);
        fill(n);
        (void)hb.AddLinePath(h, n, points);
        break;
    }
    case 3: (void)hb.ClosePath(h); break;
    case 4: (void)hb.DrawPath(h, 0); break;
    case 5: (void)hb.AddRectanglePath(h, in.coordinate(), in.coordinate()); break;
    case 6: {
        // At most 4 curves, so fill gets 12 points at most.
        const uint16_t n = uint16_t(in.u8() % 5);
        fill(uint16_t(n * 3));
        (void)hb.AddBezierPath(h, n, points);
        break;
    }
    case 7: (void)hb.AddEllipseArcPath(h, in.coordinate(), in.coordinate(), in.coordinate(), in.coordinate(), in.raw(), in.raw()); break;
    case 8: (void)hb.AddEllipsePiePath(h, in.coordinate(), in.coordinate(), in.coordinate(), in.coordinate(), in.coordinate(), in.coordinate()); break;
    case 9: (void)hb.AddRoundRectanglePath(h, in.coordinate(), in.coordinate(), in.coordinate(), in.coordinate(), in.coordinate(), in.coordinate()); break;
    case 10: (void)hb.DrawRectangle(h, in.coordinate(), in.coordinate(), in.coordinate(), in.coordinate(), in.u8()); break;
    case 11: (void)hb.SetRopMode(h, in.u8(), in.i32()); break;
    case 12: (void)hb.SetDrawMode(h, in.u8() % 5); break;
    case 13: (void)hb.SetFillMode(h, in.u8() % 4); break;
    case 14: {
        const uint8_t colour[3] = {in.u8(), in.u8(), in.u8()};
        (void)hb.SetSolidColor(h, in.u8() % 4, uint16_t(2 + in.u8() % 4), colour);
        break;
    }
    case 15: (void)hb.InitClip(h); break;
    case 16: {
        // The coordinates are cut to whole numbers and the corners are not sorted, so a may lie
        // right of or below b and the rectangle may be empty.
        const HB_IntPoint a{int32_t(in.coordinate()), int32_t(in.coordinate())};
        const HB_IntPoint b{int32_t(in.coordinate()), int32_t(in.coordinate())};
        (void)hb.SetRectangleClip(h, in.u8() % 4, &a, &b);
        break;
    }
    case 17: (void)hb.ClipPath(h, in.u8() % 4); break;
    case 18: (void)hb.SetLineWidth(h, in.raw()); break;
    case 19: (void)hb.SetLineCap(h, in.u8() % 5); break;
    case 20: (void)hb.SetLineJoin(h, in.u8() % 5); break;
    case 21: (void)hb.SetMiterLimit(h, in.raw()); break;
    case 22: {
        float dashes[8];
        // n is 0 to 8, matching the size of dashes; with no dashes the call gets a null pointer.
        const uint16_t n = uint16_t(in.u8() % 9);
        for (uint16_t i = 0; i < n; ++i)
            dashes[i] = in.coordinate();
        (void)hb.SetLineType(h, in.u8() % 8, in.coordinate(), n, n != 0 ? dashes : nullptr);
        break;
    }
    case 23: {
        const uint16_t n = uint16_t(1 + in.u8() % 15);
        // One point more than n is written, since a line of n segments has n + 1 ends. With n at
        // its largest, 15, that fills shorts exactly.
        for (uint16_t i = 0; i <= n && i < 16; ++i)
            shorts[i] = {int16_t(in.u16()), int16_t(in.u16())};
        (void)hb.DrawLine(h, uint16_t(n > 15 ? 15 : n), shorts);
        break;
    }
    case 24: {
        const uint16_t n = uint16_t(1 + in.u8() % 16);
        for (uint16_t i = 0; i < n; ++i) {
            // The remainder is an int, so the subtraction can go below zero: positions run from
            // -600 to 1799, and a raw 2500 becomes -500. With pages at most 1055 wide and high,
            // lines start off the page on either side as well as on it.
            shorts[i] = {int16_t(in.u16() % 2400 - 600), int16_t(in.u16() % 2400 - 600)};
            lengths[i] = uint16_t(in.u16() % 4096);
        }
        (void)hb.DrawScanline(h, n, shorts, lengths);
        break;
    }
    case 25: (void)hb.DrawCircleArc(h, in.coordinate(), in.coordinate(), in.coordinate(), in.coordinate(), in.coordinate()); break;
    case 26: (void)hb.DrawCirclePie(h, in.coordinate(), in.coordinate(), in.coordinate(), in.raw(), in.raw()); break;
    case 27: (void)hb.DrawEllipseChord(h, in.coordinate(), in.coordinate(), in.coordinate(), in.coordinate(), in.coordinate(), in.coordinate()); break;
    case 28: {
        const uint16_t n = uint16_t(in.u8() % 5);
        fill(uint16_t(n * 3));
        (void)hb.DrawBezier(h, n, in.coordinate(), in.coordinate(), points);
        break;
    }
    case 29: (void)hb.DrawRoundRectangle(h, in.coordinate(), in.coordinate(), in.coordinate(), in.coordinate(), in.raw(), in.raw()); break;
    case 30: {
        const HB_IntPoint start{int32_t(in.u16()), int32_t(in.u16())};
        const uint8_t fg[3] = {in.u8(), in.u8(), in.u8()}, bg[3] = {in.u8(), in.u8(), in.u8()};
        (void)hb.SetHatchPattern(h, &start, in.u8() % 4, uint16_t(2 + in.u8() % 4), uint16_t(2 + in.u8() % 4),
                                 in.u8() % 3, fg, bg, in.u8() % 4, in.u8() % 9);
        break;
    }
    case 31: {
        const HB_IntPoint start{int32_t(in.u16()), int32_t(in.u16())};
        const uint8_t fg[3] = {in.u8(), in.u8(), in.u8()}, bg[3] = {in.u8(), in.u8(), in.u8()};
        const uint16_t w = uint16_t(in.u8() % 33), ht = uint16_t(in.u8() % 33);
        // Rows are whole bytes: a width of 9 takes 2 bytes per row. Width and height may both be
        // 0, which asks for no bytes at all.
        const std::vector<uint8_t> mask = bytes(size_t((w + 7) / 8) * ht);
        // The copy is one byte longer than the mask needs, so data() points at real storage even
        // for an empty mask. Bytes the script did not supply stay zero.
        std::vector<uint8_t> padded(size_t((w + 7) / 8) * ht + 1, 0);
        std::copy(mask.begin(), mask.end(), padded.begin());
        (void)hb.SetMaskPattern(h, &start, in.u8() % 4, uint16_t(2 + in.u8() % 4), uint16_t(2 + in.u8() % 4),
                                in.u8() % 3, fg, bg, in.u8() % 4, w, ht, padded.data());
        break;
    }
    case 32: {
        const HB_IntPoint start{int32_t(in.u16()), int32_t(in.u16())};
        const uint16_t space = uint16_t(2 + in.u8() % 3), depth = uint16_t(in.u8() % 2 == 0 ? 8 : 24);
        const uint16_t w = uint16_t(in.u8() % 17), ht = uint16_t(in.u8() % 17), order = uint16_t(in.u8() % 3);
        // Rows are packed without padding. The largest raster is 16 x 16 at 24 bits, 768 bytes.
        const uint32_t size = uint32_t(w) * ht * (depth / 8);
        std::vector<uint8_t> raster = bytes(size);
        // The extra byte keeps the pointer valid for a raster of no size; the size passed to the
        // call leaves it out.
        raster.resize(size + 1, 0);
        (void)hb.SetRasterPattern(h, &start, in.u8() % 4, space, depth, w, ht, order, size, raster.data());
        break;
    }
    case 33: {
        // An image mask of up to 64 x 64 with any matrix.
        const uint16_t w = uint16_t(1 + in.u8() % 64), ht = uint16_t(1 + in.u8() % 64);
        // Separate declarations are read in the order written, so the position and matrix come
        // from the same script bytes with any compiler.
        const float x = in.coordinate(), y = in.coordinate(), a = in.raw(), b = in.raw(), c = in.raw(), d = in.raw();
        const size_t size = size_t((w + 7) / 8) * ht;
        std::vector<uint8_t> mask = bytes(size);
        // A script that ends early still gives a full-sized mask; 0xAA sets every other bit, so
        // the filled part is neither blank nor solid.
        mask.resize(size, 0xAA);
        (void)hb.DrawImageMask(h, x, y, a, b, c, d, 0.0f, 0.0f, w, ht, in.u8() % 3, uint32_t(size), mask.data());
        break;
    }
    case 34: {
        // An image of up to 64 x 64: any space, depth, palette and matrix the script names.
        const uint16_t w = uint16_t(1 + in.u8() % 64), ht = uint16_t(1 + in.u8() % 64);
        // The modulos below must match the lengths of these two tables, 6 and 5; change them
        // together.
        static const uint16_t spaces[] = {3, 4, 10, 11, 0, 5};
        static const uint16_t depths[] = {1, 4, 8, 2, 16};
        const uint16_t space = spaces[in.u8() % 6], depth = depths[in.u8() % 5];
        const uint16_t order = uint16_t(in.u8() % 3);
        const float x = in.coordinate(), y = in.coordinate();
        // Each matrix term is a signed byte in sixteenths, from -8 to 7.9375: 0x10 gives 1.0 and
        // 0xF0 gives -1.0.
        const float a = float(int8_t(in.u8())) / 16.0f, b = float(int8_t(in.u8())) / 16.0f;
        const float c = float(int8_t(in.u8())) / 16.0f, d = float(int8_t(in.u8())) / 16.0f;
        const uint16_t entries = uint16_t(in.u8());
        // The palette is not padded, unlike the pixels. The call is told its real length, so
        // entries may claim more colours than there are bytes.
        const std::vector<uint8_t> palette = bytes(size_t(entries) * 3);
        // Three samples per pixel are counted only for space 4 with order 1, otherwise one, and
        // the bits are rounded up to whole bytes. A width of 10 at depth 8 gives 30 bytes or 10;
        // at depth 1 with one sample it gives 2.
        const size_t rowBytes = (size_t(w) * (space == 4 && order == 1 ? 3 : 1) * depth + 7) / 8;
        const size_t size = rowBytes * ht;
        std::vector<uint8_t> pixels = bytes(size);
        pixels.resize(size, 0x5A);
        (void)hb.DrawImage(h, x, y, a, b, c, d, 0.0f, 0.0f, w, ht, 0, 0, 0u, 1, space, depth, entries,
                           uint32_t(palette.size()), palette.empty() ? nullptr : palette.data(), order, depth, 1,
                           uint32_t(size), nullptr, pixels.data(), nullptr);
        break;
    }
    case 35: {
        // A glyph blob: its own length field is made to tell the truth.
        const size_t n = in.u8() + in.u8();
        std::vector<uint8_t> blob = bytes(n);
        // At least 24 bytes are kept, the missing ones zero, so the length can be written at
        // offset 4 even when n is 0.
        blob.resize(n < 24 ? 24 : n, 0);
        // Taken after the resize, so the length written covers the padding: 10 script bytes give
        // 24.
        const uint32_t total = uint32_t(blob.size());
        std::memcpy(blob.data() + 4, &total, 4);
        (void)hb.DrawDataFont(h, in.coordinate(), in.coordinate(), in.u8() % 4, blob.data());
        break;
    }
    case 36: {
        // A DrawFont glyph record, its rows all there.
        uint8_t head[18] = {};
        const std::vector<uint8_t> given = in.bytes(sizeof head);
        std::copy(given.begin(), given.end(), head);
        uint16_t height = 0, width = 0;
        std::memcpy(&height, head + 12, 2);
        std::memcpy(&width, head + 14, 2);
        // Reducing the height to 0 to 63 and the width to 0 to 255 bounds the record. A height of
        // 100 becomes 36, and 64 becomes 0.
        height %= 64;
        width %= 256;
        // The reduced sizes go back into the header, so the record names the same height its rows
        // are built for.
        std::memcpy(head + 12, &height, 2);
        std::memcpy(head + 14, &width, 2);
        std::vector<uint8_t> record(head, head + 18);
        const std::vector<uint8_t> rows = bytes(size_t(head[16]) * height);
        record.insert(record.end(), rows.begin(), rows.end());
        // Rows the script left short become zeros and 512 more zero bytes follow them. With 4 at
        // offset 16 and a height of 10, the record is 18 + 40 + 512 = 570 bytes.
        record.resize(18 + size_t(head[16]) * height + 256 * 2, 0);
        const HB_IntPoint at{int32_t(in.coordinate()), int32_t(in.coordinate())};
        (void)hb.DrawFont(h, &at, record.data(), 0);
        break;
    }
    case 37: (void)hb.DrawEllipseArc(h, in.coordinate(), in.coordinate(), in.coordinate(), in.coordinate(), in.coordinate(), in.coordinate()); break;
    case 38: (void)hb.AddEllipseChordPath(h, in.coordinate(), in.coordinate(), in.coordinate(), in.coordinate(), in.coordinate(), in.coordinate()); break;
    default: (void)hb.DrawEllipsePie(h, in.coordinate(), in.coordinate(), in.coordinate(), in.coordinate(), in.coordinate(), in.coordinate()); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzReader in{data, size};
    int32_t colourByte = 0;
    uint8_t colourValue = 0;
    const SjSettings settings = settingsOf(in, &colourByte, &colourValue);
    // Both sides fall between 32 and 1055, below the 1200 maximum given in the settings: a raw
    // 5000 becomes 936.
    const uint16_t width = uint16_t(32 + in.u16() % 1024), height = uint16_t(32 + in.u16() % 1024);
    // The calls begin at byte 16 however many bytes the settings and the page size used, so a
    // change to those reads does not shift the calls of saved inputs.
    in.at = 16;
    FuzzJob job(settings);
    if (!job.startPage(width, height, colourByte, colourValue))
        return 0;
    // The limit of 400 calls keeps a long input from making a single run too slow.
    for (int32_t calls = 0; !in.done() && calls < 400; ++calls)
        call(job.hb(), job.handle(), in);
    // The page is ended whatever state the calls left, including an unfinished path or a clip
    // still set.
    job.endPage();
    return 0;
}
