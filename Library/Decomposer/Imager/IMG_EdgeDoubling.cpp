// The doubling stage of the image enhancement: replication for images of few levels, else a
// sharpened bilinear base whose edge cells get their 4 x 4 output blocks from a kernel chosen
// by the edge's direction and shape.
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "IMG_ImageEnhancer.h"
#include "IMG_RowScalers.h"

namespace {

// Up to 16 distinct values per channel, counted along the first row only, keep an image on the
// replication path; a seventeenth value in one channel moves it to the sharpening path.
constexpr int32_t kFewLevels = 16;
// The two strong limits decide whether a neighbouring cell has a direction worth averaging in and
// whether it disturbs a quiet area. They are fixed, while the test that makes a cell an edge uses
// the threshold given to run.
constexpr int32_t kStrongSum = 100;
constexpr int32_t kStrongDiagonal = 50;
// Angles count 32768 to the half turn, so 8191 is just under 45 degrees, and the axis snap of 1024
// below is about 5.6 degrees.
constexpr int32_t kAgreement = 8191;
constexpr int32_t kAxisSnap = 1024;
// Sharpening strengths are in 1024ths and multiply the neighbour sum minus four times the pixel,
// so a negative value sharpens; -204 is a gain of about one fifth.
constexpr int32_t kFillSharpening = -204;
constexpr int32_t kKernelWeight = 50;

// ---- The arctangent table: T[k] = floor(atan(k / 256) * 32768 / pi).
struct AtanTable {
    // Only ratios below 1 have an entry: callers settle equal legs themselves and swap the legs of
    // steeper angles. The ratio 1/2 is index 128 and gives 4836, about 26.6 degrees.
    uint16_t t[256];
    AtanTable()
    {
        for (int32_t k = 0; k < 256; ++k)
            t[k] = static_cast<uint16_t>(std::floor(std::atan(k / 256.0) * 32768.0 / std::numbers::pi));
    }
};
const AtanTable kAtan;

// ---- The 24 kernels. An entry is 10 x window row + window column; an output pixel is the sum
// of at most six weighted entries, and the weights of each add up to 50.
struct Term {
    // Signed, because some kernels subtract a window entry to steepen the edge. Terms left out of
    // an initialiser have weight 0 and are skipped when the kernel is built.
    int8_t weight;
    // The literals 00 to 03 in the tables are octal to the compiler, but they have the same values
    // as in decimal, so row 0 reads like the other rows.
    uint8_t entry;
};
using Pixel = Term[6];
using Written = Pixel[16];

// Kernel 0: the edge runs down the columns.
constexpr Written kKernel0 = {
    {{32, 11}, {10, 00}, {8, 10}}, {{32, 11}, {10, 01}, {8, 12}}, {{32, 12}, {10, 02}, {8, 11}}, {{32, 12}, {10, 03}, {8, 13}},
    {{28, 11}, {12, 21}, {7, 10}, {3, 20}}, {{28, 11}, {12, 21}, {7, 12}, {3, 22}}, {{28, 12}, {12, 22}, {7, 11}, {3, 21}}, {{28, 12}, {12, 22}, {7, 13}, {3, 23}},
    {{28, 21}, {12, 11}, {7, 20}, {3, 10}}, {{28, 21}, {12, 11}, {7, 22}, {3, 12}}, {{28, 22}, {12, 12}, {7, 21}, {3, 11}}, {{28, 22}, {12, 12}, {7, 23}, {3, 13}},
    {{32, 21}, {10, 30}, {8, 20}}, {{32, 21}, {10, 31}, {8, 22}}, {{32, 22}, {10, 32}, {8, 21}}, {{32, 22}, {10, 33}, {8, 23}},
};
// Kernel 2: direction code 2.
constexpr Written kKernel2 = {
    {{32, 11}, {10, 00}, {8, 10}}, {{28, 11}, {10, 01}, {6, 12}, {6, 21}}, {{22, 12}, {12, 11}, {10, 02}, {6, 21}}, {{32, 12}, {18, 03}},
    {{28, 11}, {6, 12}, {6, 20}, {6, 21}, {4, 10}}, {{20, 11}, {15, 12}, {15, 21}}, {{26, 12}, {12, 21}, {6, 11}, {6, 22}}, {{28, 12}, {12, 22}, {6, 13}, {4, 03}},
    {{22, 21}, {12, 11}, {6, 12}, {6, 20}, {4, 30}}, {{26, 21}, {12, 12}, {6, 11}, {6, 22}}, {{20, 22}, {15, 12}, {15, 21}}, {{28, 22}, {12, 12}, {6, 13}, {4, 23}},
    {{32, 21}, {18, 30}}, {{28, 21}, {12, 22}, {10, 31}}, {{28, 22}, {12, 21}, {10, 32}}, {{32, 22}, {10, 33}, {8, 23}},
};
// Kernel 6: direction code 6.
constexpr Written kKernel6 = {
    {{32, 11}, {18, 00}}, {{28, 11}, {12, 12}, {10, 01}}, {{28, 12}, {12, 11}, {10, 02}}, {{32, 12}, {10, 03}, {8, 13}},
    {{28, 11}, {12, 21}, {6, 10}, {4, 00}}, {{29, 11}, {9, 22}, {6, 12}, {6, 21}}, {{20, 12}, {15, 11}, {15, 22}}, {{28, 12}, {12, 22}, {6, 23}, {4, 13}},
    {{28, 21}, {12, 11}, {6, 10}, {4, 20}}, {{20, 21}, {15, 11}, {15, 22}}, {{29, 22}, {9, 11}, {6, 12}, {6, 21}}, {{28, 22}, {12, 12}, {6, 23}, {4, 33}},
    {{32, 21}, {10, 30}, {8, 20}}, {{28, 21}, {12, 22}, {10, 31}}, {{28, 22}, {12, 21}, {10, 32}}, {{32, 22}, {18, 33}},
};

// Kernels that differ from a base in a few output pixels.
struct Replaced {
    // Row and column place one output pixel in the 4 x 4 block. Its terms replace the base's terms
    // for that pixel altogether; they are not added to them.
    uint8_t kernel, base, row, column;
    Pixel terms;
};
// The first row that names a kernel copies the whole base, and the rows after it patch that copy.
// Base 18 is itself a mirror of 6, so the first mirror list has to be built before this table is
// applied.
constexpr Replaced kReplaced[] = {
    {1, 18, 0, 1, {{24, 12}, {16, 11}, {12, 21}, {-12, 22}, {10, 01}}},
    {1, 18, 0, 2, {{40, 12}, {12, 21}, {-12, 22}, {10, 02}}},
    {1, 18, 1, 1, {{21, 12}, {21, 21}, {14, 11}, {-6, 22}}},
    {1, 18, 1, 2, {{29, 12}, {15, 21}, {6, 11}}},
    {1, 18, 2, 2, {{20, 22}, {15, 21}, {9, 12}, {6, 11}}},
    {3, 18, 1, 0, {{24, 21}, {16, 11}, {12, 12}, {-12, 22}, {6, 20}, {4, 10}}},
    {3, 18, 1, 1, {{21, 12}, {21, 21}, {14, 11}, {-6, 22}}},
    {3, 18, 1, 2, {{23, 12}, {12, 11}, {9, 21}, {6, 22}}},
    {3, 18, 2, 0, {{40, 21}, {12, 12}, {-12, 22}, {6, 20}, {4, 30}}},
    {3, 18, 2, 1, {{35, 21}, {15, 12}}},
    {3, 18, 2, 2, {{20, 22}, {15, 21}, {9, 12}, {6, 11}}},
    {17, 18, 0, 1, {{22, 11}, {12, 21}, {10, 01}, {6, 12}}},
    {17, 18, 0, 2, {{22, 12}, {12, 21}, {10, 02}, {6, 11}}},
    {17, 18, 1, 1, {{21, 21}, {17, 11}, {12, 12}}},
    {17, 18, 1, 2, {{26, 12}, {15, 21}, {6, 22}, {3, 11}}},
    {17, 18, 2, 1, {{26, 21}, {15, 12}, {6, 11}, {3, 22}}},
    {17, 18, 2, 2, {{21, 12}, {17, 22}, {12, 21}}},
    {17, 18, 3, 1, {{22, 21}, {12, 12}, {10, 31}, {6, 22}}},
    {17, 18, 3, 2, {{22, 22}, {12, 12}, {10, 32}, {6, 21}}},
    {33, 18, 1, 2, {{23, 12}, {12, 11}, {9, 21}, {6, 22}}},
    {33, 18, 1, 3, {{28, 12}, {12, 22}, {6, 23}, {4, 03}}},
    {33, 18, 2, 1, {{35, 21}, {15, 12}}},
    {33, 18, 2, 2, {{21, 21}, {15, 12}, {14, 22}}},
    {33, 18, 2, 3, {{28, 22}, {12, 12}, {10, 23}}},
    {33, 18, 3, 1, {{40, 21}, {-12, 11}, {12, 12}, {10, 31}}},
    {33, 18, 3, 2, {{24, 21}, {16, 22}, {-12, 11}, {12, 12}, {10, 32}}},
    {35, 18, 1, 2, {{35, 12}, {15, 21}}},
    {35, 18, 1, 3, {{40, 12}, {-12, 11}, {12, 21}, {6, 13}, {4, 03}}},
    {35, 18, 2, 2, {{21, 12}, {21, 21}, {14, 22}, {-6, 11}}},
    {35, 18, 2, 3, {{24, 12}, {16, 22}, {-12, 11}, {12, 21}, {6, 13}, {4, 23}}},
    {67, 18, 1, 0, {{22, 11}, {12, 12}, {6, 20}, {6, 21}, {4, 10}}},
    {67, 18, 1, 1, {{21, 12}, {17, 11}, {12, 21}}},
    {67, 18, 1, 2, {{26, 12}, {15, 21}, {6, 11}, {3, 22}}},
    {67, 18, 1, 3, {{22, 12}, {12, 21}, {6, 13}, {6, 22}, {4, 03}}},
    {67, 18, 2, 0, {{22, 21}, {12, 12}, {6, 11}, {6, 20}, {4, 30}}},
    {67, 18, 2, 1, {{26, 21}, {15, 12}, {6, 22}, {3, 11}}},
    {67, 18, 2, 2, {{21, 21}, {17, 22}, {12, 12}}},
    {67, 18, 2, 3, {{22, 22}, {12, 21}, {6, 12}, {6, 13}, {4, 23}}},
    {5, 6, 1, 0, {{22, 11}, {12, 21}, {6, 10}, {6, 22}, {4, 00}}},
    {5, 6, 1, 1, {{26, 11}, {12, 22}, {6, 12}, {6, 21}}},
    {5, 6, 1, 2, {{20, 12}, {18, 11}, {12, 22}}},
    {5, 6, 1, 3, {{28, 12}, {6, 11}, {6, 22}, {6, 23}, {4, 13}}},
    {5, 6, 2, 0, {{28, 21}, {6, 10}, {6, 11}, {6, 22}, {4, 20}}},
    {5, 6, 2, 1, {{20, 21}, {18, 22}, {12, 11}}},
    {5, 6, 2, 2, {{26, 22}, {12, 11}, {6, 12}, {6, 21}}},
    {5, 6, 2, 3, {{22, 22}, {12, 12}, {6, 11}, {6, 23}, {4, 33}}},
    {7, 6, 0, 1, {{22, 11}, {12, 12}, {10, 01}, {6, 22}}},
    {7, 6, 0, 2, {{28, 12}, {10, 02}, {6, 11}, {6, 22}}},
    {7, 6, 1, 1, {{26, 11}, {12, 22}, {6, 12}, {6, 21}}},
    {7, 6, 1, 2, {{20, 12}, {18, 22}, {12, 11}}},
    {7, 6, 2, 1, {{20, 21}, {18, 11}, {12, 22}}},
    {7, 6, 2, 2, {{26, 22}, {12, 11}, {6, 12}, {6, 21}}},
    {7, 6, 3, 1, {{28, 21}, {10, 31}, {6, 11}, {6, 22}}},
    {7, 6, 3, 2, {{22, 22}, {12, 21}, {10, 32}, {6, 11}}},
    {85, 6, 1, 0, {{40, 11}, {-12, 12}, {12, 22}, {6, 10}, {4, 00}}},
    {85, 6, 1, 1, {{35, 11}, {15, 22}}},
    {85, 6, 2, 0, {{24, 11}, {16, 21}, {-12, 12}, {12, 22}, {6, 10}, {4, 20}}},
    {85, 6, 2, 1, {{21, 11}, {20, 21}, {15, 22}, {-6, 12}}},
    {85, 6, 2, 2, {{23, 22}, {12, 21}, {9, 11}, {6, 12}}},
    {85, 6, 3, 1, {{40, 21}, {10, 31}}},
    {85, 6, 3, 2, {{24, 21}, {16, 22}, {10, 32}}},
    {87, 6, 1, 2, {{21, 11}, {15, 22}, {14, 12}}},
    {87, 6, 2, 1, {{21, 11}, {21, 22}, {14, 21}, {-6, 12}}},
    {87, 6, 2, 2, {{35, 22}, {21, 11}, {-6, 12}}},
    {87, 6, 3, 1, {{24, 22}, {16, 21}, {12, 11}, {-12, 12}, {10, 31}}},
    {87, 6, 3, 2, {{40, 22}, {12, 11}, {-12, 12}, {10, 32}}},
    {103, 6, 0, 1, {{40, 11}, {-12, 21}, {12, 22}, {10, 01}}},
    {103, 6, 0, 2, {{24, 11}, {16, 12}, {-12, 21}, {12, 22}, {10, 02}}},
    {103, 6, 1, 1, {{35, 11}, {15, 22}}},
    {103, 6, 1, 2, {{27, 11}, {21, 22}, {8, 12}, {-6, 21}}},
    {103, 6, 2, 2, {{29, 22}, {15, 11}, {6, 21}}},
};

// Each of these maps is its own inverse, so the same formula serves whether it is read as source
// to target or the other way round.
enum class Mirror : uint8_t { LeftRight, TopBottom, HalfTurn, Transpose };
struct Mirrored {
    uint8_t kernel, base;
    Mirror how;
};
// In the order they can be built: each base exists before its mirror.
constexpr Mirrored kMirrored[] = {
    {4, 0, Mirror::Transpose},   {18, 6, Mirror::LeftRight},  {86, 2, Mirror::LeftRight},
    {102, 2, Mirror::TopBottom}, {34, 2, Mirror::HalfTurn},
};
// The bases here, 5, 7, 17, 67 and 85, come from the replacement table, so these mirrors can only
// be made after it.
constexpr Mirrored kMirroredLater[] = {
    {19, 5, Mirror::LeftRight},  {49, 7, Mirror::LeftRight},  {23, 17, Mirror::LeftRight},
    {69, 67, Mirror::LeftRight}, {101, 85, Mirror::HalfTurn},
};

// Kernel numbers by shape class and direction code.
constexpr uint8_t kKernelOf[7][9] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 0},      {0, 17, 18, 19, 4, 5, 6, 23, 0},   {0, 33, 34, 35, 4, 5, 6, 7, 0},
    {0, 49, 18, 19, 4, 5, 6, 7, 0},   {0, 49, 18, 67, 4, 69, 6, 7, 0},   {0, 49, 18, 19, 4, 85, 86, 87, 0},
    {0, 49, 18, 19, 4, 101, 102, 103, 0},
};

