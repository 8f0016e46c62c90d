/*
 * Builds and runs the engine that draws glyphs onto a page through the page manager. FntEngine is
 * a thin handle whose functions check for null and forward to the FntGdiEngine inside, which owns
 * the font register, outline driver, glyph converter, cache arena and cache, all allocated from
 * one pool. A glyph is placed by its matrix, looked up in the cache, converted on a miss, stored
 * and drawn. Page start and end open and close the device contexts. Status results are 0 for
 * success and nonzero for failure.
 */
#include "FNT_EngineState.h"

#include <cmath>
#include <cstring>

#include "FNT_FontCache.h"
#include "FNT_GlyphData.h"
#include "FNT_OutlineDriver.h"
#include "FNT_Register.h"
#include "FNT_TextRun.h"
#include "Imager/IMG_TextRecords.h"
#include "MEM_Manager.h"
#include "PageManager/PM_PageManager.h"
#include "System.h"

namespace {
struct VersionRow {
    DWORD platform;
    DWORD major;
    DWORD minor;
    int32_t code;
};
// Rows match on platform, major and minor exactly, so a version not listed here gets code 0.
constexpr VersionRow kVersions[] = {
    {VER_PLATFORM_WIN32_WINDOWS, 4, 0, 1}, {VER_PLATFORM_WIN32_WINDOWS, 4, 10, 2},
    {VER_PLATFORM_WIN32_WINDOWS, 4, 90, 3}, {VER_PLATFORM_WIN32_NT, 4, 0, 4},
    {VER_PLATFORM_WIN32_NT, 5, 0, 5},       {VER_PLATFORM_WIN32_NT, 5, 1, 6},
};

// Releases the page's font and device contexts; safe when none are open.
void closeContexts(FntGdiEngine* e)
{
    // A font cannot be deleted while it is selected, so the saved font goes back in first;
    // SelectObject then hands out the page's font, which is deleted before its context goes.
    if (e->savedFont != nullptr) {
        HGDIOBJ current = SelectObject(e->memoryContext, e->savedFont);
        if (current != nullptr)
            DeleteObject(current);
        e->savedFont = nullptr;
    }
    if (e->memoryContext != nullptr)
        DeleteDC(e->memoryContext);
    if (e->displayContext != nullptr)
        DeleteDC(e->displayContext);
    // Cleared pointers make a repeated call harmless: page start, page end and engine destruction
    // all come through here.
    e->memoryContext = nullptr;
    e->displayContext = nullptr;
}

// Also used on a half-built engine, where parts not yet created are null. The converter goes
// before the driver it was created with, the cache before the arena it was given, and the engine
// last because its pool pointer is needed until then.
void destroyParts(FntGdiEngine* e)
{
    FNT_Register_Destroy(e->fontRegister);
    FNT_GlyphConverter_Destroy(e->converter);
    if (e->driver != nullptr)
        FNT_OutlineDriver_Destroy(e->driver);
    FNT_FontCache_Destroy(e->fontCache);
    if (e->arena != nullptr)
        MEM_Free(e->pool, e->arena);
    MEM_Free(e->pool, e);
}
} // namespace

