#include "xlt_BltMask.h"

#include "Memory.h"
#include "DdiClip.h"
#include "clr_Front.h"
#include "gsf_Filter.h"
#include "pdev_Job.h"
#include "pdev_State.h"
#include "xlt_Blt.h"
#include "xlt_Clip.h"
#include "xlt_Image.h"
#include "xlt_Pixels.h"

namespace {

constexpr LONG kKeep = 0xAA;
constexpr LONG kDeferredMode = 4;
// Columns of a strip of tiles.
constexpr LONG kStripColumns = 256;
// Tiles of fewer pixels of an indexed source go as 24-bit pixels: the decomposer keeps 256
// palette entries (768 bytes) with every indexed image, many times a small tile's pixels.
constexpr LONG kDirectBelow = 256;

// The 24-bit colours of an indexed source's pixel values, where its translation gives every
// value one and not all are black or white (such a palette converts as black and white, which
// 24-bit pixels do not); false otherwise.
bool directColours(SURFOBJ* source, XLATEOBJ* xlate, ULONG colours[256])
{
    const LONG bits = xlt_BitsPerPixel(source->iBitmapFormat);
    if ((bits != 4 && bits != 8) || xlate == nullptr)
        return false;
    const bool table = (xlate->flXlate & XO_TABLE) != 0 && xlate->pulXlate != nullptr;
    const ULONG values = 1u << bits;
    if (table && xlate->cEntries < values)
        return false;
    bool blackAndWhite = true;
    for (ULONG i = 0; i < values; ++i) {
        colours[i] = (table ? xlate->pulXlate[i] : XLATEOBJ_iXlate(xlate, i)) & 0xFFFFFF;
        blackAndWhite = blackAndWhite && (colours[i] == 0 || colours[i] == 0xFFFFFF);
    }
    return !blackAndWhite;
}

// A ROP3 of source and destination gives the same for both pattern values; it uses the source
// when its bits for source 0 and source 1 differ.
bool drawsSource(LONG rop3)
{
    const bool patternFree = (rop3 >> 4) == (rop3 & 0x0F);
    const bool usesSource = (rop3 & 0x03) != ((rop3 >> 2) & 0x03);
    return rop3 != kKeep && patternFree && usesSource;
}

// Columns x0..x1 - 1 of the selected pixels, from row y0 on.
struct Span {
    LONG x0;
    LONG x1;
    LONG y0;
};

class Tiles {
public:
    Tiles(PdevState* pdev, CLIPOBJ* clip, SURFOBJ* source, XLATEOBJ* xlate, SIZEL size, POINTL point,
          const RECTL& destination, LONG rop3)
        : pdev_(pdev), clip_(clip), source_(source), xlate_(xlate), size_(size), point_(point), dest_(destination),
          rop3_(rop3), direct_(directColours(source, xlate, colours_)),
          culls_(clip != nullptr && clip->iDComplexity != DC_TRIVIAL)
    {
    }

