#include "DdiJob.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "DDC_Check.h"
#include "DDC_Compiler.h"
#include "DdiHarness.h"
#include "DdiPagePaths.h"
#include "DdiPageImages.h"
#include "Loader.h"
#include "Machine.h"
#include "Memory.h"
#include "Path.h"
#include "Spooler.h"
#include "SpoolerJobs.h"
#include "acc_Binding.h"
#include "ddm_Context.h"
#include "ddm_Convert.h"
#include "ddm_DcDevmode.h"
#include "ddm_Value.h"
#include "reg_JobNDev.h"
#include "util_Module.h"

namespace {

constexpr const char16_t* kPrinterName = u"DDI Host Printer";
constexpr ROP4 kPatCopy = 0xF0F0;
constexpr ULONG kGdiInfoLongs = 96;

// The machine folder's printer the host prints on in place of its own (DJ_UseMachinePrinter).
std::optional<PltPrinter>& machinePrinter()
{
    static std::optional<PltPrinter> printer;
    return printer;
}

HDEV engineDevice()
{
    static int device;
    return &device;
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

// A host without a module of its own takes the graphics library's, and gives it back before the
// library is freed: a later load of the library in the same run would find a stale handle.
bool bindAccessor(HMODULE driver)
{
    if (util_GetModuleHandle() == nullptr)
        util_SetModuleHandle(driver);
    return acc_Load(util_GetModuleHandle()) == 1;
}

void unbindAccessor(HMODULE driver, bool bound)
{
    if (bound)
        acc_Release();
    if (util_GetModuleHandle() == driver)
        util_SetModuleHandle(nullptr);
}

// The settings the job reads that the model's defaults leave at 0: black pages, one page per
// sheet, one-sided. A user's saved settings keep what they chose; only those still 0 are filled.
bool completeDevmode(BYTE* devmode, bool keepChosen = false)
{
    bool ok = true;
    for (const WORD id : {WORD{270}, WORD{295}, WORD{16}})
        if (!keepChosen || ddm_ItemNumber(id, devmode, nullptr) == 0)
            ok = ok && ddm_SetItemNumber(id, devmode, nullptr, 1) == 0;
    return ok;
}

// A machine's printer keeps the settings its user chose: its saved DEVMODE in the current
// layout, as the spooler hands it out, with nothing of the host's own written over it.
bool savedDevmode(HANDLE printer, DdmContext* context, BYTE* devmode)
{
    std::vector<BYTE> work(DDM_DEVMODE_SIZE);
    DWORD size = kDdmPrivateEnd;
    int converted = 0;
    void* info = ddm_GetPrinterDevmode(printer, context, work.data(), &size, &converted);
    if (info == nullptr)
        return false;
    GlobalFree(info);
    ddm_MakeDcDevmode(work.data(), nullptr, devmode);
    return completeDevmode(devmode, true);
}

// The DC DEVMODE as the user-interface library builds it, through the bound accessor.
bool buildDevmode(HANDLE printer, const std::vector<DjSetting>& settings, std::vector<BYTE>& devmode)
{
    devmode.assign(kDdmDcDevmodeSize, 0);
    DdmContext* context = ddm_OpenContext(printer);
    bool built = context != nullptr &&
                 (machinePrinter() ? savedDevmode(printer, context, devmode.data())
                                   : ddm_BuildDcDevmode(context, DJ_PrinterName(), nullptr, devmode.data()) == 1 &&
                                         completeDevmode(devmode.data()));
    for (const DjSetting& s : settings) {
        if (s.text == nullptr) {
            built = built && ddm_SetItemNumber(s.id, devmode.data(), nullptr, s.value) == 0;
            continue;
        }
        const LONG bytes = static_cast<LONG>((std::char_traits<char16_t>::length(s.text) + 1) * sizeof(WCHAR));
        built = built && ddm_SetValueArg(devmode.data(), nullptr, s.id, DDM_TYPE_STRING, bytes, s.text) == 0;
    }
    if (context != nullptr)
        ddm_CloseContext(context);
    return built;
}

// What the user-interface library's document events hand a machine printer's job at its start
// (the host's document raises none): the spooler keeps a printer's first 1576 bytes of settings,
// the sheet stores the rest beside them (a held job's long PIN among them), and the job's DEVMODE
// is given back whole, which the graphics library takes in place of its own (escape 0x5005).
bool handOverExtension(DjDocument& d, std::string& log)
{
    constexpr ULONG kGetDevmode = 0x5002;
    constexpr ULONG kSetDevmode = 0x5005;
    std::vector<BYTE> devmode(DDM_DEVMODE_SIZE);
    DdmContext* context = ddm_OpenContext(d.printer);
    bool ok = context != nullptr &&
              DDI_Call<PFN_DrvEscape>(&d.driver, INDEX_DrvEscape, &d.surface, kGetDevmode, ULONG{0}, nullptr,
                                      ULONG{DDM_DEVMODE_SIZE}, devmode.data()) == 1;
    if (ok) {
        (void)reg_ReadJobNDev(d.printer, context, devmode.data(), nullptr, nullptr, nullptr);
        ok = DDI_Call<PFN_DrvEscape>(&d.driver, INDEX_DrvEscape, &d.surface, kSetDevmode, ULONG{DDM_DEVMODE_SIZE},
                                     devmode.data(), ULONG{0}, nullptr) == 1;
    }
    if (context != nullptr)
        ddm_CloseContext(context);
    if (!ok)
        log += "the job's settings were not handed over\n";
    return ok;
}

}

const char16_t* DJ_PrinterName()
{
    return machinePrinter() ? machinePrinter()->name.c_str() : kPrinterName;
}

bool DJ_UseMachinePrinter(const std::string& machine, const std::string& printer, std::string& log)
{
    std::string error;
    if (!PLT_LoadMachine(machine, &error)) {
        log += error + "\n";
        return false;
    }
    const std::u16string name = PLT_Utf8ToWide(printer);
    for (const PltPrinter& p : PLT_Printers())
        if (p.name == name) {
            if (p.dataFile.empty()) {
                log += "the printer \"" + printer + "\" of " + machine + " has no model\n";
                return false;
            }
            // The model is read whole up front, as the model compiler's check reads it: a model
            // cut short or damaged fails here by name, not somewhere in the job.
            const std::string model = PLT_WindowsPathToHost(p.dataFile.c_str());
            std::string listing, fault;
            if (!DDC_CheckModel(model, listing, &fault)) {
                log += "the model " + model + " of the printer \"" + printer + "\" does not read: " + fault + "\n";
                return false;
            }
            machinePrinter() = p;
            return true;
        }
    log += "no printer \"" + printer + "\" in " + machine + "\n";
    return false;
}

void DJ_AddPrinter(const std::string& folder)
{
    if (machinePrinter()) {
        // Its own model, settings, forms and user-interface library; the folder's graphics library.
        PltPrinter p = *machinePrinter();
        p.driverPath = PLT_HostPathToWindows(folder + DJ_DRIVER_FILE);
        PLT_AddPrinter(p);
        return;
    }
    PltPrinter p;
    p.name = kPrinterName;
    p.driverName = u"Zeph Driver";
    p.driverPath = PLT_HostPathToWindows(folder + DJ_DRIVER_FILE);
    p.dataFile = PLT_HostPathToWindows(folder + "ddihost.ddd");
    std::error_code error;
    if (std::filesystem::exists(folder + DJ_UI_FILE, error))
        p.configFile = PLT_HostPathToWindows(folder + DJ_UI_FILE);
    p.forms = {PltForm{FORM_BUILTIN, u"A4", {210000, 297000}, {0, 0, 210000, 297000}}};
    PLT_AddPrinter(p);
}

bool DJ_DcDevmode(const std::string& folder, std::vector<BYTE>& devmode, std::string& log,
                  const std::vector<DjSetting>& settings)
{
    DdiDriver driver{};
    if (!DDI_LoadDriver(&driver, PLT_HostPathToWindows(folder + "libzephren.so").c_str())) {
        log += "the graphics library cannot be loaded\n";
        return false;
    }
    const bool bound = bindAccessor(driver.module);
    DJ_AddPrinter(folder);
    std::u16string name = DJ_PrinterName();
    HANDLE printer = nullptr;
    const bool built = bound && OpenPrinterW(name.data(), &printer, nullptr) && buildDevmode(printer, settings, devmode);
    if (printer != nullptr)
        ClosePrinter(printer);
    unbindAccessor(driver.module, bound);
    FreeLibrary(driver.module);
    if (!built)
        log += "no DC DEVMODE for the printer\n";
    return built;
}

std::string DJ_LibraryStrings()
{
    return std::string(" field 36 [\"s6\" \"s7\" \"s8\" \"s9\" \"s10\" \"s11\" \"") + DJ_DECOMPOSER_STRING + "\" \"" +
           DJ_RESOURCE_FILE + "\"]\n";
}

std::string DJ_SettingsRecords()
{
    return R"ddt(  record 4 7 { name "Orientation" control 2 default 1 options [811 812] }
  record 14 811 { name "Portrait" value value 2 1 }
  record 14 812 { name "Landscape" value value 2 2 }
  record 4 11 { name "Scale" control 2 default 1 options [813] }
  record 14 813 { name "100" value value 2 100 }
  record 4 12 { name "Copies" control 2 default 1 options [814] }
  record 14 814 { name "1" value value 2 1 }
  record 4 15 { name "Color" control 2 default 1 options [815] }
  record 14 815 { name "Mono" value value 2 1 }
  record 4 14 { name "Resolution" control 2 default 1 options [816] }
  record 14 816 { name "600" value value 5 0x02580258 }
  record 4 262 { name "Output paper" control 2 default 1 options [817] }
  record 14 817 { name "As document" value value 3 267 }
)ddt";
}

