// Our stand-in for the spool library a caller of the decomposer names in its spool block.
#pragma once
#include <cstdint>

// The handle points at a zero-terminated file path; the bytes are appended to that file.
// Non-zero when all bytes were written; *written receives how many were.
extern "C" __attribute__((visibility("default"))) int32_t SO_WriteSpool(uint64_t handle, const void* bytes,
                                                                        int32_t length, int32_t* written);
