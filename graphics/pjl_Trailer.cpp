/*
 * Builds the PJL bytes that close a job and patches two numbers into a job header already in
 * memory. The size functions give capacities for the writers, which wrap the caller's buffer in a
 * PjlBuffer, append piece by piece and stop at the first negative status. An option bit read
 * through the context picks the end-of-job text and the booklet form. Both patches share one
 * helper, which formats into a scratch block and copies only what fits the placeholder.
 */
#include "pjl_Trailer.h"

#include <cstdio>
#include <cstring>

#include "Memory.h"
#include "pjl_Header.h"
#include "pjl_Text.h"

namespace {

constexpr char kEojPlain[] = "@EOJO";
constexpr char kEojJobAttr[] = "@PJL EOJ";
constexpr DWORD kPatchBufferBytes = 64;
constexpr DWORD kSecondSideLineBytes = 28; // "@PJL SET IWASIDE2START=" and five digits

bool jobAttr(DdmContext* context)
{
    return (pjl_GetOptions(context) & kPjlOptJobAttr) != 0;
}

const char* eojText(DdmContext* context)
{
    return jobAttr(context) ? kEojJobAttr : kEojPlain;
}

int putLineEnd(PjlBuffer* out)
{
    WCHAR lineEnd[4];
    pjl_GetLineEnd(lineEnd);
    return pjl_PutText(lineEnd, out);
}

// The text over the placeholder of width bytes at offset, without its terminator.
int patch(DWORD offset, DWORD width, BYTE* header, DWORD headerLength, const char* format, DWORD value)
{
    if (offset == 0)
        return 1;
    auto* text = static_cast<char*>(GlobalAlloc(GPTR, kPatchBufferBytes));
    if (text == nullptr)
        return 0;
    // snprintf answers the length the full text needs, so a cut text cannot pass the width test:
    // the widths used here, 38 at most, are below the 64-byte block.
    const int length = std::snprintf(text, kPatchBufferBytes, format, static_cast<int>(value));
    // A placeholder that does not lie within the header, or a text wider than it, is left alone.
    const bool fits = header != nullptr && length > 0 && DWORD(length) <= width && offset <= headerLength &&
                      width <= headerLength - offset;
    // Only the text's own bytes are copied. Count 12 in plain form puts the 8 bytes "@BKTP=12"
    // over 20, and the last 12 stay as they were.
    if (fits)
        std::memcpy(header + offset, text, size_t(length));
    GlobalFree(text);
    return fits ? 1 : 0;
}

}

DWORD pjl_UelSize()
{
    return 1 + 8 + 5;
}

DWORD pjl_EojSize(DdmContext* context)
{
    return 1 + DWORD(std::strlen(eojText(context))) + 5;
}

DWORD pjl_TrailerSize(DdmContext* context)
{
    // 20 bytes with the plain text, 23 with the longer one.
    return 1 + 1 + 8 + DWORD(std::strlen(eojText(context))) + 5;
}

int pjl_WriteUel(BYTE* buffer, DWORD capacity)
{
    PjlBuffer out{buffer, capacity, 0};
    const int status = pjl_PutUel(&out);
    return status < 0 ? status : int(out.length);
}

int pjl_WriteEojLine(DdmContext* context, BYTE* buffer, DWORD capacity)
{
    PjlBuffer out{buffer, capacity, 0};
    int status = pjl_PutAnsiText(eojText(context), &out);
    if (status >= 0)
        status = putLineEnd(&out);
    return status < 0 ? status : int(out.length);
}

int pjl_WriteTrailer(DdmContext*, BYTE* buffer, DWORD capacity)
{
    PjlBuffer out{buffer, capacity, 0};
    int status = pjl_PutUel(&out);
    if (status >= 0)
        status = pjl_PutAnsiText(kEojPlain, &out);
    if (status >= 0)
        status = putLineEnd(&out);
    return status < 0 ? status : int(out.length);
}

int pjl_PatchBookletCount(DdmContext* context, DWORD count, DWORD offset, BYTE* header, DWORD headerLength)
{
    const bool attr = jobAttr(context);
    return patch(offset, attr ? kPjlBookletPlaceholderJobAttr : kPjlBookletPlaceholder, header, headerLength,
                 attr ? "@PJL SET JOBATTR=\"@BKTP=%d\"" : "@BKTP=%d", count);
}

int pjl_PatchSecondSideStart(DdmContext*, DWORD value, DWORD offset, BYTE* header, DWORD headerLength)
{
    // The number is padded to five places, so 42 fills all 28 bytes; 100000 needs 29 and is
    // refused with 0.
    return patch(offset, kSecondSideLineBytes, header, headerLength, "@PJL SET IWASIDE2START=%5d", value);
}
