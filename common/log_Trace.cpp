/*
 * Turns trace calls and settings dumps into text lines and sends them to an append-only file or to
 * the debugger. A query first passes through enabled(), which loads the flags and the id list from
 * the configuration on first use; later calls work from the file-level variables. Text is built in
 * fixed buffers, and a line that would be too long is dropped, not cut. Every line leaves through
 * log_WriteLine, which picks the target by the sign of the flags. A dump brackets its lines with
 * log_OpenFile and log_CloseFile, so that the file stays open between them.
 */
#include "log_Trace.h"

#include <cstdarg>
#include <cstring>

#include "CodePage.h"
#include "DevMode.h"
#include "File.h"
#include "Format.h"
#include "LastError.h"
#include "Memory.h"
#include "Profile.h"
#include "System.h"
#include "cfg_Model.h"
#include "ddm_Value.h"
#include "util_Layout.h"
#include "util_Number.h"

// Bit 0 stays set until the settings are read, so that the first call reads them.
LONG g_logFlags = kLogOn;

namespace {

LONG& g_flags = g_logFlags;
// False until the configuration path has been obtained; it stays true even when the Log value is
// missing or unreadable, which simply means logging is off.
bool g_read = false;
WORD g_ids[kLogMaxIds];
int g_idCount = 0;
WCHAR g_path[MAX_PATH];
HANDLE g_file = INVALID_HANDLE_VALUE;
// Counts the openings nested inside the first one, so 0 with a valid g_file means one holder.
int g_users = 0;

constexpr char16_t kLogRoot[] = u"c:\\DEBUG_LOG";
constexpr char16_t kLogSub[] = u"\\WIN2000";
constexpr char16_t kDashes[] = u"---------------------------------------------------------------------";
static_assert(sizeof kDashes / sizeof kDashes[0] == 70);

size_t textLength(LPCWSTR text)
{
    size_t n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

// Has a side effect: the first call loads the settings. Code that looks at g_flags or g_idCount
// for more than bit 0 must call this first.
bool enabled()
{
    if ((g_flags & kLogOn) == 0)
        return false;
    if (!g_read) {
        log_ReadSettings();
        if (!g_read)
            return false;
    }
    // Tested again because reading the settings has just replaced the provisional flags.
    return (g_flags & kLogOn) != 0;
}

// The capacity leaves out the terminating null, so the buffer must hold capacity + 1 characters.
// On a misfit the line and *used stay unchanged.
bool appendText(LPWSTR line, size_t* used, size_t capacity, LPCWSTR text)
{
    const size_t n = textLength(text);
    if (*used + n > capacity)
        return false;
    std::memcpy(line + *used, text, n * sizeof(WCHAR));
    *used += n;
    line[*used] = 0;
    return true;
}

// Time stamp and ids at the head of an entry or exit line; each only when it still fits.
size_t lineHead(LPWSTR line)
{
    size_t used = 0;
    line[0] = 0;
    SYSTEMTIME now;
    GetLocalTime(&now);
    WCHAR part[64];
    wsprintfW(part, u"%02d-%02d-%04d %02d:%02d:%02d ", now.wMonth, now.wDay, now.wYear, now.wHour, now.wMinute,
              now.wSecond);
    appendText(line, &used, kLogLineLimit, part);
    wsprintfW(part, u"P[%08x] T[%08x] ", GetCurrentProcessId(), GetCurrentThreadId());
    appendText(line, &used, kLogLineLimit, part);
    return used;
}

// Writes head, marker and text as one line or nothing. The head takes 20 + 24 = 44 characters and
// the markers 5, so a text may have 513 - 49 = 464 characters, or 462 with crlf. log_WriteLine
// ends the line itself, so crlf adds an empty line after it.
int traceLine(LPCWSTR marker, LPCWSTR text, bool crlf)
{
    WCHAR line[kLogLineLimit + 1];
    size_t used = lineHead(line);
    const size_t need = textLength(marker) + textLength(text) + (crlf ? 2 : 0);
    if (used + need > kLogLineLimit)
        return 0;
    appendText(line, &used, kLogLineLimit, marker);
    appendText(line, &used, kLogLineLimit, text);
    if (crlf)
        appendText(line, &used, kLogLineLimit, u"\r\n");
    return log_WriteLine(line);
}

int formatAndWriteV(LPCWSTR format, va_list arguments)
{
    // Sized for the longest output of wvsprintfW, not for a log line; the length is checked after
    // formatting, and 514 characters or more give 0 without a line.
    WCHAR line[kWsprintfLimit + 1];
    if (wvsprintfW(line, format, arguments) > kLogLineLimit)
        return 0;
    return log_WriteLine(line);
}

int formatAndWrite(LPCWSTR format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int written = formatAndWriteV(format, arguments);
    va_end(arguments);
    return written;
}


// FindFirstFileW describes a link itself and not its target, so a link to a folder shows the
// reparse attribute and is refused.
bool isRealFolder(LPCWSTR path)
{
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(path, &data);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    FindClose(find);
    return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

}

int log_IsProtectedItem(WORD id)
{
    return (id >= 0x1427 && id <= 0x1429) || id == 0x1437 || id == 0x742 || id == 0x143D || id == 0x143E ||
                   id == 0x1441
               ? 1
               : 0;
}

LONG log_GetFlags()
{
    // Before the settings are read g_flags holds only the provisional bit 0, which must not be
    // passed off as a configured value.
    return g_read ? g_flags : 0;
}

// The caller gets a pointer to the live array, not a copy; a later log_ReadSettings can change
// what it points at.
int log_GetDdmIds(const WORD** ids)
{
    if (ids != nullptr)
        *ids = g_ids;
    return g_idCount;
}

// Reads the settings again even if they were read before, and answers 1 whatever the outcome.
int log_Init()
{
    log_ReadSettings();
    return 1;
}

int log_IsEnabled()
{
    return enabled() ? 1 : 0;
}

// Answers 1 only when the Log value was parsed and the id list was read. An answer of 0 does not
// mean logging is off: the flags stay in force when just the list fails.
int log_ReadSettings()
{
    LPWSTR path = cfg_GetDriverCfgPath();
    if (path == nullptr) {
        // Not read: the next query tries again.
        g_read = false;
        // Bit 0 has to be set again, or the quick flag tests would turn later calls away before
        // they reach enabled().
        g_flags = kLogOn;
        return 0;
    }
    g_read = true;
    // Cleared first, so an empty, overlong or unparsable value leaves logging off.
    g_flags = 0;
    WCHAR value[MAX_PATH + 1];
    const DWORD n = GetPrivateProfileStringW(u"LOG", u"Log", u"0", value, MAX_PATH + 1, path);
    int answer = 0;
    DWORD parsed = 0;
    if (n != 0 && n <= kLogMaxValueText && util_ParseNumber(value, &parsed)) {
        // A number with bit 31 set becomes negative here, and the negative sign is what selects
        // the debugger instead of the file.
        g_flags = static_cast<LONG>(parsed);
        answer = log_ReadDdmIdList();
    }
    GlobalFree(path);
    return answer;
}

// Replaces the list. The count is reset before anything can fail, so a failure leaves an empty
// list and not the old one.
int log_ReadDdmIdList()
{
    g_idCount = 0;
    LPWSTR path = cfg_GetDriverCfgPath();
    if (path == nullptr)
        return 0;
    LPWSTR section = cfg_ReadSection(path, u"LOG");
    GlobalFree(path);
    if (section == nullptr)
        return 0;
    int line = 1;
    LPWSTR value = nullptr;
    // The limit is tested before the search, so no value is fetched once the list is full and none
    // is left unfreed.
    while (g_idCount < kLogMaxIds && (line = cfg_FindKeyOccurrence(line, FALSE, section, u"LOGOUT.DDMID=", &value)) > 0) {
        DWORD id = 0;
        if (util_ParseNumber(value, &id)) {
            bool known = false;
            // Compared after narrowing to WORD, as stored: 0x10005 and 5 count as the same id.
            for (int i = 0; i < g_idCount && !known; ++i)
                known = g_ids[i] == static_cast<WORD>(id);
            if (!known)
                g_ids[g_idCount++] = static_cast<WORD>(id);
        }
        GlobalFree(value);
        value = nullptr;
        // Moves past the line just found; without this the search would find the same entry again.
        ++line;
    }
    GlobalFree(section);
    return 1;
}

// Answers 1 when a real folder stands at the path at the end, whether found or made here. The
// parent must exist already, since CreateDirectoryW makes one level only.
int log_EnsureFolder(LPCWSTR path)
{
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(path, &data);
    if (find != INVALID_HANDLE_VALUE) {
        FindClose(find);
        return isRealFolder(path) ? 1 : 0;
    }
    SECURITY_ATTRIBUTES shared = {sizeof(SECURITY_ATTRIBUTES), const_cast<PltSecurityDescriptor*>(&PLT_SHARED_STICKY),
                                  FALSE};
    if (CreateDirectoryW(path, &shared))
        return 1;
    // Made by the other library meanwhile.
    return GetLastError() == ERROR_ALREADY_EXISTS && isRealFolder(path) ? 1 : 0;
}

// No separator is added, so fileName must bring its own leading backslash. With 12 characters of
// root, 8 of subfolder and the null, it may have up to 239 characters. After a failure out may
// hold just a part of the path.
int log_BuildPath(LPCWSTR fileName, LPWSTR out)
{
    if (fileName == nullptr || out == nullptr)
        return 0;
    const size_t root = textLength(kLogRoot), sub = textLength(kLogSub), name = textLength(fileName);
    if (root + sub + name + 1 > MAX_PATH)
        return 0;
    std::memcpy(out, kLogRoot, root * sizeof(WCHAR));
    out[root] = 0;
    // The root comes first because the subfolder cannot be made without it.
    if (!log_EnsureFolder(out))
        return 0;
    std::memcpy(out + root, kLogSub, sub * sizeof(WCHAR));
    out[root + sub] = 0;
    if (!log_EnsureFolder(out))
        return 0;
    std::memcpy(out + root + sub, fileName, (name + 1) * sizeof(WCHAR));
    return 1;
}

HANDLE log_OpenForAppend(LPCWSTR path)
{
    SECURITY_ATTRIBUTES ownerOnly = {sizeof(SECURITY_ATTRIBUTES), const_cast<PltSecurityDescriptor*>(&PLT_OWNER_ONLY),
                                     FALSE};
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself instead of following it to its target.
    // Sharing for reading and writing lets others have the file open at the same time.
    HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &ownerOnly,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return INVALID_HANDLE_VALUE;
    // The owner is checked on the open handle, not on the path, so the answer concerns the very
    // file that will be written. The pointer then goes to the end, because OPEN_ALWAYS starts at
    // offset 0.
    if (!PLT_IsFileOwnedByCaller(file) || SetFilePointer(file, 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER) {
        CloseHandle(file);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

// An answer of 1 does not promise an open file: with logging off or the debugger as target nothing
// is opened. Nested calls only count; open, open, close, close takes g_users through 0, 1, 0 and
// then closes the handle.
int log_OpenFile()
{
    if (!enabled() || g_flags < 0)
        return 1;
    if (g_file != INVALID_HANDLE_VALUE) {
        ++g_users;
        return 1;
    }
    // The folders are checked at every opening: what stands there may have changed.
    if (!log_BuildPath(kLibraryLayout.traceFileName, g_path))
        return 0;
    g_file = log_OpenForAppend(g_path);
    if (g_file == INVALID_HANDLE_VALUE)
        return 0;
    g_users = 0;
    return 1;
}

// Harmless without an open file, so callers may pair it with log_OpenFile without checking that
// call's answer.
int log_CloseFile()
{
    if (g_file == INVALID_HANDLE_VALUE)
        return 1;
    if (g_users > 0) {
        --g_users;
        return 1;
    }
    CloseHandle(g_file);
    g_file = INVALID_HANDLE_VALUE;
    return 1;
}

// Takes the text without a line end and adds CR LF. It does not test bit 0 on the debugger path,
// so callers decide beforehand whether to log.
int log_WriteLine(LPCWSTR text)
{
    if (text == nullptr)
        return 0;
    const size_t n = textLength(text);
    if (n > kLogLineLimit)
        return 0;
    if (g_flags < 0) {
        WCHAR line[kLogLineLimit + 3];
        std::memcpy(line, text, n * sizeof(WCHAR));
        // Three characters: CR, LF and the terminating null that OutputDebugStringW needs.
        std::memcpy(line + n, u"\r\n", 3 * sizeof(WCHAR));
        OutputDebugStringW(line);
        return 1;
    }
    char bytes[kLogLineLimit + 2];
    int converted = 0;
    // WideCharToMultiByte fails for a length of 0, so an empty text skips the conversion and
    // becomes a bare CR LF.
    if (n > 0) {
        // A line whose ANSI form does not fit is dropped whole.
        const int need = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
        // The byte count can exceed the character count: in a double-byte code page 300 two-byte
        // characters need 600 bytes, over the limit of 513.
        if (need <= 0 || need > kLogLineLimit)
            return 0;
        converted = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(n), bytes, kLogLineLimit, nullptr, nullptr);
        if (converted != need)
            return 0;
    }
    bytes[converted] = '\r';
    bytes[converted + 1] = '\n';
    // Remembers whether a caller holds the file. If so, it is left open; if not, it is opened and
    // closed for this one line.
    const bool held = g_file != INVALID_HANDLE_VALUE;
    if (!held && !log_OpenFile())
        return 0;
    // Catches the case where log_OpenFile answered 1 without opening anything because logging is
    // off.
    if (g_file == INVALID_HANDLE_VALUE)
        return 0;
    DWORD written = 0;
    const BOOL ok = WriteFile(g_file, bytes, static_cast<DWORD>(converted + 2), &written, nullptr);
    if (!held)
        log_CloseFile();
    return ok && written == static_cast<DWORD>(converted + 2) ? 1 : 0;
}

int log_TraceEnter(LPCWSTR functionName)
{
    // Cheap test ahead of enabled(). It lets the first call through because bit 0 is set until the
    // settings are read.
    if ((g_flags & kLogOn) == 0)
        return 1;
    if (!enabled() || (g_flags & kLogEntryExit) == 0)
        return 1;
    return traceLine(u"IN <<", functionName != nullptr ? functionName : u"", false);
}

int log_TraceLeave(LPCWSTR format, ...)
{
    if ((g_flags & kLogOn) == 0)
        return 1;
    WCHAR text[kWsprintfLimit + 1];
    va_list arguments;
    va_start(arguments, format);
    wvsprintfW(text, format, arguments);
    va_end(arguments);
    if (!enabled() || (g_flags & kLogEntryExit) == 0)
        return 1;
    // The true asks for an empty line after the exit line, which sets one traced call apart from
    // the next.
    return traceLine(u"OUT>>", text, true);
}

// Answers 1 when logging is off, so 0 means that a wanted line was lost.
int log_Printf(LPCWSTR format, ...)
{
    if ((g_flags & kLogOn) == 0 || !enabled())
        return 1;
    va_list arguments;
    va_start(arguments, format);
    const int written = formatAndWriteV(format, arguments);
    va_end(arguments);
    return written;
}

int log_DumpPublicDevmode(LPCWSTR header, const BYTE* devmode)
{
    if (!enabled() || (g_flags & kLogDevmode) == 0)
        return 1;
    if (devmode == nullptr) {
        log_WriteLine(u"lpdevmode = NULL");
        return 0;
    }
    DEVMODEW dm;
    // Copies a whole DEVMODEW whatever dmSize says, so the caller must supply at least that many
    // readable bytes. The copy also spares the source any alignment.
    std::memcpy(&dm, devmode, sizeof dm);
    // One character more than the fields, since a name that fills its field has no terminating
    // null.
    WCHAR deviceName[CCHDEVICENAME + 1], formName[CCHFORMNAME + 1];
    ddm_CopyText(dm.dmDeviceName, sizeof dm.dmDeviceName, deviceName, CCHDEVICENAME + 1);
    ddm_CopyText(dm.dmFormName, sizeof dm.dmFormName, formName, CCHFORMNAME + 1);
    log_OpenFile();
    // The line results are 0 or 1, so &= keeps a single failure to the end while the remaining
    // lines are still written.
    int ok = log_WriteLine(header != nullptr ? header : u"\r\n<PublicDevmode>");
    ok &= formatAndWrite(u"dmDeviceName       =%s", deviceName);
    ok &= formatAndWrite(u"dmSpecVersion      =%d", dm.dmSpecVersion);
    ok &= formatAndWrite(u"dmDriverVersion    =%d", dm.dmDriverVersion);
    ok &= formatAndWrite(u"dmSize             =%d", dm.dmSize);
    ok &= formatAndWrite(u"dmDriverExtra      =%d", dm.dmDriverExtra);
    ok &= formatAndWrite(u"dmFields           =%X", dm.dmFields);
    ok &= formatAndWrite(u"dmOrientation      =%d", dm.dmOrientation);
    ok &= formatAndWrite(u"dmPaperSize        =%d", dm.dmPaperSize);
    ok &= formatAndWrite(u"dmPaperLength      =%d", dm.dmPaperLength);
    ok &= formatAndWrite(u"dmPaperWidth       =%d", dm.dmPaperWidth);
    ok &= formatAndWrite(u"dmScale            =%d", dm.dmScale);
    ok &= formatAndWrite(u"dmCopies           =%d", dm.dmCopies);
    ok &= formatAndWrite(u"dmDefaultSource    =%d", dm.dmDefaultSource);
    ok &= formatAndWrite(u"dmPrintQuality     =%d", dm.dmPrintQuality);
    ok &= formatAndWrite(u"dmColor            =%d", dm.dmColor);
    ok &= formatAndWrite(u"dmDuplex           =%d", dm.dmDuplex);
    ok &= formatAndWrite(u"dmYResolution      =%d", dm.dmYResolution);
    ok &= formatAndWrite(u"dmTTOption         =%d", dm.dmTTOption);
    ok &= formatAndWrite(u"dmCollate          =%d", dm.dmCollate);
    ok &= formatAndWrite(u"dmFormName         =%s", formName);
    ok &= formatAndWrite(u"dmLogPixels        =%d", dm.dmLogPixels);
    ok &= formatAndWrite(u"dmBitsPerPel       =%d", dm.dmBitsPerPel);
    ok &= formatAndWrite(u"dmPelsWidth        =%d", dm.dmPelsWidth);
    ok &= formatAndWrite(u"dmPelsHeight       =%d", dm.dmPelsHeight);
    ok &= formatAndWrite(u"dmDisplayFlags     =%d", dm.dmDisplayFlags);
    ok &= formatAndWrite(u"dmDisplayFrequency =%d", dm.dmDisplayFrequency);
    ok &= formatAndWrite(u"dmICMMethod        =%d", dm.dmICMMethod);
    ok &= formatAndWrite(u"dmICMIntent        =%d", dm.dmICMIntent);
    ok &= formatAndWrite(u"dmMediaType        =%d", dm.dmMediaType);
    ok &= formatAndWrite(u"dmDitherType       =%d", dm.dmDitherType);
    ok &= formatAndWrite(u"dmReserved1        =%d", dm.dmReserved1);
    ok &= formatAndWrite(u"dmReserved2        =%d", dm.dmReserved2);
    ok &= formatAndWrite(u"dmPanningWidth     =%d", dm.dmPanningWidth);
    ok &= formatAndWrite(u"dmPanningHeight    =%d", dm.dmPanningHeight);
    log_CloseFile();
    return ok;
}

int log_DumpPrivateDevmode(LPCWSTR header, BYTE* devmode, WORD id)
{
    if (!enabled() || (g_flags & kLogDevmode) == 0)
        return 1;
    if (devmode == nullptr) {
        log_WriteLine(u"lpdevmode = NULL");
        return 0;
    }
    // Left before the value is fetched, and answered as success, since leaving the item out is
    // intended.
    if (log_IsProtectedItem(id))
        return 1;
    log_OpenFile();
    int ok = log_WriteLine(header != nullptr ? header : u"\r\n<PrivateDevmode>");
    WORD type = 0;
    DWORD size = 0;
    DdmValueSlot slot{};
    if (ddm_GetValue(id, devmode, nullptr, &type, &size, &slot) != DMA_OK) {
        ok = 0;
    } else if (type == DDM_TYPE_STRING) {
        // The text shares the line limit with its label: for id 257 the label takes 30 characters,
        // so a string over 483 characters loses the line and gives 0.
        WCHAR text[kLogLineLimit + 1];
        ddm_CopyText(slot.pointer, size, text, sizeof text / sizeof text[0]);
        ok &= formatAndWrite(u"FunctionID:%d(0x%X)       = %s", id, id, text);
    } else {
        ok &= formatAndWrite(u"FunctionID:%d(0x%X)       = %d", id, id, ddm_ValueAsInt(type, &slot));
    }
    log_CloseFile();
    return ok;
}

int log_DumpFields(LPCWSTR header, const BYTE* devmode)
{
    // Pairs a bit number of dmFields with the printed name. Bit 7 has no row, so it is not
    // reported.
    static constexpr struct {
        int bit;
        const char16_t* name;
    } kRows[] = {
        {0, u"dmOrientation"},  {1, u"dmPaperSize"},     {2, u"dmPaperLength"},    {3, u"dmPaperWidth"},
        {4, u"dmScale"},        {5, u"dmPosition"},      {6, u"dmNup"},            {8, u"dmCopies"},
        {9, u"dmDefaultSource"}, {10, u"dmPrintQuality"}, {11, u"dmColor"},        {12, u"dmDuplex"},
        {13, u"dmYResolution"}, {14, u"dmTTOption"},     {15, u"dmCollate"},       {16, u"dmFormName"},
        {17, u"dmLogPixels"},   {18, u"dmBitsPerPel"},   {19, u"dmPelsWidth"},     {20, u"dmPelsheight"},
        {21, u"dmDisplayFlags"}, {22, u"dmDisplayFrequen"}, {23, u"dmICMMetHod"},  {24, u"dmICMintent"},
        {25, u"dmMediaType"},   {26, u"dmDitherType"},   {27, u"dmPanningWidth"},  {28, u"dmPanningHeight"},
    };
    static_assert(sizeof kRows / sizeof kRows[0] == 28);
    if (!enabled() || (g_flags & kLogFields) == 0)
        return 1;
    if (devmode == nullptr) {
        log_WriteLine(u"lpDevmode = NULL");
        return 0;
    }
    DWORD fields = 0;
    std::memcpy(&fields, devmode + offsetof(DEVMODEW, dmFields), sizeof fields);
    // Opens the file only if no caller holds it, and closes it only in that case.
    const bool opened = g_file == INVALID_HANDLE_VALUE;
    if (opened)
        log_OpenFile();
    int ok = log_WriteLine(header != nullptr ? header : u"\r\n<dmFields>");
    // Each row shifts its bit down to position 0: for fields 0x102, bits 1 and 8 are set and
    // dmPaperSize and dmCopies show ON.
    for (const auto& row : kRows)
        ok &= formatAndWrite(u"%s = %s", row.name, (fields >> row.bit) & 1 ? u"ON" : u"OFF");
    if (opened)
        log_CloseFile();
    return ok;
}

// Does not ask whether logging is on; log_DumpDdmItems does that before its loops. Id 0 and
// protected ids give 1 without a line.
int log_DumpDdmItem(WORD id, BYTE* devmode, BYTE* printerData)
{
    if (id == 0 || log_IsProtectedItem(id))
        return 1;
    WORD type = 0;
    DWORD size = 0;
    DdmValueSlot slot{};
    if (ddm_GetValue(id, devmode, printerData, &type, &size, &slot) != DMA_OK)
        return 0;
    // The type decides the notation: signed kinds print in decimal, WORD, DWORD and BYTE in
    // hexadecimal.
    switch (type) {
    case DDM_TYPE_BOOL:
    case DDM_TYPE_FONTFIELD:
    case DDM_TYPE_SHORT:
        return formatAndWrite(u"[0x%04x] = [%d]", id, ddm_ValueAsInt(type, &slot));
    case DDM_TYPE_WORD:
        return formatAndWrite(u"[0x%04x] = [0x%02x]", id, ddm_ValueAsInt(type, &slot));
    case DDM_TYPE_LONG:
        return formatAndWrite(u"[0x%04x] = [%ld]", id, ddm_ValueAsInt(type, &slot));
    case DDM_TYPE_DWORD:
        return formatAndWrite(u"[0x%04x] = [0x%04x]", id, ddm_ValueAsInt(type, &slot));
    case DDM_TYPE_STRING: {
        WCHAR text[kLogLineLimit + 1];
        ddm_CopyText(slot.pointer, size, text, sizeof text / sizeof text[0]);
        return formatAndWrite(u"[0x%04x] = [%s]", id, text);
    }
    case DDM_TYPE_BYTE:
        return formatAndWrite(u"[0x%04x] = [0x%x]", id, ddm_ValueAsInt(type, &slot));
    default:
        return log_WriteLine(u"???");
    }
}

// Writes the selected items between two dashed lines and answers 1 even if single items could not
// be read or written.
int log_DumpDdmItems(LONG category, LPCWSTR header, BYTE* devmode, BYTE* printerData)
{
    // One of the two blocks may be null, but not both. enabled() must run before the tests below,
    // as it fills the flags and the list.
    if ((devmode == nullptr && printerData == nullptr) || !enabled())
        return 1;
    if ((g_flags & (kLogPublicIds | kLogPrivateIds)) == 0 && g_idCount == 0)
        return 1;
    // Without category bits in the flags every category passes. With flags 0x10011 only bit
    // 0x10000 is chosen, so a call with category 0x20000 writes nothing.
    if ((g_flags & kLogCategories) != 0 && (category & g_flags & kLogCategories) == 0)
        return 1;
    log_OpenFile();
    if (header != nullptr)
        log_WriteLine(header);
    log_WriteLine(kDashes);
    if (g_flags & kLogPublicIds)
        for (WORD id = 1; id <= 25; ++id)
            log_DumpDdmItem(id, devmode, printerData);
    if (g_flags & kLogPrivateIds)
        for (WORD id = 257; id <= 471; ++id)
            log_DumpDdmItem(id, devmode, printerData);
    // Listed ids are written whatever the two range bits say, so a listed id 5 appears twice when
    // kLogPublicIds is set too.
    for (int i = 0; i < g_idCount; ++i)
        log_DumpDdmItem(g_ids[i], devmode, printerData);
    log_WriteLine(kDashes);
    log_CloseFile();
    return 1;
}
