/*
 * Keeps one temporary file per record and gives it creation, buffered reading, positioned writing
 * and deletion. The record carries two positions: the logical one that reads, writes and seeks
 * move, and the one where the file's own pointer stands; sync brings the second to the first just
 * before real input or output. A record starts with chn_InitTempFile, gets its file from
 * chn_CreateTempFile and goes back to the initial state in chn_DeleteTempFile. A write the user
 * gives up clears the writable mark, and from then on reads, seeks and size queries are refused as
 * well.
 */
#include "chn_TempFile.h"

#include <cstring>

#include "File.h"
#include "Folder.h"
#include "Format.h"
#include "LastError.h"
#include "Loader.h"
#include "User.h"
#include "Window.h"
#include "chn_Channel.h"
#include "tmp_Registry.h"
#include "util_Message.h"

namespace {

constexpr char16_t kDefaultPrefix[] = u"QYP";
constexpr char16_t kFixedName[] = u"c:\\qyvrn.tmp";
constexpr int kCaptionChars = 16;
constexpr int kTextChars = 256;
constexpr char16_t kDiskFullFormat[] =
    u"Unable to write to print file. \nCheck that you have sufficient disk space on %c drive. \n\n"
    u"Click \"OK\" to try again or \n\"Cancel\" to stop printing.";

bool usable(const SpoolTempFile* record)
{
    return record != nullptr && record->file != INVALID_HANDLE_VALUE && record->writable != 0;
}

// readAheadStart may keep its old value: with a length of 0 no read of one byte or more fits the
// block. The resource module is left to the caller.
void forget(SpoolTempFile* record)
{
    record->file = INVALID_HANDLE_VALUE;
    record->name[0] = 0;
    record->writtenSize = 0;
    record->position = 0;
    record->filePosition = 0;
    record->readAheadLength = 0;
    record->writable = 0;
}

// Brings the file's pointer to the record's position.
bool sync(SpoolTempFile* record)
{
    // Sequential work finds the two equal and costs no seek. A failed seek leaves filePosition as
    // it was, so the next call tries again.
    if (record->filePosition == record->position)
        return true;
    if (file_SeekSet(record->file, record->position) != 0)
        return false;
    record->filePosition = record->position;
    return true;
}

using FolderCall = DWORD (*)(LPWSTR buffer, DWORD chars);

// The four wrappers give the Windows calls one signature: GetTempPathW and GetCurrentDirectoryW
// take the size first, the other two the buffer.
DWORD tempFolder(LPWSTR buffer, DWORD chars)
{
    return GetTempPathW(chars, buffer);
}
DWORD windowsFolder(LPWSTR buffer, DWORD chars)
{
    return GetWindowsDirectoryW(buffer, chars);
}
DWORD systemFolder(LPWSTR buffer, DWORD chars)
{
    return GetSystemDirectoryW(buffer, chars);
}
DWORD currentFolder(LPWSTR buffer, DWORD chars)
{
    return GetCurrentDirectoryW(chars, buffer);
}

}

int chn_InitTempFile(SpoolTempFile* record, BOOL cleanup, HMODULE resourceModule)
{
    if (record == nullptr)
        return -1;
    if (cleanup)
        tmp_CleanLeftovers();
    forget(record);
    record->resourceModule = resourceModule;
    return 0;
}

int chn_CreateTempFile(SpoolTempFile* record)
{
    if (record == nullptr)
        return -1;
    // Looks at the old handle and name, so the record must have been through chn_InitTempFile. A
    // file still held is deleted first, or its name would be lost.
    if (record->file != INVALID_HANDLE_VALUE || record->name[0] != 0)
        chn_DeleteTempFile(record);
    if (util_GetTempFileName(record->name) != 1 || record->name[0] == 0) {
        record->name[0] = 0;
        return -1;
    }
    record->file = file_Open(record->name, kFileCreateAlways);
    if (record->file == INVALID_HANDLE_VALUE) {
        record->name[0] = 0;
        return -1;
    }
    // Without the record the file still works; only the cleanup after a crash is lost.
    tmp_RecordFile(record->name);
    record->writtenSize = 0;
    record->position = 0;
    record->filePosition = 0;
    record->readAheadLength = 0;
    record->writable = 1;
    return 0;
}

int chn_DeleteTempFile(SpoolTempFile* record)
{
    if (record == nullptr)
        return -1;
    int result = 0;
    if (record->file != INVALID_HANDLE_VALUE && file_Close(record->file) != 0)
        result = -1;
    record->file = INVALID_HANDLE_VALUE;
    if (record->name[0] != 0) {
        // The registry entry goes once the file is really gone; after a failed delete it stays
        // behind.
        if (DeleteFileW(record->name))
            tmp_ForgetFile(record->name);
        else
            result = -1;
    }
    // The record is reset even when the close or the delete failed, so it can take a new file.
    chn_InitTempFile(record, FALSE, record->resourceModule);
    return result;
}

int chn_TempFileWritable(const SpoolTempFile* record)
{
    return usable(record) ? 1 : -1;
}

