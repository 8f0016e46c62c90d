/*
 * Keeps one row as runs sorted by x, so that painting a range changes a few runs rather than each
 * pixel in it. A run stores no end: it reaches to the next run's x0, and a closing entry at the
 * width ends the last one, so splits and merges must carry that entry along. Load has to succeed
 * before Paint or Store, since it sets the count, width and closing entry they read.
 */
#include "RND_RunRow.h"

#include <cstring>

#include "Imager/MEM_Manager.h"
#include "RND_ClassMap.h"
#include "RND_Rop.h"

bool RND_RunRow_Create(RndRunRow* row, MEM_Manager* memory, int32_t capacity)
{
    *row = RndRunRow{};
    row->runs = static_cast<RndRowRun*>(MEM_Alloc(memory, static_cast<uint32_t>(capacity + 1) * sizeof(RndRowRun)));
    row->capacity = capacity;
    return row->runs != nullptr;
}

void RND_RunRow_Destroy(RndRunRow* row, MEM_Manager* memory)
{
    MEM_Free(memory, row->runs);
    row->runs = nullptr;
}

bool RND_RunRow_Load(RndRunRow* row, const EsLineNode* node, int32_t width, int32_t bytesPerPixel)
{
    const int32_t count = node->runCount;
    if (row->runs == nullptr || count <= 0 || count > row->capacity)
        return false;
    int32_t next = 0;
    for (int32_t i = 0; i < count; ++i) {
        const EsRun& run = node->runs[i];
        // With next starting at 0, this refuses gaps, overlaps and empty runs. A refusal here may
        // come after earlier entries were overwritten.
        if ((run.attr & ES_RUN_IMAGE) != 0 || run.x0 != next || run.x1 < run.x0)
            return false;
        uint32_t colour;
        std::memcpy(&colour, run.colour, sizeof colour);
        row->runs[i] = RndRowRun{run.x0, bytesPerPixel == 1 ? colour & 0xFF : colour, run.attr & ES_RUN_CLASS_MASK};
        next = run.x1 + 1;
    }
    if (next != width)
        return false;
    row->runs[count] = RndRowRun{width, 0, 0};
    row->count = count;
    row->width = width;
    row->bytesPerPixel = bytesPerPixel;
    return true;
}

namespace {

// The run that holds x.
int32_t RunAt(const RndRunRow* row, int32_t x)
{
    int32_t low = 0;
    int32_t high = row->count - 1;
    while (low < high) {
        // Rounds up: with low 0 and high 1, rounding down would give 0 again and low = middle
        // would loop forever.
        const int32_t middle = (low + high + 1) / 2;
        if (row->runs[middle].x0 <= x)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

// Makes a run start at x (x inside run i, after its start): the later part becomes run i + 1.
void SplitAt(RndRunRow* row, int32_t i, int32_t x)
{
    // Moves runs i to count, closing entry included: with count 3 and i 1, three entries.
    std::memmove(&row->runs[i + 1], &row->runs[i], static_cast<size_t>(row->count + 1 - i) * sizeof(RndRowRun));
    row->runs[i + 1].x0 = x;
    ++row->count;
}

void Apply(RndRowRun& run, const RndSolidPaint& p)
{
    if (!p.rop) {
        run.value = p.value;
        if (p.objectClass >= 0)
            run.objectClass = static_cast<uint32_t>(p.objectClass);
        return;
    }
    const uint32_t t = RND_Rop2Word(p.code, p.value, run.value) & p.resultMask;
    // The rule takes the run's old value, so run.value is set only afterwards.
    if (p.objectClass >= 0 && RND_ClassRuleHits(p.rule, t, run.value, p.value & p.resultMask))
        run.objectClass = RND_ClassRuleApply(p.rule, run.objectClass, static_cast<uint32_t>(p.objectClass));
    run.value = t;
}

}  // namespace

bool RND_RunRow_Paint(RndRunRow* row, const RndSolidPaint& paint, int32_t x0, int32_t x1)
{
    // A range adds at most two runs, one split at each end; checking first leaves a refused row
    // unchanged.
    if (row->count + 2 > row->capacity)
        return false;
    int32_t first = RunAt(row, x0);
    if (row->runs[first].x0 < x0)
        SplitAt(row, first++, x0);
    // Searched after the first split, which shifts the indices.
    int32_t last = RunAt(row, x1);
    if (row->runs[last + 1].x0 > x1 + 1)
        SplitAt(row, last, x1 + 1);
    for (int32_t i = first; i <= last; ++i)
        Apply(row->runs[i], paint);
    // Equal neighbours merge, so the runs stay as few as the row's colours allow.
    const int32_t from = first > 0 ? first - 1 : 0;
    const int32_t to = last + 1 < row->count ? last + 1 : row->count - 1;
    // The window takes one neighbour on each side of the painted runs. Starts 0, 10, 20 with
    // values A, B, A and 10..19 painted A, classes equal, leave kept 0 and to 2: the closing entry
    // moves to index 1 and count drops from 3 to 1.
    int32_t kept = from;
    for (int32_t i = from + 1; i <= to; ++i) {
        const RndRowRun& run = row->runs[i];
        if (run.value == row->runs[kept].value && run.objectClass == row->runs[kept].objectClass)
            continue;
        row->runs[++kept] = run;
    }
    if (kept != to) {
        std::memmove(&row->runs[kept + 1], &row->runs[to + 1], static_cast<size_t>(row->count - to) * sizeof(RndRowRun));
        row->count -= to - kept;
    }
    return true;
}

void RND_RunRow_Store(const RndRunRow* row, uint8_t* pixels, uint32_t* classMap)
{
    RND_ClassMap_Clear(classMap, row->width);
    for (int32_t i = 0; i < row->count; ++i) {
        const RndRowRun& run = row->runs[i];
        const int32_t x1 = row->runs[i + 1].x0 - 1;
        if (row->bytesPerPixel == 1) {
            std::memset(pixels + run.x0, static_cast<uint8_t>(run.value), static_cast<size_t>(x1 - run.x0 + 1));
        } else {
            // Here x counts four-byte words, not bytes.
            auto* out = reinterpret_cast<uint32_t*>(pixels);
            for (int32_t x = run.x0; x <= x1; ++x)
                out[x] = run.value;
        }
        RND_ClassMap_Fill(classMap, run.x0, x1, run.objectClass);
    }
}
