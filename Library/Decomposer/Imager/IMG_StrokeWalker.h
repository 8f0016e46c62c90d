// The stroke walker: reads a path storage and tells the stroker where the pieces of the line
// go, segments between distinct points, joins at inner vertices, caps at open ends, and for
// the dashed walker the dash pattern along every subpath.
#pragma once
#include <cstdint>

#include "IMG_Matrix.h"

struct IMG_JobContext;
struct IMG_PageManagerInterface;
struct IMG_GraphicsContext;
struct IMG_Path;
struct IMG_PathStorage;
struct IMG_Stroker;

struct IMG_StrokeWalker {
    IMG_JobContext* context;
    IMG_PageManagerInterface* pmi;
    IMG_GraphicsContext* gc;
    IMG_Path* path;
    IMG_Stroker* stroker;
    int32_t (*join)(IMG_StrokeWalker* walker, IMG_Point a, IMG_Point v, IMG_Point b);
    int32_t (*cap)(IMG_StrokeWalker* walker, IMG_Point q, IMG_Point p);
    int32_t (*segment)(IMG_StrokeWalker* walker, IMG_Point p0, IMG_Point p1);
    int32_t (*startSubpath)(IMG_StrokeWalker* walker);
    int32_t lineStyle;
    int32_t convertLengths;  // 0: entries are multiples of the line width; 1: user lengths
    int32_t dashCount;
    float* dashArray;        // the walker's copy; negative and NaN entries are 0
    // dash state, cleared at every subpath
    int32_t phase;           // odd while the pen is in a gap
    int32_t entry;
    float usedDistance;      // of the current entry
    float usedFraction;
    float dashOffset;
    int32_t offsetApplied;
    float dashSum;           // of the copied entries; a pattern that is not positive draws nothing
    // The entries as device lengths and the pattern's period from each entry taken as a dash
    // or as a gap, each worked out once for the segment stamped `stamp` (one stamp for the
    // whole walk when the lengths are the same on every segment).
    float* lengths;          // dashCount
    double* periods;         // 2 * dashCount
    uint64_t* known;         // the stamp each length, then each period, was worked out for
    uint64_t stamp;
};

// Line styles 0 and 1 take the solid walker, the others the dashed one; null when an argument
// is missing or memory is short.
[[nodiscard]] IMG_StrokeWalker* IMG_StrokeWalker_CreateSolid(IMG_JobContext* context, IMG_PageManagerInterface* pmi,
                                                             IMG_GraphicsContext* gc, IMG_Path* path,
                                                             IMG_Stroker* stroker);
[[nodiscard]] IMG_StrokeWalker* IMG_StrokeWalker_CreateDashed(IMG_JobContext* context, IMG_PageManagerInterface* pmi,
                                                              IMG_GraphicsContext* gc, IMG_Path* path,
                                                              IMG_Stroker* stroker);
// 0, -1 for a record kind other than 0..3, or the first failure of a walker operation (the
// walk stops there).
int32_t IMG_StrokeWalker_Walk(IMG_StrokeWalker* walker, IMG_PathStorage* storage);
int32_t IMG_StrokeWalker_Destroy(IMG_StrokeWalker* walker);
