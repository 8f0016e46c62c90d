/*
 * Carries a job's bytes to a printer, a file, both, or a page store, and holds the Win32 wrappers
 * this needs. chn_Write gathers small blocks in the channel's buffer; chn_Flush and blocks that no
 * longer fit go through routeBlock, which picks the target from the mode. Buffered bytes belong to
 * the mode they were written under, so a change of target has to flush before it sets the mode.
 * The pdev_ functions at the end tie a channel to a device and add an optional copy of the job in
 * a folder.
 */
#include "chn_Channel.h"

#include <cstring>

#include "File.h"
#include "Folder.h"
#include "LastError.h"
#include "Loader.h"
#include "Memory.h"
#include "Spooler.h"
#include "SpoolerJobs.h"
#include "User.h"
#include "Window.h"
#include "cus_ColourUsage.h"
#include "pdev_Pdev.h"
#include "util_Message.h"
#include "util_Module.h"

namespace {

constexpr int kBoxTextChars = 256;
constexpr int kCopyCaptionChars = 16;
constexpr WORD kIdFolderCopyFolder = 1829;
constexpr WORD kIdFolderCopyName = 338;
constexpr char16_t kFolderCopyExtension[] = u".zpk";
constexpr int kDocumentNameChars = 256;

bool validMode(WORD mode)
{
    return mode <= kChnPrinterAndFile;
}

bool toPrinter(WORD mode)
{
    return mode == kChnPrinter || mode == kChnPrinterAndFile;
}

bool toFile(WORD mode)
{
    return mode == kChnFile || mode == kChnPrinterAndFile;
}

// A file write that the user may retry: what was written stays, OK writes only the rest (a
// retry never writes a byte twice). 0, or -1 after Cancel or when the box cannot be shown.
int writeFileAsking(OutputChannel* channel, const BYTE* data, DWORD length)
{
    DWORD done = 0;
    while (done < length) {
        DWORD now = 0;
        const int result = file_Write(channel->outputFile, data + done, length - done, &now);
        // A failed call may still have written a part: if 600 of 1000 bytes went out, OK makes the
        // next call start at byte 600 with 400 left.
        done += now;
        if (result == 0 && done == length)
            return 0;
        if (util_AskOkCancel(channel->resourceModule, channel->messageId, kChnStringCaption, kCopyCaptionChars,
                             MB_OKCANCEL | MB_ICONINFORMATION | MB_SETFOREGROUND) != IDOK)
            return -1;
    }
    return 0;
}

// A block by the mode, past the buffer: the store, the printer, the file.
int routeBlock(OutputChannel* channel, const BYTE* data, DWORD length, bool countMustMatch)
{
    int result = 0;
    // The store takes the block alone. The printer and file branches below can both run, and a
    // printer failure does not keep the bytes from the file.
    if (channel->mode == kChnStore)
        return chn_AppendToStore(channel, length, data) < 0 ? -1 : 0;
    if (toPrinter(channel->mode)) {
        DWORD written = 0;
        if (prn_Write(channel->printer, data, length, &written) != 0 || (countMustMatch && written != length))
            result = -1;
    }
    if (toFile(channel->mode) && writeFileAsking(channel, data, length) != 0)
        result = -1;
    return result;
}

}

// The caller ends the result with chn_Destroy. The memory comes zeroed, so printer is null and
// buffered is 0 from the start.
OutputChannel* chn_Create(HMODULE resourceModule)
{
    auto* channel = static_cast<OutputChannel*>(GlobalAlloc(GPTR, sizeof(OutputChannel)));
    if (channel == nullptr)
        return nullptr;
    channel->mode = kChnClosed;
    channel->resourceModule = resourceModule;
    // Zero is not the value the file_ functions test for, so a handle that is not open needs this
    // mark.
    channel->outputFile = INVALID_HANDLE_VALUE;
    channel->tempFile.file = INVALID_HANDLE_VALUE;
    chn_Reset(channel);
    return channel;
}

