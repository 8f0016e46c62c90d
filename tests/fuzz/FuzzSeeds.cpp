// Writes the seeds of the decomposer's fuzz targets, one folder per target under the folder
// given: HB call scripts (the sample job's kinds of drawing and the hostile calls that once
// broke the decomposer), image calls of every colour space, glyph blobs from a real font,
// OVRA pages our encoder wrote, and ICC profiles made byte by byte.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "EdgeSink/Codec/ES_OVRAEncoder.h"
#include "EdgeSink/ES_LinePool.h"
#include "EdgeSink/ES_Stream.h"
#include "FuzzJob.h"
#include "SampleGlyphs.h"
#include "support/BusyStrokes.h"
#include "support/FailedReplayRun.h"
#include "support/HostPool.h"
#include "support/IccBytes.h"
#include "support/ScatteredGlyph.h"
#include "support/StretchedDashes.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Writer {
    Bytes b;
    Writer& u8(uint32_t v)
    {
        b.push_back(uint8_t(v));
        return *this;
    }
    Writer& u16(uint32_t v) { return u8(v).u8(v >> 8); }
    Writer& i32(int32_t v) { return u16(uint32_t(v)).u16(uint32_t(v) >> 16); }
    // A coordinate as the script reads it, in quarter pixels.
    Writer& xy(float x, float y) { return u16(uint16_t(int16_t(x * 4))).u16(uint16_t(int16_t(y * 4))); }
    Writer& f(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return i32(int32_t(bits));
    }
    Writer& bytes(const Bytes& more)
    {
        b.insert(b.end(), more.begin(), more.end());
        return *this;
    }
};

// The script header: flags, object bits, resolution, halftone parameter, colour byte and
// value, page width and height codes, then padding to 16 bytes.
Writer header(uint8_t flags = 1, int32_t halftone = 0, uint8_t colourByte = 0, uint8_t colourValue = 0,
              uint16_t widthCode = 600, uint16_t heightCode = 800)
{
    Writer w;
    w.u8(flags).u8(0).u8(0).i32(halftone).u8(colourByte).u8(colourValue).u16(widthCode).u16(heightCode);
    while (w.b.size() < 16)
        w.u8(0);
    return w;
}

