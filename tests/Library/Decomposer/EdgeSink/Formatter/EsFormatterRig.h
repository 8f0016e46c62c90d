// A first-generation formatter on a pool of its own, fed rows the test describes, with the host
// writes it makes kept one by one: for the VRN, MIRTOL and dump formatters.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "EdgeSink/ES_Registry.h"
#include "../EsTestChain.h"
#include "../EsTestHost.h"

// The host's write function: every call kept; a refusal or a short write on request.
struct EsRigOutput {
    std::vector<std::string> writes;
    int32_t failAfter = -1; // writes taken before every further one takes nothing
    int32_t takeAtMost = -1; // a short write when not negative

    static int32_t write(uint64_t handle, const void* data, int32_t length, int32_t* written)
    {
        auto* o = reinterpret_cast<EsRigOutput*>(uintptr_t(handle));
        if (o->failAfter >= 0 && int32_t(o->writes.size()) >= o->failAfter) {
            *written = 0;
            return 1;
        }
        int32_t taken = o->takeAtMost >= 0 && o->takeAtMost < length ? o->takeAtMost : length;
        o->writes.emplace_back(static_cast<const char*>(data), size_t(taken));
        *written = taken;
        return 1;
    }
    uint64_t handle() { return uint64_t(reinterpret_cast<uintptr_t>(this)); }
    std::string bytes() const
    {
        std::string all;
        for (const std::string& w : writes)
            all += w;
        return all;
    }
};

// One piece of a row: a colour run or an image run of the given pixels (four bytes each, the
// pixel format's own order).
struct EsRigRun {
    int32_t x0;
    int32_t x1;
    bool image;
    uint32_t attr;               // class and the same-as-above bit
    std::vector<uint8_t> pixels; // 4 bytes for a colour run, 4 x length for an image run
};

// Fills a node of the pool with the runs.
inline void esRigFill(EsLineNode* node, const std::vector<EsRigRun>& runs, int32_t bytesPerPixel = 4)
{
    node->runCount = 0;
    node->imageKind = ES_IMAGE_NONE;
    for (const EsRigRun& r : runs) {
        EsRun& run = node->runs[node->runCount++];
        run = EsRun{};
        run.x0 = int16_t(r.x0);
        run.x1 = int16_t(r.x1);
        run.attr = r.attr | (r.image ? ES_RUN_IMAGE : 0);
        if (r.image) {
            run.image = node->pixels + r.x0 * bytesPerPixel;
            std::memcpy(run.image, r.pixels.data(), r.pixels.size());
            node->imageKind = ES_IMAGE_MIXED;
        } else {
            std::memcpy(run.colour, r.pixels.data(), std::min<size_t>(r.pixels.size(), 8));
        }
    }
    if (node->imageKind != ES_IMAGE_NONE && node->runCount == 1)
        node->imageKind = ES_IMAGE_FULL;
}

class EsFormatterRig : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (formatter != nullptr) {
            EXPECT_EQ(formatter->Destroy(formatter), 0);
        }
        if (pool != nullptr) {
            EXPECT_EQ(ES_ReleaseLinePool(pool), 0); // the formatter gave its reference back
        }
    }

    // The formatter and pool gone, the output cleared, for a test's next case.
    void restart()
    {
        TearDown();
        formatter = nullptr;
        pool = nullptr;
        output = EsRigOutput{};
    }

    // A pool for pages up to width x height, the formatter on it holding one reference.
    EsFormatter* create(const EdgeSinkSpec& spec, int32_t width, int32_t height, int32_t resolutionX = 600,
                        int32_t resolutionY = 600, int32_t bytesPerPixel = 4)
    {
        EsComponentSpec merged{};
        EXPECT_NE(ES_MergeChainSpecs(&merged, spec.filterIds, spec.encoderId), 0);
        merged.lines += 2;
        pool = ES_CreateLinePool(host.context(), width, height, bytesPerPixel, &merged);
        if (pool == nullptr)
            return nullptr;
        formatter = ES_CreateFormatter(&spec, ES_AddLinePoolRef(pool), 1, EsRigOutput::write, resolutionX,
                                       resolutionY, host.context());
        if (formatter == nullptr) {
            // A refused formatter leaves the reference it was handed with the caller.
            EXPECT_EQ(ES_ReleaseLinePool(pool), 1);
            EXPECT_EQ(ES_ReleaseLinePool(pool), 0);
            pool = nullptr;
        }
        return formatter;
    }

    int32_t startPage(const EsPixelFormat& format, int32_t width, int32_t height, int32_t colourFlag = 0,
                      const RndPageExtents* extents = nullptr, bool target = true)
    {
        const EsSpoolDescriptors none = {-1, -1};
        const EsSpoolDescriptors printer = {target ? int64_t(output.handle()) : -1, -1};
        pixelSize = ES_FormatPixelSize(&format);
        if (int32_t r = formatter->StartPlane(formatter, colourFlag, nullptr); r != 0)
            return r;
        return formatter->StartPage(formatter, working.empty() ? nullptr : working.data(), int32_t(working.size()),
                                    width, height, &format, &none, &printer, extents);
    }

    int32_t writeRow(const std::vector<EsRigRun>& runs)
    {
        EsLineNode* node = formatter->GetLineNode(formatter);
        if (node == nullptr)
            node = ES_GetLineNode(pool);
        EXPECT_NE(node, nullptr);
        if (node == nullptr)
            return -100;
        esRigFill(node, runs, pixelSize);
        return formatter->WriteLine(formatter, node);
    }

    int32_t endPage()
    {
        const int32_t r = formatter->EndPage(formatter);
        formatter->EndPlane(formatter, 0);
        return r;
    }

    // A whole page, every row from rowAt(y); 0 when every call succeeded.
    int32_t page(const EsPixelFormat& format, int32_t width, int32_t height,
                 const std::function<std::vector<EsRigRun>(int32_t)>& rowAt, int32_t colourFlag = 0)
    {
        if (int32_t r = startPage(format, width, height, colourFlag); r != 0)
            return r;
        for (int32_t y = 0; y < height; ++y)
            if (int32_t r = writeRow(rowAt(y)); r != 0)
                return r;
        return endPage();
    }

    EsTestHost host{32u << 20};
    EsLinePool* pool = nullptr;
    EsFormatter* formatter = nullptr;
    EsRigOutput output;
    std::vector<uint8_t> working; // the page's working buffer; none unless a test sets it
    int32_t pixelSize = 4;        // of the page's format: image runs lie this far apart
};

inline std::vector<uint8_t> esBytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int v : values)
        out.push_back(uint8_t(v));
    return out;
}

inline std::string esText(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// One colour run over x0..x1.
inline EsRigRun esColourRun(int32_t x0, int32_t x1, std::initializer_list<int> colour, uint32_t attr = 0)
{
    return EsRigRun{x0, x1, false, attr, esBytes(colour)};
}

// One image run of pixels given as words 0xXXRRGGBB, stored in B, G, R, X order.
inline EsRigRun esImageRun(int32_t x0, const std::vector<uint32_t>& words, uint32_t attr = 0)
{
    EsRigRun run{x0, x0 + int32_t(words.size()) - 1, true, attr, {}};
    for (uint32_t w : words)
        for (int k = 0; k < 4; ++k)
            run.pixels.push_back(uint8_t(w >> (8 * k)));
    return run;
}
