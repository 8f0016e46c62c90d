/*
 * Groups file streams so that they can be opened, transferred, measured and closed together. The
 * active count starts at 0, so SetActiveCount has to come first; until then the bulk calls succeed
 * without touching a stream. They go in index order and stop at the first failure, leaving the
 * streams already handled as they are.
 */
#include "HB_StreamArray.h"

#include "HBS_HostContext.h"

namespace {

int32_t getCount(HB_StreamArray* array)
{
    return array->count;
}

int32_t setActiveCount(HB_StreamArray* array, int32_t count)
{
    // The full count is allowed as well as 0; a refused value leaves the previous active count in
    // place.
    if (count < 0 || count > array->count)
        return -1;
    array->activeCount = count;
    return 0;
}

int32_t getActiveCount(HB_StreamArray* array)
{
    return array->activeCount;
}

HB_FileStream* getStream(HB_StreamArray* array, int32_t index)
{
    // The bound is the active count, not the total: with 4 streams and 2 active, index 2 gives
    // null.
    if (index < 0 || index >= array->activeCount)
        return nullptr;
    return array->streams[index];
}

int32_t openAll(HB_StreamArray* array)
{
    for (int32_t i = 0; i < array->activeCount; ++i)
        if (array->streams[i]->Open(array->streams[i]) != 0)
            return -1;
    return 0;
}

int32_t transferOne(HB_StreamArray* array, int32_t index, void* buffer, int32_t length)
{
    HB_FileStream* stream = getStream(array, index);
    if (stream == nullptr)
        return -1;
    // A short transfer is a failure: 500 bytes moved out of 512 asked for gives -1.
    return stream->Transfer(stream, buffer, length) == length ? 0 : -1;
}

int32_t transferAll(HB_StreamArray* array, void* buffer, int32_t length)
{
    // Every active stream gets the same buffer and length.
    for (int32_t i = 0; i < array->activeCount; ++i)
        if (transferOne(array, i, buffer, length) != 0)
            return -1;
    return 0;
}

int32_t getSizes(HB_StreamArray* array, int32_t* sizes)
{
    if (sizes == nullptr)
        return -1;
    for (int32_t i = 0; i < array->activeCount; ++i) {
        // The caller's array needs room for one entry per active stream; after a failure the
        // entries up to the failing one have been overwritten.
        sizes[i] = array->streams[i]->GetSize(array->streams[i]);
        if (sizes[i] < 0)
            return -1;
    }
    return 0;
}

int32_t closeAll(HB_StreamArray* array)
{
    for (int32_t i = 0; i < array->activeCount; ++i)
        if (array->streams[i]->Close(array->streams[i]) < 0)
            return -1;
    return 0;
}

int32_t destroyArray(HB_StreamArray* array)
{
    // The pointer table is freed first because its address is read from the record.
    HBS_Free(array->context, array->streams);
    HBS_Free(array->context, array);
    return 0;
}

}  // namespace

HB_StreamArray* HB_CreateStreamArray(HB_HostContext* context, HB_FileStream* const* streams, int32_t count)
{
    if (context == nullptr || count < 0 || (count > 0 && streams == nullptr))
        return nullptr;
    auto* array = static_cast<HB_StreamArray*>(HBS_Alloc(context, sizeof(HB_StreamArray)));
    if (array == nullptr)
        return nullptr;
    uint32_t bytes = static_cast<uint32_t>(count) * sizeof(HB_FileStream*);
    auto* slots = static_cast<HB_FileStream**>(HBS_Alloc(context, bytes));
    if (slots == nullptr) {
        HBS_Free(context, array);
        return nullptr;
    }
    for (int32_t i = 0; i < count; ++i) {
        // Null streams are refused here, so the bulk loops can call through each slot without
        // checking it.
        if (streams[i] == nullptr) {
            HBS_Free(context, slots);
            HBS_Free(context, array);
            return nullptr;
        }
        slots[i] = streams[i];
    }
    *array = HB_StreamArray{getCount,  setActiveCount, getActiveCount, getStream, openAll, transferAll,
                            transferOne, getSizes,     closeAll,       destroyArray, context, slots, count, 0};
    return array;
}
