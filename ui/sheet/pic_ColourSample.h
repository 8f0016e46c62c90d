// The colour sample of control 1282: bitmap resource 373 (8 bits) whose colour table entries
// 2-127 are rewritten at every paint with the brightness, saturation and contrast of the object
// types (or the common ones), turned grey in colour mode 1. The resource and a working copy of
// its header and table live in the sheet while the page shows the sample.
#pragma once
#include "bmp_Control.h"

struct SheetContext;

struct ColourSample {
    HGLOBAL resource;
    BITMAPINFOHEADER* working;  // header and colours x RGBQUAD (GlobalAlloc)
    const BITMAPINFOHEADER* dib;  // the locked resource
    LONG colours;
};

// Loads the sample into the sheet unless it has one. 1, or 0.
int pic_LoadColourSample(SheetContext* sheet);
void pic_FreeColourSample(SheetContext* sheet);

// One range of the table and the object type whose settings it takes (3: the common ones).
struct ColourSampleRange {
    LONG first, last;
    LONG objectType;
};
// The ranges for item 1314 (adjust by object type); the number written (at most 3).
int pic_ColourSampleRanges(LONG byObjectType, ColourSampleRange out[3]);
// Rewrites entries first..last of table from source with the settings (colour mode 1: grey).
void pic_AdjustSampleColours(const RGBQUAD* source, RGBQUAD* table, LONG first, LONG last, SHORT brightness,
                             SHORT saturation, SHORT contrast, LONG colourMode);
int pic_ColourSampleBuilder(HMODULE resourceModule, HWND page, LONG controlId, BitmapItem** list,
                            HPALETTE* palette);
