// The coder adapters of the OVRA2 session: a candidate encoder (one CoreEnc) and the input
// decoder (one CoreDec) behind one operation table per mode, so the session codes a page in
// one stream (mode 1) or five (mode 2) with the same logic. They turn the session's
// line-at-a-time calls into the codec's callbacks, split a page into chunks and bands and count
// the bytes of every stream.
#pragma once
#include <cstdint>

#include "OVRA2_Session.h"
#include "OVRA_Core.h"

struct Ovra2EncoderAdapter;
struct Ovra2DecoderAdapter;

// One code stream as the codec's callbacks see it.
struct Ovra2Channel {
    void* adapter;
    int32_t index;
    void* record; // the caller's
};

struct Ovra2EncoderAdapter {
    ovra::Info info;
    ovra::CoreEnc* encoder; // made at the first band, reset at later ones
    ovra::Allocator allocator;
    ovra::Result result;
    const uint8_t* currentLine;
    Ovra2WriteCallback write;
    Ovra2Channel channels[OVRA2_STREAMS];
    int32_t streams;
};

struct Ovra2DecoderAdapter {
    ovra::Info info;
    ovra::CoreDec* decoder; // made at the first chunk, reset at later ones
    ovra::Allocator allocator;
    ovra::Result result;
    Ovra2ReadCallback readCallback;
    Ovra2Channel inputs[OVRA2_STREAMS];
    uint8_t* target; // where the next decoded line goes
    int32_t streams;
    int32_t pageWidth;
    int32_t pageHeight;
    int32_t bitsPerPixel;
    int32_t chunkLines;
    int32_t linesLeft;
};

struct Ovra2CoderOps {
    Ovra2EncoderAdapter* (*CreateEncoder)(int32_t width, int32_t height, int32_t bits, int32_t fifthReference,
                                          int32_t, int32_t, Ovra2AllocCallback alloc, void* allocUser,
                                          Ovra2FreeCallback release, void* releaseUser);
    void (*DestroyEncoder)(Ovra2EncoderAdapter* e);
    int32_t (*CheckEncoder)(Ovra2EncoderAdapter* e);
    int32_t (*StartEncoderBand)(Ovra2EncoderAdapter* e, Ovra2WriteCallback write, void* const* records, int32_t lines);
    int32_t (*EncodeLine)(Ovra2EncoderAdapter* e, const uint8_t* line, const uint8_t* previous);
    int32_t (*EncodeFirstLine)(Ovra2EncoderAdapter* e, const uint8_t* line);
    int32_t (*EndEncoder)(Ovra2EncoderAdapter* e);
    int32_t (*GetEncoderStreamBytes)(Ovra2EncoderAdapter* e, int32_t stream);
    int32_t (*GetEncoderBytes)(Ovra2EncoderAdapter* e);
    Ovra2DecoderAdapter* (*CreateDecoder)(int32_t, Ovra2AllocCallback alloc, void* allocUser, Ovra2FreeCallback release,
                                          void* releaseUser);
    void (*DestroyDecoder)(Ovra2DecoderAdapter* d);
    int32_t (*CheckDecoder)(Ovra2DecoderAdapter* d);
    int32_t (*StartDecoderChunk)(Ovra2DecoderAdapter* d, Ovra2ReadCallback read, void* const* records);
    int32_t (*DecodeLine)(Ovra2DecoderAdapter* d, uint8_t* destination, const uint8_t* reference);
    int32_t (*DecodeFirstLine)(Ovra2DecoderAdapter* d, uint8_t* destination);
    int32_t (*EndDecoder)(Ovra2DecoderAdapter* d);
    int32_t (*GetChunkLines)(Ovra2DecoderAdapter* d);
    int32_t (*GetDecoderBytes)(Ovra2DecoderAdapter* d);
    int32_t (*GetDecoderStreamBytes)(Ovra2DecoderAdapter* d, int32_t stream);
    int32_t (*GetDecoderReadAhead)(Ovra2DecoderAdapter* d, int32_t stream);
};

// The table of mode 1 (one stream) or 2 (five streams); null for any other mode.
const Ovra2CoderOps* Ovra2CoderOpsOf(int32_t mode);

void Ovra2DecoderSetGeometry(Ovra2DecoderAdapter* d, int32_t width, int32_t height, int32_t bits);
void Ovra2DecoderSetChunk(Ovra2DecoderAdapter* d, int32_t lines);

// Bytes one adapter with its core asks of the allocation callback, each request rounded up to 4.
int32_t Ovra2EncoderWorkSize(int32_t width, int32_t bits, int32_t mode);
int32_t Ovra2DecoderWorkSize(int32_t width, int32_t bits, int32_t mode);
