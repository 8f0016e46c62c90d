/*
 * Splits a job held in memory into header, tagged stream and trailer, and turns the stream's pages
 * into bitmaps and image files. SI_InspectJob drives the reading: it skips the header, walks the
 * one-letter commands with a Reader, gathers each page's data blocks, then has the bytes behind
 * the job end checked as a trailer. The same line scanner serves header and trailer, so both
 * follow one grammar. SI_DecodePage takes a page gathered this way, and SI_WritePbm the image it
 * returns. An error leaves the pages gathered so far in the result, so a caller can still decode
 * them.
 */
#include "StreamInspector.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

extern "C" {
#include <jbig.h>
}

namespace {

const char kUel[] = "\x1B%-12345X";
// Less the terminating zero, which the job's bytes do not hold: 9 bytes, ESC and the eight
// characters behind it.
const size_t kUelLength = sizeof kUel - 1;

bool startsWith(const uint8_t* at, size_t left, const char* text, size_t n)
{
    // The length is tested first, so memcmp does not read past the end when fewer than n bytes are
    // left.
    return left >= n && std::memcmp(at, text, n) == 0;
}

}

namespace {

// The end of the universal exits and "@PJL" lines from pos; at the "@PJL ENTER LANGUAGE" line's
// end when stopAtLanguage. cut: a "@PJL" line runs to the end without its line end.
size_t frameLinesEnd(const uint8_t* bytes, size_t pos, size_t length, bool stopAtLanguage, bool& cut)
{
    cut = false;
    for (;;) {
        if (startsWith(bytes + pos, length - pos, kUel, kUelLength)) {
            // An exit needs no line end: a "@PJL" directly behind it is met on the next turn of
            // the loop.
            pos += kUelLength;
        } else if (startsWith(bytes + pos, length - pos, "@PJL", 4) || startsWith(bytes + pos, length - pos, "@EOJO\n", 6)) {
            // @EOJO: the end-of-job line of the graphics library's own trailer.
            const bool enters = startsWith(bytes + pos, length - pos, "@PJL ENTER LANGUAGE", 19);
            const void* end = std::memchr(bytes + pos, '\n', length - pos);
            cut = end == nullptr;
            // One past the line feed, the start of the next line. A cut line moves pos to length,
            // where nothing can match any more, so the scan ends with cut still true.
            pos = cut ? length : size_t(static_cast<const uint8_t*>(end) - bytes) + 1;
            if (enters && stopAtLanguage)
                return pos;
        } else {
            return pos;
        }
    }
}

bool endsWithUel(const uint8_t* bytes, size_t end)
{
    // The size test comes first because the subtraction would point before the buffer on a shorter
    // input.
    return end >= kUelLength && std::memcmp(bytes + end - kUelLength, kUel, kUelLength) == 0;
}

std::string at(size_t pos)
{
    return " at byte " + std::to_string(pos);
}

}

size_t SI_JobHeaderLength(const uint8_t* bytes, size_t length)
{
    bool cut = false;
    return frameLinesEnd(bytes, 0, length, true, cut);
}

std::string SI_CheckJobHeader(const uint8_t* bytes, size_t length)
{
    if (length == 0)
        return "an empty file: expected a job header (ESC %-12345X) or a stream";
    bool cut = false;
    const size_t end = frameLinesEnd(bytes, 0, length, true, cut);
    if (cut)
        return "the job header is cut inside a @PJL line" + at(length);
    // A header that runs to the end is a whole job only when the job's last exit closes it.
    if (end == length && !endsWithUel(bytes, end))
        return "the job ends after its header: expected the stream or the trailer (ESC %-12345X)" + at(length);
    return "";
}

