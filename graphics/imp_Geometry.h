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

// Everything in device pixels, from a layout record (imp_BuildInput). Tops and bottoms are
// measured from the paper's top edge down, as the paper heads give them; the placement turns them
// into heights above the bottom edge for its own coordinates (y upwards).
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

// A rectangle in floats, in the sheet's pixels (y downwards).
struct ImpRect {
    float left, top, right, bottom;
};

ImpMatrix imp_Identity();
ImpMatrix imp_Translate(float x, float y);
// A x B.
ImpMatrix imp_Compose(const ImpMatrix& a, const ImpMatrix& b);
// F(h): y mirrored about h / 2. R180(w, h): a half turn inside a w x h area.
ImpMatrix imp_FlipY(float h);
ImpMatrix imp_HalfTurn(float w, float h);
// One pixel off the translation of each axis the matrix runs backwards.
ImpMatrix imp_PixelAdjust(ImpMatrix m);

void imp_BuildInput(const LayoutRecord* layout, ImpositionInput* in);
// M of slot n (from 1) on side s (from 1), from the page's to the sheet's coordinates, both with
// y upwards from the paper's bottom edge. The cell, when asked for, in the sheet's pixels.
ImpMatrix imp_PlacePage(const ImpositionInput& in, int n, int s, ImpRect* cell = nullptr);
ImpMatrix imp_ToDeviceMatrix(const ImpositionInput& in, const ImpMatrix& m);
// D of slot (0 to 31) on side (0 or 1), back sides turned by the binding; -1 out of range.
// turned: the sheet is fed turned.
[[nodiscard]] int imp_SlotDeviceMatrix(const LayoutRecord* layout, int slot, int side, bool turned, ImpMatrix* out);
// The cell of a slot in whole pixels of the neutral transform's drawing space (where slot frames
// are drawn): the sheet's cell mapped back through imp_NeutralMatrix; -1 out of range.
[[nodiscard]] int imp_SlotRectangle(const LayoutRecord* layout, int slot, int side, bool turned, RECTL* out);

// A booklet page in its half of a side: half 0 the upper (first) half of the sheet's height, 1
// the lower; mirror turns it by a half turn; an odd page number mirrors the alignment.
[[nodiscard]] int imp_BookletHalfMatrix(const LayoutRecord* layout, int half, bool mirror, int pageNumber,
                                        ImpMatrix* out);

// A poster's tiles: the base matrix places the page on the enlarged sheet, each tile shows one
// sheet's printable area of it.
struct ImpPosterGrid {
    ImpMatrix base;
    float tileWidth, tileHeight;
    int columns, rows;
    int columnMajor;
    int xStart, xEnd, yStart, yEnd, xStep, yStep;
};
[[nodiscard]] int imp_PosterGrid(const LayoutRecord* layout, ImpPosterGrid* grid);
// The walk of the tiles from the base matrix's signs; -1 for a skewed or degenerate base.
[[nodiscard]] int imp_PosterGridSetup(ImpPosterGrid* grid);
[[nodiscard]] int imp_PosterTileMatrix(const ImpPosterGrid& grid, int n, ImpMatrix* out);
// Tile n's place in the grid.
void imp_PosterTilePosition(const ImpPosterGrid& grid, int n, int* x, int* y);

// Neutral transforms: the sheet as its own page, one page per sheet, nothing moved or scaled.
[[nodiscard]] int imp_NeutralMatrix(const LayoutRecord* layout, ImpMatrix* out);
// The neutral transform with the surface moved by (dx, dy) of its own pixels: a drawing at (x, y)
// lands where the neutral transform puts (x + dx, y + dy).
[[nodiscard]] int imp_PosterMarkMatrix(const LayoutRecord* layout, float dx, float dy, ImpMatrix* out);
// Whether the half-turn setting (1 landscape pages, 2 portrait pages, 3 all) turns a page.
[[nodiscard]] bool imp_RotatesOnSide(LONG setting, bool landscape);
// The transform of a drawing an escape places on side (0 or 1) of a sheet, moved by (dx, dy) of its
// own pixels: one page a side, as the page is placed without its zoom, gutter, shift and
// alignment; several, the whole sheet as their cells turn it; a booklet's page, the page itself
// (placed with it). -1 out of range.
[[nodiscard]] int imp_EscapeSlotMatrix(const LayoutRecord* layout, int side, bool turned, float dx, float dy,
                                       ImpMatrix* out);
// Sheets of a booklet of the given pages: four pages a sheet.
[[nodiscard]] constexpr DWORD imp_BookletSheetCount(DWORD pages)
{
    return (pages + 3) / 4;
}
// Whether the output sheet ends up landscape.
[[nodiscard]] bool imp_SheetIsLandscape(const LayoutRecord* layout, bool booklet);
