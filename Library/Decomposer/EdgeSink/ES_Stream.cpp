/*
 * Moves bytes between memory and a printer or file descriptor through one buffer window per
 * stream. A writer collects bytes between start and current and delivers them on a flush; a reader
 * refills the window and hands out the bytes between current and end. ES_CreateStream allocates a
 * record and fills its slots, and Open then sets window and target. A plain writer needs its
 * flushing Sync or Commit before Destroy, which drops whatever is still pending.
 */
#include "ES_Stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "ES_PlaneStream.h"
#include "ES_SpoolStream.h"
#include "Imager/HBS_HostContext.h"
#include "LastError.h"
#include "Spooler.h"

namespace {

// The choice follows start, so start must be set before this is asked; ES_StreamSetWindow keeps to
// that order.
int32_t windowCapacity(const EsStream* s)
{
    const EsStreamBuffer& b = s->buffer;
    return b.start == b.own ? b.ownCapacity : b.offeredLength;
}

int32_t pending(const EsStream* s)
{
    return s->buffer.writeMode ? int32_t(s->buffer.current - s->buffer.start) : 0;
}

int32_t unread(const EsStream* s)
{
    return s->buffer.writeMode ? 0 : int32_t(s->buffer.end - s->buffer.current);
}

// Bytes written; short only when the file refuses more.
int32_t writeAll(int fd, const uint8_t* bytes, int32_t length)
{
    int32_t done = 0;
    while (done < length) {
        ssize_t n = ::write(fd, bytes + done, size_t(length - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += int32_t(n);
    }
    return done;
}

// Hands bytes to where this kind sends them; the number taken.
int32_t deliver(EsStream* s, const uint8_t* bytes, int32_t length)
{
    if (s->kind == ES_STREAM_PRINTER)
        return ES_WritePrinter(s->write, s->target, bytes, length);
    if (s->kind == ES_STREAM_TEMP_PRINTER)
        reinterpret_cast<EsTempStream*>(s)->inBuffer = 0;
    return writeAll(s->fd, bytes, length);
}

int32_t openCommon(EsStream* s, uint8_t* buffer, int32_t length, int32_t mode, uint64_t target)
{
    ES_StreamSetWindow(s, buffer, length, mode);
    s->target = target;
    if (s->kind == ES_STREAM_PRINTER) {
        s->fd = -1;
        s->position = 0;
        return 0;
    }
    // For the file kinds target carries the descriptor, and position begins at its present offset,
    // so a file already 500 bytes in starts at 500. A descriptor that cannot seek, such as a pipe,
    // makes the open fail.
    s->fd = int32_t(target);
    off_t offset = ::lseek(s->fd, 0, SEEK_CUR);
    if (offset < 0)
        return -1;
    s->position = int32_t(offset);
    return 0;
}

// Returns length or 0, never a part. With a 100 byte window holding 90, a write of 20 flushes the
// 90 and then delivers the 20 directly, which keeps the order and leaves the window empty.
int32_t bufferedWrite(EsStream* s, const void* bytes, int32_t length)
{
    if (!s->buffer.writeMode || length < 0)
        return 0;
    EsStreamBuffer& b = s->buffer;
    if (length <= b.end - b.current) {
        std::memcpy(b.current, bytes, size_t(length));
        b.current += length;
        return length;
    }
    // Larger than the room: one flush, then the bytes go past the window.
    if (ES_StreamFlush(s) != 0)
        return 0;
    if (deliver(s, static_cast<const uint8_t*>(bytes), length) != length)
        return 0;
    s->position += length;
    return length;
}

int32_t writeDirect(EsStream* s, const void* bytes, int32_t length)
{
    return ES_WritePrinter(s->write, s->target, bytes, length);
}

int32_t flushSlot(EsStream* s)
{
    return ES_StreamFlush(s);
}

// With position 100 and 30 bytes in the window, a what of 3 gives 130 for a writer, whose bytes
// are still to go out, and 70 for a reader, which has fetched more than it handed out.
int32_t query(EsStream* s, int32_t what)
{
    switch (what) {
    case 1:
        return s->position;
    case 2:
        return s->buffer.writeMode ? pending(s) : unread(s);
    case 3:
        return s->buffer.writeMode ? s->position + pending(s) : s->position - unread(s);
    default:
        return -1;
    }
}

// The result can be below count without being an error: a window smaller than count never has the
// room, and a reader may be near the end of its data. Flushing or refilling moves current, so a
// codec must load the window pointers again after this call.
int32_t ensure(EsStream* s, int32_t count)
{
    EsStreamBuffer& b = s->buffer;
    if (b.writeMode) {
        if (b.end - b.current < count && ES_StreamFlush(s) != 0)
            return -1;
        return int32_t(b.end - b.current);
    }
    if (b.end - b.current < count && ES_StreamRefill(s) < 0)
        return -1;
    return int32_t(b.end - b.current);
}

// Drains the window first, then picks a way for the rest. With a 64 byte window and 10 unread, a
// request for 100 reads the remaining 90 straight into the destination, while one for 40 refills
// the window, takes 30 and leaves up to 34 for later.
int32_t readerRead(EsStream* s, void* destination, int32_t length)
{
    if (length < 0)
        return -1;
    EsStreamBuffer& b = s->buffer;
    auto* out = static_cast<uint8_t*>(destination);
    int32_t available = int32_t(b.end - b.current);
    if (available >= length) {
        std::memcpy(out, b.current, size_t(length));
        b.current += length;
        return length;
    }
    std::memcpy(out, b.current, size_t(available));
    b.current = b.end;
    int32_t rest = length - available;
    if (windowCapacity(s) <= rest) {
        int32_t got = ES_ReadFile(s->fd, out + available, rest);
        if (got < 0)
            return -1;
        s->position += got;
        return available + got;
    }
    if (ES_StreamRefill(s) < 0)
        return -1;
    // At the end of the data the caller gets what there is, not nothing.
    int32_t take = std::min<int32_t>(rest, int32_t(b.end - b.current));
    std::memcpy(out + available, b.current, size_t(take));
    b.current += take;
    return available + take;
}

int32_t refused(EsStream*)
{
    return -1;
}

int32_t refusedTransfer(EsStream*, const void*, int32_t)
{
    return -1;
}

int32_t refusedRead(EsStream*, void*, int32_t)
{
    return -1;
}

int32_t nothing(EsStream*)
{
    return 0;
}

// Commit of the printer writer, Sync of the file writer.
int32_t flushAndReset(EsStream* s)
{
    if (ES_StreamFlush(s) != 0)
        return -1;
    // The window returns to the own buffer, so an offered buffer is no longer used until the next
    // Open.
    ES_StreamResetWindow(s, ES_STREAM_WRITE);
    return 0;
}

// Drops unread bytes without seeking: position still matches the file offset, and the next read
// goes on behind the dropped bytes.
int32_t readerSync(EsStream* s)
{
    ES_StreamResetWindow(s, ES_STREAM_READ);
    return 0;
}

int32_t destroyPlain(EsStream* s)
{
    if (!s->held)
        ES_StreamFree(s);
    return 0;
}

}

// Clears the slots as well, so they have to be filled after this call.
void ES_StreamInit(EsStream* s, int32_t kind, uint8_t* own, int32_t ownCapacity, HB_WriteFunction write,
                   HB_HostContext* context)
{
    *s = EsStream{};
    s->write = write;
    s->buffer.own = own;
    s->buffer.ownCapacity = ownCapacity;
    s->fd = -1;
    s->context = context;
    s->kind = kind;
    ES_StreamResetWindow(s, kind == ES_STREAM_READER ? ES_STREAM_READ : ES_STREAM_WRITE);
}

void ES_StreamSetWindow(EsStream* s, uint8_t* offered, int32_t offeredLength, int32_t mode)
{
    EsStreamBuffer& b = s->buffer;
    b.offered = offered;
    b.offeredLength = offered != nullptr ? offeredLength : 0;
    // An offered buffer is used only when it is larger than the own one: beside 4096 own bytes,
    // 4096 offered are ignored and 8192 are taken.
    b.start = b.offered != nullptr && b.offeredLength > b.ownCapacity ? b.offered : b.own;
    b.writeMode = mode == ES_STREAM_WRITE ? 1 : 0;
    b.current = b.start;
    b.end = b.writeMode ? b.start + windowCapacity(s) : b.start;
}

void ES_StreamResetWindow(EsStream* s, int32_t mode)
{
    EsStreamBuffer& b = s->buffer;
    b.start = b.own;
    b.writeMode = mode == ES_STREAM_WRITE ? 1 : 0;
    b.current = b.start;
    b.end = b.writeMode ? b.start + b.ownCapacity : b.start;
}

// Keeps the unread bytes by moving them to the front and reads behind them: with 10 unread in a 64
// byte window, up to 54 are fetched. The two areas may overlap, hence memmove. The result counts
// the kept bytes too, so it can be above 0 at the end of the data.
int32_t ES_StreamRefill(EsStream* s)
{
    EsStreamBuffer& b = s->buffer;
    int32_t kept = int32_t(b.end - b.current);
    std::memmove(b.start, b.current, size_t(kept));
    b.current = b.start;
    b.end = b.start + kept;
    int32_t got = ES_ReadFile(s->fd, b.end, windowCapacity(s) - kept);
    if (got < 0)
        return -1;
    b.end += got;
    s->position += got;
    return int32_t(b.end - b.start);
}

int32_t ES_StreamFlush(EsStream* s)
{
    int32_t count = pending(s);
    if (count == 0)
        return 0;
    // Position and window change only after full delivery; a short one returns with the bytes
    // still marked as pending.
    if (deliver(s, s->buffer.start, count) != count)
        return -1;
    s->position += count;
    s->buffer.current = s->buffer.start;
    return 0;
}

int32_t ES_ReadFile(int fd, uint8_t* destination, int32_t length)
{
    int32_t done = 0;
    while (done < length) {
        ssize_t n = ::read(fd, destination + done, size_t(length - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += int32_t(n);
    }
    return done;
}

int32_t ES_WritePrinter(HB_WriteFunction write, uint64_t target, const void* bytes, int32_t length)
{
    if (write == nullptr || length < 0)
        return 0;
    int32_t count = 0;
    if (write(target, bytes, length, &count) != 0)
        return count;
    if (GetLastError() != ERROR_INVALID_HANDLE)
        return 0;
    DWORD written = 0;
    if (!WritePrinter(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(target)), const_cast<void*>(bytes),
                      DWORD(length), &written))
        return 0;
    return int32_t(written);
}

void ES_StreamSetWriterOps(EsStream* s, EsOpenSlot open, EsStreamSlot sync, EsStreamSlot commit,
                           EsStreamSlot destroy)
{
    s->Open = open;
    s->Sync = sync;
    s->Commit = commit;
    s->Destroy = destroy;
    s->Read = refusedRead;
    s->Write = bufferedWrite;
    s->WriteDirect = writeDirect;
    s->Flush = flushSlot;
    s->Query = query;
    s->Ensure = ensure;
}

void ES_StreamSetReaderOps(EsStream* s)
{
    s->Open = openCommon;
    s->Sync = readerSync;
    s->Commit = nothing;
    s->Read = readerRead;
    s->Write = refusedTransfer;
    s->WriteDirect = refusedTransfer;
    s->Flush = refused;
    s->Query = query;
    s->Ensure = ensure;
    s->Destroy = destroyPlain;
}

int32_t ES_SetStreamOps(EsStream* s, int32_t kind)
{
    // The kinds with their own record type keep fields behind EsStream, so the slots of such a
    // kind on a plain record would reach past its allocation.
    if (s == nullptr || kind != s->kind)
        return -1;
    switch (kind) {
    case ES_STREAM_PRINTER:
        ES_StreamSetWriterOps(s, openCommon, nothing, flushAndReset, destroyPlain);
        return 0;
    case ES_STREAM_FILE:
        ES_StreamSetWriterOps(s, openCommon, flushAndReset, nothing, destroyPlain);
        return 0;
    case ES_STREAM_READER:
        ES_StreamSetReaderOps(s);
        return 0;
    case ES_STREAM_TEMP_PRINTER:
        ES_SetTempStreamOps(s);
        return 0;
    case ES_STREAM_SPOOL:
        ES_SetSpoolStreamOps(s);
        return 0;
    case ES_STREAM_PLANES:
        ES_SetPlaneStreamOps(s);
        return 0;
    default:
        return -1;
    }
}

EsStream* ES_StreamAllocate(size_t recordSize, int32_t kind, int32_t bufferSize, HB_WriteFunction write,
                            HB_HostContext* context)
{
    if (bufferSize < 0)
        return nullptr;
    auto* s = static_cast<EsStream*>(HBS_Alloc(context, uint32_t(recordSize)));
    if (s == nullptr)
        return nullptr;
    // Clears the fields behind EsStream too, which ES_StreamInit does not touch.
    std::memset(static_cast<void*>(s), 0, recordSize);
    uint8_t* own = nullptr;
    if (bufferSize > 0) {
        own = static_cast<uint8_t*>(HBS_Alloc(context, uint32_t(bufferSize)));
        if (own == nullptr) {
            HBS_Free(context, s);
            return nullptr;
        }
    }
    ES_StreamInit(s, kind, own, bufferSize, write, context);
    return s;
}

void ES_StreamFree(EsStream* s)
{
    HB_HostContext* context = s->context;
    if (s->buffer.own != nullptr)
        HBS_Free(context, s->buffer.own);
    HBS_Free(context, s);
}

EsStream* ES_CreateStream(int32_t kind, int32_t bufferSize, int32_t planeCount, HB_WriteFunction write,
                          HB_HostContext* context)
{
    EsStream* s = nullptr;
    switch (kind) {
    case ES_STREAM_PRINTER:
    case ES_STREAM_FILE:
    case ES_STREAM_READER:
        s = ES_StreamAllocate(sizeof(EsStream), kind, bufferSize, write, context);
        break;
    case ES_STREAM_TEMP_PRINTER:
        return ES_CreateTempStream(bufferSize, write, context);
    case ES_STREAM_SPOOL:
        return ES_CreateSpoolStream(bufferSize, write, context);
    case ES_STREAM_PLANES:
        return ES_CreatePlaneStream(bufferSize, planeCount, write, context);
    default:
        return nullptr;
    }
    if (s != nullptr)
        ES_SetStreamOps(s, kind);
    return s;
}

// n counts back from the file offset, not from current, so a reader returns its read-ahead by
// passing its unread count: at position 100 with 12 unread, 12 leads to 88. The window is emptied
// even on failure, and in a writer that drops the pending bytes.
int32_t ES_StreamSeekBack(EsStream* s, int32_t n)
{
    s->position -= n;
    s->buffer.current = s->buffer.start;
    if (!s->buffer.writeMode)
        s->buffer.end = s->buffer.start;
    off_t offset = ::lseek(s->fd, -off_t(n), SEEK_CUR);
    if (offset < 0 || offset != s->position)
        return -1;
    return int32_t(offset);
}

int32_t ES_StreamToStart(EsStream* s)
{
    off_t offset = ::lseek(s->fd, 0, SEEK_SET);
    if (offset < 0)
        return -1;
    s->position = 0;
    s->buffer.current = s->buffer.start;
    if (!s->buffer.writeMode)
        s->buffer.end = s->buffer.start;
    return int32_t(offset);
}

uint8_t ES_StreamNextByte(EsBitReader* reader)
{
    EsStream* s = reader->stream;
    EsStreamBuffer& b = s->buffer;
    // Ensure gives 0 at the end and -1 on a read error; both count as the end here and yield a
    // padding byte.
    if (b.current < b.end || s->Ensure(s, 1) >= 1)
        return *b.current++;
    reader->bitCount += 8;
    return 0;
}