// A built kernel: dense weights and, per output pixel, its non-zero terms for the edge pass.
struct Built {
    // The dense form is what mirroring and patching work on and what IMG_EdgeKernel hands out; the
    // term lists below are derived from it once at the end.
    int8_t weights[256];     // output pixel 4r + c, window entry 4a + b
    uint8_t termCount[16];
    uint8_t termEntry[16][16];
    int8_t termWeight[16][16];
    uint16_t entries;        // the window entries it reads, bit 4a + b
    bool present;
};

// Indexed directly by kernel number up to 103, with gaps. Each number in the selection table must
// end up present, since the edge pass uses its kernel without checking.
struct Kernels {
    Built k[104];

    void fromWritten(uint8_t number, const Written& written)
    {
        Built& b = k[number];
        b.present = true;
        for (int32_t op = 0; op < 16; ++op)
            setPixel(b, op, written[op]);
    }
    static void setPixel(Built& b, int32_t op, const Pixel& terms)
    {
        // Clearing the pixel's 16 weights first is what makes a patch a full replacement; without
        // it, base entries that the new terms don't name would stay and the sum would no longer be
        // 50.
        std::memset(b.weights + 16 * op, 0, 16);
        for (const Term& t : terms)
            if (t.weight != 0)
                b.weights[16 * op + (t.entry / 10) * 4 + t.entry % 10] = t.weight;
    }
    // Output pixel and window entry go through the same map, so the kernel keeps its geometry. For
    // LeftRight, the weight of output (0, 1) on window entry (1, 1) is taken from output (0, 2) on
    // entry (1, 2).
    void mirror(const Mirrored& m)
    {
        const Built& from = k[m.base];
        Built& to = k[m.kernel];
        to.present = true;
        for (int32_t r = 0; r < 4; ++r)
            for (int32_t c = 0; c < 4; ++c)
                for (int32_t a = 0; a < 4; ++a)
                    for (int32_t e = 0; e < 4; ++e) {
                        int32_t fr = r, fc = c, fa = a, fe = e;
                        switch (m.how) {
                        case Mirror::LeftRight: fc = 3 - c, fe = 3 - e; break;
                        case Mirror::TopBottom: fr = 3 - r, fa = 3 - a; break;
                        case Mirror::HalfTurn: fr = 3 - r, fc = 3 - c, fa = 3 - a, fe = 3 - e; break;
                        case Mirror::Transpose: fr = c, fc = r, fa = e, fe = a; break;
                        }
                        to.weights[16 * (4 * r + c) + 4 * a + e] = from.weights[16 * (4 * fr + fc) + 4 * fa + fe];
                    }
    }
    Kernels()
    {
        // Leaves each kernel marked absent. The patch loop depends on that to know when to copy a
        // base, and numbers that are never built stay recognisable as gaps.
        std::memset(k, 0, sizeof k);
        fromWritten(0, kKernel0);
        fromWritten(2, kKernel2);
        fromWritten(6, kKernel6);
        for (const Mirrored& m : kMirrored)
            mirror(m);
        for (const Replaced& r : kReplaced) {
            Built& b = k[r.kernel];
            if (!b.present) {
                std::memcpy(b.weights, k[r.base].weights, sizeof b.weights);
                b.present = true;
            }
            setPixel(b, 4 * r.row + r.column, r.terms);
        }
        for (const Mirrored& m : kMirroredLater)
            mirror(m);
        // The term lists and entry masks come last because mirroring and patching change only the
        // dense weights. A later change to the weights would leave these lists stale.
        for (Built& b : k) {
            if (!b.present)
                continue;
            b.entries = 0;
            for (int32_t op = 0; op < 16; ++op) {
                b.termCount[op] = 0;
                for (int32_t e = 0; e < 16; ++e)
                    if (int8_t w = b.weights[16 * op + e]; w != 0) {
                        b.termEntry[op][b.termCount[op]] = static_cast<uint8_t>(e);
                        b.termWeight[op][b.termCount[op]++] = w;
                        b.entries = static_cast<uint16_t>(b.entries | (1u << e));
                    }
            }
        }
    }
};

