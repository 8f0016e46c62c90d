// The optional COM entry component of the print-time prompt: an outside program of the machine
// that asks the user for the job's three values in its own way. The driver hands it a character
// filter and two further values per field, runs it, and stores the three "name=value" texts it
// answers.
#pragma once
#include <cstddef>
#include <string>

#include "Com.h"
#include "WinTypes.h"

struct DdmContext;

// The component's interface: the IUnknown slots, two slots the driver does not call, the value
// list of one field (its character filter, then its two further values, each terminated, the
// list ended by an empty text) under the field's name, and the run (the three names as such a
// list; the answer buffer and its size). S_OK is success.
struct IPrintEntry;
struct IPrintEntryVtbl {
    IUnknownVtbl unknown;  // called with the object as an IUnknown, as every caller of a COM object does
    HRESULT (*Reserved1)(IPrintEntry* self);
    HRESULT (*Reserved2)(IPrintEntry* self);
    HRESULT (*SetFieldValues)(IPrintEntry* self, LPCSTR name, LPCSTR values);
    HRESULT (*Run)(IPrintEntry* self, HWND owner, LPCSTR names, LPSTR answer, DWORD answerSize);
};
struct IPrintEntry {
    const IPrintEntryVtbl* lpVtbl;
};

// The component is made by the class and interface the common library probes for
// (g_utilProbeClass, g_utilProbeInterface).
constexpr DWORD kEntryAnswerBytes = 1024;

// Creates and runs the component; its three values go to items 5174, 5176 and 5175 of the
// printer-wide block (the third scrambled with model feature bit 30). 1, or -1 (nothing stored).
int evt_RunEntryComponent(HWND owner, BYTE* devmode, BYTE* printerData, DdmContext* context);

// The component's answer: three "name=value" texts one after the other, each terminated within
// the buffer. Their values into out (bytes of the answer); false for a text without its
// terminator or its equals sign.
bool evt_SplitEntryAnswer(const char* answer, size_t size, std::string out[3]);
// The filter text of a field's classes: prefix, the single-byte ranges, a comma, the lead bytes of
// the double-byte ranges, each part read in pairs as hexadecimal ranges ("30-39"; a pair of equal
// ends one value, a pair whose end lies below its start none).
std::string evt_BuildCharFilter(const std::string& prefix, const std::string& single, const std::string& doubles);
