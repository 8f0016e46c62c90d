// The placements beside the N-up slot: booklet halves, poster tiles, the neutral transforms the
// engine draws its own marks with, and the slot cells those marks frame.
#include <algorithm>
#include <cmath>

#include "imp_Geometry.h"

namespace {

float px(LONG tenths, DWORD dpi)
{
    return static_cast<float>(tenths) * static_cast<float>(dpi != 0 ? dpi : 600) / 254.0f;
}

// The sheet as its own page: one page per sheet, zoom off, no gutter, shift, half turn or
// alignment.
LayoutRecord neutralLayout(const LayoutRecord& layout)
{
    LayoutRecord n = layout;
    n.physical = layout.logical;
    n.pagesPerSheet = 1;
    n.gridColumns = n.gridRows = 1;
    n.turnedCells = 0;
    n.landscapeSheet = n.landscapeOrientation;
    n.zoomOn = 0;
    n.zoom = 100;
    n.item267Mode = 0;
    n.item267Values[0] = n.item267Values[1] = 0;
    n.shiftMode = 0;
    n.shift[0] = n.shift[1] = 0;
    n.item437Mode = 0;
    n.item382Mode = 0;
    n.item264Mode = 0;
    return n;
}

// The inverse of an affine matrix; false when it has none.
bool invert(const ImpMatrix& m, ImpMatrix* out)
{
    const float det = m.a * m.d - m.b * m.c;
    if (det == 0 || !std::isfinite(det))
        return false;
    const float a = m.d / det, b = -m.b / det, c = -m.c / det, d = m.a / det;
    *out = {a, b, c, d, -(m.tx * a + m.ty * c), -(m.tx * b + m.ty * d)};
    return true;
}

void apply(const ImpMatrix& m, float x, float y, float* ox, float* oy)
{
    *ox = x * m.a + y * m.c + m.tx;
    *oy = x * m.b + y * m.d + m.ty;
}

}

int imp_NeutralMatrix(const LayoutRecord* layout, ImpMatrix* out)
{
    if (layout == nullptr || out == nullptr)
        return -1;
    const LayoutRecord n = neutralLayout(*layout);
    return imp_SlotDeviceMatrix(&n, 0, 0, false, out);
}

int imp_PosterMarkMatrix(const LayoutRecord* layout, float dx, float dy, ImpMatrix* out)
{
    ImpMatrix neutral;
    if (out == nullptr || imp_NeutralMatrix(layout, &neutral) != 0)
        return -1;
    // The offset moves the surface itself, in its own pixels and before the sheet's turn: moving
    // the paper's printable origin in tenths of a millimetre instead would round each repetition
    // of an overlay by up to a tenth, move it against the offset, and refuse any offset that takes
    // the origin past the paper's edge.
    *out = imp_Compose(imp_Translate(dx, dy), neutral);
    return 0;
}

bool imp_RotatesOnSide(LONG setting, bool landscape)
{
    return (setting == 1 && landscape) || (setting == 2 && !landscape) || setting == 3;
}

int imp_EscapeSlotMatrix(const LayoutRecord* layout, int side, bool turned, float dx, float dy, ImpMatrix* out)
{
    if (layout == nullptr || out == nullptr)
        return -1;
    // A booklet's page is kept and placed in its half when its side is put together: what an
    // escape draws on it is moved on the page itself and goes where the page goes.
    if (layout->item322Mode != 0) {
        *out = imp_Translate(dx, dy);
        return 0;
    }
    // The side as its pages read it: one page keeps its own turns (the half-turn setting, the
    // back side's), several share the sheet, turned a quarter as their cells are.
    LayoutRecord unit = neutralLayout(*layout);
    unit.item437Mode = layout->pagesPerSheet > 1 ? 0 : layout->item437Mode;
    if (layout->pagesPerSheet > 1)
        unit.landscape = unit.landscapeOrientation = unit.landscapeSheet = layout->landscapeSheet;
    ImpMatrix d;
    if (imp_SlotDeviceMatrix(&unit, 0, side, turned, &d) != 0)
        return -1;
    *out = imp_Compose(imp_Translate(dx, dy), d);
    return 0;
}

