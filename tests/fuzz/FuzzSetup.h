// A target's fixed set-up (its model, its printer, its libraries) failing is the harness's fault,
// not the input's: the run stops loudly instead of passing every input untried.
#pragma once
#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void FuzzSetupFailed(const char* what)
{
    std::fprintf(stderr, "fuzz set-up failed: %s\n", what);
    std::abort();
}
