// zephprops: a printer's sheets as the system shows them, and tours of them for a person to look
// at (PNG files and window trees). See ZP_Host.h and ZP_Tour.h; --help prints the usage.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DDC_Check.h"
#include "DvqlDevice.h"
#include "Loader.h"
#include "Machine.h"
#include "Path.h"
#include "PrinterUi.h"
#include "Spooler.h"
#include "ZP_Host.h"
#include "ZP_Tour.h"
#include "ZP_Viewer.h"

namespace {

constexpr char kUsage[] =
    "usage: zephprops [--machine DIR] [--ui LIBRARY] [--written FILE]\n"
    "                 PRINTER properties|preferences|defaults\n"
    "       zephprops [--machine DIR] [--ui LIBRARY] [--written FILE] PRINTER document IN OUT\n"
    "       zephprops [--machine DIR] [--ui LIBRARY] [--written FILE] --tour FILE --out DIR [--ids]\n"
    "       zephprops --machine DIR --new PRINTER LIBRARY [--force] [--model FILE] [--help-file FILE]\n"
    "                 [--help-library FILE]\n"
    "       zephprops --machine DIR --add PRINTER LIBRARY [--replace] [--model FILE] [--help-file FILE]\n"
    "                 [--port PORT] [--device-script FILE]\n"
    "The machine folder keeps the printers, their settings and the registry between runs; --new\n"
    "makes one with a printer whose user-interface library is LIBRARY (and model file FILE, the\n"
    "driver's help file FILE that the sheets' help opens through the HTML Help control of\n"
    "--help-library); it refuses a folder that already holds a machine unless --force says to\n"
    "make the new one in its place, losing the old one's printers, jobs and registry. --add adds a\n"
    "printer to the folder's machine (the printer's data initialised by the library's printer\n"
    "event when it has one); it refuses a name the machine has unless --replace says to replace\n"
    "that printer, its model and its saved settings; both refuse a library that does not load and a\n"
    "model file the driver's reader does not read whole. The port is PORT (USB001 when not\n"
    "given); FILE is the script the device-configuration library's device answers on that port\n"
    "with (lines \"ATTRIBUTE INDEX boolean|integer|uinteger|string VALUE\"). A sheet needs a user:\n"
    "with a display the viewer shows it; a tour plays a script of the user's steps instead and\n"
    "writes a PNG and the window tree at every stop into the --out folder (--ids draws each\n"
    "control's id over its frame, to hold a picture against the control tables). IN may be - for\n"
    "no DEVMODE. Each run prints the settings it wrote, a long value by its size; --written FILE\n"
    "keeps them whole. One run at a time uses a machine folder: a second waits for the first to end.\n";

// Returns 2 with or without a problem, so a caller can end the run by returning this call's
// result; --help drops it and exits with 0. A null problem means the text was asked for, so it
// goes to stdout instead of stderr.
int usage(const char* problem)
{
    if (problem != nullptr)
        std::fprintf(stderr, "zephprops: %s\n", problem);
    std::fputs(kUsage, problem != nullptr ? stderr : stdout);
    return 2;
}

// A value longer than this is shown by its size: a DEVMODE is thousands of characters of base64,
// and a line that long hides the error among the lines beside it.
constexpr size_t kLongestValueShown = 80;

// A line of PLT_SettingsWritten with a long value as its kind and size ("binary: 4000 bytes", a
// text's first characters and its length).
std::string shortened(const std::string& line)
{
    const size_t equals = line.find(" = ");
    // The 3 is the length of the separator " = ". A line without a separator, or with a value of
    // up to 80 characters, comes back unchanged.
    if (equals == std::string::npos || line.size() - equals - 3 <= kLongestValueShown)
        return line;
    const std::string value = line.substr(equals + 3);
    // The kind is what stands before the first colon. A value without a colon gets an empty kind
    // and is treated as text below.
    const size_t colon = value.find(':');
    const std::string kind = value.substr(0, colon == std::string::npos ? 0 : colon);
    const std::string data = colon == std::string::npos ? value : value.substr(colon + 1);
    std::string shown;
    // The size test lets through only a kind with something after "type"; a bare "type" is shown
    // as text.
    if (kind == "binary" || (kind.rfind("type", 0) == 0 && kind.size() > 4)) {
        // Four base64 characters carry three bytes, less one for each trailing '='. 5336
        // characters ending in "==" give 5336 / 4 * 3 - 2 = 4000 bytes. When nothing but '=' or
        // nothing at all is there, find_last_not_of returns npos and the + 1 wraps it to 0.
        const size_t padding = data.size() - std::min(data.size(), data.find_last_not_of('=') + 1);
        shown = kind + ": " + std::to_string(data.size() / 4 * 3 - padding) + " bytes";
    } else {
        // The count is that of the whole value with its kind and colon, not of the data alone.
        shown = value.substr(0, kLongestValueShown) + "... (" + std::to_string(value.size()) + " characters)";
    }
    return line.substr(0, equals + 3) + shown;
}

// The settings the run wrote, one a line, long values shortened; whole in the file given.
bool reportWritten(const PltSettingsSnapshot& before, const std::string& wholeFile)
{
    // The lines come from comparing the settings now with the snapshot, so this has to run after
    // the sheet or tour is over.
    const std::vector<std::string> lines = PLT_SettingsWritten(before);
    std::string whole;
    for (const std::string& line : lines) {
        std::printf("written: %s\n", shortened(line).c_str());
        whole += "written: " + line + "\n";
    }
    if (wholeFile.empty())
        return true;
    // The file is replaced even when nothing was written, so an empty file stands for a run that
    // changed no settings.
    std::ofstream file(wholeFile, std::ios::binary | std::ios::trunc);
    file << whole;
    // One test covers a failed open, a failed write and a failed flush, since a stream that failed
    // earlier stays failed.
    if (!file.flush()) {
        std::fprintf(stderr, "zephprops: cannot write %s\n", wholeFile.c_str());
        return false;
    }
    return true;
}

// What the options of --new and --add leave for newMachine. An empty string means the option was
// not given.
struct NewPrinter {
    bool force = false;    // --new over a machine already there
    bool replace = false;  // --add over a printer of the same name
    std::string model;
    std::string helpFile;
    std::string helpLibrary;
    std::string port;
    std::string deviceScript;
};

// What would make a printer that cannot open, found before anything is loaded or written: no
// name, a library that is not there or does not load, a model the driver's reader refuses.
bool refused(const std::string& printer, const std::string& library, const NewPrinter& options, std::string* error)
{
    if (printer.empty()) {
        *error = "a printer needs a name";
        return true;
    }
    // An empty path is skipped in the loop, which is how a printer without a model file passes.
    const std::pair<const std::string*, const char*> files[] = {{&library, "user-interface library"},
                                                                {&options.model, "model file"}};
    for (const auto& [file, what] : files) {
        // With an error code the file test does not throw: a path that cannot be examined counts
        // as not there and gets the same message.
        std::error_code e;
        if (!file->empty() && !std::filesystem::is_regular_file(*file, e)) {
            *error = std::string("no ") + what + " " + *file;
            return true;
        }
    }
    // The load is only a trial, undone by FreeLibrary below. The path is made absolute and turned
    // into Windows form first, so the loader is given this very file and not a bare name to search
    // for.
    HMODULE ui = LoadLibraryW(PLT_HostPathToWindows(std::filesystem::absolute(library).string()).c_str());
    if (ui == nullptr) {
        *error = "the user-interface library " + library + " does not load";
        return true;
    }
    FreeLibrary(ui);
    std::string listing, fault;
    // The listing is required by the call but not shown; only the fault reaches the user.
    if (!options.model.empty() && !DDC_CheckModel(options.model, listing, &fault)) {
        *error = "the model file " + options.model + " does not read: " + fault;
        return true;
    }
    return false;
}

// What would lose the machine in the folder: a new one over it, unless --force says so.
bool holdsMachine(const std::string& machine, const NewPrinter& options, bool add, std::string* error)
{
    // With --add or --force the folder is not even looked at: an empty name here stands for
    // nothing to lose.
    const std::string held = add || options.force ? std::string() : PLT_MachineFileIn(machine);
    if (!held.empty())
        *error = machine + " already holds a machine (" + held + "); --force makes a new one in its place";
    return !held.empty();
}

// The folder held for this run (Machine.h), saying so when it waits for another run.
bool lockMachine(const std::string& machine, PltMachineLock* lock, std::string* error)
{
    // The callback only tells the user why the run stands still. The lock object belongs to the
    // caller, so the hold outlasts this function.
    return PLT_LockMachine(machine, lock, [&machine] {
        std::fprintf(stderr, "zephprops: another run is using the machine in %s; waiting for it to end\n",
                     machine.c_str());
        std::fflush(stderr);
    }, error);
}

bool hasPrinter(const std::string& name)
{
    // Names are compared without regard to case, so "Label" and "LABEL" are the same printer and
    // --add refuses the second.
    const std::u16string wide = PLT_Utf8ToWide(name);
    for (const PltPrinter& p : PLT_Printers())
        if (PLT_EqualNoCase(p.name, wide))
            return true;
    return false;
}

// Makes or loads the machine, adds one printer and saves. Returns 1 when a check, the lock, the
// load or the save fails, and 2 for a device script that cannot be read or parsed. The checks are
// chained through ok, so the first failure stops the later steps and its message is the one
// printed.
int newMachine(const std::string& machine, const std::string& printer, const std::string& library,
               const NewPrinter& options, bool add)
{
    std::string error;
    // Checked before the folder is made or locked: a refused run leaves no trace.
    bool ok = !refused(printer, library, options, &error);
    std::error_code e;
    // Only --new makes the folder; --add expects one that already holds a machine.
    if (ok && !add)
        std::filesystem::create_directories(machine, e);
    PltMachineLock lock;
    // The folder is examined after the lock is held. Of two --new runs on one folder, the second
    // waits, then finds the first one's machine and refuses unless it has --force.
    ok = ok && lockMachine(machine, &lock, &error) && !holdsMachine(machine, options, add, &error);
    ok = ok && (add ? PLT_LoadMachine(machine, &error) : PLT_NewMachine(machine, options.helpLibrary, &error));
    // The printer list can be searched only after the load has filled it, and a new machine needs
    // no such search.
    if (ok && add && !options.replace && hasPrinter(printer)) {
        error = "the machine in " + machine + " already has a printer \"" + printer +
                "\" (--replace replaces it, its model and its saved settings)";
        ok = false;
    }
    if (!ok) {
        std::fprintf(stderr, "zephprops: %s\n", error.c_str());
        return 1;
    }
    const std::string port = options.port.empty() ? std::string("USB001") : options.port;
    // The script is set on the port before the printer is added, so that a question put to the
    // device during the add finds its answers in place. A bad line ends the run before the save.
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
    // The machine keeps whole paths, so that its printers open from whatever folder a later run
    // starts in.
    const auto whole = [](const std::string& path) {
        // An empty path stays empty, so an option that was not given stays that way. Otherwise
        // "models/../a.bin" given in /work becomes /work/a.bin; the ".." is resolved in the text
        // alone, without following symbolic links.
        return path.empty() ? path : std::filesystem::absolute(path).lexically_normal().string();
    };
    ZP_AddPrinter(PLT_Utf8ToWide(printer), whole(library), whole(options.model), PLT_Utf8ToWide(port),
                  whole(options.helpFile));
    // The save comes last, so the error returns above leave the folder of an --add as it was
    // loaded.
    if (!PLT_SaveMachine(machine, &error)) {
        std::fprintf(stderr, "zephprops: %s\n", error.c_str());
        return 1;
    }
    std::printf("machine %s: printer \"%s\" with %s\n", machine.c_str(), printer.c_str(), library.c_str());
    return 0;
}

} // namespace

