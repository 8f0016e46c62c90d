// The two optional RGB source profiles: single colours (profile 1) and image spans
// (profile 2) are taken to sRGB through three tone curves and a matrix, or through a
// 17 x 17 x 17 grid sampled from the profile's lookup table.
#pragma once
#include <cstdint>

#include "CST_Span.h"

struct HB_HostContext;
struct CstColorConverter;

constexpr int32_t CST_ICC_MODE_NONE = -1;
constexpr int32_t CST_ICC_MODE_MATRIX = 0;
constexpr int32_t CST_ICC_MODE_GRID = 1;

constexpr int32_t CST_ICC_GRID_POINTS = 17;
constexpr int32_t CST_ICC_GRID_SIZE = CST_ICC_GRID_POINTS * CST_ICC_GRID_POINTS * CST_ICC_GRID_POINTS;

// Results of the two profile operations.
constexpr int32_t CST_ICC_NO_RECORD = -1;
constexpr int32_t CST_ICC_CANNOT_OPEN = -2;
constexpr int32_t CST_ICC_SHORT_READ = -3;   // also: a table or tag that lies past the file's end
constexpr int32_t CST_ICC_CLOSE_FAILED = -4;
constexpr int32_t CST_ICC_NOT_A_PROFILE = -5;
constexpr int32_t CST_ICC_UNUSABLE = -6;     // colour space, device class, or no usable tags
constexpr int32_t CST_ICC_WRONG_PCS = -7;
constexpr int32_t CST_ICC_NO_MEMORY = -8;

struct CstIccProfile {
    const char* path;                          // the object's profilePath1 or profilePath2
    uint16_t curves[3][256];                   // red, green, blue
    int32_t matrix[3][3];                      // 16.16; rows red, green, blue results
    uint16_t grid[CST_ICC_GRID_SIZE][3];       // linear red, green, blue; index r * 289 + g * 17 + b
    int32_t mode;
};

// Loads or reloads both profiles as the class flags ask; a profile that cannot be had clears
// its bit in all three classes. Always 0.
int32_t CST_LoadIccProfiles(CstColorConverter* converter);

[[nodiscard]] int32_t CST_CheckIccHeader(const CstIccProfile* profile);
[[nodiscard]] int32_t CST_ReadIccProfile(HB_HostContext* memoryContext, CstIccProfile* profile);

// A null record or one without a mode leaves the colours unchanged.
void CST_IccConvertColor(const CstIccProfile* profile, uint8_t* colour);
// Source channels 0..2 into destination channels 0..2.
void CST_IccConvertSpan(const CstIccProfile* profile, const CstSpan* source, const CstSpan* destination);
