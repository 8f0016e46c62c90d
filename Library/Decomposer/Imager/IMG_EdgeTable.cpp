#include "IMG_EdgeTable.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "IMG_Matrix.h"
#include "IMG_PageManagerInterface.h"
#include "MEM_Heap.h"
#include "MEM_Manager.h"
#include "PageManager/PM_PixelRules.h"

// Records are handed out in order and never given back one by one: the edges that leave the
// active list simply stay in their block until the table is freed.
struct IMG_EdgeBlock {
    static constexpr int32_t kRecords = 63;
    static constexpr size_t kRecordBytes = 64;
    IMG_EdgeBlock* next;
    int32_t used;
    alignas(8) unsigned char records[kRecords * kRecordBytes];
};
static_assert(sizeof(IMG_Edge) <= IMG_EdgeBlock::kRecordBytes && sizeof(IMG_EdgeLevel) <= IMG_EdgeBlock::kRecordBytes);

namespace {

constexpr double kEpsilon = IMG_EPSILON;
// Rows far beyond any page are held here so that the row arithmetic cannot overflow.
constexpr double kRowLimit = 1 << 30;

void* takeRecord(IMG_EdgeTable* table)
{
    IMG_EdgeBlock* block = table->blocks;
    if (block == nullptr || block->used == IMG_EdgeBlock::kRecords) {
        block = static_cast<IMG_EdgeBlock*>(MEM_Alloc(table->memory, sizeof(IMG_EdgeBlock)));
        if (block == nullptr)
            return nullptr;
        block->next = table->blocks;
        block->used = 0;
        table->blocks = block;
    }
    return block->records + IMG_EdgeBlock::kRecordBytes * static_cast<size_t>(block->used++);
}

// Ascending x; x values closer than epsilon go by ascending slope.
bool edgeLess(const IMG_Edge* a, const IMG_Edge* b)
{
    const double dx = a->x - b->x;
    if (std::fabs(dx) < kEpsilon)
        return a->slope < b->slope;
    return dx < 0;
}

// A level whose list would need longer walks than this takes its further edges unordered and
// is sorted once, when the table is read.
constexpr int32_t kPlacingSteps = 32;

// The new edge goes before the first edge that is not smaller than it. Edges arrive along the
// outline, so each is looked for from the one that went in last on the same level (the list is
// linked both ways while it is built), not from the head: a thousand-piece stroke whose pieces
// all start on one level was a walk of the whole list per piece. Where they come in no order
// (a pen so wide that its pieces land anywhere), the walks stay short and the level goes
// unordered instead.
void insertIntoLevel(IMG_EdgeTable* table, IMG_EdgeLevel* level, IMG_Edge* e)
{
    IMG_Edge* after = nullptr;  // the edge e follows, null: it goes first
    int32_t steps = 0;
    const auto walked = [&] { return ++steps <= kPlacingSteps; };  // false: the walk is cut short
    if (level->first != nullptr && level->last == nullptr) {
        steps = kPlacingSteps + 1;  // already unordered
    } else if (level->first == nullptr || edgeLess(level->last, e)) {
        after = level->last;
    } else if (table->fingerLevel != level || table->finger == nullptr) {
        for (IMG_Edge* n = level->first; n != nullptr && edgeLess(n, e) && walked(); n = n->next)
            after = n;
    } else if (edgeLess(table->finger, e)) {
        after = table->finger;
        while (after->next != nullptr && edgeLess(after->next, e) && walked())
            after = after->next;
    } else {
        after = table->finger->previous;
        while (after != nullptr && !edgeLess(after, e) && walked())
            after = after->previous;
    }
    if (steps > kPlacingSteps) {
        // Newest first, ahead of the ordered edges: a stable sort then puts it before its equals,
        // where the walk would have.
        e->next = level->first;
        e->previous = nullptr;
        level->first = e;
        level->last = nullptr;
        table->unordered = true;
        return;
    }
    IMG_Edge* before = after != nullptr ? after->next : level->first;
    e->previous = after;
    e->next = before;
    (after != nullptr ? after->next : level->first) = e;
    (before != nullptr ? before->previous : level->last) = e;
    table->finger = e;
    table->fingerLevel = level;
}

// The two sorted lists as one; of equal edges, those of the first list go first.
IMG_Edge* mergeEdges(IMG_Edge* a, IMG_Edge* b)
{
    IMG_Edge* merged = nullptr;
    IMG_Edge** tail = &merged;
    while (a != nullptr && b != nullptr) {
        IMG_Edge*& taken = edgeLess(b, a) ? b : a;
        *tail = taken;
        tail = &taken->next;
        taken = taken->next;
    }
    *tail = a != nullptr ? a : b;
    return merged;
}

// A stable merge sort of the list that takes its runs as they stand: the edges placed in order
// before the level went unordered are one run.
IMG_Edge* sortEdges(IMG_Edge* list)
{
    // bins[i]: sorted, of about 2^i runs, earlier in the list than those of the bins below it.
    IMG_Edge* bins[64] = {};
    int32_t used = 0;
    while (list != nullptr) {
        IMG_Edge* run = list;
        IMG_Edge* end = list;
        while (end->next != nullptr && !edgeLess(end->next, end))
            end = end->next;
        list = end->next;
        end->next = nullptr;
        int32_t i = 0;
        for (; i < used && bins[i] != nullptr; ++i) {
            run = mergeEdges(bins[i], run);
            bins[i] = nullptr;
        }
        used = std::max(used, i + 1);  // 64 bins hold 2^64 runs
        bins[i] = run;
    }
    IMG_Edge* sorted = nullptr;
    for (int32_t i = 0; i < used; ++i) {
        if (bins[i] != nullptr)
            sorted = sorted != nullptr ? mergeEdges(bins[i], sorted) : bins[i];
    }
    return sorted;
}

void unlinkActive(IMG_Edge** active, IMG_Edge* e)
{
    if (e->previous != nullptr)
        e->previous->next = e->next;
    else
        *active = e->next;
    if (e->next != nullptr)
        e->next->previous = e->previous;
}

// Every active edge goes into the level's list in turn, each before the first edge that is
// not smaller than it. While the active edges come in edge order, each search can resume
// where the previous edge went in; an edge smaller than the one before it (two short edges
// may have crossed unsplit) searches from the head again.
IMG_Edge* mergeActive(IMG_EdgeLevel* level, IMG_Edge* active)
{
    IMG_Edge** link = &level->first;
    const IMG_Edge* before = nullptr;
    for (IMG_Edge* a = active; a != nullptr;) {
        IMG_Edge* following = a->next;
        if (before != nullptr && edgeLess(a, before))
            link = &level->first;
        while (*link != nullptr && edgeLess(*link, a))
            link = &(*link)->next;
        a->next = *link;
        *link = a;
        before = a;
        a = following;
    }
    IMG_Edge* merged = level->first;
    IMG_Edge* previous = nullptr;
    for (IMG_Edge* e = merged; e != nullptr; e = e->next) {
        e->previous = previous;
        previous = e;
    }
    level->first = level->last = nullptr;
    return merged;
}

// Exchanges out-of-order neighbours until none is left, each edge moving back until it is in
// place (the same exchanges as restarting from the head after each one). The exchanges are
// bounded in case the epsilon ties make the order circular.
void sortActive(IMG_Edge** active, int64_t count)
{
    int64_t budget = count * count;
    for (IMG_Edge* c = *active != nullptr ? (*active)->next : nullptr; c != nullptr;) {
        IMG_Edge* following = c->next;
        while (c->previous != nullptr && edgeLess(c, c->previous) && budget-- > 0) {
            IMG_Edge* p = c->previous;
            unlinkActive(active, c);
            c->previous = p->previous;
            c->next = p;
            if (p->previous != nullptr)
                p->previous->next = c;
            else
                *active = c;
            p->previous = c;
        }
        c = following;
    }
}

// One trapezoid from left to right over the rows of the band [top, bottom).
int32_t emitTrapezoid(IMG_PageManagerInterface* pmi, const IMG_Edge* left, const IMG_Edge* right, double top,
                      double bottom)
{
    const int32_t y1 = IMG_EdgeTable_RowOf(bottom) - 1;
    int32_t y0 = IMG_EdgeTable_RowOf(top);
    if (y1 < y0)
        return 0;
    // A band starting far above the page starts at the row limit, its edges moved down to it.
    const double skipped = y0 - std::trunc(top + 0.5);
    IMG_FillTrapezoid t{y0,
                        y1,
                        static_cast<float>(left->x + skipped * left->slope),
                        static_cast<float>(right->x + skipped * right->slope),
                        static_cast<float>(left->slope),
                        static_cast<float>(right->slope)};
    return pmi->fillTrapezoid(pmi, &t) < 0 ? -1 : 0;
}

int32_t emitBand(IMG_PageManagerInterface* pmi, const IMG_Edge* active, bool nonzero, double top, double bottom)
{
    for (const IMG_Edge* left = active; left != nullptr;) {
        const IMG_Edge* right = left->next;
        if (nonzero) {
            int32_t winding = left->direction;
            for (; right != nullptr; right = right->next) {
                winding += right->direction;
                if (winding == 0)
                    break;
            }
        }
        if (right == nullptr)
            return 0;
        if (emitTrapezoid(pmi, left, right, top, bottom) != 0)
            return -1;
        left = right->next;
    }
    return 0;
}

// Edges that end at the next level (or within epsilon below it, where a level merged with
// their end) leave; the others move down to it.
int64_t advanceActive(IMG_Edge** active, double next)
{
    int64_t count = 0;
    for (IMG_Edge* e = *active; e != nullptr;) {
        IMG_Edge* following = e->next;
        if (e->yBottom - next < kEpsilon) {
            unlinkActive(active, e);
        } else {
            e->x += (next - e->yTop) * e->slope;
            e->yTop = next;
            ++count;
        }
        e = following;
    }
    return count;
}

}  // namespace

