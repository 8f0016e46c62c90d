#include "DlReader.h"

#include <cstring>

std::string DlRowText(int32_t width, const std::function<bool(int32_t)>& set)
{
    std::string text;
    for (int32_t x = 0; x < width; ++x) {
        if (!set(x))
            continue;
        int32_t end = x;
        while (end + 1 < width && set(end + 1))
            ++end;
        if (!text.empty())
            text += ' ';
        text += std::to_string(x);
        if (end > x)
            text += '-' + std::to_string(end);
        x = end;
    }
    return text;
}

std::string DlCanvas::rowText(int32_t y) const
{
    return DlRowText(width, [&](int32_t x) { return painted(x, y); });
}

uint64_t DlColour(uint8_t red, uint8_t green, uint8_t blue, uint8_t code)
{
    const uint8_t bytes[8] = {red, green, blue, code, 0, 0, 0, 0};
    uint64_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

uint32_t DlReader_Kind(const PmDlObject* object)
{
    return object->word & PM_OBJECT_KIND_MASK;
}

std::vector<const PmDlObject*> DlReader_Row(const PmPageRecord& page, int32_t row)
{
    std::vector<const PmDlObject*> objects;
    for (const PmDlObject* o = page.rows->rowHeads[row]; o != nullptr; o = o->next)
        objects.push_back(o);
    return objects;
}

std::vector<uint8_t> DlReader_Payload(const PmDlObject* object)
{
    size_t bytes = 0;
    switch (DlReader_Kind(object)) {
    case PM_KIND_RECTANGLE:
        bytes = PM_RECTANGLE_PAYLOAD;
        break;
    case PM_KIND_EDGE:
        bytes = PM_EDGE_PAYLOAD;
        break;
    case PM_KIND_TRAPEZOID_INCLUSIVE:
    case PM_KIND_TRAPEZOID:
        bytes = PM_TRAPEZOID_PAYLOAD;
        break;
    default:
        bytes = object->a;
        break;
    }
    const auto* data = reinterpret_cast<const uint8_t*>(object) + sizeof(PmDlObject);
    return std::vector<uint8_t>(data, data + bytes);
}

namespace {

struct Painter {
    const PmPageRecord& page;
    DlCanvas& canvas;
    std::string fault;

    bool span(const PmDlObject* o, int32_t row, int32_t x0, int32_t x1)
    {
        if (row < 0 || row >= page.height || x0 < 0 || x1 >= page.width || x1 < x0) {
            fault = "span " + std::to_string(x0) + ".." + std::to_string(x1) + " on row " + std::to_string(row) +
                    " outside the page";
            return false;
        }
        if (row < canvas.top || row >= canvas.top + canvas.height)
            return true;
        const uint32_t number = o->word & PM_OBJECT_NUMBER_MASK;
        uint64_t source = 0;
        std::memcpy(&source, o->source, sizeof source);
        for (int32_t x = x0; x <= x1; ++x) {
            const size_t at = canvas.at(x, row);
            if (canvas.hits[at] < UINT16_MAX)
                ++canvas.hits[at];
            if (number >= canvas.number[at]) {
                canvas.number[at] = number;
                canvas.source[at] = source;
            }
        }
        return true;
    }

    bool rows(const PmDlObject* o, int32_t row)
    {
        if (o->a != 0 || o->b == 0 || row + o->b > page.height) {
            fault = "bad row counters on row " + std::to_string(row);
            return false;
        }
        return true;
    }

    bool paint(const PmDlObject* o, int32_t row)
    {
        const std::vector<uint8_t> payload = DlReader_Payload(o);
        int32_t v[4] = {};
        if (DlReader_Kind(o) != PM_KIND_SPAN_LIST)
            std::memcpy(v, payload.data(), payload.size());
        switch (DlReader_Kind(o)) {
        case PM_KIND_RECTANGLE: {
            uint16_t xs[2];
            std::memcpy(xs, payload.data(), sizeof xs);
            if (!rows(o, row))
                return false;
            for (int32_t r = row; r < row + o->b; ++r)
                if (!span(o, r, xs[0], xs[1]))
                    return false;
            return true;
        }
        case PM_KIND_EDGE: {
            if (!rows(o, row))
                return false;
            int32_t x = v[0];
            for (int32_t r = row; r < row + o->b; ++r) {
                const int32_t a = x >> 16;
                x += v[1];
                const int32_t b = x >> 16;
                if (!span(o, r, std::min(a, b), std::max(a, b)))
                    return false;
            }
            return true;
        }
        case PM_KIND_TRAPEZOID_INCLUSIVE:
        case PM_KIND_TRAPEZOID: {
            if (!rows(o, row))
                return false;
            const bool centre = DlReader_Kind(o) == PM_KIND_TRAPEZOID;
            int32_t xl = v[0];
            int32_t xr = v[1];
            for (int32_t r = row; r < row + o->b; ++r) {
                int32_t a = xl >> 16;
                int32_t b = xr >> 16;
                if (centre) {
                    a = static_cast<int32_t>(static_cast<double>(static_cast<float>(xl / 65536.0)) + 0.5);
                    b = static_cast<int32_t>(static_cast<double>(static_cast<float>(xr / 65536.0)) + 0.5) - 1;
                }
                if (a <= b && !span(o, r, a, b))
                    return false;
                xl += v[2];
                xr += v[3];
            }
            return true;
        }
        case PM_KIND_SPAN_LIST:
            return spanList(o, row, payload);
        default:
            fault = "unknown kind on row " + std::to_string(row);
            return false;
        }
    }

    bool spanList(const PmDlObject* o, int32_t row, const std::vector<uint8_t>& data)
    {
        if (o->a < 4 || o->b != 0) {
            fault = "bad span-list counters on row " + std::to_string(row);
            return false;
        }
        uint16_t xs[2];
        std::memcpy(xs, data.data(), sizeof xs);
        int32_t x0 = xs[0];
        int32_t x1 = xs[1];
        if (!span(o, row, x0, x1))
            return false;
        size_t pos = 4;
        bool afterSkip = false;
        while (pos < data.size()) {
            const uint8_t b0 = data[pos];
            auto need = [&](size_t n) {
                if (pos + n > data.size())
                    fault = "code runs past the span list on row " + std::to_string(row);
                return pos + n <= data.size();
            };
            if (b0 == 0x80) {
                if (!need(2))
                    return false;
                row += data[pos + 1];
                pos += 2;
                afterSkip = true;
                continue;
            }
            int32_t w = 0;
            int32_t g = 0;
            int32_t d = 0;
            if (b0 < 0x10) {
                fault = "repeat count without a code on row " + std::to_string(row);
                return false;
            } else if (b0 < 0x80) {
                w = (b0 >> 4) & 7;
                g = (b0 >> 3) & 1;
                d = (b0 & 7) - 4;
                pos += 1;
            } else if (b0 < 0xC0) {
                if (!need(2))
                    return false;
                w = b0 & 0x3F;
                g = data[pos + 1] >> 7;
                d = (data[pos + 1] & 0x7F) - 64;
                pos += 2;
            } else {
                if (!need(4))
                    return false;
                w = (b0 & 0x3F) * 256 + data[pos + 1];
                g = data[pos + 2] >> 7;
                d = ((data[pos + 2] & 0x7F) * 256 + data[pos + 3]) - 0x4000;
                pos += 4;
            }
            if (afterSkip && g != 1) {
                fault = "code after a row skip stays on its row";
                return false;
            }
            afterSkip = false;
            int32_t count = 1;
            if (pos < data.size() && data[pos] >= 1 && data[pos] <= 15) {
                count = data[pos];
                pos += 1;
            } else if (pos < data.size() && data[pos] == 0) {
                if (pos + 2 > data.size()) {
                    fault = "long repeat count cut off";
                    return false;
                }
                count = data[pos + 1];
                pos += 2;
            }
            for (int32_t k = 0; k < count; ++k) {
                x0 += d;
                x1 = x0 + w - 1;
                row += g;
                if (!span(o, row, x0, x1))
                    return false;
            }
        }
        if (afterSkip) {
            fault = "span list ends with a row skip";
            return false;
        }
        return true;
    }
};

}  // namespace

std::string DlReader_Paint(const PmPageRecord& page, DlCanvas& canvas)
{
    return DlReader_PaintBand(page, 0, page.height, canvas);
}

std::string DlReader_PaintBand(const PmPageRecord& page, int32_t top, int32_t rows, DlCanvas& canvas)
{
    canvas.width = page.width;
    canvas.top = top;
    canvas.height = rows;
    canvas.number.assign(size_t(page.width) * size_t(rows), 0);
    canvas.source.assign(canvas.number.size(), 0);
    canvas.hits.assign(canvas.number.size(), 0);
    if (page.rows == nullptr)
        return "no row tables";
    Painter painter{page, canvas, {}};
    for (int32_t row = 0; row < top + rows; ++row) {
        uint32_t previous = 0xFFFFFFFFu;
        for (const PmDlObject* o = page.rows->rowHeads[row]; o != nullptr; o = o->next) {
            if (reinterpret_cast<uintptr_t>(o) % 4 != 0)
                return "misaligned record on row " + std::to_string(row);
            const uint32_t number = o->word & PM_OBJECT_NUMBER_MASK;
            if (number == 0 || number > previous)
                return "row " + std::to_string(row) + " is not in descending object order";
            previous = number;
            if (!painter.paint(o, row))
                return painter.fault;
        }
    }
    return {};
}

std::string DlReader_CheckBlocks(const PmDlBlock* first, int* blockCount)
{
    int count = 0;
    const PmDlBlock* previous = nullptr;
    for (const PmDlBlock* b = first; b != nullptr; previous = b, b = b->next, ++count) {
        if (b->previous != previous)
            return "block " + std::to_string(count) + " has a wrong back link";
        if (b->reserved[0] != 0 || b->reserved[1] != 0 || b->reserved[2] != 0)
            return "block " + std::to_string(count) + " has reserved words set";
        if (b->usedBytes <= 0 || b->usedBytes > PM_BLOCK_DATA_BYTES)
            return "block " + std::to_string(count) + " has used bytes " + std::to_string(b->usedBytes);
    }
    if (blockCount != nullptr)
        *blockCount = count;
    return {};
}
