/*
 * Loads the printable ASCII characters of a font file through FreeType and packs each into three
 * byte layouts: an outline blob, a bitmap blob and a bitmap record. For each character the outline
 * is decomposed into an OutlineBuilder first and the same glyph slot is then rendered to a 1-bit
 * bitmap. Finished fonts are kept in a table under a lock and handed out by reference, with an
 * error text in place of glyphs when loading failed.
 */
#include "SampleGlyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstring>
#include <map>
#include <mutex>
#include <utility>

namespace {

// The type of v decides how many bytes are written, which is why the callers cast to the width of
// the field. The vector must already reach past at + sizeof v; nothing grows here.
template <typename T>
void put(std::vector<uint8_t>& b, size_t at, T v)
{
    std::memcpy(b.data() + at, &v, sizeof v);
}

// An outline as points and segment codes, converted from FreeType's 26.6, y up.
struct OutlineBuilder {
    std::vector<float> points;
    std::vector<uint8_t> codes;  // one code a byte here, packed two a byte when done
    bool open = false;

    // 26.6 fixed point counts in 64ths, so a FreeType y of 640 is stored as -10. The two floats a
    // point takes are why blob() halves the size of the list for its point count.
    void point(const FT_Vector* v)
    {
        points.push_back(float(v->x) / 64.0f);
        points.push_back(-float(v->y) / 64.0f);
    }
    void close()
    {
        // FreeType reports no end of a contour, so it is noticed at the next moveTo or, for the
        // last one, in blob(). The flag keeps a close code from being written before the first
        // contour.
        if (open)
            codes.push_back(5);
        open = false;
    }

    // The callbacks return 0 because any other value makes FT_Outline_Decompose stop with that
    // error.
    static int moveTo(const FT_Vector* to, void* user)
    {
        auto* b = static_cast<OutlineBuilder*>(user);
        b->close();
        b->codes.push_back(1);
        b->point(to);
        b->open = true;
        return 0;
    }
    static int lineTo(const FT_Vector* to, void* user)
    {
        auto* b = static_cast<OutlineBuilder*>(user);
        b->codes.push_back(2);
        b->point(to);
        return 0;
    }
    static int conicTo(const FT_Vector* control, const FT_Vector* to, void* user)
    {
        auto* b = static_cast<OutlineBuilder*>(user);
        b->codes.push_back(3);
        b->point(control);
        b->point(to);
        return 0;
    }
    static int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
    {
        auto* b = static_cast<OutlineBuilder*>(user);
        b->codes.push_back(4);
        b->point(c1);
        b->point(c2);
        b->point(to);
        return 0;
    }