std::string SI_CheckTrailer(const uint8_t* bytes, size_t from, size_t length)
{
    // A job that opened with a header closes with a trailer: one cut off after its stream is
    // not whole, however well its stream reads.
    if (from == length) {
        const size_t header = SI_JobHeaderLength(bytes, length);
        // With a 100-byte header, a file ending at 100 has no stream and passes here, while one
        // whose stream ends at 500, the file's end, is refused. Without a header the length is 0
        // and a bare stream may simply end.
        return header != 0 && from > header ? "the job ends after its stream: expected the trailer (ESC %-12345X)" + at(from)
                                            : "";
    }
    if (!startsWith(bytes + from, length - from, kUel, kUelLength))
        return "expected the trailer (ESC %-12345X) or the end of the file" + at(from);
    bool cut = false;
    // Here an ENTER LANGUAGE line does not stop the scan: the trailer has to reach the end of the
    // file, and stopping there would report the rest as foreign bytes.
    const size_t end = frameLinesEnd(bytes, from, length, false, cut);
    if (cut)
        return "the trailer is cut inside a @PJL line" + at(length);
    if (end != length)
        return "expected only ESC %-12345X, @PJL and @EOJO lines in the trailer" + at(end);
    return "";
}

namespace {

// Least significant byte first, for n up to 4: the bytes 58 1B give 0x1B58, which is 7000.
uint32_t little(const uint8_t* p, int32_t n)
{
    uint32_t v = 0;
    for (int32_t i = 0; i < n; ++i)
        v |= uint32_t(p[i]) << (8 * i);
    return v;
}

// A cursor over bytes it does not own, so the buffer must outlive it. Only has() and atEnd() look
// at the end; peek(), byte() and take() do not check, and the caller must have asked before using
// them.
class Reader {
public:
    Reader(const uint8_t* bytes, size_t start, size_t length) : bytes_(bytes), pos_(start), length_(length) {}
    bool has(size_t n) const { return pos_ + n <= length_; }
    bool atEnd() const { return pos_ >= length_; }
    uint8_t peek() const { return bytes_[pos_]; }
    uint8_t byte() { return bytes_[pos_++]; }
    const uint8_t* take(size_t n)
    {
        const uint8_t* at = bytes_ + pos_;
        pos_ += n;
        return at;
    }
    size_t pos() const { return pos_; }

private:
    const uint8_t* bytes_;
    size_t pos_;
    size_t length_;
};

// Items up to the byte stop, written as " 81=0 95=(7000,4961)"; false on a malformed item.
bool readItems(Reader& r, uint8_t stop, std::vector<uint8_t>* keep, std::string& text)
{
    char buf[48];
    // The stop byte is looked for only between items, so a value byte that equals it does no harm,
    // and it is left unread for the caller. Running out of bytes also ends the loop with true, so
    // a caller that needs the stop byte has to test atEnd() itself.
    while (!r.atEnd() && r.peek() != stop) {
        if (!r.has(2))
            return false;
        const uint8_t attribute = r.byte();
        const uint8_t type = r.byte();
        const int32_t n = SI_ValueBytes(type);
        // The negative size is ruled out before the cast to size_t, which would turn -1 into a
        // huge count.
        if (attribute < 0x80 || n < 0 || !r.has(size_t(n)))
            return false;
        const uint8_t* value = r.take(size_t(n));
        // These types hold a pair: two 16-bit numbers in 4 bytes here, two 32-bit ones in 8 bytes
        // for C4. The others are a single number of n bytes.
        if (type == 0xC2 || type == 0xC3)
            std::snprintf(buf, sizeof buf, " %02X=(%u,%u)", attribute, little(value, 2), little(value + 2, 2));
        else if (type == 0xC4)
            std::snprintf(buf, sizeof buf, " %02X=(%u,%u)", attribute, little(value, 4), little(value + 4, 4));
        else
            std::snprintf(buf, sizeof buf, " %02X=%u", attribute, little(value, n));
        text += buf;
        if (keep != nullptr) {
            keep->push_back(attribute);
            keep->push_back(type);
            keep->insert(keep->end(), value, value + n);
        }
    }
    return true;
}

void line(std::string& listing, size_t at, const std::string& text)
{
    char buf[24];
    std::snprintf(buf, sizeof buf, "%08zX  ", at);
    listing += buf + text + "\n";
}

}

