// The job output object: hands the edge-sink chain the write function and the handle, writes
// byte records, and flushes the page streams of multi-stream formats. The callback kind
// (spool library or output file) copies streams through the write function; the file kind
// (one output per page) renames each stream's file next to the page's output path.
#pragma once
#include <cstdint>

struct HB_HostContext;
struct HB_StreamArray;

// Non-zero when the bytes were taken; *written receives how many.
using HB_WriteFunction = int32_t (*)(uint64_t handle, const void* bytes, int32_t length, int32_t* written);

constexpr int32_t HB_SINK_SET_HANDLE = 0;   // argument: HB_SinkHandle
constexpr int32_t HB_SINK_WRITE = 1;        // HB_SinkBytes
constexpr int32_t HB_SINK_SET_BASE = 2;     // HB_SinkPath
constexpr int32_t HB_SINK_SET_NAMES = 3;    // HB_SinkNames
constexpr int32_t HB_SINK_COPY_BYTES = 65536;

struct HB_SinkHandle {
    uint64_t handle;
};
struct HB_SinkBytes {
    const void* bytes;
    int32_t length;
};
struct HB_SinkPath {
    const char* path;
};
// One name and one extension per stream; a null array stands for empty strings.
struct HB_SinkNames {
    const char* const* names;
    const char* const* extensions;
};

struct HB_OutputSink {
    HB_WriteFunction (*GetWriteFunction)(HB_OutputSink* sink);
    uint64_t (*GetHandle)(HB_OutputSink* sink);
    int32_t (*Start)(HB_OutputSink* sink);
    int32_t (*FlushStreams)(HB_OutputSink* sink, HB_StreamArray* streams);
    int32_t (*Control)(HB_OutputSink* sink, int32_t code, const void* argument);
    int32_t (*CountPage)(HB_OutputSink* sink);
    int32_t (*Destroy)(HB_OutputSink* sink);
    HB_HostContext* context;
    HB_WriteFunction write;
    uint64_t handle;
    int32_t streamCount;
    int32_t pageCount;
    uint8_t* copyBuffer;              // callback kind
    char* basePath;                   // file kind
    const char* const* names;
    const char* const* extensions;
};

[[nodiscard]] HB_OutputSink* HB_CreateCallbackSink(HB_HostContext* context, HB_WriteFunction write, uint64_t handle,
                                                   int32_t streamCount);
[[nodiscard]] HB_OutputSink* HB_CreateFileSink(HB_HostContext* context, HB_WriteFunction write, uint64_t handle,
                                               int32_t streamCount, const char* basePath);
