// Our stand-in for the outside device-configuration library: each entry point hands its call to
// the platform library, which keeps the devices and their scripts across loads of this library.
#include "DvqlDevice.h"

#define DVQL_EXPORT extern "C" __attribute__((visibility("default")))

DVQL_EXPORT void* DVQL_OpenDevice(const char* first, const char* second, int reserved)
{
    return PLT_DvqlOpenDevice(first, second, reserved);
}

DVQL_EXPORT int DVQL_CloseDevice(void* device)
{
    return PLT_DvqlCloseDevice(device);
}

DVQL_EXPORT int DVQL_SelectDevice(void* device, HWND owner, const char* port, const char* model, const char* element)
{
    return PLT_DvqlSelectDevice(device, owner, port, model, element);
}

DVQL_EXPORT int DVQL_SetAttribute(void* device, const char* name, const void* value)
{
    return PLT_DvqlSetAttribute(device, name, value);
}

DVQL_EXPORT int DVQL_GetValueBoolean(void* device, const char* name, WORD index, DWORD* out)
{
    return PLT_DvqlGetNumber(PltDvqlType::Boolean, device, name, index, out);
}

DVQL_EXPORT int DVQL_GetValueInteger(void* device, const char* name, WORD index, DWORD* out)
{
    return PLT_DvqlGetNumber(PltDvqlType::Integer, device, name, index, out);
}

#ifndef DVQL_WITHOUT_UINTEGER
DVQL_EXPORT int DVQL_GetValueUInteger(void* device, const char* name, WORD index, DWORD* out)
{
    return PLT_DvqlGetNumber(PltDvqlType::UInteger, device, name, index, out);
}
#endif

DVQL_EXPORT int DVQL_GetValueString(void* device, const char* name, WORD index, char* out)
{
    return PLT_DvqlGetString(device, name, index, out);
}
