// The edge table of one path fill: the path's non-horizontal segments as edges hung on the
// levels (distinct y values, no two closer than IMG_EPSILON) where they start. The table is
// split into bands at every level and at the crossings of its edges, and each band goes to
// the page-manager interface as trapezoids paired by the even-odd or the nonzero rule.
// Every edge and level comes from the memory manager's bottom; IMG_EdgeTable_Free returns
// them all, also after a failure.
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
    IMG_Edge* next;
    IMG_Edge* previous;  // kept while the edge is in the active list
};

struct IMG_EdgeLevel {
    double y;
    IMG_Edge* first;  // edges starting here, in edge order
    IMG_Edge* last;
    IMG_EdgeLevel* next;      // greater y
    IMG_EdgeLevel* previous;
};

struct IMG_EdgeTable {
    IMG_EdgeLevel* first;
    IMG_EdgeLevel* last;
    IMG_EdgeLevel* current;  // found or made by the last insertion
    IMG_EdgeLevel* hint;     // where the next search starts
    int32_t firstSearch;
    MEM_Manager* memory;
};

// The row whose pixel centres start at y: trunc(y + 0.5), held within +-2^30.
int32_t IMG_EdgeTable_RowOf(double y);

void IMG_EdgeTable_Init(IMG_EdgeTable* table, MEM_Manager* memory);
// 1 when a level was made, 0 when one within IMG_EPSILON was found, -1 when it could not be
// allocated. Either way the level becomes the current one.
int32_t IMG_EdgeTable_InsertLevel(IMG_EdgeTable* table, double y);
// The segment as an edge on the level of its top; y0 and y1 must differ. 0 or -1.
int32_t IMG_EdgeTable_AddSegment(IMG_EdgeTable* table, double x0, double y0, double x1, double y1);
// Inserts a level at each crossing found between an edge and the edges that start while it
// runs and span more than one row. 0 or -1.
int32_t IMG_EdgeTable_SplitAtCrossings(IMG_EdgeTable* table);
// The y where the two edges cross strictly inside both; false when they do not.
bool IMG_Edge_Crossing(const IMG_Edge* a, const IMG_Edge* b, double* y);
// Sends every band's trapezoids to fillTrapezoid; fillRule 1 is nonzero winding, any other
// value even-odd. 0, or -1 when fillTrapezoid fails (the bands sent before stay).
int32_t IMG_EdgeTable_Emit(IMG_EdgeTable* table, int32_t fillRule, IMG_PageManagerInterface* pmi);
void IMG_EdgeTable_Free(IMG_EdgeTable* table);
