/*
 * Opens the destination of a job or page, supplies the default write function for descriptors, and
 * builds the sink and temporary-file streams that stand between the edge sink and that
 * destination. Opening comes first, because the write function and handle it yields are what the
 * sink is created with. Header bytes go through the sink at once, while the trailer is only copied
 * into the session. Teardown clears each field it releases, so it can follow a partial build or an
 * earlier teardown.
 */
#include "HBS_Output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "HBS_HostContext.h"
#include "HBS_Session.h"
#include "HB_FileStream.h"
#include "HB_StreamArray.h"
#include "Loader.h"

namespace {

// All ones lies above INT_MAX, so both HBS_CloseOutput and HBS_WriteFd refuse to treat it as a
// descriptor.
constexpr uint64_t kNoHandle = ~uint64_t{0};
constexpr int kOutputFileMode = 0664;
constexpr int32_t kFirstMultiStreamEncoder = 0x2001;

// Encoders below the first multi-stream id always get one stream; for the others a nonzero option
// in the spec wins over the encoder's default.
int32_t streamCount(const EdgeSinkSpec* spec1, const Es2PlaneParams* encoderInfo)
{
    if (spec1->encoderId < kFirstMultiStreamEncoder)
        return 1;
    if (spec1->encoderOption != 0)
        return spec1->encoderOption;
    // An encoder without a stated default gets one stream.
    return encoderInfo != nullptr ? encoderInfo->coder : 1;
}

void destroyStreams(HB_FileStream** streams, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        if (streams[i] != nullptr)
            streams[i]->Destroy(streams[i]);
}

// One output stream and one input stream per temporary file; the file's placeholder made
// with its name is removed again on any failure.
int32_t buildStreamSet(HB_Session* session, int32_t count, HB_StreamArray** writerArray,
                       HB_StreamArray** readerArray)
{
    HB_HostContext* context = session->context;
    const char* directory = HBS_GetTempDirectory(context);
    // The extra 32 bytes match the name buffer below, so the directory, the longest name and the
    // terminator fit together.
    size_t pathBytes = std::strlen(directory) + 32;
    uint32_t listBytes = static_cast<uint32_t>(count) * sizeof(HB_FileStream*);
    auto* writers = static_cast<HB_FileStream**>(HBS_Alloc(context, listBytes));
    auto* readers = static_cast<HB_FileStream**>(HBS_Alloc(context, listBytes));
    auto* path = static_cast<char*>(HBS_Alloc(context, static_cast<uint32_t>(pathBytes)));
    bool built = writers != nullptr && readers != nullptr && path != nullptr;
    int32_t made = 0;
    for (; built && made < count; ++made) {
        char name[32];
        writers[made] = readers[made] = nullptr;
        if (HBS_MakeTempName(context, name) != 0) {
            built = false;
            break;
        }
        // The parts are joined without a separator, so the directory string has to end in its own.
        std::snprintf(path, pathBytes, "%s%s", directory, name);
        writers[made] = HB_CreateOutputFileStream(context, path);
        readers[made] = HB_CreateInputFileStream(context, path);
        if (writers[made] == nullptr || readers[made] == nullptr) {
            // HBS_MakeTempName left an empty file to reserve the name; with no output stream to
            // delete it, it has to be removed here.
            if (writers[made] == nullptr)
                std::remove(path);
            // Counts the half-built pair too, so that the cleanup below reaches whichever stream
            // was created.
            ++made;
            built = false;
            break;
        }
    }
    if (built) {
        *writerArray = HB_CreateStreamArray(context, writers, count);
        *readerArray = HB_CreateStreamArray(context, readers, count);
        built = *writerArray != nullptr && *readerArray != nullptr;
        if (!built) {
            for (HB_StreamArray* array : {*writerArray, *readerArray})
                if (array != nullptr)
                    array->Destroy(array);
            *writerArray = *readerArray = nullptr;
        }
    }
    // The streams are destroyed apart from the arrays, and only when both lists exist to be
    // walked.
    if (!built && writers != nullptr && readers != nullptr) {
        destroyStreams(writers, made);
        destroyStreams(readers, made);
    }
    // The two lists and the path are scratch memory, released after success as well as after
    // failure.
    HBS_Free(context, path);
    HBS_Free(context, readers);
    HBS_Free(context, writers);
    return built ? 0 : -1;
}

// Output streams delete their files; a missing stream is reported, the rest still go.
int32_t destroyStreamArrays(HB_Session* session)
{
    HB_StreamArray** arrays = session->streamArrays;
    // The first pair of arrays is built before the second, and a failed set leaves its two slots
    // null, so an empty first slot means that there is nothing to destroy.
    if (arrays[0] == nullptr)
        return 0;
    int32_t rc = 0;
    int32_t count = arrays[0]->GetCount(arrays[0]);
    // The walk below asks for every index from 0 to count - 1, so the active count is first set to
    // the full number.
    for (int a = 0; a < 4; ++a)
        if (arrays[a] != nullptr && arrays[a]->SetActiveCount(arrays[a], count) != 0)
            rc = -1;
    for (int32_t i = 0; i < count; ++i) {
        for (int a = 0; a < 4; ++a) {
            if (arrays[a] == nullptr)
                continue;
            HB_FileStream* stream = arrays[a]->GetStream(arrays[a], i);
            if (stream == nullptr)
                rc = -1;
            else if (stream->Destroy(stream) != 0)
                rc = -1;
        }
    }
    for (int a = 0; a < 4; ++a) {
        if (arrays[a] != nullptr)
            arrays[a]->Destroy(arrays[a]);
        // With the slots cleared, a second call returns 0 at once. That happens when stream
        // creation fails: it cleans up itself, and the session's teardown then calls here again.
        arrays[a] = nullptr;
    }
    return rc;
}

}  // namespace

