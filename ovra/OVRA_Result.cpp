/*
 * Translates failure codes into fixed message texts and hands out the codec's memory, either from
 * the caller's allocation functions or from the C run time. Result::set fetches its message here,
 * and the create and destroy templates route objects through allocate and release. A block must be
 * released with the same allocator record it was allocated with, because release reads from that
 * record where the block came from.
 */
#include "OVRA_Result.h"

#include <cstdlib>

namespace ovra {

namespace {

// The messages are string literals that live as long as the program, so a Result can keep the bare
// pointer without owning it.
struct MessageRow {
    int32_t code;
    const char* message;
};

// Word for word as callers and logs know them, spelling included.
constexpr MessageRow messages[] = {
    {OUT_IMAGE_UNKNOWN_PATTERN, "OutImageBuffer::write_line(): unknown sample pattern"},
    {OUT_IMAGE_BAD_BYTES, "OutImageBuffer::write_line(): callback_out returns bad bytes"},
    {IN_IMAGE_UNKNOWN_PATTERN, "InImageBuffer::read_line(): unknown sample pattern"},
    {IN_IMAGE_BAD_BYTES, "InImageBuffer::read_line(): callback_in returns bad bytes"},
    {DEC_BAD_MARKER_POSITION, "CoreDec::proc_terminating_marker(): bad marker position"},
    {DEC_MARKER_BAD_ALLOC, "CoreDec::feed_marker(): bad alloc"},
    {DEC_EARLY_EOI, "CoreDec::feed_marker(): early EOI"},
    {DEC_UNKNOWN_MARKER, "CoreDec::feed_marker(): unknown marker"},
    {DEC_NO_EOI, "CoreDec::terminate(): no EOI"},
    {DEC_BAD_ALLOC, "CoreDec::CoreDec(): bad alloc"},
    {ENC_UNKNOWN_COMPONENT, "CoreEnc::encode_line(): unknown component"},
    {ENC_CPY_MIDLINE, "CoreEnc::encode_line(): CPY not supprted for midline"},
    {ENC_FIL_MIDLINE, "CoreEnc::encode_line(): FIL not supprted for midline"},
    {ENC_BAD_MARKER, "CoreEnc::encode_line(): bad marker"},
    {ENC_INSERT_BAD_MARKER, "CoreEnc::insert_marker(): bad marker"},
    {ENC_TERMINATE_BAD_MARKER, "CoreEnc::terminate(): only EOI and EOB are acceptable"},
    {ENC_BAD_ALLOC, "CoreEnc::CoreEnc(): bad alloc"},
    {HUFFMAN_UNDEFINED_SYMBOL, "HuffmanEnc::get_group(): undefined symbol"},
    {HUFFMAN_UNKNOWN_ORDER, "Huffman::set_order(): unknown order table"},
    {HUFFMAN_UNKNOWN_RUN, "Huffman::set_run(): unknown run table"},
    {HUFFMAN_UNKNOWN_ERROR, "Huffman::set_error(): unknown error table"},
    {HUFFMAN_UNKNOWN_MARKER, "Huffman::set_marker(): unknown marker table"},
    {HUFFMAN_UNKNOWN_TAG, "Huffman::set_tag(): unknown tag table"},
    {INFO_BAD_DIFFERER, "Info::set_differ(): bad differer"},
    {INFO_BAD_IHDR, "Info::normalize_ovra_info(): bad parameter of IHDR"},
    {INFO_BAD_APRM, "Info::normalize_ovra_info(): bad parameter of APRM"},
    {INFO_BAD_BPRM, "Info::normalize_ovra_info(): bad parameter of BPRM"},
    {INFO_NO_IMAGE_BITS, "Info::set_v1_default(): image_bit not stated"},
    {REFERER_NOT_CONSTRUCTED, "Referer::init_pref(): referer can't constructed"},
    {BUFFER_BAD_ALLOC, "Buffer::Buffer(): bad alloc"},
    {HUFFMAN_UNDEFINED_CODE, "HuffmanDec::get_group(): undefined code"},
    {CORE_BAD_ALLOC, "Core::Core(): bad alloc"},
    {FLUSH_BAD_BYTES, "OutCodeBuffer::flush_buffer(): callback_out returns bad bytes"},
    {WRITE_BYTE_BAD_BYTES, "CodeBuffer::write_byte(): callback_out returns bad bytes"},
    {READ_NO_BYTE, "CodeBuffer::read_2Bytes(): callback_in returns 0 byte"},
    {READ_NO_BYTE_AFTER_ONE, "CodeBuffer::read_2Bytes(): callback_in returns 0 byte"},
    {LRLE_RUC_TWICE, "Lrle::apply_initial_order(): RUC defined doubly"},
    {DISTRIBUTOR_NOT_IN_USE, "Distributor::distribute_run(): stated is no in use"},
};

}

// Searches the table row by row, since the codes have gaps and cannot serve as an index. A code
// without a row gives null, yet Result::set still stores that code and failed() answers true, so a
// new code needs its own row here. Codes 181 and 182 share one text; only the number tells them
// apart.
const char* resultMessage(int32_t code)
{
    for (const MessageRow& row : messages)
        if (row.code == code)
            return row.message;
    return nullptr;
}

const char* version()
{
    return "2.4.2";
}

void* allocate(const Allocator* allocator, int32_t size)
{
    // Converted to size_t, a negative size would become a huge request.
    if (size < 0)
        return nullptr;
    if (allocator && allocator->allocate)
        return allocator->allocate(size, allocator->allocateUser);
    // malloc(0) may return null, which callers would take for memory being short, so at least one
    // byte is requested.
    return std::malloc(size_t(size) ? size_t(size) : 1);
}

// Memory from the caller's allocation function goes back only through the caller's release
// function: handing it to the C run time would free what it never gave out.
void release(const Allocator* allocator, void* block)
{
    if (!block)
        return;
    // The test is on allocate, not on release, to match the choice made in allocate(): a record
    // with only a release function still gets its blocks from malloc.
    if (allocator && allocator->allocate) {
        if (allocator->release)
            allocator->release(block, allocator->releaseUser);
        // Without a release function the block stays with the caller's allocator.
        return;
    }
    std::free(block);
}

}
