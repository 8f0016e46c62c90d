/*
 * Sets up a line pool and a page formatter over in-memory streams, and drives whole pages through
 * them from lists of runs. The pool must exist before the formatter that takes it. For each page
 * the plane and the page are started, each row takes a node, which fill loads before WriteLine
 * gets it, and then page and plane are ended. Es2RowPixels turns the same rows into flat pixels
 * for comparison.
 */
#include "Es2PageRig.h"

#include <algorithm>
#include <cstring>

#include "EdgeSink/SIF_LevelTables.h"
#include "EdgeSink2/ES2_Front.h"

std::vector<uint32_t> Es2RowPixels(const Es2TestRow& row, int32_t width)
{
    // Pixels that no run covers stay 0, and a later run overwrites an earlier one. The runs must
    // lie within the width.
    std::vector<uint32_t> out(size_t(width), 0);
    for (const Es2TestRun& r : row)
        for (int32_t x = r.x0; x <= r.x1; ++x)
            out[size_t(x)] = r.image ? r.pixels[size_t(x - r.x0)] : r.colour;
    return out;
}

Es2PageRig::Es2PageRig(const Es2RigSetup& s) : setup(s)
{
    spec.formatterId = s.formatterId;
    // The encoder has to be of the formatter's family, or the format check refuses the pair.
    spec.encoderId = s.formatterId == 0x6100 ? 0x2001 : 0x2002;
    spec.encoderOption = s.option;
    spec.planeA[0] = 8;
    spec.planeA[1] = s.attributeCode1;
    // The whole pixel format is copied into the slots from index 2 on, after bits and attribute.
    std::memcpy(&spec.planeA[2], &s.first, sizeof s.first);
    spec.planeB[0] = 8;
    spec.planeB[1] = s.attributeCode2;
    std::memcpy(&spec.planeB[2], &s.second, sizeof s.second);
    const EsComponentSpec merged = {1, 0, 4, 0, 32, 3, 1, 1};
    pool = ES_CreateLinePool(host.context(), s.maxWidth, s.maxHeight, 4, &merged);
    formatter = ES2_CreateFormatter(&spec, pool, 600, 600, params, streams.writers(), streams.readers(), nullptr,
                                    nullptr, nullptr, &sink.base, SIF_GetLevelTable(), SIF_GetLevelTable2(),
                                    host.context(), nullptr);
}

Es2PageRig::~Es2PageRig()
{
    // The chain holds the pool's reference: the encoder gives it back.
    if (formatter != nullptr)
        formatter->Destroy(formatter);
    else if (pool != nullptr)
        ES_ReleaseLinePool(pool);
}

bool Es2PageRig::fill(EsLineNode* node, const Es2TestRow& row, int32_t size) const
{
    node->runCount = 0;
    bool image = false;
    bool colour = false;
    for (const Es2TestRun& r : row) {
        EsRun& run = node->runs[node->runCount++];
        // Nodes are used again, so values left by an earlier row are cleared first.
        run = EsRun{};
        run.attr = r.cls | (r.image ? ES_RUN_IMAGE : 0) | (r.sameAsAbove ? ES_RUN_SAME_AS_ABOVE : 0);
        run.x0 = int16_t(r.x0);
        run.x1 = int16_t(r.x1);
        if (r.image) {
            image = true;
            // The pixels lie in the node's own buffer at their place in the row: x0 = 4 with
            // four-byte pixels starts at byte 16.
            run.image = node->pixels + r.x0 * size;
            for (size_t i = 0; i < r.pixels.size(); ++i)
                std::memcpy(run.image + i * size_t(size), &r.pixels[i], size_t(size));
        } else {
            colour = true;
            std::memcpy(run.colour, &r.colour, 4);
        }
    }
    // A row of both kinds is mixed; an empty row counts as having no image.
    node->imageKind = !image ? ES_IMAGE_NONE : colour ? ES_IMAGE_MIXED : ES_IMAGE_FULL;
    return true;
}

int32_t Es2PageRig::page(int32_t planeFlag, int32_t width, const std::vector<Es2TestRow>& rows)
{
    uint8_t block[52] = {52};
    EsFormatter* f = formatter;
    if (f->StartPlane(f, planeFlag, reinterpret_cast<const EsPageAttributes*>(block)) != 0)
        return -100;
    const EsPixelFormat format = planeFlag != 0 ? setup.first : setup.second;
    // Colour spaces 0 and 1 take one byte a pixel, the others four, RGB included.
    const int32_t size = format.colourSpace <= 1 ? 1 : 4;
    int32_t result = f->StartPage(f, nullptr, 0, width, int32_t(rows.size()), &format, nullptr, nullptr, nullptr);
    if (result == 0) {
        for (const Es2TestRow& row : rows) {
            EsLineNode* node = f->GetLineNode(f);
            if (node == nullptr)
                return -101;
            fill(node, row, size);
            if (f->WriteLine(f, node) != 0)
                return -102;
        }
        result = f->EndPage(f);
    }
    (void)f->EndPlane(f, 0);
    // The result of EndPlane is dropped, so the caller sees the failure of StartPage or EndPage
    // itself.
    return result;
}

std::vector<std::string> Es2PageRig::streamFiles(int32_t count) const
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < count; ++i)
        out.push_back(streams.file(i));
    return out;
}