// Built at the first image doubled, not when the library is loaded: most jobs double none.
const Kernels& builtKernels()
{
    // A function-local static is constructed once even when several threads arrive together, and
    // it is read-only afterwards.
    static const Kernels kernels;
    return kernels;
}

// The C++ remainder keeps the sign of the dividend, so a direction one step below zero, -1 % 8,
// would be -1 and index outside the table; this returns 7. The modulus must be positive.
int32_t positiveMod(int32_t v, int32_t m)
{
    const int32_t r = v % m;
    return r < 0 ? r + m : r;
}

// Differences over a 2 x 2 cell: gv is top minus bottom, gh left minus right, gd one diagonal
// minus the other. gd catches what the others miss: with 200 on one diagonal and 100 on the other,
// gv and gh are both 0 but gd is 200.
struct Gradient {
    int32_t gv, gh, gd;
    int32_t sum() const { return std::abs(gv) + std::abs(gh); }
    bool strong() const { return sum() >= kStrongSum || std::abs(gd) >= kStrongDiagonal; }
};

// Walks the source in cells of 2 x 2 pixels. A cell adds a 4 x 4 block to the output sums, so
// neighbouring cells overlap; the counts record how many covered each source pixel, and flush
// divides by them. Window rows form a ring of four, sums hold four output rows and counts two
// source rows. The buffers must be zero on entry, because run does not clear them before its first
// row.
struct EdgePass {
    IMG_ImageEnhancer* e;
    const uint8_t* image;
    int32_t stride, channels, width, height, type;
    int32_t* window[4];
    int32_t* sums[4];
    uint8_t* counts[2];

