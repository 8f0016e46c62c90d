/*
 * Passes drawing calls on to the decomposer's function table. A drawing call first finds the
 * channel's session and answers -1 when there is none or no library is bound; arguments the table
 * wants in another form are converted into blocks that live only for the call. Images come in two
 * ways: whole, or as a header kept in the session until hbb_SendImageData has received the
 * announced bytes, which is when the picture is drawn. One image can wait at a time. hbb_Start
 * must have run before.
 */
#include "hbb_Calls.h"

#include <algorithm>

#include "chn_Channel.h"

namespace {

constexpr WORD kGrey = 3;
constexpr WORD kRgb = 4;

// hbb_Load stores a table only when all entry points are bound, so callers go through s->table
// without testing single pointers.
DecomposerSession* bound(OutputChannel* ch)
{
    return ch != nullptr && ch->session != nullptr && ch->session->table != nullptr ? ch->session : nullptr;
}

void* alloc(OutputChannel* ch, DWORD bytes)
{
    return hbb_Alloc(ch, &ch->liveAllocations, bytes);
}

void release(OutputChannel* ch, void* block)
{
    hbb_Free(ch, &ch->liveAllocations, block);
}

// The colour's bytes for its space in a new 4-byte block; null for another space or no memory.
BYTE* colourBytes(OutputChannel* ch, WORD space, DWORD colour)
{
    // Other spaces are refused before memory is taken. An RGB colour of 0x112233 gives the bytes
    // 11, 22, 33 in hex, with 0 in the fourth; grey takes the low byte, 33, and leaves the other
    // three at zero.
    if (space != kGrey && space != kRgb)
        return nullptr;
    auto* bytes = static_cast<BYTE*>(alloc(ch, 4));
    if (bytes == nullptr)
        return nullptr;
    if (space == kRgb) {
        bytes[0] = static_cast<BYTE>(colour >> 16);
        bytes[1] = static_cast<BYTE>(colour >> 8);
        bytes[2] = static_cast<BYTE>(colour);
    } else {
        bytes[0] = static_cast<BYTE>(colour);
    }
    return bytes;
}

// count floats converted from a 16-bit source in a new block; null for none or no memory.
template <typename T>
float* toFloats(OutputChannel* ch, const T* source, size_t count, float scale)
{
    // A count of 0 asks for 0 bytes, which hbb_Alloc answers with null, so a caller that accepts
    // an empty list must test the count itself.
    auto* out = static_cast<float*>(alloc(ch, static_cast<DWORD>(count * sizeof(float))));
    for (size_t i = 0; out != nullptr && i < count; ++i)
        out[i] = static_cast<float>(source[i]) * scale;
    return out;
}

int drawMask(DecomposerSession* s, const HbbMaskHeader& m, DWORD size, const BYTE* data)
{
    return s->table->DrawImageMask(s->handle, m.x, m.y, m.a, m.b, m.c, m.d, m.tx, m.ty, m.width, m.height,
                                   m.polarity, size, data);
}

int drawImage(DecomposerSession* s, const HbbImageHeader& h, const BYTE* mask, const BYTE* image)
{
    return s->table->DrawImage(s->handle, h.x, h.y, h.a, h.b, h.c, h.d, h.tx, h.ty, h.width, h.height, h.mask,
                               h.polarity, h.maskSize, h.image, h.colourSpace, h.colourDepth, h.paletteEntries,
                               h.paletteBytes, h.palette, h.order, h.dataDepth, h.compression, h.imageSize, mask,
                               image, nullptr);
}

}

// Declares s for the rest of the function and leaves with -1 when nothing is bound. It contains a
// return, so it belongs at the top of a function that answers int, before anything is allocated
// that the return would leak.
#define HBB_BOUND(ch)                                                                                    \
    DecomposerSession* s = bound(ch);                                                                    \
    if (s == nullptr)                                                                                    \
        return -1;

int hbb_SetAxis(OutputChannel* ch, float a, float b, float c, float d, float tx, float ty)
{
    HBB_BOUND(ch);
    return s->table->SetAxis(s->handle, a, b, c, d, tx, ty);
}

