/*
 * Turns glyph outlines into inclusive pixel spans per row, then into one-bit bitmaps, grey bitmaps
 * or runs of equal grey. A glyph starts with its bounds, which size the grid, the crossing store
 * and one list head per row. Lines and flattened curves push crossings onto those row lists,
 * straight or through a path stage. The span build sorts each row, lets a generator apply the fill
 * rule and empties the lists, after which the render functions read the span table. These steps
 * share one FntScan and must run in that order, and a glyph abandoned halfway is wiped when the
 * next one starts.
 */
#include "FNT_ScanConverter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "FNT_RasterAlloc.h"

namespace {

// Ends a row list and also marks empty heads, sort bins and column slots. It is negative, so it
// can't be taken for a store index.
constexpr int32_t kNoRecord = -1;
// Far beyond what the halving needs for a grid of 32767 units; it only bounds the recursion.
constexpr int kMaxHalvings = 24;
// Rows of a handful of crossings, nearly every row of a glyph, are sorted by insertion.
constexpr int32_t kShortRow = 16;

// A double known to be finite, clamped into [lo, hi] before it becomes an int.
int32_t clampToInt(double v, int32_t lo, int32_t hi)
{
    // The negated test also catches NaN, which fails each comparison and so ends up at lo instead
    // of reaching the cast.
    if (!(v >= lo))
        return lo;
    if (v > hi)
        return hi;
    return static_cast<int32_t>(v);
}

int32_t roundColumn(double x, int32_t maxX)
{
    // Rounds to the nearest column, a half going up: 2.4 gives 2 and 2.5 gives 3. The range is one
    // wider than the grid at either end, so push can still tell a point left of the grid from one
    // right of it.
    return clampToInt(std::floor(x + 0.5), -1, maxX + 1);
}

// Grows the store by half its size (at least 7 records a row), so a glyph of many crossings
// copies each record a bounded number of times; beyond 7 a row it takes only what the pool
// holds without rendering the page.
int32_t growStore(FntScan* scan)
{
    // For a glyph of 100 rows with a full store of 1650 records, the step is 700 and half the
    // store is 825, so the new store holds 2475. If the pool has less room, the size falls toward
    // 2350, the least that is accepted.
    FntEdgeTable& e = scan->edges;
    constexpr int64_t kRecord = sizeof(FntCrossing);
    const int64_t step = 7 * static_cast<int64_t>(e.rows > 0 ? e.rows : 1);
    const int64_t least = static_cast<int64_t>(e.storeCapacity) + step;
    const int64_t most = std::min({static_cast<int64_t>(e.storeCapacity) + std::max<int64_t>(step, e.storeCapacity / 2),
                                   FNT_RasterRoom(scan->alloc) / kRecord, INT32_MAX / kRecord});
    const int64_t wanted = std::max(least, most);
    if (wanted * kRecord > INT32_MAX)
        return 1;
    // The old store is freed only after the copy, so a failed allocation leaves the records and
    // their links intact.
    auto* grown = static_cast<FntCrossing*>(FNT_RasterAlloc(scan->alloc, static_cast<uint32_t>(wanted * kRecord)));
    if (grown == nullptr)
        return 1;
    // Links are store indices, so the records move without touching heads or links.
    if (e.storeCount > 0)
        std::memcpy(grown, e.store, static_cast<size_t>(e.storeCount) * sizeof(FntCrossing));
    FNT_RasterFree(scan->alloc, e.store);
    e.store = grown;
    e.storeCapacity = static_cast<int32_t>(wanted);
    return 0;
}

// Pushes a record onto a row's list; rows and columns outside the grid are dropped.
int32_t push(FntScan* scan, int32_t row, int32_t x, int16_t winding, int16_t dropout, int16_t crossings)
{
    // Returns 1 only when the store can't grow; a dropped record counts as success. A crossing
    // right of the grid can go, because the generator closes an open span at the row's end.
    FntEdgeTable& e = scan->edges;
    if (row < 0 || row >= e.rows || x > e.maxX)
        return 0;
    // A crossing left of the grid has to stay, moved to column 0: its winding decides whether the
    // pixels to its right are inside.
    if (x < 0)
        x = 0;
    if (e.storeCount >= e.storeCapacity && growStore(scan) != 0)
        return 1;
    // The reference is taken after growStore, which may have moved the records. New records go to
    // the front of the row's list, so the list is unsorted until the span build.
    FntCrossing& c = e.store[e.storeCount];
    c.x = static_cast<int16_t>(x);
    c.winding = winding;
    c.dropout = dropout;
    c.crossings = crossings;
    c.next = e.heads[row];
    e.heads[row] = e.storeCount++;
    return 0;
}

int32_t marker(FntScan* scan, int32_t row, int32_t x, int16_t dropout)
{
    // A marker carries no winding and no crossing, so it changes only the dropout sum of its row.
    return push(scan, row, x, 0, dropout, 0);
}

bool closeEnough(FntVec a, FntVec b)
{
    double dx = a.x - b.x;
    double dy = a.y - b.y;
    // Compares squared lengths, so no root is needed: the points must lie less than one grid unit
    // apart.
    return dx * dx + dy * dy < 1.0;
}

FntVec mid(FntVec a, FntVec b)
{
    return {(a.x + b.x) * 0.5, (a.y + b.y) * 0.5};
}

// A flattened curve's last piece: to its midpoint and on to its end.
int32_t twoEdges(FntScan* scan, FntVec s, FntVec m, FntVec e, int16_t weight, bool markers)
{
    if (FNT_ScanInsertEdge(scan, s, m, weight, markers) != 0)
        return 1;
    return FNT_ScanInsertEdge(scan, m, e, weight, markers);
}

int32_t flattenQuadratic(FntScan* scan, FntVec s, FntVec c, FntVec e, int16_t weight, bool markers, int depth)
{
    // Halves the curve by repeated midpoints: s, sc, m control the first half and m, ce, e the
    // second. The distance from c to m equals that from m to the middle of the chord, so it
    // measures how far the curve bends away from a straight line.
    FntVec sc = mid(s, c);
    FntVec ce = mid(c, e);
    FntVec m = mid(sc, ce);
    // Each halving divides that distance by four. With s (0,0), c (8,8) and e (16,0), m is (8,4)
    // and the distances run 4, 1, 0.25; 1 is not below the limit, so the curve is halved twice and
    // gives four pieces of two edges.
    if (depth >= kMaxHalvings || closeEnough(c, m))
        return twoEdges(scan, s, m, e, weight, markers);
    if (flattenQuadratic(scan, s, sc, m, weight, markers, depth + 1) != 0)
        return 1;
    return flattenQuadratic(scan, m, ce, e, weight, markers, depth + 1);
}

int32_t flattenCubic(FntScan* scan, FntVec s, FntVec c1, FntVec c2, FntVec e, int16_t weight, bool markers,
                     int depth)
{
    // The same midpoint scheme one level deeper: s, a, ab, m control the first half and m, bc, c,
    // e the second. Both halves share m exactly, so no gap opens between them.
    FntVec a = mid(s, c1);
    FntVec b = mid(c1, c2);
    FntVec c = mid(c2, e);
    FntVec ab = mid(a, b);
    FntVec bc = mid(b, c);
    FntVec m = mid(ab, bc);
    if (depth >= kMaxHalvings || closeEnough(b, m))
        return twoEdges(scan, s, m, e, weight, markers);
    if (flattenCubic(scan, s, a, ab, m, weight, markers, depth + 1) != 0)
        return 1;
    return flattenCubic(scan, m, bc, c, e, weight, markers, depth + 1);
}

// Fill stage operations: the stage's points are already in grid units.
int32_t fillOpen(FntPathStage* stage)
{
    stage->weight = 1;
    return 0;
}

// The current point moves; the contour's start stays.
void advance(FntPathStage* stage, FntVec p)
{
    // Each drawing operation calls this after it has used the old current point as its start. Row
    // and column are held to the 16-bit range, because their fields are no wider.
    stage->current = p;
    stage->row = static_cast<int16_t>(clampToInt(p.y + 0.5, INT16_MIN, INT16_MAX));
    stage->column = static_cast<int16_t>(clampToInt(p.x + 0.5, INT16_MIN, INT16_MAX));
}

bool withMarkers(const FntPathStage* stage)
{
    return stage->kind == FNT_STAGE_DROPOUT;
}

int32_t fillMove(FntPathStage* stage, FntVec p)
{
    advance(stage, p);
    // Remembers the contour's start for fillClose. No edge is added, so a contour that is left
    // open stays open in the crossing lists.
    stage->start = p;
    return 0;
}

int32_t fillLine(FntPathStage* stage, FntVec p)
{
    // The point moves on even if the insert failed; the error reaches the caller through the
    // result.
    int32_t r = FNT_ScanInsertEdge(stage->scan, stage->current, p, stage->weight, withMarkers(stage));
    advance(stage, p);
    return r;
}

int32_t fillQuadratic(FntPathStage* stage, FntVec c, FntVec e)
{
    int32_t r = FNT_ScanInsertQuadratic(stage->scan, stage->current, c, e, stage->weight, withMarkers(stage));
    advance(stage, e);
    return r;
}

int32_t fillCubic(FntPathStage* stage, FntVec c1, FntVec c2, FntVec e)
{
    int32_t r = FNT_ScanInsertCubic(stage->scan, stage->current, c1, c2, e, stage->weight, withMarkers(stage));
    advance(stage, e);
    return r;
}

int32_t fillClose(FntPathStage* stage)
{
    // If the contour already ends at its start, the edge has no height and no width and adds no
    // record.
    return fillLine(stage, stage->start);
}

// One generator walk over a sorted, merged row.
template <bool EvenOdd, bool Dropout>
int32_t generateRow(FntSpanGenerator* g, const FntCrossing* store, int32_t first, int32_t maxX, int16_t* spans,
                    int32_t room)
{
    // Walks the records from left to right, keeping running sums, and writes a span whenever the
    // state goes from inside to outside. Crossings at column 2 with winding 1 and column 6 with
    // winding -1 give the span 2 to 5, both ends included. Returns the number of spans, or -1 when
    // room runs out.
    int32_t sum = 0;
    int32_t dropoutSum = 0;
    bool inside = false;
    int32_t open = 0;
    int32_t count = 0;
    auto emit = [&](int32_t x0, int32_t x1) {
        // Room is what the whole glyph has left, not a limit per row.
        if (count >= room)
            return false;
        spans[2 * count] = static_cast<int16_t>(x0);
        spans[2 * count + 1] = static_cast<int16_t>(x1);
        ++count;
        return true;
    };
    for (int32_t i = first; i != kNoRecord; i = store[i].next) {
        const FntCrossing& c = store[i];
        bool byWinding;
        if constexpr (EvenOdd) {
            sum += c.crossings;
            byWinding = (sum & 1) != 0;
        } else {
            sum += c.winding;
            byWinding = sum != 0;
        }
        bool byDropout = false;
        if constexpr (Dropout) {
            // Each marker pair adds 1 over the columns its edge sweeps sideways. A sum of 2 means
            // two edges sweep the same columns, so a part too thin to hold a row centre still gets
            // its pixels.
            dropoutSum += c.dropout;
            byDropout = dropoutSum >= 2;
        }
        bool now = byWinding || byDropout;
        if (!inside && now) {
            open = c.x;
        } else if (inside && !now) {
            // The crossing's own column is the first one outside, so the span ends one column
            // before it.
            if (c.x - 1 >= open && !emit(open, c.x - 1))
                return -1;
        } else if (Dropout && !inside && !now && c.crossings >= 2) {
            // Two or more crossings met in one column and cancelled out, as for a stem narrower
            // than a pixel, and it gets a single pixel. Column maxX lies just past the last pixel,
            // so it moves back by one.
            int32_t x = c.x == maxX ? c.x - 1 : c.x;
            if (x >= 0 && !emit(x, x))
                return -1;
        }
        inside = now;
    }
    // Still inside at the end of the list: the closing crossing lay right of the grid and was
    // dropped by push. The span runs to the last pixel, maxX - 1.
    if (inside && open < maxX && !emit(open, maxX - 1))
        return -1;
    g->inside = inside ? 1 : 0;
    g->sum = static_cast<int16_t>(sum);
    g->dropoutSum = static_cast<int16_t>(dropoutSum);
    return count;
}

// Adds a record of the same column into another.
void fold(FntCrossing& into, const FntCrossing& from)
{
    // Leaves into.next alone, and from stays in the store unused until the glyph ends.
    into.winding = static_cast<int16_t>(into.winding + from.winding);
    into.dropout = static_cast<int16_t>(into.dropout + from.dropout);
    into.crossings = static_cast<int16_t>(into.crossings + from.crossings);
}

// Merges two lists sorted by x with no column twice, folding a column both hold into one record.
int32_t mergeRows(FntCrossing* store, int32_t a, int32_t b, int64_t* steps)
{
    int32_t head = kNoRecord;
    // Points at the place where the next record is to be hooked in: first the head, later the next
    // field of the last record taken. This way the first record needs no special case.
    int32_t* link = &head;
    int64_t stepped = 0;
    while (a != kNoRecord && b != kNoRecord) {
        ++stepped;
        FntCrossing& ca = store[a];
        const FntCrossing& cb = store[b];
        if (ca.x == cb.x) {
            // Only b moves on. As b holds no column twice, its next record is further right, and
            // ca is linked on a later turn or with the remaining tail. Lists 3, 7 and 3, 5 become
            // 3, 5, 7.
            fold(ca, cb);
            b = cb.next;
            continue;
        }
        if (cb.x < ca.x) {
            *link = b;
            link = &store[b].next;
            b = cb.next;
        } else {
            *link = a;
            link = &ca.next;
            a = ca.next;
        }
    }
    *link = a != kNoRecord ? a : b;
    if (steps != nullptr)
        *steps += stepped;
    return head;
}

} // namespace

