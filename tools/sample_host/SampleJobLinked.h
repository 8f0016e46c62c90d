// The sample job's entry points taken from a decomposer linked into the program (tests and
// benchmarks), where the sample host binds them from the shared library by name.
#pragma once
#include "SampleJob.h"

inline SjEntries SJ_LinkedEntries()
{
    SjEntries hb;
#define SJ_LINK(name) hb.name = &HB_##name;
    SJ_ENTRIES(SJ_LINK)
#undef SJ_LINK
    return hb;
}
