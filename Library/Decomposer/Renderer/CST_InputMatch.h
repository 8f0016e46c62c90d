// Input matching: a source of given white point and gamma re-expressed as sRGB.
#pragma once
#include <cstdint>

#include "CST_ColorBlock.h"
#include "CST_Span.h"

// Fills the record from the class's settings; a white point or gamma code outside the lists
// is replaced in the settings by 6500 or 10.
void CST_BuildInputMatch(CstInputMatch* match, CstSourceSettings* source);

// Colour bytes 0 blue, 1 green, 2 red, in place.
void CST_MatchColor(const CstInputMatch* match, uint8_t* colour);

// Source channels 0..2 into destination channels 0..2.
void CST_MatchSpan(const CstInputMatch* match, const CstSpan* source, const CstSpan* destination);
