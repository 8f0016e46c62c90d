// The strict-match stage's work as templates over the pixel width (uint8_t or uint32_t) and the
// family. The two stage modules fill their slots with these, and the encoders call them straight
// from their row loops so that no position costs a call through a slot.
#pragma once
#include <cstdint>
#include <cstring>

#include "EdgeSink/ES_Message.h"
#include "EdgeSink2/Codec2/ES2_StrictMatch.h"

enum class Es2Family { ovra2, duzi2 };

template <typename P>
inline P ES2_Load(const uint8_t* at)
{
    P v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

template <typename P>
inline void ES2_Store(uint8_t* at, P v)
{
    std::memcpy(at, &v, sizeof v);
}

inline bool ES2_IsImageRun(const EsRun* r)
{
    return (r->attr & ES_RUN_IMAGE) != 0;
}

// Runs of the same kind and class.
inline bool ES2_RunsAlike(const EsRun* a, const EsRun* b)
{
    return ((a->attr ^ b->attr) & (ES_RUN_IMAGE | ES_RUN_CLASS_MASK)) == 0;
}

inline bool ES2_SkipsSameAsAbove(const Es2PlaneParams* params, const EsRun* r)
{
    return (uint32_t(params->skip) & 0x80000000u) != 0 && (r->attr & ES_RUN_SAME_AS_ABOVE) != 0;
}

// The value at x of run r: its pixel for an image run, its colour bytes otherwise.
template <typename P>
inline const uint8_t* ES2_ValueAt(const EsRun* r, const uint8_t* pixels, int32_t x)
{
    return ES2_IsImageRun(r) ? pixels + ptrdiff_t(x) * ptrdiff_t(sizeof(P)) : r->colour;
}

// The run of a row holding x, walked to from r.
inline EsRun* ES2_RunHolding(EsRun* r, int32_t x)
{
    while (x < r->x0)
        --r;
    while (x > r->x1)
        ++r;
    return r;
}

template <typename P>
void ES2_StrictStartLine(Es2StrictMatch* s, EsLineNode* current, EsLineNode* reference)
{
    s->x = 0;
    s->current = current;
    s->reference = reference;
    s->currentRun = current->runs;
    s->currentPixels = current->pixels;
    s->referenceRun = reference->runs;
    s->referencePixels = reference->pixels;

    // Margin runs on both sides of the current row carry the fill class; the right one starts
    // with a sentinel unlike every neighbour of x = width, so no match runs past the row.
    const int32_t width = s->width;
    const uint8_t fill = uint8_t(s->fillValue);
    const int32_t left = s->descriptor->leftMargin;
    const int32_t right = s->descriptor->rightMargin;
    const int32_t distance = s->params->distance;
    const bool image = current->imageKind == ES_IMAGE_FULL;
    EsRun* first = current->runs;
    EsRun* last = current->runs + current->runCount - 1;
    uint8_t* pixels = current->pixels;
    EsRun* before = first - 1;
    EsRun* after = last + 1;
    before->x0 = int16_t(-left);
    before->x1 = -1;
    after->x0 = int16_t(width);
    after->x1 = int16_t(width + right - 1);
    if (image) {
        before->attr = uint32_t(s->fillClass) | ES_RUN_IMAGE;
        before->image = pixels - ptrdiff_t(left) * ptrdiff_t(sizeof(P));
        std::memset(before->image, fill, size_t(left) * sizeof(P));
    } else {
        before->attr = uint32_t(s->fillClass);
        std::memset(before->colour, fill, sizeof before->colour);
    }
    const EsRun* referenceLast = reference->runs + reference->runCount - 1;
    const uint8_t c = *ES2_ValueAt<P>(referenceLast, reference->pixels, width - 1);
    const uint8_t d = *ES2_ValueAt<P>(last, pixels, width - 1);
    const uint8_t e = distance == 1 ? fill : *ES2_ValueAt<P>(ES2_RunHolding(last, width - distance), pixels,
                                                               width - distance);
    const uint8_t sentinel = uint8_t((~c & 0x40) | (~d & 0x20) | (~fill & 0x80) | (~e & 0x10));
    if (image) {
        after->attr = uint32_t(s->fillClass) | ES_RUN_IMAGE;
        after->image = pixels + ptrdiff_t(width) * ptrdiff_t(sizeof(P));
        std::memset(after->image, fill, size_t(right) * sizeof(P));
        after->image[0] = sentinel;
    } else {
        after->attr = uint32_t(s->fillClass);
        std::memset(after->colour, fill, sizeof after->colour);
        after->colour[0] = sentinel;
    }
}

// The right margin goes back to plain fill: the row is the next one's reference.
inline void ES2_StrictEndLine(Es2StrictMatch* s)
{
    EsRun* after = s->current->runs + s->current->runCount;
    if (ES2_IsImageRun(after))
        after->image[0] = uint8_t(s->fillValue);
    else
        after->colour[0] = uint8_t(s->fillValue);
}

inline void ES2_StrictAdvance(Es2StrictMatch* s, int32_t x)
{
    while (s->currentRun->x1 < x)
        ++s->currentRun;
    while (s->referenceRun->x1 < x)
        ++s->referenceRun;
    s->x = x;
}

template <typename P>
int32_t ES2_StrictImageSpan(Es2StrictMatch* s, Es2LiteralInfo* span)
{
    const EsRun* current = s->currentRun;
    const EsRun* reference = s->referenceRun;
    constexpr uint32_t imageOfClass2 = ES_RUN_IMAGE | 2;
    if (ES2_SkipsSameAsAbove(s->params, current))
        return 0;
    if ((current->attr & (ES_RUN_IMAGE | ES_RUN_CLASS_MASK)) != imageOfClass2 ||
        (reference->attr & (ES_RUN_IMAGE | ES_RUN_CLASS_MASK)) != imageOfClass2)
        return 0;
    const int32_t x = s->x;
    const EsRun* left = x == current->x0 ? current - 1 : current;
    span->value = s->currentPixels + ptrdiff_t(x) * ptrdiff_t(sizeof(P));
    span->attr = current->attr;
    span->left = ES2_ValueAt<P>(left, s->currentPixels, x - 1);
    span->leftAttr = left->attr;
    span->candidates[0] = s->referencePixels + ptrdiff_t(x) * ptrdiff_t(sizeof(P));
    span->candidateAttrs[0] = reference->attr;
    const int32_t end = current->x1 < reference->x1 ? current->x1 : reference->x1;
    return end - x + 1;
}

// How far the row from p (in run a) repeats the row from q (in run b); the values at p and q
// are known to be equal.
template <typename P>
int32_t ES2_StrictMeasure(const EsRun* a, const uint8_t* aPixels, int32_t p, const EsRun* b,
                          const uint8_t* bPixels, int32_t q)
{
    int32_t total = 0;
    for (;;) {
        if (!ES2_RunsAlike(a, b))
            return total;
        const int32_t j = a->x1 - p + 1;
        const int32_t i = b->x1 - q + 1;
        const int32_t shorter = i < j ? i : j;
        if (!ES2_IsImageRun(a)) {
            if (i != j)
                return total + shorter;
        } else {
            const uint8_t* u = aPixels + ptrdiff_t(p) * ptrdiff_t(sizeof(P));
            const uint8_t* v = bPixels + ptrdiff_t(q) * ptrdiff_t(sizeof(P));
            int32_t n = 1;
            while (n < shorter && ES2_Load<P>(u + n * sizeof(P)) == ES2_Load<P>(v + n * sizeof(P)))
                ++n;
            if (n < shorter || i != j)
                return total + n;
        }
        total += shorter;
        p += shorter;
        q += shorter;
        ++a;
        ++b;
        if (ES2_Load<P>(ES2_ValueAt<P>(a, aPixels, p)) != ES2_Load<P>(ES2_ValueAt<P>(b, bPixels, q)))
            return total;
    }
}

template <typename P, Es2Family F>
void ES2_StrictFindMatch(Es2StrictMatch* s, int32_t* lengthOut, int32_t* codeOut, Es2LiteralInfo* info)
{
    constexpr int32_t offsets[ES2_CANDIDATES] = {-1, 0, -1, 1, 2};
    const int32_t x = s->x;
    EsRun* current = s->currentRun;
    const uint8_t* pixels = s->currentPixels;
    const Es2PlaneParams* params = s->params;
    if (ES2_SkipsSameAsAbove(params, current)) {
        const int32_t length = current->x1 - x + 1;
        *lengthOut = length;
        *codeOut = F == Es2Family::ovra2 ? s->places[1] : 1;
        ES2_StrictAdvance(s, x + length);
        return;
    }
    const uint8_t* value = ES2_ValueAt<P>(current, pixels, x);
    const P v = ES2_Load<P>(value);
    int32_t length = 0;
    int32_t best = 0;

    const EsRun* left = x == current->x0 ? current - 1 : current;
    const uint8_t* leftValue = ES2_ValueAt<P>(left, pixels, x - 1);
    if (ES2_RunsAlike(left, current) && ES2_Load<P>(leftValue) == v) {
        if (!ES2_IsImageRun(current)) {
            length = current->x1 - x + 1;
        } else {
            int32_t n = 1;
            while (x + n <= current->x1 && ES2_Load<P>(value + n * sizeof(P)) == v)
                ++n;
            length = n;
        }
    } else {
        info->value = value;
        info->left = leftValue;
        info->attr = current->attr;
        info->leftAttr = left->attr;
    }

    const int32_t mask = params->classMasks[current->attr & ES_RUN_CLASS_MASK];
    const int32_t distance = params->distance;
    for (int32_t k = 1; k < ES2_CANDIDATES; ++k) {
        if ((mask >> k & 1) == 0)
            continue;
        EsRun* run;
        const uint8_t* rowPixels;
        int32_t position;
        if (k == 4 && distance != 1) {
            position = x - distance;
            run = ES2_RunHolding(current, position);
            rowPixels = pixels;
        } else {
            position = x + offsets[k];
            run = ES2_RunHolding(s->referenceRun, position);
            rowPixels = s->referencePixels;
        }
        const uint8_t* candidate = ES2_ValueAt<P>(run, rowPixels, position);
        const int32_t total =
            ES2_Load<P>(candidate) == v ? ES2_StrictMeasure<P>(current, pixels, x, run, rowPixels, position) : 0;
        if (total == 0) {
            info->candidates[k - 1] = candidate;
            info->candidateAttrs[k - 1] = run->attr;
            continue;
        }
        if (total > length || (F == Es2Family::ovra2 && total == length && s->places[k] < s->places[best])) {
            best = k;
            length = total;
        }
    }
    *lengthOut = length;
    if (length > 0) {
        *codeOut = F == Es2Family::ovra2 ? s->places[best] : best;
        ES2_StrictAdvance(s, x + length);
    } else {
        *codeOut = 0;
        ES2_StrictAdvance(s, x + 1);
    }
}

// What both stage modules share: creation with the family's forms and module line.
struct Es2StrictForms {
    const char* module;
    int32_t configureLine;
    int32_t (*imageSpan8)(Es2StrictMatch*, Es2LiteralInfo*, int32_t);
    int32_t (*imageSpan32)(Es2StrictMatch*, Es2LiteralInfo*, int32_t);
    int32_t (*findMatch8)(Es2StrictMatch*, int32_t*, int32_t*, Es2LiteralInfo*, int32_t);
    int32_t (*findMatch32)(Es2StrictMatch*, int32_t*, int32_t*, Es2LiteralInfo*, int32_t);
};

template <typename P>
int32_t ES2_StrictImageSpanSlot(Es2StrictMatch* s, Es2LiteralInfo* span, int32_t)
{
    return ES2_StrictImageSpan<P>(s, span);
}

template <typename P, Es2Family F>
int32_t ES2_StrictFindMatchSlot(Es2StrictMatch* s, int32_t* length, int32_t* code, Es2LiteralInfo* info, int32_t)
{
    ES2_StrictFindMatch<P, F>(s, length, code, info);
    return 0;
}

template <Es2Family F>
inline constexpr Es2StrictForms ES2_StrictFormsOf(const char* module, int32_t configureLine)
{
    return {module,
            configureLine,
            ES2_StrictImageSpanSlot<uint8_t>,
            ES2_StrictImageSpanSlot<uint32_t>,
            ES2_StrictFindMatchSlot<uint8_t, F>,
            ES2_StrictFindMatchSlot<uint32_t, F>};
}

// Configure with the family's forms.
int32_t ES2_ConfigureStrictMatch(Es2StrictMatch* s, const Es2StrictForms* forms, int32_t width, int32_t height,
                                 int32_t planeFlag, int32_t fill);
template <const Es2StrictForms& forms>
int32_t ES2_ConfigureStrictMatchWith(Es2StrictMatch* s, int32_t width, int32_t height, int32_t planeFlag, int32_t fill)
{
    return ES2_ConfigureStrictMatch(s, &forms, width, height, planeFlag, fill);
}
// The record with its fixed slots and the family's Configure; ImageSpan and FindMatch stay
// empty until Configure.
[[nodiscard]] Es2StrictMatch* ES2_NewStrictMatch(int32_t (*configure)(Es2StrictMatch*, int32_t, int32_t, int32_t,
                                                                      int32_t),
                                                 const EsPixelFormat* format1, const Es2PlaneParams* params1,
                                                 const EsPixelFormat* format2, const Es2PlaneParams* params2,
                                                 const EsComponentSpec* descriptor, const uint8_t* classTable,
                                                 HB_HostContext* memory);

// The coder variant both sets' coder word names (1, 4, 5), or null for another word or unequal
// words.
template <typename Factory>
inline Factory ES2_SelectCoderVariant(const Es2PlaneParams* params1, const Es2PlaneParams* params2, Factory pixel,
                                      Factory plane, Factory symbol)
{
    if (params1 == nullptr || params2 == nullptr || params1->coder != params2->coder)
        return nullptr;
    switch (params1->coder) {
    case 1:
        return pixel;
    case 4:
        return plane;
    case 5:
        return symbol;
    default:
        return nullptr;
    }
}

// A family's coder selector: the variant both sets' coder word names, made with both sets; null
// for another word, for unequal words or when creation fails.
template <typename Coder>
using Es2CoderFactory = Coder* (*)(int32_t planeBits1, int32_t attributeCode1, const EsPixelFormat* format1,
                                   const Es2PlaneParams* params1, int32_t planeBits2, int32_t attributeCode2,
                                   const EsPixelFormat* format2, const Es2PlaneParams* params2,
                                   HB_StreamArray* output, const uint8_t* levelTable, HB_HostContext* memory);
template <typename Coder, Es2CoderFactory<Coder> pixel, Es2CoderFactory<Coder> plane, Es2CoderFactory<Coder> symbol>
Coder* ES2_CreateSelectedCoder(int32_t planeBits1, int32_t attributeCode1, const EsPixelFormat* format1,
                               const Es2PlaneParams* params1, int32_t planeBits2, int32_t attributeCode2,
                               const EsPixelFormat* format2, const Es2PlaneParams* params2, HB_StreamArray* output,
                               const uint8_t* levelTable, HB_HostContext* memory)
{
    Es2CoderFactory<Coder> create = ES2_SelectCoderVariant(params1, params2, pixel, plane, symbol);
    if (create == nullptr)
        return nullptr;
    return create(planeBits1, attributeCode1, format1, params1, planeBits2, attributeCode2, format2, params2, output,
                  levelTable, memory);
}

// An image span of n pixels from span->value, each position against the pixel to its left and
// the one above: literal(at) for a pixel like neither, match(candidate 0 or 1, length) for the
// longer of the two repeats (the left one on a tie). Either answer nonzero stops the span.
// Sentinels written past the span, and taken away after, replace the bound checks.
template <typename P, typename Literal, typename Match>
int32_t ES2_ScanImageSpan(const Es2LiteralInfo* span, int32_t n, Literal literal, Match match)
{
    constexpr ptrdiff_t size = sizeof(P);
    uint8_t* at = const_cast<uint8_t*>(span->value);
    uint8_t* above = const_cast<uint8_t*>(span->candidates[0]);
    if ((span->leftAttr & ES_RUN_IMAGE) == 0)
        ES2_Store<P>(at - size, ES2_Load<P>(span->left));
    uint8_t* endAt = at + n * size;
    uint8_t* endAbove = above + n * size;
    const P savedAt = ES2_Load<P>(endAt);
    const P savedAbove = ES2_Load<P>(endAbove);
    ES2_Store<P>(endAbove, P(0));
    ES2_Store<P>(endAt, P((~ES2_Load<P>(endAt - size) & 0x80) + 0x40));
    int32_t result = 0;
    for (int32_t p = 0; p < n && result == 0;) {
        const uint8_t* c = at + p * size;
        const uint8_t* a = above + p * size;
        const P v = ES2_Load<P>(c);
        const bool likeLeft = v == ES2_Load<P>(c - size);
        const bool likeAbove = v == ES2_Load<P>(a);
        if (!(likeLeft | likeAbove)) {
            result = literal(c);
            ++p;
            continue;
        }
        int32_t left = 0;
        if (likeLeft)
            for (left = 1; ES2_Load<P>(c + left * size) == v;)
                ++left;
        int32_t up = 0;
        if (likeAbove)
            for (up = 1; ES2_Load<P>(c + up * size) == ES2_Load<P>(a + up * size);)
                ++up;
        if (left >= up) {
            result = match(0, left);
            p += left;
        } else {
            result = match(1, up);
            p += up;
        }
    }
    ES2_Store<P>(endAt, savedAt);
    ES2_Store<P>(endAbove, savedAbove);
    return result;
}

// The walk over one row both encoders make: an image span goes to the encoder's pixel matcher
// with state (its failure logged at failLine of module), else the stage's longest match goes to
// match(code, length) and a position without one to literal(info). A nonzero answer fails the
// row with -1.
template <typename P, Es2Family F, typename Literal, typename Match>
[[gnu::always_inline]] inline int32_t ES2_WalkRow(Es2LineEncoder* e, EsLineNode* row, EsLineNode* reference,
                                                  int32_t* state, const char* module, int32_t failLine,
                                                  Literal literal, Match match)
{
    Es2StrictMatch* stage = e->stage;
    ES2_StrictStartLine<P>(stage, row, reference);
    const int32_t width = e->width;
    int32_t x = 0;
    while (x < width) {
        Es2LiteralInfo info;
        const int32_t span = ES2_StrictImageSpan<P>(stage, &info);
        if (span >= 1) {
            if (e->pixelMatcher(e, span, &info, state) != 0) {
                ES_ReportFailure(e->memory, module, failLine);
                return -1;
            }
            x += span;
            ES2_StrictAdvance(stage, x);
            continue;
        }
        int32_t length;
        int32_t code;
        ES2_StrictFindMatch<P, F>(stage, &length, &code, &info);
        if (length < 1) {
            if (literal(info) != 0)
                return -1;
            ++x;
        } else {
            if (match(code, length) != 0)
                return -1;
            x += length;
        }
    }
    return 0;
}

// The end of both encoders' StartPage: the stage set for the page, then the coder; on a refusal
// the page's first reference row goes back.
template <typename Coder>
int32_t ES2_StartStageAndCoder(Es2LineEncoder* e, Coder* coder, EsLineNode** reference)
{
    if (e->stage->Configure(e->stage, e->width, e->height, e->planeFlag, e->fillValue) != 0 ||
        coder->StartPage(coder, e->planeFlag) != 0) {
        ES2_GiveBackLineNode(e, reference);
        return -1;
    }
    return 0;
}

// The end of both encoders' page once their last symbols are handed on: stage, then coder.
template <typename Coder>
int32_t ES2_FinishStageAndCoder(Es2LineEncoder* e, Coder* coder)
{
    if (e->stage->Finish(e->stage, 0) != 0)
        return -1;
    return coder->EndPage(coder) < 0 ? -1 : 0;
}
