// Our stand-in for the spool library a caller of the decomposer names in its spool block.
#pragma once
#include <cstdint>

// A handle of an open printer (the platform spooler's) sends the bytes to the job WritePrinter
// feeds for it; any other handle points at a zero-terminated file path, and the bytes are
// appended to that file.
// Non-zero when all bytes were written; *written receives how many were.
extern "C" __attribute__((visibility("default"))) int32_t SO_WriteSpool(uint64_t handle, const void* bytes,
                                                                        int32_t length, int32_t* written);
