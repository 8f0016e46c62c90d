/*
 * Splits DUZI2 streams into records and leaves the painting of pixels to the caller. readHead
 * turns a two-byte head into a record and the number of values behind it. Duzi2PageLength uses
 * that number to step over the values of a one-stream page, while Duzi2Decode gathers them from
 * the streams the layout names. Neither looks for an end mark: the first stops at the pixel count,
 * the second where stream 0 runs out.
 */
#include "Duzi2Reader.h"

namespace {

struct Reader {
    const std::string* bytes;
    size_t at = 0;

    bool more() const { return at < bytes->size(); }
    // At the end of the stream b keeps its old value and the cursor stays put.
    bool next(uint8_t& b)
    {
        if (at >= bytes->size())
            return false;
        b = uint8_t((*bytes)[at++]);
        return true;
    }
};

// The record a head opens, and how many pixel values follow it.
bool readHead(uint8_t b0, uint8_t b1, Duzi2Record& rec, int32_t& count, std::string& error)
{
    if (b0 >> 5 == 6) {
        // A pattern: units of c left matches and a literal (192..194) or of a literal and
        // d left matches (196..198); one value per unit.
        int32_t unit = b0 <= 194 ? b0 - 191 + 1 : b0 - 195 + 1;
        if (b0 > 198 || b0 == 195) {
            error = "no such pattern code";
            return false;
        }
        rec.kind = Duzi2Record::pattern;
        rec.kind1 = b0;
        // The length counts copied pixels too: code 193 with b1 = 8 is 9 pixels in units of 3, so
        // 3 values follow.
        rec.length1 = b1 + 1;
        count = rec.length1 / unit;
    } else if (((b0 >> 3) & 3) == 3) {
        // A second kind field of 6 or 7 marks a single token, so kind2 of a pair stays within
        // 0..5. The length has 11 bits: b0 = 0xB9, b1 = 2 is kind 5 with length 259.
        rec.kind = Duzi2Record::token;
        rec.kind1 = b0 >> 5;
        rec.length1 = ((b0 & 7) << 8 | b1) + 1;
        count = rec.kind1 == 5 ? rec.length1 : 0;
    } else {
        rec.kind = Duzi2Record::pair;
        rec.kind1 = b0 >> 5;
        rec.kind2 = (b0 >> 2) & 7;
        // The first length straddles both bytes: b0 = 0x14, b1 = 0x41 is kind 0 for 3 pixels, then
        // kind 5 for 2, so 2 values follow.
        rec.length1 = ((b0 & 3) << 3 | b1 >> 5) + 1;
        rec.length2 = (b1 & 31) + 1;
        count = (rec.kind1 == 5 ? rec.length1 : 0) + (rec.kind2 == 5 ? rec.length2 : 0);
    }
    return true;
}

}

size_t Duzi2PageLength(const std::string& bytes, int32_t components, int64_t pixels)
{
    size_t at = 0;
    int64_t covered = 0;
    std::string error;
    while (covered < pixels) {
        if (at + 2 > bytes.size())
            return 0;
        Duzi2Record rec;
        int32_t count = 0;
        if (!readHead(uint8_t(bytes[at]), uint8_t(bytes[at + 1]), rec, count, error))
            return 0;
        // This may step past the end; the next head check or the final comparison then gives 0.
        at += 2 + size_t(count) * size_t(components);
        covered += rec.length1 + (rec.kind == Duzi2Record::pair ? rec.length2 : 0);
    }
    return covered == pixels && at <= bytes.size() ? at : 0;
}

bool Duzi2Decode(const std::vector<std::string>& streams, Duzi2Layout layout, int32_t components,
                 std::vector<Duzi2Record>& records, std::string& error)
{
    records.clear();
    std::vector<Reader> r;
    for (const std::string& s : streams)
        r.push_back(Reader{&s});
    size_t heads = layout == Duzi2Layout::plane ? r.size() : 1;
    // Stream 0 sets the number of records, so streams must not be empty.
    while (r[0].more()) {
        uint8_t b0 = 0, b1 = 0;
        for (size_t k = 0; k < heads; ++k) {
            uint8_t c0 = 0, c1 = 0;
            if (!r[k].next(c0) || !r[k].next(c1)) {
                error = "a head is cut short on stream " + std::to_string(k);
                return false;
            }
            if (k == 0) {
                b0 = c0;
                b1 = c1;
            } else if (c0 != b0 || c1 != b1) {
                error = "the heads of stream " + std::to_string(k) + " differ at record " +
                        std::to_string(records.size());
                return false;
            }
        }
        Duzi2Record rec;
        int32_t count = 0;
        if (!readHead(b0, b1, rec, count, error))
            return false;
        for (int32_t i = 0; i < count; ++i) {
            uint32_t value = 0;
            for (int32_t k = 0; k < components; ++k) {
                Reader& from = layout == Duzi2Layout::pixel ? r[0] : r[size_t(layout == Duzi2Layout::plane ? k : k + 1)];
                uint8_t b = 0;
                if (!from.next(b)) {
                    error = "pixel values are cut short at record " + std::to_string(records.size());
                    return false;
                }
                // The shift limits components to 4: bytes 0x11, 0x22, 0x33, 0x44 become
                // 0x44332211.
                value |= uint32_t(b) << (8 * k);
            }
            rec.values.push_back(value);
        }
        records.push_back(rec);
    }
    // Stream 0 is used up here; this finds heads or value bytes left over on the others.
    for (size_t k = 0; k < r.size(); ++k)
        if (r[k].more()) {
            error = "stream " + std::to_string(k) + " holds more than its records";
            return false;
        }
    return true;
}
