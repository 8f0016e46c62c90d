// The first-generation OVRA encoder's choice of runs and literals against a model that tries
// every reference pixel by pixel: the encoder's matching takes shortcuts (runs, pixel keys a
// block at a time, losers rejected from one pixel), the model none. Both write through the
// same bit writer, so any difference in the bytes is a difference in the choices.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "EdgeSink/Codec/ES_OVRABitWriter.h"
#include "EdgeSink/Codec/ES_OVRACodes.h"
#include "EdgeSink/Codec/ES_OVRAPixelModel.h"
#include "OvraPages.h"

using namespace ovratest;

namespace {

// Depth code 0, order flag 0, one stream: no tag, a toggle after eight literals more than runs.
class Model {
public:
    Model(const Page& page, const EsPixelFormat& format) : page_(page)
    {
        OvraPageKind kind = ES_OVRAPageKind(format.colourSpace);
        bytes_ = kind == OVRA_PAGE_GREY ? 1 : 4;
        far_ = kind == OVRA_PAGE_GREY;
        ES_OVRAOutsideValue(kind, 0, outside_.value);
        outside_.flags = ES_OVRABackgroundClass(0, kind);
    }

    std::vector<uint8_t> code(Host& host)
    {
        Output out(host);
        w_ = ES_CreateOVRAStreamCoder(host.context);
        EXPECT_NE(w_, nullptr);
        if (w_ == nullptr)
            return {};
        EXPECT_EQ(w_->ops.Init(w_, out.stream, bytes_, 0, 0), 0);
        std::copy(OVRA_START_LIST, OVRA_START_LIST + OVRA_REFERENCES, list_);
        for (y_ = 0; y_ < page_.height; ++y_)
            line();
        if (pending_ > 0)
            run(pendingPosition_, pending_);
        EXPECT_EQ(w_->ops.EndPage(w_), 0);
        int32_t bytes = w_->ops.Flush(w_);
        w_->ops.Destroy(w_);
        EXPECT_EQ(out.stream->Sync(out.stream), 0);
        std::vector<uint8_t> code = out.file.contents();
        EXPECT_EQ(int32_t(code.size()), bytes);
        return code;
    }

private:
    const Pixel& cur(int32_t x) const { return x < 0 ? outside_ : page_.at(x, y_); }
    // The line above; before line 0 the blank line. Right of the line the outside too.
    const Pixel& ref(int32_t x) const { return y_ == 0 || x < 0 || x >= page_.width ? outside_ : page_.at(x, y_ - 1); }

    bool same(const Pixel& a, const Pixel& b) const
    {
        return ((a.flags ^ b.flags) & ES_RUN_CLASS_MASK) == 0 && std::equal(a.value, a.value + bytes_, b.value);
    }

    const Pixel& source(int32_t reference, int32_t p) const
    {
        switch (reference) {
        case OVRA_LEFT:
            return cur(p - 1);
        case OVRA_ABOVE:
            return ref(p);
        case OVRA_ABOVE_LEFT:
            return ref(p - 1);
        case OVRA_ABOVE_RIGHT:
            return ref(p + 1);
        default:
            return far_ ? cur(p - 8) : ref(p + 2);
        }
    }

    int32_t match(int32_t reference, int32_t x) const
    {
        int32_t n = 0;
        while (x + n < page_.width && same(cur(x + n), source(reference, x + n)))
            ++n;
        return n;
    }

    int32_t positionOf(int32_t reference) const { return int32_t(std::find(list_, list_ + 5, reference) - list_) + 1; }

    // Writes a run and answers its symbol.
    int32_t run(int32_t position, int64_t length)
    {
        const int32_t symbol = position - afterRun_;
        EXPECT_EQ(w_->ops.WriteRun(w_, symbol, int32_t(length)), 0);
        std::rotate(list_, list_ + position - 1, list_ + position);
        afterRun_ = length % OVRA_MAX_RUN != 0;
        return symbol;
    }

    void line()
    {
        const int32_t width = page_.width;
        int32_t x = 0;
        int32_t n = 0;
        if (pending_ > 0) {
            x = match(list_[pendingPosition_ - 1], 0);
            pending_ += x;
            if (x == width)
                return;
            n = run(pendingPosition_, pending_) == OVRA_RUN1;
            pending_ = 0;
        }
        while (x < width) {
            static constexpr int32_t order[] = {OVRA_LEFT, OVRA_ABOVE, OVRA_ABOVE_LEFT, OVRA_ABOVE_RIGHT, OVRA_FAR};
            const int32_t tried = (cur(x).flags & ES_RUN_CLASS_MASK) == 2 ? 2 : 5;
            int32_t best = 0;
            int32_t winner = OVRA_LEFT;
            for (int32_t i = 0; i < tried; ++i)
                if (int32_t m = match(order[i], x); m > best) {
                    best = m;
                    winner = order[i];
                }
            if (best == 0) {
                uint8_t d[4];
                for (int32_t i = 0; i < bytes_; ++i)
                    d[i] = uint8_t(cur(x).value[i] - cur(x - 1).value[i]);
                EXPECT_EQ(w_->ops.WriteLiteral(w_, d), 0);
                ++x;
                afterRun_ = 0;
                --n;
                continue;
            }
            x += best;
            if (x == width) {
                pending_ = best;
                pendingPosition_ = positionOf(winner);
                break;
            }
            n += run(positionOf(winner), best) == OVRA_RUN1;
        }
        if (n <= -8) {
            EXPECT_EQ(w_->ops.Toggle(w_), 0);
        }
    }

