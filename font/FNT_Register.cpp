/*
 * Keeps a list of entries, each with a code type, a code and eight corner values, in a chain of
 * fixed-size nodes from the pool. Nothing is taken in or given out until the owner sets recording,
 * which starts at 0. FNT_Register_Add fills the last node, FNT_Register_Get links the entries of
 * all nodes into one list, and FNT_Register_Clear empties the chain and stops recording.
 */
#include "FNT_Register.h"

#include <cmath>

#include "FNT_GlyphData.h"
#include "MEM_Manager.h"

FntFontRegister* FNT_Register_Create(MEM_Manager* pool)
{
    if (pool == nullptr)
        return nullptr;
    auto* reg = static_cast<FntFontRegister*>(MEM_Alloc(pool, sizeof(FntFontRegister)));
    if (reg != nullptr)
        *reg = FntFontRegister{pool, 0, nullptr, nullptr};
    return reg;
}

void FNT_Register_Destroy(FntFontRegister* reg)
{
    if (reg == nullptr)
        return;
    (void)FNT_Register_Clear(reg);
    MEM_Free(reg->pool, reg);
}

int32_t FNT_Register_Add(FntFontRegister* reg, int32_t codeType, int32_t code, const double* corners)
{
    if (reg == nullptr || corners == nullptr || reg->recording == 0)
        return 1;
    FntRegisterNode* node = reg->last;
    if (node == nullptr || node->used >= node->capacity) {
        auto* fresh = static_cast<FntRegisterNode*>(MEM_Alloc(reg->pool, sizeof(FntRegisterNode)));
        if (fresh == nullptr)
            return 1;
        auto* entries = static_cast<FntRegisterEntry*>(
            MEM_Alloc(reg->pool, FNT_REGISTER_NODE_ENTRIES * sizeof(FntRegisterEntry)));
        if (entries == nullptr) {
            MEM_Free(reg->pool, fresh);
            return 1;
        }
        *fresh = FntRegisterNode{nullptr, 0, FNT_REGISTER_NODE_ENTRIES, entries};
        // Linked only once both allocations have succeeded, so a failure leaves the chain as it
        // was.
        if (node == nullptr)
            reg->first = fresh;
        else
            node->next = fresh;
        reg->last = node = fresh;
    }
    FntRegisterEntry& e = node->entries[node->used++];
    int32_t c[8];
    // Fractions are cut toward zero: 12.9 becomes 12 and -3.7 becomes -3.
    for (int i = 0; i < 8; ++i)
        c[i] = FNT_SaturateInt32(std::trunc(corners[i]));
    e = FntRegisterEntry{nullptr, codeType, code, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]};
    return 0;
}

// Hands out the register's own entries, good until FNT_Register_Clear. The links are made afresh
// on each call, so an entry added later cannot be reached from first until the next one. An empty
// register gives null and 0 with success.
int32_t FNT_Register_Get(FntFontRegister* reg, FntRegisterEntry** first, int32_t* count)
{
    if (reg == nullptr || first == nullptr || count == nullptr || reg->recording == 0)
        return 1;
    FntRegisterEntry* previous = nullptr;
    int32_t total = 0;
    *first = nullptr;
    for (FntRegisterNode* node = reg->first; node != nullptr; node = node->next)
        for (int32_t i = 0; i < node->used; ++i) {
            FntRegisterEntry* e = &node->entries[i];
            if (previous == nullptr)
                *first = e;
            else
                previous->next = e;
            previous = e;
            ++total;
        }
    if (previous != nullptr)
        previous->next = nullptr;
    *count = total;
    return 0;
}

int32_t FNT_Register_Clear(FntFontRegister* reg)
{
    if (reg == nullptr)
        return 1;
    for (FntRegisterNode* node = reg->first; node != nullptr;) {
        FntRegisterNode* next = node->next;
        MEM_Free(reg->pool, node->entries);
        MEM_Free(reg->pool, node);
        node = next;
    }
    reg->first = reg->last = nullptr;
    reg->recording = 0;
    return 0;
}
