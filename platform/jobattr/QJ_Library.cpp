// Our stand-in for the outside job-attribute library: each entry point hands its call to the
// platform library, which records it and answers the entry point's text.
#include "JobAttrLibrary.h"

// Packs the integer inputs of each query into a list and sends it through one helper, which builds
// the call record, passes the caller's buffer and size on, and reports success both as the return
// value and through an optional pointer.
#define QJ_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

int answer(PltJobAttrEntry entry, std::vector<int> arguments, const char* owner, char* out, int* size, DWORD* value)
{
    // The incoming size is read before the call below, which receives the same pointer and may
    // change it. A null owner is recorded as an empty string and a null size as 0.
    PltJobAttrCall call{entry, std::move(arguments), owner != nullptr ? owner : "", size != nullptr ? *size : 0};
    const int ok = PLT_AnswerJobAttrCall(call, out, size);
    if (value != nullptr)
        *value = ok ? 1 : 0;
    // Returned as received, while *value is reduced to 0 or 1.
    return ok;
}

} // namespace

QJ_EXPORT int DHGetQJCLStringOfNup(int mode, char* out, int* size, DWORD* value)
{
    return answer(PltJobAttrEntry::Nup, {mode}, nullptr, out, size, value);
}

QJ_EXPORT int DHGetQJCLStringOfHostAddress(char* out, int* size, DWORD* value)
{
    return answer(PltJobAttrEntry::HostAddress, {}, nullptr, out, size, value);
}

QJ_EXPORT int DHGetQJCLStringOfJobOwnerFromInputA(int kind, const char* owner, int layout, int tray, char* out, int* size,
                                                  DWORD* value)
{
    return answer(PltJobAttrEntry::OwnerFromInput, {kind, layout, tray}, owner, out, size, value);
}

QJ_EXPORT int DHGetQJCLStringOfJobOwnerStringFromUserHostName(int kind, int layout, int tray, char* out, int* size,
                                                              DWORD* value)
{
    return answer(PltJobAttrEntry::OwnerFromUserHost, {kind, layout, tray}, nullptr, out, size, value);
}

QJ_EXPORT int DHGetQJCLStringOfHostNameEx(int kind, char* out, int* size, int flags, DWORD* value)
{
    // The flags are recorded second, although they follow the size in the signature.
    return answer(PltJobAttrEntry::HostName, {kind, flags}, nullptr, out, size, value);
}
