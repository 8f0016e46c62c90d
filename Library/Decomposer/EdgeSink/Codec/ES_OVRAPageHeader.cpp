/*
 * Turns a page's depth code, size and pixel format into the bytes of one of two fixed-layout
 * headers, each opening with a four-byte magic followed by big-endian words written through a
 * cursor that moves on four bytes at a time.
 */
#include "ES_OVRAPageHeader.h"

#include <cstring>

#include "ES_OVRAPixelModel.h"

namespace {

uint8_t* putBig32(uint8_t* out, int32_t value)
{
    uint32_t v = uint32_t(value);
    out[0] = uint8_t(v >> 24);
    out[1] = uint8_t(v >> 16);
    out[2] = uint8_t(v >> 8);
    out[3] = uint8_t(v);
    return out + 4;
}

// 8 bits a component, 8 more for a tag; four-component pages have no room for one.
int32_t bitsPerPixel(int32_t colourSpace, bool tagged)
{
    switch (ES_OVRAPageKind(colourSpace)) {
    case OVRA_PAGE_GREY:
        return tagged ? 16 : 8;
    case OVRA_PAGE_THREE:
        return tagged ? 32 : 24;
    case OVRA_PAGE_FOUR:
        return 32;
    default:
        return -1;
    }
}

}

int32_t ES_BuildOVRAPageHeader(uint8_t out[OVRA_SPOOL_HEADER_SIZE], int32_t depthCode, int32_t width, int32_t height,
                               const EsPixelFormat* format)
{
    // Tested first because this form stores the colour space as it is and so succeeds for any
    // value; 4 magic bytes, six words and 4 trailer bytes make the 32.
    if (depthCode == OVRA_DEPTH_FLAGS) {
        std::memcpy(out, OVRA_SPOOL_MAGIC, 4);
        uint8_t* p = putBig32(out + 4, width);
        p = putBig32(p, height);
        p = putBig32(p, format->colourSpace);
        p = putBig32(p, format->components);
        p = putBig32(p, format->alphaPosition);
        p = putBig32(p, format->componentOrder);
        std::memcpy(p, OVRA_SPOOL_TRAILER, 4);
        return OVRA_SPOOL_HEADER_SIZE;
    }
    int32_t bits = bitsPerPixel(format->colourSpace, depthCode != OVRA_DEPTH_NONE);
    // Checked before the first write, so a refused page leaves out untouched.
    if (bits < 0)
        return -1;
    std::memcpy(out, OVRA_SHORT_MAGIC, 4);
    uint8_t* p = putBig32(out + 4, width);
    p = putBig32(p, height);
    putBig32(p, bits);
    return OVRA_SHORT_HEADER_SIZE;
}