    // Edges are judged on a single channel, the middle one of three, so all channels of a cell
    // share one kernel and their edges stay aligned.
    int32_t g(int32_t x, int32_t y) const
    {
        return image[std::ptrdiff_t(y) * stride + x * channels + (channels == 3 ? 1 : 0)];
    }

    Gradient gradient(int32_t x, int32_t y) const
    {
        const int32_t tl = g(x, y), tr = g(x + 1, y), bl = g(x, y + 1), br = g(x + 1, y + 1);
        return {(tl + tr) - (bl + br), (tl + bl) - (tr + br), (tl + br) - (tr + bl)};
    }

    // The sharpened entry of processed pixel (x, y), computed once: 0 means not yet.
    int32_t& entry(int32_t x, int32_t y, int32_t c, int32_t k) const
    {
        // The ring slot is the row number modulo 4. The columns start at x = 1, because the
        // sharpening reads a neighbour on each side and so cannot use the outermost pixels.
        int32_t& slot = window[y & 3][(x - 1) * channels + c];
        if (slot == 0) {
            const uint8_t* p = image + std::ptrdiff_t(y) * stride + x * channels + c;
            const int32_t v = *p;
            const int32_t around = p[-stride] + p[stride] + p[-channels] + p[channels] - 4 * v;
            // Not clamped, so a value may lie below 0 or above 255 until flush. With k = -306, a
            // pixel of 100 among neighbours of 90 gives (102400 + 12240) >> 10 = 111. A result of
            // exactly 0 is simply computed again on the next request.
            slot = (1024 * v + k * around) >> 10;
        }
        return slot;
    }

