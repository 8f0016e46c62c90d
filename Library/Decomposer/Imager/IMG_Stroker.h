// The stroker, as the path and the rectangle shape drive it: a stroker draws the pieces of a
// line (segments, joins, caps) under one strategy chosen from the raster operation and the
// ctm, and a walker reads a path storage and says where the pieces go. Under a non-copy
// raster operation the pieces are collected in the stroker's private path, which the caller
// fills once with the nonzero rule.
#pragma once
#include <cstdint>

#include "IMG_Matrix.h"
#include "IMG_StrokeColumns.h"
#include "IMG_StrokeWalker.h"

struct IMG_JobContext;
struct IMG_PageManagerInterface;
struct IMG_GraphicsContext;
struct IMG_Path;
struct IMG_PathStorage;
struct IMG_Shape;
struct IMG_TagFilter;

// Points are device points; every operation returns 0 or the first failure of what it calls.
struct IMG_Stroker {
    IMG_JobContext* context;
    IMG_PageManagerInterface* pmi;
    IMG_GraphicsContext* gc;
    IMG_Path* path;            // the collected outline under a non-copy raster operation, else null
    float deviceWidth;
    IMG_InverseMatrix inverse; // of the ctm; the identity when it has none
    IMG_Shape* widePen;
    IMG_Shape* polygonPen;
    IMG_Shape* roundPen;
    IMG_TagFilter* tagFilter;
    // What a copy stroke has painted so far, whose pixels later pieces need not paint again:
    // the whole page, once a piece drawn at once covered it (a pen far wider than the page,
    // dashed), and the columns its discs painted on every row (`painted`, below).
    int32_t paintedPage;
    // the join at v between the segments a -> v and v -> b
    int32_t (*join)(IMG_Stroker* stroker, IMG_Point a, IMG_Point v, IMG_Point b);
    // the cap at the end point p of a line that arrives from q
    int32_t (*cap)(IMG_Stroker* stroker, IMG_Point q, IMG_Point p);
    int32_t (*segment)(IMG_Stroker* stroker, IMG_Point p0, IMG_Point p1);
    int32_t (*convertLength)(IMG_Stroker* stroker, IMG_Point p0, IMG_Point p1, float* length);
    // 1 when convertLength gives a length the same on every segment (a conformal ctm).
    int32_t lengthsFixed;
    // The most a piece's device width can be in any direction (the user width times the ctm's
    // largest stretch, with room for the rounding); infinite or no number with the ctm.
    double widestPiece;
    IMG_StrokeColumns painted;  // what the discs drawn so far painted on every row of the page
    // The device centre of the last disc a copy stroke drew (a cap or a round join): a dash
    // after a gap of nothing, and a dot, start where a disc was just drawn.
    IMG_Point lastDisc;
    int32_t lastDiscSet;
    // A copy stroke's pieces reach the page as rows (the interface's strokeRows), which merge
    // with the overlapping rows of its other pieces; the interface's value before, given back.
    uint8_t strokeRows;
    uint8_t strokeRowsBefore;
};

// Null when an argument is missing or memory is short; the strategy follows from the raster
// operation and the ctm.
[[nodiscard]] IMG_Stroker* IMG_Stroker_Create(IMG_JobContext* context, IMG_PageManagerInterface* pmi,
                                              IMG_TagFilter* tagFilter, IMG_GraphicsContext* gc);
int32_t IMG_Stroker_Destroy(IMG_Stroker* stroker);
