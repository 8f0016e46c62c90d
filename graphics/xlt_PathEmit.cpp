/*
 * Replays a path into the graphics-state filter: a fresh path first, then for each record an
 * optional move, its run of lines or curves, and an optional close. Emitter carries the filter and
 * the mark that a run went out through the helpers. The first call that fails stops the walk and
 * makes the result 0, leaving what was already sent in the filter.
 */
#include "xlt_PathEmit.h"

#include "LastError.h"
#include "gsf_Filter.h"

namespace {

struct Emitter {
    GraphicsStateFilter* filter;
    int emitted;
};

bool send(Emitter& e, bool curves, const POINTFIX* points, ULONG n)
{
    // Both types are two 32-bit values, so the coordinates pass unchanged, still in the engine's
    // fixed-point form.
    const auto* p = reinterpret_cast<const POINTL*>(points);
    // Set before the call, so a run that fails counts as emitted too.
    e.emitted = 1;
    return (curves ? gsf_AddBezierPath(e.filter, n / 3, p) : gsf_AddLinePath(e.filter, n, p)) == 0;
}

// One run after its move: lines in pieces of 65535 points; curves in pieces of 21845 while 65536
// or more remain, then the rest in one.
bool sendRun(Emitter& e, FLONG flags, const POINTFIX* points, ULONG n)
{
    const bool curves = (flags & PD_BEZIERS) != 0;
    if (curves && n % 3 != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const ULONG piece = curves ? 3 * kBezierPiece : kLinePiece;
    // For 200001 curve points (66667 curves), one piece of 65535 points goes first; the 134466
    // left are below 196608 and go in one call.
    const ULONG whole = curves ? 3 * 65536 : 65536;
    while (n >= whole) {
        if (!send(e, curves, points, piece))
            return false;
        points += piece;
        n -= piece;
    }
    // The loop leaves at least one point, so n is 0 here only for a record that held nothing but
    // its start point.
    return n == 0 || send(e, curves, points, n);
}

bool sendRecord(Emitter& e, FLONG flags, const POINTFIX* points, ULONG n)
{
    if (n == 0 || points == nullptr)
        return true;
    if ((flags & PD_BEGINSUBPATH) != 0) {
        if (gsf_MovePoint(e.filter, points[0].x, points[0].y) != 0)
            return false;
        ++points;
        --n;
    }
    if (!sendRun(e, flags, points, n))
        return false;
    // Both flags are needed: a record that ends a subpath without closing it stays open.
    const FLONG closed = PD_ENDSUBPATH | PD_CLOSEFIGURE;
    return (flags & closed) != closed || gsf_ClosePath(e.filter) == 0;
}

}

int xlt_EmitPath(GraphicsStateFilter* filter, PATHOBJ* path, const FlatPathRecord* records, DWORD count,
                 int* emitted)
{
    Emitter e{filter, 0};
    bool ok = gsf_InitPath(filter) == 0;
    if (ok && records != nullptr) {
        for (DWORD i = 0; ok && i < count; ++i)
            ok = sendRecord(e, records[i].flags, records[i].points, records[i].count);
    } else if (ok && path != nullptr) {
        PATHOBJ_vEnumStart(path);
        PATHDATA d{};
        BOOL more = TRUE;
        while (ok && more) {
            more = PATHOBJ_bEnum(path, &d);
            ok = sendRecord(e, d.flags, d.pptfx, d.count);
        }
    }
    if (emitted != nullptr)
        *emitted = e.emitted;
    return ok ? 1 : 0;
}

int xlt_DropPath(GraphicsStateFilter* filter)
{
    (void)gsf_InitPath(filter);
    return 0;
}
