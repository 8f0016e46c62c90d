// The font register: while recording is on, every character a text run draws adds the cell it
// landed in, as four corners in device pixels. Records are handed out as one linked chain and
// stay valid until the register is cleared.
#pragma once
#include <cstddef>
#include <cstdint>

struct MEM_Manager;

struct FntRegisterEntry {
    FntRegisterEntry* next;  // filled in at hand-over
    int32_t codeType;
    int32_t code;
    int32_t x0, y0;  // start of the character on the ascent line
    int32_t x1, y1;  // end, ascent line
    int32_t x2, y2;  // end, descent line
    int32_t x3, y3;  // start, descent line
};
static_assert(sizeof(FntRegisterEntry) == 48 && offsetof(FntRegisterEntry, codeType) == 8 &&
              offsetof(FntRegisterEntry, code) == 12 && offsetof(FntRegisterEntry, x0) == 16 &&
              offsetof(FntRegisterEntry, x3) == 40);

constexpr int32_t FNT_REGISTER_NODE_ENTRIES = 10;

struct FntRegisterNode {
    FntRegisterNode* next;
    int32_t used;
    int32_t capacity;
    FntRegisterEntry* entries;
};

struct FntFontRegister {
    MEM_Manager* pool;
    int32_t recording;
    FntRegisterNode* first;
    FntRegisterNode* last;
};

[[nodiscard]] FntFontRegister* FNT_Register_Create(MEM_Manager* pool);
void FNT_Register_Destroy(FntFontRegister* reg);
// corners: x0, y0 .. x3, y3 in device pixels, truncated toward zero and held to the int32 range.
// 1 when recording is off or the pool is short.
int32_t FNT_Register_Add(FntFontRegister* reg, int32_t codeType, int32_t code, const double* corners);
// 1 when recording is off; else the chain's first record (null when empty) and its length.
int32_t FNT_Register_Get(FntFontRegister* reg, FntRegisterEntry** first, int32_t* count);
// Frees every node and turns recording off.
int32_t FNT_Register_Clear(FntFontRegister* reg);
