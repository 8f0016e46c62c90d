// Option lists: the values an item may take with their display texts and pictures, from the
// item's special descriptor or the model file, and the read accessors of a built list.
#pragma once
#include "WinTypes.h"
#include "ddm_Groups.h"
#include "ddm_Value.h"

struct DdmContext;

// One choice: the value (4 bytes, or for value type 6 an owned text), its owned display text,
// and the icon and palette made from the option's picture (null without one).
struct DdmOptionEntry {
    DdmValueSlot value;
    LPWSTR text;
    HANDLE icon;
    HANDLE palette;
};

struct DdmOptionList {
    WORD id;
    LPWSTR title;
    WORD controlKind;
    WORD valueType;
    LONG count; // -1 when the list has no entries
    DdmOptionEntry* entries;
};

// Control kinds with a meaning of their own; the model file's choice kinds are all others.
constexpr WORD kDdmKindNone = 0;
constexpr WORD kDdmKindRange = 4;
constexpr WORD kDdmKindRangeWithBlank = 6;

// Display units of paper texts.
struct DdmUnitSetting {
    DWORD inches;
    DWORD oneDecimal;
};

LPCWSTR ddm_GetOptionListTitle(const DdmOptionList* list);
WORD ddm_GetOptionListKind(const DdmOptionList* list);
int ddm_SetOptionListKind(DdmOptionList* list, WORD kind);
LONG ddm_GetOptionCount(const DdmOptionList* list);
// Frees texts, icons, owned values, the entries and the list; 1, or 0 for a null list.
int ddm_FreeOptionList(DdmOptionList* list);

// The list header (title, control kind, count) without entries, or null. For item 298 the
// user's stamp names are fetched into *stampNames (GlobalAlloc, the caller frees it).
DdmOptionList* ddm_BuildOptionList(HANDLE printer, DdmContext* context, WORD id, HMODULE resourceModule,
                                   DWORD optionWord, BYTE* devmode, BYTE* printerData,
                                   const DdmGroupRow** row, LPWSTR* stampNames);
// The complete list with entries and paper texts, or null. handlerArgument: the caller's text
// table (LPCWSTR[]) for the items whose handler lists it, with its count in the option word.
DdmOptionList* ddm_BuildOptionListChecked(HANDLE printer, DdmContext* context, WORD id, HMODULE resourceModule,
                                          DWORD optionWord, const void* handlerArgument, BYTE* devmode,
                                          BYTE* printerData, const DdmUnitSetting* units);

const DdmOptionEntry* ddm_GetOptionEntry(const DdmOptionList* list, LONG index);
const DdmValueSlot* ddm_GetOptionValue(const DdmOptionList* list, LONG index);
LPCWSTR ddm_GetOptionText(const DdmOptionList* list, LONG index);
HANDLE ddm_GetOptionIcon(const DdmOptionList* list, LONG index);
HANDLE ddm_GetOptionExtra(const DdmOptionList* list, LONG index);
// The first entry whose display text begins with text (case-sensitive), or null.
const DdmOptionEntry* ddm_FindOptionByText(const DdmOptionList* list, LPCWSTR text);
