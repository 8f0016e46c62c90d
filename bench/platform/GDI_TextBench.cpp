// The platform font service at 12 points on 600 dpi (100 pixels per em): glyph queries as the
// font engine makes them on a glyph-cache miss, and TextOut into a 1-bit DIB section.
#include <benchmark/benchmark.h>

#include <vector>

#include "Gdi.h"

namespace {

// Times font calls of one character each on a memory DC that Setup prepares. Its constructor
// selects the font, withBitmap adds a drawing surface for the TextOut benchmark alone, and the
// destructor undoes both. The benchmarks step through kText, so the cost is averaged over
// different glyphs.
struct Setup {
    HDC dc;
    HFONT font;
    HGDIOBJ oldFont;
    HBITMAP bitmap = nullptr;
    HGDIOBJ oldBitmap = nullptr;
    explicit Setup(LONG escapement = 0)
    {
        dc = CreateCompatibleDC(nullptr);
        LOGFONTW request{};
        // A negative height asks for the em height, without internal leading, instead of the cell
        // height.
        request.lfHeight = -100;
        request.lfWeight = FW_NORMAL;
        request.lfEscapement = request.lfOrientation = escapement;
        const char16_t name[] = u"DejaVu Sans";
        // The terminator is not copied; the zeroed request already supplies it.
        for (int i = 0; name[i] != 0; ++i)
            request.lfFaceName[i] = name[i];
        font = CreateFontIndirectW(&request);
        oldFont = SelectObject(dc, font);
    }
    void withBitmap(int side)
    {
        // BITMAPINFO declares a single colour, but a 1-bit bitmap needs two, so this struct
        // extends the same layout. The negative height makes the rows run top-down.
        struct {
            BITMAPINFOHEADER header;
            RGBQUAD colours[2];
        } info{{sizeof(BITMAPINFOHEADER), side, -side, 1, 1, BI_RGB, 0, 0, 0, 2, 0},
               {{255, 255, 255, 0}, {0, 0, 0, 0}}};
        void* bits = nullptr;
        bitmap = CreateDIBSection(dc, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
        oldBitmap = SelectObject(dc, bitmap);
    }
    ~Setup()
    {
        // The old objects are selected back first, since GDI objects must not be deleted while
        // selected in a DC.
        if (bitmap != nullptr) {
            SelectObject(dc, oldBitmap);
            DeleteObject(bitmap);
        }
        SelectObject(dc, oldFont);
        DeleteObject(font);
        DeleteDC(dc);
    }
};

constexpr char kText[] = "The quick brown fox jumps over the lazy dog 0123456789";

void GDI_GlyphBitmap(benchmark::State& state)
{
    Setup s;
    std::vector<BYTE> buffer(64 * 1024);
    size_t i = 0;
    for (auto _ : state) {
        GLYPHMETRICS gm;
        // Subtracting 1 leaves out the terminator, so the index runs from 0 to 53 and wraps.
        const UINT code = static_cast<BYTE>(kText[i++ % (sizeof(kText) - 1)]);
        benchmark::DoNotOptimize(
            GetGlyphOutlineA(s.dc, code, GGO_BITMAP, &gm, static_cast<DWORD>(buffer.size()), buffer.data(), nullptr));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(GDI_GlyphBitmap);

void GDI_GlyphNative(benchmark::State& state)
{
    Setup s;
    std::vector<BYTE> buffer(64 * 1024);
    size_t i = 0;
    for (auto _ : state) {
        GLYPHMETRICS gm;
        const UINT code = static_cast<BYTE>(kText[i++ % (sizeof(kText) - 1)]);
        benchmark::DoNotOptimize(
            GetGlyphOutlineA(s.dc, code, GGO_NATIVE, &gm, static_cast<DWORD>(buffer.size()), buffer.data(), nullptr));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(GDI_GlyphNative);

// One character per call into a bitmap of the cell's size, as the engine's TextOut path draws.
void GDI_TextOutGlyph(benchmark::State& state)
{
    Setup s(static_cast<LONG>(state.range(0)));
    s.withBitmap(256);
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(TextOutA(s.dc, 128, 128, kText + i++ % (sizeof(kText) - 1), 1));
    state.SetItemsProcessed(state.iterations());
}
// Escapements in tenths of a degree: upright, 270 and 30 degrees.
BENCHMARK(GDI_TextOutGlyph)->Arg(0)->Arg(2700)->Arg(300);

} // namespace
