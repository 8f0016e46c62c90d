// The model's configuration file (INI form, extension cfg, in the driver's folder, named after
// the chained model file): its Special1 settings (defaults, enforced values and display flags of
// a fixed set of items, and switches), its comment, and the INI readers the merge policy and the
// trace log share.
#pragma once
#include "WinTypes.h"

struct DdmContext;

constexpr WORD kCfgFlagDefault = 0x1;
constexpr WORD kCfgFlagEnforced = 0x2;
constexpr WORD kCfgFlagHide = 0x4;
constexpr WORD kCfgFlagDimout = 0x8;
constexpr WORD kCfgFlagShow = 0x10;

constexpr int kCfgMaxValueLength = 31;
constexpr int kCfgMaxKeyLength = 46;

struct Special1Item {
    WORD id;
    DWORD value;
    WORD flags;
};

struct Special1Switch {
    WORD id;
    DWORD value;
};

struct Special1Settings {
    WORD itemCount;
    WORD switchCount;
    Special1Item* items;
    Special1Switch* switches;
};

// The library folder and the chained file's name with "cfg" after its last dot (GlobalAlloc);
// null when the header or folder cannot be read or the name has no dot.
LPWSTR cfg_GetModelCfgPath(DdmContext* context);
// The library folder and "zephdrv.cfg".
LPWSTR cfg_GetDriverCfgPath();
// The file's size in bytes; 0 when it does not exist (or is empty).
DWORD cfg_GetFileSize(LPCWSTR path);

Special1Settings* cfg_LoadSpecial1(LPCWSTR modelName, LPCWSTR path);
Special1Settings* cfg_BuildSpecial1Settings(const Special1Item* items, WORD itemCount, const Special1Switch* switches,
                                            WORD switchCount);
int cfg_FreeSpecial1(Special1Settings* record);
// Mode 0: defaults and enforced values; mode 1: enforced values only.
int cfg_ApplySpecial1(const Special1Settings* record, BYTE* devmode, BYTE* printerData, int mode);
int cfg_GetSpecial1Default(WORD id, const Special1Settings* record, void* value, WORD type);
int cfg_GetSpecial1ItemFlags(WORD id, const Special1Settings* record, WORD* flags);
int cfg_IsSpecial1Enforced(WORD id, const Special1Settings* record);
LPWSTR cfg_GetCommentText(LPCWSTR modelName, LPCWSTR path);
// The mapped value of a configured one; 0 when the item's map does not list it.
int cfg_MapSpecial1Value(WORD id, DWORD configured, DWORD* mapped);
// Value names and leading decimal digits; 0 for an empty or unparsable text.
int cfg_ParseValue(LPCWSTR text, DWORD* value);
WORD cfg_SetItemNumber(WORD id, BYTE* devmode, BYTE* printerData, DWORD value);

// The model's section: its name with blanks, slashes and hyphens made underscores when the file
// has it (without regard to case), else "default". out holds capacity characters.
int cfg_SelectSection(LPCWSTR modelName, LPCWSTR path, LPWSTR out, DWORD capacity);
int cfg_HasSection(LPCWSTR path, LPCWSTR name);
// The section as "key=value" lines (GlobalAlloc, doubly terminated); null when empty.
LPWSTR cfg_ReadSection(LPCWSTR path, LPCWSTR section);
// From line n (1-based) on, the first (or with lastWins the last) line beginning with key
// (without regard to case): its line number and a GlobalAlloc copy of the rest; 0 when none.
int cfg_FindKeyOccurrence(int n, BOOL lastWins, LPCWSTR section, LPCWSTR key, LPWSTR* value);
// The first line beginning with key: the rest, at most kCfgMaxValueLength characters, into out
// (kCfgMaxValueLength + 1 characters). Keys longer than kCfgMaxKeyLength are never found.
int cfg_FindKeyValue(LPCWSTR section, LPCWSTR key, LPWSTR out);
