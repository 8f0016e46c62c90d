/*
 * Buffers printer pages in temporary files so that a page can be read back or dropped before it is
 * sent. The temp stream keeps one file and, while inBuffer is set, sends the page straight from
 * its memory window. The spool stream keeps two: the current one being written and the previous
 * one, which an inner reader reads. Open creates the file, Sync empties the window into it, and
 * Commit copies it to the printer and closes it. ES_StreamRewind turns the current file into the
 * previous one, and ES_StreamReopen starts a new current file.
 */
#include "ES_SpoolStream.h"

#include <sys/stat.h>
#include <unistd.h>

#include "ES_PlaneStream.h"
#include "Imager/HBS_HostContext.h"

namespace {

// Valid only for streams allocated with the size of EsTempStream, so callers go by the stream's
// kind or its installed functions first.
EsTempStream* asTemp(EsStream* s)
{
    return reinterpret_cast<EsTempStream*>(s);
}

EsSpoolStream* asSpool(EsStream* s)
{
    return reinterpret_cast<EsSpoolStream*>(s);
}

// The window is either the stream's own buffer or one offered by the caller, and each has its
// length in a different field.
int32_t windowCapacity(const EsStream* s)
{
    return s->buffer.start == s->buffer.own ? s->buffer.ownCapacity : s->buffer.offeredLength;
}

// The file's length becomes the position, as after a completed write.
int32_t noteLength(EsStream* s)
{
    struct stat info;
    if (::fstat(s->fd, &info) != 0)
        return -1;
    s->position = int32_t(info.st_size);
    return 0;
}

// Creates the page's file; it becomes the stream's descriptor with the position at 0.
FILE* newTempFile(EsStream* s)
{
    FILE* file = HBS_CreateTempFile(s->context);
    s->fd = file != nullptr ? HBS_FileNo(s->context, file) : -1;
    s->position = 0;
    return file;
}

// Takes the pointer by reference and clears it even when closing fails, so a second call does
// nothing and returns 0.
int32_t closeFile(EsStream* s, FILE*& file)
{
    if (file == nullptr)
        return 0;
    int32_t result = HBS_CloseFile(s->context, file);
    file = nullptr;
    return result;
}

// Reads the file from its start through the window and sends every filled window.
int32_t copyFileToPrinter(EsStream* s)
{
    // Resetting the window drops whatever is in it, so both Commit functions flush before they
    // call this.
    EsStreamBuffer& b = s->buffer;
    b.writeMode = 0;
    b.current = b.end = b.start;
    if (::lseek(s->fd, 0, SEEK_SET) != 0)
        return -1;
    s->position = 0;
    // An empty window could never be filled, so it is reported as a failure rather than taken for
    // the end of the file.
    if (windowCapacity(s) == 0)
        return -1;
    for (;;) {
        int32_t filled = ES_StreamRefill(s);
        if (filled < 0)
            return -1;
        if (filled == 0)
            return 0;
        // A short write counts as failure; nothing is sent again.
        if (ES_WritePrinter(s->write, s->target, b.start, filled) != filled)
            return -1;
        // Marks the window as fully read so that the next refill fetches new bytes.
        b.current = b.end;
    }
}

int32_t tempOpen(EsStream* s, uint8_t* buffer, int32_t length, int32_t mode, uint64_t target)
{
    EsTempStream* t = asTemp(s);
    // A page that never reached Commit leaves its file; it goes now rather than with the stream.
    closeFile(s, t->tempFile);
    ES_StreamSetWindow(s, buffer, length, mode);
    s->target = target;
    t->inBuffer = 0;
    t->tempFile = newTempFile(s);
    if (t->tempFile == nullptr)
        return -1;
    // Set only once the file exists. While it is set, tempSync does nothing and tempCommit ignores
    // the file.
    t->inBuffer = 1;
    return 0;
}

// After the flush the window is empty and the position equals the file's length.
int32_t spoolSync(EsStream* s)
{
    if (ES_StreamFlush(s) != 0)
        return -1;
    s->buffer.current = s->buffer.start;
    return noteLength(s);
}

int32_t tempSync(EsStream* s)
{
    return asTemp(s)->inBuffer ? 0 : spoolSync(s);
}

// Sends the page by one of two routes, then returns the stream to an empty writing state without a
// file. If sending fails it returns early and the file stays open until the next Open, Discard or
// Destroy.
int32_t tempCommit(EsStream* s)
{
    EsTempStream* t = asTemp(s);
    if (t->inBuffer) {
        int32_t count = int32_t(s->buffer.current - s->buffer.start);
        if (count > 0 && ES_WritePrinter(s->write, s->target, s->buffer.start, count) != count)
            return -1;
    } else {
        // Bytes still pending after the last Sync belong to the page too.
        if (ES_StreamFlush(s) != 0 || copyFileToPrinter(s) != 0)
            return -1;
    }
    ES_StreamResetWindow(s, ES_STREAM_WRITE);
    s->position = 0;
    t->inBuffer = 0;
    int32_t result = closeFile(s, t->tempFile);
    // The descriptor died with the file; a stale number could later refer to some other file.
    s->fd = -1;
    return result;
}

// A held stream is owned by another object, so its destroy reports success and frees nothing.
int32_t tempDestroy(EsStream* s)
{
    if (s->held)
        return 0;
    closeFile(s, asTemp(s)->tempFile);
    ES_StreamFree(s);
    return 0;
}

int32_t spoolOpen(EsStream* s, uint8_t* buffer, int32_t length, int32_t mode, uint64_t target)
{
    EsSpoolStream* p = asSpool(s);
    closeFile(s, p->current);
    ES_StreamSetWindow(s, buffer, length, mode);
    s->target = target;
    p->current = newTempFile(s);
    return p->current != nullptr ? 0 : -1;
}

// Fails without a current file, which is the state between ES_StreamRewind and ES_StreamReopen. On
// success the previous file is closed as well, so a later read back has nothing to return to.
int32_t spoolCommit(EsStream* s)
{
    EsSpoolStream* p = asSpool(s);
    if (p->current == nullptr)
        return -1;
    if (ES_StreamFlush(s) != 0 || copyFileToPrinter(s) != 0)
        return -1;
    ES_StreamResetWindow(s, ES_STREAM_WRITE);
    s->position = 0;
    s->fd = -1;
    int32_t result = closeFile(s, p->current);
    if (result != 0 || p->previous == nullptr)
        return result;
    // The reader borrows the previous file's descriptor, so it is detached before that file is
    // closed.
    ES_StreamResetWindow(p->reader, ES_STREAM_READ);
    p->reader->fd = -1;
    return closeFile(s, p->previous);
}

// The inner reader, emptied and opened at the start of the previous file.
EsStream* readPrevious(EsStream* s)
{
    // Needs a previous file. The spool stream keeps ownership of it; the reader gets only the
    // descriptor, so pointers into earlier reads end with this reset.
    EsSpoolStream* p = asSpool(s);
    ES_StreamResetWindow(p->reader, ES_STREAM_READ);
    int fd = HBS_FileNo(s->context, p->previous);
    if (::lseek(fd, 0, SEEK_SET) != 0 || p->reader->Open(p->reader, nullptr, 0, ES_STREAM_READ, fd) != 0)
        return nullptr;
    return p->reader;
}

int32_t spoolDestroy(EsStream* s)
{
    if (s->held)
        return 0;
    EsSpoolStream* p = asSpool(s);
    closeFile(s, p->current);
    closeFile(s, p->previous);
    // The reader is held, so it is freed directly here together with its owner.
    ES_StreamFree(p->reader);
    ES_StreamFree(s);
    return 0;
}

}

