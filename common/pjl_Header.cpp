/*
 * Writes the PJL header of a print job into a caller's buffer from the settings and the model's
 * job-attribute records. pjl_WriteJobHeader puts the UEL first, then the optional job mode and
 * code set lines, the comments and the second-side line, and then walks the records: repeats and
 * records whose conditions fail are passed over, the rest become lines or expand into generated
 * ones. Functions that write return the bytes added, 0 for nothing or a negative status. PjlWriter
 * carries the settings and the quoting state, and PjlBuffer.length is set back to undo a piece.
 */
#include "pjl_Header.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "CodePage.h"
#include "Loader.h"
#include "Memory.h"
#include "SpoolerForms.h"
#include "System.h"
#include "ddd_Query.h"
#include "ddm_Context.h"
#include "ddm_Value.h"
#include "pjl_Condition.h"
#include "util_CodePage.h"
#include "util_Message.h"
#include "util_OsVersion.h"
#include "util_Scramble.h"
#include "util_String.h"
#include "util_Time.h"
#include "util_User.h"

namespace {

constexpr int kJobAttrKind = 15;
constexpr char16_t kJobModeCommand[] = u"@PJL JOB MODE=";
constexpr char16_t kJobAttrCommand[] = u"@PJL SET JOBATTR=";
constexpr WORD kFlagWrittenInFormFile = 0x1;
constexpr DWORD kFormFileMode = 0x1;

// Capability bits the header reads.
constexpr DWORD kCapNoBookletForItem334 = 42;
constexpr DWORD kCapBookletItem465 = 45;
constexpr DWORD kCapSecondSideStart = 55;

// Model-file fields.
constexpr int kFieldHeaderBase = 2;
constexpr int kFieldFaxLines = 24;
constexpr int kFieldFaxLineBytes = 25;
constexpr int kFieldOptions = 26;

constexpr size_t kTextChars = 1024;

// Special value ids that no item row holds.
constexpr WORD kIdDocumentName = 0x9026;
constexpr WORD kIdUserName = 8193;
constexpr WORD kIdDelayedTime = 0x8010;

struct PaperName {
    WORD code;
    const char* name;
};
constexpr PaperName kPaperNames[] = {
    {8, "A3"},          {9, "A4"},         {11, "A5"},          {70, "A6"},          {12, "B4"},
    {13, "B5"},         {1, "INCH85_11"},  {14, "INCH85_13"},   {5, "INCH85_14"},    {316, "INCH85_134"},
    {3, "INCH11_17"},   {6, "INCH55_85"},  {259, "INCH8_10"},   {260, "INCH12_18"},  {261, "SRA3"},
    {257, "8KAI"},      {258, "16KAI"},    {43, "HAGAKI"},
};

// A null text counts as equal to an empty one.
bool sameText(const DddText& text, const char16_t* other)
{
    if (text.text == nullptr)
        return other[0] == 0;
    size_t i = 0;
    for (; text.text[i] != 0 && other[i] != 0; ++i)
        if (text.text[i] != other[i])
            return false;
    return text.text[i] == other[i];
}

bool hasText(const DddText& text)
{
    return text.text != nullptr && text.text[0] != 0;
}

// outChars must be at least 1, since the terminator is written in every case. A null text gives an
// empty one, and a long text is cut.
void copyWide(LPWSTR out, size_t outChars, LPCWSTR text)
{
    size_t i = 0;
    for (; text != nullptr && text[i] != 0 && i + 1 < outChars; ++i)
        out[i] = text[i];
    out[i] = 0;
}

// An empty needle is found in any text. Reading haystack[i + j] cannot pass the terminator,
// because a nonzero needle character fails to match it.
bool containsWide(LPCWSTR haystack, LPCWSTR needle)
{
    if (needle[0] == 0)
        return true;
    for (size_t i = 0; haystack[i] != 0; ++i) {
        size_t j = 0;
        while (needle[j] != 0 && haystack[i + j] == needle[j])
            ++j;
        if (needle[j] == 0)
            return true;
    }
    return false;
}

int putAscii(PjlBuffer* out, const char* text)
{
    return pjl_PutBytes(out, text, static_cast<DWORD>(std::strlen(text)));
}

int putLineEnd(PjlBuffer* out)
{
    WCHAR lineEnd[2];
    pjl_GetLineEnd(lineEnd);
    return pjl_PutText(lineEnd, out);
}

// Appends every piece, or nothing: the first negative status ends it with the buffer as it was.
class Pieces {
public:
    // The starting length is remembered here, so create the object before the first piece that
    // should be undone with the others.
    explicit Pieces(PjlBuffer* out) : out_(out), start_(out->length) {}
    // After a failure later calls do nothing, so a chain can be written without checks and the
    // first status is the one result() reports.
    Pieces& text(LPCWSTR t) { return status_ < 0 ? *this : take(pjl_PutText(t, out_)); }
    Pieces& ascii(const char* t) { return status_ < 0 ? *this : take(putAscii(out_, t)); }
    Pieces& lineEnd() { return status_ < 0 ? *this : take(putLineEnd(out_)); }
    int result() const { return status_ < 0 ? status_ : static_cast<int>(out_->length - start_); }

private:
    Pieces& take(int result)
    {
        if (result < 0) {
            status_ = result;
            out_->length = start_;
        }
        return *this;
    }