// Parses the command line, then takes one of three paths: making or adding a printer, playing a
// tour, or opening one sheet. The exit status is 2 for a wrong command line, a missing display or
// a script that does not read, 1 for other failures and 0 otherwise.
int main(int argc, char** argv)
{
    std::string machine, library, tour, out, written;
    NewPrinter options;
    std::vector<std::string> rest;
    bool makeNew = false;
    bool add = false;
    bool ids = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument whatever it looks like, a leading "--" included, and moves i
        // past it so that the loop does not see it again.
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
        // A branch yields true only when its option matched and its value is missing. An option
        // whose value was read falls through to the tests below with its name still in a, which is
        // why the unknown-option test has to list the same names: a new option with a value goes
        // in both places.
        if (a == "--machine" ? !value(&machine)
            : a == "--ui"    ? !value(&library)
            : a == "--tour"  ? !value(&tour)
            : a == "--out"   ? !value(&out)
            : a == "--help-file" ? !value(&options.helpFile)
            : a == "--help-library" ? !value(&options.helpLibrary)
            : a == "--model" ? !value(&options.model)
            : a == "--port" ? !value(&options.port)
            : a == "--device-script" ? !value(&options.deviceScript)
            : a == "--written" ? !value(&written)
                                    : false)
            return usage(("missing value of " + a).c_str());
        // The conditional picks the flag itself, not a copy, so the assignment sets makeNew or
        // add.
        if (a == "--new" || a == "--add")
            (a == "--new" ? makeNew : add) = true;
        else if (a == "--force" || a == "--replace")
            (a == "--force" ? options.force : options.replace) = true;
        else if (a == "--ids")
            ids = true;
        else if (a.rfind("--", 0) == 0 && a != "--machine" && a != "--ui" && a != "--tour" && a != "--out" &&
                 a != "--help-file" && a != "--help-library" && a != "--model" && a != "--port" && a != "--device-script" &&
                 a != "--written")
            return usage(("unknown option " + a).c_str());
        else if (a.rfind("--", 0) != 0)
            rest.push_back(a);
    }
    if (makeNew || add) {
        // The two positional arguments are the printer and its library; --new and --add together
        // are refused.
        if (machine.empty() || rest.size() != 2 || (makeNew && add))
            return usage("--new or --add takes --machine, a printer name and a library");
        if ((options.force && !makeNew) || (options.replace && !add))
            return usage("--force goes with --new, --replace with --add");
        return newMachine(machine, rest[0], rest[1], options, add);
    }
    std::string error;
    // The machine is held from its load to its save: a second run waits, then loads what this one
    // saved.
    PltMachineLock lock;
    // The order matters: the load runs only once the lock is held. Without --machine there is no
    // lock, load or save, and the run leaves no machine folder behind.
    if (!machine.empty() && (!lockMachine(machine, &lock, &error) || !PLT_LoadMachine(machine, &error))) {
        std::fprintf(stderr, "zephprops: %s\n", error.c_str());
        return 1;
    }
    // Set after the load, so that the library named on the command line has the last word.
    if (!library.empty())
        PLT_SetPrinterUiLibrary(library);
    // Taken after the load and before a sheet opens, so the report shows what the sheet or tour
    // wrote and not what the folder already held.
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
        // Stops and sheets are listed before the result is checked, so a tour that broke off still
        // shows how far it came.
        for (const std::string& png : r.stops)
            std::printf("stop: %s\n", png.c_str());
        for (const ZpResult& sheet : r.sheets)
            std::printf("sheet answered %d, result %u\n", sheet.answer, sheet.sheetResult);
        if (!r.ok) {
            std::fprintf(stderr, "zephprops: %s: %s\n", tour.c_str(), r.error.c_str());
            // No return here: what the tour wrote before it failed is still reported and saved.
            status = 1;
        }
    } else {
        if (rest.size() < 2)
            return usage("a printer and what to open");
        // The request starts as Properties, so that word needs no branch of its own; the last test
        // only checks that it stands alone.
        ZpRequest request{ZpSheet::Properties, PLT_Utf8ToWide(rest[0]), {}, {}};
        if (rest[1] == "preferences" && rest.size() == 2)
            request.sheet = ZpSheet::Preferences;
        else if (rest[1] == "defaults" && rest.size() == 2)
            request.sheet = ZpSheet::Defaults;
        else if (rest[1] == "document" && rest.size() == 4) {
            // A document needs both IN and OUT: "document a.bin" makes three arguments, not four,
            // and ends in the usage text.
            request.sheet = ZpSheet::Document;
            request.in = rest[2];
            request.out = rest[3];
        } else if (rest[1] != "properties" || rest.size() != 2)
            return usage("properties, preferences, defaults or document IN OUT");
        ZpResult r{};
        // False means the sheet could not be shown at all. Like the problem return below, this
        // leaves before the report and the save.
        if (!ZP_RunWithViewer([&request] { return ZP_RunSheet(request); }, &r))
            return usage("no display to show the sheet on: play a --tour instead");
        if (!r.problem.empty()) {
            std::fprintf(stderr, "zephprops: %s\n", r.problem.c_str());
            return 1;
        }
        std::printf("sheet answered %d, result %u\n", r.answer, r.sheetResult);
        // Only a negative answer counts as a failure; zero is a normal end.
        status = r.answer < 0 ? 1 : 0;
    }
    // Failing to write the --written file changes the exit status but does not keep the machine
    // from being saved.
    if (!reportWritten(before, written))
        status = 1;
    // Reached with status 1 too, after a failed tour or a negative answer, so the settings written
    // by then are kept for the next run.
    if (!machine.empty() && !PLT_SaveMachine(machine, &error)) {
        std::fprintf(stderr, "zephprops: %s\n", error.c_str());
        return 1;
    }
    return status;
}
