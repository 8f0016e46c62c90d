// Pages for the codec tests, made from a seed: text-like runs, image areas and both mixed,
// with the repetitions (line above, shifted by one, every 8 pixels) that the references catch.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "OvraTestSupport.h"

namespace ovratest {

// ThinLines: a page crossed by one-to-three-pixel lines that move a few pixels per line (or 8),
// so most lines hold short runs that the shifted references continue; DenseLines: as many
// lines as the page is wide over three, so most runs are a pixel or two long.
enum class Content { Text, Image, Mixed, ThinLines, DenseLines };

inline const char* contentName(Content c)
{
    return c == Content::Text    ? "text"
           : c == Content::Image ? "image"
           : c == Content::Mixed ? "mixed"
           : c == Content::ThinLines ? "thin lines"
                                     : "dense lines";
}

class PageMaker {
public:
    // spareBits: some pixels also carry flags bit 5, which only a flags tag keeps.
    PageMaker(uint32_t seed, bool spareBits) : rng_(seed), spareBits_(spareBits)
    {
        for (auto& colour : palette_)
            for (uint8_t& b : colour)
                b = byte();
        palette_[0][0] = palette_[0][1] = palette_[0][2] = palette_[0][3] = 0xFF;
    }

    Page make(int32_t width, int32_t height, Content content)
    {
        if (content == Content::ThinLines || content == Content::DenseLines)
            return thinLines(width, height, content == Content::ThinLines ? width / 24 + 1 : width / 3 + 1);
        Page page(width, height);
        for (int32_t y = 0; y < height; ++y) {
            int32_t pick = int32_t(rng_() % 8);
            if (y > 0 && pick < 3) {
                // Lines that repeat the line above, or the line above moved by one pixel.
                int32_t shift = pick == 0 ? 0 : pick == 1 ? 1 : -1;
                for (int32_t x = 0; x < width; ++x) {
                    int32_t from = x + shift;
                    page.at(x, y) = from >= 0 && from < width ? page.at(from, y - 1) : page.at(x, y - 1);
                }
                continue;
            }
            int32_t split1 = content == Content::Mixed ? width / 3 : content == Content::Text ? width : 0;
            int32_t split2 = content == Content::Mixed ? 2 * width / 3 : width;
            textSpan(page, y, 0, split1);
            imageSpan(page, y, split1, split2);
            textSpan(page, y, split2, width);
        }
        return page;
    }

private:
    uint8_t byte() { return uint8_t(rng_()); }

    Page thinLines(int32_t width, int32_t height, int32_t count)
    {
        static constexpr int32_t steps[] = {-8, -2, -1, 0, 0, 1, 1, 2, 8};
        struct Line {
            int32_t x, step, thickness;
            uint8_t cls;
        };
        std::vector<Line> lines(static_cast<size_t>(count));
        for (Line& l : lines)
            l = {int32_t(rng_() % uint32_t(width)) - 4, steps[rng_() % 9], 1 + int32_t(rng_() % 3), uint8_t(rng_() % 2)};
        Page page(width, height);
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x)
                paint(page.at(x, y), 3);
            for (Line& l : lines) {
                for (int32_t x = std::max(l.x, 0); x < std::min(l.x + l.thickness, width); ++x)
                    paint(page.at(x, y), l.cls);
                l.x += l.step;
                if (l.x < -4 || l.x >= width)
                    l.step = -l.step;
            }
        }
        return page;
    }

    void paint(Pixel& p, uint8_t cls)
    {
        std::memcpy(p.value, palette_[cls == 3 ? 0 : 1 + cls].data(), 4);
        p.flags = uint8_t(cls | extraBits());
    }

    uint8_t extraBits() { return spareBits_ && rng_() % 4 == 0 ? 0x20 : 0; }

    // Runs of a few colours and classes 0, 1 and 3.
    void textSpan(Page& page, int32_t y, int32_t from, int32_t to)
    {
        static constexpr uint8_t classes[] = {3, 0, 1, 3};
        for (int32_t x = from; x < to;) {
            int32_t length = 1 + int32_t(rng_() % 40);
            uint8_t cls = classes[rng_() % 4];
            const auto& colour = palette_[cls == 3 ? 0 : 1 + rng_() % 3];
            uint8_t flags = uint8_t(cls | extraBits());
            for (int32_t i = 0; i < length && x < to; ++i, ++x) {
                Pixel& p = page.at(x, y);
                std::memcpy(p.value, colour.data(), 4);
                p.flags = flags;
            }
        }
    }

    // Class-2 image pixels: smooth ramps with noise, stretches repeating every 8 pixels and
    // flat stretches; a few class-0 image pixels in between.
    void imageSpan(Page& page, int32_t y, int32_t from, int32_t to)
    {
        uint8_t base[4] = {byte(), byte(), byte(), byte()};
        for (int32_t x = from; x < to; ++x) {
            Pixel& p = page.at(x, y);
            int32_t mode = int32_t((x / 16 + y) % 4);
            for (int32_t i = 0; i < 4; ++i) {
                if (mode == 0)
                    p.value[i] = uint8_t(base[i] + x * (i + 1) + int32_t(rng_() % 5));
                else if (mode == 1 && x - 8 >= from)
                    p.value[i] = page.at(x - 8, y).value[i];
                else if (mode == 2)
                    p.value[i] = base[i];
                else
                    p.value[i] = byte();
            }
            uint8_t cls = rng_() % 16 == 0 ? 0 : 2;
            p.flags = uint8_t(ES_RUN_IMAGE | cls | extraBits());
        }
    }

    std::mt19937 rng_;
    bool spareBits_;
    std::array<std::array<uint8_t, 4>, 4> palette_{};
};

}
