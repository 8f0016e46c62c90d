// The page-buffer mode's rasters: the current object's image (or the coverage image of an
// enlarged image) and its pattern, one of each at a time. Images stay in the heap or go to the
// page's image spool file; painters read source rows through a forward-only window with
// palettes expanded to 3-byte pixels. Results are 0 for success and 1 for failure.
#pragma once
#include <cstdint>
#include <cstdio>

#include "PM_Requests.h"

struct MEM_Manager;

constexpr uint8_t PM_VB_IMAGE_COVERAGE = 3;  // the 8-bit coverage of an enlarged image
constexpr int32_t PM_VB_WINDOW_BYTES = 0x80000;

struct PmVbPattern {
    uint8_t kind;            // 0, 1, 2 as PM_Pattern
    uint8_t reserved;
    uint16_t code;
    int16_t originX;         // reduced modulo the size
    int16_t originY;
    uint16_t width;
    uint16_t height;
    uint8_t foreground[4];   // red, green, blue, 0
    uint8_t background[4];
    uint8_t* pixels;         // a byte per pixel (0xFF the foreground) for kinds 0 and 1, three for 2
};

struct PmVbImage {
    uint8_t kind;            // PM_IMAGE_RGB24, PM_IMAGE_BILEVEL, PM_IMAGE_INDEXED8 or PM_VB_IMAGE_COVERAGE
    uint16_t code;
    int16_t x;
    int16_t y;
    uint16_t destinationWidth;
    uint16_t destinationHeight;
    uint16_t sourceWidth;
    uint16_t sourceHeight;
    PmVbPattern* pattern;    // painted with the image under a three-operand code, or null
    uint8_t* allocation;     // palette and pixels in one heap block, or the palette alone
    uint8_t* pixels;         // null when the rows are in the spool file
    int32_t fileOffset;      // -1 in memory, else where the rows start in the spool file
    uint8_t* palette;        // 6 or 768 bytes, or null
    const uint8_t* window;   // row firstRow of the window, in 3-byte pixels (1 byte for coverage)
    int32_t firstRow;        // -1 when the window is empty
    int32_t lastRow;
    double xScale;           // source size / destination size
    double yScale;
};

struct PM_VBRasterManager {
    MEM_Manager* memory;
    int32_t width;           // the page area given at creation
    int32_t height;
    int32_t pageWidth;       // the current page
    int32_t pageHeight;
    int64_t memoryLimit;     // images below it stay in the heap when they fit
    int64_t fileLimit;       // images at or above it are refused
    PmVbImage* image;
    PmVbPattern* pattern;
    FILE* spoolFile;
    uint8_t* window;         // PM_VB_WINDOW_BYTES of rows after palette expansion
    uint8_t* readBuffer;     // PM_VB_WINDOW_BYTES of rows read from the spool file
};

[[nodiscard]] PM_VBRasterManager* PM_VBRasterManager_Create(MEM_Manager* memory, int32_t width, int32_t height);
void PM_VBRasterManager_Destroy(PM_VBRasterManager* manager);
// Keeps the page size and opens the page's image spool file.
int32_t PM_VBRasterManager_StartPage(PM_VBRasterManager* manager, int32_t width, int32_t height);
// Frees the current image and pattern and closes (deletes) the spool file.
void PM_VBRasterManager_EndPage(PM_VBRasterManager* manager);

// Stores an image of kind 0, 1 or 2 as the current one (replacing any) and tells the caller in
// the request where to put the palette and pixels.
int32_t PM_VBRasterManager_AddImage(PM_VBRasterManager* manager, PmImage* request, PmVbImage** image, uint16_t code,
                                    PmVbPattern* pattern);
int32_t PM_VBRasterManager_AddEnlargedImage(PM_VBRasterManager* manager, PmEnlargedImage* request,
                                            PmVbImage** image);
// Builds the current pattern from a device pattern, replacing any.
int32_t PM_VBRasterManager_AddPattern(PM_VBRasterManager* manager, const PM_Pattern* pattern, PmVbPattern** stored,
                                      uint16_t code);
// Makes source row r of the current image part of the window; rows only move forward.
int32_t PM_VBRasterManager_FetchRow(PM_VBRasterManager* manager, int32_t row);
void PM_VBRasterManager_FreeImage(PM_VBRasterManager* manager);
void PM_VBRasterManager_FreePattern(PM_VBRasterManager* manager);

// Bytes of one window row of an image: 3 per pixel, 1 for coverage images.
int32_t PM_VBRasterManager_WindowRowBytes(const PmVbImage* image);
