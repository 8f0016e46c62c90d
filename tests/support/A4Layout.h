// The layout record the imposition tests and benchmarks start from: A4 (code 9) for page and
// sheet with 4 mm offsets and margins, one page per sheet, zoom 100 %, 600 dpi.
#pragma once
#include "pdev_State.h"

inline LayoutRecord A4_Layout()
{
    LayoutRecord l{};
    for (PaperHead* h : {&l.physical, &l.logical}) {
        h->paperId = 9;
        h->width = 2100;
        h->height = 2970;
        h->printableWidth = 2020;
        h->printableHeight = 2890;
        h->offsetX = h->offsetY = 40;
        h->left = h->right = h->top = h->bottom = 40;
    }
    l.zoom = 100;
    l.pagesPerSheet = 1;
    l.gridColumns = l.gridRows = 1;
    l.resolutionX = l.resolutionY = 600;
    return l;
}
