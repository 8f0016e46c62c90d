/*
 * Moves pictures between caller memory, bitmaps and contexts: device-independent bitmaps (DIBs),
 * palettes, single pixels and icons. Incoming DIBs go through viewOf, which checks the header and
 * presents the pixels as a temporary GdiBitmap, and GDI_Blit then does the copying, scaling and
 * depth conversion. GetDIBits goes the other way and converts pixel by pixel into the depth the
 * caller asks for. Palettes and icons are records in the GDI handle table, and the entry points
 * hold the recursive GDI lock while they use a looked-up record. Bitmaps made as working copies
 * stay out of the table and are destroyed directly.
 */
#include "GdiPicture.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "FontService.h"
#include "GdiBlit.h"
#include "GdiDevice.h"

namespace {

constexpr WORD kPaletteVersion = 0x300;
constexpr int kIconLimit = 256;
// At 32768 pixels of 32 bits a row has 1,048,576 bits or 131,072 bytes, so the stride calculation
// stays well within 32 bits.
constexpr int32_t kLargestSide = 0x8000;

void destroyPalette(GdiObject* object)
{
    delete reinterpret_cast<GdiPalette*>(object);
}

// Also used on a half-built icon from CreateIcon, where either pointer may still be null; free
// accepts that.
void destroyIcon(GdiObject* object)
{
    auto* icon = reinterpret_cast<GdiIcon*>(object);
    std::free(icon->colour);
    std::free(icon->mask);
    delete icon;
}

// Bytes per row, rounded up to a multiple of four as DIB rows are: 10 pixels of 24 bits are 240
// bits, which gives 8 words or 32 bytes.
int32_t strideOf(int32_t width, int32_t bits)
{
    return (width * bits + 31) / 32 * 4;
}

// The position of a mask's lowest set bit, such as 10 for 0x7C00. A zero mask gives 0, where the
// loop would otherwise never end.
int trailingZeros(DWORD mask)
{
    int n = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++n;
    }
    return n;
}

// A component of a masked pixel on 8 bits: its bits repeated downward, as BMP readers widen them.
BYTE widen(DWORD pixel, DWORD mask)
{
    if (mask == 0)
        return 0;
    const int shift = trailingZeros(mask);
    const DWORD field = mask >> shift;
    int bits = 0;
    // Counts the mask's width. The limit of 32 is tested first because shifting a 32-bit value by
    // 32 is undefined.
    while (bits < 32 && (field >> bits) != 0)
        ++bits;
    DWORD v = (pixel & mask) >> shift;
    // Wide components keep their top eight bits: a 10-bit value loses its lowest two.
    if (bits >= 8)
        return static_cast<BYTE>(v >> (bits - 8));
    DWORD out = 0;
    int have = 0;
    // A 5-bit 16 is repeated to 10 bits as 528 and cut to 132, and a full 31 becomes 255. A plain
    // shift would give only 248 for white. The mask isn't zero here, so the width is at least 1
    // and the loop ends.
    while (have < 8) {
        out = out << bits | v;
        have += bits;
    }
    return static_cast<BYTE>(out >> (have - 8));
}

// A DIB seen as a bitmap: its own rows where the format is one the raster core reads, or its
// pixels widened to 32 bits (16 bits, masks) in storage the view keeps.
struct DibView {
    // Its bits point either into the caller's memory or into the converted storage below, so the
    // view must not outlive the caller's bits, and a copied view would still point at the first
    // one's storage.
    GdiBitmap bitmap{};
    std::vector<BYTE> converted;
    int32_t rows = 0;  // the DIB's height, positive
};

