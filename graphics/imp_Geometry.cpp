/*
 * Computes the affine matrix that puts one page into its slot on an N-up sheet. imp_BuildInput
 * turns a layout record, in tenths of a millimetre, into pixel values; imp_PlacePage multiplies
 * margins, half turn, zoom or fit, cell position and alignment into one matrix with y upwards;
 * imp_ToDeviceMatrix wraps that in mirrors for drawing with y downwards. imp_SlotDeviceMatrix runs
 * the three in this order. Nothing is kept between calls, and the helpers that move sheet edges
 * work on imp_PlacePage's own copy of the input.
 */
#include "imp_Geometry.h"

#include <algorithm>
#include <utility>

namespace {

// An inch is 254 tenths of a millimetre, so 2540 tenths at 600 dpi give 6000 pixels. A resolution
// of 0 counts as 600. The result is not rounded.
float px(LONG tenths, DWORD dpi)
{
    return static_cast<float>(tenths) * static_cast<float>(dpi != 0 ? dpi : 600) / 254.0f;
}

ImpMatrix mirror(float h)
{
    return imp_FlipY(h);
}

ImpMatrix halfTurn(float w, float h)
{
    return imp_HalfTurn(w, h);
}

ImpMatrix scaled(ImpMatrix m, float z)
{
    return {m.a * z, m.b * z, m.c * z, m.d * z, m.tx * z, m.ty * z};
}

// The sheet rectangle narrowed (or moved) by the binding gutter of side s.
void applyGutter(ImpositionInput& in, int s)
{
    // Gutter sides 1 to 4 become the left, right, bottom and top edges, numbered 0, 3, 1 and 2 so
    // that 3 - edge is the opposite edge.
    static constexpr int kEdge[5] = {0, 0, 3, 1, 2};
    const LONG g = in.gutterSide;
    if (g < 1 || g > 4)
        return;
    int edge = kEdge[g];
    float width = in.gutter1;
    // Even sides are backs: they take the second width, and the gutter changes to the opposite
    // edge where the binding mirrors its axis, left and right for binding 2, top and bottom for
    // binding 1.
    if (s % 2 == 0 && in.binding != 0) {
        width = in.gutter2;
        if ((in.binding == 2 && g <= 2) || (in.binding == 1 && g >= 3))
            edge = 3 - edge;
    }
    float delta = 0;
    switch (edge) {
    case 0:
        // The gutter is a minimum distance from the paper's edge, not an addition to the margin:
        // with sheetLeft at 100, a width of 300 moves the edge by 200 and a width of 80 by
        // nothing. With gutterKeepsSize clear the opposite edge moves too and the area keeps its
        // size; with it set the area shrinks.
        delta = std::max(in.sheetLeft, width) - in.sheetLeft;
        in.sheetLeft += delta;
        if (!in.gutterKeepsSize)
            in.sheetRight += delta;
        break;
    case 1:
        delta = in.sheetBottom - std::min(in.sheetBottom, in.sheetHeight - width);
        in.sheetBottom -= delta;
        if (!in.gutterKeepsSize)
            in.sheetTop -= delta;
        break;
    case 2:
        delta = std::max(in.sheetTop, width) - in.sheetTop;
        in.sheetTop += delta;
        if (!in.gutterKeepsSize)
            in.sheetBottom += delta;
        break;
    default:
        delta = in.sheetRight - std::min(in.sheetRight, in.sheetWidth - width);
        in.sheetRight -= delta;
        if (!in.gutterKeepsSize)
            in.sheetLeft -= delta;
        break;
    }
}

// The placement works with y upwards, the paper heads measure from the top edge down. Here, and
// only here, the page's and the sheet's top and bottom become heights above the bottom edge:
// top the lower edge's, bottom the upper's. A top margin, a gutter at the top or a first row
// then lands at the top of the paper.
void measureFromBottom(ImpositionInput& in)
{
    // Both tops are saved because they are overwritten before the bottoms are derived from them.
    // On a sheet 1000 high, top 50 and bottom 900 become 100 and 950, so bottom minus top stays
    // 850.
    const float pageTop = in.pageTop, sheetTop = in.sheetTop;
    in.pageTop = in.pageHeight - in.pageBottom;
    in.pageBottom = in.pageHeight - pageTop;
    in.sheetTop = in.sheetHeight - in.sheetBottom;
    in.sheetBottom = in.sheetHeight - sheetTop;
}

int traversal(const ImpositionInput& in)
{
    const LONG o = in.order;
    if (in.pagesPerSheet == 1)
        return 4;
    const bool listed = o == 1 || o == 3 || o == 4;
    // Both results fill column by column, 1 from the bottom and 5 from the top, so with a single
    // row the order makes no difference.
    if (in.pagesPerSheet == 2)
        return (in.gridRotation && listed) || (!in.gridRotation && !listed) ? 1 : 5;
    // Rows count up from the bottom of the sheet, so traversals 4 (plain) and 1 (turned cells)
    // read left to right, top to bottom as the sheet is read. Orders 0 to 2 have no traversal of
    // their own: traversal 0 fills the rows from the bottom left, as the order table has it.
    static constexpr int kRotated[7] = {0, 0, 0, 1, 0, 5, 4};
    static constexpr int kPlain[7] = {0, 0, 0, 4, 5, 6, 7};
    if (o < 0 || o > 6)
        return 0;
    return in.gridRotation ? kRotated[o] : kPlain[o];
}

// The cell of slot n: its left and lower edges (y upwards) and its size.
void cellOf(const ImpositionInput& in, int n, float* left, float* lower, float* w, float* h)
{
    const int columns = std::max<int>(in.columns, 1), rows = std::max<int>(in.rows, 1);
    // Slots past the grid wrap round: in a 2 x 2 grid slot 6 gets the cell of slot 2.
    const int u = (n - 1) % (columns * rows);
    int x = 0, y = 0;
    // Odd traversals fill columns first, even ones rows; 4 and up start at the top row; 2, 3, 6
    // and 7 start at the right column. In a 2 x 2 grid under traversal 4, slot 3 has u = 2, hence
    // y = 0 and x = 0, the lower left cell.
    switch (traversal(in)) {
    case 0: y = u / columns; x = u % columns; break;
    case 1: y = u % rows; x = u / rows; break;
    case 2: y = u / columns; x = columns - 1 - u % columns; break;
    case 3: y = u % rows; x = columns - 1 - u / rows; break;
    case 4: y = rows - 1 - u / columns; x = u % columns; break;
    case 5: y = rows - 1 - u % rows; x = u / rows; break;
    case 6: y = rows - 1 - u / columns; x = columns - 1 - u % columns; break;
    default: y = rows - 1 - u % rows; x = columns - 1 - u / rows; break;
    }
    *w = (in.sheetRight - in.sheetLeft) / static_cast<float>(columns);
    *h = (in.sheetBottom - in.sheetTop) / static_cast<float>(rows);
    *left = in.sheetLeft + static_cast<float>(x) * *w;
    *lower = in.sheetTop + static_cast<float>(y) * *h;
}

float printableWidth(const ImpositionInput& in)
{
    return in.pageRight - in.pageLeft;
}

float printableHeight(const ImpositionInput& in)
{
    return in.pageBottom - in.pageTop;
}

float cellScale(const ImpositionInput& in, float cw, float ch)
{
    // With zoom on, the zoom factor alone sets the size, so the fit must stay neutral.
    if (in.zoomOn)
        return 1.0f;
    float pw = printableWidth(in), ph = printableHeight(in);
    if (!in.landscape)
        std::swap(pw, ph);
    if (in.orientationTurn == in.gridRotation)
        std::swap(cw, ch);
    // An empty printable area would divide by zero below.
    if (pw <= 0 || ph <= 0)
        return 1.0f;
    return std::min(cw / pw, ch / ph);
}

ImpMatrix slotMatrix(const ImpositionInput& in, int n, float z, float* k, ImpRect* cellOut)
{
    ImpMatrix base;
    // Each of the three bases turns the page as needed and brings the corner that ends up at the
    // upper left to the origin, so the page then lies to the right of it and below it. The cell
    // matrix relies on that.
    if (!in.orientationTurn && in.landscape)
        base = {0, 1, -1, 0, in.pageBottom, -in.pageRight};
    else if (in.orientationTurn && !in.landscape)
        base = {0, -1, 1, 0, -in.pageTop, in.pageLeft};
    else
        base = imp_Translate(-in.pageLeft, -in.pageBottom);
    // The translation is scaled too, which keeps that corner on the origin at any zoom.
    base = scaled(base, z);
    float left, lower, w, h;
    cellOf(in, n, &left, &lower, &w, &h);
    if (cellOut != nullptr)
        *cellOut = {left, in.sheetHeight - (lower + h), left + w, in.sheetHeight - lower};
    *k = cellScale(in, w, h);
    // A plain page hangs from the cell's upper left corner. The quarter turn sends "below the
    // origin" to the right and "right of it" upwards, so a turned page starts from the lower left
    // corner instead.
    const ImpMatrix cell = in.gridRotation ? ImpMatrix{0, *k, -*k, 0, left, lower}
                                           : ImpMatrix{*k, 0, 0, *k, left, lower + h};
    return imp_Compose(base, cell);
}

ImpMatrix alignInCell(const ImpositionInput& in, int s, float z, float k)
{
    LONG a = in.alignment;
    const bool r = in.gridRotation != 0;
    // On backs the alignment is mirrored; centring (4) needs no mirror. a ^ 1 swaps 0 with 1 and 2
    // with 3, 3 - a swaps 0 with 3 and 1 with 2. Turned cells exchange the two, so binding 2 still
    // mirrors left and right on the sheet.
    if (s % 2 == 0 && a != 4) {
        if ((in.binding == 2 && !r) || (in.binding == 1 && r))
            a = a ^ 1;
        else if ((in.binding == 2 && r) || (in.binding == 1 && !r))
            a = 3 - a;
    }
    static constexpr float kPlain[5][2] = {{0, 0}, {1, 0}, {1, -1}, {0, -1}, {1, -1}};
    static constexpr float kTurned[5][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {1, 1}};
    if (a < 0 || a > 4)
        a = 0;
    const float* f = r ? kTurned[a] : kPlain[a];
    float pw = printableWidth(in), ph = printableHeight(in);
    if (in.landscape)
        std::swap(pw, ph);
    if (in.gridTurn)
        std::swap(pw, ph);
    // The slack left in the cell. It is negative when a zoomed page is larger: a cell 2400 wide
    // and a page of 3000 give -600, and centring moves the page by -300 so it overhangs both sides
    // equally.
    float qx = (in.sheetRight - in.sheetLeft) / static_cast<float>(std::max<int>(in.columns, 1)) - z * k * pw;
    float qy = (in.sheetBottom - in.sheetTop) / static_cast<float>(std::max<int>(in.rows, 1)) - z * k * ph;
    if (a == 4) {
        qx /= 2;
        qy /= 2;
    }
    return imp_Translate(f[0] * qx, f[1] * qy);
}

}

