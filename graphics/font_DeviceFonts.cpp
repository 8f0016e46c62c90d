/*
 * Turns a model's kind-11 records into a table of device fonts with the metrics GDI asks for.
 * pdev_LoadDeviceFonts lists the installed TrueType faces, then font_LoadTable goes through the
 * records twice, first to count and check them, then to fill the table. font_CheckRecord must
 * accept a record before the other functions touch it, because they follow its offsets without
 * testing them again. An accepted record gets a face list row, and one that pdev_SelectDeviceFonts
 * picks is also built into a single heap block. font_OfFace hands out these blocks until the table
 * is freed or reloaded.
 */
#include "font_DeviceFonts.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "CodePage.h"
#include "Gdi.h"
#include "Memory.h"
#include "Paint.h"
#include "font_Kind11.h"

namespace {

constexpr UINT kWesternCodePage = 1252;
constexpr DWORD kLastDeviceBytes = 80;
constexpr LONG kUnitsPerEm = 1000;

WORD u16(const BYTE* block, DWORD at)
{
    return static_cast<WORD>(block[at] | block[at + 1] << 8);
}

DWORD u32(const BYTE* block, DWORD at)
{
    return DWORD{block[at]} | DWORD{block[at + 1]} << 8 | DWORD{block[at + 2]} << 16 | DWORD{block[at + 3]} << 24;
}

bool fits(DWORD size, DWORD offset, DWORD bytes)
{
    // The size is tested by subtraction, so an offset near the top of the DWORD range cannot wrap
    // and pass.
    return offset <= size && bytes <= size - offset;
}

// The length of a zero-terminated text at offset inside the block, or -1 when it runs out.
LONG textLength(const BYTE* block, DWORD size, DWORD offset)
{
    if (offset >= size)
        return -1;
    const void* end = std::memchr(block + offset, 0, size - offset);
    return end != nullptr ? static_cast<LONG>(static_cast<const BYTE*>(end) - (block + offset)) : -1;
}

bool fixedPitch(const BYTE* block)
{
    // A zero low nibble marks fixed pitch here, whereas the Windows value written by fillIfi uses
    // 1 for fixed and 2 for variable.
    return (block[kFontPitchFamily] & 0x0F) == 0;
}

WORD weightOf(const BYTE* block)
{
    const WORD w = u16(block, kFontWeight);
    // A weight of 0 or above 1000 is replaced by 400, the normal weight.
    return w == 0 || w > 1000 ? WORD{400} : w;
}

// ANSI text to at most 32 wide characters, terminated; the characters written.
DWORD wideName(const char* text, WCHAR* out)
{
    const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, out, static_cast<int>(kFontNameChars + 1));
    if (n <= 0) {
        // Too long for the slot: the first 32 characters.
        const int cut = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(std::min<size_t>(std::strlen(text), kFontNameChars)),
                                            out, static_cast<int>(kFontNameChars));
        out[cut > 0 ? cut : 0] = 0;
        return cut > 0 ? static_cast<DWORD>(cut) : 0;
    }
    // With a length of -1 the conversion counts the terminator too, so it is taken off the result.
    return static_cast<DWORD>(n - 1);
}

WCHAR westernChar(BYTE b)
{
    WCHAR wide = 0;
    const char c = static_cast<char>(b);
    // A byte that does not convert keeps its own value as the code point.
    return MultiByteToWideChar(kWesternCodePage, 0, &c, 1, &wide, 1) == 1 ? wide : WCHAR{b};
}

// The smallest and largest code point of the western code page's 256 characters.
void westernRange(WCHAR* low, WCHAR* high)
{
    // The range is worked out on the first call and kept, since 256 conversions for every font
    // would be repeated work with the same result.
    static const auto range = [] {
        WCHAR lo = 0xFFFF;
        WCHAR hi = 0;
        for (int b = 0; b < 256; ++b) {
            const WCHAR w = westernChar(static_cast<BYTE>(b));
            lo = std::min(lo, w);
            hi = std::max(hi, w);
        }
        return std::pair{lo, hi};
    }();
    *low = range.first;
    *high = range.second;
}

DWORD padded(DWORD bytes)
{
    // Rounds up to a multiple of four, so 10 becomes 12 and 12 stays 12.
    return (bytes + 3) & ~DWORD{3};
}

