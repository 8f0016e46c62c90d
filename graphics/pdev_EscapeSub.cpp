// The sub-function escapes 0x1071-0x1078: their control, the pass-through image data reassembled
// by transfer, the mode, the duplex and pages-per-sheet overrides forced into the DEVMODE while
// the job data runs, and the data blob; the per-PDEV state they keep.
#include <algorithm>

#include "Memory.h"
#include "DevMode.h"
#include "cus_ColourUsage.h"
#include "ddd_Query.h"
#include "ddm_Value.h"
#include "pdev_Escape.h"
#include "pdev_Job.h"
#include "pdev_JobSettings.h"
#include "pdev_Pdev.h"

namespace {

// Answers five escapes through kRows, whose rows pair a query handler with the handler that does
// the work. control turns the others on by setting enabled; data, mode and settings then ask
// allowed, which also looks the function up in kFunctions and checks the decomposer version. mode
// and settings only record a choice in SubEscapeState: pdev_ApplySubEscapeOverrides writes it into
// the DEVMODE and printer data later, and pdev_RestoreSubEscapeOverrides puts the saved numbers
// back. pdev_InitSubEscapeState has to run first, as it sets the version and the -1 markers.
constexpr int kModelFieldSubEscapes = 5;
constexpr WORD kIdNoCopyCount = 1333;
constexpr WORD kIdItem4103 = 4103;
constexpr WORD kIdNoModeFunction = 5202;
// Transfer ids run from 1 to this value and then start again at 1; 0 stays free because it means
// "no open transfer" and, as a result, a refusal.
constexpr WORD kLastTransfer = 0x3FFF;
constexpr WORD kIdColourMode = 270;

// The overridden items in the order of the state's arrays, and the order they are written in.
constexpr WORD kOverrideIds[kSubEscapeOverrides] = {295, 264, 294, 321, 296, kIdDuplex};
// Positions in kOverrideIds, not item ids: 5 puts duplex first. Each position must appear once,
// because the same loop also fills saved.
constexpr int kOverrideOrder[kSubEscapeOverrides] = {5, 0, 1, 2, 3, 4};
enum : int { kPagesPerSheet, kItem264, kItem294, kItem321, kItem296, kDuplex };

// Looked up by id, not by escape, since 0x1106 and 0x1107 share escape 0x1077. The third column is
// the lowest decomposer version that offers the function.
constexpr EscapeFunctionRow kFunctions[] = {
    {0x1101, 0x1071, 0x3000000, 0x0F, {0xFF00, 0xFF00}}, {0x1102, 0x1072, 0x3000000, 0, {0, 0}},
    {0x1103, 0x1073, 0x3010000, 0x1F, {0, 0}},           {0x1104, 0x1074, 0x3000000, 0x31F, {0x8B, 0}},
    {0x1105, 0x1075, 0x3000000, 0, {0, 0}},              {0x1106, 0x1077, 0x3000000, 0, {0, 0}},
    {0x1107, 0x1077, 0x3000000, 0, {0, 0}},
};

bool allowed(PdevState* pdev, WORD id)
{
    EscapeFunctionRow row;
    return pdev->subEscapes.enabled != 0 && pdev_QueryEscapeFunction(pdev, id, &row) == 0;
}

// control must be reachable while the other escapes are still off, so its query ignores the state.
LONG queryOne(PdevState*)
{
    return 1;
}

LONG queryEnabled(PdevState* pdev)
{
    return pdev != nullptr && pdev->subEscapes.enabled != 0 ? 1 : 0;
}

// 0x1071: {32-bit size 8, 16-bit sub-function, 16-bit argument}.
LONG control(EscapeCall& c)
{
    if (c.inSize < 8 || esc_Dword(c.in, 0) != 8)
        return -4;
    SubEscapeState& s = c.pdev->subEscapes;
    const WORD function = esc_Word(c.in, 4);
    const WORD argument = esc_Word(c.in, 6);
    switch (function) {
    case 1: s.enabled = 1; return 1;
    case 2: s.enabled = 0; return 1;
    case 3: {
        if (c.out == nullptr)
            return -1;
        // The caller's size field may claim 18; the buffer has to hold it too.
        if (c.outSize < 18 || (c.outSize != 18 && esc_Dword(c.out, 0) != 18))
            return -4;
        EscapeFunctionRow row;
        // enabled is not tested here, so a caller can ask before switching the escapes on. An
        // unknown id and a function unavailable on this PDEV both give -3.
        if (pdev_QueryEscapeFunction(c.pdev, argument, &row) != 0)
            return -3;
        // The reply is packed, 4 + 2 + 3 * 4 = 18 bytes, which puts dwords at the unaligned
        // offsets 6, 10 and 14.
        esc_PutDword(c.out, 0, 18);
        esc_PutWord(c.out, 4, row.escape);
        esc_PutDword(c.out, 6, row.flags);
        esc_PutDword(c.out, 10, row.values[0]);
        esc_PutDword(c.out, 14, row.values[1]);
        return 1;
    }
    case 0x6585:
        if (c.out == nullptr)
            return -1;
        if (c.outSize < 4)
            return -4;
        std::copy_n("EPYQ", 4, c.out);
        return 1;
    default: return -2;
    }
}

// 0x1072: {32-bit total size, the chunk header, ...}; the command block at the chunk's offset, the
// chunk's image data right after it, all inside the total size, which lies inside the input.
LONG data(EscapeCall& c)
{
    PdevState* pdev = c.pdev;
    if (!allowed(pdev, 0x1102))
        return 0;
    if (c.inSize < 4 + kEscapeChunkHeader)
        return -4;
    const DWORD total = esc_Dword(c.in, 0);
    if (total > c.inSize || total < 4 + kEscapeChunkHeader)
        return -4;
    const EscapeChunk chunk{esc_Dword(c.in, 4),  esc_Dword(c.in, 8),  esc_Dword(c.in, 12),
                            esc_Dword(c.in, 16), esc_Dword(c.in, 20), esc_Word(c.in, 24)};
    // Compared by subtraction because commandOffset plus the block size could wrap in 32 bits. The
    // first test keeps the subtraction from going below zero, and together they keep dataAt within
    // total.
    if (chunk.commandOffset > total || total - chunk.commandOffset < sizeof(EscapeCommandBlock))
        return -4;
    const DWORD dataAt = chunk.commandOffset + sizeof(EscapeCommandBlock);
    if (chunk.length > total - dataAt)
        return -4;
    EscapeCommandBlock block;
    // Copied out because the caller's offset need not be aligned for the block.
    std::memcpy(&block, c.in + chunk.commandOffset, sizeof block);
    if (block.header.rop != kRopSourceCopy)
        return 0;
    // Comes before pdev_TransferChunk, so a failure to begin drawing leaves the transfer's count
    // untouched.
    if (pdev_BeginDrawing(pdev) == -1)
        return -1;
    const WORD id = pdev_TransferChunk(pdev, chunk);
    if (id == 0)
        return -4;
    const LONG drawn = pdev_DrawEscapeImage(pdev, block, c.in + dataAt, chunk.length);
    if (drawn != 1)
        return drawn;
    if (!pdev_PageColourSettled(pdev))
        (void)pdev_MarkPageColour(pdev);
    // The image's colours are not counted: the page's set can no longer tell its colours.
    cus_Close(&pdev->pageColours);
    // The caller sends this id with its next chunk. It lies in 1 to 0x3FFF, so it cannot be
    // mistaken for 0 or a negative error.
    return id;
}

// 0x1073: a 16-bit value 0x1201-0x1205.
LONG mode(EscapeCall& c)
{
    PdevState* pdev = c.pdev;
    if (!allowed(pdev, 0x1103))
        return 0;
    if (c.inSize < sizeof(WORD))
        return -4;
    const WORD v = esc_Word(c.in, 0);
    if (v < 0x1201 || v > 0x1205)
        return -3;
    SubEscapeState& s = pdev->subEscapes;
    if (v <= 0x1202) {
        // Switching on or off is refused once a document is open; 0x1203 to 0x1205 only need the
        // mode to be on.
        if ((pdev->ddiFlags & kDdiDocumentOpen) != 0)
            return -6;
        s.modeOn = v == 0x1201 ? 1 : 0;
        if (v == 0x1201)
            s.mode = 0;
        return 1;
    }
    if (s.modeOn == 0)
        return -6;
    // 0x1205 returns to 0, the value that 0x1201 starts with.
    s.mode = v == 0x1203 ? 1 : v == 0x1204 ? 2 : 0;
    return 1;
}

// Records the page count with the items that go with it, or withdraws them all for 0; the duplex
// override is left alone. The two tables run in parallel: n = 4 is found at index 2, so item 264
// gets 3, item 294 gets 1 and item 296 gets 0. A count such as 3 matches nothing and gives -5.
LONG setPagesPerSheet(SubEscapeState& s, WORD n)
{
    static constexpr WORD kSizes[] = {1, 2, 4, 8, 16, 32};
    static constexpr SHORT kItem264Values[] = {0, 1, 3, 3, 3, 3};
    if (n == 0) {
        for (int i : {kPagesPerSheet, kItem264, kItem294, kItem321, kItem296})
            s.overrides[i] = -1;
        return 1;
    }
    for (size_t i = 0; i < std::size(kSizes); ++i) {
        if (kSizes[i] != n)
            continue;
        s.overrides[kPagesPerSheet] = static_cast<SHORT>(n);
        s.overrides[kItem264] = kItem264Values[i];
        s.overrides[kItem294] = 1;
        s.overrides[kItem296] = 0;
        return 1;
    }
    return -5;
}

// 0x1074: {32-bit size 8, 16-bit sub-function, 16-bit argument}, a 16-bit output for the gets.
LONG settings(EscapeCall& c)
{
    PdevState* pdev = c.pdev;
    if (!allowed(pdev, 0x1104))
        return 0;
    if (c.inSize < 8 || esc_Dword(c.in, 0) != 8)
        return -4;
    const WORD function = esc_Word(c.in, 4);
    const WORD argument = esc_Word(c.in, 6);
    SubEscapeState& s = pdev->subEscapes;
    const bool get = function == 0x1301 || function == 0x1303;
    if (get && c.outSize < sizeof(WORD))
        return -4;
    switch (function) {
    case 0x1301: {
        const LONG duplex = static_cast<SHORT>(pdev_GetDdmShort(pdev, kIdDuplex));
        if (duplex < 1 || duplex > 3)
            return -1;
        // The codes mirror the DEVMODE values: duplex 2 is answered as 0x1312, which 0x1302
        // accepts back.
        esc_PutWord(c.out, 0, static_cast<WORD>(0x1310 + duplex));
        return 1;
    }
    case 0x1302:
        if (argument == 0x1311) {
            s.overrides[kDuplex] = 1;
            return 1;
        }
        if (argument == 0x1312 || argument == 0x1313) {
            // Only the two-sided values need the DM_DUPLEX bit; one-sided, 0x1311, is taken
            // without it.
            if ((pdev_GetDdmValue(pdev, kIdFields) & DM_DUPLEX) == 0)
                return -6;
            s.overrides[kDuplex] = static_cast<SHORT>(argument - 0x1310);
            return 1;
        }
        if (argument == 0x1314) {
            s.overrides[kDuplex] = -1;
            return 1;
        }
        return -5;
    case 0x1303: {
        if (pdev_GetDdmValue(pdev, kOverrideIds[kItem321]) != 0) {
            esc_PutWord(c.out, 0, 0);
            return 1;
        }
        const DWORD n = pdev_GetDdmValue(pdev, kOverrideIds[kPagesPerSheet]);
        // Accepts powers of two up to 32: 8 & 7 is 0 and passes, 6 & 5 is 4 and fails.
        if (n == 0 || n > 32 || (n & (n - 1)) != 0)
            return -1;
        esc_PutWord(c.out, 0, static_cast<WORD>(n));
        return 1;
    }
    case 0x1304: return setPagesPerSheet(s, argument);
    default: return -3;
    }
}

// 0x1078: {32-bit size, the data}; blob C takes the data.
LONG blob(EscapeCall& c)
{
    if (c.inSize < sizeof(DWORD))
        return -4;
    const DWORD size = esc_Dword(c.in, 0);
    if (size > 0xFFFC || size > c.inSize - sizeof(DWORD))
        return -4;
    EscapeBlob& b = c.pdev->blobs[2];
    // Sizes 1 to 3 release the held blob and answer -1.
    if (size >= 1 && size <= 3) {
        if (b.data != nullptr)
            GlobalFree(b.data);
        b = EscapeBlob{};
        return -1;
    }
    // A blob of the same length is overwritten in place; any other length gets a new block. The
    // entry is cleared before GlobalAlloc, so a failed allocation leaves it empty and not pointing
    // at freed memory.
    if (b.data == nullptr || b.length != size) {
        if (b.data != nullptr)
            GlobalFree(b.data);
        b = EscapeBlob{};
        // A zero-length blob still holds a block, so that it reads as held.
        b.data = GlobalAlloc(GPTR, std::max<DWORD>(size, 1));
        if (b.data == nullptr)
            return -1;
        b.length = size;
    }
    if (size != 0)
        std::memcpy(b.data, c.in + sizeof(DWORD), size);
    return 1;
}

constexpr EscapeRow kRows[] = {
    {kEscSubControl, queryOne, control}, {kEscSubData, queryEnabled, data},
    {kEscSubMode, queryEnabled, mode},   {kEscSubSettings, queryEnabled, settings},
    {kEscSubBlob, queryEnabled, blob},
};

}