    PjlBuffer* out_;
    DWORD start_;
    int status_ = 0;
};

int itemStatus(WORD status)
{
    return status == DMA_NO_RANGE ? kPjlItemNotFound : kPjlItemUnreadable;
}

// Class 4 counts as a fax device only while item 334 is 5; class 2 does so whatever the settings.
bool isFaxDevice(const PjlWriter* writer)
{
    return writer->deviceClass == 2 || (writer->deviceClass == 4 && pjl_ItemNumber(writer, 334) == 5);
}

// The ANSI code page's lead bytes; single-byte pages have none.
bool isLeadByte(BYTE byte)
{
    return IsDBCSLeadByteEx(GetACP(), byte) != FALSE;
}

// The name's characters as the printer takes them: single bytes 0x20-0x7E and 0xA1-0xDF, and
// double-byte characters when allowed (any, or those of 0x8140-0xFCFC).
bool nameCharsPass(const char* text, bool doubleByte, bool anyDoubleByte)
{
    for (size_t i = 0; text[i] != 0; ++i) {
        const auto b = static_cast<BYTE>(text[i]);
        // The lead byte test must come first, because a lead byte and its trail are judged as a
        // pair. On a single-byte code page no byte is a lead, so 0xE9 lands in the range test
        // below and is refused.
        if (isLeadByte(b) && text[i + 1] != 0) {
            const auto t = static_cast<BYTE>(text[i + 1]);
            const WORD pair = static_cast<WORD>(b << 8 | t);
            if (!doubleByte || (!anyDoubleByte && (pair < 0x8140 || pair > 0xFCFC)))
                return false;
            ++i;
        } else if (!((b >= 0x20 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF))) {
            return false;
        }
    }
    return true;
}

bool allBlanks(const char* text)
{
    // An empty text passes as blank, since the loop finds nothing against it.
    for (size_t i = 0; text[i] != 0; ++i) {
        if (text[i] == ' ')
            continue;
        // 0x81 0x40 is the double-byte space of Shift-JIS, so a name made of such spaces is blank
        // as well.
        if (static_cast<BYTE>(text[i]) == 0x81 && static_cast<BYTE>(text[i + 1]) == 0x40) {
            ++i;
            continue;
        }
        return false;
    }
    return true;
}

// Cuts an ANSI text to at most max bytes on a character boundary.
void cutAnsi(char* text, size_t max)
{
    size_t i = 0;
    while (text[i] != 0) {
        // With max 12 and a double-byte character starting at offset 11, 11 + 2 exceeds 12 and the
        // text is cut to 11 bytes, so no lone lead byte remains.
        const size_t step = isLeadByte(static_cast<BYTE>(text[i])) && text[i + 1] != 0 ? 2 : 1;
        if (i + step > max)
            break;
        i += step;
    }
    text[i] = 0;
}

// The user's name as the printer takes it: single bytes 0x20-0x7E and 0xA1-0xDF, double-byte
// lead 0x81-0xFC with trail 0x40-0xFC, not all blanks, cut to 255 bytes.
bool filterUserName(char* name)
{
    for (size_t i = 0; name[i] != 0; ++i) {
        const auto b = static_cast<BYTE>(name[i]);
        // A lead byte at the very end meets the terminator as its trail, 0, and fails the range
        // test; the index therefore does not step past the end.
        if (isLeadByte(b)) {
            const auto t = static_cast<BYTE>(name[i + 1]);
            if (b < 0x81 || b > 0xFC || t < 0x40 || t > 0xFC)
                return false;
            ++i;
        } else if (!((b >= 0x20 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF))) {
            return false;
        }
    }
    if (name[0] == 0 || allBlanks(name))
        return false;
    // Cutting comes after the checks, so a bad character beyond the limit still rejects the name.
    cutAnsi(name, 255);
    return true;
}

// Formats a setting by its stored type. The stored size must match the type exactly before bytes
// are taken from the slot; otherwise the result is kPjlSizeForType.
int writeTypedValue(PjlWriter* writer, WORD id, PjlBuffer* out)
{
    WORD type = 0;
    DWORD size = 0;
    DdmValueSlot slot{};
    const WORD status = ddm_GetValue(id, writer->info->devmode, writer->info->printerData, &type, &size, &slot);
    if (status != DMA_OK)
        return itemStatus(status);
    char number[32];
    const auto fitsType = [&](DWORD wanted) { return size == wanted; };
    switch (type) {
    case DDM_TYPE_BOOL:
        if (!fitsType(4))
            return kPjlSizeForType;
        // A nonzero byte anywhere in the four counts as ON, so values other than 1 do too.
        return putAscii(out, slot.bytes[0] | slot.bytes[1] | slot.bytes[2] | slot.bytes[3] ? "ON" : "OFF");
    case DDM_TYPE_SHORT:
    case DDM_TYPE_WORD: {
        if (!fitsType(2))
            return kPjlSizeForType;
        WORD v;
        std::memcpy(&v, slot.bytes, 2);
        if (type == DDM_TYPE_SHORT)
            std::snprintf(number, sizeof number, "%d", static_cast<int>(static_cast<SHORT>(v)));
        else
            std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(v));
        return putAscii(out, number);
    }
    case DDM_TYPE_LONG:
    case DDM_TYPE_DWORD:
    case DDM_TYPE_FONTFIELD: {
        if (!fitsType(4))
            return kPjlSizeForType;
        DWORD v;
        std::memcpy(&v, slot.bytes, 4);
        if (type == DDM_TYPE_DWORD)
            std::snprintf(number, sizeof number, "%lu", static_cast<unsigned long>(v));
        else
            std::snprintf(number, sizeof number, "%ld", static_cast<long>(static_cast<LONG>(v)));
        return putAscii(out, number);
    }
    case DDM_TYPE_BYTE:
        if (!fitsType(1))
            return kPjlSizeForType;
        // Printed as a signed number: 0xFF comes out as -1.
        std::snprintf(number, sizeof number, "%d", static_cast<int>(static_cast<signed char>(slot.bytes[0])));
        return putAscii(out, number);
    case DDM_TYPE_STRING: {
        WCHAR text[kTextChars];
        // The text is copied before filtering, which leaves the stored setting unchanged.
        ddm_CopyText(slot.pointer, size, text, kTextChars);
        pjl_FilterText(text, writer->quoted);
        return pjl_PutText(text, out);
    }
    case 7:
    case DDM_TYPE_LOGFONT: return kPjlBadType;
    default: return kPjlTypeNotWritable;
    }
}

