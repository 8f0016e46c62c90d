/*
 * Replaces the OVRA2 session calls with fakes that record their arguments and answer from a
 * script; with no script set, each wrapper forwards to the real function. Creation hands out a
 * pointer to one static record, and each encode pass advances its pass counter, which selects
 * later answers. Set the script before a session is created and keep it until that session is
 * destroyed, or the real functions would be given the fake pointer.
 */
#include "SifScriptedOvra2.h"

#include <string>

namespace {

SifOvra2Script* script = nullptr;

struct ScriptedSession {
    Ovra2AllocCallback alloc;
    void* allocUser;
    int32_t passes;
};

// One record serves whichever session is current. Creating another resets the pass count, so
// scripted sessions can't overlap.
ScriptedSession sessionRecord;

// Collects one channel until the callback answers 0. A negative answer sets unbound and ends the
// loop, keeping what came before it. If the callback fills each request, 16 bytes arrive as 7, 7
// and 2, followed by the closing 0.
std::string readAll(Ovra2ReadCallback read, void* record, bool* unbound)
{
    std::string bytes;
    uint8_t buffer[7]; // small pieces: the caller must serve repeated reads
    for (;;) {
        const int32_t n = read(buffer, int32_t(sizeof buffer), record, nullptr);
        if (n < 0) {
            *unbound = true;
            return bytes;
        }
        if (n == 0)
            return bytes;
        bytes.append(reinterpret_cast<const char*>(buffer), size_t(n));
    }
}

}

void SifSetOvra2Script(SifOvra2Script* s)
{
    script = s;
}

