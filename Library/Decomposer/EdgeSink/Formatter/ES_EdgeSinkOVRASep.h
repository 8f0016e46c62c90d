// The OVRA-Sep formatter (formatter id 0x6000): a CMYK page as four separately encoded
// separations behind a 36-byte header with the media code and the four separation sizes.
#pragma once
#include <cstdint>

#include "ES_OVRAFormatter.h"

constexpr int32_t ES_OVRASEP_PAGE_HEADER = 36;

[[nodiscard]] EsFormatter* ES_CreateOVRASepFormatter(const EdgeSinkSpec* spec, EsLinePool* pool, int32_t chainFlag,
                                                     HB_WriteFunction write, int32_t resolutionX,
                                                     int32_t resolutionY, HB_HostContext* context);
void ES_SetOVRASepFormatterOps(EsFormatter* formatter);
// 1 when the EdgeSinkSpec names the OVRA encoder and a CMYK second set of 8 bits with depth code 0 or 2;
// otherwise logs the failed check and 0.
int32_t ES_CheckOVRASepFormatterSpec(const EdgeSinkSpec* spec, HB_HostContext* context);
// The page header of the page just ended.
void ES_BuildOVRASepPageHeader(EsOvraFormatter* formatter, uint8_t header[ES_OVRASEP_PAGE_HEADER]);
