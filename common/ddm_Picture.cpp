/*
 * Turns a packed DIB, holding a colour image and its mask, into an icon. readPicture does the
 * checking and splits the bytes into header, colour table, colour bits and mask;
 * ddm_CreateIconFromDib lets GDI convert the colours for the display, reads the converted bits
 * back and passes them with the flipped mask to CreateIcon. ddm_MakeOptionIcon runs this on the
 * data block of a model option and frees that record afterwards. On success the icon and any
 * palette belong to the caller.
 */
#include "ddm_Picture.h"

#include <cstring>
#include <vector>

#include "ddd_Query.h"
#include "ddd_Record.h"
#include "ddm_Context.h"

namespace {

constexpr DWORD kCoreHeaderSize = 12;
constexpr DWORD kInfoHeaderSize = sizeof(BITMAPINFOHEADER);
constexpr int kMaskWordBytes = 4;

// bits and mask point into the caller's DIB, which must outlive this struct; header and table are
// copies.
struct Picture {
    BITMAPINFOHEADER header; // the colour image alone: height is its rows, bottom up
    RGBQUAD table[256];
    const BYTE* bits;
    const BYTE* mask; // one 32-bit word a row, bottom up
};

// Copies the bytes because a packed DIB may start at an address that is not aligned for a DWORD.
DWORD readDword(const BYTE* p)
{
    DWORD v;
    std::memcpy(&v, p, 4);
    return v;
}

// Reads and checks the packed DIB; false for a picture to refuse.
bool readPicture(const BYTE* dib, DWORD bytes, Picture* out)
{
    if (dib == nullptr || bytes < 4)
        return false;
    // Both header kinds begin with their own size, which tells them apart. Headers longer than
    // BITMAPINFOHEADER are accepted: their first fields are the same, and the colour table is
    // looked for after the full stated size.
    const DWORD headerSize = readDword(dib);
    BITMAPINFOHEADER h{};
    DWORD entrySize = sizeof(RGBQUAD);
    if (headerSize == kCoreHeaderSize && bytes >= kCoreHeaderSize) {
        BITMAPCOREHEADER core;
        std::memcpy(&core, dib, sizeof core);
        h = BITMAPINFOHEADER{kInfoHeaderSize, core.bcWidth, core.bcHeight, core.bcPlanes, core.bcBitCount,
                             BI_RGB, 0, 0, 0, 0, 0};
        entrySize = sizeof(RGBTRIPLE);
    } else if (headerSize >= kInfoHeaderSize && headerSize <= bytes) {
        std::memcpy(&h, dib, sizeof h);
        h.biSize = kInfoHeaderSize;
    } else {
        return false;
    }
    const int bits = h.biBitCount;
    if (h.biPlanes != 1 || h.biCompression != BI_RGB || (bits != 1 && bits != 4 && bits != 8 && bits != 24))
        return false;
    // The height counts the colour rows and the mask rows.
    const LONG rows = h.biHeight / 2;
    // A stored height of 64 is the largest that passes, giving 32 rows. Negative heights, which
    // mark top-down images, are refused, and so is a height of 1, which halves to 0.
    if (h.biWidth <= 0 || h.biWidth > kDdmPictureMaxWidth || h.biHeight <= 0 || rows <= 0 || rows > kDdmPictureMaxRows)
        return false;
    // A count of 0 stands for the full table, so 4 bits give 16 colours, while 24 bits have no
    // table. The core header has no count field and takes the full table too.
    const DWORD colours = headerSize != kCoreHeaderSize && h.biClrUsed != 0 ? h.biClrUsed
                          : bits == 24                                     ? 0
                                                                           : 1u << bits;
    if (colours > 256)
        return false;
    // The sum is done in 64 bits so that a large header size cannot wrap around and pass the
    // check. For 32 x 32 pixels at 4 bits the stride is 16, and the need is 40 + 64 + 512 + 128 =
    // 744 bytes.
    const uint64_t stride = (uint64_t(h.biWidth) * bits + 31) / 32 * 4;
    const uint64_t need = uint64_t(headerSize) + uint64_t(colours) * entrySize + stride * rows +
                          uint64_t(kMaskWordBytes) * rows;
    if (need > bytes)
        return false;
    h.biHeight = rows;
    h.biClrUsed = colours;
    // Zero is allowed for BI_RGB; a stored size could still include the mask.
    h.biSizeImage = 0;
    out->header = h;
    // Clearing first leaves unused entries black and the fourth byte of entries copied from 3-byte
    // triples at 0.
    std::memset(out->table, 0, sizeof out->table);
    const BYTE* table = dib + headerSize;
    for (DWORD i = 0; i < colours; ++i)
        std::memcpy(&out->table[i], table + i * entrySize, entrySize == sizeof(RGBTRIPLE) ? 3 : 4);
    out->bits = table + colours * entrySize;
    out->mask = out->bits + stride * rows;
    return true;
}

}  // namespace

