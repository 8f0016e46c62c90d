/*
 * Turns a block of fax destinations into attribute lines of the job header. pjl_LoadFaxSendList
 * takes a private copy and checks its tag and size; the getters then copy the header or one record
 * out of it, relying on that check. pjl_WriteFaxDestinations reads the sender's settings once,
 * formats each destination in the writer's range with pjl_FormatFaxAttr and appends the line to
 * the output. If one line fails, the output length returns to where it started, so a partial list
 * is not left behind.
 */
#include "pjl_Fax.h"

#include <cstdio>
#include <cstring>

#include "Memory.h"
#include "pjl_Header.h"
#include "reg_PrinterData.h"
#include "util_CodePage.h"
#include "util_Scramble.h"

namespace {

constexpr char16_t kFaxTag[] = u"DFAX001";

// Copied out bytewise, since the block is a plain byte pointer with no promise of alignment.
WORD headerCount(const BYTE* block)
{
    WORD count;
    std::memcpy(&count, block + offsetof(DmaFaxHeader, count), sizeof count);
    return count;
}

} // namespace

// The caller owns the returned copy; the given block is left untouched. *count is cleared first,
// so it is 0 on the failure paths.
BYTE* pjl_LoadFaxSendList(HANDLE printer, DWORD size, const BYTE* block, WORD* count)
{
    if (count != nullptr)
        *count = 0;
    BYTE* copy = nullptr;
    if (block != nullptr) {
        // A size of 0 still asks for one byte, so that null means a failed allocation; the size
        // check below then refuses the block.
        copy = static_cast<BYTE*>(GlobalAlloc(GPTR, size != 0 ? size : 1));
        if (copy == nullptr)
            return nullptr;
        std::memcpy(copy, block, size);
    } else if (!reg_ReadFaxSendList(printer, &copy, &size)) {
        return nullptr;
    }
    // The tag and count are read only from a block that holds the whole header, and the records
    // are read by the count: a block must hold every one of them.
    bool sound = copy != nullptr && size >= kPjlFaxHeaderSize &&
                 std::memcmp(copy, kFaxTag, sizeof kFaxTag) == 0 &&
                 size - kPjlFaxHeaderSize >= DWORD{headerCount(copy)} * kPjlFaxRecordSize;
    // A count of 2 needs 1442 + 2 * 742 = 2926 bytes. The header size is tested before it is
    // subtracted, because the unsigned difference would otherwise wrap to a huge value and pass.
    if (!sound) {
        if (copy != nullptr)
            GlobalFree(copy);
        return nullptr;
    }
    if (count != nullptr)
        *count = headerCount(copy);
    return copy;
}

int pjl_FreeFaxSendList(BYTE* block)
{
    if (block != nullptr)
        GlobalFree(block);
    return 1;
}

int pjl_GetFaxHeader(const BYTE* block, DmaFaxHeader* out)
{
    if (block == nullptr || out == nullptr)
        return 0;
    std::memcpy(out, block, kPjlFaxHeaderSize);
    return 1;
}

int pjl_GetFaxDestination(const BYTE* block, WORD index, DmaRecord5* out)
{
    if (block == nullptr || out == nullptr || index >= headerCount(block))
        return 0;
    // Records follow the header without gaps: index 1 starts at 1442 + 742 = 2184.
    std::memcpy(out, block + kPjlFaxHeaderSize + DWORD{index} * kPjlFaxRecordSize, kPjlFaxRecordSize);
    return 1;
}

