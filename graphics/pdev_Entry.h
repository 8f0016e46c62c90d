// zephren's outer shell: the library entry, the three driver-level calls and the table of the 25
// DDI entry points GDI calls through, and the bodies the exported entry points hand each call to.
#pragma once
#include "DdiTypes.h"
#include "Loader.h"

constexpr int kPdevDdiRows = 25;
// {DDI index, exported entry point} in table order.
extern const DRVFN g_pdevDdiTable[kPdevDdiRows];

// Attach keeps the module handle and creates locks 0-7 and the glyph-set lock; detach frees the
// glyph sets and deletes the locks. TRUE for every reason.
BOOL pdev_DllEntry(HMODULE module, DWORD reason, LPVOID reserved);
BOOL pdev_EnableDriver(ULONG engineVersion, ULONG size, DRVENABLEDATA* data);
BOOL pdev_QueryDriverInfo(DWORD mode, void* buffer, DWORD size, DWORD* needed);

// The bodies of the PDEV, document, escape, font and text calls.
DHPDEV pdev_EnablePdev(DEVMODEW* devmode, LPWSTR logicalAddress, ULONG patternCount, HSURF* patterns, ULONG capsSize,
                       ULONG* caps, ULONG devInfoSize, DEVINFO* devInfo, HDEV device, LPWSTR deviceName,
                       HANDLE printer);
void pdev_CompletePdev(DHPDEV pdev, HDEV device);
BOOL pdev_ResetPdev(DHPDEV oldPdev, DHPDEV newPdev);
HSURF pdev_EnableSurface(DHPDEV pdev);
void pdev_DisableSurface(DHPDEV pdev);
void pdev_DisablePdev(DHPDEV pdev);
BOOL pdev_StartDoc(SURFOBJ* surface, LPWSTR documentName, DWORD jobId);
BOOL pdev_StartPage(SURFOBJ* surface);
BOOL pdev_SendPage(SURFOBJ* surface);
BOOL pdev_EndDoc(SURFOBJ* surface, FLONG flags);
ULONG pdev_Escape(SURFOBJ* surface, ULONG escape, ULONG inSize, void* in, ULONG outSize, void* out);
IFIMETRICS* font_QueryFont(DHPDEV pdev, ULONG_PTR file, ULONG face, ULONG_PTR* id);
void* font_QueryFontTree(DHPDEV pdev, ULONG_PTR file, ULONG face, ULONG mode, ULONG_PTR* id);
LONG font_QueryFontData(DHPDEV pdev, FONTOBJ* font, ULONG mode, HGLYPH glyph, GLYPHDATA* data, void* buffer,
                        ULONG size);
BOOL font_QueryAdvanceWidths(DHPDEV pdev, FONTOBJ* font, ULONG mode, HGLYPH* glyphs, void* widths, ULONG count);
ULONG font_GetGlyphMode(DHPDEV pdev, FONTOBJ* font);
BOOL pdev_TextOut(SURFOBJ* surface, STROBJ* text, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque,
                  BRUSHOBJ* foreground, BRUSHOBJ* opaqueBrush, POINTL* origin, MIX mix);
BOOL pdev_RealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask, XLATEOBJ* xlate,
                       ULONG hatch);
