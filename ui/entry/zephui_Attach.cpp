// The library entry of libzephui.so: DllInitialize runs when the library is loaded and again when
// it is unloaded, with the library's own handle (the one the loader hands out).
#include "Loader.h"
#include "zephui_Exports.h"

namespace {

HMODULE ownHandle()
{
    static const int anchor = 0;
    return PLT_ModuleOfAddress(&anchor);
}

__attribute__((constructor)) void attach()
{
    DllInitialize(ownHandle(), 1, nullptr);
}

__attribute__((destructor)) void detach()
{
    DllInitialize(ownHandle(), 0, nullptr);
}

} // namespace
