/*
 * Works out the device box of an image and the matrix from its pixels to device pixels.
 * IMG_BitmapPlacement_Start records the user-space values, and IMG_BitmapPlacement_Place then
 * replaces position and matrix with device ones, so each started record is placed once. After a -1
 * the record may be partly changed and should not be used.
 */
#include "IMG_BitmapPlacement.h"

#include <cmath>
#include <cstdint>

#include "PageManager/PM_PixelRules.h"

namespace {

// Each term is inverted by itself, not the matrix as a whole. Terms near zero become 0 instead of
// huge or infinite, which keeps the empty terms of an axis-parallel matrix empty.
float inverse(float term)
{
    return std::fabs(term) < IMG_EPSILON ? 0.0f : 1.0f / term;
}

// One direction of the device box: its first pixel and size, or one pixel at the centre when
// it rounds to nothing and may collapse. A box of more pixels than a size holds is refused.
bool deviceSpan(float from, float to, uint8_t collapse, float* position, uint16_t* size, uint8_t* addOffset)
{
    // Both edges are rounded separately and the size is their difference, so images that share an
    // edge meet without a gap or overlap.
    const int32_t first = PM_Truncate(from + 0.5), last = PM_Truncate(to + 0.5);
    if (collapse != 0 && first == last) {
        *size = 1;
        *position = static_cast<float>(PM_Truncate((from + to) * 0.5 + 0.5));
        *addOffset = 0;
        return true;
    }
    // The subtraction is done in 64 bits because two far-apart 32-bit edges could overflow.
    // Without collapse, a span of 0 is accepted and gives size 0.
    const int64_t span = int64_t{last} - first;
    if (span < 0 || span > UINT16_MAX)
        return false;
    *size = static_cast<uint16_t>(span);
    *position = static_cast<float>(first);
    return true;
}

}  // namespace

IMG_BitmapPlacement IMG_BitmapPlacement_Start(float x, float y, float a, float b, float c, float d, uint8_t collapse)
{
    IMG_BitmapPlacement p{};
    p.position = IMG_Point{x, y};
    p.matrix = IMG_Matrix{inverse(a), inverse(b), inverse(c), inverse(d), 0, 0};
    p.collapse = collapse == 1 ? 1 : 0;
    p.offsetX = p.offsetY = 1;
    return p;
}

float IMG_BitmapPlacement_Sign(float v)
{
    return v > 0 ? 1.0f : v < 0 ? -1.0f : 0.0f;
}

bool IMG_BitmapPlacement_QuarterTurn(int32_t orientation)
{
    return orientation == IMG_ORIENT_QUARTER || orientation == IMG_ORIENT_THREE_QUARTER ||
           orientation == IMG_ORIENT_EXCHANGE || orientation == IMG_ORIENT_EXCHANGE_REVERSED;
}

int32_t IMG_BitmapPlacement_Place(IMG_BitmapPlacement* p, uint16_t width, uint16_t height, const IMG_Matrix* ctm)
{
    const IMG_Point origin{0, 0}, far{static_cast<float>(width), static_cast<float>(height)};
    IMG_Point tl{}, br{};
    if (IMG_Matrix_TransformCorners(&p->matrix, &origin, &far, &tl, &br) != 0)
        return -1;
    const float xe = br.x - tl.x, ye = br.y - tl.y;
    // The user position is the image's origin corner; move it to the box's top-left.
    IMG_Point at = p->position;
    // With a half turn and extents of 100 x 50, the position (200, 300) is the far corner and
    // moves to (100, 250).
    switch (IMG_Matrix_GetOrientation(&p->matrix)) {
    case IMG_ORIENT_QUARTER:
    case IMG_ORIENT_MIRROR_X:
        at.x -= xe;
        break;
    case IMG_ORIENT_HALF:
    case IMG_ORIENT_EXCHANGE_REVERSED:
        at.x -= xe, at.y -= ye;
        break;
    case IMG_ORIENT_THREE_QUARTER:
    case IMG_ORIENT_MIRROR_Y:
        at.y -= ye;
        break;
    case IMG_ORIENT_NONE:
    case IMG_ORIENT_EXCHANGE:
        break;
    default:
        return -1;
    }
    const IMG_Point atFar{at.x + xe, at.y + ye};
    IMG_Point dp{}, dq{};
    if (IMG_Matrix_TransformCorners(ctm, &at, &atFar, &dp, &dq) != 0)
        return -1;
    // The user position was copied to at earlier, so position can now be overwritten with the
    // device corner.
    if (!deviceSpan(dp.x, dq.x, p->collapse, &p->position.x, &p->deviceWidth, &p->offsetX) ||
        !deviceSpan(dp.y, dq.y, p->collapse, &p->position.y, &p->deviceHeight, &p->offsetY))
        return -1;
    (void)IMG_Matrix_Multiply(&p->matrix, ctm, &p->matrix);
    // The position already carries the translation, so the matrix keeps only scale and turn.
    p->matrix.tx = p->matrix.ty = 0;
    // Taken again because the ctm may turn or mirror the image further; the switch above saw only
    // its own matrix.
    p->orientation = IMG_Matrix_GetOrientation(&p->matrix);
    return p->orientation == IMG_ORIENT_SKEWED ? -1 : 0;
}