// The document name in the ANSI code page when the printer takes its characters: at most 12
// bytes, or with option bit 1 (double-byte characters allowed) at most 24.
int writeDocumentName(PjlWriter* writer, char* name, size_t capacity)
{
    name[0] = 0;
    const LPCWSTR document = writer->info->documentName;
    if (document == nullptr || !pjl_WideToAnsi(document, name, capacity))
        return 0;
    // Filtering precedes the character check, so characters the filter removes do not reject the
    // name.
    pjl_FilterAnsiText(name, writer->quoted);
    const bool doubleByte = (writer->options & kPjlOptDoubleByteName) != 0;
    if (!nameCharsPass(name, doubleByte, false))
        return 0;
    // The limit is in bytes and the cut respects character boundaries, so the result may be a byte
    // shorter than the limit.
    cutAnsi(name, doubleByte ? 24 : 12);
    return 1;
}

// A missing or refused name sets *nothing, which makes pjl_WriteAttrValue take the command back
// instead of leaving it without a value.
int writeDocumentNameValue(PjlWriter* writer, PjlBuffer* out, bool* nothing)
{
    char name[kTextChars * 2];
    if (!writeDocumentName(writer, name, sizeof name) || name[0] == 0) {
        *nothing = true;
        return 0;
    }
    return pjl_PutAnsiText(name, out);
}

// Collects items 1834 to 1853, drops values outside 2 to 9998 and duplicates, and joins the rest
// in ascending order with colons: 5, 3, 5, 1 gives "3:5".
int writeDistinctValues(PjlWriter* writer, PjlBuffer* out)
{
    // One place per item read: 1834 to 1853 are 20 ids, so the insertion below cannot overrun the
    // array.
    WORD values[20];
    int n = 0;
    for (WORD id = 1834; id <= 1853; ++id) {
        const LONG v = pjl_ItemNumber(writer, id);
        if (v < 2 || v > 9998)
            continue;
        // Finds the first place whose value is not smaller. An equal value there is a duplicate;
        // otherwise the larger ones move up to make room.
        int at = 0;
        while (at < n && values[at] < v)
            ++at;
        if (at < n && values[at] == v)
            continue;
        for (int k = n; k > at; --k)
            values[k] = values[k - 1];
        values[at] = static_cast<WORD>(v);
        ++n;
    }
    // A value has at most four digits and one colon, so 6 characters for each leave room to spare.
    char text[20 * 6 + 1];
    size_t length = 0;
    for (int i = 0; i < n; ++i)
        length += static_cast<size_t>(
            std::snprintf(text + length, sizeof text - length, i == 0 ? "%u" : ":%u", static_cast<unsigned>(values[i])));
    return n == 0 ? 0 : putAscii(out, text);
}

// Gives the next moment the set hour and minute come round, as year:month:day:hour:minute.
int writeDelayedTime(PjlWriter* writer, PjlBuffer* out)
{
    const int hour = static_cast<BYTE>(pjl_ItemNumber(writer, 451));
    const int minute = static_cast<BYTE>(pjl_ItemNumber(writer, 452));
    const UtilTimeSnapshot now = util_RefreshTimeSnapshot();
    struct tm day = now.local;
    const long nowSeconds = (day.tm_hour * 60L + day.tm_min) * 60L + day.tm_sec;
    // A time already past today means tomorrow. Seconds count: 14:30 set at 14:30:10 compares
    // 52200 with 52210 and moves to the next day.
    if ((hour * 60L + minute) * 60L < nowSeconds)
        day.tm_mday += 1;
    // Noon keeps the normalised date clear of a daylight-saving change.
    day.tm_hour = 12;
    day.tm_min = 0;
    day.tm_sec = 0;
    day.tm_isdst = -1;
    // mktime also normalises the date, so that day 32 of January becomes February 1; the fields
    // are printed only after this call.
    if (mktime(&day) == static_cast<time_t>(-1))
        return kPjlBadFormatArguments;
    char text[48];
    std::snprintf(text, sizeof text, "%04d:%02d:%02d:%02d:%02d", day.tm_year + 1900, day.tm_mon + 1, day.tm_mday, hour,
                  minute);
    return putAscii(out, text);
}

// Looks the code up in the fixed names first; a custom code is turned into its form name and
// measured through the spooler, and any other code gives kPjlNotFound.
int writePaperName(PjlWriter* writer, WORD id, PjlBuffer* out)
{
    const LONG code = pjl_ItemNumber(writer, id);
    for (const PaperName& paper : kPaperNames)
        if (paper.code == code)
            return putAscii(out, paper.name);
    if (!ddm_IsCustomPaperCode(code))
        return kPjlNotFound;
    WCHAR name[kUtilCustomNameSize];
    if (!util_FormatCustomName(ddm_CustomPaperSlotOfCode(code), name, kUtilCustomNameSize))
        return kPjlNotFound;
    // GetFormW stores the form's strings behind the structure, hence the extra room for a name.
    alignas(FORM_INFO_1W) BYTE form[sizeof(FORM_INFO_1W) + kUtilCustomNameSize * sizeof(WCHAR) + 16];
    DWORD needed = 0;
    if (!GetFormW(writer->info->printer, name, 1, form, sizeof form, &needed))
        return kPjlNotFound;
    FORM_INFO_1W info;
    std::memcpy(&info, form, sizeof info);
    // Thousandths of a millimetre to tenths, then to whole millimetres.
    const auto millimetres = [](LONG thousandths) {
        // 215900 becomes 2159 tenths, then (2159 + 5) / 10 = 216; 279400 becomes 2794 and then
        // 279.
        return static_cast<unsigned>(static_cast<WORD>((thousandths / 100 + 5) / 10));
    };
    unsigned first = millimetres(info.Size.cx);
    unsigned second = millimetres(info.Size.cy);
    const LONG orientationBy = pjl_ItemNumber(writer, 409);
    // Item 409 says which item holds the orientation: 4 leads to 412, 264 to 413. Other values
    // leave the sides as the form gives them.
    const WORD orientation = orientationBy == 4 ? 412 : orientationBy == 264 ? 413 : 0;
    if (orientation != 0 && pjl_ItemNumber(writer, orientation) == 2)
        std::swap(first, second);
    char text[32];
    std::snprintf(text, sizeof text, "UNFIXED:%u:%u", first, second);
    return putAscii(out, text);
}

