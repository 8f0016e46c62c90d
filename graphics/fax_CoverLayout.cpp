// The fax cover sheet's text items: laid out from the built-in groups in the variant chosen, filled
// from the resource strings and the destination's and cover settings' texts, split into lines and
// placed.
#include <cstring>
#include <iterator>

#include "CodePage.h"
#include "Loader.h"
#include "ddm_Value.h"
#include "fax_Fax.h"
#include "pdev_Job.h"
#include "pdev_Pdev.h"
#include "util_Module.h"

namespace {

// Turns the cover settings and one destination record into a flat list of positioned text items.
// fax_BuildItemList walks groups 1 to 4 in the chosen variant, rowText finds the string for each
// row, and fax_PlaceText computes positions and splits long texts before addItem appends them.
// Positions are in tenths of a millimetre with y growing down the page, and sizes are in tenths of
// a point. The info and sender structures must be read first, and they need the destination count
// already set in the fax fields.
constexpr int kResourceChars = 49;

// Group rows: kind, string id, font, right-aligned, vertical alignment, size, x, y, line width,
// maximum lines, line pitch.
constexpr FaxLayoutRow kGroup1[2][2] = {
    {{1, 1774, 1, 1, 0, 100, 1750, 518, 0, 1, 0}, {0, 0, 1, 1, 0, 100, 1397, 518, 0, 1, 0}},
    {{1, 1775, 1, 1, 0, 100, 1750, 518, 0, 1, 0}, {0, 0, 1, 1, 0, 100, 1715, 518, 0, 1, 0}},
};
// Variant 0 has the two marker rows, kinds 3 and 5, that variant 1 leaves out, so the variants
// need arrays of different lengths.
constexpr FaxLayoutRow kGroup2Variant0[] = {
    {1, 1776, 1, 0, 0, 110, 350, 680, 0, 1, 0},   {2, 0, 1, 0, 0, 145, 680, 669, 40, 1, 0},
    {3, 0, 1, 0, 0, 120, 1708, 676, 0, 1, 0},     {4, 0, 1, 0, 0, 90, 680, 762, 40, 2, 40},
    {5, 0, 1, 1, 0, 90, 1750, 762, 0, 1, 0},      {7, 1778, 1, 0, 0, 90, 350, 870, 0, 1, 0},
    {8, 0, 1, 0, 0, 120, 680, 864, 100, 1, 0},
};
constexpr FaxLayoutRow kGroup2Variant1[] = {
    {1, 1777, 1, 0, 0, 110, 350, 680, 0, 1, 0}, {2, 0, 1, 0, 0, 145, 680, 669, 40, 1, 0},
    {4, 0, 1, 0, 0, 90, 680, 762, 40, 2, 40},   {7, 1779, 1, 0, 0, 90, 350, 870, 0, 1, 0},
    {8, 0, 1, 0, 0, 120, 680, 864, 100, 1, 0},
};
// The variants differ only in string ids; a position changed in one has to be changed in the other
// to keep them alike.
constexpr FaxLayoutRow kGroup3[2][7] = {
    {{1, 1780, 1, 0, 0, 110, 350, 1021, 0, 1, 0}, {2, 0, 1, 0, 0, 145, 680, 1010, 40, 1, 0},
     {4, 0, 1, 0, 0, 90, 680, 1101, 40, 5, 40},   {1, 1782, 1, 0, 0, 90, 350, 1335, 0, 1, 0},
     {6, 0, 1, 0, 0, 140, 680, 1323, 30, 1, 0},   {1, 1784, 1, 0, 0, 90, 350, 1418, 0, 1, 0},
     {8, 0, 1, 0, 0, 140, 680, 1406, 30, 1, 0}},
    {{1, 1781, 1, 0, 0, 110, 350, 1021, 0, 1, 0}, {2, 0, 1, 0, 0, 145, 680, 1010, 40, 1, 0},
     {4, 0, 1, 0, 0, 90, 680, 1101, 40, 5, 40},   {1, 1783, 1, 0, 0, 90, 350, 1335, 0, 1, 0},
     {6, 0, 1, 0, 0, 140, 680, 1323, 30, 1, 0},   {1, 1785, 1, 0, 0, 90, 350, 1418, 0, 1, 0},
     {8, 0, 1, 0, 0, 140, 680, 1406, 30, 1, 0}},
};
// The kind 10 row allows 16 lines at a pitch of 49, so its last line sits at 1744 + 15 * 49 =
// 2479.
constexpr FaxLayoutRow kGroup4[2][4] = {
    {{1, 1786, 1, 0, 0, 100, 350, 1650, 0, 1, 0}, {9, 0, 1, 0, 0, 130, 680, 1640, 40, 1, 0},
     {1, 1788, 1, 0, 0, 90, 350, 1744, 0, 1, 0},  {10, 0, 1, 0, 0, 110, 680, 1744, 40, 16, 49}},
    {{1, 1787, 1, 0, 0, 100, 350, 1650, 0, 1, 0}, {9, 0, 1, 0, 0, 130, 680, 1640, 40, 1, 0},
     {1, 1789, 1, 0, 0, 90, 350, 1744, 0, 1, 0},  {10, 0, 1, 0, 0, 110, 680, 1744, 40, 16, 49}},
};

LONG effective(PdevState* pdev, WORD id)
{
    return static_cast<LONG>(ddm_GetEffectiveValue(pdev->devmode, pdev->printerData, id));
}

template <size_t N>
void readText(PdevState* pdev, WORD id, WCHAR (&out)[N])
{
    std::memset(out, 0, sizeof out);
    // A null string leaves the zeroed buffer empty, and a long one is cut at N - 1 characters to
    // keep the terminator.
    LPCWSTR text = pdev_GetDdmString(pdev, id);
    for (size_t i = 0; text != nullptr && i + 1 < N && text[i] != 0; ++i)
        out[i] = text[i];
}

void addItem(FaxItemList* list, LONG x, LONG y, LONG size, SHORT font, LPCWSTR text)
{
    // Items beyond the limit are dropped without an error, so the cover is still sent with those
    // that fit.
    if (list->count >= kFaxMaxItems)
        return;
    FaxTextItem& item = list->items[list->count++];
    item = FaxTextItem{};
    item.x = static_cast<SHORT>(x);
    item.y = static_cast<SHORT>(y);
    item.size = static_cast<SHORT>(size);
    item.font = font;
    for (DWORD i = 0; i < kFaxItemTextChars && text[i] != 0; ++i)
        item.text[i] = text[i];
}

void resourceString(UINT id, WCHAR (&out)[kResourceChars + 1])
{
    // Cleared first, so a missing module or string id reads as an empty text.
    std::memset(out, 0, sizeof out);
    HMODULE module = util_GetResourceModule();
    if (module != nullptr)
        LoadStringW(module, id, out, kResourceChars + 1);
}

// Borrowed pointers that live only as long as one fax_BuildItemList call.
struct ItemSource {
    const FaxCoverRecord* record;
    const FaxCoverInfo* info;
    const FaxSender* sender;
};

// The text of a row, into out; empty when the row has none.
void rowText(int group, const FaxLayoutRow& row, const ItemSource& s, WCHAR* out, DWORD capacity)
{
    out[0] = 0;
    auto copy = [&](LPCWSTR text) {
        DWORD n = 0;
        for (; text != nullptr && n + 1 < capacity && text[n] != 0; ++n)
            out[n] = text[n];
        out[n] = 0;
    };
    // Starts at the current terminator, so on an empty buffer it does the same as copy.
    auto append = [&](LPCWSTR text) {
        DWORD n = 0;
        while (out[n] != 0)
            ++n;
        for (DWORD i = 0; text != nullptr && n + 1 < capacity && text[i] != 0; ++i)
            out[n++] = text[i];
        out[n] = 0;
    };
    WCHAR resource[kResourceChars + 1];
    const FaxCoverInfo& info = *s.info;
    const DmaRecord5& d = s.record->destination;
    const bool broadcast = info.broadcast == 1;
    // A destination of kind 1 or a broadcast names no fax number.
    const bool numbered = d.item1794 != 1 && !broadcast;
    // A selector other than 1 or 2 prints nothing, and neither does a broadcast.
    auto marker = [&](WORD selector, UINT whenOne, UINT whenTwo) {
        if (broadcast || (selector != 1 && selector != 2))
            return;
        resourceString(selector == 1 ? whenOne : whenTwo, resource);
        copy(resource);
    };
    // Kind 1 is a fixed label in any group, so it is settled before the switch on group and kind.
    if (row.kind == 1) {
        resourceString(static_cast<UINT>(row.stringId), resource);
        copy(resource);
        return;
    }
    // Group and kind form one key, such as 4 * 100 + 10 = 410; this stays unambiguous while kinds
    // are below 100.
    switch (group * 100 + row.kind) {
    case 100: copy(info.text10); break;
    case 202: copy(broadcast ? info.broadcastTo : d.item1797); break;
    case 203: marker(info.marker1807, 1770, 1771); break;
    case 204: if (!broadcast) copy(d.item1798); break;
    case 205: marker(info.marker1808, 1772, 1773); break;
    case 207:
        // The same test guards the number in kind 8, so label and number appear or vanish
        // together.
        if (numbered) {
            resourceString(static_cast<UINT>(row.stringId), resource);
            copy(resource);
        }
        break;
    case 208:
        if (numbered) {
            // Without the prefix the buffer is still empty and append writes the number alone;
            // prefix 9 and number 123 give 9123.
            if (info.prefixFlag == 1)
                copy(d.item1796 == 2 ? s.sender->prefix5141 : s.sender->prefix5143);
            append(d.item1795);
        }
        break;
    case 302: copy(info.text1820); break;
    case 304: copy(info.text1821); break;
    case 306: copy(info.text1822); break;
    case 308: copy(info.text1823); break;
    case 409: copy(s.record->shortText); break;
    case 410: copy(s.record->longText); break;
    default: break;
    }
}

}

