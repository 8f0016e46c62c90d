// The colour tables the host's resource library supplies, and their layouts.
#pragma once
#include <cstdint>

struct HB_Session;
struct HB_ColorBlock;

constexpr int32_t CST_RESOURCE_GRID = 101;
constexpr int32_t CST_RESOURCE_CURVES = 103;
constexpr int32_t CST_OUTPUT_CURVES_TABLE = 4000;  // four 256-byte curves: black, yellow, magenta, cyan
constexpr int32_t CST_GRAY_CURVE_TABLE = 4500;     // plus the class's gray curve index
constexpr uint32_t CST_OUTPUT_CURVES_SIZE = 1024;
constexpr uint32_t CST_GRAY_CURVE_SIZE = 256;

// Grid table: 8 bytes not read, three 256-byte input curves (channels 0, 1, 2), then
// 17 x 17 x 17 little-endian words, channel 0 slowest; a word packs black in bits 24..31,
// yellow 16..23, magenta 8..15, cyan 0..7.
constexpr uint32_t CST_GRID_INPUT_CURVES = 8;
constexpr uint32_t CST_GRID_ENTRIES = 776;
constexpr uint32_t CST_GRID_TABLE_SIZE = CST_GRID_ENTRIES + 17 * 17 * 17 * 4;
static_assert(CST_GRID_TABLE_SIZE == 20428);

// kind 0: the output curves; kind 1: gray curve n; other kinds: null without asking.
[[nodiscard]] const uint8_t* SIF_GetColorTable(HB_Session* session, int32_t n, int32_t kind);
// The CMYK grid table n.
[[nodiscard]] const uint8_t* SIF_GetChannelTable(HB_Session* session, int32_t n);
// Whether the host has every table building the block's conversion fetches; a block naming a
// missing one would fail every page that converts.
[[nodiscard]] bool CST_HostTablesPresent(const HB_ColorBlock* block, HB_Session* session);