int32_t IMG_EdgeTable_RowOf(double y)
{
    const double row = std::trunc(y + 0.5);
    return static_cast<int32_t>(std::clamp(row, -kRowLimit, kRowLimit));
}

void IMG_EdgeTable_Init(IMG_EdgeTable* table, MEM_Manager* memory)
{
    *table = IMG_EdgeTable{};
    table->laneDraw = 0x9E3779B9u;
    table->memory = memory;
}

int32_t IMG_EdgeTable_InsertLevel(IMG_EdgeTable* table, double y)
{
    // The last level at or above y in each lane, then in the list itself (null: none).
    IMG_EdgeLevel* before[IMG_LEVEL_LANES];
    IMG_EdgeLevel* above = nullptr;
    for (int32_t lane = IMG_LEVEL_LANES - 1; lane >= 0; --lane) {
        for (IMG_EdgeLevel* n = above != nullptr ? above->express[lane] : table->lanes[lane]; n != nullptr && n->y <= y;
             n = n->express[lane])
            above = n;
        before[lane] = above;
    }
    for (IMG_EdgeLevel* n = above != nullptr ? above->next : table->first; n != nullptr && n->y <= y; n = n->next)
        above = n;
    IMG_EdgeLevel* below = above != nullptr ? above->next : table->first;

    IMG_EdgeLevel* found = nullptr;
    if (above != nullptr && y - above->y < kEpsilon)
        found = above;
    else if (below != nullptr && below->y - y < kEpsilon)
        found = below;
    if (found != nullptr) {
        table->current = found;
        return 0;
    }
    auto* level = static_cast<IMG_EdgeLevel*>(takeRecord(table));
    if (level == nullptr)
        return -1;
    *level = IMG_EdgeLevel{y, nullptr, nullptr, below, above, {}};
    if (above != nullptr)
        above->next = level;
    else
        table->first = level;
    if (below != nullptr)
        below->previous = level;
    else
        table->last = level;

    // The first lane takes the level with a chance of one in four, each lane above with one in
    // sixteen of the lane below: the walks along the list itself, whose records are far apart in
    // memory, stay short, and those along the lanes mostly meet records visited before.
    constexpr int32_t kLaneBits[IMG_LEVEL_LANES] = {2, 4, 4};
    uint32_t draw = table->laneDraw;
    draw ^= draw << 13;
    draw ^= draw >> 17;
    draw ^= draw << 5;
    table->laneDraw = draw;
    for (int32_t lane = 0; lane < IMG_LEVEL_LANES && (draw & ((1u << kLaneBits[lane]) - 1)) == 0;
         draw >>= kLaneBits[lane], ++lane) {
        IMG_EdgeLevel*& link = before[lane] != nullptr ? before[lane]->express[lane] : table->lanes[lane];
        level->express[lane] = link;
        link = level;
    }
    table->current = level;
    return 1;
}