int chn_Reset(OutputChannel* channel)
{
    if (channel == nullptr)
        return -1;
    channel->firstStoredPage = 0;
    channel->storedPageCount = 0;
    tbl_Empty(&channel->pageRecords);
    tbl_Empty(&channel->pageIndex);
    chk_Init(&channel->cursor);
    return chn_InitTempFile(&channel->tempFile, FALSE, channel->resourceModule);
}

// Hands the two page tables to tbl_Free before the reset. Mode, printer and buffered bytes stay as
// they are, here and in chn_Reset.
int chn_Clear(OutputChannel* channel)
{
    if (channel == nullptr)
        return -1;
    tbl_Free(&channel->pageRecords);
    tbl_Free(&channel->pageIndex);
    return chn_Reset(channel);
}

// The printer handle stays the caller's. Bytes still buffered are dropped, not sent, and the
// temporary file is set up even when a null handle then makes the call fail.
int chn_OpenOnPrinter(OutputChannel* channel, HANDLE printer)
{
    if (channel == nullptr)
        return -1;
    const int result = chn_InitTempFile(&channel->tempFile, TRUE, channel->resourceModule);
    if (printer == nullptr) {
        channel->mode = kChnClosed;
        return -1;
    }
    channel->printer = printer;
    channel->buffered = 0;
    channel->mode = kChnPrinter;
    return result;
}

// Begins a spooler document of its own, where chn_OpenOnPrinter expects a ready handle.
// chn_CloseWithPrinterJob is the matching end.
int chn_OpenPrinterJob(OutputChannel* channel, HANDLE printer, LPCWSTR documentName)
{
    if (channel == nullptr)
        return -1;
    HANDLE job = prn_OpenRawJob(printer, documentName);
    channel->buffered = 0;
    if (job == nullptr) {
        channel->printer = nullptr;
        channel->mode = kChnClosed;
        return -1;
    }
    channel->printer = job;
    channel->mode = kChnPrinter;
    return 0;
}

int chn_IsOpen(const OutputChannel* channel)
{
    return channel != nullptr && channel->printer != nullptr ? 1 : 0;
}

int chn_SetMode(OutputChannel* channel, WORD mode)
{
    if (channel == nullptr || !validMode(channel->mode))
        return -1;
    // Flushed under the old mode so that waiting bytes reach their own target. The new mode is set
    // even when the flush fails, and the answer is the flush's.
    const int result = chn_Flush(channel);
    channel->mode = mode;
    return result;
}

LONG chn_Write(OutputChannel* channel, DWORD length, const void* data)
{
    if (channel == nullptr || channel->mode == kChnClosed || !validMode(channel->mode))
        return -1;
    if (length == 0)
        return 0;
    if (data == nullptr)
        return -1;
    if (channel->buffered + length <= kChnBufferSize) {
        std::memcpy(channel->buffer + channel->buffered, data, length);
        channel->buffered += length;
        return static_cast<LONG>(length);
    }
    // The waiting bytes go first to keep the order of the stream. The new block then goes out
    // directly, however small, and the buffer stays empty.
    int result = chn_Flush(channel);
    // A short count of the spooler on a direct block is its own failure inside prn_Write.
    result |= routeBlock(channel, static_cast<const BYTE*>(data), length, false);
    return result == 0 ? static_cast<LONG>(length) : -1;
}

int chn_Flush(OutputChannel* channel)
{
    if (channel == nullptr || channel->mode == kChnClosed || !validMode(channel->mode))
        return -1;
    if (channel->buffered == 0)
        return 0;
    const int result = routeBlock(channel, channel->buffer, channel->buffered, true);
    // Emptied after a failure too, so a later flush cannot send the same bytes a second time.
    channel->buffered = 0;
    return result;
}

// Puts the write position at the end, so an existing file opened without kFileCreateAlways is
// extended. *endOffset receives that position, the length before the first write.
int chn_OpenFile(OutputChannel* channel, LPCWSTR path, ULONGLONG* endOffset, DWORD flags)
{
    if (channel == nullptr || path == nullptr)
        return -1;
    HANDLE file = file_Open(path, flags);
    ULONGLONG end = 0;
    if (file != INVALID_HANDLE_VALUE && file_SeekEnd(file, 0, &end) != 0) {
        file_Close(file);
        file = INVALID_HANDLE_VALUE;
    }
    if (file == INVALID_HANDLE_VALUE) {
        channel->outputFile = INVALID_HANDLE_VALUE;
        return -1;
    }
    if (endOffset != nullptr)
        *endOffset = end;
    const int result = chn_SetMode(channel, kChnFile);
    // Stored after the mode change because the flush inside it may still write to the previous
    // outputFile.
    channel->outputFile = file;
    return result;
}

