// Any input as a model's kind-11 font-metrics record: checked and built into a device font, then
// asked every font query a PDEV answers, at a scale and for codes the input's first bytes give;
// and the same bytes through the width lookup as the cover sheet's metrics block.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "DdiFontHost.h"
#include "Memory.h"
#include "fax_FontMetrics.h"
#include "font_DeviceFonts.h"
#include "font_Kind11.h"
#include "pdev_Entry.h"

namespace {

void ask(PdevState* pdev, const uint8_t* data, size_t size)
{
    DdiXform xform{};
    const float scale = size > 0 ? 0.25f + data[0] / 32.0f : 1.0f;
    xform.m11 = xform.m22 = scale;
    xform.m12 = size > 1 ? (data[1] - 128) / 256.0f : 0.0f;
    DdiFontObject font{};
    font.fo.iFace = 1;
    font.xform = &xform;
    ULONG_PTR id = 0;
    font_QueryFont(pdev, 0, 1, &id);
    font_QueryFontTree(pdev, 0, 1, QFT_KERNPAIRS, &id);
    HGLYPH glyphs[8];
    for (size_t i = 0; i < 8; ++i)
        glyphs[i] = size > 2 + 2 * i + 1 ? HGLYPH(data[2 + 2 * i] | data[3 + 2 * i] << 8) : HGLYPH(i);
    USHORT widths[8];
    font_QueryAdvanceWidths(pdev, &font.fo, QAW_GETWIDTHS, glyphs, widths, 8);
    GLYPHDATA glyph{};
    font_QueryFontData(pdev, &font.fo, QFD_GLYPHANDBITMAP, glyphs[0], &glyph, nullptr, 0);
    FD_DEVICEMETRICS metrics{};
    font_QueryFontData(pdev, &font.fo, QFD_MAXEXTENTS, 0, nullptr, &metrics, sizeof metrics);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const auto bytes = static_cast<DWORD>(size);
    if (size > kFontHeadBytes) {
        FaxMetricsReader reader{};
        if (fax_OpenFontMetrics(data + kFontHeadBytes, &reader, bytes - kFontHeadBytes) == 0)
            for (DWORD code : {0x20u, 0x41u, 0x8140u, 0x889Fu, 0xFFFFu})
                fax_GlyphWidth(&reader, static_cast<WORD>(code));
    }
    static HANDLE heap = HeapCreate(0, 0, 0);
    DeviceFont* built = pdev_BuildFontRecord(heap, data, bytes);
    if (built == nullptr)
        return 0;
    auto pdev = std::make_unique<PdevState>();
    pdev->signature = pdev->signatureEnd = kPdevSignature;
    pdev->heap = heap;
    DeviceFont* fonts[1] = {built};
    pdev->fonts.fonts = fonts;
    pdev->fonts.fontCount = 1;
    ask(pdev.get(), data + kFontHeadBytes, size - kFontHeadBytes);
    HeapFree(heap, 0, built);
    return 0;
}