// Each part is truncated toward zero before adding: 10.7 and 0.6 give 10 + 0 = 10, not 11. The
// 64-bit sum is clamped, so extreme positions stick at the limits and do not wrap to the other
// side of the page.
int32_t FNT_GlyphPlace(double position, float offset)
{
    const int64_t v = int64_t{FNT_SaturateInt32(std::trunc(position))} + FNT_SaturateInt32(std::trunc(offset));
    return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

// An image comes either as run lists or as a plain bitmap, and each has its own page manager call.
// Comparing with 0 turns whatever failure code comes back into 1.
int32_t FNT_DrawGlyphImage(FntGdiEngine* e, const FntGlyphImage& image, int32_t x, int32_t y)
{
    if (image.kind == FNT_IMAGE_RUNS) {
        const PmRunBitmap runs{x, y, image.height, image.width, static_cast<uint8_t>(image.bytesPerRow & 0xFF),
                               image.rowEntries, image.runCount, image.rowCounts, image.runs};
        return PM_DrawRunBitmap(e->pageManager, &runs) != 0;
    }
    const PmBitmap bitmap{x, y, image.height, image.width, 1, image.bits};
    return PM_DrawBitmap(e->pageManager, &bitmap) != 0;
}

int32_t FNT_GetOsVersionCode()
{
    OSVERSIONINFOEXA info{};
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
    // The extended structure is tried first; systems that refuse its size get a second try with
    // the basic one. The cast works because both begin with the same fields.
    if (GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info)) == FALSE) {
        info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
        if (GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info)) == FALSE)
            return 0;
    }
    for (const VersionRow& row : kVersions)
        if (row.platform == info.dwPlatformId && row.major == info.dwMajorVersion && row.minor == info.dwMinorVersion)
            return row.code;
    return 0;
}

FntGdiEngine* FNT_Engine_Create(MEM_Manager* pool, PmPageManager* pageManager, int32_t resolutionX,
                                int32_t resolutionY)
{
    if (pool == nullptr)
        return nullptr;
    auto* e = static_cast<FntGdiEngine*>(MEM_Alloc(pool, sizeof(FntGdiEngine)));
    if (e == nullptr)
        return nullptr;
    // Zeroing matters: the null checks below and in destroyParts depend on parts not yet made
    // being null.
    std::memset(e, 0, sizeof(*e));
    e->pageManager = pageManager;
    e->pool = pool;
    e->fontRegister = FNT_Register_Create(pool);
    if (e->fontRegister != nullptr)
        e->driver = FNT_OutlineDriver_Create(pool, resolutionX, resolutionY);
    if (e->driver != nullptr)
        e->converter = FNT_GlyphConverter_Create(pool, e->driver);
    if (e->converter != nullptr)
        e->arena = MEM_Alloc(pool, FNT_GLYPH_ARENA_BYTES);
    if (e->arena != nullptr)
        e->fontCache = FNT_FontCache_Create(pool, e->arena, FNT_GLYPH_ARENA_BYTES);
    // Each step above runs only if the one before it succeeded, so a null cache stands for a
    // failure anywhere in the chain.
    if (e->fontCache == nullptr) {
        destroyParts(e);
        return nullptr;
    }
    e->resolutionX = resolutionX;
    e->resolutionY = resolutionY;
    e->osVersion = FNT_GetOsVersionCode();
    // Codes 1 to 3 are the 9x rows of kVersions.
    e->defaultStyleFlags = e->osVersion >= 1 && e->osVersion <= 3 ? 3 : 0;
    // Set for the NT 4.0 row and for versions that kVersions does not list.
    e->noOutline = e->osVersion == 0 || e->osVersion == 4 ? 1 : 0;
    e->alignment = FNT_ALIGNMENT_DEFAULT;
    return e;
}

void FNT_Engine_Destroy(FntGdiEngine* engine)
{
    if (engine == nullptr)
        return;
    // A job abandoned mid-page never ends its page: its contexts are released here.
    closeContexts(engine);
    destroyParts(engine);
}

int32_t FNT_Engine_StartPage(FntGdiEngine* engine, const FntPageStart* page)
{
    if (engine == nullptr || page == nullptr)
        return 1;
    // Contexts of a page that never ended are not leaked.
    closeContexts(engine);
    // Alignment and recording do not carry over from one page to the next.
    engine->alignment = FNT_ALIGNMENT_DEFAULT;
    engine->recording = 0;
    engine->displayContext = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    engine->memoryContext = CreateCompatibleDC(engine->displayContext);
    SetMapMode(engine->displayContext, MM_TEXT);
    return 0;
}

int32_t FNT_Engine_EndPage(FntGdiEngine* engine)
{
    if (engine == nullptr)
        return 1;
    closeContexts(engine);
    engine->recording = 0;
    (void)FNT_Register_Clear(engine->fontRegister);
    return 0;
}

