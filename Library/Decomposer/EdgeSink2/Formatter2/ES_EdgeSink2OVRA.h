// The OVRA2 page formatter (id 0x6100), driving the OVRA2 encoder (0x2001).
#pragma once
#include "EdgeSink2/Formatter2/ES2_PageFormatter.h"

extern const Es2FormatterFamily ES2_OVRA2_PAGES;

// The plane parameters are copied before the encoder is made: it works on the copies.
inline constexpr auto ES2_CreateOVRA2Formatter = ES2_CreateFamilyFormatter<ES2_OVRA2_PAGES>;
inline int32_t ES2_CheckOVRA2Spec(const EdgeSinkSpec* spec, HB_HostContext* memory)
{
    return ES2_CheckPageFormatterSpec(&ES2_OVRA2_PAGES, spec, memory);
}
inline constexpr auto ES2_SetOVRA2FormatterOps = ES2_SetPageFormatterOps;
