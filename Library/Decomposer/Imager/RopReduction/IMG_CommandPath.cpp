/*
 * Builds the recorded path and clip commands and replays each by calling the slot of the next
 * filter that bears its name. Commands without parameters are made by one shared helper; the
 * others are made as their own kind with the parameters stored behind the header. A line path is
 * the one command here that holds a separate buffer, so it alone has a destroy function of its own
 * and pays attention to a hand-over.
 */
#include "IMG_CommandPath.h"

#include "IMG_CommandFilter.h"

namespace {

// The hand-over flag is unnamed here and in most replays below, as these commands hold no buffer
// that could be passed on.
int32_t replayInitPath(IMG_Command* c, IMG_CommandFilter* next, uint8_t)
{
    return IMG_Command_CanReplay(c, next) ? next->InitPath(next) : -1;
}

int32_t replayClosePath(IMG_Command* c, IMG_CommandFilter* next, uint8_t)
{
    return IMG_Command_CanReplay(c, next) ? next->ClosePath(next) : -1;
}

// Sends no points: the filter draws the path built up by the path commands replayed before it.
int32_t replayDrawPath(IMG_Command* c, IMG_CommandFilter* next, uint8_t)
{
    return IMG_Command_CanReplay(c, next) ? next->DrawPath(next) : -1;
}

int32_t replayInitClip(IMG_Command* c, IMG_CommandFilter* next, uint8_t)
{
    return IMG_Command_CanReplay(c, next) ? next->InitClip(next) : -1;
}

int32_t comparePoint(const IMG_Command* c, const IMG_Command* o, bool* equal)
{
    // MovePoint and AddRectanglePath share the layout; the header keeps the two kinds apart.
    return IMG_Command_CompareAs<IMG_Command_MovePoint>(
        c, o, equal, [](const auto& a, const auto& b) { return IMG_Command_SamePoint(a.point, b.point); });
}

// The point is passed by value, so the command can be replayed again unchanged.
int32_t replayMovePoint(IMG_Command* c, IMG_CommandFilter* next, uint8_t)
{
    return IMG_Command_CanReplay(c, next) ? next->MovePoint(next, IMG_Command_As<IMG_Command_MovePoint>(c)->point) : -1;
}

int32_t replayAddRectanglePath(IMG_Command* c, IMG_CommandFilter* next, uint8_t)
{
    return IMG_Command_CanReplay(c, next) ? next->AddRectanglePath(next, IMG_Command_As<IMG_Command_AddRectanglePath>(c)->point) : -1;
}

int32_t compareLinePath(const IMG_Command* c, const IMG_Command* o, bool* equal)
{
    return IMG_Command_CompareAs<IMG_Command_AddLinePath>(c, o, equal, [](const auto& a, const auto& b) {
        // A point takes 8 bytes, so 3 points compare 24. The counts are checked first, so the
        // first one's count holds for both buffers; the largest, 65535, gives 524280 bytes.
        return a.count == b.count && IMG_Command_SameBytes(a.points, b.points, 8u * a.count);
    });
}

// The slot only reads the points; a handed-over command lets them go afterwards.
int32_t replayLinePath(IMG_Command* c, IMG_CommandFilter* next, uint8_t handOver)
{
    if (!IMG_Command_CanReplay(c, next))
        return -1;
    auto* k = IMG_Command_As<IMG_Command_AddLinePath>(c);
    const int32_t result = next->AddLinePath(next, k->points, k->count);
    // Freed after the call, because the slot reads the points during it, and freed even when the
    // slot fails. With more than one reference another holder may still replay the command, so the
    // points stay.
    if (handOver != 0 && c->references == 1)
        IMG_Command_FreeBuffer(c, &k->points);
    return result;
}

int32_t destroyLinePath(IMG_Command* c)
{
    // The points go before the command that holds the pointer to them.
    IMG_Command_FreeBuffer(c, &IMG_Command_As<IMG_Command_AddLinePath>(c)->points);
    return IMG_Command_DestroyPlain(c);
}

int32_t replayClipPath(IMG_Command* c, IMG_CommandFilter* next, uint8_t)
{
    return IMG_Command_CanReplay(c, next) ? next->ClipPath(next, IMG_Command_As<IMG_Command_ClipPath>(c)->mode) : -1;
}

int32_t compareRectangleClip(const IMG_Command* c, const IMG_Command* o, bool* equal)
{
    return IMG_Command_CompareAs<IMG_Command_SetRectangleClip>(c, o, equal, [](const auto& a, const auto& b) {
        // The corners are compared in their recorded order, so the same rectangle given from its
        // other corner counts as different.
        return a.mode == b.mode && IMG_Command_SamePoint(a.first, b.first) && IMG_Command_SamePoint(a.second, b.second);
    });
}

int32_t replayRectangleClip(IMG_Command* c, IMG_CommandFilter* next, uint8_t)
{
    if (!IMG_Command_CanReplay(c, next))
        return -1;
    auto* k = IMG_Command_As<IMG_Command_SetRectangleClip>(c);
    return next->SetRectangleClip(next, k->mode, k->first, k->second);
}

// The command is allocated as a bare header and counts a fixed 48 bytes for the budget. Only
// replay is replaced; compare and destroy stay as IMG_Command_New left them.
IMG_Command* plain(IMG_JobContext* context, const char* typeName, uint16_t code, uint8_t commandClass,
                   IMG_CommandReplayFn replay)
{
    IMG_Command* command = IMG_Command_New(context, sizeof(IMG_Command), typeName, 48, code, commandClass);
    if (command != nullptr)
        command->replay = replay;
    return command;
}

}  // namespace

