// The records of the graphics engine's driver interface as the graphics library meets them: the
// driver's function table with its index numbers, the engine objects its entry points receive,
// and the glyph set the engine computes. Engine objects that nothing reads yet are declared only.
#pragma once
#include <cstddef>

#include "DevMode.h"
#include "Gdi.h"
#include "GdiPicture.h"
#include "Spooler.h"
#include "WinTypes.h"

using DHPDEV = void*;
using DHSURF = void*;
using HSURF = void*;
using HDEV = void*;
using HGLYPH = ULONG;
using FLONG = ULONG;
using MIX = ULONG;
using ROP4 = ULONG;
using PFN = void (*)();
using ULONG_PTR = uintptr_t;

struct POINTL {
    LONG x;
    LONG y;
};

// What the engine hands the driver's drawing entry points.
struct SURFOBJ {
    // The driver's own handle for the surface, while hsurf is the engine's handle for the same
    // surface.
    DHSURF dhsurf;
    HSURF hsurf;
    DHPDEV dhpdev;
    HDEV hdev;
    SIZEL sizlBitmap;
    // Counts the bytes of the buffer at pvBits, not pixels or rows.
    ULONG cjBits;
    void* pvBits;
    void* pvScan0;
    // Bytes from one scan line to the next one down, starting at pvScan0. It is negative for a
    // bottom-up bitmap, where pvScan0 is the last row in memory, so row y is at pvScan0 + y *
    // lDelta in both cases.
    LONG lDelta;
    ULONG iUniq;
    // Holds a BMF_ value, while iType holds an STYPE_ value. Check iType before reading pixels,
    // since only a bitmap is sure to have them in memory.
    ULONG iBitmapFormat;
    USHORT iType;
    USHORT fjBitmap;
};

// Surface types: an engine bitmap the driver can read, or the driver's own device surface.
constexpr USHORT STYPE_BITMAP = 0;
constexpr USHORT STYPE_DEVICE = 1;

struct CLIPOBJ;
struct XLATEOBJ;
// A brush as the engine hands it: a solid colour, or 0xFFFFFFFF and the driver's realisation.
struct BRUSHOBJ {
    ULONG iSolidColor;
    void* pvRbrush;
    FLONG flColorType;
};
// These types are passed only by pointer in the signatures below, so a declaration is enough here.
// Code that reads a field or needs the size must have the full definition.
struct STROBJ;
struct FONTOBJ;
struct PATHOBJ;
struct XFORMOBJ;
struct LINEATTRS;
struct COLORADJUSTMENT;
struct GLYPHDATA;
struct IFIMETRICS;

// A chromaticity: x, y and luminance Y in units of 1/10000.
struct CIECHROMA {
    // A stored x of 3127 means 0.3127, so the values stay integers.
    LONG x;
    LONG y;
    LONG Y;
};

// The device's inks and primaries as halftoning sees them.
struct COLORINFO {
    CIECHROMA Red;
    CIECHROMA Green;
    CIECHROMA Blue;
    CIECHROMA Cyan;
    CIECHROMA Magenta;
    CIECHROMA Yellow;
    CIECHROMA AlignmentWhite;
    LONG RedGamma;
    LONG GreenGamma;
    LONG BlueGamma;
    LONG MagentaInCyanDye;
    LONG YellowInCyanDye;
    LONG CyanInMagentaDye;
    LONG YellowInMagentaDye;
    LONG CyanInYellowDye;
    LONG MagentaInYellowDye;
};
// Seven chromaticities of 12 bytes and nine LONGs of 4 make 84 + 36 = 120 bytes.
static_assert(sizeof(CIECHROMA) == 12 && sizeof(COLORINFO) == 120);

