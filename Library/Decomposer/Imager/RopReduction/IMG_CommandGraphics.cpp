/*
 * Records graphics drawings as command objects that can be compared, replayed into a filter and
 * destroyed. Each create function hands its compare, replay and, where buffers are owned, destroy
 * functions to IMG_Command_NewKind, then fills in the fields. Replay obtains the buffers through
 * IMG_Command_TakeBuffer under the handOver flag and calls the matching function of the next
 * filter. The four shapes that can also be path pieces store a drawn flag, which picks the command
 * class at creation and the filter function at replay.
 */
#include "IMG_CommandGraphics.h"

#include "IMG_CommandFilter.h"

namespace {

uint32_t pointBytes(uint32_t count)
{
    // Works in 32 bits because a full 16-bit count doesn't fit in 16 bits of bytes: 65,535 points
    // of 8 bytes are 524,280.
    return count * static_cast<uint32_t>(sizeof(IMG_Point));
}

// ---- DrawLine

int32_t compareLine(const IMG_Command* c, const IMG_Command* o, bool* equal)
{
    return IMG_Command_CompareAs<IMG_Command_DrawLine>(c, o, equal, [](const auto& a, const auto& b) {
        // The counts are compared first, so that a length worked out from one command holds for
        // both buffers.
        return a.count == b.count && IMG_Command_SameBytes(a.points, b.points, pointBytes(a.count));
    });
}

int32_t replayLine(IMG_Command* c, IMG_CommandFilter* next, uint8_t handOver)
{
    if (!IMG_Command_CanReplay(c, next))
        return -1;
    auto* line = IMG_Command_As<IMG_Command_DrawLine>(c);
    IMG_Point* points = nullptr;
    // The address of the command's own field is passed so that the call can change it; what goes
    // to the filter is the local pointer, not the field.
    if (IMG_Command_TakeBuffer(c, &line->points, &points, pointBytes(line->count), handOver) != 0)
        return -1;
    return next->DrawLine(next, line->count, points);
}

int32_t destroyLine(IMG_Command* c)
{
    // The buffer goes before the command, because its pointer is stored in the command.
    IMG_Command_FreeBuffer(c, &IMG_Command_As<IMG_Command_DrawLine>(c)->points);
    return IMG_Command_DestroyPlain(c);
}

// ---- DrawScanline

int32_t compareScanline(const IMG_Command* c, const IMG_Command* o, bool* equal)
{
    return IMG_Command_CompareAs<IMG_Command_DrawScanline>(c, o, equal, [](const auto& a, const auto& b) {
        // Points and lengths run in parallel, so one count gives both sizes: 100 entries are 800
        // bytes of points and 200 of lengths.
        return a.count == b.count && IMG_Command_SameBytes(a.points, b.points, pointBytes(a.count)) &&
               IMG_Command_SameBytes(a.lengths, b.lengths, a.count * sizeof(uint16_t));
    });
}

int32_t replayScanline(IMG_Command* c, IMG_CommandFilter* next, uint8_t handOver)
{
    if (!IMG_Command_CanReplay(c, next))
        return -1;
    auto* scan = IMG_Command_As<IMG_Command_DrawScanline>(c);
    IMG_Point* points = nullptr;
    uint16_t* lengths = nullptr;
    if (IMG_Command_TakeBuffer(c, &scan->points, &points, pointBytes(scan->count), handOver) != 0)
        return -1;
    // If the lengths can't be had, the points already taken are given back under the same
    // handOver, so the command isn't left with half of its data gone.
    if (IMG_Command_TakeBuffer(c, &scan->lengths, &lengths, scan->count * 2u, handOver) != 0) {
        IMG_Command_GiveBackBuffer(c, &scan->points, points, handOver);
        return -1;
    }
    return next->DrawScanline(next, scan->count, points, lengths);
}

int32_t destroyScanline(IMG_Command* c)
{
    auto* scan = IMG_Command_As<IMG_Command_DrawScanline>(c);
    // Two separate buffers, each freed through its own field before the command goes.
    IMG_Command_FreeBuffer(c, &scan->points);
    IMG_Command_FreeBuffer(c, &scan->lengths);
    return IMG_Command_DestroyPlain(c);
}

// ---- DrawRectangle

int32_t compareRectangle(const IMG_Command* c, const IMG_Command* o, bool* equal)
{
    return IMG_Command_CompareAs<IMG_Command_DrawRectangle>(c, o, equal, [](const auto& a, const auto& b) {
        return IMG_Command_SamePoint(a.first, b.first) && IMG_Command_SamePoint(a.second, b.second) && a.flag == b.flag;
    });
}

// The handOver flag is ignored because the fields are plain values and no buffer changes hands.
int32_t replayRectangle(IMG_Command* c, IMG_CommandFilter* next, uint8_t)
{
    if (!IMG_Command_CanReplay(c, next))
        return -1;
    auto* r = IMG_Command_As<IMG_Command_DrawRectangle>(c);
    return next->DrawRectangle(next, r->first, r->second, r->flag);
}

// ---- DrawRectangleSet

// The five arrays of a set in replay order, as untyped pointers, with their byte sizes.
constexpr int kSetArrayCount = 5;

// This order is shared by storeArrays, the entry sizes in arrayBytes, the casts at replay and the
// argument list in the create function; a change to one must be made in all of them.
void loadArrays(const IMG_Command_DrawRectangleSet& s, void* arrays[kSetArrayCount])
{
    arrays[0] = s.lines;
    arrays[1] = s.columns;
    arrays[2] = s.heights;
    arrays[3] = s.x;
    arrays[4] = s.widths;
}

// Must follow any work on a loaded array table, since that table holds copies of the pointers and
// the fields don't change with it.
void storeArrays(IMG_Command_DrawRectangleSet& s, void* const arrays[kSetArrayCount])
{
    s.lines = static_cast<uint16_t*>(arrays[0]);
    s.columns = static_cast<uint16_t*>(arrays[1]);
    s.heights = static_cast<float*>(arrays[2]);
    s.x = static_cast<float*>(arrays[3]);
    s.widths = static_cast<float*>(arrays[4]);
}

uint32_t arrayBytes(const IMG_Command_DrawRectangleSet& s, int index)
{
    constexpr uint32_t entryBytes[kSetArrayCount] = {2, 2, 4, 4, 4};
    // The first three arrays have one entry per block and the last two one per rectangle. With 3
    // blocks and 5 rectangles the sizes are 6, 6, 12, 20 and 20 bytes.
    return (index >= 3 ? s.nrect : s.blocks) * entryBytes[index];
}

int32_t compareRectangleSet(const IMG_Command* c, const IMG_Command* o, bool* equal)
{
    return IMG_Command_CompareAs<IMG_Command_DrawRectangleSet>(c, o, equal, [](const auto& a, const auto& b) {
        // Both counts must agree before the loop, which uses the sizes of one set to read the
        // arrays of both.
        if (a.nrect != b.nrect || a.blocks != b.blocks || !IMG_Command_SameFloat(a.value, b.value))
            return false;
        void* mine[kSetArrayCount];
        void* theirs[kSetArrayCount];
        loadArrays(a, mine);
        loadArrays(b, theirs);
        for (int i = 0; i < kSetArrayCount; ++i) {
            if (!IMG_Command_SameBytes(mine[i], theirs[i], arrayBytes(a, i)))
                return false;
        }
        return true;
    });
}

int32_t replayRectangleSet(IMG_Command* c, IMG_CommandFilter* next, uint8_t handOver)
{
    if (!IMG_Command_CanReplay(c, next))
        return -1;
    auto* s = IMG_Command_As<IMG_Command_DrawRectangleSet>(c);
    void* held[kSetArrayCount];
    // Filled entry by entry; on a failure, the entries before the failing index are the ones to
    // give back.
    void* taken[kSetArrayCount] = {};
    loadArrays(*s, held);
    for (int i = 0; i < kSetArrayCount; ++i) {
        if (IMG_Command_TakeBuffer(c, &held[i], &taken[i], arrayBytes(*s, i), handOver) != 0) {
            // Undoes the takes in reverse: a failure at index 2 gives back 1 and then 0, leaving
            // out the one that failed.
            while (--i >= 0)
                IMG_Command_GiveBackBuffer(c, &held[i], taken[i], handOver);
            // The give-back worked on the local table, so the pointers have to be written back for
            // the command to have its arrays again.
            storeArrays(*s, held);
            return -1;
        }
    }
    // Written back before the filter is called, so that the command's fields already match what
    // was taken while the filter runs.
    storeArrays(*s, held);
    return next->DrawRectangleSet(next, s->nrect, s->blocks, s->value, static_cast<uint16_t*>(taken[0]),
                                  static_cast<uint16_t*>(taken[1]), static_cast<float*>(taken[2]),
                                  static_cast<float*>(taken[3]), static_cast<float*>(taken[4]), 1);
}

int32_t destroyRectangleSet(IMG_Command* c)
{
    auto* s = IMG_Command_As<IMG_Command_DrawRectangleSet>(c);
    void* held[kSetArrayCount];
    loadArrays(*s, held);
    // Iterates by reference so that the free call gets the address of the table entry and not of a
    // loop copy.
    for (void*& array : held)
        IMG_Command_FreeBuffer(c, &array);
    // Puts the pointers as they stand after freeing into the command before it is destroyed.
    storeArrays(*s, held);
    return IMG_Command_DestroyPlain(c);
}

// ---- Circle, ellipse, round rectangle

uint8_t shapeClass(uint8_t drawn)
{
    // The class matters outside this code too: the solid-colour converter sends its mask patterns
    // ahead of the graphics class but not of the path class.
    return drawn != 0 ? IMG_CMD_GRAPHICS : IMG_CMD_PATH;
}

int32_t compareCircle(const IMG_Command* c, const IMG_Command* o, bool* equal)
{
    return IMG_Command_CompareAs<IMG_Command_Circle>(c, o, equal, [](const auto& a, const auto& b) {
        // The drawn flag is part of equality, because both forms have the same code and otherwise
        // identical fields.
        return IMG_Command_SamePoint(a.centre, b.centre) && IMG_Command_SameFloat(a.radius, b.radius) &&
               IMG_Command_SameFloat(a.startAngle, b.startAngle) && IMG_Command_SameFloat(a.endAngle, b.endAngle) &&
               a.arcKind == b.arcKind && a.drawn == b.drawn;
    });
}

int32_t replayCircle(IMG_Command* c, IMG_CommandFilter* next, uint8_t)
{
    if (!IMG_Command_CanReplay(c, next))
        return -1;
    auto* k = IMG_Command_As<IMG_Command_Circle>(c);
    // One record serves two calls with the same arguments: a drawing of its own, or a piece added
    // to the path.
    if (k->drawn != 0)
        return next->DrawCircle(next, k->centre, k->radius, k->startAngle, k->endAngle, k->arcKind);
    return next->AddCirclePath(next, k->centre, k->radius, k->startAngle, k->endAngle, k->arcKind);
}

int32_t compareEllipse(const IMG_Command* c, const IMG_Command* o, bool* equal)
{
    return IMG_Command_CompareAs<IMG_Command_Ellipse>(c, o, equal, [](const auto& a, const auto& b) {
        // The two radii are compared in their own places, so an ellipse with rx 2 and ry 3 doesn't
        // equal one with rx 3 and ry 2.
        return IMG_Command_SamePoint(a.centre, b.centre) && IMG_Command_SameFloat(a.rx, b.rx) &&
               IMG_Command_SameFloat(a.ry, b.ry) && IMG_Command_SameFloat(a.startAngle, b.startAngle) &&
               IMG_Command_SameFloat(a.endAngle, b.endAngle) && a.arcKind == b.arcKind && a.drawn == b.drawn;
    });
}

int32_t replayEllipse(IMG_Command* c, IMG_CommandFilter* next, uint8_t)
{
    if (!IMG_Command_CanReplay(c, next))
        return -1;
    auto* k = IMG_Command_As<IMG_Command_Ellipse>(c);
    // Chooses between drawing and path building as the circle does, with two radii instead of one.
    if (k->drawn != 0)
        return next->DrawEllipse(next, k->centre, k->rx, k->ry, k->startAngle, k->endAngle, k->arcKind);
    return next->AddEllipsePath(next, k->centre, k->rx, k->ry, k->startAngle, k->endAngle, k->arcKind);
}

int32_t compareRoundRectangle(const IMG_Command* c, const IMG_Command* o, bool* equal)
{
    return IMG_Command_CompareAs<IMG_Command_RoundRectangle>(c, o, equal, [](const auto& a, const auto& b) {
        // The corners are compared in the order given; the same rectangle recorded from the
        // opposite corners counts as different.
        return IMG_Command_SamePoint(a.first, b.first) && IMG_Command_SamePoint(a.second, b.second) && IMG_Command_SameFloat(a.rx, b.rx) &&
               IMG_Command_SameFloat(a.ry, b.ry);
    });
}

int32_t replayRoundRectangle(IMG_Command* c, IMG_CommandFilter* next, uint8_t)
{
    if (!IMG_Command_CanReplay(c, next))
        return -1;
    auto* k = IMG_Command_As<IMG_Command_RoundRectangle>(c);
    // The path form takes the same corners and radii as the drawn form.
    if (k->drawn != 0)
        return next->DrawRoundRectangle(next, k->first, k->second, k->rx, k->ry);
    return next->AddRoundRectanglePath(next, k->first, k->second, k->rx, k->ry);
}

// ---- Bezier

// Three points of 8 bytes per segment: 65,535 segments need 32 bits.
uint32_t bezierBytes(uint16_t segments)
{
    // The unsigned factor keeps the product in 32 bits: 2 segments give 48 bytes and 65,535 give
    // 1,572,840.
    return 24u * segments;
}

int32_t compareBezier(const IMG_Command* c, const IMG_Command* o, bool* equal)
{
    return IMG_Command_CompareAs<IMG_Command_Bezier>(c, o, equal, [](const auto& a, const auto& b) {
        // The start point counts in the path form too; path commands made with a null start all
        // store zero and so agree on it.
        return IMG_Command_SamePoint(a.start, b.start) && a.segments == b.segments &&
               IMG_Command_SameBytes(a.points, b.points, bezierBytes(a.segments));
    });
}

int32_t replayBezier(IMG_Command* c, IMG_CommandFilter* next, uint8_t handOver)
{
    if (!IMG_Command_CanReplay(c, next))
        return -1;
    auto* k = IMG_Command_As<IMG_Command_Bezier>(c);
    IMG_Point* points = nullptr;
    // The points are taken before the form is chosen, since both filter calls need them.
    if (IMG_Command_TakeBuffer(c, &k->points, &points, bezierBytes(k->segments), handOver) != 0)
        return -1;
    if (k->drawn != 0)
        return next->DrawBezier(next, k->start, points, k->segments);
    // The path call gets no start point, unlike the drawn one.
    return next->AddBezierPath(next, points, k->segments);
}

int32_t destroyBezier(IMG_Command* c)
{
    // The start point is stored inside the command, so the segment points are the one buffer to
    // free.
    IMG_Command_FreeBuffer(c, &IMG_Command_As<IMG_Command_Bezier>(c)->points);
    return IMG_Command_DestroyPlain(c);
}

}  // namespace

