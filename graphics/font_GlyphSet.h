// The process-wide glyph sets under their own lock: the shared set the engine computes at every
// DrvEnableDriver, and the cached glyph set of the device fonts.
#pragma once
#include "DdiTypes.h"

constexpr DWORD kFontGlyphSetSpinCount = 4000;

// 1 when the lock exists afterwards.
int font_InitGlyphSetLock();
// Frees every glyph set computed so far, once each, clears the device-font set and deletes the
// lock. Nothing the engine still uses is freed before this.
void font_ReleaseGlyphSets();
// EngComputeGlyphSet(0, 0, 256) as the new shared set; earlier ones are kept until release.
// 1 when computed, 0 otherwise (the shared set stays).
int font_ComputeSharedGlyphSet();
FD_GLYPHSET* font_SharedGlyphSet();
FD_GLYPHSET* font_DeviceGlyphSet();
void font_SetDeviceGlyphSet(FD_GLYPHSET* set);
