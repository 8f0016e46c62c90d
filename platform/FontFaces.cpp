/*
 * Keeps the list of installed faces and picks the one that best fits a LOGFONTW. Rows come from
 * the font folders on first use, through fill, or from a caller through PLT_SetInstalledFonts and
 * PLT_AddInstalledFonts; makeFace turns each into a PltFace. Records stay in the store while the
 * rows are replaced, so a face pointer handed out earlier remains valid. The functions that change
 * the installed set hold GdiLock while they do so.
 */
#include "FontFaces.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>

#include <ft2build.h>
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

#include "FontService.h"

namespace {

struct Table {
    FT_Library library = nullptr;
    std::deque<PltFace> store;  // every record ever made, so none moves or goes
    // The faces installed now, in order; the order settles ties in bestStyle. Identical rows put
    // the same pointer here twice.
    std::vector<PltFace*> rows;
    // Whether rows stands as it is; while false the next fill replaces it from the folders.
    bool filled = false;
};

Table& table()
{
    static Table t;
    return t;
}

std::u16string widen(const char* text)
{
    std::u16string out;
    // Each byte becomes one character of the same value, so text is read as Latin-1. Null gives an
    // empty string.
    for (; text != nullptr && *text != '\0'; ++text)
        out.push_back(static_cast<unsigned char>(*text));
    return out;
}

char16_t lower(char16_t c)
{
    // Covers A to Z and the Latin-1 capitals, 0xC9 becoming 0xE9. 0xD7 is the multiplication sign
    // and has no small form. Other characters compare exactly.
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<char16_t>(c + 32);
    return c;
}

bool contains(const std::u16string& text, const char16_t* word)
{
    const std::u16string w(word);
    if (w.size() > text.size())
        return false;
    for (size_t i = 0; i + w.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < w.size() && lower(text[i + k]) == lower(w[k]))
            ++k;
        if (k == w.size())
            return true;
    }
    return false;
}

// The full name (name 4) of an sfnt face, or family and style.
std::u16string fullNameOf(FT_Face face)
{
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    std::u16string mac;
    // The first usable Microsoft name is returned at once, whatever its language; the first
    // Macintosh one is only kept in case none follows.
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName name;
        if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.name_id != TT_NAME_ID_FULL_NAME)
            continue;
        if (name.platform_id == TT_PLATFORM_MICROSOFT && name.string_len % 2 == 0) {
            std::u16string text;
            // Microsoft names are big-endian UTF-16: the bytes 00 41 make the letter A.
            for (FT_UInt k = 0; k + 1 < name.string_len; k += 2)
                text.push_back(static_cast<char16_t>(name.string[k] << 8 | name.string[k + 1]));
            return text;
        }
        if (name.platform_id == TT_PLATFORM_MACINTOSH && mac.empty())
            for (FT_UInt k = 0; k < name.string_len; ++k)
                mac.push_back(name.string[k] < 0x80 ? name.string[k] : u'?');
    }
    if (!mac.empty())
        return mac;
    std::u16string text = widen(face->family_name);
    const std::u16string style = widen(face->style_name);
    // Family "DejaVu Sans" with style "Bold" gives "DejaVu Sans Bold", while "Regular" adds
    // nothing.
    if (!style.empty() && style != u"Regular")
        text += u" " + style;
    return text;
}

