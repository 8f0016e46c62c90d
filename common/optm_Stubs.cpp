/*
 * Answers calls to the optional module without doing its work: arguments are checked, a handle's
 * memory can be freed, and the rest comes back as a negative code. No state is kept, so calls may
 * come in any order.
 */
#include "optm_Stubs.h"

#include "Memory.h"

namespace {

constexpr int kAbsent = -100;

}  // namespace

int optm_Open(const void*, DWORD)
{
    return kAbsent;
}

int optm_Close(OptmHandle*)
{
    return kAbsent;
}

int optm_Probe()
{
    return -101;
}

int optm_Submit(DWORD flag, LPCWSTR first, LPCWSTR second, const void* data)
{
    if (flag == 0 || first == nullptr || second == nullptr || data == nullptr)
        return -1;
    // The block is neither filled nor sent; allocating it only decides between -5 and -100.
    HGLOBAL request = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, 16);
    if (request == nullptr)
        return -5;
    GlobalFree(request);
    return kAbsent;
}

int optm_FreeHandle(OptmHandle* handle)
{
    if (handle == nullptr)
        return -1;
    // The buffer goes first, because its handle is read from the record.
    GlobalFree(handle->buffer);
    GlobalFree(handle);
    return 1;
}

#ifdef ZEPH_GRAPHICS_LIBRARY
int optm_Send(OptmHandle** handle, int mode, const void* data)
{
    if (handle == nullptr || data == nullptr)
        return -1;
    if (*handle == nullptr)
        return -10;
    return mode == 1 ? -7 : -9;
}
#endif
