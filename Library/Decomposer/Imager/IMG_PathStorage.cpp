/*
 * Records are appended at a write chunk and read back through a separate cursor, both moving along
 * one singly linked chain of chunks. Arrays of points go through writeRun, one-point records
 * through writeSingle and end markers through writeEnd; these three lay down their bytes with
 * putRecord. Each of them first forgets the open record, so AppendPoint can extend only a record
 * that writeSingle wrote last in the current write chunk. A reader calls Rewind, then Next until
 * it gives null. There is one read cursor per storage, so two walks over the same storage cannot
 * be nested.
 */
#include "IMG_PathStorage.h"

#include <cstring>

#include "IMG_Bezier.h"
#include "IMG_Job.h"
#include "MEM_Manager.h"

namespace {

// Header and point sizes are multiples of 4, so every record starts 4-aligned and a chunk that is
// not full has at least 4 bytes left, enough for a header without points.
constexpr int32_t kHeaderBytes = static_cast<int32_t>(sizeof(IMG_PathRecord));
constexpr int32_t kPointBytes = static_cast<int32_t>(sizeof(IMG_Point));

IMG_PathChunk* newChunk(IMG_JobContext* context)
{
    auto* chunk = static_cast<IMG_PathChunk*>(MEM_Alloc(context->memoryManager, sizeof(IMG_PathChunk)));
    if (chunk == nullptr)
        return nullptr;
    chunk->next = nullptr;
    chunk->capacity = IMG_PATH_CHUNK_BYTES;
    chunk->used = 0;
    chunk->readOffset = 0;
    // Both pointers aim into the chunk's own data, so a chunk must stay where it was allocated and
    // cannot be copied as a value.
    chunk->readBase = chunk->data;
    chunk->writePosition = chunk->data;
    chunk->context = context;
    return chunk;
}

int32_t freeBytes(const IMG_PathChunk* chunk)
{
    return chunk->capacity - chunk->used;
}

// Moves the write chunk on, allocating a chunk at the end of the chain when there is none.
bool nextWriteChunk(IMG_PathStorage* s)
{
    // After a clear the chain still holds emptied chunks, which are used again before memory is
    // asked for.
    IMG_PathChunk* next = s->write->next;
    if (next == nullptr) {
        next = newChunk(s->context);
        if (next == nullptr)
            return false;
        s->write->next = next;
    }
    s->write = next;
    return true;
}

// A chunk that became exactly full hands over to the next one before the next record.
bool writeChunkWithRoom(IMG_PathStorage* s)
{
    return freeBytes(s->write) > 0 || nextWriteChunk(s);
}

// Makes no check of its own: the caller must have found room for the header and all count points
// in this chunk. A null points is allowed only with a count of 0.
IMG_PathRecord* putRecord(IMG_PathChunk* chunk, uint16_t kind, const IMG_Point* points, int32_t count)
{
    auto* record = reinterpret_cast<IMG_PathRecord*>(chunk->writePosition);
    record->kind = kind;
    record->count = static_cast<uint16_t>(count);
    if (count > 0)
        std::memcpy(chunk->writePosition + kHeaderBytes, points, static_cast<size_t>(count) * kPointBytes);
    chunk->used += kHeaderBytes + count * kPointBytes;
    chunk->writePosition = chunk->data + chunk->used;
    return record;
}

// Writes the points as a record of the given kind and, for what does not fit, further kind-1
// records. Where not even one point fits, the rest of the chunk is left unused.
int32_t writeRun(IMG_PathStorage* s, uint16_t kind, const IMG_Point* points, int32_t n)
{
    s->open = nullptr;
    while (n > 0) {
        if (!writeChunkWithRoom(s))
            return -1;
        const int32_t room = freeBytes(s->write);
        // An empty chunk takes (4096 - 4) / 8 = 511 points. 600 points therefore become records of
        // 511, 1 and 88: after the first, 4 bytes remain, k comes out as 0, and the next chunk
        // opens with a single point before the loop measures its room again.
        int32_t k = kHeaderBytes + n * kPointBytes <= room ? n : (room - kHeaderBytes) / kPointBytes;
        if (k < 1) {
            if (!nextWriteChunk(s))
                return -1;
            k = 1;
        }
        putRecord(s->write, kind, points, k);
        points += k;
        n -= k;
        // Only the first piece keeps the caller's kind. Repeating kind 0 would make a reader begin
        // a new subpath at each split.
        kind = IMG_RECORD_POINTS;
    }
    return 0;
}

// A record of at most one point that AppendPoint may extend while its chunk has room.
int32_t writeSingle(IMG_PathStorage* s, uint16_t kind, const IMG_Point* point)
{
    s->open = nullptr;
    if (!writeChunkWithRoom(s))
        return -1;
    const int32_t count = point != nullptr ? 1 : 0;
    const int32_t bytes = kHeaderBytes + count * kPointBytes;
    const int32_t room = freeBytes(s->write);
    if (room < bytes && !nextWriteChunk(s))
        return -1;
    IMG_PathRecord* record = putRecord(s->write, kind, point, count);
    // room was measured before a possible move to the next chunk. If it equals bytes, the record
    // filled its chunk and cannot grow; if it was too small, the record now sits in a fresh chunk
    // and can.
    if (room != bytes)
        s->open = record;
    return 0;
}

// Needs no size check beyond a chunk that is not full, since the marker is a bare 4-byte header.
int32_t writeEnd(IMG_PathStorage* s, uint16_t kind)
{
    if (s == nullptr)
        return -1;
    s->open = nullptr;
    if (!writeChunkWithRoom(s))
        return -1;
    putRecord(s->write, kind, nullptr, 0);
    return 0;
}

}  // namespace