int hbb_SetRectangleClip(OutputChannel* ch, LONG x1, LONG y1, LONG x2, LONG y2)
{
    HBB_BOUND(ch);
    const HB_IntPoint first{x1, y1}, second{x2, y2};
    return s->table->SetRectangleClip(s->handle, 1, &first, &second);
}

int hbb_ClipPath(OutputChannel* ch)
{
    HBB_BOUND(ch);
    return s->table->ClipPath(s->handle, 2);
}

int hbb_SetLineWidth(OutputChannel* ch, WORD width)
{
    return hbb_SetLineWidthF(ch, static_cast<float>(width));
}

int hbb_SetLineWidthF(OutputChannel* ch, float width)
{
    HBB_BOUND(ch);
    return s->table->SetLineWidth(s->handle, width);
}

int hbb_SetLineCap(OutputChannel* ch, WORD cap)
{
    HBB_BOUND(ch);
    return s->table->SetLineCap(s->handle, cap);
}

int hbb_SetLineJoin(OutputChannel* ch, WORD join)
{
    HBB_BOUND(ch);
    return s->table->SetLineJoin(s->handle, join);
}

int hbb_SetMiterLimit(OutputChannel* ch, WORD limit)
{
    return hbb_SetMiterLimitF(ch, static_cast<float>(limit));
}

int hbb_SetMiterLimitF(OutputChannel* ch, float limit)
{
    HBB_BOUND(ch);
    return s->table->SetMiterLimit(s->handle, limit);
}

int hbb_SetLineType(OutputChannel* ch, WORD type, WORD start, WORD count, const WORD* lengths)
{
    HBB_BOUND(ch);
    float* dashes = nullptr;
    if (count != 0) {
        if (lengths == nullptr)
            return -1;
        // The lengths become floats one for one: 4, 2 goes out as 4.0, 2.0. With a count of 0 the
        // pointer stays null, and release below ignores it.
        dashes = toFloats(ch, lengths, count, 1.0f);
        if (dashes == nullptr)
            return -1;
    }
    const int rc = s->table->SetLineType(s->handle, type, static_cast<float>(start), count, dashes);
    release(ch, dashes);
    return rc;
}

int hbb_SetLineTypeF(OutputChannel* ch, WORD type, float start, WORD count, const float* lengths)
{
    HBB_BOUND(ch);
    return s->table->SetLineType(s->handle, type, start, count, lengths);
}

int hbb_AdjustStroke(OutputChannel* ch, LONG value)
{
    HBB_BOUND(ch);
    return s->table->AdjustStroke(s->handle, value);
}

int hbb_SetFillMode(OutputChannel* ch, WORD mode)
{
    HBB_BOUND(ch);
    return s->table->SetFillMode(s->handle, mode);
}

int hbb_SetDrawMode(OutputChannel* ch, WORD mode)
{
    HBB_BOUND(ch);
    return s->table->SetDrawMode(s->handle, mode);
}

int hbb_SetRopMode(OutputChannel* ch, WORD mode, LONG rop)
{
    HBB_BOUND(ch);
    return s->table->SetRopMode(s->handle, mode, rop);
}

int hbb_SetSolidColor(OutputChannel* ch, WORD method, WORD space, DWORD colour)
{
    HBB_BOUND(ch);
    BYTE* bytes = colourBytes(ch, space, colour);
    // Covers both an unknown space and a lack of memory; the library is not called for either.
    if (bytes == nullptr)
        return -1;
    const int rc = s->table->SetSolidColor(s->handle, method, space, bytes);
    release(ch, bytes);
    return rc;
}

int hbb_SetHatchPattern(OutputChannel* ch, LONG x, LONG y, WORD method, WORD foregroundSpace, DWORD foreground,
                        WORD backgroundSpace, DWORD background, WORD transparency, BYTE packed)
{
    HBB_BOUND(ch);
    BYTE* front = colourBytes(ch, foregroundSpace, foreground);
    if (front == nullptr)
        return -1;
    BYTE* back = colourBytes(ch, backgroundSpace, background);
    if (back == nullptr) {
        release(ch, front);
        return -1;
    }
    const HB_IntPoint start{x, y};
    // packed holds two values of 4 bits: 0x53 passes 5 before the colours and 3 after the
    // transparency.
    const int rc = s->table->SetHatchPattern(s->handle, &start, method, foregroundSpace, backgroundSpace,
                                             (packed >> 4) & 15, front, back, transparency,
                                             static_cast<uint8_t>(packed & 15));
    release(ch, back);
    release(ch, front);
    return rc;
}

