// The display list of a page as the generator writes it and the Renderer reads it: the page
// record, the per-row tables, the 16 KiB blocks with their object records, and the rasters
// (patterns and images) that objects may take as their source.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

struct PmDlObject;

struct PmRowTables {
    uint8_t* rowFlags;       // per row: the attribute flags of every object touching it
    PmDlObject** rowHeads;   // per row: objects whose first row it is, newest first
    FILE* imageFile;         // the page's image spool file, set when the list is handed out
};
static_assert(sizeof(PmRowTables) == 24);

struct PmPageRecord {
    int32_t width;
    int32_t height;
    int32_t nonCopy;                   // an object uses an operation other than plain copy
    int32_t backgroundNonCopy;         // the same for the lists rendered by fallbacks
    int32_t complexPattern;            // an object uses a pattern of kind 0 or 2
    int32_t backgroundComplexPattern;
    int32_t colourKind;                // 0 three colour bytes and the code, 2 four colour bytes
    int32_t pageBuffer;                // 1: rows points at a page buffer of width x height x 3 bytes
    int32_t partialRender;             // 1 from the page's first fallback on
    FILE* backgroundA;
    FILE* backgroundB;
    FILE* outputA;
    FILE* outputB;
    PmRowTables* rows;
};
static_assert(sizeof(PmPageRecord) == 80);
static_assert(offsetof(PmPageRecord, colourKind) == 24 && offsetof(PmPageRecord, partialRender) == 32);
static_assert(offsetof(PmPageRecord, backgroundA) == 40 && offsetof(PmPageRecord, outputA) == 56 &&
              offsetof(PmPageRecord, rows) == 72);

constexpr int32_t PM_BLOCK_BYTES = 16384;
constexpr int32_t PM_BLOCK_DATA_BYTES = 16352;

struct PmDlBlock {
    PmDlBlock* next;
    PmDlBlock* previous;
    int32_t usedBytes;     // written when the block is left or the list is handed out
    int32_t reserved[3];   // 0
    uint8_t data[PM_BLOCK_DATA_BYTES];
};
static_assert(sizeof(PmDlBlock) == PM_BLOCK_BYTES && offsetof(PmDlBlock, data) == 32);

// Object word: bits 0..3 draw class, bits 4..6 kind, bit 7 raster source, bits 8..31 number.
constexpr uint32_t PM_OBJECT_CLASS_MASK = 0x0F;
constexpr uint32_t PM_OBJECT_KIND_MASK = 0x70;
constexpr uint32_t PM_OBJECT_RASTER = 0x80;
constexpr uint32_t PM_OBJECT_NUMBER_MASK = 0xFFFFFF00u;

constexpr uint32_t PM_KIND_RECTANGLE = 0x00;            // payload uint16 x0, x1
constexpr uint32_t PM_KIND_EDGE = 0x10;                 // payload int32 x, dx (16.16)
constexpr uint32_t PM_KIND_TRAPEZOID_INCLUSIVE = 0x20;  // payload int32 xl, xr, dxl, dxr
constexpr uint32_t PM_KIND_TRAPEZOID = 0x30;            // the same, pixel-centre rule
constexpr uint32_t PM_KIND_SPAN_LIST = 0x40;            // payload uint16 x0, x1, then codes

// Row flag and attribute bits.
constexpr uint8_t PM_FLAG_NON_COPY = 0x10;
constexpr uint8_t PM_FLAG_COMPLEX_PATTERN = 0x20;

// Records are 4-byte aligned inside a block, so the header is packed to 4.
#pragma pack(push, 4)
struct PmDlObject {
    PmDlObject* next;     // next object of the same row list
    uint8_t source[8];    // with PM_OBJECT_RASTER a PmRaster pointer, else four colour bytes
    uint32_t word;
    uint16_t a;
    uint16_t b;
};
#pragma pack(pop)
static_assert(sizeof(PmDlObject) == 24 && alignof(PmDlObject) == 4);
static_assert(offsetof(PmDlObject, source) == 8 && offsetof(PmDlObject, word) == 16 &&
              offsetof(PmDlObject, a) == 20 && offsetof(PmDlObject, b) == 22);

constexpr int32_t PM_RECTANGLE_PAYLOAD = 4;
constexpr int32_t PM_EDGE_PAYLOAD = 8;
constexpr int32_t PM_TRAPEZOID_PAYLOAD = 16;

// Raster kinds.
constexpr uint8_t PM_RASTER_PATTERN = 0;
constexpr uint8_t PM_RASTER_IMAGE = 1;

// The fields every raster starts with.
struct PmRaster {
    uint8_t rasterKind;  // 0 pattern, 1 image
    uint8_t pixelKind;   // pattern kind or image kind
    uint8_t reserved;    // 0; the Renderer keeps its own flag here
    uint8_t code;        // raster-operation code of the object that stored it
    int16_t x;           // pattern phase, or image destination position
    int16_t y;
    uint16_t width;      // pattern size, or image destination size
    uint16_t height;
};
static_assert(sizeof(PmRaster) == 12);

struct PmPatternRaster {
    PmRaster head;
    uint8_t foreground[4];  // red, green, blue, 0
    uint8_t background[4];
    uint8_t* pixels;        // one byte per pixel for kinds 0 and 1, four for kind 2
};
static_assert(sizeof(PmPatternRaster) == 32 && offsetof(PmPatternRaster, foreground) == 12 &&
              offsetof(PmPatternRaster, background) == 16 && offsetof(PmPatternRaster, pixels) == 24);

struct PmImageRaster {
    PmRaster head;
    uint16_t sourceWidth;
    uint16_t sourceHeight;
    PmPatternRaster* pattern;  // of a three-operand object, or null
    uint8_t* pixels;           // null when the rows are in the image spool file
    int32_t fileOffset;        // -1 when in memory
    uint8_t* palette;          // 6 or 768 bytes, or null
    void* reserved;            // null; the Renderer keeps its cache here
};
static_assert(sizeof(PmImageRaster) == 56 && offsetof(PmImageRaster, sourceWidth) == 12 &&
              offsetof(PmImageRaster, pattern) == 16 && offsetof(PmImageRaster, pixels) == 24 &&
              offsetof(PmImageRaster, fileOffset) == 32 && offsetof(PmImageRaster, palette) == 40 &&
              offsetof(PmImageRaster, reserved) == 48);