int writeFeedEdge(PjlWriter* writer, WORD id, PjlBuffer* out)
{
    // Item 438 decides unless id is 412 and one of three pairs holds: 404 with 407, 405 with 408,
    // or 406 with 409, the first being 1 and the second 4. Item 412 then decides for itself.
    WORD deciding = 438;
    if (id == 412 && ((pjl_ItemNumber(writer, 404) == 1 && pjl_ItemNumber(writer, 407) == 4) ||
                      (pjl_ItemNumber(writer, 405) == 1 && pjl_ItemNumber(writer, 408) == 4) ||
                      (pjl_ItemNumber(writer, 406) == 1 && pjl_ItemNumber(writer, 409) == 4)))
        deciding = 412;
    return putAscii(out, pjl_ItemNumber(writer, deciding) == 2 ? "SEF" : "LEF");
}

// Item 329: an 8-bit text, emptied once written.
int writeByteText(PjlWriter* writer, PjlBuffer* out, bool* nothing)
{
    *nothing = true;
    if (pjl_ItemNumber(writer, 1321) != 0)
        return 0;
    WORD type = 0;
    DWORD size = 0;
    DdmValueSlot slot{};
    if (ddm_GetValue(329, writer->info->devmode, writer->info->printerData, &type, &size, &slot) != DMA_OK ||
        slot.pointer == nullptr)
        return 0;
    char text[64] = {};
    const auto* bytes = static_cast<const char*>(slot.pointer);
    // Up to 49 bytes are read for a limit of 48. A double-byte character across the limit is then
    // seen whole and dropped by cutAnsi; with 48 bytes read, its lead byte would look like a
    // single character and stay.
    for (size_t i = 0; i < sizeof text - 1 && i < 49 && bytes[i] != 0; ++i)
        text[i] = bytes[i];
    pjl_FilterAnsiText(text, writer->quoted);
    cutAnsi(text, 48);
    if (text[0] == 0)
        return 0;
    *nothing = false;
    const int result = pjl_PutAnsiText(text, out);
    // The setting is emptied after a successful write only, so a full buffer does not lose the
    // text.
    if (result >= 0) {
        const WCHAR empty[1] = {0};
        const WCHAR* text = empty;
        ddm_SetValue(329, writer->info->devmode, writer->info->printerData, DDM_TYPE_STRING, sizeof empty, &text);
    }
    return result;
}

// Handles the ids whose text is not simply the stored value and passes the rest to
// writeTypedValue. *nothing tells the caller to drop the command as well, which a plain 0 does
// not.
int writeSpecialValue(PjlWriter* writer, WORD id, PjlBuffer* out, bool* nothing)
{
    const JobHeaderInfo* info = writer->info;
    switch (id) {
    case 12:
        if ((writer->options & (kPjlOptItem12A | kPjlOptItem12B)) == (kPjlOptItem12A | kPjlOptItem12B) &&
            pjl_ItemNumber(writer, 4099) == 0 && pjl_ItemNumber(writer, 8211) == 0 &&
            static_cast<DWORD>(pjl_ItemNumber(writer, 8205)) >= 0x01010903u && pjl_ItemNumber(writer, 18) == 1)
            return putAscii(out, "1");
        return writeTypedValue(writer, id, out);
    case 329: return writeByteText(writer, out, nothing);
    case 410:
    case 411: return writePaperName(writer, id, out);
    case 412:
    case 438: return writeFeedEdge(writer, id, out);
    case 435: {
        WCHAR text[64];
        pjl_ItemText(writer, 435, text, 64);
        pjl_FilterText(text, writer->quoted);
        // Leading zeros are dropped: "0042" is written as "42".
        size_t zeros = 0;
        while (text[zeros] == u'0')
            ++zeros;
        return pjl_PutText(text + zeros, out);
    }
    case 1831: {
        const LONG mode = pjl_ItemNumber(writer, 335);
        if (mode == 0) {
            const int r = writeTypedValue(writer, id, out);
            // A missing or unreadable item is reported as kPjlNotFound here, unlike for the
            // ordinary items.
            return r == kPjlItemNotFound || r == kPjlItemUnreadable ? kPjlNotFound : r;
        }
        if (mode != 1)
            return kPjlBadItem335;
        return writeDocumentNameValue(writer, out, nothing);
    }
    case kIdDocumentName: return writeDocumentNameValue(writer, out, nothing);
    case 1834: {
        // A result of 0 means no value was in range; a negative status leaves *nothing false, so
        // that it is passed on as an error.
        const int r = writeDistinctValues(writer, out);
        *nothing = r == 0;
        return r;
    }
    case kIdUserName: {
        // With item 5203 at 0 and item 1333 set, the line is left out altogether rather than
        // written with a substitute name.
        if (pjl_ItemNumber(writer, 5203) == 0 && pjl_ItemNumber(writer, 1333) != 0) {
            *nothing = true;
            return 0;
        }
        WCHAR wide[kTextChars];
        char name[kTextChars * 2];
        const bool known = util_GetUserName(wide, kTextChars) != nullptr && pjl_WideToAnsi(wide, name, sizeof name);
        if (known)
            pjl_FilterAnsiText(name, writer->quoted);
        // A name that cannot be read, converted or accepted is replaced by "UnknownUser", so the
        // line still appears. filterUserName has shortened name in place before it is passed on.
        return pjl_PutAnsiText(known && filterUserName(name) ? name : "UnknownUser", out);
    }
    case 8201: {
        if (info->item8201Flag != 1) {
            *nothing = true;
            return 0;
        }
        // One byte more than the field, so the text is terminated even when the field is full.
        char text[kPjlItem8201TextSize + 1] = {};
        std::memcpy(text, info->item8201Text, kPjlItem8201TextSize);
        pjl_FilterAnsiText(text, writer->quoted);
        return pjl_PutAnsiText(text, out);
    }
    case kIdDelayedTime: return writeDelayedTime(writer, out);
    case 1800:
        if (isFaxDevice(writer) && pjl_ItemNumber(writer, 1800) == 1) {
            char text[16];
            std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(pjl_ItemNumber(writer, 1801) & 0xFFFF),
                          static_cast<int>(pjl_ItemNumber(writer, 1802) & 0xFFFF));
            return putAscii(out, text);
        }
        return writeTypedValue(writer, id, out);
    case 1865:
        if (isFaxDevice(writer)) {
            WCHAR text[kTextChars];
            pjl_ItemText(writer, 1865, text, kTextChars);
            LPWSTR hidden = nullptr;
            // On success the scrambled text belongs to this function, which frees it once it has
            // been written.
            if (util_ScrambleText(1, text, &hidden) == 1) {
                const int r = pjl_PutText(hidden, out);
                GlobalFree(hidden);
                return r;
            }
        }
        return writeTypedValue(writer, id, out);
    default: return writeTypedValue(writer, id, out);
    }
}

