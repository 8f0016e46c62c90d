// Forms and paper matching: the spooler's forms, the model's papers (options of item 8), and an
// incoming paper given as a code, a form name or dimensions, reconciled by index, name and size.
// Spooler forms measure in thousandths of a millimetre, papers in tenths; two sizes match within
// 10 tenths on both sides in either orientation (ddm_SizesMatch).
#pragma once
#include "Spooler.h"
#include "WinTypes.h"

struct DdmContext;

// A paper as a DEVMODE gives it: code (dmPaperSize), width and length in tenths of a millimetre,
// and an owned (GlobalAlloc) name or null.
struct DdmPaperRecord {
    SHORT code;
    SHORT width;
    SHORT length;
    LPWSTR name;
};
void ddm_FreePaperRecord(DdmPaperRecord* record);

constexpr SHORT kDdmPaperCustomSize = 256;   // DMPAPER_USER
constexpr SHORT kDdmPaperCustomRecord = 262; // the model paper that holds the custom size range
constexpr WORD kDdmPaperItem = 8;            // dmPaperSize
constexpr int kDdmFormNameChars = 32;        // CCHFORMNAME

// What a paper search may use, as dmFields bits: the code, the name, the dimensions.
constexpr DWORD kDdmSearchCode = 0x2;      // DM_PAPERSIZE
constexpr DWORD kDdmSearchDims = 0xC;      // DM_PAPERLENGTH | DM_PAPERWIDTH
constexpr DWORD kDdmSearchName = 0x10000;  // DM_FORMNAME
constexpr DWORD kDdmPaperFields = kDdmSearchCode | kDdmSearchDims | kDdmSearchName;

// Results of util_EnumForms.
constexpr int kDdmFormsOk = 1;
constexpr int kDdmFormsFailed = 3;
constexpr int kDdmFormsNoMemory = 10;

// The forms of EnumFormsW level 1 in one GlobalAlloc block the caller frees.
int util_EnumForms(HANDLE printer, FORM_INFO_1W** forms, DWORD* needed, DWORD* count);
int util_IsBuiltinForm(HANDLE printer, int index);
// A GlobalAlloc copy of form index's name (1-based), or null.
LPWSTR util_GetFormName(HANDLE printer, int index);

// Whether the printer's model offers index as a value of item 8.
int ddm_ModelHasPaper(HANDLE printer, int index);
// The model paper value of a spooler form: 1 found; 10 out of memory or no form name; else the
// model-file status that ended the walk over the options.
int ddm_MapFormToPaper(HANDLE printer, int formIndex, DWORD* paper);

// Bounds of the model's custom paper (code 262): margins plus the lower and upper limits. 1, or 0
// when the model has no such paper.
int ddm_GetCustomSizeRange(DdmContext* context, int code, LONG* minWidth, LONG* minLength, LONG* maxWidth,
                           LONG* maxLength);

// The model-paper check of a candidate form: 1 when the model knows it (a built-in form, or one
// named like a model paper) or a model paper of its size names another spooler form, which then
// replaces the candidate.
int ddm_CheckModelPaper(DdmContext* context, BYTE* devmode, BYTE* printerData, const FORM_INFO_1W* forms,
                        DWORD count, DdmPaperRecord* candidate);
// Among the collected form indexes (0-based), the one the incoming paper names: mode 1 by name,
// mode 4 by code; taken only when the model knows its name.
int ddm_PickKnownForm(DdmContext* context, BYTE* devmode, BYTE* printerData, const FORM_INFO_1W* forms,
                      const DWORD* collected, DWORD collectedCount, int mode, const DdmPaperRecord* incoming,
                      DdmPaperRecord* out);
// By size, preferring the form the code or name names (searchMask: kDdmSearch* bits).
int ddm_MatchFormBySize(DdmContext* context, BYTE* devmode, BYTE* printerData, HANDLE printer, DWORD searchMask,
                        const DdmPaperRecord* incoming, DdmPaperRecord* out);
// Mode 1 by name, mode 4 by 1-based form index.
int ddm_FindForm(DdmContext* context, BYTE* devmode, BYTE* printerData, HANDLE printer, int mode,
                 const DdmPaperRecord* incoming, DdmPaperRecord* out);
// The incoming paper resolved in the order its dmFields and the paper-dimension flag give.
int ddm_ResolveIncomingPaper(DdmContext* context, BYTE* devmode, BYTE* printerData, HANDLE printer,
                             const DdmPaperRecord* incoming, DdmPaperRecord* out, DWORD incomingFields,
                             int dimensionFlag);