// The record of a row, shared with an earlier identical row; null when the file cannot be read.
PltFace* makeFace(const PltFontFace& row)
{
    Table& t = table();
    const std::string file = row.file != nullptr ? row.file : "";
    const std::u16string family = row.family != nullptr ? row.family : u"";
    const std::u16string fullName = row.fullName != nullptr ? row.fullName : u"";
    const std::u16string style = row.style != nullptr ? row.style : u"";
    std::u16string key = widen(file.c_str());
    // A null name is keyed as ? because it is to be read from the file, which differs from an
    // empty name given on purpose.
    for (const char16_t* name : {row.family, row.fullName, row.style})
        key += name != nullptr ? u"|" + std::u16string(name) : u"|?";
    key += u"|" + std::u16string(1, static_cast<char16_t>(row.fontType)) + std::u16string(1, row.charSet);
    // A match returns before the file is opened, so a repeated row costs no second FreeType face.
    for (PltFace& face : t.store)
        if (face.rowKey == key)
            return &face;
    PltFace face{family, fullName, style, file, row.fontType, row.charSet, false, false, false, 400, 5, nullptr, key};
    if (!file.empty()) {
        if (FT_New_Face(PLT_FreeType(), file.c_str(), 0, &face.ft) != 0)
            return nullptr;
        const FT_Face ft = face.ft;
        face.outline = FT_IS_SCALABLE(ft) && (row.fontType & TRUETYPE_FONTTYPE) != 0;
        // A bitmap font becomes a raster face even when its row says TrueType, as the rows made by
        // fill do.
        if (!FT_IS_SCALABLE(ft))
            face.fontType = RASTER_FONTTYPE;
        if (row.family == nullptr)
            face.family = widen(ft->family_name);
        if (row.style == nullptr)
            face.style = widen(ft->style_name);
        if (row.fullName == nullptr)
            face.fullName = fullNameOf(ft);
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
        // FreeType marks a missing OS/2 table with version 0xFFFF. A style given by the row takes
        // precedence over the table, and is read from its words below.
        if (row.style == nullptr && os2 != nullptr && os2->version != 0xFFFF) {
            face.weight = os2->usWeightClass;
            face.widthClass = os2->usWidthClass;
            face.bold = face.weight >= 600;
            face.italic = (ft->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
        }
    }
    // Without usable figures the style's words decide: "Bold Condensed Oblique" gives bold,
    // italic, weight 700 and width class 3. A row with no file also comes here.
    if (row.style != nullptr || face.ft == nullptr || FT_Get_Sfnt_Table(face.ft, FT_SFNT_OS2) == nullptr) {
        face.bold = contains(face.style, u"Bold");
        face.italic = contains(face.style, u"Italic") || contains(face.style, u"Oblique");
        face.weight = face.bold ? 700 : 400;
        face.widthClass = contains(face.style, u"Condensed") ? 3 : 5;
    }
    t.store.push_back(std::move(face));
    return &t.store.back();
}

std::vector<std::string> folderFiles()
{
    const char* path = std::getenv("ZEPH_FONT_PATH");
    std::string folders = path != nullptr && *path != '\0' ? path : PLT_DEFAULT_FONT_FOLDER;
    std::vector<std::string> files;
    size_t start = 0;
    // For "/a:/b" start goes 0, 3, 6 and the loop ends past the length of 5. A folder that cannot
    // be opened sets error and adds nothing, without throwing.
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        start = end + 1;
        std::error_code error;
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            std::string extension = entry.path().extension().string();
            std::transform(extension.begin(), extension.end(), extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (extension == ".ttf" || extension == ".otf" || extension == ".bdf" || extension == ".pcf")
                found.push_back(entry.path().string());
        }
        // Directory order is unspecified; sorting within each folder keeps the rows, and so the
        // choice between equal faces, steady from run to run. Earlier folders still come first.
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    }
    return files;
}

void fill()
{
    Table& t = table();
    if (t.filled)
        return;
    // Set before the scan, so folders without fonts are not searched again at each call.
    t.filled = true;
    t.rows.clear();
    for (const std::string& file : folderFiles()) {
        // The null names make makeFace take them from the file.
        const PltFontFace row{nullptr, nullptr, nullptr, TRUETYPE_FONTTYPE, file.c_str(), ANSI_CHARSET};
        if (PltFace* face = makeFace(row))
            t.rows.push_back(face);
    }
}

