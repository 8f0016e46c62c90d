/*
 * Builds the text that frames a job's output, a header before it and a trailer after it, and sends
 * each as one block through the graphics-state filter. pdev_BuildJobText chooses by kind: a header
 * is copied from the PDEV's job header set and patched when there is one, else written from the
 * settings, and the stream header line is added to either. A trailer comes from the PJL writer or,
 * with the job-attribute option, is put together around a job-information comment. The channel and
 * its session must exist first, because the finished block replaces the one in the session's slot.
 */
#include "pdev_JobText.h"

#include <cstdio>
#include <cstring>

#include "Memory.h"
#include "chn_Channel.h"
#include "imp_Geometry.h"
#include "jinfo_Collector.h"
#include "jmon_Record.h"
#include "pdev_Job.h"
#include "pdev_Pdev.h"
#include "pjl_Header.h"
#include "pjl_Text.h"
#include "pjl_Trailer.h"
#include "util_User.h"
#include "xlt_Services.h"

namespace {

constexpr LONG kStreamHeaderFormat = 7;
constexpr DWORD kVersionLow = 0x03000000;
constexpr DWORD kVersionHigh = 0x03010000;
constexpr WORD kIdDecomposerVersion = 8205;
constexpr WORD kIdMonitorText = 8201;
constexpr WORD kIdMonitorOn = 1321;
constexpr DWORD kJobSetHead = 20;
// The record's head has 32 bytes and the input's head 20, so an offset that counted from the
// input's start grows by 12: input byte 20 is record byte 32.
constexpr DWORD kJobSetMove = sizeof(JobHeaderSet) - kJobSetHead;
constexpr DWORD kJobInfoPiece = 513;
constexpr int kStreamLineBytes = 64;
constexpr int kUserNameChars = 64;

DWORD word(const BYTE* bytes, size_t at)
{
    DWORD value;
    std::memcpy(&value, bytes + at, sizeof value);
    return value;
}

// Subtracts instead of adding so that nothing wraps: at 10 with length 0xFFFFFFFF would add up to
// 9 and pass a size of 20, while here the length is compared with 10 and refused.
bool within(DWORD at, DWORD length, DWORD size)
{
    return at <= size && length <= size - at;
}

// The capacity counts text only and the head is added here; the first test keeps that sum from
// wrapping to a tiny block. The allocation is booked on the channel, so freeBlock has to be given
// the same channel.
JobTextBlock* allocBlock(OutputChannel* channel, DWORD payloadCapacity)
{
    if (payloadCapacity > 0xFFFFFFFFu - kJobTextHeadSize)
        return nullptr;
    return static_cast<JobTextBlock*>(hbb_Alloc(channel, &channel->liveAllocations, payloadCapacity + kJobTextHeadSize));
}

void freeBlock(OutputChannel* channel, JobTextBlock* block)
{
    if (block != nullptr)
        hbb_Free(channel, &channel->liveAllocations, block);
}

// The job registered with the job monitor under the job's user name: the PDEV holds the client,
// and the combined id the monitor gave goes into the header as the item-8201 text. False when
// the registration fails (the header then has no item-8201 text).
bool registerJobMonitor(PdevState* pdev, char* text)
{
    WCHAR user[kUserNameChars];
    pdev_GetJobUserName(user);
    JobMonitorRequest request{};
    request.resources = pdev->channel->resourceModule;
    request.printer = pdev->printer;
    request.context = pdev->context;
    request.devmode = pdev->devmode;
    request.printerData = pdev->printerData;
    request.user = user;
    request.document = pdev->job.documentName;
    char id[kJmonIdBytes] = {};
    void* client = jmon_BuildJobRecord(&request, id);
    if (client == nullptr)
        return false;
    pdev->monitor.client = client;
    // The terminator is forced before the fixed-size copy, so the header writer gets a bounded
    // string whatever the monitor filled in. The text buffer must hold kJmonIdBytes.
    id[kJmonIdBytes - 1] = 0;
    std::memcpy(text, id, kJmonIdBytes);
    return true;
}

// The second-side start of manual two-sided printing: the first pass's sheets + 1, 65535 when
// the pass was abandoned.
// Manual two-sided printing asked for, even when a paper change abandoned it.
bool manualTwoSidedAsked(const PdevState* pdev)
{
    return pdev->job.manualTwoSided != 0 || (pdev->jobState.replayPassFlags & 0x100) != 0;
}

// Gives 0 when manual two-sided printing was not asked for. Three sheets give 4; a negative count
// and any count from 65535 up give 65535, because 65535 + 1 would wrap to 0 in a WORD.
WORD secondSideStart(PdevState* pdev)
{
    if (!manualTwoSidedAsked(pdev))
        return 0;
    const int sheets = pdev_CountManualDuplexSheets(pdev);
    return sheets < 0 || sheets >= 65535 ? WORD{65535} : static_cast<WORD>(sheets + 1);
}

// Gives 0 without an in-printer booklet and for a failed count, and holds larger counts at 65535,
// so the narrowing to WORD cannot wrap.
WORD bookletSheets(PdevState* pdev)
{
    if (pdev->job.bookletInPrinter == 0)
        return 0;
    const int sheets = imp_BookletSheetCount(pdev->jobState.counters.logicalPages);
    return sheets < 0 ? WORD{0} : static_cast<WORD>(sheets > 0xFFFF ? 0xFFFF : sheets);
}

// The header of the set's entry, patched, into a new block; null when the entry is unusable.
JobTextBlock* headerFromSet(PdevState* pdev, DWORD unit, DWORD streamLength)
{
    const BYTE* header = nullptr;
    DWORD length = 0, booklet = 0, secondSide = 0;
    // The entry is looked up first because the length test needs its result. That test keeps head,
    // header and stream line together within 32 bits.
    if (!pdev_JobHeaderEntry(static_cast<const JobHeaderSet*>(pdev->jobHeaderSet), unit, &header, &length, &booklet,
                             &secondSide) ||
        length > 0xFFFFFFFFu - kJobTextHeadSize - streamLength)
        return nullptr;
    // Room for the stream line is reserved now, since buildHeader later appends it to this block
    // without growing it.
    JobTextBlock* block = allocBlock(pdev->channel, length + streamLength);
    if (block == nullptr)
        return nullptr;
    std::memcpy(block->text, header, length);
    // A patch that cannot be made leaves the placeholder as the sender wrote it.
    if (manualTwoSidedAsked(pdev))
        pjl_PatchSecondSideStart(pdev->context, secondSideStart(pdev), secondSide, block->text, length);
    if (pdev->job.bookletInPrinter != 0)
        pjl_PatchBookletCount(pdev->context, bookletSheets(pdev), booklet, block->text, length);
    block->textLength = length;
    return block;
}

// The writer route: asks for an estimate, allocates that much plus the stream line, then lets the
// PJL writer fill it. A null result means no estimate, no memory or a failed writer, and no block
// is left behind.
JobTextBlock* headerWritten(PdevState* pdev, DWORD unit, DWORD streamLength)
{
    const int estimate = pjl_EstimateHeaderSize(pdev->context, pdev->job.documentName);
    if (estimate <= 0 || DWORD(estimate) > 0xFFFFFFFFu - kJobTextHeadSize - streamLength)
        return nullptr;
    JobTextBlock* block = allocBlock(pdev->channel, DWORD(estimate) + streamLength);
    if (block == nullptr)
        return nullptr;
    JobHeaderInfo info{};
    info.devmode = pdev->devmode;
    info.printerData = pdev->printerData;
    info.printer = pdev->printer;
    info.documentName = pdev->job.documentName;
    info.librarySwitch = 1;
    info.bookletSheets = bookletSheets(pdev);
    info.secondSideStart = secondSideStart(pdev);
    // A fax job's header names the destinations it goes to: all of them, or one per print job.
    FaxRange range{};
    if (pdev->fax.device != 0 && !pdev->fax.coverOnly && pdev->fax.destinations != nullptr && pdev->fax.count > 0) {
        range.block = static_cast<const BYTE*>(pdev->fax.destinations);
        // With the host looping, unit 2 of five destinations gives the range 2 to 2; without it
        // the single header covers 0 to 4.
        range.first = static_cast<WORD>(pdev->fax.hostLoop ? unit : 0);
        range.last = static_cast<WORD>(pdev->fax.hostLoop ? unit : pdev->fax.count - 1);
        info.faxRange = &range;
    }
    if (pdev_GetDdmValue(pdev, kIdMonitorText) != 0 && pdev_GetDdmValue(pdev, kIdMonitorOn) != 0) {
        info.item8201Flag = jmon_IsMonitorAvailable() != 0 ? 1 : 0;
        // The flag stays 1 only when the registration also supplied a text, so the writer is not
        // told of an id that is missing.
        if (info.item8201Flag == 1 && !registerJobMonitor(pdev, info.item8201Text))
            info.item8201Flag = 0;
    }
    // The limit is the estimate alone, which leaves the bytes reserved for the stream line
    // untouched behind the text.
    const int written = pjl_WriteJobHeader(pdev->context, &info, block->text, DWORD(estimate));
    if (written < 0) {
        freeBlock(pdev->channel, block);
        return nullptr;
    }
    block->textLength = DWORD(written);
    return block;
}

JobTextBlock* buildHeader(PdevState* pdev, DWORD unit)
{
    // The first call only measures; the second, below, writes at the end of the header text. Both
    // must see the same settings, as the second has no limit of its own and relies on the space
    // measured here.
    const int streamLength = pdev_StreamHeaderLine(pdev, nullptr);
    JobTextBlock* block = pdev->jobHeaderSet != nullptr ? headerFromSet(pdev, unit, DWORD(streamLength))
                                                        : headerWritten(pdev, unit, DWORD(streamLength));
    if (block == nullptr)
        return nullptr;
    block->textLength += DWORD(pdev_StreamHeaderLine(pdev, block->text + block->textLength));
    return block;
}

// The job-information comment's bytes, each piece through the working buffer: summed when out is
// null, else copied behind out. -1 when the collector fails.
LONGLONG jobInfoComment(PdevState* pdev, BYTE* piece, BYTE* out)
{
    LONGLONG total = 0;
    LONG more = 1;
    while (more != 0) {
        // Cleared before each call, so the loop goes on only when the collector asks for it; the
        // starting value of 1 guarantees at least one call.
        more = 0;
        const int n = jinfo_NextPiece(pdev, piece, &more);
        // A piece larger than the working buffer counts as a failure, just like a negative result.
        if (n < 0 || DWORD(n) > kJobInfoPiece)
            return -1;
        if (out != nullptr)
            std::memcpy(out + total, piece, size_t(n));
        total += n;
    }
    return total;
}

JobTextBlock* buildTrailer(PdevState* pdev)
{
    const DWORD options = pjl_GetOptions(pdev->context);
    if ((options & kPjlOptJobAttr) == 0) {
        const DWORD bound = pjl_TrailerSize(pdev->context);
        JobTextBlock* block = allocBlock(pdev->channel, bound);
        if (block == nullptr)
            return nullptr;
        const int written = pjl_WriteTrailer(pdev->context, block->text, bound);
        if (written < 0) {
            freeBlock(pdev->channel, block);
            return nullptr;
        }
        block->textLength = DWORD(written);
        return block;
    }
    auto* piece = static_cast<BYTE*>(HeapAlloc(pdev->heap, HEAP_ZERO_MEMORY, kJobInfoPiece));
    if (piece == nullptr)
        return nullptr;
    JobTextBlock* block = nullptr;
    const LONGLONG comment = jobInfoComment(pdev, piece, nullptr);
    // A failed measurement of -1 still passes through this sum, but the test below looks at the
    // comment first and allocates nothing. The upper limit keeps the later int and DWORD
    // conversions exact.
    const LONGLONG bound = comment + pjl_UelSize() + pjl_EojSize(pdev->context);
    if (comment >= 0 && bound < 0x7FFFFFFF)
        block = allocBlock(pdev->channel, DWORD(bound));
    if (block != nullptr) {
        const int uel = pjl_WriteUel(block->text, DWORD(bound));
        const LONGLONG again = uel < 0 ? -1 : jobInfoComment(pdev, piece, block->text + uel);
        // The second pass must give what the first measured.
        const int eoj = again != comment
                            ? -1
                            : pjl_WriteEojLine(pdev->context, block->text + uel + comment, DWORD(bound - uel - comment));
        if (eoj < 0) {
            freeBlock(pdev->channel, block);
            block = nullptr;
        } else {
            block->textLength = DWORD(uel + comment + eoj);
        }
    }
    // Reached by success and failure alike once the working buffer exists, so new failure cases
    // above should fall through to here.
    HeapFree(pdev->heap, 0, piece);
    return block;
}

}

