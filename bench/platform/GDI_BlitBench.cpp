// The GDI's raster operations as the picture pages use them: SRCCOPY and SRCINVERT of a 560 x 520
// picture between 32-bit bitmaps (bytes moved per second), the generic ROP3 loop on the same
// tile for comparison, and the whole transparent drawing of a 110 x 155 picture (blocks of 64
// colours around the key colour, as a drawn picture has).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "GdiBlit.h"
#include "GdiDraw.h"
#include "GdiPicture.h"
#include "support/GdiTransparent.h"

namespace {

struct Bitmap32 {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    uint32_t* pixels;
    Bitmap32(int width, int height, uint32_t seed)
    {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        pixels = static_cast<uint32_t*>(bits);
        old = SelectObject(dc, bitmap);
        std::mt19937 random(seed);
        for (int i = 0; i < width * height; ++i)
            pixels[i] = random() & 0xFFFFFF;
    }
    ~Bitmap32()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
};

void blit(benchmark::State& state, DWORD rop)
{
    const int w = 560, h = 520;
    Bitmap32 target(w, h, 1), source(w, h, 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(BitBlt(target.dc, 0, 0, w, h, source.dc, 0, 0, rop));
    state.SetBytesProcessed(int64_t(state.iterations()) * w * h * 4);
}

void BM_GdiBitBltSrcCopy560x520(benchmark::State& state)
{
    blit(state, SRCCOPY);
}
BENCHMARK(BM_GdiBitBltSrcCopy560x520);

void BM_GdiBitBltSrcInvert560x520(benchmark::State& state)
{
    blit(state, SRCINVERT);
}
BENCHMARK(BM_GdiBitBltSrcInvert560x520);

// The generic per-pixel loop (source, pattern and target read) that every other code takes.
void BM_GdiBitBltGenericRop560x520(benchmark::State& state)
{
    blit(state, 0x00E20746);  // DSPDxax
}
BENCHMARK(BM_GdiBitBltGenericRop560x520);

void BM_GdiTransparentPicture110x155(benchmark::State& state)
{
    const int w = 110, h = 155;
    Bitmap32 target(w, h, 3), picture(w, h, 4);
    // A drawn picture: blocks of 64 colours with the key colour between them.
    std::mt19937 random(5);
    uint32_t colours[64];
    for (uint32_t& c : colours)
        c = random() & 0xFFFFFF;
    std::vector<uint32_t> original(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            original[size_t(y) * w + x] = (x / 6 + y / 4) % 3 == 0 ? 0xFF00FF : colours[(x / 6 * 7 + y / 4) % 64];
    HDC scratch = CreateCompatibleDC(target.dc);
    HBITMAP mask = CreateCompatibleBitmap(target.dc, w, h);
    std::vector<BYTE> rows;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(picture.pixels, original.data(), original.size() * 4);
        state.ResumeTiming();
        if (!gdi_test::DrawTransparent(target.dc, 0, 0, picture.dc, w, h, scratch, mask, rows))
            state.SkipWithError("a GDI call failed");
    }
    DeleteObject(mask);
    DeleteDC(scratch);
}
BENCHMARK(BM_GdiTransparentPicture110x155);

} // namespace
