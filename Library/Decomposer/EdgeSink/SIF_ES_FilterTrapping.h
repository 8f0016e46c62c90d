// The trapping filter (0x3001): on colour pages of four-byte pixels (byte 0 black), fills the
// colour missing under a black pixel that borders on light black with the colour around it,
// held to an ink limit, and can give black without an edge fixed colour amounts (rich black).
// Other pages pass through. Output lags input by half the window height.
#pragma once
#include <cstdint>

#include "SIF_RowRing.h"

constexpr int32_t SIF_TRAP_RING = 5;
constexpr uint32_t SIF_TRAP_ANY_INK = 1u << 24;   // in a run's attr: some component non-zero
constexpr uint32_t SIF_TRAP_CANDIDATE = 1u << 25; // some pixel's black at least black-high

struct SifTrapParams {
    int32_t window; // 3 or 5
    int32_t richBlack;
    int32_t blackHigh;
    int32_t blackLow;
    int32_t colourLow;
    int32_t colourHigh;
    int32_t averageMin;
    int32_t richBlackMin;
    int32_t richBlackLimit[4]; // by component; 0 unused
    int32_t richBlackValue[4];
    uint32_t inkLimit; // 0..1023
};

struct SIF_TrapFilter {
    SifRowFilter row; // parameter: not used (the host's table 1)
    SifRing ring;     // flags: bit 0 some ink, bit 1 a candidate; pixel x at 4 x (x + 2)
    SifTrapParams params;
};

// Null when the input format is not one the descriptor takes (reported) or memory runs out.
[[nodiscard]] EsEncoder* SIF_CreateTrapFilter(int32_t parameter, int32_t inputFormat, int32_t planeBits1,
                                              const EsPixelFormat* format1, int32_t planeBits2,
                                              const EsPixelFormat* format2, EsEncoder* next, EsLinePool* pool,
                                              HB_HostContext* context);
void SIF_SetTrapOps(EsEncoder* filter);

// The host table (code 104) as the filter keeps it; false without a table.
bool SIF_ReadTrapParams(const uint8_t* table, SifTrapParams* params);
// The trapped pixel at the centre of the window: rows[0..window-1] top to bottom, each
// addressed at the centre column (four bytes a pixel, zero pixels beyond the row).
void SIF_TrapPixel(const SifTrapParams* params, const uint8_t* const* rows, uint8_t* out);