int32_t IMG_EdgeTable_AddSegment(IMG_EdgeTable* table, double x0, double y0, double x1, double y1)
{
    if (y0 == y1)
        return -1;
    auto* e = static_cast<IMG_Edge*>(takeRecord(table));
    if (e == nullptr)
        return -1;
    const double slope = (x1 - x0) / (y1 - y0);
    if (y1 > y0)
        *e = IMG_Edge{x0, y0, x1, y1, slope, 1, 0, nullptr, nullptr};
    else
        *e = IMG_Edge{x1, y1, x0, y0, slope, -1, 0, nullptr, nullptr};
    // The bottom of an edge running down is the top of its neighbour, which inserts it; the
    // bottom of an edge running up has no such neighbour.
    if ((e->direction < 0 && IMG_EdgeTable_InsertLevel(table, e->yBottom) < 0) ||
        IMG_EdgeTable_InsertLevel(table, e->yTop) < 0)
        return -1;
    insertIntoLevel(table, table->current, e);
    return 0;
}

void IMG_EdgeTable_OrderEdges(IMG_EdgeTable* table)
{
    if (!table->unordered)
        return;
    for (IMG_EdgeLevel* level = table->first; level != nullptr; level = level->next) {
        if (level->first == nullptr || level->last != nullptr)
            continue;
        level->first = sortEdges(level->first);
        IMG_Edge* previous = nullptr;
        for (IMG_Edge* e = level->first; e != nullptr; previous = e, e = e->next)
            e->previous = previous;
        level->last = previous;
    }
    table->unordered = false;
}

