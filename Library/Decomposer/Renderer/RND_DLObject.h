// Stepping a display-list object by one row: the x ranges it covers on the row it has reached,
// with its counters, edges and read position advanced in place. Span rows insert the ranges,
// pixel rows paint them; both step objects the same way.
#pragma once
#include <cstdint>
#include <cstring>

#include "PageManager/PM_DisplayList.h"
#include "PageManager/PM_EdgeRows.h"

inline uint8_t* RND_ObjectBody(PmDlObject* object)
{
    return reinterpret_cast<uint8_t*>(object) + sizeof(PmDlObject);
}

inline uint32_t RND_ObjectKind(const PmDlObject* object)
{
    return object->word & PM_OBJECT_KIND_MASK;
}

inline uint32_t RND_ObjectNumber(const PmDlObject* object)
{
    return object->word & PM_OBJECT_NUMBER_MASK;
}

// One span-list code as read at a position.
struct RndPathCode {
    int32_t length;   // bytes of the code itself
    int32_t width;    // pixels
    int32_t newRow;   // 1 when the span starts a new row
    int32_t change;   // x start against the previous span's
};

// 0, or 1 when the code at pos is not a span code or runs past size. Inline, as the next one:
// span-list objects decode a code per span per row.
inline int32_t RND_DecodePathCode(const uint8_t* data, int32_t pos, int32_t size, RndPathCode* code)
{
    const uint8_t first = data[pos];
    if (first < 0x10 || first == 0x80)
        return 1;
    if (first < 0x80) {
        *code = RndPathCode{1, (first >> 4) & 7, (first >> 3) & 1, (first & 7) - 4};
        return 0;
    }
    if (first < 0xC0) {
        if (pos + 2 > size)
            return 1;
        const uint8_t second = data[pos + 1];
        *code = RndPathCode{2, first & 0x3F, second >> 7, (second & 0x7F) - 64};
        return 0;
    }
    if (pos + 4 > size)
        return 1;
    const int32_t width = (first & 0x3F) * 256 + data[pos + 1];
    const int32_t change = ((data[pos + 2] & 0x7F) * 256 + data[pos + 3]) - 0x4000;
    *code = RndPathCode{4, width, data[pos + 2] >> 7, change};
    return 0;
}

// Moves pos past a code of the given length and its repeat count, or counts the repeat down in
// place when the code applies again. 1 when the count is cut off.
inline int32_t RND_ConsumePathCode(uint8_t* data, int32_t* pos, int32_t length, int32_t size)
{
    const int32_t after = *pos + length;
    if (after >= size || data[after] > 15) {
        *pos = after;
        return 0;
    }
    if (data[after] != 0) {
        if (data[after] > 1)
            --data[after];
        else
            *pos = after + 1;
        return 0;
    }
    if (after + 1 >= size)
        return 1;
    if (data[after + 1] > 1)
        --data[after + 1];
    else
        *pos = after + 2;
    return 0;
}

// Steps one span-list object by a row, calling paint(x0, x1) for each span; paint returns
// false to stop. 0, or 1 on a broken list or a stopped paint.
template <class Paint>
int32_t RND_StepPath(PmDlObject* object, Paint&& paint, bool* finished)
{
    uint8_t* data = RND_ObjectBody(object);
    const int32_t size = object->a;
    int32_t pos = object->b;
    if (size < 4 || pos > size)
        return 1;
    uint16_t span[2];
    std::memcpy(span, data, sizeof span);
    int32_t x0 = span[0];
    int32_t x1 = span[1];
    bool firstRow = false;
    if (pos == 0) {
        if (!paint(x0, x1))
            return 1;
        pos = 4;
        firstRow = true;
    } else if (pos < size && data[pos] == 0x80) {
        if (pos + 1 >= size)
            return 1;
        if (data[pos + 1] != 0) {
            --data[pos + 1];
            *finished = false;
            return 0;
        }
        pos += 2;
    }
    const int32_t rowsAllowed = firstRow ? 0 : 1;
    int32_t rowsSeen = 0;
    while (pos < size && data[pos] != 0x80) {
        RndPathCode code;
        if (RND_DecodePathCode(data, pos, size, &code) != 0)
            return 1;
        rowsSeen += code.newRow;
        if (rowsSeen > rowsAllowed)
            break;
        x0 += code.change;
        x1 = x0 + code.width - 1;
        if (RND_ConsumePathCode(data, &pos, code.length, size) != 0 || !paint(x0, x1))
            return 1;
    }
    span[0] = static_cast<uint16_t>(x0);
    span[1] = static_cast<uint16_t>(x1);
    std::memcpy(data, span, sizeof span);
    object->b = static_cast<uint16_t>(pos);
    *finished = pos >= size;
    return 0;
}

// The rows a span-list object is still stepped on, RND_StepPath's walk read without moving the
// object: the count being run down is kept aside. At most most; -1 for a broken list.
inline int32_t RND_PathRowsLeft(const PmDlObject* object, int32_t most)
{
    const uint8_t* data = reinterpret_cast<const uint8_t*>(object) + sizeof(PmDlObject);
    const int32_t size = object->a;
    int32_t pos = object->b;
    if (size < 4 || pos > size)
        return -1;
    int32_t countAt = -1;  // the count byte being run down, and what is left of it
    int32_t countLeft = 0;
    auto count = [&](int32_t at) { return at == countAt ? countLeft : int32_t{data[at]}; };
    auto runDown = [&](int32_t at, int32_t value) {
        countAt = at;
        countLeft = value - 1;
    };
    int32_t rows = 0;
    while (rows < most) {
        ++rows;
        int32_t rowsAllowed = 1;
        if (pos == 0) {
            pos = 4;
            rowsAllowed = 0;
        } else if (pos < size && data[pos] == 0x80) {
            if (pos + 1 >= size)
                return -1;
            if (count(pos + 1) != 0) {
                runDown(pos + 1, count(pos + 1));
                continue;
            }
            pos += 2;
        }
        for (int32_t rowsSeen = 0; pos < size && data[pos] != 0x80;) {
            RndPathCode code;
            if (RND_DecodePathCode(data, pos, size, &code) != 0)
                return -1;
            rowsSeen += code.newRow;
            if (rowsSeen > rowsAllowed)
                break;
            const int32_t after = pos + code.length;
            int32_t at = after + 1;  // the count byte, two-byte form
            if (after >= size || data[after] > 15) {
                pos = after;
                continue;
            }
            if (data[after] != 0)
                at = after;
            else if (at >= size)
                return -1;
            if (count(at) > 1)
                runDown(at, count(at));
            else
                pos = at + 1;
        }
        if (pos >= size)
            return rows;
    }
    return rows;
}

