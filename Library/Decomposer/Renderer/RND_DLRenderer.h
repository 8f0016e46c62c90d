// The display-list renderer: everything it needs to turn a page's display list into rows is
// allocated once, sized by the maximal width, from the render heap.
#pragma once
#include <cstdint>

#include "EdgeSink/ES_LineNode.h"
#include "EdgeSink/ES_Stage.h"
#include "RND_PageExtents.h"
#include "RND_Painters.h"
#include "RND_PixelCover.h"
#include "RND_RunRow.h"

struct MEM_Manager;
struct CstColorConverter;
struct EsDistributor;
struct PmPageRecord;
struct PmDlObject;
struct RndSpanList;
struct RndDLRasterSupport;

constexpr int32_t RND_KIND_DISPLAY_LIST = 0;

// The variant of a page: which loop, and whether colours are converted.
constexpr int32_t RND_VARIANT_COPY = 0;
constexpr int32_t RND_VARIANT_COPY_CONVERT = 1;
constexpr int32_t RND_VARIANT_ROP = 2;
constexpr int32_t RND_VARIANT_ROP_CONVERT = 3;

// A stretch of the active list parked behind rows taken whole: head..last, linked as in the
// list, missing every row from row on.
struct RndParked {
    PmDlObject* head;
    PmDlObject* last;
    int32_t row;
    int32_t size;
};
// With every stretch more than twice the one in front, 2^24 objects fit.
constexpr int32_t RND_PARKED_MOST = 24;

struct RndDLRenderer {
    int32_t kind;                   // RND_KIND_DISPLAY_LIST
    MEM_Manager* memory;
    RndSpanList* spans;
    RndDLRasterSupport* raster;
    RndPageExtents extents;
    EsDistributor* distributor;     // of the page being rendered
    CstColorConverter* converter;
    EsLineNode scratch[2];          // maxWidth runs and 32-bit pixels each
    uint8_t* classMap;              // maxWidth bytes, two bits a pixel
    uint32_t* workRows[3];          // maxWidth words each
    uint8_t* patternMask;           // maxWidth bytes: a transparent pattern's tile bytes over a span
    int32_t maxWidth;
    int32_t maxHeight;
    int32_t width;
    int32_t height;
    int32_t positions[4];           // byte k of a converted colour goes to byte positions[k]
    int32_t identity;               // 1 when no byte moves
    uint32_t fillMask;              // of the solid painter of the row
    uint32_t dlColourMask;          // colour bits of a list colour
    uint32_t outColourMask;
    int32_t fallback;               // 1 while rendering into the page's fallback files
    EsSpoolDescriptors background;
    EsSpoolDescriptors output;
    EsPixelFormat format;           // of the rows handed on
    EsPixelFormat dlFormat;         // of the list's own colours
    EsRun backgroundRuns[2];        // unconverted, converted
    int32_t repeatDetection;
    int32_t fallbackTaken;
    EsSpoolDescriptors callerOutput;
    int32_t variant;
    int32_t colourKind;
    int32_t pixelSize;              // output bytes per pixel
    PmDlObject* active;             // objects still running
    // While a pixel row's objects are painted: columns withinX0..withinX1 of withinRow hold no
    // bits outside dlColourMask, so an operation that leaves the destination changes nothing
    // there. Only painters that add no such bits keep it; any other write empties it.
    const uint8_t* withinRow;
    int32_t withinX0;
    int32_t withinX1;
    // Span rows painted by solid rectangles alone come out the same until an object starts or
    // ends: such a row keeps its runs here and the next rows take them. Their objects are not
    // stepped row by row: the steps are added up and applied at once when the first of them
    // reaches its last row, or when a row starts objects or is a pixel row.
    EsRun* repeatRuns;              // within repeatBase, placed when a repeat starts
    int32_t repeatCount;            // runs the next row may repeat, -1 for none
    int32_t repeatBackground;       // the background choice they were rendered with
    int32_t repeatLeft;             // rows still to repeat before an object's last one is done
    int32_t repeatSteps;            // rows repeated whose steps the objects have not taken yet
    int32_t repeatRows;             // 0 renders every row afresh
    int32_t activeAscending;        // 1 while the active list runs oldest first (pixel rows)
    // Behind a span row taken whole by the objects in front, nothing can show: the objects
    // behind leave the active list, parked, and are not walked while the rows stay taken. They
    // take the rows they missed at once when a row shows through, and before a pixel row or a
    // row starting an object that goes among them. Each row parks its own stretch, front-most
    // on top; a stretch no more than twice the size of the one parked in front of it takes its
    // missed rows and joins it, so that every object is caught up a few times at most.
    // Parked raster objects still make their rows mixed, as stepping them would.
    RndParked parked[RND_PARKED_MOST];
    int32_t parkedCount;
    int32_t imageEnd;               // rows before this one have a parked raster object running
    int32_t parkRows;               // 0 steps every object on every row
    int32_t filledAbove;            // 1 when the last row stepped was taken whole
    RndPainter imagePainter;
    RndPainter patternPainter;
    RndPainter solidPainter;
    // A pixel row's runs while only solid colours paint it (runRowLoaded 1).
    RndRunRow runRow;
    int32_t runRowLoaded;
    // A pixel row's spans, gathered so that those under later opaque ones are not painted.
    RndPixelCover cover;
    EsRun* repeatBase;              // maxWidth runs, the room repeatRuns is placed in
};

// Kind other than RND_KIND_DISPLAY_LIST gives null. Allocates from the current heap.
[[nodiscard]] RndDLRenderer* RND_DLRenderer_Create(MEM_Manager* memory, int32_t resolutionX, int32_t resolutionY,
                                                   int32_t maxWidth, int32_t maxHeight, CstColorConverter* converter,
                                                   int32_t kind);
int32_t RND_DLRenderer_Destroy(RndDLRenderer* renderer);
int32_t RND_DLRenderer_StartJob(RndDLRenderer* renderer);
int32_t RND_DLRenderer_EndJob(RndDLRenderer* renderer);
// format and outputs are null in a fallback render. 0 or 1.
int32_t RND_DLRenderer_RenderPage(RndDLRenderer* renderer, EsDistributor* distributor, void* lent, int32_t lentSize,
                                  PmPageRecord* page, const EsPixelFormat* format,
                                  const EsSpoolDescriptors* outputs);
