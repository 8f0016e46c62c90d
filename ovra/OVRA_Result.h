// The result record every codec object writes its failures into, the allocator record every
// object and buffer of the codec comes from, and the codec's version text.
#pragma once
#include <cstdint>
#include <new>
#include <utility>

namespace ovra {

enum ResultCode : int32_t {
    RESULT_NONE = -1,
    OUT_IMAGE_UNKNOWN_PATTERN = 10,
    OUT_IMAGE_BAD_BYTES = 11,
    IN_IMAGE_UNKNOWN_PATTERN = 20,
    IN_IMAGE_BAD_BYTES = 21,
    DEC_BAD_MARKER_POSITION = 30,
    DEC_MARKER_BAD_ALLOC = 31,
    DEC_EARLY_EOI = 32,
    DEC_UNKNOWN_MARKER = 33,
    DEC_NO_EOI = 34,
    DEC_BAD_ALLOC = 35,
    ENC_UNKNOWN_COMPONENT = 40,
    ENC_CPY_MIDLINE = 41,
    ENC_FIL_MIDLINE = 42,
    ENC_BAD_MARKER = 43,
    ENC_INSERT_BAD_MARKER = 44,
    ENC_TERMINATE_BAD_MARKER = 45,
    ENC_BAD_ALLOC = 46,
    HUFFMAN_UNDEFINED_SYMBOL = 90,
    HUFFMAN_UNKNOWN_ORDER = 100,
    HUFFMAN_UNKNOWN_RUN = 101,
    HUFFMAN_UNKNOWN_ERROR = 102,
    HUFFMAN_UNKNOWN_MARKER = 103,
    HUFFMAN_UNKNOWN_TAG = 104,
    INFO_BAD_DIFFERER = 110,
    INFO_BAD_IHDR = 111,
    INFO_BAD_APRM = 112,
    INFO_BAD_BPRM = 113,
    INFO_NO_IMAGE_BITS = 114,
    REFERER_NOT_CONSTRUCTED = 120,
    BUFFER_BAD_ALLOC = 130,
    HUFFMAN_UNDEFINED_CODE = 150,
    CORE_BAD_ALLOC = 160,
    FLUSH_BAD_BYTES = 171,
    WRITE_BYTE_BAD_BYTES = 180,
    READ_NO_BYTE = 181,
    READ_NO_BYTE_AFTER_ONE = 182,
    LRLE_RUC_TWICE = 190,
    DISTRIBUTOR_NOT_IN_USE = 200,
};

// The message of a code; null for -1 and for codes the codec never records.
const char* resultMessage(int32_t code);

struct Result {
    const char* message = nullptr;
    int32_t code = RESULT_NONE;

    // Replaces any earlier failure.
    void set(int32_t failure)
    {
        message = resultMessage(failure);
        code = failure;
    }
    void clear()
    {
        message = nullptr;
        code = RESULT_NONE;
    }
    bool failed() const { return code != RESULT_NONE; }
};

// "2.4.2"
const char* version();

using AllocateFunction = void* (*)(int32_t size, void* user);
using ReleaseFunction = void (*)(void* block, void* user);

struct Allocator {
    AllocateFunction allocate;
    void* allocateUser;
    ReleaseFunction release;
    void* releaseUser;
};

// Without a record or its allocation function the C run time serves; null when memory is short.
void* allocate(const Allocator* allocator, int32_t size);
void release(const Allocator* allocator, void* block);

// Objects are built in place in allocator memory; null when memory is short.
template <class T, class... Args>
T* create(const Allocator* allocator, Args&&... args)
{
    void* block = allocate(allocator, int32_t(sizeof(T)));
    return block ? new (block) T(std::forward<Args>(args)...) : nullptr;
}

template <class T>
void destroy(const Allocator* allocator, T* object)
{
    if (!object)
        return;
    object->~T();
    release(allocator, object);
}

}
