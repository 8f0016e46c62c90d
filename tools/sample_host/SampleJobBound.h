// The sample job's entry points bound by name from a loaded decomposer library, as a program on
// the HB_* calls takes them from libzephdec.so.
#pragma once
#include <string>

#include "Loader.h"
#include "SampleJob.h"

// The name of the first entry point the library lacks, or "" when all are there.
inline std::string SJ_BindEntries(HMODULE module, SjEntries& hb)
{
#define SJ_BIND(name)                                                                                   \
    hb.name = reinterpret_cast<decltype(hb.name)>(GetProcAddress(module, "HB_" #name));                \
    if (hb.name == nullptr)                                                                            \
        return "HB_" #name;
    SJ_ENTRIES(SJ_BIND)
#undef SJ_BIND
    return "";
}
