// The engine services the graphics library calls, and what a host playing the engine sees of
// them: every request in order, the blocks the engine handed out and took back, and a switch
// that makes a service fail.
#pragma once
#include <cstdint>
#include <vector>

#include "DdiTypes.h"

extern "C" {
// The characters of bytes firstChar .. firstChar + count - 1 of the code page (0: the ANSI code
// page) as runs of Unicode characters, each byte's glyph handle its own value. One engine block
// (EngFreeMem); null for a range outside 0-255, an unknown code page or no memory.
FD_GLYPHSET* EngComputeGlyphSet(INT codePage, INT firstChar, INT count);
// Frees an engine block; anything else is counted as a stray free and left alone.
void EngFreeMem(void* block);
}

enum class DdiService : uint8_t { ComputeGlyphSet, FreeMem, Count };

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
