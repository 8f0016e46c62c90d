#include "RND_SpanList.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "Imager/MEM_Manager.h"

RndSpanList* RND_SpanList_Create(MEM_Manager* memory, int32_t maxWidth, int32_t)
{
    if (memory == nullptr || maxWidth <= 0)
        return nullptr;
    auto* list = static_cast<RndSpanList*>(MEM_Alloc(memory, sizeof(RndSpanList)));
    if (list == nullptr)
        return nullptr;
    *list = RndSpanList{};
    list->memory = memory;
    list->maxWidth = maxWidth;
    auto* store = static_cast<EsRun*>(MEM_Alloc(memory, (static_cast<uint32_t>(maxWidth) + 2) * sizeof(EsRun)));
    if (store == nullptr) {
        RND_SpanList_Destroy(list);
        return nullptr;
    }
    list->store = store + 1;
    store[0] = EsRun{};
    store[0].x0 = -1;
    store[0].x1 = -1;
    store[maxWidth + 1] = EsRun{};
    store[maxWidth + 1].x0 = 0x7FFF;
    store[maxWidth + 1].x1 = 0x7FFF;
    RND_SpanList_Begin(list, nullptr);
    return list;
}

void RND_SpanList_Destroy(RndSpanList* list)
{
    if (list == nullptr)
        return;
    MEM_Manager* memory = list->memory;
    if (list->store != nullptr)
        MEM_Free(memory, list->store - 1);
    if (list->pieces != nullptr)
        MEM_Free(memory, list->pieces);
    if (list->sources != nullptr)
        MEM_Free(memory, list->sources);
    if (list->owned != nullptr)
        MEM_Free(memory, list->owned);
    if (list->claimed != nullptr)
        MEM_Free(memory, list->claimed);
    if (list->starts != nullptr)
        MEM_Free(memory, list->starts);
    if (list->wholeWords != nullptr)
        MEM_Free(memory, list->wholeWords);
    MEM_Free(memory, list);
}

int32_t RND_SpanList_StartPage(RndSpanList* list, int32_t width, int32_t height)
{
    if (width <= 0 || width > list->maxWidth || height <= 0)
        return 1;
    list->width = width;
    list->height = height;
    list->open = width;
    list->lastWord = (width - 1) >> 6;
    list->lastBits = ~uint64_t{0} >> (63 - ((width - 1) & 63));
    return 0;
}

int32_t RND_SpanList_EndPage(RndSpanList*)
{
    return 0;
}

void RND_SpanList_Begin(RndSpanList* list, EsRun* runs)
{
    list->out = runs;
    list->leftEnd = 0;
    list->rightStart = list->maxWidth;
    list->lastEnd = -1;
    list->filled = 0;
    list->open = list->width;
    list->moved = 0;
    list->scattered = 0;
}

static void SetSpan(EsRun& run, uint64_t value, uint32_t attr, int32_t x0, int32_t x1)
{
    RND_SpanList_Lay(run, RND_SpanHead(attr, x0, x1), value);
}

// The ranges of a row kept in the store have claimed count more pixels; once none is left
// open (none laid inline) the row is taken whole.
static void Took(RndSpanList* list, int32_t count)
{
    if ((list->open -= count) == 0)
        list->filled = 1;
}

