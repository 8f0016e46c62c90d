// Stored and shown forms of the settings the pages show with a unit or a scale: lengths kept in
// tenths, the colour-adjustment levels kept as one bit per level, millimetres shown as inches.
#pragma once
#include "WinTypes.h"

constexpr int kUiShownToStored = 1;
constexpr int kUiStoredToShown = 2;

// value and out: 32 bits for items 392-403 and 1856, else 16 bits (signed for type 2). 1 when
// the item has a conversion and out holds the result; 0 with the value copied otherwise.
int ui_ConvertItemUnits(int direction, WORD id, WORD type, const void* value, void* out);
// Tenths of a millimetre to hundredths of an inch, halves away from zero; items 268, 269 and
// 324 are kept within -19..19.
LONG ui_MmToInch(LONG value, WORD id);