// Fills the view from a packed header, colour table and separate pixels, and answers false for a
// format it doesn't take. The context is needed only for DIB_PAL_COLORS, whose table holds indexes
// into the selected palette.
bool viewOf(const BITMAPINFO* info, const void* bits, UINT usage, const GdiContext* context, DibView* view)
{
    if (info == nullptr || bits == nullptr || (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS))
        return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const int bitCount = h.biBitCount;
    // INT32_MIN is refused because its negation, needed just below for a top-down DIB, doesn't fit
    // in 32 bits.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biWidth > kLargestSide || h.biHeight == 0 ||
        h.biHeight == INT32_MIN || h.biPlanes != 1)
        return false;
    const int32_t rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    if (rows > kLargestSide)
        return false;
    // Bit masks make sense only for 16 and 32 bits; any other compression is refused, since the
    // pixels are read as plain rows.
    const bool masked = h.biCompression == BI_BITFIELDS;
    if (!(h.biCompression == BI_RGB || (masked && (bitCount == 16 || bitCount == 32))))
        return false;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return false;
    GdiBitmap& b = view->bitmap;
    b.width = h.biWidth;
    b.height = rows;
    b.topDown = h.biHeight < 0 ? 1 : 0;
    b.stride = strideOf(h.biWidth, bitCount);
    view->rows = rows;
    // The colour table starts after the header's own stated size, so longer header versions are
    // skipped correctly.
    const BYTE* table = reinterpret_cast<const BYTE*>(info) + h.biSize;
    if (bitCount <= 8) {
        const DWORD full = 1u << bitCount;
        // Zero means a full table, and larger counts are cut to it, which keeps the copy within
        // the depth's range: at 4 bits both 0 and 20 give 16 entries.
        const DWORD used = h.biClrUsed != 0 && h.biClrUsed < full ? h.biClrUsed : full;
        b.colourCount = static_cast<int32_t>(used);
        if (usage == DIB_PAL_COLORS) {
            const GdiPalette* palette =
                context != nullptr ? GDI_Palette(context->state.selected[GDI_SELECT_PALETTE]) : nullptr;
            for (DWORD i = 0; i < used; ++i) {
                WORD index;
                // The table holds 16-bit indexes here, copied out bytewise so that its alignment
                // doesn't matter. An index beyond the palette, or a missing palette, gives black.
                std::memcpy(&index, table + 2 * i, 2);
                const PALETTEENTRY e = palette != nullptr && index < palette->count ? palette->entries[index]
                                                                                     : PALETTEENTRY{0, 0, 0, 0};
                b.colours[i] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
            }
        } else {
            std::memcpy(b.colours, table, used * sizeof(RGBQUAD));
        }
        b.bitCount = bitCount;
        // The cast only satisfies the field's type; views serve as a blit source, and the caller's
        // pixels must not be written through them.
        b.bits = const_cast<BYTE*>(static_cast<const BYTE*>(bits));
        return true;
    }
    if ((bitCount == 24 || bitCount == 32) && !masked) {
        b.bitCount = bitCount;
        b.bits = const_cast<BYTE*>(static_cast<const BYTE*>(bits));
        return true;
    }
    // 16 bits (5 5 5 without masks) and masked pixels widen to 32.
    DWORD masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (bitCount == 32)
        masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF;
    if (masked) {
        // Masks follow a 40-byte header; later headers hold them at offset 40.
        const BYTE* at = h.biSize == sizeof(BITMAPINFOHEADER) ? table : reinterpret_cast<const BYTE*>(info) + 40;
        // The masks come in the order red, green, blue, while the converted pixels below are
        // stored blue first, hence the reversed indexes.
        std::memcpy(masks, at, sizeof masks);
    }
    // The source stride is saved before the view takes the stride of the converted rows, as the
    // loop needs both.
    const int32_t stride = b.stride;
    b.bitCount = 32;
    b.stride = b.width * 4;
    view->converted.resize(static_cast<size_t>(b.stride) * rows);
    for (int32_t y = 0; y < rows; ++y) {
        // Rows are converted in their stored order, so topDown keeps its meaning for the converted
        // pixels.
        const BYTE* in = static_cast<const BYTE*>(bits) + static_cast<size_t>(y) * stride;
        BYTE* out = view->converted.data() + static_cast<size_t>(y) * b.stride;
        for (int32_t x = 0; x < b.width; ++x) {
            DWORD v = 0;
            if (bitCount == 16)
                v = DWORD{in[2 * x]} | DWORD{in[2 * x + 1]} << 8;
            else
                std::memcpy(&v, in + 4 * x, 4);
            out[4 * x] = widen(v, masks[2]);
            out[4 * x + 1] = widen(v, masks[1]);
            out[4 * x + 2] = widen(v, masks[0]);
            out[4 * x + 3] = 0;
        }
    }
    b.bits = view->converted.data();
    return true;
}

// Copies the whole view onto a bitmap's rows [top, top + rows of view), no clip but the bitmap.
void copyView(const DibView& view, GdiBitmap& to, const GdiContext* context, int32_t sourceTop, int32_t targetTop,
              int32_t rows)
{
    // Source and target have the same size, so nothing is scaled, and columns beyond the bitmap's
    // width are clipped away. SRCCOPY uses no brush, hence the null paint.
    GdiBlitTarget t{&to, context, {0, targetTop, view.bitmap.width, targetTop + rows}, {0, 0, to.width, to.height},
                    false, false};
    const GdiBlitSource source{&view.bitmap, 0, sourceTop, view.bitmap.width, rows, RGB(255, 255, 255), RGB(0, 0, 0),
                               RGB(255, 255, 255)};
    GDI_Blit(t, &source, nullptr, static_cast<uint8_t>(SRCCOPY >> 16));
}

// The 256 colours of an 8-bit read of a direct-colour bitmap: a 6 x 6 x 6 cube (black first,
// white at 215) and 40 greys between its levels.
const RGBQUAD* cubeTable()
{
    static const auto* table = [] {
        static RGBQUAD t[256];
        // Blue changes fastest, then green, then red, in steps of 51. Entry 215 has all three at
        // level 5, which is 255. nearestInCube relies on this order for its index.
        for (int i = 0; i < 216; ++i)
            t[i] = RGBQUAD{static_cast<BYTE>(i % 6 * 51), static_cast<BYTE>(i / 6 % 6 * 51),
                           static_cast<BYTE>(i / 36 * 51), 0};
        for (int i = 0; i < 40; ++i) {
            // The greys run from 6 to 248, leaving out black and white, which the cube already
            // has.
            const auto g = static_cast<BYTE>((i + 1) * 255 / 41);
            t[216 + i] = RGBQUAD{g, g, g, 0};
        }
        return t;
    }();
    return table;
}

