/*
 * Walks the stream one command byte at a time and sorts what follows each into the job or its
 * newest page. A small cursor does the reading without bounds checks of its own, so the parsing
 * code asks it for the room first. 'C' starts a page, and the later commands add to that page.
 * Parsing ends at the first error, which is returned together with everything read until then.
 */
#include "SifTestTaggedStream.h"

#include "StreamInspector.h"

namespace {

class Reader {
public:
    explicit Reader(const std::string& s) : s_(s) {}
    bool atEnd() const { return pos_ >= s_.size(); }
    bool has(size_t n) const { return pos_ + n <= s_.size(); }
    uint8_t peek() const { return uint8_t(s_[pos_]); }
    uint8_t byte() { return uint8_t(s_[pos_++]); }
    // The first byte is the lowest: 34 12 gives 0x1234. n is at most 4, and the caller makes sure
    // that the bytes are there.
    uint32_t little(int32_t n)
    {
        uint32_t v = 0;
        for (int32_t i = 0; i < n; ++i)
            v |= uint32_t(byte()) << (8 * i);
        return v;
    }
    size_t pos() const { return pos_; }
    const std::string& text() const { return s_; }

private:
    const std::string& s_;
    size_t pos_ = 0;
};

// Items up to (not including) the byte stop; false on a malformed item.
bool readItems(Reader& r, uint8_t stop, std::vector<uint8_t>& into)
{
    // The stop byte is looked for only where an attribute is due, so a value byte equal to 'Q'
    // does not end the list. Running out of stream between items also gives true; a caller that
    // needs the stop byte has to test for the end.
    while (!r.atEnd() && r.peek() != stop) {
        if (!r.has(2))
            return false;
        const uint8_t attribute = r.byte();
        const uint8_t type = r.byte();
        const int32_t n = SI_ValueBytes(type);
        // n is tested for negative before the cast, which would turn it into a huge size.
        if (attribute < 0x80 || n < 0 || !r.has(size_t(n)))
            return false;
        into.push_back(attribute);
        into.push_back(type);
        for (int32_t i = 0; i < n; ++i)
            into.push_back(r.byte());
    }
    return true;
}

}

namespace {

bool skipCommandAt(const Reader& r)
{
    const std::string& s = r.text();
    const size_t p = r.pos();
    // Five bytes are needed: three that mark the command and two of count. Nothing is consumed
    // here.
    return p + 5 <= s.size() && s[p] == 'T' && uint8_t(s[p + 1]) == 0xB1 && uint8_t(s[p + 2]) == 0xA2;
}

// The bare rows of a page, blank rows as zeros; false when the stream ends first.
bool readBareRows(Reader& r, const SifBareRows& bare, SifParsedJob& job)
{
    SifParsedPage& page = job.pages.back();
    int32_t rows = 0;
    // A skip adds its whole count at once and may pass the page's length: at row 8 of 10 a skip of
    // 3 gives 11, which ends the loop and fails the last comparison.
    while (rows < bare.rows) {
        if (skipCommandAt(r)) {
            r.byte();
            r.byte();
            r.byte();
            const int32_t n = int32_t(r.little(2));
            job.commands += 'T';
            page.skips.push_back(n);
            page.data.insert(page.data.end(), size_t(n) * size_t(bare.rowBytes), 0);
            rows += n;
            continue;
        }
        if (!r.has(size_t(bare.rowBytes)))
            return false;
        for (int32_t i = 0; i < bare.rowBytes; ++i)
            page.data.push_back(r.byte());
        ++rows;
    }
    // Blank rows at the page end are announced before it, within the page.
    if (skipCommandAt(r))
        return false;
    return rows == bare.rows;
}

}

SifParsedJob SifParseTaggedStream(const std::string& stream, SifBareRows bare)
{
    SifParsedJob job;
    Reader r(stream);
    auto fail = [&](const std::string& what) {
        // The position is the one after the bytes already taken, so an unknown first command is
        // reported at byte 1.
        job.error = what + " at byte " + std::to_string(r.pos());
        return job;
    };
    while (!r.atEnd()) {
        const uint8_t command = r.byte();
        job.commands += char(command);
        switch (command) {
        case 'A':
            if (!readItems(r, 'C', job.jobAttributes))
                return fail("bad job attribute");
            break;
        case 'C':
            job.pages.emplace_back();
            if (!readItems(r, 'Q', job.pages.back().attributes) || r.atEnd())
                return fail("bad page attribute");
            break;
        case 'Q':
            if (bare.rowBytes > 0 && !job.pages.empty() && !readBareRows(r, bare, job))
                return fail("bad rows");
            break;
        case 'R': {
            int32_t plane = -1;
            if (!job.pages.empty() && r.has(3) && r.peek() == 0xA3) {
                r.byte();
                if (r.byte() != 0xA1)
                    return fail("bad plane item");
                plane = r.byte();
            }
            // The three bytes are two marks and a type, whose value size is the width of the count
            // that follows.
            if (job.pages.empty() || !r.has(3) || r.byte() != 0xA4 || r.byte() != 0xB1)
                return fail("bad block header");
            const int32_t n = SI_ValueBytes(r.peek());
            r.byte();
            if (n != 1 && n != 2 && n != 4)
                return fail("bad block count");
            if (!r.has(size_t(n)))
                return fail("short block count");
            const uint32_t count = r.little(n);
            if (!r.has(count))
                return fail("short block");
            SifParsedPage& page = job.pages.back();
            page.blockSizes.push_back(count);
            page.blockPlanes.push_back(plane);
            for (uint32_t i = 0; i < count; ++i)
                page.data.push_back(r.byte());
            break;
        }
        case 'S':
            if (!r.has(1) || r.byte() != 'D')
                return fail("S without D");
            job.commands += 'D';
            if (job.pages.empty())
                return fail("page end without a page");
            // The set flag is optional; a byte other than 0xC1 is left to be read as the next
            // command.
            if (!r.atEnd() && r.peek() == 0xC1) {
                if (!r.has(3) || r.byte() != 0xC1 || r.byte() != 0xA1)
                    return fail("bad set flag");
                job.pages.back().setEnd = r.byte();
            }
            break;
        case 'B':
            break;
        default:
            return fail("unknown command");
        }
    }
    return job;
}
