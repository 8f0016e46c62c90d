// Where a logical page lands on the output sheet: the placement matrix of an N-up slot with zoom,
// fit-to-cell scaling, gutters, image shift, half turns, alignment in the cell and the turn of
// back sides. Matrices are (a, b, c, d, tx, ty) with row vectors: (x, y) goes to
// (x a + y c + tx, x b + y d + ty); A x B applies A first.
#pragma once
#include "pdev_State.h"

struct ImpMatrix {
    float a, b, c, d, tx, ty;
};
static_assert(sizeof(ImpMatrix) == 24);

// Everything in device pixels, from a layout record (imp_BuildInput).
struct ImpositionInput {
    float pageWidth, pageHeight;
    float pageLeft, pageBottom, pageRight, pageTop;
    float sheetWidth, sheetHeight;
    float sheetLeft, sheetBottom, sheetRight, sheetTop;
    LONG rotate180, zoomOn, zoomPercent, landscape;
    LONG spareAxis;
    LONG orientationTurn, binding, order, pagesPerSheet, gridTurn;
    SHORT columns, rows;
    LONG gridRotation;
    LONG gutterSide;
    float gutter1, gutter2;
    LONG gutterKeepsSize;
    LONG alignment;
    float marginLeft, marginRight, marginTop, marginBottom;
    LONG shiftKind;
    float shiftX, shiftY;
};

ImpMatrix imp_Identity();
ImpMatrix imp_Translate(float x, float y);
// A x B.
ImpMatrix imp_Compose(const ImpMatrix& a, const ImpMatrix& b);

void imp_BuildInput(const LayoutRecord* layout, ImpositionInput* in);
// M of slot n (from 1) on side s (from 1), in sheet coordinates with y upwards.
ImpMatrix imp_PlacePage(const ImpositionInput& in, int n, int s);
ImpMatrix imp_ToDeviceMatrix(const ImpositionInput& in, const ImpMatrix& m);
// D of slot (0 to 31) on side (0 or 1), back sides turned by the binding; -1 out of range.
// turned: the sheet is fed turned.
[[nodiscard]] int imp_SlotDeviceMatrix(const LayoutRecord* layout, int slot, int side, bool turned, ImpMatrix* out);