// The cube table's nearest entry to blue | green << 8 | red << 16, without a search: each
// component's nearest cube level and the grey of the components' sum come from tables.
BYTE nearestInCube(uint32_t colour)
{
    struct Tables {
        BYTE level[256];
        BYTE grey[766];
        Tables()
        {
            // Rounds to the nearest of the six levels: 76 gives 1 (51) and 77 gives 2 (102).
            for (int c = 0; c < 256; ++c)
                level[c] = static_cast<BYTE>((c + 25) / 51);
            // The sum of three components goes up to 765. Its average is rounded to one of 41
            // steps and shifted down by one, because step 0 is black and has no grey entry; both
            // ends are held within 0 to 39.
            for (int sum = 0; sum < 766; ++sum) {
                const int g = (sum / 3 * 41 + 127) / 255 - 1;
                grey[sum] = static_cast<BYTE>(g < 0 ? 0 : g > 39 ? 39 : g);
            }
        }
    };
    static const Tables t;
    const int b = colour & 0xFF, g = colour >> 8 & 0xFF, r = colour >> 16 & 0xFF;
    const int ib = t.level[b], ig = t.level[g], ir = t.level[r];
    const int cb = ib * 51 - b, cg = ig * 51 - g, cr = ir * 51 - r;
    // Both candidates are compared by squared distance. For a grey of 128 the cube offers 153, at
    // 3 * 625 = 1875, and the grey list offers entry 20 with value 130, at 3 * 4 = 12, so the
    // answer is 216 + 20 = 236.
    const int cubeDistance = cb * cb + cg * cg + cr * cr;
    const int grey = t.grey[r + g + b];
    const int level = (grey + 1) * 255 / 41;
    const int greyDistance = (level - b) * (level - b) + (level - g) * (level - g) + (level - r) * (level - r);
    // On equal distance the cube entry wins.
    return static_cast<BYTE>(greyDistance < cubeDistance ? 216 + grey : ir * 36 + ig * 6 + ib);
}

uint32_t getPixel(const GdiBitmap& b, int32_t x, int32_t y)
{
    return GDI_ReadPixel(GDI_Row(b, y), x, b.bitCount);
}

const RGBQUAD kVga[16] = {{0, 0, 0, 0},       {0, 0, 128, 0},     {0, 128, 0, 0},     {0, 128, 128, 0},
                          {128, 0, 0, 0},     {128, 0, 128, 0},   {128, 128, 0, 0},   {192, 192, 192, 0},
                          {128, 128, 128, 0}, {0, 0, 255, 0},     {0, 255, 0, 0},     {0, 255, 255, 0},
                          {255, 0, 0, 0},     {255, 0, 255, 0},   {255, 255, 0, 0},   {255, 255, 255, 0}};

// The table a read of the bitmap at bits (8 or fewer) takes.
void readTable(const GdiBitmap& b, int bits, RGBQUAD* table, int32_t* count)
{
    *count = 1 << bits;
    // A read at the bitmap's own depth gets its own colours, so that the pixel indexes can be
    // passed on unchanged. Other depths get a fixed table: the cube for 8 bits, the sixteen VGA
    // colours for 4, and black and white for 1.
    if (b.bitCount == bits) {
        std::memcpy(table, b.colours, sizeof(RGBQUAD) * b.colourCount);
        *count = b.colourCount;
    } else if (bits == 8) {
        std::memcpy(table, cubeTable(), sizeof(RGBQUAD) * 256);
    } else if (bits == 4) {
        std::memcpy(table, kVga, sizeof kVga);
    } else {
        table[0] = RGBQUAD{0, 0, 0, 0};
        table[1] = RGBQUAD{255, 255, 255, 0};
    }
}

// Makes a top-down copy in another depth by blitting. The result isn't in the handle table, so the
// caller must either add it or call its destroy slot; null means that no bitmap could be made.
GdiBitmap* bitmapCopy(const GdiBitmap& source, int32_t bitCount)
{
    GdiBitmap* copy = GDI_NewBitmap(source.width, source.height, bitCount, true);
    if (copy == nullptr)
        return nullptr;
    copy->device = 1;
    if (bitCount == 1) {
        // A new 1-bit bitmap needs its white entry set for the blit to have something to match
        // light pixels with.
        copy->colourCount = 2;
        copy->colours[1] = RGBQUAD{255, 255, 255, 0};
    }
    GdiBlitTarget t{copy, nullptr, {0, 0, source.width, source.height}, {0, 0, source.width, source.height}, false,
                    false};
    const GdiBlitSource from{&source, 0, 0, source.width, source.height, RGB(255, 255, 255), RGB(0, 0, 0),
                             RGB(255, 255, 255)};
    GDI_Blit(t, &from, nullptr, static_cast<uint8_t>(SRCCOPY >> 16));
    return copy;
}

// The icon's colour and mask rows as bitmaps (not in the table) that share its pixels.
void iconViews(const GdiIcon& icon, GdiBitmap* colour, GdiBitmap* mask)
{
    *colour = GdiBitmap{};
    // The views own nothing: they are valid only as long as the icon, and their destroy slot must
    // not be called.
    colour->width = icon.width;
    colour->height = icon.height;
    colour->topDown = 1;
    colour->bitCount = icon.bitCount;
    colour->stride = icon.stride;
    colour->bits = icon.colour;
    colour->device = 1;
    // One-bit icons use a black and white table; the direct-colour depths have none.
    colour->colourCount = icon.bitCount == 1 ? 2 : 0;
    colour->colours[1] = RGBQUAD{255, 255, 255, 0};
    *mask = *colour;
    mask->bitCount = 1;
    mask->stride = icon.maskStride;
    mask->bits = icon.mask;
    mask->colourCount = 2;
}

}  // namespace