// Fills the advance of all single-byte codes; it has to run before fillIfi, which may average
// these values.
void fillAdvances(DeviceFont* f, const BYTE* block)
{
    const DWORD widths = u32(block, kFontWidthsOffset);
    const BYTE first = block[kFontFirstChar];
    const BYTE last = block[kFontLastChar];
    auto widthAt = [&](DWORD i) {
        // Widths are read as signed words, and a negative one counts as 0.
        const auto w = static_cast<SHORT>(u16(block, widths + 2 * i));
        return static_cast<WORD>(w < 0 ? 0 : w);
    };
    if (widths != 0) {
        // Codes outside first..last get the default character's width. That character is stored as
        // an offset from first, so it indexes the table directly, and font_CheckRecord has kept it
        // within the table.
        std::fill(std::begin(f->advance), std::end(f->advance), widthAt(block[kFontDefaultChar]));
        // The counter is a DWORD because a BYTE would wrap from 255 to 0 and never end the loop
        // when last is 255.
        for (DWORD c = first; c <= last; ++c)
            f->advance[c] = widthAt(c - first);
        return;
    }
    WORD w = u16(block, kFontMaximumWidth);
    // Without a width table every code gets the maximum width. In a double-byte character set that
    // width belongs to a full-width character, so a single byte gets half: 1000 gives 500.
    if (font_IsDoubleByteCharSet(block[kFontCharSet]))
        w = static_cast<WORD>(w / 2);
    std::fill(std::begin(f->advance), std::end(f->advance), w);
}