namespace {

constexpr char kFaxJobAttrPrefix[] = "@PJL SET JOBATTR=\"";
constexpr size_t kNumberPartLimit = 128; // the number with items 1 to 4, braces included
constexpr size_t kTextItemsLimit = 47;   // items 5 and 6 together stay below it
constexpr size_t kPieceBytes = 1024;

// A wide text of the destination in the ANSI code page, its control characters (and double
// quotes inside quotes) dropped first; false when it cannot be converted or does not fit.
bool ansiText(LPCWSTR text, size_t chars, BOOL quoted, char* out, size_t outBytes)
{
    // Filtering edits the text in place, so it works on a copy and the destination stays as it
    // was. The chars bound matters for a field filled to its end without a terminator.
    WCHAR copy[kPieceBytes];
    size_t n = 0;
    while (n < chars && n + 1 < kPieceBytes && text[n] != 0) {
        copy[n] = text[n];
        ++n;
    }
    copy[n] = 0;
    pjl_FilterText(copy, quoted);
    if (copy[0] == 0) {
        out[0] = 0;
        return true;
    }
    return pjl_WideToAnsi(copy, out, outBytes);
}

// The ANSI text hidden for the printer: scrambled and base64, as util_ScrambleText hides the
// same text in its wide form.
bool scrambledText(const char* ansi, char* out, size_t outBytes)
{
    const auto n = static_cast<LONG>(std::strlen(ansi));
    LONG length = 0;
    // The encoded size is checked before encoding, and the resulting length must stay below
    // outBytes to leave room for the terminator. An empty text fails, so callers test for one
    // first.
    if (n <= 0 || util_Base64EncodedSize(n) > static_cast<LONG>(outBytes) ||
        util_ScrambleEncode(reinterpret_cast<const BYTE*>(ansi), n, out, &length, static_cast<LONG>(outBytes)) != 0 ||
        length < 0 || length >= static_cast<LONG>(outBytes))
        return false;
    out[length] = 0;
    return true;
}

// A text of fixed capacity that takes a piece whole or not at all; after a refused add the earlier
// content still stands.
class Text {
public:
    bool add(const char* piece)
    {
        const size_t n = std::strlen(piece);
        if (length_ + n >= sizeof bytes_)
            return false;
        // The terminator is copied along, which keeps text() valid after every add.
        std::memcpy(bytes_ + length_, piece, n + 1);
        length_ += n;
        return true;
    }
    size_t length() const { return length_; }
    const char* text() const { return bytes_; }

private:
    char bytes_[kPieceBytes * 2] = {};
    size_t length_ = 0;
};

// Comma-separated one- or two-digit numbers as four-digit groups; false for any other entry.
bool digitGroups(const char* list, Text& out)
{
    for (size_t i = 0; list[i] != 0;) {
        size_t n = 0;
        while (list[i + n] != 0 && list[i + n] != ',')
            ++n;
        if (n < 1 || n > 2)
            return false;
        char group[5] = {'0', '0', '0', '0', 0};
        for (size_t k = 0; k < n; ++k) {
            if (list[i + k] < '0' || list[i + k] > '9')
                return false;
            // Digits are set against the right end of the group: "5,12" becomes "00050012".
            group[4 - n + k] = list[i + k];
        }
        if (!out.add(group))
            return false;
        i += n;
        if (list[i] == ',') {
            ++i;
            // A comma must be followed by another number, so "5," fails, as does "5,,12" through
            // its empty entry. An empty list passes and adds nothing.
            if (list[i] == 0)
                return false;
        }
    }
    return true;
}

int failLine(LONG* length)
{
    if (length != nullptr)
        *length = -1;
    return 0;
}

// quoted must match the form of the lines written later: it decides whether double quotes are
// dropped from the prefixes too.
void readSender(PjlWriter* writer, FaxSenderInfo* sender, BOOL quoted)
{
    *sender = {};
    sender->item4111 = static_cast<WORD>(pjl_ItemNumber(writer, 4111));
    pjl_ItemText(writer, 5141, sender->firstPrefix, 64);
    pjl_FilterText(sender->firstPrefix, quoted);
    sender->firstValue = pjl_ItemNumber(writer, 5142);
    pjl_ItemText(writer, 5143, sender->secondPrefix, 64);
    pjl_FilterText(sender->secondPrefix, quoted);
    sender->secondValue = pjl_ItemNumber(writer, 5144);
    sender->noPrefixValue = pjl_ItemNumber(writer, 5145);
}

} // namespace

