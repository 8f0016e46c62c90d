/*
 * Turns the page streams of a print job into rows of pixels and writes a page as an image file.
 * SI_DecodePageStreams walks the job page by page: it reads a header, measures the stream, cuts it
 * out and hands it to one of the two page decoders. Each of those first parses the whole stream
 * into calls or records, then replays them through a PageCursor, which paints in raster order and
 * supplies the neighbours that runs copy. A page counts as decoded only if it is filled exactly.
 */
#include "PageStreamPixels.h"

#include <algorithm>
#include <cstdio>

#include "Duzi2Reader.h"
#include "Ovra2Reader.h"
#include "StreamInspector.h"

namespace {

// Rows as they are decoded, with the neighbours the candidates name (fill outside the row).
struct PageCursor {
    // shape and rows are references; rows must already have its full size, as put only assigns.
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
    // There is no upper check: candidate asks only for pixels left of x, which are already
    // painted.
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
            // At distance 1 the pixel to the left is already candidate 0, so this place names the
            // pixel two to the right in the row above.
            return shape.distance == 1 ? above(x + 2) : here(x - shape.distance);
        }
    }
    bool put(uint32_t value)
    {
        if (row >= shape.height)
            return false;
        rows[size_t(row)][size_t(x)] = value;
        // Once the page is full x is 0 and row equals height. candidate then still reads inside
        // rows, as left positions give fill and the others the last row.
        if (++x == shape.width) {
            x = 0;
            ++row;
        }
        return true;
    }
    bool copy(int32_t k, int32_t length)
    {
        // The candidate is looked up again for each pixel, so a run follows the row above or
        // repeats what it has just painted, and may cross into the next row.
        for (int32_t i = 0; i < length; ++i)
            if (!put(candidate(k)))
                return false;
        return true;
    }
    bool done() const { return row == shape.height; }
};

