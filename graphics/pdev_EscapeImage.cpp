// Images handed in by the pass-through escape: checked, placed by their rotation and sent through
// the graphics-state filter as the decomposer's image header, followed by their data as it
// arrives, one chunk at a time and without a copy.
#include "gsf_Filter.h"
#include "pdev_Escape.h"
#include "pdev_Paper.h"
#include "xlt_Services.h"

namespace {

constexpr BYTE kImagePresent = 2;
constexpr BYTE kMaskAbsent = 1;
constexpr BYTE kSpaceFourBit = 5;
constexpr BYTE kSpaceRgb = 4;
constexpr BYTE kSpacePalette = 11;
constexpr LONG kRopModeRop3 = 2;

bool validRotation(WORD r)
{
    return r == 0 || r == 90 || r == 180 || r == 270;
}

// 8 bits take a palette, 24 bits none; format 4 is 4 bits a pixel.
bool validDepth(const EscapeBitmap& b)
{
    if (b.format == 4)
        return b.bitsPerPixel == 4;
    return b.bitsPerPixel == 24 || (b.bitsPerPixel == 8 && b.paletteCount <= 256);
}

// The page's printable area in dots, where an image without its own rectangle is clipped.
RECTL printableArea(const PdevState* pdev)
{
    const LONG dpi = pdev->layout.resolutionX != 0 ? static_cast<LONG>(pdev->layout.resolutionX) : 600;
    const PaperInfo& p = pdev->effective;
    return {pdev_UnitsToDots(static_cast<LONG>(p.left), dpi), pdev_UnitsToDots(static_cast<LONG>(p.top), dpi),
            pdev_UnitsToDots(static_cast<LONG>(p.right), dpi), pdev_UnitsToDots(static_cast<LONG>(p.bottom), dpi)};
}

}

void pdev_EscapeImageHeaderFor(const EscapeCommandBlock& block, BYTE* paletteOut, HbImageHeader* h)
{
    const EscapeImageHeader& head = block.header;
    const EscapeBitmap& bitmap = block.bitmap;
    *h = HbImageHeader{};
    h->x = static_cast<float>(head.x);
    h->y = static_cast<float>(head.y);
    const float w = static_cast<float>(head.destinationWidth);
    const float ht = static_cast<float>(head.destinationHeight);
    const float sx = head.sourceWidth != 0 ? w / static_cast<float>(head.sourceWidth) : 1.0f;
    const float sy = head.sourceHeight != 0 ? ht / static_cast<float>(head.sourceHeight) : 1.0f;
    float m[6] = {sx, 0, 0, sy, 0, 0};
    switch (head.rotation) {
    case 90: m[0] = 0, m[1] = -sy, m[2] = sx, m[3] = 0, m[4] = 0, m[5] = ht; break;
    case 180: m[0] = -sx, m[3] = -sy, m[4] = w, m[5] = ht; break;
    case 270: m[0] = 0, m[1] = sy, m[2] = -sx, m[3] = 0, m[4] = w, m[5] = 0; break;
    default: break;
    }
    h->a = m[0], h->b = m[1], h->c = m[2], h->d = m[3], h->tx = m[4], h->ty = m[5];
    // The data's rows are the bitmap's: the header gives its size, the matrix scales it.
    h->width = static_cast<WORD>(head.sourceWidth);
    h->height = static_cast<WORD>(head.sourceHeight);
    h->maskKind = kMaskAbsent;
    h->imageKind = kImagePresent;
    h->colourDepth = 8;
    h->dataDepth = static_cast<BYTE>(bitmap.bitsPerPixel);
    if (bitmap.format == 4) {
        h->colourSpace = kSpaceFourBit;
        h->colourDepth = 4;
    } else if (bitmap.bitsPerPixel == 24) {
        h->colourSpace = kSpaceRgb;
    } else {
        h->colourSpace = kSpacePalette;
        const WORD entries = bitmap.paletteCount == 0 || bitmap.paletteCount > 256 ? 256 : bitmap.paletteCount;
        for (WORD i = 0; i < entries; ++i) {
            paletteOut[i * 3] = bitmap.palette[i][2];
            paletteOut[i * 3 + 1] = bitmap.palette[i][1];
            paletteOut[i * 3 + 2] = bitmap.palette[i][0];
        }
        h->paletteEntries = entries;
        h->paletteBytes = static_cast<WORD>(entries * 3);
        h->palette = paletteOut;
    }
    const ULONGLONG row = (ULONGLONG{head.sourceWidth} * bitmap.bitsPerPixel + 7) / 8;
    h->imageSize = static_cast<DWORD>(row * head.sourceHeight);
}

LONG pdev_SendEscapeImage(PdevState* pdev, const EscapeCommandBlock& block, BYTE* paletteOut)
{
    HbImageHeader header;
    pdev_EscapeImageHeaderFor(block, paletteOut, &header);
    return gsf_DrawImage(pdev->drawing.filter, &header) == 0 ? 1 : -1;
}

LONG pdev_DrawEscapeImage(PdevState* pdev, const EscapeCommandBlock& block, const BYTE* data, DWORD length)
{
    const EscapeImageHeader& head = block.header;
    const EscapeBitmap& bitmap = block.bitmap;
    // Data the decomposer would not take is refused before anything is sent.
    if (length > kEscapeImageMaxData)
        return kEscBadImage;
    if (head.reserved1 != 0 || head.reserved2 != 0 || bitmap.width != head.sourceWidth ||
        bitmap.height != head.sourceHeight || !validRotation(head.rotation))
        return kEscBadImage;
    if (bitmap.format != 4 && bitmap.format != 5)
        return -1;
    // The decomposer's header holds the size in 16 bits.
    if (!validDepth(bitmap) || head.sourceWidth > 0xFFFF || head.sourceHeight > 0xFFFF)
        return kEscBadImage;
    GraphicsStateFilter* filter = pdev->drawing.filter;
    if (block.dataOnly == 0) {
        const RECTL clip = block.clipGiven != 0 ? block.clip : printableArea(pdev);
        if (xlt_ApplyClip(pdev, nullptr, &clip) == 0)
            return -1;
        if (gsf_SetRopMode(filter, kRopModeRop3, static_cast<LONG>((head.rop >> 16) & 0xFF)) != 0)
            return -1;
        BYTE palette[256 * 3];
        if (pdev_SendEscapeImage(pdev, block, palette) != 1)
            return -1;
    }
    if (length != 0 && gsf_SendImageData(filter, data, length) != 0)
        return -1;
    return 1;
}

int pdev_FlushImagesForEscape(PdevState* pdev)
{
    return xlt_FlushImageQueue(pdev, 0) == 0 ? 1 : -1;
}