void ES_SetTempStreamOps(EsStream* s)
{
    ES_StreamSetWriterOps(s, tempOpen, tempSync, tempCommit, tempDestroy);
    ES_StreamSetReaderOps(&asTemp(s)->reader);
}

void ES_SetSpoolStreamOps(EsStream* s)
{
    ES_StreamSetWriterOps(s, spoolOpen, spoolSync, spoolCommit, spoolDestroy);
    ES_StreamSetReaderOps(asSpool(s)->reader);
}

EsStream* ES_CreateTempStream(int32_t bufferSize, HB_WriteFunction write, HB_HostContext* context)
{
    EsStream* s = ES_StreamAllocate(sizeof(EsTempStream), ES_STREAM_TEMP_PRINTER, bufferSize, write, context);
    if (s == nullptr)
        return nullptr;
    EsTempStream* t = asTemp(s);
    t->tempFile = nullptr;
    t->inBuffer = 0;
    // The inner reader is built over the writer's own buffer rather than a second one, so the two
    // cannot hold data at the same time.
    ES_StreamInit(&t->reader, ES_STREAM_READER, s->buffer.own, bufferSize, write, context);
    t->reader.held = 1;
    ES_SetTempStreamOps(s);
    return s;
}

EsStream* ES_CreateSpoolStream(int32_t bufferSize, HB_WriteFunction write, HB_HostContext* context)
{
    EsStream* s = ES_StreamAllocate(sizeof(EsSpoolStream), ES_STREAM_SPOOL, bufferSize, write, context);
    if (s == nullptr)
        return nullptr;
    EsSpoolStream* p = asSpool(s);
    p->current = nullptr;
    p->previous = nullptr;
    p->reader = ES_CreateStream(ES_STREAM_READER, bufferSize, 0, write, context);
    if (p->reader == nullptr) {
        ES_StreamFree(s);
        return nullptr;
    }
    // Marked as held because spoolDestroy frees it; users of the returned reader do not own it.
    p->reader->held = 1;
    ES_SetSpoolStreamOps(s);
    return s;
}

