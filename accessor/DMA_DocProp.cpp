/*
 * Carries the document-property blocks between a client's buffers and the file named by a text
 * item of its DEVMODE. The extract exports look up the name and write buffers out; the replace
 * export reads the whole file into a temporary image, splits it into blocks by tag and length, and
 * copies those into the client's buffers. The blocks lie back to back in the fixed order NDEV001,
 * TMBINFO, DFAX001, with no directory, so a block left out shows only by its missing tag.
 */
#include "DMA_DocProp.h"

#include <cstring>

#include "DMA_ValueCore.h"
#include "File.h"
#include "Memory.h"

namespace {

constexpr WORD kIdDocPropFile = 374;
constexpr WORD kIdOneTimeFile = 375;
constexpr DWORD kTagBytes = 16;
// Seven characters and the terminator fill the 16 bytes of kTagBytes, so a comparison covers the
// terminating zero too. The index is the block's place in the file and matches kHeaderBytes.
constexpr char16_t kTags[3][8] = {u"NDEV001", u"TMBINFO", u"DFAX001"};
constexpr DWORD kHeaderBytes[3] = {sizeof(DmaNdevHeader), sizeof(DmaTmbHeader), sizeof(DmaFaxHeader)};
constexpr DWORD kFaxRecordBytes = sizeof(DmaRecord5);

// The caller must have made sure that 16 bytes are readable at p.
bool tagAt(const BYTE* p, int block)
{
    return std::memcmp(p, kTags[block], kTagBytes) == 0;
}

// Copies bytewise because a block may start at any offset of the image, so p need not be aligned.
DWORD loadDword(const BYTE* p)
{
    DWORD v;
    std::memcpy(&v, p, 4);
    return v;
}

// The whole length of the block that starts at p with its header in place, or 0 when its
// fields do not make one.
ULONGLONG blockLength(const BYTE* p, int block)
{
    // The sums are made in 64 bits so that a huge stored length can't wrap: 0xFFFFFFF0 + 24 would
    // come out as 8 in a DWORD and pass the caller's check against the bytes left.
    switch (block) {
    case 0:
        if (loadDword(p + offsetof(DmaNdevHeader, magic)) != DMA_NDEV_MAGIC)
            return 0;
        return ULONGLONG(loadDword(p + offsetof(DmaNdevHeader, length))) + sizeof(DmaNdevHeader);
    case 1:
        return ULONGLONG(loadDword(p + offsetof(DmaTmbHeader, length))) + sizeof(DmaTmbHeader);
    default: {
        WORD count;
        std::memcpy(&count, p + offsetof(DmaFaxHeader, count), 2);
        // The fax header stores a record count, not a length: 2 destinations give 1442 + 2 * 742 =
        // 2926 bytes.
        return sizeof(DmaFaxHeader) + ULONGLONG(count) * kFaxRecordBytes;
    }
    }
}

// The file name in a DEVMODE text item, read only within its field. false when the item
// cannot be read.
bool readFileName(DmaContext* context, WORD id, WCHAR (&name)[130])
{
    BYTE* address = nullptr;
    DWORD capacity = 0;
    WORD type = 0;
    if (dma_FindItem(id, &type, nullptr, nullptr, &capacity, context->devmode, context->printerData, &address, nullptr,
                     nullptr) != DMA_OK ||
        type != DDM_TYPE_STRING)
        return false;
    // At most 258 of the 260 bytes are copied over the zeroed array, so the name stays terminated
    // even when the field has no terminator: a field of 512 bytes yields 129 characters and a
    // zero.
    const DWORD bytes = capacity < sizeof name - 2 ? capacity : DWORD(sizeof name - 2);
    std::memset(name, 0, sizeof name);
    std::memcpy(name, address, bytes);
    return true;
}

}  // namespace

// Null or empty buffers are skipped without a placeholder. CREATE_ALWAYS empties an existing file
// first, and a failed write ends the loop, leaving what was written so far in place.
LONG dma_WriteDocPropFile(LPCWSTR path, const BYTE* buffer1, DWORD size1, const BYTE* buffer2, DWORD size2,
                          const BYTE* buffer3, DWORD size3)
{
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return DMA_E_FILE_CREATE;
    const BYTE* buffers[3] = {buffer1, buffer2, buffer3};
    const DWORD sizes[3] = {size1, size2, size3};
    LONG result = DMA_SUCCESS;
    for (int i = 0; i < 3 && result == DMA_SUCCESS; ++i) {
        if (buffers[i] == nullptr || sizes[i] == 0)
            continue;
        DWORD written = 0;
        if (!WriteFile(file, buffers[i], sizes[i], &written, nullptr) || written != sizes[i])
            result = DMA_E_FILE_WRITE;
    }
    CloseHandle(file);
    return result;
}

// On success the caller owns *image and must release it with GlobalFree; on failure neither output
// is set. A file that can't be opened also answers DMA_E_FILE_CREATE.
LONG dma_ReadDocPropFile(LPCWSTR path, BYTE** image, DWORD* size)
{
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return DMA_E_FILE_CREATE;
    LONG result = DMA_E_FILE_READ;
    const DWORD bytes = GetFileSize(file, nullptr);
    if (bytes != INVALID_FILE_SIZE) {
        // An empty file still gets a one-byte block, so success always hands back a real pointer.
        BYTE* block = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, bytes != 0 ? bytes : 1));
        DWORD read = 0;
        if (block != nullptr && (bytes == 0 || (ReadFile(file, block, bytes, &read, nullptr) && read == bytes))) {
            *image = block;
            *size = bytes;
            result = DMA_SUCCESS;
        } else if (block != nullptr) {
            GlobalFree(block);
        }
    }
    CloseHandle(file);
    return result;
}