IMG_Command* IMG_Command_DrawLine_Create(IMG_JobContext* context, uint16_t count, IMG_Point* points)
{
    // The size figure grows by 8 bytes per point: 10 points give 64 + 80 = 144.
    auto* k = IMG_Command_NewKind<IMG_Command_DrawLine>(context, "IMG_Command_DrawLine", 64 + 8 * count, IMG_CODE_DRAW_LINE,
                                           IMG_CMD_GRAPHICS, compareLine, replayLine, destroyLine);
    if (k == nullptr)
        return nullptr;
    k->count = count;
    k->points = points;
    return &k->header;
}

IMG_Command* IMG_Command_DrawScanline_Create(IMG_JobContext* context, uint16_t count, IMG_Point* points,
                                             uint16_t* lengths)
{
    // Ten bytes per entry are 8 for the point and 2 for its length, so 100 entries give 1,072.
    auto* k = IMG_Command_NewKind<IMG_Command_DrawScanline>(context, "IMG_Command_DrawScanline", 72 + 10 * count,
                                               IMG_CODE_DRAW_SCANLINE, IMG_CMD_GRAPHICS, compareScanline,
                                               replayScanline, destroyScanline);
    if (k == nullptr)
        return nullptr;
    // One count covers both arrays, so points and lengths must each have that many entries.
    k->count = count;
    k->points = points;
    k->lengths = lengths;
    return &k->header;
}