// Builds the line from the number, its braced items in the order 1 or 4, 2, 3, 5, 6, and the
// surrounding command. When item1794 is 1 the number stands alone in single quotes, without prefix
// or braced items.
int pjl_FormatFaxAttr(int form, const DmaRecord5* destination, const FaxSenderInfo* sender, DWORD bufferSize,
                      BOOL jobAttr, int /*reserved*/, char* buffer, LONG* length)
{
    if (destination == nullptr || sender == nullptr || (form != 1 && form != 2))
        return failLine(length);
    char number[kPieceBytes];
    if (!ansiText(destination->item1795, 129, jobAttr, number, sizeof number))
        return failLine(length);
    // The number part as counted (texts before scrambling) and as written.
    Text counted;
    Text written;
    // Two versions grow side by side: the limit is tested on the readable one and the line takes
    // the other. They differ only in item 4 of form 2, so scrambling does not change which
    // destinations pass the limit.
    const auto both = [&](const char* piece) { return counted.add(piece) && written.add(piece); };
    Text items56;
    Text items56Written;
    if (destination->item1794 == 1) {
        if (!both("'") || !both(number) || !both("'"))
            return failLine(length);
    } else {
        char prefix[kPieceBytes] = {};
        // item1796 picks the prefix together with its value: 2 the first pair, 1 the second,
        // anything else no prefix and noPrefixValue.
        LONG prefixValue = sender->noPrefixValue;
        if (destination->item1796 == 2) {
            if (!ansiText(sender->firstPrefix, 64, jobAttr, prefix, sizeof prefix))
                return failLine(length);
            prefixValue = sender->firstValue;
        } else if (destination->item1796 == 1) {
            if (!ansiText(sender->secondPrefix, 64, jobAttr, prefix, sizeof prefix))
                return failLine(length);
            prefixValue = sender->secondValue;
        }
        if (!both(prefix) || !both(number))
            return failLine(length);
        char piece[kPieceBytes];
        if (destination->item1811 == 2) {
            char list[kPieceBytes];
            if (!ansiText(destination->item1816, 60, jobAttr, list, sizeof list))
                return failLine(length);
            // With item1814 = 7, item1815 = 1 and the list "5,12" the whole item reads
            // {10007100050012}: 1, 0007, 1, 0005, 0012.
            std::snprintf(piece, sizeof piece, "{%d%04d%d", 1, static_cast<int>(destination->item1814),
                          destination->item1815 == 1 ? 1 : 0);
            Text groups;
            if (!both(piece) || !digitGroups(list, groups) || !both(groups.text()) || !both("}"))
                return failLine(length);
        } else if (destination->item1811 == 1) {
            char text[kPieceBytes];
            if (!ansiText(destination->item1813, 9, jobAttr, text, sizeof text))
                return failLine(length);
            char hidden[kPieceBytes] = {};
            if (form == 2 && text[0] != 0 && !scrambledText(text, hidden, sizeof hidden))
                return failLine(length);
            // With item1812 = 3 and the text "12" form 1 writes {4000312}; form 2 puts the
            // scrambled text in place of "12".
            std::snprintf(piece, sizeof piece, "{%d%04d", 4, static_cast<int>(destination->item1812));
            if (!both(piece) || !counted.add(text) || !written.add(form == 2 ? hidden : text) || !both("}"))
                return failLine(length);
        }
        std::snprintf(piece, sizeof piece, "{%d%d}", 2, prefixValue != 0 ? 1 : 0);
        if (!both(piece))
            return failLine(length);
        if (destination->item1810 > 2)
            return failLine(length);
        // item1810 values 0, 1 and 2 give {30}, {32} and {34}; larger ones were refused above.
        std::snprintf(piece, sizeof piece, "{%d%d}", 3, destination->item1810 * 2);
        if (!both(piece))
            return failLine(length);
        char text5[kPieceBytes];
        char text6[kPieceBytes];
        if (!ansiText(destination->item1817, 21, jobAttr, text5, sizeof text5) ||
            !ansiText(destination->item1818, 21, jobAttr, text6, sizeof text6))
            return failLine(length);
        if (text5[0] != 0 && !(items56.add("{5") && items56.add(text5) && items56.add("}") &&
                               items56Written.add("{5") && items56Written.add(text5) && items56Written.add("}")))
            return failLine(length);
        if (text6[0] != 0) {
            char hidden[kPieceBytes];
            if (form == 2 && !scrambledText(text6, hidden, sizeof hidden))
                return failLine(length);
            if (!(items56.add("{6") && items56.add(text6) && items56.add("}") && items56Written.add("{6") &&
                  items56Written.add(form == 2 ? hidden : text6) && items56Written.add("}")))
                return failLine(length);
        }
    }
    // Braces and item digits count towards both limits: 128 is still accepted for the number part,
    // while items 5 and 6 may reach 46.
    if (counted.length() > kNumberPartLimit || items56.length() >= kTextItemsLimit)
        return failLine(length);
    // The JOBATTR form adds 18 characters in front and a closing quote; 6 is the "@FANU=" or
    // "@FAEN=" key and 2 the CR LF. For the number part '123' in JOBATTR form that is 19 + 6 + 5 +
    // 2 = 32.
    const size_t line = (jobAttr ? sizeof kFaxJobAttrPrefix - 1 + 1 : 0) + 6 + written.length() +
                        items56Written.length() + 2;
    // Equality fails too, because the terminator needs one more byte. The test also applies when
    // buffer is null.
    if (line >= bufferSize)
        return failLine(length);
    if (buffer != nullptr) {
        std::snprintf(buffer, bufferSize, "%s%s%s%s%s\r\n", jobAttr ? kFaxJobAttrPrefix : "",
                      form == 2 ? "@FAEN=" : "@FANU=", written.text(), items56Written.text(), jobAttr ? "\"" : "");
    }
    if (length != nullptr)
        *length = static_cast<LONG>(line);
    return 1;
}

