// libFuzzer target of DrvEscape: each input is a script of escapes sent to one PDEV in a job, every
// call with an input of exactly its bytes and an output of exactly its size (ASan sees a read or a
// write past either). The PDEV starts each script with its own settings again and a fresh
// document with a page open; step kinds also draw, end the page or end the document early.
//   byte 0: bit 0 offers every sub-function (the newest decomposer, the model flag), bit 1 draws
//   first; then steps: code index (1 byte; 0xFE draws, 0xFF ends the page), input length (2 bytes),
//   the input, output size (2 bytes).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "DdiHarness.h"
#include "FuzzModelFolder.h"
#include "FuzzPdev.h"
#include "FuzzReader.h"
#include "FuzzSetup.h"
#include "Memory.h"
#include "Spooler.h"
#include "ddm_Value.h"
#include "pdev_Escape.h"
#include "pdev_JobSettings.h"
#include "pdev_Paper.h"
#include "pdev_Pdev.h"
#include "support/PdevModelText.h"
#include "xlt_Services.h"

namespace {

constexpr ULONG kCodes[] = {
    kEscQuerySupport, kEscSetCopyCount, kEscGetTechnology, kEscSubControl, kEscSubData, kEscSubMode, kEscSubSettings,
    kEscSubBlob, 0x5001, 0x5002, 0x5003, 0x5004, 0x5005, 0x5006, 0x5007, 0x5008, 0x5009, 0x500A, 0x500B, 0x500C,
    0x500D, 0x5010, 0x5020, 0x5021, 0x5023, 0x5024, 0x5025, 0x5028, 0x5029, 0x502A, 0x502B, 0x502C, 0x502D, 0x502E,
    0x502F, 0x5030, 0x5031, 0x5043, 0x5044, 0x5100, 0x5011, 0x1075,
};
constexpr int kMaxSteps = 48;

FuzzPdev* bench()
{
    static FuzzPdev* made = [] {
        auto* b = new FuzzPdev;
        PdevModelOptions options;
        options.moreFields = " field 4 999\n field 5 2\n";
        FuzzOpenPdev(b, FuzzModelFolder("escape", pdevModelText("pdev", options)), u"Escape Fuzz");
        return b;
    }();
    return made;
}

void draw(SURFOBJ* surface)
{
    RECTL rect = {100, 200, 300, 400};
    BRUSHOBJ brush{0, nullptr, 0};
    POINTL origin{0, 0};
    xlt_BitBlt(surface, nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, &brush, &origin, 0xF0F0);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1u << 18)
        return 0;
    FuzzPdev* b = bench();
    PdevState* pdev = b->pdev;
    std::copy(b->devmode.begin(), b->devmode.end(), pdev->devmode);
    std::copy(b->printerData.begin(), b->printerData.end(), pdev->printerData);
    const WORD counter = pdev->subEscapes.transferCounter;
    pdev->subEscapes = SubEscapeState{};
    pdev->subEscapes.transferCounter = counter;
    if (pdev_InitSubEscapeState(pdev) != 0)
        std::abort();
    FuzzReader r{data, size};
    const uint8_t flags = r.u8();
    if ((flags & 1) != 0) {
        pdev->subEscapes.decomposerVersion = kDecomposerVersionHigh;
        pdev->subEscapes.modelFlag = 1;
        pdev->subEscapes.enabled = 1;
    }
    std::u16string document = u"Fuzz";
    pdev_StartDoc(&b->surface, document.data(), 5);
    pdev_StartPage(&b->surface);
    if ((flags & 2) != 0)
        draw(&b->surface);
    for (int step = 0; step < kMaxSteps && !r.done(); ++step) {
        const uint8_t op = r.u8();
        if (op == 0xFE) {
            draw(&b->surface);
            continue;
        }
        if (op == 0xFF) {
            pdev_SendPage(&b->surface);
            pdev_StartPage(&b->surface);
            continue;
        }
        const ULONG code = kCodes[op % std::size(kCodes)];
        const size_t inLength = r.u16();
        const size_t got = r.at + inLength <= r.size ? inLength : r.size - r.at;
        // Exactly the bytes given and exactly the output asked for: a step past either is ASan's.
        std::vector<BYTE> in(data + r.at, data + r.at + got);
        r.at += got;
        std::vector<BYTE> out(r.u16());
        pdev_Escape(&b->surface, code, ULONG(in.size()), in.empty() ? nullptr : in.data(), ULONG(out.size()),
                    out.empty() ? nullptr : out.data());
    }
    pdev_SendPage(&b->surface);
    pdev_EndDoc(&b->surface, 0);
    // The document is over: nothing the escapes forced may stay in the DEVMODE.
    if (pdev->subEscapes.applied != 0)
        std::abort();
    b->clearLog();
    return 0;
}
