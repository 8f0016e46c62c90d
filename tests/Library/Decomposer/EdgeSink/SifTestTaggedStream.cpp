#include "SifTestTaggedStream.h"

namespace {

class Reader {
public:
    explicit Reader(const std::string& s) : s_(s) {}
    bool atEnd() const { return pos_ >= s_.size(); }
    bool has(size_t n) const { return pos_ + n <= s_.size(); }
    uint8_t peek() const { return uint8_t(s_[pos_]); }
    uint8_t byte() { return uint8_t(s_[pos_++]); }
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

int32_t valueBytes(uint8_t type)
{
    switch (type) {
    case 0xA1:
        return 1;
    case 0xA2:
        return 2;
    case 0xA4:
    case 0xC2:
    case 0xC3:
        return 4;
    case 0xC4:
        return 8;
    default:
        return -1;
    }
}

// Items up to (not including) the byte stop; false on a malformed item.
bool readItems(Reader& r, uint8_t stop, std::vector<uint8_t>& into)
{
    while (!r.atEnd() && r.peek() != stop) {
        if (!r.has(2))
            return false;
        const uint8_t attribute = r.byte();
        const uint8_t type = r.byte();
        const int32_t n = valueBytes(type);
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

SifParsedJob SifParseTaggedStream(const std::string& stream)
{
    SifParsedJob job;
    Reader r(stream);
    auto fail = [&](const std::string& what) {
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
            break;
        case 'R': {
            if (job.pages.empty() || !r.has(3) || r.byte() != 0xA4 || r.byte() != 0xB1)
                return fail("bad block header");
            const int32_t n = valueBytes(r.peek());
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
            for (uint32_t i = 0; i < count; ++i)
                page.data.push_back(r.byte());
            break;
        }
        case 'S':
            if (!r.has(4) || r.byte() != 'D')
                return fail("S without D");
            job.commands += 'D';
            if (job.pages.empty() || r.byte() != 0xC1 || r.byte() != 0xA1)
                return fail("page end without set flag");
            job.pages.back().setEnd = r.byte();
            break;
        case 'B':
            break;
        default:
            return fail("unknown command");
        }
    }
    return job;
}