// After writing page A, this makes A the previous file and leaves no current one. Reopen then
// starts B, and the next call closes A and returns a reader on B. A failed sync or seek leaves
// both files where they were.
EsStream* ES_StreamRewind(EsStream* s)
{
    if (s == nullptr || s->kind != ES_STREAM_SPOOL || asSpool(s)->current == nullptr)
        return nullptr;
    EsSpoolStream* p = asSpool(s);
    if (spoolSync(s) != 0 || ::lseek(s->fd, 0, SEEK_SET) != 0)
        return nullptr;
    s->position = 0;
    if (p->previous != nullptr) {
        ES_StreamResetWindow(p->reader, ES_STREAM_READ);
        closeFile(s, p->previous);
    }
    p->previous = p->current;
    p->current = nullptr;
    s->fd = -1;
    return readPrevious(s);
}

// Drops the current file with any bytes still in the window and starts an empty one. Null is also
// the result when there is no previous file to read, although the new current file is then open
// and ready.
EsStream* ES_StreamReopen(EsStream* s)
{
    if (s == nullptr || s->kind != ES_STREAM_SPOOL)
        return nullptr;
    EsSpoolStream* p = asSpool(s);
    if (closeFile(s, p->current) != 0)
        return nullptr;
    ES_StreamResetWindow(s, ES_STREAM_WRITE);
    p->current = newTempFile(s);
    if (p->current == nullptr || p->previous == nullptr)
        return nullptr;
    return readPrevious(s);
}

// Lets the page be read before it is committed. The reader takes over a copy of the window
// description, so both use the same memory, and the writer's bytes must reach the file before the
// first refill overwrites them.
EsStream* ES_StreamReadBack(EsStream* s)
{
    if (s == nullptr || s->kind != ES_STREAM_TEMP_PRINTER)
        return nullptr;
    if (ES_StreamFlush(s) != 0)
        return nullptr;
    s->buffer.current = s->buffer.start;
    EsStream& reader = asTemp(s)->reader;
    reader.buffer = s->buffer;
    reader.buffer.writeMode = 0;
    reader.fd = s->fd;
    reader.position = s->position;
    reader.target = s->target;
    ES_StreamSetReaderOps(&reader);
    if (ES_StreamToStart(&reader) != 0)
        return nullptr;
    return &reader;
}

// Throws away unsent data and closes the files without printing. Cleanup continues after a failure
// and the first nonzero result is returned. A plane stream passes the call to each of its planes
// and has no window reset of its own.
int32_t ES_StreamDiscard(EsStream* s)
{
    if (s == nullptr)
        return -1;
    int32_t result = 0;
    switch (s->kind) {
    case ES_STREAM_TEMP_PRINTER:
        asTemp(s)->inBuffer = 0;
        result = closeFile(s, asTemp(s)->tempFile);
        break;
    case ES_STREAM_SPOOL: {
        EsSpoolStream* p = asSpool(s);
        ES_StreamResetWindow(p->reader, ES_STREAM_READ);
        p->reader->fd = -1;
        result = closeFile(s, p->current);
        // The close sits in the initialiser so that it runs whatever result holds; only the
        // assignment depends on it.
        if (int32_t previous = closeFile(s, p->previous); result == 0)
            result = previous;
        break;
    }
    case ES_STREAM_PLANES:
        for (int32_t i = 0; i < ES_StreamPlaneCount(s); ++i)
            if (int32_t plane = ES_StreamDiscard(ES_StreamPlane(s, i)); result == 0)
                result = plane;
        return result;
    default:
        break;
    }
    ES_StreamResetWindow(s, ES_STREAM_WRITE);
    if (s->kind == ES_STREAM_TEMP_PRINTER || s->kind == ES_STREAM_SPOOL) {
        s->fd = -1;
        s->position = 0;
    }
    return result;
}
