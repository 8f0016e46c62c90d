// DrvEscape's body and its families: the standard escapes, the sub-function escapes 0x1071-0x1078
// with their state and pass-through images, and the private escapes through which the
// user-interface library hands a job its settings. Every handler reads only within its input and
// writes only within its output; sizes are checked before anything changes.
#pragma once
#include <cstring>

#include "DdiTypes.h"
#include "hbc_Emitters.h"
#include "pdev_State.h"

constexpr ULONG kEscQuerySupport = 8;
constexpr ULONG kEscSetCopyCount = 17;
constexpr ULONG kEscGetTechnology = 20;
constexpr ULONG kEscSubControl = 0x1071;
constexpr ULONG kEscSubData = 0x1072;
constexpr ULONG kEscSubMode = 0x1073;
constexpr ULONG kEscSubSettings = 0x1074;
constexpr ULONG kEscSubBlob = 0x1078;

constexpr LONG kEscBadImage = 251;

// One call as the handlers see it; in and out are null when their size is 0.
struct EscapeCall {
    PdevState* pdev;
    ULONG code;
    ULONG inSize;
    const BYTE* in;
    ULONG outSize;
    BYTE* out;
};

using EscapeHandler = LONG (*)(EscapeCall& call);
// The QUERYESCSUPPORT answer of a code; pdev is null when the surface holds no valid PDEV.
using EscapeQuery = LONG (*)(PdevState* pdev);

struct EscapeRow {
    ULONG code;
    EscapeQuery query;
    EscapeHandler run;
};

// The rows of each family (pdev_EscapeStandard.cpp, pdev_EscapeSub.cpp, pdev_EscapePrivate.cpp).
const EscapeRow* pdev_StandardEscapeRows(int* count);
const EscapeRow* pdev_SubEscapeRows(int* count);
const EscapeRow* pdev_PrivateEscapeRows(int* count);

// Little-endian fields of a caller's buffer, by byte offset (the caller checked the size).
inline DWORD esc_Dword(const BYTE* p, size_t at)
{
    DWORD v;
    std::memcpy(&v, p + at, sizeof v);
    return v;
}
inline WORD esc_Word(const BYTE* p, size_t at)
{
    WORD v;
    std::memcpy(&v, p + at, sizeof v);
    return v;
}
inline void esc_PutDword(BYTE* p, size_t at, DWORD v)
{
    std::memcpy(p + at, &v, sizeof v);
}
inline void esc_PutWord(BYTE* p, size_t at, WORD v)
{
    std::memcpy(p + at, &v, sizeof v);
}

// The overrides of the sub-function escapes forced into the DEVMODE when the job data starts, and
// the DEVMODE's own values written back at the job's end.
int pdev_ApplySubEscapeOverrides(BYTE* devmode, BYTE* printerData, SubEscapeState* state);
void pdev_RestoreSubEscapeOverrides(BYTE* devmode, BYTE* printerData, SubEscapeState* state);

// A chunk of escape 0x1072 as it came.
struct EscapeChunk {
    DWORD size;
    DWORD commandOffset;
    DWORD totalLength;
    DWORD offset;
    DWORD length;
    WORD transferId;
};
// The transfer id (open or just closed), or 0 when the chunk does not continue the transfer.
[[nodiscard]] WORD pdev_TransferChunk(PdevState* pdev, const EscapeChunk& chunk);

// One row of the sub-function table.
struct EscapeFunctionRow {
    WORD id;
    WORD escape;
    DWORD minimumVersion;
    DWORD flags;
    DWORD values[2];
};
// The row of a sub-function id for this PDEV: 0, or -1 when it is refused.
[[nodiscard]] int pdev_QueryEscapeFunction(PdevState* pdev, WORD id, EscapeFunctionRow* row);

// The command block of escape 0x1072 that an application writes (little-endian, packed): the
// image's header, its bitmap, an optional clip rectangle, the data-only flag; the chunk's image
// data follows the block.
struct EscapeImageHeader {
    DWORD size; // 40
    LONG x;     // destination position and size in device pixels
    LONG y;
    DWORD destinationWidth;
    DWORD destinationHeight;
    DWORD sourceWidth;
    DWORD sourceHeight;
    DWORD rop; // 0xCC0020 (SRCCOPY) only
    WORD rotation; // 0, 90, 180, 270 degrees
    WORD reserved1;
    DWORD reserved2;
};
struct EscapeBitmap {
    DWORD width;
    DWORD height;
    WORD format;        // 4: 4 bits a pixel; 5: 8 bits with a palette or 24 bits RGB
    WORD bitsPerPixel;  // 4, 8, 24
    WORD paletteCount;  // 8 bits: 0 means 256
    WORD pad;
    BYTE palette[256][4]; // blue, green, red, 0 per entry
};
struct EscapeCommandBlock {
    EscapeImageHeader header;
    EscapeBitmap bitmap;
    RECTL clip;
    DWORD clipGiven; // else the page's printable area
    DWORD dataOnly;  // 1: the chunk continues the image's data
};
static_assert(sizeof(EscapeImageHeader) == 40 && offsetof(EscapeImageHeader, rop) == 28);
static_assert(sizeof(EscapeBitmap) == 1040 && sizeof(EscapeCommandBlock) == 1104);
static_assert(offsetof(EscapeCommandBlock, clip) == 1080 && offsetof(EscapeCommandBlock, dataOnly) == 1100);

constexpr DWORD kEscapeImageMaxData = 65280;
constexpr DWORD kRopSourceCopy = 0xCC0020;
constexpr DWORD kEscapeChunkHeader = 22; // the chunk header's fields, from byte 4 of the input

// Draws an escape's image (its header unless the block asks for the data only, then the data):
// 1 when sent, 251 for bad parameters or data above 65280 bytes (nothing sent), -1 for a format
// other than 4 and 5 or a failed step.
[[nodiscard]] LONG pdev_DrawEscapeImage(PdevState* pdev, const EscapeCommandBlock& block, const BYTE* data,
                                        DWORD length);
// The decomposer's image header of an escape image, its palette into paletteOut (256 x 3).
[[nodiscard]] LONG pdev_SendEscapeImage(PdevState* pdev, const EscapeCommandBlock& block, BYTE* paletteOut);
void pdev_EscapeImageHeaderFor(const EscapeCommandBlock& block, BYTE* paletteOut, HbImageHeader* out);
// Flushes the image queue: 1, or -1.
[[nodiscard]] int pdev_FlushImagesForEscape(PdevState* pdev);

// The page-position query and the escape-driven mode (pdev_EscapePage.cpp), rows of the private
// family.
LONG pdev_EscPagePosition(EscapeCall& c);
LONG pdev_EscOverlayBegin(EscapeCall& c);
LONG pdev_EscOverlayEnd(EscapeCall& c);
LONG pdev_EscPageTransform(EscapeCall& c);