int pjl_WriteFaxDestinations(PjlWriter* writer, PjlBuffer* out)
{
    const FaxRange* range = writer->info->faxRange;
    const LONG count = pjl_ItemNumber(writer, 380);
    // The range is inclusive at both ends, so last must lie below the count; with item 380 at 3
    // the highest last is 2.
    if (range == nullptr || range->block == nullptr || range->first > range->last || range->last >= count)
        return kPjlNotFound;
    const BOOL jobAttr = (writer->options & kPjlOptJobAttr) != 0 ? TRUE : FALSE;
    FaxSenderInfo sender;
    readSender(writer, &sender, jobAttr);
    DmaFaxHeader header;
    if (!pjl_GetFaxHeader(range->block, &header))
        return kPjlNotFound;
    // The settings and the block must describe the same list; when they disagree no line is
    // written and 0 is returned.
    if (header.count != count)
        return 0;
    const int form = (writer->options & kPjlOptFaxForm2) != 0 ? 2 : 1;
    const DWORD start = out->length;
    // The counter is wider than the WORD bounds, so the loop also ends when last is 65535.
    for (DWORD i = range->first; i <= range->last; ++i) {
        DmaRecord5 destination;
        char line[kPjlFaxLineSize];
        LONG length = 0;
        if (!pjl_GetFaxDestination(range->block, static_cast<WORD>(i), &destination) ||
            !pjl_FormatFaxAttr(form, &destination, &sender, kPjlFaxLineSize, jobAttr, 0, line, &length)) {
            // Lines already appended for earlier destinations are taken back as well.
            out->length = start;
            return kPjlNotFound;
        }
        const int r = pjl_PutAnsiText(line, out);
        if (r < 0) {
            out->length = start;
            return r;
        }
    }
    return static_cast<int>(out->length - start);
}