// The key of a fixed value under "@PJL SET JOBATTR=": the value text up to and including its
// first "=", without a leading double quote. False when it has no "=".
bool jobAttrKey(const DddText& value, LPWSTR key, size_t keyChars)
{
    LPCWSTR text = value.text;
    // The value "@NAME=ON", opening quote included, yields the key @NAME= here.
    if (text[0] == u'"')
        ++text;
    size_t i = 0;
    while (text[i] != 0 && text[i] != u'=')
        ++i;
    if (text[i] != u'=')
        return false;
    // A key too long for the array is cut to leave room for the terminator.
    size_t n = i + 1 < keyChars ? i + 1 : keyChars - 1;
    std::memcpy(key, text, n * sizeof(WCHAR));
    key[n] = 0;
    return true;
}

// Returns 1 with a record the caller must release with ddd_FreeRecord, 0 past the last record, or
// kPjlRecordUnreadable. The loops over ordinals rely on the 0 to stop.
int readRecord(PjlWriter* writer, WORD ordinal, DddRecord** record)
{
    const uint16_t status = ddd_GetRecordByIndex(TRUE, ddm_Pair(writer->context), kJobAttrKind, ordinal, record);
    if (status == kDddOk)
        return 1;
    return status == kDddNotFound ? 0 : kPjlRecordUnreadable;
}

int writeSecondSideLine(PjlWriter* writer, PjlBuffer* out)
{
    if (!pjl_HasCapability(writer, kCapSecondSideStart) || pjl_ItemNumber(writer, 16) == 1)
        return 0;
    // Taken before the line is written: the offset kept in info is that of the line's first byte,
    // and it is stored only if the line went in.
    const DWORD at = out->length;
    char text[48];
    std::snprintf(text, sizeof text, "@PJL SET IWASIDE2START=%5d", static_cast<int>(writer->info->secondSideStart));
    const int r = Pieces(out).ascii(text).lineEnd().result();
    if (r > 0)
        writer->info->secondSidePosition = static_cast<LONG>(at);
    return r;
}

// Needs item 321 at 2, the option bit and item 446 at 1. The last word belongs to item 465 on
// models with the capability and to item 1328 on the others.
bool wantsBookletCount(PjlWriter* writer)
{
    if (pjl_ItemNumber(writer, 321) != 2 || (writer->options & kPjlOptBookletCount) == 0 ||
        pjl_ItemNumber(writer, 446) != 1)
        return false;
    return pjl_HasCapability(writer, kCapBookletItem465) ? pjl_ItemNumber(writer, 465) == 2
                                                          : pjl_ItemNumber(writer, 1328) == 1;
}

// Generates the lines that a record whose command starts with "%" stands for: the booklet count,
// the helper's attributes and the fax lines, in that order. A failure is passed up without taking
// earlier parts back, and pjl_WriteJobHeader then fails as a whole.
int writeExpansion(PjlWriter* writer, PjlBuffer* out)
{
    const DWORD start = out->length;
    if (wantsBookletCount(writer)) {
        const DWORD at = out->length;
        const int r = pjl_WriteBookletCount(writer, out);
        if (r < 0)
            return r;
        if (r > 0) {
            // With the sheet count still unknown the line is blank and its offset is kept, so that
            // it can be found again; with a known count 0 says there is no blank field.
            writer->info->bookletPosition = writer->info->bookletSheets == 0 ? at : 0;
            const int e = putLineEnd(out);
            if (e < 0)
                return e;
        }
    }
    if (writer->info->librarySwitch != 0) {
        WCHAR lineEnd[2];
        pjl_GetLineEnd(lineEnd);
        const int r = pjl_WriteHelperAttrs(writer, out, lineEnd);
        if (r < 0)
            return r;
    }
    // Class 4 needs item 4125 as well as item 334 here, which is stricter than isFaxDevice.
    if (writer->deviceClass == 2 ||
        (writer->deviceClass == 4 && pjl_ItemNumber(writer, 334) == 5 && pjl_ItemNumber(writer, 4125) != 0)) {
        const int r = pjl_WriteFaxLines(writer, out);
        if (r < 0)
            return r;
    }
    return static_cast<int>(out->length - start);
}