IMG_Command* IMG_Command_InitPath_Create(IMG_JobContext* context)
{
    return plain(context, "IMG_Command_InitPath", IMG_CODE_INIT_PATH, IMG_CMD_PATH, replayInitPath);
}

IMG_Command* IMG_Command_ClosePath_Create(IMG_JobContext* context)
{
    return plain(context, "IMG_Command_ClosePath", IMG_CODE_CLOSE_PATH, IMG_CMD_PATH, replayClosePath);
}

IMG_Command* IMG_Command_DrawPath_Create(IMG_JobContext* context)
{
    // Recorded as graphics, not as path, so that it counts as a drawing; the path commands before
    // it keep the path class.
    return plain(context, "IMG_Command_DrawPath", IMG_CODE_DRAW_PATH, IMG_CMD_GRAPHICS, replayDrawPath);
}

IMG_Command* IMG_Command_InitClip_Create(IMG_JobContext* context)
{
    // Belongs to the clip class although it has no mode; the step counts it as replacing the clip.
    return plain(context, "IMG_Command_InitClip", IMG_CODE_INIT_CLIP, IMG_CMD_CLIP, replayInitClip);
}

IMG_Command* IMG_Command_MovePoint_Create(IMG_JobContext* context, IMG_Point point)
{
    // Counts 56 bytes, so InitPath, MovePoint and DrawPath together come to 48 + 56 + 48 = 152.
    // The null at the end means that there is no destroy function of its own to pass.
    auto* k = IMG_Command_NewKind<IMG_Command_MovePoint>(context, "IMG_Command_MovePoint", 56, IMG_CODE_MOVE_POINT,
                                                         IMG_CMD_PATH, comparePoint, replayMovePoint, nullptr);
    if (k == nullptr)
        return nullptr;
    k->point = point;
    return &k->header;
}

IMG_Command* IMG_Command_AddRectanglePath_Create(IMG_JobContext* context, IMG_Point point)
{
    // Has its own code besides the shared compare, so it never equals a MovePoint with the same
    // point.
    auto* k = IMG_Command_NewKind<IMG_Command_AddRectanglePath>(context, "IMG_Command_AddRectanglePath", 56,
                                                                IMG_CODE_ADD_RECTANGLE_PATH, IMG_CMD_PATH,
                                                                comparePoint, replayAddRectanglePath, nullptr);
    if (k == nullptr)
        return nullptr;
    k->point = point;
    return &k->header;
}

// When null is returned the points are still the caller's. Otherwise destroyLinePath frees them,
// so they must come from memory that IMG_Command_FreeBuffer can free.
IMG_Command* IMG_Command_AddLinePath_Create(IMG_JobContext* context, uint16_t count, IMG_Point* points)
{
    // The counted size grows with the points: 3 of them give 64 + 24 = 88 bytes.
    auto* k = IMG_Command_NewKind<IMG_Command_AddLinePath>(context, "IMG_Command_AddLinePath", 64 + 8 * count,
                                                           IMG_CODE_ADD_LINE_PATH, IMG_CMD_PATH, compareLinePath,
                                                           replayLinePath, destroyLinePath);
    if (k == nullptr)
        return nullptr;
    k->count = count;
    k->points = points;
    return &k->header;
}

IMG_Command* IMG_Command_ClipPath_Create(IMG_JobContext* context, int32_t mode)
{
    // The mode is left out of the comparison: the header compare stays.
    auto* k = IMG_Command_NewKind<IMG_Command_ClipPath>(context, "IMG_Command_ClipPath", 56, IMG_CODE_CLIP_PATH,
                                                        IMG_CMD_CLIP, IMG_Command_CompareHeader, replayClipPath,
                                                        nullptr);
    if (k == nullptr)
        return nullptr;
    // The mode is stored as given, without a range check; the step treats 2 as replacing the clip.
    k->mode = mode;
    return &k->header;
}

IMG_Command* IMG_Command_SetRectangleClip_Create(IMG_JobContext* context, int32_t mode, IMG_Point first,
                                                 IMG_Point second)
{
    // The fixed 72 bytes cover both corners, which lie in the command itself.
    auto* k = IMG_Command_NewKind<IMG_Command_SetRectangleClip>(context, "IMG_Command_SetRectangleClip", 72,
                                                                IMG_CODE_SET_RECTANGLE_CLIP, IMG_CMD_CLIP,
                                                                compareRectangleClip, replayRectangleClip, nullptr);
    if (k == nullptr)
        return nullptr;
    k->mode = mode;
    k->first = first;
    k->second = second;
    return &k->header;
}
