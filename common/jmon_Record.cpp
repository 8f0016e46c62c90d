/*
 * Collects a job's settings and texts into one record and registers it with the qmv client, which
 * can then be told to start its monitor. jmon_BuildJobRecord reads the request, the DEVMODE items
 * and the printer's information, converts the texts to the ANSI code page and passes them to
 * jmon_SendJobRecord. That function checks every length, forms the job id and hands the data to a
 * newly opened client. On success the client stays open and goes back to the caller, who passes it
 * to jmon_ExecMonitor; that call starts the monitor and releases the client. A failure on the way
 * releases the client and yields none.
 */
#include "jmon_Record.h"

#include <cstring>
#include <ctime>
#include <string>

#include "CodePage.h"
#include "Loader.h"
#include "Memory.h"
#include "Path.h"
#include "Spooler.h"
#include "pjl_Fax.h"
#include "ddd_Query.h"
#include "ddm_Context.h"
#include "ddm_Value.h"
#include "qmv_Client.h"
#include "reg_PrinterData.h"
#include "util_Spooler.h"
#include "util_Time.h"
#include "util_User.h"

namespace {

// The texts of the fax destination and the joined item text: the graphics library keeps them
// as its own strings 7 to 12.
#ifdef ZEPH_GRAPHICS_LIBRARY
constexpr UINT kStringBase = 7;
#else
// The six strings are consecutive, 5139 to 5144 here, so the resource module in the request must
// belong to the library this is built into.
constexpr UINT kStringBase = 5139;
#endif
constexpr UINT kNameMoreLong = kStringBase;       // a name of 25 bytes or more, with the count
constexpr UINT kNameMoreShort = kStringBase + 1;  // a shorter name, with the count
constexpr UINT kNumberCut = kStringBase + 2;      // a number cut at 25 bytes
constexpr UINT kNumberMore = kStringBase + 3;     // more destinations follow
constexpr UINT kNumberPrefix = kStringBase + 4;   // a destination of kind 1
constexpr UINT kItemJoin = kStringBase + 5;       // between the name and the value of item 435

// Limits (characters before the NUL); each field is one byte longer.
constexpr size_t kTypeLimit = 79;
constexpr size_t kPortLimit = 259;
constexpr size_t kDocumentLimit = 259;
constexpr size_t kPrinterLimit = 255;
constexpr size_t kUserLimit = 63;
constexpr size_t kFaxLimit = 31;

// The fields of the text buffer, back to back.
constexpr size_t kTypeAt = 0;
// Each offset adds the previous limit plus one byte for the NUL: port at 80, document at 340,
// printer at 600, user at 856, fax name at 920, fax number at 952, 984 bytes in all. A changed
// limit moves every later field.
constexpr size_t kPortAt = kTypeAt + kTypeLimit + 1;
constexpr size_t kDocumentAt = kPortAt + kPortLimit + 1;
constexpr size_t kPrinterAt = kDocumentAt + kDocumentLimit + 1;
constexpr size_t kUserAt = kPrinterAt + kPrinterLimit + 1;
constexpr size_t kFaxNameAt = kUserAt + kUserLimit + 1;
constexpr size_t kFaxNumberAt = kFaxNameAt + kFaxLimit + 1;
constexpr size_t kTextBytes = kFaxNumberAt + kFaxLimit + 1;

// A destination record of the fax block: kind, number text at 2, name text at 262.
constexpr size_t kDestinationNumberAt = 2;
constexpr size_t kDestinationNameAt = 262;
// Capacity in 16-bit characters: (262 - 2) / 2 = 130 for the number. The name takes what is left
// of the record.
constexpr size_t kDestinationNumberChars = (kDestinationNameAt - kDestinationNumberAt) / 2;
constexpr size_t kDestinationNameChars = (kRegFaxRecordSize - kDestinationNameAt) / 2;

constexpr int kSecondsPerDay = 86400;

// Converts in two calls, the first to learn the size. Text after an embedded NUL is dropped,
// because the length is passed as -1; a failed conversion gives an empty text, the same as an
// empty input.
std::string toAnsi(std::u16string_view text)
{
    if (text.empty())
        return {};
    const std::u16string whole(text);
    const int n = WideCharToMultiByte(CP_ACP, 0, whole.c_str(), -1, nullptr, 0, nullptr, nullptr);
    // The count includes the terminator, so 1 means an empty text and 0 a failure.
    if (n <= 1)
        return {};
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, whole.c_str(), -1, out.data(), n, nullptr, nullptr);
    // Drops the NUL that the API wrote, so that size() counts text bytes only and later appends
    // join directly.
    out.resize(size_t(n) - 1);
    return out;
}

