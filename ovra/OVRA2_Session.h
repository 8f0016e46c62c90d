// The OVRA2 recompression session: re-codes one page of OVRA line-image data (one code stream,
// or five in parallel) at lossier levels, pass after pass, until it fits a byte target. All its
// memory comes from the caller's allocation callback; its input and output pass through the
// caller's read and write callbacks, one record per stream.
#pragma once
#include <cstdint>

struct Ovra2Session;

extern "C" {

using Ovra2AllocCallback = void* (*)(int32_t size, void* user);
using Ovra2FreeCallback = void (*)(void* block, void* user);
// Fills buffer with up to count bytes of the record's stream; the bytes delivered, 0 at the end.
using Ovra2ReadCallback = int32_t (*)(uint8_t* buffer, int32_t count, void* record, void* extra);
// Takes count bytes for the record's stream; the bytes taken.
using Ovra2WriteCallback = int32_t (*)(const uint8_t* data, int32_t count, void* record);

constexpr int32_t OVRA2_STREAMS = 5;
constexpr int32_t OVRA2_CANDIDATES = 4;
constexpr int32_t OVRA2_MODE_ONE_STREAM = 1;
constexpr int32_t OVRA2_MODE_FIVE_STREAMS = 2;
constexpr int32_t OVRA2_DECODE_FAILED = -1;
constexpr int32_t OVRA2_ENCODE_FAILED = -2;
constexpr int32_t OVRA2_TARGET_MISSED = -4;
constexpr int32_t OVRA2_NO_LOWER_LEVEL = -5;

// Null when memory runs short, the mode is neither 1 nor 2, pixels are not of 1 or 4 bytes or the
// width lies outside 1..32767 or the height below 1.
Ovra2Session* OVRA2_CreateSession(int32_t width, int32_t height, int32_t bytesPerPixel, int32_t inputBytes,
                                  int32_t mode, Ovra2AllocCallback alloc, void* allocUser, Ovra2FreeCallback release,
                                  void* releaseUser);
int32_t OVRA2_DestroySession(Ovra2Session* session);
void OVRA2_SetLineCount(Ovra2Session* session, int32_t lines);
void OVRA2_SetRatio(Ovra2Session* session, double first, double second);
void OVRA2_SetLossyParam(Ovra2Session* session, int32_t bytes);
// One coding pass: 0 when it met the target, OVRA2_TARGET_MISSED when it did not, or a failure.
// readRecords: one per input stream; writeRecords: per candidate one per output stream.
int32_t OVRA2_EncodePage(Ovra2Session* session, Ovra2ReadCallback read, void* const* readRecords,
                         Ovra2WriteCallback write, void* const* const* writeRecords, int32_t reserved);
// The level index 0..3 the trial chose, -1 before.
int32_t OVRA2_GetLevel(Ovra2Session* session);
// Starts the passes over at a level of 32 to 256 with candidate 0; 0.
int32_t OVRA2_SetLevel(Ovra2Session* session, int32_t level);
// Readies a pass at the next lossier level; OVRA2_NO_LOWER_LEVEL when there is none.
int32_t OVRA2_NextPass(Ovra2Session* session);
// Bytes a session of this width asks of its allocation callback, each request counted rounded up
// to 4; 0 where no session can be made.
int32_t OVRA2_GetWorkSize(int32_t width, int32_t bytesPerPixel, int32_t mode);
}