bool save(const std::string& folder, const std::string& name, const Bytes& bytes)
{
    mkdir(folder.c_str(), 0755);
    FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
    const bool ok = f != nullptr && (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
    return f != nullptr && std::fclose(f) == 0 && ok;
}

// Opcodes of the script (HbScriptFuzz.cpp).
enum Op : uint8_t {
    InitPath = 0, MovePoint = 1, AddLinePath = 2, ClosePath = 3, DrawPath = 4, AddRectanglePath = 5, AddBezierPath = 6,
    DrawRectangle = 10,
    SetRopMode = 11,
    SetDrawMode = 12, SetSolidColor = 14, SetRectangleClip = 16, ClipPath = 17, SetLineWidth = 18, SetLineCap = 19,
    SetLineJoin = 20, SetLineType = 22,
    DrawCirclePie = 26, SetHatchPattern = 30, DrawImageMask = 33, DrawImage = 34, DrawDataFont = 35, SetAxis = 240,
    AdjustStroke = 241, DrawBezierAnywhere = 242,
};

Bytes shapes()
{
    Writer w = header();
    w.u8(SetDrawMode).u8(2);
    w.u8(SetSolidColor).u8(200).u8(200).u8(200).u8(2).u8(1);
    w.u8(DrawRectangle).xy(20, 20).xy(400, 300).u8(1);
    w.u8(InitPath).u8(MovePoint).xy(100, 500).u8(AddLinePath).u8(2).xy(500, 700).xy(50, 750).u8(ClosePath);
    w.u8(DrawPath);
    w.u8(SetDrawMode).u8(1).u8(SetLineWidth).f(6.0f).u8(SetLineType).u8(2).xy(20, 10).u8(3).u16(0);
    w.u8(DrawCirclePie).xy(300, 400).u16(480).f(0.0f).f(270.0f);
    w.u8(SetHatchPattern).u16(0).u16(0).u8(2).u8(1).u8(1).u8(1).u8(0).u8(0).u8(0).u8(255).u8(255).u8(255).u8(1).u8(2);
    w.u8(SetDrawMode).u8(2).u8(DrawRectangle).xy(500, 50).xy(580, 500).u8(1);
    return w.b;
}

Bytes images()
{
    Writer w = header();
    // 8 x 8 gray pixels and an 8 x 8 mask.
    w.u8(DrawImage).u8(7).u8(7).u8(0).u8(2).u8(1).xy(100, 100).u8(4).u8(0).u8(0).u8(4).u8(0);
    for (int i = 0; i < 64; ++i)
        w.u8(i * 4);
    w.u8(DrawImageMask).u8(7).u8(7).xy(300, 100).f(0.25f).f(0).f(0).f(0.25f);
    for (int i = 0; i < 8; ++i)
        w.u8(0xA5);
    w.u8(1);
    w.u8(SetRopMode).u8(2).i32(0x66);
    w.u8(DrawImage).u8(7).u8(7).u8(0).u8(2).u8(1).xy(100, 100).u8(4).u8(0).u8(0).u8(4).u8(0);
    for (int i = 0; i < 64; ++i)
        w.u8(255 - i * 4);
    return w.b;
}

// The hostile calls: ROP codes at the ends of the int32 range, screen numbers past the
// table range, a colour block naming a missing gray curve (byte 57: table 4507).
std::vector<std::pair<std::string, Bytes>> hostile()
{
    std::vector<std::pair<std::string, Bytes>> seeds;
    for (const int32_t code : {INT32_MIN, INT32_MAX, -1}) {
        Writer w = header();
        for (uint8_t mode : {1, 2}) {
            w.u8(SetRopMode).u8(mode).i32(code);
            w.u8(SetDrawMode).u8(2).u8(DrawRectangle).xy(10, 10).xy(300, 200).u8(1);
        }
        seeds.push_back({"rop-" + std::to_string(uint32_t(code)), w.b});
    }
    for (const int32_t screen : {INT32_MAX, INT32_MAX - 2999, INT32_MAX - 3000, -1, INT32_MIN}) {
        Writer w = header(1, screen);
        w.u8(DrawRectangle).xy(10, 10).xy(300, 200).u8(1);
        seeds.push_back({"screen-" + std::to_string(uint32_t(screen)), w.b});
    }
    Writer w = header(1, 0, 57, 7);
    w.u8(DrawRectangle).xy(10, 10).xy(300, 200).u8(1);
    seeds.push_back({"missing-gray-curve", w.b});
    return seeds;
}

// SetAxis with its six terms, every float raw.
void setAxis(Writer& w, const float (&terms)[6])
{
    w.u8(SetAxis);
    for (const float term : terms)
        w.f(term);
}

// The campaigns' busiest strokes at 600 dpi, on the largest page the script makes (1055 x 1055)
// or, where the cost does not grow with the rows, a small one. Curves go four to a call, each
// call on from the last point of the one before.
std::vector<std::pair<std::string, Bytes>> busyStrokes()
{
    std::vector<std::pair<std::string, Bytes>> seeds;
    for (const BusyStroke& c : kBusyStrokes) {
        Writer w = header(1, 0, 0, 0, c.seedPage, c.seedPage);
        if (c.setAxis)
            setAxis(w, c.axis);
        if (c.join != 0)
            w.u8(SetLineJoin).u8(c.join);
        w.u8(SetLineWidth).f(c.width);
        if (c.adjust >= 0)
            w.u8(AdjustStroke).u8(uint32_t(c.adjust));
        if (c.ropMode != 0)
            w.u8(SetRopMode).u8(c.ropMode).i32(c.rop);
        for (int32_t i = 0; i < c.seedRepeats; ++i) {
            float x = c.x, y = c.y;
            for (int32_t at = 0; at < c.curves * 6; at += 24) {
                const int32_t n = std::min(24, c.curves * 6 - at);
                w.u8(DrawBezierAnywhere).u8(uint32_t(n / 6));
                for (int32_t k = 0; k < n; ++k)
                    w.f(c.points[at + k]);
                w.f(x).f(y);
                x = c.points[at + n - 2];
                y = c.points[at + n - 1];
            }
        }
        seeds.push_back({c.name, w.b});
    }
    return seeds;
}

// Round-capped dashes under an axis stretched 1e20 times up and down, on the largest page the
// script makes (1055 x 1055), which holds the path's columns.
Bytes stretchedDashes()
{
    const StretchedDashes& c = kStretchedDashes;
    Writer w = header(1, 0, 0, 0, 1023, 1023);
    setAxis(w, c.axis);
    w.u8(SetLineWidth).f(c.width).u8(SetLineCap).u8(c.cap);
    w.u8(SetLineType).u8(2).xy(c.dashes[0], c.dashes[1]).u8(c.dashStyle).u16(0);
    w.u8(InitPath).u8(MovePoint).xy(c.startX, 0);
    for (int32_t line = 0, k = 0; line < c.lines; ++line) {
        w.u8(AddLinePath).u8(13);
        for (int32_t i = 0; i < 14; ++i)
            w.xy(StretchedDashesX(++k), 0);
    }
    w.u8(DrawPath);
    return w.b;
}

// The raster-operation run over a path the page refused (tests/support/FailedReplayRun.h), on a
// small page: up to the script's 400 calls.
Bytes failedReplayRun()
{
    const FailedReplayRun& c = kFailedReplayRun;
    Writer w = header(1, 0, 0, 0, 100, 100);
    setAxis(w, c.axis);
    w.u8(InitPath).u8(MovePoint).xy(0, 0);
    for (int32_t call = 0; call < c.curveCalls; ++call) {
        w.u8(AddBezierPath).u8(4);
        for (int k = 0; k < 4; ++k)
            w.xy(c.curve[0], c.curve[1]).xy(c.curve[2], c.curve[3]).xy(c.curve[4], c.curve[5]);
    }
    w.u8(InitPath).u8(AddBezierPath).u8(1);
    w.xy(c.refused[0], c.refused[1]).xy(c.refused[2], c.refused[3]).xy(c.refused[4], c.refused[5]);
    w.u8(SetRopMode).u8(c.ropMode).i32(c.rop);
    const auto rectangle = [&] {
        w.u8(DrawRectangle).xy(c.rectangle[0], c.rectangle[1]).xy(c.rectangle[2], c.rectangle[3]).u8(1);
    };
    rectangle();
    w.u8(AdjustStroke).u8(0);
    for (int32_t i = 0; i < c.drawingsAfter; ++i)
        rectangle();
    return w.b;
}

// Page-wide hatched rectangles stacked hundreds deep on the largest page the script makes, the
// ShowPage cases of the HB call campaign: transparent under a code of 16 or more, which leaves
// the destination (each was painted pixel by pixel for nothing), and transparent behind two
// opaque ones that take the whole page (each was walked a stretch of its tile at a time).
std::vector<std::pair<std::string, Bytes>> stackedPatterns()
{
    // Start, foreground and background colours, draw method, colour spaces, polarity,
    // transparency (1: the unset pixels stay), hatch.
    const auto hatch = [](Writer& w, uint8_t transparency) {
        w.u8(SetHatchPattern).u16(0).u16(0).u8(0).u8(0).u8(0).u8(255).u8(255).u8(255);
        w.u8(2).u8(1).u8(1).u8(0).u8(transparency).u8(5);
    };
    const auto rectangle = [](Writer& w, float x0, float y0, float x1, float y1) {
        w.u8(DrawRectangle).xy(x0, y0).xy(x1, y1).u8(1);
    };
    std::vector<std::pair<std::string, Bytes>> seeds;
    for (const bool leaving : {true, false}) {
        Writer w = header(1, 0, 0, 0, 1023, 1023);
        if (leaving)
            w.u8(SetRopMode).u8(2).i32(200);
        hatch(w, 1);
        w.u8(SetDrawMode).u8(2);
        for (int32_t i = 0; i < 376; ++i)
            rectangle(w, float(i % 3), float(i % 5), 1054.0f - float(i % 7), 1054.0f);
        if (!leaving) {
            hatch(w, 0);
            rectangle(w, 0, 0, 600, 1054);
            rectangle(w, 500, 0, 1054, 1054);
        }
        seeds.push_back({leaving ? "hatched-rectangles-under-a-code-that-leaves-the-destination"
                                 : "hatched-rectangles-behind-two-that-take-the-page",
                         w.b});
    }
    return seeds;
}

// Page-wide rectangles copied three hundred deep over one XORed across the page, on the largest
// page the script makes, a hatched one among every eight: every row is a raster-operation row (the
// XOR) and each layer was painted over the whole row in turn, where only the last shows.
Bytes copiesOverAnOperation()
{
    Writer w = header(1, 0, 0, 0, 1023, 1023);
    const auto solid = [&w](uint8_t shade) { w.u8(SetSolidColor).u8(shade).u8(255 - shade).u8(shade / 2).u8(2).u8(1); };
    const auto rectangle = [&w](int32_t i) {
        w.u8(DrawRectangle).xy(float(i % 3), float(i % 5)).xy(1054.0f - float(i % 7), 1054.0f).u8(1);
    };
    w.u8(SetDrawMode).u8(2);
    solid(40);
    w.u8(SetRopMode).u8(2).i32(0x5A);
    rectangle(0);
    w.u8(SetRopMode).u8(2).i32(0xF0);
    for (int32_t i = 1, calls = 6; calls + 3 <= 400; ++i) {
        if (i % 8 == 0) {
            w.u8(SetHatchPattern).u16(0).u16(0).u8(uint32_t(i)).u8(0).u8(0).u8(255).u8(255).u8(255);
            w.u8(2).u8(1).u8(1).u8(0).u8(0).u8(uint32_t(i / 8 % 6));
            rectangle(i);
            solid(uint8_t(i * 7));
            calls += 3;
            continue;
        }
        rectangle(i);
        ++calls;
    }
    return w.b;
}

// The DDI campaign's stuck call on the largest page the script makes: a pen a million pixels
// wide, square-capped and dashed into dots three pixels apart, along paths that cross the page
// again and again, under a clip of rectangles in bands. Every dot's cap holds the page; each
// was sent through the clip row by row.
Bytes widePenUnderAClip()
{
    Writer w = header(1, 0, 0, 0, 1023, 1023);
    w.u8(InitPath);
    for (int32_t band = 0; band < 12; ++band) {
        for (int32_t i = 0; i < 3; ++i) {
            const float x = float(20 + 340 * i + 13 * band), y = float(30 + 85 * band);
            w.u8(MovePoint).xy(x, y).u8(AddRectanglePath).xy(x + 250, y + 60).u8(ClosePath);
        }
    }
    w.u8(ClipPath).u8(2);
    w.u8(SetLineWidth).f(1e6f).u8(SetLineCap).u8(3);
    w.u8(SetLineType).u8(2).xy(0.25f, 0.5f).u8(6).u16(0);
    for (int32_t path = 0; path < 24; ++path) {
        w.u8(InitPath).u8(MovePoint).xy(-20, float(path));
        w.u8(AddLinePath).u8(14);
        for (int32_t i = 1; i <= 15; ++i)
            w.xy(i % 2 != 0 ? 1075.0f : -20.0f, float(70 * i + path));
        w.u8(DrawPath);
    }
    return w.b;
}

// The DDI campaign's seed 19 call 18 on the script's page: one path glyph drawn again and again,
// too big for the glyph cache, with a cache id and without one; each copy the same outline under
// the same matrix. The glyph is a square wound fourteen times, each lap a quarter unit wider,
// under an axis of 80: 16,000 rows, each crossed 28 times and filled by one run.
Bytes oneBigPathGlyphAgainAndAgain()
{
    constexpr int32_t kLaps = 14;
    constexpr int32_t kPoints = 4 * kLaps;
    constexpr float kScale = 80.0f;
    Bytes blob(16 + 8 * kPoints + (kPoints + 3) / 2, 0);
    const uint32_t total = uint32_t(blob.size());
    static_assert(16 + 8 * kPoints + (kPoints + 3) / 2 > 255 && 16 + 8 * kPoints + (kPoints + 3) / 2 <= 510);
    const float size = 40.0f;
    const uint16_t count = kPoints;
    const int16_t codes = kPoints + 2;
    blob[0] = 1;
    std::memcpy(blob.data() + 4, &total, 4);
    std::memcpy(blob.data() + 8, &size, 4);
    std::memcpy(blob.data() + 12, &count, 2);
    std::memcpy(blob.data() + 14, &codes, 2);
    for (int32_t lap = 0; lap < kLaps; ++lap) {
        const float a = 100.0f + 0.25f * float(lap);
        const float corners[8] = {-a, -a, a, -a, a, a, -a, a};
        std::memcpy(blob.data() + 16 + 32 * lap, corners, sizeof corners);
    }
    // A move, lines, a close and the end, two codes a byte.
    for (int32_t i = 0; i < codes; ++i) {
        const uint8_t code = i == 0 ? 1 : i <= kPoints - 1 ? 2 : i == kPoints ? 5 : 6;
        blob[size_t(16 + 8 * kPoints + i / 2)] |= uint8_t(i % 2 == 0 ? code << 4 : code);
    }
    Writer w = header();
    setAxis(w, {kScale, 0, 0, kScale, 0, 0});
    for (int32_t copy = 0; copy < 100; ++copy) {
        // The script reads the blob's length as the sum of two bytes.
        w.u8(DrawDataFont).u8(255).u8(total - 255).bytes(blob);
        w.xy(float(copy % 5), float(copy % 3)).u8(uint32_t(copy % 2));
    }
    return w.b;
}

// Round-capped dashes under an axis stretched 50 times taller than wide (each cap a disc 20
// pixels across and a thousand rows tall) across the page, through a clip of three rectangles
// in one band 30 rows tall and 170 columns wide, on the largest page the script makes: the DDI
// campaign's seed 7 call 221.
Bytes stretchedCapsUnderASmallClip()
{
    Writer w = header(1, 0, 0, 0, 1023, 1023);
    w.u8(InitPath);
    for (int32_t i = 0; i < 3; ++i) {
        const float x = float(420 + 60 * i);
        w.u8(MovePoint).xy(x, 500).u8(AddRectanglePath).xy(x + 50, 520 + 5 * i).u8(ClosePath);
    }
    w.u8(ClipPath).u8(2);
    setAxis(w, {2, 0, 0, 100, 0, 0});
    w.u8(SetLineWidth).f(10).u8(SetLineCap).u8(2);
    w.u8(SetLineType).u8(2).xy(2.0f, 1.0f).u8(6).u16(0);
    for (int32_t path = 0; path < 16; ++path) {
        w.u8(InitPath).u8(MovePoint).xy(1.0f + float(path), 0.5f);
        w.u8(AddLinePath).u8(13);  // 14 points
        for (int32_t i = 1; i <= 14; ++i)
            w.xy(i % 2 != 0 ? 500.0f - float(path) : 1.0f + float(path), 0.5f + 0.6f * float(i));
        w.u8(DrawPath);
    }
    return w.b;
}

// A pen a third of the page wide along a path of 5,800 points anywhere on the largest page the
// script makes: the DDI campaign's strokes under a pen 2,000 pixels wide. Every row runs
// thousands of the stroke's wide pieces, of which the few in front take it whole together.
Bytes widePenAcrossThePage()
{
    Writer w = header(1, 0, 0, 0, 1023, 1023);
    w.u8(SetLineWidth).f(350.0f);
    w.u8(InitPath).u8(MovePoint).xy(500, 500);
    uint32_t state = 2000;
    const auto next = [&state](uint32_t range) {
        state = state * 1103515245u + 12345u;
        return float((state >> 8) % range);
    };
    for (int32_t call = 0; call < 390; ++call) {
        w.u8(AddLinePath).u8(14);  // 15 points
        for (int32_t i = 0; i < 15; ++i)
            w.xy(next(1055), next(1055));
    }
    w.u8(DrawPath);
    return w.b;
}

// Dots of a round pen 300 wide, a disc every few pixels of path, on the largest page the script
// makes: the DDI campaign's seed 20 call 365. The discs overlap some sixty deep; as records they
// filled the display list again and again.
Bytes dotsOfAWideRoundPen()
{
    Writer w = header(1, 0, 0, 0, 1023, 1023);
    w.u8(SetLineWidth).f(300).u8(SetLineCap).u8(2).u8(SetLineJoin).u8(2);
    w.u8(SetLineType).u8(2).xy(0.5f, 2.0f).u8(6).u16(0);
    for (int32_t path = 0; path < 2; ++path) {
        w.u8(InitPath).u8(MovePoint).xy(40.0f + 9.0f * float(path), 60.0f);
        w.u8(AddLinePath).u8(13);  // 14 points
        for (int32_t i = 1; i <= 14; ++i)
            w.xy(i % 2 != 0 ? 980.0f - 7.0f * float(path) : 40.0f + 5.0f * float(path), 60.0f + 65.0f * float(i));
        w.u8(DrawPath);
    }
    return w.b;
}

// Image calls (ImageRecordFuzz.cpp): 32 header bytes, then palette, mask and pixels.
Bytes imageCall(uint8_t w, uint8_t h, uint8_t space, uint8_t depth, uint8_t order, uint16_t entries,
                uint16_t paletteBytes, uint16_t imageBytes, int8_t a, int8_t b, int8_t c, int8_t d)
{
    Writer x;
    x.u8(w - 1).u8(h - 1).u8(space).u8(depth).u8(depth).u8(order).u16(entries).u16(paletteBytes);
    x.u8(0).u8(0).u8(1).u8(1).u8(uint8_t(a)).u8(uint8_t(b)).u8(uint8_t(c)).u8(uint8_t(d)).xy(200, 300);
    x.u16(imageBytes).u16(0);
    while (x.b.size() < 32)
        x.u8(0);
    for (uint16_t i = 0; i < paletteBytes; ++i)
        x.u8(i * 11);
    for (uint16_t i = 0; i < imageBytes; ++i)
        x.u8(i * 7 + i / 13);
    return x.b;
}

// An OVRA page our encoder wrote: the four selector bytes, then the stream.
Bytes ovraPage(int32_t formatIndex, int32_t width, int32_t height)
{
    static const EsPixelFormat formats[] = {{1, 1, 0, 0}, {2, 3, 0, 0}, {2, 4, 1, 0}, {2, 4, 2, 1}, {4, 4, 0, 0}};
    const EsPixelFormat format = formats[formatIndex];
    const int32_t type = 8;
    HostPool pool(8u << 20);
    const std::string path = FuzzFolder() + "/seed.ovra";
    FILE* file = std::fopen(path.c_str(), "w+b");
    if (file == nullptr)
        return {};
    EsStream* out = ES_CreateStream(ES_STREAM_FILE, 1 << 16, 0, nullptr, pool.context());
    Bytes code;
    if (out != nullptr && out->Open(out, nullptr, 0, ES_STREAM_WRITE, uint64_t(fileno(file))) == 0) {
        const EsComponentSpec spec = {1, 0, 8, 0, 32, 3, 1, 1};
        EsLinePool* lines = ES_CreateLinePool(pool.context(), width, height, 4, &spec);
        EsEncoder* e = lines == nullptr ? nullptr
                                        : ES_CreateOVRAEncoder(0, 8, type, &format, 8, type, &format, lines, out,
                                                               nullptr, pool.context());
        bool ok = e != nullptr && e->SelectPlane(e, 1, nullptr) == 0 && e->StartPage(e, width, height, &format) == 0;
        const int32_t bytes = format.colourSpace <= 1 ? 1 : format.colourSpace == 4 ? 4 : format.components;
        for (int32_t y = 0; ok && y < height; ++y) {
            EsLineNode* node = e->GetLineNode(e);
            ok = node != nullptr;
            if (!ok)
                break;
            // A colour run, an image run of a ramp, a colour run.
            const int32_t third = width / 3;
            node->runCount = 0;
            auto run = [&](int32_t x0, int32_t x1, bool image) {
                if (x1 < x0)
                    return;
                EsRun& r = node->runs[node->runCount++];
                r = EsRun{};
                r.x0 = int16_t(x0);
                r.x1 = int16_t(x1);
                r.attr = image ? ES_RUN_IMAGE : 0;
                if (image) {
                    r.image = node->pixels + x0 * bytes;
                    for (int32_t x = x0; x <= x1; ++x)
                        for (int32_t k = 0; k < bytes; ++k)
                            node->pixels[x * bytes + k] = uint8_t(x * 9 + y * 5 + k * 60);
                } else {
                    for (int32_t k = 0; k < bytes; ++k)
                        r.colour[k] = uint8_t(y * 3 + k * 40);
                }
            };
            run(0, third - 1, false);
            run(third, 2 * third - 1, true);
            run(2 * third, width - 1, false);
            node->imageKind = ES_IMAGE_FULL;
            ok = e->EncodeLine(e, node) == 0;
        }
        ok = ok && e->EndPage(e) >= 0;
        if (e != nullptr)
            e->Destroy(e);
        else if (lines != nullptr)
            ES_ReleaseLinePool(lines);
        if (ok) {
            std::fflush(file);
            const long size = std::ftell(file);
            code.resize(size_t(size > 0 ? size : 0));
            std::rewind(file);
            if (std::fread(code.data(), 1, code.size(), file) != code.size())
                code.clear();
        }
    }
    if (out != nullptr)
        out->Destroy(out);
    std::fclose(file);
    std::remove(path.c_str());
    if (code.empty())
        return {};
    Bytes seed = {uint8_t(formatIndex), 0, uint8_t(width - 1), uint8_t(height - 1)};
    seed.insert(seed.end(), code.begin(), code.end());
    return seed;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
        return 2;
    }
    const std::string root = argv[1];
    mkdir(root.c_str(), 0755);
    bool ok = true;

    const std::string scripts = root + "/hb_script_fuzz";
    ok = save(scripts, "shapes", shapes()) && ok;
    ok = save(scripts, "images", images()) && ok;
    for (const auto& [name, bytes] : hostile())
        ok = save(scripts, name, bytes) && ok;
    for (const auto& [name, bytes] : busyStrokes())
        ok = save(scripts, name, bytes) && ok;
    ok = save(scripts, "path-a-failed-raster-operation-replay-cannot-build", failedReplayRun()) && ok;
    ok = save(scripts, kStretchedDashes.name, stretchedDashes()) && ok;
    for (const auto& [name, bytes] : stackedPatterns())
        ok = save(scripts, name, bytes) && ok;
    ok = save(scripts, "page-wide-copies-over-a-raster-operation", copiesOverAnOperation()) && ok;
    ok = save(scripts, "a-dashed-pen-wider-than-the-page-under-a-clip", widePenUnderAClip()) && ok;
    ok = save(scripts, "round-capped-dashes-under-a-tall-stretch-through-a-small-clip", stretchedCapsUnderASmallClip()) &&
         ok;
    ok = save(scripts, "one-big-path-glyph-again-and-again", oneBigPathGlyphAgainAndAgain()) && ok;
    ok = save(scripts, "a-pen-a-third-of-the-page-wide-along-thousands-of-points", widePenAcrossThePage()) && ok;
    ok = save(scripts, "dots-of-a-wide-round-pen", dotsOfAWideRoundPen()) && ok;

    const std::string calls = root + "/image_record_fuzz";
    ok = save(calls, "gray8", imageCall(16, 16, 3, 8, 1, 0, 0, 256, 16, 0, 0, 16)) && ok;
    ok = save(calls, "gray1-scaled", imageCall(16, 16, 3, 1, 1, 0, 0, 32, 4, 0, 0, 4)) && ok;
    ok = save(calls, "rgb-turned", imageCall(8, 4, 4, 8, 1, 0, 0, 96, 0, 8, -8, 0)) && ok;
    ok = save(calls, "palette4", imageCall(16, 8, 11, 4, 1, 16, 48, 64, -16, 0, 0, 16)) && ok;
    ok = save(calls, "lookup8", imageCall(16, 8, 10, 8, 1, 256, 256, 128, 32, 0, 0, 32)) && ok;

    const std::string glyphs = root + "/glyph_blob_fuzz";
    const SjFont& font = SJ_SampleFont(SJ_FONT, 60, 0);
    const SjFont& bold = SJ_SampleFont(SJ_FONT, 60, 10);
    if (!font.error.empty() || !bold.error.empty()) {
        std::fprintf(stderr, "%s\n", font.error.empty() ? bold.error.c_str() : font.error.c_str());
        return 1;
    }
    for (const char c : std::string("g@&")) {
        ok = save(glyphs, std::string("outline-") + std::to_string(int(c)), font.of(c).outline) && ok;
        ok = save(glyphs, std::string("bitmap-") + std::to_string(int(c)), font.of(c).bitmap) && ok;
        ok = save(glyphs, std::string("record-") + std::to_string(int(c)), font.of(c).fontRecord) && ok;
    }
    ok = save(glyphs, "outline-bold", bold.of('B').outline) && ok;
    ok = save(glyphs, "outline-thousands-of-scattered-points", scatteredGlyphBlob(kScatteredGlyph, 7.2f)) && ok;

    const std::string ovra = root + "/ovra_decoder_fuzz";
    for (int32_t f = 0; f < 5; ++f) {
        const Bytes page = ovraPage(f, 40 + f * 20, 12);
        ok = !page.empty() && save(ovra, "page-" + std::to_string(f), page) && ok;
    }

    const std::string profiles = root + "/icc_profile_fuzz";
    const std::vector<icc::Tag> matrix = {
        icc::curve("rTRC", {0x0233}), icc::curve("gTRC", {0x0233}), icc::curve("bTRC", {0x0233}),
        icc::xyz("rXYZ", 0.4361, 0.2225, 0.0139), icc::xyz("gXYZ", 0.3851, 0.7169, 0.0971),
        icc::xyz("bXYZ", 0.1431, 0.0606, 0.7141), icc::xyz("wtpt", 0.9642, 1.0, 0.8249)};
    ok = save(profiles, "matrix", icc::profile(icc::Header{}, matrix)) && ok;
    const std::vector<icc::Tag> grid = {icc::lut16(
        3,
        [](int r, int g, int b, uint16_t* o) {
            o[0] = uint16_t(r * 20000);
            o[1] = uint16_t(g * 20000);
            o[2] = uint16_t(b * 20000);
        },
        3, 3)};
    icc::Header lab;
    lab.pcs = "Lab ";
    ok = save(profiles, "grid", icc::profile(lab, grid)) && ok;

    // The colour transforms read every tag and take 8-bit tables too.
    const std::string transforms = root + "/icc_transform_fuzz";
    std::vector<icc::Tag> described = matrix;
    described.push_back(icc::Tag{"desc", {'d', 'e', 's', 'c', 0, 0, 0, 0, 0, 0, 0, 1, 'x', 0}});
    ok = save(transforms, "matrix", icc::profile(icc::Header{}, described)) && ok;
    icc::Header scanner;
    scanner.deviceClass = "scnr";
    scanner.pcs = "Lab ";
    ok = save(transforms, "grid16", icc::profile(scanner, {grid[0], matrix[6]})) && ok;
    const icc::Tag table8 = icc::lut8(3, [](int r, int g, int b, uint8_t* o) {
        o[0] = uint8_t(r * 120);
        o[1] = uint8_t(128 + g * 20);
        o[2] = uint8_t(128 - b * 20);
    });
    ok = save(transforms, "grid8", icc::profile(scanner, {table8, matrix[6]})) && ok;
    return ok ? 0 : 1;
}