// A merge sort through bins of 1, 2, 4 ... records, so a row of n crossings costs n log n, not
// n squared: a glyph of thousands of points crosses each row hundreds of times.
int32_t FNT_ScanSortRow(FntCrossing* store, int32_t head, int64_t* steps)
{
    constexpr int kBins = 32; // 2^32 records: more than a store holds
    // Bin i holds a sorted list made from 2^i records, or none. The bins are not initialised, so a
    // bin may be read only below used.
    int32_t bins[kBins];
    int used = 0;
    while (head != kNoRecord) {
        int32_t carry = head;
        head = store[head].next;
        store[carry].next = kNoRecord;
        int i = 0;
        // Works like adding 1 to a binary number: full bins are merged into the carry until an
        // empty one takes it. After five records, bins 0 and 2 are full and bin 1 is empty.
        for (; i < used && bins[i] != kNoRecord; ++i) {
            carry = mergeRows(store, bins[i], carry, steps);
            bins[i] = kNoRecord;
        }
        if (i == used)
            ++used;
        bins[i] = carry;
    }
    int32_t sorted = kNoRecord;
    // Merges from the smallest bin up, so the short lists are joined before they meet the long
    // ones.
    for (int i = 0; i < used; ++i)
        if (bins[i] != kNoRecord)
            sorted = mergeRows(store, bins[i], sorted, steps);
    return sorted;
}

