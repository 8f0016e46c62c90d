// The graphics state the filter compares against: the last value sent for every attribute.
#pragma once
#include "WinTypes.h"

struct GraphicsState {
    LONG filtering; // 1: compare before sending; 0: send everything
    float matrix[6];
    float lineWidth;
    LONG lineJoin;
    LONG lineCap;
    float miterLimit;
    LONG adjustStroke;
    SHORT fillMode;
    SHORT drawMode;
    SHORT ropModeValue;
    LONG rop;
    BYTE colourDrawMethod;
    BYTE colourSpace;
    LONG colour; // 0x00RRGGBB, -1 none
    BYTE lineType;
    // The raster pattern last sent, with a copy of its data.
    LONG rasterX, rasterY;
    BYTE rasterDrawMethod, rasterColourSpace, rasterDepth;
    WORD rasterWidth, rasterHeight;
    BYTE rasterOrder;
    DWORD rasterSize;
    BYTE* rasterData;
    // The pattern background last sent.
    BYTE backgroundDrawMethod, backgroundColourSpace, backgroundFlag;
    LONG backgroundColour;
    LONG graphicsMode[2];
    SHORT patternResolution[2]; // selector 1, any other selector
};

// Zeroed global memory with the reset values and filtering on; null when memory runs out.
GraphicsState* gst_Create();
// Frees the state and its raster-pattern copy; null is ignored.
void gst_Destroy(GraphicsState* state);
// Every attribute forgotten, so that the next setting of each is sent; filtering, the ROP and
// the pattern resolutions stay, the raster pattern's copy goes.
void gst_Reset(GraphicsState* state);
void gst_ClearPatternResolution(GraphicsState* state);
void gst_ForgetSolidColour(GraphicsState* state);
void gst_FreeRasterCopy(GraphicsState* state);
