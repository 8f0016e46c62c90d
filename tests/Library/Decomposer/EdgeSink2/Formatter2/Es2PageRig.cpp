#include "Es2PageRig.h"

#include <algorithm>
#include <cstring>

#include "EdgeSink/SIF_LevelTables.h"
#include "EdgeSink2/ES2_Front.h"
#include "Library/Decomposer/EdgeSink2/Codec2/Duzi2TestDecoder.h"
#include "Library/Decomposer/EdgeSink2/Codec2/Ovra2TestDecoder.h"

std::vector<uint32_t> Es2RowPixels(const Es2TestRow& row, int32_t width)
{
    std::vector<uint32_t> out(size_t(width), 0);
    for (const Es2TestRun& r : row)
        for (int32_t x = r.x0; x <= r.x1; ++x)
            out[size_t(x)] = r.image ? r.pixels[size_t(x - r.x0)] : r.colour;
    return out;
}

Es2PageRig::Es2PageRig(const Es2RigSetup& s) : setup(s)
{
    spec.formatterId = s.formatterId;
    spec.encoderId = s.formatterId == 0x6100 ? 0x2001 : 0x2002;
    spec.encoderOption = s.option;
    spec.planeA[0] = 8;
    spec.planeA[1] = s.attributeCode1;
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
        run = EsRun{};
        run.attr = r.cls | (r.image ? ES_RUN_IMAGE : 0) | (r.sameAsAbove ? ES_RUN_SAME_AS_ABOVE : 0);
        run.x0 = int16_t(r.x0);
        run.x1 = int16_t(r.x1);
        if (r.image) {
            image = true;
            run.image = node->pixels + r.x0 * size;
            for (size_t i = 0; i < r.pixels.size(); ++i)
                std::memcpy(run.image + i * size_t(size), &r.pixels[i], size_t(size));
        } else {
            colour = true;
            std::memcpy(run.colour, &r.colour, 4);
        }
    }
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
    return result;
}

std::vector<std::string> Es2PageRig::streamFiles(int32_t count) const
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < count; ++i)
        out.push_back(streams.file(i));
    return out;
}

namespace {

// Rows as they are decoded, with the neighbours the candidates name (fill outside the row).
struct PageCursor {
    const Es2DecodeShape& shape;
    std::vector<std::vector<uint32_t>>& rows;
    uint32_t fill;
    int32_t row = 0;
    int32_t x = 0;

    uint32_t above(int32_t at) const
    {
        if (row == 0 || at < 0 || at >= shape.width)
            return fill;
        return rows[size_t(row - 1)][size_t(at)];
    }
    uint32_t here(int32_t at) const { return at < 0 ? fill : rows[size_t(row)][size_t(at)]; }
    uint32_t candidate(int32_t k) const
    {
        switch (k) {
        case 0:
            return here(x - 1);
        case 1:
            return above(x);
        case 2:
            return above(x - 1);
        case 3:
            return above(x + 1);
        default:
            return shape.distance == 1 ? above(x + 2) : here(x - shape.distance);
        }
    }
    bool put(uint32_t value)
    {
        if (row >= shape.height)
            return false;
        rows[size_t(row)][size_t(x)] = value;
        if (++x == shape.width) {
            x = 0;
            ++row;
        }
        return true;
    }
    bool copy(int32_t k, int32_t length)
    {
        for (int32_t i = 0; i < length; ++i)
            if (!put(candidate(k)))
                return false;
        return true;
    }
    bool done() const { return row == shape.height; }
};

uint32_t fillOf(const Es2DecodeShape& shape)
{
    return shape.components == 1 ? shape.fill : shape.fill * 0x01010101u;
}

}

bool Es2DecodeOvra2Page(const std::vector<std::string>& streams, const Es2DecodeShape& shape,
                        std::vector<std::vector<uint32_t>>& rows, std::string& error)
{
    const Ovra2Layout layout = shape.layout == 1 ? Ovra2Layout::pixel
                               : shape.layout == 4 ? Ovra2Layout::plane
                                                   : Ovra2Layout::symbol;
    std::vector<Ovra2Call> calls;
    if (!Ovra2Decode(streams, {layout, shape.components, Ovra2AttrForm::none}, calls, error))
        return false;
    rows.assign(size_t(shape.height), std::vector<uint32_t>(size_t(shape.width), 0));
    PageCursor at{shape, rows, fillOf(shape)};
    int32_t list[5] = {0, 1, 2, 3, 4};
    bool afterPartRun = false;
    for (const Ovra2Call& call : calls) {
        if (call.kind == Ovra2Call::switchTable)
            continue;
        if (call.kind == Ovra2Call::literal) {
            const uint32_t left = at.candidate(0);
            uint32_t value = 0;
            for (int32_t k = 0; k < shape.components; ++k)
                value |= uint32_t(uint8_t((left >> (8 * k)) + call.diffs[size_t(k)])) << (8 * k);
            if (!at.put(value)) {
                error = "a literal past the page";
                return false;
            }
            afterPartRun = false;
            continue;
        }
        const int32_t place = call.code + (afterPartRun ? 1 : 0);
        if (place > 4) {
            error = "a run code past the list";
            return false;
        }
        const int32_t candidate = list[place];
        std::rotate(list, list + place, list + place + 1);
        if (!at.copy(candidate, call.length)) {
            error = "a run past the page";
            return false;
        }
        afterPartRun = call.length % 17057 != 0;
    }
    if (!at.done()) {
        error = "the page ends early";
        return false;
    }
    return true;
}

bool Es2DecodeDuzi2Page(const std::vector<std::string>& streams, const Es2DecodeShape& shape,
                        std::vector<std::vector<uint32_t>>& rows, std::string& error)
{
    const Duzi2Layout layout = shape.layout == 1 ? Duzi2Layout::pixel
                               : shape.layout == 4 ? Duzi2Layout::plane
                                                   : Duzi2Layout::symbol;
    std::vector<Duzi2Record> records;
    if (!Duzi2Decode(streams, layout, shape.components, records, error))
        return false;
    rows.assign(size_t(shape.height), std::vector<uint32_t>(size_t(shape.width), 0));
    PageCursor at{shape, rows, fillOf(shape)};
    for (const Duzi2Record& r : records) {
        size_t next = 0;
        auto token = [&](int32_t kind, int32_t length) {
            if (kind != 5)
                return at.copy(kind, length);
            for (int32_t i = 0; i < length; ++i)
                if (next >= r.values.size() || !at.put(r.values[next++]))
                    return false;
            return true;
        };
        bool ok = true;
        if (r.kind == Duzi2Record::token) {
            ok = token(r.kind1, r.length1);
        } else if (r.kind == Duzi2Record::pair) {
            ok = token(r.kind1, r.length1) && token(r.kind2, r.length2);
        } else {
            const bool leftFirst = r.kind1 <= 194;
            const int32_t copies = leftFirst ? r.kind1 - 191 : r.kind1 - 195;
            for (int32_t unit = 0; ok && unit < r.length1 / (copies + 1); ++unit)
                ok = leftFirst ? token(0, copies) && token(5, 1) : token(5, 1) && token(0, copies);
        }
        if (!ok) {
            error = "a record past the page or its values";
            return false;
        }
    }
    if (!at.done()) {
        error = "the page ends early";
        return false;
    }
    return true;
}
