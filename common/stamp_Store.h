// Stamps: up to 32 per user of a printer under the per-user "Stamps" key (one 832-byte record a
// value, named by the stamp), seeded once from the machine key (field 30 + "Stamps") or from the
// six built-in stamps, whose names, texts and fonts are strings of the resource module.
// Results are 16-bit codes (kStamp*).
#pragma once
#include <cstddef>

#include "Gdi.h"
#include "Registry.h"
#include "WinTypes.h"

struct DdmContext;

constexpr int kStampOk = 1;
constexpr int kStampNameInUse = 2;
constexpr int kStampBuiltinName = 3;
constexpr int kStampListFull = 4;
constexpr int kStampNotFound = 6;
constexpr int kStampDifferent = 7;
constexpr int kStampNoKey = 8;
constexpr int kStampEnumFailed = 9;
constexpr int kStampWriteFailed = 10;
constexpr int kStampDeleteFailed = 11;
constexpr int kStampBufferTooSmall = 12;
constexpr int kStampNameOfTextStamp = 15;
constexpr int kStampNameOfPlainStamp = 16;
constexpr int kStampBuiltinNameNewText = 17;
constexpr int kStampMissing = 99;

constexpr DWORD kStampMaxStored = 32;
constexpr DWORD kStampNameChars = 33;
constexpr DWORD kStampTextChars = 65;
constexpr DWORD kStampBuiltinCount = 6;

// Also the stored value, so its layout is the stored one.
struct StampRecord {
    WCHAR name[kStampNameChars];  // at most 32 characters; the value name
    WCHAR text[kStampTextChars];  // at most 64 characters
    DWORD value196;
    WORD value200;
    WORD reserved;
    DWORD flag204;
    WORD value208;
    WORD value210;
    DWORD flag212;
    LOGFONTW font;
    WORD value308;
    WCHAR path[261];
};
static_assert(offsetof(StampRecord, text) == 66 && offsetof(StampRecord, value196) == 196 &&
              offsetof(StampRecord, flag204) == 204 && offsetof(StampRecord, value208) == 208 &&
              offsetof(StampRecord, flag212) == 212 && offsetof(StampRecord, font) == 216 &&
              offsetof(StampRecord, value308) == 308 && offsetof(StampRecord, path) == 310);
static_assert(sizeof(StampRecord) == 832);
constexpr DWORD kStampRecordSize = sizeof(StampRecord);

// Resource string ids of the numbers and the face; the rest constant.
struct StampFontDescription {
    UINT heightId;
    UINT escapementId;
    UINT orientationId;
    UINT charSetId;
    UINT faceId;
    LONG width;
    LONG weight;
    BYTE italic;
    BYTE underline;
    BYTE strikeOut;
    BYTE outPrecision;
    BYTE clipPrecision;
    BYTE quality;
    BYTE pitchAndFamily;
};

struct BuiltinStampRow {
    UINT nameId;
    UINT textId;
    DWORD value196;
    WORD value200;
    DWORD flag204;
    WORD value208;
    WORD value210;
    DWORD flag212;
    WORD value308;
    StampFontDescription font;
};

// Row 0 the fallback record, 1 to 6 the built-in stamps; null for another index.
const BuiltinStampRow* stamp_BuiltinRow(DWORD index);
// Missing or empty strings give "Undefined" (texts) and 0 (numbers).
int stamp_LoadBuiltin(StampRecord* record, const BuiltinStampRow* row);
int stamp_FontFromDescription(LOGFONTW* font, const StampFontDescription* description);
int stamp_GetDefaultFont(LOGFONTW* font);
int stamp_IsBuiltinName(LPCWSTR name);
// The six names, each with its NUL, and a final NUL. Neither buffer nor count: *byteSize the
// size needed, 1. Else 12 when *byteSize is short (then set to the size needed).
int stamp_ListBuiltinNames(LPWSTR buffer, DWORD* count, DWORD* byteSize);
// which 0: base + "Stamps", 1: base + "Stamps\Others"; *path a new GlobalAlloc block.
int stamp_GetMachineKeyPath(int which, DdmContext* context, LPWSTR* path);
// Writes "Stamps\Others" "Stamp Version" and the six built-in stamps; on failure nothing stays.
int stamp_CreateUserStamps(HKEY* key, HANDLE printer, DdmContext* context);
// The per-user "Stamps" key, seeded on first use.
int stamp_OpenUserKey(HKEY* key, HANDLE printer, DdmContext* context);

// Every REG_BINARY value of the key.
int stamp_Count(HANDLE printer, DWORD* count, DdmContext* context);
int stamp_GetStamp(HANDLE printer, LPCWSTR name, StampRecord* record, int builtin, DdmContext* context);
// Names of the stored records (at most 32), each with its NUL, and a final NUL; *count the
// names, *byteSize the size needed. 1 (or 9) when the buffer held everything, else 12.
int stamp_ListNames(HANDLE printer, LPWSTR buffer, DWORD* count, DWORD* byteSize, DdmContext* context);
int stamp_Exists(HANDLE printer, LPCWSTR name, DdmContext* context);
int stamp_Delete(HANDLE printer, LPCWSTR name, DdmContext* context);
// A name about to be given to a stamp, compared without regard to case; kind 1 a new text
// stamp, 2 a new stamp without text.
int stamp_CheckName(HANDLE printer, LPCWSTR name, DdmContext* context, int kind);
int stamp_Save(HANDLE printer, const StampRecord* record, DdmContext* context);
// Text, the fields at 196 to 215 and the font without lfQuality against the stored record.
int stamp_Compare(HANDLE printer, const StampRecord* record, DdmContext* context);
