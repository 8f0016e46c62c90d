// The device query: which options the printer has installed, what its input trays hold and under
// which address it answers, read over one of two paths and turned into settings. A printer on a
// local bidirectional port answers through the values its port's language monitor keeps in
// printer data ("LM_InputTray", "LM_<name>"); any other through the outside device-configuration
// library (devq_Binding.h), opened anew for every query. Which attributes are read and how the
// answers map to settings is data of the model file: option records (kind 22), papers (10), media
// (19), trays (5) and tray mappings (23).
#pragma once
#include <cstdint>

#include "WinTypes.h"

struct ControlRecord;
struct DdmContext;
struct DddJoinedCondition;
struct MessageContext;

// One value read: DDM id (0 an empty slot), value type, size in bytes, the number itself or for
// type 6 an owned wide text (GlobalAlloc).
struct DeviceValue {
    WORD id;
    WORD type;
    DWORD size;
    BYTE value[8];
};
static_assert(sizeof(DeviceValue) == 16);

struct DeviceValueList {
    WORD count;
    DeviceValue* values;
};

struct DeviceQueryResult {
    DeviceValue* address;        // item 8213, or null
    DeviceValue* communityName;  // item 8212, or null
    DeviceValue* snmpVersion;    // item 8214 (type 8, size 1), or null
    DeviceValueList group3;
    DeviceValueList trays;
    DeviceValueList others;
};

// The narrow strings handed to the library: port name, model name, device name, the library's
// path, model strings 7 and 8, element 0 of model-file field 37.
enum : int {
    kDevqPort,
    kDevqModel,
    kDevqDevice,
    kDevqLibrary,
    kDevqString7,
    kDevqString8,
    kDevqField37,
    kDevqRecordStrings
};
struct DeviceRecord {
    LPSTR strings[kDevqRecordStrings];
};

// A user paper slot: its paper code and size in tenths of a millimetre.
struct DevqUserPaper {
    WORD code;
    LONG width;
    LONG height;
};
constexpr WORD kDevqUserPaperSlots = 20;

// Where values come from: the printer's language-monitor values (printer set, no device), or
// the library's device.
struct DevqSource {
    HANDLE printer;
    void* device;
};

constexpr DWORD kDevqTextChars = 256;  // a type-6 answer: 512 bytes of wide text

// The query modes of a connection.
constexpr WORD kDevqModeQuery = 1;
constexpr WORD kDevqModeAddress = 2;

// Value types read: 1 boolean, 4 integer, 5 unsigned, 6 text; out: 32 bits for the numbers, 256
// wide characters for a text (terminated). 1 read, 0 not.
int devq_ReadValue(WORD type, DevqSource source, LPCWSTR name, WORD index, void* out);

// Null when a string cannot be had.
DeviceRecord* devq_BuildDeviceRecord(DdmContext* context, LPCWSTR port, LPCWSTR model, LPCWSTR device);
void devq_FreeDeviceRecord(DeviceRecord* record);
// The selected device, or 0 (nothing left open).
void* devq_OpenSession(HWND page, const DeviceRecord* record, WORD mode, LPCWSTR address);
// The address the device answers under into out (256 wide characters). 1 when read.
int devq_ResolveNetworkAddress(HWND page, DdmContext* context, LPCWSTR port, LPCWSTR model, LPCWSTR device,
                               LPCWSTR storedAddress, LPWSTR out);
int devq_IsLocalBidiPort(HANDLE printer, DdmContext* context);
// 1 when the zero-ended list holds an id of the device configuration (options, trays, names).
int devq_IsDeviceConfigItem(const WORD* ids);

// The option records' values. 1 (both lists empty without records), or 0.
int devq_QueryOptions(DevqSource source, DdmContext* context, DeviceValueList* group3, DeviceValueList* others);

// The tray values, six slots a device tray. 1, or 0.
int devq_QueryTrays(DevqSource source, DdmContext* context, WORD userCount, const DevqUserPaper* users,
                    DeviceValueList* trays, const DeviceValueList* group3);
// 1 holds, 0 not, -1 error (an option not queried, values that do not compare, an operator not
// known); an empty list holds.
int devq_TestTrayCondition(const DddJoinedCondition* conditions, WORD count, const DeviceValueList* group3);
// Slot 0 without outputs: 20. Slots 1 to 20: the code and the width, height and name (a pointer
// into the block) of the printer-wide block. 1, or 0.
int devq_GetUserPaperEntry(WORD slot, BYTE* printerData, WORD* code, LONG* width, LONG* height, LPCWSTR* name);

// 1 and *result (freed with devq_FreeQueryResult), or 0.
int devq_QueryDevice(HWND page, DdmContext* context, LPCWSTR port, LPCWSTR model, LPCWSTR device, WORD userCount,
                     const DevqUserPaper* users, DeviceQueryResult** result);
void devq_FreeQueryResult(DeviceQueryResult* result);
void devq_FreeValues(DeviceValueList* list);
// *value becomes a type-6 value of the item owning a copy of text (size 2 x characters + 2). 1,
// or 0 when memory runs out (*value untouched).
int devq_MakeTextValue(DeviceValue* value, WORD id, LPCWSTR text);
// Frees the text a type-6 value owns; other values own nothing.
void devq_FreeValueText(DeviceValue* value);
// Runs the query for the page and writes what it read into the page's settings. 1, or 0.
int devq_RunQueryAndApply(MessageContext* context, const ControlRecord* record);