const FaxLayoutRow* fax_LayoutGroup(int group, int variant, DWORD* count)
{
    // Any nonzero variant counts as 1, which keeps the table index in range.
    const int v = variant != 0 ? 1 : 0;
    switch (group) {
    case 1: *count = 2; return kGroup1[v];
    case 2:
        *count = v ? std::size(kGroup2Variant1) : std::size(kGroup2Variant0);
        return v ? kGroup2Variant1 : kGroup2Variant0;
    case 3: *count = 7; return kGroup3[v];
    case 4: *count = 4; return kGroup4[v];
    // A count of 0 keeps the caller's row loop from touching the null table.
    default: *count = 0; return nullptr;
    }
}

int fax_ReadCoverInfo(PdevState* pdev, FaxCoverInfo* info)
{
    *info = FaxCoverInfo{};
    info->variant = effective(pdev, 1804) != 0 ? 1 : 0;
    readText(pdev, 1805, info->text10);
    // Setting 379 counts only with two or more destinations, so a single one is still named on its
    // cover.
    info->broadcast = pdev->fax.count >= 2 ? static_cast<WORD>(effective(pdev, 379)) : 0;
    readText(pdev, 1806, info->broadcastTo);
    info->marker1807 = static_cast<WORD>(effective(pdev, 1807));
    info->marker1808 = static_cast<WORD>(effective(pdev, 1808));
    info->prefixFlag = static_cast<WORD>(effective(pdev, 1809));
    readText(pdev, 1820, info->text1820);
    readText(pdev, 1821, info->text1821);
    readText(pdev, 1822, info->text1822);
    readText(pdev, 1823, info->text1823);
    return 0;
}

