// The 28 exports of zephren: the three driver-level calls and the 25 DDI entry points of the
// table. Each writes its entry line, hands the call to its body unchanged, writes its exit line
// and returns the body's answer.
#include <cstdint>
#include <type_traits>

#include "LastError.h"
#include "log_Trace.h"
#include "pdev_Entry.h"
#include "pdev_Exports.h"
#include "xlt_Services.h"

// Connects GDI to the driver's own code. GDI finds the three driver-level calls by name, which is
// why ZEPHREN_EXPORT turns off C++ name mangling and makes the symbol visible, and reaches the
// rest through g_pdevDdiTable. Five frequent drawing calls go through tracedDrawing, which skips
// the trace work when tracing is off; the others call the log functions directly. DrvStretchBltROP
// is the exception to plain forwarding: it checks two pointers and works out a source point before
// it calls xlt_BltCore.
#define ZEPHREN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Kept out of line so that holding the arguments and the result across the log calls costs stack
// and registers here, and not in tracedDrawing's short path.
template <typename... A>
[[gnu::noinline]] BOOL traceAround(LPCWSTR name, LPCWSTR exitLine, BOOL (*body)(A...), A... args)
{
    log_TraceEnter(name);
    const BOOL result = body(args...);
    log_TraceLeave(exitLine, result);
    return result;
}

// A drawing call, many a page: with the trace off its body runs alone, and saves nothing for the
// trace lines.
template <typename... A>
BOOL tracedDrawing(LPCWSTR name, LPCWSTR exitLine, BOOL (*body)(A...), std::type_identity_t<A>... args)
{
    // Tested on each call. A is deduced from the body's signature alone, since type_identity_t
    // keeps args out of deduction, so arguments convert just as in a direct call.
    if (log_TraceOff())
        return body(args...);
    return traceAround(name, exitLine, body, args...);
}

// Handles and pointers go into the exit line as their low 32 bits.
DWORD low32(const void* pointer)
{
    // The step through uintptr_t is needed because a 64-bit pointer cannot be cast straight to a
    // DWORD. 0x00007F1234567890 is logged as 0x34567890, so two different handles can look alike
    // in the trace.
    return static_cast<DWORD>(reinterpret_cast<uintptr_t>(pointer));
}

}

// Here GDI obtains the DRVFN table, so nothing in the table can be called before this succeeds.
ZEPHREN_EXPORT BOOL DrvEnableDriver(ULONG engineVersion, ULONG size, DRVENABLEDATA* data)
{
    log_TraceEnter(u"DrvEnableDriver");
    const BOOL result = pdev_EnableDriver(engineVersion, size, data);
    log_TraceLeave(u"DrvEnableDriver RetValue = %d", result);
    return result;
}

ZEPHREN_EXPORT BOOL DrvQueryDriverInfo(DWORD mode, void* buffer, DWORD size, DWORD* needed)
{
    log_TraceEnter(u"DrvQueryDriverInfo");
    const BOOL result = pdev_QueryDriverInfo(mode, buffer, size, needed);
    log_TraceLeave(u"DrvQueryDriverInfo RetValue = %d", result);
    return result;
}

// Has no body to call: unloading leaves only the two trace lines.
ZEPHREN_EXPORT void DrvDisableDriver()
{
    log_TraceEnter(u"DrvDisableDriver");
    log_TraceLeave(u"DrvDisableDriver");
}

ZEPHREN_EXPORT DHPDEV DrvEnablePDEV(DEVMODEW* devmode, LPWSTR logicalAddress, ULONG patternCount, HSURF* patterns,
                                    ULONG capsSize, ULONG* caps, ULONG devInfoSize, DEVINFO* devInfo, HDEV device,
                                    LPWSTR deviceName, HANDLE printer)
{
    // A changed zephdrv.cfg takes effect at the next PDEV.
    log_Init();
    // Must come after log_Init, so that this call's own lines already follow the newly read
    // settings.
    log_TraceEnter(u"DrvEnablePDEV");
    const DHPDEV result = pdev_EnablePdev(devmode, logicalAddress, patternCount, patterns, capsSize, caps,
                                          devInfoSize, devInfo, device, deviceName, printer);
    // A null result, which tells GDI that no PDEV was made, shows as 0x00000000.
    log_TraceLeave(u"DrvEnablePDEV RetValue = 0x%08X", low32(result));
    return result;
}

