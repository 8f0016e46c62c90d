// The answer of the page-end query (escape 0x5001) that the graphics library writes and the
// user-interface library's overlay drawing reads: which drawings are due and where they go.
#pragma once
#include <cstddef>

#include "WinTypes.h"

constexpr int kEscPageEndQuery = 0x5001;
constexpr int kEscOverlayOffset = 0x5004;

struct PageEndAnswer {
    DWORD sheetOverlayDue;  // at ENDDOC drawn on an extra page
    DWORD pageOverlayDue;   // only at ENDPAGE
    DWORD stampDue;
    // {left, top, right, bottom} in device pixels at the job's resolution: the area the overlay
    // is placed in, and the page's second rectangle (its pairs exchanged for a turned page).
    float area[4];
    float page[4];
};
static_assert(sizeof(PageEndAnswer) == 44);
static_assert(offsetof(PageEndAnswer, area) == 12 && offsetof(PageEndAnswer, page) == 28);
