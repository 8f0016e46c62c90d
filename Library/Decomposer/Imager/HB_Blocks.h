// Fixed-layout parameter blocks the graphics library hands the decomposer.
// They cross a library boundary, so every size and offset is pinned.
#pragma once
#include <cstddef>
#include <cstdint>

#include "../Renderer/CST_ColorBlock.h"

struct HB_InitBlock {
    uint32_t size;
    uint32_t listArenaSize;    // 0: 0x1800000
    uint32_t poolArenaSize;    // 0: 0x800000
    uint32_t renderArenaSize;  // 0: 0x800000
    uint16_t outputResolutionX;
    uint16_t outputResolutionY;
    uint16_t inputResolutionX;
    uint16_t inputResolutionY;
    uint16_t imageResolutionX;
    uint16_t imageResolutionY;
    uint16_t maxPageWidth;
    uint16_t maxPageHeight;
    char tempDirectory[260];   // a plain prefix: names are appended as they are
    uint16_t duplexBinding;
    uint16_t reserved;
};
static_assert(sizeof(HB_InitBlock) == 296);
static_assert(offsetof(HB_InitBlock, listArenaSize) == 4 && offsetof(HB_InitBlock, poolArenaSize) == 8);
static_assert(offsetof(HB_InitBlock, renderArenaSize) == 12 && offsetof(HB_InitBlock, outputResolutionX) == 16);
static_assert(offsetof(HB_InitBlock, inputResolutionX) == 20 && offsetof(HB_InitBlock, imageResolutionX) == 24);
static_assert(offsetof(HB_InitBlock, maxPageWidth) == 28 && offsetof(HB_InitBlock, maxPageHeight) == 30);
static_assert(offsetof(HB_InitBlock, tempDirectory) == 32 && offsetof(HB_InitBlock, duplexBinding) == 292);

struct HB_SpoolBlock {
    uint32_t size;
    uint32_t reserved0;
    uint64_t outputHandle;     // first argument of the spool writer; a file descriptor in our copy
    char spoolLibrary[260];
    char outputFile[260];
    uint16_t append;
    uint16_t reserved1;
    int32_t seekOffset;
    uint16_t seekOrigin;       // 0 start, 1 current, 2 end
    uint8_t reserved2[6];
};
static_assert(sizeof(HB_SpoolBlock) == 552);
static_assert(offsetof(HB_SpoolBlock, outputHandle) == 8 && offsetof(HB_SpoolBlock, spoolLibrary) == 16);
static_assert(offsetof(HB_SpoolBlock, outputFile) == 276 && offsetof(HB_SpoolBlock, append) == 536);
static_assert(offsetof(HB_SpoolBlock, seekOffset) == 540 && offsetof(HB_SpoolBlock, seekOrigin) == 544);

// colourSpace, bytes per pixel, then the two order words as the Renderer reads them.
struct HB_RenderFormat {
    int32_t words[4];
};

struct HB_FormatBlock {
    uint32_t size;
    uint32_t colorMode;        // 0: page descriptor decides, 1: set A, other: set B
    HB_RenderFormat renderA;
    HB_RenderFormat renderB;
    int32_t planeA[6];         // word 1 depth code, word 2 second-descriptor flag, 3..6 a render format
    int32_t planeB[6];
    int32_t formatterId;
    int32_t formatterOption;
    int32_t filterIds[16];     // ends at the first 0
    int32_t filterParams[16];
    int32_t encoderId;
    int32_t encoderOption;
    int32_t managerExtra;
};
static_assert(sizeof(HB_FormatBlock) == 236);
static_assert(offsetof(HB_FormatBlock, renderA) == 8 && offsetof(HB_FormatBlock, renderB) == 24);
static_assert(offsetof(HB_FormatBlock, planeA) == 40 && offsetof(HB_FormatBlock, planeB) == 64);
static_assert(offsetof(HB_FormatBlock, formatterId) == 88 && offsetof(HB_FormatBlock, filterIds) == 96);
static_assert(offsetof(HB_FormatBlock, filterParams) == 160 && offsetof(HB_FormatBlock, encoderId) == 224);
static_assert(offsetof(HB_FormatBlock, encoderOption) == 228 && offsetof(HB_FormatBlock, managerExtra) == 232);

// The colour block is the colour-conversion object's own layout; the session touches only
// these fields.
static_assert(sizeof(HB_ColorBlock) == 14392);
static_assert(offsetof(HB_ColorBlock, objectFlags) == 4 && offsetof(HB_ColorBlock, field52) == 52);
static_assert(offsetof(HB_ColorBlock, colorKind) == 54 && offsetof(HB_ColorBlock, grid) == 10296);

struct HB_ResourceBlock {
    uint32_t size;
    char libraryPath[260];
};
static_assert(offsetof(HB_ResourceBlock, libraryPath) == 4);

