// A set of file streams (all output or all input) that an encoder writes a page into, or
// that the output sink reads a page back from. Only the first active-count streams take part.
#pragma once
#include <cstdint>

#include "HB_FileStream.h"

struct HB_StreamArray {
    int32_t (*GetCount)(HB_StreamArray* array);
    int32_t (*SetActiveCount)(HB_StreamArray* array, int32_t count);
    int32_t (*GetActiveCount)(HB_StreamArray* array);
    HB_FileStream* (*GetStream)(HB_StreamArray* array, int32_t index);
    int32_t (*OpenAll)(HB_StreamArray* array);
    int32_t (*TransferAll)(HB_StreamArray* array, void* buffer, int32_t length);
    int32_t (*TransferOne)(HB_StreamArray* array, int32_t index, void* buffer, int32_t length);
    int32_t (*GetSizes)(HB_StreamArray* array, int32_t* sizes);
    int32_t (*CloseAll)(HB_StreamArray* array);
    int32_t (*Destroy)(HB_StreamArray* array);  // the streams stay with the caller
    HB_HostContext* context;
    HB_FileStream** streams;
    int32_t count;
    int32_t activeCount;
};

// Keeps a pool copy of the pointer array; the active count starts at 0.
[[nodiscard]] HB_StreamArray* HB_CreateStreamArray(HB_HostContext* context, HB_FileStream* const* streams,
                                                   int32_t count);
