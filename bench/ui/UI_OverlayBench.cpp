// The bitmap overlay's reader on an A4 page at 300 dots per inch in 24 bits (2480 x 3508, about
// 26 MB) read in grey mode, against its budget of 150 ms; and the overlay preview's text repeated
// over the miniature paper, turned and framed, against its budget of 5 ms a paint.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Memory.h"
#include "Path.h"
#include "GdiDraw.h"
#include "draw_Layout.h"
#include "pic_BitmapFile.h"
#include "pic_OverlayPreview.h"
#include "support/ScratchDir.h"

namespace {

std::string writeA4(const ScratchDir& dir)
{
    const LONG w = 2480, h = 3508;
    const DWORD stride = (w * 3 + 3) / 4 * 4, size = stride * h;
    std::vector<BYTE> file(54 + size);
    file[0] = 'B';
    file[1] = 'M';
    const DWORD total = 54 + size, off = 54;
    std::memcpy(&file[2], &total, 4);
    std::memcpy(&file[10], &off, 4);
    const BITMAPINFOHEADER header{40, w, h, 1, 24, BI_RGB, size, 11811, 11811, 0, 0};
    std::memcpy(&file[14], &header, 40);
    for (DWORD i = 0; i < size; ++i)
        file[54 + i] = static_cast<BYTE>(i * 2654435761u >> 24);
    const std::string path = dir.path("a4.bmp");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    return path;
}

void BM_ReadA4BitmapInGrey(benchmark::State& state)
{
    ScratchDir dir;
    const std::u16string path = PLT_HostPathToWindows(writeA4(dir));
    pic_SetGreyMode(1);
    for (auto _ : state) {
        HGLOBAL dib = pic_ReadBitmapFile(path.c_str(), nullptr);
        if (dib == nullptr) {
            state.SkipWithError("the file was not read");
            break;
        }
        GlobalFree(dib);
    }
    pic_SetGreyMode(0);
    state.SetBytesProcessed(int64_t(state.iterations()) * 2480 * 3508 * 3);
}
BENCHMARK(BM_ReadA4BitmapInGrey)->Unit(benchmark::kMillisecond);

void BM_PaintTiledTextPreview(benchmark::State& state)
{
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 110, 155, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    PicTextOverlay overlay{};
    // 36 points at 600 dpi on the 106-pixel paper: about 8 pixels high; 30 degrees, framed.
    overlay.font.lfHeight = -8;
    overlay.font.lfWeight = 700;
    overlay.font.lfEscapement = 300;
    std::memcpy(overlay.font.lfFaceName, u"DejaVu Sans", sizeof u"DejaVu Sans");
    overlay.text = u"Confidential";
    overlay.pen = 1;
    overlay.frameKind = kDrawFrameRectangle;
    overlay.position = kDrawTile;
    overlay.colour = RGB(200, 0, 0);
    const RECT area{2, 2, 108, 153};
    const RECT all{0, 0, 110, 155};
    for (auto _ : state) {
        FillRect(dc, &all, GetStockObject(WHITE_BRUSH));
        IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
        if (pic_DrawTextOverlay(dc, &area, &overlay) != 1) {
            state.SkipWithError("the overlay was not drawn");
            break;
        }
        SelectClipRgn(dc, nullptr);
    }
    DeleteObject(SelectObject(dc, old));
    DeleteDC(dc);
}
BENCHMARK(BM_PaintTiledTextPreview)->Unit(benchmark::kMillisecond);

}  // namespace
