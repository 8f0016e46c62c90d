// The glyph scan converter: a pixel grid over one glyph, an edge table of scanline crossings
// fed by path stages, span generators for the nonzero and even-odd rules (with or without
// dropout control) and the renderers that turn the span table into 1-bit or grey output.
#pragma once
#include <cstdint>

struct FntRasterAlloc;

struct FntVec {
    double x;
    double y;
};

// One crossing of a scanline centre, or a dropout marker (crossings 0). next indexes the store.
struct FntCrossing {
    int16_t x;
    int16_t winding;
    int16_t dropout;
    int16_t crossings;
    int32_t next;
};

struct FntEdgeTable {
    int16_t rows; // sub-rows of the grid
    int16_t maxX; // last column
    int32_t storeCapacity;
    int32_t storeCount;
    FntCrossing* store;
    int32_t headCount;
    int32_t* heads; // first record of each row, -1 for none
    // The normal store while a tall glyph uses one of its own.
    FntCrossing* asideStore;
    int32_t asideCapacity;
    int32_t dirty; // heads may hold records of a glyph that did not finish
    // A row's first record in each column while a dense row is sorted; -1 between rows.
    int32_t* columnFirst;
    int32_t columnBytes;
};

struct FntGrid {
    double x0, y0, x1, y1;
    double originX, originY; // the box minimum rounded down
    double width, height;
    int16_t cols;
    int16_t rowsOut;
    int16_t rowBytes;
    int16_t bitsPerPixel;
    int32_t bitmapBytes;
    int16_t factor; // 2 in grey mode
    int16_t shift;
    int16_t mask;
    int16_t penX;
    int16_t penY;
};

// Per-row span counts, then {x0, x1} pairs of inclusive columns, in one buffer.
struct FntSpanTable {
    void* buffer;
    int32_t bufferBytes;
    uint16_t* counts;
    int16_t* spans;
    int32_t rows;
    int32_t totalSpans;
    int32_t countBytes;
    int32_t spanBytes;
};

// Grey working memory, kept between glyphs: the output row and six coverage rows, and the
// grey runs {level, x0, x1} with their per-row counts.
struct FntGreyBuffers {
    uint8_t* work;
    int32_t workBytes;
    uint16_t* runCounts;
    int32_t runCountBytes;
    int16_t* runs;
    int32_t runBytes;
    int32_t totalRuns;
};

struct FntScan {
    FntRasterAlloc* alloc;
    FntGrid grid;
    FntEdgeTable edges;
    FntSpanTable spans;
    FntGreyBuffers grey;
};

// The grid limits: a glyph wider or taller than this (after the +2 and the pen) is refused.
constexpr double FNT_MAX_GRID_PIXELS = 32767.0;
constexpr double FNT_MAX_GREY_GRID_PIXELS = 16383.0;

struct FntPathStage;
using FntStageOpen = int32_t (*)(FntPathStage* stage);
using FntStagePoint = int32_t (*)(FntPathStage* stage, FntVec p);
using FntStageQuadratic = int32_t (*)(FntPathStage* stage, FntVec control, FntVec end);
using FntStageCubic = int32_t (*)(FntPathStage* stage, FntVec control1, FntVec control2, FntVec end);
using FntStageClose = int32_t (*)(FntPathStage* stage);

// The pen half of a pen stage (hairline, embolden); unused by the fill stages.
struct FntPenGeometry {
    FntVec last;  // previous point, shifted
    FntVec first; // contour's first point
    double shiftX, shiftY;
    double normalX, normalY;
    int16_t outlineWeight;
    int16_t bandWeight;
};

enum : int16_t {
    FNT_STAGE_PLAIN = 0,
    FNT_STAGE_DROPOUT = 1,
    FNT_STAGE_HAIRLINE = 2,
    FNT_STAGE_EMBOLDEN = 3,
    FNT_STAGE_THIN = 4,
};