void fillIfi(DeviceFont* f, const BYTE* block, IFIMETRICS* ifi, DWORD namesBytes, DWORD kerningCount)
{
    const EXTTEXTMETRIC& etm = f->etm;
    const BYTE charSet = block[kFontCharSet];
    const BYTE pitchFamily = block[kFontPitchFamily];
    const bool fixed = fixedPitch(block);
    const bool doubleByte = font_IsDoubleByteCharSet(charSet);
    const auto ascent = static_cast<SHORT>(u16(block, kFontAscent));
    const auto height = static_cast<SHORT>(u16(block, kFontHeight));
    const auto lineHeight = static_cast<SHORT>(u16(block, kFontLineHeight));
    const WORD weight = weightOf(block);
    const BYTE first = block[kFontFirstChar];
    const BYTE last = block[kFontLastChar];

    // The size covers the structure, both padded names and the simulations behind them, in the
    // order pdev_BuildFontRecord lays them out.
    ifi->cjThis = static_cast<ULONG>(sizeof(IFIMETRICS) + namesBytes + kFontSimBytes);
    ifi->flInfo = FM_INFO_ARB_XFORMS | FM_INFO_NOT_CONTIGUOUS | FM_INFO_RIGHT_HANDED;
    if (fixed)
        ifi->flInfo |= (doubleByte ? FM_INFO_DBCS_FIXED_PITCH : FM_INFO_CONSTANT_WIDTH) | FM_INFO_OPTICALLY_FIXED_PITCH;
    ifi->jWinCharSet = charSet;
    ifi->jWinPitchAndFamily = static_cast<BYTE>((pitchFamily & 0xF0) | (fixed ? 1 : 2));
    ifi->usWinWeight = weight;
    ifi->fsSelection = static_cast<USHORT>((block[kFontUnderline] != 0 ? FM_SEL_UNDERSCORE : 0) |
                                           (block[kFontStrikeOut] != 0 ? FM_SEL_STRIKEOUT : 0));
    ifi->fsType = FM_NO_EMBEDDING;
    ifi->fwdUnitsPerEm = kUnitsPerEm;
    ifi->fwdLowestPPEm = etm.etmMinScale;
    ifi->fwdWinAscender = ifi->fwdMacAscender = ifi->fwdTypoAscender = ascent;
    const auto descender = static_cast<FWORD>(height - ascent + kUnitsPerEm);
    ifi->fwdWinDescender = ifi->fwdTypoDescender = descender;
    ifi->fwdMacDescender = static_cast<FWORD>(-descender);
    // The gap is the line height beyond the face height, so 1150 against 1000 gives 150; a smaller
    // line height gives 0 rather than a negative gap.
    ifi->fwdMacLineGap = ifi->fwdTypoLineGap = static_cast<FWORD>(std::max(lineHeight - height, 0));
    FWORD average = static_cast<FWORD>(u16(block, kFontAverageWidth));
    // A record without an average width gets the rounded mean of the advances from first to last:
    // a sum of 1001 over two codes gives 1002 / 2 = 501.
    if (average == 0 && last >= first) {
        LONG sum = 0;
        for (DWORD c = first; c <= last; ++c)
            sum += f->advance[c];
        const LONG n = last - first + 1;
        average = static_cast<FWORD>((sum + n / 2) / n);
    }
    ifi->fwdAveCharWidth = average;
    // The maximum is raised to the average when the record's value is smaller, so the two never
    // contradict each other.
    ifi->fwdMaxCharInc = std::max(static_cast<FWORD>(u16(block, kFontMaximumWidth)), average);
    ifi->fwdCapHeight = etm.etmCapHeight;
    ifi->fwdXHeight = etm.etmXHeight;
    ifi->fwdSubscriptYSize = etm.etmSubScriptSize;
    ifi->fwdSubscriptYOffset = etm.etmSubScript;
    ifi->fwdSuperscriptYSize = etm.etmSuperScriptSize;
    ifi->fwdSuperscriptYOffset = etm.etmSuperScript;
    ifi->fwdUnderscoreSize = etm.etmUnderlineWidth;
    ifi->fwdUnderscorePosition = static_cast<FWORD>(-(etm.etmUnderlineWidth / 2));
    ifi->fwdStrikeoutSize = etm.etmStrikeOutWidth;
    // The strikeout sits at half the lower-case ascent, or at a quarter of it above 880: 500 gives
    // 250, while 900 gives 225.
    ifi->fwdStrikeoutPosition =
        static_cast<FWORD>(etm.etmLowerCaseAscent > 880 ? etm.etmLowerCaseAscent / 4 : etm.etmLowerCaseAscent / 2);
    ifi->chFirstChar = first;
    ifi->chLastChar = last;
    // Default and break characters are stored relative to the first character: with first 32, an
    // offset of 31 means code 63. font_CheckRecord limits both offsets to last - first, so the
    // sums stay within a byte.
    ifi->chDefaultChar = static_cast<BYTE>(first + block[kFontDefaultChar]);
    ifi->chBreakChar = static_cast<BYTE>(first + block[kFontBreakChar]);
    // Character set 128 takes fixed characters, because the western conversion used for the other
    // sets does not describe its codes.
    if (charSet == 128) {
        ifi->wcDefaultChar = 0xFF65;
        ifi->wcBreakChar = 0x20;
        ifi->chDefaultChar = 0xA5;
        ifi->chBreakChar = 0x20;
        ifi->wcFirstChar = 0;
        ifi->wcLastChar = 0xFFE5;
    } else {
        ifi->wcDefaultChar = westernChar(ifi->chDefaultChar);
        ifi->wcBreakChar = westernChar(ifi->chBreakChar);
        westernRange(&ifi->wcFirstChar, &ifi->wcLastChar);
    }
    ifi->lItalicAngle = etm.etmSlant;
    // The caret vector is run and rise: upright for a zero slant, otherwise one unit across for
    // two up.
    ifi->ptlCaret = etm.etmSlant != 0 ? POINTL{1, 2} : POINTL{0, 1};
    ifi->ptlBaseline = {1, 0};
    ifi->ptlAspect = {u16(block, kFontAspectX), u16(block, kFontAspectY)};
    // The font box's bottom is the descender below the baseline, so top - bottom spans the face.
    ifi->rclFontBox = {0, ascent, static_cast<LONG>(u16(block, kFontMaximumWidth)), -descender};
    std::memcpy(ifi->achVendId, "Unkn", 4);
    ifi->cKerningPairs = kerningCount;
    // Above 15 means the family nibble is set, as the low nibble alone cannot exceed 15.
    ifi->panose.bFamilyType = ifi->panose.bSerifStyle = pitchFamily > 15 ? 1 : 0;
    // The PANOSE weight digit follows from the hundreds, so 400 gives 5.
    ifi->panose.bWeight = static_cast<BYTE>(weight / 100 + 1);
    ifi->panose.bProportion = fixed ? 9 : 0;

    // Simulations: bold, italic and both.
    ifi->dpFontSim = static_cast<PTRDIFF>(sizeof(IFIMETRICS) + namesBytes);
    auto* sim = reinterpret_cast<FONTSIM*>(reinterpret_cast<BYTE*>(ifi) + ifi->dpFontSim);
    auto* diffs = reinterpret_cast<FONTDIFF*>(sim + 1);
    // These offsets count from the FONTSIM itself, not from the IFIMETRICS, and their order must
    // match the loop below: bold, italic, bold italic.
    sim->dpBold = sizeof(FONTSIM);
    sim->dpItalic = sizeof(FONTSIM) + sizeof(FONTDIFF);
    sim->dpBoldItalic = sizeof(FONTSIM) + 2 * sizeof(FONTDIFF);
    for (int i = 0; i < 3; ++i) {
        FONTDIFF& d = diffs[i];
        const bool bold = i != 1;
        const bool italic = i != 0;
        // Simulated bold adds 300 to the weight, so 400 becomes 700, and one unit to the widths
        // below.
        d.usWinWeight = static_cast<USHORT>(bold ? weight + 300 : weight);
        d.bWeight = static_cast<BYTE>(ifi->panose.bWeight + (bold ? 1 : 0));
        d.fsSelection = static_cast<USHORT>(ifi->fsSelection | (bold ? FM_SEL_BOLD : 0) | (italic ? FM_SEL_ITALIC : 0));
        d.fwdAveCharWidth = static_cast<FWORD>(ifi->fwdAveCharWidth + (bold ? 1 : 0));
        d.fwdMaxCharInc = static_cast<FWORD>(ifi->fwdMaxCharInc + (bold ? 1 : 0));
        d.ptlCaret = italic ? POINTL{1, 3} : ifi->ptlCaret;
    }
}

