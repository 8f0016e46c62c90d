/*
 * Answers level and class lookups from two constant arrays built at compile time, through raw
 * pointers or a bounds-checked read.
 */
#include "SIF_LevelTables.h"

#include <array>

namespace {

// Entries past the third are zero-filled, so classes 3 to 15 give level 0.
constexpr std::array<uint8_t, SIF_LEVEL_TABLE_LENGTH> classToLevel = {0, 0, 255};

constexpr std::array<uint8_t, SIF_LEVEL_TABLE2_LENGTH> levelToClass = [] {
    std::array<uint8_t, SIF_LEVEL_TABLE2_LENGTH> table{};
    table[255] = 2;
    return table;
}();

int32_t lookUp(const uint8_t* table, int32_t length, int32_t code)
{
    // Callers hand in bytes widened to int; only the low byte names the entry.
    int32_t index = code & 0xFF;
    // Code 0x102 reads entry 2; code 16 gives -1 in the 16-entry table.
    return index < length ? table[index] : -1;
}

}

const uint8_t* SIF_GetLevelTable()
{
    return classToLevel.data();
}

const uint8_t* SIF_GetLevelTable2()
{
    return levelToClass.data();
}

int32_t SIF_MapLevel(int32_t code)
{
    return lookUp(classToLevel.data(), SIF_LEVEL_TABLE_LENGTH, code);
}

int32_t SIF_MapLevel2(int32_t code)
{
    return lookUp(levelToClass.data(), SIF_LEVEL_TABLE2_LENGTH, code);
}