// Flushes while the file is still open, then reports its length in *endOffset, or 0 when the seek
// fails. The mode goes back to the printer.
int chn_CloseFile(OutputChannel* channel, ULONGLONG* endOffset)
{
    if (channel == nullptr)
        return -1;
    int result = chn_Flush(channel);
    ULONGLONG end = 0;
    result |= file_SeekEnd(channel->outputFile, 0, &end);
    if (endOffset != nullptr)
        *endOffset = end;
    channel->mode = kChnPrinter;
    result |= file_Close(channel->outputFile);
    channel->outputFile = INVALID_HANDLE_VALUE;
    return result == 0 ? 0 : -1;
}

// Allowed only in printer mode. chn_OpenFile flushes to the printer first, so the copy holds just
// what is written after this call; it leaves file mode behind, which is why the mode is set again.
int chn_OpenCopyFile(OutputChannel* channel, LPCWSTR path)
{
    if (channel == nullptr || channel->mode != kChnPrinter)
        return -1;
    if (chn_OpenFile(channel, path, nullptr, kFileCreateAlways) != 0)
        return -1;
    channel->mode = kChnPrinterAndFile;
    return 0;
}

int chn_EndCopyFile(OutputChannel* channel)
{
    if (channel == nullptr)
        return -1;
    // This flush has to run in the double mode, or the copy would lack the bytes still buffered.
    // chn_CloseFile then finds nothing left to flush.
    int result = chn_Flush(channel);
    channel->mode = kChnPrinter;
    result |= chn_CloseFile(channel, nullptr);
    return result == 0 ? 0 : -1;
}

int chn_Close(OutputChannel* channel, LONG)
{
    if (channel == nullptr)
        return -1;
    if (channel->mode == kChnFile)
        chn_CloseFile(channel, nullptr);
    else if (channel->mode == kChnPrinterAndFile)
        chn_EndCopyFile(channel);
    int result = chn_Flush(channel);
    if (channel->printer == nullptr)
        result = -1;
    // The spooler's handle is the DC's: only forgotten here.
    channel->printer = nullptr;
    channel->mode = kChnClosed;
    return result;
}

// Ends the document and closes its handle, which chn_Close does not. The flush comes first because
// the spooler takes no data after the end of the document; its answer is dropped, and the result
// tells only of the spooler calls.
int chn_CloseWithPrinterJob(OutputChannel* channel, LONG)
{
    if (channel == nullptr)
        return -1;
    chn_Flush(channel);
    const int result = prn_EndRawJob(channel->printer);
    channel->printer = nullptr;
    channel->mode = kChnClosed;
    return result;
}

int chn_Destroy(OutputChannel* channel)
{
    if (channel == nullptr)
        return 0;
    if (channel->printer != nullptr)
        chn_Close(channel, 0);
    // A file still open (a store the job left) goes with its channel.
    chn_DeleteTempFile(&channel->tempFile);
    // Comes after the deletion because the reset inside initialises tempFile again.
    chn_Clear(channel);
    GlobalFree(channel);
    return 0;
}

// Sends pieces of at most kPrnMaxPiece bytes. A piece taken only in part counts as a failure, and
// *written is then 0 although earlier pieces may have gone out, so a caller cannot resume from it.
int prn_Write(HANDLE printer, const void* data, DWORD length, DWORD* written)
{
    DWORD total = 0;
    const auto* bytes = static_cast<const BYTE*>(data);
    while (total < length) {
        const DWORD piece = length - total < kPrnMaxPiece ? length - total : kPrnMaxPiece;
        DWORD now = 0;
        if (!WritePrinter(printer, const_cast<BYTE*>(bytes + total), piece, &now) || now != piece) {
            if (written != nullptr)
                *written = 0;
            return -1;
        }
        total += now;
    }
    if (written != nullptr)
        *written = total;
    return 0;
}

