/*
 * Holds the program's one spy log and resets it to zeros.
 */
#include "SpyLog.h"

namespace {

SpyLog g_log;

}  // namespace

SpyLog& SpyLog_Get()
{
    return g_log;
}

void SpyLog_Reset()
{
    g_log = SpyLog{};
}
