// Random HB calls with hostile arguments: values at the edges of their types (+-3e38, +-inf,
// NaN, INT32_MAX), huge and tiny matrices, image data shorter than its geometry, page calls out
// of order. Every buffer handed over is as long as the call says it is, so that whatever is read
// past it is the decomposer's fault.
#pragma once
#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "HB_Api.h"

namespace hostile {

// Drives one handle with a repeatable run of calls. next() picks the call, the private generators
// below make its arguments from the single random_ engine, and log() passes the result back. Since
// everything draws from that engine, adding or dropping one draw anywhere changes every later call
// of a given seed. The only state kept about the page is shown_ and printed_.
class Calls {
public:
    // trace: every call is printed to stderr before it is made, to find the one that hangs.
    Calls(HB_Handle handle, uint32_t seed, HB_PageDescriptor page, HB_PageParameter parameter, HB_SpoolBlock* spool,
          bool trace)
        : h_(handle), random_(seed), page_(page), parameter_(parameter), spool_(spool), trace_(trace)
    {
    }

    // Makes one random call; its result.
    int32_t next()
    {
        ++made_;
        // Cases 0 to 46 and the default for 47 make up the 48 outcomes. Calls under two labels,
        // such as DrawPath or DrawRectangle, come up twice as often. A new case needs the bound
        // raised with it, or it takes the default's place.
        switch (below(48)) {
        case 0: return log("InitPath", HB_InitPath(h_));
        case 1: return call("MovePoint", HB_MovePoint, std::tuple{coordinate(), coordinate()});
        case 2: {
            const uint16_t n = count(48);
            std::vector<HB_FloatPoint> p = points(n);
            return log("AddLinePath", HB_AddLinePath(h_, n, p.data()));
        }
        case 3: return log("ClosePath", HB_ClosePath(h_));
        case 4:
        case 5: return log("DrawPath", HB_DrawPath(h_, 0));
        case 6: return call("AddRectanglePath", HB_AddRectanglePath, std::tuple{coordinate(), coordinate()});
        case 7: {
            // The buffer holds three points for each unit of n, so n = 6 comes with 18.
            const uint16_t n = count(6);
            std::vector<HB_FloatPoint> p = points(uint16_t(n * 3));
            return log("AddBezierPath", HB_AddBezierPath(h_, n, p.data()));
        }
        case 8:
            return call("AddEllipseArcPath", HB_AddEllipseArcPath,
                        std::tuple{coordinate(), coordinate(), length(), length(), angle(), angle()});
        case 9:
            return call("AddEllipsePiePath", HB_AddEllipsePiePath,
                        std::tuple{coordinate(), coordinate(), length(), length(), angle(), angle()});
        case 10:
            return call("AddRoundRectanglePath", HB_AddRoundRectanglePath,
                        std::tuple{coordinate(), coordinate(), coordinate(), coordinate(), length(), length()});
        case 11:
        case 12:
            return call("DrawRectangle", HB_DrawRectangle,
                        std::tuple{coordinate(), coordinate(), coordinate(), coordinate(), uint16_t(below(3))});
        case 13: return call("SetRopMode", HB_SetRopMode, std::tuple{int32_t(below(4)), rop()});
        case 14: return log("SetDrawMode", HB_SetDrawMode(h_, uint16_t(below(5))));
        case 15: return log("SetFillMode", HB_SetFillMode(h_, uint16_t(below(3))));
        case 16: {
            // The deduced tuple stores a pointer to this array, not a copy of its bytes, so the
            // array has to live until the call is made. The colour arrays of the pattern cases
            // work the same way.
            const uint8_t colour[3] = {byte(), byte(), byte()};
            return call("SetSolidColor", HB_SetSolidColor,
                        std::tuple{uint16_t(1 + below(3)), uint16_t(3 + below(2)), colour});
        }
        case 17: return log("InitClip", HB_InitClip(h_));
        case 18: {
            const HB_IntPoint a{integer(), integer()}, b{integer(), integer()};
            return log("SetRectangleClip", HB_SetRectangleClip(h_, uint16_t(1 + below(5)), &a, &b));
        }
        case 19: return log("ClipPath", HB_ClipPath(h_, uint16_t(1 + below(5))));
        case 20: return log("SetLineWidth", HB_SetLineWidth(h_, length()));
        case 21: return log("SetLineCap", HB_SetLineCap(h_, uint16_t(1 + below(3))));
        case 22: return log("SetLineJoin", HB_SetLineJoin(h_, uint16_t(1 + below(3))));
        case 23: return log("SetMiterLimit", HB_SetMiterLimit(h_, length()));
        case 24: {
            const uint16_t n = count(40);
            // The spare entry keeps data() pointing at a real element when n is 0. The entries
            // themselves may be negative, zero or NaN.
            std::vector<float> dashes(n + 1u);
            for (float& d : dashes)
                d = length();
            return call("SetLineType", HB_SetLineType, std::tuple{uint16_t(below(7)), length(), n, dashes.data()});
        }
        case 25: {
            const uint16_t n = count(48);
            std::vector<HB_ShortPoint> p(n + 1u);
            for (HB_ShortPoint& q : p)
                q = {shortValue(), shortValue()};
            return log("DrawLine", HB_DrawLine(h_, n, p.data()));
        }
        case 26:
            return call("DrawCircleArc", HB_DrawCircleArc,
                        std::tuple{coordinate(), coordinate(), length(), angle(), angle()});
        case 27:
            return call("DrawCirclePie", HB_DrawCirclePie,
                        std::tuple{coordinate(), coordinate(), length(), angle(), angle()});
        case 28:
            return call("DrawEllipseChord", HB_DrawEllipseChord,
                        std::tuple{coordinate(), coordinate(), length(), length(), angle(), angle()});
        case 29:
            return call("DrawEllipsePie", HB_DrawEllipsePie,
                        std::tuple{coordinate(), coordinate(), length(), length(), angle(), angle()});
        case 30:
        case 31: {
            const uint16_t n = count(16);
            std::vector<HB_FloatPoint> p = points(uint16_t(n * 3));
            return call("DrawBezier", HB_DrawBezier, std::tuple{n, coordinate(), coordinate(), p.data()});
        }
        case 32:
            return call("DrawRoundRectangle", HB_DrawRoundRectangle,
                        std::tuple{coordinate(), coordinate(), coordinate(), coordinate(), length(), length()});
        case 33:
        case 34: return imageMask();
        case 35: return image();
        case 36:
            return call("SetAxis", HB_SetAxis,
                        std::tuple{scale(), term(), term(), scale(), coordinate(), coordinate()});
        // Case 36 hardly ever hits the identity: scale() would have to give 1 twice, about one
        // chance in 144, with zero terms and offsets besides.
        case 37: return log("SetAxis identity", HB_SetAxis(h_, 1, 0, 0, 1, 0, 0));
        case 38: {
            const int32_t result = HB_ShowPage(h_);
            // A later ShowPage that fails does not take back an earlier one that worked.
            shown_ = shown_ || result == 0;
            return log("ShowPage", result);
        }
        case 39: {
            const int32_t result = HB_EndPage(h_, 0);
            // Adds 1 when EndPage gives 0 on a page that was shown, else 0. The flag is then
            // cleared whatever the result, so after a failed EndPage another ShowPage must succeed
            // before a page can count.
            printed_ += result == 0 && shown_;
            shown_ = false;
            return log("EndPage", result);
        }
        case 40: {
            // Copies are handed over, so that anything the call writes into them does not carry
            // into the next StartPage.
            HB_PageDescriptor page = page_;
            HB_PageParameter parameter = parameter_;
            const int32_t result = HB_StartPage(h_, &page, spool_, &parameter);
            // A refused StartPage leaves the flag alone: a page already shown can still be counted
            // when it ends.
            if (result == 0)
                shown_ = false;
            return log("StartPage", result);
        }
        case 41: return call("SetGraphicsMode", HB_SetGraphicsMode, std::tuple{uint16_t(below(2)), uint16_t(below(2))});
        case 42: return log("AdjustStroke", HB_AdjustStroke(h_, int32_t(below(2))));
        case 43: {
            const HB_IntPoint start{integer(), integer()};
            const uint8_t fg[3] = {byte(), byte(), byte()}, bg[3] = {byte(), byte(), byte()};
            return call("SetHatchPattern", HB_SetHatchPattern,
                        std::tuple{&start, uint16_t(1 + below(3)), 4, 3, int32_t(below(2)), fg, bg,
                                   uint16_t(1 + below(2)), uint8_t(1 + below(7))});
        }
        case 44:
            return call("DrawEllipseArc", HB_DrawEllipseArc,
                        std::tuple{coordinate(), coordinate(), length(), length(), angle(), angle()});
        case 45:
            return call("AddEllipseChordPath", HB_AddEllipseChordPath,
                        std::tuple{coordinate(), coordinate(), length(), length(), angle(), angle()});
        case 46: {
            const uint16_t n = count(16);
            std::vector<HB_ShortPoint> p(n + 1u);
            std::vector<uint16_t> lengths(n + 1u);
            for (uint16_t i = 0; i < n; ++i) {
                p[i] = {shortValue(), shortValue()};
                // Lengths take the full 16 bits, so a start of 32767 with a length of 65535
                // reaches 98302, more than a 16-bit sum can hold.
                lengths[i] = uint16_t(random_());
            }
            return log("DrawScanline", HB_DrawScanline(h_, n, p.data(), lengths.data()));
        }
        default: {
            const HB_IntPoint at{integer(), integer()};
            const uint8_t fg[3] = {byte(), byte(), byte()}, bg[3] = {byte(), byte(), byte()};
            const uint16_t w = uint16_t(1 + below(40)), ht = uint16_t(1 + below(40));
            // The call carries no byte count, so the size must follow from w and ht alone: rows
            // are padded to whole bytes, and 33 by 10 takes 5 * 10 = 50. That is why this buffer
            // is not shortened as image data is.
            const std::vector<uint8_t> bits = bytes(size_t((w + 7) / 8) * ht);
            return call("SetMaskPattern", HB_SetMaskPattern,
                        std::tuple{&at, uint16_t(1 + below(3)), 4, 4, int32_t(below(2)), fg, bg, uint16_t(1 + below(2)),
                                   w, ht, bits.data()});
        }
        }
    }

