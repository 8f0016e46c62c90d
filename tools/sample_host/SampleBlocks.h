// The parameter blocks of an ordinary monochrome job, filled by the graphics library's own block
// fills (hbb_BlockFill.h) from the settings record, with the sample job's variants over them; and
// the table of the HB_* entry points bound by name.
#pragma once
#include <cstddef>
#include <cstdint>

#include "HB_Api.h"
#include "hbb_BlockFill.h"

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

// The printer settings the blocks are made from (the graphics library's record, by DDM id), and
// what the sample job varies beyond them.
struct SjSettings : HbbSettings {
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

using SjDebugFileBlock = HbbDebugBlock;

// The format, colour and init blocks as the graphics library fills them from the settings, with
// the variants above; the init block's temporary directory left empty.
void SJ_FillBlocks(const SjSettings& s, HB_FormatBlock& format, HB_ColorBlock& colour, HB_InitBlock& init);
// A4 portrait with 4 mm margins, one-sided, paper code 2, filled afresh before every page.
void SJ_MakePageBlocks(const SjSettings& s, HB_PageDescriptor& d, HB_PageParameter& p);

