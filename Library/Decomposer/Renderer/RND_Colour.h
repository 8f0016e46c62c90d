// Colour bytes on their way from the display list to a run: the list's byte order, the colour
// conversion and the output's component positions.
#pragma once
#include <cstdint>

struct CstColorConverter;

// The list stores colours in reading order (red, green, blue and the code; four-ink colours
// cyan, magenta, yellow, black from the top byte of the colour word down); the Renderer and the
// colour conversion take them the other way round (blue first; black first). RGB colours keep
// their code byte last.
void RND_ListColourOrder(uint8_t* colour, int32_t colourKind);

// Converts the colour for the object class (objectType -1: no conversion), then places its
// first pixelSize bytes by the positions unless identity is set; other bytes end up 0.
// 0, or -1 when the conversion failed (the colour is then left as it was).
[[nodiscard]] int32_t RND_OutputColour(uint8_t* colour, const CstColorConverter* converter, int32_t objectType,
                      const int32_t* positions, int32_t identity, int32_t pixelSize);

// count pixels of srcBytes (3 or 4; blue first) into pixels of dstBytes: converted for
// objectType when it is not -1, else copied, which needs four destination bytes (missing
// source bytes become 0). Byte k goes to byte positions[k] unless identity is set. src and dst
// may be the same when dstBytes is not above srcBytes. 0, or -1 when nothing could be done.
[[nodiscard]] int32_t RND_ConvertPixels(const CstColorConverter* converter, int32_t objectType,
                                        const int32_t* positions, int32_t identity, const uint8_t* src,
                                        int32_t srcBytes, uint8_t* dst, int32_t dstBytes, uint32_t count);
// Moves byte k of every 4-byte pixel to byte positions[k], in place.
void RND_PlacePixels(const int32_t* positions, uint8_t* pixels, uint32_t count);
