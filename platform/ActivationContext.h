// Activation contexts: nothing here reads a manifest, so a context changes nothing; what is kept
// is the thread's stack of activations, which must be undone in the order made. Deactivating a
// cookie that is not the top of the stack is refused and counted: a caller that leaves a context
// active, or ends one that another opened, is at fault.
#pragma once
#include "WinTypes.h"

using ULONG_PTR = uintptr_t;

struct ACTCTXW {
    ULONG cbSize;
    DWORD dwFlags;
    LPCWSTR lpSource;
    USHORT wProcessorArchitecture;
    WORD wLangId;
    LPCWSTR lpAssemblyDirectory;
    LPCWSTR lpResourceName;
    LPCWSTR lpApplicationName;
    HMODULE hModule;
};
static_assert(sizeof(ACTCTXW) == (sizeof(void*) == 8 ? 56 : 32));

constexpr DWORD ACTCTX_FLAG_RESOURCE_NAME_VALID = 0x8;
constexpr DWORD ACTCTX_FLAG_HMODULE_VALID = 0x80;
constexpr DWORD ERROR_SXS_INVALID_DEACTIVATION = 14054;

extern "C" {
// INVALID_HANDLE_VALUE for a missing record or a wrong size.
HANDLE CreateActCtxW(const ACTCTXW* context);
void AddRefActCtx(HANDLE context);
void ReleaseActCtx(HANDLE context);
BOOL ActivateActCtx(HANDLE context, ULONG_PTR* cookie);
BOOL DeactivateActCtx(DWORD flags, ULONG_PTR cookie);
}

// Activations on the calling thread not yet undone, contexts not yet released, and deactivations
// refused for being out of order.
int32_t PLT_ActivationDepth();
int32_t PLT_LiveActivationContexts();
int32_t PLT_ActivationFaults();
