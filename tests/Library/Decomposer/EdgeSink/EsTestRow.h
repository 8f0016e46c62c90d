// A line node over buffers of its own, with a few runs and pixels set by hand.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "EdgeSink/ES_LineNode.h"

// Builds a line node by hand for tests: the constructor points the node into the row's own
// vectors, colour and image append runs in call order, and bytes reads pixels back. Because the
// node holds raw pointers, the vectors must not be resized afterwards.
struct EsTestRow {
    std::vector<EsRun> runBuffer;
    std::vector<uint8_t> pixelBuffer;
    EsLineNode node{};
    int32_t bytesPerPixel;

    explicit EsTestRow(int32_t width, int32_t bytesPerPixel = 4, int32_t margin = 2)
        : runBuffer(size_t(width + 2 * margin)), pixelBuffer(size_t((width + 2 * margin) * bytesPerPixel), 0xEE),
          bytesPerPixel(bytesPerPixel)
    {
        node.runBase = runBuffer.data();
        node.pixelBase = pixelBuffer.data();
        // Pixel 0 lies behind the left margin: with margin 2 and 4 bytes per pixel, pixels starts
        // 8 bytes into the buffer, leaving room on both sides.
        node.runs = node.runBase + margin;
        node.pixels = node.pixelBase + margin * bytesPerPixel;
    }

    EsRun& colour(int16_t x0, int16_t x1, std::initializer_list<uint8_t> bytes, uint32_t cls = 0)
    {
        EsRun& run = node.runs[node.runCount++];
        run = EsRun{};
        run.attr = cls;
        run.x0 = x0;
        run.x1 = x1;
        int i = 0;
        for (uint8_t b : bytes)
            run.colour[i++] = b;
        return run;
    }

    // An image run whose pixels are given one after another.
    EsRun& image(int16_t x0, int16_t x1, std::initializer_list<uint8_t> pixelBytes, uint32_t cls = 0)
    {
        EsRun& run = node.runs[node.runCount++];
        run = EsRun{};
        run.attr = ES_RUN_IMAGE | cls;
        run.x0 = x0;
        run.x1 = x1;
        run.image = node.pixels + x0 * bytesPerPixel;
        uint8_t* p = run.image;
        for (uint8_t b : pixelBytes)
            *p++ = b;
        // Only an unset kind becomes full, so a kind the test chose beforehand stays.
        node.imageKind = node.imageKind == ES_IMAGE_NONE ? ES_IMAGE_FULL : node.imageKind;
        return run;
    }

    // The pixel size is a parameter of its own, so the row can be read at a size other than
    // bytesPerPixel.
    std::vector<uint8_t> bytes(int32_t x0, int32_t count, int32_t size) const
    {
        return std::vector<uint8_t>(node.pixels + x0 * size, node.pixels + (x0 + count) * size);
    }
};
