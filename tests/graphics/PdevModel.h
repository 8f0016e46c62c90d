// A printer for the PDEV tests: a model with fixed papers A4 (code 9), Letter (1), B5 (JIS) (13)
// and "Odd Card" (500, no built-in form), the custom-size record (262), the public settings a DC
// DEVMODE carries and a font for the substitution table; the spooler's forms around it; the
// accessor beside the driver module; and a DC DEVMODE made from the model's defaults. The models'
// folder is also the printers' driver folder: the decomposer its string 12 names there is the
// recording decomposer (RecordingDecomposer.h), and the spool library the real one.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "DMA_ItemTable.h"
#include "DMA_ValueCore.h"
#include "DevMode.h"
#include "LastError.h"
#include "Loader.h"
#include "Memory.h"
#include "Spooler.h"
#include "acc_Binding.h"
#include "common/DddModels.h"
#include "ddm_Context.h"
#include "ddm_DcDevmode.h"
#include "util_Module.h"
#include "support/PdevModelText.h"

// The models compiled once into the test models' folder, with the accessor beside the driver
// module and one binding held for the process (the DEVMODE builder writes through it).
inline bool pdevModels()
{
    static const bool ready = [] {
        if (!DddModels::get().ok())
            return false;
        std::error_code error;
        const std::string target = DddModels::get().hostPath("libzephacc.so");
        if (!std::filesystem::exists(target))
            std::filesystem::copy_file(ZEPHACC_PATH, target, error);
        for (const auto& [name, library] : {std::pair{DJ_DECOMPOSER_FILE, ZHB_RECORDER_PATH},
                                            std::pair{DJ_SPOOL_FILE, ZSPOOL_PATH}}) {
            const std::string link = DddModels::get().hostPath(name);
            if (!std::filesystem::exists(link))
                std::filesystem::create_symlink(library, link, error);
        }
        PdevModelOptions align;
        align.alignment = 7;
        PdevModelOptions defaults;
        defaults.capabilityWords[1] = 0x8; // bit 67
        PdevModelOptions nameless;
        nameless.namelessFont = true;
        PdevModelOptions covers;
        covers.capabilityWords[0] = 1u << 6; // bit 38: covers, back covers and inserted sheets
        PdevModelOptions manual;
        manual.capabilityWords[0] = 1u << 23; // bit 55: manual two-sided printing
        // The page-order models: host collation (bit 16), covers (38), booklet stacking 0 (bit 10,
        // or not) and manual two-sided printing (55, or not); each paper source its media code.
        std::string message;
        bool combos = true;
        for (int variant = 0; variant < 4; ++variant) {
            PdevModelOptions combo;
            combo.capabilityBits = (1u << 16) | ((variant & 1) != 0 ? 1u << 10 : 0);
            combo.capabilityWords[0] = (1u << 6) | ((variant & 2) != 0 ? 1u << 23 : 0);
            for (int source : {1, 2, 3, 5, 7})
                combo.moreRecords += "  record 5 " + std::to_string(source) + " { name \"Tray " + std::to_string(source) +
                                     "\" size 1700 value 0 ddmids [] ids [] byte " + std::to_string(10 + source) + " }\n";
            combos = combos && DddModels::get().compile(pdevModelText("pdevcombo" + std::to_string(variant), combo), &message);
        }
        PdevModelOptions fax;
        fax.deviceClassField = 1;
        const bool compiled = DddModels::get().compile(pdevModelText("pdev"), &message) &&
                              DddModels::get().compile(pdevModelText("pdevalign", align), &message) &&
                              DddModels::get().compile(pdevModelText("pdevdefault", defaults), &message) &&
                              DddModels::get().compile(pdevModelText("pdevnoname", nameless), &message) &&
                              DddModels::get().compile(pdevModelText("pdevfax", fax), &message) &&
                              DddModels::get().compile(pdevModelText("pdevmanual", manual), &message) &&
                              DddModels::get().compile(pdevModelText("pdevcover", covers), &message) && combos;
        if (!compiled)
            ADD_FAILURE() << message;
        return compiled && acc_Load(util_GetModuleHandle()) == 1;
    }();
    return ready;
}

// A driver folder (a host path ending in a separator) whose printers print through the real
// decomposer: it, its resource library and the spool library linked in under the names of the
// models' library strings. The error of the first link that fails, else none.
inline std::error_code linkRealDecomposer(const std::string& folder)
{
    std::error_code error;
    for (const auto& [name, library] : {std::pair{DJ_DECOMPOSER_FILE, ZEPHDEC_PATH},
                                        std::pair{DJ_RESOURCE_FILE, ZRES_PATH}, std::pair{DJ_SPOOL_FILE, ZSPOOL_PATH}}) {
        std::filesystem::create_symlink(library, folder + name, error);
        if (error)
            break;
    }
    return error;
}

// A printer on one of the models, open for the length of a scope.
class PdevPrinter {
public:
    // driverFolder: a host folder ending in a separator, else the models' folder.
    explicit PdevPrinter(const std::u16string& name, const std::string& model = "pdev",
                         const std::string& driverFolder = std::string())
    {
        PltPrinter p;
        p.name = name;
        p.driverName = u"Zeph Driver";
        p.driverPath = driverFolder.empty() ? DddModels::get().path(DJ_DRIVER_FILE)
                                            : PLT_HostPathToWindows(driverFolder + DJ_DRIVER_FILE);
        p.dataFile = DddModels::get().path(model + ".ddd");
        p.forms = pdevForms();
        PLT_AddPrinter(p);
        std::u16string copy = name;
        OpenPrinterW(copy.data(), &handle, nullptr);
    }
    ~PdevPrinter() { ClosePrinter(handle); }
    PdevPrinter(const PdevPrinter&) = delete;
    PdevPrinter& operator=(const PdevPrinter&) = delete;
    HANDLE handle = nullptr;
};

// The model's defaults as the 5576-byte DC DEVMODE, with field setters for the tests.
class DcDevmode {
public:
    explicit DcDevmode(HANDLE printer, const DdmDcTrailer* trailer = nullptr) : bytes(kDdmDcDevmodeSize)
    {
        DdmContext* context = ddm_OpenContext(printer);
        ok = context != nullptr && ddm_BuildDcDevmode(context, u"Pdev", trailer, bytes.data()) == 1;
        if (context != nullptr)
            ddm_CloseContext(context);
    }
    DEVMODEW* devmode() { return reinterpret_cast<DEVMODEW*>(bytes.data()); }
    template <typename T>
    void put(size_t offset, T value)
    {
        std::memcpy(bytes.data() + offset, &value, sizeof value);
    }
    void fields(DWORD f) { devmode()->dmFields = f; }
    // A setting through the value core (a number of the item's type).
    bool set(WORD id, WORD type, LONG value)
    {
        const LONG size = type == DDM_TYPE_BYTE ? 1 : (type == DDM_TYPE_SHORT || type == DDM_TYPE_WORD) ? 2 : 4;
        return acc_SetValue(id, bytes.data(), nullptr, type, size, &value) == DMA_OK;
    }
    void formName(const char16_t* name)
    {
        std::memset(devmode()->dmFormName, 0, sizeof devmode()->dmFormName);
        std::char_traits<char16_t>::copy(devmode()->dmFormName, name, std::char_traits<char16_t>::length(name));
    }

    std::vector<BYTE> bytes;
    bool ok = false;
};