JobHeaderSet* pdev_CopyJobHeaderSet(const BYTE* input, DWORD size)
{
    if (input == nullptr || size < kJobSetHead)
        return nullptr;
    const DWORD count = word(input, 0);
    const DWORD itemSize = word(input, 4);
    // Each entry takes its item and two 32-bit offsets. Three items of 100 bytes make 108 x 3 =
    // 324 data bytes, so the input needs at least 344 and the record gets 356. A 32-bit product
    // could wrap to a small number and pass the test.
    const ULONGLONG data = (ULONGLONG{itemSize} + 8) * count;
    if (data > size - kJobSetHead || data > 0x7FFFFFFF)
        return nullptr;
    auto* set = static_cast<JobHeaderSet*>(GlobalAlloc(GPTR, sizeof(JobHeaderSet) + SIZE_T(data)));
    if (set == nullptr)
        return nullptr;
    set->count = count;
    set->itemSize = itemSize;
    // The three offsets are taken as sent, with no range check here; pdev_JobHeaderEntry checks
    // them against the record's size at each use.
    set->items = word(input, 8) + kJobSetMove;
    set->bookletOffsets = word(input, 12) + kJobSetMove;
    set->secondSideOffsets = word(input, 16) + kJobSetMove;
    set->size = sizeof(JobHeaderSet) + DWORD(data);
    std::memcpy(set + 1, input + kJobSetHead, SIZE_T(data));
    return set;
}