bool imp_SheetIsLandscape(const LayoutRecord* layout, bool booklet)
{
    const bool turn = layout->landscapeOrientation != 0;
    bool answer;
    if (layout->turnedCells != 0)
        answer = !turn;
    else if (booklet)
        answer = turn;
    else
        answer = layout->pagesPerSheet <= 1 ? layout->landscape != 0 : turn;
    return booklet ? !answer : answer;
}

int imp_SlotRectangle(const LayoutRecord* layout, int slot, int side, bool turned, RECTL* out)
{
    if (layout == nullptr || out == nullptr || slot < 0 || slot >= 32 || (side != 0 && side != 1))
        return -1;
    ImpositionInput in;
    imp_BuildInput(layout, &in);
    ImpRect cell;
    imp_PlacePage(in, slot + 1, side + 1, &cell);
    // A turned back side turns the cell with the page.
    float x0 = cell.left, y0 = cell.top, x1 = cell.right, y1 = cell.bottom;
    if (side == 1 && ((in.binding == 2 && !turned) || (in.binding == 1 && turned))) {
        x0 = in.sheetWidth - x0;
        x1 = in.sheetWidth - x1;
        y0 = in.sheetHeight - y0;
        y1 = in.sheetHeight - y1;
    }
    ImpMatrix neutral, back;
    if (imp_NeutralMatrix(layout, &neutral) != 0 || !invert(neutral, &back))
        return -1;
    float ax, ay, bx, by;
    apply(back, x0, y0, &ax, &ay);
    apply(back, x1, y1, &bx, &by);
    out->left = static_cast<LONG>(std::floor(std::min(ax, bx) + 0.5f));
    out->top = static_cast<LONG>(std::floor(std::min(ay, by) + 0.5f));
    out->right = static_cast<LONG>(std::floor(std::max(ax, bx) + 0.5f));
    out->bottom = static_cast<LONG>(std::floor(std::max(ay, by) + 0.5f));
    return 0;
}

int imp_BookletHalfMatrix(const LayoutRecord* layout, int half, bool mirror, int pageNumber, ImpMatrix* out)
{
    if (layout == nullptr || out == nullptr || (half != 0 && half != 1))
        return -1;
    ImpositionInput in;
    imp_BuildInput(layout, &in);
    const float sheetWidth = in.sheetWidth, sheetHeight = in.sheetHeight;
    const float top = in.sheetTop, bottom = in.sheetBottom, middle = (top + bottom) / 2;
    const float left = in.sheetLeft, right = in.sheetRight;
    // The sheet crosswise: its height runs along x, and each half takes half of it.
    in.sheetWidth = sheetHeight;
    in.sheetHeight = sheetWidth;
    in.sheetLeft = half == 0 ? top : middle;
    in.sheetRight = half == 0 ? middle : bottom;
    in.sheetTop = left;
    in.sheetBottom = right;
    in.gutterSide = half == 0 ? 2 : 1;
    in.gutter1 = in.gutter2 = sheetHeight / 2 + px(layout->item324Value, layout->resolutionY);
    in.gutterKeepsSize = static_cast<LONG>(layout->item1292Flag);
    in.pagesPerSheet = 1;
    in.columns = in.rows = 1;
    in.zoomOn = 0;
    in.zoomPercent = 100;
    in.binding = 0;
    in.order = 0;
    in.gridTurn = 0;
    in.gridRotation = in.orientationTurn;
    LONG a = in.alignment;
    if (pageNumber % 2 != 0 && a >= 0 && a <= 3)
        a = in.orientationTurn ? 3 - a : a ^ 1;
    in.alignment = a;
    ImpMatrix m = imp_PlacePage(in, 1, 1);
    if (mirror)
        m = imp_Compose(m, imp_HalfTurn(sheetHeight, sheetWidth));
    m = imp_Compose(m, ImpMatrix{0, 1, -1, 0, sheetWidth, 0});
    const ImpMatrix p = imp_PixelAdjust(imp_Compose(imp_Compose(imp_FlipY(in.pageHeight), m), imp_FlipY(sheetHeight)));
    *out = imp_Compose(imp_Translate(in.pageLeft, in.pageTop), p);
    return 0;
}