SiJob SI_InspectJob(const uint8_t* bytes, size_t length)
{
    SiJob job;
    job.headerLength = SI_JobHeaderLength(bytes, length);
    job.listing = "job header: " + std::to_string(job.headerLength) + " bytes\n";
    auto stop = [&](const std::string& error) {
        job.error = error;
        job.listing += "error: " + job.error + "\n";
        return job;
    };
    if (const std::string error = SI_CheckJobHeader(bytes, length); !error.empty())
        return stop(error);
    Reader r(bytes, job.headerLength, length);
    // A job without pages has no stream: the trailer follows the header.
    bool ended = r.atEnd() || r.peek() != 'A';
    if (ended && !r.atEnd() && r.peek() != kUel[0])
        return stop("expected the stream's job start A or the trailer (ESC %-12345X)" + at(r.pos()) +
                    " (pages of OVRA2 or DUZI2 are read with the mode word ovra2 or duzi2)");
    size_t runStart = 0, runBlocks = 0, runBytes = 0;
    // Lists the pending run of R blocks, if there is one, and resets the counts. It must run
    // before another command is listed, or the lines would be out of order.
    auto closeRun = [&] {
        if (runBlocks != 0)
            line(job.listing, runStart, "R x " + std::to_string(runBlocks) + ": " + std::to_string(runBytes) +
                                            " data bytes");
        runBlocks = runBytes = 0;
    };
    auto fail = [&](const std::string& what, size_t at) {
        // The blocks read before the error are listed first, so the listing shows how far the
        // stream was good.
        closeRun();
        return stop(what + " at byte " + std::to_string(at));
    };
    while (!r.atEnd() && !ended) {
        const size_t at = r.pos();
        const uint8_t command = r.byte();
        if (command != 'R')
            closeRun();
        std::string text(1, char(command));
        switch (command) {
        case 'A':
            if (!readItems(r, 'C', nullptr, text))
                return fail("bad job attribute", at);
            line(job.listing, at, text);
            break;
        case 'C':
            // The page is added before its items are read, so a page with a bad attribute still
            // counts among the job's pages.
            job.pages.emplace_back();
            if (!readItems(r, 'Q', &job.pages.back().attributes, text) || r.atEnd())
                return fail("bad page attribute", at);
            line(job.listing, at, text + "  (page " + std::to_string(job.pages.size()) + ")");
            break;
        case 'Q':
            line(job.listing, at, text);
            break;
        case 'R': {
            // The has(3) covers A4, B1 and the type byte read next. The tests run left to right,
            // so nothing is read before it has passed.
            if (job.pages.empty() || !r.has(3) || r.byte() != 0xA4 || r.byte() != 0xB1)
                return fail("bad block header", at);
            const int32_t n = SI_ValueBytes(r.byte());
            // The type byte sets the width of the count: A4 B1 A2 10 00 has a 2-byte count of 16,
            // and 16 data bytes follow. Unknown types (-1) and 8-byte values are refused, as
            // little() fills 32 bits at most.
            if (n != 1 && n != 2 && n != 4)
                return fail("bad block count", at);
            if (!r.has(size_t(n)))
                return fail("short block count", at);
            const uint32_t count = little(r.take(size_t(n)), n);
            if (!r.has(count))
                return fail("short block", at);
            const uint8_t* data = r.take(count);
            SiPage& page = job.pages.back();
            page.jbig.insert(page.jbig.end(), data, data + count);
            ++page.blocks;
            // Only the first block of a run sets the offset under which the whole run is listed.
            if (runBlocks++ == 0)
                runStart = at;
            runBytes += count;
            break;
        }
        case 'S':
            // Four bytes must be left: D, C1, A1 and the flag that is read after this test.
            if (job.pages.empty() || !r.has(4) || r.byte() != 'D' || r.byte() != 0xC1 || r.byte() != 0xA1)
                return fail("bad page end", at);
            job.pages.back().setEnd = r.byte();
            line(job.listing, at, "S D C1=" + std::to_string(job.pages.back().setEnd) + "  (page " +
                                      std::to_string(job.pages.size()) + ": " +
                                      std::to_string(job.pages.back().blocks) + " blocks, " +
                                      std::to_string(job.pages.back().jbig.size()) + " bytes)");
            break;
        case 'B':
            line(job.listing, at, text);
            ended = true;
            break;
        default:
            return fail("unknown command", at);
        }
    }
    // The stream may break off right after a data block, with no later command to list the run.
    closeRun();
    job.streamLength = r.pos() - job.headerLength;
    if (!ended)
        return stop("no job end: the stream stops without its job end B" + at(r.pos()));
    if (const std::string error = SI_CheckTrailer(bytes, r.pos(), length); !error.empty())
        return stop(error);
    job.trailerLength = length - r.pos();
    job.listing += "stream: " + std::to_string(job.streamLength) + " bytes, " + std::to_string(job.pages.size()) +
                   " pages\ntrailer: " + std::to_string(job.trailerLength) + " bytes\n";
    return job;
}

