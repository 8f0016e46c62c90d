// zephprops' host: opens a printer's sheets as the system does. It loads the printer's
// user-interface library (PrinterUi.h: its configuration file, or the library the host names for
// every printer) through the platform loader, and "compstui.dll":
//   properties   DrvDevicePropertySheets through CommonPropertySheetUIW, a 24-byte
//                DEVICEPROPERTYHEADER (DPS_NOPERMISSION when the printer refuses full access);
//   preferences  DrvDocumentPropertySheets through CommonPropertySheetUIW, a 48-byte
//                DOCUMENTPROPERTYHEADER with DM_USER_DEFAULT | DM_PROMPT | DM_COPY, owned by a
//                window titled "<printer> Printing Preferences" under zephprops' top window; the
//                sheet takes that title too (the system's localized one when the machine has it);
//   defaults     the same call as the printer folder's defaults window makes it, the sheet
//                titled "<printer> Printing Defaults" and owned by zephprops' top window; on
//                OK both keep the DEVMODE the sheet gave back as the printer's (one user), which
//                the next sheet starts from;
//   document     DocumentPropertiesW (the library's DrvDocumentProperties) with DM_PROMPT |
//                DM_COPY on a DEVMODE file (none: no input), the DEVMODE it gives back written
//                to the output file on OK.
#pragma once
#include <string>

#include "WinTypes.h"

enum class ZpSheet { Properties, Preferences, Defaults, Document };

struct ZpRequest {
    ZpSheet sheet;
    std::u16string printer;
    std::string in, out;  // document: DEVMODE files (in empty or "-": none)
};

struct ZpResult {
    LONG answer;          // the common UI's or DocumentPropertiesW's answer
    DWORD sheetResult;    // the result the sheet reported (CPSUI_OK, CPSUI_CANCEL)
    std::string problem;  // why nothing ran, empty when it did
};

ZpResult ZP_RunSheet(const ZpRequest& request);
// The host's top window "zephprops", made with the first sheet (again after it was closed): the
// desktop the sheets open from, the whole screen below them.
HWND ZP_TopWindow();

// Adds a printer whose user-interface library is library, model file model and driver's help
// file helpFile (host paths; no model or help file: none), with the nine built-in forms Letter to
// A4 in the order of the standard paper codes, and has the library set it up as the spooler does
// at installation (DrvPrinterEvent, PRINTER_EVENT_INITIALIZE) when it exports that.
void ZP_AddPrinter(const std::u16string& name, const std::string& library, const std::string& model,
                   const std::u16string& port = u"USB001", const std::string& helpFile = {});