// The job mode line and the ordinal of the record it came from.
int writeJobModeLine(PjlWriter* writer, PjlBuffer* out, WrittenAttrMemory* memory, WORD* ordinalOut)
{
    // Takes the first job mode record that is not a repeat and whose conditions hold. Reaching the
    // end without one gives kPjlNotFound, which stops the header.
    for (WORD ordinal = 1;; ++ordinal) {
        DddRecord* record = nullptr;
        const int read = readRecord(writer, ordinal, &record);
        if (read <= 0)
            return read < 0 ? read : kPjlNotFound;
        int result = 0;
        bool found = false;
        if (sameText(record->jobAttr.command, kJobModeCommand) && !pjl_CheckAttrWritten(record, memory, writer->options)) {
            result = pjl_TestAttrCondition(record, writer->info->devmode, writer->info->printerData);
            if (result == 1) {
                found = true;
                const DWORD start = out->length;
                result = pjl_WriteAttrCommand(writer, record, out);
                if (result >= 0) {
                    const int e = putLineEnd(out);
                    result = e < 0 ? e : static_cast<int>(out->length - start);
                }
                if (result < 0)
                    out->length = start;
                // Remembering the command makes further job mode records count as repeats in the
                // main pass, where records are compared by command.
                copyWide(memory->lastCommand, 128, kJobModeCommand);
                memory->written = 1;
            }
        }
        // Freed before the status is looked at, so failures and successes release the record
        // alike.
        ddd_FreeRecord(&record, -1);
        if (result < 0)
            return result;
        if (found) {
            *ordinalOut = ordinal;
            return result;
        }
    }
}

} // namespace

// An unreadable item gives 0, so callers cannot tell it from a stored 0.
LONG pjl_ItemNumber(const PjlWriter* writer, WORD id)
{
    LONG value = 0;
    if (!ddm_ReadItemNumber(id, writer->info->devmode, writer->info->printerData, &value))
        return 0;
    return value;
}

// out is emptied before anything can fail, so it holds a valid text even when 0 is returned for a
// missing item or one of another type. outChars must not be 0.
size_t pjl_ItemText(const PjlWriter* writer, WORD id, LPWSTR out, size_t outChars)
{
    out[0] = 0;
    WORD type = 0;
    DWORD size = 0;
    DdmValueSlot slot{};
    if (ddm_GetValue(id, writer->info->devmode, writer->info->printerData, &type, &size, &slot) != DMA_OK ||
        type != DDM_TYPE_STRING || slot.pointer == nullptr)
        return 0;
    return ddm_CopyText(slot.pointer, size, out, outChars);
}

BOOL pjl_HasCapability(const PjlWriter* writer, DWORD bit)
{
    return ddd_TestCapabilityBit(writer->capabilities, ddd_CapabilityBit(bit)) ? TRUE : FALSE;
}

// Returns 1 when the record is to be skipped. That covers repeats and, in form-file mode, also
// records without the flag that lets them be written there.
int pjl_CheckAttrWritten(const DddRecord* record, WrittenAttrMemory* memory, DWORD options)
{
    const DddJobAttr& attr = record->jobAttr;
    const LPCWSTR command = attr.command.text != nullptr ? attr.command.text : u"";
    // What the record is compared and remembered by: its command; in JOBATTR form the value text
    // of a record with a value item, or the key of a fixed value under the JOBATTR command.
    enum class By { Command, ValueText, Key } by = By::Command;
    LPCWSTR compared = command;
    WCHAR key[128];
    if ((options & kPjlOptJobAttr) != 0 && hasText(attr.second)) {
        if (attr.value != 0) {
            by = By::ValueText;
            compared = attr.second.text;
        } else if (sameText(attr.command, kJobAttrCommand)) {
            // Only a fixed value under the JOBATTR command is identified by its key; without "="
            // it has none and is not treated as a repeat.
            if (!jobAttrKey(attr.second, key, 128))
                return 0;
            by = By::Key;
            compared = key;
        }
    }
    if (memory->written) {
        const bool repeat = by == By::Command     ? util_WcsEqual(memory->lastCommand, compared)
                            : by == By::ValueText ? util_WcsEqual(memory->lastKey, compared)
                                                  : containsWide(memory->lastKey, compared);
        if (repeat)
            return 1;
    }
    // Outside form-file mode nothing is remembered here, so what later records are compared with
    // is what writeJobModeLine stored.
    if ((memory->flags & kFormFileMode) == 0)
        return 0;
    WORD flagWord = 0;
    // A flag word that cannot be read counts as unflagged, and the record is skipped.
    if (ddd_GetVersionedField(record, &flagWord) == kDddOk && (flagWord & kFlagWrittenInFormFile) != 0)
        return 0;
    copyWide(by == By::Command ? memory->lastCommand : memory->lastKey, 128, compared);
    memory->written = 1;
    return 1;
}

// Writes command and value as a unit: if the value fails or is absent, the length goes back and
// the command disappears with it. The result includes the command's bytes.
int pjl_WriteAttrValue(PjlWriter* writer, LPCWSTR command, WORD ddmId, PjlBuffer* out)
{
    const DWORD start = out->length;
    const int c = pjl_PutText(command, out);
    if (c < 0)
        return c;
    bool nothing = false;
    const int v = writeSpecialValue(writer, ddmId, out, &nothing);
    if (v < 0 || nothing) {
        out->length = start;
        return v < 0 ? v : 0;
    }
    return static_cast<int>(out->length - start);
}