int fax_ReadSenderInfo(PdevState* pdev, FaxSender* sender)
{
    *sender = FaxSender{};
    sender->flag4111 = static_cast<WORD>(effective(pdev, 4111));
    readText(pdev, 5141, sender->prefix5141);
    readText(pdev, 5143, sender->prefix5143);
    sender->value5142 = static_cast<WORD>(effective(pdev, 5142));
    sender->value5144 = static_cast<WORD>(effective(pdev, 5144));
    sender->value5145 = static_cast<WORD>(effective(pdev, 5145));
    return 0;
}

int fax_BuildItemList(PdevState*, const FaxCoverRecord* record, const FaxCoverInfo& info, const FaxSender& sender,
                      FaxItemList* list)
{
    list->count = 0;
    const ItemSource source{record, &info, &sender};
    // Holds a whole multi-line text, which is split into item-sized lines only later.
    WCHAR text[kFaxItemTextChars * 6];
    for (int group = 1; group <= 4; ++group) {
        DWORD rows = 0;
        const FaxLayoutRow* table = fax_LayoutGroup(group, info.variant, &rows);
        for (DWORD r = 0; r < rows; ++r) {
            rowText(group, table[r], source, text, std::size(text));
            // Rows without text take no place in the limited list.
            if (text[0] != 0 && fax_PlaceText(text, table[r], list) != 0)
                return -1;
        }
    }
    return 0;
}

