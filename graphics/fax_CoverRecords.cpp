// The fax cover sheet's records, big-endian, into the print job's byte stream in front of the cover
// page: the colour, size and text records measured with the model's font metrics, the file-name
// record, or the cover template in pieces.
#include <cstring>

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

// Encodes the placed items and writes them to the printer channel. fax_SendCoverSheetRecords takes
// an upper bound from fax_EstimateCoverSize, allocates that much and lets fax_BuildCoverRecords
// fill it, so the estimate and the builder must change together. The file-name record and the
// template take their own routes but end in the same writeAndFlush, which refuses a channel that
// is not in a printer mode. The put helpers advance the caller's pointer and check no bounds; the
// buffer size has to be settled before they run.
constexpr DWORD kAnsiTextBytes = 258;
constexpr int kModelFieldCoverFonts = 27;
// The model's string field 28 names the template, as field 30 names the registry base.
constexpr int kModelFieldTemplate = 28;
constexpr WORD kIdFilePath = 1830;
constexpr BYTE kTextRecordKind = 2;
// A two-byte tag and the font id word.
constexpr DWORD kFontRecordBytes = 4;
// A two-byte tag and six floats of four bytes each: 2 + 24.
constexpr DWORD kSizeRecordBytes = 26;
// Tag 2, x and y 8, kind 1, glyph count 2 and byte count 2 make 15; widths and text come on top.
constexpr DWORD kTextRecordFixed = 15;

void putWord(BYTE*& p, WORD v)
{
    *p++ = static_cast<BYTE>(v >> 8);
    *p++ = static_cast<BYTE>(v);
}

void putFloat(BYTE*& p, float f)
{
    DWORD bits;
    // Copies the bit pattern rather than converting the value; 1.0 goes out as 3F 80 00 00.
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
    // The flush runs even after a failed write, and either failure gives -1.
    int result = pdev_WriteJobData(pdev, length, data);
    // Ahead of the decomposer's page output, not behind it in the channel's buffer.
    result |= chn_Flush(pdev->channel) < 0 ? -1 : 0;
    return result;
}

// The width of every character of the ANSI text in pixels; the glyph count, or -1 when a width
// is missing.
int textWidths(FaxMetricsReader* reader, const char* text, int length, LONG size, LONG resolution, float* out)
{
    int n = 0;
    for (int i = 0; i < length; ++i) {
        WORD code = static_cast<BYTE>(text[i]);
        // Lead and trail byte form one glyph code, so the glyph count can be lower than the byte
        // count but never higher.
        if (IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(text[i])) && i + 1 < length)
            code = static_cast<WORD>(code << 8 | static_cast<BYTE>(text[++i]));
        const LONG width = fax_GlyphWidth(reader, code);
        if (width == -1)
            return -1;
        // Glyph widths are thousandths of the size, and the size is tenths of a point. Width 500
        // at size 120 and 600 dpi gives 500 * 120 / 1000 * 600 / 72 / 10 = 50 pixels.
        out[n++] = static_cast<float>(width) * size / 1000.0f * resolution / 72.0f / 10.0f;
    }
    return n;
}

WORD fontRecordId(PdevState* pdev, SHORT font)
{
    // Font 2 takes the second entry of the model's field; any other font takes the first.
    return static_cast<WORD>(ddd_GetFieldValue(pdev->model, kModelFieldCoverFonts, 2, font == 2 ? 1 : 0));
}

}

int fax_AnsiText(LPCWSTR text, char* out, int capacity)
{
    // With length -1 the result counts the terminator, hence n - 1 below. A text that does not fit
    // fails as a whole and comes back empty rather than cut.
    const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, out, capacity, nullptr, nullptr);
    if (n <= 0) {
        out[0] = 0;
        return 0;
    }
    out[n - 1] = 0;
    return n - 1;
}

int fax_AnsiLength(LPCWSTR text)
{
    char ansi[kFaxItemTextChars * 12];
    return fax_AnsiText(text, ansi, sizeof ansi);
}