    // Refines the gradient's direction with the neighbouring cells that agree with it.
    int32_t directionCode(int32_t x, int32_t y, const Gradient& cell) const
    {
        // The angle describes the edge rather than the gradient: a pure left-right difference
        // gives 0 or 0x8000, an edge down the columns, and a pure top-bottom one gives 0x4000, an
        // edge along the rows.
        const int32_t phi = IMG_Atan16(cell.gv, -cell.gh);
        const int32_t sector = (phi + 2048) / 4096;
        // Near-vertical edges lie on both sides of the wrap between 0 and 0x8000, where averaging
        // fails: 500 and 32500 would average to 16500, a horizontal edge. Turned by a quarter they
        // become 16884 and 16116, whose average of 16500 rightly means almost vertical.
        const bool turned = sector == 0 || sector == 1 || sector == 7 || sector == 8;
        const int32_t base = !turned ? phi : sector <= 1 ? phi + 0x4000 : phi - 0x4000;
        struct At {
            int32_t dx, dy;
        };
        static constexpr At kAll[4] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};
        static constexpr At kUpDown[2] = {{0, -1}, {0, 1}};
        static constexpr At kSides[2] = {{-1, 0}, {1, 0}};
        // Edges along an axis consult only the two cells further along the same edge; slanted ones
        // consult all four neighbours.
        const At* around = kAll;
        int32_t n = 4;
        if (sector == 0 || sector == 8)
            around = kUpDown, n = 2;
        else if (sector == 4)
            around = kSides, n = 2;
        int32_t total = base, agreeing = 0;
        for (int32_t i = 0; i < n; ++i) {
            const Gradient ng = gradient(x + around[i].dx, y + around[i].dy);
            if (!ng.strong())
                continue;
            // Swapping the arguments yields the neighbour's angle already turned by a quarter, so
            // it compares directly with the turned base.
            const int32_t angle = turned ? IMG_Atan16(ng.gh, ng.gv) : IMG_Atan16(ng.gv, -ng.gh);
            if (std::abs(angle - base) <= kAgreement) {
                total += angle;
                ++agreeing;
            }
        }
        // The cell's own angle is always counted, so the divisor is at least 1.
        const int32_t average = total / (1 + agreeing);
        // Replaces rounding to the nearest code near an axis, so that slight slants leave it
        // sooner. In sector 4 an average of 15000 gives code 3, 16384 gives 4 and 17500 gives 5,
        // although plain rounding would make all three 4.
        const int32_t snap = average < 0x4000 - kAxisSnap ? 0 : average > 0x4000 + kAxisSnap ? 4096 : 2048;
        int32_t code;
        if (sector == 0 || sector == 8)
            code = positiveMod((average + snap) / 4096 - 4, 8);
        else if (sector == 4)
            code = (average + snap) / 4096;
        else if (turned)
            code = (positiveMod(average - 0x4000, 0x8000) + 2048) / 4096;
        else
            code = (average + 2048) / 4096;
        // Code 8 is the same direction as code 0 after a half turn, and the kernel table has a
        // ninth column for it.
        return code > 8 ? 8 : code;
    }

    // Marks the corners at or above the mean and pairs each pattern with its complement, so
    // swapping bright and dark keeps the class. Corners 200, 100 over 200, 100 have mean 150 and
    // pattern 10, a left-right split, class 1. Flat cells and those where the top left corner
    // stands alone fall to class 0.
    static int32_t shapeClass(int32_t tl, int32_t tr, int32_t bl, int32_t br)
    {
        const int32_t mean = (tl + tr + bl + br) / 4;
        const int32_t pattern = 8 * (tl >= mean) + 4 * (tr >= mean) + 2 * (bl >= mean) + (br >= mean);
        switch (pattern) {
        case 5: case 10: return 1;
        case 1: case 14: return 2;
        case 6: case 9: return 3;
        case 3: case 12: return 4;
        case 2: case 13: return 5;
        case 4: case 11: return 6;
        default: return 0;
        }
    }

    // The block covers four source pixels, two in this row and two in the next, so each of them
    // gains one contribution. A pixel can collect at most four.
    void count(int32_t x)
    {
        ++counts[0][x], ++counts[0][x + 1], ++counts[1][x], ++counts[1][x + 1];
    }

    void edgeCell(int32_t x, int32_t y, const Gradient& cell, int32_t kw)
    {
        const int32_t kind = shapeClass(g(x, y), g(x + 1, y), g(x, y + 1), g(x + 1, y + 1));
        const Built& k = builtKernels().k[kKernelOf[kind][directionCode(x, y, cell)]];
        for (int32_t c = 0; c < channels; ++c) {
            int32_t w[16] = {};
            // Only the entries this kernel reads are sharpened; the rest stay 0 and no term refers
            // to them.
            for (int32_t i = 0; i < 16; ++i)
                if ((k.entries >> i) & 1u)
                    w[i] = entry(x - 1 + (i & 3), y - 1 + (i >> 2), c, kw);
            for (int32_t op = 0; op < 16; ++op) {
                int32_t v = 0;
                for (int32_t t = 0; t < k.termCount[op]; ++t)
                    v += k.termWeight[op][t] * w[k.termEntry[op][t]];
                // Sum column 0 stands for output column 4, because the first cell is at x = 2. Sum
                // row 0 is output row 2y.
                sums[op >> 2][(2 * x - 4 + (op & 3)) * channels + c] += v;
            }
        }
        count(x);
    }

    // Needs three channels, since it reads p[2]. It rejects a cell where the third channel exceeds
    // the first by more than 5 in one of its pixels, or where one of the eight surrounding cells
    // is strong.
    bool quiet(int32_t x, int32_t y) const
    {
        for (int32_t dy = 0; dy < 2; ++dy)
            for (int32_t dx = 0; dx < 2; ++dx) {
                const uint8_t* p = image + std::ptrdiff_t(y + dy) * stride + (x + dx) * channels;
                if (p[2] - p[0] > 5)
                    return false;
            }
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx) {
                if (dx == 0 && dy == 0)
                    continue;
                const Gradient n = gradient(x + dx, y + dy);
                if (n.sum() >= kStrongSum || std::abs(n.gd) >= kStrongDiagonal)
                    return false;
            }
        return true;
    }

    // A quiet flat cell of a blocky colour image: each output quad takes its own pixel's
    // gently sharpened value.
    void fillCell(int32_t x, int32_t y)
    {
        for (int32_t c = 0; c < channels; ++c)
            for (int32_t q = 0; q < 4; ++q) {
                // Scaled by 50 so that a filled cell weighs the same as a kernel cell when both
                // cover a pixel.
                const int32_t v = kKernelWeight * entry(x + (q & 1), y + (q >> 1), c, kFillSharpening);
                for (int32_t op = 0; op < 4; ++op)
                    sums[2 * (q >> 1) + (op >> 1)][(2 * x - 4 + 2 * (q & 1) + (op & 1)) * channels + c] += v;
            }
        count(x);
    }

    // Processed row y is complete: its edge-touched output pixels replace the base.
    void flush(int32_t y, uint8_t* output, int32_t outputRowBytes)
    {
        // Goes one pixel beyond the last cell, which starts at width - 4 and also covers width -
        // 3. Pixels without a contribution keep the bilinear base.
        for (int32_t x = 2; x <= width - 3; ++x) {
            const int32_t n = counts[0][x];
            if (n == 0)
                continue;
            // Each covering cell brought weights of 50. Two cells giving 100 and 110 leave a sum
            // of 10500, which divided by 100 is 105.
            const int32_t divisor = kKernelWeight * n;
            for (int32_t r = 0; r < 2; ++r) {
                uint8_t* out = output + size_t(2 * y + r) * outputRowBytes + size_t(2 * x) * channels;
                const int32_t* sum = sums[r] + (2 * x - 4) * channels;
                for (int32_t i = 0; i < 2 * channels; ++i) {
                    const int32_t v = sum[i] / divisor;
                    out[i] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
                }
            }
        }
    }

    // The lower half of this row's blocks belongs to the next source row, so those sums and counts
    // move up, and the flushed buffers are cleared and reused below them. It must follow flush,
    // which reads the rows cleared here.
    void advance(int32_t sumLength)
    {
        int32_t* a = sums[0];
        int32_t* b = sums[1];
        sums[0] = sums[2], sums[1] = sums[3], sums[2] = a, sums[3] = b;
        std::memset(a, 0, sizeof(int32_t) * size_t(sumLength));
        std::memset(b, 0, sizeof(int32_t) * size_t(sumLength));
        uint8_t* c = counts[0];
        counts[0] = counts[1], counts[1] = c;
        std::memset(c, 0, size_t(width));
    }

    void run(int32_t theta, int32_t kw, uint8_t* output, int32_t outputRowBytes)
    {
        const int32_t sumLength = (2 * width - 8) * channels;
        const bool fills = channels == 3 && type == 0;
        // The cell limits keep all reads inside the image: a cell looks from one pixel before
        // itself to two after, and sharpening reaches one further, so from 2 to width - 4 the
        // reads span 0 to width - 1. The rows work the same way.
        for (int32_t y = 2; y <= height - 4; ++y) {
            if (y > 2)
                std::memset(window[(y + 2) & 3], 0, sizeof(int32_t) * size_t((width - 2) * channels));
            for (int32_t x = 2; x <= width - 4; ++x) {
                const Gradient cell = gradient(x, y);
                if (cell.sum() >= theta || std::abs(cell.gd) >= theta / 2) {
                    edgeCell(x, y, cell, kw);
                    continue;
                }
                // Edges have already been taken out above, so with a threshold of 130 the diagonal
                // band effectively ends at 64.
                const bool faint = (cell.sum() >= 25 && cell.sum() <= 34) ||
                                   (std::abs(cell.gd) >= 50 && std::abs(cell.gd) <= 69);
                if (fills && faint && quiet(x, y))
                    fillCell(x, y);
            }
            flush(y, output, outputRowBytes);
            advance(sumLength);
        }
    }
};

