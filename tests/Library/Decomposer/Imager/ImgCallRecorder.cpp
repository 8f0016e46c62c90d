/*
 * Stands in a command filter chain and turns the commands it is given into lines of text, so that
 * a test can compare whole call sequences as strings. A slot hands its arguments to note, which
 * has describe put each into words, by a record overload where the pointed-to type has one, and
 * appends the line to calls. The caller gets the recorder's preset answer, and a noted command
 * goes no further down the chain. Flush, ShowPage and EndPage leave no line. The recorder has to
 * be attached to a context before its slots can be called.
 */
#include "ImgCallRecorder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <type_traits>

#include "IMG_Brush.h"
#include "IMG_CommandProcessor.h"
#include "IMG_ImageRecords.h"
#include "IMG_TextRecords.h"

namespace {

// The slots are plain functions that get only the filter, so the recorder is found by stepping
// back from its embedded head. This holds only for a filter that is the head of an
// ImgCallRecorder.
ImgCallRecorder* recorderOf(IMG_Filter f)
{
    return reinterpret_cast<ImgCallRecorder*>(reinterpret_cast<char*>(f) - offsetof(ImgCallRecorder, head));
}

std::string number(double v)
{
    char text[32];
    // Adding 0.0 turns -0 into 0, so a negated zero does not read "-0". %g keeps six significant
    // digits: 0.1234567 reads "0.123457", and values that differ only beyond that give the same
    // text.
    std::snprintf(text, sizeof text, "%g", v + 0.0);
    return text;
}

// Two upper-case digits a byte without separators, so 255, 0, 16 reads "FF0010". The default of
// three suits a colour; the caller answers for n readable bytes.
std::string bytes(const uint8_t* b, int n = 3)
{
    std::string text;
    char hex[4];
    for (int i = 0; i < n; ++i) {
        std::snprintf(hex, sizeof hex, "%02X", b[i]);
        text += hex;
    }
    return text;
}

std::string point(const IMG_Point& p)
{
    return "(" + number(p.x) + "," + number(p.y) + ")";
}

std::string record(const IMG_Matrix* m)
{
    // With a and d at 1 and the rest at 0 this reads "[1 0 0 1 0 0]".
    return "[" + number(m->a) + " " + number(m->b) + " " + number(m->c) + " " + number(m->d) + " " + number(m->tx) +
           " " + number(m->ty) + "]";
}

std::string record(const IMG_HatchPattern* h)
{
    return "hatch " + point(IMG_Point{h->startX, h->startY}) + " modes " + std::to_string(h->foregroundMode) + "/" +
           std::to_string(h->backgroundMode) + " " + bytes(h->foregroundColor) + "/" + bytes(h->backgroundColor) +
           " opaque " + std::to_string(h->opaque) + " inverted " + std::to_string(h->inverted) + " index " +
           std::to_string(h->hatchIndex) + " id " + std::to_string(h->patternId);
}

std::string record(const IMG_MaskPattern* m)
{
    // Only the byte count stands for the mask's data; the bits themselves are not in the text.
    return "mask " + point(IMG_Point{m->startX, m->startY}) + " " + std::to_string(m->width) + "x" +
           std::to_string(m->height) + " bytes " + std::to_string(m->byteCount) + " owned " +
           std::to_string(m->owned) + " modes " + std::to_string(m->foregroundMode) + "/" +
           std::to_string(m->backgroundMode) + " " + bytes(m->foregroundColor) + "/" + bytes(m->backgroundColor) +
           " opaque " + std::to_string(m->opaque) + " inverted " + std::to_string(m->inverted);
}

std::string record(const IMG_RasterPattern* r)
{
    return "raster " + point(IMG_Point{r->startX, r->startY}) + " " + std::to_string(r->width) + "x" +
           std::to_string(r->height) + " size " + std::to_string(r->size) + " mode " +
           std::to_string(r->colorSpaceMode) + " interleaved " + std::to_string(r->interleaved) + " depth " +
           std::to_string(r->depth);
}

std::string record(const IMG_LogFont* f)
{
    // Takes the whole array, since a name that fills it has no terminator; the cut at the first
    // zero below then leaves the name as it is.
    const std::string name(reinterpret_cast<const char*>(f->faceName), sizeof f->faceName);
    // "zeros" is 1 when every byte from lfFaceNameSize to the end of the array is zero, so
    // leftovers behind the name show up as 0.
    return "font " + std::to_string(f->height) + " " + std::to_string(f->weight) + " " + std::to_string(f->charSet) +
           " '" + name.substr(0, name.find('\0')) + "' size " + std::to_string(f->lfFaceNameSize) + " zeros " +
           std::to_string(name.find_first_not_of('\0', f->lfFaceNameSize) == std::string::npos) + " encoding " +
           std::to_string(f->faceNameEncoding) + " style " + std::to_string(f->style);
}

std::string record(const IMG_CodeText* t)
{
    return "text pitch " + std::to_string(t->pitchMode) + "/" + std::to_string(t->pitchLength) + " codes " +
           std::to_string(t->codeSize) + " type " + std::to_string(t->codeType) + " attribute " +
           std::to_string(t->attribute) + " bk " + std::to_string(t->bkTransparency) + " " + bytes(t->bkColor);
}

std::string record(const IMG_DataGlyph* g)
{
    return "glyph " + std::to_string(g->value);
}

std::string record(const IMG_ImageRecord* r)
{
    // The two smoothing flags stand side by side, followed by their parameters: reducing on with
    // parameter 5 and enlarging off with 0 reads "smooth 10 5/0".
    return "image " + std::to_string(r->width) + "x" + std::to_string(r->height) + " row " +
           std::to_string(r->rowBytes) + " space " + std::to_string(r->colorSpace) + " interleaved " +
           std::to_string(r->interleaved) + " depth " + std::to_string(r->depth) + " mask " +
           std::to_string(r->maskInverted) + "/" + std::to_string(r->maskSize) + " palette " +
           std::to_string(r->paletteEntries) + "/" + std::to_string(r->paletteByteSize) + " collapse " +
           std::to_string(r->collapse) + " smooth " + std::to_string(r->smoothReduce) + std::to_string(r->smoothEnlarge) +
           " " + std::to_string(r->smoothReduceParam) + "/" + std::to_string(r->smoothEnlargeParam) + " scale " +
           number(r->xScale) + "," + number(r->yScale);
}

std::string record(const IMG_ImageMaskRecord* r)
{
    return "imagemask " + std::to_string(r->width) + "x" + std::to_string(r->height) + " bytes " +
           std::to_string(r->dataSize) + " inverted " + std::to_string(r->inverted) + " collapse " +
           std::to_string(r->collapse) + " reduce " + std::to_string(r->reduce) + " smooth " +
           std::to_string(r->maskSmoothReduce) + std::to_string(r->maskSmoothEnlarge);
}

// Positions of the text calls: x, y.
std::string record(const double* p)
{
    return "(" + number(p[0]) + "," + number(p[1]) + ")";
}

// Colours and the first bytes of bit arrays.
std::string record(const uint8_t* b)
{
    // Any byte pointer that is not null ends up here, image data included, so it must have at
    // least three readable bytes.
    return bytes(b);
}

// Records and colours by their fields, other pointers only as given or not.
template <typename T>
std::string describe(T value)
{
    if constexpr (std::is_pointer_v<T>) {
        using Record = const std::remove_cv_t<std::remove_pointer_t<T>>*;
        // Has to come first, because the record overloads read through the pointer unchecked.
        if (value == nullptr)
            return "null";
        // Settled at compile time. A new record overload must be declared above this template;
        // further down it would not be found, and its type would silently read "ptr".
        if constexpr (requires(Record r) { record(r); })
            return record(static_cast<Record>(value));
        else
            return "ptr";
    } else if constexpr (std::is_same_v<T, IMG_Point>) {
        return point(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        return number(value);
    } else {
        // A uint8_t is promoted to int here, so a flag of 1 reads "1" and not as a character.
        return std::to_string(value);
    }
}

// The fold appends the arguments in call order: a rectangle from (0,0) to (1,1) with flag 1 reads
// "DrawRectangle (0,0) (1,1) 1". The text is made during the call, so the caller may change or
// free its records afterwards.
template <typename... Args>
int32_t note(IMG_Filter f, const char* name, Args... args)
{
    std::string line = name;
    ((line += " " + describe(args)), ...);
    recorderOf(f)->calls.push_back(line);
    return recorderOf(f)->answer;
}

}  // namespace

// The generic lambda takes its parameter types from the slot it is assigned to, so one macro fits
// any slot that starts with the filter and returns int32_t. It must not capture, or it would not
// convert to a function pointer. It expects a filter named h in scope.
#define RECORD(slot) \
    h.slot = [](IMG_Filter f, auto... args) -> int32_t { return note(f, #slot, args...); }

void ImgCallRecorder::install(IMG_CommandProcessor* processor)
{
    // The old head must be taken as the next filter before it is replaced, or the recorder would
    // be its own successor.
    attach(processor->context, processor->head);
    processor->head = &head;
}

void ImgCallRecorder::attach(IMG_JobContext* context, IMG_CommandFilter* next)
{
    IMG_CommandFilter& h = head;
    // Comes before the slots are set, so that nothing it writes can replace them.
    ASSERT_EQ(IMG_CommandFilter_Init(&h, context, 0, next), 0);
    h.Destroy = [](IMG_Filter f) { return IMG_CommandFilter_DestroyNext(f); };
    // Succeeds whatever answer is set, and the filters behind are not flushed through it.
    h.Flush = [](IMG_Filter) { return 0; };
    // The page calls go on to the filters behind, whose result is returned, so these need a next
    // filter.
    h.ShowPage = [](IMG_Filter f, const HB_OutputLocation* l, const HB_RenderParameter* r) {
        return f->next->ShowPage(f->next, l, r);
    };
    h.EndPage = [](IMG_Filter f) { return f->next->EndPage(f->next); };
    // Written out because it also fills in the caller's record. The result set here is not part of
    // the font's text, so fontResult does not alter the noted line.
    h.SetLogFont = [](IMG_Filter f, IMG_LogFont* font) {
        font->result = recorderOf(f)->fontResult;
        return note(f, "SetLogFont", font);
    };
    // From here on a command ends at the recorder: the filters behind see no drawing, path, clip
    // or state change, and a test reads their order from calls.
    RECORD(SetColorParameter);
    RECORD(DrawLine);
    RECORD(DrawScanline);
    RECORD(DrawRectangle);
    RECORD(DrawRectangleSet);
    RECORD(DrawEllipse);
    RECORD(DrawCircle);
    RECORD(DrawBezier);
    RECORD(DrawRoundRectangle);
    RECORD(DrawImageMask);
    RECORD(DrawImage);
    RECORD(DrawFont);
    RECORD(DrawCodeFont);
    RECORD(DrawDataFont);
    RECORD(StartFontRegister);
    RECORD(EndFontRegister);
    RECORD(GetFontRegister);
    RECORD(InitPath);
    RECORD(MovePoint);
    RECORD(AddRectanglePath);
    RECORD(AddLinePath);
    RECORD(AddEllipsePath);
    RECORD(AddCirclePath);
    RECORD(AddBezierPath);
    RECORD(AddRoundRectanglePath);
    RECORD(ClosePath);
    RECORD(DrawPath);
    RECORD(InitClip);
    RECORD(SetRectangleClip);
    RECORD(SetClipRegion);
    RECORD(ClipPath);
    RECORD(OffsetClip);
    RECORD(SaveClip);
    RECORD(RestoreClip);
    RECORD(StartClip);
    RECORD(EndClip);
    RECORD(SetSolidColor);
    RECORD(SetHatchPattern);
    RECORD(SetMaskPattern);
    RECORD(SetRasterPattern);
    RECORD(SetDrawMode);
    RECORD(SetRopMode);
    RECORD(SetFillRule);
    RECORD(SetStrokeWidth);
    RECORD(SetCapStyle);
    RECORD(SetJoinStyle);
    RECORD(SetMiterLimit);
    RECORD(SetLineStyle);
    RECORD(SetGraphicMode);
    RECORD(AdjustStroke);
    RECORD(SetMatrix);
    RECORD(StartFixedTag);
    RECORD(EndFixedTag);
}