IMG_PathStorage* IMG_PathStorage_Create(IMG_JobContext* context)
{
    if (context == nullptr || context->memoryManager == nullptr)
        return nullptr;
    auto* s = static_cast<IMG_PathStorage*>(MEM_Alloc(context->memoryManager, sizeof(IMG_PathStorage)));
    if (s == nullptr)
        return nullptr;
    IMG_PathChunk* chunk = newChunk(context);
    if (chunk == nullptr) {
        MEM_Free(context->memoryManager, s);
        return nullptr;
    }
    *s = IMG_PathStorage{chunk, chunk, chunk, nullptr, context};
    return s;
}

int32_t IMG_PathStorage_Destroy(IMG_PathStorage* storage)
{
    if (storage == nullptr)
        return -1;
    MEM_Manager* memory = storage->context->memoryManager;
    for (IMG_PathChunk* chunk = storage->first; chunk != nullptr;) {
        IMG_PathChunk* next = chunk->next;
        MEM_Free(memory, chunk);
        chunk = next;
    }
    MEM_Free(memory, storage);
    return 0;
}

// Every chunk is reset, not just the first: nextWriteChunk takes a chunk as it finds it, and Next
// would otherwise read stale records from the chunks further on.
int32_t IMG_PathStorage_Clear(IMG_PathStorage* storage)
{
    if (storage == nullptr)
        return -1;
    for (IMG_PathChunk* chunk = storage->first; chunk != nullptr; chunk = chunk->next) {
        chunk->used = 0;
        chunk->readOffset = 0;
        chunk->writePosition = chunk->data;
    }
    storage->write = storage->first;
    storage->read = storage->first;
    storage->open = nullptr;
    return 0;
}

int32_t IMG_PathStorage_StartSubpath(IMG_PathStorage* storage, const IMG_Point* points, int32_t n)
{
    if (storage == nullptr || points == nullptr || n < 1)
        return -1;
    return writeRun(storage, IMG_RECORD_START, points, n);
}

// A count of zero or less writes nothing and succeeds, yet still stops AppendPoint from extending
// the previous record.
int32_t IMG_PathStorage_AddPoints(IMG_PathStorage* storage, const IMG_Point* points, int32_t n)
{
    if (storage == nullptr || (n > 0 && points == nullptr))
        return -1;
    return writeRun(storage, IMG_RECORD_POINTS, points, n);
}

