// The font engine as the Imager reaches it: one engine per job, drawing text into the page's
// display list through the PageManager. Operations return 0 for success and 1 for failure.
#pragma once
#include <cstdint>

struct FntEngine;
struct MEM_Manager;
struct PmPageManager;
struct PmDrawAttribute;
struct IMG_LogFont;
struct IMG_CodeText;
struct IMG_DataGlyph;

// The Imager builds these records; the engine reads them as its own.
using FntFontRecord = IMG_LogFont;
using FntTextRecord = IMG_CodeText;
using FntGlyphRecord = IMG_DataGlyph;

// What a page start hands over: only the page size is meaningful.
struct FntPageStart {
    void* reserved0;
    int32_t height;
    int32_t width;
    int32_t reserved1;
    void* reserved2;
};
static_assert(sizeof(FntPageStart) == 32);

// The handle comes from the current heap of the pool; null when the engine cannot be made.
[[nodiscard]] FntEngine* FNT_Create(MEM_Manager* pool, PmPageManager* pageManager, int32_t resolutionX,
                                    int32_t resolutionY);
void FNT_Destroy(FntEngine* engine);
int32_t FNT_StartPage(FntEngine* engine, const FntPageStart* page);
int32_t FNT_EndPage(FntEngine* engine);
// Starts a PageManager object with the attribute's class, colour and pattern and the plain copy.
int32_t FNT_StartDrawing(FntEngine* engine, const PmDrawAttribute* attribute);
int32_t FNT_EndDrawing(FntEngine* engine);
// matrix: a, b, c, d, tx, ty. The font's character set comes back in the record.
int32_t FNT_SetLogFont(FntEngine* engine, FntFontRecord* font, const double* matrix);
// position: x, y in and the run's end point out; flags bit 0 clips to the rectangle, bit 1
// fills it with the background; rectangle: x0, y0, x1, y1 in user units.
int32_t FNT_DrawText(FntEngine* engine, double* position, FntTextRecord* text, int32_t flags,
                     const double* rectangle);
int32_t FNT_DrawGlyphData(FntEngine* engine, const double* position, FntGlyphRecord* glyph, const double* matrix);
int32_t FNT_StartFontRegister(FntEngine* engine);
int32_t FNT_EndFontRegister(FntEngine* engine);
int32_t FNT_GetFontRegister(FntEngine* engine, void** records, int32_t* count);
