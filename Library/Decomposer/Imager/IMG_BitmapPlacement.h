// Where an image or image mask lands on the page: its own matrix (image pixels to user space)
// and the ctm give its device box, its device size and the matrix from image pixels to device
// pixels that the transfer resamples with.
#pragma once
#include <cstddef>
#include <cstdint>

#include "IMG_Matrix.h"

struct IMG_BitmapPlacement {
    IMG_Point position;     // user position, then the device top-left corner
    IMG_Matrix matrix;      // own matrix, then own matrix x ctm without translation
    uint16_t deviceWidth;
    uint16_t deviceHeight;
    int32_t orientation;    // of the placed matrix
    uint8_t collapse;       // an extent that rounds to 0 is drawn one pixel wide at its centre
    uint8_t offsetX;        // the interface adds its offset; cleared for a collapsed direction
    uint8_t offsetY;
};

// Before placement: the record's user position, its own matrix (each of the record's terms
// inverted, 0 for a term below 2^-23), its collapse flag, both offsets added.
IMG_BitmapPlacement IMG_BitmapPlacement_Start(float x, float y, float a, float b, float c, float d,
                                              uint8_t collapse);
// Places a width x height raster; -1 when the own matrix or the ctm is neither axis-parallel
// nor a quarter turn.
int32_t IMG_BitmapPlacement_Place(IMG_BitmapPlacement* placement, uint16_t width, uint16_t height,
                                  const IMG_Matrix* ctm);
// +1, -1, or 0 for 0.
float IMG_BitmapPlacement_Sign(float v);
// The orientation classes that swap the axes.
bool IMG_BitmapPlacement_QuarterTurn(int32_t orientation);