namespace {

// Sorts a dense row through the columns: each record once, then each column once, in order.
int32_t sortRowByColumns(FntCrossing* store, int32_t head, int32_t* columnFirst, int32_t maxX)
{
    // The column is used directly as an index, which holds because push keeps x between 0 and
    // maxX. Links are not changed in this pass, so the walk can follow them.
    for (int32_t i = head; i != kNoRecord; i = store[i].next) {
        const FntCrossing& c = store[i];
        int32_t& first = columnFirst[c.x];
        if (first == kNoRecord) {
            first = i;
            continue;
        }
        fold(store[first], c);
    }
    int32_t sorted = kNoRecord;
    // Going from right to left and hooking each record in at the front leaves the list ascending.
    // Columns 5, 2, 5 come out as 2, 5.
    for (int32_t x = maxX; x >= 0; --x) {
        const int32_t i = columnFirst[x];
        if (i == kNoRecord)
            continue;
        // Emptying the slot here keeps the whole array empty between rows; readyColumns hands it
        // out again without clearing it.
        columnFirst[x] = kNoRecord;
        store[i].next = sorted;
        sorted = i;
    }
    return sorted;
}

void reinstateStore(FntScan* scan)
{
    FntEdgeTable& e = scan->edges;
    // With nothing set aside, the current store simply stays in use.
    if (e.asideStore == nullptr)
        return;
    // Frees the tall glyph's store, at whatever size it has grown to. The row lists must be
    // finished or emptied before this, since their indices refer to that store.
    FNT_RasterFree(scan->alloc, e.store);
    e.store = e.asideStore;
    e.storeCapacity = e.asideCapacity;
    e.asideStore = nullptr;
    e.asideCapacity = 0;
}

// Makes sure a buffer holds at least bytes; its contents are not kept.
template <typename T>
int32_t ensure(FntRasterAlloc* alloc, T*& buffer, int32_t& capacity, int64_t bytes)
{
    if (bytes <= capacity && buffer != nullptr)
        return 0;
    if (bytes > INT32_MAX)
        return 1;
    // Freed before the new request, so the pool can use that space again. If the request fails,
    // the buffer is null and the capacity 0, which makes the next call try afresh.
    FNT_RasterFree(alloc, buffer);
    buffer = static_cast<T*>(FNT_RasterAlloc(alloc, static_cast<uint32_t>(bytes > 0 ? bytes : 1)));
    capacity = buffer != nullptr ? static_cast<int32_t>(bytes) : 0;
    return buffer != nullptr ? 0 : 1;
}

// The column slots for the grid's columns 0 .. maxX, all empty; null when memory is short,
// and the rows are merged instead.
int32_t* readyColumns(FntScan* scan)
{
    FntEdgeTable& e = scan->edges;
    const int32_t columns = e.maxX + 1;
    // A large enough array is returned as it is: its slots were emptied when it was made and again
    // after each use.
    if (e.columnFirst != nullptr && e.columnBytes >= 4 * columns)
        return e.columnFirst;
    if (ensure(scan->alloc, e.columnFirst, e.columnBytes, 4 * static_cast<int64_t>(columns)) != 0)
        return nullptr;
    for (int32_t x = 0; x < columns; ++x)
        e.columnFirst[x] = kNoRecord;
    return e.columnFirst;
}

// The column slots of one span build, asked for at the first dense row.
struct RowColumns {
    int32_t* first;
    bool asked;
};

// A count of a row's records, stopping at limit.
int32_t rowLength(const FntCrossing* store, int32_t head, int32_t limit)
{
    int32_t n = 0;
    for (int32_t i = head; i != kNoRecord && n < limit; i = store[i].next)
        ++n;
    return n;
}

// A row longer than kShortRow: sorted (its first records, in order) and the rest of the list.
// A row crossed at least once every eight columns costs less walked through the columns than
// merged.
int32_t sortLongRow(FntScan* scan, int32_t sorted, int32_t rest, RowColumns& columns)
{
    FntEdgeTable& e = scan->edges;
    // For maxX 799 this is 101 records, so beyond the 16 already taken the rest must hold at least
    // 85.
    const int32_t denseLength = (e.maxX + 1) / 8 + 1;
    // On a narrow grid the limit passed is zero or negative, nothing is counted, and the 16
    // records already taken make the row dense.
    const bool dense = kShortRow + rowLength(e.store, rest, denseLength - kShortRow) >= denseLength;
    // The flag stays set when memory was short, so later dense rows go straight to merging and
    // don't ask the pool again.
    if (dense && !columns.asked) {
        columns.first = readyColumns(scan);
        columns.asked = true;
    }
    if (!dense || columns.first == nullptr)
        return mergeRows(e.store, sorted, FNT_ScanSortRow(e.store, rest, nullptr), nullptr);
    // Joins both parts into one list again. Its order doesn't matter to the column walk, but
    // without this link the rest of the crossings would be lost.
    int32_t tail = sorted;
    while (e.store[tail].next != kNoRecord)
        tail = e.store[tail].next;
    e.store[tail].next = rest;
    return sortRowByColumns(e.store, sorted, columns.first, e.maxX);
}

// Sorts one row's list by x, merging equal columns; returns the new head. Nearly every row of
// a glyph holds a handful of crossings: those are sorted by insertion.
int32_t sortRow(FntScan* scan, int32_t head, RowColumns& columns)
{
    FntCrossing* store = scan->edges.store;
    int32_t sorted = kNoRecord;
    for (int32_t n = 0; head != kNoRecord; ++n) {
        // Counts records taken, including those folded away, so the insertion work per row stays
        // bounded even when many share a column.
        if (n == kShortRow)
            return sortLongRow(scan, sorted, head, columns);
        int32_t item = head;
        head = store[item].next;
        int32_t* link = &sorted;
        // Stops at the first record that is not left of the item, which is either its twin to fold
        // into or the place to insert before.
        while (*link != kNoRecord && store[*link].x < store[item].x)
            link = &store[*link].next;
        if (*link != kNoRecord && store[*link].x == store[item].x) {
            fold(store[*link], store[item]);
            continue;
        }
        store[item].next = *link;
        *link = item;
    }
    return sorted;
}

// Coverage (0 to 5 per pixel) of one sub-row of half-pixel spans.
void subRowCoverage(const FntScan* scan, int32_t subRow, int32_t offset, uint8_t* coverage)
{
    // Indexed by the lowest bit of the span's end. A pixel's left half counts 3 and its right half
    // 2: the span 3 to 6 gives 2 to pixel 1, 5 to pixel 2 and 3 to pixel 3.
    static constexpr uint8_t kLeft[2] = {5, 2};
    static constexpr uint8_t kRight[2] = {3, 5};
    const int32_t cols = scan->grid.cols;
    std::memset(coverage, 0, static_cast<size_t>(cols));
    // Past the last sub-row the coverage stays zero, and the counts array is not read.
    if (subRow >= scan->spans.rows)
        return;
    // The offset counts spans, and each span is two values.
    const int16_t* span = scan->spans.spans + 2 * offset;
    for (int32_t n = scan->spans.counts[subRow]; n > 0; --n, span += 2) {
        int32_t x0 = span[0];
        int32_t x1 = span[1];
        int32_t a = x0 >> 1;
        int32_t b = x1 >> 1;
        if (a >= cols)
            continue;
        if (a == b) {
            coverage[a] = static_cast<uint8_t>(coverage[a] + (x0 != x1 ? 5 : kLeft[x0 & 1]));
            continue;
        }
        coverage[a] = static_cast<uint8_t>(coverage[a] + kLeft[x0 & 1]);
        // A span reaching past the output columns is cut here, so the buffer of cols bytes is not
        // overrun.
        int32_t last = b < cols ? b : cols;
        for (int32_t p = a + 1; p < last; ++p)
            coverage[p] = static_cast<uint8_t>(coverage[p] + 5);
        if (b < cols)
            coverage[b] = static_cast<uint8_t>(coverage[b] + kRight[x1 & 1]);
    }
}

// Walks the grey rows: calls rowDone(row, levels) with each output row's levels.
template <typename RowDone>
int32_t walkGreyRows(FntScan* scan, RowDone rowDone)
{
    const int32_t cols = scan->grid.cols;
    const int32_t rowsOut = scan->grid.rowsOut;
    // One row of levels followed by six rows of sub-row coverage, all in one buffer.
    if (ensure(scan->alloc, scan->grey.work, scan->grey.workBytes, 7 * static_cast<int64_t>(cols)) != 0)
        return 1;
    uint8_t* levels = scan->grey.work;
    uint8_t* rowsBuf[6];
    for (int k = 0; k < 6; ++k)
        rowsBuf[k] = scan->grey.work + static_cast<ptrdiff_t>(cols) * (k + 1);
    // Offsets of each sub-row's spans, walked as the rows advance.
    int32_t nextOffset = 0;
    int32_t nextSubRow = 0;
    auto coverageOf = [&](uint8_t* into) {
        subRowCoverage(scan, nextSubRow, nextOffset, into);
        // Spans are packed without gaps, so a sub-row's start is the sum of the counts before it.
        // The sub-rows must therefore be asked for in order, each once.
        if (nextSubRow < scan->spans.rows)
            nextOffset += scan->spans.counts[nextSubRow];
        ++nextSubRow;
    };
    // rowsBuf: 0, 1 previous; 2, 3 current; 4, 5 next.
    std::memset(rowsBuf[0], 0, static_cast<size_t>(cols));
    std::memset(rowsBuf[1], 0, static_cast<size_t>(cols));
    // The walk reads one output row ahead, so sub-rows 0 and 1 are loaded first and each turn
    // loads the next pair. Above the first row and below the last, the neighbours count as empty.
    coverageOf(rowsBuf[2]);
    coverageOf(rowsBuf[3]);
    for (int32_t row = 0; row < rowsOut; ++row) {
        if (row + 1 < rowsOut) {
            coverageOf(rowsBuf[4]);
            coverageOf(rowsBuf[5]);
        } else {
            std::memset(rowsBuf[4], 0, static_cast<size_t>(cols));
            std::memset(rowsBuf[5], 0, static_cast<size_t>(cols));
        }
        for (int32_t x = 0; x < cols; ++x)
            levels[x] = FNT_GreyLevel(rowsBuf[0][x], rowsBuf[1][x], rowsBuf[2][x], rowsBuf[3][x], rowsBuf[4][x],
                                      rowsBuf[5][x]);
        if (rowDone(row, levels) != 0)
            return 1;
        // Only the pointers rotate. The two oldest rows become the buffers for the next pair,
        // which overwrites them completely.
        uint8_t* a1 = rowsBuf[0];
        uint8_t* a2 = rowsBuf[1];
        rowsBuf[0] = rowsBuf[2];
        rowsBuf[1] = rowsBuf[3];
        rowsBuf[2] = rowsBuf[4];
        rowsBuf[3] = rowsBuf[5];
        rowsBuf[4] = a1;
        rowsBuf[5] = a2;
    }
    return 0;
}

} // namespace

