// Link-time wrappers of IMG_Stroker_Create and IMG_Stroker_Destroy (tests/CMakeLists.txt):
// a test may hand out a stroker of its own to see what the rectangle and the path ask of it;
// otherwise the real stroker is made. Creations and destructions are counted either way.
#pragma once
#include <cstdint>

struct IMG_Stroker;

struct StrokerSpy {
    IMG_Stroker* stroker = nullptr;  // handed out in place of the real one when set
    int32_t created = 0;             // strokers handed out
    int32_t destroyed = 0;
};

StrokerSpy& StrokerSpy_State();
void StrokerSpy_Reset();
