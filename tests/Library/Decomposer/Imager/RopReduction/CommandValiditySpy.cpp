/*
 * Counts the IMG_Command_IsValid calls redirected here before the real function answers; the count
 * is never reset, so tests compare differences.
 */
#include "CommandValiditySpy.h"

#include "RopReduction/IMG_Command.h"

extern "C" bool __real__Z19IMG_Command_IsValidPK11IMG_Command(const IMG_Command*);

namespace {

int64_t g_asked = 0;

}  // namespace

int64_t CommandValiditySpy_Asked()
{
    return g_asked;
}

extern "C" bool __wrap__Z19IMG_Command_IsValidPK11IMG_Command(const IMG_Command* command)
{
    ++g_asked;
    return __real__Z19IMG_Command_IsValidPK11IMG_Command(command);
}
