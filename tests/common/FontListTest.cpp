/*
 * Feeds a made-up set of installed fonts to EnumFontFamiliesW and checks what
 * util_EnumFontFamilyProc collects from it. A list from util_CreateFontNameList travels to the
 * callback through the LPARAM, gathers names, a count and a byte total, and is released by
 * util_FreeFontNameList. The last test leaves the list out and checks the enumeration itself with
 * a small collecting callback.
 */
#include <gtest/gtest.h>

#include "FontFaces.h"
#include "Memory.h"
#include "util_FontList.h"

namespace {
// The installed fonts are state shared by the whole process, so they are reset after each test;
// otherwise one test's faces would reach the next.
class InstalledFonts : public ::testing::Test {
protected:
    void TearDown() override { PLT_ResetInstalledFonts(); }
};
}

TEST_F(InstalledFonts, TrueTypeFacesStandOnceInTheListEvenWhenTwoFamiliesReportThem)
{
    const PltFontFace faces[] = {
        {u"Arial", u"Arial", u"Regular", TRUETYPE_FONTTYPE},
        {u"Arial", u"Arial Bold", u"Bold", TRUETYPE_FONTTYPE},
        {u"Courier", u"Courier", u"Regular", RASTER_FONTTYPE},
        {u"Arial Alias", u"Arial", u"Regular", TRUETYPE_FONTTYPE}, // the same face again
        {u"Device", u"Device Mono", u"Regular", DEVICE_FONTTYPE},
        {u"Mincho", u"MS Mincho", u"Regular", TRUETYPE_FONTTYPE},
    };
    PLT_SetInstalledFonts(faces);
    const long before = PLT_LiveGlobalBlocks();
    UtilFontNameList* list = util_CreateFontNameList(reinterpret_cast<HDC>(0x1));
    ASSERT_NE(list, nullptr);
    EnumFontFamiliesW(list->dc, nullptr, util_EnumFontFamilyProc, reinterpret_cast<LPARAM>(list));
    EXPECT_TRUE(list->ok);
    std::vector<std::u16string> names;
    for (UtilFontName* node = list->head; node != nullptr; node = node->next)
        names.emplace_back(node->name);
    // Raster Courier and the device font are left out, and the second report of Arial adds
    // nothing.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Arial", u"Arial Bold", u"MS Mincho"}));
    EXPECT_EQ(list->count, 3u);
    // Characters with their NUL, two bytes each: 5 + 1, 10 + 1 and 9 + 1 make 27 characters, or 54
    // bytes.
    EXPECT_EQ(list->totalBytes, (6u + 11u + 10u) * 2u);

    // The font page's two buffers go with the list.
    list->table = GlobalAlloc(GPTR, 64);
    list->deviceNames = GlobalAlloc(GPTR, 64);
    util_FreeFontNameList(list);
    EXPECT_EQ(PLT_LiveGlobalBlocks(), before);
}

TEST_F(InstalledFonts, NamesDifferingOnlyInCaseAreDifferentFaces)
{
    const PltFontFace faces[] = {
        {u"Face", u"Face", u"Regular", TRUETYPE_FONTTYPE},
        {u"face", u"face", u"Regular", TRUETYPE_FONTTYPE},
    };
    PLT_SetInstalledFonts(faces);
    UtilFontNameList* list = util_CreateFontNameList(nullptr);
    ASSERT_NE(list, nullptr);
    EnumFontFamiliesW(nullptr, nullptr, util_EnumFontFamilyProc, reinterpret_cast<LPARAM>(list));
    EXPECT_EQ(list->count, 2u);
    util_FreeFontNameList(list);
    // Freeing a null list must be harmless.
    util_FreeFontNameList(nullptr);
}

TEST_F(InstalledFonts, EnumerationByFamilyGivesEveryFaceAndStopsWhenTold)
{
    const PltFontFace faces[] = {
        {u"Arial", u"Arial", u"Regular", TRUETYPE_FONTTYPE},
        {u"Arial", u"Arial Bold", u"Bold", TRUETYPE_FONTTYPE},
        {u"Other", u"Other", u"Regular", TRUETYPE_FONTTYPE},
    };
    PLT_SetInstalledFonts(faces);
    std::vector<std::u16string> seen;
    auto collect = [](const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM data) {
        auto* names = reinterpret_cast<std::vector<std::u16string>*>(data);
        names->emplace_back(reinterpret_cast<const ENUMLOGFONTW*>(font)->elfFullName);
        // Asks for more after the first name and stops at the second.
        return names->size() < 2 ? 1 : 0;
    };
    // The enumeration hands back the callback's last answer, here the 0 that stopped it.
    EXPECT_EQ(EnumFontFamiliesW(nullptr, u"Arial", collect, reinterpret_cast<LPARAM>(&seen)), 0);
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"Arial", u"Arial Bold"}));
    seen.clear();
    EXPECT_EQ(EnumFontFamiliesW(nullptr, nullptr, collect, reinterpret_cast<LPARAM>(&seen)), 0);
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"Arial", u"Other"})) << "one face per family";
}
