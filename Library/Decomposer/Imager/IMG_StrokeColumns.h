// What a copy stroke has painted on every row of the page: runs of columns, kept as device x
// ranges before the page offset. Under a copy every piece of a stroke paints its pixels with
// the one brush, so painting a pixel again changes nothing, and a piece that can only reach
// columns held here need not be drawn. The round caps of a dashed line under an axis stretched
// 1e20 times up and down are each a column taller than the page, a dash a pixel: millions of
// discs in one call, on the few hundred columns the line crosses.
//
// The runs come from what the pieces sent: a watch stands between a piece and the page-manager
// interface, passes every request on and notes the trapezoids. Those that chain over the
// page's rows paint, on every row, the columns between the largest x of their left edges and
// the smallest of their right edges there (an edge's x on the page lies between its x on the
// first and on the last row); nothing is assumed of any other request.
#pragma once
#include <cstdint>

#include "IMG_PageManagerInterface.h"

struct MEM_Manager;

// The most runs a stroke keeps: a line crossing the page a few thousand times.
constexpr int32_t IMG_STROKE_COLUMN_RUNS = 4096;

// Each run holds the columns whose pixel centres lie from its low to its high x; the runs go by
// their low x, in memory of the job's that grows as runs come (to a few thousand).
struct IMG_StrokeColumns {
    MEM_Manager* memory;
    double* runs;  // low, high of each run
    int32_t count;
    int32_t capacity;
};

// How far the page manager's rounding may move an edge at x: single precision before and after
// the page offset, and a 16.16 unit. A run is held that much short of its ends.
double IMG_StrokeColumns_Rounding(double x);

void IMG_StrokeColumns_Init(IMG_StrokeColumns* columns, MEM_Manager* memory);
void IMG_StrokeColumns_Free(IMG_StrokeColumns* columns);

// Whether the columns of the pixel centres from low to high (at least one) are held.
bool IMG_StrokeColumns_Hold(const IMG_StrokeColumns* columns, double low, double high);

// Adds the columns from low to high, joined with the runs it overlaps by twice the rounding. A
// run that finds no room is left out.
void IMG_StrokeColumns_Add(IMG_StrokeColumns* columns, double low, double high);

constexpr int32_t IMG_COLUMN_WATCH_NOTES = 8;

struct IMG_ColumnWatch {
    IMG_PageManagerInterface pmi;  // first: its slots find the watch from it
    IMG_PageManagerInterface* real;
    int32_t count;                 // notes taken; -1 once the piece cannot be noted
    IMG_FillTrapezoid notes[IMG_COLUMN_WATCH_NOTES];
};

// The watch's pmi holds the state of `real`; each slot that `real` fills passes the request to
// it unchanged, and an empty slot stays empty.
void IMG_ColumnWatch_Begin(IMG_ColumnWatch* watch, IMG_PageManagerInterface* real);
// Adds to the columns what the noted trapezoids painted on every row of the page; nothing when
// a request failed or more were noted than the watch keeps.
void IMG_ColumnWatch_End(const IMG_ColumnWatch* watch, IMG_StrokeColumns* columns);
