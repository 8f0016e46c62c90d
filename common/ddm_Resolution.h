// The resolution limit by paper size: the longer paper side stays within 28000 dots.
#pragma once
#include "WinTypes.h"

// 1 when the resolution fits or was lowered to 600, 300 or 200 dpi; 0 when a read or write
// fails, the paper has no length or no resolution of 200 dpi or more fits (nothing written).
[[nodiscard]] int ddm_LimitResolutionForPaper(BYTE* devmode);