// Accepts 1 to 256 entries and copies them, so the caller may free its LOGPALETTE afterwards. If
// the table is full, GDI_AddObject frees the record and the answer is null.
HPALETTE CreatePalette(const LOGPALETTE* palette)
{
    if (palette == nullptr || palette->palVersion != kPaletteVersion || palette->palNumEntries == 0 ||
        palette->palNumEntries > 256)
        return nullptr;
    auto* record = new (std::nothrow) GdiPalette{};
    if (record == nullptr)
        return nullptr;
    record->base = {destroyPalette, GDI_KIND_PALETTE, GDI_SELECT_PALETTE, 0, 0};
    record->count = palette->palNumEntries;
    std::memcpy(record->entries, palette->palPalEntry, sizeof(PALETTEENTRY) * palette->palNumEntries);
    return GDI_AddObject(&record->base);
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL)
{
    GdiLock lock;
    // SelectObject takes other kinds of object as well, so the kind is checked first to keep a
    // brush or font from being selected through this call.
    if (GDI_LookUpObject(palette, GDI_KIND_PALETTE) == nullptr)
        return nullptr;
    return SelectObject(dc, palette);
}

// No colours are mapped: the answer is just the size of the selected palette, or GDI_ERROR without
// a context or palette.
UINT RealizePalette(HDC dc)
{
    GdiLock lock;
    GdiContext* context = GDI_Context(dc);
    if (context == nullptr)
        return GDI_ERROR;
    const GdiPalette* palette = GDI_Palette(context->state.selected[GDI_SELECT_PALETTE]);
    if (palette != nullptr)
        GDI_Record(*context, "RealizePalette", "%d", palette->count);
    return palette != nullptr ? static_cast<UINT>(palette->count) : GDI_ERROR;
}

UINT GetNearestPaletteIndex(HPALETTE handle, COLORREF colour)
{
    GdiLock lock;
    const GdiPalette* palette = GDI_Palette(handle);
    if (palette == nullptr)
        return CLR_INVALID;
    RGBQUAD table[256];
    // The entries are reordered into the blue-first layout that the shared colour search expects.
    for (int32_t i = 0; i < palette->count; ++i)
        table[i] = RGBQUAD{palette->entries[i].peBlue, palette->entries[i].peGreen, palette->entries[i].peRed, 0};
    // COLORREF keeps red in the lowest byte and the search wants blue there, so the two trade
    // places: pure red 0x0000FF becomes 0xFF0000.
    const uint32_t bgr = (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
    return GDI_NearestIndex(table, palette->count, bgr);
}

UINT GetPaletteEntries(HPALETTE handle, UINT start, UINT count, PALETTEENTRY* entries)
{
    GdiLock lock;
    const GdiPalette* palette = GDI_Palette(handle);
    if (palette == nullptr)
        return 0;
    const auto size = static_cast<UINT>(palette->count);
    // Without a buffer the call answers the palette's size, whatever start and count are.
    if (entries == nullptr)
        return size;
    if (start >= size)
        return 0;
    // Comparing with what is left after start, instead of adding start and count, avoids overflow
    // for a huge count. With 16 entries, start 10 and count 20, six are copied.
    const UINT n = count < size - start ? count : size - start;
    std::memcpy(entries, palette->entries + start, n * sizeof(PALETTEENTRY));
    return n;
}

HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage)
{
    if (header == nullptr || header->biWidth <= 0 || header->biHeight == 0 || header->biHeight == INT32_MIN ||
        header->biWidth > kLargestSide || (dc != nullptr && GDI_Context(dc) == nullptr))
        return nullptr;
    // The new bitmap takes its size from header, while info describes the bits given; only their
    // widths have to agree.
    const int32_t width = header->biWidth;
    const int32_t height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    if (height > kLargestSide)
        return nullptr;
    GdiLock lock;
    const GdiContext* context = dc != nullptr ? GDI_Context(dc) : nullptr;
    DibView view;
    // Without CBM_INIT the bits and info aren't looked at. The check comes before the bitmap is
    // made, so a refusal has nothing to free.
    if ((init & CBM_INIT) != 0 && (!viewOf(info, bits, usage, context, &view) || view.bitmap.width != width))
        return nullptr;
    // The bitmap gets the display's depth whatever the header asks for, and the blit converts the
    // pixels to it.
    GdiBitmap* bitmap = GDI_NewBitmap(width, height, kDisplayBitsPerPixel, true);
    if (bitmap == nullptr)
        return nullptr;
    bitmap->device = 1;
    // With different heights the shorter one counts: 10 DIB rows in a 16-row bitmap fill its top
    // 10 rows.
    if ((init & CBM_INIT) != 0)
        copyView(view, *bitmap, context, 0, 0, view.rows < height ? view.rows : height);
    return GDI_AddObject(&bitmap->base);
}

int SetDIBits(HDC dc, HBITMAP handle, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage)
{
    GdiLock lock;
    GdiBitmap* bitmap = GDI_Bitmap(handle);
    const GdiContext* context = dc != nullptr ? GDI_Context(dc) : nullptr;
    DibView view;
    if (bitmap == nullptr || lines == 0 || !viewOf(info, bits, usage, context, &view))
        return 0;
    // The bits hold only the lines given: they are the view's first rows.
    const auto total = static_cast<UINT>(view.rows);
    // Also keeps the subtraction of unsigned values on the next line from wrapping around.
    if (start >= total)
        return 0;
    const UINT n = lines < total - start ? lines : total - start;
    // Shrinking the view to the lines given makes row 0 of a bottom-up view the topmost of these
    // lines, not that of the whole picture. With 10 rows, start 2 and 3 lines, the target's top is
    // 10 - 2 - 3 = 5.
    view.bitmap.height = static_cast<int32_t>(n);
    // Scan line start (from the bottom of a bottom-up DIB) is the picture's row total - start - n.
    const int32_t top = view.bitmap.topDown ? static_cast<int32_t>(start) : static_cast<int32_t>(total - start - n);
    // Rows that would fall below a shorter bitmap are dropped; when none are left the call answers
    // 0.
    const int32_t rows = static_cast<int32_t>(n) < bitmap->height - top ? static_cast<int32_t>(n) : bitmap->height - top;
    if (rows <= 0)
        return 0;
    copyView(view, *bitmap, context, 0, top, rows);
    // Answers the scan lines taken from the DIB, which may be more than the rows that fitted in
    // the bitmap.
    return static_cast<int>(n);
}

