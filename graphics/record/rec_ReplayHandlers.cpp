/*
 * Gives the handlers their refusal report, their colour reading and their room for data of
 * variable length, which is checked against the stored page before room is taken.
 */
#include "rec_ReplayHandlers.h"

int rec_Refused(const char* detail)
{
    hbb_Trace("Store Data Error", detail);
    return -1;
}

int rec_ReadColour(StoreReader* r, BYTE space, DWORD* colour)
{
    if (space == kRecGrey)
        return rec_ReadGrey(r, colour);
    if (space == kRecRgb)
        return rec_ReadRgb(r, colour);
    return -1;
}

RecScratch::~RecScratch()
{
    hbb_Free(channel_, &channel_->liveAllocations, block_);
}

BYTE* RecScratch::take(ULONGLONG bytes)
{
    // Up to 4096 bytes stay in the object itself. Call this once per object, since a second large
    // request would overwrite block_ and lose the first.
    if (bytes <= sizeof local_)
        return local_;
    if (bytes > 0xFFFFFFFFull)
        return nullptr;
    block_ = static_cast<BYTE*>(hbb_Alloc(channel_, &channel_->liveAllocations, static_cast<DWORD>(bytes)));
    return block_;
}

BYTE* rec_ReadRun(StoreReader* r, RecScratch& room, ULONGLONG length)
{
    if (rec_CheckRun(r, length) != 0)
        return nullptr;
    BYTE* data = room.take(length);
    if (data == nullptr || rec_ReadBytes(r, data, static_cast<DWORD>(length)) != 0)
        return nullptr;
    return data;
}

float* rec_ReadFloatRun(StoreReader* r, RecScratch& room, DWORD n)
{
    // The size is computed in 64 bits: 0x40000000 floats would wrap to 0 bytes in 32.
    if (rec_CheckRun(r, ULONGLONG{n} * 4) != 0)
        return nullptr;
    auto* values = reinterpret_cast<float*>(room.take(ULONGLONG{n} * 4));
    return values != nullptr && rec_ReadFloatArray(r, values, n) == 0 ? values : nullptr;
}