// Stops at the first segment that fails; points already written for earlier segments stay in the
// storage.
int32_t IMG_PathStorage_AddBeziers(IMG_PathStorage* storage, const IMG_Point* beziers, int32_t n)
{
    if (storage == nullptr || (n > 0 && beziers == nullptr))
        return -1;
    for (int32_t i = 0; i < n; ++i) {
        const IMG_Bezier segment{beziers[4 * i], beziers[4 * i + 1], beziers[4 * i + 2], beziers[4 * i + 3]};
        if (IMG_Bezier_Flatten(&segment, 1.0f, storage, IMG_FLATTEN_CONTINUE | IMG_FLATTEN_KEEP_OPEN) != 0)
            return -1;
    }
    return 0;
}

int32_t IMG_PathStorage_CloseSubpath(IMG_PathStorage* storage)
{
    return writeEnd(storage, IMG_RECORD_CLOSE);
}

int32_t IMG_PathStorage_EndSubpath(IMG_PathStorage* storage)
{
    return writeEnd(storage, IMG_RECORD_END);
}

int32_t IMG_PathStorage_MovePoint(IMG_PathStorage* storage, const IMG_Point* point)
{
    if (storage == nullptr || point == nullptr)
        return -1;
    return writeSingle(storage, IMG_RECORD_START, point);
}

int32_t IMG_PathStorage_LinePoint(IMG_PathStorage* storage, const IMG_Point* point)
{
    if (storage == nullptr)
        return -1;
    return writeSingle(storage, IMG_RECORD_POINTS, point);
}

// Grows the open record in place by raising its count, which is cheaper than a new 4-byte header
// for each point. Without an open record, or with fewer than 8 bytes left, it starts a new kind-1
// record that later calls extend in turn.
int32_t IMG_PathStorage_AppendPoint(IMG_PathStorage* storage, const IMG_Point* point)
{
    if (storage == nullptr || point == nullptr)
        return -1;
    IMG_PathChunk* chunk = storage->write;
    if (storage->open == nullptr || freeBytes(chunk) < kPointBytes)
        return IMG_PathStorage_LinePoint(storage, point);
    std::memcpy(chunk->writePosition, point, kPointBytes);
    chunk->used += kPointBytes;
    chunk->writePosition = chunk->data + chunk->used;
    ++storage->open->count;
    if (freeBytes(chunk) == 0)
        storage->open = nullptr;
    return 0;
}

int32_t IMG_PathStorage_Rewind(IMG_PathStorage* storage)
{
    if (storage == nullptr)
        return -1;
    for (IMG_PathChunk* chunk = storage->first; chunk != nullptr; chunk = chunk->next)
        chunk->readOffset = 0;
    storage->read = storage->first;
    return 0;
}

// The returned record and points lie inside the chunk itself, so they last only until the storage
// is cleared and rewritten, or destroyed.
const IMG_PathRecord* IMG_PathStorage_Next(IMG_PathStorage* storage, const IMG_Point** points)
{
    if (points == nullptr)
        return nullptr;
    *points = nullptr;
    if (storage == nullptr)
        return nullptr;
    IMG_PathChunk* chunk = storage->read;
    while (chunk != nullptr && chunk->used > 0 && chunk->readOffset >= chunk->used)
        chunk = storage->read = chunk->next;
    // Chunks fill in chain order, so an empty one means that nothing follows, even when cleared
    // chunks are still linked behind it.
    if (chunk == nullptr || chunk->used == 0)
        return nullptr;
    const auto* record = reinterpret_cast<const IMG_PathRecord*>(chunk->readBase + chunk->readOffset);
    if (record->count > 0)
        *points = reinterpret_cast<const IMG_Point*>(chunk->readBase + chunk->readOffset + kHeaderBytes);
    chunk->readOffset += kHeaderBytes + record->count * kPointBytes;
    // Past the last chunk the cursor becomes null, and records added after that are seen only
    // after a Rewind.
    if (chunk->readOffset >= chunk->used)
        storage->read = chunk->next;
    return record;
}
