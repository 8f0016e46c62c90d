/*
 * Reads bitmap files into packed DIB blocks, turns such blocks grey and draws them.
 * pic_ReadBitmapFile rewrites either accepted header form as a BITMAPINFOHEADER, so the block it
 * returns has the one layout that pic_DibParts understands: header, masks, colour table, rows.
 * layoutOf sets the limits for the reader and for pic_DibParts, and greying and drawing both go
 * through the latter before they touch a pixel. Two file-wide variables carry over between calls:
 * the grey switch, which acts at reading time, and the name last reported, which keeps a repeated
 * failure quiet.
 */
#include "pic_BitmapFile.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <string>

#include "File.h"
#include "GdiBlit.h"
#include "GdiPicture.h"
#include "Memory.h"
#include "User.h"
#include "ui_Text.h"

namespace {

constexpr WORD kTypeBm = 0x4D42;
constexpr DWORD kFileHeaderSize = 14;
constexpr DWORD kCoreHeaderSize = 12;
// The most that one ReadFile call asks for while the rows are read.
constexpr DWORD kPiece = 32768;

// Set by the preview, read by the reader; the window thread of the painting sheet alone.
int greyMode = 0;
// The file whose message was shown last; a file read whole forgets it.
std::u16string lastReported;

// Put together byte by byte, so the pointer needs no alignment.
DWORD le32(const BYTE* p)
{
    return DWORD{p[0]} | DWORD{p[1]} << 8 | DWORD{p[2]} << 16 | DWORD{p[3]} << 24;
}

WORD le16(const BYTE* p)
{
    return static_cast<WORD>(p[0] | p[1] << 8);
}

void report(HWND owner, LPCWSTR path, UINT text)
{
    const std::u16string name = path != nullptr ? std::u16string(path) : std::u16string();
    if (name == lastReported)
        return;
    // Stored before the message is shown, so that a repaint handled while it is open finds the
    // file already reported and does not open another.
    lastReported = name;
    ui_ShowResourceMessage(owner, kPicStringFileCaption, nullptr, MB_ICONEXCLAMATION, text, nullptr);
}

bool readExactly(HANDLE file, void* buffer, DWORD bytes)
{
    DWORD read = 0;
    // Reaching the end of the file is a success for ReadFile, so the count has to be compared as
    // well.
    return ReadFile(file, buffer, bytes, &read, nullptr) && read == bytes;
}

// Entries of the colour table a header asks for; -1 for more than its depth holds.
LONG tableEntries(const BITMAPINFOHEADER& h)
{
    // Up to 8 bits the depth limits the table, as 4 bits give 16 entries. Deeper pixels need no
    // table but may bring one of up to 256 entries, which still has to be counted to find the
    // rows.
    const DWORD held = h.biBitCount <= 8 ? 1u << h.biBitCount : 256u;
    if (h.biClrUsed > held)
        return -1;
    if (h.biClrUsed != 0)
        return static_cast<LONG>(h.biClrUsed);
    return h.biBitCount <= 8 ? static_cast<LONG>(held) : 0;
}

bool knownDepth(WORD bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Bytes of one padded row, or 0 when it does not fit 32 bits.
DWORD rowBytes(LONG width, WORD bits)
{
    // Rounded up to a multiple of four bytes: 10 pixels of 24 bits are 240 bits, which gives 32
    // bytes. The width must be positive, as layoutOf checks first; a negative one would turn into
    // a huge number here.
    const uint64_t row = (uint64_t(bits) * uint64_t(width) + 31) / 32 * 4;
    return row <= 0xFFFFFFFFu ? static_cast<DWORD>(row) : 0;
}

DWORD rowsOf(LONG height)
{
    // A negative height marks rows stored from the top down. Subtracting as unsigned also works
    // for the lowest LONG, whose positive value does not fit a LONG.
    return height < 0 ? 0u - static_cast<DWORD>(height) : static_cast<DWORD>(height);
}

// What the header says of the block after it; false when the header is refused.
struct Layout {
    DWORD masks;  // bytes of the three masks
    DWORD table;  // entries
    DWORD pixels; // bytes held for the rows
};

bool layoutOf(const BITMAPINFOHEADER& h, Layout* out)
{
    if (h.biWidth <= 0 || h.biHeight == 0 || !knownDepth(h.biBitCount))
        return false;
    const bool masked = h.biCompression == BI_BITFIELDS;
    // Compressed rows are refused, because all the size arithmetic here assumes rows of equal
    // length; masks are accepted for 16 and 32 bits only.
    if (!(h.biCompression == BI_RGB || (masked && (h.biBitCount == 16 || h.biBitCount == 32))))
        return false;
    const LONG entries = tableEntries(h);
    if (entries < 0)
        return false;
    const DWORD row = rowBytes(h.biWidth, h.biBitCount);
    const uint64_t padded = uint64_t(row) * rowsOf(h.biHeight);
    // The limit on both sizes also makes the narrowing to DWORD below lossless.
    if (row == 0 || padded > kPicLargestPixels || h.biSizeImage > kPicLargestPixels)
        return false;
    out->masks = masked ? 12 : 0;
    out->table = static_cast<DWORD>(entries);
    // The larger of the two, so a header that states too small an image size still gets room for
    // every row.
    out->pixels = padded > h.biSizeImage ? static_cast<DWORD>(padded) : h.biSizeImage;
    return true;
}

BYTE greyOf(BYTE b, BYTE g, BYTE r)
{
    // The weights add up to 256, so the shift divides exactly and white stays 255. Pure red gives
    // 255 * 85 >> 8 = 84.
    return static_cast<BYTE>(((unsigned{r} + b) * 85 + unsigned{g} * 86) >> 8);
}

void greyTable(BYTE* table, DWORD entries)
{
    for (DWORD i = 0; i < entries; ++i) {
        BYTE* e = table + 4 * i;
        const BYTE v = greyOf(e[0], e[1], e[2]);
        // The fourth byte of an entry is left as it was.
        e[0] = e[1] = e[2] = v;
    }
}

// Equal components give themselves back, so every pixel takes the formula.
void grey24(BYTE* pixels, DWORD stride, DWORD rows, LONG width)
{
    for (DWORD y = 0; y < rows; ++y) {
        BYTE* p = pixels + size_t{y} * stride;
        // Ends after the last pixel and not at the stride, so the padding is not touched.
        BYTE* const end = p + size_t(width) * 3;
        for (; p != end; p += 3) {
            const BYTE v = greyOf(p[0], p[1], p[2]);
            p[0] = p[1] = p[2] = v;
        }
    }
}

struct Channel {
    DWORD mask;
    int shift;
    DWORD top;  // the mask shifted down: the channel's full value
};

Channel channelOf(DWORD mask)
{
    // The mask must not be 0: its shift would be 32, which is undefined for a DWORD. pic_DibParts
    // refuses such masks. For 0x07E0 the shift is 5 and top is 63.
    const int shift = std::countr_zero(mask);
    return Channel{mask, shift, mask >> shift};
}

template <int Bytes>
void greyMasked(BYTE* pixels, DWORD stride, DWORD rows, LONG width, const DWORD masks[3])
{
    const Channel c[3] = {channelOf(masks[0]), channelOf(masks[1]), channelOf(masks[2])};
    // Brings each channel to the range 0 to 1, so that channels of 5 and 6 bits weigh the same in
    // the mean.
    const double scale[3] = {1.0 / c[0].top, 1.0 / c[1].top, 1.0 / c[2].top};
    for (DWORD y = 0; y < rows; ++y) {
        BYTE* p = pixels + size_t{y} * stride;
        for (LONG x = 0; x < width; ++x, p += Bytes) {
            DWORD v = 0;
            std::memcpy(&v, p, Bytes);
            const double mean = (((v & c[0].mask) >> c[0].shift) * scale[0] +
                                 ((v & c[1].mask) >> c[1].shift) * scale[1] +
                                 ((v & c[2].mask) >> c[2].shift) * scale[2]) / 3;
            // Bits outside the three masks, such as an alpha channel, are carried over. With masks
            // 0xF800, 0x07E0 and 0x001F, pure red 0xF800 has the mean 1/3, which gives 10, 21 and
            // 10 and so the pixel 0x52AA.
            DWORD out = v & ~(c[0].mask | c[1].mask | c[2].mask);
            for (const Channel& k : c)
                out |= (static_cast<DWORD>(std::floor(mean * k.top + 0.5)) << k.shift) & k.mask;
            std::memcpy(p, &out, Bytes);
        }
    }
}

}

void pic_SetGreyMode(int on)
{
    // Affects only files read from now on; a block already in memory keeps its colours.
    greyMode = on != 0 ? 1 : 0;
}

int pic_GetGreyMode()
{
    return greyMode;
}

bool pic_DibParts(const void* block, SIZE_T size, PicDibParts* parts)
{
    if (block == nullptr || parts == nullptr || size < sizeof(BITMAPINFOHEADER))
        return false;
    BITMAPINFOHEADER h;
    std::memcpy(&h, block, sizeof h);
    Layout l;
    if (h.biSize != sizeof(BITMAPINFOHEADER) || !layoutOf(h, &l))
        return false;
    // Added up in 64 bits, so the comparison with the size of the block can not be fooled by a
    // wrap.
    const uint64_t start = sizeof h + l.masks + uint64_t{l.table} * 4;
    if (start + l.pixels > size)
        return false;
    if (l.masks != 0) {
        DWORD masks[3];
        std::memcpy(masks, static_cast<const BYTE*>(block) + sizeof h, sizeof masks);
        if (masks[0] == 0 || masks[1] == 0 || masks[2] == 0)
            return false;
    }
    // The parts point into the caller's block and are good only while it stays allocated and
    // locked.
    parts->info = static_cast<const BITMAPINFO*>(block);
    parts->bits = static_cast<const BYTE*>(block) + start;
    parts->stride = rowBytes(h.biWidth, h.biBitCount);
    parts->rows = rowsOf(h.biHeight);
    return true;
}

bool pic_GreyDib(void* block, SIZE_T size)
{
    PicDibParts parts;
    if (!pic_DibParts(block, size, &parts))
        return false;
    auto* h = static_cast<BITMAPINFOHEADER*>(block);
    BYTE* after = static_cast<BYTE*>(block) + sizeof *h;
    BYTE* pixels = const_cast<BYTE*>(parts.bits);
    const bool masked = h->biCompression == BI_BITFIELDS;
    const DWORD masksBytes = masked ? 12 : 0;
    // The table fills the space between the masks and the rows, so its length follows from where
    // pic_DibParts found the rows. For depths up to 8 bits greying the table is all there is to
    // do, as the pixels are only indices into it.
    const auto entries = static_cast<DWORD>((pixels - after - masksBytes) / 4);
    greyTable(after + masksBytes, entries);
    if (h->biBitCount == 24) {
        grey24(pixels, parts.stride, parts.rows, h->biWidth);
    } else if (h->biBitCount == 16 || h->biBitCount == 32) {
        DWORD masks[3];
        // Without masks in the block the standard layouts of BI_RGB apply: five bits per channel
        // at 16 bits, one byte per channel at 32.
        if (masked)
            std::memcpy(masks, after, sizeof masks);
        else if (h->biBitCount == 16)
            masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
        else
            masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF;
        if (h->biBitCount == 16)
            greyMasked<2>(pixels, parts.stride, parts.rows, h->biWidth, masks);
        else
            greyMasked<4>(pixels, parts.stride, parts.rows, h->biWidth, masks);
    }
    return true;
}

// On success the caller owns the returned block, which is unlocked, and frees it with GlobalFree.
// On failure the answer is null and the user has been told, unless this file was the last one
// reported.
HGLOBAL pic_ReadBitmapFile(LPCWSTR path, HWND owner)
{
    if (path == nullptr) {
        report(owner, path, kPicStringNotBitmap);
        return nullptr;
    }
    HANDLE file = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE || file == nullptr) {
        report(owner, path, kPicStringNotBitmap);
        return nullptr;
    }
    HGLOBAL block = nullptr;
    // The message for failures after the signature has matched; a file that fails before that is
    // reported as no bitmap at all.
    UINT failure = kPicStringBadBitmap;
    BYTE fileHeader[kFileHeaderSize];
    const DWORD start = SetFilePointer(file, 0, nullptr, FILE_CURRENT);
    // Runs once; a break leads to the common clean-up below, which closes the file and frees the
    // block.
    do {
        if (start == INVALID_SET_FILE_POINTER || !readExactly(file, fileHeader, sizeof fileHeader) ||
            le16(fileHeader) != kTypeBm) {
            SetFilePointer(file, static_cast<LONG>(start), nullptr, FILE_BEGIN);
            failure = kPicStringNotBitmap;
            break;
        }
        BYTE raw[sizeof(BITMAPINFOHEADER)] = {};
        // The first four bytes give the header's own size, and that decides which of the two forms
        // follows.
        if (!readExactly(file, raw, 4))
            break;
        BITMAPINFOHEADER h{};
        const DWORD headerSize = le32(raw);
        const bool core = headerSize == kCoreHeaderSize;
        if (core) {
            if (!readExactly(file, raw + 4, kCoreHeaderSize - 4))
                break;
            // The old header has 16-bit unsigned sizes and no fields for compression or colours
            // used. Those stay 0, so the rows are plain and the table is full.
            h.biWidth = le16(raw + 4);
            h.biHeight = le16(raw + 6);
            h.biPlanes = le16(raw + 8);
            h.biBitCount = le16(raw + 10);
        } else if (headerSize == sizeof(BITMAPINFOHEADER)) {
            if (!readExactly(file, raw + 4, sizeof raw - 4))
                break;
            std::memcpy(&h, raw, sizeof h);
        } else {
            break;
        }
        h.biSize = sizeof(BITMAPINFOHEADER);
        Layout l;
        if (!layoutOf(h, &l))
            break;
        if (h.biSizeImage == 0)
            h.biSizeImage = static_cast<DWORD>(uint64_t(rowBytes(h.biWidth, h.biBitCount)) * rowsOf(h.biHeight));
        // The count is written out, so 8 bits with a 0 become 256. pic_DibParts then works out the
        // same layout from the stored header as was used here.
        if (h.biClrUsed == 0)
            h.biClrUsed = l.table;
        const SIZE_T head = sizeof h + l.masks + SIZE_T{l.table} * 4;
        // GHND clears the memory. The fourth byte of the widened colour entries and the rows
        // missing from a short file rely on that.
        block = GlobalAlloc(GHND, head + l.pixels);
        auto* base = block != nullptr ? static_cast<BYTE*>(GlobalLock(block)) : nullptr;
        if (base == nullptr)
            break;
        std::memcpy(base, &h, sizeof h);
        bool ok = true;
        if (l.masks != 0) {
            ok = readExactly(file, base + sizeof h, l.masks);
            DWORD masks[3];
            std::memcpy(masks, base + sizeof h, sizeof masks);
            ok = ok && masks[0] != 0 && masks[1] != 0 && masks[2] != 0;
        }
        BYTE* table = base + sizeof h + l.masks;
        if (ok && core) {
            // The old form stores three bytes per colour and the block needs four, so the entries
            // can not be read in one go.
            for (DWORD i = 0; ok && i < l.table; ++i) {
                BYTE triple[3];
                ok = readExactly(file, triple, 3);
                table[4 * i] = triple[0];
                table[4 * i + 1] = triple[1];
                table[4 * i + 2] = triple[2];
            }
        } else if (ok) {
            ok = readExactly(file, table, l.table * 4);
        }
        // Where the rows start, counted from the beginning of the bitmap. With 0 the file pointer
        // stays where it is, directly behind the table.
        const DWORD offBits = le32(fileHeader + 10);
        if (ok && offBits != 0) {
            const uint64_t at = uint64_t{start} + offBits;
            // SetFilePointer gets no high part here, so a position beyond 31 bits would be taken
            // as negative.
            ok = at <= 0x7FFFFFFF &&
                 SetFilePointer(file, static_cast<LONG>(at), nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
        }
        if (ok) {
            // A short file leaves the rest of the rows as the block was made: zero.
            BYTE* pixels = base + head;
            for (DWORD done = 0; done < l.pixels;) {
                const DWORD want = l.pixels - done < kPiece ? l.pixels - done : kPiece;
                DWORD read = 0;
                if (!ReadFile(file, pixels + done, want, &read, nullptr) || read == 0)
                    break;
                done += read;
            }
            // Done while the block is still locked and after the last row is in, since the greying
            // works in place.
            if (greyMode != 0)
                pic_GreyDib(base, head + l.pixels);
        }
        GlobalUnlock(block);
        if (!ok)
            break;
        CloseHandle(file);
        // Forgetting the name lets a later failure of the same file be shown again.
        lastReported.clear();
        return block;
    } while (false);
    CloseHandle(file);
    if (block != nullptr)
        GlobalFree(block);
    report(owner, path, failure);
    return nullptr;
}

int pic_DrawDib(HDC dc, const RECT* destination, HGLOBAL dib, const RECT* source, DWORD rop)
{
    if (dc == nullptr || destination == nullptr)
        return 0;
    const RECT& d = *destination;
    // Without a picture the area is filled with the context's current brush, and source may then
    // be null.
    if (dib == nullptr)
        return PatBlt(dc, d.left, d.top, d.right - d.left, d.bottom - d.top, rop) ? 1 : 0;
    if (source == nullptr)
        return 0;
    const void* block = GlobalLock(dib);
    PicDibParts parts;
    int lines = 0;
    // A failed lock gives a null block, which pic_DibParts refuses, so the answer is then 0 lines.
    // The size from GlobalSize keeps the header from promising more rows than the block holds.
    if (pic_DibParts(block, GlobalSize(dib), &parts))
        lines = StretchDIBits(dc, d.left, d.top, d.right - d.left, d.bottom - d.top, source->left, source->top,
                              source->right - source->left, source->bottom - source->top, parts.bits, parts.info,
                              DIB_RGB_COLORS, rop);
    // Only a lock that succeeded is given back, so the lock count stays balanced.
    if (block != nullptr)
        GlobalUnlock(dib);
    return lines;
}