struct HB_PageDescriptor {
    int32_t imagerValue;       // handed to the Imager unchanged
    uint16_t colorMode;        // written back as 2 by HB_StartPage
    uint16_t width;
    uint16_t height;
    uint16_t orientation;      // 1..4, quarter turns
    float extentX;
    float extentY;
};
static_assert(sizeof(HB_PageDescriptor) == 20);
static_assert(offsetof(HB_PageDescriptor, colorMode) == 4 && offsetof(HB_PageDescriptor, orientation) == 10);
static_assert(offsetof(HB_PageDescriptor, extentX) == 12 && offsetof(HB_PageDescriptor, extentY) == 16);

// The stream formatter reads the attribute words; the session reads the printable area,
// the turn flag and the page side.
struct HB_PageParameter {
    int32_t size;
    uint16_t turnFlag;
    uint16_t attribute6;
    float printableLeft;
    float printableTop;
    int32_t attribute16;
    int32_t attribute20;
    uint16_t attribute24;
    uint16_t attribute26;
    uint16_t attribute28;
    uint16_t attribute30;
    uint16_t attribute32;
    uint16_t pageSide;
    float printableWidthLess1;
    float printableHeightLess1;
    uint16_t attribute44;
    uint16_t reserved46;
};
static_assert(sizeof(HB_PageParameter) == 48);
static_assert(offsetof(HB_PageParameter, printableLeft) == 8 && offsetof(HB_PageParameter, attribute16) == 16);
static_assert(offsetof(HB_PageParameter, attribute24) == 24 && offsetof(HB_PageParameter, pageSide) == 34);
static_assert(offsetof(HB_PageParameter, printableWidthLess1) == 36 && offsetof(HB_PageParameter, attribute44) == 44);

// What the session builds twice from the format block for the edge-sink manager.
struct EdgeSinkSpec {
    int32_t formatterId;
    int32_t formatterOption;
    int32_t filterIds[16];
    int32_t filterParams[16];
    int32_t encoderId;
    int32_t encoderOption;
    int32_t planeA[6];
    int32_t planeB[6];
    void* owner;
    int32_t extra;
};
static_assert(sizeof(EdgeSinkSpec) == 208);
static_assert(offsetof(EdgeSinkSpec, encoderId) == 136 && offsetof(EdgeSinkSpec, planeA) == 144);
static_assert(offsetof(EdgeSinkSpec, owner) == 192 && offsetof(EdgeSinkSpec, extra) == 200);

// Records the session builds and hands on. The 52-byte page record goes to every
// formatter's start of plane: the caller's page parameter with its own length in the first
// word and one byte per object class behind it.
struct EsPageAttributes {
    int32_t size;              // 52
    uint16_t turnFlag;
    uint16_t attribute6;
    float printableLeft;
    float printableTop;
    int32_t attribute16;
    int32_t attribute20;
    uint16_t attribute24;
    uint16_t attribute26;
    uint16_t attribute28;
    uint16_t attribute30;
    uint16_t attribute32;
    uint16_t pageSide;
    float printableWidthLess1;
    float printableHeightLess1;
    uint16_t attribute44;
    uint8_t classValues[4];
    uint8_t reserved[2];
};
static_assert(sizeof(EsPageAttributes) == 52);
static_assert(offsetof(EsPageAttributes, pageSide) == 34 && offsetof(EsPageAttributes, attribute44) == 44);
static_assert(offsetof(EsPageAttributes, classValues) == 46 && offsetof(EsPageAttributes, reserved) == 50);

// Where a page's bytes go: the output handle and the Renderer's second descriptor (-1: none).
struct HB_OutputLocation {
    uint64_t handle;
    int32_t secondDescriptor;
};
static_assert(sizeof(HB_OutputLocation) == 16 && offsetof(HB_OutputLocation, secondDescriptor) == 8);

// Per set: the render format, plane words 3 to 6, then plane word 2.
struct HB_RenderParameter {
    int32_t words[9];
};
static_assert(sizeof(HB_RenderParameter) == 36);

// The page-manager parameter of a page start; its first word is the page colour kind.
struct HB_PmParameter {
    int32_t words[4];
};
static_assert(sizeof(HB_PmParameter) == 16);

// Plane parameters of the second-generation encoders: coder (also the default stream count),
// distance, four class masks, skip flag.
struct Es2PlaneParams {
    int32_t coder;
    int32_t distance;
    int32_t classMasks[4];
    int32_t skip;
};
static_assert(sizeof(Es2PlaneParams) == 28);

// HB_SendJobHeader and HB_SendJobTrailer take this record.
struct HB_ByteRecord {
    uint32_t totalLength;
    uint32_t length;
    uint8_t bytes[1];
};
static_assert(offsetof(HB_ByteRecord, length) == 4 && offsetof(HB_ByteRecord, bytes) == 8);

constexpr uint32_t HB_DEFAULT_LIST_ARENA = 0x1800000;
constexpr uint32_t HB_DEFAULT_POOL_ARENA = 0x800000;
constexpr uint32_t HB_DEFAULT_RENDER_ARENA = 0x800000;
constexpr uint32_t HB_MIN_POOL_ARENA = 102416;
constexpr uint32_t HB_MIN_RENDER_ARENA = 102400;
constexpr uint32_t HB_MIN_LIST_ARENA = 102592;
constexpr size_t HB_MAX_TEMP_DIRECTORY = 243;
