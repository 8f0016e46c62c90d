// Reading an RGB input profile into three tone curves with a 3 x 3 matrix, or into a 17-point
// grid sampled from its lookup table. One reader serves the decomposer's source profiles and the
// graphics library's colour transforms; each gives its memory, its file and its answer codes.
#pragma once
#include <cstdint>

#include "CST_FixedTables.h"

constexpr int32_t CST_ICC_MODE_NONE = -1;
constexpr int32_t CST_ICC_MODE_MATRIX = 0;
constexpr int32_t CST_ICC_MODE_GRID = 1;

constexpr int32_t CST_ICC_GRID_POINTS = 17;
constexpr int32_t CST_ICC_GRID_SIZE = CST_ICC_GRID_POINTS * CST_ICC_GRID_POINTS * CST_ICC_GRID_POINTS;

// Answers of a reading.
constexpr int32_t CST_ICC_NO_RECORD = -1;
constexpr int32_t CST_ICC_CANNOT_OPEN = -2;
constexpr int32_t CST_ICC_SHORT_READ = -3;  // also: a table or tag that lies past the file's end
constexpr int32_t CST_ICC_CLOSE_FAILED = -4;
constexpr int32_t CST_ICC_NOT_A_PROFILE = -5;
constexpr int32_t CST_ICC_UNUSABLE = -6;
constexpr int32_t CST_ICC_WRONG_PCS = -7;
constexpr int32_t CST_ICC_NO_MEMORY = -8;

struct CstIccMemory {
    void* context;
    void* (*alloc)(void* context, uint32_t size);  // null when there is none
    void (*free)(void* context, void* block);
};

struct CstIccFile {
    void* context;
    uint64_t size;
    // Exactly size bytes from offset; false when they cannot be had.
    bool (*readAt)(void* context, uint64_t offset, void* buffer, uint32_t size);
};

// Where the two users part.
struct CstIccDialect {
    int32_t unusable;     // no usable form, no tags, a tag too short or lying about its contents
    int32_t monitorLab;   // a monitor profile on a Lab connection
    bool pcsBeforeClass;  // the connection space is checked before the device class
    bool everyTag;        // every tag of the table is read, not only those the forms use
};
// Source profiles: -6 unusable, -7 a monitor on Lab, class first, only the tags used.
extern const CstIccDialect CST_ICC_SOURCE_PROFILE;
// Colour transforms: -7 unusable, -6 a monitor on Lab, connection first, every tag.
extern const CstIccDialect CST_ICC_COLOUR_TRANSFORM;

// What a reading fills. A null grid is taken from memory when the grid form is built (and given
// back when it fails); the reader's caller owns it afterwards.
struct CstIccTarget {
    uint16_t (*curves)[256];  // red, green, blue
    int32_t (*matrix)[3];     // 16.16; rows red, green, blue results
    uint16_t (*grid)[3];      // linear red, green, blue; index r * 289 + g * 17 + b
    int32_t mode;
};

constexpr uint32_t CST_ICC_HEADER_SIZE = 132;  // header and tag count

// The header checks alone (signature, colour space, device class, connection space; a monitor on
// Lab passes): 0, or the first failed check's code.
[[nodiscard]] int32_t CST_CheckIccHeaderBytes(const uint8_t* header, const CstIccDialect* dialect);

// Sets the target's mode; 0, or the first failure's code (mode -1).
[[nodiscard]] int32_t CST_ReadIccTags(const CstIccFile* file, const CstIccMemory* memory, const CstIccDialect* dialect,
                                      CstIccTarget* target);

// The fixed-point steps of a conversion: 8-bit red, green, blue through the curves to 16-bit
// linear values, then through the matrix or the grid to 12 bits.
inline void CST_IccTo12Bits(int32_t mode, const int32_t (*matrix)[3], const uint16_t (*grid)[3], uint32_t vR,
                            uint32_t vG, uint32_t vB, int32_t* out)
{
    if (mode == CST_ICC_MODE_MATRIX)
        CST_MatrixTo12Bits(matrix, vR, vG, vB, out);
    else
        CST_GridTo12Bits(grid, vR, vG, vB, out);
}