// Works in two modes. Without bits it describes the bitmap in the caller's header; with bits it
// writes scan lines in the depth that header names. In both, a depth of 8 or fewer also writes the
// colour table, so info needs room for it behind the header.
int GetDIBits(HDC dc, HBITMAP handle, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage)
{
    GdiLock lock;
    const GdiBitmap* bitmap = GDI_Bitmap(handle);
    if (bitmap == nullptr || info == nullptr || (dc != nullptr && GDI_Context(dc) == nullptr) ||
        usage != DIB_RGB_COLORS || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER))
        return 0;
    BITMAPINFOHEADER& h = info->bmiHeader;
    auto* table = reinterpret_cast<RGBQUAD*>(reinterpret_cast<BYTE*>(info) + h.biSize);
    if (bits == nullptr) {
        // A depth set by the caller is kept, and the image size and table below are worked out for
        // that depth; 0 asks for the bitmap's own.
        if (h.biBitCount == 0)
            h.biBitCount = static_cast<WORD>(bitmap->bitCount);
        h.biWidth = bitmap->width;
        h.biHeight = bitmap->height;
        h.biPlanes = 1;
        h.biCompression = BI_RGB;
        h.biSizeImage = static_cast<DWORD>(strideOf(bitmap->width, h.biBitCount) * bitmap->height);
        if (h.biBitCount <= 8) {
            int32_t count;
            readTable(*bitmap, h.biBitCount, table, &count);
            // Zero stands for the full table of the depth, which is what the fixed tables fill.
            h.biClrUsed = h.biBitCount == bitmap->bitCount ? static_cast<DWORD>(count) : 0;
        }
        return 1;
    }
    const int bitsOut = h.biBitCount;
    // The width must match because nothing is scaled here. The height may differ: extra rows are
    // written as zeros and missing ones are left out.
    if ((bitsOut != 1 && bitsOut != 4 && bitsOut != 8 && bitsOut != 24 && bitsOut != 32) ||
        h.biCompression != BI_RGB || h.biWidth != bitmap->width || h.biHeight == 0 || h.biHeight == INT32_MIN)
        return 0;
    const auto rows = static_cast<UINT>(h.biHeight < 0 ? -h.biHeight : h.biHeight);
    const bool topDown = h.biHeight < 0;
    if (start >= rows)
        return 0;
    const UINT n = lines < rows - start ? lines : rows - start;
    int32_t count = 0;
    if (bitsOut <= 8) {
        // The table must be ready before the loop, which looks up the nearest index in it.
        readTable(*bitmap, bitsOut, table, &count);
        h.biClrUsed = 0;
    }
    const int32_t stride = strideOf(bitmap->width, bitsOut);
    const bool sameTable = bitsOut == bitmap->bitCount;
    const bool cube = bitsOut == 8 && !sameTable;
    // Pictures repeat their colours: a small cache keeps the indexes found.
    struct Cached {
        // Pixels from direct-colour bitmaps are masked to 24 bits, so this start value can't match
        // one and the first lookup goes to the search.
        uint32_t colour = 0xFFFFFFFF;
        uint32_t index = 0;
    };
    Cached cache[256];
    for (UINT i = 0; i < n; ++i) {
        const UINT line = start + i;  // scan line of the output
        const auto y = static_cast<int32_t>(topDown ? line : rows - 1 - line);
        BYTE* out = static_cast<BYTE*>(bits) + static_cast<size_t>(i) * stride;
        // The request is higher than the bitmap; zeroed rows keep the caller's buffer defined.
        if (y >= bitmap->height) {
            std::memset(out, 0, static_cast<size_t>(stride));
            continue;
        }
        const BYTE* in = GDI_Row(*bitmap, y);
        for (int32_t x = 0; x < bitmap->width; ++x) {
            const uint32_t pixel = GDI_ReadPixel(in, x, bitmap->bitCount);
            // With the same depth and the same table the index is already right, and a colour
            // search could pick another entry of equal colour.
            if (sameTable && bitsOut <= 8) {
                GDI_WritePixel(out, x, bitsOut, pixel);
                continue;
            }
            const uint32_t colour = bitmap->bitCount >= 24 ? pixel & 0xFFFFFF : GDI_ColourOfPixel(*bitmap, pixel);
            if (bitsOut == 32) {
                std::memcpy(out + 4 * x, &colour, 4);
            } else if (bitsOut == 24) {
                out[3 * x] = static_cast<BYTE>(colour);
                out[3 * x + 1] = static_cast<BYTE>(colour >> 8);
                out[3 * x + 2] = static_cast<BYTE>(colour >> 16);
            } else {
                // The multiplication wraps at 32 bits and its top byte picks one of the 256
                // places: colour 0 goes to place 0 and colour 1 to place 158. Two colours that
                // meet in one place replace each other, which costs time but doesn't change the
                // result.
                Cached& c = cache[(colour * 0x9E3779B1u) >> 24];
                if (c.colour != colour) {
                    c.colour = colour;
                    // The cube has a direct formula. Smaller tables are searched entry by entry,
                    // which is what makes the cache worth having.
                    c.index = cube ? nearestInCube(colour) : GDI_NearestIndex(table, count, colour);
                }
                GDI_WritePixel(out, x, bitsOut, c.index);
            }
        }
    }
    return static_cast<int>(n);
}