LONGLONG chn_WriteTempFile(SpoolTempFile* record, const void* data, DWORD length)
{
    if (!usable(record) || (data == nullptr && length != 0))
        return -1;
    const auto* bytes = static_cast<const BYTE*>(data);
    if (length == 0)
        return 0;
    // The block read ahead may cover the bytes about to change.
    record->readAheadLength = 0;
    if (!sync(record))
        return -1;
    DWORD total = 0;
    for (;;) {
        DWORD done = 0;
        const BOOL ok = WriteFile(record->file, bytes + total, length - total, &done, nullptr);
        // A failed WriteFile may still have written a part, so the count is added before the
        // answer is looked at. With 1000 bytes asked and 600 written when the disk fills, a retry
        // sends 400 from offset 600 of the data.
        total += done;
        record->position += done;
        record->filePosition = record->position;
        if (record->position > record->writtenSize)
            record->writtenSize = record->position;
        if (ok)
            return total;
        if (chn_AskWriteRetry(record) != IDOK) {
            record->writable = 0;
            return -1;
        }
        // Set outright and not through sync, which would find the two positions equal and do
        // nothing.
        if (file_SeekSet(record->file, record->position) != 0)
            return -1;
        record->filePosition = record->position;
    }
}

LONGLONG chn_ReadTempFile(SpoolTempFile* record, void* buffer, DWORD length)
{
    if (!usable(record) || record->position + length > record->writtenSize)
        return -1;
    if (length == 0)
        return 0;
    auto* out = static_cast<BYTE*>(buffer);
    const bool held = record->position >= record->readAheadStart &&
                      record->position + length <= record->readAheadStart + record->readAheadLength;
    if (!held) {
        if (!sync(record))
            return -1;
        // A long read goes straight to the caller.
        if (length >= kTempFileReadAhead) {
            DWORD done = 0;
            const int result = file_Read(record->file, out, length, &done);
            record->position += done;
            record->filePosition = record->position;
            return result == 0 ? LONGLONG{done} : -1;
        }
        // With 200 bytes written, a 10-byte read at 100 fetches the 100 bytes left and moves to
        // 110; a 20-byte read there ends at 130, inside the block, and is copied from its offset
        // 10.
        const ULONGLONG left = record->writtenSize - record->position;
        const DWORD want = left < kTempFileReadAhead ? static_cast<DWORD>(left) : kTempFileReadAhead;
        DWORD done = 0;
        record->readAheadLength = 0;
        const int result = file_Read(record->file, record->readAhead, want, &done);
        // The file pointer is now past the block while position waits for the copy, so after a
        // failure the next sync seeks back.
        record->filePosition = record->position + done;
        if (result != 0 || done < length)
            return -1;
        record->readAheadStart = record->position;
        record->readAheadLength = done;
    }
    std::memcpy(out, record->readAhead + (record->position - record->readAheadStart), length);
    record->position += length;
    return length;
}

LONGLONG chn_SeekTempFile(SpoolTempFile* record, LONGLONG offset)
{
    if (!usable(record) || offset < 0 || static_cast<ULONGLONG>(offset) > record->writtenSize)
        return -1;
    record->position = static_cast<ULONGLONG>(offset);
    return offset;
}

LONGLONG chn_SeekTempFileEnd(SpoolTempFile* record)
{
    if (!usable(record))
        return -1;
    ULONGLONG end = 0;
    if (file_SeekEnd(record->file, 0, &end) != 0)
        return -1;
    record->position = record->filePosition = end;
    return static_cast<LONGLONG>(end);
}

LONGLONG chn_TempFileSize(const SpoolTempFile* record)
{
    return usable(record) ? static_cast<LONGLONG>(record->writtenSize) : -1;
}

int chn_AskWriteRetry(const SpoolTempFile* record)
{
    // A name without a drive letter leaves a blank in the text.
    WCHAR drive = u' ';
    if (record->name[0] != 0 && record->name[1] == u':') {
        drive = record->name[0];
        if (drive >= u'a' && drive <= u'z')
            drive = static_cast<WCHAR>(drive - u'a' + u'A');
    }
    WCHAR caption[kCaptionChars] = {};
    if (LoadStringW(record->resourceModule, kChnStringCaption, caption, kCaptionChars) <= 0)
        std::memcpy(caption, u"Error", sizeof u"Error");
    WCHAR format[kTextChars] = {};
    if (LoadStringW(record->resourceModule, kChnStringDiskFull, format, kTextChars) <= 0)
        std::memcpy(format, kDiskFullFormat, sizeof kDiskFullFormat);
    // The format is ours (a resource string or the built-in one) and takes one character.
    WCHAR text[kWsprintfLimit + 1];
    wsprintfW(text, format, drive);
    return util_ShowMessageBox(GetActiveWindow(), text, caption, MB_OKCANCEL | MB_ICONINFORMATION | MB_SETFOREGROUND);
}

int util_GetTempFileNameEx(LPWSTR buffer, LPCWSTR prefix)
{
    if (prefix == nullptr)
        prefix = kDefaultPrefix;
    // A folder is passed over when its call fails, when its path does not fit (the call then
    // returns the size needed) or when no file can be made in it.
    for (FolderCall folder : {tempFolder, windowsFolder, systemFolder, currentFolder}) {
        WCHAR path[MAX_PATH];
        const DWORD chars = folder(path, MAX_PATH);
        if (chars != 0 && chars < MAX_PATH && GetTempFileNameW(path, prefix, 0, buffer) != 0)
            return 1;
    }
    // Unlike the names above, this one comes without a file being made; the answer is 1 all the
    // same.
    std::memcpy(buffer, kFixedName, sizeof kFixedName);
    return 1;
}

int util_GetTempFileName(LPWSTR buffer)
{
    return util_GetTempFileNameEx(buffer, nullptr);
}
