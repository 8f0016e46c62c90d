/*
 * Builds both kinds of output sink as one shared record whose function pointers decide the
 * behaviour. createSink fills in the parts common to both, then each public constructor adds its
 * own buffer or path and its own flush, control and destroy functions. A flush goes through
 * flushEach, which passes the active streams one at a time to copyStream or renameStream. The
 * record, copy buffer and base path come from the host context and are returned to it on destroy,
 * so the context must outlive the sink.
 */
#include "HB_OutputSink.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "HBS_HostContext.h"
#include "HB_StreamArray.h"

namespace {

HB_WriteFunction getWriteFunction(HB_OutputSink* sink)
{
    return sink->write;
}

uint64_t getHandle(HB_OutputSink* sink)
{
    return sink->handle;
}

int32_t start(HB_OutputSink*)
{
    return 0;
}

int32_t countPage(HB_OutputSink* sink)
{
    ++sink->pageCount;
    return 0;
}

// One call of the write function; a refused call counts as nothing written.
int32_t writeAll(HB_OutputSink* sink, const void* bytes, int32_t length)
{
    int32_t written = 0;
    if (sink->write(sink->handle, bytes, length, &written) == 0)
        written = 0;
    // A partial write is a failure and the remainder is not retried: with 60 of 100 bytes taken
    // the result is -1, although those 60 have already gone out.
    return written == length ? 0 : -1;
}

int32_t setHandle(HB_OutputSink* sink, const void* argument)
{
    if (argument == nullptr)
        return -1;
    // Only the handle changes; the write function stays, so later writes and GetHandle use the new
    // value at once.
    sink->handle = static_cast<const HB_SinkHandle*>(argument)->handle;
    return 0;
}

int32_t writeRecord(HB_OutputSink* sink, const void* argument)
{
    auto* record = static_cast<const HB_SinkBytes*>(argument);
    // A negative length is refused before the callback can see it; zero is let through.
    if (record == nullptr || record->length < 0)
        return -1;
    return writeAll(sink, record->bytes, record->length);
}

// The callback kind has no files to name: base path and names are accepted and ignored.
int32_t callbackControl(HB_OutputSink* sink, int32_t code, const void* argument)
{
    switch (code) {
    case HB_SINK_SET_HANDLE:
        return setHandle(sink, argument);
    case HB_SINK_WRITE:
        return writeRecord(sink, argument);
    case HB_SINK_SET_BASE:
    case HB_SINK_SET_NAMES:
        return 0;
    default:
        return -1;
    }
}

// Copies one stream through the write function. A stream that cannot be read to its end
// fails the flush: a page cut short must never be reported as written.
int32_t copyStream(HB_OutputSink* sink, HB_FileStream* stream, int32_t)
{
    if (stream->Open(stream) != 0)
        return -1;
    for (;;) {
        // Each round reads at most one buffer. If every transfer fills it, 150000 bytes arrive as
        // 65536, 65536 and 18928, and the following 0 ends the loop.
        int32_t got = stream->Transfer(stream, sink->copyBuffer, HB_SINK_COPY_BYTES);
        if (got == 0)
            break;
        if (got < 0 || writeAll(sink, sink->copyBuffer, got) != 0) {
            // The copy has already failed, so the result of closing no longer matters, but the
            // opened stream must still be closed.
            stream->Close(stream);
            return -1;
        }
    }
    return stream->Close(stream) < 0 ? -1 : 0;
}

// Hands every active stream, in order, to the kind's own move; the first failure ends it.
int32_t flushEach(HB_OutputSink* sink, HB_StreamArray* streams,
                  int32_t (*move)(HB_OutputSink* sink, HB_FileStream* stream, int32_t index))
{
    if (streams == nullptr)
        return -1;
    // With no active streams the loop is skipped and the flush succeeds. Streams moved before a
    // failure stay moved.
    int32_t active = streams->GetActiveCount(streams);
    for (int32_t i = 0; i < active; ++i) {
        HB_FileStream* stream = streams->GetStream(streams, i);
        if (stream == nullptr || move(sink, stream, i) != 0)
            return -1;
    }
    return 0;
}

int32_t callbackFlush(HB_OutputSink* sink, HB_StreamArray* streams)
{
    return flushEach(sink, streams, copyStream);
}

int32_t callbackDestroy(HB_OutputSink* sink)
{
    // The buffer goes first because its pointer is stored in the sink.
    HBS_Free(sink->context, sink->copyBuffer);
    HBS_Free(sink->context, sink);
    return 0;
}

char* poolCopy(HB_HostContext* context, const char* text)
{
    size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(HBS_Alloc(context, static_cast<uint32_t>(length + 1)));
    if (copy != nullptr)
        std::memcpy(copy, text, length + 1);
    return copy;
}

int32_t setBasePath(HB_OutputSink* sink, const void* argument)
{
    auto* record = static_cast<const HB_SinkPath*>(argument);
    if (record == nullptr || record->path == nullptr)
        return -1;
    // The copy is made before the old path is freed, so a failed allocation leaves the old path in
    // force, and the argument may even point at the current one.
    char* copy = poolCopy(sink->context, record->path);
    if (copy == nullptr)
        return -1;
    HBS_Free(sink->context, sink->basePath);
    sink->basePath = copy;
    return 0;
}

int32_t setNames(HB_OutputSink* sink, const void* argument)
{
    auto* record = static_cast<const HB_SinkNames*>(argument);
    if (record == nullptr)
        return -1;
    // Only the pointers are kept: the arrays and their strings must stay alive until the last
    // flush that uses them, with an entry for every active stream.
    sink->names = record->names;
    sink->extensions = record->extensions;
    return 0;
}

int32_t fileControl(HB_OutputSink* sink, int32_t code, const void* argument)
{
    switch (code) {
    case HB_SINK_SET_HANDLE:
        return setHandle(sink, argument);
    case HB_SINK_WRITE:
        return writeRecord(sink, argument);
    case HB_SINK_SET_BASE:
        return setBasePath(sink, argument);
    case HB_SINK_SET_NAMES:
        return setNames(sink, argument);
    default:
        return -1;
    }
}

// Moves a stream's file to base path + name + "." + extension, replacing what is there.
int32_t renameStream(HB_OutputSink* sink, HB_FileStream* stream, int32_t index)
{
    const char* from = nullptr;
    if (stream->GetName(stream, 0, &from) != 0 || from == nullptr)
        return -1;
    const char* base = sink->basePath != nullptr ? sink->basePath : "";
    const char* name = sink->names != nullptr && sink->names[index] != nullptr ? sink->names[index] : "";
    const char* extension =
        sink->extensions != nullptr && sink->extensions[index] != nullptr ? sink->extensions[index] : "";
    // The 1 is for the dot, which is written even when the extension is empty. Base "out/", name
    // "p1" and extension "raw" give 4 + 2 + 1 + 3 = 10, so 11 bytes are allocated for
    // "out/p1.raw". No separator is put between base and name.
    size_t length = std::strlen(base) + std::strlen(name) + 1 + std::strlen(extension);
    auto* target = static_cast<char*>(HBS_Alloc(sink->context, static_cast<uint32_t>(length + 1)));
    if (target == nullptr)
        return -1;
    std::snprintf(target, length + 1, "%s%s.%s", base, name, extension);
    int32_t rc = 0;
    // The tests run left to right: the target is removed only after a rename refused with EEXIST,
    // so any other error leaves an existing target in place.
    if (std::rename(from, target) != 0) {
        // Where rename does not replace, the old target goes first.
        if (errno != EEXIST || std::remove(target) != 0 || std::rename(from, target) != 0)
            rc = -1;
    }
    // Failures are collected in rc rather than returned at once, so the target string is freed on
    // both outcomes.
    HBS_Free(sink->context, target);
    return rc;
}

int32_t fileFlush(HB_OutputSink* sink, HB_StreamArray* streams)
{
    return flushEach(sink, streams, renameStream);
}

int32_t fileDestroy(HB_OutputSink* sink)
{
    HBS_Free(sink->context, sink->basePath);
    HBS_Free(sink->context, sink);
    return 0;
}

// The record is cleared before it is filled, so the fields a kind does not set are null;
// renameStream relies on this when no names were given. The flush, control and destroy pointers
// are also null until the calling constructor sets them.
HB_OutputSink* createSink(HB_HostContext* context, HB_WriteFunction write, uint64_t handle, int32_t streamCount)
{
    if (context == nullptr || write == nullptr)
        return nullptr;
    auto* sink = static_cast<HB_OutputSink*>(HBS_Alloc(context, sizeof(HB_OutputSink)));
    if (sink == nullptr)
        return nullptr;
    *sink = HB_OutputSink{};
    sink->GetWriteFunction = getWriteFunction;
    sink->GetHandle = getHandle;
    sink->Start = start;
    sink->CountPage = countPage;
    sink->context = context;
    sink->write = write;
    sink->handle = handle;
    sink->streamCount = streamCount;
    return sink;
}

}  // namespace