std::string DJ_ModelText()
{
    return R"ddt(file "ddihost.ddd" {
 identifier "ddih" version "V:1.0.0" format 5632
 model "DDI Host Printer" chain "ddihost2.ddd"
 field 2 700
 field 6 1
 field 10 1
 field 23 0
 field 26 0
 field 30 "Software\\Zeph DDI Host\\"
 field 39 [0 0]
)ddt" + DJ_LibraryStrings() + R"ddt(  record 4 8 { name "Paper size" control 1 default 1 options [801] }
  record 14 801 { name "A4" refkind 10 refid 9 value value 2 9 }
)ddt" + DJ_SettingsRecords() + R"ddt(  record 10 9 { name "A4" byte 2 a 1700 c 1710 b 1720 value1 0xFFFF d 0 }
  record 17 1700 { a (2100 2970) b (2100 2970) }
  record 17 1710 { a (100 100) b (2020 2890) }
  record 17 1720 { a (40 40) b (40 40) }
  record 15 1 { command "@PJL JOB MODE=" second "PRINTER" }
}
file "ddihost2.ddd" { identifier "ddih2" version "V:1.0.0" format 1024 model "second" }
)ddt";
}

bool DJ_PrepareFolder(const std::string& folder, const DjLibraries& libraries, std::string& log)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::string uiResources =
        libraries.zephui.empty() ? std::string()
                                 : (std::filesystem::path(libraries.zephui).parent_path() / DJ_UI_RESOURCE_FILE).string();
    const std::pair<const char*, const std::string*> links[] = {
        {"libzephren.so", &libraries.zephren}, {"libzephacc.so", &libraries.zephacc},
        {DJ_DECOMPOSER_FILE, &libraries.zephdec}, {DJ_SPOOL_FILE, &libraries.zspool},
        {DJ_RESOURCE_FILE, &libraries.zres}, {DJ_UI_FILE, &libraries.zephui}, {DJ_UI_RESOURCE_FILE, &uiResources}};
    for (const auto& [name, target] : links) {
        const std::string path = folder + name;
        std::filesystem::remove(path, error);
        if (target->empty())
            continue;
        // The driver libraries are copied: their folder is where the file lies, not where a link
        // points. The others are found by name in that folder.
        if (target == &libraries.zephren || target == &libraries.zephui)
            std::filesystem::copy_file(*target, path, error);
        else
            std::filesystem::create_symlink(std::filesystem::absolute(*target), path, error);
        if (error) {
            log += "cannot place " + std::string(name) + " in " + folder + ": " + error.message() + "\n";
            return false;
        }
    }
    std::vector<DdcOutput> outputs;
    std::string text;
    if (!DDC_Compile(DJ_ModelText(), outputs, text)) {
        log += "the model does not compile: " + text + "\n";
        return false;
    }
    for (const DdcOutput& out : outputs)
        if (!writeFile(folder + out.name, out.bytes)) {
            log += "cannot write " + out.name + "\n";
            return false;
        }
    return true;
}

