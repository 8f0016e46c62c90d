// The media code of a page from its size in pixels and the output resolution, as the OVRA-Sep
// and VRN job headers carry it.
#pragma once
#include <cstdint>

constexpr uint8_t ES_MEDIA_DEFAULT = 6;

// The first paper within 5 % of the page in both directions (bounds included); the default
// when none is.
uint8_t ES_LookupMediaCode(int32_t resolutionX, int32_t resolutionY, int32_t width, int32_t height);