// Walks names stored back to back, each with its terminator. The comparison is exact, so a
// difference in case counts as a different face.
bool installedHas(const InstalledFaces& installed, const WCHAR* face)
{
    const WCHAR* name = installed.names;
    for (DWORD i = 0; i < installed.count && name != nullptr; ++i) {
        size_t n = 0;
        while (name[n] != 0)
            ++n;
        size_t f = 0;
        while (face[f] != 0)
            ++f;
        if (n == f && std::equal(name, name + n, face))
            return true;
        name += n + 1;
    }
    return false;
}

struct FaceListing {
    DWORD count;
    DWORD chars;
    WCHAR* out; // null while counting
};

int listFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD fontType, LPARAM data)
{
    auto* listing = reinterpret_cast<FaceListing*>(data);
    // Returning 1 keeps the enumeration going, so other font types are skipped without ending it.
    if ((fontType & TRUETYPE_FONTTYPE) == 0)
        return 1;
    size_t n = 0;
    while (n < LF_FACESIZE && font->lfFaceName[n] != 0)
        ++n;
    if (listing->out != nullptr) {
        std::copy(font->lfFaceName, font->lfFaceName + n, listing->out + listing->chars);
        listing->out[listing->chars + n] = 0;
    }
    // The count includes the terminator, so chars is both the buffer length needed and the
    // position where the next name goes.
    listing->chars += static_cast<DWORD>(n + 1);
    ++listing->count;
    return 1;
}

// The installed TrueType faces, counted once and copied once; GlobalFree the names.
InstalledFaces listInstalledFaces()
{
    InstalledFaces none{nullptr, 0, FALSE};
    // A memory context lists the screen's fonts without a picture of the screen being made.
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr)
        return none;
    FaceListing counting{0, 0, nullptr};
    EnumFontFamiliesW(dc, nullptr, listFace, reinterpret_cast<LPARAM>(&counting));
    // A successful listing without TrueType faces still has exists set. pdev_SelectDeviceFonts
    // relies on this: an empty listing lets device fonts through, while a failed one blocks them.
    InstalledFaces result{nullptr, 0, TRUE};
    if (counting.count != 0) {
        auto* names = static_cast<WCHAR*>(GlobalAlloc(GPTR, counting.chars * sizeof(WCHAR)));
        FaceListing copying{0, 0, names};
        if (names != nullptr)
            EnumFontFamiliesW(dc, nullptr, listFace, reinterpret_cast<LPARAM>(&copying));
        // A listing that changed between the two passes is no listing.
        if (names == nullptr || copying.count != counting.count || copying.chars != counting.chars) {
            GlobalFree(names);
            result = none;
        } else {
            result.names = names;
            result.count = copying.count;
        }
    }
    DeleteDC(dc);
    return result;
}

}

