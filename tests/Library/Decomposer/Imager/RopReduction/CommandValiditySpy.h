// A link-time wrapper of IMG_Command_IsValid (tests/CMakeLists.txt) that counts the commands
// asked, so that a test sees how often building or copying a path asks each of them.
#pragma once
#include <cstdint>

int64_t CommandValiditySpy_Asked();
