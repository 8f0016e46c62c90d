// The bitmap overlay's reader on an A4 page at 300 dots per inch in 24 bits (2480 x 3508, about
// 26 MB) read in grey mode, against its budget of 150 ms.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Memory.h"
#include "Path.h"
#include "pic_BitmapFile.h"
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

}  // namespace