namespace {

// A row may move width / this many spans before it goes on scattered: going scattered costs
// two words a 64 pixels and a claim a span, a moved span about as much as a claim.
constexpr int32_t kMoveBudgetDivisor = 64;

uint32_t BitWords(int32_t width)
{
    return static_cast<uint32_t>(width + 63) / 64;
}

// The bits of word w that lie in [x0, x1].
uint64_t WordMask(int32_t w, int32_t x0, int32_t x1)
{
    const uint64_t from = (x0 >> 6) == w ? ~uint64_t{0} << (x0 & 63) : ~uint64_t{0};
    const uint64_t to = (x1 >> 6) == w ? ~uint64_t{0} >> (63 - (x1 & 63)) : ~uint64_t{0};
    return from & to;
}

// Whether a claim that turned word w's bits from was into now claimed its last open pixel.
bool Completes(const RndSpanList* list, int32_t w, uint64_t was, uint64_t now)
{
    return now == (w == list->lastWord ? list->lastBits : ~uint64_t{0}) && was != now;
}

// A scattered row asks whether it is taken whole only after a claim has completed a word, and
// never on the paths of a pixel or two in one word (a count kept on every claim slowed rows of
// thousands of one-pixel lines by half): a row whose last open pixels go to those is not seen
// taken whole, and its objects behind are stepped as before.
void TookWords(RndSpanList* list)
{
    // Words before fullTo were found full before: claims only add bits.
    const int32_t words = list->lastWord;
    int32_t w = list->fullTo;
    while (w < words && list->claimed[w] == ~uint64_t{0})
        ++w;
    list->fullTo = w;
    if (w == words && list->claimed[words] == list->lastBits)
        list->filled = 1;
}

// The attribute and colour of a range that claims pixels, as an index: ranges of one colour
// in a row share it.
int32_t SourceOf(RndSpanList* list, uint32_t attr, uint64_t value)
{
    const int32_t last = list->sourceCount - 1;
    if (last >= 0 && list->sources[last].attr == attr && list->sources[last].value == value)
        return last;
    list->sources[++list->sourceCount - 1] = RndSpanSource{attr, value};
    return last + 1;
}

void LayPiece(RndSpanList* list, int32_t x0, int32_t x1, int32_t source)
{
    list->pieces[x0] = static_cast<uint32_t>(x1) | static_cast<uint32_t>(source) << 16;
    list->starts[x0 >> 6] |= uint64_t{1} << (x0 & 63);
}

// A row of few sources keeps a bit map for each but the first: which pixels it claimed. The
// first has what is claimed and no other's, so a row of one source keeps the claimed bits alone.
constexpr int32_t kFewSources = 4;

uint64_t* OwnedBy(const RndSpanList* list, int32_t source)
{
    return list->owned + static_cast<size_t>(source - 1) * BitWords(list->maxWidth);
}

// The claimed pixels of a row of count sources (at most Most) in x order, each stretch of one
// source as f(x0, x1, source): a stretch starts or ends where a source's bit differs from the
// one before.
template <int32_t Most, class F>
void ForEachOwnedOf(const RndSpanList* list, int32_t count, F&& f)
{
    const auto words = static_cast<int32_t>(BitWords(list->width));
    const uint64_t* maps[Most];
    for (int32_t k = 1; k < count; ++k)
        maps[k] = OwnedBy(list, k);
    uint64_t carry[Most] = {};  // the last bit of the word before
    int32_t start = 0;
    int32_t owner = -1;
    for (int32_t w = 0; w < words; ++w) {
        uint64_t bits[Most];
        bits[0] = list->claimed[w];
        for (int32_t k = 1; k < count; ++k) {
            bits[k] = maps[k][w];
            bits[0] &= ~bits[k];
        }
        uint64_t edges = 0;
        for (int32_t k = 0; k < count; ++k) {
            edges |= bits[k] ^ (bits[k] << 1 | carry[k]);
            carry[k] = bits[k] >> 63;
        }
        for (; edges != 0; edges &= edges - 1) {
            const int32_t b = std::countr_zero(edges);
            if (owner >= 0)
                f(start, w * 64 + b - 1, owner);
            start = w * 64 + b;
            owner = -1;
            for (int32_t k = 0; k < count && owner < 0; ++k)
                owner = (bits[k] >> b & 1) != 0 ? k : -1;
        }
    }
    // Bits past the width are never set: only a row ending on a whole word ends claimed.
    if (owner >= 0)
        f(start, list->width - 1, owner);
}

// A row of one source, the common case, has its own loop.
template <class F>
void ForEachOwned(const RndSpanList* list, F&& f)
{
    if (list->sourceCount == 1)
        ForEachOwnedOf<1>(list, 1, f);
    else
        ForEachOwnedOf<kFewSources>(list, list->sourceCount, f);
}

// A row of few sources takes another, or an image: its claims become pieces. Neighbouring
// claims of one solid source would merge anyway.
void Materialize(RndSpanList* list)
{
    list->few = 0;
    ForEachOwned(list, [list](int32_t x0, int32_t x1, int32_t source) { LayPiece(list, x0, x1, source); });
}

// The index of a solid source among a row's few, a new one while there is room; -1 for an
// image or a source past the few.
int32_t FewSourceOf(RndSpanList* list, uint32_t attr, uint64_t value)
{
    for (int32_t k = 0; k < list->sourceCount; ++k)
        if (list->sources[k].attr == attr && list->sources[k].value == value)
            return list->lastSource = k;
    if ((attr & ES_RUN_IMAGE) != 0 || list->sourceCount == kFewSources)
        return -1;
    if (list->sourceCount > 0)
        std::memset(OwnedBy(list, list->sourceCount), 0, BitWords(list->width) * sizeof(uint64_t));
    list->sources[list->sourceCount] = RndSpanSource{attr, value};
    return list->lastSource = list->sourceCount++;
}

// What of [x0, x1] is unclaimed becomes the source's.
void ClaimOwned(RndSpanList* list, int32_t source, int32_t x0, int32_t x1)
{
    uint64_t* claimed = list->claimed;
    uint64_t* owned = source > 0 ? OwnedBy(list, source) : nullptr;
    int32_t took = 0;
    auto claimWord = [&](int32_t w, uint64_t bits) {
        const uint64_t was = claimed[w];
        if (owned != nullptr)
            owned[w] |= bits & ~was;
        claimed[w] = was | bits;
        took += Completes(list, w, was, was | bits) ? 1 : 0;
    };
    const int32_t first = x0 >> 6;
    const int32_t last = x1 >> 6;
    if (first == last) {
        claimWord(first, WordMask(first, x0, x1));
    } else {
        claimWord(first, ~uint64_t{0} << (x0 & 63));
        // Words between the ends lie within the row: each is claimed whole, and those some
        // range took whole before are passed over in runs (wide ranges overlapping on a row).
        uint64_t* whole = list->wholeWords;
        for (int32_t w = first + 1; w < last;) {
            const uint64_t passed = whole[w >> 6] >> (w & 63);
            if ((passed & 1) != 0) {
                w += std::countr_one(passed);
                continue;
            }
            const uint64_t was = claimed[w];
            if (owned != nullptr)
                owned[w] |= ~was;
            claimed[w] = ~uint64_t{0};
            took += was != ~uint64_t{0} ? 1 : 0;
            ++w;
        }
        for (int32_t v = (first + 1) >> 6; v <= (last - 1) >> 6 && first + 1 < last; ++v)
            whole[v] |= WordMask(v, first + 1, last - 1);
        claimWord(last, ~uint64_t{0} >> (63 - (x1 & 63)));
    }
    if (took != 0)
        TookWords(list);
}

void Claim(RndSpanList* list, uint64_t value, uint32_t attr, int32_t x0, int32_t x1);

// The row's spans so far as pieces; false when there is no memory for them, and the row goes
// on in the store.
bool Scatter(RndSpanList* list)
{
    if (list->pieces == nullptr) {
        const auto width = static_cast<uint32_t>(list->maxWidth);
        list->pieces = static_cast<uint32_t*>(MEM_Alloc(list->memory, width * sizeof(uint32_t)));
        list->sources = static_cast<RndSpanSource*>(MEM_Alloc(list->memory, width * sizeof(RndSpanSource)));
        list->claimed = static_cast<uint64_t*>(MEM_Alloc(list->memory, BitWords(list->maxWidth) * sizeof(uint64_t)));
        list->starts = static_cast<uint64_t*>(MEM_Alloc(list->memory, BitWords(list->maxWidth) * sizeof(uint64_t)));
        list->wholeWords = static_cast<uint64_t*>(
            MEM_Alloc(list->memory, BitWords(static_cast<int32_t>(BitWords(list->maxWidth))) * sizeof(uint64_t)));
        list->owned = static_cast<uint64_t*>(
            MEM_Alloc(list->memory, (kFewSources - 1) * BitWords(list->maxWidth) * sizeof(uint64_t)));
        if (list->pieces == nullptr || list->sources == nullptr || list->claimed == nullptr ||
            list->starts == nullptr || list->owned == nullptr || list->wholeWords == nullptr) {
            MEM_Free(list->memory, list->pieces);
            MEM_Free(list->memory, list->sources);
            MEM_Free(list->memory, list->claimed);
            MEM_Free(list->memory, list->starts);
            MEM_Free(list->memory, list->wholeWords);
            MEM_Free(list->memory, list->owned);
            list->pieces = nullptr;
            list->sources = nullptr;
            list->claimed = nullptr;
            list->starts = nullptr;
            list->wholeWords = nullptr;
            list->owned = nullptr;
            list->moved = INT32_MIN;  // not again this row
            return false;
        }
    }
    std::memset(list->claimed, 0, BitWords(list->width) * sizeof(uint64_t));
    std::memset(list->starts, 0, BitWords(list->width) * sizeof(uint64_t));
    std::memset(list->wholeWords, 0, BitWords(static_cast<int32_t>(BitWords(list->width))) * sizeof(uint64_t));

    list->fullTo = 0;
    list->sourceCount = 0;
    list->lastSource = 0;
    list->few = 1;
    list->scattered = 1;
    const EsRun* store = list->store;
    auto lay = [list](const EsRun& run) {
        uint64_t colour;
        std::memcpy(&colour, run.colour, sizeof colour);
        Claim(list, colour, run.attr, run.x0, run.x1);
    };
    for (int32_t i = 0; i < list->leftEnd; ++i)
        lay(store[i]);
    for (int32_t i = list->rightStart; i < list->maxWidth; ++i)
        lay(store[i]);
    return true;
}

// Claims [x0, x1] word by word; every stretch it had unclaimed becomes a piece. A stretch
// may go on across a word's end: it stays open until the bits stop.
void ClaimStretches(RndSpanList* list, uint64_t value, uint32_t attr, int32_t x0, int32_t x1)
{
    uint64_t* claimed = list->claimed;
    int32_t open = -1;  // the start of the stretch reaching the word's end, -1 for none
    int32_t source = -1;
    int32_t took = 0;
    auto lay = [&](int32_t from, int32_t to) {
        if (source < 0)
            source = SourceOf(list, attr, value);
        LayPiece(list, from, to, source);
    };
    for (int32_t w = x0 >> 6; w <= x1 >> 6; ++w) {
        const uint64_t mask = WordMask(w, x0, x1);
        const uint64_t was = claimed[w];
        uint64_t unclaimed = mask & ~was;
        claimed[w] = was | mask;
        took += Completes(list, w, was, claimed[w]) ? 1 : 0;
        const int32_t base = w * 64;
        if (open >= 0 && (unclaimed & 1) == 0) {
            lay(open, base - 1);
            open = -1;
        }
        while (unclaimed != 0) {
            const int32_t s = std::countr_zero(unclaimed);
            const uint64_t rest = ~(unclaimed >> s);
            const int32_t length = rest == 0 ? 64 - s : std::countr_zero(rest);
            if (s + length == 64) {
                if (open < 0)
                    open = base + s;
                break;
            }
            lay(open >= 0 ? open : base + s, base + s + length - 1);
            open = -1;
            unclaimed &= ~uint64_t{0} << (s + length);
        }
    }
    if (open >= 0)
        lay(open, x1);
    if (took != 0)
        TookWords(list);
}

// While every claim of a row comes from a few solid sources, their bit maps say all: their
// pieces would merge anyway, so none are laid.
void Claim(RndSpanList* list, uint64_t value, uint32_t attr, int32_t x0, int32_t x1)
{
    if (list->few != 0) {
        const int32_t source = FewSourceOf(list, attr, value);
        if (source >= 0) {
            ClaimOwned(list, source, x0, x1);
            return;
        }
        Materialize(list);
    }
    // Most ranges of a row scribbled with lines are a pixel or two, unclaimed.
    const int32_t w = x0 >> 6;
    const uint64_t bits = WordMask(w, x0, x1);
    if (w == x1 >> 6 && (list->claimed[w] & bits) == 0) {
        list->claimed[w] |= bits;
        LayPiece(list, x0, x1, SourceOf(list, attr, value));
        return;
    }
    ClaimStretches(list, value, attr, x0, x1);
}

}  // namespace

