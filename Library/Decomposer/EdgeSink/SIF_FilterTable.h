// The parameter tables the printer filters fetch from the host's resource library.
#pragma once
#include <cstdint>

struct HB_Session;

constexpr int32_t SIF_TABLE_SCREEN = 8;              // halftone screen 3000 + number
constexpr int32_t SIF_RESOURCE_SCREENS = 102;
constexpr int32_t SIF_SCREEN_TABLE_BASE = 3000;

// The table for a filter id (8 and 0x3005 screens, 0x3001 trapping, 0x3002 edge enhancement,
// 0x3004 digital filter) and table number; null without a session, for another id, or when
// the host has no such table.
const void* SIF_GetFilterTable(int32_t number, HB_Session* session, int32_t id);

// True when number names a table for that id: not negative, and base + number still a table
// number of the resource interface (32-bit).
bool SIF_FilterTableNumberOk(int32_t number, int32_t id);
