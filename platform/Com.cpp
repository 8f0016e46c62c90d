/*
 * Creates objects from a process-wide list of registered classes and counts each thread's
 * initialisations. Lookup compares identifiers bytewise under the mutex; the count is thread-local
 * and is not checked when an object is created.
 */
#include "Com.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace {

struct ComClass {
    CLSID clsid;
    IID iid;
    DWORD context;
    PltComFactory factory;
};

std::mutex comMutex;
std::vector<ComClass> classes;
thread_local int initCount = 0;

bool same(const GUID& a, const GUID& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

extern "C" {

HRESULT CoInitialize(LPVOID)
{
    return initCount++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize(void)
{
    if (initCount > 0)
        --initCount;
}

HRESULT CoCreateInstance(const CLSID* clsid, IUnknown* outer, DWORD context, const IID* iid, LPVOID* object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (clsid == nullptr || iid == nullptr || outer != nullptr)
        return E_FAIL;
    PltComFactory factory = nullptr;
    bool known = false;
    {
        std::lock_guard<std::mutex> guard(comMutex);
        for (const ComClass& c : classes)
            if (same(c.clsid, *clsid) && (c.context & context) != 0) {
                // Kept apart from factory so that a class found without the interface asked for
                // gives E_NOINTERFACE and an unknown class REGDB_E_CLASSNOTREG. With several full
                // matches the last registered one wins.
                known = true;
                if (same(c.iid, *iid))
                    factory = c.factory;
            }
    }
    if (!known)
        return REGDB_E_CLASSNOTREG;
    if (factory == nullptr)
        return E_NOINTERFACE;
    // Called after the lock is released, so a factory may itself create or register classes
    // without blocking on comMutex.
    IUnknown* made = factory();
    if (made == nullptr)
        return E_FAIL;
    *object = made;
    return S_OK;
}

}  // extern "C"

void PLT_RegisterComClass(const CLSID& clsid, const IID& iid, DWORD context, PltComFactory factory)
{
    std::lock_guard<std::mutex> guard(comMutex);
    classes.push_back({clsid, iid, context, factory});
}

void PLT_UnregisterComClasses()
{
    std::lock_guard<std::mutex> guard(comMutex);
    classes.clear();
}

int PLT_ComInitCount()
{
    return initCount;
}