std::vector<DjRect> DJ_SampleDocument()
{
    return {{500, 600, 2500, 1800}, {1000, 2000, 4000, 5000}, {0, 0, 1200, 1200}};
}

bool DJ_OpenDocument(DjDocument& d, const std::string& folder, std::string& log, const std::vector<DjSetting>& settings)
{
    if ((d.driver.module == nullptr &&
         !DDI_LoadDriver(&d.driver, PLT_HostPathToWindows(folder + "libzephren.so").c_str())) ||
        !DDI_EnableDriver(&d.driver)) {
        log += "the graphics library cannot be loaded and enabled\n";
        return false;
    }
    // The DC DEVMODE is built here as the user-interface library builds it, through the accessor;
    // a program with a module of its own keeps it, with an accessor in its folder.
    d.bound = bindAccessor(d.driver.module);
    DJ_AddPrinter(folder);
    std::u16string name = DJ_PrinterName();
    if (!d.bound || !OpenPrinterW(name.data(), &d.printer, nullptr)) {
        log += "the printer cannot be opened\n";
        return false;
    }
    std::vector<BYTE> devmode;
    const bool built = buildDevmode(d.printer, settings, devmode);
    ULONG caps[kGdiInfoLongs] = {};
    DEVINFO info{};
    if (built)
        d.pdev = DDI_Call<PFN_DrvEnablePDEV>(&d.driver, INDEX_DrvEnablePDEV, reinterpret_cast<DEVMODEW*>(devmode.data()),
                                             nullptr, ULONG{0}, nullptr, ULONG{sizeof caps}, caps, ULONG{sizeof info},
                                             &info, engineDevice(), nullptr, d.printer);
    if (d.pdev == nullptr) {
        log += "no PDEV for the printer\n";
        return false;
    }
    DDI_Call<PFN_DrvCompletePDEV>(&d.driver, INDEX_DrvCompletePDEV, d.pdev, engineDevice());
    const HSURF surface = DDI_Call<PFN_DrvEnableSurface>(&d.driver, INDEX_DrvEnableSurface, d.pdev);
    if (surface == nullptr) {
        log += "DrvEnableSurface failed\n";
        return false;
    }
    d.surface = DDI_MakeSurface(d.pdev, 0, 0);
    d.surface.hsurf = surface;
    std::u16string document = u"DDI host document";
    DOC_INFO_1W docInfo{document.data(), nullptr, nullptr};
    if (machinePrinter() && !handOverExtension(d, log))
        return false;
    d.jobId = StartDocPrinterW(d.printer, 1, reinterpret_cast<BYTE*>(&docInfo));
    if (d.jobId == 0) {
        log += "StartDocPrinterW failed\n";
        return false;
    }
    if (DDI_Call<PFN_DrvStartDoc>(&d.driver, INDEX_DrvStartDoc, &d.surface, document.data(), d.jobId) != TRUE) {
        log += "DrvStartDoc failed\n";
        return false;
    }
    d.started = true;
    return true;
}

