// Pages for the band-codec benchmarks, 4960 pixels wide: text-like colour runs only, runs
// mixed with an image area, a smooth image throughout, and image noise throughout; a third of the lines repeat the line
// above. Pixels of one or four bytes.
#pragma once
#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include <unistd.h>

#include "EdgeSink/ES_LinePool.h"
#include "EdgeSink/ES_Stage.h"
#include "EdgeSink/ES_Stream.h"
#include "Imager/HBS_HostContext.h"

namespace ovrabench {

constexpr int32_t kWidth = 4960;

// ThinLines: 1,500 random one- or two-pixel lines cross every line, as a hostile path stroked
// thin draws them; each moves up to 3 pixels per line.
enum class Kind { Runs, Mixed, Image, Noise, ThinLines };

// One line as the renderer would hand it over: its runs and its pixels.
struct Line {
    std::vector<EsRun> runs;
    std::vector<uint8_t> pixels;
    int32_t imageKind;
};

inline void addRun(Line& line, int32_t x0, int32_t x1, uint32_t attr, uint8_t value, int32_t pixelBytes)
{
    EsRun run{};
    run.attr = attr;
    run.x0 = int16_t(x0);
    run.x1 = int16_t(x1);
    std::memset(run.colour, value, size_t(pixelBytes));
    line.runs.push_back(run);
}

inline std::vector<Line> makeThinLines(int32_t height, int32_t pixelBytes)
{
    std::mt19937 rng(17);
    struct Stroke {
        float x, step;
        int32_t thickness;
    };
    std::vector<Stroke> strokes(1500);
    for (Stroke& s : strokes)
        s = {float(rng() % kWidth), float(int32_t(rng() % 601) - 300) / 100.0f, 1 + int32_t(rng() % 2)};
    std::vector<Line> page;
    std::vector<uint8_t> ink(kWidth);
    for (int32_t y = 0; y < height; ++y) {
        std::fill(ink.begin(), ink.end(), 0);
        for (Stroke& s : strokes) {
            for (int32_t x = int32_t(s.x); x < std::min(int32_t(s.x) + s.thickness, kWidth); ++x)
                ink[size_t(x)] = 1;
            s.x += s.step;
            if (s.x < 0 || s.x >= float(kWidth)) {
                s.x -= s.step * 2;
                s.step = -s.step;
            }
        }
        Line line;
        line.pixels.assign(size_t(kWidth) * size_t(pixelBytes), 0);
        for (int32_t x = 0; x < kWidth;) {
            int32_t end = x;
            while (end + 1 < kWidth && ink[size_t(end + 1)] == ink[size_t(x)])
                ++end;
            addRun(line, x, end, ink[size_t(x)] ? 0 : 3, ink[size_t(x)] ? 0 : 255, pixelBytes);
            x = end + 1;
        }
        line.imageKind = ES_IMAGE_NONE;
        page.push_back(std::move(line));
    }
    return page;
}

inline std::vector<Line> makePage(Kind kind, int32_t height, int32_t pixelBytes = 1)
{
    if (kind == Kind::ThinLines)
        return makeThinLines(height, pixelBytes);
    std::mt19937 rng(17);
    std::vector<Line> page;
    for (int32_t y = 0; y < height; ++y) {
        if (y > 0 && rng() % 3 == 0) {
            page.push_back(page.back()); // a line that repeats the one above
            continue;
        }
        Line line;
        line.pixels.assign(size_t(kWidth) * size_t(pixelBytes), 0);
        int32_t imageFrom = kind == Kind::Runs ? kWidth : kind == Kind::Mixed ? 1600 : 0;
        int32_t imageTo = kind == Kind::Mixed ? 3300 : kWidth;
        // Image: a smooth image over the whole line, as the mixed page has in its middle.
        // Text: white background with short dark strokes.
        for (int32_t x = 0; x < imageFrom;) {
            int32_t length = 1 + int32_t(rng() % 40);
            int32_t end = std::min(x + length, imageFrom) - 1;
            bool stroke = rng() % 3 == 0;
            addRun(line, x, end, stroke ? 0 : 3, stroke ? uint8_t(rng() % 3 * 40) : 255, pixelBytes);
            x = end + 1;
        }
        if (imageFrom < imageTo) {
            addRun(line, imageFrom, imageTo - 1, ES_RUN_IMAGE | 2, 0, pixelBytes);
            for (int32_t x = imageFrom; x < imageTo; ++x)
                for (int32_t i = 0; i < pixelBytes; ++i)
                    line.pixels[size_t(x) * size_t(pixelBytes) + size_t(i)] =
                        kind == Kind::Noise ? uint8_t(rng()) : uint8_t(x / 4 + y + i * 50 + rng() % 3);
        }
        for (int32_t x = imageTo; x < kWidth;) {
            int32_t length = 1 + int32_t(rng() % 40);
            int32_t end = std::min(x + length, kWidth) - 1;
            addRun(line, x, end, rng() % 3 == 0 ? 0 : 3, rng() % 3 == 0 ? 0 : 255, pixelBytes);
            x = end + 1;
        }
        line.imageKind = imageFrom == imageTo ? ES_IMAGE_NONE : line.runs.size() == 1 ? ES_IMAGE_FULL : ES_IMAGE_MIXED;
        page.push_back(std::move(line));
    }
    return page;
}

inline void fill(EsLineNode* node, const Line& line, int32_t pixelBytes = 1)
{
    std::memcpy(node->runs, line.runs.data(), line.runs.size() * sizeof(EsRun));
    std::memcpy(node->pixels, line.pixels.data(), line.pixels.size());
    for (size_t r = 0; r < line.runs.size(); ++r)
        if (node->runs[r].attr & ES_RUN_IMAGE)
            node->runs[r].image = node->pixels + node->runs[r].x0 * pixelBytes;
    node->runCount = int32_t(line.runs.size());
    node->imageKind = line.imageKind;
}

// Codes the page with a first-generation encoder into fd from its start; the page's bytes.
inline int32_t encodeFirstGeneration(EsEncoder* e, EsStream* out, int fd, const std::vector<Line>& page,
                                     const EsPixelFormat& format)
{
    ::lseek(fd, 0, SEEK_SET);
    out->Open(out, nullptr, 0, ES_STREAM_WRITE, uint64_t(fd));
    e->StartPage(e, kWidth, int32_t(page.size()), &format);
    for (const Line& line : page) {
        EsLineNode* node = e->GetLineNode(e);
        fill(node, line, format.components);
        e->EncodeLine(e, node);
    }
    return e->EndPage(e);
}

// An HB pool on an arena of its own and a line pool of 4960-pixel lines.
class Host {
public:
    explicit Host(int32_t height, int32_t pixelBytes = 1)
        : arena_(std::make_unique_for_overwrite<std::max_align_t[]>(kBytes / sizeof(std::max_align_t)))
    {
        void* address = arena_.get();
        uint32_t size = kBytes;
        context = HBS_CreateContext(&address, &size, 1, "/tmp");
        static constexpr EsComponentSpec spec = {1, 0, 4, 0, 32, 3, 1, 1};
        pool = ES_CreateLinePool(context, kWidth, height, pixelBytes, &spec);
    }
    ~Host()
    {
        ES_ReleaseLinePool(pool);
        HBS_DestroyContext(context);
    }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;
    HB_HostContext* context = nullptr;
    EsLinePool* pool = nullptr;

private:
    static constexpr uint32_t kBytes = 16u << 20;
    std::unique_ptr<std::max_align_t[]> arena_;
};

}
