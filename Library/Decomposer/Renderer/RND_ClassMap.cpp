/*
 * Keeps a two-bit class for each pixel of a row and turns the finished row into image runs. Fill
 * and toggle share one range walk that gives each touched word a mask of whole pixel slots, so
 * neighbours outside the range keep their class. The run builder then reads the words from left to
 * right and closes a run at each class change.
 */
#include "RND_ClassMap.h"

#include <array>
#include <cstring>

namespace {

constexpr int32_t kPixelsPerWord = 16;

// Pixels 0..k of a word.
constexpr std::array<uint32_t, 16> kHead = [] {
    std::array<uint32_t, 16> h{};
    // k = 15 stands apart because shifting a 32-bit value by 32 is undefined.
    for (int k = 0; k < 16; ++k)
        h[k] = k == 15 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> (2 * (k + 1)));
    return h;
}();

// Pixels k..15 of a word.
constexpr std::array<uint32_t, 16> kTail = [] {
    std::array<uint32_t, 16> t{};
    for (int k = 0; k < 16; ++k)
        t[k] = 0xFFFFFFFFu >> (2 * k);
    return t;
}();

constexpr uint32_t kClassWord[4] = {0x00000000u, 0x55555555u, 0xAAAAAAAAu, 0xFFFFFFFFu};

static_assert(kHead[0] == 0xC0000000u && kHead[15] == 0xFFFFFFFFu);
static_assert(kTail[0] == 0xFFFFFFFFu && kTail[15] == 0x00000003u);

// Applies op(word, mask) to the slots of x0..x1.
template <class Op>
void ForRange(uint32_t* map, int32_t x0, int32_t x1, Op op)
{
    if (x1 < x0)
        return;
    // x0 must not be negative, as it indexes words and masks. Pixels 14..17 give words 0 and 1
    // with masks 0x0000000F and 0xF0000000.
    const int32_t wa = x0 / kPixelsPerWord;
    const int32_t wb = x1 / kPixelsPerWord;
    const uint32_t ma = kTail[x0 % kPixelsPerWord];
    const uint32_t mb = kHead[x1 % kPixelsPerWord];
    if (wa == wb) {
        op(map[wa], ma & mb);
        return;
    }
    op(map[wa], ma);
    for (int32_t w = wa + 1; w < wb; ++w)
        op(map[w], 0xFFFFFFFFu);
    op(map[wb], mb);
}

}  // namespace

void RND_ClassMap_Clear(uint32_t* map, int32_t width)
{
    // Eight bytes beyond the width / 4 the pixels take, which the map must have room for:
    // RND_ClassMap_Runs reads map[width / 16] even when width is a multiple of 16.
    std::memset(map, 0xFF, static_cast<size_t>((width + 32) / 4));
}

void RND_ClassMap_Fill(uint32_t* map, int32_t x0, int32_t x1, uint32_t c)
{
    const uint32_t word = kClassWord[c & 3];
    ForRange(map, x0, x1, [word](uint32_t& w, uint32_t mask) { w = (w & ~mask) | (word & mask); });
}

void RND_ClassMap_Toggle(uint32_t* map, int32_t x0, int32_t x1, uint32_t c)
{
    const uint32_t word = kClassWord[c & 3];
    ForRange(map, x0, x1, [word](uint32_t& w, uint32_t mask) { w ^= word & mask; });
}

uint32_t RND_ClassMap_At(const uint32_t* map, int32_t x)
{
    return (map[x / kPixelsPerWord] >> (30 - 2 * (x % kPixelsPerWord))) & 3;
}

int32_t RND_ClassMap_Runs(const uint32_t* map, int32_t width, EsRun* runs, uint8_t* pixels, int32_t bytesPerPixel)
{
    int32_t count = 0;
    int32_t start = 0;
    uint32_t current = map[0] >> 30;
    auto close = [&](int32_t end) {
        EsRun& run = runs[count++];
        run = EsRun{};
        run.attr = current | ES_RUN_IMAGE;
        run.x0 = static_cast<int16_t>(start);
        run.x1 = static_cast<int16_t>(end);
        run.image = pixels + static_cast<size_t>(start) * static_cast<size_t>(bytesPerPixel);
    };
    auto visit = [&](int32_t x, uint32_t c) {
        if (c != current) {
            close(x - 1);
            start = x;
            current = c;
        }
    };
    const int32_t whole = width / kPixelsPerWord;
    for (int32_t w = 0; w < whole; ++w) {
        const uint32_t word = map[w];
        const uint32_t c = word & 3;
        // A word of one class needs a single visit, as no change can fall inside it.
        if (word == kClassWord[c]) {
            visit(w * kPixelsPerWord, c);
            continue;
        }
        for (int32_t k = 0; k < kPixelsPerWord; ++k)
            visit(w * kPixelsPerWord + k, (word >> (30 - 2 * k)) & 3);
    }
    const uint32_t last = map[whole];
    for (int32_t k = 0; k < width % kPixelsPerWord; ++k)
        visit(whole * kPixelsPerWord + k, (last >> (30 - 2 * k)) & 3);
    // visit closes a run only when the next one starts, so the last is closed here; width must be
    // at least 1.
    close(width - 1);
    return count;
}
