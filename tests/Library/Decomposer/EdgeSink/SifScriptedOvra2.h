// A scripted OVRA2 session for the tests of its caller: the OVRA2_* calls of the decomposer are
// renamed at link time (tests/CMakeLists.txt) and answer from the script while one is set; with
// none they reach the library's own functions. A scripted pass reads every input channel to its
// end and writes "<pass>:<channel>:" and what it read to every output channel of candidate 0.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "OVRA2_Session.h"

struct SifOvra2Script {
    // answers
    bool refuseSession = false;
    int32_t passAnswers[3] = {0, 0, 0};
    int32_t trialLevel = 0;            // what GetLevel answers after the trial
    int32_t levelAfterSecond = 0;      // and after the second pass
    int32_t nextPassAnswer = 0;
    int32_t workSize = 1000;           // OVRA2_GetWorkSize
    std::vector<int32_t> allocations;  // sizes the session asks for at creation
    std::function<void(int32_t pass)> afterPass; // run after each pass (1, 2, 3) has written

    // what the caller did
    int32_t sessionsCreated = 0;
    int32_t sessionsDestroyed = 0;
    int32_t width = -1, height = -1, bytesPerPixel = -1, target = -1, mode = -1;
    int32_t workSizeMode = -1;
    int32_t lineCount = -1;
    double ratios[2] = {0, 0};
    int32_t lossy = -1;
    std::vector<int32_t> levelsSet;
    int32_t nextPasses = 0;
    std::vector<void*> allocated;             // what the allocations got
    std::vector<std::vector<std::string>> reads; // per pass, per input channel
    std::vector<int32_t> unboundReads;        // per pass: channels whose read answered -1
};

// Null: no script, the library's functions answer.
void SifSetOvra2Script(SifOvra2Script* script);