// The header pointer leads into the set itself, so it is good only while the set lives. On false,
// none of the outputs has been written.
bool pdev_JobHeaderEntry(const JobHeaderSet* set, DWORD index, const BYTE** header, DWORD* length,
                         DWORD* bookletOffset, DWORD* secondSideOffset)
{
    if (set == nullptr || index >= set->count || set->itemSize < 4)
        return false;
    const auto* bytes = reinterpret_cast<const BYTE*>(set);
    const ULONGLONG item = set->items + ULONGLONG{index} * set->itemSize;
    const ULONGLONG booklet = set->bookletOffsets + ULONGLONG{index} * 4;
    const ULONGLONG secondSide = set->secondSideOffsets + ULONGLONG{index} * 4;
    // The 64-bit offsets are compared with the size before they are cut to DWORD; otherwise one
    // beyond 4 GB could come out small and look valid.
    if (item > set->size || !within(DWORD(item), set->itemSize, set->size) || booklet > set->size ||
        !within(DWORD(booklet), 4, set->size) || secondSide > set->size || !within(DWORD(secondSide), 4, set->size))
        return false;
    const DWORD headerLength = word(bytes, size_t(item));
    // The length must fit the item it stands in.
    if (headerLength > set->itemSize - 4)
        return false;
    *header = bytes + item + 4;
    *length = headerLength;
    *bookletOffset = word(bytes, size_t(booklet));
    *secondSideOffset = word(bytes, size_t(secondSide));
    return true;
}