// Draws part of a DIB, scaled into a logical rectangle, and combines it with the target and the
// selected brush as rop says. The answer is the target's height without its sign, or 0 for a
// missing context or refused DIB.
int StretchDIBits(HDC dc, int x, int y, int width, int height, int sx, int sy, int sourceWidth, int sourceHeight,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop)
{
    GdiLock lock;
    GdiPlaced target;
    DibView view;
    // The order matters: GDI_Place fills in the context whose palette viewOf may need.
    if (!GDI_Place(dc, &target) || !viewOf(info, bits, usage, target.context, &view))
        return 0;
    GDI_Record(*target.context, "StretchDIBits", "%d %d %d %d %d %d %d %d %d 0x%08X", x, y, width, height, sx, sy,
               sourceWidth, sourceHeight, info->bmiHeader.biBitCount, rop);
    if (target.bitmap == nullptr)
        return height < 0 ? -height : height;
    // A negative size runs from x (or y) backwards, x included, as StretchBlt's.
    int32_t r[4];
    // With x 10 and width -4 the rectangle runs from 7 to 11, so pixels 7, 8, 9 and 10 are
    // covered.
    GDI_RectToDevice(target.frame, width < 0 ? x + width + 1 : x, height < 0 ? y + height + 1 : y,
                     width < 0 ? x + 1 : x + width, height < 0 ? y + 1 : y + height, r);
    const int32_t sw = sourceWidth < 0 ? -sourceWidth : sourceWidth;
    const int32_t sh = sourceHeight < 0 ? -sourceHeight : sourceHeight;
    const int32_t left = sourceWidth < 0 ? sx + sourceWidth : sx;
    // In a bottom-up DIB sy counts from the lowest row, while the blit counts from the top: with
    // 100 rows, sy 10 and height 20, the part begins at row 100 - 30 = 70.
    const int32_t bottomUpTop = view.rows - (sourceHeight < 0 ? sy : sy + sourceHeight);
    const int32_t top = view.bitmap.topDown ? (sourceHeight < 0 ? sy + sourceHeight : sy) : bottomUpTop;
    // Each of a negative target width, a negative source width and a mirrored context reverses the
    // picture once, so two of them cancel out. The vertical direction depends only on the two
    // heights.
    GdiBlitTarget t{target.bitmap, target.context, {r[0], r[1], r[2], r[3]},
                    {target.frame.clipLeft, target.frame.clipTop, target.frame.clipRight, target.frame.clipBottom},
                    ((width < 0) != (sourceWidth < 0)) != (target.frame.mirrored != 0),
                    (height < 0) != (sourceHeight < 0)};
    const GdiBlitSource source{&view.bitmap, left, top, sw, sh, target.context->state.backColour, CLR_INVALID,
                               CLR_INVALID};
    GdiPaint paint{};
    // The brush is passed along because some raster operations combine it with the picture.
    GDI_ContextPaint(*target.context, &paint);
    GDI_Blit(t, &source, &paint, static_cast<uint8_t>(rop >> 16));
    return height < 0 ? -height : height;
}

int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int sx, int sy, UINT start, UINT lines,
                      const void* bits, const BITMAPINFO* info, UINT usage)
{
    if (info == nullptr || start != 0 || lines == 0)
        return 0;
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    return StretchDIBits(dc, x, y, w, h, sx, sy, w, h, bits, info, usage, SRCCOPY) != 0 ? static_cast<int>(lines)
                                                                                          : 0;
}

namespace {

// Sets (colour not CLR_INVALID) and reads one logical pixel; CLR_INVALID outside the clip or
// without pixels.
COLORREF pixelAt(HDC dc, int x, int y, COLORREF colour)
{
    GdiLock lock;
    GdiPlaced p;
    if (!GDI_Place(dc, &p) || p.bitmap == nullptr)
        return CLR_INVALID;
    int32_t r[4];
    GDI_RectToDevice(p.frame, x, y, x + 1, y + 1, r);
    // Checked for reading as well as writing, so the pixel access below stays within the clip.
    if (r[0] < p.frame.clipLeft || r[0] >= p.frame.clipRight || r[1] < p.frame.clipTop || r[1] >= p.frame.clipBottom)
        return CLR_INVALID;
    if (colour != CLR_INVALID)
        GDI_FillDevice(*p.context, *p.bitmap, r, GdiPaint{GDI_PAINT_SOLID, colour, nullptr});
    // The pixel is read back after writing, so SetPixel answers the colour the bitmap really
    // holds, which at low depths may differ from the one asked for.
    const uint32_t c = GDI_ColourOfPixel(*p.bitmap, getPixel(*p.bitmap, r[0], r[1]));
    return RGB(static_cast<BYTE>(c >> 16), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c));
}

} // namespace

COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour)
{
    // The mask clears the top bits, so a caller's colour can't equal CLR_INVALID, which would turn
    // the write into a mere read.
    return pixelAt(dc, x, y, colour & 0x03FFFFFF);
}

COLORREF GetPixel(HDC dc, int x, int y)
{
    return pixelAt(dc, x, y, CLR_INVALID);
}

// Copies raw rows, padding included, in the bitmap's own depth, and answers the bytes copied.
LONG GetBitmapBits(HBITMAP handle, LONG count, void* bits)
{
    GdiLock lock;
    const GdiBitmap* bitmap = GDI_Bitmap(handle);
    if (bitmap == nullptr || bits == nullptr || count <= 0)
        return 0;
    const LONG total = bitmap->stride * bitmap->height;
    const LONG copied = count < total ? count : total;
    // The last row may be partial: with a stride of 8 and a count of 20, the rows give 8, 8 and 4
    // bytes.
    for (LONG at = 0; at < copied; at += bitmap->stride) {
        const LONG n = copied - at < bitmap->stride ? copied - at : bitmap->stride;
        std::memcpy(static_cast<BYTE*>(bits) + at, GDI_Row(*bitmap, at / bitmap->stride), static_cast<size_t>(n));
    }
    return copied;
}

// Both pixel arrays are copied and must hold top-down rows padded to four bytes: the mask of a 16
// x 16 icon is read as 64 bytes. Sides go up to 256.
HICON CreateIcon(HINSTANCE, int width, int height, BYTE planes, BYTE bitsPixel, const BYTE* andBits,
                 const BYTE* xorBits)
{
    if (width <= 0 || height <= 0 || width > kIconLimit || height > kIconLimit || planes != 1 ||
        (bitsPixel != 1 && bitsPixel != 24 && bitsPixel != 32) || andBits == nullptr || xorBits == nullptr)
        return nullptr;
    auto* icon = new (std::nothrow) GdiIcon{};
    if (icon == nullptr)
        return nullptr;
    icon->base = {destroyIcon, GDI_KIND_ICON, GDI_SELECT_NONE, 0, 0};
    icon->width = width;
    icon->height = height;
    icon->bitCount = bitsPixel;
    icon->stride = strideOf(width, bitsPixel);
    icon->maskStride = strideOf(width, 1);
    const size_t colourBytes = static_cast<size_t>(icon->stride) * height;
    const size_t maskBytes = static_cast<size_t>(icon->maskStride) * height;
    icon->colour = static_cast<BYTE*>(std::malloc(colourBytes));
    icon->mask = static_cast<BYTE*>(std::malloc(maskBytes));
    // The record isn't in the table yet, so it is freed directly, together with whichever buffer
    // was obtained.
    if (icon->colour == nullptr || icon->mask == nullptr) {
        destroyIcon(&icon->base);
        return nullptr;
    }
    std::memcpy(icon->colour, xorBits, colourBytes);
    std::memcpy(icon->mask, andBits, maskBytes);
    return GDI_AddObject(&icon->base);
}

// Both bitmaps are required and must have the same size; they stay the caller's, as the icon gets
// copies.
HICON CreateIconIndirect(const ICONINFO* info)
{
    if (info == nullptr)
        return nullptr;
    GdiLock lock;
    const GdiBitmap* mask = GDI_Bitmap(info->hbmMask);
    const GdiBitmap* colour = GDI_Bitmap(info->hbmColor);
    if (mask == nullptr || colour == nullptr || mask->width != colour->width || mask->height != colour->height)
        return nullptr;
    // The copies bring any depth and row order to the layout that CreateIcon reads: 1 bit for the
    // mask, 32 bits for the colours, top row first.
    GdiBitmap* maskRows = bitmapCopy(*mask, 1);
    GdiBitmap* colourRows = bitmapCopy(*colour, 32);
    HICON icon = nullptr;
    if (maskRows != nullptr && colourRows != nullptr)
        icon = CreateIcon(nullptr, colour->width, colour->height, 1, 32, maskRows->bits, colourRows->bits);
    // The copies are no longer needed, as CreateIcon has taken its own; this also frees the one
    // that exists when the other failed.
    for (GdiBitmap* b : {maskRows, colourRows})
        if (b != nullptr)
            b->base.destroy(&b->base);
    return icon;
}

