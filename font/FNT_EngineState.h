// The engine behind the FNT_* operations: its state record, the OS version code and the page
// lifecycle. The logical-font road and the register are not built yet.
#pragma once
#include <cstdint>

#include "FNT_Engine.h"
#include "DeviceContext.h"
#include "PageManager/PM_Requests.h"

struct FntFontCache;
struct FntGlyphConverter;
struct FntOutlineDriver;
struct FntFontRegister;

constexpr int32_t FNT_ALIGNMENT_DEFAULT = 22;

struct FntGdiEngine {
    PmPageManager* pageManager;
    MEM_Manager* pool;
    double matrix[6];
    PmDrawAttribute textAttribute;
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
int32_t FNT_Engine_DrawGlyphData(FntGdiEngine* engine, const double* position, FntGlyphRecord* glyph,
                                 const double* matrix);
