// Scaffolding for the Square21 coding-layer tests: an encoder record set up the way a page
// attempt starts, lines coded through a mode's line coder the way the encoder hands them on,
// and what the coder kept of every line to hold the decoder's lines against.
#pragma once
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "EdgeSink/Codec/Square21/ES_SQ21Encode_EL_RD21.h"
#include "EdgeSink/Codec/Square21/ES_SQ21Encoder.h"
#include "EdgeSink/SIF_LevelTables.h"
#include "../OvraPages.h"
#include "../OvraTestSupport.h"

namespace sq21test {

using ovratest::Page;
using ovratest::Pixel;
using ovratest::Shape;

struct Level {
    int32_t p0 = 0;
    int32_t p1 = 8;
    int32_t p2 = SQ21_STATE_WORD;
    int32_t p3 = SQ21_STATE_WORD;
    int32_t p4 = SQ21_REDUCE_BLOCK; // mode 3: method and block size
    int32_t p5 = 1;
};

// The reducer's format for a pixel type.
inline int32_t reducerFormatOf(int32_t pixelType)
{
    if (pixelType == SQ21_GREY)
        return SQ21_REDUCE_GREY;
    return pixelType == SQ21_RGB_ATTRIBUTE || pixelType == SQ21_ATTRIBUTE_RGB ? SQ21_REDUCE_LEVELLED
                                                                             : SQ21_REDUCE_FOUR;
}

// Every page format and depth the coders take, as a table of cases.
struct Format {
    const char* name;
    EsPixelFormat format;
    int32_t depth;
    int32_t order;
};

inline const Format kFormats[] = {
    {"grey", ovratest::grey(), 0, 0},
    {"four", ovratest::cmyk(), 0, 0},
    {"rgb-low", ovratest::rgbExtraLast(0), 0, 0},
    {"rgb-high", ovratest::rgbExtraFirst(0), 0, 0},
    {"rgb-attribute", ovratest::rgbExtraLast(0), 8, 0},
    {"attribute-rgb", ovratest::rgbExtraFirst(0), 8, 1},
};

// The pixel type a page of this format, depth and order flag codes as.
inline int32_t pixelTypeOf(const EsPixelFormat& f, int32_t depth, int32_t order)
{
    if (f.colourSpace <= 1)
        return SQ21_GREY;
    if (f.colourSpace == 4)
        return SQ21_FOUR;
    if (depth == 8)
        return order != 0 ? SQ21_ATTRIBUTE_RGB : SQ21_RGB_ATTRIBUTE;
    return f.alphaPosition == 1 ? SQ21_RGB_HIGH : SQ21_RGB_LOW;
}

// One page attempt of one mode over a file stream, on the test's host.
class Rig {
public:
    Rig(ovratest::Host& host, int32_t width, int32_t height, EsPixelFormat format, int32_t depth, int32_t order,
        int32_t mode, Level level, int32_t bufferSize = 1 << 16, int32_t poolLines = 8)
        : host_(host), out_(host, bufferSize), format_(format), mode_(mode)
    {
        pool_ = ovratest::makePool(host_, width, height, 4, poolLines);
        Sq21Encoder& e = e_;
        e.pool = pool_;
        e.output = out_.stream;
        e.session = host_.context;
        e.depth = depth;
        e.orderFlag = order;
        e.selectedFormat = &format_;
        e.pageFormat = format;
        e.width = width;
        e.height = height;
        EXPECT_EQ(ES_SQ21SetPixelType(&e.coder, width, height, pixelTypeOf(format, depth, order)), 0);
        e.componentMask = depth != 0 ? 0xFF : 0;
        e.outputLevels = SIF_GetLevelTable();
        e.fillClass = SIF_MapLevel2(e.coder.fill) & 3;
        EXPECT_EQ(ES_SQ21BindKernels(&e), 0);
        e.lineTarget = INT_MAX / 4;
        e.pageTarget = INT_MAX / 4;
        e.lineBufferSize = 2 * (e.coder.coderBytes + (depth != 0)) * width;
        e.p0 = level.p0;
        e.p1 = level.p1;
        e.p2 = level.p2;
        e.p3 = level.p3;
        e.p4 = level.p4;
        e.p5 = level.p5;
        e.mode = mode;
        e.stateWord = SQ21_STATE_WORD;
        EXPECT_EQ(ES_SQ21InitCoder(&e.coder, host_.context, out_.stream->buffer.start, level.p0, level.p1,
                                   e.inverseOrder, mode),
                  0);
        ES_SQ21SetRunToleranceFunction(&e.coder, nullptr, nullptr);
        EsLineNode* blank = ES_GetLineNode(pool_);
        EXPECT_NE(blank, nullptr);
        makeBlank(blank);
        e.previousReference = blank;
        if (mode == 3) {
            e.modeCoders[3] = ES_SQ21EncodeLineRound21;
            e.reducerFormat = reducerFormatOf(e.coder.pixelType);
            EXPECT_EQ(ES_SQ21CreateReducer(&e, width, height, level.p5, e.reducerFormat, level.p4), 0);
        }
    }

    ~Rig()
    {
        if (e_.previousReference != nullptr)
            ES_PutLineNode(pool_, e_.previousReference);
        ES_SQ21FreeCoder(&e_.coder, host_.context);
        ES_SQ21FreeReducer(&e_);
        ES_ReleaseLinePool(pool_);
    }

