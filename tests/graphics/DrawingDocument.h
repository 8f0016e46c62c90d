// A document of the PDEV test model (colour mode 1, two-sided) started with one page, drawing
// immediately into the recording decomposer.
#pragma once
#include <functional>
#include <string>

#include "DdiHarness.h"
#include "PdevModel.h"
#include "ddm_Value.h"
#include "pdev_Entry.h"
#include "pdev_Paper.h"
#include "pdev_Pdev.h"

class DrawingDocument {
public:
    // settings: further items written into the DC DEVMODE before the PDEV is made; model: the
    // compiled test model the printer uses.
    explicit DrawingDocument(const std::u16string& name, const std::function<void(BYTE*)>& settings = {},
                             const std::string& model = "pdev")
        : printer(name, model), dc(printer.handle)
    {
        if (!dc.ok)
            return;
        ddm_SetItemNumber(270, dc.bytes.data(), nullptr, 1);
        ddm_SetItemNumber(295, dc.bytes.data(), nullptr, 1);
        ddm_SetItemNumber(kIdDuplex, dc.bytes.data(), nullptr, 1);
        if (settings)
            settings(dc.bytes.data());
        static int device;
        pdev = static_cast<PdevState*>(pdev_EnablePdev(dc.devmode(), nullptr, 0, nullptr, sizeof caps, caps,
                                                       sizeof info, &info, &device, nullptr, printer.handle));
        if (pdev == nullptr || pdev_EnableSurface(pdev) == nullptr)
            return;
        surface = DDI_MakeSurface(pdev, 4000, 6000);
        std::u16string doc = u"Text";
        ok = pdev_StartDoc(&surface, doc.data(), 3) && pdev_StartPage(&surface);
    }
    ~DrawingDocument()
    {
        if (pdev == nullptr)
            return;
        pdev_EndDoc(&surface, 0);
        pdev_DisableSurface(pdev);
        pdev_DisablePdev(pdev);
    }
    DrawingDocument(const DrawingDocument&) = delete;
    DrawingDocument& operator=(const DrawingDocument&) = delete;

    PdevPrinter printer;
    DcDevmode dc;
    PdevState* pdev = nullptr;
    SURFOBJ surface{};
    ULONG caps[kGdiInfoMaxBytes / sizeof(ULONG) + 4];
    DEVINFO info{};
    bool ok = false;
};

