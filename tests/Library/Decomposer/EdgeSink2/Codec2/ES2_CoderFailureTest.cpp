// What the six coders refuse and how they fail: formats a variant does not take, allocations at
// creation, writes the output stream set refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "EdgeSink/ES_Message.h"
#include "Es2CoderRig.h"

namespace {

// One coder of either family behind the same calls, so that a table of cases can run both. At most
// one pointer is set; with neither set, creation failed, and made() has to be asked before a page
// is started. There is no destructor: each test calls destroy() itself, which also checks the
// result.
struct Coder {
    Es2HuffmanCoder* ovra2 = nullptr;
    Es2LrleCoder* duzi2 = nullptr;

    int32_t startPage(int32_t flag) { return ovra2 ? ovra2->StartPage(ovra2, flag) : duzi2->StartPage(duzi2, flag); }
    int32_t endPage() { return ovra2 ? ovra2->EndPage(ovra2) : duzi2->EndPage(duzi2); }
    void destroy()
    {
        if (ovra2 != nullptr) {
            EXPECT_EQ(ovra2->Destroy(ovra2), 0);
        }
        if (duzi2 != nullptr) {
            EXPECT_EQ(duzi2->Destroy(duzi2), 0);
        }
    }
    bool made() const { return ovra2 != nullptr || duzi2 != nullptr; }
};

// The level table goes to the OVRA2 coder only; the DUZI2 one is made without it. A refused
// creation shows as made() being false.
Coder make(bool ovra2, Es2Variant variant, EsTestHost& host, SifTestStreams& streams, const EsPixelFormat* format,
           int32_t attributeCode = 0, const uint8_t* levels = es2Levels)
{
    Coder c;
    if (ovra2)
        c.ovra2 = Es2MakeOvra2(variant, host.context(), streams.writers(), format, attributeCode, levels);
    else
        c.duzi2 = Es2MakeDuzi2(variant, host.context(), streams.writers(), format, attributeCode);
    return c;
}

// The whole message has to match, line number included, but it may stand anywhere in the log. The
// numbers in the tests below are therefore part of what the coders must report.
bool logged(const std::string& module, int32_t line)
{
    const std::string text = "EdgeSink : Fatal Error at " + module + ", " + std::to_string(line) + "\n";
    const std::vector<std::string>& log = EsLogTexts();
    return std::find(log.begin(), log.end(), text) != log.end();
}

}

TEST(Es2CoderFailureTest, StartPageRefusesWhatTheVariantDoesNotTake)
{
    constexpr EsPixelFormat space7 = {7, 1, 0, 0};
    constexpr EsPixelFormat spaceMinus1 = {-1, 1, 0, 0};
    constexpr EsPixelFormat rgbNoAlpha = {2, 3, 0, 0};
    constexpr EsPixelFormat rgbAlpha3 = {3, 4, 3, 0};
    constexpr EsPixelFormat space5 = {5, 4, 2, 0};
    constexpr EsPixelFormat space6 = {6, 4, 1, 0};
    struct Case {
        bool ovra2;
        Es2Variant variant;
        const EsPixelFormat* format;
        int32_t attributeCode;
        int32_t result;
    };
    using V = Es2Variant;
    // Neighbouring cases differ in one thing where they can: with gray, OVRA2 pixel takes
    // attributes 2 and 3 but not 1 or 4, and DUZI2 pixel refuses 2. Space 6 is taken by OVRA2
    // pixel and refused by OVRA2 plane and DUZI2 symbol.
    const Case cases[] = {
        {true, V::pixel, &space7, 0, -1},          {true, V::pixel, &spaceMinus1, 0, -1},
        {true, V::pixel, &es2Gray, 1, -1},         {true, V::pixel, &es2Gray, 4, -1},
        {true, V::pixel, &es2Gray, 0x01000002, -1}, {true, V::pixel, &es2Cmyk, 2, -1},
        {true, V::pixel, &rgbNoAlpha, 0, -1},      {true, V::pixel, &rgbAlpha3, 0, -1},
        {true, V::pixel, &es2Gray, 2, 0},          {true, V::pixel, &es2Gray, 3, 0},
        {true, V::pixel, &es2Cmyk, 0, 0},          {true, V::pixel, &space5, 0, 0},
        {true, V::pixel, &space6, 0x010000FF, 0},  {true, V::plane, &es2RgbAlphaLast, 0, -1},
        {true, V::plane, &space6, 0, -1},          {true, V::plane, &es2Cmyk, 2, 0},
        {true, V::plane, &es2Cmyk, 0x01000002, -1}, {true, V::plane, &es2Gray, 8, -1},
        {true, V::symbol, &es2RgbAlphaFirst, 0, -1}, {true, V::symbol, &es2Cmyk, 3, 0},
        {true, V::symbol, &es2Cmyk, 1, -1},        {true, V::symbol, &es2Gray, 0, 0},
        {false, V::pixel, &es2Gray, 2, -1},        {false, V::pixel, &space7, 0, -1},
        {false, V::pixel, &rgbNoAlpha, 0, -1},     {false, V::pixel, &space5, 0, 0},
        {false, V::pixel, &es2Cmyk, 0, 0},         {false, V::plane, &es2RgbAlphaLast, 0, -1},
        {false, V::plane, &es2Cmyk, 0x01000000, 0}, {false, V::plane, &es2Cmyk, 3, -1},
        {false, V::symbol, &space6, 0, -1},        {false, V::symbol, &es2Gray, 0, 0},
    };
    EsTestHost host{16u << 20};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.ovra2 ? "OVRA2 " : "DUZI2 ") << int(c.variant) << " space "
                                        << c.format->colourSpace << " attribute " << c.attributeCode);
        // Five streams are the most a variant uses (symbol: one for the heads and four for the
        // value bytes), so one set serves all.
        SifTestStreams streams{5};
        Coder coder = make(c.ovra2, c.variant, host, streams, c.format, c.attributeCode);
        ASSERT_TRUE(coder.made());
        // A refused page leaves the streams as the last page left them.
        ASSERT_EQ(coder.startPage(0), 0); // the second set: plain gray
        ASSERT_EQ(coder.endPage(), 0);
        // OpenAll on the writers empties their files, so comparing with this copy shows whether a
        // refused page has touched stream 0.
        const std::string before = streams.file(0);
        EXPECT_EQ(coder.startPage(1), c.result);
        if (c.result != 0) {
            EXPECT_EQ(streams.file(0), before);
            // The one close is that of the gray page before; the refused page adds none.
            EXPECT_EQ(streams.writerCloses, 1);
        }
        coder.destroy();
    }
}

