// The OVRA coders and image buffers on A4 600-dpi data: code words per second of HuffmanEnc and
// HuffmanDec on a photo-like CMYK page's residues (error table 1), bytes per second of pattern 17,
// pixels per second of pattern 290 with the colour transform.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "OvraBenchStreams.h"
#include "OVRA_Huffman.h"
#include "OVRA_ImageBuffer.h"

using namespace ovra;
using ovrabench::Discard;
using ovrabench::Memory;

namespace {

// Times the Huffman coder and the line buffers apart from each other. The coder benchmarks share
// one set of generated residues, and the decoder reads code that an untimed encoder has put into a
// Memory. The buffer benchmarks get their Info from lineInfo, whose callbacks copy to or from the
// single line held by a LineSource. All data is prepared before the timed loops, and the objects
// given as callback arguments must outlive the coder or buffer using them.
constexpr int32_t kWidth = 4960;
constexpr int32_t kHeight = 7016;
constexpr int32_t kPixels = 1 << 20; // residue pixels per pass

// Residues of a photo: mostly small, now and then an edge.
const std::vector<uint8_t>& photoResidues()
{
    // Built once, on the first call, which both coder benchmarks make ahead of their timed loops.
    static const std::vector<uint8_t> residues = [] {
        std::vector<uint8_t> r(size_t(kPixels) * 4);
        uint32_t seed = 12345;
        for (uint8_t& v : r) {
            // Unsigned arithmetic wraps modulo 2^32, and the fixed seed gives the same residues on
            // every run.
            seed = seed * 1664525u + 1013904223u;
            // The added half keeps u strictly between 0 and 1, so the logarithm is finite. The
            // smallest u, 0.5 / 65536, gives 47.1 and so a magnitude of 47.
            double u = (double((seed >> 8) & 0xFFFF) + 0.5) / 65536.0;
            int32_t mag = int32_t(-4.0 * std::log(u)); // exponential, mean 4
            seed = seed * 1664525u + 1013904223u;
            if ((seed >> 24) < 6)
                mag = int32_t((seed >> 8) & 127); // an edge
            // A negative residue is stored modulo 256: -3 becomes 253.
            v = uint8_t((seed >> 31) ? -mag : mag);
        }
        return r;
    }();
    return residues;
}


Info cmykInfo()
{
    Info info;
    info.set_image(kWidth, kHeight, 32);
    info.set_unit(true);
    info.normalize_ovra_info();
    return info;
}

void BM_OvraHuffmanEnc(benchmark::State& state)
{
    const std::vector<uint8_t>& r = photoResidues();
    Info info = cmykInfo();
    info.set_callbacks(nullptr, static_cast<void*>(nullptr), &Discard::out, static_cast<void*>(nullptr));
    HuffmanEnc enc(info);
    for (auto _ : state) {
        // Each pass starts from a reset coder and ends with flush_all inside the loop, so both are
        // part of the measured time.
        enc.reset();
        for (int32_t i = 0; i < kPixels; ++i)
            enc.put_literal(r.data() + 4 * i);
        benchmark::DoNotOptimize(enc.flush_all());
    }
    // The order symbol and four residues of every pixel.
    state.SetItemsProcessed(state.iterations() * int64_t(kPixels) * 5);
}
BENCHMARK(BM_OvraHuffmanEnc)->Unit(benchmark::kMillisecond);

void BM_OvraHuffmanDec(benchmark::State& state)
{
    const std::vector<uint8_t>& r = photoResidues();
    Info info = cmykInfo();
    Memory memory;
    info.set_callbacks(&Memory::in, &memory, &Memory::out, static_cast<void*>(nullptr));
    {
        // Fills memory once, outside the timing. The decoder below must read exactly as many
        // tokens as are put here.
        HuffmanEnc enc(info);
        for (int32_t i = 0; i < kPixels; ++i)
            enc.put_literal(r.data() + 4 * i);
        enc.flush_all();
    }
    HuffmanDec dec(info);
    Token t;
    for (auto _ : state) {
        // Rewound before the decoder is reset; otherwise the second pass would go on reading where
        // the first stopped.
        memory.pos = 0;
        dec.reset();
        for (int32_t i = 0; i < kPixels; ++i)
            dec.read_token(t);
        benchmark::DoNotOptimize(t);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kPixels) * 5);
}
BENCHMARK(BM_OvraHuffmanDec)->Unit(benchmark::kMillisecond);