// Each kind other than kJobTextHeader builds the trailer, for which unit has no effect.
int pdev_BuildJobText(PdevState* pdev, LONG kind, DWORD unit)
{
    if (pdev == nullptr || pdev->channel == nullptr || pdev->channel->session == nullptr)
        return -1;
    OutputChannel* channel = pdev->channel;
    JobTextBlock* block = kind == kJobTextHeader ? buildHeader(pdev, unit) : buildTrailer(pdev);
    if (block == nullptr)
        return -1;
    block->totalLength = block->textLength + kJobTextHeadSize;
    JobTextBlock*& slot = kind == kJobTextHeader ? channel->session->jobHeader : channel->session->jobTrailer;
    // The old block goes only after the new one is complete, so a failed build leaves the slot as
    // it was. The new block stays in the slot whatever the send returns.
    freeBlock(channel, slot);
    slot = block;
    return gsf_SendJobText(pdev->drawing.filter, block->totalLength, block,
                           kind == kJobTextHeader ? kJobTextHeader : kJobTextTrailer);
}

void pdev_VersionNumbers(DWORD v, int numbers[3])
{
    numbers[0] = int((v >> 24) & 0xFF);
    numbers[1] = int((v >> 16) & 0xFF);
    numbers[2] = int((v >> 8) & 0xFF);
}

int pdev_StreamHeaderLine(PdevState* pdev, BYTE* buffer)
{
    if (pdev == nullptr || pdev->channel == nullptr || pdev->channel->session == nullptr ||
        pdev->channel->session->formatBlock == nullptr ||
        pdev->channel->session->formatBlock->formatterId != kStreamHeaderFormat)
        return 0;
    DWORD v = pdev_GetDdmValue(pdev, kIdDecomposerVersion);
    // A setting that cannot be read arrives as 0 and is raised to the lowest version, so the line
    // then says 3.0.0; the highest possible is 3.1.0.
    v = v < kVersionLow ? kVersionLow : v > kVersionHigh ? kVersionHigh : v;
    int n[3];
    pdev_VersionNumbers(v, n);
    char line[kStreamLineBytes];
    const int length = std::snprintf(line, sizeof line, ") HP-PCL XL;2;0;QYXPL2-%d.%d.%d%c", n[0], n[1], n[2], 10);
    // snprintf returns the length the whole line would need, so 64 or more means it was cut, and a
    // cut line is left out altogether.
    if (length <= 0 || length >= kStreamLineBytes)
        return 0;
    // Copies the characters without the terminator, so the buffer needs exactly the length
    // returned.
    if (buffer != nullptr)
        std::memcpy(buffer, line, size_t(length));
    return length;
}

void pdev_GetJobUserName(LPWSTR out)
{
    if (out == nullptr)
        return;
    WCHAR name[kUserNameChars] = {};
    util_GetUserName(name, kUserNameChars);
    name[kUserNameChars - 1] = 0;
    // Copies all 64 characters whatever the name's length, so the caller's buffer must be full
    // size. The array starts zeroed, which makes an unfilled name an empty string.
    std::memcpy(out, name, sizeof name);
}