// Of the faces of one family, the one nearest the weight and slant asked for.
PltFace* bestStyle(const std::vector<PltFace*>& family, const LOGFONTW& request)
{
    const bool bold = request.lfWeight >= 600;
    const bool italic = request.lfItalic != 0;
    PltFace* best = nullptr;
    int32_t bestScore = INT32_MAX;
    for (PltFace* face : family) {
        // Slant outweighs boldness, then width, then weight. Asked for bold upright at normal
        // width, a regular face of weight 400 scores 2000 + 300 = 2300 and a bold italic of 700
        // scores 4000, so the regular one wins. On a tie the earlier face stays.
        const int32_t score = (face->italic != italic) * 4000 + (face->bold != bold) * 2000 +
                              std::abs(face->widthClass - 5) * 100 + std::abs(face->weight - (bold ? 700 : 400));
        if (score < bestScore) {
            best = face;
            bestScore = score;
        }
    }
    return best;
}

// Faces with no font file behind them are passed over: they are listed by PLT_Faces but cannot be
// chosen.
std::vector<PltFace*> familyOf(const char16_t* name, bool byFullName)
{
    std::vector<PltFace*> found;
    for (PltFace* face : table().rows)
        if (face->ft != nullptr && PLT_SameName(byFullName ? face->fullName : face->family, name))
            found.push_back(face);
    return found;
}

} // namespace

FT_Library PLT_FreeType()
{
    Table& t = table();
    // After a failure the pointer stays null, so the next call tries again.
    if (t.library == nullptr && FT_Init_FreeType(&t.library) != 0)
        t.library = nullptr;
    return t.library;
}

const std::vector<PltFace*>& PLT_Faces()
{
    fill();
    return table().rows;
}

bool PLT_SameName(const std::u16string& a, const char16_t* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i] != 0; ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    // Both names must end together, or "Sans" would match "Sans Mono".
    return i == a.size() && b[i] == 0;
}

PltFace* PLT_ChooseFace(const LOGFONTW& request)
{
    fill();
    // A face name may fill the whole field without a terminator; the extra element supplies one.
    char16_t name[LF_FACESIZE + 1] = {};
    for (int i = 0; i < LF_FACESIZE && request.lfFaceName[i] != 0; ++i)
        name[i] = request.lfFaceName[i];
    std::vector<PltFace*> family = familyOf(name, false);
    if (family.empty()) {
        // A full name ("DejaVu Sans Bold") names one face; its style stands.
        family = familyOf(name, true);
        if (!family.empty())
            return family.front();
        family = familyOf(PLT_DEFAULT_FACE, false);
    }
    // With the default face missing too, the family of the first usable row serves; null is
    // returned only when no row has a font file open.
    if (family.empty())
        for (PltFace* face : table().rows)
            if (face->ft != nullptr) {
                family = familyOf(face->family.c_str(), false);
                break;
            }
    return family.empty() ? nullptr : bestStyle(family, request);
}

void PLT_SetInstalledFonts(std::span<const PltFontFace> faces)
{
    GdiLock lock;
    Table& t = table();
    // Keeps a later fill from replacing these rows with the folders' fonts, even when faces is
    // empty.
    t.filled = true;
    t.rows.clear();
    for (const PltFontFace& row : faces)
        if (PltFace* face = makeFace(row))
            t.rows.push_back(face);
}

bool PLT_AddInstalledFonts(std::span<const PltFontFace> faces)
{
    GdiLock lock;
    // The folders must be read first, since a later fill would clear the rows added here.
    fill();
    std::vector<PltFace*> added;
    for (const PltFontFace& row : faces) {
        PltFace* face = makeFace(row);
        // One unreadable row rejects the whole call: the rows are gathered in added and joined
        // only at the end, so the installed list is unchanged.
        if (face == nullptr)
            return false;
        added.push_back(face);
    }
    table().rows.insert(table().rows.end(), added.begin(), added.end());
    return true;
}

void PLT_ResetInstalledFonts()
{
    GdiLock lock;
    // Makes fill scan again, with ZEPH_FONT_PATH read afresh. Files already known get their
    // earlier records back by key.
    table().filled = false;
    fill();
}
