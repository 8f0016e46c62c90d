// The display list's raster manager: keeps each pattern and image that objects take as their
// source once, patterns and small images in the list heap, large images in the page's image
// spool file, and keeps the per-band account of image rows the Renderer will have to hold.
//
// AddPattern and AddImage answer 0 with a raster, 1 for a bad request, or 0 with a null raster
// when there was no room: the generator then runs the fallback and asks once more.
#pragma once
#include <cstdint>
#include <cstdio>

#include "PM_DisplayList.h"
#include "PM_Requests.h"

struct MEM_Manager;

struct PmImageBand {
    int32_t committed;
    int32_t tentative;
    int32_t imageCount;
};

// List records around the rasters; objects point at the raster, the first member.
struct PmPatternEntry {
    PmPatternRaster raster;
    PmPatternEntry* next;
    int32_t id;
};

struct PmImageEntry {
    PmImageRaster raster;
    PmImageEntry* next;
};

constexpr int32_t PM_PATTERN_SLOTS = 11;
constexpr int32_t PM_ANONYMOUS_SLOT = 10;

struct PM_DLRasterManager {
    MEM_Manager* memory;
    int32_t areaWidth;
    int32_t areaHeight;
    int32_t pageWidth;
    int32_t pageHeight;
    int32_t bandHeight;   // 16 rows
    int32_t bandBudget;   // area width * 192 bytes
    int32_t bandCount;    // (page height + 15) / 16 + 1
    PmImageBand* bands;
    int32_t memoryLimit;  // images below this many pixel bytes stay in the heap
    int32_t fileLimit;    // the spool file never reaches this size
    PmImageEntry* images;
    PmPatternEntry* patterns;
    FILE* spoolFile;
    int32_t spoolSize;    // where the next file image begins
    PmImageRaster savedImage;
    FILE* savedImageFile;
    PmPatternRaster savedPattern;
    FILE* savedPatternFile;
    PmPatternEntry** slots;  // slot id mod 10 for patterns with an id, slot 10 for the last anonymous one
    int32_t slotDivisor;
    uint8_t* lineBuffer;
    int32_t lineBufferSize;
};

[[nodiscard]] PM_DLRasterManager* PM_DLRasterManager_Create(MEM_Manager* memory, int32_t areaWidth, int32_t areaHeight);
void PM_DLRasterManager_Destroy(PM_DLRasterManager* manager);

int32_t PM_DLRasterManager_StartPage(PM_DLRasterManager* manager, int32_t pageWidth, int32_t pageHeight);
int32_t PM_DLRasterManager_AddPattern(PM_DLRasterManager* manager, const PM_Pattern* pattern, PmRaster** raster,
                                      uint8_t code);
int32_t PM_DLRasterManager_AddImage(PM_DLRasterManager* manager, PmImage* image, PmRaster** raster, uint8_t code,
                                    PmRaster* pattern);
FILE* PM_DLRasterManager_GetImageFile(const PM_DLRasterManager* manager);
// Frees every raster, closes the spool file and any saved raster and frees the band table.
void PM_DLRasterManager_ClearPage(PM_DLRasterManager* manager);
// After a fallback: frees every raster and starts a new, empty spool file; the band table stays.
int32_t PM_DLRasterManager_ResetPage(PM_DLRasterManager* manager);

// The fallback carries the current pattern and image over a reset through temporary files.
int32_t PM_DLRasterManager_SavePattern(PM_DLRasterManager* manager, const PmRaster* pattern);
int32_t PM_DLRasterManager_RestorePattern(PM_DLRasterManager* manager, PmRaster** pattern);
int32_t PM_DLRasterManager_SaveImage(PM_DLRasterManager* manager, const PmRaster* image);
int32_t PM_DLRasterManager_RestoreImage(PM_DLRasterManager* manager, PmRaster** image);
