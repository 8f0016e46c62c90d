// zephprops: a printer's sheets as the system shows them, and tours of them for a person to look
// at (PNG files and window trees). See ZP_Host.h and ZP_Tour.h; --help prints the usage.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DvqlDevice.h"
#include "Machine.h"
#include "Path.h"
#include "PrinterUi.h"
#include "Spooler.h"
#include "ZP_Host.h"
#include "ZP_Tour.h"
#include "ZP_Viewer.h"

namespace {

constexpr char kUsage[] =
    "usage: zephprops [--machine DIR] [--ui LIBRARY] PRINTER properties|preferences|defaults\n"
    "       zephprops [--machine DIR] [--ui LIBRARY] PRINTER document IN OUT\n"
    "       zephprops [--machine DIR] [--ui LIBRARY] --tour FILE --out DIR [--ids]\n"
    "       zephprops --machine DIR --new PRINTER LIBRARY [--model FILE] [--help-file FILE]\n"
    "                 [--help-library FILE]\n"
    "       zephprops --machine DIR --add PRINTER LIBRARY [--model FILE] [--help-file FILE]\n"
    "                 [--port PORT] [--device-script FILE]\n"
    "The machine folder keeps the printers, their settings and the registry between runs; --new\n"
    "makes one with a printer whose user-interface library is LIBRARY (and model file FILE, the\n"
    "driver's help file FILE that the sheets' help opens through the HTML Help control of\n"
    "--help-library), --add adds a printer to the folder's machine (the printer's data\n"
    "initialised by the library's printer event when it has one) at port PORT (USB001 when not\n"
    "given); FILE is the script the device-configuration library's device answers on that port\n"
    "with (lines \"ATTRIBUTE INDEX boolean|integer|uinteger|string VALUE\"). A sheet needs a user:\n"
    "with a display the viewer shows it; a tour plays a script of the user's steps instead and\n"
    "writes a PNG and the window tree at every stop into the --out folder (--ids draws each\n"
    "control's id over its frame, to hold a picture against the control tables). IN may be - for\n"
    "no DEVMODE.\n";

int usage(const char* problem)
{
    if (problem != nullptr)
        std::fprintf(stderr, "zephprops: %s\n", problem);
    std::fputs(kUsage, problem != nullptr ? stderr : stdout);
    return 2;
}

void reportWritten(const PltSettingsSnapshot& before)
{
    for (const std::string& line : PLT_SettingsWritten(before))
        std::printf("written: %s\n", line.c_str());
}

struct NewPrinter {
    std::string model;
    std::string helpFile;
    std::string helpLibrary;
    std::string port;
    std::string deviceScript;
};

int newMachine(const std::string& machine, const std::string& printer, const std::string& library,
               const NewPrinter& options, bool add)
{
    std::string error;
    if (add ? !PLT_LoadMachine(machine, &error) : !PLT_NewMachine(machine, options.helpLibrary, &error)) {
        std::fprintf(stderr, "zephprops: %s\n", error.c_str());
        return 1;
    }
    const std::string port = options.port.empty() ? std::string("USB001") : options.port;
    if (!options.deviceScript.empty()) {
        std::ifstream file(options.deviceScript);
        std::stringstream text;
        text << file.rdbuf();
        PltDvqlScript script;
        std::string line;
        if (!file || !PLT_ParseDvqlScript(text.str(), &script, &line)) {
            std::fprintf(stderr, "zephprops: %s: %s\n", options.deviceScript.c_str(),
                         file ? ("a line that does not read: " + line).c_str() : "cannot be read");
            return 2;
        }
        PLT_SetDvqlScript(port, script);
    }
    ZP_AddPrinter(PLT_Utf8ToWide(printer), library, options.model, PLT_Utf8ToWide(port), options.helpFile);
    if (!PLT_SaveMachine(machine, &error)) {
        std::fprintf(stderr, "zephprops: %s\n", error.c_str());
        return 1;
    }
    std::printf("machine %s: printer \"%s\" with %s\n", machine.c_str(), printer.c_str(), library.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::string machine, library, tour, out;
    NewPrinter options;
    std::vector<std::string> rest;
    bool makeNew = false;
    bool add = false;
    bool ids = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto value = [&](std::string* into) {
            if (i + 1 >= argc)
                return false;
            *into = argv[++i];
            return true;
        };
        if (a == "--help" || a == "-h") {
            usage(nullptr);
            return 0;
        }
        if (a == "--machine" ? !value(&machine)
            : a == "--ui"    ? !value(&library)
            : a == "--tour"  ? !value(&tour)
            : a == "--out"   ? !value(&out)
            : a == "--help-file" ? !value(&options.helpFile)
            : a == "--help-library" ? !value(&options.helpLibrary)
            : a == "--model" ? !value(&options.model)
            : a == "--port" ? !value(&options.port)
            : a == "--device-script" ? !value(&options.deviceScript)
                                    : false)
            return usage(("missing value of " + a).c_str());
        if (a == "--new" || a == "--add")
            (a == "--new" ? makeNew : add) = true;
        else if (a == "--ids")
            ids = true;
        else if (a.rfind("--", 0) == 0 && a != "--machine" && a != "--ui" && a != "--tour" && a != "--out" &&
                 a != "--help-file" && a != "--help-library" && a != "--model" && a != "--port" && a != "--device-script")
            return usage(("unknown option " + a).c_str());
        else if (a.rfind("--", 0) != 0)
            rest.push_back(a);
    }
    if (makeNew || add) {
        if (machine.empty() || rest.size() != 2 || (makeNew && add))
            return usage("--new or --add takes --machine, a printer name and a library");
        return newMachine(machine, rest[0], rest[1], options, add);
    }
    std::string error;
    if (!machine.empty() && !PLT_LoadMachine(machine, &error)) {
        std::fprintf(stderr, "zephprops: %s\n", error.c_str());
        return 1;
    }
    if (!library.empty())
        PLT_SetPrinterUiLibrary(library);
    const PltSettingsSnapshot before = PLT_SnapshotSettings();
    int status = 0;
    if (!tour.empty()) {
        if (out.empty() || !rest.empty())
            return usage("--tour takes --out and nothing else");
        std::ifstream file(tour);
        std::stringstream text;
        text << file.rdbuf();
        std::vector<ZpStep> steps;
        if (!file || !ZP_ReadTour(text.str(), &steps, &error)) {
            std::fprintf(stderr, "zephprops: %s: %s\n", tour.c_str(), file ? error.c_str() : "cannot be read");
            return 2;
        }
        const ZpTourResult r = ZP_PlayTour(steps, out, {ids, true});
        for (const std::string& png : r.stops)
            std::printf("stop: %s\n", png.c_str());
        for (const ZpResult& sheet : r.sheets)
            std::printf("sheet answered %d, result %u\n", sheet.answer, sheet.sheetResult);
        if (!r.ok) {
            std::fprintf(stderr, "zephprops: %s: %s\n", tour.c_str(), r.error.c_str());
            status = 1;
        }
    } else {
        if (rest.size() < 2)
            return usage("a printer and what to open");
        ZpRequest request{ZpSheet::Properties, PLT_Utf8ToWide(rest[0]), {}, {}};
        if (rest[1] == "preferences" && rest.size() == 2)
            request.sheet = ZpSheet::Preferences;
        else if (rest[1] == "defaults" && rest.size() == 2)
            request.sheet = ZpSheet::Defaults;
        else if (rest[1] == "document" && rest.size() == 4) {
            request.sheet = ZpSheet::Document;
            request.in = rest[2];
            request.out = rest[3];
        } else if (rest[1] != "properties" || rest.size() != 2)
            return usage("properties, preferences, defaults or document IN OUT");
        if (!ZP_ViewerAvailable())
            return usage("no display to show the sheet on: play a --tour instead");
        const ZpResult r = ZP_RunWithViewer([&request] { return ZP_RunSheet(request); });
        if (!r.problem.empty()) {
            std::fprintf(stderr, "zephprops: %s\n", r.problem.c_str());
            return 1;
        }
        std::printf("sheet answered %d, result %u\n", r.answer, r.sheetResult);
        status = r.answer < 0 ? 1 : 0;
    }
    reportWritten(before);
    if (!machine.empty() && !PLT_SaveMachine(machine, &error)) {
        std::fprintf(stderr, "zephprops: %s\n", error.c_str());
        return 1;
    }
    return status;
}
