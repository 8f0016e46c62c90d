// The machine folder: one folder that holds what the platform stands in for across runs, so a
// program started later (zephprops, a fresh test process) finds the printers, settings and files
// an earlier one left. Text files in INI shape, written whole on save and read whole on load:
//
//   printers.ini     a section per printer: driver, driverPath, dataFile, configFile, port,
//                    refuseAllAccess (0/1), attributes (PRINTER_ATTRIBUTE_*, decimal) and devmode
//                    (base64; empty for none)
//   printer-data.ini a section per printer, a key per printer-data value (typed as below)
//   forms.ini        a section per printer, a key per form: flags, width, height, left, top,
//                    right, bottom (thousandths of a millimetre)
//   jobs.ini         a section per job ("job N"): printer, document, user, outputFile, dataType,
//                    status, pages, pagesStarted, pagesEnded, ended, writes, bytes (base64)
//   registry.ini     a section per key ("HKEY_CURRENT_USER\Software\..."; a key without values
//                    is an empty section), a key per value ("@" the default value):
//                    "sz:TEXT", "dword:0x0000002A", "binary:BASE64", other types "type7:BASE64"
//   folders.ini      [folders] temp, windows, system: driver paths, or paths relative to the
//                    machine folder for folders inside it
//   dvql/PORT.txt    the device-configuration library's script of a port (DvqlDevice.h's text
//                    form; the port name's unsafe characters as %XX)
//   c/               the machine's drive: a loaded or new machine maps "C:\" here
//                    (PLT_SetDriveRoot), so the host's own root stays out of sight
//
// Names of sections and keys escape "%", "=", ":", "[", "]", ";", "#", control characters and
// blanks at either end as %XX (UTF-8 bytes); values escape "%", control characters and blanks at
// either end. Python's configparser (RawConfigParser) reads every file. The system folder holds
// the MUI file "printui.dll" (a resource container with string 15380, the system's localized
// "Printing Preferences" title) when the machine has one.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Replaces the platform's printers, printer data, forms, jobs, registry and folders by those of
// the folder (a host path). A file that is missing counts as empty; false with the file and
// line in *error for a file that does not read.
bool PLT_LoadMachine(const std::string& folder, std::string* error);
// Writes them into the folder (made when missing), with the MUI file when a title is set. Every
// file is written whole beside the old one before any is replaced (FileReplace.h): false with
// *error naming the file that could not be written, and the folder as it was.
bool PLT_SaveMachine(const std::string& folder, std::string* error);
// A new machine in the folder: temp, windows and system folders inside it, the MUI title, and
// the HTML Help control's InprocServer32 value naming helpLibrary (a host path; none when
// empty). The platform's folders point into it; nothing is saved yet.
bool PLT_NewMachine(const std::string& folder, const std::string& helpLibrary, std::string* error);
// The first of the machine's own files (printers.ini ... folders.ini, dvql/) the folder holds, as
// its name; empty when it holds none, so that a new machine there would lose nothing.
std::string PLT_MachineFileIn(const std::string& folder);

// One run at a time changes a machine: a run that loads a machine to save it again holds the folder
// from before the load until after the save, so that the second of two runs loads what the first
// saved instead of saving over it. The hold is a lock on the folder itself, let go by
// PLT_UnlockMachine or when the process ends, however it ends.
struct PltMachineLock {
    int fd = -1;
};
// Takes the folder (which must be there) for this run. When another run holds it, calls waiting
// (when given) once and waits until that run lets it go. False with *error when the folder is not
// there or cannot be locked.
bool PLT_LockMachine(const std::string& folder, PltMachineLock* lock, const std::function<void()>& waiting,
                     std::string* error);
void PLT_UnlockMachine(PltMachineLock* lock);

// The system's localized "Printing Preferences" title the MUI file holds; empty for none.
void PLT_SetMuiTitle(std::u16string_view title);
std::u16string PLT_MuiTitle();

// The text of registry.ini and printer-data.ini as they would be saved now.
std::string PLT_RegistryText();
std::string PLT_PrinterDataText();

// The settings (registry and printer data) now, and what was written since such a snapshot: one
// line a value set or changed, "registry [KEY] NAME = VALUE" or "printer data [PRINTER] NAME =
// VALUE", and "... NAME removed" for a value gone; in file order.
struct PltSettingsSnapshot {
    std::string registry;
    std::string printerData;
};
PltSettingsSnapshot PLT_SnapshotSettings();
std::vector<std::string> PLT_SettingsWritten(const PltSettingsSnapshot& since);
