// The printer-resident fonts a model describes in its kind-11 records (font_Kind11.h), made
// into device-font records with the engine's metrics when a PDEV is created, and the face list
// of every such record. Records whose names, metrics, widths, kerning table or code page lie
// outside the record's own data are left out of both.
#pragma once
#include "DdiFont.h"
#include "ddd_Query.h"
#include "fax_FontMetrics.h"
#include "pdev_State.h"

constexpr DWORD kFontNameChars = 32;
constexpr DWORD kFontSimBytes = sizeof(FONTSIM) + 3 * sizeof(FONTDIFF);
static_assert(kFontSimBytes == 72);

// One block on the PDEV heap: this head, then the IFIMETRICS with its names and FONTSIM, the
// kerning pairs with a zero pair at the end, and a copy of the kind-11 data.
struct DeviceFont {
    DWORD totalSize;
    DWORD ifiOffset;
    DWORD kerningCount;
    DWORD kerningOffset;
    DWORD rawSize;
    DWORD rawOffset;
    DWORD codePage;
    EXTTEXTMETRIC etm;
    DWORD widthsParsed;
    FaxMetricsReader widths; // over the copy of the data
    WORD advance[256];       // font units
};

struct FaceListEntry {
    WCHAR faceName[kFontNameChars + 1];
    BYTE pitchAndFamily;
    BYTE charSet;
    WORD weight;
    BYTE italic;
};

// The TrueType faces installed, as zero-terminated names one after another; exists is FALSE
// when they could not be listed (then no device font is kept).
struct InstalledFaces {
    const WCHAR* names;
    DWORD count;
    BOOL exists;
};

// 1 when every part the record names lies inside its data.
int font_CheckRecord(const BYTE* data, DWORD bytes);
// The record on the heap; null for a record font_CheckRecord refuses or no memory.
DeviceFont* pdev_BuildFontRecord(HANDLE heap, const BYTE* data, DWORD bytes);
IFIMETRICS* font_Ifi(DeviceFont* font);
FD_KERNINGPAIR* font_KerningPairs(DeviceFont* font);
// Reads the face name (and the device name behind it) of a checked record as ANSI text.
const char* font_FaceName(const BYTE* data);
const char* font_DeviceName(const BYTE* data);

// The model's kind-11 records into the table: every sound record into the face list, and those
// pdev_SelectDeviceFonts keeps as device fonts. 1, or 0 (the table left empty) for no records
// or no memory.
int font_LoadTable(DeviceFontTable* table, HANDLE heap, DddPairRef pair, const InstalledFaces& installed);
void font_FreeTable(DeviceFontTable* table, HANDLE heap);
// Whether the record at this place in the model's order becomes a device font. lastDevice holds
// the previous record's device name (at most 80 bytes) and is updated.
int pdev_SelectDeviceFonts(const BYTE* data, char* lastDevice, const InstalledFaces& installed);
// Lists the installed faces and loads the table of the PDEV; 1 or 0.
int pdev_LoadDeviceFonts(PdevState* pdev);
// The PDEV's device font of a face index (1-based); null outside 1..count.
DeviceFont* font_OfFace(PdevState* pdev, ULONG face);