    Sq21Encoder& encoder() { return e_; }
    EsLinePool* pool() { return pool_; }
    ovratest::Host& host() { return host_; }
    int32_t stride() const { return e_.coder.coderBytes; }
    int32_t typeWord() const { return ovratest::typeWord(e_.depth, e_.orderFlag); }
    const EsPixelFormat& format() const { return format_; }

    // Codes a line as the encoder does: the line coder of the mode, then the line above goes
    // back to the pool and the given node too unless the coder kept it.
    int32_t code(EsLineNode* node)
    {
        Sq21Encoder& e = e_;
        ES_SQ21SaveCoder(&e.coder, &e.snapshot);
        int32_t result = e.modeCoders[mode_](&e, node);
        // Mode 3 codes the rows its reducer releases, not the line given.
        if (result >= 0 && mode_ != 3)
            keep();
        // A coder stores inside the window the stream gave it, never past its end.
        EXPECT_LE(out_.stream->buffer.current, out_.stream->buffer.end);
        ES_PutLineNode(pool_, e.previousReference);
        if (node != e.currentReference)
            ES_PutLineNode(pool_, node);
        e.previousReference = e.currentReference;
        return result;
    }

    // Lays line y of the page into a node from the pool and codes it.
    int32_t codeLine(const Page& page, int32_t y, Shape shape)
    {
        EsLineNode* node = ES_GetLineNode(pool_);
        EXPECT_NE(node, nullptr);
        if (node == nullptr)
            return -1;
        ovratest::fillNode(node, page, y, stride(), shape);
        return code(node);
    }

    // Codes every line; false when a line coder gave -1.
    bool codePage(const Page& page, Shape shape)
    {
        for (int32_t y = 0; y < page.height; ++y)
            if (codeLine(page, y, shape) < 0)
                return false;
        return true;
    }

    // Ends the stream and hands back the page's bytes.
    std::vector<uint8_t> finish()
    {
        EXPECT_GE(ES_SQ21FinishCoding(&e_), 0);
        EXPECT_EQ(out_.stream->Sync(out_.stream), 0);
        return out_.file.contents();
    }

    // What the coder kept of every line it coded, as the decoder is to give it back: modes 0
    // and 1 the reference node, mode 2 its work row laid back into the source layout.
    const Page& kept() const { return kept_; }

private:
    void makeBlank(EsLineNode* node)
    {
        const Sq21Encoder& e = e_;
        const uint32_t cls = uint32_t(e.fillClass);
        auto set = [&](EsRun& run, int32_t x0, int32_t x1) {
            run.attr = cls;
            run.x0 = int16_t(x0);
            run.x1 = int16_t(x1);
            std::memset(run.colour, 0, sizeof run.colour);
            std::memset(run.colour, e.coder.fill, 4);
        };
        set(node->runs[0], 0, e.width - 1);
        set(node->runs[-1], -SQ21_LEFT_GUARD, -1);
        set(node->runs[1], e.width, e.width + SQ21_RIGHT_GUARD - 1);
        node->runCount = 1;
        node->imageKind = ES_IMAGE_NONE;
    }

    void keep()
    {
        const Sq21Encoder& e = e_;
        const int32_t width = e.width;
        if (kept_.width == 0)
            kept_ = Page(width, 0);
        std::vector<Pixel> line;
        if (mode_ != 2) {
            line = ovratest::expandNode(e.currentReference, width, stride());
        } else {
            // The row that was coded, back in the source layout with its class where the row
            // carries one.
            const Sq21LineCoder& c = e.coder;
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t* p = c.currentRow + x * c.coderBytes;
                Pixel px{};
                if (c.sourceShift > 0)
                    std::memcpy(px.value + 1, p, 3);
                else
                    std::memcpy(px.value, p, size_t(c.coderBytes));
                if (c.pixelType == SQ21_RGB_ATTRIBUTE)
                    px.flags = p[3] == 255 ? 2 : 0;
                if (c.pixelType == SQ21_ATTRIBUTE_RGB)
                    px.flags = p[0] == 255 ? 2 : 0;
                line.push_back(px);
            }
        }
        kept_.pixels.insert(kept_.pixels.end(), line.begin(), line.end());
        ++kept_.height;
    }

    ovratest::Host& host_;
    ovratest::Output out_;
    EsPixelFormat format_;
    int32_t mode_;
    EsLinePool* pool_ = nullptr;
    Sq21Encoder e_{};
    Page kept_;
};

// Every coded byte of every pixel equal, and at depth 8 class 2 told from the rest.
inline void expectSamePage(const Page& decoded, const Page& expected, const EsPixelFormat& format, int32_t depth,
                           const std::string& what)
{
    ASSERT_EQ(decoded.height, expected.height) << what;
    ASSERT_EQ(decoded.width, expected.width) << what;
    std::vector<int32_t> bytes = ovratest::codedBytes(format);
    int32_t reported = 0;
    for (int32_t y = 0; y < expected.height; ++y)
        for (int32_t x = 0; x < expected.width; ++x) {
            const Pixel& d = decoded.at(x, y);
            const Pixel& e = expected.at(x, y);
            bool same = true;
            for (int32_t i : bytes)
                same &= d.value[i] == e.value[i];
            if (depth != 0)
                same &= ((d.flags & 3) == 2) == ((e.flags & 3) == 2);
            if (!same && reported++ < 5)
                ADD_FAILURE() << what << ": pixel " << x << " of line " << y << " differs";
        }
}

}