bool IMG_Edge_Crossing(const IMG_Edge* a, const IMG_Edge* b, double* y)
{
    const double aLeft = std::min(a->x, a->xBottom), aRight = std::max(a->x, a->xBottom);
    const double bLeft = std::min(b->x, b->xBottom), bRight = std::max(b->x, b->xBottom);
    if (bLeft > aRight || bRight < aLeft || b->yBottom < a->yTop || b->yTop > a->yBottom)
        return false;
    const bool aSloped = std::fabs(a->slope) >= kEpsilon;
    const bool bSloped = std::fabs(b->slope) >= kEpsilon;
    double crossing;
    if (aSloped && bSloped) {
        const double mA = 1 / a->slope, mB = 1 / b->slope;
        const double cA = a->yTop - a->x * mA, cB = b->yTop - b->x * mB;
        if (std::fabs(mA - mB) < kEpsilon)
            return false;
        const double x = (cB - cA) / (mA - mB);
        crossing = ((mA + mB) * x + cA + cB) / 2;
    } else if (!bSloped) {
        // Two vertical edges never cross; a slope of exactly 0 has no inverse.
        if (a->slope == 0)
            return false;
        const double mA = 1 / a->slope;
        crossing = b->x * mA + (a->yTop - a->x * mA);
    } else {
        const double mB = 1 / b->slope;
        crossing = (b->yTop - b->x * mB) + a->x * mB;
    }
    if (!(crossing > a->yTop && crossing < a->yBottom && crossing > b->yTop && crossing < b->yBottom))
        return false;
    *y = crossing;
    return true;
}

int32_t IMG_EdgeTable_SplitAtCrossings(IMG_EdgeTable* table)
{
    return IMG_EdgeTable_SplitAtCrossingsWithin(table, INT64_MAX, INT64_MAX);
}

namespace {

// Takes the levels carved since the block and count given out of the list again: they start no
// edges. The express lanes, which may still hold them, are dropped: searches walk the list.
void dropLevelsSince(IMG_EdgeTable* table, const IMG_EdgeBlock* mark, int32_t markUsed)
{
    for (IMG_EdgeBlock* block = table->blocks; block != nullptr; block = block->next) {
        for (int32_t i = block == mark ? markUsed : 0; i < block->used; ++i) {
            auto* level = reinterpret_cast<IMG_EdgeLevel*>(block->records + IMG_EdgeBlock::kRecordBytes * size_t(i));
            (level->previous != nullptr ? level->previous->next : table->first) = level->next;
            (level->next != nullptr ? level->next->previous : table->last) = level->previous;
        }
        if (block == mark)
            break;
    }
    std::fill(table->lanes, table->lanes + IMG_LEVEL_LANES, nullptr);
    table->current = nullptr;
}

}  // namespace

int32_t IMG_EdgeTable_SplitAtCrossingsWithin(IMG_EdgeTable* table, int64_t maxCrossings, int64_t maxPairs)
{
    IMG_EdgeTable_OrderEdges(table);
    // Only crossing levels are carved from here on.
    const IMG_EdgeBlock* mark = table->blocks;
    const int32_t markUsed = mark != nullptr ? mark->used : 0;
    // Only the levels that start edges matter here, and the crossing levels inserted on the
    // way start none: the walks go over an array of the others.
    size_t count = 0;
    for (const IMG_EdgeLevel* level = table->first; level != nullptr; level = level->next)
        count += level->first != nullptr ? 1 : 0;
    if (count == 0)
        return 0;
    auto** starts = static_cast<IMG_EdgeLevel**>(MEM_Alloc(table->memory, static_cast<uint32_t>(count * sizeof(void*))));
    if (starts == nullptr)
        return -1;
    count = 0;
    for (IMG_EdgeLevel* level = table->first; level != nullptr; level = level->next) {
        if (level->first != nullptr)
            starts[count++] = level;
    }
    int32_t result = 0;
    int64_t crossings = 0;
    int64_t pairs = 0;
    for (size_t i = 0; i < count && result == 0; ++i) {
        const IMG_EdgeLevel* level = starts[i];
        for (IMG_Edge* e = level->first; e != nullptr && result == 0; e = e->next) {
            for (size_t j = i; j < count && starts[j]->y < e->yBottom && result == 0; ++j) {
                for (IMG_Edge* f = j == i ? e->next : starts[j]->first; f != nullptr; f = f->next) {
                    double y;
                    if (++pairs > maxPairs) {
                        result = 1;
                        break;
                    }
                    if (f->yBottom > level->y && f->yBottom - f->yTop > 1.0 && IMG_Edge_Crossing(e, f, &y)) {
                        const int32_t made = IMG_EdgeTable_InsertLevel(table, y);
                        if (made < 0 || (crossings += made) > maxCrossings) {
                            result = made < 0 ? -1 : 1;
                            break;
                        }
                    }
                }
            }
        }
    }
    MEM_Free(table->memory, starts);
    if (result == 1)
        dropLevelsSince(table, mark, markUsed);
    return result;
}

