// The DDM item table: where every setting lives in the DEVMODE buffer or the PrinterData block.
#pragma once
#include "WinTypes.h"

// Value types of an item.
enum : WORD {
    DDM_TYPE_BOOL = 1,    // 32-bit boolean, or one bit of a flag word
    DDM_TYPE_SHORT = 2,   // signed 16-bit
    DDM_TYPE_WORD = 3,    // unsigned 16-bit
    DDM_TYPE_LONG = 4,    // 32-bit
    DDM_TYPE_DWORD = 5,   // 32-bit
    DDM_TYPE_STRING = 6,  // UTF-16 text with terminator; capacity in bytes
    DDM_TYPE_BYTE = 8,
    DDM_TYPE_LOGFONT = 9,  // LOGFONTW, 92 bytes
    DDM_TYPE_FONTFIELD = 10,  // one 32-bit field of a LOGFONTW
};

// Areas an item's offset counts from.
enum : WORD {
    DDM_AREA_DEVMODE = 0,    // DEVMODE buffer from byte 0 (public and private part)
    DDM_AREA_EXTENSION = 1,  // DEVMODE buffer from byte 1576
    DDM_AREA_PRINTER = 2,    // PrinterData block
};

constexpr DWORD DDM_DEVMODE_SIZE = 5552;
constexpr DWORD DDM_PRINTERDATA_SIZE = 5432;
constexpr DWORD DDM_EXTENSION_BASE = 1576;
constexpr DWORD DDM_LOGFONTW_SIZE = 92;

struct DdmItem {
    WORD id;  // 0 ends a range's rows
    WORD type;
    WORD altType;  // 0 = none
    ULONGLONG offset;  // within the item's area
    DWORD capacity;    // bytes, for types 6 and 9 only
};

struct DdmRange {
    WORD area;
    WORD firstId;
    WORD lastId;
    const DdmItem* items;  // null ends the range list
};

constexpr int DDM_RANGE_COUNT = 12;
constexpr int DDM_ITEM_COUNT = 878;

// The ranges in lookup order, ended by a row whose item reference is null.
extern const DdmRange g_ddmRanges[DDM_RANGE_COUNT + 1];