    // The source rectangle (x0, y0)-(x1, y1) drawn where the whole image puts it: an edge two
    // tiles share is rounded alike for both, so tiles neither overlap nor leave gaps.
    bool draw(LONG x0, LONG y0, LONG x1, LONG y1)
    {
        RECTL d{place(dest_.left, dest_.right, x0, size_.cx), place(dest_.top, dest_.bottom, y0, size_.cy),
                place(dest_.left, dest_.right, x1, size_.cx), place(dest_.top, dest_.bottom, y1, size_.cy)};
        // Thinner than a device pixel where the image is drawn smaller.
        if (d.right <= d.left || d.bottom <= d.top)
            return true;
        // Wholly outside the clip it prints nothing, yet the decomposer would keep it: it only
        // tells the page's colour, where that is still open.
        const RECTL& b = clip_ != nullptr ? clip_->rclBounds : d;
        const bool outside =
            culls_ && (d.right <= b.left || d.left >= b.right || d.bottom <= b.top || d.top >= b.bottom);
        if (outside && pdev_PageColourSettled(pdev_) != 0)
            return true;
        // The ROP and the clip go out with the first tile: a mask that selects nothing sends nothing.
        if (!ready_ && !outside) {
            if (gsf_SetRopMode(pdev_->drawing.filter, 2, rop3_) != 0 || xlt_ApplyClip(pdev_, clip_, &dest_) == 0)
                return false;
            ready_ = true;
        }
        const SIZEL tile{x1 - x0, y1 - y0};
        const POINTL at{point_.x + x0, point_.y + y0};
        const float matrix[6] = {static_cast<float>(tile.cx) / static_cast<float>(d.right - d.left), 0, 0,
                                 static_cast<float>(tile.cy) / static_cast<float>(d.bottom - d.top), 0, 0};
        const BltImageInfo info{tile.cx, tile.cy, outside};
        BYTE pixels[3 * kDirectBelow];
        SURFOBJ direct{};
        if (direct_ && LONGLONG{tile.cx} * tile.cy < kDirectBelow && expand(tile, at, pixels, &direct)) {
            const POINTL corner{0, 0};
            return xlt_DrawImage(pdev_, &direct, nullptr, &tile, &corner, nullptr, &d, nullptr, matrix, clip_,
                                 &info) == 1;
        }
        return xlt_DrawImage(pdev_, source_, nullptr, &tile, &at, nullptr, &d, xlate_, matrix, clip_, &info) == 1;
    }

private:
    // The tile's pixels at (at) in the source as a 24-bit surface over pixels; false where the
    // tile is not inside the source (the indexed road then answers as it does).
    bool expand(SIZEL tile, POINTL at, BYTE* pixels, SURFOBJ* out) const
    {
        if (source_->pvScan0 == nullptr || at.x < 0 || at.y < 0 || at.x + tile.cx > source_->sizlBitmap.cx ||
            at.y + tile.cy > source_->sizlBitmap.cy)
            return false;
        const LONG bits = source_->iBitmapFormat == BMF_4BPP ? 4 : 8;
        BYTE* p = pixels;
        for (LONG y = 0; y < tile.cy; ++y) {
            const BYTE* row =
                static_cast<const BYTE*>(source_->pvScan0) + static_cast<ptrdiff_t>(at.y + y) * source_->lDelta;
            for (LONG x = at.x; x < at.x + tile.cx; ++x) {
                const ULONG c = colours_[xlt_IndexAt(row, x, bits)];
                *p++ = static_cast<BYTE>(c);
                *p++ = static_cast<BYTE>(c >> 8);
                *p++ = static_cast<BYTE>(c >> 16);
            }
        }
        out->sizlBitmap = tile;
        out->cjBits = static_cast<ULONG>(3 * tile.cx * tile.cy);
        out->pvBits = pixels;
        out->pvScan0 = pixels;
        out->lDelta = 3 * tile.cx;
        out->iBitmapFormat = BMF_24BPP;
        out->iType = STYPE_BITMAP;
        out->fjBitmap = BMF_TOPDOWN;
        return true;
    }

    // Source coordinate v of 0..sourceExtent on from..to, rounded half up; it lies between the two.
    static LONG place(LONG from, LONG to, LONG v, LONG sourceExtent)
    {
        const LONGLONG extent = static_cast<LONGLONG>(to) - from;
        return static_cast<LONG>(from + (2LL * v * extent + sourceExtent) / (2LL * sourceExtent));
    }

