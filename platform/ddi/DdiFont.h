// The engine's font, text, path, transform, colour-translation and brush objects as the driver's
// text, font and brush entry points receive them, with the engine services that read them. The
// engine's own part of each object sits behind the public record; a host fills it (DdiFontHost.h).
#pragma once
#include <cstddef>

#include "DdiTypes.h"

using FIX = LONG;
using FWORD = SHORT;
using PTRDIFF = LONG; // a byte offset from the start of the record that holds it

struct POINTFIX {
    FIX x;
    FIX y;
};

struct POINTE {
    float x;
    float y;
};

struct QUADWORD {
    DWORD LowPart;
    LONG HighPart;
};

struct POINTQF {
    QUADWORD x;
    QUADWORD y;
};

struct IFIMETRICS {
    ULONG cjThis;
    ULONG cjIfiExtra;
    PTRDIFF dpwszFamilyName;
    PTRDIFF dpwszStyleName;
    PTRDIFF dpwszFaceName;
    PTRDIFF dpwszUniqueName;
    PTRDIFF dpFontSim;
    LONG lEmbedId;
    LONG lItalicAngle;
    LONG lCharBias;
    PTRDIFF dpCharSets;
    BYTE jWinCharSet;
    BYTE jWinPitchAndFamily;
    USHORT usWinWeight;
    ULONG flInfo;
    USHORT fsSelection;
    USHORT fsType;
    FWORD fwdUnitsPerEm;
    FWORD fwdLowestPPEm;
    FWORD fwdWinAscender;
    FWORD fwdWinDescender;
    FWORD fwdMacAscender;
    FWORD fwdMacDescender;
    FWORD fwdMacLineGap;
    FWORD fwdTypoAscender;
    FWORD fwdTypoDescender;
    FWORD fwdTypoLineGap;
    FWORD fwdAveCharWidth;
    FWORD fwdMaxCharInc;
    FWORD fwdCapHeight;
    FWORD fwdXHeight;
    FWORD fwdSubscriptXSize;
    FWORD fwdSubscriptYSize;
    FWORD fwdSubscriptXOffset;
    FWORD fwdSubscriptYOffset;
    FWORD fwdSuperscriptXSize;
    FWORD fwdSuperscriptYSize;
    FWORD fwdSuperscriptXOffset;
    FWORD fwdSuperscriptYOffset;
    FWORD fwdUnderscoreSize;
    FWORD fwdUnderscorePosition;
    FWORD fwdStrikeoutSize;
    FWORD fwdStrikeoutPosition;
    BYTE chFirstChar;
    BYTE chLastChar;
    BYTE chDefaultChar;
    BYTE chBreakChar;
    WCHAR wcFirstChar;
    WCHAR wcLastChar;
    WCHAR wcDefaultChar;
    WCHAR wcBreakChar;
    POINTL ptlBaseline;
    POINTL ptlAspect;
    POINTL ptlCaret;
    RECTL rclFontBox;
    BYTE achVendId[4];
    ULONG cKerningPairs;
    ULONG ulPanoseCulture;
    PANOSE panose;
};
static_assert(offsetof(IFIMETRICS, jWinCharSet) == 44 && offsetof(IFIMETRICS, fwdUnitsPerEm) == 56);
static_assert(offsetof(IFIMETRICS, chFirstChar) == 108 && offsetof(IFIMETRICS, ptlBaseline) == 120);
static_assert(offsetof(IFIMETRICS, rclFontBox) == 144 && offsetof(IFIMETRICS, panose) == 172);
static_assert(sizeof(IFIMETRICS) == 184);

// A simulated face: what differs from the font it simulates.
struct FONTDIFF {
    BYTE jReserved1;
    BYTE jReserved2;
    BYTE jReserved3;
    BYTE bWeight;
    USHORT usWinWeight;
    USHORT fsSelection;
    FWORD fwdAveCharWidth;
    FWORD fwdMaxCharInc;
    POINTL ptlCaret;
};
static_assert(sizeof(FONTDIFF) == 20);

// Offsets from the FONTSIM itself to its FONTDIFF records (0: not simulated).
struct FONTSIM {
    PTRDIFF dpBold;
    PTRDIFF dpItalic;
    PTRDIFF dpBoldItalic;
};
static_assert(sizeof(FONTSIM) == 12);

struct FD_KERNINGPAIR {
    WCHAR wcFirst;
    WCHAR wcSecond;
    FWORD fwdKern;
};
static_assert(sizeof(FD_KERNINGPAIR) == 6);