IMG_Command* IMG_Command_DrawRectangle_Create(IMG_JobContext* context, IMG_Point first, IMG_Point second,
                                              uint8_t flag)
{
    // No destroy function is passed because the two corners and the flag are stored in the command
    // itself.
    auto* k = IMG_Command_NewKind<IMG_Command_DrawRectangle>(context, "IMG_Command_DrawRectangle", 72, IMG_CODE_DRAW_RECTANGLE,
                                                IMG_CMD_GRAPHICS, compareRectangle, replayRectangle, nullptr);
    if (k == nullptr)
        return nullptr;
    k->first = first;
    k->second = second;
    k->flag = flag;
    return &k->header;
}

IMG_Command* IMG_Command_DrawRectangleSet_Create(IMG_JobContext* context, uint16_t nrect, uint16_t blocks,
                                                 float value, uint16_t* lines, uint16_t* columns, float* heights,
                                                 float* x, float* widths, int32_t adopt)
{
    // Each block adds 2 + 2 + 4 bytes and each rectangle 4 + 4, so 3 blocks and 5 rectangles give
    // 120 + 24 + 40 = 184.
    auto* k = IMG_Command_NewKind<IMG_Command_DrawRectangleSet>(context, "IMG_Command_DrawRectangleSet",
                                                   120 + 8 * blocks + 8 * nrect, IMG_CODE_DRAW_RECTANGLE_SET,
                                                   IMG_CMD_GRAPHICS, compareRectangleSet, replayRectangleSet,
                                                   destroyRectangleSet);
    if (k == nullptr)
        return nullptr;
    // The counts must be set before the loop, because arrayBytes reads them from the command to
    // size the copies.
    k->nrect = nrect;
    k->blocks = blocks;
    k->value = value;
    void* given[kSetArrayCount] = {lines, columns, heights, x, widths};
    // Starts as nulls, so that after a failed copy the arrays not yet reached are null in the
    // command.
    void* kept[kSetArrayCount] = {};
    for (int i = 0; i < kSetArrayCount; ++i) {
        // Adopting just stores the pointers and can't fail; the failure path below belongs to
        // copying, where the caller's arrays are left as they were.
        if (adopt != 0) {
            kept[i] = given[i];
        } else if (IMG_Command_CopyBuffer(&k->header, &kept[i], given[i], arrayBytes(*k, i)) != 0) {
            // The copies made so far are stored first, so that they can be reached through the
            // command when it is discarded.
            storeArrays(*k, kept);
            IMG_Command_Discard(&k->header);
            return nullptr;
        }
    }
    storeArrays(*k, kept);
    return &k->header;
}