int32_t FNT_Engine_StartDrawing(FntGdiEngine* engine, const PmDrawAttribute* attribute)
{
    if (engine == nullptr || attribute == nullptr)
        return 1;
    // A copy is kept, so the caller's attribute need not outlive this call. Its raster operation
    // is replaced by PM_ROP_COPY, both in the copy and in what the page manager receives.
    engine->textAttribute = *attribute;
    engine->textAttribute.ropWord = PM_ROP_COPY;
    const PmDrawAttribute& a = engine->textAttribute;
    return PM_StartDrawing(engine->pageManager, a.drawClass, a.colour, a.pattern, PM_ROP_COPY) != 0;
}

int32_t FNT_Engine_EndDrawing(FntGdiEngine* engine)
{
    // The null test comes first and short-circuits, so a null engine gives 1 without touching the
    // page manager.
    return engine == nullptr || PM_EndDrawing(engine->pageManager) != 0;
}

// Draws one glyph from its raw data, reusing a cached image where possible. Run form is tried
// before bitmap form, and a glyph with no width or height counts as success with nothing drawn or
// cached.
int32_t FNT_Engine_DrawGlyphData(FntGdiEngine* engine, const double* position, FntGlyphRecord* glyph,
                                 const double* m)
{
    if (engine == nullptr || position == nullptr || glyph == nullptr || m == nullptr || glyph->dataPtr == nullptr)
        return 1;
    const auto* data = static_cast<const uint8_t*>(glyph->dataPtr);
    // The usual affine transform: with m = {2, 0, 0, 2, 10, 20}, position (3, 4) lands at X = 16
    // and Y = 28.
    const double X = m[0] * position[0] + m[2] * position[1] + m[4];
    const double Y = m[1] * position[0] + m[3] * position[1] + m[5];
    // A value of 0 gives the glyph no identity in the cache, so it is converted anew each time it
    // is drawn.
    const bool cached = glyph->value != 0;
    // The matrix goes into the key because the converted image depends on it.
    const FntGlyphKey key = FNT_GlyphDataKey(glyph->value, data[1], m);
    FntGlyphImage image{};
    if (cached) {
        if (FNT_FontCache_Lookup(engine->fontCache, &key, &image) != 0)
            return 1;
        // A lookup can succeed without finding anything; the kind then stays FNT_IMAGE_NONE and
        // conversion follows. A found image is drawn but not freed here, unlike the one converted
        // below.
        if (image.kind != FNT_IMAGE_NONE)
            return FNT_DrawGlyphImage(engine, image, FNT_GlyphPlace(X, image.xOffset), FNT_GlyphPlace(Y, image.yOffset));
    }
    FntGlyphImage stored{};
    if (FNT_GlyphDataToRuns(engine->converter, data, &image, m) != 0)
        return 1;
    if (image.width == 0 || image.height == 0) {
        FNT_FreeGlyphImage(engine->pool, &image);
        return 0;
    }
    // No row counts means that the conversion gave no run form, so the same image is filled again
    // as a bitmap.
    if (image.rowCounts == nullptr) {
        if (FNT_GlyphDataToBitmap(engine->converter, data, &image, m) != 0)
            return 1;
        if (image.width == 0 || image.height == 0 || image.bits == nullptr) {
            FNT_FreeGlyphImage(engine->pool, &image);
            return 0;
        }
    }
    int32_t result = 0;
    // The local image is still drawn and freed after the insert, so the cache must hold its own
    // copy. A failed insert skips the drawing and is reported.
    if (cached)
        result = FNT_FontCache_Insert(engine->fontCache, &key, &image, &stored);
    if (result == 0)
        result = FNT_DrawGlyphImage(engine, image, FNT_GlyphPlace(X, image.xOffset), FNT_GlyphPlace(Y, image.yOffset));
    // Reached after success and failure alike, so the converted image is released either way.
    FNT_FreeGlyphImage(engine->pool, &image);
    return result;
}

