// The fax cover sheet: its text items laid out from the built-in groups, measured with the
// model's font metrics and written as big-endian records into the print job's byte stream, in
// front of the cover page; the file-name record or the cover template before them.
#include <cstring>
#include <iterator>

#include "CodePage.h"
#include "File.h"
#include "Loader.h"
#include "Memory.h"
#include "chn_Channel.h"
#include "ddd_Query.h"
#include "ddd_Record.h"
#include "ddm_Context.h"
#include "ddm_Value.h"
#include "fax_Fax.h"
#include "fax_FontMetrics.h"
#include "font_Kind11.h"
#include "pdev_Job.h"
#include "pdev_Pdev.h"
#include "util_Module.h"

namespace {

constexpr int kResourceChars = 49;
constexpr DWORD kAnsiTextBytes = 258;
constexpr int kModelFieldCoverFonts = 27;
// The model's string field 28 names the template, as field 30 names the registry base.
constexpr int kModelFieldTemplate = 28;
constexpr WORD kIdFilePath = 1830;
constexpr BYTE kTextRecordKind = 2;
constexpr DWORD kFontRecordBytes = 4;
constexpr DWORD kSizeRecordBytes = 26;
constexpr DWORD kTextRecordFixed = 15;

// Group rows: kind, string id, font, right-aligned, vertical alignment, size, x, y, line width,
// maximum lines, line pitch.
constexpr FaxLayoutRow kGroup1[2][2] = {
    {{1, 1774, 1, 1, 0, 100, 1750, 518, 0, 1, 0}, {0, 0, 1, 1, 0, 100, 1397, 518, 0, 1, 0}},
    {{1, 1775, 1, 1, 0, 100, 1750, 518, 0, 1, 0}, {0, 0, 1, 1, 0, 100, 1715, 518, 0, 1, 0}},
};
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
    LPCWSTR text = pdev_GetDdmString(pdev, id);
    for (size_t i = 0; text != nullptr && i + 1 < N && text[i] != 0; ++i)
        out[i] = text[i];
}

int ansiOf(LPCWSTR text, char* out, int capacity)
{
    const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, out, capacity, nullptr, nullptr);
    if (n <= 0) {
        out[0] = 0;
        return 0;
    }
    out[n - 1] = 0;
    return n - 1;
}

int ansiLength(LPCWSTR text)
{
    char ansi[kFaxItemTextChars * 12];
    return ansiOf(text, ansi, sizeof ansi);
}

void putWord(BYTE*& p, WORD v)
{
    *p++ = static_cast<BYTE>(v >> 8);
    *p++ = static_cast<BYTE>(v);
}

void putFloat(BYTE*& p, float f)
{
    DWORD bits;
    std::memcpy(&bits, &f, sizeof bits);
    for (int shift = 24; shift >= 0; shift -= 8)
        *p++ = static_cast<BYTE>(bits >> shift);
}

void putTag(BYTE*& p, const char* tag)
{
    *p++ = static_cast<BYTE>(tag[0]);
    *p++ = static_cast<BYTE>(tag[1]);
}

// Cover records leave only for the printer: stored pages know none of them.
bool printerMode(const PdevState* pdev)
{
    return pdev->channel != nullptr && (pdev->channel->mode == kChnPrinter || pdev->channel->mode == kChnPrinterAndFile);
}

int writeAndFlush(PdevState* pdev, DWORD length, const void* data)
{
    if (!printerMode(pdev))
        return -1;
    int result = pdev_WriteJobData(pdev, length, data);
    // Ahead of the decomposer's page output, not behind it in the channel's buffer.
    result |= chn_Flush(pdev->channel) < 0 ? -1 : 0;
    return result;
}

