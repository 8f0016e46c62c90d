// The display-list generator: stores everything drawn on a page as object records in 16 KiB
// blocks from the top of the list heap, each record linked into the list of its first row.
// Spans of one object are packed into span-list records; tall rectangles and edges get one
// record each. Results are 0 for success and 1 for failure.
#pragma once
#include <cstdint>

#include "PM_DisplayList.h"
#include "PM_Requests.h"

struct MEM_Manager;
struct RndRenderer;
struct PM_BlockPool;
struct PM_DLRasterManager;
struct PM_Generator;

// A span of the current object that arrived out of row order, kept until the object is flushed.
struct PmPendingItem {
    PmPendingItem* next;
    uint16_t x0;
    uint16_t x1;
};

struct PM_DLGenerator {
    MEM_Manager* memory;
    RndRenderer* renderer;   // both kept for the memory fallback
    void* edgeSinkSet;
    PM_BlockPool* blocks;
    PM_DLRasterManager* rasters;
    int32_t width;           // the page area; the row tables have this many rows
    int32_t height;

    // Current attribute.
    uint8_t attributeFlags;  // PM_FLAG_NON_COPY, PM_FLAG_COMPLEX_PATTERN
    uint8_t threeOperand;
    uint8_t code;
    uint8_t strokeRows;      // tall trapezoids of a copy object go in as their rows (PM_SetStrokeRows)
    int32_t drawClass;
    PmRaster* image;         // the image being drawn, or null
    PmRaster* pattern;       // the object's pattern, or null
    uint8_t colour[8];       // four colour bytes, then zeros
    uint8_t source[8];       // what records written now carry: a raster pointer or the colour
    uint32_t sourceBit;      // PM_OBJECT_RASTER when source holds a raster

    // Block chain.
    PmDlBlock* firstBlock;
    PmDlBlock* currentBlock;
    uint8_t* write;          // data of the current block
    int32_t capacity;        // 0 until the page's first block is taken
    int32_t fill;

    // The span-list record still being extended, its last span and its last code.
    PmDlObject* open;
    int32_t state;           // 0 none, 1 first span only or a rectangle, 2 codes follow
    int32_t lastRow;
    int32_t lastX0;
    int32_t lastX1;
    int32_t codeXStep;
    int32_t codeRowStep;
    int32_t codeWidth;
    int32_t codeRepeat;

    uint32_t objectNumber;   // steps by 256
    int32_t pageCount;
    int32_t pageOpen;
    int32_t pageFailed;      // a fallback lost the page: nothing more is drawn or rendered
    int32_t listHandedOut;   // the Renderer has the list: no fallback may render it again
    int32_t renderedInObject;  // a fallback rendered the page since the current object began
    int64_t strokeRowsSent;    // rows the current object's stroke pieces sent as rows, and of those
    int64_t strokeRowsMerged;  // the ones that merged with a row already pending
    PmPageRecord page;
    PmRowTables rows;

    // Three-operand objects without a pattern paint this one in their solid colour.
    PM_Pattern solidPattern;
    uint8_t solidPixels[64];

    // Pending spans: one item per row of the area at most.
    int32_t pendingHigh;     // -1 when none
    int32_t pendingLow;      // height when none
    int32_t pendingCount;
    PmPendingItem* pendingItems;
    PmPendingItem** pendingHeads;
    int32_t pending;         // the object's spans go to the pending tables
};

// Returns the generator handle {mode word, record}, or null.
[[nodiscard]] PM_Generator* PM_DLGenerator_Create(MEM_Manager* memory, RndRenderer* renderer, void* edgeSinkSet,
                                                  int32_t width, int32_t height, int32_t mode);
int32_t PM_DLGenerator_Destroy(PM_Generator* generator);

// flag must be 0; colour kind 2 or 3 gives colour kind 0, 4 gives 2.
int32_t PM_DLGenerator_StartPage(PM_DLGenerator* g, int32_t width, int32_t height, int32_t flag,
                                 const int32_t* colourKind);
int32_t PM_DLGenerator_SetAttribute(PM_DLGenerator* g, uint8_t drawClass, int32_t colour, const PM_Pattern* pattern,
                                    int32_t ropWord);
int32_t PM_DLGenerator_EndDrawing(PM_DLGenerator* g);
// Hands out the page record and locks the heap until the page ends.
int32_t PM_DLGenerator_GetDisplayList(PM_DLGenerator* g, PmPageRecord** page);
int32_t PM_DLGenerator_EndPage(PM_DLGenerator* g);

// Record writers.
int32_t PM_DLGenerator_PutSpan(PM_DLGenerator* g, int32_t row, int32_t x0, int32_t x1);
int32_t PM_DLGenerator_AddSpan(PM_DLGenerator* g, int32_t row, int32_t x0, int32_t x1);
int32_t PM_DLGenerator_AddPendingSpan(PM_DLGenerator* g, int32_t row, int32_t x0, int32_t x1);
int32_t PM_DLGenerator_FlushPending(PM_DLGenerator* g);
int32_t PM_DLGenerator_AddRectangleRows(PM_DLGenerator* g, int32_t row, int32_t x0, int32_t x1, int32_t rows);
int32_t PM_DLGenerator_AddLineEdge(PM_DLGenerator* g, int32_t row, float x, float dx, int32_t rows);
// The same with the values already in 16.16.
int32_t PM_DLGenerator_AddFixedLineEdge(PM_DLGenerator* g, int32_t row, int32_t x, int32_t dx, int32_t rows);
int32_t PM_DLGenerator_AddFixedTrapezoid(PM_DLGenerator* g, bool inclusive, int32_t row, int32_t x0, int32_t x1,
                                         int32_t dx0, int32_t dx1, int32_t rows);
// A trapezoid as the rows its record would paint, when the generator takes strokes' rows and
// every row lies inside the page; otherwise the record.
int32_t PM_DLGenerator_AddStrokeTrapezoid(PM_DLGenerator* g, bool inclusive, int32_t row, int32_t x0, int32_t x1,
                                          int32_t dx0, int32_t dx1, int32_t rows);
int32_t PM_DLGenerator_SetStrokeRows(PM_DLGenerator* g, int32_t on);
int32_t PM_DLGenerator_AddTrapezoidInclusive(PM_DLGenerator* g, int32_t row, float x0, float x1, float dx0, float dx1,
                                             int32_t rows);
int32_t PM_DLGenerator_AddTrapezoid(PM_DLGenerator* g, int32_t row, float x0, float x1, float dx0, float dx1,
                                    int32_t rows);

// Empties the display list: row lists and flags, the block chain and the block pool. The
// rasters and the pending spans stay.
void PM_DLGenerator_ClearList(PM_DLGenerator* g);
// Forgets the current object's pending spans.
void PM_DLGenerator_DropPending(PM_DLGenerator* g);

// Makes an image (or null) the source of the records that follow.
void PM_DLGenerator_SetImage(PM_DLGenerator* g, PmRaster* image);