uint8_t FNT_GreyLevel(int a1, int a2, int c1, int c2, int n1, int n2)
{
    // Levels by C1 + C2; 5 (half a pixel) looks at the neighbouring rows.
    static constexpr uint8_t kLevels[11] = {0, 0, 85, 85, 85, 0, 85, 170, 170, 0, 255};
    // Sums other than 5 depend on this pixel alone: 5 + 3 gives 170, 2 + 2 gives 85.
    int sum = c1 + c2;
    if (sum != 5)
        return sum > 10 ? 255 : kLevels[sum];
    // The sub-rows directly above and below are empty, so a thin line is drawn at full strength
    // instead of fading.
    if (a2 == 0 && n1 == 0)
        return 255;
    // A stroke two sub-rows high that straddles two pixel rows gets 170 in both. The upper row has
    // c2 and n1 at 5 and n2 at 0; the lower has a2 and c1 at 5 and a1 at 0. If the stroke goes on
    // into n2 or a1, its edge drops to 85.
    if (c1 + a2 != 10)
        return (n1 + c2 == 10 && n2 != 5) ? 170 : 85;
    return a1 != 5 ? 170 : 85;
}

FntPathStage* FNT_FillStageCreate(FntRasterAlloc* alloc, FntScan* scan, int16_t kind)
{
    auto* stage = static_cast<FntPathStage*>(FNT_RasterAlloc(alloc, sizeof(FntPathStage)));
    if (stage == nullptr)
        return nullptr;
    // Zeroing puts the current point and the start at the origin until the first move.
    std::memset(stage, 0, sizeof(*stage));
    stage->open = fillOpen;
    stage->line = fillLine;
    stage->move = fillMove;
    stage->lineAgain = fillLine;
    stage->quadratic = fillQuadratic;
    stage->cubic = fillCubic;
    stage->close = fillClose;
    stage->weight = 1;
    stage->kind = kind;
    // The stage only borrows the scan; destroying the stage leaves it alone.
    stage->scan = scan;
    return stage;
}