// What DrvEnablePDEV tells the engine of the device.
struct GDIINFO {
    ULONG ulVersion;
    ULONG ulTechnology;
    // A driver may give the size as negated micrometres instead of millimetres: -210000 stored in
    // the ULONG means 210 mm. Read it as signed before choosing the unit.
    ULONG ulHorzSize;
    ULONG ulVertSize;
    ULONG ulHorzRes;
    ULONG ulVertRes;
    ULONG cBitsPixel;
    ULONG cPlanes;
    ULONG ulNumColors;
    ULONG flRaster;
    ULONG ulLogPixelsX;
    ULONG ulLogPixelsY;
    ULONG flTextCaps;
    ULONG ulDACRed;
    ULONG ulDACGreen;
    ULONG ulDACBlue;
    ULONG ulAspectX;
    ULONG ulAspectY;
    ULONG ulAspectXY;
    // Styled lines advance by xStyleStep per pixel when they run mostly across and by yStyleStep
    // when mostly down; denStyleStep of these make one style unit. With steps of 1 and a
    // denominator of 3, one unit covers three pixels.
    LONG xStyleStep;
    LONG yStyleStep;
    LONG denStyleStep;
    // Offset of the printable area from the corner of the sheet, in device pixels. Together with
    // szlPhysSize, the whole sheet, it relates the printable ulHorzRes by ulVertRes area to the
    // paper.
    POINTL ptlPhysOffset;
    SIZEL szlPhysSize;
    ULONG ulNumPalReg;
    COLORINFO ciDevice;
    ULONG ulDevicePelsDPI;
    ULONG ulPrimaryOrder;
    ULONG ulHTPatternSize;
    ULONG ulHTOutputFormat;
    ULONG flHTFlags;
    ULONG ulVRefresh;
    ULONG ulBltAlignment;
    ULONG ulPanningHorzRes;
    ULONG ulPanningVertRes;
    ULONG xPanningAlignment;
    ULONG yPanningAlignment;
    ULONG cxHTPat;
    ULONG cyHTPat;
    // Only the addresses of the patterns are kept here, so the record does not own their bytes.
    BYTE* pHTPatA;
    BYTE* pHTPatB;
    BYTE* pHTPatC;
    ULONG flShadeBlend;
    ULONG ulPhysicalPixelCharacteristics;
    ULONG ulPhysicalPixelGamma;
};

// The device's drawing abilities, default fonts and palette.
struct DEVINFO {
    // Takes the GCAPS_ bits below; flGraphicsCaps2 is a separate set of bits and must not be mixed
    // with them.
    FLONG flGraphicsCaps;
    LOGFONTW lfDefaultFont;
    LOGFONTW lfAnsiVarFont;
    LOGFONTW lfAnsiFixFont;
    ULONG cFonts;
    ULONG iDitherFormat;
    // Zero in both dither sizes means that the device offers no dithered brushes.
    USHORT cxDither;
    USHORT cyDither;
    // The driver creates this palette while enabling the PDEV and deletes it when the PDEV is
    // disabled.
    HPALETTE hpalDefault;
    FLONG flGraphicsCaps2;
};

// The driver fills these records by its own compiled layout, so a field added, removed or resized
// here would shift what is read. The 22 four-byte fields before ptlPhysOffset give 88; the point,
// the size and ulNumPalReg add 20 and give 108. No pointer comes earlier, so these offsets hold
// for 32-bit and 64-bit builds.
static_assert(offsetof(GDIINFO, ptlPhysOffset) == 88 && offsetof(GDIINFO, ciDevice) == 108);
static_assert(offsetof(GDIINFO, ulHTPatternSize) == 236 && offsetof(GDIINFO, flHTFlags) == 244);
// The capability word and two 92-byte fonts give 4 + 184 = 188, and the third font ends at 280.
static_assert(offsetof(DEVINFO, lfAnsiFixFont) == 188 && offsetof(DEVINFO, cFonts) == 280);
static_assert(offsetof(DEVINFO, cxDither) == 288);
#if UINTPTR_MAX > 0xFFFFFFFFu
// Three 8-byte pointers from 280 end at 304; three more ULONGs reach 316, and alignment pads the
// record to 320.
static_assert(sizeof(GDIINFO) == 320 && offsetof(GDIINFO, pHTPatA) == 280);
// cyDither ends at 292, so four bytes of padding bring the handle to 296. The last word ends at
// 308 and the size rounds up to 312.
static_assert(sizeof(DEVINFO) == 312 && offsetof(DEVINFO, hpalDefault) == 296);
#endif

constexpr ULONG DT_RASPRINTER = 2;
constexpr ULONG HT_FLAG_HAS_BLACK_DYE = 0x2;
// By this count 2x2M is 1 and 4x4 is 2, so the value is an index and not a cell width.
constexpr ULONG HT_PATSIZE_2x2 = 0; // sizes 2x2, 2x2M, 4x4, 4x4M ... 16x16M count up from here
constexpr ULONG HT_FORMAT_1BPP = 0;
constexpr ULONG HT_FORMAT_24BPP = 5;
constexpr FLONG GCAPS_BEZIERS = 0x1;
constexpr FLONG GCAPS_GEOMETRICWIDE = 0x2;
constexpr FLONG GCAPS_ALTERNATEFILL = 0x4;
constexpr FLONG GCAPS_WINDINGFILL = 0x8;
constexpr FLONG GCAPS_HALFTONE = 0x10;
constexpr FLONG GCAPS_OPAQUERECT = 0x100;
constexpr FLONG GCAPS_DONTJOURNAL = 0x2000;
constexpr ULONG BMF_24BPP = 5;
constexpr ULONG PAL_BGR = 0x8;
// HOOK_ bits tell the engine which drawing calls on a surface go to the driver; it handles the
// others itself. They are flags to combine, unlike the INDEX_ numbers: text output is 0x8 here but
// index 23 there.
constexpr FLONG HOOK_BITBLT = 0x1;
constexpr FLONG HOOK_STRETCHBLT = 0x2;
constexpr FLONG HOOK_TEXTOUT = 0x8;
constexpr FLONG HOOK_STROKEPATH = 0x20;
constexpr FLONG HOOK_FILLPATH = 0x40;
constexpr FLONG HOOK_STROKEANDFILLPATH = 0x80;
constexpr FLONG HOOK_COPYBITS = 0x400;
constexpr FLONG HOOK_STRETCHBLTROP = 0x2000;