// Opens a second handle on the same printer, by the name the given one reports, and starts a RAW
// document and its first page there.
HANDLE prn_OpenRawJob(HANDLE printer, LPCWSTR documentName)
{
    DWORD needed = 0;
    // Called without a buffer just to learn the size; this call is expected to fail.
    GetPrinterW(printer, 1, nullptr, 0, &needed);
    // No printer behind the handle: no name to open.
    if (needed == 0)
        return nullptr;
    auto* info = static_cast<PRINTER_INFO_1W*>(GlobalAlloc(GPTR, needed));
    // Without room for the printer's name the given handle carries the job.
    if (info == nullptr)
        return printer;
    HANDLE job = nullptr;
    if (GetPrinterW(printer, 1, reinterpret_cast<BYTE*>(info), needed, &needed) &&
        OpenPrinterW(info->pName, &job, nullptr)) {
        // A name longer than 256 characters is cut, and the extra zeroed element keeps it
        // terminated. A null name gives an empty one.
        WCHAR name[kDocumentNameChars + 1] = {};
        for (int i = 0; documentName != nullptr && i < kDocumentNameChars && documentName[i] != 0; ++i)
            name[i] = documentName[i];
        WCHAR raw[] = u"RAW";
        DOC_INFO_1W doc{name, nullptr, raw};
        StartDocPrinterW(job, 1, reinterpret_cast<BYTE*>(&doc));
        StartPagePrinter(job);
    }
    // Freed only now, as pName points into this block.
    GlobalFree(info);
    return job;
}

int prn_EndRawJob(HANDLE printer)
{
    // Each result is kept in a variable so that a failed step does not skip the next; a single &&
    // chain of the calls could leave the handle open.
    const BOOL page = EndPagePrinter(printer);
    const BOOL doc = EndDocPrinter(printer);
    const BOOL closed = ClosePrinter(printer);
    return page && doc && closed ? 0 : -1;
}