// Width is counted in ANSI bytes, so a double-byte character takes two columns. Lines break at the
// exact width, not at words: with width 40, 41 single-byte characters become lines of 40 and 1.
// Text beyond maxLines is dropped.
int fax_SplitLines(LPCWSTR text, int width, int maxLines, char (*lines)[kFaxItemTextChars], int* count)
{
    *count = 0;
    char ansi[kFaxItemTextChars * 12];
    const int length = fax_AnsiText(text, ansi, sizeof ansi);
    int line = 0, used = 0;
    auto close = [&] {
        lines[line][used] = 0;
        ++line;
        used = 0;
    };
    for (int i = 0; i < length && line < maxLines;) {
        // Tested before the width, so a line that is exactly full and then has a break closes
        // once. Two breaks in a row keep a blank line between their texts.
        if (ansi[i] == '\r' && i + 1 < length && ansi[i + 1] == '\n') {
            close();
            i += 2;
            continue;
        }
        // A lead byte with its trail byte moves as a unit; a lead byte at the very end counts as
        // one.
        const int step = IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(ansi[i])) && i + 1 < length ? 2 : 1;
        // The character is not consumed here but tried again on the next line. If the width is
        // less than one step, each pass closes an empty line until maxLines ends the loop. The
        // second test leaves room for the terminator.
        if (used + step > width || used + step >= int(kFaxItemTextChars)) {
            close();
            continue;
        }
        std::memcpy(lines[line] + used, ansi + i, step);
        used += step;
        i += step;
    }
    // Keeps a last line that no break closed; text ending in a break adds no extra blank line.
    if (line < maxLines && used > 0)
        close();
    *count = line;
    return 0;
}

int fax_PlaceText(LPCWSTR text, const FaxLayoutRow& row, FaxItemList* list)
{
    const int whole = fax_AnsiLength(text);
    LONG size = row.size;
    // Shrinks a long number to about 107 mm, taking each byte as half the size wide; 0.3527... is
    // millimetres per point. For 60 bytes, 107 / 60 * 2 / 0.3528 * 10 gives 101, or 10.1 points.
    if (row.kind == 8 && whole >= 52)
        size = static_cast<LONG>(107.0 / whole * 2 / 0.35277777777777775 * 10);
    auto place = [&](LPCWSTR line, int lineAnsi, LONG offset) {
        const double points = size / 10.0;
        LONG x = row.x;
        // Moves the start left by the estimated width, half the size per byte. Ten bytes at 10
        // points take about 176 tenths of a millimetre, so a right edge of 1750 gives x = 1573.
        if (row.alignRight == 1)
            x = static_cast<LONG>(row.x - points * 25.4 / 72 * (lineAnsi * 0.5) * 10);
        LONG y = row.y + offset;
        if (row.alignV == 2)
            y = static_cast<LONG>(y - points * 25.4 / 72 * 860 / 1000 * 10);
        addItem(list, x, y, size, row.font, line);
    };
    // A single-line row is never split, so its line width column has no effect.
    if (row.maxLines <= 1) {
        place(text, whole, 0);
        return 0;
    }
    char lines[16][kFaxItemTextChars];
    int count = 0;
    // The line buffer holds 16 lines, whatever the row asks for.
    const int maxLines = row.maxLines > 16 ? 16 : row.maxLines;
    fax_SplitLines(text, row.lineWidth, maxLines, lines, &count);
    LONG offset = 0;
    for (int i = 0; i < count; ++i) {
        WCHAR wide[kFaxItemTextChars + 1] = {};
        MultiByteToWideChar(CP_ACP, 0, lines[i], -1, wide, kFaxItemTextChars);
        place(wide, static_cast<int>(std::strlen(lines[i])), offset);
        // Blank lines advance too, so the spacing of the source text is kept: from y 762 at pitch
        // 40 the next line is at 802.
        offset += row.pitch;
    }
    return 0;
}