// False for a missing string and for an empty one, since LoadStringW returns 0 for both; out is
// then left untouched.
bool loadAnsi(HMODULE module, UINT id, std::string* out)
{
    WCHAR text[256];
    const int n = LoadStringW(module, id, text, 256);
    if (n <= 0)
        return false;
    *out = toAnsi(std::u16string_view(text, size_t(n)));
    return true;
}

// Where the double-byte characters of the text begin: the largest cut at or below most bytes
// that does not split one.
size_t cutAt(const std::string& text, size_t most)
{
    size_t at = 0;
    while (at < text.size()) {
        // A lead byte at the very end has no partner and counts as one byte, so the walk never
        // steps past the text.
        const size_t width = IsDBCSLeadByteEx(CP_ACP, BYTE(text[at])) && at + 1 < text.size() ? 2 : 1;
        if (at + width > most)
            break;
        at += width;
    }
    return at < most ? at : most;
}

// Whether a double-byte character begins exactly at position. The walk has to start at byte 0,
// because a trail byte may have the value of a lead byte; when it jumps over position, that byte
// is a trail byte and the answer is no.
bool leadAt(const std::string& text, size_t position)
{
    size_t at = 0;
    while (at < position && at < text.size())
        at += IsDBCSLeadByteEx(CP_ACP, BYTE(text[at])) ? 2 : 1;
    return at == position && position < text.size() && IsDBCSLeadByteEx(CP_ACP, BYTE(text[position]));
}

// The text into its field: whole bytes up to the field's size (a text that fills it has no NUL
// and is found too long by the length check).
void putField(char* field, size_t size, const std::string& text)
{
    // Writes no terminator: a shorter text relies on the buffer having been zeroed when it was
    // allocated.
    std::memcpy(field, text.data(), text.size() < size ? text.size() : size);
}

// The format's first %d or %u takes the number; everything else is copied.
std::string formatCount(const std::string& format, unsigned number)
{
    // Looks at the first percent sign alone. If something other than d or u follows it, the format
    // comes back unchanged, even when a %d stands further on.
    const size_t at = format.find('%');
    if (at == std::string::npos || at + 1 >= format.size() || (format[at + 1] != 'd' && format[at + 1] != 'u'))
        return format;
    return format.substr(0, at) + std::to_string(number) + format.substr(at + 2);
}

// Stops at the first NUL or after chars characters, so a field filled to the end needs no
// terminator. The view points into the caller's bytes and lives no longer than they do.
std::u16string_view wideField(const BYTE* bytes, size_t chars)
{
    const auto* text = reinterpret_cast<const char16_t*>(bytes);
    size_t n = 0;
    while (n < chars && text[n] != 0)
        ++n;
    return std::u16string_view(text, n);
}

// The text of a string item of the buffer pair; empty when it cannot be read.
std::u16string itemText(BYTE* devmode, BYTE* printerData, WORD id)
{
    WORD type = 0;
    DWORD size = 0;
    DdmValueSlot slot{};
    if (ddm_GetValue(id, devmode, printerData, &type, &size, &slot) != DMA_OK || type != DDM_TYPE_STRING ||
        slot.pointer == nullptr)
        return {};
    // size is in bytes. The text is copied, so the result does not depend on the buffer
    // afterwards.
    return std::u16string(wideField(static_cast<const BYTE*>(slot.pointer), size / sizeof(WCHAR)));
}