int imp_PosterGrid(const LayoutRecord* layout, ImpPosterGrid* grid)
{
    if (layout == nullptr || grid == nullptr)
        return -1;
    const int columns = layout->posterColumns, rows = layout->posterRows;
    if (columns < 1 || columns > 4 || rows < 1 || rows > 4)
        return -1;
    LayoutRecord big = *layout;
    PaperHead& sheet = big.logical;
    const DWORD width = DWORD{sheet.printableWidth} * static_cast<DWORD>(columns);
    const DWORD height = DWORD{sheet.printableHeight} * static_cast<DWORD>(rows);
    const DWORD sheetWidth = 2 * DWORD{sheet.offsetX} + width, sheetHeight = 2 * DWORD{sheet.offsetY} + height;
    if (sheetWidth > 0xFFFF || sheetHeight > 0xFFFF)
        return -1;
    sheet.printableWidth = static_cast<WORD>(width);
    sheet.printableHeight = static_cast<WORD>(height);
    sheet.width = static_cast<WORD>(sheetWidth);
    sheet.height = static_cast<WORD>(sheetHeight);
    *grid = ImpPosterGrid{};
    if (imp_SlotDeviceMatrix(&big, 0, 0, false, &grid->base) != 0)
        return -1;
    grid->tileWidth = px(layout->logical.printableWidth, layout->resolutionX);
    grid->tileHeight = px(layout->logical.printableHeight, layout->resolutionY);
    grid->columns = columns;
    grid->rows = rows;
    return imp_PosterGridSetup(grid);
}

int imp_PosterGridSetup(ImpPosterGrid* grid)
{
    const ImpMatrix& m = grid->base;
    if ((m.a != 0) == (m.b != 0) || (m.c != 0) == (m.d != 0))
        return -1;
    grid->columnMajor = 0;
    grid->xStart = 0;
    grid->xEnd = grid->columns - 1;
    grid->xStep = 1;
    grid->yStart = 0;
    grid->yEnd = grid->rows - 1;
    grid->yStep = 1;
    const bool same = (m.a > 0 && m.d > 0) || (m.a < 0 && m.d < 0);
    if (!same && ((m.b > 0 && m.c < 0) || (m.b < 0 && m.c > 0))) {
        grid->columnMajor = 1;
        grid->yStart = grid->rows - 1;
        grid->yEnd = 0;
        grid->yStep = -1;
    }
    return 0;
}

void imp_PosterTilePosition(const ImpPosterGrid& grid, int n, int* x, int* y)
{
    if (grid.columnMajor) {
        *y = grid.yStart + grid.yStep * (n % grid.rows);
        *x = grid.xStart + grid.xStep * (n / grid.rows);
    } else {
        *x = grid.xStart + grid.xStep * (n % grid.columns);
        *y = grid.yStart + grid.yStep * (n / grid.columns);
    }
}

int imp_PosterTileMatrix(const ImpPosterGrid& grid, int n, ImpMatrix* out)
{
    if (out == nullptr || grid.columns < 1 || grid.rows < 1 || n < 0 || n >= grid.columns * grid.rows)
        return -1;
    int x = 0, y = 0;
    imp_PosterTilePosition(grid, n, &x, &y);
    *out = grid.base;
    out->tx -= static_cast<float>(x) * grid.tileWidth;
    out->ty -= static_cast<float>(y) * grid.tileHeight;
    return 0;
}