void addItem(FaxItemList* list, LONG x, LONG y, LONG size, SHORT font, LPCWSTR text)
{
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
    std::memset(out, 0, sizeof out);
    HMODULE module = util_GetResourceModule();
    if (module != nullptr)
        LoadStringW(module, id, out, kResourceChars + 1);
}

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
    auto marker = [&](WORD selector, UINT whenOne, UINT whenTwo) {
        if (broadcast || (selector != 1 && selector != 2))
            return;
        resourceString(selector == 1 ? whenOne : whenTwo, resource);
        copy(resource);
    };
    if (row.kind == 1) {
        resourceString(static_cast<UINT>(row.stringId), resource);
        copy(resource);
        return;
    }
    switch (group * 100 + row.kind) {
    case 100: copy(info.text10); break;
    case 202: copy(broadcast ? info.broadcastTo : d.item1797); break;
    case 203: marker(info.marker1807, 1770, 1771); break;
    case 204: if (!broadcast) copy(d.item1798); break;
    case 205: marker(info.marker1808, 1772, 1773); break;
    case 207:
        if (numbered) {
            resourceString(static_cast<UINT>(row.stringId), resource);
            copy(resource);
        }
        break;
    case 208:
        if (numbered) {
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

// The width of every character of the ANSI text in pixels; the glyph count, or -1 when a width
// is missing.
int textWidths(FaxMetricsReader* reader, const char* text, int length, LONG size, LONG resolution, float* out)
{
    int n = 0;
    for (int i = 0; i < length; ++i) {
        WORD code = static_cast<BYTE>(text[i]);
        if (IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(text[i])) && i + 1 < length)
            code = static_cast<WORD>(code << 8 | static_cast<BYTE>(text[++i]));
        const LONG width = fax_GlyphWidth(reader, code);
        if (width == -1)
            return -1;
        out[n++] = static_cast<float>(width) * size / 1000.0f * resolution / 72.0f / 10.0f;
    }
    return n;
}

WORD fontRecordId(PdevState* pdev, SHORT font)
{
    return static_cast<WORD>(ddd_GetFieldValue(pdev->model, kModelFieldCoverFonts, 2, font == 2 ? 1 : 0));
}

}

const FaxLayoutRow* fax_LayoutGroup(int group, int variant, DWORD* count)
{
    const int v = variant != 0 ? 1 : 0;
    switch (group) {
    case 1: *count = 2; return kGroup1[v];
    case 2:
        *count = v ? std::size(kGroup2Variant1) : std::size(kGroup2Variant0);
        return v ? kGroup2Variant1 : kGroup2Variant0;
    case 3: *count = 7; return kGroup3[v];
    case 4: *count = 4; return kGroup4[v];
    default: *count = 0; return nullptr;
    }
}

int fax_ReadCoverInfo(PdevState* pdev, FaxCoverInfo* info)
{
    *info = FaxCoverInfo{};
    info->variant = effective(pdev, 1804) != 0 ? 1 : 0;
    readText(pdev, 1805, info->text10);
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
    WCHAR text[kFaxItemTextChars * 6];
    for (int group = 1; group <= 4; ++group) {
        DWORD rows = 0;
        const FaxLayoutRow* table = fax_LayoutGroup(group, info.variant, &rows);
        for (DWORD r = 0; r < rows; ++r) {
            rowText(group, table[r], source, text, std::size(text));
            if (text[0] != 0 && fax_PlaceText(text, table[r], list) != 0)
                return -1;
        }
    }
    return 0;
}

int fax_SplitLines(LPCWSTR text, int width, int maxLines, char (*lines)[kFaxItemTextChars], int* count)
{
    *count = 0;
    char ansi[kFaxItemTextChars * 12];
    const int length = ansiOf(text, ansi, sizeof ansi);
    int line = 0, used = 0;
    auto close = [&] {
        lines[line][used] = 0;
        ++line;
        used = 0;
    };
    for (int i = 0; i < length && line < maxLines;) {
        if (ansi[i] == '\r' && i + 1 < length && ansi[i + 1] == '\n') {
            close();
            i += 2;
            continue;
        }
        const int step = IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(ansi[i])) && i + 1 < length ? 2 : 1;
        if (used + step > width || used + step >= int(kFaxItemTextChars)) {
            close();
            continue;
        }
        std::memcpy(lines[line] + used, ansi + i, step);
        used += step;
        i += step;
    }
    if (line < maxLines && used > 0)
        close();
    *count = line;
    return 0;
}

