// The referees' fixture: a scratch folder with a driver folder of the built libraries and the DDI
// host's model in it (folder), for documents printed through libzephren.so's DDI calls.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "DdiJob.h"
#include "PdevModel.h"
#include "ZephrenFolder.h"
#include "support/ScratchDir.h"

class HostFolderFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pdevModels());
        ASSERT_TRUE(dir.ok());
        folder = dir.path("driver") + "/";
        ASSERT_TRUE(DJ_PrepareFolder(folder, libraries(), log)) << log;
    }
    // What the folder holds: the built driver libraries without the user-interface library.
    virtual DjLibraries libraries() const { return builtLibraries(); }

    ScratchDir dir;
    std::string folder;
    std::string log;
};
