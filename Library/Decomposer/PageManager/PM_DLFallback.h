// The memory fallback: renders the page drawn so far into two temporary background files and
// empties the display list, so that drawing can go on. Returns 0 when the list is empty again,
// 1 on failure.
#pragma once
#include <cstdint>

struct PM_DLGenerator;
struct PM_Generator;

int32_t PM_DLGenerator_Fallback(PM_DLGenerator* g);
// The list heap's need-memory handler; user data is the generator handle.
int32_t PM_DLGenerator_FallbackFromIF(PM_Generator* generator);
