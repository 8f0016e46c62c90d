// The global-memory family the driver libraries allocate their records and texts from.
// A block is fixed in place: the handle is the block's address, also for GMEM_MOVEABLE, and
// GlobalLock answers it unchanged.
#pragma once
#include "WinTypes.h"

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

extern "C" {
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// Null on success; the block itself when it is not one of ours.
HGLOBAL GlobalFree(HGLOBAL block);
HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags);
SIZE_T GlobalSize(HGLOBAL block);
// The block whose start the pointer is (our handles are the blocks' addresses), else null.
HGLOBAL GlobalHandle(LPCVOID pointer);
LPVOID GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
}

// Blocks allocated and not yet freed, for tests that look for leaks.
long PLT_LiveGlobalBlocks();