int hbb_SetMaskPattern(OutputChannel* ch, LONG x, LONG y, WORD method, WORD foregroundSpace, LONG polarity,
                       DWORD foreground, WORD width, WORD height, const BYTE* bits)
{
    HBB_BOUND(ch);
    // The background is not an argument: its space, colour and transparency come from the session
    // and must be set there beforehand. A new session is zeroed, and colourBytes refuses space 0,
    // so the call answers -1 until then.
    BYTE* back = colourBytes(ch, s->backgroundColourSpace, s->backgroundColour);
    if (back == nullptr)
        return -1;
    BYTE* front = colourBytes(ch, foregroundSpace, foreground);
    if (front == nullptr) {
        release(ch, back);
        return -1;
    }
    const HB_IntPoint start{x, y};
    const int rc = s->table->SetMaskPattern(s->handle, &start, method, foregroundSpace, s->backgroundColourSpace,
                                            polarity, front, back, s->backgroundTransparency, width, height, bits);
    release(ch, front);
    release(ch, back);
    return rc;
}

int hbb_SetRasterPattern(OutputChannel* ch, SHORT x, SHORT y, WORD method, WORD space, WORD depth, WORD width,
                         WORD height, WORD order, DWORD size, const BYTE* data)
{
    HBB_BOUND(ch);
    const HB_IntPoint start{x, y};
    return s->table->SetRasterPattern(s->handle, &start, method, space, depth, width, height, order, size, data);
}

int hbb_SetGraphicsMode(OutputChannel* ch, WORD fill, WORD line)
{
    HBB_BOUND(ch);
    return s->table->SetGraphicsMode(s->handle, fill, line);
}

int hbb_SetPatternResolution(OutputChannel* ch, WORD resolution)
{
    HBB_BOUND(ch);
    return s->table->SetPatternResolution(s->handle, resolution);
}

int hbb_InitClip(OutputChannel* ch)
{
    HBB_BOUND(ch);
    return s->table->InitClip(s->handle);
}

int hbb_InitPath(OutputChannel* ch)
{
    HBB_BOUND(ch);
    return s->table->InitPath(s->handle);
}

int hbb_ClosePath(OutputChannel* ch)
{
    HBB_BOUND(ch);
    return s->table->ClosePath(s->handle);
}

int hbb_DrawPath(OutputChannel* ch)
{
    HBB_BOUND(ch);
    return s->table->DrawPath(s->handle, 0);
}

int hbb_EndJob(OutputChannel* ch)
{
    HBB_BOUND(ch);
    return s->table->EndJob(s->handle);
}

int hbb_ShowPage(OutputChannel* ch)
{
    HBB_BOUND(ch);
    return s->table->ShowPage(s->handle);
}

int hbb_EndPage(OutputChannel* ch)
{
    HBB_BOUND(ch);
    return s->table->EndPage(s->handle, 0);
}

int hbb_MovePoint(OutputChannel* ch, float x, float y)
{
    HBB_BOUND(ch);
    return s->table->MovePoint(s->handle, x, y);
}

int hbb_AddLinePath(OutputChannel* ch, WORD count, const SHORT* pairs)
{
    HBB_BOUND(ch);
    // An empty list is allowed and still reaches the library, with null; points announced without
    // an array are an error.
    if (count != 0 && pairs == nullptr)
        return -1;
    // Two values for each point, so a count of 2 converts four. The cast in the call relies on
    // HB_FloatPoint being just two floats in a row.
    float* points = count != 0 ? toFloats(ch, pairs, size_t{count} * 2, 1.0f) : nullptr;
    if (count != 0 && points == nullptr)
        return -1;
    const int rc = s->table->AddLinePath(s->handle, count, reinterpret_cast<const HB_FloatPoint*>(points));
    release(ch, points);
    return rc;
}

int hbb_AddLinePathF(OutputChannel* ch, WORD count, const HB_FloatPoint* points)
{
    HBB_BOUND(ch);
    return s->table->AddLinePath(s->handle, count, points);
}

