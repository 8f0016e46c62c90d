// The edge table of one path fill: the path's non-horizontal segments as edges hung on the
// levels (distinct y values, no two closer than IMG_EPSILON) where they start. The table is
// split into bands at every level and at the crossings of its edges, and each band goes to
// the page-manager interface as trapezoids paired by the even-odd or the nonzero rule.
// Edges and levels are carved from blocks of the memory manager's bottom, 63 records to a
// block, so that a fill of many edges costs the heap a few calls; IMG_EdgeTable_Free returns
// every block, also after a failure.
#pragma once
#include <cstdint>

struct MEM_Manager;
struct IMG_PageManagerInterface;

struct IMG_Edge {
    double x;        // at the edge's current top
    double yTop;
    double xBottom;
    double yBottom;
    double slope;    // dx/dy
    int8_t direction;  // +1 when the segment runs towards greater y
    int32_t lastRow;   // the row fill's last row that meets the edge on the page
    IMG_Edge* next;
    IMG_Edge* previous;  // kept while the edge is in an ordered level's list or the active list
};

// Levels are found through up to three express lanes above the list, the first holding about
// one level in four of the list, each further one about one in sixteen of the lane below, so
// that the crossings of a tangled path, which land anywhere in the list, are placed in
// logarithmic time.
constexpr int32_t IMG_LEVEL_LANES = 3;

struct IMG_EdgeLevel {
    double y;
    IMG_Edge* first;  // edges starting here, in edge order once ordered
    IMG_Edge* last;   // null while first is not: the level's edges wait to be ordered
    IMG_EdgeLevel* next;      // greater y
    IMG_EdgeLevel* previous;
    IMG_EdgeLevel* express[IMG_LEVEL_LANES];  // the next level further on in each lane
};

struct IMG_EdgeBlock;

struct IMG_EdgeTable {
    IMG_EdgeLevel* first;
    IMG_EdgeLevel* last;
    IMG_EdgeLevel* current;  // found or made by the last insertion
    IMG_Edge* finger;        // the edge added last, on fingerLevel's list
    IMG_EdgeLevel* fingerLevel;
    IMG_EdgeLevel* lanes[IMG_LEVEL_LANES];  // the first level of each express lane
    uint32_t laneDraw;       // pseudo-random state that picks a new level's lanes
    MEM_Manager* memory;
    IMG_EdgeBlock* blocks;   // newest first
    bool unordered;          // some level's edges wait to be ordered
};

// The row whose pixel centres start at y: trunc(y + 0.5), held within +-2^30.
int32_t IMG_EdgeTable_RowOf(double y);

void IMG_EdgeTable_Init(IMG_EdgeTable* table, MEM_Manager* memory);
// 1 when a level was made, 0 when one within IMG_EPSILON was found, -1 when it could not be
// allocated. Either way the level becomes the current one.
int32_t IMG_EdgeTable_InsertLevel(IMG_EdgeTable* table, double y);
// The segment as an edge on the level of its top; y0 and y1 must differ. 0 or -1.
// Each level's edges go before the first edge not smaller (ascending x, within the tolerance
// ascending slope; the newest before its equals). A level whose edges come in no order takes
// them as they come and is sorted by IMG_EdgeTable_OrderEdges into the same order.
int32_t IMG_EdgeTable_AddSegment(IMG_EdgeTable* table, double x0, double y0, double x1, double y1);
// Puts every level's edges in order; the split and Emit do so first. The row fill needs no order.
void IMG_EdgeTable_OrderEdges(IMG_EdgeTable* table);
// Inserts a level at each crossing found between an edge and the edges that start while it
// runs and span more than one row. 0 or -1.
int32_t IMG_EdgeTable_SplitAtCrossings(IMG_EdgeTable* table);
// The same within limits: 1 as soon as more than maxCrossings new levels were made or more
// than maxPairs pairs of edges were tried; the levels made are then taken out again, so the
// table holds what it held before, fit to be filled row by row (further levels are found by
// walking the list).
int32_t IMG_EdgeTable_SplitAtCrossingsWithin(IMG_EdgeTable* table, int64_t maxCrossings, int64_t maxPairs);
// The y where the two edges cross strictly inside both; false when they do not.
bool IMG_Edge_Crossing(const IMG_Edge* a, const IMG_Edge* b, double* y);
// Sends every band's trapezoids to fillTrapezoid; fillRule 1 is nonzero winding, any other
// value even-odd. 0, or -1 when fillTrapezoid fails (the bands sent before stay).
int32_t IMG_EdgeTable_Emit(IMG_EdgeTable* table, int32_t fillRule, IMG_PageManagerInterface* pmi);
// Fills the page's rows one by one without splitting at crossings: each row samples the edges
// where its band between vertex levels does, and the covered pixels, by the same pixel rule,
// go to fillSpan. The rows where an edge lies left or right of the page are found once per
// edge and only count in those rows' winding, and an edge whose column holds for many rows
// waits in that column's cell until it moves, so the cost is the edges, the page's rows and
// the edges that meet the page and move in each row, however tangled the path and however
// much of it lies off the page. 0, or -1 when memory or fillSpan fails.
int32_t IMG_EdgeTable_EmitRows(IMG_EdgeTable* table, int32_t fillRule, IMG_PageManagerInterface* pmi);
void IMG_EdgeTable_Free(IMG_EdgeTable* table);
// The heap bytes a table of this many records (edges and levels) takes from the bottom.
int64_t IMG_EdgeTable_BytesFor(int64_t records);
