// Square21 pages read back through the first-generation decoder: the lossless modes give back
// every coded byte, the lossy ones exactly what the coder kept as the next line's reference.
#include <gtest/gtest.h>

#include "Sq21TestSupport.h"

namespace {

using namespace sq21test;
using ovratest::Content;
using ovratest::PageMaker;

// The fifth predictor the decoder reads: 8 left on grey pages, two right above on colour ones.
int32_t decoderP1(const Format& f)
{
    return f.format.colourSpace <= 1 ? 8 : 1;
}

Page decode(Rig& rig, const std::vector<uint8_t>& code, int32_t width, int32_t height)
{
    return ovratest::decodePage(rig.host(), code, rig.format(), rig.typeWord(), width, height);
}

// A full-width line (kWide) takes the mixed page only; narrower ones every content and a blank page.
constexpr int32_t kWide = 4960;

std::vector<std::pair<std::string, Page>> pages(int32_t width, int32_t height, uint32_t seed)
{
    std::vector<std::pair<std::string, Page>> out;
    PageMaker maker(seed, false);
    for (Content content : {Content::Text, Content::Image, Content::Mixed})
        if (width < kWide || content == Content::Mixed)
            out.emplace_back(ovratest::contentName(content), maker.make(width, height, content));
    if (width < kWide)
        out.emplace_back("blank", Page(width, height));
    return out;
}

struct Geometry {
    int32_t width;
    int32_t height;
};
const Geometry kGeometries[] = {{1, 40}, {7, 30}, {300, 12}, {kWide, 3}};

std::string label(const Format& f, int32_t mode, const std::string& page, Shape shape, int32_t width)
{
    return std::string(f.name) + " mode " + std::to_string(mode) + " " + page + " shape " +
           std::to_string(int(shape)) + " width " + std::to_string(width);
}

TEST(Sq21RoundTripTest, LosslessModesGiveBackEveryCodedByte)
{
    ovratest::Host host;
    for (const Format& f : kFormats)
        for (const Geometry& g : kGeometries)
            for (auto& [name, page] : pages(g.width, g.height, 11u + uint32_t(g.width)))
                for (Shape shape : {Shape::ColourRuns, Shape::ImageRuns, Shape::AsMarked})
                    for (int32_t mode : {0, 1, 2}) {
                        Level level;
                        level.p1 = decoderP1(f);
                        Rig rig(host, g.width, g.height, f.format, f.depth, f.order, mode, level);
                        std::string what = label(f, mode, name, shape, g.width);
                        ASSERT_TRUE(rig.codePage(page, shape)) << what;
                        std::vector<uint8_t> code = rig.finish();
                        expectSamePage(decode(rig, code, g.width, g.height), page, f.format, f.depth, what);
                        expectSamePage(rig.kept(), page, f.format, f.depth, what + " (kept)");
                    }
}

// With tolerances the coder changes pixels; the decoder must follow every change.
TEST(Sq21RoundTripTest, LossyModesDecodeToWhatTheCoderKept)
{
    ovratest::Host host;
    for (const Format& f : kFormats)
        for (const Geometry& g : kGeometries)
            for (auto& [name, page] : pages(g.width, g.height, 101u + uint32_t(g.width)))
                for (Shape shape : {Shape::ImageRuns, Shape::AsMarked})
                    for (int32_t mode : {1, 2})
                        for (int32_t p0 : {600, -40}) {
                            Level level;
                            level.p0 = p0;
                            level.p1 = decoderP1(f);
                            Rig rig(host, g.width, g.height, f.format, f.depth, f.order, mode, level);
                            std::string what = label(f, mode, name, shape, g.width) + " p0 " + std::to_string(p0);
                            ASSERT_TRUE(rig.codePage(page, shape)) << what;
                            std::vector<uint8_t> code = rig.finish();
                            expectSamePage(decode(rig, code, g.width, g.height), rig.kept(), f.format, f.depth, what);
                        }
}

// Only pixels of class 2 may take a predictor's value in the image-reduction mode.
TEST(Sq21RoundTripTest, ImageReductionChangesOnlyClassTwoPixels)
{
    ovratest::Host host;
    for (const Format& f : kFormats) {
        PageMaker maker(7, false);
        Page page = maker.make(300, 12, Content::Mixed);
        Level level;
        level.p0 = 2400;
        level.p1 = decoderP1(f);
        Rig rig(host, 300, 12, f.format, f.depth, f.order, 1, level);
        ASSERT_TRUE(rig.codePage(page, Shape::AsMarked)) << f.name;
        rig.finish();
        const Page& kept = rig.kept();
        int32_t changed = 0;
        for (int32_t y = 0; y < page.height; ++y)
            for (int32_t x = 0; x < page.width; ++x) {
                const Pixel& a = page.at(x, y);
                const Pixel& b = kept.at(x, y);
                bool same = true;
                for (int32_t i : ovratest::codedBytes(f.format))
                    same &= a.value[i] == b.value[i];
                if (!same) {
                    ++changed;
                    EXPECT_EQ(a.flags & 3, 2) << f.name << " pixel " << x << " line " << y;
                }
            }
        EXPECT_GT(changed, 0) << f.name << ": the tolerances took nothing";
    }
}

// Image lines the renderer marks as equal to the line above, coded by the shortcut.
Page repeatingPage(int32_t width, int32_t height, uint32_t seed)
{
    PageMaker maker(seed, false);
    Page page = maker.make(width, height, Content::Image);
    for (int32_t y = 1; y < height; ++y) {
        if (y % 3 == 0)
            continue;
        for (int32_t x = 0; x < width; ++x) {
            page.at(x, y) = page.at(x, y - 1);
            page.at(x, y).flags |= ES_RUN_SAME_AS_ABOVE;
        }
    }
    return page;
}

TEST(Sq21RoundTripTest, SameAsAboveRunsTakeTheShortcutLosslessly)
{
    ovratest::Host host;
    for (const Format& f : kFormats) {
        Page page = repeatingPage(200, 12, 5);
        Level level;
        level.p1 = decoderP1(f);
        Rig rig(host, 200, 12, f.format, f.depth, f.order, 0, level);
        ASSERT_TRUE(rig.codePage(page, Shape::ImageRuns)) << f.name;
        std::vector<uint8_t> code = rig.finish();
        expectSamePage(decode(rig, code, 200, 12), page, f.format, f.depth, f.name);
    }
}

// The renderer's mark speaks of the line above as rendered; once near matches or feedback
// changed that line, the decoder copies the changed pixels and the shortcut would drift.
TEST(Sq21RoundTripTest, ImageReductionTakesTheShortcutOnlyBelowAnUnchangedLine)
{
    ovratest::Host host;
    for (const Format& f : kFormats) {
        Page page = repeatingPage(200, 12, 9);
        Level level;
        level.p0 = 2400;
        level.p1 = decoderP1(f);
        Rig rig(host, 200, 12, f.format, f.depth, f.order, 1, level);
        ASSERT_TRUE(rig.codePage(page, Shape::ImageRuns)) << f.name;
        std::vector<uint8_t> code = rig.finish();
        expectSamePage(decode(rig, code, 200, 12), rig.kept(), f.format, f.depth, f.name);
    }
}

}
