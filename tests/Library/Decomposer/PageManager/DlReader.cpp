/*
 * Decodes a page's display list and paints it in plain code, so that tests can compare pixels.
 * readRows walks the row lists and checks them, and Painter turns each record into inclusive
 * spans. Those spans either mark the owning object on a DlCanvas or are collected, sorted by
 * object number and painted in colour by ColourPainter. Faults travel up as text, and an empty
 * string means success. The raster operation and image scaling functions at the file's middle
 * serve the colour path.
 */
#include "DlReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Lists the set columns as runs with inclusive ends: columns 1, 2, 3 and 6 give "1-3 6", and a row
// with none gives an empty string.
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
        // The loop's own increment then moves to end + 1, which is already known to be unset or
        // past the width.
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
    // The bytes keep their memory order, so the result equals the eight source bytes of a solid
    // record as Painter::span loads them.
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
    // Three shapes have payloads of fixed size. For the rest the counter a gives the length in
    // bytes, which is why rows() insists that a is 0 for the fixed ones.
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
    // The payload starts directly behind the record's header.
    const auto* data = reinterpret_cast<const uint8_t*>(object) + sizeof(PmDlObject);
    return std::vector<uint8_t>(data, data + bytes);
}

namespace {

// One span of one record, kept for painting in object order.
struct BandSpan {
    uint32_t number;
    int32_t row;
    int32_t x0;
    int32_t x1;
    const PmDlObject* object;
};

// Walks one record at a time and passes each row of it to span. If collected is set the canvas is
// not touched and may be null. A false result means that fault holds the reason and reading must
// stop.
struct Painter {
    const PmPageRecord& page;
    int32_t top;
    int32_t bandRows;
    DlCanvas* canvas;                 // the owners, or
    std::vector<BandSpan>* collected; // the spans, for painting in object order
    std::string fault;

    bool span(const PmDlObject* o, int32_t row, int32_t x0, int32_t x1)
    {
        // Both ends are inclusive, so x1 equal to the page width is already outside. The check
        // comes before the band test, so a bad span above the band is reported too.
        if (row < 0 || row >= page.height || x0 < 0 || x1 >= page.width || x1 < x0) {
            fault = "span " + std::to_string(x0) + ".." + std::to_string(x1) + " on row " + std::to_string(row) +
                    " outside the page";
            return false;
        }
        // A span outside the band is valid, and the record may still reach the band on a later
        // row.
        if (row < top || row >= top + bandRows)
            return true;
        if (collected != nullptr) {
            collected->push_back({o->word & PM_OBJECT_NUMBER_MASK, row, x0, x1, o});
            return true;
        }
        DlCanvas& canvas = *this->canvas;
        const uint32_t number = o->word & PM_OBJECT_NUMBER_MASK;
        uint64_t source = 0;
        std::memcpy(&source, o->source, sizeof source);
        for (int32_t x = x0; x <= x1; ++x) {
            const size_t at = canvas.at(x, row);
            // The count stops at 65535 instead of wrapping to 0.
            if (canvas.hits[at] < UINT16_MAX)
                ++canvas.hits[at];
            // Records are read by starting row, so a later one may have a lower number. Comparing
            // numbers keeps the topmost object whatever the reading order.
            if (number >= canvas.number[at]) {
                canvas.number[at] = number;
                canvas.source[at] = source;
            }
        }
        return true;
    }

