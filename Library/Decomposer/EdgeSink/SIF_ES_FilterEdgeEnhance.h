// The edge-enhancement filter (0x3002): component by component, a pixel on an edge or a thin
// line of its 3 x 3 window takes the value the host's table gives its value; on four-byte
// colour pages the changed pixels are held to an ink limit. Output lags input by one row.
#pragma once
#include <cstdint>

#include "SIF_RowRing.h"

constexpr int32_t SIF_EDGE_RING = 3;

struct SifEdgeParams {
    int32_t gradientTest;
    int32_t lightOnly; // the gradient test only where the window holds a light value
    int32_t lineTest;
    int32_t lightMax[4];
    int32_t gradientThreshold[4];
    int32_t lineBackgroundMax[4];
    int32_t lineContrast[4];
    int32_t candidateMin[4];
    uint8_t table[256][4]; // entry v, byte k: the new value of component k
    uint32_t inkLimit;
};

struct SIF_EdgeEnhanceFilter {
    SifRowFilter row; // parameter: the table number, at least 1
    SifRing ring;     // expanded rows of (width + 2) x b bytes, pixel x at (x + 1) x b
    SifEdgeParams params;
};

// Null when the input format is not one the descriptor takes (reported) or memory runs out.
[[nodiscard]] EsEncoder* SIF_CreateEdgeEnhanceFilter(int32_t tableNumber, int32_t inputFormat, int32_t planeBits1,
                                                     const EsPixelFormat* format1, int32_t planeBits2,
                                                     const EsPixelFormat* format2, EsEncoder* next,
                                                     EsLinePool* pool, HB_HostContext* context);
void SIF_SetEdgeEnhanceOps(EsEncoder* filter);

// The host table (code 105) as the filter keeps it; false without a table.
bool SIF_ReadEdgeParams(const uint8_t* table, SifEdgeParams* params);
// Components 3, 2, 1 of a four-byte pixel held to the ink limit; component 0 stays. A limit
// below component 0 leaves no ink for the others.
void SIF_ApplyInkLimit(uint8_t* pixel, uint32_t limit);