bool HBS_PathIsSet(const char (&field)[HBS_PATH_FIELD])
{
    for (char c : field)
        if (c != 0)
            return true;
    return false;
}

void HBS_CopyPath(const char (&field)[HBS_PATH_FIELD], char (&out)[HBS_PATH_FIELD + 1])
{
    std::memcpy(out, field, HBS_PATH_FIELD);
    out[HBS_PATH_FIELD] = 0;
}

HB_WriteFunction HBS_OpenOutput(HB_Session* session, HB_SpoolBlock* spool, int32_t* spoolLibraryFlag,
                                int32_t* outputFileFlag)
{
    *spoolLibraryFlag = 0;
    *outputFileFlag = 0;
    session->spoolLibrary = nullptr;
    char path[HBS_PATH_FIELD + 1];
    // The spool library takes precedence: if both fields are set, the output file is not opened.
    if (HBS_PathIsSet(spool->spoolLibrary)) {
        *spoolLibraryFlag = 1;
        HBS_CopyPath(spool->spoolLibrary, path);
        session->spoolLibrary = LoadLibraryA(path);
        if (session->spoolLibrary == nullptr)
            return nullptr;
        // If the export is not found the result is null but the module stays in the session, where
        // HBS_CloseOutput frees it.
        return reinterpret_cast<HB_WriteFunction>(GetProcAddress(session->spoolLibrary, "SO_WriteSpool"));
    }
    if (HBS_PathIsSet(spool->outputFile)) {
        *outputFileFlag = 1;
        HBS_CopyPath(spool->outputFile, path);
        // Appending only keeps the old contents; the position comes from the seek below. Append
        // with origin 2 and offset 0 continues at the end, while origin 0 and offset 0 overwrites
        // from the first byte.
        int flags = O_RDWR | O_CREAT | O_CLOEXEC | (spool->append != 0 ? 0 : O_TRUNC);
        int fd = open(path, flags, kOutputFileMode);
        if (fd < 0) {
            // The caller's handle is not ours to close later.
            spool->outputHandle = kNoHandle;
            return nullptr;
        }
        spool->outputHandle = static_cast<uint64_t>(fd);
        static constexpr int kOrigins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
        if (spool->seekOrigin < 3)
            (void)lseek(fd, spool->seekOffset, kOrigins[spool->seekOrigin]);  // a refused seek writes from the start
        return HBS_WriteFd;
    }
    return HBS_WriteFd;
}

void HBS_CloseOutput(HB_Session* session, HB_SpoolBlock* spool, int32_t fileFlag)
{
    if (fileFlag != 0) {
        // A handle that never became a descriptor is skipped, and the reset below keeps a second
        // call from closing a number that may since have been reused.
        if (spool->outputHandle <= INT_MAX)
            close(static_cast<int>(spool->outputHandle));
        spool->outputHandle = kNoHandle;
        return;
    }
    if (session->spoolLibrary != nullptr) {
        FreeLibrary(session->spoolLibrary);
        session->spoolLibrary = nullptr;
    }
}

