// The printer's two tables of output levels: object class to level, and level back to class.
// The band codecs tag pixels with levels through them; the page formatters map codes with them.
#pragma once
#include <cstdint>

constexpr int32_t SIF_LEVEL_TABLE_LENGTH = 16;
constexpr int32_t SIF_LEVEL_TABLE2_LENGTH = 256;

// Class to level: class 2 (images) is level 255, every other class level 0.
const uint8_t* SIF_GetLevelTable();
// Level to class: level 255 is class 2, every other level class 0.
const uint8_t* SIF_GetLevelTable2();
// The entry of code (taken as an unsigned byte) when it lies inside the table, else -1.
int32_t SIF_MapLevel(int32_t code);
int32_t SIF_MapLevel2(int32_t code);