void FNT_PathStageDestroy(FntRasterAlloc* alloc, FntPathStage* stage)
{
    FNT_RasterFree(alloc, stage);
}

FntSpanGenerator* FNT_SpanGeneratorCreate(FntRasterAlloc* alloc, int32_t kind)
{
    auto* g = static_cast<FntSpanGenerator*>(FNT_RasterAlloc(alloc, sizeof(FntSpanGenerator)));
    if (g == nullptr)
        return nullptr;
    std::memset(g, 0, sizeof(*g));
    g->kind = kind;
    switch (kind) {
    case FNT_GEN_NONZERO: g->generate = generateRow<false, false>; break;
    case FNT_GEN_NONZERO_DROPOUT: g->generate = generateRow<false, true>; break;
    case FNT_GEN_EVEN_ODD: g->generate = generateRow<true, false>; break;
    case FNT_GEN_EVEN_ODD_DROPOUT: g->generate = generateRow<true, true>; break;
    // An unknown kind still yields a generator, but without a function; FNT_ScanBuildSpans then
    // aborts the glyph and returns 1.
    default: g->generate = nullptr; break;
    }
    return g;
}

void FNT_SpanGeneratorDestroy(FntRasterAlloc* alloc, FntSpanGenerator* generator)
{
    FNT_RasterFree(alloc, generator);
}