// Returns 1 when all bytes went out and 0 otherwise, unlike the 0 and -1 used by most of its
// neighbours. The count is cleared before the arguments are checked, so a refused call reports 0
// written.
int32_t HBS_WriteFd(uint64_t handle, const void* bytes, int32_t length, int32_t* written)
{
    if (written != nullptr)
        *written = 0;
    if (handle > INT_MAX || length < 0 || (bytes == nullptr && length > 0))
        return 0;
    int fd = static_cast<int>(handle);
    auto* from = static_cast<const uint8_t*>(bytes);
    int32_t total = 0;
    while (total < length) {
        // A short write is continued: of 10 bytes with 4 accepted, the next call offers 6 from
        // offset 4. If that one fails, 4 is reported with result 0.
        ssize_t n = write(fd, from + total, static_cast<size_t>(length - total));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero progress also ends the loop, which would otherwise spin forever.
        if (n <= 0)
            break;
        total += static_cast<int32_t>(n);
    }
    if (written != nullptr)
        *written = total;
    return total == length ? 1 : 0;
}

int32_t HBS_WriteBytes(HB_Session* session, const HB_ByteRecord* header)
{
    // The sink record holds a signed 32-bit length, so a larger one is refused before the cast.
    if (session == nullptr || session->sink == nullptr || header == nullptr || header->length > INT32_MAX)
        return -1;
    HB_SinkBytes record{header->bytes, static_cast<int32_t>(header->length)};
    return session->sink->Control(session->sink, HB_SINK_WRITE, &record);
}

int32_t HBS_KeepTrailer(HB_Session* session, const HB_ByteRecord* trailer)
{
    if (session == nullptr || trailer == nullptr || trailer->length > INT32_MAX)
        return -1;
    // The new copy is complete before the old trailer is freed, so a failed allocation leaves the
    // earlier one in place.
    auto* bytes = static_cast<uint8_t*>(HBS_Alloc(session->context, trailer->length));
    if (bytes == nullptr)
        return -1;
    std::memcpy(bytes, trailer->bytes, trailer->length);
    HBS_Free(session->context, session->trailer);
    session->trailer = bytes;
    session->trailerLength = static_cast<int32_t>(trailer->length);
    return 0;
}

int32_t HBS_CreateOutputStreams(HB_Session* session, HB_WriteFunction write, const EdgeSinkSpec* spec1,
                                const Es2PlaneParams* encoderInfo)
{
    int32_t count = streamCount(spec1, encoderInfo);
    if (count < 1)
        return -1;
    HB_HostContext* context = session->context;
    uint64_t handle = session->location.handle;
    // A job-wide destination gets a callback sink. Otherwise the sink works from a base path,
    // which HBS_StartPage replaces for each page of a stream formatter.
    if (session->spoolLibraryKind != 0 || session->outputFileKind != 0) {
        session->sink = HB_CreateCallbackSink(context, write, handle, count);
    } else {
        char base[HBS_PATH_FIELD + 1];
        HBS_CopyPath(session->spool.outputFile, base);
        session->sink = HB_CreateFileSink(context, write, handle, count, base);
    }
    if (session->sink == nullptr)
        return -1;
    session->reservedStream = nullptr;
    if (spec1->formatterId < HBS_STREAM_FORMATTERS)
        return 0;
    HB_StreamArray** arrays = session->streamArrays;
    // Each set has one temporary file per stream, with a writer and a reader on it: a count of 3
    // makes 6 files and 12 streams.
    if (buildStreamSet(session, count, &arrays[0], &arrays[1]) != 0 ||
        buildStreamSet(session, count, &arrays[2], &arrays[3]) != 0) {
        HBS_DestroyOutputStreams(session);
        return -1;
    }
    return 0;
}

int32_t HBS_DestroyOutputStreams(HB_Session* session)
{
    // The sink goes before the streams; the result speaks only for the stream arrays.
    if (session->sink != nullptr) {
        session->sink->Destroy(session->sink);
        session->sink = nullptr;
    }
    return destroyStreamArrays(session);
}
