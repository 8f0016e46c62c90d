/*
 * Reads single values out of tagged model-file records and copies text and DEVMODE bytes between
 * buffers. The functions work independently and keep no state here. The record readers test the
 * kind before touching a field, and a failed reader leaves its outputs unwritten.
 */
#include "util_Graphics.h"

#include <cstring>

#include "DMA_ItemTable.h"
#include "ddd_File.h"
#include "ddd_Record.h"
#include "util_CodePage.h"

namespace {

constexpr DWORD kVersionWithPaperD = 512;

bool isKind(const DddRecord* record, WORD kind)
{
    return record != nullptr && record->kind == kind;
}

}

uint16_t ddd_GetKind5Value(const DddRecord* record, WORD* value)
{
    if (!isKind(record, 5) || value == nullptr)
        return kDddError;
    *value = record->limits.value;
    return kDddOk;
}

uint16_t ddd_GetKind5Byte(const DddRecord* record, BYTE* value)
{
    if (record == nullptr || (record->kind != 5 && record->kind != 6) || value == nullptr ||
        ddd_GetProcessDataVersion() < kVersionWithPaperD)
        return kDddError;
    *value = record->limits.byte512;
    return kDddOk;
}

WORD ddd_GetKind10Value(const DddRecord* record)
{
    // A result of 0 can be a stored value as well as a wrong kind.
    return isKind(record, 10) ? record->paper.value1 : 0;
}

uint16_t ddd_GetKind10Fields(const DddRecord* record, WORD* sizeIdD, const DddPair** pairA, const DddPair** pairB)
{
    // The pairs handed back point into the record itself, so they live only as long as it does.
    if (!isKind(record, 10) || sizeIdD == nullptr || pairA == nullptr || pairB == nullptr ||
        ddd_GetProcessDataVersion() < kVersionWithPaperD)
        return kDddError;
    *sizeIdD = record->paper.idD;
    *pairA = &record->paper.pairs[6];
    *pairB = &record->paper.pairs[7];
    return kDddOk;
}

DWORD ddd_GetKind11Size(const DddRecord* record)
{
    return isKind(record, 11) ? record->font.dataBytes : 0;
}

int util_WcsCopyPad(LPWSTR out, LPCWSTR text, int n)
{
    if (out == nullptr || n <= 0)
        return 0;
    int copied = 0;
    while (text != nullptr && copied < n - 1 && text[copied] != 0) {
        out[copied] = text[copied];
        ++copied;
    }
    // With n at 4, ABCDE gives ABC and one zero, and A gives A and three zeros; out must hold all
    // n characters.
    std::memset(out + copied, 0, static_cast<size_t>(n - copied) * sizeof(WCHAR));
    return copied;
}

int util_AnsiToWideBytes(LPCSTR text, LPWSTR out, int outBytes)
{
    // An odd last byte is dropped: 7 bytes hold 3 characters.
    const int characters = outBytes / static_cast<int>(sizeof(WCHAR));
    if (text == nullptr || out == nullptr || characters <= 0)
        return 0;
    const int converted = util_MultiByteToWideCp(0, out, text, characters);
    return (converted + 1) * static_cast<int>(sizeof(WCHAR));
}

int util_AnsiToWideN(LPCSTR text, LPWSTR out, int n)
{
    if (text == nullptr || out == nullptr)
        return 0;
    // No limit is given here, so out must have room for the whole text and its terminator.
    if (n <= 0)
        n = util_MultiByteToWideCp(0, nullptr, text, 0) + 1;
    return util_MultiByteToWideCp(0, out, text, n);
}

int util_CopyDevmodeExtension(const BYTE* source, BYTE* target)
{
    if (source == nullptr || target == nullptr)
        return 0;
    // Both buffers must be of full DEVMODE size; memmove also allows them to overlap.
    std::memmove(target + DDM_EXTENSION_BASE, source + DDM_EXTENSION_BASE, DDM_DEVMODE_SIZE - DDM_EXTENSION_BASE);
    return 1;
}