    int32_t made() const { return made_; }
    // Pages shown and ended with 0, which the stream must hold.
    int32_t printed() const { return printed_; }
    // True from a successful ShowPage until the next EndPage or successful StartPage; tells a
    // caller who stops in between that a shown page is still open.
    bool shown() const { return shown_; }

private:
    // Gives 0 to n - 1; n must not be 0. The standard fixes the numbers mt19937 yields but not
    // those of its distributions, so a plain remainder keeps a seed's calls the same across
    // libraries.
    uint32_t below(uint32_t n) { return random_() % n; }
    uint8_t byte() { return uint8_t(random_()); }

    // next() has already advanced made_, so the first call is numbered 1.
    int32_t log(const char* name, int32_t result)
    {
        if (trace_)
            std::fprintf(stderr, "%d %s -> %d\n", made_, name, result);
        return result;
    }
    // A call's arguments are evaluated in no set order, a braced list's from left to right: the
    // values drawn for one call are taken in a tuple, so that a seed makes the same calls under
    // every compiler.
    template <class F, class... A>
    int32_t call(const char* name, F f, const std::tuple<A...>& args)
    {
        // The handle is put in front here and is not part of the tuple. Arguments convert to the
        // parameter types of f at this point, so a null pointer must be stored as nullptr: a 0 in
        // the tuple is an int and would not convert to a pointer.
        return log(name, std::apply([&](const A&... a) { return f(h_, a...); }, args));
    }

