#include "pjl_Fax.h"

#include <cstring>

#include "Memory.h"
#include "reg_PrinterData.h"

namespace {

constexpr char16_t kFaxTag[] = u"DFAX001";

WORD headerCount(const BYTE* block)
{
    WORD count;
    std::memcpy(&count, block + offsetof(DmaFaxHeader, count), sizeof count);
    return count;
}

} // namespace

BYTE* pjl_LoadFaxSendList(HANDLE printer, DWORD size, const BYTE* block, WORD* count)
{
    if (count != nullptr)
        *count = 0;
    BYTE* copy = nullptr;
    if (block != nullptr) {
        copy = static_cast<BYTE*>(GlobalAlloc(GPTR, size != 0 ? size : 1));
        if (copy == nullptr)
            return nullptr;
        std::memcpy(copy, block, size);
    } else if (!reg_ReadFaxSendList(printer, &copy, &size)) {
        return nullptr;
    }
    // The tag and count are read only from a block that holds the whole header, and the records
    // are read by the count: a block must hold every one of them.
    bool sound = copy != nullptr && size >= kPjlFaxHeaderSize &&
                 std::memcmp(copy, kFaxTag, sizeof kFaxTag) == 0 &&
                 size - kPjlFaxHeaderSize >= DWORD{headerCount(copy)} * kPjlFaxRecordSize;
    if (!sound) {
        if (copy != nullptr)
            GlobalFree(copy);
        return nullptr;
    }
    if (count != nullptr)
        *count = headerCount(copy);
    return copy;
}

int pjl_FreeFaxSendList(BYTE* block)
{
    if (block != nullptr)
        GlobalFree(block);
    return 1;
}

int pjl_GetFaxHeader(const BYTE* block, DmaFaxHeader* out)
{
    if (block == nullptr || out == nullptr)
        return 0;
    std::memcpy(out, block, kPjlFaxHeaderSize);
    return 1;
}

int pjl_GetFaxDestination(const BYTE* block, WORD index, DmaRecord5* out)
{
    if (block == nullptr || out == nullptr || index >= headerCount(block))
        return 0;
    std::memcpy(out, block + kPjlFaxHeaderSize + DWORD{index} * kPjlFaxRecordSize, kPjlFaxRecordSize);
    return 1;
}