// Works in two passes: the first finds offset and length of each block, the second copies. With a
// length field of 100 in NDEV001 and 40 in TMBINFO, the blocks start at 0, 124 and 184.
LONG dma_SplitDocPropBlocks(const BYTE* image, DWORD size, DmaDocPropBuffers* buffers)
{
    if (buffers == nullptr || (image == nullptr && size != 0))
        return DMA_E_FAILED;
    DWORD at[3] = {};
    DWORD length[3] = {};
    DWORD position = 0;
    for (int block = 0; block < 3; ++block) {
        // position never passes size, since a block is accepted only if it fits in rest; the
        // subtraction can't wrap.
        const DWORD rest = size - position;
        const BYTE* p = image + position;
        at[block] = position;
        if (rest >= kTagBytes && tagAt(p, block)) {
            // A block cut inside its header (as a failed write leaves it) is no block sequence.
            if (rest < kHeaderBytes[block])
                return DMA_E_FILE_CONTENT;
            const ULONGLONG whole = blockLength(p, block);
            if (whole == 0 || whole > rest)
                return DMA_E_FILE_CONTENT;
            length[block] = DWORD(whole);
            position += DWORD(whole);
            continue;
        }
        // A later block's tag here: this one was left out when the file was written.
        bool later = false;
        for (int next = block + 1; next < 3 && rest >= kTagBytes; ++next)
            later = later || tagAt(p, next);
        // Leaving position where it is lets the next round test the same bytes for its own tag. An
        // untagged rest shorter than this block's header, including no rest at all, also counts as
        // an absent block.
        if (later || rest < kHeaderBytes[block])
            continue;
        return DMA_E_FILE_CONTENT;
    }

    BYTE* targets[3] = {buffers->buffer1, buffers->buffer2, buffers->buffer3};
    const DWORD sizes[3] = {buffers->size1, buffers->size2, buffers->size3};
    // The first two buffers are required even when their block is absent; the third only when the
    // file holds a fax block.
    const bool missing = targets[0] == nullptr || sizes[0] < length[0] || targets[1] == nullptr ||
                         sizes[1] < length[1] || (length[2] != 0 && (targets[2] == nullptr || sizes[2] < length[2]));
    // All three needed lengths are reported, 0 for an absent block, so a client can call with null
    // buffers, allocate and call again. Nothing has been copied by then.
    if (missing) {
        buffers->size1 = length[0];
        buffers->size2 = length[1];
        buffers->size3 = length[2];
        return DMA_E_TOO_SMALL;
    }
    for (int block = 0; block < 3; ++block)
        if (length[block] != 0)
            std::memcpy(targets[block], image + at[block], length[block]);
    return DMA_SUCCESS;
}

extern "C" {

LONG DMA_ExtractDocProp(DmaContext* context, DmaDocPropBuffers* buffers)
{
    if (context == nullptr || buffers == nullptr || buffers->buffer1 == nullptr || buffers->buffer2 == nullptr)
        return DMA_E_FAILED;
    WCHAR name[130];
    if (!readFileName(context, kIdDocPropFile, name))
        return DMA_E_FAILED;
    // An empty name means no file is wanted, which counts as success.
    if (name[0] == 0)
        return DMA_SUCCESS;
    return dma_WriteDocPropFile(name, buffers->buffer1, buffers->size1, buffers->buffer2, buffers->size2,
                                buffers->buffer3, buffers->size3);
}

// Each call reads the file anew, so the sizes from a first call hold for the second only while the
// file stays unchanged. On success the size fields keep the client's values.
LONG DMA_ReplaceDocProp(DmaContext* context, DmaDocPropBuffers* buffers)
{
    if (context == nullptr || buffers == nullptr)
        return DMA_E_FAILED;
    WCHAR name[130];
    if (!readFileName(context, kIdDocPropFile, name))
        return DMA_E_FAILED;
    if (name[0] == 0)
        return DMA_SUCCESS;
    BYTE* image = nullptr;
    DWORD size = 0;
    LONG result = dma_ReadDocPropFile(name, &image, &size);
    if (result != DMA_SUCCESS)
        return result;
    result = dma_SplitDocPropBlocks(image, size, buffers);
    GlobalFree(image);
    return result;
}

LONG DMA_ExtractOneTime(DmaContext* context, DmaDocPropBuffers* buffers)
{
    if (context == nullptr || buffers == nullptr || buffers->buffer3 == nullptr)
        return DMA_E_FAILED;
    WCHAR name[130];
    if (!readFileName(context, kIdOneTimeFile, name))
        return DMA_E_FAILED;
    if (name[0] == 0)
        return DMA_SUCCESS;
    HANDLE file = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return DMA_E_ONETIME_CREATE;
    LONG result = DMA_SUCCESS;
    // With size 0 the file is still created, and left empty.
    if (buffers->size3 != 0) {
        DWORD written = 0;
        if (!WriteFile(file, buffers->buffer3, buffers->size3, &written, nullptr) || written != buffers->size3)
            result = DMA_E_ONETIME_WRITE;
    }
    CloseHandle(file);
    return result;
}

}  // extern "C"