int32_t IMG_EdgeTable_Emit(IMG_EdgeTable* table, int32_t fillRule, IMG_PageManagerInterface* pmi)
{
    IMG_EdgeTable_OrderEdges(table);
    const bool nonzero = fillRule == 1;
    IMG_Edge* active = nullptr;
    int64_t activeCount = 0;
    for (IMG_EdgeLevel* level = table->first; level != nullptr && level->next != nullptr; level = level->next) {
        if (level->first != nullptr) {
            for (IMG_Edge* e = level->first; e != nullptr; e = e->next)
                ++activeCount;
            active = mergeActive(level, active);
        } else {
            sortActive(&active, activeCount);
        }
        if (emitBand(pmi, active, nonzero, level->y, level->next->y) != 0)
            return -1;
        activeCount = advanceActive(&active, level->next->y);
    }
    return 0;
}

namespace {

// One column of a row: the winding change of the edges that meet the row there, and how many.
struct RowCell {
    int32_t winding;
    int32_t edges;
};

struct RowFill {
    IMG_PageManagerInterface* pmi;
    RowCell* cells;      // one per page column
    int32_t width;
    bool nonzero;
    bool inclusive;
};

int32_t sendSpan(const RowFill& f, int32_t row, int32_t from, int32_t to)
{
    // Whole columns from..to-1 in page terms; the interface adds the offsets again.
    const float x0 = static_cast<float>(from - f.pmi->offsetX);
    const float x1 = static_cast<float>((f.inclusive ? to - 1 : to) - f.pmi->offsetX);
    IMG_FillSpan span{row, x0, x1};
    return f.pmi->fillSpan(f.pmi, &span) < 0 ? -1 : 0;
}

// Every edge lands in the column its x falls in under the pixel rule; the running winding
// then says which columns are inside, with no sorting. Under the centre rule a column is
// covered when inside after its edges; under the inclusive rule also when an edge lands in it
// or the column before it was inside, as the pairs' closed ends are.
bool insideOf(const RowFill& f, int32_t winding)
{
    return f.nonzero ? winding != 0 : (winding & 1) != 0;
}

// An edge while it meets the page, packed so that the rows walk an array, not the edge records.
struct RowEdge {
    double x;  // at yTop
    double yTop;
    double slope;
    int32_t lastRow;  // the last row that meets the edge on the page
    int32_t change;   // to the winding
};

int32_t columnOf(const RowFill& f, double x, double yTop, double slope, double y)
{
    const double at = x + (y - yTop) * slope + f.pmi->offsetX;
    return f.inclusive ? PM_Floor(at) : PM_Centre(at);
}

// -1 left of the page, 0 on it, 1 right of it.
int32_t sideOf(const RowFill& f, const IMG_Edge* e, double y)
{
    const int32_t column = columnOf(f, e->x, e->yTop, e->slope, y);
    return column < 0 ? -1 : column >= f.width ? 1 : 0;
}

// y: where the row samples the edges, which still hold their tops; before and beyond: the
// winding of the edges left and right of the page in this row; first and last: the columns the
// parked edges' cells already hold (none: width and -1). Edges leave in their last row; their
// order does not matter, as the cells only add up.
int32_t fillRow(const RowFill& f, RowEdge* active, int32_t* count, int32_t row, double y, int32_t before,
                int32_t beyond, int32_t first, int32_t last)
{
    for (int32_t i = 0; i < *count;) {
        const RowEdge e = active[i];
        if (e.lastRow > row)
            ++i;
        else
            active[i] = active[--*count];
        const int32_t column = columnOf(f, e.x, e.yTop, e.slope, y);
        const int32_t change = e.change;
        if (column < 0) {
            before += change;
        } else if (column >= f.width) {
            beyond += change;
        } else {
            f.cells[column].winding += change;
            ++f.cells[column].edges;
            first = std::min(first, column);
            last = std::max(last, column);
        }
    }
    int32_t winding = before;
    bool wasInside = insideOf(f, before);
    int32_t start = wasInside ? 0 : -1;
    int32_t result = 0;
    for (int32_t c = first; c <= last; ++c) {
        winding += f.cells[c].winding;
        const bool inside = insideOf(f, winding);
        const bool covered = inside || (f.inclusive && (wasInside || f.cells[c].edges > 0));
        f.cells[c] = RowCell{};  // ready for the next row
        if (covered && start < 0) {
            start = c;
        } else if (!covered && start >= 0) {
            if (result == 0)
                result = sendSpan(f, row, start, c);
            start = -1;
        }
        wasInside = inside;
    }
    if (result != 0 || start < 0)
        return result;
    // Past the last edge on the page the row stays inside only when the edges beyond the page
    // close it; an outline left open there is not filled on, as the pairing leaves it.
    const bool closed = !insideOf(f, winding + beyond);
    const int32_t end = wasInside && closed ? f.width : last + 1;
    return end > start ? sendSpan(f, row, start, end) : 0;
}

// The page rows the bands between levels fill, each with the y where it samples the edges, and
// the first row of each band with the level's y, where edges that end above it leave. Per row,
// the changes of the winding left and right of the page and the edges that come onto it there.
struct RowPlan {
    int32_t firstRow;  // the page's first row; the arrays start there
    int32_t coveredFirst = INT32_MAX;
    int32_t coveredLast = INT32_MIN;
    double* sampleY;
    double* bandY;
    int32_t* bandRow;
    int32_t bands = 0;
    IMG_Edge** entering;
    int32_t* beforeChange;
    int32_t* beyondChange;
    int32_t* activeChange;  // the edges on the page, to size the rows' array