extern "C" {
Ovra2Session* __real_OVRA2_CreateSession(int32_t, int32_t, int32_t, int32_t, int32_t, Ovra2AllocCallback, void*,
                                         Ovra2FreeCallback, void*);
int32_t __real_OVRA2_DestroySession(Ovra2Session*);
void __real_OVRA2_SetLineCount(Ovra2Session*, int32_t);
void __real_OVRA2_SetRatio(Ovra2Session*, double, double);
void __real_OVRA2_SetLossyParam(Ovra2Session*, int32_t);
int32_t __real_OVRA2_EncodePage(Ovra2Session*, Ovra2ReadCallback, void* const*, Ovra2WriteCallback,
                                void* const* const*, int32_t);
int32_t __real_OVRA2_GetLevel(Ovra2Session*);
int32_t __real_OVRA2_SetLevel(Ovra2Session*, int32_t);
int32_t __real_OVRA2_NextPass(Ovra2Session*);
int32_t __real_OVRA2_GetWorkSize(int32_t, int32_t, int32_t);

Ovra2Session* __wrap_OVRA2_CreateSession(int32_t width, int32_t height, int32_t bytesPerPixel, int32_t target,
                                         int32_t mode, Ovra2AllocCallback alloc, void* allocUser,
                                         Ovra2FreeCallback release, void* releaseUser)
{
    if (script == nullptr)
        return __real_OVRA2_CreateSession(width, height, bytesPerPixel, target, mode, alloc, allocUser, release,
                                          releaseUser);
    script->width = width;
    script->height = height;
    script->bytesPerPixel = bytesPerPixel;
    script->target = target;
    script->mode = mode;
    // The allocations are made before the refusal is considered, so a test can check what the
    // caller does with them when no session comes back.
    for (int32_t size : script->allocations)
        script->allocated.push_back(alloc(size, allocUser));
    if (script->refuseSession)
        return nullptr;
    ++script->sessionsCreated;
    sessionRecord = ScriptedSession{alloc, allocUser, 0};
    return reinterpret_cast<Ovra2Session*>(&sessionRecord);
}

int32_t __wrap_OVRA2_DestroySession(Ovra2Session* session)
{
    if (script == nullptr)
        return __real_OVRA2_DestroySession(session);
    ++script->sessionsDestroyed;
    return 0;
}

void __wrap_OVRA2_SetLineCount(Ovra2Session* session, int32_t lines)
{
    if (script == nullptr)
        return __real_OVRA2_SetLineCount(session, lines);
    script->lineCount = lines;
}

void __wrap_OVRA2_SetRatio(Ovra2Session* session, double first, double second)
{
    if (script == nullptr)
        return __real_OVRA2_SetRatio(session, first, second);
    script->ratios[0] = first;
    script->ratios[1] = second;
}

void __wrap_OVRA2_SetLossyParam(Ovra2Session* session, int32_t bytes)
{
    if (script == nullptr)
        return __real_OVRA2_SetLossyParam(session, bytes);
    script->lossy = bytes;
}

int32_t __wrap_OVRA2_EncodePage(Ovra2Session* session, Ovra2ReadCallback read, void* const* readRecords,
                                Ovra2WriteCallback write, void* const* const* writeRecords, int32_t reserved)
{
    if (script == nullptr)
        return __real_OVRA2_EncodePage(session, read, readRecords, write, writeRecords, reserved);
    // pass counts from 0 here, while the written text and afterPass count from 1.
    const int32_t pass = sessionRecord.passes++;
    // Sized for all the streams whatever the mode, so in a single-channel mode the entries after
    // the first stay empty in the record.
    std::vector<std::string> read_(OVRA2_STREAMS);
    int32_t unbound = 0;
    const int32_t channels = script->mode == OVRA2_MODE_FIVE_STREAMS ? OVRA2_STREAMS : 1;
    for (int32_t k = 0; k < channels; ++k) {
        bool failed = false;
        read_[size_t(k)] = readAll(read, readRecords[k], &failed);
        // A channel that fails to read is counted but doesn't stop the pass; its text is still
        // written, with whatever was read.
        unbound += failed ? 1 : 0;
    }
    // Recorded before any writing, so a pass that fails below still shows what it read.
    script->reads.push_back(read_);
    script->unboundReads.push_back(unbound);
    for (int32_t k = 0; k < channels; ++k) {
        // In the second pass, channel 0 reading "ab" writes "2:0:ab", so the output shows which
        // pass it came from.
        const std::string bytes = std::to_string(pass + 1) + ":" + std::to_string(k) + ":" + read_[size_t(k)];
        // every candidate's table names the same streams
        if (writeRecords[0][k] != writeRecords[3][k])
            return OVRA2_ENCODE_FAILED;
        // The callback has to take all the bytes at once: a short count fails the pass, and
        // afterPass is not run.
        if (write(reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()), writeRecords[0][k]) !=
            int32_t(bytes.size()))
            return OVRA2_ENCODE_FAILED;
    }
    if (script->afterPass)
        script->afterPass(pass + 1);
    // The script holds three answers, so a fourth or later pass answers 0.
    return pass < 3 ? script->passAnswers[pass] : 0;
}

int32_t __wrap_OVRA2_GetLevel(Ovra2Session* session)
{
    if (script == nullptr)
        return __real_OVRA2_GetLevel(session);
    // The trial level holds before any pass and after the first; from the second pass on, the
    // other value is given, after the third as well.
    return sessionRecord.passes <= 1 ? script->trialLevel : script->levelAfterSecond;
}

int32_t __wrap_OVRA2_SetLevel(Ovra2Session* session, int32_t level)
{
    if (script == nullptr)
        return __real_OVRA2_SetLevel(session, level);
    // Setting a level is only recorded and does not change what GetLevel answers.
    script->levelsSet.push_back(level);
    return 0;
}

int32_t __wrap_OVRA2_NextPass(Ovra2Session* session)
{
    if (script == nullptr)
        return __real_OVRA2_NextPass(session);
    ++script->nextPasses;
    return script->nextPassAnswer;
}

int32_t __wrap_OVRA2_GetWorkSize(int32_t width, int32_t bytesPerPixel, int32_t mode)
{
    if (script == nullptr)
        return __real_OVRA2_GetWorkSize(width, bytesPerPixel, mode);
    script->workSizeMode = mode;
    return script->workSize;
}
}