int hbb_AddBezierPath(OutputChannel* ch, WORD segments, const LONG* fixed)
{
    HBB_BOUND(ch);
    // Unlike an empty line path, an empty curve is answered here and the library is not called.
    if (segments == 0)
        return 0;
    if (fixed == nullptr)
        return -1;
    // A segment is three points, six values. They are in sixteenths, so the factor 0.0625 turns 24
    // into 1.5.
    float* points = toFloats(ch, fixed, size_t{segments} * 6, 0.0625f);
    if (points == nullptr)
        return -1;
    const int rc = s->table->AddBezierPath(s->handle, segments, reinterpret_cast<const HB_FloatPoint*>(points));
    release(ch, points);
    return rc;
}

int hbb_AddBezierPathF(OutputChannel* ch, WORD segments, const float* values)
{
    HBB_BOUND(ch);
    if (segments == 0)
        return 0;
    return s->table->AddBezierPath(s->handle, segments, reinterpret_cast<const HB_FloatPoint*>(values));
}

int hbb_AddRectanglePath(OutputChannel* ch, float x, float y)
{
    HBB_BOUND(ch);
    return s->table->AddRectanglePath(s->handle, x, y);
}

// Writes one forwarding function for a table entry that takes six floats: HBB_SIX(DrawEllipsePie)
// makes hbb_DrawEllipsePie, which calls s->table->DrawEllipsePie. The name must be one of the
// table's slots, or it will not compile.
#define HBB_SIX(name)                                                                                    \
    int hbb_##name(OutputChannel* ch, float a, float b, float c, float d, float e, float f)              \
    {                                                                                                    \
        HBB_BOUND(ch);                                                                                   \
        return s->table->name(s->handle, a, b, c, d, e, f);                                              \
    }
HBB_SIX(AddEllipseArcPath)
HBB_SIX(AddEllipseChordPath)
HBB_SIX(AddEllipsePiePath)
HBB_SIX(AddRoundRectanglePath)
HBB_SIX(DrawEllipseArc)
HBB_SIX(DrawEllipseChord)
HBB_SIX(DrawEllipsePie)
HBB_SIX(DrawRoundRectangle)
#undef HBB_SIX

int hbb_DrawCircleArc(OutputChannel* ch, float a, float b, float c, float d, float e)
{
    HBB_BOUND(ch);
    return s->table->DrawCircleArc(s->handle, a, b, c, d, e);
}

int hbb_DrawCirclePie(OutputChannel* ch, float a, float b, float c, float d, float e)
{
    HBB_BOUND(ch);
    return s->table->DrawCirclePie(s->handle, a, b, c, d, e);
}

int hbb_DrawRectangle(OutputChannel* ch, float x1, float y1, float x2, float y2)
{
    HBB_BOUND(ch);
    return s->table->DrawRectangle(s->handle, x1, y1, x2, y2, 1);
}

int hbb_DrawBezier(OutputChannel* ch, WORD segments, float startX, float startY, const float* values)
{
    HBB_BOUND(ch);
    return s->table->DrawBezier(s->handle, segments, startX, startY, reinterpret_cast<const HB_FloatPoint*>(values));
}

int hbb_DrawLine(OutputChannel* ch, WORD count, const HB_ShortPoint* points)
{
    HBB_BOUND(ch);
    return s->table->DrawLine(s->handle, count, points);
}

int hbb_DrawDataFont(OutputChannel* ch, float x, float y, LONG count, const void* glyph)
{
    HBB_BOUND(ch);
    return s->table->DrawDataFont(s->handle, x, y, count, glyph);
}

// Clears a waiting image before a new header, after drawing, on errors and from hbb_Stop. It does
// not ask for a table, since hbb_Stop also has to clear a session whose library did not load.
void hbb_DropPendingImage(OutputChannel* ch)
{
    DecomposerSession* s = ch != nullptr ? ch->session : nullptr;
    if (s == nullptr)
        return;
    // pendingImage is untyped, so pendingKind decides whether it has a palette to free. The
    // palette goes before the header that points to it.
    if (s->pendingKind == kHbbPendingImage && s->pendingImage != nullptr)
        release(ch, const_cast<BYTE*>(static_cast<HbbImageHeader*>(s->pendingImage)->palette));
    release(ch, s->pendingData);
    release(ch, s->pendingImage);
    s->pendingData = nullptr;
    s->pendingImage = nullptr;
    s->pendingKind = kHbbPendingNone;
    s->pendingExpected = s->pendingReceived = 0;
}

