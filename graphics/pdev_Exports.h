// The 28 exports of the graphics library, as GDI calls them.
#pragma once
#include "DdiTypes.h"

extern "C" {
// Declares the driver's interface to GDI with C linkage, so that the names can be found unmangled.
// GDI starts with DrvEnableDriver, which supplies the function table, and then makes a PDEV,
// completes it and enables its surface before any document or page begins. Calls about the device
// or its fonts take the DHPDEV, while drawing, page and document calls take a SURFOBJ. The
// signatures have to stay exactly as GDI expects them, because the table stores the functions as
// untyped pointers.
BOOL DrvEnableDriver(ULONG engineVersion, ULONG size, DRVENABLEDATA* data);
BOOL DrvQueryDriverInfo(DWORD mode, void* buffer, DWORD size, DWORD* needed);
void DrvDisableDriver();
// The DHPDEV returned here is the driver's own handle; GDI passes it back unread in later calls.
DHPDEV DrvEnablePDEV(DEVMODEW* devmode, LPWSTR logicalAddress, ULONG patternCount, HSURF* patterns,
                     ULONG capsSize, ULONG* caps, ULONG devInfoSize, DEVINFO* devInfo, HDEV device,
                     LPWSTR deviceName, HANDLE printer);
BOOL DrvResetPDEV(DHPDEV oldPdev, DHPDEV newPdev);
void DrvCompletePDEV(DHPDEV pdev, HDEV device);
void DrvDisablePDEV(DHPDEV pdev);
HSURF DrvEnableSurface(DHPDEV pdev);
void DrvDisableSurface(DHPDEV pdev);
BOOL DrvBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
               RECTL* targetRect, POINTL* sourcePoint, POINTL* maskPoint, BRUSHOBJ* brush,
               POINTL* brushOrigin, ROP4 rop4);
// Has no raster operation or brush; DrvStretchBltROP is the variant that takes both.
BOOL DrvStretchBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                   COLORADJUSTMENT* adjustment, POINTL* halftoneOrigin, RECTL* targetRect,
                   RECTL* sourceRect, POINTL* maskPoint, ULONG mode);
BOOL DrvCopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* targetRect,
                 POINTL* sourcePoint);
BOOL DrvTextOut(SURFOBJ* surface, STROBJ* text, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra,
                RECTL* opaque, BRUSHOBJ* foreground, BRUSHOBJ* opaqueBrush, POINTL* origin, MIX mix);
// The result is read by GDI after the call returns, so it must not point to a local buffer.
IFIMETRICS* DrvQueryFont(DHPDEV pdev, ULONG_PTR file, ULONG face, ULONG_PTR* id);
void* DrvQueryFontTree(DHPDEV pdev, ULONG_PTR file, ULONG face, ULONG mode, ULONG_PTR* id);
LONG DrvQueryFontData(DHPDEV pdev, FONTOBJ* font, ULONG mode, HGLYPH glyph, GLYPHDATA* data,
                      void* buffer, ULONG size);
BOOL DrvQueryAdvanceWidths(DHPDEV pdev, FONTOBJ* font, ULONG mode, HGLYPH* glyphs, void* widths,
                           ULONG count);
BOOL DrvSendPage(SURFOBJ* surface);
BOOL DrvStrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* brush,
                   POINTL* brushOrigin, LINEATTRS* line, MIX mix);
BOOL DrvFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin,
                 MIX mix, FLONG options);
BOOL DrvStrokeAndFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform,
                          BRUSHOBJ* strokeBrush, LINEATTRS* line, BRUSHOBJ* fillBrush,
                          POINTL* brushOrigin, MIX mix, FLONG options);
BOOL DrvRealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask,
                     XLATEOBJ* xlate, ULONG hatch);
BOOL DrvStartPage(SURFOBJ* surface);
BOOL DrvStartDoc(SURFOBJ* surface, LPWSTR documentName, DWORD jobId);
// Both sizes are in bytes and are set by the calling application, so a handler must check them
// before it reads in or writes out.
ULONG DrvEscape(SURFOBJ* surface, ULONG escape, ULONG inSize, void* in, ULONG outSize, void* out);
BOOL DrvEndDoc(SURFOBJ* surface, FLONG flags);
ULONG DrvGetGlyphMode(DHPDEV pdev, FONTOBJ* font);
BOOL DrvStretchBltROP(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                      COLORADJUSTMENT* adjustment, POINTL* halftoneOrigin, RECTL* targetRect,
                      RECTL* sourceRect, POINTL* maskPoint, ULONG mode, BRUSHOBJ* brush, ROP4 rop4);
}
