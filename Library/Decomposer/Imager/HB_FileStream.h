// File streams over one path each: the page streams of the multi-stream formats are written
// through output streams and read back (or renamed) through input streams over the same files.
#pragma once
#include <cstdint>
#include <cstdio>

struct HB_HostContext;

// Both kinds share one slot layout; slot 3 writes for an output stream and reads for an
// input stream.
struct HB_FileStream {
    int32_t (*Open)(HB_FileStream* stream);
    int32_t (*Close)(HB_FileStream* stream);
    int32_t (*GetSize)(HB_FileStream* stream);
    int32_t (*Transfer)(HB_FileStream* stream, void* buffer, int32_t length);
    int32_t (*GetName)(HB_FileStream* stream, int32_t flag, const char** name);
    int32_t (*Destroy)(HB_FileStream* stream);
    HB_HostContext* context;
    char* path;
    FILE* file;
    int32_t size;  // bytes written since open, or the size found at open
};
using HB_OutputFileStream = HB_FileStream;
using HB_InputFileStream = HB_FileStream;

// Both keep a pool copy of the path; null when the pool has no room.
[[nodiscard]] HB_OutputFileStream* HB_CreateOutputFileStream(HB_HostContext* context, const char* path);
[[nodiscard]] HB_InputFileStream* HB_CreateInputFileStream(HB_HostContext* context, const char* path);
