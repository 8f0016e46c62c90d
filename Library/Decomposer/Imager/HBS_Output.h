// The job output of a session: the spool library's write function or a file descriptor,
// the job header and the kept trailer, and the output objects between the edge sink and
// the write function.
#pragma once
#include <cstdint>

#include "HB_Blocks.h"
#include "HB_OutputSink.h"

struct HB_Session;

constexpr size_t HBS_PATH_FIELD = sizeof(HB_SpoolBlock::outputFile);

// A path field of the spool block names something unless all its bytes are zero; the copy
// is terminated even when the field is full.
bool HBS_PathIsSet(const char (&field)[HBS_PATH_FIELD]);
void HBS_CopyPath(const char (&field)[HBS_PATH_FIELD], char (&out)[HBS_PATH_FIELD + 1]);

// Opens what the spool block names and sets the matching flag: the spool library (its
// module kept in the session) or the output file (its descriptor stored as the block's
// handle). Neither flag: one output per page. Null when the output cannot be opened.
[[nodiscard]] HB_WriteFunction HBS_OpenOutput(HB_Session* session, HB_SpoolBlock* spool, int32_t* spoolLibraryFlag,
                                              int32_t* outputFileFlag);
// fileFlag set: closes the block's descriptor (handle becomes -1); else frees a loaded library.
void HBS_CloseOutput(HB_Session* session, HB_SpoolBlock* spool, int32_t fileFlag);
int32_t HBS_WriteFd(uint64_t handle, const void* bytes, int32_t length, int32_t* written);

// The job header goes out at once; the trailer is kept (replacing an earlier one) until the
// job ends.
int32_t HBS_WriteBytes(HB_Session* session, const HB_ByteRecord* header);
int32_t HBS_KeepTrailer(HB_Session* session, const HB_ByteRecord* trailer);

// Builds the sink and, for stream formatters, the four stream arrays over temporary files.
int32_t HBS_CreateOutputStreams(HB_Session* session, HB_WriteFunction write, const EdgeSinkSpec* spec1,
                                const Es2PlaneParams* encoderInfo);
int32_t HBS_DestroyOutputStreams(HB_Session* session);
