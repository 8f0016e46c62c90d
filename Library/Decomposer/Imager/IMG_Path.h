// The path object: the page's current path and the private paths of shapes and strokes. It
// takes points in user space, maps them by a graphics context's ctm (and onto the k + 0.25
// lattice when strokeAdjust is set) when asked, keeps the current point and the subpath start
// in both spaces, and writes device points into its path storage. Operations return 0 or -1.
#pragma once
#include <cstddef>
#include <cstdint>

#include "IMG_Matrix.h"

struct IMG_JobContext;
struct IMG_GraphicsContext;
struct IMG_PathStorage;
struct IMG_PageManagerInterface;
struct IMG_TagFilter;

constexpr int32_t IMG_PATH_OPEN = 0;     // a subpath is open
constexpr int32_t IMG_PATH_EMPTY = 1;    // no current point
constexpr int32_t IMG_PATH_PENDING = 2;  // a current point, no open subpath

struct IMG_Path {
    IMG_JobContext* context;
    IMG_GraphicsContext* gc;  // whose ctm and strokeAdjust apply to incoming points
    IMG_PathStorage* storage;
    int32_t state;
    IMG_Point currentDevice;
    IMG_Point currentUser;
    IMG_Point startDevice;
    IMG_Point startUser;
};
static_assert(offsetof(IMG_Path, state) == 24 && offsetof(IMG_Path, startUser) == 52);

// Null when either is missing or memory is short.
[[nodiscard]] IMG_Path* IMG_Path_New(IMG_JobContext* context, IMG_GraphicsContext* gc);
int32_t IMG_Path_Delete(IMG_Path* path);
// Begins a subpath (ending an open one without closing it); one point is a pending move-to.
int32_t IMG_Path_StartLines(IMG_Path* path, const IMG_Point* points, int32_t count, int32_t transform);
int32_t IMG_Path_AddLines(IMG_Path* path, const IMG_Point* points, int32_t count, int32_t transform);
// Triples of first control point, second control point, end point.
int32_t IMG_Path_AddBeziers(IMG_Path* path, const IMG_Point* points, int32_t count, int32_t transform);
// Close returns 0 and End -1 when no subpath is open.
int32_t IMG_Path_Close(IMG_Path* path);
int32_t IMG_Path_End(IMG_Path* path);
// device 1: device coordinates, 0: user coordinates; -1 for an empty path.
int32_t IMG_Path_GetCurrentPoint(const IMG_Path* path, IMG_Point* out, int32_t device);
int32_t IMG_Path_Clear(IMG_Path* path);
// Fill maps the stored points by the ctm as they are read; the NOTRANSFORM form takes them as
// device points. Both bracket the path as one object of kind 1.
int32_t IMG_Path_Fill(IMG_Path* path, IMG_JobContext* context, IMG_PageManagerInterface* pmi,
                      IMG_TagFilter* tagFilter, IMG_GraphicsContext* gc);
int32_t IMG_Path_Fill_NOTRANSFORM(IMG_Path* path, IMG_JobContext* context, IMG_PageManagerInterface* pmi,
                                  IMG_TagFilter* tagFilter, IMG_GraphicsContext* gc);
int32_t IMG_Path_Stroke(IMG_Path* path, IMG_JobContext* context, IMG_PageManagerInterface* pmi,
                        IMG_TagFilter* tagFilter, IMG_GraphicsContext* gc);

// The k + 0.25 lattice of strokeAdjust: the nearest such value for non-negative coordinates.
float IMG_Path_SnapCoordinate(float v);
// Fills a stroker's collected outline once with the nonzero rule, leaving the rule as it was.
// Its result does not change the stroke's.
void IMG_Path_FillOutline(IMG_Path* outline, IMG_JobContext* context, IMG_PageManagerInterface* pmi,
                          IMG_GraphicsContext* gc);