int fax_PlaceText(LPCWSTR text, const FaxLayoutRow& row, FaxItemList* list)
{
    const int whole = ansiLength(text);
    LONG size = row.size;
    if (row.kind == 8 && whole >= 52)
        size = static_cast<LONG>(107.0 / whole * 2 / 0.35277777777777775 * 10);
    auto place = [&](LPCWSTR line, int lineAnsi, LONG offset) {
        const double points = size / 10.0;
        LONG x = row.x;
        if (row.alignRight == 1)
            x = static_cast<LONG>(row.x - points * 25.4 / 72 * (lineAnsi * 0.5) * 10);
        LONG y = row.y + offset;
        if (row.alignV == 2)
            y = static_cast<LONG>(y - points * 25.4 / 72 * 860 / 1000 * 10);
        addItem(list, x, y, size, row.font, line);
    };
    if (row.maxLines <= 1) {
        place(text, whole, 0);
        return 0;
    }
    char lines[16][kFaxItemTextChars];
    int count = 0;
    const int maxLines = row.maxLines > 16 ? 16 : row.maxLines;
    fax_SplitLines(text, row.lineWidth, maxLines, lines, &count);
    LONG offset = 0;
    for (int i = 0; i < count; ++i) {
        WCHAR wide[kFaxItemTextChars + 1] = {};
        MultiByteToWideChar(CP_ACP, 0, lines[i], -1, wide, kFaxItemTextChars);
        place(wide, static_cast<int>(std::strlen(lines[i])), offset);
        offset += row.pitch;
    }
    return 0;
}

DWORD fax_EstimateCoverSize(const FaxItemList& list)
{
    DWORD size = kFaxHeaderRecordBytes;
    SHORT font = 0, points = 0;
    for (DWORD i = 0; i < list.count; ++i) {
        const FaxTextItem& item = list.items[i];
        size += i == 0 || item.font != font ? kFontRecordBytes : 0;
        size += item.size != points ? kSizeRecordBytes : 0;
        size += 5 * DWORD(ansiLength(item.text)) + kTextRecordFixed;
        font = item.font;
        points = item.size;
    }
    return size;
}

DWORD fax_ColourRecord(BYTE kind, BYTE* out)
{
    BYTE* p = out;
    putTag(p, "AM");
    *p++ = 2;
    *p++ = kind;
    const int colours = kind == 3 ? 1 : 3;
    for (int i = 0; i < colours; ++i)
        *p++ = 0;
    return static_cast<DWORD>(p - out);
}

int fax_BuildCoverRecords(PdevState* pdev, const FaxItemList& list, BYTE* out, DWORD capacity)
{
    if (capacity < fax_EstimateCoverSize(list) || pdev->model == nullptr)
        return -1;
    BYTE* p = out;
    putTag(p, "AR");
    putTag(p, "AK");
    *p++ = 2;
    putTag(p, "AL");
    *p++ = 1;
    putWord(p, 0);
    putWord(p, 13);
    p += fax_ColourRecord(4, p);
    const LONG xres = effective(pdev, 20), yres = effective(pdev, 21);
    SHORT font = 0, points = 0;
    WORD id = 0;
    DddRecord* record = nullptr;
    FaxMetricsReader reader{};
    int result = 0;
    for (DWORD i = 0; i < list.count && result == 0; ++i) {
        const FaxTextItem& item = list.items[i];
        // The font's record is looked up when the font changes, not for every item.
        if (i == 0 || item.font != font) {
            ddd_FreeRecord(&record, -1);
            id = fontRecordId(pdev, item.font);
            DWORD bytes = 0;
            const BYTE* data = ddd_LookupRecord(TRUE, ddm_Pair(pdev->context), 11, id, 0, &record) == kDddOk &&
                                       record != nullptr
                                   ? ddd_GetKind11Data(record, &bytes)
                                   : nullptr;
            if (data == nullptr || bytes <= kFontHeadBytes ||
                fax_OpenFontMetrics(data + kFontHeadBytes, &reader, bytes - kFontHeadBytes) != 0) {
                result = -1;
                break;
            }
        }
        char ansi[kAnsiTextBytes + 1];
        float advances[kAnsiTextBytes];
        const int length = ansiOf(item.text, ansi, sizeof ansi);
        const int glyphs = textWidths(&reader, ansi, length, item.size, xres, advances);
        if (glyphs < 0) {
            result = -1;
            break;
        }
        if (i == 0 || item.font != font) {
            putTag(p, "DA");
            putWord(p, static_cast<WORD>(id | 2));
        }
        if (item.size != points) {
            putTag(p, "Db");
            const float m[6] = {xres * item.size / 720.0f, 0, 0, -(yres * item.size / 720.0f), 0, 0};
            for (float v : m)
                putFloat(p, v);
        }
        putTag(p, "Dd");
        putFloat(p, item.x * static_cast<float>(xres) / 254.0f);
        putFloat(p, item.y * static_cast<float>(yres) / 254.0f);
        *p++ = kTextRecordKind;
        putWord(p, static_cast<WORD>(glyphs));
        for (int g = 0; g < glyphs; ++g)
            putFloat(p, advances[g]);
        putWord(p, static_cast<WORD>(length));
        std::memcpy(p, ansi, length);
        p += length;
        font = item.font;
        points = item.size;
    }
    ddd_FreeRecord(&record, -1);
    if (result != 0)
        return -1;
    return static_cast<int>(p - out);
}