// Reads from the DEVMODE buffer without PrinterData. An item that cannot be read gives 0, which
// the callers cannot tell from a stored 0.
LONGLONG number(const JobMonitorRequest& r, WORD id, WORD type)
{
    return ddm_GetTypedValue(r.devmode, nullptr, id, type);
}

std::string modelText(DdmContext* context, WORD id, const void* value)
{
    LPWSTR text = nullptr;
    if (context == nullptr || ddd_GetItemName(ddm_Pair(context), id, value, &text) != kDddOk || text == nullptr)
        return {};
    std::string out = toAnsi(PLT_WideView(text));
    // The name arrives in a block that is released here, after its conversion.
    GlobalFree(text);
    return out;
}

// The name of one destination within 31 bytes; with several destinations it is shortened to make
// room for the count of the others. False only when the string for that count cannot be loaded.
bool faxName(const JobMonitorRequest& r, const BYTE* record, std::string* out)
{
    const std::string name = toAnsi(wideField(record + kDestinationNameAt, kDestinationNameChars));
    std::string text = name.substr(0, cutAt(name, kFaxLimit));
    if (r.destinationCount > 1) {
        std::string format;
        // The choice goes by the whole converted name, not by the text already cut to 31 bytes.
        if (!loadAnsi(r.resources, name.size() < 25 ? kNameMoreShort : kNameMoreLong, &format))
            return false;
        // Keeps 20 bytes, or 19 when a double-byte character starts at byte 19 and would be split.
        // A 40-byte name with 3 destinations thus keeps 19 or 20 bytes and is followed by the
        // string with the number 2.
        size_t from = leadAt(name, 19) ? 19 : 20;
        if (text.size() < from)
            from = text.size();
        text = text.substr(0, from) + formatCount(format, r.destinationCount - 1u);
        // The loaded string has no fixed length, so the joined text is cut to the limit again.
        text.resize(cutAt(text, kFaxLimit));
    }
    *out = text;
    return true;
}

// The number of one destination within 31 bytes, with a prefix for kind 1 and a closing string
// when there are more destinations. The prefix counts towards the limit.
bool faxNumber(const JobMonitorRequest& r, const BYTE* record, std::string* out)
{
    WORD kind = 0;
    std::memcpy(&kind, record, sizeof kind);
    std::string text;
    if (kind == 1 && !loadAnsi(r.resources, kNumberPrefix, &text))
        return false;
    text += toAnsi(wideField(record + kDestinationNumberAt, kDestinationNumberChars));
    text.resize(cutAt(text, kFaxLimit));
    if (r.destinationCount > 1) {
        std::string more;
        // Decided after the first cut, so full means 29 to 31 bytes. Such a text is shortened to
        // at most 25 bytes to leave room for the string: 30 bytes of digits become 25, while 28
        // bytes stay whole before the string is added.
        const bool full = text.size() >= 29;
        if (!loadAnsi(r.resources, full ? kNumberCut : kNumberMore, &more))
            return false;
        if (full)
            text.resize(cutAt(text, 25));
        text += more;
        text.resize(cutAt(text, kFaxLimit));
    }
    *out = text;
    return true;
}

