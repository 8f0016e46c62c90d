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
// The block whose start the pointer is (our handles are the blocks' addresses), else null; a pointer
// that is no block is told without reading the memory around it.
HGLOBAL GlobalHandle(LPCVOID pointer);
LPVOID GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
}

// Private heaps: blocks of a heap end with it. A heap made with a maximum of 0 grows without
// bound; one with a maximum refuses what would pass it.
constexpr DWORD HEAP_ZERO_MEMORY = 0x8;

extern "C" {
HANDLE HeapCreate(DWORD options, SIZE_T initialSize, SIZE_T maximumSize);
LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
// FALSE for a block that is not the heap's.
BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID block);
// Frees every block still in the heap. FALSE for a handle that is no live heap.
BOOL HeapDestroy(HANDLE heap);
}

// Blocks allocated and not yet freed, for tests that look for leaks.
long PLT_LiveGlobalBlocks();
// Makes the nth GlobalAlloc from now fail once (1: the next; 0: none).
void PLT_FailGlobalAlloc(long nth);
// Heaps created and not yet destroyed.
long PLT_LiveHeaps();
// Makes the nth HeapCreate or HeapAlloc from now fail once (1: the next; 0: none).
void PLT_FailHeapCreate(long nth);
void PLT_FailHeapAlloc(long nth);
// Makes the nth GlobalAlloc from now fail once (1: the next; 0: none).
void PLT_FailGlobalAlloc(long nth);
// GlobalAlloc calls so far, failed ones included: how many steps a run takes.
long PLT_GlobalAllocCount();