// Both PDEVs are alive during this call: GDI makes the new one first and disables the old one
// afterwards.
ZEPHREN_EXPORT BOOL DrvResetPDEV(DHPDEV oldPdev, DHPDEV newPdev)
{
    log_TraceEnter(u"DrvResetPDEV");
    const BOOL result = pdev_ResetPdev(oldPdev, newPdev);
    log_TraceLeave(u"DrvResetPDEV RetValue = %d", result);
    return result;
}

// Brings the HDEV, GDI's own handle for the finished device. There is no result, so a failure
// cannot be reported to GDI from here.
ZEPHREN_EXPORT void DrvCompletePDEV(DHPDEV pdev, HDEV device)
{
    log_TraceEnter(u"DrvCompletePDEV");
    pdev_CompletePdev(pdev, device);
    log_TraceLeave(u"DrvCompletePDEV");
}

// The last call for a PDEV; GDI disables its surface before this, and the handle must not be used
// afterwards.
ZEPHREN_EXPORT void DrvDisablePDEV(DHPDEV pdev)
{
    log_TraceEnter(u"DrvDisablePDEV");
    pdev_DisablePdev(pdev);
    log_TraceLeave(u"DrvDisablePDEV");
}

// A null surface handle tells GDI that the call failed.
ZEPHREN_EXPORT HSURF DrvEnableSurface(DHPDEV pdev)
{
    log_TraceEnter(u"DrvEnableSurface");
    const HSURF result = pdev_EnableSurface(pdev);
    log_TraceLeave(u"DrvEnableSurface RetValue = 0x%08X", low32(result));
    return result;
}

ZEPHREN_EXPORT void DrvDisableSurface(DHPDEV pdev)
{
    log_TraceEnter(u"DrvDisableSurface");
    pdev_DisableSurface(pdev);
    log_TraceLeave(u"DrvDisableSurface");
}

// Which pointers may be null depends on rop4: a plain pattern fill, for example, comes without a
// source.
ZEPHREN_EXPORT BOOL DrvBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                              RECTL* targetRect, POINTL* sourcePoint, POINTL* maskPoint, BRUSHOBJ* brush,
                              POINTL* brushOrigin, ROP4 rop4)
{
    // The order must match xlt_BitBlt exactly. target, source and mask share one type, as do the
    // three points, so a swapped pair would still compile.
    return tracedDrawing(u"DrvBitBlt", u"DrvBitBlt RetValue = %d", xlt_BitBlt, target, source, mask, clip, xlate,
                         targetRect, sourcePoint, maskPoint, brush, brushOrigin, rop4);
}

ZEPHREN_EXPORT BOOL DrvStretchBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                                  COLORADJUSTMENT* adjustment, POINTL* halftoneOrigin, RECTL* targetRect,
                                  RECTL* sourceRect, POINTL* maskPoint, ULONG mode)
{
    // Traced directly, so the log functions are called here even when the trace is off.
    log_TraceEnter(u"DrvStretchBlt");
    const BOOL result = xlt_StretchBlt(target, source, mask, clip, xlate, adjustment, halftoneOrigin, targetRect,
                                       sourceRect, maskPoint, mode);
    log_TraceLeave(u"DrvStretchBlt RetValue = %d", result);
    return result;
}

