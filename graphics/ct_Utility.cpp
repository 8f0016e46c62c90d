/*
 * Gives the transforms their file reading, 3 x 3 matrix arithmetic and locked global memory. The
 * matrix functions copy plain float arrays into CstMat3, call the shared colour mathematics and
 * copy the result back.
 */
#include "ct_Transform.h"

#include "File.h"
#include "Memory.h"
#include "Renderer/CST_ColourMath.h"

LONG ct_ReadFully(HANDLE file, void* buffer, DWORD size)
{
    auto* at = static_cast<BYTE*>(buffer);
    DWORD total = 0;
    // ReadFile may deliver less than asked, so the rest is asked for again until a read of 0 bytes
    // marks the end. With 60 bytes left and size 100, the reads give 60 and then 0, and 60 is
    // returned.
    while (total < size) {
        DWORD read = 0;
        if (!ReadFile(file, at + total, size - total, &read, nullptr))
            return -1;
        if (read == 0)
            break;
        total += read;
    }
    return static_cast<LONG>(total);
}

void ct_LabToXyz(float lightness, float a, float b, const float white[3], float xyz[3])
{
    CST_LabToXyz(lightness, a, b, white, xyz);
}

int ct_Invert3(const float m[3][3], float out[3][3])
{
    CstMat3 in, inverse;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            in[r][c] = m[r][c];
    // The inverse is built in a local, so a failure leaves out as it was and out may be m itself.
    if (!CST_Invert3(in, inverse))
        return 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out[r][c] = inverse[r][c];
    return 1;
}

void ct_Multiply3(const float a[3][3], const float b[3][3], float out[3][3])
{
    CstMat3 x, y, product;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            x[r][c] = a[r][c];
            y[r][c] = b[r][c];
        }
    CST_Multiply3(x, y, product);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out[r][c] = product[r][c];
}

void ct_AdaptationMatrix(const float white[3], float out[3][3])
{
    CstMat3 a;
    CST_AdaptationMatrix(white, a);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out[r][c] = a[r][c];
}

void* ct_AllocLocked(SIZE_T size)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (block == nullptr)
        return nullptr;
    // Movable memory comes back as a handle; only locking yields an address, and a failed lock
    // must free the block here because the caller gets no handle.
    void* pointer = GlobalLock(block);
    if (pointer == nullptr)
        GlobalFree(block);
    return pointer;
}

void ct_FreeLocked(void* block)
{
    if (block == nullptr)
        return;
    // Callers hold only the address, so the handle is recovered from it; it must be the address
    // that ct_AllocLocked returned.
    HGLOBAL handle = GlobalHandle(block);
    if (handle == nullptr)
        return;
    GlobalUnlock(handle);
    GlobalFree(handle);
}