// True when nothing is left to claim, or the range takes all that is left: Finish lays a
// range over the whole row into the gaps.
static bool Filled(RndSpanList* list, uint64_t value, uint32_t attr, int32_t x0, int32_t x1)
{
    if (list->filled != 0)
        return true;
    if (x0 != 0 || x1 != list->width - 1)
        return false;
    SetSpan(list->fill, value, attr, x0, x1);
    list->filled = 1;
    return true;
}

bool RND_SpanList_AllClaimed(const RndSpanList* list, int32_t x0, int32_t x1)
{
    if (list->filled != 0)
        return true;
    if (list->scattered == 0)
        return false;
    for (int32_t w = x0 >> 6; w <= x1 >> 6; ++w) {
        const uint64_t bits = WordMask(w, x0, x1);
        if ((list->claimed[w] & bits) != bits)
            return false;
    }
    return true;
}

int32_t RND_SpanList_NextOpenAfter(const RndSpanList* list, int32_t x, int32_t x1)
{
    for (int32_t w = x >> 6; w <= x1 >> 6; ++w) {
        uint64_t open = ~list->claimed[w];
        if (w == x >> 6)
            open &= ~uint64_t{0} << (x & 63);
        if (open != 0)
            return std::min(w * 64 + std::countr_zero(open), x1 + 1);
    }
    return x1 + 1;
}

