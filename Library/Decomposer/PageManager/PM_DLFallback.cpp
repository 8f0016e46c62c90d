#include "PM_DLFallback.h"

#include "Imager/MEM_Manager.h"
#include "PM_BlockPool.h"
#include "PM_DLGenerator.h"
#include "PM_DLRasterManager.h"
#include "PM_Generator.h"
#include "PM_Report.h"
#include "Renderer/RND_Renderer.h"

static const char kUnit[] = "Library/Decomposer/PageManager/PM_DLFallback.cpp";

// What the current object draws with, kept across the emptying of the list.
struct PmSavedAttribute {
    uint8_t attributeFlags;
    uint8_t threeOperand;
    uint8_t code;
    int32_t drawClass;
    PmRaster* image;
    PmRaster* pattern;
    // The pattern went to its own file: the image carries none, so it would be lost with it.
    bool patternApart;
};

static void CloseFile(MEM_Manager* memory, FILE** file)
{
    if (*file != nullptr)
        MEM_CloseFile(memory, *file);
    *file = nullptr;
}

static bool ImageHasPattern(const PmRaster* image)
{
    return reinterpret_cast<const PmImageRaster*>(image)->pattern != nullptr;
}

static int32_t SaveRasters(PM_DLGenerator* g, PmSavedAttribute* saved)
{
    saved->patternApart = false;
    if (saved->image != nullptr) {
        if (PM_DLRasterManager_SaveImage(g->rasters, saved->image) != 0)
            return 1;
        saved->patternApart = saved->pattern != nullptr && !ImageHasPattern(saved->image);
        if (saved->patternApart && PM_DLRasterManager_SavePattern(g->rasters, saved->pattern) != 0)
            return 1;
        return 0;
    }
    if (saved->pattern != nullptr)
        return PM_DLRasterManager_SavePattern(g->rasters, saved->pattern);
    return 0;
}

static int32_t RestoreRasters(PM_DLGenerator* g, const PmSavedAttribute& saved)
{
    g->image = nullptr;
    g->pattern = nullptr;
    if (saved.image != nullptr) {
        if (PM_DLRasterManager_RestoreImage(g->rasters, &g->image) != 0)
            return 1;
        if (PmPatternRaster* own = reinterpret_cast<PmImageRaster*>(g->image)->pattern)
            g->pattern = &own->head;
        else if (saved.patternApart)
            return PM_DLRasterManager_RestorePattern(g->rasters, &g->pattern);
        return 0;
    }
    if (saved.pattern != nullptr)
        return PM_DLRasterManager_RestorePattern(g->rasters, &g->pattern);
    return 0;
}

// The page cannot go on: the list may point at freed rasters, so nothing of it is rendered
// again and every further drawing call of the page fails until the page ends.
static int32_t Abandon(PM_DLGenerator* g)
{
    g->pageFailed = 1;
    g->image = nullptr;
    g->pattern = nullptr;
    PM_DLGenerator_DropPending(g);
    PM_ERROR(g->memory);
    return 1;
}

int32_t PM_DLGenerator_Fallback(PM_DLGenerator* g)
{
    // A list being rendered, or rendered already, is not rendered again under it.
    if (!g->pageOpen || g->pageFailed || g->listHandedOut) {
        PM_ERROR(g->memory);
        return 1;
    }
    if (g->currentBlock != nullptr)
        g->currentBlock->usedBytes = g->fill;
    PmSavedAttribute saved{g->attributeFlags, g->threeOperand, g->code, g->drawClass, g->image, g->pattern, false};
    if (SaveRasters(g, &saved) != 0) {
        PM_ERROR(g->memory);
        return 1;
    }
    g->page.partialRender = 1;
    // A list that holds no record since it was last emptied would render the page so far as it
    // stands: the background keeps it, and the rest makes the same room (the rasters no record
    // names go, and the heap's free bottom end goes back to its middle as the render's loan of
    // it would). A page whose every call runs out of room costs one render, not one a call.
    if (g->firstBlock == nullptr) {
        MEM_FoldFreeSpace(g->memory);
    } else {
        g->page.outputA = MEM_CreateTempFile(g->memory);
        g->page.outputB = g->page.outputA != nullptr ? MEM_CreateTempFile(g->memory) : nullptr;
        if (g->page.outputB == nullptr) {
            CloseFile(g->memory, &g->page.outputA);
            PM_ERROR(g->memory);
            return 1;
        }
        g->rows.imageFile = PM_DLRasterManager_GetImageFile(g->rasters);
        g->page.rows = &g->rows;
        if (RND_RenderPage(g->renderer, g->edgeSinkSet, &g->page, nullptr, nullptr, nullptr) != 0) {
            CloseFile(g->memory, &g->page.outputA);
            CloseFile(g->memory, &g->page.outputB);
            PM_DLRasterManager_ClearPage(g->rasters);
            return Abandon(g);
        }
        CloseFile(g->memory, &g->page.backgroundA);
        CloseFile(g->memory, &g->page.backgroundB);
        g->page.backgroundA = g->page.outputA;
        g->page.backgroundB = g->page.outputB;
        g->page.outputA = nullptr;
        g->page.outputB = nullptr;
        g->renderedInObject = 1;
    }
    // The new background holds the old one, so what the old one held stays said.
    g->page.backgroundNonCopy |= g->page.nonCopy;
    g->page.backgroundComplexPattern |= g->page.complexPattern;
    g->page.nonCopy = 0;
    g->page.complexPattern = 0;
    // The object in progress goes on as the new list's first; no record carries number 0.
    g->objectNumber = 0x100;
    PM_DLGenerator_ClearList(g);
    if (PM_DLRasterManager_ResetPage(g->rasters) != 0)
        return Abandon(g);

    g->attributeFlags = saved.attributeFlags;
    g->threeOperand = saved.threeOperand;
    g->code = saved.code;
    g->drawClass = saved.drawClass;
    if (RestoreRasters(g, saved) != 0)
        return Abandon(g);
    // Records from now on name the restored rasters.
    PM_DLGenerator_SetImage(g, g->image);
    if (g->attributeFlags & PM_FLAG_NON_COPY)
        g->page.nonCopy = 1;
    if (g->attributeFlags & PM_FLAG_COMPLEX_PATTERN)
        g->page.complexPattern = 1;
    MEM_Log(g->memory, "PM : Fallback succeeded \n");
    return 0;
}

int32_t PM_DLGenerator_FallbackFromIF(PM_Generator* generator)
{
    auto* g = static_cast<PM_DLGenerator*>(generator->record);
    MEM_Log(g->memory, "PM : Exec Fallback from [PM-IF] \n");
    return PM_DLGenerator_Fallback(g);
}