IMG_Command* IMG_Command_Circle_Create(IMG_JobContext* context, IMG_Point centre, float radius, float startAngle,
                                       float endAngle, int32_t arcKind, uint8_t drawn)
{
    // Refused before anything is allocated, because drawn is a choice between two forms and not a
    // general truth value.
    if (drawn > 1)
        return nullptr;
    // The class is fixed here from drawn, so changing the flag on a finished command would leave
    // its class and its replay in disagreement.
    auto* k = IMG_Command_NewKind<IMG_Command_Circle>(context, "IMG_Command_Circle", 80, IMG_CODE_CIRCLE, shapeClass(drawn),
                                         compareCircle, replayCircle, nullptr);
    if (k == nullptr)
        return nullptr;
    k->centre = centre;
    k->radius = radius;
    k->startAngle = startAngle;
    k->endAngle = endAngle;
    k->arcKind = arcKind;
    k->drawn = drawn;
    return &k->header;
}

IMG_Command* IMG_Command_Ellipse_Create(IMG_JobContext* context, IMG_Point centre, float rx, float ry,
                                        float startAngle, float endAngle, int32_t arcKind, uint8_t drawn)
{
    if (drawn > 1)
        return nullptr;
    // No destroy function is needed, as the ellipse has no buffer of its own.
    auto* k = IMG_Command_NewKind<IMG_Command_Ellipse>(context, "IMG_Command_Ellipse", 80, IMG_CODE_ELLIPSE, shapeClass(drawn),
                                          compareEllipse, replayEllipse, nullptr);
    if (k == nullptr)
        return nullptr;
    k->centre = centre;
    k->rx = rx;
    k->ry = ry;
    k->startAngle = startAngle;
    k->endAngle = endAngle;
    k->arcKind = arcKind;
    k->drawn = drawn;
    return &k->header;
}

