/*
 * Holds back drawing and state commands while a raster operation sequence is being recorded, so
 * that a reducer can replace them with other commands or replay them to the next filter. A ROP
 * that can begin a sequence starts the recording; state and path commands are also mirrored in an
 * attribute at all times, which gives each new reducer its start state. The reducer exists exactly
 * while the state is recording. After a successful reduction the filter is only rearmed, and the
 * next recordable command starts a new reducer with the last ROP. Commands that cannot be recorded
 * first force out what is held, which keeps the order of the page.
 */
#include "IMG_CommandFilterRopReduction.h"

#include <cstring>

#include "IMG_ImageRecords.h"
#include "IMG_Job.h"
#include "IMG_Report.h"
#include "MEM_Manager.h"
#include "RopReduction/IMG_Command.h"
#include "RopReduction/IMG_CommandAttribute.h"
#include "RopReduction/IMG_CommandGraphics.h"
#include "RopReduction/IMG_CommandImage.h"
#include "RopReduction/IMG_CommandPath.h"
#include "RopReduction/IMG_DrawingAttribute.h"
#include "RopReduction/IMG_PathCommandStorage.h"
#include "RopReduction/IMG_RopReducer.h"

namespace {

constexpr char kUnit[] = "..\\..\\..\\..\\Library\\Decomposer\\Imager\\src\\IMG_CommandFilterRopReduction";

using Rop = IMG_CommandFilterRopReduction;

// Gives null for a missing filter or one without a context, which the slots turn into -1. The cast
// relies on head lying at the start of the larger structure.
Rop* ropOf(IMG_Filter f)
{
    return f != nullptr && f->context != nullptr ? reinterpret_cast<Rop*>(f) : nullptr;
}

// These two codes, one for each kind, are ordinary drawing: they pass downstream without the
// report that other unsupported codes get.
bool isPlainCopy(int32_t kind, int32_t value)
{
    return (kind == 0 && value == 13) || (kind == 1 && value == 204);
}

// Null means that no reduction starts, either because the code cannot begin a sequence or because
// an object could not be made. Callers do not tell these cases apart: they go idle and let
// commands pass downstream.
IMG_RopReducer* startReduction(Rop* r, int32_t kind, int32_t value)
{
    if (!IMG_RopReducer_IsSequenceStart(kind, value)) {
        if (!isPlainCopy(kind, value))
            IMG_ReportError(r->head.context, "%4d:%s %3d Unsupported\n", r->head.pageNumber, kind == 0 ? "R2" : "R3",
                            value);
        return nullptr;
    }
    // The reducer gets its own copy of the state, since later commands go on changing the filter's
    // attribute while the reducer still needs the values from the start of the sequence.
    IMG_DrawingAttribute* copy = IMG_DrawingAttribute_Clone(r->attribute);
    if (copy == nullptr)
        return nullptr;
    return IMG_RopReducer_Create(r->head.context, copy, r->head.pageNumber, kind, value);
}

// The new reducer is made only when another command arrives, not at the moment the old one
// finishes. Thus a flush or a page end in between can drop the rearming without having a reducer
// to destroy.
void rearm(Rop* r)
{
    if (r->state != IMG_ROPFILTER_REARM)
        return;
    r->reducer = startReduction(r, r->lastKind, r->lastValue);
    r->state = r->reducer != nullptr ? IMG_ROPFILTER_RECORDING : IMG_ROPFILTER_IDLE;
}

int32_t endReduction(Rop* r, int32_t nextState)
{
    const int32_t result = IMG_RopReducer_Destroy(r->reducer);
    // Cleared whatever Destroy returned, so that neither a later command nor the filter's own
    // destroy reaches the old reducer again.
    r->reducer = nullptr;
    r->state = nextState;
    return result;
}

// A reducer that has given up or sent its replacement is spent even when sending failed: kept,
// every later command would find it unable to record and send what it holds again, failing
// the same way each time.
int32_t endSpent(Rop* r, int32_t outcome, int32_t result)
{
    // While the outcome is to continue, the reducer stays in use even if this one command failed.
    if (outcome == IMG_ROP_CONTINUE)
        return result;
    // Only a replacement that was sent without error rearms the filter. A reduced outcome with
    // result -1, or a replay with result 0, leads to idle, and then only a new ROP can start
    // recording again.
    const int32_t nextState = outcome == IMG_ROP_REDUCED && result == 0 ? IMG_ROPFILTER_REARM : IMG_ROPFILTER_IDLE;
    return endReduction(r, nextState) == 0 ? result : -1;
}

// The command is given up here: callers neither release nor use it afterwards, whether the call
// succeeds or fails. The reducer gets the next filter as well, because adding a command may make
// it send its output.
int32_t record(Rop* r, IMG_Command* command)
{
    int32_t outcome = IMG_ROP_CONTINUE;
    const int32_t result = IMG_RopReducer_AddCommand(r->reducer, command, r->head.next, &outcome);
    return endSpent(r, outcome, result);
}

// A drawing the reducer records; pass sends the call on as it came.
template <typename Make, typename Pass>
int32_t recordedDrawing(IMG_Filter f, Make make, Pass pass)
{
    Rop* r = ropOf(f);
    if (r == nullptr)
        return -1;
    // Must come before the state test, since a rearmed filter turns to recording here and this
    // drawing then becomes the first one of the new sequence.
    rearm(r);
    if (r->state == IMG_ROPFILTER_RECORDING) {
        // Outside a recording no command object is built and the caller's arguments go straight to
        // the next filter.
        if (IMG_Command* command = make(f->context))
            return record(r, command);
        // The drawing could not be stored, so recording is given up: the flush replays what is
        // held and leaves the filter idle. Only then may the drawing itself pass, or it would
        // overtake earlier ones.
        if (IMG_CommandFilter_FlushChain(f) != 0)
            return -1;
    }
    return pass(f->next);
}

// A state command: always mirrored, recorded while recording, else sent on in recorded form.
template <typename Make, typename Pass>
int32_t mirrored(IMG_Filter f, Make make, Pass pass)
{
    Rop* r = ropOf(f);
    if (r == nullptr)
        return -1;
    // Rearming comes before the attribute is changed. The copy for the reducer then shows the
    // state before this command, and the command itself is recorded on top of it.
    rearm(r);
    IMG_Command* command = make(f->context);
    // Without a command object there is nothing to record, so the held commands are sent first and
    // the call follows with its original arguments.
    if (command == nullptr) {
        if (IMG_CommandFilter_FlushChain(f) != 0)
            return -1;
        return pass(f->next);
    }
    // Applied before the command is handed on, because record gives it up. If this fails the
    // command is still held here and must be released, and nothing goes downstream.
    if (IMG_DrawingAttribute_Apply(r->attribute, command) != 0) {
        (void)IMG_Command_Release(command);
        return -1;
    }
    if (r->state == IMG_ROPFILTER_RECORDING)
        return record(r, command);
    // Outside a recording the command object itself does the call on the next filter and is then
    // released. A failed release makes the whole call fail even if the replay went well.
    int32_t result = command->replay(command, f->next, 0);
    if (IMG_Command_Release(command) != 0)
        result = -1;
    return result;
}

// A command the reducer cannot hold: what is held goes first.
template <typename Pass>
int32_t unsupported(IMG_Filter f, const char* name, Pass pass)
{
    Rop* r = ropOf(f);
    if (r == nullptr)
        return -1;
    // Reported only while recording, as only then does the command break a reduction off; at other
    // times it is ordinary traffic.
    if (r->state == IMG_ROPFILTER_RECORDING)
        IMG_ReportError(f->context, "%4d:%s unsupported\n", f->pageNumber, name);
    // Flushes this filter alone, not the chain. It also ends a rearmed state, so after a command
    // of this group no reduction starts until the next SetRopMode.
    if (f->Flush(f) != 0)
        return -1;
    return pass(f->next);
}

// ---- Own slots

int32_t destroy(IMG_Filter f)
{
    Rop* r = ropOf(f);
    if (r == nullptr)
        return -1;
    // The next filter is not handed over here, in contrast to Flush and ShowPage. Commands that
    // are still to reach the page must be sent through one of those two before the filter is
    // destroyed.
    if (r->reducer != nullptr) {
        if (IMG_RopReducer_Destroy(r->reducer) != 0) {
            r->reducer = nullptr;
            return -1;
        }
        r->reducer = nullptr;
    }
    if (r->attribute != nullptr) {
        if (IMG_DrawingAttribute_Destroy(r->attribute) != 0)
            return -1;
        r->attribute = nullptr;
    }
    (void)IMG_CommandFilter_DestroyNext(f);
    // Last of all, since the memory manager is reached through the filter's own context.
    MEM_Free(f->context->memoryManager, f);
    return 0;
}

// Ends in the idle state on every path past the null check. A rearmed filter has no reducer and
// merely forgets the rearming; a recording one replays its commands and loses its reducer, even
// when the replay fails.
int32_t flush(IMG_Filter f)
{
    Rop* r = ropOf(f);
    if (r == nullptr)
        return -1;
    if (r->state != IMG_ROPFILTER_RECORDING) {
        r->state = IMG_ROPFILTER_IDLE;
        return 0;
    }
    const int32_t result = IMG_RopReducer_Cancel(r->reducer, f->next);
    return endSpent(r, IMG_ROP_REPLAYED, result);
}

int32_t showPage(IMG_Filter f, const HB_OutputLocation* location, const HB_RenderParameter* parameter)
{
    Rop* r = ropOf(f);
    if (r == nullptr)
        return -1;
    // The end of the page completes the sequence with End, where a flush breaks it off with
    // Cancel. Held commands must be out before the next filter shows the page, and if sending them
    // fails the page is not shown.
    if (r->state == IMG_ROPFILTER_RECORDING) {
        const int32_t result = IMG_RopReducer_End(r->reducer, f->next);
        if (endSpent(r, IMG_ROP_REPLAYED, result) != 0)
            return -1;
    }
    r->state = IMG_ROPFILTER_IDLE;
    return f->next->ShowPage(f->next, location, parameter);
}

// True only for a path with at least one stored command; a path object that exists but is empty
// does not count.
bool hasCurrentPath(const Rop* r)
{
    return r->attribute->currentPath != nullptr && IMG_PathCommandStorage_Count(r->attribute->currentPath) > 0;
}

int32_t setRopMode(IMG_Filter f, int32_t kind, int32_t value)
{
    Rop* r = ropOf(f);
    if (r == nullptr)
        return -1;
    // Remembered before anything can fail or return, because a later rearm starts its reducer with
    // exactly these two values.
    r->lastKind = kind;
    r->lastValue = value;
    if (r->state == IMG_ROPFILTER_RECORDING) {
        int32_t outcome = IMG_ROP_CONTINUE;
        const int32_t result = IMG_RopReducer_SetRopMode(r->reducer, kind, value, f->next, &outcome);
        // On a plain continue the ROP has become part of the recorded sequence and is not sent
        // downstream. On an error the reducer is kept or dropped by the rules of endSpent, and the
        // new ROP starts nothing.
        if (result != 0 || outcome == IMG_ROP_CONTINUE)
            return endSpent(r, outcome, result);
        // The old sequence is over without an error, so its reducer goes and the same ROP is then
        // examined as a possible start of the next sequence.
        if (endReduction(r, IMG_ROPFILTER_IDLE) != 0)
            return -1;
    }
    // Read before the state is overwritten below. It is false after a recording that has just
    // ended, since that one was set to idle.
    const bool rearming = r->state == IMG_ROPFILTER_REARM;
    r->reducer = startReduction(r, kind, value);
    if (r->reducer == nullptr) {
        r->state = IMG_ROPFILTER_IDLE;
        // Only a ROP that starts no reduction is sent on from here. One that does start a
        // reduction is held back, and the next filter keeps the ROP it had.
        return f->next->SetRopMode(f->next, kind, value);
    }
    // State and path commands received while idle have already been replayed downstream, so the
    // next filter holds the same unfinished path. InitPath is sent there while the filter's own
    // attribute keeps its path for the reducer.
    if (!rearming && hasCurrentPath(r)) {
        // The path being built downstream would be drawn under the replaced ROP.
        IMG_ReportError(f->context, "StartRopReduction currentPath != NULL\n");
        if (f->next->InitPath(f->next) != 0) {
            // The reducer already exists, so the state must say recording even on this failure;
            // otherwise a later start would overwrite the pointer.
            r->state = IMG_ROPFILTER_RECORDING;
            return -1;
        }
    }
    r->state = IMG_ROPFILTER_RECORDING;
    return 0;
}

// ---- Passed on at once

int32_t endPage(IMG_Filter f)
{
    // Nothing held is sent at this point; ShowPage or Flush has to come first for that.
    return ropOf(f) != nullptr ? f->next->EndPage(f->next) : -1;
}

int32_t setColorParameter(IMG_Filter f, CstColorConverter* parameter)
{
    return ropOf(f) != nullptr ? f->next->SetColorParameter(f->next, parameter) : -1;
}

int32_t setLogFont(IMG_Filter f, IMG_LogFont* font)
{
    return ropOf(f) != nullptr ? f->next->SetLogFont(f->next, font) : -1;
}

// ---- Path points copied for the recorded command

int32_t addLinePath(IMG_Filter f, IMG_Point* points, uint16_t count)
{
    Rop* r = ropOf(f);
    if (r == nullptr)
        return -1;
    // Computed in 32 bits because the product outgrows the 16-bit count: 65535 points of 8 bytes
    // each are 524280 bytes.
    const uint32_t bytes = uint32_t{count} * sizeof(IMG_Point);
    auto* copy = bytes != 0 ? static_cast<IMG_Point*>(MEM_Alloc(f->context->memoryManager, bytes)) : nullptr;
    // A count of zero comes this way as well as a failed allocation. The held commands are sent,
    // and the call goes on with the caller's own points.
    if (copy == nullptr) {
        if (r->state == IMG_ROPFILTER_RECORDING)
            IMG_ReportError(f->context, "%4d:%s no memory\n", f->pageNumber, "AddLinePath");
        if (IMG_CommandFilter_FlushChain(f) != 0)
            return -1;
        return f->next->AddLinePath(f->next, points, count);
    }
    std::memcpy(copy, points, bytes);
    // The filter was checked above, so mirrored is sure to reach the creating function, and the
    // copy ends up either in the command or freed. The pass-on function uses the caller's array
    // and therefore still works after the copy is gone.
    return mirrored(
        f,
        [&](IMG_JobContext* c) {
            IMG_Command* command = IMG_Command_AddLinePath_Create(c, count, copy);
            if (command == nullptr)
                MEM_Free(c->memoryManager, copy);  // nobody else holds it
            return command;
        },
        [&](IMG_Filter n) { return n->AddLinePath(n, points, count); });
}

// Fills all 58 slots, so a caller needs no null test on any of them. The inner functions may
// capture the arguments by reference because they run before the slot returns. Each slot gives the
// same arguments twice, once for building a command and once for the direct call, and the two must
// be kept in step.
void fillSlots(IMG_CommandFilter& h)
{
    h.Destroy = destroy;
    h.Flush = flush;
    h.ShowPage = showPage;
    h.EndPage = endPage;
    h.SetColorParameter = setColorParameter;
    h.SetLogFont = setLogFont;
    h.SetRopMode = setRopMode;

    // Recorded drawing.
    h.DrawLine = [](IMG_Filter f, uint16_t n, IMG_Point* p) {
        return recordedDrawing(
            f, [&](IMG_JobContext* c) { return IMG_Command_DrawLine_Create(c, n, p); },
            [&](IMG_Filter x) { return x->DrawLine(x, n, p); });
    };
    h.DrawScanline = [](IMG_Filter f, uint16_t n, IMG_Point* p, uint16_t* lengths) {
        return recordedDrawing(
            f, [&](IMG_JobContext* c) { return IMG_Command_DrawScanline_Create(c, n, p, lengths); },
            [&](IMG_Filter x) { return x->DrawScanline(x, n, p, lengths); });
    };
    h.DrawRectangle = [](IMG_Filter f, IMG_Point a, IMG_Point b, uint8_t inclusive) {
        return recordedDrawing(
            f, [&](IMG_JobContext* c) { return IMG_Command_DrawRectangle_Create(c, a, b, inclusive); },
            [&](IMG_Filter x) { return x->DrawRectangle(x, a, b, inclusive); });
    };
    h.DrawRectangleSet = [](IMG_Filter f, uint16_t nrect, uint16_t blocks, float startY, uint16_t* lines,
                            uint16_t* columns, float* height, float* x, float* width, int32_t owned) {
        return recordedDrawing(
            f,
            [&](IMG_JobContext* c) {
                // The command gets the ownership flag reduced to 1 or 0, while the direct call
                // passes the value on as it came.
                return IMG_Command_DrawRectangleSet_Create(c, nrect, blocks, startY, lines, columns, height, x, width,
                                                           owned == 1 ? 1 : 0);
            },
            [&](IMG_Filter n) {
                return n->DrawRectangleSet(n, nrect, blocks, startY, lines, columns, height, x, width, owned);
            });
    };
    h.DrawEllipse = [](IMG_Filter f, IMG_Point centre, float rx, float ry, float a0, float a1, int32_t kind) {
        // One creator serves drawing and path building: the last argument is 1 here and 0 in
        // AddEllipsePath. The circle, Bezier and round rectangle commands follow the same pattern.
        return recordedDrawing(
            f, [&](IMG_JobContext* c) { return IMG_Command_Ellipse_Create(c, centre, rx, ry, a0, a1, kind, 1); },
            [&](IMG_Filter x) { return x->DrawEllipse(x, centre, rx, ry, a0, a1, kind); });
    };
    h.DrawCircle = [](IMG_Filter f, IMG_Point centre, float radius, float a0, float a1, int32_t kind) {
        return recordedDrawing(
            f, [&](IMG_JobContext* c) { return IMG_Command_Circle_Create(c, centre, radius, a0, a1, kind, 1); },
            [&](IMG_Filter x) { return x->DrawCircle(x, centre, radius, a0, a1, kind); });
    };
    h.DrawBezier = [](IMG_Filter f, IMG_Point start, IMG_Point* p, uint16_t segments) {
        // A drawn curve brings its own start point; AddBezierPath passes null there, since it has
        // none to give.
        return recordedDrawing(
            f, [&](IMG_JobContext* c) { return IMG_Command_Bezier_Create(c, &start, p, segments, 1); },
            [&](IMG_Filter x) { return x->DrawBezier(x, start, p, segments); });
    };
    h.DrawRoundRectangle = [](IMG_Filter f, IMG_Point a, IMG_Point b, float rx, float ry) {
        return recordedDrawing(
            f, [&](IMG_JobContext* c) { return IMG_Command_RoundRectangle_Create(c, a, b, rx, ry, 1); },
            [&](IMG_Filter x) { return x->DrawRoundRectangle(x, a, b, rx, ry); });
    };
    h.DrawImage = [](IMG_Filter f, IMG_ImageRecord* record, const uint8_t* mask, const uint8_t* palette,
                     const uint8_t* image, const char* file) {
        // Image data comes either from memory or from a file. A call that names both is refused
        // before anything is flushed or recorded.
        if (ropOf(f) == nullptr || (image != nullptr && file != nullptr))
            return -1;
        auto pass = [&](IMG_Filter x) { return x->DrawImage(x, record, mask, palette, image, file); };
        // Only images without a mask and not read from a file can be recorded, which is why the
        // creator below is given a null mask.
        if (mask != nullptr || file != nullptr)
            return unsupported(f, "DrawImage", pass);
        return recordedDrawing(
            f, [&](IMG_JobContext* c) { return IMG_Command_DrawImage_Create(c, record, nullptr, palette, image, 0); },
            pass);
    };

    // Mirrored state, path and clip.
    h.InitPath = [](IMG_Filter f) {
        return mirrored(f, IMG_Command_InitPath_Create, [](IMG_Filter x) { return x->InitPath(x); });
    };
    h.MovePoint = [](IMG_Filter f, IMG_Point p) {
        return mirrored(
            f, [&](IMG_JobContext* c) { return IMG_Command_MovePoint_Create(c, p); },
            [&](IMG_Filter x) { return x->MovePoint(x, p); });
    };
    h.AddRectanglePath = [](IMG_Filter f, IMG_Point p) {
        return mirrored(
            f, [&](IMG_JobContext* c) { return IMG_Command_AddRectanglePath_Create(c, p); },
            [&](IMG_Filter x) { return x->AddRectanglePath(x, p); });
    };
    h.AddLinePath = addLinePath;
    h.AddEllipsePath = [](IMG_Filter f, IMG_Point centre, float rx, float ry, float a0, float a1, int32_t kind) {
        return mirrored(
            f, [&](IMG_JobContext* c) { return IMG_Command_Ellipse_Create(c, centre, rx, ry, a0, a1, kind, 0); },
            [&](IMG_Filter x) { return x->AddEllipsePath(x, centre, rx, ry, a0, a1, kind); });
    };
    h.AddCirclePath = [](IMG_Filter f, IMG_Point centre, float radius, float a0, float a1, int32_t kind) {
        return mirrored(
            f, [&](IMG_JobContext* c) { return IMG_Command_Circle_Create(c, centre, radius, a0, a1, kind, 0); },
            [&](IMG_Filter x) { return x->AddCirclePath(x, centre, radius, a0, a1, kind); });
    };
    h.AddBezierPath = [](IMG_Filter f, IMG_Point* p, uint16_t segments) {
        return mirrored(
            f, [&](IMG_JobContext* c) { return IMG_Command_Bezier_Create(c, nullptr, p, segments, 0); },
            [&](IMG_Filter x) { return x->AddBezierPath(x, p, segments); });
    };
    h.AddRoundRectanglePath = [](IMG_Filter f, IMG_Point a, IMG_Point b, float rx, float ry) {
        return mirrored(
            f, [&](IMG_JobContext* c) { return IMG_Command_RoundRectangle_Create(c, a, b, rx, ry, 0); },
            [&](IMG_Filter x) { return x->AddRoundRectanglePath(x, a, b, rx, ry); });
    };
    h.ClosePath = [](IMG_Filter f) {
        return mirrored(f, IMG_Command_ClosePath_Create, [](IMG_Filter x) { return x->ClosePath(x); });
    };
    h.DrawPath = [](IMG_Filter f) {
        return mirrored(f, IMG_Command_DrawPath_Create, [](IMG_Filter x) { return x->DrawPath(x); });
    };
    h.InitClip = [](IMG_Filter f) {
        return mirrored(f, IMG_Command_InitClip_Create, [](IMG_Filter x) { return x->InitClip(x); });
    };
    h.SetRectangleClip = [](IMG_Filter f, int32_t mode, IMG_Point a, IMG_Point b) {
        return mirrored(
            f, [&](IMG_JobContext* c) { return IMG_Command_SetRectangleClip_Create(c, mode, a, b); },
            [&](IMG_Filter x) { return x->SetRectangleClip(x, mode, a, b); });
    };
    h.ClipPath = [](IMG_Filter f, int32_t mode) {
        return mirrored(
            f, [&](IMG_JobContext* c) { return IMG_Command_ClipPath_Create(c, mode); },
            [&](IMG_Filter x) { return x->ClipPath(x, mode); });
    };
    h.SetSolidColor = [](IMG_Filter f, int32_t method, int32_t space, const uint8_t* colour) {
        return mirrored(
            f, [&](IMG_JobContext* c) { return IMG_Command_SetSolidColor_Create(c, method, space, colour); },
            [&](IMG_Filter x) { return x->SetSolidColor(x, method, space, colour); });
    };
    h.SetHatchPattern = [](IMG_Filter f, int32_t method, IMG_HatchPattern* pattern) {
        return mirrored(
            f, [&](IMG_JobContext* c) { return IMG_Command_SetHatchPattern_Create(c, method, pattern); },
            [&](IMG_Filter x) { return x->SetHatchPattern(x, method, pattern); });
    };
    h.SetMaskPattern = [](IMG_Filter f, int32_t method, IMG_MaskPattern* pattern, const uint8_t* bits) {
        return mirrored(
            f,
            [&](IMG_JobContext* c) {
                // pattern is read here, before the creator sees it, so it must not be null.
                return IMG_Command_SetMaskPattern_Create(c, method, pattern, bits, pattern->owned == 1 ? 1 : 0);
            },
            [&](IMG_Filter x) { return x->SetMaskPattern(x, method, pattern, bits); });
    };
    h.SetRasterPattern = [](IMG_Filter f, int32_t method, IMG_RasterPattern* pattern, const uint8_t* bytes) {
        return mirrored(
            f, [&](IMG_JobContext* c) { return IMG_Command_SetRasterPattern_Create(c, method, pattern, bytes); },
            [&](IMG_Filter x) { return x->SetRasterPattern(x, method, pattern, bytes); });
    };
    h.SetDrawMode = [](IMG_Filter f, int32_t mode) {
        return mirrored(
            f, [&](IMG_JobContext* c) { return IMG_Command_SetDrawMode_Create(c, mode); },
            [&](IMG_Filter x) { return x->SetDrawMode(x, mode); });
    };
    h.SetFillRule = [](IMG_Filter f, int32_t rule) {
        return mirrored(
            f, [&](IMG_JobContext* c) { return IMG_Command_SetFillRule_Create(c, rule); },
            [&](IMG_Filter x) { return x->SetFillRule(x, rule); });
    };
    h.SetStrokeWidth = [](IMG_Filter f, float width) {
        return mirrored(
            f, [&](IMG_JobContext* c) { return IMG_Command_SetStrokeWidth_Create(c, width); },
            [&](IMG_Filter x) { return x->SetStrokeWidth(x, width); });
    };
    h.SetCapStyle = [](IMG_Filter f, int32_t cap) {
        return mirrored(
            f, [&](IMG_JobContext* c) { return IMG_Command_SetCapStyle_Create(c, cap); },
            [&](IMG_Filter x) { return x->SetCapStyle(x, cap); });
    };
    h.SetJoinStyle = [](IMG_Filter f, int32_t join) {
        return mirrored(
            f, [&](IMG_JobContext* c) { return IMG_Command_SetJoinStyle_Create(c, join); },
            [&](IMG_Filter x) { return x->SetJoinStyle(x, join); });
    };
    h.SetMiterLimit = [](IMG_Filter f, float limit) {
        return mirrored(
            f, [&](IMG_JobContext* c) { return IMG_Command_SetMiterLimit_Create(c, limit); },
            [&](IMG_Filter x) { return x->SetMiterLimit(x, limit); });
    };
    h.SetLineStyle = [](IMG_Filter f, int32_t style, float offset, uint16_t n, float* dashes) {
        return mirrored(
            f, [&](IMG_JobContext* c) { return IMG_Command_SetLineStyle_Create(c, style, offset, n, dashes); },
            [&](IMG_Filter x) { return x->SetLineStyle(x, style, offset, n, dashes); });
    };
    h.SetMatrix = [](IMG_Filter f, const IMG_Matrix* matrix) {
        return mirrored(
            f, [&](IMG_JobContext* c) { return IMG_Command_SetMatrix_Create(c, matrix); },
            [&](IMG_Filter x) { return x->SetMatrix(x, matrix); });
    };

    // Unsupported: the held commands go first.
    h.DrawImageMask = [](IMG_Filter f, IMG_ImageMaskRecord* record, const uint8_t* data) {
        return unsupported(f, "DrawImageMask", [&](IMG_Filter x) { return x->DrawImageMask(x, record, data); });
    };
    h.DrawFont = [](IMG_Filter f, IMG_Point position, const void* text) {
        return unsupported(f, "DrawFont", [&](IMG_Filter x) { return x->DrawFont(x, position, text); });
    };
    h.DrawCodeFont = [](IMG_Filter f, double* position, IMG_CodeText* text, uint16_t flags, const double* rect) {
        return unsupported(f, "DrawCodeFont",
                           [&](IMG_Filter x) { return x->DrawCodeFont(x, position, text, flags, rect); });
    };
    h.DrawDataFont = [](IMG_Filter f, const double* position, IMG_DataGlyph* glyph) {
        return unsupported(f, "DrawDataFont", [&](IMG_Filter x) { return x->DrawDataFont(x, position, glyph); });
    };
    h.StartFontRegister = [](IMG_Filter f, void* a0, void* a1, void* a2) {
        return unsupported(f, "StartFontRegister", [&](IMG_Filter x) { return x->StartFontRegister(x, a0, a1, a2); });
    };
    h.EndFontRegister = [](IMG_Filter f, void* a0, void* a1, void* a2) {
        return unsupported(f, "EndFontRegister", [&](IMG_Filter x) { return x->EndFontRegister(x, a0, a1, a2); });
    };
    h.GetFontRegister = [](IMG_Filter f, void** data, int32_t* count, int32_t value) {
        return unsupported(f, "GetFontRegister", [&](IMG_Filter x) { return x->GetFontRegister(x, data, count, value); });
    };
    h.SetClipRegion = [](IMG_Filter f, int32_t mode, uint16_t count, const float* rectangles) {
        return unsupported(f, "SetClipRegion",
                           [&](IMG_Filter x) { return x->SetClipRegion(x, mode, count, rectangles); });
    };
    h.OffsetClip = [](IMG_Filter f, float dx, float dy) {
        return unsupported(f, "OffsetClip", [&](IMG_Filter x) { return x->OffsetClip(x, dx, dy); });
    };
    h.SaveClip = [](IMG_Filter f) {
        return unsupported(f, "SaveClip", [](IMG_Filter x) { return x->SaveClip(x); });
    };
    h.RestoreClip = [](IMG_Filter f) {
        return unsupported(f, "RestoreClip", [](IMG_Filter x) { return x->RestoreClip(x); });
    };
    h.StartClip = [](IMG_Filter f) {
        return unsupported(f, "StartClip", [](IMG_Filter x) { return x->StartClip(x); });
    };
    h.EndClip = [](IMG_Filter f) {
        return unsupported(f, "EndClip", [](IMG_Filter x) { return x->EndClip(x); });
    };
    h.SetGraphicMode = [](IMG_Filter f, uint8_t fill, uint8_t line) {
        return unsupported(f, "SetGraphicMode", [&](IMG_Filter x) { return x->SetGraphicMode(x, fill, line); });
    };
    h.AdjustStroke = [](IMG_Filter f, uint8_t flag) {
        return unsupported(f, "AdjustStroke", [&](IMG_Filter x) { return x->AdjustStroke(x, flag); });
    };
    h.StartFixedTag = [](IMG_Filter f, int32_t tag) {
        return unsupported(f, "StartFixedTag", [&](IMG_Filter x) { return x->StartFixedTag(x, tag); });
    };
    h.EndFixedTag = [](IMG_Filter f) {
        return unsupported(f, "EndFixedTag", [](IMG_Filter x) { return x->EndFixedTag(x); });
    };
}

// The page's own start values.
IMG_DrawingAttribute* defaultAttribute(IMG_JobContext* c)
{
    // The colour and the matrix are locals, so the creators must take over their values before
    // this function returns.
    const uint8_t black[3] = {0, 0, 0};
    const IMG_Matrix identity{1, 0, 0, 1, 0, 0};
    // The order of the entries must match the fields of the init structure. The two solid colours
    // differ in their first number, 0 for the fill brush and 1 for the stroke brush.
    IMG_DrawingAttributeInit init{
        IMG_Command_SetFillRule_Create(c, 0),
        IMG_Command_SetDrawMode_Create(c, 1),
        IMG_Command_SetSolidColor_Create(c, 0, 0, black),
        IMG_Command_SetSolidColor_Create(c, 1, 0, black),
        IMG_Command_SetCapStyle_Create(c, 0),
        IMG_Command_SetJoinStyle_Create(c, 0),
        IMG_Command_SetMiterLimit_Create(c, 0.0f),
        IMG_Command_SetStrokeWidth_Create(c, 0.0f),
        IMG_Command_SetLineStyle_Create(c, 0, 0.0f, 0, nullptr),
        IMG_Command_SetMatrix_Create(c, &identity),
    };
    // A second list of the same ten pointers, so that one loop can check them and another release
    // them; a command added to init has to be added here too.
    IMG_Command* const all[] = {init.fillRule,  init.drawMode,   init.fillBrush,   init.strokeBrush, init.capStyle,
                                init.joinStyle, init.miterLimit, init.strokeWidth, init.lineStyle,   init.matrix};
    bool complete = true;
    for (IMG_Command* command : all)
        complete = complete && command != nullptr;
    // All or nothing: one missing command means that no attribute is made. After success the
    // commands are left to the attribute and are not released here.
    IMG_DrawingAttribute* attribute = complete ? IMG_DrawingAttribute_Create(c, &init) : nullptr;
    if (attribute == nullptr) {
        // Reached when a command is missing and also when the attribute itself could not be made,
        // so a failing Create must leave the commands unreleased.
        for (IMG_Command* command : all) {
            if (command != nullptr)
                (void)IMG_Command_Release(command);
        }
    }
    return attribute;
}

}  // namespace