void FNT_ScanRelease(FntScan* scan)
{
    // Must come first: with a tall glyph under way there are two stores, and this frees one and
    // makes the other current for the next line to free.
    reinstateStore(scan);
    FNT_RasterFree(scan->alloc, scan->edges.store);
    FNT_RasterFree(scan->alloc, scan->edges.heads);
    FNT_RasterFree(scan->alloc, scan->spans.buffer);
    FNT_RasterFree(scan->alloc, scan->grey.work);
    FNT_RasterFree(scan->alloc, scan->grey.runCounts);
    FNT_RasterFree(scan->alloc, scan->grey.runs);
    FNT_RasterFree(scan->alloc, scan->edges.columnFirst);
    // Null pointers and zero capacities let the scan be started again, and a second release finds
    // nothing to free.
    scan->edges = {};
    scan->spans = {};
    scan->grey = {};
    ++scan->serial;
}

bool FNT_ScanGridFits(double x0, double y0, double x1, double y1, double penX, double penY, bool grey)
{
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
        return false;
    // Rounds outward to whole pixels: from 1.2 to 4.5 covers 1 to 5, four columns.
    double width = std::ceil(x1) - std::floor(x0);
    double height = std::ceil(y1) - std::floor(y0);
    if (penX > 0 || penY > 0) {
        width += penX;
        height += penY;
    }
    // The grid's fields are 16-bit: a glyph that does not fit is refused, not wrapped.
    const double limit = grey ? FNT_MAX_GREY_GRID_PIXELS : FNT_MAX_GRID_PIXELS;
    return width >= 0.0 && width <= limit && height >= 0.0 && height <= limit;
}

int32_t FNT_ScanStartGlyph(FntScan* scan, double x0, double y0, double x1, double y1)
{
    FntGrid& g = scan->grid;
    FntEdgeTable& e = scan->edges;
    ++scan->serial;
    // Comes before the new sizes are set. It empties the old lists and brings back a store set
    // aside, which would otherwise be lost if this glyph set one aside too.
    if (e.dirty != 0)
        FNT_ScanAbortGlyph(scan);
    const bool grey = g.factor > 1;
    // Checked before the grid is written, so the casts to 16 bits below work on values within the
    // limit.
    if (!FNT_ScanGridFits(x0, y0, x1, y1, g.penX, g.penY, grey))
        return 1;
    double originX = std::floor(x0);
    double originY = std::floor(y0);
    double width = std::ceil(x1) - originX;
    double height = std::ceil(y1) - originY;
    if (g.penX > 0 || g.penY > 0) {
        width += g.penX;
        height += g.penY;
    }
    g.x0 = x0;
    g.y0 = y0;
    g.x1 = x1;
    g.y1 = y1;
    g.originX = originX;
    g.originY = originY;
    g.rowsOut = static_cast<int16_t>(height);
    g.cols = static_cast<int16_t>(width);
    if (grey) {
        g.bitsPerPixel = 8;
        g.rowBytes = g.cols;
        // From here on width and height count sub-pixels, while cols and rowsOut keep whole
        // pixels. The edge table uses the finer grid.
        width *= g.factor;
        height *= g.factor;
    } else {
        g.bitsPerPixel = 1;
        g.rowBytes = static_cast<int16_t>((g.cols + 7) / 8);
    }
    g.width = width;
    g.height = height;
    g.bitmapBytes = static_cast<int32_t>(g.rowBytes) * g.rowsOut;

    e.rows = static_cast<int16_t>(height);
    e.maxX = static_cast<int16_t>(width);
    // Room for 15 crossings a row to begin with; push grows the store if a glyph needs more.
    const int32_t needed = 15 * static_cast<int32_t>(e.rows);
    if (e.storeCapacity < needed) {
        if (e.rows >= 140) {
            // A tall glyph gets a store of its own; the normal one comes back after it.
            auto* own = static_cast<FntCrossing*>(
                FNT_RasterAlloc(scan->alloc, static_cast<uint32_t>(needed) * sizeof(FntCrossing)));
            if (own == nullptr)
                return 1;
            e.asideStore = e.store;
            e.asideCapacity = e.storeCapacity;
            e.store = own;
            e.storeCapacity = needed;
        } else {
            FNT_RasterFree(scan->alloc, e.store);
            const int32_t capacity = needed + 150;
            e.store = static_cast<FntCrossing*>(
                FNT_RasterAlloc(scan->alloc, static_cast<uint32_t>(capacity) * sizeof(FntCrossing)));
            e.storeCapacity = e.store != nullptr ? capacity : 0;
            if (e.store == nullptr)
                return 1;
        }
    }
    e.storeCount = 0;
    // Heads that are kept need no clearing: the span build and the abort both leave them empty. A
    // new array is filled by the loop below.
    if (e.headCount < e.rows || e.heads == nullptr) {
        FNT_RasterFree(scan->alloc, e.heads);
        const int32_t count = e.rows + 10;
        e.heads = static_cast<int32_t*>(FNT_RasterAlloc(scan->alloc, static_cast<uint32_t>(count) * sizeof(int32_t)));
        e.headCount = e.heads != nullptr ? count : 0;
        if (e.heads == nullptr) {
            reinstateStore(scan);
            return 1;
        }
        for (int32_t i = 0; i < count; ++i)
            e.heads[i] = kNoRecord;
    }
    // Set last, so a failed start leaves nothing for the next one to undo.
    e.dirty = 1;
    return 0;
}

