// Seeded random calls through every OVRA2 variant, format and attribute setting, read back by
// the test decoder written from the codec's table text: the pages give back the same calls.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "Es2CoderRig.h"
#include "Ovra2Reader.h"

namespace {

// One row of the test. The first three fields set up the coder, shape tells the reader how to
// parse the streams, and coded and mask predict what a literal must come back as.
struct Config {
    Es2Variant variant;
    const EsPixelFormat* format;
    int32_t attributeCode;
    Ovra2Shape shape;
    // The order matters: differences are compared in this order, so alpha-first formats start at
    // byte 1.
    std::vector<int32_t> coded; // the pixel bytes a literal codes
    uint32_t mask;              // of the attribute difference
    // Also selects the mix of calls: rows with the value many get mostly literals with long codes.
    int32_t calls;
    int32_t streams;
};

using L = Ovra2Layout;
using A = Ovra2AttrForm;
const std::vector<int32_t> byte0 = {0};
const std::vector<int32_t> cmyk = {0, 1, 2, 3};
const std::vector<int32_t> rgbLast = {0, 1, 2};
const std::vector<int32_t> rgbFirst = {1, 2, 3};
constexpr int32_t many = 450000; // mostly literals of large differences: about 2.3 MiB
constexpr int32_t some = 10000;

const Config configs[] = {
    {Es2Variant::pixel, &es2Gray, 0, {L::pixel, 1, A::none}, byte0, 0, some, 1},
    {Es2Variant::pixel, &es2Gray, 2, {L::pixel, 1, A::tag2}, byte0, 3, some, 1},
    {Es2Variant::pixel, &es2Gray, 3, {L::pixel, 1, A::tag3}, byte0, 7, some, 1},
    {Es2Variant::pixel, &es2Cmyk, 0, {L::pixel, 4, A::none}, cmyk, 0, many, 1},
    {Es2Variant::pixel, &es2RgbAlphaFirst, 0, {L::pixel, 3, A::none}, rgbFirst, 0, some, 1},
    {Es2Variant::pixel, &es2RgbAlphaLast, 0, {L::pixel, 3, A::none}, rgbLast, 0, some, 1},
    {Es2Variant::pixel, &es2RgbAlphaFirst, 0x01000008, {L::pixel, 3, A::diffFirst}, rgbFirst, 255, some, 1},
    {Es2Variant::pixel, &es2RgbAlphaLast, 0x00000003, {L::pixel, 3, A::diffLast}, rgbLast, 7, some, 1},
    {Es2Variant::pixel, &es2RgbAlphaLast, 0x020000FF, {L::pixel, 3, A::diffFirst}, rgbLast, 0, some, 1},
    {Es2Variant::plane, &es2Gray, 0, {L::plane, 1, A::none}, byte0, 0, some, 1},
    {Es2Variant::plane, &es2Gray, 2, {L::plane, 1, A::tag2}, byte0, 3, some, 1},
    {Es2Variant::plane, &es2Cmyk, 0, {L::plane, 4, A::none}, cmyk, 0, some, 4},
    {Es2Variant::plane, &es2Cmyk, 3, {L::plane, 4, A::tag3}, cmyk, 7, some, 4},
    {Es2Variant::symbol, &es2Gray, 0, {L::symbol, 1, A::none}, byte0, 0, some, 2},
    {Es2Variant::symbol, &es2Gray, 3, {L::symbol, 1, A::tag3}, byte0, 7, some, 2},
    {Es2Variant::symbol, &es2Cmyk, 0, {L::symbol, 4, A::none}, cmyk, 0, some, 5},
    {Es2Variant::symbol, &es2Cmyk, 2, {L::symbol, 4, A::tag2}, cmyk, 3, some, 5},
};

}

