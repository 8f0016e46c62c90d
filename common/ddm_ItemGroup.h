// The table of DDM id groups: sixteen key ids, each with five related ids.
#pragma once
#include <cstdint>

#include "WinTypes.h"

constexpr int kDdmGroupRows = 16;
constexpr int kDdmGroupIds = 5;

// The five ids of the row whose key is key; 1 found, 0 not found or no output.
int ddm_GetItemGroupIds(uint16_t key, uint16_t ids[kDdmGroupIds]);
// The fourth and fifth ids of the row whose first id is first; 1 found, 0 otherwise.
int ddm_GetItemGroupPair(uint16_t first, uint16_t* fourth, uint16_t* fifth);