void RND_SpanList_InsertScattered(RndSpanList* list, uint64_t value, uint32_t attr, int32_t x0, int32_t x1)
{
    if (list->filled != 0)
        return;
    // A row scribbled with lines of a colour or two: a pixel or two of the source claimed last.
    const int32_t w = x0 >> 6;
    if (list->few != 0 && w == x1 >> 6 && list->sourceCount > 0 && list->sources[list->lastSource].attr == attr &&
        list->sources[list->lastSource].value == value) {
        const uint64_t bits = WordMask(w, x0, x1);
        if (list->lastSource > 0)
            OwnedBy(list, list->lastSource)[w] |= bits & ~list->claimed[w];
        list->claimed[w] |= bits;
        return;
    }
    if (!Filled(list, value, attr, x0, x1))
        Claim(list, value, attr, x0, x1);
}

void RND_SpanList_InsertElsewhere(RndSpanList* list, uint64_t value, uint32_t attr, int32_t x0, int32_t x1)
{
    if (Filled(list, value, attr, x0, x1))
        return;
    if (list->moved > list->width / kMoveBudgetDivisor && Scatter(list)) {
        Claim(list, value, attr, x0, x1);
        return;
    }
    EsRun* store = list->store;
    int32_t left = list->leftEnd;
    int32_t right = list->rightStart;
    // The gap goes where x0 falls: spans that end before x0 on its left, the others on its
    // right. The bounds at both ends stop the searches.
    if (store[left - 1].x1 >= x0) {
        int32_t k = left - 1;
        while (store[k - 1].x1 >= x0)
            --k;
        // The parts may overlap: copy from the top down.
        for (int32_t i = left - 1; i >= k; --i)
            store[--right] = store[i];
        list->moved += left - k;
        left = k;
    } else {
        const int32_t from = right;
        while (store[right].x1 < x0)
            store[left++] = store[right++];
        list->moved += right - from;
    }
    int32_t took = 0;
    if (store[right].x0 > x1) {
        SetSpan(x0 <= list->lastEnd ? store[--right] : store[left++], value, attr, x0, x1);
        took = x1 - x0 + 1;
    } else {
        // The uncovered stretches before each span the range meets, and after the last.
        // Every stretch claims a pixel, so a row never holds more spans than the store.
        int32_t x = x0;
        while (x <= x1) {
            if (store[right].x0 > x1) {
                SetSpan(store[left++], value, attr, x, x1);
                took += x1 - x + 1;
                break;
            }
            if (store[right].x0 > x) {
                SetSpan(store[left++], value, attr, x, store[right].x0 - 1);
                took += store[right].x0 - x;
            }
            x = store[right].x1 + 1;
            store[left++] = store[right++];
            ++list->moved;
        }
    }
    list->leftEnd = left;
    list->rightStart = right;
    list->lastEnd = x1;
    Took(list, took);
}