TEST(Ovra2RoundTripTest, SeededRandomCallsComeBackAsTheSameCalls)
{
    EsTestHost host{16u << 20};
    uint32_t seed = 1;
    for (const Config& c : configs) {
        SCOPED_TRACE(testing::Message() << "variant " << int(c.variant) << " space " << c.format->colourSpace
                                        << " alpha " << c.format->alphaPosition << " attribute "
                                        << c.attributeCode);
        SifTestStreams streams{5};
        Es2HuffmanCoder* coder = Es2MakeOvra2(c.variant, host.context(), streams.writers(), c.format,
                                              c.attributeCode);
        ASSERT_NE(coder, nullptr);
        ASSERT_EQ(coder->StartPage(coder, 1), 0);
        // Each row has its own fixed seed, so a failure repeats exactly. Inserting a row changes
        // the random calls of all rows after it.
        std::mt19937 random(seed++);
        std::vector<Ovra2Call> sent;
        for (int32_t i = 0; i < c.calls; ++i) {
            uint32_t pick = random() % 20;
            // Of 20 picks, an ordinary row uses 9 for literals, 10 for runs and 1 for a switch. A
            // row of many calls uses 17, 2 and 1.
            if (pick < (c.calls == many ? 17u : 9u)) {
                std::array<uint8_t, 4> value, left;
                for (int k = 0; k < 4; ++k) {
                    value[size_t(k)] = uint8_t(random());
                    left[size_t(k)] = uint8_t(random());
                    if (c.calls == many) { // 80..127 or -80..-128: the longest codes
                        // The second range, 128 to 176, is -128 to -80 modulo 256. Adding d to the
                        // left byte may wrap, which the difference undoes.
                        uint32_t d = random() % 2 ? 80 + random() % 48 : 128 + random() % 49;
                        value[size_t(k)] = uint8_t(left[size_t(k)] + d);
                    }
                }
                Es2LiteralInfo info{};
                info.value = value.data();
                info.left = left.data();
                // All 32 bits are random although only the low two select a level below, so the
                // coder must ignore the higher bits.
                info.attr = random();
                info.leftAttr = random();
                ASSERT_EQ(coder->PutLiteral(coder, &info), 0);
                Ovra2Call call = Ovra2Call::of(Ovra2Call::literal);
                // Only the bytes the format codes are recorded, and components ends up as their
                // count.
                for (int32_t k : c.coded)
                    call.diffs[size_t(call.components++)] = uint8_t(value[size_t(k)] - left[size_t(k)]);
                if (c.shape.attr != A::none)
                    call.attr = int32_t(uint32_t(es2Levels[info.attr & 3] - es2Levels[info.leftAttr & 3]) & 0xFF &
                                        c.mask);
                sent.push_back(call);
            } else if (pick < 19) {
                Ovra2Call call = Ovra2Call::of(Ovra2Call::run);
                call.code = int32_t(random() % 5);
                // Picks below 15 give short runs of 1 to 40, the others use the full range up to
                // 17057. In a row of many calls a run has pick 17 or 18, so it takes the full
                // range.
                call.length = pick < 15 ? 1 + int32_t(random() % 40) : 1 + int32_t(random() % 17057);
                ASSERT_EQ(coder->PutRun(coder, call.code, call.length), 0);
                sent.push_back(call);
            } else {
                ASSERT_EQ(coder->SwitchTable(coder, int32_t(random() % 100) - 50), 0);
                // The switch argument is not recorded, since the stream does not carry it; the
                // reader can return only the fact of a switch.
                sent.push_back(Ovra2Call::of(Ovra2Call::switchTable));
            }
        }
        ASSERT_EQ(coder->EndPage(coder), 0);
        EXPECT_EQ(coder->Destroy(coder), 0);
        std::vector<std::string> files;
        for (int32_t k = 0; k < c.streams; ++k)
            files.push_back(streams.file(k));
        if (c.calls == many) {
            // Proves that the page was larger than two stream buffers, so the coder had to empty
            // its buffer in the middle of the page and not just at its end.
            EXPECT_GT(streams.file(0).size(), size_t(2 * ES2_STREAM_BUFFER));
        }
        std::vector<Ovra2Call> read;
        std::string error;
        ASSERT_TRUE(Ovra2Decode(files, c.shape, read, error)) << error;
        // Must come before the loop, which indexes both lists by the length of sent.
        ASSERT_EQ(read.size(), sent.size());
        for (size_t i = 0; i < sent.size(); ++i)
            ASSERT_EQ(read[i], sent[i]) << i << ": " << Ovra2Describe(read[i]) << " for " << Ovra2Describe(sent[i]);
    }
}