// An upper bound: each ANSI byte is given one text byte and a four-byte width. A double-byte
// character is counted as 10 bytes but needs only 6, since its two bytes share one width.
DWORD fax_EstimateCoverSize(const FaxItemList& list)
{
    DWORD size = kFaxHeaderRecordBytes;
    SHORT font = 0, points = 0;
    for (DWORD i = 0; i < list.count; ++i) {
        const FaxTextItem& item = list.items[i];
        // This test and the size test mirror those in fax_BuildCoverRecords; if they differ, the
        // buffer may be too small.
        size += i == 0 || item.font != font ? kFontRecordBytes : 0;
        size += item.size != points ? kSizeRecordBytes : 0;
        size += 5 * DWORD(fax_AnsiLength(item.text)) + kTextRecordFixed;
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
    // Kind 3 carries one component and other kinds three, so the record is 5 or 7 bytes long.
    const int colours = kind == 3 ? 1 : 3;
    for (int i = 0; i < colours; ++i)
        *p++ = 0;
    return static_cast<DWORD>(p - out);
}

int fax_BuildCoverRecords(PdevState* pdev, const FaxItemList& list, BYTE* out, DWORD capacity)
{
    // The only capacity check; the writes below rely on it.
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
    const LONG xres = static_cast<LONG>(ddm_GetEffectiveValue(pdev->devmode, pdev->printerData, 20)),
               yres = static_cast<LONG>(ddm_GetEffectiveValue(pdev->devmode, pdev->printerData, 21));
    // Size 0 stands for none sent yet, so the first item with a nonzero size brings its own size
    // record.
    SHORT font = 0, points = 0;
    WORD id = 0;
    DddRecord* record = nullptr;
    FaxMetricsReader reader{};
    int result = 0;
    for (DWORD i = 0; i < list.count && result == 0; ++i) {
        const FaxTextItem& item = list.items[i];
        // The font's record is looked up when the font changes, not for every item.
        if (i == 0 || item.font != font) {
            // One font record is held at a time: the previous one goes here, the last one after
            // the loop.
            ddd_FreeRecord(&record, -1);
            id = fontRecordId(pdev, item.font);
            DWORD bytes = 0;
            const BYTE* data = ddd_LookupRecord(TRUE, ddm_Pair(pdev->context), 11, id, 0, &record) == kDddOk &&
                                       record != nullptr
                                   ? ddd_GetKind11Data(record, &bytes)
                                   : nullptr;
            // The metrics start behind a fixed head, so data no longer than that head has none and
            // the cover fails.
            if (data == nullptr || bytes <= kFontHeadBytes ||
                fax_OpenFontMetrics(data + kFontHeadBytes, &reader, bytes - kFontHeadBytes) != 0) {
                result = -1;
                break;
            }
        }
        char ansi[kAnsiTextBytes + 1];
        float advances[kAnsiTextBytes];
        const int length = fax_AnsiText(item.text, ansi, sizeof ansi);
        const int glyphs = textWidths(&reader, ansi, length, item.size, xres, advances);
        if (glyphs < 0) {
            result = -1;
            break;
        }
        if (i == 0 || item.font != font) {
            putTag(p, "DA");
            // The id goes out with bit 1 set, while the lookup uses it as read: 5 is sent as 7.
            putWord(p, static_cast<WORD>(id | 2));
        }
        if (item.size != points) {
            putTag(p, "Db");
            // Scale in pixels: 720 is 72 points per inch times ten, so size 120 at 600 dpi gives
            // 100. The vertical scale is negative.
            const float m[6] = {xres * item.size / 720.0f, 0, 0, -(yres * item.size / 720.0f), 0, 0};
            for (float v : m)
                putFloat(p, v);
        }
        putTag(p, "Dd");
        // Tenths of a millimetre to pixels, 254 to the inch: x 1750 at 600 dpi becomes about
        // 4133.9.
        putFloat(p, item.x * static_cast<float>(xres) / 254.0f);
        putFloat(p, item.y * static_cast<float>(yres) / 254.0f);
        *p++ = kTextRecordKind;
        putWord(p, static_cast<WORD>(glyphs));
        for (int g = 0; g < glyphs; ++g)
            putFloat(p, advances[g]);
        // Bytes here, glyphs above: one single-byte and one double-byte character give 2 glyphs
        // and 3 bytes.
        putWord(p, static_cast<WORD>(length));
        std::memcpy(p, ansi, length);
        p += length;
        // Updated only after both change tests, so they compare with the previous item.
        font = item.font;
        points = item.size;
    }
    // The loop's error exits pass here too, so the held record is freed on failure as well.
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
    // On failure nothing of a partly built buffer is sent.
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
    // Ends behind the last separator, so a dot in a folder name cannot be taken for the extension.
    for (LPCWSTR c = path; *c != 0; ++c)
        if (*c == u'\\' || *c == u'/' || *c == u':')
            start = c + 1;
    WCHAR name[MAX_PATH + 1] = {};
    int n = 0;
    for (; start[n] != 0 && n < int(MAX_PATH); ++n)
        name[n] = start[n];
    // Only the last dot cuts: report.v2.doc becomes report.v2, and .doc becomes empty.
    for (int i = n - 1; i >= 0; --i)
        if (name[i] == u'.') {
            name[i] = 0;
            break;
        }
    return fax_AnsiText(name, out, capacity);
}

DWORD fax_FileNameRecordSize(LPCWSTR path)
{
    char name[MAX_PATH * 2 + 2];
    const int n = baseName(path, name, sizeof name);
    // 29 is tag 2, length 2, six floats 24 and a closing byte; a path without a base name needs no
    // record.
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
    // An identity matrix: unit scale and no offset.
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
    // A job without a file name is no error; nothing is sent and the cover goes on.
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
        // No separator is added, so the module directory has to end with one.
        for (size_t i = 0; name[i] != 0 && n + 1 < std::size(path); ++i)
            path[n++] = name[i];
        path[n] = 0;
        file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    GlobalFree(name);
    // The caller owns the handle and closes it.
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
        // Never asks for more than the room left in the piece, so held cannot pass its size.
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
    // The remainder, shorter than a full piece; an empty file sends nothing and succeeds.
    if (held > 0 && result == 0)
        result = writeAndFlush(pdev, held, piece);
    GlobalFree(piece);
    return result;
}
