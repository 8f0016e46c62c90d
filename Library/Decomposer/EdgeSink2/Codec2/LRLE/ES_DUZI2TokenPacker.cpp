#include "ES_DUZI2TokenPacker.h"

#include <cstring>

#include "ES_DUZI2LrleCoder.h"

namespace {

constexpr int32_t maxGroup = 32; // literals of one group; also the longest token a pair takes
constexpr int32_t maxValues = ES2_MAX_PATTERN / 2;
constexpr int32_t leftFirstBase = 191;
constexpr int32_t literalFirstBase = 195;

// The value list a group or a pattern hands over. Every joined form fills it from its start, so
// one run of the packer never needs more than one pattern's values.
struct ValueList {
    int32_t values[maxValues];
    const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(values); }
};

template <int32_t Width>
int32_t valueAt(const uint8_t* p)
{
    if constexpr (Width == 1) {
        return *p;
    } else {
        int32_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
}

bool isLiteral(const Es2Token* t)
{
    return t->kind == ES2_TOKEN_LITERAL;
}

bool isLeftCopy(const Es2Token* t, int32_t length)
{
    return t->kind == 0 && t->length == length;
}

// A token on its own; longer ones in pieces of 2048.
void putSingle(Es2LrleCoder* c, const Es2Token* t)
{
    const uint8_t* values = t->values;
    int32_t length = t->length;
    while (length > ES2_MAX_TOKEN) {
        (void)c->PutToken(c, t->kind, ES2_MAX_TOKEN, values);
        if (values != nullptr)
            values += ES2_MAX_TOKEN * 4;
        length -= ES2_MAX_TOKEN;
    }
    (void)c->PutToken(c, t->kind, length, values);
}

// Units of c left copies and a literal, from p. A long left copy of the last literal's value
// before a literal stands for whole units whose literal is that value. Answers the first token
// not taken.
template <int32_t Width>
Es2Token* leftFirst(Es2LrleCoder* coder, Es2Token* p, const Es2Token* end, ValueList& list)
{
    const int32_t c = p->length;
    const int32_t unit = c + 1;
    int32_t n = 0;
    list.values[n++] = valueAt<Width>(p[1].values);
    int32_t total = unit;
    Es2Token* q = p + 2;
    for (;;) {
        while (total < ES2_MAX_PATTERN && q + 1 < end && isLeftCopy(q, c) && isLiteral(q + 1)) {
            list.values[n++] = valueAt<Width>(q[1].values);
            total += unit;
            q += 2;
        }
        if (q + 1 < end && q->kind == 0 && q->length > c && isLiteral(q + 1) && (q->length + 1) % unit == 0 &&
            total + q->length + 1 <= ES2_MAX_PATTERN) {
            int32_t last = list.values[n - 1];
            for (int32_t i = 0; i < q->length / unit; ++i)
                list.values[n++] = last;
            list.values[n++] = valueAt<Width>(q[1].values);
            total += q->length + 1;
            q += 2;
            continue;
        }
        break;
    }
    (void)coder->PutPatternHead(coder, leftFirstBase + c, total);
    (void)coder->PutPatternValues(coder, total / unit, list.bytes());
    return q;
}

// Units of a literal and d left copies, from p. A literal before a long left copy stands for
// whole units of its value.
template <int32_t Width>
Es2Token* literalFirst(Es2LrleCoder* coder, Es2Token* p, const Es2Token* end, ValueList& list)
{
    const int32_t d = p[1].length;
    const int32_t unit = d + 1;
    int32_t n = 0;
    list.values[n++] = valueAt<Width>(p->values);
    int32_t total = unit;
    Es2Token* q = p + 2;
    for (;;) {
        while (total < ES2_MAX_PATTERN && q + 1 < end && isLiteral(q) && isLeftCopy(q + 1, d)) {
            list.values[n++] = valueAt<Width>(q->values);
            total += unit;
            q += 2;
        }
        if (q + 1 < end && isLiteral(q) && q[1].kind == 0 && q[1].length > d && (q[1].length + 1) % unit == 0 &&
            total + q[1].length + 1 <= ES2_MAX_PATTERN) {
            int32_t v = valueAt<Width>(q->values);
            for (int32_t i = 0; i < (q[1].length + 1) / unit; ++i)
                list.values[n++] = v;
            total += q[1].length + 1;
            q += 2;
            continue;
        }
        break;
    }
    (void)coder->PutPatternHead(coder, literalFirstBase + d, total);
    (void)coder->PutPatternValues(coder, total / unit, list.bytes());
    return q;
}

template <int32_t Width>
Es2Token* pack(Es2DUZI2Encoder* encoder)
{
    Es2LrleCoder* coder = encoder->base.coder.lrle;
    ValueList list;
    Es2Token* p = encoder->tokens;
    const Es2Token* end = encoder->writePosition;
    while (p < end) {
        Es2Token* next = p + 1;
        const bool hasNext = next < end;
        if (hasNext && isLiteral(p) && isLiteral(next) && p->length < maxGroup) {
            // A group starts at the list's start; its first token may name pixels of the row.
            if (p->values != list.bytes())
                for (int32_t i = 0; i < p->length; ++i)
                    list.values[i] = valueAt<Width>(p->values + i * Width);
            list.values[p->length] = valueAt<Width>(next->values);
            next->length = p->length + 1;
            next->values = list.bytes();
            p = next;
        } else if (!hasNext || p->length > maxGroup || next->length > maxGroup) {
            putSingle(coder, p);
            p = next;
        } else if (p->kind == 0 && p->length <= 3 && isLiteral(next)) {
            p = leftFirst<Width>(coder, p, end, list);
        } else if (isLiteral(p) && p->length == 1 && next->kind == 0 && next->length <= 3) {
            p = literalFirst<Width>(coder, p, end, list);
        } else {
            (void)coder->PutTokenPair(coder, p->kind, p->length, p->values, next->kind, next->length, next->values);
            p = next + 1;
        }
    }
    encoder->writePosition = encoder->tokens;
    return encoder->tokens;
}

}

Es2Token* ES2_DUZI2PackTokens8(Es2DUZI2Encoder* encoder)
{
    return pack<1>(encoder);
}

Es2Token* ES2_DUZI2PackTokens32(Es2DUZI2Encoder* encoder)
{
    return pack<4>(encoder);
}