// A value id of 0 means a fixed text, written as it stands; otherwise the setting is looked up. In
// JOBATTR form the command @PJL SET JOBATTR=, the key @NAME= and the value Report give @PJL SET
// JOBATTR="@NAME=Report". The line end is left to the caller.
int pjl_WriteAttrCommand(PjlWriter* writer, const DddRecord* record, PjlBuffer* out)
{
    const DddJobAttr& attr = record->jobAttr;
    if (!hasText(attr.command))
        return kPjlNoCommand;
    if (attr.value == 0) {
        if (!hasText(attr.second))
            return kPjlNoValue;
        return pjl_PutKeyValue(attr.command.text, attr.second.text, out);
    }
    if ((writer->options & kPjlOptJobAttr) == 0) {
        writer->quoted = FALSE;
        return pjl_WriteAttrValue(writer, attr.command.text, attr.value, out);
    }
    // JOBATTR form: the value inside double quotes after its key, or a text item's value alone.
    const DWORD start = out->length;
    WCHAR prefix[kTextChars];
    copyWide(prefix, kTextChars, attr.command.text);
    bool quoted = hasText(attr.second);
    if (quoted) {
        util_WcsnCat(prefix, kTextChars, u"\"");
        util_WcsnCat(prefix, kTextChars, attr.second.text);
    } else if (attr.value != 435) {
        // Without a key, the item's type decides on quotes: texts get them and numbers do not.
        // Item 435 is excluded and goes out bare.
        WORD type = 0;
        DWORD size = 0;
        DdmValueSlot slot{};
        if (ddm_GetValue(attr.value, writer->info->devmode, writer->info->printerData, &type, &size, &slot) == DMA_OK &&
            type == DDM_TYPE_STRING) {
            quoted = true;
            util_WcsnCat(prefix, kTextChars, u"\"");
        }
    }
    // A JOBATTR value that begins with a double quote reads as a quoted one: none is let in.
    writer->quoted = TRUE;
    const int r = pjl_WriteAttrValue(writer, prefix, attr.value, out);
    // Reset at once, so that later values outside the quotes are filtered by the plain rules.
    writer->quoted = FALSE;
    // Only an overlong text is passed up as an error. Other failures drop this line and return 0,
    // so the header goes on without it; in the plain form above they would end it.
    if (r == kPjlTextTooLong)
        return r;
    if (r <= 0) {
        out->length = start;
        return 0;
    }
    if (quoted) {
        const int q = putAscii(out, "\"");
        if (q < 0) {
            out->length = start;
            return q;
        }
    }
    return static_cast<int>(out->length - start);
}

// The date, time and name lines go through one Pieces object, so if one does not fit none of them
// stays.
int pjl_WriteCommentLines(PjlWriter* writer, PjlBuffer* out)
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char date[48];
    char time[48];
    std::snprintf(date, sizeof date, "%02d/%02d/%04d", now.wMonth, now.wDay, now.wYear);
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", now.wHour, now.wMinute, now.wSecond);
    Pieces pieces(out);
    pieces.ascii("@PJL COMMENT ").ascii("DATE=").ascii(date).lineEnd();
    pieces.ascii("@PJL COMMENT ").ascii("TIME=").ascii(time).lineEnd();
    const LPCWSTR name = writer->info->documentName;
    char ansi[kTextChars * 2];
    // The ANSI copy serves only to judge the name, with double-byte characters of any range
    // allowed; the line itself is written from the wide text.
    if (name != nullptr && pjl_WideToAnsi(name, ansi, sizeof ansi) && ansi[0] != 0 && !allBlanks(ansi) &&
        nameCharsPass(ansi, true, true)) {
        pieces.ascii("@PJL COMMENT ").ascii("DNAME=").text(name).lineEnd();
    }
    return pieces.result();
}

// Writes no line end; writeExpansion adds it after a positive result.
int pjl_WriteBookletCount(PjlWriter* writer, PjlBuffer* out)
{
    if (pjl_HasCapability(writer, kCapNoBookletForItem334) && pjl_ItemNumber(writer, 334) == 3)
        return 0;
    const bool jobAttr = (writer->options & kPjlOptJobAttr) != 0;
    char text[64];
    // An unknown count of 0 is written as 38 or 20 blanks. The filled line needs 25 or 6
    // characters besides the number, so even an 11-character number fits into the same space.
    if (writer->info->bookletSheets != 0)
        std::snprintf(text, sizeof text, jobAttr ? "@PJL SET JOBATTR=\"@BKTP=%d\"" : "@BKTP=%d",
                      static_cast<int>(writer->info->bookletSheets));
    else
        std::snprintf(text, sizeof text, "%*s", jobAttr ? 38 : 20, "");
    return putAscii(out, text);
}

int pjl_WriteFaxLines(PjlWriter* writer, PjlBuffer* out)
{
    if (writer->info->faxRange == nullptr)
        return 0;
    return pjl_WriteFaxDestinations(writer, out);
}

int pjl_WriteJobModeLine(PjlWriter* writer, PjlBuffer* out, WrittenAttrMemory* memory)
{
    WORD ordinal = 0;
    return writeJobModeLine(writer, out, memory, &ordinal);
}

DWORD pjl_GetOptions(DdmContext* context)
{
    if (context == nullptr || context->primary == nullptr)
        return 0;
    return ddd_GetFieldValue(context->primary, kFieldOptions, 4, 0);
}

