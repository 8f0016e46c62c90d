// The host's write function, shared by the output streams and the session's output sink:
// (output handle, bytes, length, count written) -> nonzero when the bytes were taken.
#pragma once
#include <cstdint>

using EsWriteFunction = int32_t (*)(int64_t handle, const void* bytes, int32_t length, int32_t* written);
