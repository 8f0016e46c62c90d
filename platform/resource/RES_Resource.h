// Our stand-in for the resource library a caller of the decomposer names in its resource
// block: the tables and numbers the edge-sink plug-ins and the colour conversion ask for.
#pragma once
#include <cstdint>

#define RES_API extern "C" __attribute__((visibility("default")))

// The table (code, table number), or null when there is none. kind and session are not used.
// The memory is the library's and stays valid while it is loaded.
RES_API const void* RES_GetBuffer(int32_t code, int32_t table, int32_t kind, void* session);
// The number (code, id), or 0 when there is none.
RES_API int32_t RES_GetNumber(int32_t code, int32_t id);
