// Conversion of single colours and image spans through one object class's pipeline: input
// matching, adjustment and ICC on RGB, then gray, black-only neutrals, four inks through the
// simple rule or the class's grid, and the output curves.
#pragma once
#include <cstdint>

#include "CST_ColorConverter.h"
#include "CST_Span.h"

// Class values other than 1 and 2 mean class 0. The colour is converted in place; a span from
// source to destination, which may be the same descriptor. Both answer 0, or -1 with nothing
// written when the conversion needs the class's grid and the tables hold none.
[[nodiscard]] int32_t CST_ConvertPixel(const CstColorConverter* converter, uint8_t* colour, int32_t objectClass);
[[nodiscard]] int32_t CST_ConvertSpan(const CstColorConverter* converter, const CstSpan* source, const CstSpan* destination,
                        int32_t objectClass);
