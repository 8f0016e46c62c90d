// Our stand-in for the outside job-monitor client library: its 17 entry points, recording what
// they receive in the platform (QmvRecorder.h) and answering as a test set. Built whole and in
// two variants, one without QmvSetQmvDataEx (QMV_WITHOUT_DATA_EX) and one without
// QmvSetJobDestinations (QMV_WITHOUT_DESTINATIONS).
#include <cstring>
#include <vector>

#include "QmvRecorder.h"

// Logs each call under its exported name with the handle and any mode or data, then returns a
// result. Initialising, creating ids, executing and setting data take their results from the
// platform's answer set, so a test decides whether they succeed; the remaining entry points return
// 1. The two data calls first join a header and the array it points to into one block, because the
// recorder takes a single range of bytes.
#define QMV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

void record(const char* function, void* handle, int mode = 0, const void* data = nullptr, size_t size = 0)
{
    PLT_QmvRecord(function, reinterpret_cast<intptr_t>(handle), mode, data, size);
}

int giveId(const char* function, void* handle, char* buffer, const std::string& id)
{
    const PltQmvAnswers answers = PLT_QmvAnswers();
    // Recorded before the refusal check, so a refused request still shows the id, with its
    // terminating zero.
    record(function, handle, 0, id.c_str(), id.size() + 1);
    if (answers.createIds == 0 || buffer == nullptr)
        return 0;
    // The caller's buffer must hold 64 bytes, since all of them are cleared whatever the id's
    // length. A 10-character id then copies 11 bytes and leaves the rest zero.
    std::memset(buffer, 0, 64);
    std::memcpy(buffer, id.c_str(), id.size() < 63 ? id.size() + 1 : 64);
    return 1;
}

uint32_t word(const BYTE* bytes, size_t at)
{
    uint32_t v = 0;
    // Copying avoids an unaligned read through a cast pointer.
    std::memcpy(&v, bytes + at, sizeof v);
    return v;
}

}  // namespace

QMV_EXPORT void* QmvInitializeMonvel(int mode)
{
    const PltQmvAnswers answers = PLT_QmvAnswers();
    record("QmvInitializeMonvel", nullptr, mode);
    // The handle is a plain number from the answer set and is never dereferenced here.
    return reinterpret_cast<void*>(answers.handle);
}

QMV_EXPORT int QmvUnInitializeMonvel(void* handle)
{
    record("QmvUnInitializeMonvel", handle);
    return PLT_QmvAnswers().uninitialize;
}

QMV_EXPORT int QmvCreateClientId(void* handle, char* buffer)
{
    return giveId("QmvCreateClientId", handle, buffer, PLT_QmvAnswers().clientId);
}

QMV_EXPORT int QmvCreateJobId(void* handle, char* buffer)
{
    return giveId("QmvCreateJobId", handle, buffer, PLT_QmvAnswers().jobId);
}

QMV_EXPORT int QmvExecMonvel(void* handle)
{
    record("QmvExecMonvel", handle);
    return PLT_QmvAnswers().exec;
}

QMV_EXPORT int QmvSetQmvData(void* handle, const void* older)
{
    const auto* header = static_cast<const BYTE*>(older);
    const uint32_t count = word(header, 0);
    const BYTE* destinations = nullptr;
    // The array's address is in bytes 528 to 535, so this layout assumes 8-byte pointers.
    std::memcpy(&destinations, header + 528, sizeof destinations);
    std::vector<BYTE> bytes(header, header + 536);
    // The address is replaced by its distance from the header, so the record does not change with
    // where the data was loaded. An array directly behind the header gives 536.
    const int64_t distance = destinations - header;
    std::memcpy(bytes.data() + 528, &distance, sizeof distance);
    // Each destination takes 660 bytes, so two of them make a record of 536 + 1320 = 1856 bytes.
    bytes.insert(bytes.end(), destinations, destinations + size_t(count) * 660);
    record("QmvSetQmvData", handle, 0, bytes.data(), bytes.size());
    return PLT_QmvAnswers().setData;
}

#ifndef QMV_WITHOUT_DATA_EX
QMV_EXPORT int QmvSetQmvDataEx(void* handle, const void* current)
{
    const auto* header = static_cast<const BYTE*>(current);
    const uint32_t count = word(header, 4);
    const BYTE* jobs = nullptr;
    std::memcpy(&jobs, header + 600, sizeof jobs);
    std::vector<BYTE> bytes(header, header + 608);
    // Here the pointer is zeroed instead of turned into a distance, so the record says nothing of
    // where the jobs were.
    std::memset(bytes.data() + 600, 0, 8);
    // The count comes from offset 4, not 0, and each job takes 812 bytes: three jobs give 608 +
    // 2436 = 3044.
    bytes.insert(bytes.end(), jobs, jobs + size_t(count) * 812);
    record("QmvSetQmvDataEx", handle, 0, bytes.data(), bytes.size());
    return PLT_QmvAnswers().setData;
}
#endif

#ifndef QMV_WITHOUT_DESTINATIONS
QMV_EXPORT int QmvSetJobDestinations(void* handle, int count)
{
    // The count travels in the recorder's mode argument.
    record("QmvSetJobDestinations", handle, count);
    return 1;
}
#endif

// Entry points the driver resolves but never calls: each notes that it was called.
#define QMV_UNUSED(name)                  \
    QMV_EXPORT int name(void* handle, int value) \
    {                                     \
        record(#name, handle, value);     \
        return 1;                         \
    }
// The macro builds the export and the recorded text from the same name, so the two cannot differ.
QMV_UNUSED(QmvSetGroupStyle)
QMV_UNUSED(QmvSetJobId)
QMV_UNUSED(QmvSetDestinationCount)
QMV_UNUSED(QmvSetPortName)
QMV_UNUSED(QmvSetFriendlyName)
QMV_UNUSED(QmvSetParamStyle)
QMV_UNUSED(QmvExecMonvelPreferences)
QMV_UNUSED(QmvExecMonvelWithStatus)
QMV_UNUSED(QmvExecMonvelPreferencesWithStatus)
