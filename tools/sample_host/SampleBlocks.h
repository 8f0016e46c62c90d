// The parameter blocks of an ordinary monochrome job as the graphics library fills them, and the
// table of the HB_* entry points bound by name: shared by the sample job and by the graphics
// library's recording double, which sends its documents to the decomposer with them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "HB_Api.h"

// The entry points the job calls, bound by name as the graphics library binds them.
#define SJ_ENTRIES(X)                                                                                   \
    X(GetMemSize) X(Initialize) X(Finalize) X(StartJob) X(EndJob) X(StartPage) X(EndPage) X(ShowPage)   \
    X(SetAxis) X(SetColorParameter) X(SendJobHeader) X(SendJobTrailer) X(SetRasterSmoothingMode) X(InitClip)       \
    X(SetRectangleClip) X(ClipPath) X(SetFillMode) X(SetDrawMode) X(SetRopMode) X(SetSolidColor)        \
    X(InitPath) X(MovePoint) X(AddLinePath) X(ClosePath) X(AddRectanglePath) X(DrawPath) X(DrawRectangle)  \
    X(SetLineWidth) X(SetLineCap) X(SetLineJoin) X(SetMiterLimit) X(SetLineType) X(AddEllipseArcPath)       \
    X(AddEllipseChordPath) X(AddEllipsePiePath) X(AddBezierPath) X(AddRoundRectanglePath) X(DrawLine)       \
    X(DrawScanline) X(DrawCircleArc) X(DrawCirclePie) X(DrawEllipseArc) X(DrawEllipseChord)                 \
    X(DrawEllipsePie) X(DrawBezier) X(DrawRoundRectangle) X(SetHatchPattern) X(SetMaskPattern)              \
    X(SetRasterPattern) X(DrawImage) X(DrawImageMask) X(DrawFont) X(DrawDataFont) X(SetLogFont)          \
    X(DrawCodeFont) X(StartFontRegister) X(GetFontRegister) X(EndFontRegister)

struct SjEntries {
#define SJ_FIELD(name) decltype(&HB_##name) name = nullptr;
    SJ_ENTRIES(SJ_FIELD)
#undef SJ_FIELD
};

// The printer settings the blocks are made from, by their driver-data ids.
struct SjSettings {
    uint16_t colourMode = 1;        // DDM 270: 1 gives colour kind 4 and the 1-bit set
    bool toneCurveA = false;        // DDM 1318
    bool toneCurveB = false;        // DDM 1320
    bool screenFlag = false;        // DDM 1346: 0 picks screen 3000 and gray curve 4500
    uint32_t objectBits = 0;        // DDM 273
    uint32_t jbigOption = 64;       // format block offset 232: no model-file pair matched
    uint16_t inputResolution = 600; // DDM 20, 21
    bool rowStream = false;         // the first-generation Varnel rows (formatter 8, halftone 0x1000,
                                    // Bostrel) in place of KWM and JBIG
    // When set, the format block's filter list and parameters as given, in place of the
    // halftone and tone curve the settings above name.
    bool ownFilters = false;
    int32_t filterIds[16] = {};
    int32_t filterParams[16] = {};
    // 8 or 1: the job as a PDF document of gray pages of so many bits (formatter 0x6001, the
    // Null encoder; 1 bit through diffusion and separation to contone). 0: the printer's stream.
    int32_t pdfBits = 0;
    // When not 0, the job goes to this first-generation formatter with no filters: VRN 0x6002,
    // MIRTOL 0x6004, the BMP dump 0x6005, the line-node dump 0x6006. Gray 8-bit pages through
    // the Null encoder as for pdfBits 8, or with rgbPages colour pages of four-byte B-G-R pixels
    // (MIRTOL naming its RGB run encoder, 4).
    int32_t formatterId = 0;
    bool rgbPages = false;
    bool jobFrame = true; // the job header and trailer records
    uint16_t rasterSmoothing = 2; // 2 doubles images enlarged at least 4 times (DDM 1316 set)
    // 0x6100 or 0x6101: the OVRA2 or DUZI2 page streams (encoder 0x2001 or 0x2002 with this
    // option), 8-bit gray pages for colour mode 1, CMYK pages otherwise; 0: as above.
    int32_t pageStreamFormatter = 0;
    int32_t pageStreamOption = 0;
    // With a page-stream formatter: the same blocks name the first-generation OVRA formatter (0)
    // and its encoder (1) instead, so the pages can be read back by another codec.
    bool ovraPages = false;
    // No spool library: each page goes to a path of its own, the job's path with "-" and the page
    // number behind it (a page-stream formatter renames its stream files after it).
    bool perPageFiles = false;
    // The display-list arena (0: the decomposer's default) and the largest page it must hold.
    uint32_t listArenaSize = 0;
    uint16_t maxPageWidth = 7200;
    uint16_t maxPageHeight = 21260;
};

// The file the graphics library names as its debug file; the decomposer does not read it.
struct SjDebugFileBlock {
    uint32_t size;
    char path[260];
    uint32_t reserved;
};
static_assert(sizeof(SjDebugFileBlock) == 268 && offsetof(SjDebugFileBlock, reserved) == 264);

HB_FormatBlock SJ_MakeFormatBlock(const SjSettings& s);
void SJ_MakeColourBlock(const SjSettings& s, HB_ColorBlock& c);
// 600 dpi throughout, one-sided binding; the temporary directory left empty.
void SJ_MakeInitBlock(const SjSettings& s, HB_InitBlock& init);
// A4 portrait with 4 mm margins, one-sided, paper code 2, filled afresh before every page.
void SJ_MakePageBlocks(const SjSettings& s, HB_PageDescriptor& d, HB_PageParameter& p);

