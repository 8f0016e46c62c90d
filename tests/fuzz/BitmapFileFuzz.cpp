// libFuzzer target of the BMP reader of bitmap overlays: each input is a file's bytes, read in
// grey mode as the preview reads it, then painted stretched onto a small 32-bit picture as the
// preview paints it. No message box shows: the fuzzer has no resource file, so its caption is
// missing.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "GdiBlit.h"
#include "Memory.h"
#include "Path.h"
#include "pic_BitmapFile.h"

namespace {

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