// The printer font metrics of a device font (font units).
struct EXTTEXTMETRIC {
    SHORT etmSize;
    SHORT etmPointSize;
    SHORT etmOrientation;
    SHORT etmMasterHeight;
    SHORT etmMinScale;
    SHORT etmMaxScale;
    SHORT etmMasterUnits;
    SHORT etmCapHeight;
    SHORT etmXHeight;
    SHORT etmLowerCaseAscent;
    SHORT etmLowerCaseDescent;
    SHORT etmSlant;
    SHORT etmSuperScript;
    SHORT etmSubScript;
    SHORT etmSuperScriptSize;
    SHORT etmSubScriptSize;
    SHORT etmUnderlineOffset;
    SHORT etmUnderlineWidth;
    SHORT etmDoubleUpperUnderlineOffset;
    SHORT etmDoubleLowerUnderlineOffset;
    SHORT etmDoubleUpperUnderlineWidth;
    SHORT etmDoubleLowerUnderlineWidth;
    SHORT etmStrikeOutOffset;
    SHORT etmStrikeOutWidth;
    SHORT etmKernPairs;
    SHORT etmKernTracks;
};
static_assert(sizeof(EXTTEXTMETRIC) == 52);

struct FD_XFORM {
    float eXX;
    float eXY;
    float eYX;
    float eYY;
};

struct FD_DEVICEMETRICS {
    FLONG flRealizedType;
    POINTE pteBase;
    POINTE pteSide;
    LONG lD;
    FIX fxMaxAscender;
    FIX fxMaxDescender;
    POINTL ptlUnderline1;
    POINTL ptlStrikeOut;
    POINTL ptlULThickness;
    POINTL ptlSOThickness;
    ULONG cxMax;
    ULONG cyMax;
    ULONG cjGlyphMax;
    FD_XFORM fdxQuantized;
    LONG lNonLinearExtLeading;
    LONG lNonLinearIntLeading;
    LONG lNonLinearMaxCharWidth;
    LONG lNonLinearAvgCharWidth;
    LONG lMinA;
    LONG lMinC;
    LONG lMinD;
    LONG alReserved[1];
};
static_assert(sizeof(FD_DEVICEMETRICS) == 124 && offsetof(FD_DEVICEMETRICS, lNonLinearExtLeading) == 92);

// A glyph's bitmap: rows of (cx + 7) / 8 bytes, top row first, most significant bit leftmost.
struct GLYPHBITS {
    POINTL ptlOrigin;
    SIZEL sizlBitmap;
    BYTE aj[1];
};

// A path as records of points; the engine's part follows (DdiFontHost.h).
struct PATHOBJ {
    FLONG fl;
    ULONG cCurves;
};

// What the engine knows of a path as a whole: it has curves, or it is exactly an ellipse.
constexpr FLONG PO_BEZIERS = 0x1;
constexpr FLONG PO_ELLIPSE = 0x2;

// A rectangle in 28.4 units.
struct RECTFX {
    FIX xLeft;
    FIX yTop;
    FIX xRight;
    FIX yBottom;
};
static_assert(sizeof(RECTFX) == 16);

constexpr FLONG PD_BEGINSUBPATH = 0x1;
constexpr FLONG PD_ENDSUBPATH = 0x2;
constexpr FLONG PD_RESETSTYLE = 0x4;
constexpr FLONG PD_CLOSEFIGURE = 0x8;
constexpr FLONG PD_BEZIERS = 0x10;

struct PATHDATA {
    FLONG flags;
    ULONG count;
    POINTFIX* pptfx;
};

union GLYPHDEF {
    GLYPHBITS* pgb;
    PATHOBJ* ppo;
};

struct GLYPHDATA {
    GLYPHDEF gdf;
    HGLYPH hg;
    FIX fxD;
    FIX fxA;
    FIX fxAB;
    FIX fxInkTop;
    FIX fxInkBottom;
    RECTL rclInk;
    POINTQF ptqD;
};

struct GLYPHPOS {
    HGLYPH hg;
    GLYPHDEF* pgdf;
    POINTL ptl;
};

// A laid-out string: pgp holds every glyph's position, or is null and STROBJ_bEnum hands them
// out batch by batch.
struct STROBJ {
    ULONG cGlyphs;
    FLONG flAccel;
    ULONG ulCharInc;
    RECTL rclBkGround;
    GLYPHPOS* pgp;
    LPWSTR pwszOrg;
};

constexpr FLONG SO_HORIZONTAL = 0x2;
constexpr FLONG SO_VERTICAL = 0x4;
constexpr FLONG SO_REVERSED = 0x8;

struct FONTOBJ {
    ULONG iUniq;
    ULONG iFace;
    ULONG cxMax;
    FLONG flFontType;
    ULONG_PTR iTTUniq;
    ULONG_PTR iFile;
    SIZEL sizLogResPpi;
    ULONG ulStyleSize;
    void* pvConsumer;
    void* pvProducer;
};

constexpr FLONG FO_TYPE_DEVICE = 0x2;
constexpr FLONG FO_TYPE_TRUETYPE = 0x4;
constexpr FLONG FO_SIM_BOLD = 0x2000;
constexpr FLONG FO_SIM_ITALIC = 0x4000;

// Glyph forms FONTOBJ_cGetGlyphs hands out, and the answer of DrvGetGlyphMode.
constexpr ULONG FO_GLYPHBITS = 1;
constexpr ULONG FO_PATHOBJ = 2;
constexpr ULONG FO_HGLYPHS = 1;