ImpMatrix imp_FlipY(float h)
{
    return {1, 0, 0, -1, 0, h};
}

ImpMatrix imp_HalfTurn(float w, float h)
{
    return {-1, 0, 0, -1, w, h};
}

// One pixel off each mirrored axis. With b and c both negative (a quarter turn and a mirror) no
// axis runs backwards alone: nothing changes.
ImpMatrix imp_PixelAdjust(ImpMatrix m)
{
    if (m.b == 0 && m.c == 0) {
        // A half turn in a width of 100 sends pixel 0 to 100, one past the last pixel; taking one
        // off gives 99.
        if (m.a < 0 && m.d < 0) {
            m.tx -= 1;
            m.ty -= 1;
        } else if (m.a > 0 && m.d < 0) {
            m.tx -= 1;
        } else if (m.a < 0 && m.d > 0) {
            m.ty -= 1;
        }
    } else if (m.a == 0 && m.d == 0) {
        if (m.b > 0 && m.c < 0)
            m.tx -= 1;
        else if (m.b < 0 && m.c > 0)
            m.ty -= 1;
        else if (m.b > 0 && m.c > 0) {
            m.tx -= 1;
            m.ty -= 1;
        }
    }
    return m;
}

ImpMatrix imp_Identity()
{
    return {1, 0, 0, 1, 0, 0};
}