// The job type and its text; false when a text the type needs cannot be had.
bool describe(const JobMonitorRequest& r, bool fax, WORD* type, std::string* text)
{
    // A fax gets type 6 or 1 and no type text; its name and number are filled in by
    // jmon_BuildJobRecord.
    if (fax) {
        *type = number(r, 1800, DDM_TYPE_WORD) == 1 ? 6 : 1;
        return true;
    }
    const LONGLONG kind334 = number(r, 334, DDM_TYPE_WORD);
    // Tested before item 334, so type 8 wins whatever 334 holds.
    if (number(r, 336, DDM_TYPE_WORD) == 1) {
        *type = 8;
        *text = toAnsi(itemText(r.devmode, nullptr, 338));
        return true;
    }
    if (kind334 == 3) {
        *type = 9;
        std::string join;
        // A missing join string fails the whole record, whereas a name or value that cannot be
        // read merely leaves its part empty.
        if (!loadAnsi(r.resources, kItemJoin, &join))
            return false;
        *text = modelText(r.context, 435, nullptr) + join + toAnsi(itemText(r.devmode, nullptr, 435));
        return true;
    }
    *type = kind334 == 1 ? 3 : kind334 == 2 ? 4 : kind334 == 4 ? 5 : 0;
    // The name lookup takes a pointer to the value, so the number is first narrowed to the item's
    // WORD width.
    const WORD value266 = static_cast<WORD>(number(r, 266, DDM_TYPE_WORD));
    *text = modelText(r.context, 266, &value266);
    return true;
}

// Item 5127 selects the source: 1 or 4 takes item 5121, 5 or 6 takes item 5150, anything else the
// request's user and, without one, the current user. A selected item that is empty does not fall
// back to the next source but ends as "UnknownUser".
std::string userName(const JobMonitorRequest& r)
{
    const LONGLONG source = ddm_GetTypedValue(r.devmode, r.printerData, 5127, DDM_TYPE_WORD);
    std::u16string name;
    if (source == 1 || source == 4)
        name = itemText(r.devmode, r.printerData, 5121);
    else if (source == 5 || source == 6)
        name = itemText(r.devmode, r.printerData, 5150);
    else if (r.user != nullptr)
        name = PLT_WideView(r.user);
    else {
        WCHAR own[131] = {};
        if (util_GetUserName(own, 130) != nullptr || own[0] != 0)
            name = PLT_WideView(own);
    }
    return name.empty() ? std::string("UnknownUser") : toAnsi(name);
}

// Reads at most limit + 1 bytes. A result of limit + 1 means that no NUL was found within the
// field, which is how the callers recognise a text that is too long.
size_t boundedLength(const char* text, size_t limit)
{
    size_t n = 0;
    while (n <= limit && text[n] != 0)
        ++n;
    return n;
}

// Copies at most size - 1 bytes and no NUL; the target must already be zeroed, as the records in
// jmon_SendJobRecord are.
void copyText(char* to, const char* from, size_t size)
{
    const size_t n = boundedLength(from, size - 1);
    std::memcpy(to, from, n < size ? n : size - 1);
}

}  // namespace

// Opens a client and releases it at once; nonzero needs both steps to succeed.
int jmon_IsMonitorAvailable()
{
    void* client = qmv_Initialize(0);
    const int released = qmv_Uninitialize(client);
    return client != nullptr ? released : 0;
}