namespace {

// A run as two words, so that runs are built and compared in registers: a run put together
// field by field in memory and then copied whole stalls on every copy.
struct RunWords {
    uint64_t head;    // attr, x0 << 32, x1 << 48
    uint64_t colour;
};

static_assert(offsetof(EsRun, attr) == 0 && offsetof(EsRun, x0) == 4 && offsetof(EsRun, x1) == 6);

RunWords Load(const EsRun& run)
{
    RunWords w;
    std::memcpy(&w, &run, sizeof w);
    return w;
}

int32_t StartOf(uint64_t head)
{
    return static_cast<int16_t>(head >> 32);
}

int32_t EndOf(uint64_t head)
{
    return static_cast<int16_t>(head >> 48);
}

// Lays the runs of a row out in x order; with a fill, the gaps before each span take it. The
// run being laid stays in hand until one comes that it cannot absorb: a solid run takes in the
// next when it starts right after it with the same attribute and colour.
struct RunWriter {
    EsRun* out;
    int32_t runs;
    int32_t started;  // 0 until the first run is in hand
    uint64_t lastHead;  // the run in hand
    uint64_t lastColour;
    RunWords fill;
    bool filled;
    int32_t next;     // the first pixel not yet laid

    void put(uint64_t head, uint64_t colour)
    {
        const auto attr = static_cast<uint32_t>(lastHead);
        if ((attr & ES_RUN_IMAGE) == 0 && attr == static_cast<uint32_t>(head) && StartOf(head) == EndOf(lastHead) + 1 &&
            static_cast<uint32_t>(lastColour) == static_cast<uint32_t>(colour)) {
            lastHead = (lastHead & 0x0000FFFFFFFFFFFFu) | (head & 0xFFFF000000000000u);
            return;
        }
        // Word by word: a whole-run copy of words just changed would stall. Before the first
        // run this writes a placeholder the first run overwrites.
        RND_SpanList_Lay(out[runs], lastHead, lastColour);
        runs += started;
        started = 1;
        lastHead = head;
        lastColour = colour;
    }
    void fillTo(int32_t x)
    {
        if (filled && next < x)
            put(RND_SpanHead(static_cast<uint32_t>(fill.head), next, x - 1), fill.colour);
    }
    void span(uint64_t head, uint64_t colour)
    {
        fillTo(StartOf(head));
        put(head, colour);
        next = EndOf(head) + 1;
    }
    void spans(const EsRun* from, const EsRun* to)
    {
        for (const EsRun* run = from; run != to; ++run) {
            const RunWords words = Load(*run);
            span(words.head, words.colour);
        }
    }
    int32_t end()
    {
        if (started != 0)
            RND_SpanList_Lay(out[runs++], lastHead, lastColour);
        return runs;
    }
};

}  // namespace

