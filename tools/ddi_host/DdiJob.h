// A short document printed through the graphics library's DDI entry points as the graphics engine
// prints it: a driver folder with the libraries and a model, a printer in the platform's spooler,
// the DC DEVMODE the user-interface library would build, a PDEV and its surface, a spooler job,
// then StartDoc, per page StartPage, a black PATCOPY blit of one rectangle and SendPage, and
// EndDoc. What the decomposer wrote reaches the spooler's job through the spool library.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "DdiHarness.h"
#include "WinTypes.h"

struct DjLibraries {
    std::string zephren;
    std::string zephacc;
    std::string zephdec;
    std::string zspool;
    std::string zres;
    // The user-interface library, copied in as the printer's configuration file with the resource
    // file beside it (zephres.zrs from its own folder); empty: the folder has none.
    std::string zephui = {};
};

struct DjRect {
    LONG left, top, right, bottom; // surface pixels, right and bottom excluded
};

// A setting of the DC DEVMODE by its DDM id, written after the host's own: the number, or the
// text when one is given.
struct DjSetting {
    WORD id;
    LONG value;
    const char16_t* text = nullptr;
};

struct DjResult {
    bool ok = false;
    std::vector<uint8_t> job; // the spooler job's bytes
    std::string log;
};

// The library names of the host's model (strings 12 and 13): the decomposer's name rule makes
// DJ_DECOMPOSER_FILE of string 12 and the spool library's DJ_SPOOL_FILE; string 13 is the
// resource library. The folder holds the build's libraries under these names. The spooler names
// the driver file DJ_DRIVER_FILE in the folder (the driver folder is what precedes its ".dll").
inline constexpr const char* DJ_DECOMPOSER_STRING = "libzeph?S.so";
inline constexpr const char* DJ_DECOMPOSER_FILE = "libzephzd.so";
inline constexpr const char* DJ_SPOOL_FILE = "libzephIS.so";
inline constexpr const char* DJ_RESOURCE_FILE = "libzephrs.so";
inline constexpr const char* DJ_DRIVER_FILE = "zephren.dll";
// The user-interface library and the resource file it reads from its own folder.
inline constexpr const char* DJ_UI_FILE = "libzephui.so";
inline constexpr const char* DJ_UI_RESOURCE_FILE = "zephres.zrs";
// Model field 36 with those strings, as model-compiler text.
std::string DJ_LibraryStrings();

// The model records of the public settings a DC DEVMODE carries (orientation, scale, copies,
// colour, resolution, output paper), as model-compiler text.
std::string DJ_SettingsRecords();
// The printer's model: A4 only (paper code 2), 4 mm margins on every side, 600 dpi.
std::string DJ_ModelText();
// Makes the driver folder (a host path ending in a separator): a copy of libzephren.so (its module
// folder is where the copy lies), the other libraries linked in under the model's names, the
// user-interface library when given, and the model compiled there. False with the reason in log.
bool DJ_PrepareFolder(const std::string& folder, const DjLibraries& libraries, std::string& log);
// The host's printer of a driver folder put in the spooler's store, and its name; its
// configuration file is the folder's user-interface library when it has one.
void DJ_AddPrinter(const std::string& folder);
const char16_t* DJ_PrinterName();
// From now on the host's printer is the named printer of a machine folder (zephprops' --machine;
// the machine loaded in its place): its model, forms, printer data and user-interface library,
// the folder's graphics library, and its saved DEVMODE as the DC DEVMODE, the settings its user
// chose left as they are. False with the reason in log, also for a model the driver's reader
// does not read whole (DDC_Check.h).
bool DJ_UseMachinePrinter(const std::string& machine, const std::string& printer, std::string& log);
// The printer added and its DC DEVMODE built as the user-interface library builds it (the settings
// written after the host's own), through the library of the folder; false with the reason in log.
bool DJ_DcDevmode(const std::string& folder, std::vector<BYTE>& devmode, std::string& log,
                  const std::vector<DjSetting>& settings = {});
// A document open through the library of a driver folder: the driver, the printer, the PDEV and
// its surface, the spooler job.
struct DjDocument {
    DdiDriver driver{};
    bool bound = false; // the accessor binding of the host's own common library
    HANDLE printer = nullptr;
    DHPDEV pdev = nullptr;
    SURFOBJ surface{};
    DWORD jobId = 0;
    bool started = false; // DrvStartDoc succeeded
};

// Loads (unless the document's driver holds it already) and enables the library, opens the printer, makes the PDEV (its DC DEVMODE with the
// settings written) and its surface, starts a spooler job and DrvStartDoc; false at the first
// step that failed (close the document anyway).
bool DJ_OpenDocument(DjDocument& d, const std::string& folder, std::string& log,
                     const std::vector<DjSetting>& settings = {});
// StartPage, a black PATCOPY blit of the rectangle (none: a page without drawing), SendPage.
bool DJ_PrintPage(DjDocument& d, const DjRect* page, std::string& log);
// The same with a blit of each rectangle in turn.
bool DJ_PrintPageRects(DjDocument& d, const std::vector<DjRect>& rects, std::string& log);
// DrvEndDoc, the spooler job ended, surface and PDEV disabled, the library unloaded; the job's
// bytes into job when given. False when DrvEndDoc failed.
bool DJ_CloseDocument(DjDocument& d, std::vector<uint8_t>* job);
// Prints one page per rectangle through the library in the folder.
DjResult DJ_PrintDocument(const std::string& folder, const std::vector<DjRect>& pages,
                          const std::vector<DjSetting>& settings = {});
// The host's document: three pages, each a different rectangle.
std::vector<DjRect> DJ_SampleDocument();
// A page drawn by its own function between StartPage and SendPage.
using DjPageDrawing = bool (*)(DjDocument& d, std::string& log);
bool DJ_PrintDrawnPage(DjDocument& d, DjPageDrawing draw, std::string& log);
// The host's document, one drawn page after another: the paths page (DdiPagePaths.h), then the
// bit-block transfers (DdiPageImages.h).
const std::vector<DjPageDrawing>& DJ_HostDocument();
// A document of the drawn pages given, one after another, through the library in the folder.
DjResult DJ_PrintDrawnPages(const std::string& folder, const std::vector<DjPageDrawing>& pages);
DjResult DJ_PrintHostDocument(const std::string& folder);
