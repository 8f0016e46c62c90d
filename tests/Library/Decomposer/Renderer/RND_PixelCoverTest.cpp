// Which gathered spans of a pixel row are left out: against a plain model that asks, pixel by
// pixel, whether a later covering span paints it.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "Renderer/RND_PixelCover.h"
#include "RndTestRig.h"

namespace {

struct ModelSpan {
    int32_t x0, x1;
    uint32_t role;
    bool hidden = false;
};

// Each hideable span's first and last pixel that no later covering span paints, or hidden.
std::vector<ModelSpan> Model(const std::vector<ModelSpan>& spans)
{
    std::vector<ModelSpan> out = spans;
    for (size_t i = 0; i < spans.size(); ++i) {
        if ((spans[i].role & RND_SPAN_HIDEABLE) == 0)
            continue;
        auto covered = [&](int32_t x) {
            for (size_t j = i + 1; j < spans.size(); ++j)
                if ((spans[j].role & RND_SPAN_COVERS) != 0 && spans[j].x0 <= x && x <= spans[j].x1)
                    return true;
            return false;
        };
        int32_t first = spans[i].x0;
        while (first <= spans[i].x1 && covered(first))
            ++first;
        if (first > spans[i].x1) {
            out[i].hidden = true;
            continue;
        }
        int32_t last = spans[i].x1;
        while (covered(last))
            --last;
        out[i].x0 = first;
        out[i].x1 = last;
    }
    return out;
}

}  // namespace

// Random stacks of whole-row, wide and narrow spans over rows that end inside a word and on a
// word's end, with every mix of roles: what is left out or cut must be what the model says, and a
// span that may not be hidden (an image) or covers nothing (a raster operation, a transparent
// pattern) must neither be left out nor hide what lies under it.
TEST(RndPixelCoverTest, SpansWhollyUnderLaterCoversAreHiddenAndOthersCutToTheirUncoveredEnds)
{
    RndRig rig(200, 4);
    RndPixelCover cover{};
    ASSERT_TRUE(RND_PixelCover_Create(&cover, rig.memory(), 200));
    std::mt19937 random(140);
    auto below = [&](uint32_t n) { return int32_t(random() % n); };
    int32_t hidden = 0;
    int32_t cut = 0;
    for (int round = 0; round < 2000; ++round) {
        SCOPED_TRACE(round);
        const int32_t width = round % 3 == 0 ? 128 : 1 + below(200);
        std::vector<ModelSpan> spans(size_t(1 + below(30)));
        for (ModelSpan& s : spans) {
            const int32_t shape = below(4);
            s.x0 = shape == 0 ? 0 : below(uint32_t(width));
            s.x1 = shape <= 1 ? width - 1 : std::min(s.x0 + below(shape == 2 ? 5 : uint32_t(width)), width - 1);
            static const uint32_t roles[] = {RND_SPAN_HIDEABLE | RND_SPAN_COVERS, RND_SPAN_HIDEABLE | RND_SPAN_COVERS,
                                             RND_SPAN_HIDEABLE, RND_SPAN_COVERS, 0};
            s.role = roles[below(5)];
        }
        cover.count = int32_t(spans.size());
        for (size_t i = 0; i < spans.size(); ++i)
            cover.spans[i] = RndPixelSpan{spans[i].x0, spans[i].x1, spans[i].role, uint32_t(i), nullptr, 0};
        // What is left to paint: the spans the model keeps, oldest first, each with its role and
        // cut ends (the word carries its place in the gathering).
        const int32_t first = RND_PixelCover_Resolve(&cover, width);
        const std::vector<ModelSpan> want = Model(spans);
        std::vector<size_t> kept;
        for (size_t i = 0; i < spans.size(); ++i)
            if (want[i].hidden)
                ++hidden;
            else
                kept.push_back(i);
        ASSERT_EQ(cover.count - first, int32_t(kept.size()));
        for (size_t k = 0; k < kept.size(); ++k) {
            const size_t i = kept[k];
            SCOPED_TRACE(i);
            const RndPixelSpan& got = cover.spans[size_t(first) + k];
            ASSERT_EQ(got.word, uint32_t(i));
            EXPECT_EQ(got.role, want[i].role);
            EXPECT_EQ(got.x0, want[i].x0);
            EXPECT_EQ(got.x1, want[i].x1);
            cut += got.x0 != spans[i].x0 || got.x1 != spans[i].x1 ? 1 : 0;
        }
    }
    // The rounds reach both outcomes often.
    EXPECT_GT(hidden, 2000);
    EXPECT_GT(cut, 500);
    RND_PixelCover_Destroy(&cover, rig.memory());
}