int fax_SendCoverSheetRecords(PdevState* pdev, const FaxItemList& list)
{
    if (!printerMode(pdev))
        return -1;
    const DWORD capacity = fax_EstimateCoverSize(list);
    auto* buffer = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, capacity));
    if (buffer == nullptr)
        return -1;
    const int written = fax_BuildCoverRecords(pdev, list, buffer, capacity);
    const int result = written < 0 ? -1 : writeAndFlush(pdev, DWORD(written), buffer);
    GlobalFree(buffer);
    return result;
}

// The base name of the path, no folder and no extension, as ANSI; its length.
static int baseName(LPCWSTR path, char* out, int capacity)
{
    if (path == nullptr || path[0] == 0) {
        out[0] = 0;
        return 0;
    }
    LPCWSTR start = path;
    for (LPCWSTR c = path; *c != 0; ++c)
        if (*c == u'\\' || *c == u'/' || *c == u':')
            start = c + 1;
    WCHAR name[MAX_PATH + 1] = {};
    int n = 0;
    for (; start[n] != 0 && n < int(MAX_PATH); ++n)
        name[n] = start[n];
    for (int i = n - 1; i >= 0; --i)
        if (name[i] == u'.') {
            name[i] = 0;
            break;
        }
    return ansiOf(name, out, capacity);
}

DWORD fax_FileNameRecordSize(LPCWSTR path)
{
    char name[MAX_PATH * 2 + 2];
    const int n = baseName(path, name, sizeof name);
    return n > 0 ? DWORD(n) + 29 : 0;
}

DWORD fax_BuildFileNameRecord(LPCWSTR path, BYTE* out)
{
    char name[MAX_PATH * 2 + 2];
    const int n = baseName(path, name, sizeof name);
    if (n <= 0)
        return 0;
    BYTE* p = out;
    putTag(p, "Eg");
    putWord(p, static_cast<WORD>(n));
    std::memcpy(p, name, n);
    p += n;
    for (float v : {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f})
        putFloat(p, v);
    *p++ = 0;
    return static_cast<DWORD>(p - out);
}

int fax_SendFileNameRecord(PdevState* pdev)
{
    if (!printerMode(pdev))
        return -1;
    LPCWSTR path = pdev_GetDdmString(pdev, kIdFilePath);
    BYTE record[MAX_PATH * 2 + 32];
    const DWORD length = fax_BuildFileNameRecord(path, record);
    return length == 0 ? 0 : writeAndFlush(pdev, length, record);
}

HANDLE fax_OpenCoverTemplate(PdevState* pdev)
{
    LPWSTR name = nullptr;
    if (pdev->model == nullptr || ddd_GetFieldString(pdev->model, kModelFieldTemplate, 0, &name) != 0 || name == nullptr)
        return INVALID_HANDLE_VALUE;
    WCHAR path[MAX_PATH * 2] = {};
    HANDLE file = INVALID_HANDLE_VALUE;
    if (util_GetModuleDirectory(path, sizeof path) == 1) {
        size_t n = 0;
        while (path[n] != 0)
            ++n;
        for (size_t i = 0; name[i] != 0 && n + 1 < std::size(path); ++i)
            path[n++] = name[i];
        path[n] = 0;
        file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    GlobalFree(name);
    return file;
}

int fax_SendAttachedFile(PdevState* pdev, HANDLE file)
{
    if (!printerMode(pdev) || file == INVALID_HANDLE_VALUE)
        return -1;
    auto* piece = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, kFaxTemplatePiece));
    if (piece == nullptr)
        return -1;
    int result = 0;
    DWORD held = 0;
    for (;;) {
        DWORD read = 0;
        const DWORD want = kFaxTemplatePiece - held < kFaxTemplateRead ? kFaxTemplatePiece - held : kFaxTemplateRead;
        if (!ReadFile(file, piece + held, want, &read, nullptr) || read == 0)
            break;
        held += read;
        if (held == kFaxTemplatePiece) {
            // After a failed write the rest is read, not sent.
            if (result == 0)
                result = writeAndFlush(pdev, held, piece);
            held = 0;
        }
    }
    if (held > 0 && result == 0)
        result = writeAndFlush(pdev, held, piece);
    GlobalFree(piece);
    return result;
}

