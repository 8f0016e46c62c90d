// The glyph outline rasteriser: contours of on- and off-curve points in device pixels become a
// glyph image (1-bit or four-level grey, as a packed bitmap or per-row spans) in one output
// record. One rasteriser serves a font engine; a job and a point list serve one glyph.
#pragma once
#include <cstddef>
#include <cstdint>

#include "FNT_ScanConverter.h"

struct FntRasterAlloc;

// Results of the rasteriser.
enum : int32_t {
    FNT_RASTER_OK = 0,
    FNT_RASTER_FAILED = 2,        // configuration, contour reading or span building failed
    FNT_RASTER_NO_HANDLE = 0x6001,
    FNT_RASTER_NO_MEMORY = 0x6002, // output record, point copies or grey runs
    FNT_RASTER_NO_POINTS = 0x6030,
    FNT_POINTS_NO_MEMORY = 0x7002,
};

// Groups of the flags word. A group left 0 means its default; the outline driver fills them.
enum : int32_t {
    FNT_FLAG_DROPOUT_MASK = 0x3,
    FNT_FLAG_DROPOUT_ON = 0x2,
    FNT_FLAG_UNUSED_MASK = 0xC,
    FNT_FLAG_RULE_MASK = 0x30,
    FNT_FLAG_NONZERO = 0x10,
    FNT_FLAG_EVEN_ODD = 0x20,
    FNT_FLAG_PEN_MASK = 0xC0,
    FNT_FLAG_NO_PEN = 0x40,
    FNT_FLAG_HAIRLINE = 0x80,
    FNT_FLAG_EMBOLDEN = 0xC0,
    FNT_FLAG_DEPTH_MASK = 0xF00,
    FNT_FLAG_ONE_BIT = 0x100,
    FNT_FLAG_GREY_MASK = 0xE00,
    FNT_FLAG_FORM_MASK = 0x7000,
    FNT_FLAG_BITMAP = 0x1000,
    FNT_FLAG_SPANS = 0x3000,
};

// Job kinds.
enum : int32_t {
    FNT_JOB_NONE = 0,
    FNT_JOB_BITMAP = 1,
    FNT_JOB_GREY_BITMAP = 2,
    FNT_JOB_SPANS = 3,
    FNT_JOB_GREY_SPANS = 4,
};

struct FntPointEntry {
    float x;
    float y;
    uint8_t onCurve; // 1 ends a segment, 0 a control point
    uint8_t contour; // contour index from 0
};

struct FntPointList {
    FntRasterAlloc* alloc;
    int32_t capacity;
    int32_t count;
    FntPointEntry* entries;
    int32_t cursor;
    int32_t error; // 0 or FNT_POINTS_NO_MEMORY
};

// mode: 0 none, 1 embolden, 2 hairline. Sizes in pixels.
struct FntPenRecord {
    int16_t mode;
    int32_t xSize;
    int32_t ySize;
    int32_t hairlineX;
    int32_t hairlineY;
};

// The glyph record the outline driver hands in and the output record comes back in.
struct FntRasterResult {
    int32_t field0; // copied into the output header
    int32_t field1;
    int32_t mode;
    int32_t reserved;
    double box[4];      // x0, y0, x1, y1 of the outline's points, read by the rasteriser
    double drawnBox[4]; // the same, written after the run
    int16_t columns;
    int16_t rows;
    int16_t ownerMark; // 2 while the record owns its output
    int16_t pad0;
    int32_t outputSize;
    int32_t pad1;
    uint8_t* output;
};
static_assert(sizeof(FntRasterResult) == 104);
static_assert(offsetof(FntRasterResult, box) == 16 && offsetof(FntRasterResult, drawnBox) == 48);
static_assert(offsetof(FntRasterResult, columns) == 80 && offsetof(FntRasterResult, outputSize) == 88);

constexpr int16_t FNT_OWNER_MARK = 2;