    // A value a host may send for a coordinate: mostly on or near the page, else at the edges.
    float coordinate()
    {
        constexpr float kInf = std::numeric_limits<float>::infinity();
        // 2147483647 has no exact float and becomes 2147483648, one past INT32_MAX. Doubling 3e38
        // already overflows to infinity, so sums of two finite edges can leave the range too.
        static const float edges[] = {3e38f,  -3e38f,  3.4e38f,      -3.4e38f,      kInf,     -kInf,   std::nanf(""),
                                      1e20f,  -1e20f,  -4.37e20f,    2147483647.0f, 878082.1f, 431903.6f, 1e-30f,
                                      65536.f, -65536.f, 32767.f,    -1e6f,         0.0f,     1e10f};
        // Two draws in three give -500 to 1499.875 in steps of an eighth. The cast comes before
        // the subtraction because in unsigned arithmetic 0 - 4000 would wrap to 4294963296.
        if (below(3) != 0)
            return float(int32_t(below(16000)) - 4000) / 8.0f;
        return edges[below(sizeof edges / sizeof edges[0])];
    }
    // Widths, radii, dash entries and limits: small, huge or no number.
    float length()
    {
        static const float special[] = {3e38f, 3.4e38f, std::numeric_limits<float>::infinity(), std::nanf(""),
                                        -1.0f, 0.0f,    1e-30f, 1e20f, 2816.9f, 1767.2f, 0.5f, 1e5f};
        // Half the draws give 0 to 249.9375 in steps of a sixteenth.
        if (below(2) != 0)
            return float(below(4000)) / 16.0f;
        return special[below(sizeof special / sizeof special[0])];
    }
    float angle()
    {
        static const float special[] = {0.0f, 360.0f, -359.9f, 90.0f, 1e-3f, std::nanf(""), 3e38f};
        // Two draws in three give -360.0 to 359.9 in tenths of a degree, so an end angle is often
        // below its start.
        if (below(3) != 0)
            return float(int32_t(below(7200)) - 3600) / 10.0f;
        return special[below(sizeof special / sizeof special[0])];
    }
    // Matrix terms: ordinary scales, the small scale of a coarse host, huge and no number.
    float scale()
    {
        static const float special[] = {1.0f,    0.00334f, 0.5f, 2.0f, -1.0f, 3e38f, 1e-30f,
                                        std::nanf(""), std::numeric_limits<float>::infinity(), 1e20f, 1e-5f, 0.0f};
        // Unlike the other generators this one has no ordinary range: the twelve entries are about
        // equally likely. A 0 here together with zero terms makes a matrix that has no inverse.
        return special[below(sizeof special / sizeof special[0])];
    }
    // Zero at least two times in three, so both terms of a matrix are zero, leaving plain scaling,
    // in 4 of 9 draws or more.
    float term() { return below(3) != 0 ? 0.0f : scale(); }
    int32_t integer()
    {
        static const int32_t special[] = {INT32_MAX, INT32_MIN, 0, -1, 65535, 2330, 3237, 3258};
        // Half the draws give -200 to 1199. From the table, INT32_MAX and INT32_MIN can meet as
        // two corners whose difference does not fit 32 bits.
        if (below(2) != 0)
            return int32_t(below(1400)) - 200;
        return special[below(sizeof special / sizeof special[0])];
    }
    // Three in four lie between -200 and 1199, the rest are any 16-bit pattern.
    int16_t shortValue() { return below(4) != 0 ? int16_t(int32_t(below(1400)) - 200) : int16_t(random_()); }
    int32_t rop() { return below(2) != 0 ? int32_t(below(256)) : int32_t(random_()); }
    // Both ends are included: count(48) gives 0 to 48, so empty lists are sent as well.
    uint16_t count(uint16_t most) { return uint16_t(below(most + 1u)); }
    std::vector<HB_FloatPoint> points(uint16_t n)
    {
        // One point more than asked for, so that data() points at an element even for n = 0.
        std::vector<HB_FloatPoint> p(n + 1u);
        for (HB_FloatPoint& q : p)
            q = {coordinate(), coordinate()};
        return p;
    }
    std::vector<uint8_t> bytes(size_t n)
    {
        // Long buffers repeat a short random run: what matters is their length.
        std::vector<uint8_t> b(n == 0 ? 1 : n);
        // Takes 61 draws whatever the length, so filling a megabyte costs the engine no more than
        // filling one byte. As 61 is prime, the pattern lines up with the rows of an image only if
        // their length is a multiple of 61.
        uint8_t run[61];
        for (uint8_t& v : run)
            v = byte();
        for (size_t i = 0; i < b.size(); ++i)
            b[i] = run[i % sizeof run];
        return b;
    }
    // A size to go with a width and height: mostly what they need, else short or long.
    uint32_t dataSize(uint64_t needed)
    {
        // Keeps a huge geometry from allocating its full size: a mask of 65535 by 65535 needs 8192
        // * 65535 = 536862720 bytes and gets 1048576 at most, which makes it another short buffer.
        constexpr uint64_t kMost = 1u << 20;
        // For needed = 200: one draw in five gives 199, one gives 1 to 4096 regardless, one gives
        // 200 to 263, and two give exactly 200. If needed is 0 the third may return 0, for which
        // bytes() still allocates one byte.
        switch (below(5)) {
        case 0: return uint32_t(std::min<uint64_t>(needed > 1 ? needed - 1 : 1, kMost));
        case 1: return uint32_t(1 + below(4096));
        case 2: return uint32_t(std::min<uint64_t>(needed + below(64), kMost));
        default: return uint32_t(std::min<uint64_t>(needed == 0 ? 1 : needed, kMost));
        }
    }
    // Three in four are 1 to 300, the rest any 16-bit value up to 65535.
    uint16_t side() { return below(4) != 0 ? uint16_t(1 + below(300)) : uint16_t(random_()); }

