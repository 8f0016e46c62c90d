// Glyphs of a font through FreeType: the unhinted outline in device pixels with y pointing
// down (as the outline driver takes it), and FreeType's own 1-bit rendering of it.
#pragma once
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <cstdint>
#include <vector>

#include "support/GlyphOutline.h"

class FreeTypeFace {
public:
    FreeTypeFace(const char* path, int pixels)
    {
        if (FT_Init_FreeType(&library_) != 0)
            return;
        if (FT_New_Face(library_, path, 0, &face_) != 0) {
            face_ = nullptr;
            return;
        }
        if (FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixels)) != 0) {
            FT_Done_Face(face_);
            face_ = nullptr;
        }
    }
    ~FreeTypeFace()
    {
        if (face_ != nullptr)
            FT_Done_Face(face_);
        if (library_ != nullptr)
            FT_Done_FreeType(library_);
    }
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;
    bool ok() const { return face_ != nullptr; }

    // The unhinted outline of a character; false when the font has no such glyph.
    bool outline(uint32_t character, OutlineBuilder& into)
    {
        if (!load(character))
            return false;
        Sink sink{&into, false};
        FT_Outline_Funcs funcs{};
        funcs.move_to = [](const FT_Vector* to, void* user) {
            auto* s = static_cast<Sink*>(user);
            if (s->open)
                s->builder->close();
            s->builder->move(x(to), y(to));
            s->open = true;
            return 0;
        };
        funcs.line_to = [](const FT_Vector* to, void* user) {
            static_cast<Sink*>(user)->builder->line(x(to), y(to));
            return 0;
        };
        funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* user) {
            static_cast<Sink*>(user)->builder->quad(x(c), y(c), x(to), y(to));
            return 0;
        };
        funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
            static_cast<Sink*>(user)->builder->cubic(x(c1), y(c1), x(c2), y(c2), x(to), y(to));
            return 0;
        };
        if (FT_Outline_Decompose(&face_->glyph->outline, &funcs, &sink) != 0)
            return false;
        if (sink.open)
            into.close();
        return true;
    }

    // Renderings from now on grown by FreeType's emboldening: x pixels wider and y higher, the
    // left and bottom (y up) edges kept.
    void embolden(double x, double y)
    {
        emboldenX_ = static_cast<FT_Pos>(std::lround(x * 64.0));
        emboldenY_ = static_cast<FT_Pos>(std::lround(y * 64.0));
    }

    // FreeType's 1-bit rendering as ink positions {x, y} in the same device pixels.
    bool monoPixels(uint32_t character, std::vector<std::pair<int, int>>& ink)
    {
        if (!load(character))
            return false;
        if ((emboldenX_ != 0 || emboldenY_ != 0) &&
            FT_Outline_EmboldenXY(&face_->glyph->outline, emboldenX_, emboldenY_) != 0)
            return false;
        if (FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_MONO) != 0)
            return false;
        const FT_Bitmap& b = face_->glyph->bitmap;
        const int left = face_->glyph->bitmap_left;
        const int top = face_->glyph->bitmap_top;
        for (unsigned r = 0; r < b.rows; ++r)
            for (unsigned c = 0; c < b.width; ++c)
                if ((b.buffer[r * b.pitch + c / 8] >> (7 - c % 8)) & 1)
                    ink.emplace_back(left + static_cast<int>(c), -top + static_cast<int>(r));
        return true;
    }

    // The same, turned by theta degrees clockwise on the page (counter-clockwise in FreeType's
    // y-up space is negative theta), about the glyph's origin.
    // dx, dy: a fraction of a pixel to move the glyph by before rendering (y down).
    bool monoPixels(uint32_t character, double theta, std::vector<std::pair<int, int>>& ink, double dx = 0.0,
                    double dy = 0.0)
    {
        if (face_ == nullptr)
            return false;
        FT_Vector delta{static_cast<FT_Pos>(std::lround(dx * 64.0)), static_cast<FT_Pos>(std::lround(-dy * 64.0))};
        const double phi = -theta * 3.14159265358979323846 / 180.0;
        FT_Matrix m{static_cast<FT_Fixed>(std::lround(std::cos(phi) * 65536.0)),
                    static_cast<FT_Fixed>(std::lround(-std::sin(phi) * 65536.0)),
                    static_cast<FT_Fixed>(std::lround(std::sin(phi) * 65536.0)),
                    static_cast<FT_Fixed>(std::lround(std::cos(phi) * 65536.0))};
        FT_Set_Transform(face_, &m, &delta);
        const bool ok = monoPixels(character, ink);
        FT_Set_Transform(face_, nullptr, nullptr);
        return ok;
    }

    // The unhinted advance in pixels; -1 when the font has no such glyph.
    double advance(uint32_t character)
    {
        return load(character) ? double(face_->glyph->advance.x) / 64.0 : -1.0;
    }

private:
    struct Sink {
        OutlineBuilder* builder;
        bool open;
    };
    static float x(const FT_Vector* v) { return static_cast<float>(v->x) / 64.0f; }
    static float y(const FT_Vector* v) { return -static_cast<float>(v->y) / 64.0f; }
    bool load(uint32_t character)
    {
        if (face_ == nullptr)
            return false;
        const FT_UInt index = FT_Get_Char_Index(face_, character);
        return index != 0 && FT_Load_Glyph(face_, index, FT_LOAD_NO_HINTING) == 0;
    }

    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    FT_Pos emboldenX_ = 0;
    FT_Pos emboldenY_ = 0;
};
