/*
 * Implements file streams as records of function pointers: a create function allocates the record
 * and its path copy from the host context, then fills the slots for writing or reading. Creation
 * opens nothing, so Open has to succeed before Transfer can, and Close allows a later reopen. The
 * open file and its size are the state the slots share. Destroy ends the record's life, and for an
 * output stream it also deletes the file, so an input stream over that path must be opened before
 * then.
 */
#include "HB_FileStream.h"

#include <climits>
#include <cstring>

#include "HBS_HostContext.h"

namespace {

// The file pointer is cleared even when fclose fails, since it may not be used again. That failure
// is still reported, because buffered bytes may only reach the disk here. GetSize gives 0
// afterwards, so read it first.
int32_t closeStream(HB_FileStream* stream)
{
    if (stream->file == nullptr)
        return -1;
    int rc = std::fclose(stream->file);
    stream->file = nullptr;
    stream->size = 0;
    return rc == 0 ? 0 : -1;
}

int32_t getSize(HB_FileStream* stream)
{
    return stream->size;
}

int32_t openForWriting(HB_FileStream* stream)
{
    if (stream->file != nullptr)
        closeStream(stream);
    // Mode "wb" truncates, so opening again discards what was written before.
    stream->file = std::fopen(stream->path, "wb");
    stream->size = 0;
    return stream->file != nullptr ? 0 : -1;
}

int32_t writeBytes(HB_FileStream* stream, void* buffer, int32_t length)
{
    if (stream->file == nullptr || length < 0)
        return -1;
    size_t written = std::fwrite(buffer, 1, static_cast<size_t>(length), stream->file);
    // A partial write still counts: if 60 of 100 bytes go out, size grows by 60 and the call
    // returns -1.
    stream->size += static_cast<int32_t>(written);
    return written == static_cast<size_t>(length) ? length : -1;
}

// Only input streams name their file; the flush renames through them.
int32_t noName(HB_FileStream*, int32_t, const char**)
{
    // Reports success but leaves *name untouched.
    return 0;
}

void releaseStream(HB_FileStream* stream)
{
    if (stream->file != nullptr)
        std::fclose(stream->file);
    HBS_Free(stream->context, stream->path);
    HBS_Free(stream->context, stream);
}

int32_t destroyOutput(HB_FileStream* stream)
{
    int32_t rc = 0;
    if (stream->file != nullptr) {
        std::fclose(stream->file);
        stream->file = nullptr;
    }
    // A file that was renamed away or never created is no error; only an existing file that can't
    // be removed gives -1.
    if (FILE* probe = std::fopen(stream->path, "rb")) {
        std::fclose(probe);
        if (std::remove(stream->path) != 0)
            rc = -1;
    }
    releaseStream(stream);
    return rc;
}

// The size is measured once; a file too large for the 32-bit size is refused.
int32_t openForReading(HB_FileStream* stream)
{
    if (stream->file != nullptr)
        closeStream(stream);
    stream->file = std::fopen(stream->path, "rb");
    if (stream->file == nullptr)
        return -1;
    long end = -1;
    if (std::fseek(stream->file, 0, SEEK_END) == 0)
        end = std::ftell(stream->file);
    if (end < 0 || end > INT32_MAX || std::fseek(stream->file, 0, SEEK_SET) != 0) {
        closeStream(stream);
        return -1;
    }
    stream->size = static_cast<int32_t>(end);
    return 0;
}

// A read error is a failure, not an early end: a page cut short must not pass as complete.
int32_t readBytes(HB_FileStream* stream, void* buffer, int32_t length)
{
    if (stream->file == nullptr || length < 0)
        return -1;
    size_t got = std::fread(buffer, 1, static_cast<size_t>(length), stream->file);
    if (std::ferror(stream->file))
        return -1;
    // Fewer bytes than asked for, or 0, means the end of the file.
    return static_cast<int32_t>(got);
}

int32_t inputName(HB_FileStream* stream, int32_t flag, const char** name)
{
    // The name handed out is the stream's own copy, valid until Destroy.
    if (flag != 0 || name == nullptr)
        return -1;
    *name = stream->path;
    return 0;
}

int32_t destroyInput(HB_FileStream* stream)
{
    releaseStream(stream);
    return 0;
}

HB_FileStream* createStream(HB_HostContext* context, const char* path)
{
    if (context == nullptr || path == nullptr)
        return nullptr;
    auto* stream = static_cast<HB_FileStream*>(HBS_Alloc(context, sizeof(HB_FileStream)));
    if (stream == nullptr)
        return nullptr;
    size_t length = std::strlen(path);
    auto* copy = static_cast<char*>(HBS_Alloc(context, static_cast<uint32_t>(length + 1)));
    if (copy == nullptr) {
        // Without the path copy the record is useless, so it goes back to the pool.
        HBS_Free(context, stream);
        return nullptr;
    }
    std::memcpy(copy, path, length + 1);
    *stream = HB_FileStream{};
    stream->Close = closeStream;
    stream->GetSize = getSize;
    stream->context = context;
    stream->path = copy;
    return stream;
}

}  // namespace

HB_OutputFileStream* HB_CreateOutputFileStream(HB_HostContext* context, const char* path)
{
    HB_FileStream* stream = createStream(context, path);
    if (stream != nullptr) {
        stream->Open = openForWriting;
        stream->Transfer = writeBytes;
        stream->GetName = noName;
        stream->Destroy = destroyOutput;
    }
    return stream;
}

HB_InputFileStream* HB_CreateInputFileStream(HB_HostContext* context, const char* path)
{
    HB_FileStream* stream = createStream(context, path);
    if (stream != nullptr) {
        stream->Open = openForReading;
        stream->Transfer = readBytes;
        stream->GetName = inputName;
        stream->Destroy = destroyInput;
    }
    return stream;
}