void FNT_ScanAbortGlyph(FntScan* scan)
{
    FntEdgeTable& e = scan->edges;
    // Empties all heads, not just this glyph's rows, so the array can serve a later glyph of
    // another height.
    if (e.heads != nullptr)
        for (int32_t i = 0; i < e.headCount; ++i)
            e.heads[i] = kNoRecord;
    e.storeCount = 0;
    e.dirty = 0;
    reinstateStore(scan);
}

int32_t FNT_ScanInsertEdge(FntScan* scan, FntVec a, FntVec b, int16_t weight, bool markers)
{
    const FntEdgeTable& e = scan->edges;
    const int32_t rows = e.rows;
    const int32_t maxX = e.maxX;
    const int16_t direction = b.y > a.y ? 1 : -1;
    const int16_t winding = static_cast<int16_t>(direction * weight);
    const FntVec lo = a.y <= b.y ? a : b;
    const FntVec hi = a.y <= b.y ? b : a;
    // A row is crossed when its centre lies above lo.y and not beyond hi.y in value. From 1.2 to
    // 4.6 gives i 1 and end 5, so rows 1 to 4. Taking in only one end means that two edges meeting
    // exactly at a centre are not both counted there.
    const int32_t i = clampToInt(std::floor(lo.y + 0.5), -1, rows + 1);
    const int32_t end = clampToInt(std::floor(hi.y + 0.5), -1, rows + 1);
    const int32_t d = roundColumn(lo.x, maxX);
    const int32_t c = roundColumn(hi.x, maxX);
    // With end greater than i the heights must differ, so the division can't be by zero.
    const double slope = end > i ? (hi.x - lo.x) / (hi.y - lo.y) : 0.0;
    auto columnAt = [&](int32_t r) {
        if (d == c)
            return d;
        // The edge's x at the row's centre, r + 0.5. Each row is computed from the end point, so
        // rounding errors don't add up down the edge.
        return roundColumn(lo.x + (r + 0.5 - lo.y) * slope, maxX);
    };
    const int32_t first = i > 0 ? i : 0;
    const int32_t last = end < rows ? end : rows; // rows first .. last - 1 are crossed

    if (!markers || d == c) {
        for (int32_t r = first; r < last; ++r)
            if (push(scan, r, columnAt(r), winding, 0, 1) != 0)
                return 1;
        return 0;
    }
    // The signs are picked so that the left column gets 1 and the right one -1, whichever way the
    // edge leans.
    const int16_t eSign = d < c ? -1 : 1;
    const int16_t gSign = static_cast<int16_t>(-eSign);
    // The edge passes no row centre, so its whole sideways sweep goes to the row before. A bar
    // from y 3.6 to 3.9 and x 2 to 9 has two such edges; in row 3 the sum is 2 from column 2 and
    // falls at 9, giving the span 2 to 8.
    if (end <= i)
        return (marker(scan, i - 1, d, gSign) | marker(scan, i - 1, c, eSign)) != 0 ? 1 : 0;
    // The stretch from the lower end to the first centre belongs to the row before it, as a row
    // keeps the sweep from its own centre to the next.
    const int32_t u = columnAt(i);
    if (u != d && (marker(scan, i - 1, d, gSign) | marker(scan, i - 1, u, eSign)) != 0)
        return 1;
    // An edge at least as high as it is wide moves no more than one unit sideways per row, so only
    // its two ends get markers.
    const bool steep = std::fabs(hi.x - lo.x) <= std::fabs(hi.y - lo.y);
    if (steep) {
        for (int32_t r = first; r < last; ++r)
            if (push(scan, r, columnAt(r), winding, 0, 1) != 0)
                return 1;
        const int32_t v = columnAt(end - 1);
        if (v != c && (marker(scan, end - 1, v, gSign) | marker(scan, end - 1, c, eSign)) != 0)
            return 1;
        return 0;
    }
    for (int32_t r = first; r < last; ++r) {
        // The crossing doubles as the first half of the row's marker pair; the second half sits
        // where the edge meets the next row's centre.
        if (push(scan, r, columnAt(r), winding, gSign, 1) != 0)
            return 1;
        if (r != end - 1 && marker(scan, r, columnAt(r + 1), eSign) != 0)
            return 1;
    }
    // The last crossed row has no next centre, so its pair is closed at the end point's column. If
    // that row is below the grid, push drops the marker.
    return marker(scan, end - 1, c, eSign);
}

int32_t FNT_ScanInsertQuadratic(FntScan* scan, FntVec start, FntVec control, FntVec end, int16_t weight,
                                bool markers)
{
    return flattenQuadratic(scan, start, control, end, weight, markers, 0);
}

int32_t FNT_ScanInsertCubic(FntScan* scan, FntVec start, FntVec control1, FntVec control2, FntVec end,
                            int16_t weight, bool markers)
{
    return flattenCubic(scan, start, control1, control2, end, weight, markers, 0);
}

