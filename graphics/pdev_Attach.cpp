// The library entry of the shared library: attach when the library is loaded and detach when it is
// unloaded, with the library's own handle (the one the loader hands out), so no 29th export is
// needed and the module folder is the library's.
#include "Loader.h"
#include "pdev_Entry.h"

namespace {

HMODULE ownHandle()
{
    static const int anchor = 0;
    return PLT_ModuleOfAddress(&anchor);
}

__attribute__((constructor)) void attach()
{
    pdev_DllEntry(ownHandle(), DLL_PROCESS_ATTACH, nullptr);
}

__attribute__((destructor)) void detach()
{
    pdev_DllEntry(ownHandle(), DLL_PROCESS_DETACH, nullptr);
}

}