// Answers 1 when the fixed fields, both names, the text metrics, the code page text and the
// optional width and kerning tables lie inside the record. The double-byte section is not tested
// here, because the metrics reader bounds its own reads.
int font_CheckRecord(const BYTE* data, DWORD bytes)
{
    if (data == nullptr || bytes < kFontHeadBytes + kFontFixedBytes)
        return 0;
    const BYTE* block = data + kFontHeadBytes;
    const DWORD size = bytes - kFontHeadBytes;
    const BYTE first = block[kFontFirstChar];
    const BYTE last = block[kFontLastChar];
    // The default and break characters are offsets from first, so they are compared with the
    // length of the range and not with last.
    if (last < first || block[kFontDefaultChar] > last - first || block[kFontBreakChar] > last - first)
        return 0;
    const DWORD names = u32(block, kFontNamesOffset);
    const LONG face = textLength(block, size, names);
    // The device name starts right after the face name's terminator, so its position is known only
    // once the face name has been measured.
    if (face < 0 || textLength(block, size, names + static_cast<DWORD>(face) + 1) < 0)
        return 0;
    if (!fits(size, u32(block, kFontEtmOffset), kFontEtmBytes))
        return 0;
    const DWORD widths = u32(block, kFontWidthsOffset);
    if (widths != 0 && !fits(size, widths, 2u * (last - first + 1u)))
        return 0;
    const DWORD kerning = u32(block, kFontKerningOffset);
    // The count word has to lie inside the block before it can be used to size the entries behind
    // it.
    if (kerning != 0 && (!fits(size, kerning, 2) ||
                         !fits(size, kerning + 2, kFontKerningEntryBytes * DWORD{u16(block, kerning)})))
        return 0;
    return textLength(block, size, u32(block, kFontCodePageOffset)) >= 0 ? 1 : 0;
}

// The result points into the record's own data, so it lasts no longer than that data.
const char* font_FaceName(const BYTE* data)
{
    const BYTE* block = data + kFontHeadBytes;
    return reinterpret_cast<const char*>(block + u32(block, kFontNamesOffset));
}

const char* font_DeviceName(const BYTE* data)
{
    const char* face = font_FaceName(data);
    return face + std::strlen(face) + 1;
}

IFIMETRICS* font_Ifi(DeviceFont* font)
{
    // The parts of a font are found by offsets from its start, since they share one allocation and
    // are freed with it.
    return reinterpret_cast<IFIMETRICS*>(reinterpret_cast<BYTE*>(font) + font->ifiOffset);
}

FD_KERNINGPAIR* font_KerningPairs(DeviceFont* font)
{
    return reinterpret_cast<FD_KERNINGPAIR*>(reinterpret_cast<BYTE*>(font) + font->kerningOffset);
}

