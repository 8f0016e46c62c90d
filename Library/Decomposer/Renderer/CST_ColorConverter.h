// The colour-conversion object: a 14392-byte copy of the colour block in the HB pool that
// keeps its own pointers in the six words from byte 10296 on.
#pragma once
#include <cstdint>

#include "Imager/HB_Blocks.h"

struct HB_HostContext;
struct HB_Session;
struct CstColorConverter;

// Null for a null block or context, or when the pool has no room for the copy.
[[nodiscard]] CstColorConverter* CST_Create(const HB_ColorBlock* block, HB_HostContext* memoryContext,
                                            HB_Session* session);
// Copies the block over the object, keeping its own pointer words. Its result means nothing.
int32_t CST_SetParameter(CstColorConverter* converter, const HB_ColorBlock* block);
int32_t CST_Destroy(CstColorConverter* converter);