// Expects 4-byte table entries right after the header, so a core-header DIB must be converted
// first, as ddm_CreateIconFromDib does by passing its rebuilt header and table.
HPALETTE util_CreateDibPalette(const BITMAPINFOHEADER* header)
{
    if (header == nullptr || header->biBitCount == 24)
        return nullptr;
    const DWORD count = header->biClrUsed != 0 ? header->biClrUsed
                        : header->biBitCount <= 8 ? 1u << header->biBitCount
                                                  : 0;
    if (count == 0 || count > 256)
        return nullptr;
    // LOGPALETTE already contains one entry, so the block has one to spare.
    std::vector<BYTE> storage(sizeof(LOGPALETTE) + count * sizeof(PALETTEENTRY));
    auto* palette = reinterpret_cast<LOGPALETTE*>(storage.data());
    palette->palVersion = 0x300;
    palette->palNumEntries = static_cast<WORD>(count);
    const auto* table = reinterpret_cast<const BYTE*>(header) + header->biSize;
    for (DWORD i = 0; i < count; ++i) {
        RGBQUAD q;
        std::memcpy(&q, table + i * sizeof(RGBQUAD), sizeof q);
        PALETTEENTRY e{q.rgbRed, q.rgbGreen, q.rgbBlue, 0};
        std::memcpy(reinterpret_cast<BYTE*>(palette->palPalEntry) + i * sizeof(PALETTEENTRY), &e, sizeof e);
    }
    return CreatePalette(palette);
}

int ddm_IsUsablePicture(const BYTE* dib, DWORD bytes)
{
    Picture picture;
    return readPicture(dib, bytes, &picture) ? 1 : 0;
}

int ddm_CreateIconFromDib(HINSTANCE instance, const BYTE* dib, DWORD bytes, HICON* icon, HPALETTE* palette)
{
    if (icon == nullptr || palette == nullptr)
        return 0;
    *icon = nullptr;
    *palette = nullptr;
    Picture picture;
    if (!readPicture(dib, bytes, &picture))
        return 0;
    const BITMAPINFOHEADER& h = picture.header;
    HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    if (dc == nullptr)
        return 0;
    // The header and its table as one BITMAPINFO.
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + sizeof picture.table);
    std::memcpy(info.data(), &h, sizeof h);
    std::memcpy(info.data() + sizeof h, picture.table, sizeof picture.table);
    const auto* bitmapInfo = reinterpret_cast<const BITMAPINFO*>(info.data());
    HPALETTE made = nullptr;
    bool ok = true;
    // The palette has to be realised before CreateDIBitmap, because the colours are matched
    // against the palette selected in the DC at that moment.
    if (h.biClrUsed == 256) {
        made = util_CreateDibPalette(&bitmapInfo->bmiHeader);
        if (made != nullptr)
            SelectPalette(dc, made, FALSE);
        ok = made != nullptr && RealizePalette(dc) != GDI_ERROR;
    }
    HBITMAP bitmap = ok ? CreateDIBitmap(dc, &h, CBM_INIT, picture.bits, bitmapInfo, DIB_RGB_COLORS) : nullptr;
    HICON made_icon = nullptr;
    if (bitmap != nullptr) {
        const LONG rows = h.biHeight;
        const LONG stride = (h.biWidth * kDisplayBitsPerPixel + 31) / 32 * 4;
        std::vector<BYTE> colour(static_cast<size_t>(stride * rows));
        // The mask is stored bottom up; the icon takes it top down.
        std::vector<BYTE> mask(static_cast<size_t>(kMaskWordBytes * rows));
        for (LONG y = 0; y < rows; ++y)
            std::memcpy(&mask[static_cast<size_t>(y * kMaskWordBytes)], picture.mask + (rows - 1 - y) * kMaskWordBytes,
                        kMaskWordBytes);
        // Anything but a full read means the bitmap does not have the expected depth or layout,
        // and no icon is made from it.
        if (GetBitmapBits(bitmap, static_cast<LONG>(colour.size()), colour.data()) == static_cast<LONG>(colour.size()))
            made_icon = CreateIcon(instance, h.biWidth, rows, 1, kDisplayBitsPerPixel, mask.data(), colour.data());
        DeleteObject(bitmap);
    }
    // The DC goes first, since a palette should not be deleted while it is still selected into
    // one.
    DeleteDC(dc);
    if (made_icon == nullptr) {
        // Both outputs are still null here, so the caller could not free this palette.
        if (made != nullptr)
            DeleteObject(made);
        return 0;
    }
    *icon = made_icon;
    *palette = made;
    return 1;
}

int ddm_MakeOptionIcon(DdmContext* context, const DddRecord* option, HICON* icon, HPALETTE* palette)
{
    *icon = nullptr;
    *palette = nullptr;
    if (context == nullptr || option == nullptr)
        return 1;
    DddRecord* block = nullptr;
    if (ddd_GetItemDataBlock(ddm_Pair(context), option, &block) != kDddOk || block == nullptr)
        return 1;
    const BYTE* dib = block->dataBlock.bytes;
    const DWORD bytes = block->dataBlock.count;
    // A picture that cannot be an icon leaves its entry without one.
    const int made = !ddm_IsUsablePicture(dib, bytes) || ddm_CreateIconFromDib(nullptr, dib, bytes, icon, palette);
    // dib points into this record, so it is freed only after the icon is made.
    ddd_FreeRecord(&block, -1);
    return made;
}