// Adds up room for every part the options may switch on, without reading the job's settings, so it
// can be called before the buffer for pjl_WriteJobHeader exists.
int pjl_EstimateHeaderSize(DdmContext* context, LPCWSTR documentName)
{
    if (context == nullptr || context->primary == nullptr)
        return kPjlNoSizeFields;
    const auto base = static_cast<LONG>(ddd_GetFieldValue(context->primary, kFieldHeaderBase, 4, 0));
    if (base <= 0)
        return kPjlNoSizeFields;
    const DWORD options = pjl_GetOptions(context);
    const bool j = (options & kPjlOptJobAttr) != 0;
    // Summed in 64 bits, so that a large fax block or name cannot wrap before the check against
    // the int range at the end.
    LONGLONG size = base + static_cast<LONG>(kPjlUelSize);
    size += j ? 20 : 0;
    size += (options & kPjlOptBookletCount) != 0 ? (j ? 139 : 121) : 98;
    // The JOBATTR form of this line and the next three sizes is 19 bytes longer, the length of
    // @PJL SET JOBATTR= with its opening and closing quotes.
    size += (options & kPjlOptHelperNup) != 0 ? (j ? 37 : 18) : 0;
    size += (options & kPjlOptHelperHostAddress) != 0 ? (j ? 67 : 48) : 0;
    size += (options & kPjlOptHelperHostName) != 0 ? (j ? 66 : 47) : 0;
    size += j ? 66 : 47;
    const int deviceClass = ddd_GetDeviceClass(context->primary);
    if (deviceClass == 2 || deviceClass == 4) {
        const DWORD lines = ddd_GetFieldValue(context->primary, kFieldFaxLines, 2, 0);
        const DWORD bytes = ddd_GetFieldValue(context->primary, kFieldFaxLineBytes, 2, 0);
        // A fax-capable model must state both numbers, since the room for its lines is their
        // product.
        if (lines == 0 || bytes == 0)
            return kPjlNoSizeFields;
        size += static_cast<LONGLONG>(lines) * bytes + (j ? 40 : 21);
    }
    size += 178;
    size += 3 * 13 + 6 + 5 + 5;
    size += 663;
    // The document name's own bytes: up to 3 of UTF-8 for a character.
    if (documentName != nullptr) {
        // A name of 10 units adds 30 bytes. A surrogate pair is counted as 6, more than the 4
        // bytes UTF-8 needs for it.
        for (size_t i = 0; documentName[i] != 0; ++i)
            size += 3;
    }
    return size > 0x7FFFFFFF ? kPjlNoSizeFields : static_cast<int>(size);
}

// Returns the header's length in bytes or a negative status. After a failure the buffer may hold
// part of a header, so its content must not be used.
int pjl_WriteJobHeader(DdmContext* context, JobHeaderInfo* info, BYTE* buffer, DWORD capacity)
{
    if (buffer == nullptr)
        return kPjlNoBuffer;
    if (context == nullptr || context->primary == nullptr || info == nullptr)
        return kPjlBadFormatArguments;
    PjlWriter writer{};
    writer.context = context;
    writer.info = info;
    writer.options = pjl_GetOptions(context);
    ddd_GetCapabilityBits(context->primary, writer.capabilities);
    writer.deviceClass = ddd_GetDeviceClass(context->primary);
    WORD osClass = 0;
    // The mode is switched on here but not off: on other systems the mode already in force stays
    // and is what pjl_GetTextMode reports below.
    if (util_GetOsClass(&osClass) == 1 && (osClass & 0xFF00) == 0x200)
        pjl_SetTextMode(1);
    WrittenAttrMemory memory{};
    if (pjl_ItemNumber(&writer, 336) == 1)
        memory.flags |= kFormFileMode;
    // Cleared first, so that 0 can mean "no such line": the UEL occupies the start of the buffer,
    // and a real line lies further on.
    info->bookletPosition = 0;
    info->secondSidePosition = 0;

    PjlBuffer out{buffer, capacity, 0};
    int status = pjl_PutUel(&out);
    // Record ordinals start at 1, so 0 matches none of them when no job mode line was written.
    WORD jobModeOrdinal = 0;
    if (status >= 0 && pjl_GetTextMode() == 1) {
        status = writeJobModeLine(&writer, &out, &memory, &jobModeOrdinal);
        if (status >= 0) {
            status = Pieces(&out).ascii("@PJL SET STRINGCODESET=").ascii("UTF8").lineEnd().result();
        }
    }
    if (status >= 0)
        status = pjl_WriteCommentLines(&writer, &out);
    if (status >= 0)
        status = writeSecondSideLine(&writer, &out);
    for (WORD ordinal = 1; status >= 0; ++ordinal) {
        DddRecord* record = nullptr;
        const int read = readRecord(&writer, ordinal, &record);
        if (read <= 0) {
            status = read;
            break;
        }
        // The job mode line is written once, right after the UEL.
        if (ordinal != jobModeOrdinal && !pjl_CheckAttrWritten(record, &memory, writer.options)) {
            const int holds = pjl_TestAttrCondition(record, info->devmode, info->printerData);
            if (holds < 0) {
                status = holds;
            } else if (holds == 1) {
                const DddText& command = record->jobAttr.command;
                // Such a command is a marker and is not itself written; where the record stands
                // among the others decides where the generated lines go.
                if (hasText(command) && command.text[0] == u'%') {
                    status = writeExpansion(&writer, &out);
                } else {
                    status = pjl_WriteAttrCommand(&writer, record, &out);
                    // A result of 0 means the record produced no text, and a line end would then
                    // leave an empty line in the header.
                    if (status > 0)
                        status = putLineEnd(&out);
                }
            }
        }
        // Reached on failure too, since the loop tests status only after the record has been
        // released.
        ddd_FreeRecord(&record, -1);
    }
    // Released after the last record, because the handle is kept in the writer for the whole pass;
    // it is null if no helper was loaded.
    if (writer.helper != nullptr)
        FreeLibrary(writer.helper);
    if (status < 0) {
        // Offsets noted before the failure would point into a header that is not used, so they are
        // cleared again.
        info->bookletPosition = 0;
        info->secondSidePosition = 0;
        return status;
    }
    return static_cast<int>(out.length);
}
