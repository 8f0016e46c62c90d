// The special descriptors of the item groups: for the items whose default, check or option
// list is not simply read from the model file, a fixed record and/or a handler, and the mask of
// operations the descriptor answers itself.
#pragma once
#include "WinTypes.h"
#include "ddm_Groups.h"
#include "ddm_Value.h"

struct DdmOptionList;

// Operation codes, also the bits of a descriptor's mask.
constexpr int kDdmOpDefault = 1;
constexpr int kDdmOpCheck = 2;
constexpr int kDdmOpListHeader = 4;
constexpr int kDdmOpListEntry = 8;
constexpr int kDdmOpPublicCheck = 16;
constexpr BYTE kDdmMaskAll = kDdmOpDefault | kDdmOpCheck | kDdmOpListHeader | kDdmOpListEntry | kDdmOpPublicCheck;

// Flags of a fixed record.
constexpr WORD kDdmFixedDefault = 0x2;
constexpr WORD kDdmFixedList = 0x10;

struct DdmFixedList {
    WORD kind;
    const void* numbers; // {first, second, text table}; no descriptor carries one
};

struct DdmFixedRecord {
    WORD flags;
    WORD type;
    LONG length; // characters of a text value; -1 for other types
    DWORD value;
    DdmFixedList list;
};

// What a handler is given and gives. Operation 1: devmode/printerData/printerName in; type,
// size and result (a number, or an allocated text or LOGFONTW) out. Operations 2 and 16: value
// (the item's value slot), valueType, devmode, printerData in. Operation 4: list, optionWord,
// resourceModule in; the list's control kind and count out. Operation 8: index and
// resourceModule in; result, type and text (a shared buffer) out. callerData/callerCount: the
// stamp names (item 298, a list of NUL-ended texts) or the caller's text table (LPCWSTR[]).
struct DdmHandlerArgs {
    BYTE* devmode;
    BYTE* printerData;
    LPCWSTR printerName;
    const void* value;
    WORD valueType;
    WORD type;
    DWORD size;
    DdmValueSlot result;
    DdmOptionList* list;
    DWORD optionWord;
    HMODULE resourceModule;
    int index;
    LPCWSTR text;
    const void* callerData;
    int callerCount;
};

// The descriptor of an id, or null (fills the group rows).
const DdmSpecialDescriptor* ddm_SpecialDescriptorOf(WORD id);
constexpr int kDdmSpecialDescriptorCount = 95;

// A list entry's answer: display text resource string (id + entry index) of the argument
// block's resource module (at most 255 characters), or text when id is 0; value the value text.
// Both live in buffers shared by every call until the next. 0 when the string is missing.
int ddm_SetHandlerText(UINT stringId, LPCWSTR text, LPCWSTR valueText, WORD valueType, DdmHandlerArgs* args);

// Resource strings the handlers use.
constexpr UINT kDdmStringNoStamp = 426;
