// A PDEV of the PDEV test model with its output channel open on the printer, as DrvStartDoc has
// it when it starts the decomposer bridge. The printer's driver folder is the models' folder (the
// recording decomposer) unless a test names another.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DdiHarness.h"
#include "RecordingDecomposer.h"
#include "chn_Channel.h"
#include "ddm_Value.h"
#include "hbb_Calls.h"
#include "pdev_Entry.h"
#include "pdev_Paper.h"
#include "pdev_Pdev.h"

class BridgeDocument {
public:
    explicit BridgeDocument(const std::u16string& name, const std::string& driverFolder = std::string())
        : printer_(name, "pdev", driverFolder), dc_(printer_.handle)
    {
        if (!dc_.ok)
            return;
        static int device;
        pdev = static_cast<PdevState*>(pdev_EnablePdev(dc_.devmode(), nullptr, 0, nullptr, sizeof caps_, caps_,
                                                       sizeof info_, &info_, &device, nullptr, printer_.handle));
        ok_ = pdev != nullptr && pdev_CreateChannel(pdev) == 0 && chn_OpenOnPrinter(pdev->channel, printer_.handle) == 0;
    }
    ~BridgeDocument()
    {
        if (pdev == nullptr)
            return;
        if (pdev->channel != nullptr) {
            hbb_Stop(pdev->channel);
            chn_Close(pdev->channel, 0);
            pdev_DestroyChannel(pdev);
        }
        pdev_DisablePdev(pdev);
    }
    BridgeDocument(const BridgeDocument&) = delete;
    BridgeDocument& operator=(const BridgeDocument&) = delete;

    bool ok() const { return ok_; }
    HANDLE printer() const { return printer_.handle; }
    OutputChannel* channel() const { return pdev->channel; }
    DecomposerSession* session() const { return pdev->channel->session; }
    // A setting of the job (a number of the item's type).
    bool set(WORD id, LONG value) { return ddm_SetItemNumber(id, pdev->devmode, pdev->printerData, value) == 0; }

    PdevState* pdev = nullptr;

private:
    PdevPrinter printer_;
    DcDevmode dc_;
    ULONG caps_[kGdiInfoMaxBytes / sizeof(ULONG) + 4];
    DEVINFO info_{};
    bool ok_ = false;
};

// The recording decomposer cleared and answering its defaults around each test.
class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pdevModels());
        ASSERT_TRUE(Recorder::get().ok());
        Recorder::get().clear();
        Recorder::get().reset();
    }
    void TearDown() override { Recorder::get().reset(); }
};