HB_OutputSink* HB_CreateCallbackSink(HB_HostContext* context, HB_WriteFunction write, uint64_t handle,
                                     int32_t streamCount)
{
    HB_OutputSink* sink = createSink(context, write, handle, streamCount);
    if (sink == nullptr)
        return nullptr;
    sink->copyBuffer = static_cast<uint8_t*>(HBS_Alloc(context, HB_SINK_COPY_BYTES));
    if (sink->copyBuffer == nullptr) {
        // Destroy is not set yet, so the half-built sink is freed directly.
        HBS_Free(context, sink);
        return nullptr;
    }
    sink->FlushStreams = callbackFlush;
    sink->Control = callbackControl;
    sink->Destroy = callbackDestroy;
    return sink;
}

HB_OutputSink* HB_CreateFileSink(HB_HostContext* context, HB_WriteFunction write, uint64_t handle,
                                 int32_t streamCount, const char* basePath)
{
    HB_OutputSink* sink = createSink(context, write, handle, streamCount);
    if (sink == nullptr)
        return nullptr;
    // A null path becomes an allocated empty string, so the sink owns its base path in every case
    // and can free it when it is replaced or destroyed.
    sink->basePath = poolCopy(context, basePath != nullptr ? basePath : "");
    if (sink->basePath == nullptr) {
        HBS_Free(context, sink);
        return nullptr;
    }
    // The file kind counts from 1, while the callback kind keeps the 0 from createSink; CountPage
    // adds to either.
    sink->pageCount = 1;
    sink->FlushStreams = fileFlush;
    sink->Control = fileControl;
    sink->Destroy = fileDestroy;
    return sink;
}
