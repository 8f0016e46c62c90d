/*
 * Fills the function tables of two stream sets and a sink so that the code under test writes to
 * strings in memory. The writers and the readers point at the same files, so bytes sent through
 * the one set are what the other shows. A set starts with no active stream: SetActiveCount has to
 * come first, then OpenAll, and only then does a transfer succeed. The sink gathers direct writes
 * and flushed files in one string, with a budget of writes that lets a test make it fail.
 */
#include "SifTestStreams.h"

namespace {

SifTestStreams::Array* asArray(HB_StreamArray* a)
{
    // The cast holds because array is the first member of Array; it has to stay there.
    return reinterpret_cast<SifTestStreams::Array*>(a);
}

int32_t getCount(HB_StreamArray* a)
{
    return int32_t(asArray(a)->streams.size());
}

int32_t setActiveCount(HB_StreamArray* a, int32_t n)
{
    if (n < 0 || n > getCount(a))
        return -1;
    a->activeCount = n;
    return 0;
}

int32_t getActiveCount(HB_StreamArray* a)
{
    return a->activeCount;
}

HB_FileStream* getStream(HB_StreamArray* a, int32_t i)
{
    // The limit is the active count, not the number of streams: with 5 streams and 1 active, index
    // 1 gives null.
    return i >= 0 && i < a->activeCount ? &asArray(a)->streams[size_t(i)].base : nullptr;
}

int32_t openAll(HB_StreamArray* a)
{
    SifTestStreams::Array* array = asArray(a);
    for (int32_t i = 0; i < a->activeCount; ++i) {
        SifTestStreams::Stream& s = array->streams[size_t(i)];
        // Opening the writers empties their files; opening the readers keeps the bytes and takes
        // the size as it is at this moment.
        if (array->writing)
            s.file->bytes.clear();
        s.file->open = true;
        s.base.size = array->writing ? 0 : int32_t(s.file->bytes.size());
    }
    return 0;
}

int32_t transferOne(HB_StreamArray* a, int32_t i, void* buffer, int32_t length)
{
    SifTestStreams::Array* array = asArray(a);
    if (!array->writing || i < 0 || i >= a->activeCount)
        return -1;
    SifTestStreams::Stream& s = array->streams[size_t(i)];
    SifTestStreams* owner = array->owner;
    // Counted before the refusal is decided, so refuseWriteNumber 1 hits the first write and the
    // second passes again. A bad index or a call on the readers is not counted.
    ++owner->writeCalls;
    if (!s.file->open || owner->refuseWrites || owner->writeCalls == owner->refuseWriteNumber)
        return -1;
    s.file->bytes.append(static_cast<const char*>(buffer), size_t(length));
    s.base.size += length;
    return 0;
}

// Every active stream in order, stopping at the first that refuses.
int32_t transferAll(HB_StreamArray* a, void* buffer, int32_t length)
{
    for (int32_t i = 0; i < a->activeCount; ++i)
        if (transferOne(a, i, buffer, length) != 0)
            return -1;
    return 0;
}

int32_t closeAll(HB_StreamArray* a)
{
    SifTestStreams::Array* array = asArray(a);
    if (array->writing)
        ++array->owner->writerCloses;
    for (int32_t i = 0; i < a->activeCount; ++i)
        array->streams[size_t(i)].file->open = false;
    return 0;
}

int32_t getSize(HB_FileStream* s)
{
    return s->size;
}

int32_t none(HB_StreamArray*)
{
    return 0;
}

int32_t sinkWrite(HB_OutputSink* sink, const void* bytes, int32_t length)
{
    auto* test = reinterpret_cast<SifTestSink*>(sink);
    // 0 refuses and a negative count never runs out: with 2, two writes pass and the third fails.
    if (test->writesLeft == 0)
        return -1;
    if (test->writesLeft > 0)
        --test->writesLeft;
    test->out.append(static_cast<const char*>(bytes), size_t(length));
    return 0;
}

int32_t sinkControl(HB_OutputSink* sink, int32_t code, const void* argument)
{
    if (code == HB_SINK_SET_NAMES) {
        auto* test = reinterpret_cast<SifTestSink*>(sink);
        test->names = *static_cast<const HB_SinkNames*>(argument);
        ++test->nameCalls;
        return 0;
    }
    if (code != HB_SINK_WRITE)
        return -1;
    const auto* record = static_cast<const HB_SinkBytes*>(argument);
    return sinkWrite(sink, record->bytes, record->length);
}

// Copies every active reader's file into the output, as the session's sink does.
int32_t sinkFlush(HB_OutputSink* sink, HB_StreamArray* readers)
{
    // Each file costs one write of the sink's budget, even an empty one; files copied before a
    // refusal stay in out.
    for (int32_t i = 0; i < readers->activeCount; ++i) {
        const std::string& bytes = asArray(readers)->streams[size_t(i)].file->bytes;
        if (sinkWrite(sink, bytes.data(), int32_t(bytes.size())) != 0)
            return -1;
    }
    return 0;
}

int32_t sinkCountPage(HB_OutputSink* sink)
{
    ++reinterpret_cast<SifTestSink*>(sink)->pages;
    return 0;
}

int32_t sinkZero(HB_OutputSink*)
{
    return 0;
}

void fill(SifTestStreams::Array& array, SifTestStreams* owner, bool writing, std::vector<SifTestStreams::File>& files)
{
    array.owner = owner;
    array.writing = writing;
    array.array = HB_StreamArray{};
    array.array.GetCount = getCount;
    array.array.SetActiveCount = setActiveCount;
    array.array.GetActiveCount = getActiveCount;
    array.array.GetStream = getStream;
    array.array.OpenAll = openAll;
    array.array.TransferAll = transferAll;
    array.array.TransferOne = transferOne;
    array.array.CloseAll = closeAll;
    array.array.Destroy = none;
    array.array.count = int32_t(files.size());
    // The streams keep pointers into files, so that vector must not grow or move after this.
    for (SifTestStreams::File& f : files) {
        SifTestStreams::Stream s{};
        s.base.GetSize = getSize;
        s.owner = owner;
        s.file = &f;
        array.streams.push_back(s);
    }
}

}

SifTestStreams::SifTestStreams(int32_t count) : files_(size_t(count))
{
    fill(writers_, this, true, files_);
    fill(readers_, this, false, files_);
}

SifTestSink::SifTestSink()
{
    base.Start = sinkZero;
    base.FlushStreams = sinkFlush;
    base.Control = sinkControl;
    base.CountPage = sinkCountPage;
}