// ---- The interface the Imager calls.

FntEngine* FNT_Create(MEM_Manager* pool, PmPageManager* pageManager, int32_t resolutionX, int32_t resolutionY)
{
    if (pool == nullptr)
        return nullptr;
    auto* handle = static_cast<FntEngine*>(MEM_Alloc(pool, sizeof(FntEngine)));
    if (handle == nullptr)
        return nullptr;
    *handle = FntEngine{pool, pageManager, FNT_Engine_Create(pool, pageManager, resolutionX, resolutionY)};
    // Without an engine the handle is of no use, so it is freed and the caller gets null, never a
    // half-made handle.
    if (handle->engine == nullptr) {
        MEM_Free(pool, handle);
        return nullptr;
    }
    return handle;
}

void FNT_Destroy(FntEngine* handle)
{
    if (handle == nullptr)
        return;
    // The engine goes first, while the handle that points to it still exists.
    FNT_Engine_Destroy(handle->engine);
    MEM_Free(handle->pool, handle);
}

int32_t FNT_StartPage(FntEngine* handle, const FntPageStart* page)
{
    // This forwarder and its neighbours answer 1 for a null handle, the same result the engine
    // functions give for missing arguments.
    return handle == nullptr ? 1 : FNT_Engine_StartPage(handle->engine, page);
}

int32_t FNT_EndPage(FntEngine* handle)
{
    return handle == nullptr ? 1 : FNT_Engine_EndPage(handle->engine);
}

int32_t FNT_StartDrawing(FntEngine* handle, const PmDrawAttribute* attribute)
{
    return handle == nullptr ? 1 : FNT_Engine_StartDrawing(handle->engine, attribute);
}

int32_t FNT_EndDrawing(FntEngine* handle)
{
    return handle == nullptr ? 1 : FNT_Engine_EndDrawing(handle->engine);
}

int32_t FNT_DrawGlyphData(FntEngine* handle, const double* position, FntGlyphRecord* glyph, const double* matrix)
{
    return handle == nullptr ? 1 : FNT_Engine_DrawGlyphData(handle->engine, position, glyph, matrix);
}

int32_t FNT_SetLogFont(FntEngine* handle, FntFontRecord* font, const double* matrix)
{
    return handle == nullptr ? 1 : FNT_Engine_SetLogFont(handle->engine, font, matrix);
}

int32_t FNT_DrawText(FntEngine* handle, double* position, FntTextRecord* text, int32_t flags, const double* rectangle)
{
    return handle == nullptr ? 1 : FNT_Engine_DrawText(handle->engine, position, text, flags, rectangle);
}

int32_t FNT_StartFontRegister(FntEngine* handle)
{
    if (handle == nullptr || handle->engine == nullptr || handle->engine->fontRegister == nullptr)
        return 1;
    // Starting a page sets the engine's flag back to 0, so recording has to be started after
    // FNT_StartPage.
    handle->engine->recording = 1;
    handle->engine->fontRegister->recording = 1;
    return 0;
}

int32_t FNT_EndFontRegister(FntEngine* handle)
{
    if (handle == nullptr || handle->engine == nullptr || handle->engine->fontRegister == nullptr)
        return 1;
    handle->engine->recording = 0;
    // Page end runs the same clearing, so fetch the records with FNT_GetFontRegister before
    // calling either.
    return FNT_Register_Clear(handle->engine->fontRegister);
}

int32_t FNT_GetFontRegister(FntEngine* handle, void** records, int32_t* count)
{
    if (records == nullptr || handle == nullptr || handle->engine == nullptr || handle->engine->fontRegister == nullptr)
        return 1;
    FntRegisterEntry* first = nullptr;
    // *records is written only on success; on failure the caller's pointer keeps its old value.
    if (FNT_Register_Get(handle->engine->fontRegister, &first, count) != 0)
        return 1;
    *records = first;
    return 0;
}