// The output record's header (little-endian). Span form: per-row counts (uint16) from offset
// 106, then the spans {x0, x1} (1-bit) or grey runs {level, x0, x1} (int16 each). Bitmap form:
// the rows from offset 104, most significant bit leftmost.
struct FntOutputHeader {
    int32_t field0;
    int32_t field1;
    uint8_t metrics[88]; // the glyph record's mode word, reserved word, both boxes and sizes
    int16_t rows;
    int16_t columns;
    int16_t word100; // spans: bits per pixel; bitmap: bytes per row
    int16_t word102; // spans: rows of the span table; bitmap: 1, then bits per pixel
    int16_t word104; // spans: total spans (low 16 bits); bitmap: first data bytes
};
static_assert(offsetof(FntOutputHeader, rows) == 96 && offsetof(FntOutputHeader, word104) == 104);
constexpr int32_t FNT_OUTPUT_BOX_OFFSET = 16; // x0, y0, x1, y1 as doubles
constexpr int32_t FNT_OUTPUT_EMPTY_BYTES = 112;
constexpr int32_t FNT_OUTPUT_SPAN_COUNTS = 106;
constexpr int32_t FNT_OUTPUT_BITMAP_DATA = 104;

// The input of the last costly glyph with the configuration it was scanned under: its span
// table stays in the scan until the scan's serial moves on, so a glyph drawn again from the same
// points takes that table instead of being scan-converted once more. Null arrays: none kept.
struct FntKeptScan {
    float* coords;
    uint8_t* flags;
    int32_t count;
    int32_t flagsWord; // the configuration's flags without the output form, which the spans do not depend on
    FntPenRecord pen;
    FntPathStage* stage;
    FntSpanGenerator* generator;
    double box[4];
    uint32_t serial;
};

// A glyph of at least this many crossings keeps its input for another run.
constexpr int32_t FNT_KEPT_SCAN_CROSSINGS = 8192;

struct FntRasterizer {
    FntRasterAlloc* alloc;
    FntPathStage* plainStage;
    FntPathStage* dropoutStage;
    FntPathStage* hairlineStage;
    FntPathStage* emboldenStage;
    FntSpanGenerator* nonzero;
    FntSpanGenerator* nonzeroDropout;
    FntSpanGenerator* evenOdd;
    FntSpanGenerator* evenOddDropout;
    FntScan scan;
    int32_t flags;
    FntPenRecord pen;
    FntPathStage* stage;
    FntSpanGenerator* generator;
    int32_t pathOpen;
    FntKeptScan kept;
};

struct FntRasterizerHandle {
    FntRasterAlloc* alloc;
    FntRasterizer* rasterizer;
};

struct FntRasterJob;
using FntBuilderRender = int32_t (*)(FntRasterJob* job, FntRasterResult* result);
using FntBuilderRelease = void (*)(FntRasterJob* job);

struct FntRasterJob {
    FntRasterAlloc* alloc;
    FntPointList* points;
    int32_t outputSize;
    uint8_t* output; // held until the glyph record takes it
    int32_t flags;
    FntRasterizerHandle* rasterizer;
    int32_t embolden; // 1/600 inch
    FntPenRecord pen;
    int32_t status;
    int32_t family; // FNT_FLAG_BITMAP or FNT_FLAG_SPANS
    int32_t kind;
    FntBuilderRender render;
    FntBuilderRelease release;
    int32_t resX;
    int32_t resY;
};

[[nodiscard]] FntRasterizerHandle* FNT_RasterizerHandleCreate(FntRasterAlloc* alloc);
void FNT_RasterizerHandleDestroy(FntRasterizerHandle* handle);
[[nodiscard]] FntRasterizer* FNT_Rasterizer_Create(FntRasterAlloc* alloc);
void FNT_Rasterizer_Destroy(FntRasterizer* rasterizer);
// Selects the stage and generator for the flags and pen; 1 when the pen cannot be served.
[[nodiscard]] int32_t FNT_Rasterizer_Configure(FntRasterizer* rasterizer, int32_t flags, const FntPenRecord* pen);

[[nodiscard]] FntPointList* FNT_PointListCreate(FntRasterAlloc* alloc, int32_t capacity);
// Grows the list when it is full; a failed growth sets the list's error and drops the entry.
void FNT_PointListAppend(FntPointList* list, const FntPointEntry* entry);
void FNT_PointListDestroy(FntPointList* list);

[[nodiscard]] FntRasterJob* FNT_RasterJobCreate(FntRasterAlloc* alloc, int32_t kind, int32_t resX, int32_t resY);
[[nodiscard]] int32_t FNT_RasterJobConfigure(FntRasterJob* job, int32_t flags, FntRasterizerHandle* handle,
                                             const FntPenRecord* pen);
void FNT_RasterJobSetEmbolden(FntRasterJob* job, int32_t amount);
[[nodiscard]] int32_t FNT_RasterJobRun(FntRasterJob* job, FntRasterResult* result, FntPointList* points);
void FNT_RasterJobDestroy(FntRasterJob* job);