// Builds one zeroed block holding the DeviceFont, the IFIMETRICS with names and simulations, the
// kerning pairs and a copy of the record. Returns null for a record that fails the check or when
// memory runs out; otherwise the caller owns the block and frees it on the same heap.
DeviceFont* pdev_BuildFontRecord(HANDLE heap, const BYTE* data, DWORD bytes)
{
    if (font_CheckRecord(data, bytes) == 0)
        return nullptr;
    const BYTE* block = data + kFontHeadBytes;
    WCHAR face[kFontNameChars + 1];
    WCHAR device[kFontNameChars + 1];
    const DWORD faceChars = wideName(font_FaceName(data), face);
    const DWORD deviceChars = wideName(font_DeviceName(data), device);
    // Both name sizes include the terminator and are padded to keep what follows aligned: five
    // characters take 12 bytes, and six take 14, padded to 16.
    const DWORD faceBytes = padded((faceChars + 1) * sizeof(WCHAR));
    const DWORD deviceBytes = padded((deviceChars + 1) * sizeof(WCHAR));
    const DWORD kerning = u32(block, kFontKerningOffset);
    const DWORD kerningCount = kerning != 0 ? u16(block, kerning) : 0;
    const DWORD head = padded(sizeof(DeviceFont));
    const DWORD ifiBytes = sizeof(IFIMETRICS) + faceBytes + deviceBytes + kFontSimBytes;
    // One pair more than the count is reserved and stays zero, so the list ends in an empty pair
    // even when there is no kerning.
    const DWORD kerningBytes = padded(sizeof(FD_KERNINGPAIR) * kerningCount + sizeof(FD_KERNINGPAIR));
    const DWORD total = head + ifiBytes + kerningBytes + bytes;
    auto* f = static_cast<DeviceFont*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, total));
    if (f == nullptr)
        return nullptr;
    f->totalSize = total;
    f->ifiOffset = head;
    f->kerningCount = kerningCount;
    f->kerningOffset = head + ifiBytes;
    f->rawSize = bytes;
    f->rawOffset = f->kerningOffset + kerningBytes;
    if (f->rawOffset + f->rawSize != f->totalSize) {
        HeapFree(heap, 0, f);
        return nullptr;
    }
    BYTE* raw = reinterpret_cast<BYTE*>(f) + f->rawOffset;
    std::memcpy(raw, data, bytes);
    // From here the copy is read instead of the source, because the caller frees the source
    // record. The width reader keeps a plain pointer into this copy, so moving the font's bytes
    // elsewhere would leave that pointer behind.
    const BYTE* copy = raw + kFontHeadBytes;
    // The code page is stored as hexadecimal text: "4E4" gives 1252.
    f->codePage = static_cast<DWORD>(
        std::strtoul(reinterpret_cast<const char*>(copy + u32(copy, kFontCodePageOffset)), nullptr, 16));
    std::memcpy(&f->etm, copy + u32(copy, kFontEtmOffset), sizeof f->etm);
    f->widthsParsed = fax_OpenFontMetrics(copy, &f->widths, bytes - kFontHeadBytes) == 0 &&
                              (f->widths.widths != 0 || f->widths.doubleByte != 0)
                          ? 1
                          : 0;
    fillAdvances(f, copy);

    IFIMETRICS* ifi = font_Ifi(f);
    auto* names = reinterpret_cast<BYTE*>(ifi + 1);
    std::memcpy(names, face, (faceChars + 1) * sizeof(WCHAR));
    std::memcpy(names + faceBytes, device, (deviceChars + 1) * sizeof(WCHAR));
    // Name offsets count from the start of the IFIMETRICS. The family name is the device name,
    // while the face name is the record's own face text.
    ifi->dpwszFaceName = sizeof(IFIMETRICS);
    ifi->dpwszFamilyName = static_cast<PTRDIFF>(sizeof(IFIMETRICS) + faceBytes);
    // Style and unique name: the empty end of the device name.
    ifi->dpwszStyleName = ifi->dpwszUniqueName =
        static_cast<PTRDIFF>(sizeof(IFIMETRICS) + faceBytes + deviceChars * sizeof(WCHAR));
    fillIfi(f, copy, ifi, faceBytes + deviceBytes, kerningCount);

    FD_KERNINGPAIR* pairs = font_KerningPairs(f);
    for (DWORD i = 0; i < kerningCount; ++i) {
        // An entry is two character bytes followed by a signed adjustment; the entries start after
        // the count word.
        const BYTE* entry = copy + kerning + 2 + i * kFontKerningEntryBytes;
        pairs[i] = {westernChar(entry[0]), westernChar(entry[1]), static_cast<FWORD>(u16(entry, 2))};
    }
    return f;
}

// Answers 1 for a record whose device name differs from the previous record's and whose face is
// not installed. Device names running A, A, B make the first and third records candidates, so
// records of one device need to be adjacent.
int pdev_SelectDeviceFonts(const BYTE* data, char* lastDevice, const InstalledFaces& installed)
{
    const char* device = font_DeviceName(data);
    const bool sameDevice = std::strncmp(device, lastDevice, kLastDeviceBytes - 1) == 0;
    // The name is remembered before the other tests, so a record turned down for its installed
    // face still hides the next one with the same device name.
    std::strncpy(lastDevice, device, kLastDeviceBytes - 1);
    lastDevice[kLastDeviceBytes - 1] = 0;
    if (sameDevice || !installed.exists)
        return 0;
    WCHAR face[kFontNameChars + 1];
    wideName(font_FaceName(data), face);
    return installed.count == 0 || !installedHas(installed, face) ? 1 : 0;
}

// Also copes with a partly filled table, since null arrays are skipped. Resetting the table at the
// end makes a second call harmless, but fonts handed out earlier are gone.
void font_FreeTable(DeviceFontTable* table, HANDLE heap)
{
    if (table == nullptr)
        return;
    for (DWORD i = 0; table->fonts != nullptr && i < table->fontCount; ++i)
        HeapFree(heap, 0, table->fonts[i]);
    for (void* block : {static_cast<void*>(table->fonts), static_cast<void*>(table->fontOrdinals),
                        static_cast<void*>(table->faces), static_cast<void*>(table->faceOrdinals)})
        if (block != nullptr)
            HeapFree(heap, 0, block);
    *table = DeviceFontTable{};
}

