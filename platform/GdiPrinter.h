// Printer contexts: CreateDCW on a printer of the spooler's store opens the printer, loads its
// user-interface library (the printer's config file) and calls its DrvDocumentEvent at the
// points of a print job: CREATEDCPRE and CREATEDCPOST, STARTDOC and STARTDOCPOST around the
// job StartDocW makes in the store, STARTPAGE, ENDPAGE, ENDDOC, RESETDCPRE and RESETDCPOST,
// DELETEDC. The context keeps the DEVMODE the library hands out. ExtEscape, the document and
// page brackets and the drawing calls go to the context's device (GdiDevice.h): by default the
// PNG responder below, whose escapes answer from a script and whose pages are rasterised at a
// viewing resolution into one PNG file each.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "DevMode.h"
#include "GdiDevice.h"

struct DOCINFOW {
    int cbSize;
    LPCWSTR lpszDocName;
    LPCWSTR lpszOutput;
    LPCWSTR lpszDatatype;
    DWORD fwType;
};
static_assert(sizeof(DOCINFOW) == (sizeof(void*) == 8 ? 40 : 20));

// The input of CREATEDCPRE.
struct DOCEVENT_CREATEDCPRE {
    LPWSTR pszDriver;
    LPWSTR pszDevice;
    DEVMODEW* pdm;
    BOOL bIC;
};
static_assert(sizeof(DOCEVENT_CREATEDCPRE) == (sizeof(void*) == 8 ? 32 : 16));

constexpr int DOCUMENTEVENT_CREATEDCPRE = 1;
constexpr int DOCUMENTEVENT_CREATEDCPOST = 2;
constexpr int DOCUMENTEVENT_RESETDCPRE = 3;
constexpr int DOCUMENTEVENT_RESETDCPOST = 4;
constexpr int DOCUMENTEVENT_STARTDOC = 5;
constexpr int DOCUMENTEVENT_STARTPAGE = 6;
constexpr int DOCUMENTEVENT_ENDPAGE = 7;
constexpr int DOCUMENTEVENT_ENDDOC = 8;
constexpr int DOCUMENTEVENT_DELETEDC = 10;
constexpr int DOCUMENTEVENT_STARTDOCPOST = 13;
constexpr int QUERYESCSUPPORT = 8;
constexpr int SP_ERROR = -1;
constexpr int PHYSICALWIDTH = 110;
constexpr int PHYSICALHEIGHT = 111;
constexpr int PHYSICALOFFSETX = 112;
constexpr int PHYSICALOFFSETY = 113;

using PFN_DrvDocumentEvent = int (*)(HANDLE printer, HDC dc, int event, ULONG inSize, void* in, ULONG outSize,
                                     void* out);

extern "C" {
// driver "DISPLAY" (any case): the display's context. Otherwise device names a printer of the
// store; null when it is not there, when CREATEDCPRE answers -1, or when no device is made.
HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const DEVMODEW* mode);
// A new DEVMODE for a printer context outside a document (RESETDCPRE/RESETDCPOST); the context,
// or null.
HDC ResetDCW(HDC dc, const DEVMODEW* mode);
// The job's id, or SP_ERROR (no job is left in the store when STARTDOC or STARTDOCPOST refuse).
int StartDocW(HDC dc, const DOCINFOW* info);
// Called inside a document event (ENDDOC's extra page) they raise no event of their own.
int StartPage(HDC dc);
int EndPage(HDC dc);
int EndDoc(HDC dc);
int AbortDoc(HDC dc);
// QUERYESCSUPPORT answers whether the code is one of 0x5001..0x5031, 0x5043, 0x5044, 0x5100
// (or QUERYESCSUPPORT); those go to the device; any other code answers 0.
int ExtEscape(HDC dc, int code, int inSize, LPCSTR in, int outSize, LPSTR out);
}

// Makes a printer context's device; null refuses the context.
using GdiDeviceMaker = GdiDevice* (*)(const std::u16string& printer, void* data);
// The maker of the devices of printer contexts made from now on; null: the PNG responder.
void GDI_SetPrinterDeviceMaker(GdiDeviceMaker maker, void* data);

// Told of each document event a printer context hands its library, before the library answers.
using GdiEventObserver = void (*)(int event, void* data);
// The observer of the events of every printer context from now on; null: none.
void GDI_SetDocumentEventObserver(GdiEventObserver observer, void* data);

// The PNG responder's script and what it saw.
struct GdiPngResponder {
    // Pages go to folder/page-N.png (N from 1) at dpi dots per inch; an empty folder writes none.
    std::string folder;
    int dpi = 50;
    // Escapes answered by code: result and the bytes copied to the output. 0x5002 without a row
    // answers the context's DEVMODE; any other code without a row answers 1 and no bytes.
    struct Answer {
        int code;
        int result;
        std::vector<BYTE> bytes;
    };
    std::vector<Answer> answers;
    // Escape codes in the order they came with their input bytes, and the document steps (GDI_DOC_*).
    std::vector<int> escapes;
    std::vector<std::vector<BYTE>> inputs;
    std::vector<int> steps;
    // The DEVMODE bytes the context had at each escape 0x5002.
    std::vector<BYTE> lastDevmode;
    int pagesWritten = 0;
};
// Devices answering from the responder (which outlives them) for contexts made from now on.
void GDI_UsePngResponder(GdiPngResponder* responder);
