// Output and input streams of the back end. Every kind shares one record with a buffer window;
// codecs write and read inside the window directly after Ensure, so its pointers are public.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Imager/HB_OutputSink.h"

struct HB_HostContext;

enum EsStreamKind : int32_t {
    ES_STREAM_PRINTER = 0,      // straight to the printer
    ES_STREAM_TEMP_PRINTER = 1, // through a temporary file to the printer at Commit
    ES_STREAM_SPOOL = 2,        // spool file with read-back passes
    ES_STREAM_FILE = 3,         // to a plain file descriptor
    ES_STREAM_READER = 4,       // buffered reader of a file descriptor
    ES_STREAM_PLANES = 5,       // one temp-file printer writer per colour plane
};

constexpr int32_t ES_STREAM_READ = 0;
constexpr int32_t ES_STREAM_WRITE = 1;

struct EsStreamBuffer {
    uint8_t* own;
    int32_t ownCapacity;
    uint8_t* offered;
    int32_t offeredLength;
    uint8_t* start;   // window start
    uint8_t* current; // write: bytes from start on are pending; read: bytes up to end are unread
    uint8_t* end;
    int32_t writeMode;
};

struct EsStream {
    int32_t (*Open)(EsStream* self, uint8_t* buffer, int32_t length, int32_t mode, uint64_t target);
    int32_t (*Sync)(EsStream* self);
    int32_t (*Commit)(EsStream* self);
    int32_t (*Read)(EsStream* self, void* destination, int32_t length);
    int32_t (*Write)(EsStream* self, const void* bytes, int32_t length);
    int32_t (*WriteDirect)(EsStream* self, const void* bytes, int32_t length);
    int32_t (*Flush)(EsStream* self);
    int32_t (*Query)(EsStream* self, int32_t what); // 1 passed, 2 in the window, 3 position
    int32_t (*Ensure)(EsStream* self, int32_t count); // room, or bytes available; compare with count
    int32_t (*Destroy)(EsStream* self);
    HB_WriteFunction write;
    EsStreamBuffer buffer;
    int32_t fd;       // -1 when none
    int32_t position; // bytes passed to or taken from the file or printer
    uint64_t target; // printer handle or file descriptor
    HB_HostContext* context;
    int32_t kind;
    int32_t held; // part of another stream, which frees it; its own Destroy does nothing
};

// A reader of bits that draws its bytes from a reader stream.
struct EsBitReader {
    EsStream* stream;
    int32_t bitCount; // grows by 8 for every byte asked for past the end of the data
};

[[nodiscard]] EsStream* ES_CreateStream(int32_t kind, int32_t bufferSize, int32_t planeCount,
                                        HB_WriteFunction write, HB_HostContext* context);
// Refills the slots (and those of a held reader); -1 for a kind the record was not made as.
int32_t ES_SetStreamOps(EsStream* stream, int32_t kind);
// The host write function, falling back to WritePrinter when the host refuses the handle.
int32_t ES_WritePrinter(HB_WriteFunction write, uint64_t target, const void* bytes, int32_t length);

// Reads length bytes from fd, fewer only at the end of the file; -1 on a read error.
int32_t ES_ReadFile(int fd, uint8_t* destination, int32_t length);
// Gives back n bytes read ahead: the new file offset, or -1 when it does not match the position.
int32_t ES_StreamSeekBack(EsStream* stream, int32_t n);
// The file offset after seeking to the start; the window is emptied.
int32_t ES_StreamToStart(EsStream* stream);
// The next byte, or 0 past the end of the data.
uint8_t ES_StreamNextByte(EsBitReader* reader);

// Shared by the stream kinds.
void ES_StreamInit(EsStream* stream, int32_t kind, uint8_t* own, int32_t ownCapacity, HB_WriteFunction write,
                   HB_HostContext* context);
void ES_StreamSetWindow(EsStream* stream, uint8_t* offered, int32_t offeredLength, int32_t mode);
void ES_StreamResetWindow(EsStream* stream, int32_t mode); // the own buffer, empty
int32_t ES_StreamRefill(EsStream* stream);
int32_t ES_StreamFlush(EsStream* stream);
void ES_StreamSetReaderOps(EsStream* stream);
// Allocates a record of recordSize bytes (a kind's record begins with EsStream) and its own
// buffer; null when either allocation fails. ES_StreamFree gives both back.
EsStream* ES_StreamAllocate(size_t recordSize, int32_t kind, int32_t bufferSize, HB_WriteFunction write,
                            HB_HostContext* context);
void ES_StreamFree(EsStream* stream);
using EsOpenSlot = int32_t (*)(EsStream*, uint8_t*, int32_t, int32_t, uint64_t);
using EsStreamSlot = int32_t (*)(EsStream*);
// Slots of the buffered writers (kinds 0 to 3): the four that differ by kind, and the rest.
void ES_StreamSetWriterOps(EsStream* stream, EsOpenSlot open, EsStreamSlot sync, EsStreamSlot commit,
                           EsStreamSlot destroy);