bool DJ_PrintPage(DjDocument& d, const DjRect* page, std::string& log)
{
    return DJ_PrintPageRects(d, page != nullptr ? std::vector<DjRect>{*page} : std::vector<DjRect>{}, log);
}

bool DJ_PrintPageRects(DjDocument& d, const std::vector<DjRect>& rects, std::string& log)
{
    const char* failed = nullptr;
    if (DDI_Call<PFN_DrvStartPage>(&d.driver, INDEX_DrvStartPage, &d.surface) != TRUE)
        failed = "DrvStartPage";
    for (size_t i = 0; failed == nullptr && i < rects.size(); ++i) {
        RECTL rect = {rects[i].left, rects[i].top, rects[i].right, rects[i].bottom};
        BRUSHOBJ black{0x000000, nullptr, 0};
        POINTL origin{0, 0};
        if (DDI_Call<PFN_DrvBitBlt>(&d.driver, INDEX_DrvBitBlt, &d.surface, nullptr, nullptr, nullptr, nullptr, &rect,
                                    nullptr, nullptr, &black, &origin, kPatCopy) != TRUE)
            failed = "DrvBitBlt";
    }
    if (failed == nullptr && DDI_Call<PFN_DrvSendPage>(&d.driver, INDEX_DrvSendPage, &d.surface) != TRUE)
        failed = "DrvSendPage";
    if (failed != nullptr)
        log += std::string(failed) + " failed\n";
    return failed == nullptr;
}

