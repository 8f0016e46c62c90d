// The Zintar image formatter (formatter id 0x2000): Square21 code with no framing of its own.
// It always creates a Square21 encoder, whatever the EdgeSinkSpec names.
#pragma once
#include <cstdint>

#include "ES_OVRAFormatter.h"

[[nodiscard]] EsFormatter* ES_CreateZintarImageFormatter(const EdgeSinkSpec* spec, EsLinePool* pool,
                                                         int32_t chainFlag, HB_WriteFunction write,
                                                         int32_t resolutionX, int32_t resolutionY,
                                                         HB_HostContext* context);
void ES_SetZintarImageFormatterOps(EsFormatter* formatter);