// One row of the driver's function table.
struct DRVFN {
    // One of the INDEX_ numbers. It identifies the row, so look entries up by this value and not
    // by their position in the table.
    ULONG iFunc;
    // Stored with a generic function type; cast it to the PFN_ type that matches iFunc before
    // calling.
    PFN pfn;
};

// What DrvEnableDriver fills: the interface version the driver speaks and its table.
struct DRVENABLEDATA {
    ULONG iDriverVersion;
    ULONG c;
    // Points to c rows in the driver's own memory, so neither the table nor its functions may be
    // used once the library is unloaded.
    DRVFN* pdrvfn;
};

#if UINTPTR_MAX > 0xFFFFFFFFu
// The 4-byte index is followed by four bytes of padding, which keep the function pointer 8-byte
// aligned.
static_assert(sizeof(DRVFN) == 16 && offsetof(DRVFN, pfn) == 8);
static_assert(sizeof(DRVENABLEDATA) == 16 && offsetof(DRVENABLEDATA, pdrvfn) == 8);
#endif

constexpr ULONG DDI_DRIVER_VERSION_NT5 = 0x20000;
constexpr DWORD DRVQUERY_USERMODE = 1;
constexpr DWORD ERROR_BAD_DRIVER_LEVEL = 119;

// Index numbers of the driver's entry points in the engine's dispatch.
enum : ULONG {
    // The values are fixed by the driver interface, so the gaps must stay and no entry may be
    // renumbered. Their order is not the call order: a document runs through 35 (start document),
    // 33 (start page), 32 (send page) and 34 (end document).
    INDEX_DrvEnablePDEV = 0,
    INDEX_DrvCompletePDEV = 1,
    INDEX_DrvDisablePDEV = 2,
    INDEX_DrvEnableSurface = 3,
    INDEX_DrvDisableSurface = 4,
    INDEX_DrvResetPDEV = 7,
    INDEX_DrvRealizeBrush = 12,
    INDEX_DrvStrokePath = 14,
    INDEX_DrvFillPath = 15,
    INDEX_DrvStrokeAndFillPath = 16,
    INDEX_DrvBitBlt = 18,
    INDEX_DrvCopyBits = 19,
    INDEX_DrvStretchBlt = 20,
    INDEX_DrvTextOut = 23,
    INDEX_DrvEscape = 24,
    INDEX_DrvQueryFont = 26,
    INDEX_DrvQueryFontTree = 27,
    INDEX_DrvQueryFontData = 28,
    INDEX_DrvSendPage = 32,
    INDEX_DrvStartPage = 33,
    INDEX_DrvEndDoc = 34,
    INDEX_DrvStartDoc = 35,
    INDEX_DrvGetGlyphMode = 37,
    INDEX_DrvQueryAdvanceWidths = 53,
    INDEX_DrvStretchBltROP = 69,
};

// A run of consecutive characters and the glyph handle of each.
struct WCRUN {
    // A character ch belongs to the run when wcLow <= ch < wcLow + cGlyphs, and its handle is
    // phg[ch - wcLow]. With wcLow 0x41 and cGlyphs 26, the character 0x43 takes phg[2].
    WCHAR wcLow;
    USHORT cGlyphs;
    HGLYPH* phg;
};

// The characters a font supports, as runs; one engine block with the runs and handles inside.
struct FD_GLYPHSET {
    ULONG cjThis;
    FLONG flAccel;
    ULONG cGlyphsSupported;
    ULONG cRuns;
    // Declared with one element but followed by cRuns of them, so sizeof does not give the size of
    // the block. On a 64-bit build three runs occupy bytes 16 to 63, and the handles need room
    // beyond them.
    WCRUN awcrun[1];
};

// Set in flAccel when every glyph handle fits in 8 bits.
constexpr FLONG GS_8BIT_HANDLES = 0x2;

