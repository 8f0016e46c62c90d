/*
 * Serves reads of a stored page from a buffer in which the bytes from pos up to size are still
 * unread. Small values come through rec_Refill, while rec_ReadBytes empties the buffer and then
 * reads past it; both fetch through readStore. The first failure stays in error and stops further
 * fetching, though bytes already buffered can still be read. The array readers fetch raw bytes
 * first and convert them in place.
 */
#include "rec_StoreReader.h"

#include <algorithm>
#include <cstring>

#include "chn_Channel.h"

namespace {

int fail(StoreReader* r, LONG error)
{
    r->error = error;
    return -1;
}

// One read of the store into out; the count, or -1 with the error set (0 read: the end).
LONG readStore(StoreReader* r, DWORD length, void* out)
{
    const LONG n = chn_ReadStoredPage(r->channel, length, out);
    // A count above the request is refused as well, since adding it to size would claim bytes the
    // buffer does not hold.
    if (n < 0 || static_cast<DWORD>(n) > length)
        return fail(r, kReaderFailed);
    if (n == 0)
        return fail(r, kReaderEnd);
    return n;
}

}

void rec_InitReader(StoreReader* r, OutputChannel* channel, BYTE* buffer, DWORD length)
{
    r->data = buffer;
    r->channel = channel;
    r->size = r->pos = r->chunk = length;
    r->error = kReaderOk;
}

int rec_Refill(StoreReader* r, DWORD need)
{
    if (r->error != kReaderOk)
        return -1;
    // A need larger than the buffer could not be met by any number of reads.
    if (need > r->chunk)
        return fail(r, kReaderFailed);
    // The unread tail is fetched again at the start of the buffer.
    const DWORD unread = r->size - r->pos;
    // This must come before size and pos are reset. With a chunk of 512, pos 510 and a need of 4,
    // two bytes go back and the value then starts at data[0].
    if (unread != 0 && chn_UnreadStoredPage(r->channel, unread) != 0)
        return fail(r, kReaderFailed);
    r->size = r->pos = 0;
    // The store may return less than asked, so reading goes on until need is covered; each request
    // is for all the space left.
    while (r->size < need) {
        const LONG n = readStore(r, r->chunk - r->size, r->data + r->size);
        if (n < 0)
            return -1;
        r->size += static_cast<DWORD>(n);
    }
    return 0;
}

int rec_ReadBytes(StoreReader* r, void* out, DWORD length)
{
    auto* to = static_cast<BYTE*>(out);
    const DWORD held = std::min(r->size - r->pos, length);
    std::memcpy(to, r->data + r->pos, held);
    r->pos += held;
    if (held == length)
        return 0;
    if (r->error != kReaderOk)
        return -1;
    // The rest straight into the destination, a buffer's worth per read.
    DWORD left = length - held;
    to += held;
    while (left != 0) {
        const LONG n = readStore(r, std::min(left, r->chunk), to);
        if (n < 0)
            return -1;
        to += n;
        left -= static_cast<DWORD>(n);
    }
    // The buffered bytes are used up and the store stands right behind the run. Equal size and pos
    // mark the buffer empty, so the next refill moves nothing back.
    r->size = r->pos = r->chunk;
    return 0;
}

int rec_SkipBytes(StoreReader* r, ULONGLONG length)
{
    while (length != 0) {
        // Refilling only when nothing is unread means one byte is enough to ask for.
        if (r->size == r->pos && rec_Refill(r, 1) != 0)
            return -1;
        const DWORD step = static_cast<DWORD>(std::min<ULONGLONG>(r->size - r->pos, length));
        r->pos += step;
        length -= step;
    }
    return 0;
}

int rec_CheckRun(StoreReader* r, ULONGLONG length)
{
    const ULONGLONG held = r->size - r->pos;
    if (length <= held)
        return 0;
    const LONGLONG left = chn_StoredPageLeft(r->channel);
    if (left < 0)
        return fail(r, kReaderFailed);
    // The subtraction cannot wrap, as length exceeds held here. With 40 bytes held, a run of 100
    // needs at least 60 left in the store.
    return length - held <= static_cast<ULONGLONG>(left) ? 0 : fail(r, kReaderEnd);
}

int rec_ReadVarInt(StoreReader* r, LONG* value, DWORD* used)
{
    BYTE b;
    if (rec_ReadU8(r, &b) != 0)
        return -1;
    RecVarInt v;
    DWORD n = 1;
    // Each pass takes one more byte for as long as the decoder asks for it; n starts at 1 for the
    // byte read above. The outputs are set only on success.
    for (bool more = rec_VarIntFirst(&v, b); more; more = rec_VarIntNext(&v, b)) {
        if (rec_ReadU8(r, &b) != 0)
            return -1;
        ++n;
    }
    *value = rec_VarIntValue(v);
    *used = n;
    return 0;
}

int rec_ReadVarTriple(StoreReader* r, DWORD* used)
{
    DWORD total = 0;
    for (int i = 0; i < 3; ++i) {
        LONG value;
        DWORD n;
        if (rec_ReadVarInt(r, &value, &n) != 0)
            return -1;
        // Integers of 1, 2 and 1 bytes give 4; the values themselves are dropped.
        total += n;
    }
    *used = total;
    return 0;
}

int rec_ReadU16Array(StoreReader* r, WORD* out, DWORD n)
{
    if (rec_ReadBytes(r, out, n * 2) != 0)
        return -1;
    for (DWORD i = 0; i < n; ++i)
        out[i] = rec_GetU16(reinterpret_cast<const BYTE*>(out + i));
    return 0;
}

int rec_ReadFloatArray(StoreReader* r, float* out, DWORD n)
{
    if (rec_ReadBytes(r, out, n * 4) != 0)
        return -1;
    for (DWORD i = 0; i < n; ++i)
        out[i] = rec_GetFloat(reinterpret_cast<const BYTE*>(out + i));
    return 0;
}