bool DJ_CloseDocument(DjDocument& d, std::vector<uint8_t>* job)
{
    bool ok = true;
    if (d.started)
        ok = DDI_Call<PFN_DrvEndDoc>(&d.driver, INDEX_DrvEndDoc, &d.surface, FLONG{0}) == TRUE;
    if (d.jobId != 0)
        EndDocPrinter(d.printer);
    if (d.surface.hsurf != nullptr)
        DDI_Call<PFN_DrvDisableSurface>(&d.driver, INDEX_DrvDisableSurface, d.pdev);
    if (d.pdev != nullptr)
        DDI_Call<PFN_DrvDisablePDEV>(&d.driver, INDEX_DrvDisablePDEV, d.pdev);
    if (job != nullptr) {
        const std::vector<PltJob> jobs = PLT_Jobs(DJ_PrinterName());
        if (!jobs.empty())
            *job = jobs.back().bytes;
    }
    if (d.printer != nullptr)
        ClosePrinter(d.printer);
    unbindAccessor(d.driver.module, d.bound);
    DDI_UnloadDriver(&d.driver);
    d = DjDocument{};
    return ok;
}

DjResult DJ_PrintDocument(const std::string& folder, const std::vector<DjRect>& pages,
                          const std::vector<DjSetting>& settings)
{
    DjResult result;
    DjDocument d;
    bool ok = DJ_OpenDocument(d, folder, result.log, settings);
    for (size_t i = 0; ok && i < pages.size(); ++i)
        ok = DJ_PrintPage(d, &pages[i], result.log);
    result.ok = DJ_CloseDocument(d, &result.job) && ok;
    return result;
}

bool DJ_PrintDrawnPage(DjDocument& d, DjPageDrawing draw, std::string& log)
{
    const char* failed = nullptr;
    if (DDI_Call<PFN_DrvStartPage>(&d.driver, INDEX_DrvStartPage, &d.surface) != TRUE)
        failed = "DrvStartPage";
    else if (!draw(d, log))
        failed = "the page's drawing";
    else if (DDI_Call<PFN_DrvSendPage>(&d.driver, INDEX_DrvSendPage, &d.surface) != TRUE)
        failed = "DrvSendPage";
    if (failed != nullptr)
        log += std::string(failed) + " failed\n";
    return failed == nullptr;
}

const std::vector<DjPageDrawing>& DJ_HostDocument()
{
    static const std::vector<DjPageDrawing> pages = {DJ_DrawPathPage, DJ_DrawImagesPage};
    return pages;
}

DjResult DJ_PrintDrawnPages(const std::string& folder, const std::vector<DjPageDrawing>& pages)
{
    DjResult result;
    DjDocument d;
    bool ok = DJ_OpenDocument(d, folder, result.log);
    for (size_t i = 0; ok && i < pages.size(); ++i)
        ok = DJ_PrintDrawnPage(d, pages[i], result.log);
    result.ok = DJ_CloseDocument(d, &result.job) && ok;
    return result;
}

DjResult DJ_PrintHostDocument(const std::string& folder)
{
    return DJ_PrintDrawnPages(folder, DJ_HostDocument());
}