#if UINTPTR_MAX > 0xFFFFFFFFu
static_assert(sizeof(WCRUN) == 16 && offsetof(WCRUN, phg) == 8);
static_assert(offsetof(FD_GLYPHSET, awcrun) == 16);
#endif

// The driver's entry points as the engine calls them.
using PFN_DrvEnableDriver = BOOL (*)(ULONG engineVersion, ULONG size, DRVENABLEDATA* data);
using PFN_DrvQueryDriverInfo = BOOL (*)(DWORD mode, void* buffer, DWORD size, DWORD* needed);
using PFN_DrvDisableDriver = void (*)();
using PFN_DrvEnablePDEV = DHPDEV (*)(DEVMODEW* devmode, LPWSTR logicalAddress, ULONG patternCount, HSURF* patterns,
                                     ULONG capsSize, ULONG* caps, ULONG devInfoSize, DEVINFO* devInfo, HDEV device,
                                     LPWSTR deviceName, HANDLE printer);
using PFN_DrvResetPDEV = BOOL (*)(DHPDEV oldPdev, DHPDEV newPdev);
using PFN_DrvCompletePDEV = void (*)(DHPDEV pdev, HDEV device);
using PFN_DrvDisablePDEV = void (*)(DHPDEV pdev);
using PFN_DrvEnableSurface = HSURF (*)(DHPDEV pdev);
using PFN_DrvDisableSurface = void (*)(DHPDEV pdev);
using PFN_DrvBitBlt = BOOL (*)(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                               RECTL* targetRect, POINTL* sourcePoint, POINTL* maskPoint, BRUSHOBJ* brush,
                               POINTL* brushOrigin, ROP4 rop4);
using PFN_DrvStretchBlt = BOOL (*)(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                                   COLORADJUSTMENT* adjustment, POINTL* halftoneOrigin, RECTL* targetRect,
                                   RECTL* sourceRect, POINTL* maskPoint, ULONG mode);
using PFN_DrvCopyBits = BOOL (*)(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* targetRect,
                                 POINTL* sourcePoint);
using PFN_DrvTextOut = BOOL (*)(SURFOBJ* surface, STROBJ* text, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra,
                                RECTL* opaque, BRUSHOBJ* foreground, BRUSHOBJ* opaqueBrush, POINTL* origin, MIX mix);
using PFN_DrvQueryFont = IFIMETRICS* (*)(DHPDEV pdev, ULONG_PTR file, ULONG face, ULONG_PTR* id);
using PFN_DrvQueryFontTree = void* (*)(DHPDEV pdev, ULONG_PTR file, ULONG face, ULONG mode, ULONG_PTR* id);
using PFN_DrvQueryFontData = LONG (*)(DHPDEV pdev, FONTOBJ* font, ULONG mode, HGLYPH glyph, GLYPHDATA* data,
                                      void* buffer, ULONG size);
using PFN_DrvQueryAdvanceWidths = BOOL (*)(DHPDEV pdev, FONTOBJ* font, ULONG mode, HGLYPH* glyphs, void* widths,
                                           ULONG count);
using PFN_DrvSendPage = BOOL (*)(SURFOBJ* surface);
using PFN_DrvStrokePath = BOOL (*)(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* brush,
                                   POINTL* brushOrigin, LINEATTRS* line, MIX mix);
using PFN_DrvFillPath = BOOL (*)(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin,
                                 MIX mix, FLONG options);
using PFN_DrvStrokeAndFillPath = BOOL (*)(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform,
                                          BRUSHOBJ* strokeBrush, LINEATTRS* line, BRUSHOBJ* fillBrush,
                                          POINTL* brushOrigin, MIX mix, FLONG options);
using PFN_DrvRealizeBrush = BOOL (*)(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask,
                                     XLATEOBJ* xlate, ULONG hatch);
using PFN_DrvStartPage = BOOL (*)(SURFOBJ* surface);
using PFN_DrvStartDoc = BOOL (*)(SURFOBJ* surface, LPWSTR documentName, DWORD jobId);
using PFN_DrvEscape = ULONG (*)(SURFOBJ* surface, ULONG escape, ULONG inSize, void* in, ULONG outSize, void* out);
using PFN_DrvEndDoc = BOOL (*)(SURFOBJ* surface, FLONG flags);
using PFN_DrvGetGlyphMode = ULONG (*)(DHPDEV pdev, FONTOBJ* font);
using PFN_DrvStretchBltROP = BOOL (*)(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                                      XLATEOBJ* xlate, COLORADJUSTMENT* adjustment, POINTL* halftoneOrigin,
                                      RECTL* targetRect, RECTL* sourceRect, POINTL* maskPoint, ULONG mode,
                                      BRUSHOBJ* brush, ROP4 rop4);
