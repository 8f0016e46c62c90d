// The reader of a stored page: big-endian values fetched from the page store through the
// caller's buffer. A refill first moves the store's read position back by the bytes still unread,
// so a value that straddles the end of the buffer is fetched again whole; long runs go straight
// from the store into their destination.
#pragma once
#include "WinTypes.h"
#include "rec_Commands.h"

struct OutputChannel;

enum : LONG { kReaderOk = 0, kReaderEnd = -2, kReaderFailed = -1 };

struct StoreReader {
    BYTE* data;             // the caller's buffer
    OutputChannel* channel; // whose stored page is read
    DWORD size;             // valid bytes in data
    DWORD pos;              // next byte to read in data
    DWORD chunk;            // bytes a refill asks for: the buffer's length
    LONG error;             // kReaderOk, kReaderEnd (the stored data ended), kReaderFailed
};

// Empty, so that the first read refills.
void rec_InitReader(StoreReader* r, OutputChannel* channel, BYTE* buffer, DWORD length);
// At least need bytes (need <= chunk) unread in the buffer; 0, or -1 with the reader's error set
// (kReaderEnd also when the store ends inside those bytes).
int rec_Refill(StoreReader* r, DWORD need);

// Each 0, or -1 with the reader's error set.
int rec_ReadBytes(StoreReader* r, void* out, DWORD length);
int rec_SkipBytes(StoreReader* r, ULONGLONG length);
int rec_ReadVarInt(StoreReader* r, LONG* value, DWORD* used);
int rec_ReadVarTriple(StoreReader* r, DWORD* used);
// n big-endian values into host order.
int rec_ReadU16Array(StoreReader* r, WORD* out, DWORD n);
int rec_ReadFloatArray(StoreReader* r, float* out, DWORD n);
// -1 (kReaderEnd) without reading when the stored page cannot hold length more bytes: a run
// whose size was read from the page is checked before its destination is allocated.
int rec_CheckRun(StoreReader* r, ULONGLONG length);

inline const BYTE* rec_Take(StoreReader* r, DWORD n)
{
    if (r->size - r->pos < n && rec_Refill(r, n) != 0)
        return nullptr;
    const BYTE* at = r->data + r->pos;
    r->pos += n;
    return at;
}

inline int rec_ReadU8(StoreReader* r, BYTE* out)
{
    const BYTE* p = rec_Take(r, 1);
    if (p == nullptr)
        return -1;
    *out = p[0];
    return 0;
}

inline int rec_ReadU16(StoreReader* r, WORD* out)
{
    const BYTE* p = rec_Take(r, 2);
    if (p == nullptr)
        return -1;
    *out = rec_GetU16(p);
    return 0;
}

inline int rec_ReadS16(StoreReader* r, SHORT* out)
{
    WORD v;
    if (rec_ReadU16(r, &v) != 0)
        return -1;
    *out = static_cast<SHORT>(v);
    return 0;
}

inline int rec_ReadU32(StoreReader* r, DWORD* out)
{
    const BYTE* p = rec_Take(r, 4);
    if (p == nullptr)
        return -1;
    *out = rec_GetU32(p);
    return 0;
}

inline int rec_ReadFloat(StoreReader* r, float* out)
{
    const BYTE* p = rec_Take(r, 4);
    if (p == nullptr)
        return -1;
    *out = rec_GetFloat(p);
    return 0;
}

// r, g, b -> 0x00RRGGBB.
inline int rec_ReadRgb(StoreReader* r, DWORD* out)
{
    const BYTE* p = rec_Take(r, 3);
    if (p == nullptr)
        return -1;
    *out = DWORD{p[0]} << 16 | DWORD{p[1]} << 8 | p[2];
    return 0;
}

// g -> g * 0x010101.
inline int rec_ReadGrey(StoreReader* r, DWORD* out)
{
    BYTE g;
    if (rec_ReadU8(r, &g) != 0)
        return -1;
    *out = DWORD{g} * 0x010101u;
    return 0;
}
