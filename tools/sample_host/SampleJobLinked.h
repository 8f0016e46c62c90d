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

#if defined(ZSPOOL_PATH) && defined(ZRES_PATH)
// The job's paths in a scratch directory (a prefix ending in a separator), with the host libraries built beside the program.
inline SjPaths SJ_LinkedPaths(const std::string& dir, const std::string& jobName = "sample.prn")
{
    return SJ_PathsIn(dir, jobName, ZSPOOL_PATH, ZRES_PATH);
}
#endif
