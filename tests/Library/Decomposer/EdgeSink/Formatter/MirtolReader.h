// A reader of MIRTOL jobs for the tests, written from the format alone: the PJL header, the
// page headers, the line records and their command words, applied to the line above.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Turns the bytes of a printed job into pages of pixels, or into a text saying where the bytes
// left the expected form. One read position runs through the whole job: read() checks the header
// and loops over pages, readPage() loops over the line records, and applyWords() edits a copy of
// the previous row. Each step returns an empty string on success, and the first failure ends the
// reading.
struct MirtolPage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels; // 0xRRGGBB, row after row
    int32_t records = 0;          // line records, kind 1 and 2 alike
};

struct MirtolJob {
    // On failure, pages completed before the bad one stay in the list, so check this before
    // trusting their number.
    std::string error; // empty when the job reads to its end
    std::string pjl;   // the text up to and with the language's first byte "B"
    int32_t resolution = 0;
    std::vector<MirtolPage> pages;
};

class MirtolReader {
public:
    explicit MirtolReader(const std::string& bytes) : b_(bytes) {}

    MirtolJob read()
    {
        MirtolJob job;
        const std::string enter = "@PJL ENTER LANGUAGE=MIRTOL\nB";
        // Bytes ahead of this text are accepted and end up in pjl too.
        const size_t e = b_.find(enter);
        if (e == std::string::npos)
            return fail(job, "no PJL header");
        job.pjl = b_.substr(0, e + enter.size());
        p_ = e + enter.size();
        // The length test comes first because byte() checks no bounds. The resolution is sent
        // twice and both copies must agree.
        if (!need(8) || byte(p_) != 0x30 || byte(p_ + 1) != 0x02 || byte(p_ + 2) != 0 || byte(p_ + 5) != 0x01 ||
            be(p_ + 3, 2) != be(p_ + 6, 2))
            return fail(job, "bad resolution command");
        job.resolution = int32_t(be(p_ + 3, 2));
        p_ += 8;
        for (;;) {
            if (!need(2))
                return fail(job, "the job ends early");
            if (byte(p_) == 0x31 && byte(p_ + 1) == 0x00) {
                // Compares everything that is left, so even one byte after the closing sequence is
                // an error.
                if (b_.substr(p_ + 2) != "\x1B%-12345X")
                    return fail(job, "bad job end");
                return job;
            }
            MirtolPage page;
            // The page is not stored yet, hence the + 1 for a number that starts at 1.
            if (std::string why = readPage(page); !why.empty())
                return fail(job, "page " + std::to_string(job.pages.size() + 1) + ": " + why);
            job.pages.push_back(std::move(page));
        }
    }

private:
    // Only a reference: the caller's string must outlive the reader.
    const std::string& b_;
    size_t p_ = 0;

    uint8_t byte(size_t at) const { return uint8_t(b_[at]); }
    bool need(size_t n) const { return p_ + n <= b_.size(); }
    // Big-endian, for n up to 4: the bytes 02 58 give 0x0258 = 600.
    uint32_t be(size_t at, int n) const
    {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v = v << 8 | byte(at + size_t(i));
        return v;
    }
    static MirtolJob& fail(MirtolJob& job, const std::string& why)
    {
        job.error = why;
        return job;
    }