    // Header: kind 1, emboldening, 0, 0, total, size in points, point count, code count.
    std::vector<uint8_t> blob(uint8_t embolden, float points12)
    {
        close();
        // The end code is counted too. A glyph without contours, such as the space, therefore
        // still has one code and a 17-byte blob.
        codes.push_back(6);
        const size_t codeBytes = (codes.size() + 1) / 2;
        std::vector<uint8_t> b(16 + 4 * points.size() + codeBytes, 0);
        b[0] = 1;
        b[1] = embolden;
        put(b, 4, uint32_t(b.size()));
        put(b, 8, points12);
        put(b, 12, uint16_t(points.size() / 2));
        put(b, 14, int16_t(codes.size()));
        if (!points.empty())
            std::memcpy(b.data() + 16, points.data(), 4 * points.size());
        // Even positions take the high half of a byte and odd ones the low half: codes 1, 2 become
        // 0x12. The OR relies on the buffer having been filled with zeros.
        for (size_t i = 0; i < codes.size(); ++i)
            b[16 + 4 * points.size() + i / 2] |= uint8_t(i % 2 == 0 ? codes[i] << 4 : codes[i]);
        return b;
    }
};

// The mono bitmap as DrawDataFont's kind 2 and as DrawFont's record, both placed by the
// bitmap's top-left corner relative to the origin.
void bitmaps(const FT_GlyphSlot slot, SjGlyph& g)
{
    const FT_Bitmap& bm = slot->bitmap;
    const uint16_t width = uint16_t(bm.width), height = uint16_t(bm.rows);
    const size_t stride = (size_t(width) + 7) / 8;
    // bitmap_top counts upward from the baseline, so it changes sign for the y-down records.
    const float x = float(slot->bitmap_left), y = -float(slot->bitmap_top);
    g.bitmap.assign(22 + stride * height, 0);
    g.bitmap[0] = 2;
    put(g.bitmap, 4, uint32_t(g.bitmap.size()));
    put(g.bitmap, 8, x);
    put(g.bitmap, 12, y);
    put(g.bitmap, 16, height);
    put(g.bitmap, 18, width);
    // The stride has a single byte in both headers, which limits a glyph to 255 bytes or 2040
    // pixels across.
    g.bitmap[20] = uint8_t(stride);
    g.fontRecord.assign(18 + stride * height, 0);
    put(g.fontRecord, 4, x);
    put(g.fontRecord, 8, y);
    put(g.fontRecord, 12, height);
    put(g.fontRecord, 14, width);
    g.fontRecord[16] = uint8_t(stride);
    for (size_t r = 0; r < height && stride != 0; ++r) {
        // FreeType's pitch is signed and may be longer than the packed row, so rows are stepped by
        // pitch while only stride bytes of each are copied.
        const uint8_t* row = bm.buffer + ptrdiff_t(r) * bm.pitch;
        std::memcpy(g.bitmap.data() + 22 + r * stride, row, stride);
        std::memcpy(g.fontRecord.data() + 18 + r * stride, row, stride);
    }
}

SjFont load(const char* path, int32_t pixels, uint8_t embolden)
{
    SjFont font;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        font.error = "FreeType did not start";
        return font;
    }
    if (FT_New_Face(library, path, 0, &face) != 0 || FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels)) != 0) {
        font.error = std::string("cannot read the font ") + path;
        // This also releases a face that was opened before its size was refused, so no separate
        // FT_Done_Face is needed here.
        FT_Done_FreeType(library);
        return font;
    }
    const FT_Outline_Funcs funcs = {&OutlineBuilder::moveTo, &OutlineBuilder::lineTo, &OutlineBuilder::conicTo,
                                    &OutlineBuilder::cubicTo, 0, 0};
    // At 600 dpi 100 pixels are 12 points.
    const float points = float(pixels) * 72.0f / 600.0f;
    for (int c = 32; c < 127 && font.error.empty(); ++c) {
        SjGlyph g;
        if (FT_Load_Char(face, FT_ULong(c), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) {
            font.error = "the font lacks character " + std::to_string(c);
            break;
        }
        OutlineBuilder builder;
        if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &builder) != 0) {
            font.error = "cannot read the outline of character " + std::to_string(c);
            break;
        }
        g.outline = builder.blob(embolden, points);
        g.advance = float(face->glyph->advance.x) / 64.0f;
        // Rendering replaces the slot's outline with a bitmap, so the outline has to be packed
        // before this call.
        if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0) {
            font.error = "cannot render character " + std::to_string(c);
            break;
        }
        bitmaps(face->glyph, g);
        font.glyphs.push_back(std::move(g));
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    // A font is either complete or empty with an error: SjFont::of() indexes by character code and
    // would miss its place in a partial list.
    if (!font.error.empty())
        font.glyphs.clear();
    return font;
}

}

// The lock is held through the load, so two threads asking for the same font do not both read it.
// References stay valid as more fonts are added because std::map does not move its elements. A
// failed load is kept as well and is not tried again.
const SjFont& SJ_SampleFont(const char* path, int32_t pixels, uint8_t embolden)
{
    static std::mutex lock;
    static std::map<std::pair<int32_t, uint8_t>, SjFont> fonts;
    const std::lock_guard<std::mutex> guard(lock);
    auto found = fonts.find({pixels, embolden});
    if (found == fonts.end())
        found = fonts.emplace(std::make_pair(pixels, embolden), load(path, pixels, embolden)).first;
    return found->second;
}