// Share mode 0 keeps other openers out until the file is closed. Without kFileCreateAlways an
// existing file keeps its contents and a missing one is created, even for read-only access.
HANDLE file_Open(LPCWSTR path, DWORD flags)
{
    const DWORD access = (flags & kFileReadOnly) != 0 ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    const DWORD disposition = (flags & kFileCreateAlways) != 0 ? CREATE_ALWAYS : OPEN_ALWAYS;
    return CreateFileW(path, access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

int file_Close(HANDLE file)
{
    return file != INVALID_HANDLE_VALUE && CloseHandle(file) ? 0 : -1;
}

// Reading at the end of the file answers 0 with *done 0, so the caller must look at the count.
int file_Read(HANDLE file, void* buffer, DWORD length, DWORD* done)
{
    if (done != nullptr)
        *done = 0;
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    if (length == 0)
        return 0;
    return ReadFile(file, buffer, length, done, nullptr) ? 0 : -1;
}

int file_Write(HANDLE file, const void* data, DWORD length, DWORD* done)
{
    if (done != nullptr)
        *done = 0;
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    if (length == 0)
        return 0;
    return WriteFile(file, data, length, done, nullptr) ? 0 : -1;
}

int file_SeekSet(HANDLE file, ULONGLONG offset)
{
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    LONG high = static_cast<LONG>(offset >> 32);
    const DWORD low = SetFilePointer(file, static_cast<LONG>(offset), &high, FILE_BEGIN);
    // 0xFFFFFFFF is also the low half of valid positions such as 0x1FFFFFFFF, so only the last
    // error tells a failure apart.
    return low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS ? -1 : 0;
}

int file_SeekEnd(HANDLE file, LONGLONG distance, ULONGLONG* position)
{
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    // Goes in as the upper half of the distance and comes back as the upper half of the new
    // position. Distance 0 on a file of 0x100000020 bytes gives high 1 and low 0x20.
    LONG high = static_cast<LONG>(static_cast<ULONGLONG>(distance) >> 32);
    const DWORD low = SetFilePointer(file, static_cast<LONG>(distance), &high, FILE_END);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS)
        return -1;
    if (position != nullptr)
        *position = (static_cast<ULONGLONG>(static_cast<DWORD>(high)) << 32) | low;
    return 0;
}

// captionChars may be at most kBoxTextChars, the size of the caption buffer. Without memory for
// both texts no box appears and the answer is -1, which callers comparing with IDOK take as a
// refusal.
int util_AskOkCancel(HMODULE resourceModule, UINT textId, UINT captionId, int captionChars, UINT style)
{
    auto* text = static_cast<LPWSTR>(GlobalAlloc(GPTR, kBoxTextChars * sizeof(WCHAR)));
    auto* caption = static_cast<LPWSTR>(GlobalAlloc(GPTR, kBoxTextChars * sizeof(WCHAR)));
    int answer = -1;
    if (text != nullptr && caption != nullptr) {
        LoadStringW(resourceModule, textId, text, kBoxTextChars);
        LoadStringW(resourceModule, captionId, caption, captionChars);
        answer = util_ShowMessageBox(GetActiveWindow(), text, caption, style);
    }
    if (text != nullptr)
        GlobalFree(text);
    if (caption != nullptr)
        GlobalFree(caption);
    return answer;
}

// An existing folder counts as made. On another failure the user decides: OK gives -1, go on
// without the folder; Cancel, or a box that could not be shown, gives -2.
int util_CreateFolder(HMODULE resourceModule, LPCWSTR path)
{
    if (CreateDirectoryW(path, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS)
        return 0;
    return util_AskOkCancel(resourceModule, kChnStringFolderFailed, kChnStringCaption, kBoxTextChars,
                            MB_OKCANCEL | MB_ICONWARNING | MB_SETFOREGROUND) == IDOK
               ? -1
               : -2;
}

// Makes the levels from the top down and stops at the first failure, so the user is asked once.
// For C:\Out\Jobs start is 3: the separator at 2 is passed over, the one at 6 makes C:\Out, and
// the call after the loop makes the full path.
int util_CreateFolderPath(HMODULE resourceModule, LPCWSTR path)
{
    if (path == nullptr || path[0] == 0)
        return 0;
    size_t length = 0;
    while (path[length] != 0)
        ++length;
    auto* work = static_cast<LPWSTR>(GlobalAlloc(GPTR, (length + 1) * sizeof(WCHAR)));
    if (work == nullptr)
        return util_CreateFolder(resourceModule, path);
    auto separator = [](WCHAR c) { return c == u'\\' || c == u'/' || c == u'\u00A5'; };
    // Separators before start end no level that is made: a share's server and name, a drive.
    size_t start = 1;
    if (separator(path[0]) && length > 1 && separator(path[1])) {
        // With fewer than two further separators the loop makes nothing. In \\srv\share\a\b the
        // second one is at 11, so start is 12 and \\srv\share\a is the first folder made.
        start = length;
        int seen = 0;
        for (size_t i = 2; i < length; ++i)
            if (separator(path[i]) && ++seen == 2) {
                start = i + 1;
                break;
            }
    } else if (length > 1 && path[1] == u':') {
        start = 3;
    }
    int result = 0;
    for (size_t i = 0; i < length && result == 0; ++i) {
        work[i] = path[i];
        work[i + 1] = 0;
        if (i >= start && separator(path[i])) {
            // Cuts the string at this level for the call; putting the separator back keeps the
            // next, longer prefix whole.
            work[i] = 0;
            result = util_CreateFolder(resourceModule, work);
            work[i] = path[i];
        }
    }
    if (result == 0 && !separator(path[length - 1]))
        result = util_CreateFolder(resourceModule, path);
    GlobalFree(work);
    return result;
}

int pdev_CreateChannel(PdevState* pdev)
{
    pdev->jobState.pageStoreFlags = 0;
    pdev->channel = chn_Create(util_GetResourceModule());
    if (pdev->channel == nullptr)
        return -1;
    chn_Reset(pdev->channel);
    return 0;
}

int pdev_DestroyChannel(PdevState* pdev)
{
    pdev->jobState.pageStoreFlags = 0;
    const int result = chn_Destroy(pdev->channel);
    pdev->channel = nullptr;
    return result;
}

int pdev_OpenChannel(PdevState* pdev, HANDLE printer)
{
    pdev->jobState.pageStoreFlags = 0;
    cus_Reset(&pdev->pageColours, 0, 0, 0);
    return chn_OpenOnPrinter(pdev->channel, printer);
}

int pdev_CloseChannel(PdevState* pdev, LONG flag)
{
    if (chn_IsOpen(pdev->channel))
        chn_Close(pdev->channel, flag);
    return 0;
}

// Refuses data until kJobDataStarted is set, and turns the byte count of chn_Write into 0.
int pdev_WriteJobData(PdevState* pdev, DWORD length, const void* data)
{
    if ((pdev->jobState.jobFlags & kJobDataStarted) == 0)
        return -1;
    return chn_Write(pdev->channel, length, data) < 0 ? -1 : 0;
}

int pdev_OpenPrinterJob(PdevState* pdev, HANDLE printer, LPCWSTR documentName)
{
    return chn_OpenPrinterJob(pdev->channel, printer, documentName);
}

int pdev_ClosePrinterJob(PdevState* pdev, LONG flag)
{
    // prn_OpenRawJob can hand back the very handle it was given. When the channel holds
    // pdev->printer, chn_Close only forgets it; otherwise the handle is closed with its document.
    if (pdev->channel != nullptr && pdev->channel->printer == pdev->printer)
        return chn_Close(pdev->channel, flag);
    return chn_CloseWithPrinterJob(pdev->channel, flag);
}

// Starts a copy of the job when both strings are set. Only a refusal in the folder box gives -1;
// any other trouble gives 0, and the job goes on without a copy.
int pdev_OpenFolderCopy(PdevState* pdev)
{
    LPCWSTR folder = pdev_GetDdmString(pdev, kIdFolderCopyFolder);
    LPCWSTR name = pdev_GetDdmString(pdev, kIdFolderCopyName);
    if (folder == nullptr || name == nullptr)
        return 0;
    const int made = util_CreateFolderPath(pdev->channel->resourceModule, folder);
    if (made == -2)
        return -1;
    if (made == -1)
        return 0;
    size_t folderChars = 0, nameChars = 0;
    while (folder[folderChars] != 0)
        ++folderChars;
    while (name[nameChars] != 0)
        ++nameChars;
    // Room for an added separator, the four characters of the extension and the terminator, with
    // one to spare. For D:\Copy and job1 this is 18: at becomes 8, and 8 + 4 + 5 = 17 fits.
    const size_t capacity = folderChars + nameChars + 7;
    auto* path = static_cast<LPWSTR>(GlobalAlloc(GPTR, capacity * sizeof(WCHAR)));
    if (path == nullptr)
        return 0;
    std::memcpy(path, folder, folderChars * sizeof(WCHAR));
    size_t at = folderChars;
    if (at == 0 || path[at - 1] != u'\\')
        path[at++] = u'\\';
    path[at] = 0;
    // One buffer may serve as both source and target. On failure the answer is 0 and the long form
    // stays in use.
    const DWORD shortChars = GetShortPathNameW(path, path, static_cast<DWORD>(capacity));
    if (shortChars != 0 && shortChars < capacity)
        at = shortChars;
    // The short form is never longer here; a longer one would not leave room for the name.
    if (at + nameChars + 5 <= capacity) {
        std::memcpy(path + at, name, nameChars * sizeof(WCHAR));
        std::memcpy(path + at + nameChars, kFolderCopyExtension, sizeof kFolderCopyExtension);
        // Set before the copy takes any bytes, as writeFileAsking gets the text of its box from
        // messageId.
        pdev->channel->messageId = kChnStringCopyWriteFailed;
        chn_OpenCopyFile(pdev->channel, path);
    }
    GlobalFree(path);
    return 0;
}

int pdev_EndFolderCopy(PdevState* pdev)
{
    // The answer is dropped because chn_EndCopyFile also gives -1 when no copy was open.
    chn_EndCopyFile(pdev->channel);
    return 0;
}
