// Tone curves from the shadow, midtone and highlight settings, and their composition with a
// class's output and gray curves.
#pragma once
#include <cstdint>

#include "CST_ColorBlock.h"

// Three straight segments through (0, 4s), (85, 4m + 85), (170, 4h + 170), ending at
// 255 + 2h; 0 and 255 are pinned. s = m = h = 0 gives the identity.
void CST_MakeToneCurve(const CstToneAdjust* group, uint8_t* curve);

// Composes the four output curves with tone groups 0..3 and the gray curve with group 0,
// then scales them by (255 - inkReduction) / 255.
void CST_BuildClassToneCurves(CstClassCurves* curves, const CstToneAdjust* groups, uint8_t inkReduction);