int fax_PrintCoverSheet(PdevState* pdev, const FaxCoverRecord* record)
{
    FaxCoverInfo info;
    FaxSender sender;
    fax_ReadCoverInfo(pdev, &info);
    fax_ReadSenderInfo(pdev, &sender);
    auto* list = static_cast<FaxItemList*>(GlobalAlloc(GPTR, sizeof(FaxItemList)));
    if (list == nullptr)
        return -1;
    JobState& state = pdev->jobState;
    const DWORD sideOpen = state.jobFlags & kJobSideOpen;
    const LayoutRecord saved = pdev->layout;
    int result = fax_BuildItemList(pdev, record, info, sender, list);
    // A cover of its own (cover-only, or the printer's stored cover) is on the model's cover
    // paper; otherwise it takes the document's.
    const bool modelPaper = pdev->fax.coverOnly != 0 || pdev->fax.coverKind == 2;
    BYTE code = 0;
    if (modelPaper) {
        PaperHead head{};
        if (result == 0 && fax_ReadModelCoverPaper(pdev, &head, &code) == 0)
            pdev->layout.logical = head;
        else
            result = -1;
    } else if (pdev->fax.hostLoop && pdev->fax.coverPaper.width != 0) {
        pdev->layout.logical = pdev->fax.coverPaper;
    }
    state.jobFlags |= kJobSideOpen;
    result = result == 0 ? pdev_StartCoverPage(pdev, modelPaper ? &code : nullptr) : -1;
    state.jobFlags |= kJobPageOpen;
    if (result == 0 && pdev->fax.coverKind == 2)
        result = fax_SendFileNameRecord(pdev);
    if (result == 0)
        result = pdev_SetAxis(pdev, imp_Identity());
    if (result == 0 && pdev->fax.coverKind == 1) {
        HANDLE file = fax_OpenCoverTemplate(pdev);
        result = fax_SendAttachedFile(pdev, file);
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
    }
    if (result == 0)
        result = fax_SendCoverSheetRecords(pdev, *list);
    state.jobFlags &= ~(kJobPageOpen | kJobRelayout);
    if (result == 0) {
        result |= pdev_ShowPage(pdev);
        result |= pdev_EmitEndPage(pdev);
    }
    pdev->layout = saved;
    state.jobFlags = (state.jobFlags & ~kJobSideOpen) | sideOpen;
    GlobalFree(list);
    return result != 0 ? -1 : 0;
}

int fax_PrintDestinationCover(PdevState* pdev, WORD index)
{
    auto* record = static_cast<FaxCoverRecord*>(GlobalAlloc(GPTR, sizeof(FaxCoverRecord)));
    if (record == nullptr)
        return -1;
    // Without a destination list the cover names no destination.
    if (pdev->fax.destinations != nullptr &&
        fax_LoadDestination(static_cast<const BYTE*>(pdev->fax.destinations), index, record) != 0) {
        GlobalFree(record);
        return -1;
    }
    const int result = fax_PrintCoverSheet(pdev, record);
    GlobalFree(record);
    return result;
}

int fax_ReadModelCoverPaper(PdevState* pdev, PaperHead* head, BYTE* code)
{
    DddRecord* record = nullptr;
    if (ddd_LookupRecord(FALSE, ddm_Pair(pdev->context), kFaxCoverPaperKind, kFaxCoverPaperId, 0, &record) !=
            kDddOk ||
        record == nullptr || record->kind != kFaxCoverPaperKind) {
        ddd_FreeRecord(&record, -1);
        return -1;
    }
    const DddPair* pairs = record->paper.pairs;
    *head = PaperHead{};
    head->paperId = kFaxCoverPaperId;
    head->width = pairs[0].first;
    head->height = pairs[0].second;
    head->printableWidth = pairs[5].first;
    head->printableHeight = pairs[5].second;
    head->offsetX = static_cast<WORD>((head->width - head->printableWidth + 1) / 2);
    head->offsetY = static_cast<WORD>((head->height - head->printableHeight + 1) / 2);
    head->left = pairs[2].first;
    head->top = pairs[2].second;
    head->right = pairs[3].first;
    head->bottom = pairs[3].second;
    head->twoSidedAllowed = 1;
    *code = record->paper.byte1;
    ddd_FreeRecord(&record, kFaxCoverPaperKind);
    return 0;
}

int fax_ReadCoverPaper(PdevState* pdev)
{
    pdev->fax.coverPaper = pdev->layout.logical;
    return 0;
}
