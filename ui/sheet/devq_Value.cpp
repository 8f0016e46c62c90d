// One value of the device query, on the language-monitor path or the library's, with the
// emulated names that neither knows as such.
#include <cstring>
#include <vector>

#include "CodePage.h"
#include "LastError.h"
#include "Memory.h"
#include "Spooler.h"
#include "devq_Binding.h"
#include "devq_Query.h"
#include "util_CodePage.h"

namespace {

// The stride from one record to the next; the last field below, at 28, takes up its final four
// bytes.
constexpr DWORD kBlobRecordBytes = 32;
// A count word of all ones fails the read in readTrayBlob; without that test it would pass for a
// huge count and merely be cut to the records held.
constexpr DWORD kBlobRefused = 0xFFFFFFFFu;

// Record fields of "LM_InputTray".
constexpr DWORD kTrayIndexField = 0;
constexpr DWORD kCapacityClassField = 4;
constexpr DWORD kCapacitySubClassField = 8;
constexpr DWORD kMediaCodeField = 12;
constexpr DWORD kFeedDimField = 20;
constexpr DWORD kCrossDimField = 24;
constexpr DWORD kDirectionField = 28;

struct MediaName {
    DWORD code;
    const char16_t* name;
};
// The order is free, but a code may stand only once: the search in readTrayField does not stop at
// a match, so a later duplicate would win. The reverse codes are the plain ones plus 16 (1 and 17,
// 14 and 30), yet 2 plus 16 is customPaper2, so a name has to be looked up and can not be
// computed.
constexpr MediaName kMediaNames[] = {
    {0, u"Anything"},          {1, u"stationery"},           {17, u"stationery(reverse)"},
    {8, u"fineQuality"},       {24, u"fineQuality(reverse)"}, {6, u"recycled"},
    {22, u"recycled(reverse)"}, {4, u"heavyWeight"},          {20, u"heavyWeight(reverse)"},
    {10, u"heavyWeight2"},     {26, u"heavyWeight2(reverse)"}, {7, u"coated"},
    {23, u"coated(reverse)"},  {11, u"coated2"},              {27, u"coated2(reverse)"},
    {12, u"coated3"},          {28, u"coated3(reverse)"},     {2, u"transparency"},
    {3, u"labels"},            {15, u"envelope"},             {14, u"postcard"},
    {30, u"postcard(reverse)"}, {5, u"stationery(letterhead)"}, {25, u"stationery(color)"},
    {29, u"special"},          {9, u"pre-punched"},           {13, u"customPaper1"},
    {18, u"customPaper2"},     {19, u"customPaper3"},         {16, u"customPaper4"},
    {21, u"customPaper5"},
};

bool same(LPCWSTR a, const char16_t* b)
{
    // Stops at the first difference or at the end of a; the texts are equal only if both stand on
    // their terminator then, so a mere prefix does not match. Case counts, and neither pointer may
    // be null.
    for (; *a != 0 && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

void copyText(const char16_t* text, LPWSTR out)
{
    DWORD n = 0;
    // Stops one short of kDevqTextChars so that the terminator below always has room; a longer
    // text is cut.
    for (; n + 1 < kDevqTextChars && text[n] != 0; ++n)
        out[n] = text[n];
    out[n] = 0;
}

// A printer-data value's bytes as the spooler sizes them; false when it is missing or changes
// size between the two asks.
bool readPrinterData(HANDLE printer, LPCWSTR name, std::vector<BYTE>* bytes)
{
    std::u16string copy(name);
    DWORD type = 0;
    DWORD needed = 0;
    // The first call has no buffer and only asks for the size, so ERROR_MORE_DATA is an expected
    // answer here and not a failure.
    const DWORD asked = GetPrinterDataW(printer, copy.data(), &type, nullptr, 0, &needed);
    if ((asked != ERROR_SUCCESS && asked != ERROR_MORE_DATA) || needed == 0)
        return false;
    bytes->assign(needed, 0);
    DWORD got = 0;
    return GetPrinterDataW(printer, copy.data(), &type, bytes->data(), needed, &got) == ERROR_SUCCESS && got == needed;
}

DWORD wordAt(const std::vector<BYTE>& bytes, size_t offset)
{
    // Copied because the offset need not be aligned for a DWORD. There is no range check: the
    // caller makes sure that four bytes follow the offset.
    DWORD value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// The tray blob with the number of whole records it holds: a count word above what the blob
// holds reads no further than its end.
bool readTrayBlob(HANDLE printer, std::vector<BYTE>* blob, DWORD* count)
{
    if (!readPrinterData(printer, u"LM_InputTray", blob) || blob->size() < 4)
        return false;
    const DWORD stated = wordAt(*blob, 0);
    if (stated == kBlobRefused)
        return false;
    // Whole records after the four-byte count word: a blob of 100 bytes holds (100 - 4) / 32 = 3,
    // so a stated 5 becomes 3. This bound is what keeps recordField inside the blob.
    const DWORD held = static_cast<DWORD>((blob->size() - 4) / kBlobRecordBytes);
    *count = stated < held ? stated : held;
    return true;
}

// The record must be below the count from readTrayBlob. Field 12 of record 1 lies at 4 + 32 + 12 =
// 48.
DWORD recordField(const std::vector<BYTE>& blob, DWORD record, DWORD field)
{
    return wordAt(blob, 4 + size_t{kBlobRecordBytes} * record + field);
}

int readTrayField(WORD type, HANDLE printer, LPCWSTR name, WORD index, void* out)
{
    std::vector<BYTE> blob;
    DWORD count = 0;
    if (!readTrayBlob(printer, &blob, &count))
        return 0;
    // Answered before the index is checked, since the count belongs to no single tray and the
    // caller's index may be anything.
    if (same(name, u"NumberOfInputTray")) {
        if (type != 4)
            return 0;
        *static_cast<DWORD*>(out) = count;
        return 1;
    }
    if (index >= count)
        return 0;
    if (same(name, u"InputTrayMediaType")) {
        if (type != 6)
            return 0;
        const DWORD code = recordField(blob, index, kMediaCodeField);
        // Stays the answer for a code the table does not list, so an unknown medium is still a
        // successful read.
        const char16_t* text = u"Anything";
        for (const MediaName& row : kMediaNames)
            if (row.code == code)
                text = row.name;
        copyText(text, static_cast<LPWSTR>(out));
        return 1;
    }
    if (type != 4)
        return 0;
    // The last choice takes whatever name is left, which is right only because devq_ReadValue lets
    // nothing through that isTrayName does not list.
    const DWORD field = same(name, u"InputTrayIndex")                    ? kTrayIndexField
                        : same(name, u"InputTrayMediaDirection")         ? kDirectionField
                        : same(name, u"InputTrayMediaDimFeedDirChosen")  ? kFeedDimField
                                                                         : kCrossDimField;
    *static_cast<DWORD*>(out) = recordField(blob, index, field);
    return 1;
}

// Has to agree with the branches of readTrayField: a name added here alone would be answered there
// with the cross-feed dimension.
bool isTrayName(LPCWSTR name)
{
    for (const char16_t* tray : {u"NumberOfInputTray", u"InputTrayIndex", u"InputTrayMediaDirection",
                                 u"InputTrayMediaDimFeedDirChosen", u"InputTrayMediaDimXFeedDirChosen",
                                 u"InputTrayMediaType"})
        if (same(name, tray))
            return true;
    return false;
}

// "LM_" and the name, exactly the size of its type.
int readMonitorValue(WORD type, HANDLE printer, LPCWSTR name, void* out)
{
    std::u16string valueName = u"LM_";
    valueName += name;
    std::vector<BYTE> bytes;
    if (!readPrinterData(printer, valueName.c_str(), &bytes))
        return 0;
    // Each type insists on its exact size, so a value stored under another type gives 0 and leaves
    // out untouched.
    switch (type) {
    case 1: {
        if (bytes.size() != 2)
            return 0;
        // The two stored bytes are widened to a DWORD, so the caller gets the same width as from
        // the library path.
        WORD value = 0;
        std::memcpy(&value, bytes.data(), sizeof value);
        *static_cast<DWORD*>(out) = value;
        return 1;
    }
    case 4:
    case 5:
        if (bytes.size() != 4)
            return 0;
        std::memcpy(out, bytes.data(), 4);
        return 1;
    case 6: {
        if (bytes.size() != kDevqTextChars * sizeof(WCHAR))
            return 0;
        // 256 characters may come without a terminator: the text ends at 255.
        auto* text = static_cast<LPWSTR>(out);
        std::memcpy(text, bytes.data(), (kDevqTextChars - 1) * sizeof(WCHAR));
        text[kDevqTextChars - 1] = 0;
        return 1;
    }
    default:
        return 0;
    }
}

int readLibraryValue(WORD type, void* device, LPCWSTR name, WORD index, void* out)
{
    // The library takes narrow names, so the name is converted first. The converted text is freed
    // at the end, which is why the cases below break and do not return.
    LPSTR narrow = nullptr;
    LONG length = 0;
    if (!util_WideToMultiByte(name, &narrow, &length, 0))
        return 0;
    int read = 0;
    switch (type) {
    case 1:
        // The library's getters answer 0 for success, the reverse of this function's own result.
        read = devq_GetValueBoolean(device, narrow, index, static_cast<DWORD*>(out)) == 0;
        break;
    case 4:
        read = devq_GetValueInteger(device, narrow, index, static_cast<DWORD*>(out)) == 0;
        break;
    case 5:
        read = devq_GetValueUInteger(device, narrow, index, static_cast<DWORD*>(out)) == 0;
        break;
    case 6: {
        char answer[kDevqStringBytes] = {};
        // An answer without its terminator is longer than a text may be.
        if (devq_GetValueString(device, narrow, index, answer) == 0 &&
            std::memchr(answer, 0, sizeof answer) != nullptr) {
            // The length is asked for without a buffer first, so a text too long for the caller's
            // kDevqTextChars is refused before anything is written to out.
            const int chars = util_MultiByteToWideCp(0, nullptr, answer, 0);
            read = chars < static_cast<int>(kDevqTextChars) &&
                   util_MultiByteToWideCp(0, static_cast<LPWSTR>(out), answer, kDevqTextChars) >= 0;
        }
        break;
    }
    default:
        break;
    }
    GlobalFree(narrow);
    return read;
}

bool contains(LPCWSTR text, const char16_t* part)
{
    for (; *text != 0; ++text) {
        size_t n = 0;
        // The terminator of text differs from any character left in part, so the comparison can
        // not run past the end.
        while (part[n] != 0 && text[n] == part[n])
            ++n;
        if (part[n] == 0)
            return true;
    }
    return false;
}

DWORD monitorCapacityLevel(HANDLE printer, WORD index)
{
    std::vector<BYTE> blob;
    DWORD count = 0;
    if (!readTrayBlob(printer, &blob, &count))
        return 0;
    DWORD level = 0;
    for (DWORD i = 0; i < count; ++i) {
        // The index counts from 0 and the tray number in the record from 1, so index 0 looks for
        // tray 1. The loop runs on after a match, so the last matching record decides.
        if (recordField(blob, i, kTrayIndexField) != DWORD{index} + 1)
            continue;
        const DWORD capacity = recordField(blob, i, kCapacityClassField);
        const DWORD sub = recordField(blob, i, kCapacitySubClassField);
        // Class 3 gives level 4 with subclass 1 and level 3 otherwise, class 4 gives 5, and the
        // rest 0. libraryCapacityLevel maps its sheets and model name to the same scale.
        level = capacity == 3 ? (sub == 1 ? 4 : 3) : capacity == 4 ? 5 : 0;
    }
    return level;
}

// Both values must be readable, although the model name matters only at 250 sheets. A failed read
// makes the whole query fail, where the monitor path answers level 0.
int libraryCapacityLevel(void* device, WORD index, DWORD* level)
{
    DWORD sheets = 0;
    WCHAR model[kDevqTextChars] = {};
    if (!readLibraryValue(4, device, u"InputTrayMaxCapacityInSheets", index, &sheets) ||
        !readLibraryValue(6, device, u"InputTrayModelName", index, model))
        return 0;
    *level = sheets == 250 ? (contains(model, u"(L)") ? 4 : 3) : sheets == 500 ? 5 : 0;
    return 1;
}

}  // namespace

int devq_ReadValue(WORD type, DevqSource source, LPCWSTR name, WORD index, void* out)
{
    if (name == nullptr || out == nullptr)
        return 0;
    // A device takes precedence: with both handles set the library is asked and the printer is
    // ignored.
    const bool monitor = source.printer != nullptr && source.device == nullptr;
    if (same(name, u"EMU_InputTrayMaxCapacityLevel")) {
        DWORD level = 0;
        if (monitor)
            level = monitorCapacityLevel(source.printer, index);
        else if (!libraryCapacityLevel(source.device, index, &level))
            return 0;
        // For index 1 the answer is a flag and no longer a level: level 3 gives 0, and every other
        // level, 0 included, gives 1.
        if (index == 1)
            level = level != 3 ? 1 : 0;
        *static_cast<DWORD*>(out) = level;
        return 1;
    }
    const bool ex1 = same(name, u"EMU_InTrayEx1");
    if (ex1 || same(name, u"EMU_InTrayEx2")) {
        DWORD count = 0;
        // Asks this function again under a real name, so the count comes from whichever path the
        // source selects. A count of 3 sets only Ex1, 4 only Ex2, and 5 both.
        if (!devq_ReadValue(4, source, u"NumberOfInputTray", index, &count))
            return 0;
        *static_cast<DWORD*>(out) = ex1 ? (count == 3 || count == 5) : count >= 4;
        return 1;
    }
    // Only the tray names use the index on this path; other names are read as one value for the
    // whole printer.
    if (monitor)
        return isTrayName(name) ? readTrayField(type, source.printer, name, index, out)
                                : readMonitorValue(type, source.printer, name, out);
    return source.device != nullptr ? readLibraryValue(type, source.device, name, index, out) : 0;
}