// Returns the open client, which the caller must release through jmon_ExecMonitor, or null when
// any step failed. The texts need to live only until jmon_SendJobRecord returns, since it copies
// them into its own records.
void* jmon_BuildJobRecord(const JobMonitorRequest* request, char jobId[kJmonIdBytes])
{
    if (request == nullptr || jobId == nullptr)
        return nullptr;
    const JobMonitorRequest& r = *request;
    // GPTR zeroes the block, which terminates every field that its text does not fill.
    auto* texts = static_cast<char*>(GlobalAlloc(GPTR, kTextBytes));
    if (texts == nullptr)
        return nullptr;
    JobMonitorJob job{};
    job.typeText = texts + kTypeAt;
    job.port = texts + kPortAt;
    job.document = texts + kDocumentAt;
    job.printer = texts + kPrinterAt;
    job.user = texts + kUserAt;
    job.faxName = texts + kFaxNameAt;
    job.faxNumber = texts + kFaxNumberAt;

    std::u16string printerName(r.printerName != nullptr ? PLT_WideView(r.printerName) : std::u16string_view());
    std::u16string portName(r.port != nullptr ? PLT_WideView(r.port) : std::u16string_view());
    // The spooler is asked only when the request lacks a name or port, and a value the request did
    // supply is kept. If the query fails, the missing text stays empty and the record is still
    // sent.
    if (r.printerName == nullptr || r.port == nullptr) {
        auto* info = static_cast<PRINTER_INFO_5W*>(util_GetPrinterInfo(r.printer, 5));
        if (info != nullptr) {
            if (r.printerName == nullptr)
                printerName = PLT_WideView(info->pPrinterName);
            if (r.port == nullptr)
                portName = PLT_WideView(info->pPortName);
            GlobalFree(info);
        }
    }
    putField(texts + kPrinterAt, kPrinterLimit + 1, toAnsi(printerName));
    putField(texts + kPortAt, kPortLimit + 1, toAnsi(portName));
    putField(texts + kUserAt, kUserLimit + 1, userName(r));
    if (r.document != nullptr)
        putField(texts + kDocumentAt, kDocumentLimit + 1, toAnsi(PLT_WideView(r.document)));

    // Item 381 with the value 1 makes a fax request go out as an ordinary job, with a type text
    // instead of a destination.
    const bool fax = r.fax != 0 && number(r, 381, DDM_TYPE_WORD) != 1;
    job.fax = fax ? 1 : 0;
    std::string typeText;
    bool ok = describe(r, fax, &job.jobType, &typeText);
    if (ok && fax) {
        DmaRecord5 destination{};
        const BYTE* record = reinterpret_cast<const BYTE*>(&destination);
        std::string name, numberText;
        ok = pjl_GetFaxDestination(r.faxBlock, r.destinationIndex, &destination) == 1 && faxName(r, record, &name) &&
             faxNumber(r, record, &numberText);
        if (ok) {
            putField(texts + kFaxNameAt, kFaxLimit + 1, name);
            putField(texts + kFaxNumberAt, kFaxLimit + 1, numberText);
        }
    } else if (ok) {
        putField(texts + kTypeAt, kTypeLimit + 1, typeText);
    }
    if (ok && !fax && job.jobType != 8)
        job.flag320 = number(r, 320, DDM_TYPE_WORD) != 0 ? 1 : 0;
    // The start time is read for type 5 alone, the one type for which jmon_SendJobRecord works out
    // a delay.
    if (ok && job.jobType == 5) {
        job.hour = static_cast<BYTE>(number(r, 451, DDM_TYPE_BYTE));
        job.minute = static_cast<BYTE>(number(r, 452, DDM_TYPE_BYTE));
    }
    void* client = nullptr;
    if (ok && jmon_SendJobRecord(&client, jobId, &job) != kJmonRegistered)
        client = nullptr;
    GlobalFree(texts);
    return client;
}