ZEPHREN_EXPORT BOOL DrvCopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* targetRect,
                                POINTL* sourcePoint)
{
    return tracedDrawing(u"DrvCopyBits", u"DrvCopyBits RetValue = %d", xlt_CopyBits, target, source, clip, xlate,
                         targetRect, sourcePoint);
}

ZEPHREN_EXPORT BOOL DrvTextOut(SURFOBJ* surface, STROBJ* text, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra,
                               RECTL* opaque, BRUSHOBJ* foreground, BRUSHOBJ* opaqueBrush, POINTL* origin, MIX mix)
{
    // The two brushes and the two rectangles share their types, so only their position tells the
    // body which is which.
    return tracedDrawing(u"DrvTextOut", u"DrvTextOut RetValue = %d", pdev_TextOut, surface, text, font, clip, extra,
                         opaque, foreground, opaqueBrush, origin, mix);
}

// The table has no DrvFree row, so GDI never hands the returned metrics back; their memory stays
// the font code's concern.
ZEPHREN_EXPORT IFIMETRICS* DrvQueryFont(DHPDEV pdev, ULONG_PTR file, ULONG face, ULONG_PTR* id)
{
    log_TraceEnter(u"DrvQueryFont");
    IFIMETRICS* result = font_QueryFont(pdev, file, face, id);
    log_TraceLeave(u"DrvQueryFont RetValue = 0x%08X", low32(result));
    return result;
}

ZEPHREN_EXPORT void* DrvQueryFontTree(DHPDEV pdev, ULONG_PTR file, ULONG face, ULONG mode, ULONG_PTR* id)
{
    log_TraceEnter(u"DrvQueryFontTree");
    void* result = font_QueryFontTree(pdev, file, face, mode, id);
    log_TraceLeave(u"DrvQueryFontTree RetValue = 0x%08X", low32(result));
    return result;
}

ZEPHREN_EXPORT LONG DrvQueryFontData(DHPDEV pdev, FONTOBJ* font, ULONG mode, HGLYPH glyph, GLYPHDATA* data,
                                     void* buffer, ULONG size)
{
    log_TraceEnter(u"DrvQueryFontData");
    const LONG result = font_QueryFontData(pdev, font, mode, glyph, data, buffer, size);
    // Logged as signed because the DDI's failure value, FD_ERROR, has all bits set and so reads as
    // -1.
    log_TraceLeave(u"DrvQueryFontData RetValue = %ld", result);
    return result;
}

ZEPHREN_EXPORT BOOL DrvQueryAdvanceWidths(DHPDEV pdev, FONTOBJ* font, ULONG mode, HGLYPH* glyphs, void* widths,
                                          ULONG count)
{
    log_TraceEnter(u"DrvQueryAdvanceWidths");
    const BOOL result = font_QueryAdvanceWidths(pdev, font, mode, glyphs, widths, count);
    log_TraceLeave(u"DrvQueryAdvanceWidths RetValue = %d", result);
    return result;
}

// Ends the page that DrvStartPage began; within a document GDI repeats this pair for each page.
ZEPHREN_EXPORT BOOL DrvSendPage(SURFOBJ* surface)
{
    log_TraceEnter(u"DrvSendPage");
    const BOOL result = pdev_SendPage(surface);
    log_TraceLeave(u"DrvSendPage RetValue = %d", result);
    return result;
}

ZEPHREN_EXPORT BOOL DrvStrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* brush,
                                  POINTL* brushOrigin, LINEATTRS* line, MIX mix)
{
    return tracedDrawing(u"DrvStrokePath", u"DrvStrokePath RetValue = %d", xlt_StrokePath, surface, path, clip, xform,
                         brush, brushOrigin, line, mix);
}

ZEPHREN_EXPORT BOOL DrvFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin,
                                MIX mix, FLONG options)
{
    // mix and options are both 32-bit unsigned values, so swapping them would go unnoticed by the
    // compiler. options carries the fill rule.
    return tracedDrawing(u"DrvFillPath", u"DrvFillPath RetValue = %d", xlt_FillPath, surface, path, clip, brush,
                         brushOrigin, mix, options);
}