const EscapeRow* pdev_SubEscapeRows(int* count)
{
    *count = static_cast<int>(std::size(kRows));
    return kRows;
}

int pdev_InitSubEscapeState(PdevState* pdev)
{
    SubEscapeState& s = pdev->subEscapes;
    // Only the low byte counts, and a PDEV without a model reads as 0. The value 255 fails before
    // any state is written.
    const DWORD field5 = pdev->model != nullptr ? ddd_GetFieldValue(pdev->model, kModelFieldSubEscapes, 1, 0) & 0xFF : 0;
    if (field5 == 255)
        return -1;
    s.enabled = 0;
    s.decomposerVersion = pdev_FormDecomposerVersion(pdev, pdev_DecomposerVersion(pdev));
    // Read once here, so later changes to the item do not reach pdev_QueryEscapeFunction, which
    // reads item 1333 afresh on each call for 0x1102.
    s.item4103Flag = pdev_GetDdmValue(pdev, kIdItem4103) != 0 ? 1 : 0;
    s.modelFlag = field5 == 2 ? 1 : 0;
    std::fill(std::begin(s.overrides), std::end(s.overrides), SHORT{-1});
    s.mode = 0xFFFF;
    s.modeOn = 0;
    s.applied = 0;
    return 0;
}

int pdev_ApplySubEscapeOverrides(BYTE* devmode, BYTE* printerData, SubEscapeState* s)
{
    // Without this, a second apply would save the overrides of the first as if they were the
    // original settings.
    if (s->applied != 0)
        pdev_RestoreSubEscapeOverrides(devmode, printerData, s);
    bool ok = true;
    for (int i : kOverrideOrder) {
        LONG value = 0;
        ddm_ReadItemNumber(kOverrideIds[i], devmode, printerData, &value);
        s->saved[i] = static_cast<WORD>(value);
        // -1 leaves the item as it is. The set call stands before && ok, so an earlier failure
        // does not skip the remaining items.
        if (s->overrides[i] != -1)
            ok = ddm_SetItemNumber(kOverrideIds[i], devmode, printerData, s->overrides[i]) == 0 && ok;
    }
    LONG colour = 0;
    ddm_ReadItemNumber(kIdColourMode, devmode, printerData, &colour);
    // saved has one slot more than overrides, and the colour mode takes it.
    s->saved[kSubEscapeOverrides] = static_cast<WORD>(colour);
    if (s->modeOn == 1)
        ok = ddm_SetItemNumber(kIdColourMode, devmode, printerData, 0) == 0 && ok;
    s->applied = ok ? 1 : 0;
    return ok ? 0 : -1;
}