uint32_t fillOf(const Es2DecodeShape& shape)
{
    // A lone low byte takes fill as it is; otherwise it is repeated in all four bytes, 0xFF
    // becoming 0xFFFFFFFF.
    return shape.components == 1 && shape.firstByte == 0 ? shape.fill : shape.fill * 0x01010101u;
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
    // Candidates with the most recently used first; run codes are places in this list, not
    // candidate numbers.
    int32_t list[5] = {0, 1, 2, 3, 4};
    bool afterPartRun = false;
    for (const Ovra2Call& call : calls) {
        if (call.kind == Ovra2Call::switchTable)
            continue;
        if (call.kind == Ovra2Call::literal) {
            // In the first column this is fill, not the last pixel of the row before.
            const uint32_t left = at.candidate(0);
            uint32_t value = left;
            for (int32_t k = 0; k < shape.components; ++k) {
                const int32_t shift = 8 * (shape.firstByte + k);
                // Each byte is added on its own, modulo 256, with no carry into its neighbour:
                // 0xF0 plus 0x20 gives 0x10. Bytes that are not coded keep the left pixel's value.
                value = (value & ~(0xFFu << shift)) | uint32_t(uint8_t((left >> shift) + call.diffs[size_t(k)])) << shift;
            }
            if (!at.put(value)) {
                error = "a literal past the page";
                return false;
            }
            afterPartRun = false;
            continue;
        }
        // The run before left its candidate at the front, so after a run that was not full, code 0
        // means the second entry. Code 4 would then be place 5, which does not exist.
        const int32_t place = call.code + (afterPartRun ? 1 : 0);
        if (place > 4) {
            error = "a run code past the list";
            return false;
        }
        const int32_t candidate = list[place];
        // Moves the chosen entry to the front and the earlier ones back by one: place 2 turns 0 1
        // 2 3 4 into 2 0 1 3 4.
        std::rotate(list, list + place, list + place + 1);
        if (!at.copy(candidate, call.length)) {
            error = "a run past the page";
            return false;
        }
        // A run of the maximum 17057 may be continued with the same candidate, so the front entry
        // stays open after it. A literal clears the flag as well, a table switch leaves it alone.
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
        // Shared by all tokens of the record, so the second half of a pair goes on where the first
        // stopped in values.
        size_t next = 0;
        auto token = [&](int32_t kind, int32_t length) {
            if (kind != 5)
                return at.copy(kind, length);
            for (int32_t i = 0; i < length; ++i) {
                if (next >= r.values.size())
                    return false;
                // Values here are the pixel bytes themselves, not differences; the uncoded bytes
                // come from the left pixel.
                const uint32_t coded = r.values[next++] << (8 * shape.firstByte);
                // Four components are a case apart because a shift by 32 is undefined. Three from
                // byte 1 give 0xFFFFFF00.
                const uint32_t mask =
                    shape.components >= 4 ? ~0u : ((1u << (8 * shape.components)) - 1) << (8 * shape.firstByte);
                if (!at.put((at.candidate(0) & ~mask) | coded))
                    return false;
            }
            return true;
        };
        bool ok = true;
        if (r.kind == Duzi2Record::token) {
            ok = token(r.kind1, r.length1);
        } else if (r.kind == Duzi2Record::pair) {
            ok = token(r.kind1, r.length1) && token(r.kind2, r.length2);
        } else {
            const bool leftFirst = r.kind1 <= 194;
            // Copies per unit, one less than the unit in readHead: codes 192 and 196 give 1, codes
            // 194 and 198 give 3.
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

namespace {

uint32_t big32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

}

bool SI_DecodePageStreams(const uint8_t* bytes, size_t length, bool ovra2, std::vector<SiStreamPage>& pages,
                          std::string& error)
{
    static const char uel[] = "\x1B%-12345X";
    // An empty string means the header passed; its length is asked for only after that.
    if (error = SI_CheckJobHeader(bytes, length); !error.empty())
        return false;
    size_t at = SI_JobHeaderLength(bytes, length);
    // The closing sequence is looked for only between pages, so the same bytes inside page data do
    // not end the job. The - 1 drops the terminating zero.
    while (at < length && !(length - at >= sizeof uel - 1 && std::equal(uel, uel + sizeof uel - 1, bytes + at))) {
        // Pages are appended, so the number also counts those already in the caller's vector.
        const std::string what = "page " + std::to_string(pages.size() + 1) + ": ";
        if (length - at < 16 || (ovra2 && big32(bytes + at) != 0xC2C0CFBAu)) {
            error = what + "no page header";
            return false;
        }
        SiStreamPage page;
        // Both headers take 16 bytes: OVRA2 has its marker word before the three fields, DUZI2 has
        // four further bytes after them, which are not examined.
        const uint8_t* header = bytes + at + (ovra2 ? 4 : 0);
        page.width = int32_t(big32(header));
        page.height = int32_t(big32(header + 4));
        const uint32_t word = big32(header + 8);
        // OVRA2 gives bits per pixel, 8 or 32, and DUZI2 the component count itself; 0 stands for
        // a refused value.
        page.components = ovra2 ? (word == 8 ? 1 : word == 32 ? 4 : 0) : (word == 1 || word == 4 ? int32_t(word) : 0);
        // Run ends are 16-bit; a page of more than 2^28 pixels is not one the driver writes.
        if (page.components == 0 || page.width < 1 || page.height < 1 || page.width > 0xFFFF ||
            int64_t(page.width) * page.height > (int64_t(1) << 28)) {
            error = what + "a header this reader does not take";
            return false;
        }
        at += 16;
        const std::string rest(reinterpret_cast<const char*>(bytes + at), length - at);
        // The page must be measured and cut first, because the decoders refuse a stream with
        // anything after its page.
        const size_t used = ovra2 ? Ovra2PageLength(rest, page.components)
                                  : Duzi2PageLength(rest, page.components, int64_t(page.width) * page.height);
        if (used == 0) {
            error = what + "the stream does not parse";
            return false;
        }
        const bool cmyk = page.components == 4;
        const Es2DecodeShape shape{page.width, page.height, page.components, 1, cmyk ? 1 : 8, uint8_t(cmyk ? 0xFF : 0)};
        const std::vector<std::string> streams = {rest.substr(0, used)};
        std::string why;
        const bool read = ovra2 ? Es2DecodeOvra2Page(streams, shape, page.rows, why)
                                : Es2DecodeDuzi2Page(streams, shape, page.rows, why);
        if (!read) {
            error = what + why;
            return false;
        }
        pages.push_back(std::move(page));
        at += used;
    }
    error = SI_CheckTrailer(bytes, at, length);
    return error.empty();
}

bool SI_WritePageImage(const std::string& path, const SiStreamPage& page)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool cmyk = page.components == 4;
    // Four components need PAM, as PGM holds a single channel.
    bool ok = cmyk ? std::fprintf(f, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE CMYK\nENDHDR\n",
                                  page.width, page.height) > 0
                   : std::fprintf(f, "P5\n%d %d\n255\n", page.width, page.height) > 0;
    std::vector<uint8_t> line(size_t(page.width) * size_t(page.components));
    for (size_t y = 0; ok && y < page.rows.size(); ++y) {
        for (size_t x = 0; x < page.rows[y].size() && x < size_t(page.width); ++x) {
            const uint32_t v = page.rows[y][x];
            if (cmyk) {
                // The low byte is black and goes last: 0x30201040 is written as 10 20 30 40 in
                // hex.
                line[4 * x] = uint8_t(v >> 8);
                line[4 * x + 1] = uint8_t(v >> 16);
                line[4 * x + 2] = uint8_t(v >> 24);
                line[4 * x + 3] = uint8_t(v);
            } else {
                line[x] = uint8_t(255 - v); // ink to brightness
            }
        }
        ok = std::fwrite(line.data(), 1, line.size(), f) == line.size();
    }
    // fclose comes first so that the file is closed even after a failed write, and an error in
    // flushing the buffer also gives false.
    return std::fclose(f) == 0 && ok;
}