    int32_t imageMask()
    {
        const uint16_t w = side(), ht = side();
        // The same size goes to bytes() and to the call, so the announced length is true while the
        // geometry may promise more: 300 by 10 needs 38 * 10 = 380 bytes and may come with 379.
        const uint32_t size = dataSize(uint64_t((w + 7) / 8) * ht);
        const std::vector<uint8_t> bits = bytes(size);
        return call("DrawImageMask", HB_DrawImageMask,
                    std::tuple{coordinate(), coordinate(), scale(), term(), term(), scale(), coordinate(), coordinate(),
                               w, ht, int32_t(below(2)), size, bits.data()});
    }
    int32_t image()
    {
        static const uint16_t spaces[] = {3, 4, 10, 11};
        static const uint16_t depths[] = {1, 4, 8};
        const uint16_t w = side(), ht = side();
        const uint16_t space = spaces[below(4)], depth = depths[below(3)], order = uint16_t(1 + below(2));
        // Three samples a pixel for space 4 with order 1, otherwise one, rounded up to whole
        // bytes. A width of 10 at depth 8 gives 30 bytes in the first case and 10 in the second;
        // at depth 1 it gives 4 and 2.
        const uint64_t row = (uint64_t(w) * (space == 4 && order == 1 ? 3 : 1) * depth + 7) / 8;
        // Whole rows, as the gate's divisibility check asks, though perhaps too few or too short.
        uint32_t size = dataSize(row * ht);
        size -= size % ht;
        // Fewer bytes than rows round down to 0; one byte a row is sent instead, so 199 bytes for
        // 300 rows become 300.
        if (size == 0)
            size = ht;
        const std::vector<uint8_t> pixels = bytes(size);
        // A palette of 1 to 256 three-byte entries goes along whatever the space, and its
        // announced size matches its entries.
        const uint16_t entries = uint16_t(1 + below(256));
        const std::vector<uint8_t> palette = bytes(size_t(entries) * 3);
        // The order must follow HB_DrawImage's parameters exactly: most entries are integers that
        // convert into each other, so a swapped pair would still compile.
        return call("DrawImage", HB_DrawImage,
                    std::tuple{coordinate(),
                               coordinate(),
                               scale(),
                               term(),
                               term(),
                               scale(),
                               coordinate(),
                               coordinate(),
                               w,
                               ht,
                               0,
                               0,
                               0,
                               1,
                               space,
                               depth,
                               entries,
                               uint32_t(palette.size()),
                               palette.data(),
                               order,
                               depth,
                               1,
                               size,
                               nullptr,
                               pixels.data(),
                               nullptr});
    }

    HB_Handle h_;
    std::mt19937 random_;
    HB_PageDescriptor page_;
    HB_PageParameter parameter_;
    // Borrowed from the caller, who must keep it alive as long as calls are made; it is not freed
    // here.
    HB_SpoolBlock* spool_;
    bool trace_;
    int32_t made_ = 0;
    int32_t printed_ = 0;
    bool shown_ = false;
};

}  // namespace hostile