ImpMatrix imp_Translate(float x, float y)
{
    return {1, 0, 0, 1, x, y};
}

ImpMatrix imp_Compose(const ImpMatrix& a, const ImpMatrix& b)
{
    return {a.a * b.a + a.b * b.c,          a.a * b.b + a.b * b.d,          a.c * b.a + a.d * b.c,
            a.c * b.b + a.d * b.d,          a.tx * b.a + a.ty * b.c + b.tx, a.tx * b.b + a.ty * b.d + b.ty};
}

void imp_BuildInput(const LayoutRecord* l, ImpositionInput* in)
{
    *in = ImpositionInput{};
    const DWORD dx = l->resolutionX, dy = l->resolutionY;
    // Despite the field names, the physical head describes the page and the logical head the
    // output sheet.
    const PaperHead& page = l->physical;
    const PaperHead& sheet = l->logical;
    const bool landscape = l->landscape != 0;
    // A landscape page is taken crosswise: its width from the height, its left from the y offset.
    const LONG pw = landscape ? page.height : page.width, ph = landscape ? page.width : page.height;
    const LONG ox = landscape ? page.offsetY : page.offsetX, oy = landscape ? page.offsetX : page.offsetY;
    const LONG qw = landscape ? page.printableHeight : page.printableWidth;
    const LONG qh = landscape ? page.printableWidth : page.printableHeight;
    in->pageWidth = px(pw, dx);
    in->pageHeight = px(ph, dy);
    in->pageLeft = px(ox, dx);
    in->pageRight = px(ox + qw, dx);
    in->pageTop = px(oy, dy);
    in->pageBottom = px(oy + qh, dy);
    in->sheetWidth = px(sheet.width, dx);
    in->sheetHeight = px(sheet.height, dy);
    in->sheetLeft = px(sheet.offsetX, dx);
    in->sheetRight = px(sheet.offsetX + sheet.printableWidth, dx);
    in->sheetTop = px(sheet.offsetY, dy);
    in->sheetBottom = px(sheet.offsetY + sheet.printableHeight, dy);
    in->rotate180 = l->item437Mode;
    in->zoomOn = static_cast<LONG>(l->zoomOn);
    in->zoomPercent = l->zoom;
    in->landscape = landscape ? 1 : 0;
    in->orientationTurn = static_cast<LONG>(l->landscapeOrientation);
    in->binding = static_cast<LONG>(l->duplexSideMode);
    in->order = static_cast<LONG>(l->item264Mode);
    in->pagesPerSheet = l->pagesPerSheet != 0 ? l->pagesPerSheet : 1;
    in->gridTurn = static_cast<LONG>(l->turnedCells);
    in->columns = static_cast<SHORT>(l->gridColumns != 0 ? l->gridColumns : 1);
    in->rows = static_cast<SHORT>(l->gridRows != 0 ? l->gridRows : 1);
    in->gridRotation = static_cast<LONG>(l->landscapeSheet);
    in->gutterSide = static_cast<LONG>(l->item267Mode);
    // Sides 3 and 4 are the bottom and top edges, so their widths use the vertical resolution.
    const bool vertical = in->gutterSide >= 3;
    in->gutter1 = px(l->item267Values[0], vertical ? dy : dx);
    in->gutter2 = px(l->item267Values[1], vertical ? dy : dx);
    in->gutterKeepsSize = static_cast<LONG>(l->item1283Flag);
    in->alignment = static_cast<LONG>(l->item382Mode);
    // For landscape pages imp_PlacePage uses the left margin as the vertical distance and the
    // bottom margin as the horizontal one, hence the exchanged resolutions.
    const DWORD across = landscape ? dy : dx, down = landscape ? dx : dy;
    in->marginLeft = px(page.left, across);
    in->marginRight = px(page.right, across);
    in->marginTop = px(page.top, down);
    in->marginBottom = px(page.bottom, down);
    in->shiftKind = static_cast<LONG>(l->shiftMode);
    in->shiftX = px(l->shift[0], dx);
    in->shiftY = px(l->shift[1], dy);
}