    const Page& page_;
    int32_t bytes_ = 1;
    bool far_ = true; // grey pages: 8 back on the line; colour pages: 2 right above
    Pixel outside_{};
    OvraV1Writer* w_ = nullptr;
    int32_t y_ = 0;
    int32_t list_[OVRA_REFERENCES] = {};
    int64_t pending_ = 0;
    int32_t pendingPosition_ = 1;
    int32_t afterRun_ = 0;
};

// A white page with a few marks: long matches from every reference, which the encoder decides
// from a pixel or two, and short ones where the marks stand.
Page sparseMarks(uint32_t seed, int32_t width, int32_t height, int32_t marks)
{
    std::mt19937 rng(seed);
    Pixel white{{0xFF, 0xFF, 0xFF, 0xFF}, 3};
    Page page(width, height, white);
    for (int32_t i = 0; i < marks; ++i) {
        int32_t x = int32_t(rng() % uint32_t(width));
        int32_t y = int32_t(rng() % uint32_t(height));
        int32_t length = 1 + int32_t(rng() % 3);
        Pixel ink{{uint8_t(rng() % 2 * 0x80), 0, 0, 0}, uint8_t(rng() % 3)};
        for (int32_t k = x; k < std::min(width, x + length); ++k)
            page.at(k, y) = ink;
    }
    return page;
}


// Busy stretches (a decision every pixel or two, from every reference and none) beside quiet
// ones (long runs, lines repeated from above, shifted or not) on one line: the encoder decides
// busy words a word at a time, and matches that start in one run on past its end.
Page busyAndQuiet(uint32_t seed, int32_t width, int32_t height)
{
    std::mt19937 rng(seed);
    const Pixel inks[] = {{{0xFF, 0xFF, 0xFF, 0xFF}, 3}, {{0x10, 0x20, 0x30, 0x40}, 0}, {{0x10, 0x20, 0x30, 0x40}, 1},
                          {{0x80, 0, 0x80, 0}, 0}, {{0x80, 0, 0x80, 0}, 3}};
    Page page(width, height, inks[0]);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width;) {
            const bool busy = rng() % 2 == 0;
            const int32_t end = std::min(width, x + 20 + int32_t(rng() % (busy ? 200 : 300)));
            const int32_t copy = int32_t(rng() % 6); // quiet: 0 one ink, 1-5 a source copied
            const Pixel ink = inks[rng() % 5];
            for (; x < end; ++x) {
                Pixel& p = page.at(x, y);
                const int32_t from = busy ? int32_t(rng() % 8) : copy;
                const int32_t shift = from == 1 ? 0 : from == 2 ? -1 : from == 3 ? 1 : 2;
                if (from == 0 || from >= 6 || y == 0 || x + shift < 0 || x + shift >= width)
                    p = from == 0 && !busy ? ink : inks[rng() % 5];
                else if (from == 5 && x >= 8)
                    p = page.at(x - 8, y);
                else
                    p = page.at(x + shift, y - 1);
            }
        }
    }
    return page;
}
}

TEST(OvraEncoderModelTest, RunsAndLiteralsAreThoseOfTryingEveryReferencePixelByPixel)
{
    Host host;
    std::vector<std::pair<std::string, Page>> pages;
    for (Content content : {Content::Text, Content::Image, Content::Mixed, Content::ThinLines, Content::DenseLines}) {
        PageMaker maker(uint32_t(int32_t(content) + 11), false);
        pages.emplace_back(contentName(content), maker.make(300, 24, content));
    }
    pages.emplace_back("sparse marks", sparseMarks(3, 400, 30, 40));
    // Lines longer than one run token carries, repeated: the run goes on over several lines.
    pages.emplace_back("long blank lines", sparseMarks(5, 9000, 5, 2));
    pages.emplace_back("busy and quiet stretches", busyAndQuiet(7, 1100, 40));
    for (const EsPixelFormat& format : {grey(), cmyk()})
        for (const auto& [name, page] : pages) {
            Model model(page, format);
            const std::vector<uint8_t> expected = model.code(host);
            ASSERT_FALSE(expected.empty());
            for (Shape shape : {Shape::ColourRuns, Shape::ImageRuns, Shape::AsMarked}) {
                SCOPED_TRACE(::testing::Message() << "space " << format.colourSpace << " " << name << " shape "
                                                  << int(shape));
                EXPECT_EQ(encodePage(host, page, format, typeWord(0), shape), expected);
            }
        }
}