// Keeps no position: each call starts at the line's first byte, so length must not exceed the size
// of line.
struct LineSource {
    std::vector<uint8_t> line;
    static int32_t in(uint8_t* b, int32_t length, void* user)
    {
        std::memcpy(b, static_cast<LineSource*>(user)->line.data(), size_t(length));
        return length;
    }
    static int32_t out(uint8_t* b, int32_t length, void* user)
    {
        std::memcpy(static_cast<LineSource*>(user)->line.data(), b, size_t(length));
        return length;
    }
};

Info lineInfo(int32_t bits, int32_t sampling, int32_t transform, bool encoder, LineSource* lines)
{
    Info info;
    info.set_image(kWidth, kHeight, bits);
    info.set_sampling(sampling, sampling);
    info.set_arrangement(transform ? 1 : 0);
    info.set_color_transform(transform);
    info.set_callbacks(&LineSource::in, static_cast<void*>(nullptr), &LineSource::out, lines);
    info.set_unit(encoder);
    info.normalize_ovra_info();
    // The size is known only after normalising. Resizing after set_callbacks is fine, because the
    // callbacks hold the LineSource and not the vector's data.
    lines->line.resize(size_t(info.source_line_bytes() + 16));
    // The shifted term keeps the bytes from repeating every 256: byte 0 is 0, byte 256 is 2.
    for (size_t i = 0; i < lines->line.size(); ++i)
        lines->line[i] = uint8_t(i * 37 + (i >> 7));
    return info;
}

void BM_OvraReadLinePattern17(benchmark::State& state)
{
    LineSource lines;
    Info info = lineInfo(32, 1, 0, true, &lines);
    InImageBuffer buffer(info);
    for (auto _ : state) {
        buffer.read_line(0);
        benchmark::DoNotOptimize(buffer.current()[0]);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(info.source_line_bytes()));
}
BENCHMARK(BM_OvraReadLinePattern17);

void BM_OvraWriteLinePattern17(benchmark::State& state)
{
    LineSource lines;
    Info info = lineInfo(32, 1, 0, false, &lines);
    OutImageBuffer buffer(info);
    for (auto _ : state) {
        buffer.write_line(0);
        // The out callback copies into this line, so reading it keeps the written result in use.
        benchmark::DoNotOptimize(lines.line[0]);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(info.source_line_bytes()));
}
BENCHMARK(BM_OvraWriteLinePattern17);

void BM_OvraReadPattern290Transform(benchmark::State& state)
{
    LineSource lines;
    Info info = lineInfo(24, 2, 1, true, &lines);
    InImageBuffer buffer(info);
    for (auto _ : state) {
        // One iteration is a whole page, its lines going alternately to index 0 and 1.
        for (int32_t y = 0; y < kHeight; ++y)
            buffer.read_line(y & 1);
        benchmark::DoNotOptimize(buffer.current()[0]);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_OvraReadPattern290Transform)->Unit(benchmark::kMillisecond);

void BM_OvraWritePattern290Transform(benchmark::State& state)
{
    LineSource lines;
    Info info = lineInfo(24, 2, 1, false, &lines);
    OutImageBuffer buffer(info);
    for (auto _ : state) {
        for (int32_t y = 0; y < kHeight; ++y)
            buffer.write_line(1 - (y & 1));
        benchmark::DoNotOptimize(lines.line[0]);
    }
    // The product is formed in 64 bits: a page has 34,799,360 pixels, so 62 iterations already
    // exceed 32 bits.
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_OvraWritePattern290Transform)->Unit(benchmark::kMillisecond);

}