TEST(Es2CoderFailureTest, AttributesWithoutALevelTableAreRefused)
{
    EsTestHost host{16u << 20};
    SifTestStreams streams{5};
    // Gray with attribute 2 is accepted above when the table is given, so the null table is the
    // only reason left for the refusal.
    Coder coder = make(true, Es2Variant::pixel, host, streams, &es2Gray, 2, nullptr);
    ASSERT_TRUE(coder.made());
    EXPECT_EQ(coder.startPage(1), -1);
    EXPECT_EQ(coder.startPage(0), 0); // no attribute: the table is never read
    coder.destroy();
}

TEST(Es2CoderFailureTest, CreationRefusedAtAnyAllocationLeavesThePoolAsItWas)
{
    EsTestHost host{16u << 20};
    for (bool ovra2 : {true, false})
        for (auto [variant, buffers] : {std::pair{Es2Variant::pixel, 1}, std::pair{Es2Variant::plane, 4},
                                        std::pair{Es2Variant::symbol, 5}}) {
            SCOPED_TRACE(testing::Message() << (ovra2 ? "OVRA2 " : "DUZI2 ") << int(variant));
            SifTestStreams streams{5};
            const int32_t before = host.usedUnits();
            int32_t refused = 0;
            // Refuses the first allocation, then the second, and so on. The loop has no upper
            // limit: it ends at the first k beyond the number of allocations a creation makes,
            // because that creation succeeds.
            for (uint64_t k = 1;; ++k) {
                EsFailAllocationAt(k);
                Coder coder = make(ovra2, variant, host, streams, &es2Gray);
                // Reset before anything else runs, so that the refusal can hit only the creation.
                EsFailAllocationAt(0);
                if (!coder.made()) {
                    ++refused;
                    // A creation that fails halfway has to give back what it had already taken.
                    EXPECT_EQ(host.usedUnits(), before) << k;
                    continue;
                }
                coder.destroy();
                EXPECT_EQ(host.usedUnits(), before);
                break;
            }
            // Pixel is refused 2 times, plane 5 and symbol 6. A new allocation in a coder changes
            // these counts.
            EXPECT_EQ(refused, buffers + 1); // the record and every buffer
        }
}

