// The DUZI2 page formatter (id 0x6101), driving the DUZI2 encoder (0x2002).
#pragma once
#include "EdgeSink2/Formatter2/ES2_PageFormatter.h"

extern const Es2FormatterFamily ES2_DUZI2_PAGES;

// The plane parameters are copied before the encoder is made: it works on the copies.
inline constexpr auto ES2_CreateDUZI2Formatter = ES2_CreateFamilyFormatter<ES2_DUZI2_PAGES>;
inline int32_t ES2_CheckDUZI2Spec(const EdgeSinkSpec* spec, HB_HostContext* memory)
{
    return ES2_CheckPageFormatterSpec(&ES2_DUZI2_PAGES, spec, memory);
}
inline constexpr auto ES2_SetDUZI2FormatterOps = ES2_SetPageFormatterOps;