int32_t RND_SpanList_Finish(RndSpanList* list)
{
    // The placeholder in hand before the first run is an image run: it absorbs nothing.
    RunWriter writer{list->out, 0, 0, ES_RUN_IMAGE, 0, Load(list->fill), list->filled != 0, 0};
    if (list->scattered != 0 && list->few != 0) {
        ForEachOwned(list, [&](int32_t x0, int32_t x1, int32_t k) {
            writer.span(RND_SpanHead(list->sources[k].attr, x0, x1), list->sources[k].value);
        });
    } else if (list->scattered != 0) {
        const uint32_t words = BitWords(list->width);
        for (uint32_t w = 0; w < words; ++w)
            for (uint64_t bits = list->starts[w]; bits != 0; bits &= bits - 1) {
                const int32_t x = static_cast<int32_t>(w * 64) + std::countr_zero(bits);
                const uint32_t piece = list->pieces[x];
                const RndSpanSource& source = list->sources[piece >> 16];
                writer.span(RND_SpanHead(source.attr, x, static_cast<int32_t>(piece & 0xFFFF)), source.value);
            }
    } else {
        const EsRun* store = list->store;
        writer.spans(store, store + list->leftEnd);
        writer.spans(store + list->rightStart, store + list->maxWidth);
    }
    writer.fillTo(list->width);
    RND_SpanList_Begin(list, list->out);
    return writer.end();
}