// The stream set refuses the first write, that of stream 0's first full buffer. The page goes on
// (nothing is stored past the buffer: its bytes are dropped) and fails at its end.
TEST(Es2CoderFailureTest, AFullBufferThatCannotBeWrittenFailsThePage)
{
    struct Case {
        bool ovra2;
        Es2Variant variant;
        const EsPixelFormat* format;
        int32_t line;
    };
    const Case cases[] = {
        {true, Es2Variant::pixel, &es2Gray, 101},   {true, Es2Variant::plane, &es2Cmyk, 105},
        {true, Es2Variant::symbol, &es2Cmyk, 110},  {false, Es2Variant::pixel, &es2Gray, 148},
        {false, Es2Variant::plane, &es2Cmyk, 126},  {false, Es2Variant::symbol, &es2Cmyk, 130},
    };
    EsTestHost host{16u << 20};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.ovra2 ? "OVRA2 " : "DUZI2 ") << int(c.variant));
        Es2Modules modules = Es2ModulePaths(c.variant);
        const std::string module = c.ovra2 ? modules.ovra2 : modules.duzi2;
        std::string whole;
        // The order matters: the run without a refusal gives the complete stream that the second
        // run is compared with.
        for (int32_t refuse : {0, 1}) {
            SifTestStreams streams{5};
            streams.refuseWriteNumber = refuse;
            // Without this a message from an earlier round could satisfy the check for this one.
            EsClearLog();
            Coder coder = make(c.ovra2, c.variant, host, streams, c.format);
            ASSERT_TRUE(coder.made());
            ASSERT_EQ(coder.startPage(1), 0);
            // Runs and match tokens only (about 1.2 MiB): stream 0 fills first.
            for (int32_t i = 0; i < (c.ovra2 ? 400000 : 650000); ++i) {
                // The lengths vary from 17051 to 17057 for OVRA2 and from 2042 to 2048 for DUZI2.
                // Each call must return 0 even after the refused write, since the failure is
                // reported only by EndPage. The tokens carry no pixel values, hence the null
                // pointer.
                if (c.ovra2)
                    ASSERT_EQ(coder.ovra2->PutRun(coder.ovra2, i % 5, 17057 - i % 7), 0);
                else
                    ASSERT_EQ(coder.duzi2->PutToken(coder.duzi2, i % 5, 2048 - i % 7, nullptr), 0);
            }
            if (refuse == 0) {
                ASSERT_EQ(coder.endPage(), 0);
                whole = streams.file(0);
                // Makes sure that a full buffer did leave before the page end. Otherwise the
                // refused write would be the last one, and the substr below would start past the
                // end and throw.
                ASSERT_GT(whole.size(), size_t(ES2_STREAM_BUFFER));
            } else {
                EXPECT_EQ(coder.endPage(), -1);
                EXPECT_TRUE(logged(module, c.line));
                // Only write 1 is refused, so exactly the first 1,048,576 bytes are lost and the
                // later writes pass.
                EXPECT_EQ(streams.file(0), whole.substr(ES2_STREAM_BUFFER)); // the rest of the page came out
                EXPECT_EQ(streams.writerCloses, 1);
            }
            coder.destroy();
        }
    }
}

// Every last write refused: the multi-stream coders report each stream and still close the set;
// the pixel-interleaved ones return at the first.
TEST(Es2CoderFailureTest, AFailedLastWriteFailsThePage)
{
    struct Case {
        bool ovra2;
        Es2Variant variant;
        std::vector<int32_t> lines;
        int32_t closes;
    };
    // One message for each stream: 1 for pixel, 4 for plane and 5 for symbol. The closes differ
    // from the test above, where the pixel coders too close the set after a failure, because there
    // the last write itself succeeds.
    const Case cases[] = {
        {true, Es2Variant::pixel, {386}, 0},
        {true, Es2Variant::plane, {161, 162, 163, 164}, 1},
        {true, Es2Variant::symbol, {168, 164, 165, 166, 167}, 1},
        {false, Es2Variant::pixel, {355}, 0},
        {false, Es2Variant::plane, {182, 183, 184, 185}, 1},
        {false, Es2Variant::symbol, {188, 184, 185, 186, 187}, 1},
    };
    EsTestHost host{16u << 20};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.ovra2 ? "OVRA2 " : "DUZI2 ") << int(c.variant));
        Es2Modules modules = Es2ModulePaths(c.variant);
        SifTestStreams streams{5};
        // One pixel is far too little to fill a buffer, so the first write is asked for at the
        // page end and the calls before it still return 0.
        streams.refuseWrites = true;
        EsClearLog();
        Coder coder = make(c.ovra2, c.variant, host, streams, &es2Cmyk);
        ASSERT_TRUE(coder.made());
        ASSERT_EQ(coder.startPage(1), 0);
        // Four components, so that the multi-stream coders have something to flush on each stream;
        // an empty stream would write nothing and report nothing.
        static const uint8_t pixel[4] = {1, 2, 3, 4};
        static const uint8_t zero[4] = {};
        if (c.ovra2) {
            Es2LiteralInfo info{};
            info.value = pixel;
            info.left = zero;
            ASSERT_EQ(coder.ovra2->PutLiteral(coder.ovra2, &info), 0);
        } else {
            // Kind 5 comes with the pixel's values, unlike kinds 0 to 4 above, which pass null.
            ASSERT_EQ(coder.duzi2->PutToken(coder.duzi2, 5, 1, pixel), 0);
        }
        EXPECT_EQ(coder.endPage(), -1);
        for (int32_t line : c.lines)
            EXPECT_TRUE(logged(c.ovra2 ? modules.ovra2 : modules.duzi2, line)) << line;
        // Together with the loop this allows no message beyond the expected ones; their order is
        // not checked.
        EXPECT_EQ(EsLogTexts().size(), c.lines.size());
        EXPECT_EQ(streams.writerCloses, c.closes);
        coder.destroy();
    }
}
