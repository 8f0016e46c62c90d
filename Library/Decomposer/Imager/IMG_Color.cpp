#include "IMG_Color.h"

#include "IMG_Brush.h"

int32_t IMG_Color_ApplyColorMode(int32_t mode, uint8_t* colour)
{
    if (mode == IMG_COLOR_MODE_RGB)
        return 0;
    // A gray byte is a darkness: 0 is white.
    const uint8_t level = mode == IMG_COLOR_MODE_GRAY ? static_cast<uint8_t>(255 - colour[0]) : 0;
    colour[0] = colour[1] = colour[2] = level;
    return 0;
}