// Reads one row only, so an image whose first row is plain is replicated whatever follows below.
// It expects the channels of a pixel side by side.
bool fewLevels(const uint8_t* row, int32_t width, int32_t channels)
{
    for (int32_t c = 0; c < channels; ++c) {
        bool seen[256] = {};
        int32_t distinct = 0;
        for (int32_t x = 0; x < width; ++x) {
            bool& s = seen[row[x * channels + c]];
            distinct += s ? 0 : 1;
            s = true;
        }
        if (distinct > kFewLevels)
            return false;
    }
    return true;
}

}  // namespace

// Returns the direction of the line through (x, y) as 0 to 0x8000 for a half turn, measured from
// the negative y axis: (0, -1) gives 0, (1, 0) gives 0x4000 and (0, 1) gives 0x8000.
uint16_t IMG_Atan16(int32_t x, int32_t y)
{
    // Opposite vectors lie on the same line, so negating both leaves the answer unchanged and only
    // x >= 0 remains to be handled.
    if (x < 0)
        x = -x, y = -y;
    const uint32_t ux = static_cast<uint32_t>(x);
    if (y <= 0) {
        const uint32_t ny = static_cast<uint32_t>(-y);
        // Equal legs would index one past the table, so they are answered first. This also takes
        // (0, 0), which would otherwise divide by zero.
        if (ny == ux)
            return 0x2000;
        if (ny < ux)
            return static_cast<uint16_t>(0x4000 - kAtan.t[256 * ny / ux]);
        return kAtan.t[256 * ux / ny];
    }
    const uint32_t uy = static_cast<uint32_t>(y);
    if (ux == uy)
        return 0x6000;
    if (ux < uy)
        return static_cast<uint16_t>(0x8000 - kAtan.t[256 * ux / uy]);
    return static_cast<uint16_t>(0x4000 + kAtan.t[256 * uy / ux]);
}