int hbb_DrawImageMask(OutputChannel* ch, const HbbMaskHeader* header)
{
    HBB_BOUND(ch);
    if (header == nullptr)
        return -1;
    // An earlier image still short of data is given up here, so its bytes cannot mix with the new
    // ones. A null header returns before this and leaves the earlier image waiting.
    hbb_DropPendingImage(ch);
    auto* copy = static_cast<HbbMaskHeader*>(alloc(ch, sizeof(HbbMaskHeader)));
    if (copy == nullptr)
        return -1;
    *copy = *header;
    copy->polarity = header->polarity != 0 ? 1 : 0;
    // With no bytes to wait for, the mask is drawn at once and nothing is left pending.
    if (copy->dataSize == 0) {
        const int rc = drawMask(s, *copy, 0, nullptr);
        release(ch, copy);
        return rc;
    }
    s->pendingImage = copy;
    s->pendingKind = kHbbPendingMask;
    s->pendingExpected = copy->dataSize;
    s->pendingReceived = 0;
    return 0;
}

int hbb_DrawImage(OutputChannel* ch, const HbbImageHeader* header)
{
    HBB_BOUND(ch);
    if (header == nullptr)
        return -1;
    hbb_DropPendingImage(ch);
    // Sizes whose sum does not fit 32 bits cannot be collected.
    const ULONGLONG expected = ULONGLONG{header->maskSize} + header->imageSize;
    if (expected > 0xFFFFFFFFull)
        return -1;
    auto* copy = static_cast<HbbImageHeader*>(alloc(ch, sizeof(HbbImageHeader)));
    if (copy == nullptr)
        return -1;
    *copy = *header;
    // mask and image are turned round: 1 goes out as 0, and everything else as 1.
    copy->mask = header->mask != 1 ? 1 : 0;
    copy->polarity = header->polarity != 0 ? 1 : 0;
    copy->image = header->image != 1 ? 1 : 0;
    // Drawn at once with the caller's own palette, which is still in the copied header; a palette
    // copy is needed only when drawing comes later.
    if (expected == 0) {
        const int rc = drawImage(s, *copy, nullptr, nullptr);
        release(ch, copy);
        return rc;
    }
    // The header is handed over before the palette is copied, so hbb_DropPendingImage can clean up
    // if that copy finds no memory.
    s->pendingImage = copy;
    s->pendingKind = kHbbPendingImage;
    // Must come before that clean-up can run: the copied field still points to the caller's
    // palette, which is not the session's to free.
    copy->palette = nullptr;
    if (header->paletteBytes != 0 && header->palette != nullptr) {
        auto* palette = static_cast<BYTE*>(alloc(ch, header->paletteBytes));
        if (palette == nullptr) {
            hbb_DropPendingImage(ch);
            return -1;
        }
        std::copy(header->palette, header->palette + header->paletteBytes, palette);
        copy->palette = palette;
    }
    s->pendingExpected = static_cast<DWORD>(expected);
    s->pendingReceived = 0;
    return 0;
}