int font_LoadTable(DeviceFontTable* table, HANDLE heap, DddPairRef pair, const InstalledFaces& installed)
{
    *table = DeviceFontTable{};
    // Records counted until a lookup fails; without one whose data holds a font there is nothing
    // to allocate.
    WORD records = 0;
    WORD sound = 0;
    for (DddRecord* r = nullptr; records < 0xFFFF; ++records) {
        if (ddd_GetRecordByIndex(TRUE, pair, 11, static_cast<WORD>(records + 1), &r) != kDddOk)
            break;
        DWORD bytes = 0;
        const BYTE* data = ddd_GetKind11Data(r, &bytes);
        sound = static_cast<WORD>(sound + (font_CheckRecord(data, bytes) != 0 ? 1 : 0));
        ddd_FreeRecord(&r, -1);
    }
    if (sound == 0)
        return 0;
    // Room is made for every record counted, an upper bound for both lists, so neither has to grow
    // while it is filled.
    table->fonts = static_cast<DeviceFont**>(HeapAlloc(heap, HEAP_ZERO_MEMORY, records * sizeof(DeviceFont*)));
    table->fontOrdinals = static_cast<WORD*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, records * sizeof(WORD)));
    table->faces = static_cast<FaceListEntry*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, records * sizeof(FaceListEntry)));
    table->faceOrdinals = static_cast<WORD*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, records * sizeof(WORD)));
    if (table->fonts == nullptr || table->fontOrdinals == nullptr || table->faces == nullptr ||
        table->faceOrdinals == nullptr) {
        font_FreeTable(table, heap);
        return 0;
    }
    char lastDevice[kLastDeviceBytes] = {};
    for (WORD n = 1; n <= records; ++n) {
        DddRecord* r = nullptr;
        if (ddd_GetRecordByIndex(TRUE, pair, 11, n, &r) != kDddOk)
            continue;
        DWORD bytes = 0;
        const BYTE* data = ddd_GetKind11Data(r, &bytes);
        bool failed = false;
        if (font_CheckRecord(data, bytes) != 0) {
            const BYTE* block = data + kFontHeadBytes;
            FaceListEntry& e = table->faces[table->faceCount];
            wideName(font_FaceName(data), e.faceName);
            e.pitchAndFamily = block[kFontPitchFamily];
            e.charSet = block[kFontCharSet];
            e.weight = weightOf(block);
            e.italic = block[kFontItalic];
            // Both lists are compact, so the ordinal keeps the record number that a row's position
            // no longer shows: when record 1 fails the check, record 2 takes row 0.
            table->faceOrdinals[table->faceCount++] = n;
            if (pdev_SelectDeviceFonts(data, lastDevice, installed) != 0) {
                DeviceFont* font = pdev_BuildFontRecord(heap, data, bytes);
                failed = font == nullptr;
                if (font != nullptr) {
                    table->fonts[table->fontCount] = font;
                    table->fontOrdinals[table->fontCount++] = n;
                }
            }
        }
        // The record is released before a failed build is handled, so the early return does not
        // leak it.
        ddd_FreeRecord(&r, -1);
        // One font that cannot be built discards the whole table, so a caller never sees a partial
        // list.
        if (failed) {
            font_FreeTable(table, heap);
            return 0;
        }
    }
    return 1;
}

// Can be called again to reload: the old table is freed first, which requires it to be either
// zeroed or allocated on pdev's heap. The installed names are needed during loading alone and are
// released afterwards.
int pdev_LoadDeviceFonts(PdevState* pdev)
{
    if (pdev == nullptr)
        return 0;
    font_FreeTable(&pdev->fonts, pdev->heap);
    InstalledFaces installed = listInstalledFaces();
    const int loaded = font_LoadTable(&pdev->fonts, pdev->heap, {pdev->model, pdev->chainedModel}, installed);
    GlobalFree(const_cast<WCHAR*>(installed.names));
    return loaded;
}

DeviceFont* font_OfFace(PdevState* pdev, ULONG face)
{
    // Face numbers start at 1 and count the built fonts, not the rows of the face list; 0 or a
    // number past the last font gives null.
    if (pdev == nullptr || face == 0 || face > pdev->fonts.fontCount)
        return nullptr;
    return pdev->fonts.fonts[face - 1];
}