int32_t FNT_ScanBuildSpans(FntScan* scan, FntSpanGenerator* generator)
{
    FntEdgeTable& e = scan->edges;
    FntSpanTable& t = scan->spans;
    ++scan->serial;
    const int32_t rows = e.rows;
    // A span needs two records, or one if the row's end closes it, so a row of n records needs at
    // most n + 1 values. For 40 records in 10 rows that is 50 values, or 25 spans, and 120 bytes
    // with the counts.
    const int64_t spanWords = (static_cast<int64_t>(e.storeCount) + rows) & ~int64_t{1};
    const int64_t bytes = 2 * (rows + spanWords);
    if (generator == nullptr || generator->generate == nullptr || ensure(scan->alloc, t.buffer, t.bufferBytes, bytes) != 0) {
        FNT_ScanAbortGlyph(scan);
        return 1;
    }
    t.rows = rows;
    t.counts = static_cast<uint16_t*>(t.buffer);
    t.spans = reinterpret_cast<int16_t*>(t.counts + rows);
    int32_t room = static_cast<int32_t>(spanWords / 2);
    RowColumns columns{nullptr, false};
    int32_t total = 0;
    int32_t result = 0;
    for (int32_t r = 0; r < rows; ++r) {
        int32_t head = e.heads[r];
        // Runs for each row even after a failure, so the heads are empty again for the next glyph.
        // Failed rows get a count of 0.
        e.heads[r] = kNoRecord;
        int32_t n = 0;
        if (head != kNoRecord && result == 0) {
            head = sortRow(scan, head, columns);
            n = generator->generate(generator, e.store, head, e.maxX, t.spans + 2 * total, room - total);
            if (n < 0) {
                result = 1;
                n = 0;
            }
        }
        t.counts[r] = static_cast<uint16_t>(n);
        total += n;
    }
    t.totalSpans = total;
    t.countBytes = 2 * rows;
    t.spanBytes = 4 * total;
    e.storeCount = 0;
    e.dirty = 0;
    // Only now, as the rows above were read from the store that this may free.
    reinstateStore(scan);
    return result;
}

void FNT_ScanRenderBitmap(const FntScan* scan, uint8_t* target)
{
    const FntSpanTable& t = scan->spans;
    const int32_t rowBytes = scan->grid.rowBytes;
    // Takes the smaller height, so neither the counts nor the target rows are overrun.
    const int32_t rows = t.rows < scan->grid.rowsOut ? t.rows : scan->grid.rowsOut;
    const int16_t* span = t.spans;
    for (int32_t r = 0; r < rows; ++r) {
        uint8_t* row = target + static_cast<ptrdiff_t>(r) * rowBytes;
        for (int32_t n = t.counts[r]; n > 0; --n, span += 2) {
            const int32_t x0 = span[0];
            const int32_t x1 = span[1];
            const int32_t b0 = x0 >> 3;
            const int32_t b1 = x1 >> 3;
            // Bits are only added here and bytes outside the spans are not touched, so the target
            // has to come in zeroed.
            row[b0] |= static_cast<uint8_t>(0xFF >> (x0 & 7));
            for (int32_t b = b0 + 1; b <= b1; ++b)
                row[b] = 0xFF;
            // Cuts off the bits right of x1. The span 3 to 12 gives 0x1F in byte 0 and 0xF8 in
            // byte 1. This relies on spans running left to right, or it would erase a later span
            // in the same byte.
            row[b1] &= static_cast<uint8_t>(~(0x7F >> (x1 & 7)));
        }
    }
}

int32_t FNT_ScanRenderGreyBitmap(FntScan* scan, uint8_t* target)
{
    const int32_t cols = scan->grid.cols;
    return walkGreyRows(scan, [&](int32_t row, const uint8_t* levels) {
        // Rows are packed at cols bytes each, which is the grid's rowBytes for grey.
        std::memcpy(target + static_cast<ptrdiff_t>(row) * cols, levels, static_cast<size_t>(cols));
        return 0;
    });
}

int32_t FNT_ScanBuildGreyRuns(FntScan* scan)
{
    FntGreyBuffers& grey = scan->grey;
    const int32_t cols = scan->grid.cols;
    const int32_t rowsOut = scan->grid.rowsOut;
    if (ensure(scan->alloc, grey.runCounts, grey.runCountBytes, 2 * static_cast<int64_t>(rowsOut)) != 0)
        return 1;
    // A run takes 6 bytes, so this is room for twice the spans less one. Without spans it is
    // negative, and the request below becomes a single run.
    int64_t wanted = 12 * static_cast<int64_t>(scan->spans.totalSpans) - 6;
    if (grey.runs == nullptr || grey.runBytes < wanted) {
        if (ensure(scan->alloc, grey.runs, grey.runBytes, wanted > 6 ? wanted : 6) != 0)
            return 1;
    }
    int32_t total = 0;
    int32_t result = walkGreyRows(scan, [&](int32_t row, const uint8_t* levels) {
        int32_t count = 0;
        int32_t x = 0;
        while (x < cols) {
            const uint8_t level = levels[x];
            int32_t x1 = x;
            while (x1 + 1 < cols && levels[x1 + 1] == level)
                ++x1;
            // Empty stretches end a run but are not stored, so a reader must use the columns in
            // each run.
            if (level != 0) {
                if (6 * static_cast<int64_t>(total + 1) > grey.runBytes) {
                    // Levels that depend on neighbouring rows can cut more runs than the spans.
                    int64_t grown = 2 * static_cast<int64_t>(grey.runBytes) + 6 * static_cast<int64_t>(cols);
                    if (grown > INT32_MAX)
                        return 1;
                    auto* bigger = static_cast<int16_t*>(FNT_RasterAlloc(scan->alloc, static_cast<uint32_t>(grown)));
                    if (bigger == nullptr)
                        return 1;
                    std::memcpy(bigger, grey.runs, static_cast<size_t>(total) * 6);
                    FNT_RasterFree(scan->alloc, grey.runs);
                    grey.runs = bigger;
                    grey.runBytes = static_cast<int32_t>(grown);
                }
                int16_t* run = grey.runs + 3 * static_cast<ptrdiff_t>(total);
                run[0] = level;
                run[1] = static_cast<int16_t>(x);
                run[2] = static_cast<int16_t>(x1);
                ++total;
                ++count;
            }
            x = x1 + 1;
        }
        grey.runCounts[row] = static_cast<uint16_t>(count);
        return 0;
    });
    // After a failure the count is 0, so half-built runs are not offered as a result.
    grey.totalRuns = result == 0 ? total : 0;
    return result;
}