// A path stage: receives the contours and writes crossings into the scan's edge table. Every
// operation returns 0, or 1 when the crossing store cannot grow.
struct FntPathStage {
    FntStageOpen open;
    FntStagePoint line;
    FntStagePoint move;
    FntStagePoint lineAgain;
    FntStageQuadratic quadratic;
    FntStageCubic cubic;
    FntStageClose close;
    FntVec current;
    FntVec start;
    int16_t row;
    int16_t column;
    int16_t weight;
    int16_t kind;
    FntScan* scan;
    FntPenGeometry pen;
};

enum : int32_t {
    FNT_GEN_NONZERO = 1,
    FNT_GEN_NONZERO_DROPOUT = 2,
    FNT_GEN_EVEN_ODD = 3,
    FNT_GEN_EVEN_ODD_DROPOUT = 4,
};

struct FntSpanGenerator;
// Walks one sorted, merged row into spans; returns the span count, or -1 when out of room.
using FntGenerateRow = int32_t (*)(FntSpanGenerator* generator, const FntCrossing* store, int32_t first,
                                   int32_t maxX, int16_t* spans, int32_t room);

struct FntSpanGenerator {
    int32_t kind;
    FntGenerateRow generate;
    uint16_t inside; // bit 0 by winding or parity, bit 0x10 by dropout
    int16_t sum;
    int16_t dropoutSum;
};

// The fill stages (plain or with dropout markers) and the span generators, from the allocator.
[[nodiscard]] FntPathStage* FNT_FillStageCreate(FntRasterAlloc* alloc, FntScan* scan, int16_t kind);
void FNT_PathStageDestroy(FntRasterAlloc* alloc, FntPathStage* stage);
[[nodiscard]] FntSpanGenerator* FNT_SpanGeneratorCreate(FntRasterAlloc* alloc, int32_t kind);
void FNT_SpanGeneratorDestroy(FntRasterAlloc* alloc, FntSpanGenerator* generator);

// Frees the store, heads, span table and grey buffers of a scan.
void FNT_ScanRelease(FntScan* scan);

// Whether a box (with the +2 already added) and pen fit the grid's 16-bit fields.
[[nodiscard]] bool FNT_ScanGridFits(double x0, double y0, double x1, double y1, double penX, double penY, bool grey);
// Lays the grid over the box (pen and factor from the grid record) and readies the edge table.
// 1 when the box is not finite, too large, or memory is short.
[[nodiscard]] int32_t FNT_ScanStartGlyph(FntScan* scan, double x0, double y0, double x1, double y1);
// Builds the span table with the generator; the edge table is empty afterwards.
[[nodiscard]] int32_t FNT_ScanBuildSpans(FntScan* scan, FntSpanGenerator* generator);
// Sorts one row's list by column, folding the records of a column into one; returns the new
// head. steps, when given, gains the records the merges stepped over.
[[nodiscard]] int32_t FNT_ScanSortRow(FntCrossing* store, int32_t head, int64_t* steps);
// Forgets the crossings of a glyph that failed half-way.
void FNT_ScanAbortGlyph(FntScan* scan);

// Edge insertion in grid units: crossings with weight, and dropout markers when asked.
[[nodiscard]] int32_t FNT_ScanInsertEdge(FntScan* scan, FntVec a, FntVec b, int16_t weight, bool markers);
// Curves flattened by halving into edges of the given weight.
[[nodiscard]] int32_t FNT_ScanInsertQuadratic(FntScan* scan, FntVec start, FntVec control, FntVec end,
                                              int16_t weight, bool markers);
[[nodiscard]] int32_t FNT_ScanInsertCubic(FntScan* scan, FntVec start, FntVec control1, FntVec control2,
                                          FntVec end, int16_t weight, bool markers);

// Renderers over the span table. The bitmap targets hold bitmapBytes bytes.
void FNT_ScanRenderBitmap(const FntScan* scan, uint8_t* target);
[[nodiscard]] int32_t FNT_ScanRenderGreyBitmap(FntScan* scan, uint8_t* target);
// Builds the grey runs into the scan's grey buffers.
[[nodiscard]] int32_t FNT_ScanBuildGreyRuns(FntScan* scan);

// The grey level of a pixel from the coverage (0 to 5) of the previous (a1, a2), current
// (c1, c2) and next (n1, n2) row's two sub-rows.
uint8_t FNT_GreyLevel(int a1, int a2, int c1, int c2, int n1, int n2);
