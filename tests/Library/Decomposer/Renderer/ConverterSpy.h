// The Renderer's word to the colour converter that a page's conversions are over, counted through
// a link-time wrapper of CST_PageDone (tests/CMakeLists.txt); the real function still runs.
#pragma once
#include <cstdint>

struct CstColorConverter;

struct CstPageDoneLog {
    int32_t calls = 0;
    const CstColorConverter* converter = nullptr; // the last one told
};
CstPageDoneLog& CstPageDoneCalls();