// Steps any object by a row. Rounded and truncated two-edge objects paint nothing on a row
// where their left end passes their right end.
template <class Paint>
int32_t RND_StepObject(PmDlObject* object, Paint&& paint, bool* finished)
{
    int32_t body[4];
    uint8_t* bytes = RND_ObjectBody(object);
    int32_t x0 = 0;
    int32_t x1 = -1;
    switch (RND_ObjectKind(object)) {
    case PM_KIND_RECTANGLE: {
        uint16_t xs[2];
        std::memcpy(xs, bytes, sizeof xs);
        x0 = xs[0];
        x1 = xs[1];
        if (x0 > x1)
            return 1;
        break;
    }
    case PM_KIND_EDGE: {
        std::memcpy(body, bytes, 2 * sizeof(int32_t));
        PM_StepLineEdge(body, &x0, &x1);
        std::memcpy(bytes, body, sizeof(int32_t));
        break;
    }
    case PM_KIND_TRAPEZOID_INCLUSIVE:
    case PM_KIND_TRAPEZOID: {
        std::memcpy(body, bytes, sizeof body);
        PM_StepTrapezoid(RND_ObjectKind(object) == PM_KIND_TRAPEZOID, body, &x0, &x1);
        std::memcpy(bytes, body, 2 * sizeof(int32_t));
        break;
    }
    case PM_KIND_SPAN_LIST:
        return RND_StepPath(object, paint, finished);
    default:
        return 1;
    }
    object->a = static_cast<uint16_t>(object->a + 1);
    *finished = object->a >= object->b;
    if (x0 <= x1 && !paint(x0, x1))
        return 1;
    return 0;
}

// Steps an object by rows rows at once, painting nothing, as rows calls of RND_StepObject would
// leave it: edges move by whole multiples of their steps in the same wrapping arithmetic, and
// an object that ends on one of those rows takes no step past its last. 0, or 1 on a broken
// object.
inline int32_t RND_SkipObject(PmDlObject* object, int32_t rows, bool* finished)
{
    *finished = false;
    if (rows <= 0)
        return 0;
    uint8_t* bytes = RND_ObjectBody(object);
    const uint32_t kind = RND_ObjectKind(object);
    if (kind == PM_KIND_SPAN_LIST) {
        for (int32_t k = 0; k < rows && !*finished; ++k)
            if (RND_StepPath(object, [](int32_t, int32_t) { return true; }, finished) != 0)
                return 1;
        return 0;
    }
    // A step never leaves a, b: each adds one to a, the last the one that reaches b.
    const int32_t left = object->b - object->a;
    const int32_t steps = rows < left ? rows : (left > 1 ? left : 1);
    const auto times = static_cast<uint32_t>(steps);
    int32_t body[4];
    switch (kind) {
    case PM_KIND_RECTANGLE: {
        uint16_t xs[2];
        std::memcpy(xs, bytes, sizeof xs);
        if (xs[0] > xs[1])
            return 1;
        break;
    }
    case PM_KIND_EDGE:
        std::memcpy(body, bytes, 2 * sizeof(int32_t));
        body[0] = static_cast<int32_t>(static_cast<uint32_t>(body[0]) + times * static_cast<uint32_t>(body[1]));
        std::memcpy(bytes, body, sizeof(int32_t));
        break;
    case PM_KIND_TRAPEZOID_INCLUSIVE:
    case PM_KIND_TRAPEZOID:
        std::memcpy(body, bytes, sizeof body);
        body[0] = static_cast<int32_t>(static_cast<uint32_t>(body[0]) + times * static_cast<uint32_t>(body[2]));
        body[1] = static_cast<int32_t>(static_cast<uint32_t>(body[1]) + times * static_cast<uint32_t>(body[3]));
        std::memcpy(bytes, body, 2 * sizeof(int32_t));
        break;
    default:
        return 1;
    }
    object->a = static_cast<uint16_t>(object->a + steps);
    *finished = object->a >= object->b;
    return 0;
}

// Steps every object of a list by a row, painting through paintFor(object), and unlinks the
// objects that finish, counting them into finishedCount when given. List records are only
// 4-byte aligned: links are followed through the records themselves. 0, or 1 on a broken
// object or a failed paint.
template <class PaintFor>
int32_t RND_StepList(PmDlObject** list, PaintFor&& paintFor, int32_t* finishedCount = nullptr)
{
    PmDlObject* previous = nullptr;
    for (PmDlObject *object = *list, *next = nullptr; object != nullptr; object = next) {
        next = object->next;
        bool finished = false;
        if (RND_StepObject(object, paintFor(object), &finished) != 0)
            return 1;
        if (!finished)
            previous = object;
        else if (previous != nullptr)
            previous->next = next;
        else
            *list = next;
        if (finished && finishedCount != nullptr)
            ++*finishedCount;
    }
    return 0;
}
