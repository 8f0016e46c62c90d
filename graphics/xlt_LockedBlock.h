// A locked movable block of a translator's rows, given back when it goes out of scope.
#pragma once
#include "Memory.h"

struct XltLockedBlock {
    BYTE* data = nullptr;
    HGLOBAL handle = nullptr;
    XltLockedBlock() = default;
    XltLockedBlock(const XltLockedBlock&) = delete;
    XltLockedBlock& operator=(const XltLockedBlock&) = delete;
    ~XltLockedBlock()
    {
        if (handle != nullptr) {
            GlobalUnlock(handle);
            GlobalFree(handle);
        }
    }
};
