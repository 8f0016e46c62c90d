// The engine services the graphics library calls, and what a host playing the engine sees of
// them: every request in order, the blocks the engine handed out and took back, and a switch
// that makes a service fail.
#pragma once
#include <cstdint>
#include <vector>

#include "DdiFont.h"
#include "DdiTypes.h"

extern "C" {
// The characters of bytes firstChar .. firstChar + count - 1 of the code page (0: the ANSI code
// page) as runs of Unicode characters, each byte's glyph handle its own value. One engine block
// (EngFreeMem); null for a range outside 0-255, an unknown code page or no memory.
FD_GLYPHSET* EngComputeGlyphSet(INT codePage, INT firstChar, INT count);
// Frees an engine block; anything else is counted as a stray free and left alone.
void EngFreeMem(void* block);

// A device-managed surface of size in the format; the driver's handle is kept with it.
HSURF EngCreateDeviceSurface(DHSURF driverSurface, SIZEL size, ULONG format);
// Ties a surface to the device with the drawing calls the driver hooks. FALSE for a surface the
// engine did not make.
BOOL EngAssociateSurface(HSURF surface, HDEV device, FLONG hooks);
BOOL EngDeleteSurface(HSURF surface);
// A palette in the mode (PAL_BGR and the other fixed modes need no colours).
HPALETTE EngCreatePalette(ULONG mode, ULONG count, ULONG* colours, FLONG red, FLONG green, FLONG blue);
BOOL EngDeletePalette(HPALETTE palette);
}

enum class DdiService : uint8_t {
    ComputeGlyphSet,
    FreeMem,
    CreateDeviceSurface, // arguments: driver surface, width << 32 | height, format
    AssociateSurface,    // surface, device, hooks
    DeleteSurface,       // surface
    CreatePalette,       // mode, count, colours
    DeletePalette,       // palette
    AllocRbrush,         // bytes
    GetClipPath,         // clip; result the path handed out
    DeletePath,          // path
    Count
};

struct DdiRequest {
    DdiService service;
    intptr_t arguments[3];
    const void* result; // the block handed out, or the block given back
};

// Makes a service answer failure from now on (or stop doing so).
void DDI_FailService(DdiService service, bool fail);
// The requests made since the last clear.
std::vector<DdiRequest> DDI_Requests();
void DDI_ClearRequests();
// Engine blocks handed out and not yet freed; frees of blocks the engine never gave (or gave
// back already).
long DDI_LiveEngineBlocks();
long DDI_StrayFrees();
// Surfaces and palettes made and not yet deleted; deletes of ones the engine never made.
long DDI_LiveSurfaces();
long DDI_LivePalettes();
long DDI_StrayDeletes();
// Paths CLIPOBJ_ppoGetPath handed out and EngDeletePath has not taken back; deletes of paths it
// never handed out (also counted by DDI_StrayDeletes).
long DDI_LivePaths();