void pdev_RestoreSubEscapeOverrides(BYTE* devmode, BYTE* printerData, SubEscapeState* s)
{
    if (s->applied == 0)
        return;
    // The cast through SHORT brings the sign back: 0xFFFF is written as -1.
    for (int i = 0; i < kSubEscapeOverrides; ++i)
        ddm_SetItemNumber(kOverrideIds[i], devmode, printerData, static_cast<SHORT>(s->saved[i]));
    ddm_SetItemNumber(kIdColourMode, devmode, printerData, static_cast<SHORT>(s->saved[kSubEscapeOverrides]));
    s->applied = 0;
}

// Checks that chunks arrive in order and gives the transfer's id, or 0 to refuse. For a total of
// 100, a first chunk of 60 with offset 0 and id 0 opens transfer 1; the next, 40 bytes with offset
// 60 and id 1, reaches 100 and closes it.
WORD pdev_TransferChunk(PdevState* pdev, const EscapeChunk& chunk)
{
    SubEscapeState& s = pdev->subEscapes;
    if (s.openTransfer == 0) {
        if (chunk.offset != 0 || chunk.transferId != 0)
            return 0;
        s.transferCounter = s.transferCounter >= kLastTransfer ? 1 : static_cast<WORD>(s.transferCounter + 1);
        s.openTransfer = s.transferCounter;
        s.expected = chunk.totalLength;
        s.received = 0;
    } else if (chunk.transferId != s.openTransfer) {
        // A wrong id drops the open transfer, while a wrong offset or an overlong chunk leaves it
        // open, so the right chunk can still follow.
        s.openTransfer = 0;
        s.expected = s.received = 0;
        return 0;
    }
    if (chunk.offset != s.received)
        return 0;
    // Kept before the last chunk clears openTransfer, since that chunk must still return the id.
    const WORD id = s.openTransfer;
    // Counted in 64 bits: a length near 2^32 must not wrap back under the expected total.
    const ULONGLONG received = ULONGLONG{s.received} + chunk.length;
    if (received > s.expected)
        return 0;
    s.received = static_cast<DWORD>(received);
    if (received == s.expected) {
        s.openTransfer = 0;
        s.expected = s.received = 0;
    }
    return id;
}

int pdev_QueryEscapeFunction(PdevState* pdev, WORD id, EscapeFunctionRow* row)
{
    const SubEscapeState& s = pdev->subEscapes;
    if (id == 0x1102 && pdev_GetDdmValue(pdev, kIdNoCopyCount) != 0)
        return -1;
    const auto found = std::find_if(std::begin(kFunctions), std::end(kFunctions),
                                    [id](const EscapeFunctionRow& r) { return r.id == id; });
    if (found == std::end(kFunctions) || s.decomposerVersion < kDecomposerVersionLow ||
        s.decomposerVersion > kDecomposerVersionHigh || s.decomposerVersion < found->minimumVersion)
        return -1;
    if (id == 0x1103 && (pdev->colourModeEnforced != 0 || s.modelFlag == 0 ||
                         pdev_GetDdmValue(pdev, kIdNoModeFunction) == 1))
        return -1;
    *row = *found;
    // Changes the caller's copy, not the table: 0x31F becomes 0x313.
    if (id == 0x1104 && s.item4103Flag == 0)
        row->flags &= ~DWORD{0x0C};
    return 0;
}