    bool rows(const PmDlObject* o, int32_t row)
    {
        // A fixed shape covers b rows, at least one, and its last row must lie on the page.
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
        // A span list varies in length and would not fit in the four words of v, so spanList reads
        // the payload itself.
        if (DlReader_Kind(o) != PM_KIND_SPAN_LIST)
            std::memcpy(v, payload.data(), payload.size());
        switch (DlReader_Kind(o)) {
        case PM_KIND_RECTANGLE: {
            // The first two 16-bit words are the left and right columns, both inclusive and the
            // same on every row.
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
            // Position and step are 16.16 fixed point. A row's span runs from the position at its
            // start to the position after the step: from 2.5 with step 1.5 it covers columns 2 to
            // 4, and the next row starts at 4. The min and max below serve edges that lean left.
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
            // The two kinds differ in which border pixels they include. With edges at 2.5 and 5.5
            // the inclusive kind paints 2 to 5, while the other rounds both edges and leaves out
            // the right one, painting 3 to 5.
            const bool centre = DlReader_Kind(o) == PM_KIND_TRAPEZOID;
            int32_t xl = v[0];
            int32_t xr = v[1];
            for (int32_t r = row; r < row + o->b; ++r) {
                int32_t a = xl >> 16;
                int32_t b = xr >> 16;
                if (centre) {
                    // The pass through float is part of the result: from 256 upwards it can drop
                    // low fraction bits, so simplifying it could move a border pixel.
                    a = static_cast<int32_t>(static_cast<double>(static_cast<float>(xl / 65536.0)) + 0.5);
                    b = static_cast<int32_t>(static_cast<double>(static_cast<float>(xr / 65536.0)) + 0.5) - 1;
                }
                // A row whose edges leave no pixel is skipped without a fault, and both edges
                // still take their step.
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

    // The payload opens with one span given by two 16-bit columns. Each code after it gives a
    // width, a column offset from the previous span's left end, and whether to move down a row.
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
                // Callers return at once when this is false, so no byte past the payload is read.
                if (pos + n > data.size())
                    fault = "code runs past the span list on row " + std::to_string(row);
                return pos + n <= data.size();
            };
            // A skip moves down by its second byte and paints nothing. The next code must then
            // move down once more, so a skip of 2 leads to the third row below.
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
                // One byte holds a width of 1 to 7, the row bit and an offset of -4 to 3. 0x3D is
                // width 3, next row, offset 1, so after a span starting at column 10 it paints 11
                // to 13 one row down.
                w = (b0 >> 4) & 7;
                g = (b0 >> 3) & 1;
                d = (b0 & 7) - 4;
                pos += 1;
            } else if (b0 < 0xC0) {
                if (!need(2))
                    return false;
                // Two bytes reach a width of 63 and offsets of -64 to 63. 0x8A 0xC2 is width 10,
                // next row, offset 2.
                w = b0 & 0x3F;
                g = data[pos + 1] >> 7;
                d = (data[pos + 1] & 0x7F) - 64;
                pos += 2;
            } else {
                if (!need(4))
                    return false;
                // Four bytes reach a width of 16383 and offsets of -16384 to 16383. 0xC1 0x2C 0xC0
                // 0x05 is width 300, next row, offset 5. A width of 0 gives x1 below x0, which
                // span refuses.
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
            // Codes start at 0x10, so a byte of 1 to 15 here can only be a repeat count, and a 0
            // announces a count in the byte after it. The count is the total number of spans, not
            // the extra ones.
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
                // The offset applies again on each repeat, which makes a staircase: 0x3D repeated
                // 3 times from column 10 paints 11 to 13, 12 to 14 and 13 to 15 on three
                // successive rows.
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

// Reads every record that reaches the painter's rows (those starting above them included).
std::string readRows(Painter& painter)
{
    const PmPageRecord& page = painter.page;
    if (page.rows == nullptr)
        return "no row tables";
    if (painter.top < 0 || painter.bandRows < 0 || painter.top + painter.bandRows > page.height)
        return "rows outside the page";
    // Records hang on the row where they start, so reading begins at row 0 even for a band further
    // down, because a tall record may reach into it.
    for (int32_t row = 0; row < painter.top + painter.bandRows; ++row) {
        uint32_t previous = 0xFFFFFFFFu;
        for (const PmDlObject* o = page.rows->rowHeads[row]; o != nullptr; o = o->next) {
            if (reinterpret_cast<uintptr_t>(o) % 4 != 0)
                return "misaligned record on row " + std::to_string(row);
            const uint32_t number = o->word & PM_OBJECT_NUMBER_MASK;
            // Several records of one object may follow each other, so equal numbers pass. Zero is
            // refused because the canvas uses it for a pixel without an owner.
            if (number == 0 || number > previous)
                return "row " + std::to_string(row) + " is not in descending object order";
            previous = number;
            if (!painter.paint(o, row))
                return painter.fault;
        }
    }
    return {};
}

}  // namespace

std::string DlReader_Paint(const PmPageRecord& page, DlCanvas& canvas)
{
    return DlReader_PaintBand(page, 0, page.height, canvas);
}

std::string DlReader_PaintBand(const PmPageRecord& page, int32_t top, int32_t rows, DlCanvas& canvas)
{
    // All arrays are refilled, so nothing stays from an earlier band. After a fault the canvas
    // keeps whatever was painted before it.
    canvas.width = page.width;
    canvas.top = top;
    canvas.height = rows;
    canvas.number.assign(size_t(page.width) * size_t(rows), 0);
    canvas.source.assign(canvas.number.size(), 0);
    canvas.hits.assign(canvas.number.size(), 0);
    Painter painter{page, top, rows, &canvas, nullptr, {}};
    return readRows(painter);
}

// Checks the chain's back links, reserved words and fill. The count is written only when all
// blocks pass, and an empty chain passes with a count of 0.
std::string DlReader_CheckBlocks(const PmDlBlock* first, int* blockCount)
{
    int count = 0;
    const PmDlBlock* previous = nullptr;
    for (const PmDlBlock* b = first; b != nullptr; previous = b, b = b->next, ++count) {
        if (b->previous != previous)
            return "block " + std::to_string(count) + " has a wrong back link";
        if (b->reserved[0] != 0 || b->reserved[1] != 0 || b->reserved[2] != 0)
            return "block " + std::to_string(count) + " has reserved words set";
        // A block with nothing in it counts as a fault, as does one filled beyond its data area.
        if (b->usedBytes <= 0 || b->usedBytes > PM_BLOCK_DATA_BYTES)
            return "block " + std::to_string(count) + " has used bytes " + std::to_string(b->usedBytes);
    }
    if (blockCount != nullptr)
        *blockCount = count;
    return {};
}

uint32_t DlRop2(uint32_t code, uint32_t s, uint32_t d)
{
    // A code outside the sixteen operations leaves the destination as it is.
    if (code > 15)
        return d;
    // Result bit = code bit (2 s + d): one minterm per set code bit.
    uint32_t r = 0;
    // Code 12 has bits 2 and 3 set, which join to plain s, a copy. Code 6 has bits 1 and 2 and
    // gives s xor d.
    for (uint32_t i = 0; i < 4; ++i)
        if (code & (1u << i))
            r |= ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    return r;
}

uint32_t DlRop3(uint32_t code, uint32_t p, uint32_t s, uint32_t d)
{
    // Result bit = code bit (4 p + 2 s + d).
    uint32_t r = 0;
    // Only the low eight bits of the code are looked at. 0xCC yields s and 0xF0 yields p.
    for (uint32_t i = 0; i < 8; ++i)
        if (code & (1u << i))
            r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    return r;
}

namespace {

int32_t imageStep(int32_t source, int32_t destination)
{
    // Source pixels per destination pixel in 16.16, cut off and not rounded: 2 onto 3 gives 43690.
    // The destination must not be 0.
    return static_cast<int32_t>(static_cast<double>(source) / static_cast<double>(destination) * 65536.0);
}

}  // namespace

int32_t DlImageRow(int32_t d, int32_t source, int32_t destination)
{
    // Samples at the middle of the destination row. For 2 rows onto 3, row 1 lands just below 1.0
    // because the step was cut off, so rows 0, 1 and 2 read source rows 0, 0 and 1.
    const double position = (static_cast<double>(d) + 0.5) * imageStep(source, destination) / 65536.0;
    return static_cast<int32_t>(static_cast<float>(position));
}

int32_t DlImageColumn(int32_t d, int32_t source, int32_t destination)
{
    // The accumulator holds step / 2 at column 0 and gains a step a column; a source pixel is
    // passed at every whole 0x10000.
    const int64_t step = imageStep(source, destination);
    // For 2 onto 3 the sums are 21845, 65535 and 109225, giving columns 0, 0 and 1. An odd step
    // loses half a unit in step / 2, which DlImageRow keeps, so the two are not interchangeable.
    // The 64-bit product cannot overflow.
    return static_cast<int32_t>((step / 2 + int64_t(d) * step) >> 16);
}

namespace {

uint32_t word(const uint8_t* bytes)
{
    // The copy works at any alignment and keeps the machine's byte order.
    uint32_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// Image rows, palettes and four-byte pattern pixels come blue first; list colours (solid
// colours, pattern colours) red first. Pixels are turned into the list's order.
uint32_t pixelWord(const uint8_t* bytes, uint32_t fourth = 0)
{
    // The hex bytes 10 20 30 become 0x102030, with red in the lowest byte.
    return uint32_t(bytes[2]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[0]) << 16 | fourth << 24;
}

// The source rows of one image that a band needs, read once per band.
struct ImageRows {
    // The image's address is the key by which rowsOf finds the entry again, and first is the
    // source row that bytes starts with.
    const PmImageRaster* image = nullptr;
    int32_t first = 0;
    size_t rowBytes = 0;
    std::vector<uint8_t> bytes;
};

// Applies spans to the colour canvas one by one. Raster operations read what is already there, so
// the caller must pass the spans back to front. A false result leaves the reason in fault.
struct ColourPainter {
    const PmPageRecord& page;
    DlColourCanvas& canvas;
    uint32_t mask;
    std::vector<ImageRows> images;
    std::string fault;

    bool failed(const std::string& text)
    {
        fault = text;
        return false;
    }

    // The colour a pattern shows at a page pixel; false where a transparent pattern is not set.
    static bool patternAt(const PmPatternRaster& p, int32_t x, int32_t y, uint32_t& colour)
    {
        const int32_t w = p.head.width, h = p.head.height;
        // The second remainder keeps the index in range left of or above the origin: with width 8,
        // origin 3 and x 1, -2 becomes 6.
        const int32_t tx = ((x - p.head.x) % w + w) % w, ty = ((y - p.head.y) % h + h) % h;
        const size_t at = size_t(ty) * size_t(w) + size_t(tx);
        switch (p.head.pixelKind) {
        case 0:
            // The colour is set even when the result is false, so callers must look at the result
            // before using it.
            colour = word(p.foreground);
            return p.pixels[at] == 0xFF;
        case 1:
            colour = word(p.pixels[at] == 0xFF ? p.foreground : p.background);
            return true;
        default:
            colour = pixelWord(p.pixels + at * 4, p.pixels[at * 4 + 3]);
            return true;
        }
    }

    bool checkPattern(const PmPatternRaster& p)
    {
        // Must pass before patternAt runs, which divides by the width and height and reads the
        // pixels unchecked.
        if (p.head.rasterKind != PM_RASTER_PATTERN || p.head.pixelKind > 2 || p.pixels == nullptr ||
            p.head.width == 0 || p.head.height == 0 || p.head.x < 0 || p.head.y < 0 || p.head.x >= p.head.width ||
            p.head.y >= p.head.height)
            return failed("a bad pattern raster");
        return true;
    }

    static size_t rowBytesOf(const PmImageRaster& image)
    {
        switch (image.head.pixelKind) {
        case 0:
            return size_t(image.sourceWidth) * 3;
        case 1:
            // Eight pixels share a byte and a row starts on a new one, so 9 pixels take 2 bytes.
            return (size_t(image.sourceWidth) + 7) / 8;
        case 2:
            return size_t(image.sourceWidth);
        default:
            return size_t(image.sourceWidth) * 4;
        }
    }

    // The image's source rows for the band's rows, from memory or the image spool file.
    const ImageRows* rowsOf(const PmImageRaster& image)
    {
        // Rows are loaded once per image. The returned pointer goes into the vector and holds only
        // until another image is added, so it is used within one span and not kept.
        for (const ImageRows& r : images)
            if (r.image == &image)
                return &r;
        const PmRaster& head = image.head;
        if (head.pixelKind != 0 && head.pixelKind != 1 && head.pixelKind != 2 && head.pixelKind != 16) {
            failed("an image of kind " + std::to_string(head.pixelKind));
            return nullptr;
        }
        // Only images shown at their own size or enlarged are handled.
        if (image.sourceWidth == 0 || image.sourceHeight == 0 || head.width < image.sourceWidth ||
            head.height < image.sourceHeight) {
            failed("an image reduced or empty");
            return nullptr;
        }
        if ((head.pixelKind == 1 || head.pixelKind == 2) && image.palette == nullptr) {
            failed("an image without its palette");
            return nullptr;
        }
        // The first and last image rows that fall in the band, counted from the image's top. For a
        // band of rows 100 to 149 and an image of 100 rows at 90 they are 10 and 59. The caller's
        // span lies in both, so the range is not empty.
        const int32_t from = std::max<int32_t>(canvas.top, head.y) - head.y;
        const int32_t to = std::min<int32_t>(canvas.top + canvas.height, head.y + head.height) - 1 - head.y;
        ImageRows rows;
        rows.image = &image;
        rows.rowBytes = rowBytesOf(image);
        rows.first = DlImageRow(from, image.sourceHeight, head.height);
        const int32_t last = std::min<int32_t>(DlImageRow(to, image.sourceHeight, head.height), image.sourceHeight - 1);
        rows.bytes.resize(size_t(last - rows.first + 1) * rows.rowBytes);
        const size_t offset = size_t(rows.first) * rows.rowBytes;
        if (image.pixels != nullptr) {
            std::memcpy(rows.bytes.data(), image.pixels + offset, rows.bytes.size());
        } else {
            FILE* file = page.rows->imageFile;
            if (file == nullptr || image.fileOffset < 0) {
                failed("an image neither in memory nor in the spool file");
                return nullptr;
            }
            // The spool file is the page's; leave it where it was.
            const long was = std::ftell(file);
            // A short read counts as a failure, and the position is put back in either case.
            const bool read = std::fseek(file, long(image.fileOffset) + long(offset), SEEK_SET) == 0 &&
                              std::fread(rows.bytes.data(), 1, rows.bytes.size(), file) == rows.bytes.size();
            std::fseek(file, was, SEEK_SET);
            if (!read) {
                failed("an image's rows cannot be read from the spool file");
                return nullptr;
            }
        }
        images.push_back(std::move(rows));
        return &images.back();
    }

    static uint32_t imagePixel(const PmImageRaster& image, const ImageRows& rows, int32_t column, int32_t row)
    {
        // The buffer starts at rows.first, so the source row is taken relative to it.
        const uint8_t* line = rows.bytes.data() + size_t(row - rows.first) * rows.rowBytes;
        switch (image.head.pixelKind) {
        case 0:
            return pixelWord(line + size_t(column) * 3);
        case 1:
            // The leftmost pixel is the highest bit: column 10 is bit 5 of byte 1. The bit then
            // picks one of two three-byte palette entries.
            return pixelWord(image.palette + ((line[column / 8] >> (7 - column % 8)) & 1) * 3);
        case 2:
            return pixelWord(image.palette + size_t(line[column]) * 3);
        default:
            return pixelWord(line + size_t(column) * 4, line[size_t(column) * 4 + 3]);
        }
    }

    bool solid(const PmDlObject* o, int32_t row, int32_t x0, int32_t x1)
    {
        const uint32_t colour = word(o->source);
        // Canvas rows count from the band's top, while x stays a page column.
        uint32_t* d = &canvas.colour[size_t(row - canvas.top) * size_t(canvas.width)];
        // Four-colour pages copy only; on RGB pages the fourth byte is the code.
        const uint32_t code = page.colourKind == 2 ? 12 : colour >> 24;
        // The code byte is cut from the operand because it is no colour. The mask clears the high
        // bits that inverted terms in DlRop2 would set on an RGB page.
        for (int32_t x = x0; x <= x1; ++x)
            d[x] = (code == 12 ? colour : DlRop2(code, colour & 0xFFFFFF, d[x])) & mask;
        return true;
    }

    bool pattern(const PmPatternRaster& p, int32_t row, int32_t x0, int32_t x1)
    {
        if (!checkPattern(p))
            return false;
        const uint32_t code = p.head.code;
        uint32_t* d = &canvas.colour[size_t(row - canvas.top) * size_t(canvas.width)];
        for (int32_t x = x0; x <= x1; ++x) {
            uint32_t colour = 0;
            if (!patternAt(p, x, row, colour))
                continue;  // a transparent pattern leaves its unset pixels
            d[x] = (code == 12 ? colour : DlRop2(code, colour, d[x])) & mask;
        }
        return true;
    }

    bool image(const PmImageRaster& image, int32_t row, int32_t x0, int32_t x1)
    {
        const PmRaster& head = image.head;
        // Keeps the row and column offsets below within the image, so neither can be negative.
        if (row < head.y || row >= head.y + head.height || x0 < head.x || x1 >= head.x + head.width)
            return failed("a span outside its image on row " + std::to_string(row));
        if (image.pattern != nullptr && !checkPattern(*image.pattern))
            return false;
        const ImageRows* rows = rowsOf(image);
        if (rows == nullptr)
            return false;
        const int32_t sourceRow = DlImageRow(row - head.y, image.sourceHeight, head.height);
        // The row must be among those loaded, since imagePixel reads the buffer without a check.
        if (sourceRow < rows->first || size_t(sourceRow - rows->first) * rows->rowBytes >= rows->bytes.size())
            return failed("an image row outside its source on row " + std::to_string(row));
        uint32_t* d = &canvas.colour[size_t(row - canvas.top) * size_t(canvas.width)];
        for (int32_t x = x0; x <= x1; ++x) {
            const int32_t column = DlImageColumn(x - head.x, image.sourceWidth, head.width);
            if (column >= image.sourceWidth)
                return failed("an image column outside its source on row " + std::to_string(row));
            const uint32_t s = imagePixel(image, *rows, column, sourceRow);
            if (image.pattern != nullptr) {
                // Where a transparent pattern is not set the pattern operand is all ones.
                uint32_t p = 0xFFFFFFFFu;
                uint32_t colour = 0;
                if (patternAt(*image.pattern, x, row, colour))
                    p = colour;
                // With a pattern the code is a three-operand one, so 12 is no plain copy here: it
                // gives s only where p is clear.
                d[x] = DlRop3(head.code, p, s, d[x]) & mask;
            } else {
                d[x] = (head.code == 12 ? s : DlRop2(head.code, s, d[x])) & mask;
            }
        }
        return true;
    }

    bool paint(const BandSpan& span)
    {
        const PmDlObject* o = span.object;
        // The flag tells what the record's eight source bytes hold: a colour when it is clear, a
        // pointer to a raster when it is set.
        if ((o->word & PM_OBJECT_RASTER) == 0)
            return solid(o, span.row, span.x0, span.x1);
        const PmRaster* raster = nullptr;
        std::memcpy(&raster, o->source, sizeof raster);
        if (raster == nullptr)
            return failed("a raster source without its raster on row " + std::to_string(span.row));
        // The kind is read through the common head, so both raster types must begin with a
        // PmRaster for these casts to hold.
        if (raster->rasterKind == PM_RASTER_PATTERN)
            return pattern(*reinterpret_cast<const PmPatternRaster*>(raster), span.row, span.x0, span.x1);
        if (raster->rasterKind == PM_RASTER_IMAGE)
            return image(*reinterpret_cast<const PmImageRaster*>(raster), span.row, span.x0, span.x1);
        return failed("a raster of kind " + std::to_string(raster->rasterKind));
    }
};

}  // namespace

std::string DlReader_PaintColours(const PmPageRecord& page, int32_t top, int32_t rows, DlColourCanvas& canvas)
{
    if (page.colourKind != 0 && page.colourKind != 2)
        return "a page of colour kind " + std::to_string(page.colourKind);
    if (page.partialRender != 0 || page.backgroundA != nullptr)
        return "a page with a fallback's background";
    canvas.width = page.width;
    canvas.top = top;
    canvas.height = rows;
    // Colour kind 0 starts as white in three bytes, kind 2 as zero in all four.
    const uint32_t paper = page.colourKind == 0 ? 0xFFFFFFu : 0u;
    // A negative row count allocates nothing here and is refused by readRows below.
    canvas.colour.assign(size_t(page.width) * size_t(std::max(rows, 0)), paper);
    std::vector<BandSpan> spans;
    // Reading only collects spans, because the list runs by starting row and from high to low
    // numbers, while painting needs low numbers first over the whole band.
    Painter reader{page, top, rows, nullptr, &spans, {}};
    // A fault in the list returns before any painting, which leaves the canvas as bare paper.
    if (std::string fault = readRows(reader); !fault.empty())
        return fault;
    // Back to front; the spans of one object keep their reading order.
    std::stable_sort(spans.begin(), spans.end(),
                     [](const BandSpan& a, const BandSpan& b) { return a.number < b.number; });
    // On kind 0 the mask keeps three colour bytes, so the code byte never reaches the canvas. Kind
    // 2 keeps all four.
    ColourPainter painter{page, canvas, page.colourKind == 0 ? 0xFFFFFFu : 0xFFFFFFFFu, {}, {}};
    for (const BandSpan& span : spans)
        if (!painter.paint(span))
            return painter.fault;
    return {};
}
