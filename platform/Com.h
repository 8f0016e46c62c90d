// Component creation as far as the driver libraries probe for a component: no class exists
// unless a host or test registers one (PLT_RegisterComClass).
#pragma once
#include "WinTypes.h"

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
static_assert(sizeof(GUID) == 16);
using CLSID = GUID;
using IID = GUID;

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);

// The slots every object starts with.
struct IUnknown;
struct IUnknownVtbl {
    HRESULT (*QueryInterface)(IUnknown* self, const IID* iid, void** object);
    ULONG (*AddRef)(IUnknown* self);
    ULONG (*Release)(IUnknown* self);
};
struct IUnknown {
    const IUnknownVtbl* lpVtbl;
};

extern "C" {
// S_OK on a thread's first call, S_FALSE on later ones; each needs its CoUninitialize.
HRESULT CoInitialize(LPVOID reserved);
void CoUninitialize(void);
HRESULT CoCreateInstance(const CLSID* clsid, IUnknown* outer, DWORD context, const IID* iid, LPVOID* object);
}

// A registered class hands out the object its factory makes for the interface it names.
using PltComFactory = IUnknown* (*)();
void PLT_RegisterComClass(const CLSID& clsid, const IID& iid, DWORD context, PltComFactory factory);
void PLT_UnregisterComClasses();
// Balance of the calling thread's CoInitialize and CoUninitialize calls.
int PLT_ComInitCount();