// Hands out two new bitmaps that the caller owns and must delete; drawing into them doesn't change
// the icon. The hot spot is reported as the centre, 16 and 16 for a 32 x 32 icon.
BOOL GetIconInfo(HICON handle, ICONINFO* info)
{
    GdiLock lock;
    const GdiIcon* icon = GDI_Icon(handle);
    if (icon == nullptr || info == nullptr)
        return FALSE;
    GdiBitmap colour, mask;
    iconViews(*icon, &colour, &mask);
    GdiBitmap* maskCopy = bitmapCopy(mask, 1);
    GdiBitmap* colourCopy = bitmapCopy(colour, 32);
    if (maskCopy == nullptr || colourCopy == nullptr) {
        // Neither copy has a handle yet, so a lone one is destroyed directly.
        for (GdiBitmap* b : {maskCopy, colourCopy})
            if (b != nullptr)
                b->base.destroy(&b->base);
        return FALSE;
    }
    *info = ICONINFO{TRUE, static_cast<DWORD>(icon->width / 2), static_cast<DWORD>(icon->height / 2),
                     GDI_AddObject(&maskCopy->base), GDI_AddObject(&colourCopy->base)};
    return info->hbmMask != nullptr && info->hbmColor != nullptr ? TRUE : FALSE;
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON handle, int width, int height, UINT, HBRUSH, UINT flags)
{
    GdiLock lock;
    GdiPlaced target;
    const GdiIcon* icon = GDI_Icon(handle);
    if (icon == nullptr || !GDI_Place(dc, &target))
        return FALSE;
    // A size of 0 means the icon's own; the two directions are decided separately.
    const int w = width != 0 ? width : icon->width, h = height != 0 ? height : icon->height;
    GDI_Record(*target.context, "DrawIconEx", "%d %d %p %d %d %u", x, y, handle, w, h, flags);
    if (target.bitmap == nullptr)
        return TRUE;
    GdiBitmap colour, mask;
    iconViews(*icon, &colour, &mask);
    int32_t r[4];
    GDI_RectToDevice(target.frame, x, y, x + w, y + h, r);
    // An icon keeps its picture in a mirrored context.
    GdiBlitTarget t{target.bitmap, target.context, {r[0], r[1], r[2], r[3]},
                    {target.frame.clipLeft, target.frame.clipTop, target.frame.clipRight, target.frame.clipBottom},
                    false, false};
    const GdiBlitSource maskSource{&mask, 0, 0, icon->width, icon->height, RGB(255, 255, 255), RGB(0, 0, 0),
                                   RGB(255, 255, 255)};
    const GdiBlitSource colourSource{&colour, 0, 0, icon->width, icon->height, RGB(255, 255, 255), RGB(0, 0, 0),
                                     RGB(255, 255, 255)};
    // The mask goes first: where it is white the target stays, where it is black the target turns
    // black. The XOR that follows then leaves the target under black icon pixels and puts the
    // icon's colour on the blackened ones.
    if ((flags & DI_MASK) != 0)
        GDI_Blit(t, &maskSource, nullptr, static_cast<uint8_t>(SRCAND >> 16));
    // Without the mask pass there is no blackened ground to combine with, so the image is copied
    // as it is.
    if ((flags & DI_IMAGE) != 0)
        GDI_Blit(t, &colourSource, nullptr,
                 static_cast<uint8_t>(((flags & DI_MASK) != 0 ? SRCINVERT : SRCCOPY) >> 16));
    return TRUE;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon)
{
    return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL);
}

// Shared icons answer TRUE and stay alive, since other users may still hold the handle.
BOOL DestroyIcon(HICON icon)
{
    GdiLock lock;
    const GdiIcon* record = GDI_Icon(icon);
    if (record != nullptr && record->shared)
        return TRUE;
    return GDI_RemoveObject(icon, GDI_KIND_ICON) ? TRUE : FALSE;
}

// Like the two lookups below, this gives null for a handle of another kind, and the pointer is
// good only while the caller holds the GDI lock.
GdiPalette* GDI_Palette(HPALETTE palette)
{
    return reinterpret_cast<GdiPalette*>(GDI_LookUpObject(palette, GDI_KIND_PALETTE));
}

GdiIcon* GDI_Icon(HICON icon)
{
    return reinterpret_cast<GdiIcon*>(GDI_LookUpObject(icon, GDI_KIND_ICON));
}

GdiBitmap* GDI_Bitmap(HBITMAP bitmap)
{
    return reinterpret_cast<GdiBitmap*>(GDI_LookUpObject(bitmap, GDI_KIND_BITMAP));
}

// With a null buffer the answer is the size needed; otherwise it is the bytes written, or 0 when
// the buffer is too small or the kind isn't handled.
int GetObjectW(HGDIOBJ object, int size, LPVOID buffer)
{
    constexpr int kFontFixedPart = static_cast<int>(offsetof(LOGFONTW, lfFaceName));
    GdiLock lock;
    switch (GDI_KindOf(object)) {
    case GDI_KIND_BITMAP: {
        if (buffer == nullptr)
            return sizeof(BITMAP);
        if (size < static_cast<int>(sizeof(BITMAP)))
            return 0;
        const GdiBitmap* b = GDI_Bitmap(object);
        // The pixel pointer is reported as null, so callers must fetch pixels through GetDIBits or
        // GetBitmapBits.
        const BITMAP out{0, b->width, b->height, b->stride, 1, static_cast<WORD>(b->bitCount), nullptr};
        std::memcpy(buffer, &out, sizeof out);
        return sizeof(BITMAP);
    }
    case GDI_KIND_FONT: {
        if (buffer == nullptr)
            return sizeof(LOGFONTW);
        // A font may be read in part, but at least everything before the face name has to fit; a
        // shorter buffer than the full record cuts the name off.
        if (size < kFontFixedPart)
            return 0;
        const auto* font = reinterpret_cast<const GdiFont*>(GDI_LookUpObject(object, GDI_KIND_FONT));
        const int n = size < static_cast<int>(sizeof(LOGFONTW)) ? size : static_cast<int>(sizeof(LOGFONTW));
        std::memcpy(buffer, &font->request, static_cast<size_t>(n));
        return n;
    }
    case GDI_KIND_PALETTE: {
        if (buffer == nullptr)
            return sizeof(WORD);
        if (size < static_cast<int>(sizeof(WORD)))
            return 0;
        // A palette reports only its number of entries; GetPaletteEntries reads the colours.
        const WORD count = static_cast<WORD>(GDI_Palette(object)->count);
        std::memcpy(buffer, &count, sizeof count);
        return sizeof(WORD);
    }
    default:
        return 0;
    }
}