IMG_Command* IMG_Command_RoundRectangle_Create(IMG_JobContext* context, IMG_Point first, IMG_Point second, float rx,
                                               float ry, uint8_t drawn)
{
    if (drawn > 1)
        return nullptr;
    // The class follows drawn here as well, while the code is the same for both forms.
    auto* k = IMG_Command_NewKind<IMG_Command_RoundRectangle>(context, "IMG_Command_RoundRectangle", 80, IMG_CODE_ROUND_RECTANGLE,
                                                 shapeClass(drawn), compareRoundRectangle, replayRoundRectangle,
                                                 nullptr);
    if (k == nullptr)
        return nullptr;
    k->first = first;
    k->second = second;
    k->rx = rx;
    k->ry = ry;
    k->drawn = drawn;
    return &k->header;
}

IMG_Command* IMG_Command_Bezier_Create(IMG_JobContext* context, const IMG_Point* start, IMG_Point* points,
                                      uint16_t segments, uint8_t drawn)
{
    // A Bezier without points or segments is refused, so later code can rely on at least 24 bytes
    // of points. On this return the points haven't been taken.
    if (points == nullptr || segments == 0 || drawn > 1)
        return nullptr;
    // The size figure is 72 plus the points, 120 for 2 segments; the largest count gives
    // 1,572,912, which fits the signed type.
    auto* k = IMG_Command_NewKind<IMG_Command_Bezier>(context, "IMG_Command_Bezier", static_cast<int32_t>(72 + bezierBytes(segments)),
                                         IMG_CODE_BEZIER, shapeClass(drawn), compareBezier, replayBezier,
                                         destroyBezier);
    if (k == nullptr)
        return nullptr;
    // The start is copied by value, so the caller's point needn't outlive the call.
    k->start = start != nullptr ? *start : IMG_Point{0.0f, 0.0f};
    k->points = points;
    k->segments = segments;
    k->drawn = drawn;
    return &k->header;
}