ImpMatrix imp_PlacePage(const ImpositionInput& input, int n, int s, ImpRect* cell)
{
    // The copy matters: imp_SlotDeviceMatrix hands the same input to imp_ToDeviceMatrix
    // afterwards, which needs the tops still measured from the upper edge.
    ImpositionInput in = input;
    // Gutters and the image shift move the sheet's edges as the paper names them.
    if (in.gutterSide != 0)
        applyGutter(in, s);
    if (in.shiftKind != 0) {
        bool k = !in.orientationTurn;
        if (in.pagesPerSheet == 2 || in.pagesPerSheet == 8 || in.pagesPerSheet == 32)
            k = !k;
        // The shift is turned by a quarter with the sheet: (30, 10) stays as it is when k holds,
        // else becomes (-10, 30). Opposite edges move together, so the cells keep their size.
        const float h = k ? in.shiftX : -in.shiftY, v = k ? in.shiftY : in.shiftX;
        in.sheetLeft += h;
        in.sheetRight += h;
        in.sheetTop += v;
        in.sheetBottom += v;
    }
    measureFromBottom(in);
    const float e = in.landscape ? in.marginLeft : in.marginTop;
    const float d = in.landscape ? in.marginBottom : in.marginLeft;
    // pageHeight - pageBottom is now the original top offset. A top margin of 100 over an offset
    // of 80 gives -20, which is downwards here.
    ImpMatrix m = imp_Translate(d - in.pageLeft, in.pageHeight - in.pageBottom - e);
    // The turn is about the centre of the printable area, so that area lands on itself; it must
    // come before the slot matrix, while coordinates are still the page's.
    if (imp_RotatesOnSide(in.rotate180, in.landscape != 0))
        m = imp_Compose(m, halfTurn(in.pageLeft + in.pageRight, in.pageTop + in.pageBottom));
    const float z = in.zoomOn ? static_cast<float>(in.zoomPercent) / 100.0f : 1.0f;
    float k = 1.0f;
    // This call also sets k, which the alignment below needs to work out the slack.
    m = imp_Compose(m, slotMatrix(in, n, z, &k, cell));
    return imp_Compose(m, alignInCell(in, s, z, k));
}