// Gives the 256 dense weights, 16 per output pixel, or null for a number out of range or in a gap.
// The array is static, so the caller must not free it. A number in range triggers the build if it
// has not happened yet.
const int8_t* IMG_EdgeKernel(int32_t number)
{
    if (number < 0 || number >= 104 || !builtKernels().k[number].present)
        return nullptr;
    return builtKernels().k[number].weights;
}

// Gathers the pixels if needed, then either replicates or writes a sharpened bilinear base over
// the whole output and lets the edge pass overwrite the pixels it touched. Returns 0 or a scaler's
// result, or -1 when the base fails.
int32_t IMG_ImageEnhance_Double(IMG_ImageEnhancer* e, int32_t type)
{
    const int32_t channels = e->channels, width = e->processedWidth, height = e->processedHeight;
    const int32_t rowBytes = width * channels;
    const uint8_t* image = e->start;
    int32_t stride = e->rowStep;
    // The later steps take neighbouring pixels to be exactly one channel count apart, so pixels
    // stored with another step are first packed into tight rows.
    if (e->gather != 0) {
        uint8_t* out = e->gathered;
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* in = e->start + std::ptrdiff_t(y) * e->rowStep;
            for (int32_t x = 0; x < width; ++x, in += e->pixelStep, out += channels)
                std::memcpy(out, in, size_t(channels));
        }
        image = e->gathered;
        stride = rowBytes;
    }
    IMG_ScalerImage scaler{static_cast<uint16_t>(channels), static_cast<uint16_t>(width), static_cast<uint16_t>(height),
                           static_cast<uint16_t>(stride), image, e->output, {e->scalerRows[0], e->scalerRows[1]}};
    const uint16_t doubledWidth = static_cast<uint16_t>(2 * width), doubledHeight = static_cast<uint16_t>(2 * height);
    // An empty image succeeds without output; the tests below would read its first row.
    if (width == 0 || height == 0)
        return 0;
    if (fewLevels(image, width, channels))
        return IMG_ScaleImageNearest(&scaler, doubledWidth, doubledHeight);
    const float factor = e->mode == 2 ? 2.0f : 2.2f;
    e->edgeThreshold = e->mode == 2 ? 90 : e->mode == 1 ? 100 : 130;
    // The conversion truncates towards zero: a factor of 2 gives -255.5 and so -255, and 2.2 gives
    // -306.
    e->windowSharpening = static_cast<int32_t>(256.0f - 256.0f * factor + 0.5f);
    // Both the border copies and the sum length of 2 * width - 8 need at least four pixels, so
    // smaller images get the plain bilinear result.
    if (width < 4 || height < 4)
        return IMG_ScaleImageLinear(&scaler, doubledWidth, doubledHeight);

    // The condition groups as (mode == 2 || type == 0), so mode 2 takes the mildest strength
    // whatever the type.
    const int32_t kb = e->mode == 2 || type == 0 ? -154 : type == 1 ? -205 : -614;
    uint8_t* sharp = e->sharpened;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = image + std::ptrdiff_t(y) * stride;
        uint8_t* out = sharp + std::ptrdiff_t(y) * rowBytes;
        // Border pixels lack a neighbour on one side and are copied unsharpened.
        if (y == 0 || y == height - 1) {
            std::memcpy(out, in, size_t(rowBytes));
            continue;
        }
        std::memcpy(out, in, size_t(channels));
        std::memcpy(out + rowBytes - channels, in + rowBytes - channels, size_t(channels));
        for (int32_t i = channels; i < rowBytes - channels; ++i) {
            const int32_t v = in[i];
            const int32_t around = in[i - stride] + in[i + stride] + in[i - channels] + in[i + channels] - 4 * v;
            const int32_t s = (1024 * v + kb * around) >> 10;
            out[i] = static_cast<uint8_t>(s < 0 ? 0 : s > 255 ? 255 : s);
        }
    }
    // The scaler now reads the sharpened copy, whose rows are tight whatever the source stride
    // was.
    scaler.pixels = sharp;
    scaler.rowBytes = static_cast<uint16_t>(rowBytes);
    if (IMG_ScaleImageLinear(&scaler, doubledWidth, doubledHeight) != 0)
        return -1;

    // Works from the unsharpened image, since entry applies its own, stronger or weaker,
    // sharpening; using the base's copy would sharpen twice. The base must already be in the
    // output, because flush leaves untouched pixels alone.
    EdgePass pass{e,
                  image,
                  stride,
                  channels,
                  width,
                  height,
                  type,
                  {e->windowRows[0], e->windowRows[1], e->windowRows[2], e->windowRows[3]},
                  {e->sumOutRows[0], e->sumOutRows[1], e->sumOutRows[2], e->sumOutRows[3]},
                  {e->counts[0], e->counts[1]}};
    pass.run(e->edgeThreshold, e->windowSharpening, e->output, 2 * rowBytes);
    return 0;
}