    PdevState* pdev_;
    CLIPOBJ* clip_;
    SURFOBJ* source_;
    XLATEOBJ* xlate_;
    SIZEL size_;
    POINTL point_;
    RECTL dest_;
    LONG rop3_;
    ULONG colours_[256] = {};
    bool direct_;
    bool culls_;
    bool ready_ = false;
};

// The runs of one mask row whose bits equal the selecting value and that start in columns
// from..to - 1 (a run may go on past to).
LONG runsOf(const BYTE* row, LONG width, BYTE selecting, LONG from, LONG to, Span* runs)
{
    const BYTE skip = selecting != 0 ? 0x00 : 0xFF;
    const auto bit = [row](LONG x) { return static_cast<BYTE>((row[x >> 3] >> (7 - (x & 7))) & 1); };
    LONG count = 0;
    LONG x = from;
    // A run that starts left of from belongs to the columns before.
    if (x > 0 && bit(x - 1) == selecting)
        while (x < width && bit(x) == selecting)
            ++x;
    while (x < to && x < width) {
        if ((x & 7) == 0 && row[x >> 3] == skip) {
            x += 8;
            continue;
        }
        if (bit(x) != selecting) {
            ++x;
            continue;
        }
        const LONG start = x;
        while (x < width && bit(x) == selecting)
            ++x;
        runs[count++] = {start, x, 0};
    }
    return count;
}

// Walks the rows of the runs that start in columns from..to - 1, keeping one rectangle open for
// each run that the rows below repeat exactly; a rectangle is drawn when its run ends.
bool drawStrip(Tiles& tiles, const BYTE* rows, LONG width, LONG height, BYTE selecting, LONG from, LONG to,
               Span* open, Span* next, Span* row)
{
    const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
    LONG openCount = 0;
    for (LONG y = 0; y <= height; ++y) {
        const LONG count =
            y < height ? runsOf(rows + rowBytes * static_cast<size_t>(y), width, selecting, from, to, row) : 0;
        LONG i = 0, j = 0, kept = 0;
        while (i < openCount || j < count) {
            const bool fromOpen = j == count || (i < openCount && open[i].x0 <= row[j].x0);
            const bool fromRow = i == openCount || (j < count && row[j].x0 <= open[i].x0);
            if (fromOpen && fromRow && open[i].x1 == row[j].x1) {
                next[kept++] = open[i++];
                ++j;
                continue;
            }
            if (fromOpen) {
                if (!tiles.draw(open[i].x0, open[i].y0, open[i].x1, y))
                    return false;
                ++i;
            }
            if (fromRow) {
                next[kept++] = {row[j].x0, row[j].x1, y};
                ++j;
            }
        }
        Span* swap = open;
        open = next;
        next = swap;
        openCount = kept;
    }
    return true;
}

// The rectangles of the selected pixels, strip by strip of columns (a rectangle goes with the
// strip its left edge is in), each strip from the top row down. The decomposer keeps so many
// images in a band of page rows before it must render the page so far: strips spread a wide
// mask's tiles over all its rows at once instead of filling one band after another.
bool drawSelected(Tiles& tiles, const BYTE* rows, LONG width, LONG height, BYTE selecting, Span* open, Span* next,
                  Span* row)
{
    for (LONG from = 0; from < width; from += kStripColumns)
        if (!drawStrip(tiles, rows, width, height, selecting, from, from + kStripColumns, open, next, row))
            return false;
    return true;
}

}

int xlt_IsMaskedImageRop(ROP4 rop4)
{
    const LONG low = static_cast<LONG>(rop4 & 0xFF), high = static_cast<LONG>((rop4 >> 8) & 0xFF);
    return (low == kKeep && drawsSource(high)) || (high == kKeep && drawsSource(low)) ? 1 : 0;
}

int xlt_BltMaskedImage(PdevState* pdev, CLIPOBJ* clip, SURFOBJ* source, SURFOBJ* mask, SIZEL size, POINTL point,
                       POINTL maskPoint, const RECTL* destination, XLATEOBJ* xlate, ROP4 rop4)
{
    if (pdev == nullptr || destination == nullptr || source == nullptr || xlt_IsMaskedImageRop(rop4) == 0)
        return 0;
    const LONG low = static_cast<LONG>(rop4 & 0xFF);
    const BYTE selecting = low != kKeep ? 1 : 0;
    const LONG rop3 = selecting != 0 ? low : static_cast<LONG>((rop4 >> 8) & 0xFF);
    // The mask rows and three rows of runs (a row has at most (width + 1) / 2) in one block, the
    // job's kept one where there is a job.
    const size_t maskBytes = (static_cast<size_t>(size.cx) + 7) / 8 * static_cast<size_t>(size.cy);
    const size_t runsAt = (maskBytes + alignof(Span) - 1) / alignof(Span) * alignof(Span);
    const size_t spans = (static_cast<size_t>(size.cx) + 1) / 2 + 1;
    XltRowStore own{};
    XltRowStore* kept = pdev->drawing.imageRecord != nullptr ? &pdev->drawing.imageRecord->maskRows : &own;
    BYTE* rows = xlt_ReadMaskRows(mask, size.cx, size.cy, &maskPoint, runsAt - maskBytes + 3 * spans * sizeof(Span),
                                  kept);
    // Queued images draw as plain copies at the flush: tiles under another ROP3 cannot wait
    // among them. The queue goes first, converted as its run asked, then the deferred mode ends.
    bool drawn = rows != nullptr && !(clr_GetMode(pdev->drawing.colourRecord) == kDeferredMode &&
                                      (xlt_FlushImageQueue(pdev, 1) != 0 || xlt_FlushImageQueue(pdev, 0) != 0));
    if (drawn) {
        auto* runs = reinterpret_cast<Span*>(rows + runsAt);
        Tiles tiles(pdev, clip, source, xlate, size, point, *destination, rop3);
        drawn = drawSelected(tiles, rows, size.cx, size.cy, selecting, runs, runs + spans, runs + 2 * spans);
    }
    xlt_FreeRows(&own);
    return drawn ? 1 : 0;
}
