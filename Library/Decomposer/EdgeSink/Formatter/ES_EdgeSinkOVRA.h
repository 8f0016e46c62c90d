// The OVRA page formatter (formatter id 0): first-generation OVRA (encoder type 1) or Square21
// (type 2) code behind a page header. As the formatter of the intermediate chain it spools each
// page into a file the Distributor reads back; its 32-byte header is the contract between them.
#pragma once
#include <cstdint>

#include "ES_OVRAFormatter.h"

// chainFlag 1: the output goes to the printer (kind 0, or kind 2 for Square21); 0: to the file
// the page's output descriptor names (kind 3).
[[nodiscard]] EsFormatter* ES_CreateOVRAFormatter(const EdgeSinkSpec* spec, EsLinePool* pool, int32_t chainFlag,
                                                  HB_WriteFunction write, int32_t resolutionX, int32_t resolutionY,
                                                  HB_HostContext* context);
// Its own slots, then its encoder's and its stream's.
void ES_SetOVRAFormatterOps(EsFormatter* formatter);
// 1 when the formatter can serve the EdgeSinkSpec; otherwise logs the first failed check and 0.
int32_t ES_CheckOVRAFormatterSpec(const EdgeSinkSpec* spec, HB_HostContext* context);
// The page header of the form the selected set's depth code asks for, written with the stream's buffered Write (direct 0) or WriteDirect
// (direct 1): 0 when it was taken or there is none, -1 otherwise.
int32_t ES_WriteOVRAPageHeader(EsOvraFormatter* formatter, int32_t direct);