SiImage SI_DecodePage(const SiPage& page)
{
    SiImage image;
    if (page.jbig.empty()) {
        image.error = "no data";
        return image;
    }
    jbg_dec_state state;
    jbg_dec_init(&state);
    // jbg_dec_in takes a pointer to non-const bytes and the page is const, so it gets a copy.
    std::vector<uint8_t> copy = page.jbig;
    size_t used = 0;
    const int result = jbg_dec_in(&state, copy.data(), copy.size(), &used);
    // Data that stops early does not give JBG_EOK but JBG_EAGAIN, so a partial image ends up as an
    // error and not as a bitmap.
    if (result == JBG_EOK) {
        image.width = uint32_t(jbg_dec_getwidth(&state));
        image.height = uint32_t(jbg_dec_getheight(&state));
        const unsigned char* bits = jbg_dec_getimage(&state, 0);
        // Copied out here because the decoder owns the bits and jbg_dec_free releases them.
        image.bitmap.assign(bits, bits + jbg_dec_getsize(&state));
    } else {
        image.error = jbg_strerror(result);
    }
    jbg_dec_free(&state);
    return image;
}

bool SI_WritePbm(const std::string& path, const SiImage& image)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    bool ok = std::fprintf(f, "P4\n%u %u\n", image.width, image.height) > 0 &&
              std::fwrite(image.bitmap.data(), 1, image.bitmap.size(), f) == image.bitmap.size();
    // The close comes first in the test so that it happens even after a failed write; it also
    // catches errors that show only when the buffer is flushed.
    return std::fclose(f) == 0 && ok;
}

void SI_RemovePageImages(const std::string& folder, const std::string& name)
{
    std::error_code e;
    const std::string prefix = name + "-page-";
    // With the error code passed, a folder that cannot be opened gives an empty loop instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, e)) {
        const std::string file = entry.path().filename().string();
        const std::string ext = entry.path().extension().string();
        const std::string number = file.substr(0, file.size() - ext.size());
        // Only digits may stand between prefix and suffix: for the name "job", job-page-12.pbm
        // goes, while job-page-.pbm and job-page-old.pbm stay.
        if (file.rfind(prefix, 0) != 0 || (ext != ".pbm" && ext != ".pgm" && ext != ".pam") ||
            number.size() == prefix.size() ||
            number.find_first_not_of("0123456789", prefix.size()) != std::string::npos)
            continue;
        std::filesystem::remove(entry.path(), e);
    }
}

int32_t SI_ValueBytes(uint8_t type)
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
        // Callers must test for this before using the size; both the items and the block counts
        // rely on it to refuse unknown types.
        return -1;
    }
}
