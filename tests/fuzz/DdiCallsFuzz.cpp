// libFuzzer target of the DDI calls as an engine or a misbehaving application reaches them: each
// input is a script run on a PDEV of its own (enabled, its surface enabled, then ended), drawing
// into the recording decomposer. Document calls come in any order (a second StartDoc, a second
// EnableSurface, DisablePDEV without DisableSurface or EndDoc), paths and blits carry coordinates
// to the ends of the 32-bit range, cosmetic and geometric styles any entries. Leaks, overflows and
// reads past a buffer are the sanitizers'.
//   byte 0: bit 0 ends without EndDoc, bit 1 ends without DisableSurface;
//   then steps: an operation byte and its arguments (below), little-endian, zero past the end.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "DdiFontHost.h"
#include "DdiHarness.h"
#include "FuzzModelFolder.h"
#include "FuzzPdev.h"
#include "FuzzReader.h"
#include "FuzzSetup.h"
#include "pdev_Entry.h"
#include "pdev_Job.h"
#include "pdev_Pdev.h"
#include "support/PdevModelText.h"
#include "xlt_Blt.h"
#include "xlt_Path.h"

namespace {

constexpr int kMaxSteps = 64;
constexpr LONG kDeviceSpace = 1 << 27;
constexpr ULONG kMaxRecords = 4;
constexpr ULONG kMaxPoints = 64;
constexpr ULONG kMaxStyle = 16;
constexpr MIX kCopyPen = 0x0D0D;
constexpr ROP4 kRops[] = {0xF0F0, 0x0000, 0xFFFF, 0x5555, 0xAAAA, 0xCCCC, 0x6666, 0xCCAA};

FuzzPdev* bench()
{
    static FuzzPdev* made = [] {
        auto* b = new FuzzPdev;
        FuzzOpenPdev(b, FuzzModelFolder("ddicalls", pdevModelText("pdev")), u"DDI Calls Fuzz");
        // Each input makes its own PDEV from the DC DEVMODE: the one made here is not used.
        pdev_DisableSurface(b->pdev);
        pdev_DisablePdev(b->pdev);
        b->pdev = nullptr;
        return b;
    }();
    return made;
}

RECTL rectOf(FuzzReader& r)
{
    const LONG left = r.i32(), top = r.i32(), right = r.i32();
    return {left, top, right, r.i32()};
}

// A clip chosen by one byte: none, one rectangle, or a region of two.
struct Clip {
    explicit Clip(FuzzReader& r)
    {
        const uint8_t kind = r.u8() % 3;
        if (kind == 0)
            return;
        // The engine's regions lie in its device space (2^27 pixels each way), unlike the paths.
        for (RECTL& rect : rects) {
            rect = rectOf(r);
            for (LONG* v : {&rect.left, &rect.top, &rect.right, &rect.bottom})
                *v = std::clamp<LONG>(*v, -kDeviceSpace, kDeviceSpace - 1);
        }
        clip = kind == 1 ? DDI_RectClip(1, rects[0]) : DDI_RegionClip(2, rects, 2);
        used = true;
    }
    CLIPOBJ* get() { return used ? &clip.co : nullptr; }
    RECTL rects[2]{};
    DdiClip clip{};
    bool used = false;
};

// flags, count (records), then per record: flags byte, point count, points (x, y).
void pathCall(SURFOBJ* surface, FuzzReader& r)
{
    const uint8_t how = r.u8();
    std::vector<std::vector<POINTFIX>> points(1 + r.u8() % kMaxRecords);
    std::vector<PATHDATA> records;
    for (auto& run : points) {
        const FLONG flags = r.u8() & (PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE | PD_BEZIERS);
        run.resize(r.u8() % kMaxPoints);
        for (POINTFIX& p : run)
            p = {r.i32(), r.i32()};
        records.push_back(PATHDATA{flags, static_cast<ULONG>(run.size()), run.data()});
    }
    DdiPath path{};
    path.po.fl = (how & 0x10) != 0 ? PO_ELLIPSE | PO_BEZIERS : 0;
    path.records = records.data();
    path.recordCount = static_cast<ULONG>(records.size());
    Clip clip(r);
    LINEATTRS line{};
    line.fl = r.u8() & (LA_GEOMETRIC | LA_ALTERNATE | LA_STARTGAP);
    const LONG width = r.i32();
    if ((line.fl & LA_GEOMETRIC) != 0)
        line.elWidth.e = static_cast<float>(width) / 16.0f;
    else
        line.elWidth.l = width;
    line.iJoin = r.u8() % 3;
    line.iEndCap = r.u8() % 3;
    line.eMiterLimit = static_cast<float>(r.u8());
    std::vector<FLOAT_LONG> style(r.u8() % kMaxStyle);
    for (FLOAT_LONG& entry : style) {
        const LONG value = r.i32();
        if ((line.fl & LA_GEOMETRIC) != 0)
            entry.e = static_cast<float>(value) / 16.0f;
        else
            entry.l = value;
    }
    line.cstyle = static_cast<ULONG>(style.size());
    line.pstyle = style.empty() ? nullptr : style.data();
    line.elStyleState.l = r.i32();
    DdiXform identity{{}, 1, 0, 0, 1, 0, 0};
    BRUSHOBJ brush{0, nullptr, 0};
    const FLONG options = (how & 0x20) != 0 ? FP_ALTERNATEMODE : FP_WINDINGMODE;
    switch (how % 3) {
    case 0:
        xlt_FillPath(surface, &path.po, clip.get(), &brush, nullptr, kCopyPen, options);
        break;
    case 1:
        xlt_StrokePath(surface, &path.po, clip.get(), &identity.xo, &brush, nullptr, &line, kCopyPen);
        break;
    default:
        xlt_StrokeAndFillPath(surface, &path.po, clip.get(), &identity.xo, &brush, &line, &brush, nullptr, kCopyPen,
                              options);
        break;
    }
}

// rop index, destination, clip, then for source ROPs a source point or (stretch) a source rect.
void bltCall(SURFOBJ* surface, FuzzReader& r, bool stretch)
{
    static const ULONG kPixels[64] = {0x000000, 0xFFFFFF, 0x123456, 0xFF0000};
    SURFOBJ source{};
    source.iType = STYPE_BITMAP;
    source.iBitmapFormat = BMF_24BPP;
    source.sizlBitmap = {8, 8};
    source.lDelta = 24;
    source.pvScan0 = const_cast<ULONG*>(kPixels);
    source.fjBitmap = BMF_TOPDOWN;
    const ROP4 rop4 = kRops[r.u8() % std::size(kRops)];
    RECTL dest = rectOf(r);
    Clip clip(r);
    BRUSHOBJ brush{0, nullptr, 0};
    POINTL origin{0, 0};
    if (stretch) {
        RECTL from = rectOf(r);
        xlt_StretchBlt(surface, &source, nullptr, clip.get(), nullptr, nullptr, nullptr, &dest, &from, nullptr, 0);
        return;
    }
    POINTL at{r.i32(), r.i32()};
    xlt_BitBlt(surface, &source, nullptr, clip.get(), nullptr, &dest, &at, nullptr, &brush, &origin, rop4);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1u << 16)
        return 0;
    FuzzPdev* b = bench();
    FuzzReader r{data, size};
    const uint8_t flags = r.u8();
    static int device;
    std::vector<BYTE> dc = b->dc;
    auto* pdev = static_cast<PdevState*>(pdev_EnablePdev(reinterpret_cast<DEVMODEW*>(dc.data()), nullptr, 0, nullptr,
                                                         sizeof b->caps, b->caps, sizeof b->info, &b->info, &device,
                                                         nullptr, b->printer));
    if (pdev == nullptr)
        std::abort();
    pdev_CompletePdev(pdev, &device);
    pdev_EnableSurface(pdev);
    SURFOBJ surface = DDI_MakeSurface(pdev, 4000, 6000);
    std::u16string document = u"Calls";
    for (int step = 0; step < kMaxSteps && !r.done(); ++step) {
        switch (r.u8() % 10) {
        case 0: pdev_StartDoc(&surface, document.data(), 9); break;
        case 1: pdev_StartPage(&surface); break;
        case 2: pdev_SendPage(&surface); break;
        case 3: pdev_EndDoc(&surface, (r.u8() & 1) != 0 ? kEndDocAbort : 0); break;
        case 4: pdev_EnableSurface(pdev); break;
        case 5: pdev_DisableSurface(pdev); break;
        case 6: pathCall(&surface, r); break;
        case 7: bltCall(&surface, r, false); break;
        case 8: bltCall(&surface, r, true); break;
        default: {
            BRUSHOBJ brush{0, nullptr, 0};
            POINTL origin{0, 0};
            RECTL rect = rectOf(r);
            xlt_BitBlt(&surface, nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, &brush, &origin, 0xF0F0);
            break;
        }
        }
    }
    if ((flags & 1) == 0)
        pdev_EndDoc(&surface, 0);
    if ((flags & 2) == 0)
        pdev_DisableSurface(pdev);
    pdev_DisablePdev(pdev);
    b->clearLog();
    return 0;
}
