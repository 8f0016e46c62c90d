// The engine behind the FNT_* operations: its state record, the OS version code, the page
// lifecycle and the glyph placement the drawing roads share.
#pragma once
#include <cstdint>

#include "FNT_Engine.h"
#include "Imager/IMG_TextRecords.h"
#include "DeviceContext.h"
#include "Gdi.h"
#include "PageManager/PM_Requests.h"

struct FntFontCache;
struct FntGlyphImage;
struct FntGlyphConverter;
struct FntOutlineDriver;
struct FntFontRegister;

constexpr int32_t FNT_ALIGNMENT_DEFAULT = 22;

struct FntGdiEngine {
    PmPageManager* pageManager;
    MEM_Manager* pool;
    double matrix[6];
    PmDrawAttribute textAttribute;
    IMG_LogFont font;  // the current font as the engine decided it
    int32_t alignment;
    FntFontRegister* fontRegister;
    FntGlyphConverter* converter;
    FntFontCache* fontCache;
    FntOutlineDriver* driver;
    int32_t resolutionX;
    int32_t resolutionY;
    double scaleX;
    double scaleY;
    double escapement;
    double rotation;
    float pointSize;
    int32_t recording;
    int32_t outlineCapable;
    uint8_t defaultStyleFlags;
    int32_t noOutline;
    HGDIOBJ savedFont;
    HDC memoryContext;
    HDC displayContext;
    void* arena;
    int32_t osVersion;
};

struct FntEngine {
    MEM_Manager* pool;
    PmPageManager* pageManager;
    FntGdiEngine* engine;
};

// 1 to 6 for the systems the engine tells apart, 0 for any other or a failed query.
int32_t FNT_GetOsVersionCode();

[[nodiscard]] FntGdiEngine* FNT_Engine_Create(MEM_Manager* pool, PmPageManager* pageManager, int32_t resolutionX,
                                              int32_t resolutionY);
void FNT_Engine_Destroy(FntGdiEngine* engine);
int32_t FNT_Engine_StartPage(FntGdiEngine* engine, const FntPageStart* page);
int32_t FNT_Engine_EndPage(FntGdiEngine* engine);
int32_t FNT_Engine_StartDrawing(FntGdiEngine* engine, const PmDrawAttribute* attribute);
int32_t FNT_Engine_EndDrawing(FntGdiEngine* engine);
int32_t FNT_Engine_SetLogFont(FntGdiEngine* engine, FntFontRecord* font, const double* matrix);
int32_t FNT_Engine_DrawGlyphData(FntGdiEngine* engine, const double* position, FntGlyphRecord* glyph,
                                 const double* matrix);

// The device pixel of a glyph's corner: the truncated position plus the truncated offset, held
// to the int32 range.
int32_t FNT_GlyphPlace(double position, float offset);
// A cached or fresh glyph image at (x, y) through the page manager; 0 or 1.
int32_t FNT_DrawGlyphImage(FntGdiEngine* engine, const FntGlyphImage& image, int32_t x, int32_t y);