// A transform: the font's notional-to-device one (a 2 x 2 matrix whose results are 28.4 device
// units), or a path's world-to-device one.
struct XFORMOBJ {
    ULONG ulReserved;
};

// A transform's six terms: (x, y) -> (eM11 x + eM21 y + eDx, eM12 x + eM22 y + eDy).
struct XFORML {
    float eM11;
    float eM12;
    float eM21;
    float eM22;
    float eDx;
    float eDy;
};
static_assert(sizeof(XFORML) == 24);

// How much of a transform is at work, least first.
constexpr ULONG GX_IDENTITY = 0;
constexpr ULONG GX_OFFSET = 1;
constexpr ULONG GX_SCALE = 2;
constexpr ULONG GX_GENERAL = 3;

// A colour translation: a table from the source's indices, or a mapping XLATEOBJ_iXlate answers.
struct XLATEOBJ {
    ULONG iUniq;
    FLONG flXlate;
    USHORT iSrcType;
    USHORT iDstType;
    ULONG cEntries;
    ULONG* pulXlate;
};

constexpr FLONG XO_TABLE = 0x1;

// Bitmap formats and flags of pattern surfaces.
constexpr ULONG BMF_1BPP = 1;
constexpr ULONG BMF_4BPP = 2;
constexpr ULONG BMF_8BPP = 3;
constexpr ULONG BMF_16BPP = 4;
constexpr ULONG BMF_32BPP = 6;
constexpr USHORT BMF_TOPDOWN = 0x1;

// Query modes and answers of the font entry points.
constexpr ULONG QFT_KERNPAIRS = 2;
constexpr ULONG QFT_GLYPHSET = 3;
constexpr ULONG QFD_GLYPHANDBITMAP = 1;
constexpr ULONG QFD_MAXEXTENTS = 3;
constexpr ULONG QAW_GETWIDTHS = 0;
constexpr ULONG QAW_GETEASYWIDTHS = 1;
constexpr LONG FD_ERROR = -1;

constexpr ULONG FM_INFO_ARB_XFORMS = 0x10;
constexpr ULONG FM_INFO_CONSTANT_WIDTH = 0x1000;
constexpr ULONG FM_INFO_NOT_CONTIGUOUS = 0x2000;
constexpr ULONG FM_INFO_RIGHT_HANDED = 0x80000;
constexpr ULONG FM_INFO_OPTICALLY_FIXED_PITCH = 0x400000;
constexpr ULONG FM_INFO_DBCS_FIXED_PITCH = 0x10000000;
constexpr USHORT FM_SEL_ITALIC = 0x1;
constexpr USHORT FM_SEL_UNDERSCORE = 0x2;
constexpr USHORT FM_SEL_STRIKEOUT = 0x10;
constexpr USHORT FM_SEL_BOLD = 0x20;
constexpr USHORT FM_NO_EMBEDDING = 0x2;

extern "C" {
// The glyphs of the handles in the form (FO_PATHOBJ or FO_GLYPHBITS): the count handed out, with
// *glyph the GLYPHDATA of the last one; 0 for a handle the font does not have.
ULONG FONTOBJ_cGetGlyphs(FONTOBJ* font, ULONG mode, ULONG count, HGLYPH* glyphs, void** glyph);
IFIMETRICS* FONTOBJ_pifi(FONTOBJ* font);
XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* font);
// The vectors through the 2 x 2 part, rounded to whole units; FALSE without a transform.
BOOL XFORMOBJ_Transform(XFORMOBJ* xform, ULONG count, const POINTL* in, POINTL* out);
// The transform's terms and its kind (GX_*); GX_IDENTITY with the identity's terms without a
// transform.
ULONG XFORMOBJ_iGetXform(XFORMOBJ* xform, XFORML* terms);
void PATHOBJ_vEnumStart(PATHOBJ* path);
// The next record; TRUE while more follow.
BOOL PATHOBJ_bEnum(PATHOBJ* path, PATHDATA* data);
// The smallest rectangle holding every point of the path; all 0 for an empty path.
void PATHOBJ_vGetBounds(PATHOBJ* path, RECTFX* bounds);
// Frees a path the engine handed out (CLIPOBJ_ppoGetPath); anything else is a stray delete.
void EngDeletePath(PATHOBJ* path);
// The next batch of positions; TRUE while more follow.
BOOL STROBJ_bEnum(STROBJ* text, ULONG* count, GLYPHPOS** positions);
ULONG XLATEOBJ_iXlate(XLATEOBJ* xlate, ULONG colour);
// Storage for the driver's realisation of the brush, kept with the brush; null without memory.
void* BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* brush, ULONG bytes);
// The driver's realisation of the brush, realised first when it has none; null when it cannot be.
void* BRUSHOBJ_pvGetRbrush(BRUSHOBJ* brush);
// A resource of the module's own resource file; null when it has none.
void* EngFindResource(HANDLE module, int name, int type, ULONG* size);
}