int hbb_SendImageData(OutputChannel* ch, const BYTE* bytes, DWORD length)
{
    HBB_BOUND(ch);
    if (s->pendingKind == kHbbPendingNone || s->pendingImage == nullptr)
        return -1;
    // Compared with what is left and not as a sum, which could pass 32 bits. With 100 expected and
    // 60 received, a piece of 41 is refused and the whole image is dropped; the same happens for
    // null bytes with a length.
    if (length > s->pendingExpected - s->pendingReceived || (bytes == nullptr && length != 0)) {
        hbb_DropPendingImage(ch);
        return -1;
    }
    // The data in one piece is drawn from the caller's bytes; pieces are gathered in a block of
    // the announced size taken with the first.
    const BYTE* data = bytes;
    // The lengths can be equal only while nothing has been received. With 100 expected, pieces of
    // 60 and 40 go to offsets 0 and 60 of the gathered block, and the second one starts the
    // drawing.
    if (length != s->pendingExpected) {
        if (s->pendingData == nullptr)
            s->pendingData = static_cast<BYTE*>(alloc(ch, s->pendingExpected));
        if (s->pendingData == nullptr) {
            hbb_DropPendingImage(ch);
            return -1;
        }
        std::copy(bytes, bytes + length, s->pendingData + s->pendingReceived);
        data = s->pendingData;
    }
    s->pendingReceived += length;
    if (s->pendingReceived < s->pendingExpected)
        return 0;
    int rc;
    if (s->pendingKind == kHbbPendingMask) {
        const auto* mask = static_cast<const HbbMaskHeader*>(s->pendingImage);
        rc = drawMask(s, *mask, mask->dataSize, data);
    } else {
        const auto* image = static_cast<const HbbImageHeader*>(s->pendingImage);
        // The mask's bytes come first and the image's follow at once: with a maskSize of 20 the
        // image starts at byte 20.
        rc = drawImage(s, *image, data, data + image->maskSize);
    }
    // The image is finished whatever the library answered, so after a failed drawing the caller
    // has to begin again with a header.
    hbb_DropPendingImage(ch);
    return rc;
}

int hbb_DrawImageMaskDirect(OutputChannel* ch, const HbbMaskHeader* header, const BYTE* data)
{
    HBB_BOUND(ch);
    if (header == nullptr)
        return -1;
    // Works on a copy on the stack: the caller's header stays as it was, and an image waiting in
    // the session is not touched.
    HbbMaskHeader m = *header;
    m.polarity = header->polarity != 0 ? 1 : 0;
    return drawMask(s, m, m.dataSize, data);
}

int hbb_DrawImageDirect(OutputChannel* ch, const HbbImageHeader* header, const BYTE* mask, const BYTE* image)
{
    HBB_BOUND(ch);
    if (header == nullptr)
        return -1;
    HbbImageHeader h = *header;
    // Same mapping as in hbb_DrawImage, so a header means the same by either road.
    h.mask = header->mask != 1 ? 1 : 0;
    h.polarity = header->polarity != 0 ? 1 : 0;
    h.image = header->image != 1 ? 1 : 0;
    return drawImage(s, h, mask, image);
}

int hbb_StartJob(OutputChannel* ch, WORD mode, WORD smoothing, WORD parameter)
{
    HBB_BOUND(ch);
    const int rc = s->table->StartJob(s->handle, mode);
    // A job that did not start is reported with the library's own code, and the smoothing is not
    // set.
    if (rc != 0)
        return rc;
    return s->table->SetRasterSmoothingMode(s->handle, smoothing, parameter);
}

int hbb_StartPage(OutputChannel* ch, HB_PageDescriptor* descriptor, const HB_SpoolBlock* spool,
                  const HB_PageParameter* parameter)
{
    HBB_BOUND(ch);
    // Only -1 counts as failure here; other answers are folded into 0. The session's colour block
    // is sent again with each page, after the page has been opened.
    if (s->table->StartPage(s->handle, descriptor, spool, parameter) == -1)
        return -1;
    return s->table->SetColorParameter(s->handle, s->colourBlock, nullptr, nullptr) == -1 ? -1 : 0;
}

int hbb_SendJobText(OutputChannel* ch, const JobTextBlock* block, LONG header)
{
    HBB_BOUND(ch);
    const auto* record = reinterpret_cast<const HB_ByteRecord*>(block);
    const int rc = header == 1 ? s->table->SendJobHeader(s->handle, record) : s->table->SendJobTrailer(s->handle, record);
    return rc == -1 ? -1 : 0;
}

int hbb_IgnorePoint(OutputChannel* ch, SHORT x, SHORT y)
{
    if (ch == nullptr)
        return -1;
    // The point is stored and freed without reaching the library, so the answer tells only whether
    // there was a channel and memory. No session is needed.
    auto* point = static_cast<SHORT*>(alloc(ch, 2 * sizeof(SHORT)));
    if (point == nullptr)
        return -1;
    point[0] = x;
    point[1] = y;
    release(ch, point);
    return 0;
}

int hbb_Refuse(OutputChannel*)
{
    // Refuses without looking at the channel, so the answer is the same with or without a session.
    return -1;
}
