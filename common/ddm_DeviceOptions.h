// Device options: for models whose merge policy turns the form database on, the papers offered
// are the model's papers bound to spooler forms, then the spooler's other forms that fit the
// custom size range, each with its size and printable area (thousandths of a millimetre).
#pragma once
#include "WinTypes.h"

struct DdmContext;

struct DeviceOptionEntry {
    WORD formIndex; // 1-based spooler form; 0 for the model's custom paper
    WCHAR name[65];
    LONG width;
    LONG length;
    WORD paperId; // the model's paper code, or 512 + n for the n-th added form
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct DeviceOptionList {
    DeviceOptionEntry* entries;
    WORD modelCount;
    WORD addedCount;
};

constexpr WORD kDdmAddedFormBase = 512;

// Results.
constexpr int kDdmDoOk = 1;
constexpr int kDdmDoNoContext = -1;
constexpr int kDdmDoNoList = -2;
constexpr int kDdmDoNoMatch = -3;
constexpr int kDdmDoBad = -100;

// Count kinds: 1 model papers, 2 added forms, 3 all, 4 all but the custom entry. Answer and
// search kinds: 1 paper id, 2 form index, 3 name, 4 size (length/100 high, width/100 low).
int ddm_DeviceOptionsEnabled(DdmContext* context, BYTE* printerData);
int ddm_BuildDeviceOptions(HANDLE printer, DdmContext* context, BYTE* printerData);
int ddm_HasDeviceOptions(const DdmContext* context);
int ddm_FreeDeviceOptions(DdmContext* context);
int ddm_CountDeviceOptions(const DdmContext* context, LONG* count, int kind);
// key: a paper id or form index as a number, or a name (LPCWSTR) for kind 3. out: a WORD for
// answers 1 and 2, an LPCWSTR for 3, a ULONGLONG for 4.
int ddm_FindDeviceOption(const DdmContext* context, int searchBy, const void* key, int answerKind, void* out);
int ddm_GetDeviceOptionAt(const DdmContext* context, LONG index, int answerKind, void* out);
// Field 1 paper ids (WORD), 2 form indexes (WORD), 3 names (65 WCHARs each), 4 sizes (two
// LONGs each, tenths of a millimetre). out: a GlobalAlloc array. customSlot: the custom entry's
// element when it is listed (include-custom), else null.
int ddm_ListDeviceOptions(const DdmContext* context, int field, void** out, DWORD* bytes, int includeCustom,
                          void** customSlot);
// All in tenths of a millimetre.
int ddm_GetDeviceOptionMargins(const DdmContext* context, WORD paperId, LONG size[2], LONG printable[2],
                               LONG leftBottom[2], LONG rightTop[2]);
