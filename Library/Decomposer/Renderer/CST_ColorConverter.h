// The colour-conversion object of a decomposer session: the settings block itself, with the
// tables of the three object classes kept in its work fields.
#pragma once
#include <cstdint>

#include "CST_ColorBlock.h"
#include "CST_Span.h"

struct CstColorConverter : HB_ColorBlock {};
static_assert(sizeof(CstColorConverter) == 14392);

// From the pool of memoryContext; null when an argument is null or the pool is exhausted.
[[nodiscard]] CstColorConverter* CST_Create(const HB_ColorBlock* block, HB_HostContext* memoryContext,
                                            HB_Session* session);
// New settings; the grid references, memory context, session and self pointer stay. Loaded
// profile records are given back first. The tables must be built again.
int32_t CST_SetParameter(CstColorConverter* converter, const HB_ColorBlock* block);
int32_t CST_Destroy(CstColorConverter* converter);

// 0, or 1 when the host has no table for one that is needed.
[[nodiscard]] int32_t CST_BuildTables(CstColorConverter* converter);
int32_t CST_PageDone(CstColorConverter* converter);
// Gives back the two profile records.
int32_t CST_FreeTables(CstColorConverter* converter);