    void addRange(int32_t* changes, int32_t from, int32_t to, int32_t change) const
    {
        if (from > to)
            return;
        changes[from - firstRow] += change;
        changes[to + 1 - firstRow] -= change;
    }
};

// The first of from..to where holds turns true, or to + 1; once true it stays true.
template <typename Holds>
int32_t firstWhere(int32_t from, int32_t to, Holds holds)
{
    int32_t low = from, high = to + 1;
    while (low < high) {
        const int32_t middle = low + (high - low) / 2;
        if (holds(middle))
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

// An edge hung on a level from row s: the rows until a band start it does not outlast, split
// where it crosses the page's sides (its column moves one way along them). The rows off the
// page change the winding there; the rows on it are where it enters the active list.
void planEdge(const RowFill& f, RowPlan& plan, IMG_Edge* e, int32_t s)
{
    const int32_t leaves = firstWhere(0, plan.bands - 1, [&](int32_t band) {
        return plan.bandRow[band] >= s && e->yBottom - plan.bandY[band] < kEpsilon;
    });
    const int32_t end = leaves == plan.bands ? plan.coveredLast : plan.bandRow[leaves] - 1;
    if (end < s)
        return;
    const int32_t sign = e->slope >= 0 ? 1 : -1;
    auto key = [&](int32_t row) { return sign * sideOf(f, e, plan.sampleY[row - plan.firstRow]); };
    const int32_t onPage = firstWhere(s, end, [&](int32_t row) { return key(row) >= 0; });
    const int32_t offAgain = firstWhere(onPage, end, [&](int32_t row) { return key(row) >= 1; });
    const int32_t change = f.nonzero ? e->direction : 1;
    plan.addRange(sign > 0 ? plan.beforeChange : plan.beyondChange, s, onPage - 1, change);
    plan.addRange(sign > 0 ? plan.beyondChange : plan.beforeChange, offAgain, end, change);
    if (onPage < offAgain) {
        plan.addRange(plan.activeChange, onPage, offAgain - 1, 1);
        e->lastRow = offAgain - 1;
        e->next = plan.entering[onPage - plan.firstRow];
        plan.entering[onPage - plan.firstRow] = e;
    }
}

// Edges that keep their column for many rows: a path pieced from far-off points meets the page
// with edges whose column, rounded at those magnitudes, holds for thousands of rows, tens of
// thousands of them on the same few columns. Such an edge is parked: its winding change stays in
// its column's cell of a second array, which each row adds to its own cells, until the row where
// its column changes (found by halving, the column moving one way along the rows) or it leaves.
// The cells add up as when each edge is sampled in each row, so the rows come out the same.
struct Parking {
    RowCell* cells;    // per page column, the parked edges' sum
    uint64_t* marks;   // a bit per column whose cell holds an edge
    int32_t words;
    IMG_Edge** wakes;  // per row, the parked edges whose column may change or that leave there
    int64_t parked = 0;

    void add(int32_t column, int32_t change, int32_t edges)
    {
        RowCell& cell = cells[column];
        cell.winding += change;
        cell.edges += edges;
        const uint64_t bit = uint64_t(1) << (column % 64);
        marks[column / 64] = cell.edges != 0 ? marks[column / 64] | bit : marks[column / 64] & ~bit;
        parked += edges;
    }

    // The parked cells into the row's cells; first and last: the columns they reach.
    void lay(const RowFill& f, int32_t* first, int32_t* last) const
    {
        *first = f.width;
        *last = -1;
        if (parked == 0)
            return;
        for (int32_t w = 0; w < words; ++w) {
            for (uint64_t bits = marks[w]; bits != 0; bits &= bits - 1) {
                const int32_t column = w * 64 + std::countr_zero(bits);
                f.cells[column].winding += cells[column].winding;
                f.cells[column].edges += cells[column].edges;
                *first = std::min(*first, column);
                *last = column;
            }
        }
    }
};

// An edge only parks when its column holds over this many rows: checking costs a few samples,
// finding where the column changes about one a halving.
constexpr int32_t kParkRows = 16;

// The edge from this row on: parked until its column changes, or sampled row by row.
void placeEdge(const RowFill& f, const RowPlan& plan, Parking& parking, RowEdge* active, int32_t* count,
               IMG_Edge* e, int32_t row)
{
    const int32_t change = f.nonzero ? e->direction : 1;
    const auto columnAt = [&](int32_t r) {
        return columnOf(f, e->x, e->yTop, e->slope, plan.sampleY[r - plan.firstRow]);
    };
    const int32_t probe = std::min(e->lastRow, row + kParkRows - 1);
    // Only finite edges' columns are sure to move one way along the rows.
    const bool steady = probe > row && std::isfinite(e->x) && std::isfinite(e->yTop) && std::isfinite(e->slope);
    const int32_t column = steady ? columnAt(row) : -1;
    if (column < 0 || column >= f.width || columnAt(probe) != column) {
        active[(*count)++] = RowEdge{e->x, e->yTop, e->slope, e->lastRow, change};
        return;
    }
    const int32_t until = firstWhere(probe + 1, e->lastRow, [&](int32_t r) { return columnAt(r) != column; }) - 1;
    parking.add(column, change, 1);
    if (until < plan.coveredLast) {
        e->next = parking.wakes[until + 1 - plan.firstRow];
        parking.wakes[until + 1 - plan.firstRow] = e;
    }
}

}  // namespace

int32_t IMG_EdgeTable_EmitRows(IMG_EdgeTable* table, int32_t fillRule, IMG_PageManagerInterface* pmi)
{
    const int32_t firstRow = -pmi->offsetY;
    const int32_t lastRow = pmi->pageHeight - 1 - pmi->offsetY;
    if (pmi->pageWidth <= 0 || lastRow < firstRow)
        return 0;
    const auto rows = static_cast<uint32_t>(lastRow - firstRow + 1);
    const auto words = static_cast<uint32_t>((pmi->pageWidth + 63) / 64);
    const uint32_t bytes = 2 * static_cast<uint32_t>(pmi->pageWidth) * sizeof(RowCell) + words * sizeof(uint64_t) +
                           rows * (2 * sizeof(double) + sizeof(IMG_Edge*) + sizeof(int32_t)) +
                           3 * (rows + 1) * sizeof(int32_t);
    auto* block = static_cast<unsigned char*>(MEM_Alloc(table->memory, bytes));
    if (block == nullptr)
        return -1;
    std::fill(block, block + bytes, 0);
    auto* cells = reinterpret_cast<RowCell*>(block);
    RowPlan plan{};
    plan.firstRow = firstRow;
    Parking parking{cells + pmi->pageWidth, reinterpret_cast<uint64_t*>(cells + 2 * pmi->pageWidth),
                    static_cast<int32_t>(words), nullptr};
    plan.sampleY = reinterpret_cast<double*>(parking.marks + words);
    plan.bandY = plan.sampleY + rows;
    plan.entering = reinterpret_cast<IMG_Edge**>(plan.bandY + rows);
    plan.bandRow = reinterpret_cast<int32_t*>(plan.entering + rows);
    plan.beforeChange = plan.bandRow + rows;
    plan.beyondChange = plan.beforeChange + rows + 1;
    plan.activeChange = plan.beyondChange + rows + 1;
    const RowFill f{pmi, cells, pmi->pageWidth, fillRule == 1, pmi->inclusive != 0};

    for (IMG_EdgeLevel* level = table->first; level != nullptr && level->next != nullptr; level = level->next) {
        const int32_t y0 = IMG_EdgeTable_RowOf(level->y);
        const int32_t from = std::max(y0, firstRow);
        const int32_t to = std::min(IMG_EdgeTable_RowOf(level->next->y) - 1, lastRow);
        if (from > to)
            continue;
        const double skipped = y0 - std::trunc(level->y + 0.5);
        for (int32_t row = from; row <= to; ++row)
            plan.sampleY[row - firstRow] = level->y + skipped + (row - y0);
        plan.bandY[plan.bands] = level->y;
        plan.bandRow[plan.bands++] = from;
        plan.coveredFirst = std::min(plan.coveredFirst, from);
        plan.coveredLast = std::max(plan.coveredLast, to);
    }
    // Each edge is placed once; those that never meet the page cost nothing per row.
    for (IMG_EdgeLevel* level = table->first; level != nullptr && level->next != nullptr && plan.bands > 0;
         level = level->next) {
        const int32_t s = std::max(IMG_EdgeTable_RowOf(level->y), plan.coveredFirst);
        for (IMG_Edge* e = level->first; e != nullptr;) {
            IMG_Edge* following = e->next;
            if (s <= plan.coveredLast)
                planEdge(f, plan, e, s);
            e = following;
        }
        level->first = level->last = nullptr;
    }
    int64_t peak = 0;
    for (int32_t row = plan.coveredFirst, onPage = 0; row <= plan.coveredLast; ++row) {
        onPage += plan.activeChange[row - firstRow];
        peak = std::max<int64_t>(peak, onPage);
    }
    const int64_t activeBytes = std::max<int64_t>(peak, 1) * int64_t(sizeof(RowEdge));
    auto* active = activeBytes <= UINT32_MAX
                       ? static_cast<RowEdge*>(MEM_Alloc(table->memory, static_cast<uint32_t>(activeBytes)))
                       : nullptr;
    int32_t result = active != nullptr ? 0 : -1;
    // Every edge is placed: the bands' y give their room to the wake lists.
    parking.wakes = reinterpret_cast<IMG_Edge**>(plan.bandY);
    std::fill(parking.wakes, parking.wakes + rows, nullptr);
    int32_t count = 0;
    int32_t before = 0, beyond = 0;
    for (int32_t row = plan.coveredFirst; row <= plan.coveredLast && result == 0; ++row) {
        const int32_t i = row - firstRow;
        before += plan.beforeChange[i];
        beyond += plan.beyondChange[i];
        for (IMG_Edge* e = parking.wakes[i]; e != nullptr;) {
            IMG_Edge* following = e->next;
            const int32_t column = columnOf(f, e->x, e->yTop, e->slope, plan.sampleY[i - 1]);
            parking.add(column, f.nonzero ? -e->direction : -1, -1);
            if (e->lastRow >= row)
                placeEdge(f, plan, parking, active, &count, e, row);
            e = following;
        }
        for (IMG_Edge* e = plan.entering[i]; e != nullptr;) {
            IMG_Edge* following = e->next;
            placeEdge(f, plan, parking, active, &count, e, row);
            e = following;
        }
        int32_t first, last;
        parking.lay(f, &first, &last);
        result = fillRow(f, active, &count, row, plan.sampleY[i], before, beyond, first, last);
    }
    if (active != nullptr)
        MEM_Free(table->memory, active);
    MEM_Free(table->memory, block);
    return result;
}

int64_t IMG_EdgeTable_BytesFor(int64_t records)
{
    const int64_t blocks = (std::max<int64_t>(records, 0) + IMG_EdgeBlock::kRecords - 1) / IMG_EdgeBlock::kRecords;
    return blocks * MEM_UnitsFor(sizeof(IMG_EdgeBlock)) * int64_t{MEM_UNIT_BYTES};
}

void IMG_EdgeTable_Free(IMG_EdgeTable* table)
{
    for (IMG_EdgeBlock* block = table->blocks; block != nullptr;) {
        IMG_EdgeBlock* following = block->next;
        MEM_Free(table->memory, block);
        block = following;
    }
    IMG_EdgeTable_Init(table, table->memory);
}
