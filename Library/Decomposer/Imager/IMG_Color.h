// Colours as the brushes keep them: three bytes and a colour-space mode.
#pragma once
#include <cstdint>

// Turns a colour into RGB in place: mode 0 keeps the three bytes, mode 1 makes all three
// 255 minus the gray byte, any other mode gives black. Returns 0.
int32_t IMG_Color_ApplyColorMode(int32_t mode, uint8_t* colour);