    std::string readPage(MirtolPage& page)
    {
        // These 45 bytes follow the 12 checked separately, 57 in all. 0xFF is no literal value but
        // marks the byte that depends on the page's shape.
        static const uint8_t fixed[] = {0x02, 0x02, 0x03, 0xFF, 0x04, 0x00, 0x05, 0x02, 0x06, 0x00, 0x07, 0x10,
                                        0x08, 0, 0, 0x08, 0x34, 0x09, 0, 0, 0x0B, 0x9A, 0x0A, 0, 0, 0, 0x1E,
                                        0x0B, 0, 0, 0, 0x1E, 0x0C, 0, 0, 0, 0x1E, 0x0D, 0, 0, 0, 0x1E, 0x80, 0x00, 0x01};
        if (!need(57) || byte(p_) != 0x40 || byte(p_ + 1) != 0x0F || byte(p_ + 2) != 0x00 || byte(p_ + 7) != 0x01)
            return "bad page header";
        page.width = int32_t(be(p_ + 3, 4));
        page.height = int32_t(be(p_ + 8, 4));
        for (size_t i = 0; i < sizeof fixed; ++i) {
            const uint8_t want = fixed[i] == 0xFF ? uint8_t(page.width > page.height ? 1 : 0) : fixed[i];
            if (byte(p_ + 12 + i) != want)
                return "page header byte " + std::to_string(12 + i);
        }
        p_ += 57;
        const std::vector<uint32_t> white(size_t(page.width), 0xFFFFFF);
        // The first row has no predecessor, so it is built on white.
        std::vector<uint32_t> above = white;
        for (;;) {
            if (!need(2))
                return "no page end";
            if (byte(p_) == 0x41 && byte(p_ + 1) == 0x00) {
                p_ += 2;
                break;
            }
            if (!need(7) || byte(p_) != 'P' || (byte(p_ + 1) != 1 && byte(p_ + 1) != 2) || byte(p_ + 2) != 0)
                return "bad line record at " + std::to_string(p_);
            const int kind = byte(p_ + 1);
            const uint32_t count = be(p_ + 3, 4);
            p_ += 7;
            ++page.records;
            // Blank rows come before the record's own row, which then builds on white. The count
            // read earlier leaves out these five bytes.
            if (kind == 2) {
                if (!need(5) || byte(p_) != 0x80)
                    return "bad blank-line count";
                const uint32_t blanks = be(p_ + 1, 4);
                p_ += 5;
                for (uint32_t i = 0; i < blanks; ++i)
                    page.pixels.insert(page.pixels.end(), white.begin(), white.end());
                above = white;
            }
            // No command words means no row of its own, so a kind 2 record can consist of blank
            // rows alone.
            if (count == 0)
                continue;
            if (count % 4 != 0 || !need(count))
                return "bad byte count";
            std::vector<uint32_t> row = above;
            if (std::string why = applyWords(row, p_ + count); !why.empty())
                return why;
            page.pixels.insert(page.pixels.end(), row.begin(), row.end());
            above = row;
        }
        if (page.pixels.size() != size_t(page.width) * size_t(page.height))
            return std::to_string(page.pixels.size() / size_t(page.width ? page.width : 1)) + " rows, not " +
                   std::to_string(page.height);
        return "";
    }

    std::string applyWords(std::vector<uint32_t>& row, size_t end)
    {
        size_t x = 0;
        // Tests the room before writing; x may already be past the end after a skip.
        auto paint = [&](uint32_t count, uint32_t colour) -> bool {
            if (x + count > row.size())
                return false;
            for (uint32_t i = 0; i < count; ++i)
                row[x++] = colour;
            return true;
        };
        // Every command takes a multiple of 4 bytes, as count does, so the loop stops exactly at
        // end.
        while (p_ < end) {
            const uint32_t w = be(p_, 4);
            p_ += 4;
            // Top bit set: 4 bits of skip, 3 of count, 24 of colour. 0x93123456 keeps 2 pixels
            // from above, then paints 3 in 0x123456.
            if (w & 0x80000000u) {
                x += (w >> 27) & 15;
                if (!paint((w >> 24) & 7, w & 0xFFFFFF))
                    return "a short run past the row";
            } else if ((w >> 28) == 4) {
                x += (w >> 14) & 0x3FFF;
                const uint32_t count = w & 0x3FFF;
                // A count of 0 is a pure skip and has no colour word after it.
                if (count > 0) {
                    if (p_ + 4 > end || byte(p_) != 0)
                        return "bad colour word";
                    const uint32_t colour = be(p_, 4);
                    p_ += 4;
                    if (!paint(count, colour))
                        return "a long run past the row";
                }
            } else if ((w >> 28) == 0) {
                x += (w >> 14) & 0x3FFF;
                const uint32_t n = w & 0x3FFF;
                // Three bytes per pixel plus n % 4 of padding fill whole words: 5 pixels take 15 +
                // 1 = 16 bytes.
                if (p_ + 3 * n + n % 4 > end)
                    return "a literal past its line";
                for (uint32_t i = 0; i < n; ++i, p_ += 3)
                    if (!paint(1, be(p_, 3)))
                        return "a literal past the row";
                for (uint32_t i = 0; i < n % 4; ++i)
                    if (byte(p_++) != 0)
                        return "literal padding not zero";
            } else {
                return "an unknown command word";
            }
            // Catches skips that paint nothing; stopping exactly at the row's end is allowed.
            if (x > row.size())
                return "a skip past the row";
        }
        return "";
    }
};
