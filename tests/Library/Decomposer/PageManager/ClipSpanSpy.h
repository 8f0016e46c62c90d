// A link-time wrapper of PM_ClipManager_EmitSpan (tests/CMakeLists.txt): it counts the rows a
// figure hands the clip manager to draw through the current clip, one call a row, and passes each
// on. A test sees by it that a figure showing nothing is not walked row by row.
#pragma once
#include <cstdint>

// Calls since the program started; a test takes the difference across what it draws.
int64_t ClipSpanSpy_Calls();
