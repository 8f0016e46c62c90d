// libFuzzer target of the BMP reader of bitmap overlays: each input is a file's bytes, read in
// grey mode as the preview reads it, then painted stretched onto a small 32-bit picture as the
// preview paints it. No message box shows: the fuzzer has no resource file, so its caption is
// missing. Pictures whose header asks for more than 4 MB of rows are left out: the reader's
// limits are the tests' (BitmapFileTest), and a run spent zeroing blocks of hundreds of
// megabytes would try a few inputs a second.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "GdiBlit.h"
#include "Memory.h"
#include "Path.h"
#include "pic_BitmapFile.h"

namespace {

constexpr uint64_t kLargestTried = 4u << 20;

uint32_t le(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

bool tooLarge(const uint8_t* data, size_t size)
{
    if (size < 30)
        return false;
    const bool core = le(data + 14, 4) == 12;
    const uint64_t w = core ? le(data + 18, 2) : le(data + 18, 4);
    int64_t h = core ? le(data + 20, 2) : static_cast<int32_t>(le(data + 22, 4));
    if (h < 0)
        h = -h;
    const uint64_t bits = core ? le(data + 24, 2) : le(data + 28, 2);
    const uint64_t image = !core && size >= 38 ? le(data + 34, 4) : 0;
    return double(w) * double(bits) / 8 * double(h) > double(kLargestTried) || image > kLargestTried;
}

struct Target {
    std::string path;
    std::u16string windowsPath;
    HDC dc = nullptr;
    Target()
    {
        char name[] = "/tmp/zeph-bmp-fuzz-XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0)
            close(fd);
        path = name;
        windowsPath = PLT_HostPathToWindows(path);
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), 24, 16, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        dc = CreateCompatibleDC(nullptr);
        SelectObject(dc, CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Target target;
    if (tooLarge(data, size))
        return 0;
    FILE* f = fopen(target.path.c_str(), "wb");
    if (f == nullptr)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    pic_SetGreyMode(1);
    HGLOBAL dib = pic_ReadBitmapFile(target.windowsPath.c_str(), nullptr);
    if (dib != nullptr) {
        PicDibParts parts;
        const bool whole = pic_DibParts(GlobalLock(dib), GlobalSize(dib), &parts);
        GlobalUnlock(dib);
        if (!whole)
            __builtin_trap();  // the reader handed out a block that does not hold its own rows
        const RECT to{1, 2, 23, 14};
        const RECT from{0, 0, parts.info->bmiHeader.biWidth, static_cast<LONG>(parts.rows)};
        pic_DrawDib(target.dc, &to, dib, &from, SRCCOPY);
        GlobalFree(dib);
    }
    return 0;
}
