// Locale and environment facts, each worked out on first use and cached for the process under
// the locale lock.
#pragma once
#include <cstdint>

// 2 when enabled is 0. Else 1 when the user's country uses letter-sized paper (country codes 1-2,
// 50-54, 56-59, 500-592, 594-599), 2 otherwise or when the locale cannot be read.
int util_IsLetterRegion(int enabled);
#ifdef ZEPH_GRAPHICS_LIBRARY
// Sets the answer of util_IsLetterRegion to 1 (letter) or 2 and answers 1; any other value is
// refused with 0 and nothing changes.
int util_SetLetterRegion(int value);
#endif
// The country table's class of the user's country (0 when absent, 0xFE when the locale cannot be
// read); with fold, class 2 becomes 1 and class 3 becomes 0. The first call's fold decides.
uint8_t util_GetCountryClass(int fold);
// The country table's flag of the user's country (0 when absent, 0xFE when unreadable).
uint8_t util_GetCountryFlag();
// 1 when this process runs in protected mode (asked of ieframe.dll on 6.0 and later), else 0.
int util_IsProtectedModeProcess();
