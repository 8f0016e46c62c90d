// zephprops' host: opens a printer's sheets as the system does. It loads the printer's
// user-interface library (its configuration file, or the one named) through the platform loader
// and "compstui.dll", then:
//   properties   DrvDevicePropertySheets through CommonPropertySheetUIW, a 24-byte
//                DEVICEPROPERTYHEADER (DPS_NOPERMISSION when the printer refuses full access);
//   preferences  DrvDocumentPropertySheets through CommonPropertySheetUIW, a 48-byte
//                DOCUMENTPROPERTYHEADER with DM_USER_DEFAULT | DM_PROMPT | DM_COPY, owned by a
//                window titled "<printer> Printing Preferences" under zephprops' top window;
//   document     DrvDocumentProperties with DM_PROMPT | DM_COPY on a DEVMODE file (none: no
//                input), the DEVMODE it gives back written to the output file on OK.
#pragma once
#include <string>
#include <vector>

#include "WinTypes.h"

enum class ZpSheet { Properties, Preferences, Document };

struct ZpRequest {
    ZpSheet sheet;
    std::u16string printer;
    std::string library;  // host path; empty: the printer's configuration file
    std::string in, out;  // document: DEVMODE files (in empty or "-": none)
};

struct ZpResult {
    LONG answer;        // the common UI's or DrvDocumentProperties' answer
    DWORD sheetResult;  // the result the sheet reported (CPSUI_OK, CPSUI_CANCEL)
    std::string problem;  // why nothing ran, empty when it did
};

ZpResult ZP_RunSheet(const ZpRequest& request);
// DrvDocumentProperties of the printer's library (or the one named) as an application calls it:
// the size first (fMode 0), then the call with mode and the input DEVMODE (none when empty); the
// DEVMODE it gave back in *out (its public and private part) when the answer is IDOK.
ZpResult ZP_DocumentProperties(const std::u16string& printer, const std::string& library, DWORD mode,
                               const std::vector<BYTE>& in, std::vector<BYTE>* out);
// The host's top window, made with the first sheet and kept for the process.
HWND ZP_TopWindow();