// Writes *client only on success. The checks run before a client is opened, and each later failure
// releases it, so the caller has nothing to clean up after an error.
int jmon_SendJobRecord(void** client, char jobId[kJmonIdBytes], const JobMonitorJob* job)
{
    if (client == nullptr || jobId == nullptr || job == nullptr || job->port == nullptr || job->document == nullptr ||
        job->printer == nullptr || job->user == nullptr)
        return kJmonMissing;
    if ((job->fax == 0 && job->typeText == nullptr) ||
        (job->fax == 1 && (job->faxName == nullptr || job->faxNumber == nullptr)))
        return kJmonMissing;
    if (job->fax != 0 && job->fax != 1)
        return kJmonBadFaxFlag;
    // A text over its limit refuses the record instead of being cut. For example, a 260-byte port
    // fills its field without a NUL and measures 260, above 259.
    if (boundedLength(job->port, kPortLimit) > kPortLimit || boundedLength(job->document, kDocumentLimit) > kDocumentLimit ||
        boundedLength(job->printer, kPrinterLimit) > kPrinterLimit || boundedLength(job->user, kUserLimit) > kUserLimit ||
        (job->fax == 0 && boundedLength(job->typeText, kTypeLimit) > kTypeLimit) ||
        (job->fax == 1 &&
         (boundedLength(job->faxName, kFaxLimit) > kFaxLimit || boundedLength(job->faxNumber, kFaxLimit) > kFaxLimit)))
        return kJmonTextTooLong;

    void* handle = qmv_Initialize(0);
    if (handle == nullptr)
        return kJmonClientFailed;
    char clientId[kQmvIdBytes] = {};
    char jobPart[kQmvIdBytes] = {};
    // Besides the calls' own results, both ids must contain a NUL within their buffers, because
    // they are joined as C strings next.
    if (qmv_CreateClientId(handle, clientId) == 0 || boundedLength(clientId, kQmvIdBytes - 1) >= kQmvIdBytes ||
        qmv_CreateJobId(handle, jobPart) == 0 || boundedLength(jobPart, kQmvIdBytes - 1) >= kQmvIdBytes) {
        (void)qmv_Uninitialize(handle);
        return kJmonClientFailed;
    }
    const std::string combined = std::string(clientId) + "." + jobPart;
    if (combined.size() >= kJmonCombinedIdLimit) {
        (void)qmv_Uninitialize(handle);
        return kJmonTextTooLong;
    }
    // Zeroed first because the record later takes a fixed number of bytes from jobId, not just the
    // text. The id is already set if qmv_SetJobData then fails, so the return code decides whether
    // it counts.
    std::memset(jobId, 0, kJmonIdBytes);
    std::memcpy(jobId, combined.c_str(), combined.size() + 1);

    const UtilTimeSnapshot snapshot = util_RefreshTimeSnapshot();
    const struct tm& local = snapshot.local;
    const LONGLONG now = snapshot.seconds;
    DWORD delay = 0;
    if (job->jobType == 5) {
        const int current = (local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec;
        const int target = (job->hour * 60 + job->minute) * 60;
        // Seconds until the next occurrence of the set time. At 23:00:00 with 06:30 set, 23400 -
        // 82800 + 86400 = 27000. A time equal to the current second counts as tomorrow's, giving
        // 86400 rather than 0.
        delay = static_cast<DWORD>(current < target ? target - current : target - current + kSecondsPerDay);
    }

    JobMonitorJobRecord record{};
    record.size = sizeof record;
    record.jobType = job->jobType;
    record.time = static_cast<DWORD>(static_cast<uint64_t>(now));
    copyText(record.port, job->port, sizeof record.port);
    std::memcpy(record.jobId, jobId, sizeof record.jobId);
    copyText(record.document, job->document, sizeof record.document);
    if (job->fax == 1) {
        copyText(record.faxName, job->faxName, sizeof record.faxName);
        copyText(record.faxNumber, job->faxNumber, sizeof record.faxNumber);
    } else {
        record.flag320 = job->flag320 != 0 ? 1 : 0;
        copyText(record.typeText, job->typeText, sizeof record.typeText);
    }
    record.delay = delay;

    JobMonitorDataRecord data{};
    data.size = sizeof data;
    data.count = 1;
    data.kind = 3;
    data.fourth = 11;
    copyText(data.port, job->port, sizeof data.port);
    copyText(data.printer, job->printer, sizeof data.printer);
    copyText(data.user, job->user, sizeof data.user);
    // Points at a local record, so the data is valid only while this function runs.
    data.jobs = &record;
    if (qmv_SetJobData(handle, &data) == 0) {
        (void)qmv_Uninitialize(handle);
        return kJmonClientFailed;
    }
    *client = handle;
    return kJmonRegistered;
}

// Releases the client whether or not the start succeeded; the handle must not be used again after
// this call, even when it reports failure.
int jmon_ExecMonitor(void* client)
{
    if (client == nullptr)
        return kJmonMissing;
    const int started = qmv_ExecMonvel(client);
    const int released = qmv_Uninitialize(client);
    return started != 0 && released != 0 ? kJmonRegistered : kJmonClientFailed;
}