IMG_CommandFilter* IMG_CommandFilterRopReduction_New(IMG_JobContext* context, int32_t pageIndex,
                                                     IMG_CommandFilter* next)
{
    // Unlike a plain filter head, this one requires a next filter, because the slots call it
    // without a test.
    if (context == nullptr || context->memoryManager == nullptr || next == nullptr)
        return nullptr;
    auto* r = static_cast<Rop*>(MEM_Alloc(context->memoryManager, sizeof(Rop)));
    if (r == nullptr) {
        IMG_ReportError(context, IMG_NO_OBJECT_FORMAT, "IMG_CommandFilterRopReduction", kUnit, __LINE__);
        return nullptr;
    }
    // Clears the whole object, including the reducer pointer behind the head; the clearing in
    // IMG_CommandFilter_Init covers the head only.
    std::memset(static_cast<void*>(r), 0, sizeof *r);
    if (IMG_CommandFilter_Init(&r->head, context, pageIndex, next) != 0) {
        MEM_Free(context->memoryManager, r);
        return nullptr;
    }
    fillSlots(r->head);
    r->lastKind = 0;
    // Kind 0 with code 13 is one of the plain copies, so the filter begins as if ordinary drawing
    // had been selected.
    r->lastValue = 13;
    r->state = IMG_ROPFILTER_IDLE;
    r->attribute = defaultAttribute(context);
    // Only this object is freed. The next filter stays with the caller when construction fails;
    // after success the Destroy slot takes it down together with this one.
    if (r->attribute == nullptr) {
        MEM_Free(context->memoryManager, r);
        return nullptr;
    }
    return &r->head;
}
