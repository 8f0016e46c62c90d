// Paths as chains of 4096-byte chunks of records {kind, count, points}. A record never
// crosses a chunk boundary, so one holds at most 511 points; a subpath is one kind-0 record,
// any number of kind-1 records and optionally a kind-2 or kind-3 record. Chunks come from the
// memory manager's bottom and live as long as the storage: clearing keeps them for reuse.
// Writers return 0, or -1 when a chunk cannot be allocated (the record that did not fit is
// lost, earlier ones stay).
#pragma once
#include <cstddef>
#include <cstdint>

#include "IMG_Matrix.h"

struct IMG_JobContext;

constexpr uint16_t IMG_RECORD_START = 0;   // first point(s) of a subpath
constexpr uint16_t IMG_RECORD_POINTS = 1;  // further points of the open subpath
constexpr uint16_t IMG_RECORD_END = 2;     // the subpath ends open
constexpr uint16_t IMG_RECORD_CLOSE = 3;   // the subpath is closed

constexpr int32_t IMG_PATH_CHUNK_BYTES = 4096;

struct IMG_PathRecord {
    uint16_t kind;
    uint16_t count;  // points that follow; 0 for kinds 2 and 3
};
static_assert(sizeof(IMG_PathRecord) == 4);

struct IMG_PathChunk {
    IMG_PathChunk* next;
    int32_t capacity;    // always IMG_PATH_CHUNK_BYTES
    int32_t used;
    int32_t readOffset;
    alignas(4) uint8_t data[IMG_PATH_CHUNK_BYTES];
    uint8_t* readBase;
    uint8_t* writePosition;
    IMG_JobContext* context;
};

struct IMG_PathStorage {
    IMG_PathChunk* first;
    IMG_PathChunk* write;
    IMG_PathChunk* read;
    IMG_PathRecord* open;  // the last single-point record while AppendPoint may extend it
    IMG_JobContext* context;
};

// Null when the head or the first chunk cannot be allocated.
[[nodiscard]] IMG_PathStorage* IMG_PathStorage_Create(IMG_JobContext* context);
int32_t IMG_PathStorage_Destroy(IMG_PathStorage* storage);
int32_t IMG_PathStorage_Clear(IMG_PathStorage* storage);

// A kind-0 record with as many of the n points as fit, the rest in kind-1 records; n >= 1.
int32_t IMG_PathStorage_StartSubpath(IMG_PathStorage* storage, const IMG_Point* points, int32_t n);
int32_t IMG_PathStorage_AddPoints(IMG_PathStorage* storage, const IMG_Point* points, int32_t n);
// n cubic segments of four points each (start, end, first control, second control),
// flattened into the open subpath with tolerance 1.
int32_t IMG_PathStorage_AddBeziers(IMG_PathStorage* storage, const IMG_Point* beziers, int32_t n);
int32_t IMG_PathStorage_CloseSubpath(IMG_PathStorage* storage);
int32_t IMG_PathStorage_EndSubpath(IMG_PathStorage* storage);
// One-point records (LinePoint takes null for a record of no point) that AppendPoint extends.
int32_t IMG_PathStorage_MovePoint(IMG_PathStorage* storage, const IMG_Point* point);
int32_t IMG_PathStorage_LinePoint(IMG_PathStorage* storage, const IMG_Point* point);
int32_t IMG_PathStorage_AppendPoint(IMG_PathStorage* storage, const IMG_Point* point);

int32_t IMG_PathStorage_Rewind(IMG_PathStorage* storage);
// The next record and its first point; null (and points null) at the end.
const IMG_PathRecord* IMG_PathStorage_Next(IMG_PathStorage* storage, const IMG_Point** points);
