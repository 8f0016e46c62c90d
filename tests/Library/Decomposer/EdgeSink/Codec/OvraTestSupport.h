// Scaffolding for the first-generation OVRA codec tests: an HB pool in an arena, pages
// described pixel by pixel and laid into line nodes in the shapes the renderer produces,
// encoding into a file stream and decoding what it wrote.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "EdgeSink/Codec/ES_OVRADecoder.h"
#include "EdgeSink/Codec/ES_OVRAEncoder.h"
#include "EdgeSink/ES_LinePool.h"
#include "EdgeSink/ES_Stream.h"
#include "Imager/HBS_HostContext.h"
#include "../EsTestHost.h"

namespace ovratest {

// One pixel as a page holds it: its value bytes as they lie in a pixel of the format, and the
// flags byte of the run it belongs to (class, image bit, bits 6 and 5).
struct Pixel {
    uint8_t value[4];
    uint8_t flags;
};

struct Page {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<Pixel> pixels;

    Page() = default;
    Page(int32_t w, int32_t h, Pixel fill = {}) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}
    Pixel& at(int32_t x, int32_t y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    const Pixel& at(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// How a page's lines are laid into runs.
enum class Shape {
    ColourRuns, // every pixel in a colour run
    ImageRuns,  // every pixel in an image run (runs split where the flags change)
    AsMarked,   // image runs where the pixel's flags carry the image bit, colour runs elsewhere
};

inline constexpr EsComponentSpec kPoolSpec = {1, 0, 8, 0, 32, 3, 1, 1};

inline EsPixelFormat grey() { return {1, 1, 0, 0}; }
inline EsPixelFormat rgb3() { return {2, 3, 0, 0}; }
inline EsPixelFormat rgbExtraFirst(int32_t order) { return {2, 4, 1, order}; }
inline EsPixelFormat rgbExtraLast(int32_t order) { return {2, 4, 2, order}; }
inline EsPixelFormat cmyk() { return {4, 4, 0, 0}; }

inline int32_t pixelBytes(const EsPixelFormat& f)
{
    return f.colourSpace <= 1 ? 1 : f.colourSpace == 4 ? 4 : f.components;
}

// The bytes of a pixel the stream codes: every byte but the one without colour.
inline std::vector<int32_t> codedBytes(const EsPixelFormat& f)
{
    if (f.colourSpace <= 1)
        return {0};
    if (f.colourSpace == 4)
        return {0, 1, 2, 3};
    if (f.components == 4 && f.alphaPosition == 1)
        return {1, 2, 3};
    return {0, 1, 2};
}

// Typed words of a plane parameter set: depth code in the low byte, order flag in the top one.
inline int32_t typeWord(int32_t depth, int32_t order = 0)
{
    return int32_t(uint32_t(order) << 24 | uint32_t(depth));
}

// How a failure of the codec reads in the log: "<module>, <line>\n" follows.
inline const std::string kFailureAt = "EdgeSink : Fatal Error at Library\\Decomposer\\EdgeSink\\Codec\\OVRA\\src\\";

// An HB pool large enough for a few pools of 4960-pixel lines.
struct Host : EsTestHost {
    explicit Host(uint32_t bytes = 8u << 20) : EsTestHost(bytes), context(EsTestHost::context()) {}
    HB_HostContext* context;
};

// Lays line y of the page into node.
inline void fillNode(EsLineNode* node, const Page& page, int32_t y, int32_t stride, Shape shape)
{
    int32_t count = 0;
    bool anyImage = false;
    bool allImage = true;
    for (int32_t x = 0; x < page.width;) {
        const Pixel& p = page.at(x, y);
        bool image = shape == Shape::ImageRuns || (shape == Shape::AsMarked && (p.flags & ES_RUN_IMAGE));
        uint32_t attr = (p.flags & ~ES_RUN_IMAGE) | (image ? ES_RUN_IMAGE : 0);
        int32_t end = x + 1;
        while (end < page.width) {
            const Pixel& q = page.at(end, y);
            bool qImage = shape == Shape::ImageRuns || (shape == Shape::AsMarked && (q.flags & ES_RUN_IMAGE));
            if (qImage != image || ((q.flags ^ p.flags) & ~ES_RUN_IMAGE) != 0)
                break;
            if (!image && std::memcmp(q.value, p.value, size_t(stride)) != 0)
                break;
            ++end;
        }
        EsRun& run = node->runs[count++];
        run.attr = attr;
        run.x0 = int16_t(x);
        run.x1 = int16_t(end - 1);
        if (image) {
            run.image = node->pixels + x * stride;
            for (int32_t i = x; i < end; ++i)
                std::memcpy(node->pixels + i * stride, page.at(i, y).value, size_t(stride));
        } else {
            std::memset(run.colour, 0, sizeof run.colour);
            std::memcpy(run.colour, p.value, size_t(stride));
        }
        anyImage |= image;
        allImage &= image;
        x = end;
    }
    node->runCount = count;
    node->imageKind = !anyImage ? ES_IMAGE_NONE : allImage ? ES_IMAGE_FULL : ES_IMAGE_MIXED;
}

// The pixels of a decoded line, checking that its runs tile it.
inline std::vector<Pixel> expandNode(const EsLineNode* node, int32_t width, int32_t stride)
{
    std::vector<Pixel> out;
    int32_t next = 0;
    for (int32_t r = 0; r < node->runCount; ++r) {
        const EsRun& run = node->runs[r];
        EXPECT_EQ(run.x0, next);
        EXPECT_GE(run.x1, run.x0);
        if (run.attr & ES_RUN_IMAGE) {
            EXPECT_EQ(run.image, node->pixels + run.x0 * stride);
        }
        for (int32_t x = run.x0; x <= run.x1; ++x) {
            Pixel p{};
            const uint8_t* src = run.attr & ES_RUN_IMAGE ? node->pixels + x * stride : run.colour;
            std::memcpy(p.value, src, size_t(stride));
            p.flags = uint8_t(run.attr);
            out.push_back(p);
        }
        next = run.x1 + 1;
    }
    EXPECT_EQ(next, width);
    return out;
}

// A temporary file that goes when the object does.
class TempFile {
public:
    TempFile() : file_(std::tmpfile()) {}
    ~TempFile()
    {
        if (file_ != nullptr)
            std::fclose(file_);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    int fd() const { return fileno(file_); }
    std::vector<uint8_t> contents() const
    {
        std::vector<uint8_t> bytes;
        off_t end = ::lseek(fd(), 0, SEEK_END);
        bytes.resize(size_t(end));
        if (end > 0) {
            EXPECT_EQ(::pread(fd(), bytes.data(), bytes.size(), 0), end);
        }
        return bytes;
    }
    void write(const std::vector<uint8_t>& bytes)
    {
        ASSERT_EQ(::pwrite(fd(), bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
    }

private:
    FILE* file_;
};

// A stream of one kind open on a temporary file that holds `bytes` and stands at offset `at`.
struct FileStream {
    FileStream(Host& host, int32_t kind, int32_t mode, int32_t bufferSize, const std::vector<uint8_t>& bytes,
               off_t at)
    {
        if (!bytes.empty())
            file.write(bytes);
        ::lseek(file.fd(), at, SEEK_SET);
        stream = ES_CreateStream(kind, bufferSize, 0, nullptr, host.context);
        EXPECT_NE(stream, nullptr);
        EXPECT_EQ(stream->Open(stream, nullptr, 0, mode, file.fd()), 0);
    }
    ~FileStream() { stream->Destroy(stream); }
    TempFile file;
    EsStream* stream = nullptr;
};

// A file writer with a window of bufferSize bytes.
struct Output : FileStream {
    explicit Output(Host& host, int32_t bufferSize = 1 << 16)
        : FileStream(host, ES_STREAM_FILE, ES_STREAM_WRITE, bufferSize, {}, 0)
    {
    }
};

// A reader over bytes placed at the start of a file, standing at offset `at`.
struct Input : FileStream {
    Input(Host& host, const std::vector<uint8_t>& bytes, int32_t bufferSize = 4096, off_t at = 0)
        : FileStream(host, ES_STREAM_READER, ES_STREAM_READ, bufferSize, bytes, at)
    {
    }
};

inline EsLinePool* makePool(Host& host, int32_t width, int32_t height, int32_t bytesPerPixel = 4, int32_t lines = 8)
{
    EsComponentSpec spec = kPoolSpec;
    spec.lines = lines;
    return ES_CreateLinePool(host.context, width, height, bytesPerPixel, &spec);
}

// Encodes the page in one stream; empty when any step fails.
inline std::vector<uint8_t> encodePage(Host& host, const Page& page, const EsPixelFormat& format, int32_t type,
                                       Shape shape)
{
    Output out(host);
    EsLinePool* pool = makePool(host, page.width, page.height);
    EsEncoder* e = ES_CreateOVRAEncoder(0, 8, type, &format, 8, type, &format, pool, out.stream, nullptr,
                                        host.context);
    if (e == nullptr) {
        ADD_FAILURE() << "no encoder";
        ES_ReleaseLinePool(pool);
        return {};
    }
    bool ok = e->SelectPlane(e, 1, nullptr) == 0 && e->StartPage(e, page.width, page.height, &format) == 0;
    for (int32_t y = 0; ok && y < page.height; ++y) {
        EsLineNode* node = e->GetLineNode(e);
        ok = node != nullptr;
        if (ok) {
            fillNode(node, page, y, pixelBytes(format), shape);
            ok = e->EncodeLine(e, node) == 0;
        }
    }
    int32_t bytes = ok ? e->EndPage(e) : -1;
    e->Destroy(e);
    if (bytes < 0) {
        ADD_FAILURE() << "encoding failed";
        return {};
    }
    std::vector<uint8_t> code = out.file.contents();
    EXPECT_EQ(int32_t(code.size()), bytes);
    return code;
}

// Decodes one page, handing each line to onLine(y, node) before it goes back to the decoder;
// false when decoding fails or onLine answers false.
template <typename OnLine>
inline bool decodeLines(Host& host, const std::vector<uint8_t>& code, const EsPixelFormat& format, int32_t type,
                        int32_t width, int32_t height, OnLine onLine)
{
    Input in(host, code);
    EsLinePool* pool = makePool(host, width, height);
    EsEncoder* d = ES_CreateOVRADecoder(8, type, &format, 8, type, &format, pool, in.stream, nullptr, host.context);
    bool ok = d != nullptr && d->SelectPlane(d, 1, nullptr) == 0 && d->StartPage(d, width, height, &format) == 0;
    for (int32_t y = 0; ok && y < height; ++y) {
        EsLineNode* node = d->GetLineNode(d);
        ok = node != nullptr;
        if (ok) {
            ok = onLine(y, static_cast<const EsLineNode*>(node));
            d->EncodeLine(d, node);
        }
    }
    ok = ok && d->EndPage(d) == 0;
    if (d != nullptr)
        d->Destroy(d);
    else
        ES_ReleaseLinePool(pool);
    return ok;
}

// Decodes one page; the pixels of every line in order, empty when decoding fails.
inline Page decodePage(Host& host, const std::vector<uint8_t>& code, const EsPixelFormat& format, int32_t type,
                       int32_t width, int32_t height)
{
    Page page(width, height);
    const bool ok = decodeLines(host, code, format, type, width, height, [&](int32_t y, const EsLineNode* node) {
        std::vector<Pixel> line = expandNode(node, width, pixelBytes(format));
        std::copy(line.begin(), line.end(), page.pixels.begin() + ptrdiff_t(y) * width);
        return true;
    });
    if (!ok)
        return Page();
    return page;
}

// Bytes written as a string of bits, for readable failures.
inline std::string bitString(const std::vector<uint8_t>& bytes)
{
    std::string s;
    for (uint8_t b : bytes) {
        for (int i = 7; i >= 0; --i)
            s += char('0' + ((b >> i) & 1));
        s += ' ';
    }
    return s;
}

// Parses a string of 0s and 1s (spaces ignored) into bytes, padding the last one with 1-bits.
inline std::vector<uint8_t> bitsToBytes(const std::string& bits)
{
    std::vector<uint8_t> out;
    int n = 0;
    uint8_t cur = 0;
    for (char c : bits) {
        if (c != '0' && c != '1')
            continue;
        cur = uint8_t(cur << 1 | (c - '0'));
        if (++n == 8) {
            out.push_back(cur);
            n = 0;
            cur = 0;
        }
    }
    if (n > 0)
        out.push_back(uint8_t(cur << (8 - n) | ((1 << (8 - n)) - 1)));
    return out;
}

}
