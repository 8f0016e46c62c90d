// A PDEV of the PDEV test model with its output channel open on the printer, as DrvStartDoc has
// it when it starts the decomposer bridge. The printer's driver folder is the models' folder (the
// recording decomposer) unless a test names another.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "DdiHarness.h"
#include "RecordingDecomposer.h"
#include "chn_Channel.h"
#include "ddm_Value.h"
#include "hbb_Calls.h"
#include "pdev_Entry.h"
#include "pdev_Paper.h"
#include "pdev_Pdev.h"
#include "support/ScratchDir.h"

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

// A driver folder in dir with the real decomposer and resource library under the model's names.
inline std::string realDecomposerFolder(const ScratchDir& dir)
{
    const std::string folder = dir.path("driver") + "/";
    std::filesystem::create_directories(folder);
    std::filesystem::create_symlink(ZEPHDEC_PATH, folder + DJ_DECOMPOSER_FILE);
    std::filesystem::create_symlink(ZRES_PATH, folder + DJ_RESOURCE_FILE);
    return folder;
}

// The settings the sample job's blocks are made from: black, no tone curve, no screen,
// one-sided, 600 dpi.
inline void useSampleJobSettings(BridgeDocument& doc)
{
    for (const auto& [id, value] : std::vector<std::pair<WORD, LONG>>{
             {270, 1}, {1318, 0}, {1320, 0}, {1346, 0}, {273, 0}, {1314, 0}, {1309, 0}, {1306, 0}, {286, 0},
             {20, 600}, {21, 600}, {1302, 0}, {16, 1}, {4355, 0}})
        doc.set(id, value);
}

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
