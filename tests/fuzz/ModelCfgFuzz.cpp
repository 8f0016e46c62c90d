// libFuzzer target of the configuration readers: one input written as a model's cfg file and as
// the driver-wide zephdrv.cfg, read as Special1 settings for two model names, as the merge
// policy, as the comment and as the trace-log settings, then applied to a settings pair.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "DMA_ItemTable.h"
#include "Loader.h"
#include "Memory.h"
#include "Path.h"
#include "cfg_DmePolicy.h"
#include "cfg_Model.h"
#include "ddm_Value.h"
#include "log_Trace.h"
#include "util_Module.h"

namespace {

std::string folder()
{
    static std::string path = [] {
        char pattern[] = "/tmp/zeph-cfgfuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        const std::string dir(made != nullptr ? made : "/tmp");
        // A driver library in the folder makes it the module folder zephdrv.cfg is read from.
        std::error_code error;
        std::filesystem::copy_file(ZEPHFIXTURE_PATH, dir + "/libzephfixture.so", error);
        util_SetModuleHandle(LoadLibraryW(PLT_HostPathToWindows(dir + "/libzephfixture.so").c_str()));
        std::filesystem::create_directory(dir + "/c", error);
        PLT_SetDriveRoot(dir + "/c");
        return dir;
    }();
    return path;
}

bool write(const std::string& host, const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(host.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    std::fclose(file);
    return written;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string dir = folder();
    if (!write(dir + "/model.cfg", data, size) || !write(dir + "/zephdrv.cfg", data, size))
        return 0;
    const std::u16string path = PLT_HostPathToWindows(dir + "/model.cfg");
    std::vector<BYTE> devmode(DDM_DEVMODE_SIZE), printer(DDM_PRINTERDATA_SIZE);

    for (const char16_t* model : {u"Test Printer-5000", u"Other / Model"}) {
        Special1Settings* record = cfg_LoadSpecial1(model, path.c_str());
        cfg_ApplySpecial1(record, devmode.data(), printer.data(), 0);
        cfg_ApplySpecial1(record, devmode.data(), printer.data(), 1);
        for (WORD id : {5153, 270, 334, 16, 320, 4099, 4129, 4359}) {
            DdmValueSlot slot{};
            WORD flags = 0;
            cfg_GetSpecial1Default(id, record, &slot, DDM_TYPE_WORD);
            cfg_GetSpecial1ItemFlags(id, record, &flags);
        }
        cfg_FreeSpecial1(record);
        GlobalFree(cfg_GetCommentText(model, path.c_str()));
    }
    DmePolicy* policy = cfg_LoadDmePolicy(path.c_str(), 1);
    cfg_MapDmeValues(policy, devmode.data());
    DWORD allowed = 0;
    cfg_ComputeDmeFields(policy, 0xFFFFFFFFu, 2, &allowed);
    cfg_FreeDmePolicy(policy);

    // The trace settings from the same bytes; whatever they switch on is written and removed.
    log_Init();
    log_TraceEnter(u"DrvFuzz");
    log_DumpDdmItems(0x10000, u"<FUZZ>", devmode.data(), printer.data());
    std::error_code ignored;
    std::filesystem::remove_all(dir + "/c/DEBUG_LOG", ignored);
    return 0;
}
