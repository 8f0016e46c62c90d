// The private escapes of the user-interface library's document events: the job's DEVMODE,
// PrinterData block, job header data, document name, fax destinations, job header set, host block
// and blobs, taken only between the document's start and its first drawing (the transfer lock of
// 0x5021), and the queries it asks while pages end.
#include <algorithm>

#include "LastError.h"
#include "Memory.h"
#include "fax_Fax.h"
#include "pdev_Escape.h"
#include "pdev_Job.h"
#include "pdev_JobSettings.h"
#include "pdev_JobText.h"
#include "pdev_Paper.h"
#include "pdev_Pdev.h"

namespace {

constexpr DWORD kJobHeaderDataSize = sizeof(JobStampRecord);
constexpr DWORD kHostBlockSize = sizeof(HostBlock);
// kPartOffsets, kPartSizes and kPartSetting are parallel, indexed by part: user, owner, document,
// date, time. A part added to one needs its entry in the others and in the loops that run to 5.
constexpr DWORD kPartOffsets[5] = {offsetof(JobStampRecord, user), offsetof(JobStampRecord, owner),
                                   offsetof(JobStampRecord, document), offsetof(JobStampRecord, date),
                                   offsetof(JobStampRecord, time)};
constexpr DWORD kPartSizes[5] = {sizeof(JobStampRecord::user), sizeof(JobStampRecord::owner),
                                 sizeof(JobStampRecord::document), sizeof(JobStampRecord::date),
                                 sizeof(JobStampRecord::time)};
// Index 3 is left out: that value is reported with the other five but switches no text part.
constexpr int kPartSetting[5] = {0, 1, 2, 4, 5}; // of the job settings' values of items 351-356
constexpr DWORD kSidesWithContentAt = offsetof(JobStampRecord, counter);
constexpr DWORD kNameCharacters = 260;
enum : int { kBlobA, kBlobB, kBlobC };

// Set and cleared by transferBracket. Most setters that test it return 1 without storing anything,
// so a late caller sees success; keepBlob returns -1 instead.
bool locked(const PdevState* pdev)
{
    return pdev->jobState.transferLock != 0;
}

// Reports support without looking at the PDEV, so a null one is fine here.
LONG queryOne(PdevState*)
{
    return 1;
}

LONG getDevmode(EscapeCall& c)
{
    if (c.outSize != DDM_DEVMODE_SIZE)
        return -1;
    std::memcpy(c.out, c.pdev->devmode, DDM_DEVMODE_SIZE);
    return 1;
}

// The lock is tested before the size, so once locked even an input of the wrong size returns 1 and
// the job's DEVMODE stays as it is.
LONG setDevmode(EscapeCall& c)
{
    if (locked(c.pdev))
        return 1;
    if (c.inSize != DDM_DEVMODE_SIZE)
        return -1;
    std::memcpy(c.pdev->devmode, c.in, DDM_DEVMODE_SIZE);
    return 1;
}

LONG setPrinterData(EscapeCall& c)
{
    if (locked(c.pdev))
        return 1;
    if (c.inSize != DDM_PRINTERDATA_SIZE)
        return -1;
    std::memcpy(c.pdev->printerData, c.in, DDM_PRINTERDATA_SIZE);
    return 1;
}

LONG getPrinterData(EscapeCall& c)
{
    if (c.outSize != DDM_PRINTERDATA_SIZE)
        return -1;
    std::memcpy(c.out, c.pdev->printerData, DDM_PRINTERDATA_SIZE);
    return 1;
}

// A larger buffer is accepted, and only its first four bytes are written.
LONG putWord32(EscapeCall& c, DWORD value)
{
    if (c.outSize < sizeof(DWORD))
        return -1;
    esc_PutDword(c.out, 0, value);
    return 1;
}

// Fails with 0 and a last-error code, where the neighbouring queries fail with -1. The device
// value is reduced to 0 or 1.
LONG faxDevice(EscapeCall& c)
{
    if (c.outSize < sizeof(DWORD)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    esc_PutDword(c.out, 0, c.pdev->fax.device != 0 ? 1 : 0);
    return 1;
}

LONG sidesEnded(EscapeCall& c)
{
    return putWord32(c, c.pdev->jobState.counters.sidesEnded);
}

// The page number the job stamp prints: sides that carried a page so far, from 1.
LONG sidesWithContent(EscapeCall& c)
{
    return putWord32(c, c.pdev->jobState.counters.escapePageNumber);
}

LONG jobId(EscapeCall& c)
{
    return putWord32(c, c.pdev->jobId);
}

LONG getJobHeaderData(EscapeCall& c)
{
    if (c.outSize != kJobHeaderDataSize)
        return -1;
    PdevState* pdev = c.pdev;
    // Clearing the whole record first makes each part skipped below read as an empty string.
    std::fill_n(c.out, kJobHeaderDataSize, BYTE{0});
    const auto* kept = static_cast<const BYTE*>(pdev->jobHeaderData);
    // Without stored header data the caller still gets the number of ended sides in the counter
    // field, although the call returns -1.
    if (kept == nullptr) {
        esc_PutWord(c.out, kSidesWithContentAt, pdev->jobState.counters.sidesEnded);
        return -1;
    }
    const JobSettings& job = pdev->job;
    esc_PutDword(c.out, 0, static_cast<DWORD>(job.jobAttributeFlag));
    // The six values fill the words at offsets 4 to 14, right after the flag.
    for (int i = 0; i < 6; ++i)
        esc_PutWord(c.out, 4 + 2 * i, static_cast<WORD>(job.jobAttributeValues[i]));
    for (int part = 0; part < 5; ++part) {
        // A setting of -1 leaves its part out, so the zeros written above remain.
        if (job.jobAttributeValues[kPartSetting[part]] == -1)
            continue;
        // The document name comes from the job settings, where escape 0x5023 stores it, and not
        // from the record kept by setJobHeaderData.
        const BYTE* from = part == 2 ? reinterpret_cast<const BYTE*>(job.documentName) : kept + kPartOffsets[part];
        // The document name's 260 characters and a zero word.
        const DWORD size = part == 2 ? kNameCharacters * sizeof(WCHAR) : kPartSizes[part];
        std::memcpy(c.out + kPartOffsets[part], from, size);
    }
    esc_PutWord(c.out, kSidesWithContentAt, pdev->jobState.counters.escapePageNumber);
    return 1;
}

// The stored text that names part 2 instead of what was sent, or null.
LPCWSTR storedOwnerText(PdevState* pdev)
{
    ModelBits bits;
    pdev_ReadModelBits(pdev, &bits);
    const auto value = [pdev](WORD id) { return static_cast<LONG>(pdev_GetDdmValue(pdev, id)); };
    // Item 5163 chooses between two groups of items: 5127 with text 5121 when it is 0, and 5178
    // with text 5150 otherwise.
    const LONG c = value(5163);
    // With model bit 25 clear, only 0 and 1 are accepted for item 5163, and the group's selector
    // must be 7. For example, 5163 = 1 and 5178 = 7 give text 5150, while 5163 = 2 gives null.
    if (!pdev_ModelBit(bits, 25)) {
        if (value(c != 0 ? 5178 : 5127) != 7 || (c != 0 && c != 1))
            return nullptr;
        return pdev_GetDdmString(pdev, c == 0 ? 5121 : 5150);
    }
    // With the bit set, any nonzero value picks the second group, and text 5174 takes precedence:
    // 5165 = 1 returns it before 5178 is looked at. Item 5164 plays the same part for the first
    // group below.
    if (c != 0) {
        if (value(5165) == 1)
            return pdev_GetDdmString(pdev, 5174);
        return value(5178) == 7 ? pdev_GetDdmString(pdev, 5150) : nullptr;
    }
    if (value(5164) == 1)
        return pdev_GetDdmString(pdev, 5174);
    return value(5127) == 7 ? pdev_GetDdmString(pdev, 5121) : nullptr;
}

LONG setJobHeaderData(EscapeCall& c)
{
    PdevState* pdev = c.pdev;
    if (locked(pdev))
        return 1;
    if (c.inSize != kJobHeaderDataSize)
        return -1;
    // The record is allocated zeroed on the first call and reused afterwards, so parts sent by
    // separate calls add up.
    if (pdev->jobHeaderData == nullptr) {
        pdev->jobHeaderData = GlobalAlloc(GPTR, kJobHeaderDataSize);
        if (pdev->jobHeaderData == nullptr)
            return -1;
    }
    auto* kept = static_cast<BYTE*>(pdev->jobHeaderData);
    for (int part = 0; part < 5; ++part) {
        const DWORD at = kPartOffsets[part];
        // A part whose first character is zero counts as not sent, and what an earlier call stored
        // for it stays.
        if (esc_Word(c.in, at) == 0)
            continue;
        std::memcpy(kept + at, c.in + at, kPartSizes[part]);
        if (part != 1)
            continue;
        // The stored text replaces the owner only if an owner was sent, since an empty one has
        // already been skipped above.
        if (LPCWSTR text = storedOwnerText(pdev); text != nullptr) {
            WCHAR owner[32] = {};
            // Stops one short of the array so that the last character stays zero: a text of 40
            // characters is cut to 31.
            for (size_t i = 0; i + 1 < std::size(owner) && text[i] != 0; ++i)
                owner[i] = text[i];
            std::memcpy(kept + at, owner, sizeof owner);
        }
    }
    return 1;
}

// The input is five words: paper id, left, right, top, bottom.
LONG pageMargins(EscapeCall& c)
{
    if (c.inSize != 10)
        return -1;
    PdevState* pdev = c.pdev;
    DdmPaperMargins m{};
    m.paperId = esc_Word(c.in, 0);
    // For the paper that dcMargins already describes, those margins win and the four sent ones are
    // ignored.
    if (m.paperId == pdev->dcMargins.paperId) {
        m = pdev->dcMargins;
    } else {
        m.left = esc_Word(c.in, 2);
        m.right = esc_Word(c.in, 4);
        m.top = esc_Word(c.in, 6);
        m.bottom = esc_Word(c.in, 8);
    }
    pdev->pageMargins = m;
    return 1;
}

// The flag changes what sharedPrinter answers later.
LONG uiPresent(EscapeCall& c)
{
    c.pdev->uiPresent = 1;
    return 1;
}

// A first word of 0 asks for the lock and 1 releases it; other values are refused. Bytes after the
// word are ignored.
LONG transferBracket(EscapeCall& c)
{
    if (c.inSize < sizeof(WORD))
        return -1;
    PdevState* pdev = c.pdev;
    JobState& state = pdev->jobState;
    switch (esc_Word(c.in, 0)) {
    case 0:
        // Between the job's start and the start of its data the lock is not taken, yet the call
        // returns 1. Before the start, or once the data has started, it is.
        if ((state.jobFlags & kJobStarted) == 0 || (state.jobFlags & kJobDataStarted) != 0)
            state.transferLock = 1;
        return 1;
    case 1: state.transferLock = 0; return 1;
    default: return -1;
    }
}

LONG documentName(EscapeCall& c)
{
    PdevState* pdev = c.pdev;
    if (locked(pdev))
        return 1;
    if (c.inSize < sizeof(WCHAR))
        return -1;
    WCHAR (&name)[kNameCharacters] = pdev->job.documentName;
    // The whole array is cleared first, so a shorter name leaves nothing of a longer earlier one
    // and the end is zero-terminated.
    std::fill(std::begin(name), std::end(name), WCHAR{0});
    // The input needs no terminator. An odd last byte is dropped, so 7 bytes give 3 characters,
    // and at most 259 are taken to keep the final zero.
    const size_t chars = std::min<size_t>(c.inSize / sizeof(WCHAR), kNameCharacters - 1);
    for (size_t i = 0; i < chars; ++i) {
        const WCHAR ch = esc_Word(c.in, i * sizeof(WCHAR));
        if (ch == 0)
            break;
        name[i] = ch;
    }
    return 1;
}

LONG faxDestinations(EscapeCall& c)
{
    // A missing input returns 0 even when the job is locked, because this test comes first.
    if (c.in == nullptr)
        return 0;
    if (locked(c.pdev))
        return 1;
    return fax_PrepareDestinations(c.pdev, c.inSize, c.in) != 0 ? -1 : 1;
}

LONG jobHeaderSet(EscapeCall& c)
{
    PdevState* pdev = c.pdev;
    if (locked(pdev))
        return 1;
    // The copy checks the counts and lengths against the input; a refused set keeps the old one.
    JobHeaderSet* set = pdev_CopyJobHeaderSet(c.in, c.inSize);
    if (set == nullptr)
        return -1;
    // The PDEV owns the set, and the old one is released only after the new copy exists.
    if (pdev->jobHeaderSet != nullptr)
        GlobalFree(pdev->jobHeaderSet);
    pdev->jobHeaderSet = set;
    return 1;
}

// The 12 bytes hold enabled, modeOn, the 16-bit mode and a zero word. setPageModeState reads the
// same layout, so a state fetched here can be handed back unchanged.
LONG getPageModeState(EscapeCall& c)
{
    if (c.outSize != 12)
        return -1;
    const SubEscapeState& s = c.pdev->subEscapes;
    esc_PutDword(c.out, 0, s.enabled);
    esc_PutDword(c.out, 4, s.modeOn);
    esc_PutWord(c.out, 8, s.mode);
    esc_PutWord(c.out, 10, 0);
    return 1;
}

// Not subject to the transfer lock. The last word of the input is ignored.
LONG setPageModeState(EscapeCall& c)
{
    if (c.inSize != 12)
        return -1;
    SubEscapeState& s = c.pdev->subEscapes;
    s.enabled = esc_Dword(c.in, 0);
    s.modeOn = esc_Dword(c.in, 4);
    s.mode = esc_Word(c.in, 8);
    return 1;
}

// The answer's meaning turns on uiPresent. With it set, the value is 1 before the job starts and 0
// after, and the call succeeds either way. Without it, the value is 1 once started, and before
// that 0 with a return of -1.
LONG sharedPrinter(EscapeCall& c)
{
    if (c.outSize != sizeof(DWORD))
        return -1;
    const bool started = (c.pdev->jobState.jobFlags & kJobStarted) != 0;
    if (c.pdev->uiPresent != 0) {
        esc_PutDword(c.out, 0, started ? 0 : 1);
        return 1;
    }
    esc_PutDword(c.out, 0, started ? 1 : 0);
    return started ? 1 : -1;
}

LONG coverSheet(EscapeCall& c)
{
    if (c.inSize != sizeof(DWORD))
        return -1;
    c.pdev->fax.coverSheetValue = esc_Dword(c.in, 0);
    return 1;
}

// Taken at any time, locked or not, provided the size matches the structure exactly.
LONG hostBlock(EscapeCall& c)
{
    if (c.inSize != kHostBlockSize)
        return -1;
    std::memcpy(&c.pdev->host, c.in, kHostBlockSize);
    return 1;
}

// Stores a private copy of the input in one of the PDEV's blob slots, replacing what was there.
LONG keepBlob(EscapeCall& c, int which)
{
    if (locked(c.pdev) || c.in == nullptr)
        return -1;
    EscapeBlob& b = c.pdev->blobs[which];
    if (b.data != nullptr)
        GlobalFree(b.data);
    // The slot is reset right after the free, so a failed allocation leaves it empty instead of
    // pointing at released memory with an old length.
    b = EscapeBlob{};
    b.data = GlobalAlloc(GPTR, c.inSize);
    if (b.data == nullptr)
        return -1;
    std::memcpy(b.data, c.in, c.inSize);
    // The length is set last, so it is nonzero only when the data is in place.
    b.length = c.inSize;
    return 1;
}

LONG blobA(EscapeCall& c)
{
    return keepBlob(c, kBlobA);
}

LONG blobB(EscapeCall& c)
{
    return keepBlob(c, kBlobB);
}

LONG blobC(EscapeCall& c)
{
    return keepBlob(c, kBlobC);
}

// Works in two steps on the blob stored by blobC: word 0 returns the length, or 0 when there is
// none, and word 1 returns the data into a buffer of exactly that length.
LONG queryBlob(EscapeCall& c)
{
    if (c.inSize != sizeof(WORD) || c.out == nullptr)
        return -1;
    const EscapeBlob& b = c.pdev->blobs[kBlobC];
    const DWORD size = b.data != nullptr ? b.length : 0;
    switch (esc_Word(c.in, 0)) {
    case 0:
        if (c.outSize != sizeof(DWORD))
            return -1;
        esc_PutDword(c.out, 0, size);
        return 1;
    case 1:
        if (c.outSize != size || b.data == nullptr)
            return -1;
        std::memcpy(c.out, b.data, size);
        return 1;
    default: return -1;
    }
}

LONG extensionState(EscapeCall& c)
{
    return c.inSize == 8 ? 1 : -1;
}

// Both halves are optional. The old value is written out before the new one is taken, so one call
// can swap them and a call without input only reads.
LONG noCountWord(EscapeCall& c)
{
    PdevState* pdev = c.pdev;
    if (c.outSize >= sizeof(DWORD))
        esc_PutDword(c.out, 0, pdev->jobState.noCountWord);
    if (c.inSize == sizeof(DWORD))
        pdev_SetNoCountWord(pdev, esc_Dword(c.in, 0));
    return 1;
}

// Only the first input byte is used; a zero result from the refresh becomes the escape's 1.
LONG letterRegion(EscapeCall& c)
{
    if (c.inSize < 1)
        return -1;
    return pdev_RefreshRegionPaper(c.pdev, c.in[0]) == 0 ? 1 : -1;
}

// Pairs of rows work together: 0x5002 and 0x5005 read and write the DEVMODE, 0x500C and 0x500B the
// PrinterData block, 0x5006 and 0x5007 the job header data, and 0x5028 and 0x5029 the page mode
// state.
constexpr EscapeRow kRows[] = {
    {0x5001, queryOne, pdev_EscPagePosition}, {0x5002, queryOne, getDevmode},
    {0x5003, queryOne, pdev_EscOverlayBegin}, {0x5004, queryOne, pdev_EscPageTransform},
    {0x5005, queryOne, setDevmode},           {0x5006, queryOne, getJobHeaderData},
    {0x5007, queryOne, setJobHeaderData},     {0x5008, queryOne, pdev_EscOverlayEnd},
    {0x5009, queryOne, faxDevice},            {0x500A, queryOne, sidesEnded},
    {0x500B, queryOne, setPrinterData},       {0x500C, queryOne, getPrinterData},
    {0x500D, queryOne, sidesWithContent},     {0x5010, queryOne, pageMargins},
    {0x5020, queryOne, uiPresent},            {0x5021, queryOne, transferBracket},
    {0x5023, queryOne, documentName},         {0x5024, queryOne, faxDestinations},
    {0x5025, queryOne, jobHeaderSet},         {0x5028, queryOne, getPageModeState},
    {0x5029, queryOne, setPageModeState},     {0x502A, queryOne, sharedPrinter},
    {0x502B, queryOne, coverSheet},           {0x502C, queryOne, hostBlock},
    {0x502D, queryOne, blobA},                {0x502E, queryOne, queryBlob},
    {0x502F, queryOne, blobB},                {0x5030, queryOne, extensionState},
    {0x5031, queryOne, blobC},                {0x5043, queryOne, jobId},
    {0x5044, queryOne, noCountWord},          {0x5100, queryOne, letterRegion},
};

}

// The table has static storage, so the caller must not free it, and the count follows from its
// rows.
const EscapeRow* pdev_PrivateEscapeRows(int* count)
{
    *count = static_cast<int>(std::size(kRows));
    return kRows;
}
