// The outside device-configuration library a model names (its file name is a model string): eight
// DVQL_* entry points that open a connection to a printer, select it by its port, set attributes
// and read named, indexed values. Every answer but OpenDevice's is 0 for success.
//
// Our stand-in (platform/dvql, libzdvql.so; libzdvql_nouint.so lacks DVQL_GetValueUInteger)
// keeps its devices here, in the platform library, so that a device handle outlives each unload of
// the library as the callers expect. What a device answers is a script per port, bound when the
// device is selected: (attribute, index) -> a boolean, integer, unsigned or string value. A value
// read as another type than its own, or not scripted, is not read (1). SetAttribute answers 0 and
// only logs the value; reads answer the script only. A test sets the scripts, fails entry points
// and reads every call back.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "WinTypes.h"

using DVQL_OpenDeviceProc = void* (*)(const char* first, const char* second, int reserved);
using DVQL_CloseDeviceProc = int (*)(void* device);
using DVQL_SelectDeviceProc = int (*)(void* device, HWND owner, const char* port, const char* model,
                                      const char* element);
using DVQL_SetAttributeProc = int (*)(void* device, const char* name, const void* value);
using DVQL_GetValueNumberProc = int (*)(void* device, const char* name, WORD index, DWORD* out);
using DVQL_GetValueStringProc = int (*)(void* device, const char* name, WORD index, char* out);

// The value types of a script, numbered as the driver's value types.
enum class PltDvqlType : int { Boolean = 1, Integer = 4, UInteger = 5, String = 6 };

// A scripted value: number for the three number types; text for a string, its bytes as the
// device sends them (up to 256, which leaves no room for a terminator).
struct PltDvqlValue {
    PltDvqlType type;
    int64_t number;
    std::string text;
};
using PltDvqlScript = std::map<std::pair<std::string, int>, PltDvqlValue>;

// One call as the stand-in received it. value: what was set (decimal for the 16-bit
// "_DVQL_LangId" and "_DVQL_Mode" and the 32-bit "_DVQL_SNMPVersion", else the narrow text) or
// what was read ("" when nothing was); arguments: the other texts in order (OpenDevice's two,
// SelectDevice's port, model and element).
struct PltDvqlCall {
    std::string entry;
    uintptr_t device;
    std::string attribute;
    int index;
    std::string value;
    std::vector<std::string> arguments;
};

// No scripts, no failures, no devices, no calls.
void PLT_ResetDvql();
void PLT_SetDvqlScript(const std::string& port, const PltDvqlScript& script);
std::map<std::string, PltDvqlScript> PLT_DvqlScripts();
// The entry point ("DVQL_OpenDevice", ...) answers failure: for the attribute named, or for every
// call of it when attribute is empty. fail false takes it back.
void PLT_FailDvqlEntry(const std::string& entry, const std::string& attribute, bool fail);
std::vector<PltDvqlCall> PLT_DvqlCalls();
// Devices opened and not yet closed.
long PLT_OpenDvqlDevices();

// A script in text form, one line a value: "ATTRIBUTE INDEX boolean|integer|uinteger|string VALUE"
// (the rest of the line is a string's value). False with the line in *error for a line that does
// not read.
bool PLT_ParseDvqlScript(const std::string& text, PltDvqlScript* script, std::string* error);
std::string PLT_DvqlScriptText(const PltDvqlScript& script);

// What the stand-in's entry points call.
void* PLT_DvqlOpenDevice(const char* first, const char* second, int reserved);
int PLT_DvqlCloseDevice(void* device);
int PLT_DvqlSelectDevice(void* device, HWND owner, const char* port, const char* model, const char* element);
int PLT_DvqlSetAttribute(void* device, const char* name, const void* value);
int PLT_DvqlGetNumber(PltDvqlType type, void* device, const char* name, WORD index, DWORD* out);
int PLT_DvqlGetString(void* device, const char* name, WORD index, char* out);