ZEPHREN_EXPORT BOOL DrvStrokeAndFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform,
                                         BRUSHOBJ* strokeBrush, LINEATTRS* line, BRUSHOBJ* fillBrush,
                                         POINTL* brushOrigin, MIX mix, FLONG options)
{
    return tracedDrawing(u"DrvStrokeAndFillPath", u"DrvStrokeAndFillPath RetValue = %d", xlt_StrokeAndFillPath, surface,
                         path, clip, xform, strokeBrush, line, fillBrush, brushOrigin, mix, options);
}

// GDI calls this when a drawing body asks for a brush's realization, so its trace lines can appear
// between the entry and exit lines of another call.
ZEPHREN_EXPORT BOOL DrvRealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask,
                                    XLATEOBJ* xlate, ULONG hatch)
{
    log_TraceEnter(u"DrvRealizeBrush");
    const BOOL result = pdev_RealizeBrush(brush, target, pattern, mask, xlate, hatch);
    log_TraceLeave(u"DrvRealizeBrush RetValue = %d", result);
    return result;
}

ZEPHREN_EXPORT BOOL DrvStartPage(SURFOBJ* surface)
{
    log_TraceEnter(u"DrvStartPage");
    const BOOL result = pdev_StartPage(surface);
    log_TraceLeave(u"DrvStartPage RetValue = %d", result);
    return result;
}

// Comes before the first DrvStartPage of a job and is matched by DrvEndDoc.
ZEPHREN_EXPORT BOOL DrvStartDoc(SURFOBJ* surface, LPWSTR documentName, DWORD jobId)
{
    log_TraceEnter(u"DrvStartDoc");
    const BOOL result = pdev_StartDoc(surface, documentName, jobId);
    log_TraceLeave(u"DrvStartDoc RetValue = %d", result);
    return result;
}

ZEPHREN_EXPORT ULONG DrvEscape(SURFOBJ* surface, ULONG escape, ULONG inSize, void* in, ULONG outSize, void* out)
{
    log_TraceEnter(u"DrvEscape");
    // A negative answer travels in the ULONG as its two's complement: -4 becomes 0xFFFFFFFC, and
    // the signed format logs it as -4 again.
    const ULONG result = pdev_Escape(surface, escape, inSize, in, outSize, out);
    log_TraceLeave(u"DrvEscape RetValue = %ld", result);
    return result;
}

ZEPHREN_EXPORT BOOL DrvEndDoc(SURFOBJ* surface, FLONG flags)
{
    log_TraceEnter(u"DrvEndDoc");
    // flags must reach the body, as ED_ABORTDOC in it is how GDI reports a cancelled job.
    const BOOL result = pdev_EndDoc(surface, flags);
    log_TraceLeave(u"DrvEndDoc RetValue = %d", result);
    return result;
}

ZEPHREN_EXPORT ULONG DrvGetGlyphMode(DHPDEV pdev, FONTOBJ* font)
{
    log_TraceEnter(u"DrvGetGlyphMode");
    const ULONG result = font_GetGlyphMode(pdev, font);
    log_TraceLeave(u"DrvGetGlyphMode RetValue = %ld", result);
    return result;
}

