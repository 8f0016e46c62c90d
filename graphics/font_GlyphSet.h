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

// The glyph set of a device font's character set: the shared set, or for character set 128 the
// double-byte set, built once from resource 6 of type 260 of the resource module. Null when the
// set is not there.
FD_GLYPHSET* font_GetGlyphSet(BYTE charSet);
// A glyph set from the resource's bytes: a head {size, flags, glyph count, run count}, 8-byte
// runs {first character, glyph count, 4 unused}, then the glyph handles of every run in order.
// One GlobalAlloc block; null for bytes that do not hold what their head says.
FD_GLYPHSET* font_GlyphSetFromResource(const BYTE* bytes, ULONG size);
constexpr int kFontGlyphSetResourceType = 260;
constexpr int kFontGlyphSetResourceId = 6;