ImpMatrix imp_ToDeviceMatrix(const ImpositionInput& in, const ImpMatrix& m)
{
    const ImpMatrix p = imp_PixelAdjust(imp_Compose(imp_Compose(mirror(in.pageHeight), m), mirror(in.sheetHeight)));
    // Applied first, this makes drawing coordinate (0, 0) the upper left corner of the page's
    // printable area.
    return imp_Compose(imp_Translate(in.pageLeft, in.pageTop), p);
}

int imp_SlotDeviceMatrix(const LayoutRecord* layout, int slot, int side, bool turned, ImpMatrix* out)
{
    if (layout == nullptr || out == nullptr || slot < 0 || slot >= 32 || (side != 0 && side != 1))
        return -1;
    ImpositionInput in;
    imp_BuildInput(layout, &in);
    // Slot and side count from 0 here and from 1 in the placement, which makes the back side 2 and
    // so even.
    ImpMatrix d = imp_ToDeviceMatrix(in, imp_PlacePage(in, slot + 1, side + 1));
    // imp_SlotRectangle repeats this condition; both must change together or slot frames part from
    // their pages.
    if (side == 1 && ((in.binding == 2 && !turned) || (in.binding == 1 && turned)))
        d = imp_Compose(d, halfTurn(in.sheetWidth, in.sheetHeight));
    *out = d;
    return 0;
}
