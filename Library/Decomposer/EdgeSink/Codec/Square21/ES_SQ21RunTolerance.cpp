/*
 * Fills the coder's table of run tolerances from p0, with the default rule or a function set by
 * the caller; setting one rebuilds the table, a new p0 alone does not.
 */
#include "ES_SQ21RunTolerance.h"

#include <algorithm>

#include "ES_SQ21LineCoder.h"

int32_t ES_SQ21DefaultRunTolerance(int32_t strength, int32_t runLength, void*)
{
    // A negative strength -k is full tolerance for runs shorter than k and none beyond.
    if (strength <= 0)
        return runLength < -strength ? 255 : 0;
    int32_t ceiling = strength < 600 ? (20 * strength + 300) / 600 : strength / 150 + 16;
    ceiling = std::clamp(ceiling, 0, 255);
    // Strength 300 has ceiling 6300 / 600 = 10 and 300 / 8 = 37, so run 3 gets min(10, 12) = 10
    // and run 4 gets 9.
    int32_t runTerm = runLength == 0 ? ceiling : (strength / 8) / runLength;
    return std::max(0, std::min(ceiling, runTerm));
}

void ES_SQ21BuildRunTolerance(Sq21LineCoder* c)
{
    Sq21ToleranceFunction f = c->toleranceFunction != nullptr ? c->toleranceFunction : ES_SQ21DefaultRunTolerance;
    for (int32_t i = 0; i < SQ21_TOLERANCE_ENTRIES; ++i)
        c->tolerance[i] = uint8_t(f(c->p0, i, c->toleranceContext));
}

void ES_SQ21SetRunToleranceFunction(Sq21LineCoder* c, Sq21ToleranceFunction function, void* context)
{
    c->toleranceFunction = function;
    c->toleranceContext = context;
    ES_SQ21BuildRunTolerance(c);
}