ZEPHREN_EXPORT BOOL DrvStretchBltROP(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                                     COLORADJUSTMENT* adjustment, POINTL* halftoneOrigin, RECTL* targetRect,
                                     RECTL* sourceRect, POINTL* maskPoint, ULONG mode, BRUSHOBJ* brush, ROP4 rop4)
{
    log_TraceEnter(u"DrvStretchBltROP");
    BOOL result = FALSE;
    // Declared outside the branch and passed by address; it only needs to live until xlt_BltCore
    // returns.
    POINTL sourcePoint{};
    // sourceRect is read just below, so a null one is refused here. The refusal returns FALSE with
    // the last error set and still writes the exit line.
    if (target == nullptr || sourceRect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
    } else {
        // The source point is the rectangle's upper left corner: (10, 20, 110, 70) gives (10, 20).
        sourcePoint = {sourceRect->left, sourceRect->top};
        // xlt_BltCore has its own argument order: halftoneOrigin follows the brush, and adjustment
        // and mode come last. kBltStretchRop tells it which entry point is calling.
        result = xlt_BltCore(target, source, mask, clip, xlate, targetRect, sourceRect, &sourcePoint, maskPoint, brush,
                             halftoneOrigin, rop4, kBltStretchRop, adjustment, mode);
    }
    log_TraceLeave(u"DrvStretchBltROP RetValue = %d", result);
    return result;
}

// GDI goes by the index in each row, so the order of rows is free. The casts to PFN hide the
// signatures, and a mismatch would show only at run time. kPdevDdiRows has to change with the
// rows: one initializer too many does not compile, but a missing one leaves a zero row, which
// reads as a null DrvEnablePDEV because that index is 0.
const DRVFN g_pdevDdiTable[kPdevDdiRows] = {
    {INDEX_DrvEnablePDEV, reinterpret_cast<PFN>(DrvEnablePDEV)},
    {INDEX_DrvResetPDEV, reinterpret_cast<PFN>(DrvResetPDEV)},
    {INDEX_DrvCompletePDEV, reinterpret_cast<PFN>(DrvCompletePDEV)},
    {INDEX_DrvDisablePDEV, reinterpret_cast<PFN>(DrvDisablePDEV)},
    {INDEX_DrvEnableSurface, reinterpret_cast<PFN>(DrvEnableSurface)},
    {INDEX_DrvDisableSurface, reinterpret_cast<PFN>(DrvDisableSurface)},
    {INDEX_DrvBitBlt, reinterpret_cast<PFN>(DrvBitBlt)},
    {INDEX_DrvStretchBlt, reinterpret_cast<PFN>(DrvStretchBlt)},
    {INDEX_DrvCopyBits, reinterpret_cast<PFN>(DrvCopyBits)},
    {INDEX_DrvTextOut, reinterpret_cast<PFN>(DrvTextOut)},
    {INDEX_DrvQueryFont, reinterpret_cast<PFN>(DrvQueryFont)},
    {INDEX_DrvQueryFontTree, reinterpret_cast<PFN>(DrvQueryFontTree)},
    {INDEX_DrvQueryFontData, reinterpret_cast<PFN>(DrvQueryFontData)},
    {INDEX_DrvQueryAdvanceWidths, reinterpret_cast<PFN>(DrvQueryAdvanceWidths)},
    {INDEX_DrvSendPage, reinterpret_cast<PFN>(DrvSendPage)},
    {INDEX_DrvStrokePath, reinterpret_cast<PFN>(DrvStrokePath)},
    {INDEX_DrvFillPath, reinterpret_cast<PFN>(DrvFillPath)},
    {INDEX_DrvStrokeAndFillPath, reinterpret_cast<PFN>(DrvStrokeAndFillPath)},
    {INDEX_DrvRealizeBrush, reinterpret_cast<PFN>(DrvRealizeBrush)},
    {INDEX_DrvStartPage, reinterpret_cast<PFN>(DrvStartPage)},
    {INDEX_DrvStartDoc, reinterpret_cast<PFN>(DrvStartDoc)},
    {INDEX_DrvEscape, reinterpret_cast<PFN>(DrvEscape)},
    {INDEX_DrvEndDoc, reinterpret_cast<PFN>(DrvEndDoc)},
    {INDEX_DrvGetGlyphMode, reinterpret_cast<PFN>(DrvGetGlyphMode)},
    {INDEX_DrvStretchBltROP, reinterpret_cast<PFN>(DrvStretchBltROP)},
};
