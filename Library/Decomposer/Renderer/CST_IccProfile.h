// The two optional RGB source profiles: single colours (profile 1) and image spans
// (profile 2) are taken to sRGB through three tone curves and a matrix, or through a
// 17 x 17 x 17 grid sampled from the profile's lookup table.
#pragma once
#include <cstdint>

#include "CST_IccReader.h"
#include "CST_Span.h"

struct HB_HostContext;
struct CstColorConverter;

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
// Tag buffers and work tables come from memory.
[[nodiscard]] int32_t CST_ReadIccProfile(const CstIccMemory* memory, CstIccProfile* profile);
// The host pool of a context as a reading's memory.
CstIccMemory CST_HostMemory(HB_HostContext* context);

// A null record or one without a mode leaves the colours unchanged.
void CST_IccConvertColor(const CstIccProfile* profile, uint8_t* colour);
// Source channels 0..2 into destination channels 0..2.
void CST_IccConvertSpan(const CstIccProfile* profile, const CstSpan* source, const CstSpan* destination);
