// Device fonts from the model's kind-11 records and the engine's font queries on them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "xlt_Services.h"
#include "DdiFontHost.h"
#include "FontFaces.h"
#include "FontRecord.h"
#include "LastError.h"
#include "PdevModel.h"
#include "ddm_Value.h"
#include "font_DeviceFonts.h"
#include "font_GlyphSet.h"
#include "pdev_Entry.h"
#include "pdev_Paper.h"

namespace {

// The offset counts bytes from the start of the structure, hence the step through BYTE. The text
// is copied up to its terminator, so it may outlive the font.
std::u16string wideAt(const IFIMETRICS* ifi, PTRDIFF offset)
{
    return reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(ifi) + offset);
}

// One record built into a heap of its own.
class Built {
public:
    // Members are set up in the order of their declaration, so the heap exists before the body
    // builds the font in it. A refused record leaves font null, and the tests assert that before
    // using ifi().
    explicit Built(const FontRecordSpec& s) : bytes(FontRecord(s).bytes())
    {
        font = pdev_BuildFontRecord(heap, bytes.data(), static_cast<DWORD>(bytes.size()));
    }
    // The font lies in this heap and goes with it; nothing is freed singly. Copying is off because
    // two copies would destroy the same heap.
    ~Built() { HeapDestroy(heap); }
    Built(const Built&) = delete;
    Built& operator=(const Built&) = delete;
    IFIMETRICS* ifi() const { return font_Ifi(font); }

    HANDLE heap = HeapCreate(0, 0, 0);
    std::vector<BYTE> bytes;
    DeviceFont* font = nullptr;
};

// The sound record that the tests start from: codes 0x20 to 0x7E, so 95 widths, with a few odd
// ones. Many expected numbers below are worked from these values, so a change here moves them.
FontRecordSpec withMetrics()
{
    FontRecordSpec s;
    s.first = 0x20;
    s.last = 0x7E;
    // Default and break character are stored relative to the first: 0x20 + 0x1F = 0x3F, and break
    // 0 is the space at 0x20.
    s.defaultChar = 0x1F; // '?'
    s.breakChar = 0;
    s.widths.assign(0x7E - 0x20 + 1, 500);
    s.widths[0x41 - 0x20] = 600;
    s.widths[0x42 - 0x20] = static_cast<WORD>(-20); // a negative width counts as 0
    s.widths[0x1F] = 450;
    s.etm.etmMinScale = 4;
    s.etm.etmCapHeight = 700;
    s.etm.etmXHeight = 500;
    s.etm.etmLowerCaseAscent = 500;
    s.etm.etmUnderlineWidth = 50;
    s.etm.etmStrikeOutWidth = 40;
    s.etm.etmSlant = 0;
    s.etm.etmSubScript = 80;
    s.etm.etmSubScriptSize = 600;
    s.kerning = {{'A', 'V', -80}, {'T', 'o', -40}};
    return s;
}

}

TEST(DeviceFontTest, AProportionalRecordGivesItsMetricsNamesAndSimulations)
{
    const Built b(withMetrics());
    ASSERT_NE(b.font, nullptr);
    const IFIMETRICS* ifi = b.ifi();
    EXPECT_EQ(wideAt(ifi, ifi->dpwszFaceName), u"Resident Sans");
    EXPECT_EQ(wideAt(ifi, ifi->dpwszFamilyName), u"RSANS");
    EXPECT_EQ(wideAt(ifi, ifi->dpwszStyleName), u"");
    // The style name and the unique name share one empty string, so their offsets are equal.
    EXPECT_EQ(ifi->dpwszStyleName, ifi->dpwszUniqueName);
    EXPECT_EQ(ifi->flInfo, FM_INFO_ARB_XFORMS | FM_INFO_NOT_CONTIGUOUS | FM_INFO_RIGHT_HANDED);
    EXPECT_EQ(ifi->jWinPitchAndFamily, 0x22);
    EXPECT_EQ(ifi->usWinWeight, 400);
    EXPECT_EQ(ifi->fwdUnitsPerEm, 1000);
    EXPECT_EQ(ifi->fwdLowestPPEm, 4);
    EXPECT_EQ(ifi->fwdWinAscender, 750);
    // Descender: height 780 - ascent 750 + 1000.
    EXPECT_EQ(ifi->fwdWinDescender, 1030);
    EXPECT_EQ(ifi->fwdMacDescender, -1030);
    EXPECT_EQ(ifi->fwdMacLineGap, 1150 - 780);
    EXPECT_EQ(ifi->rclFontBox.top, 750);
    EXPECT_EQ(ifi->rclFontBox.bottom, -1030);
    EXPECT_EQ(ifi->rclFontBox.right, 900);
    // Average of 95 widths: 92 of 500, 600, 0 and 450 -> (46000 + 1050 + 47) / 95 = 495.
    EXPECT_EQ(ifi->fwdAveCharWidth, 495);
    EXPECT_EQ(ifi->fwdMaxCharInc, 900);
    EXPECT_EQ(ifi->fwdUnderscoreSize, 50);
    // Half the underline's thickness below the baseline: -(50 / 2). The strike-out position below
    // is half the lower-case ascent, 500 / 2.
    EXPECT_EQ(ifi->fwdUnderscorePosition, -25);
    EXPECT_EQ(ifi->fwdStrikeoutSize, 40);
    EXPECT_EQ(ifi->fwdStrikeoutPosition, 250);
    EXPECT_EQ(ifi->fwdSubscriptYOffset, 80);
    EXPECT_EQ(ifi->fwdSubscriptYSize, 600);
    EXPECT_EQ(ifi->chFirstChar, 0x20);
    EXPECT_EQ(ifi->chDefaultChar, 0x3F);
    EXPECT_EQ(ifi->wcDefaultChar, u'?');
    EXPECT_EQ(ifi->wcFirstChar, 0);
    EXPECT_EQ(ifi->wcLastChar, 0x2122); // the trade mark sign is code page 1252's highest
    EXPECT_EQ(ifi->ptlCaret.x, 0);
    EXPECT_EQ(ifi->ptlCaret.y, 1);
    EXPECT_EQ(std::memcmp(ifi->achVendId, "Unkn", 4), 0);
    EXPECT_EQ(ifi->cKerningPairs, 2u);
    EXPECT_EQ(ifi->panose.bFamilyType, 1);
    EXPECT_EQ(ifi->panose.bWeight, 5);
    EXPECT_EQ(ifi->panose.bProportion, 0);
    // The simulations are the last part of the block, so its size ends exactly with them. The
    // kerning pairs are therefore not in it and are asked for separately.
    EXPECT_EQ(ifi->cjThis, static_cast<ULONG>(ifi->dpFontSim) + kFontSimBytes);

    const auto* sim = reinterpret_cast<const FONTSIM*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpFontSim);
    // Offsets nest: the simulation block is found from the start of the metrics, but each
    // difference record from the start of the simulation block.
    auto diff = [&](PTRDIFF at) { return reinterpret_cast<const FONTDIFF*>(reinterpret_cast<const BYTE*>(sim) + at); };
    const FONTDIFF* bold = diff(sim->dpBold);
    EXPECT_EQ(bold->usWinWeight, 700);
    EXPECT_EQ(bold->bWeight, 6);
    EXPECT_EQ(bold->fsSelection, FM_SEL_BOLD);
    // Simulated bold makes each character one unit wider: the average goes from 495 to 496 and the
    // maximum from 900 to 901.
    EXPECT_EQ(bold->fwdAveCharWidth, 496);
    EXPECT_EQ(bold->fwdMaxCharInc, 901);
    const FONTDIFF* italic = diff(sim->dpItalic);
    EXPECT_EQ(italic->usWinWeight, 400);
    EXPECT_EQ(italic->fsSelection, FM_SEL_ITALIC);
    EXPECT_EQ(italic->ptlCaret.x, 1);
    EXPECT_EQ(italic->ptlCaret.y, 3);
    EXPECT_EQ(diff(sim->dpBoldItalic)->fsSelection, FM_SEL_BOLD | FM_SEL_ITALIC);

    // Widths: every entry the default character's, then first..last their own.
    EXPECT_EQ(b.font->advance[0x10], 450);
    EXPECT_EQ(b.font->advance[0x41], 600);
    // The width is stored as a WORD, so -20 reads as 65516 unless its sign is taken into account;
    // a glyph that wide would wreck a line.
    EXPECT_EQ(b.font->advance[0x42], 0);
    EXPECT_EQ(b.font->advance[0xC0], 450);
    // 0x4E4 is 1252, the code page whose highest character gave wcLastChar above.
    EXPECT_EQ(b.font->codePage, 0x4E4u);

    const FD_KERNINGPAIR* pairs = font_KerningPairs(b.font);
    EXPECT_EQ(pairs[0].wcFirst, u'A');
    EXPECT_EQ(pairs[0].wcSecond, u'V');
    EXPECT_EQ(pairs[0].fwdKern, -80);
    EXPECT_EQ(pairs[1].fwdKern, -40);
    // The list ends with a pair of zeros behind the cKerningPairs entries; a reader that walks it
    // without the count stops there.
    EXPECT_EQ(pairs[2].wcFirst, 0);
    EXPECT_EQ(pairs[2].fwdKern, 0);
}

TEST(DeviceFontTest, MetricRowsFollowTheRecord)
{
    // Both steps are plain function pointers, so the lambdas may not capture. Each row changes one
    // thing in a fresh copy of the sound record and checks only what follows from it.
    struct Row {
        const char* what;
        void (*change)(FontRecordSpec&);
        void (*check)(const IFIMETRICS*, const DeviceFont*);
    };
    const Row rows[] = {
        {"weight 0 reads 400", [](FontRecordSpec& s) { s.weight = 0; },
         [](const IFIMETRICS* i, const DeviceFont*) { EXPECT_EQ(i->usWinWeight, 400); }},
        {"weight 1200 reads 400", [](FontRecordSpec& s) { s.weight = 1200; },
         [](const IFIMETRICS* i, const DeviceFont*) {
             // A weight out of range falls back to 400 and is not cut to the nearest limit; the
             // PANOSE weight is worked from the corrected value, so it stays 5.
             EXPECT_EQ(i->usWinWeight, 400);
             EXPECT_EQ(i->panose.bWeight, 5);
         }},
        {"strike-out above 880 takes a quarter", [](FontRecordSpec& s) { s.etm.etmLowerCaseAscent = 900; },
         [](const IFIMETRICS* i, const DeviceFont*) { EXPECT_EQ(i->fwdStrikeoutPosition, 225); }},
        {"strike-out at 880 takes a half", [](FontRecordSpec& s) { s.etm.etmLowerCaseAscent = 880; },
         [](const IFIMETRICS* i, const DeviceFont*) { EXPECT_EQ(i->fwdStrikeoutPosition, 440); }},
        {"double-byte fixed pitch", [](FontRecordSpec& s) {
             s.charSet = 128;
             s.pitchFamily = 0x30;
             s.maximumWidth = 1000;
             // Without a width table the advances have to come from the maximum width.
             s.widths.clear();
         },
         [](const IFIMETRICS* i, const DeviceFont* f) {
             EXPECT_EQ(i->flInfo & FM_INFO_DBCS_FIXED_PITCH, FM_INFO_DBCS_FIXED_PITCH);
             EXPECT_EQ(i->flInfo & FM_INFO_CONSTANT_WIDTH, 0u);
             EXPECT_EQ(i->flInfo & FM_INFO_OPTICALLY_FIXED_PITCH, FM_INFO_OPTICALLY_FIXED_PITCH);
             EXPECT_EQ(i->jWinPitchAndFamily, 0x31);
             EXPECT_EQ(i->panose.bProportion, 9);
             EXPECT_EQ(i->wcDefaultChar, 0xFF65);
             EXPECT_EQ(i->chDefaultChar, 0xA5);
             EXPECT_EQ(i->wcLastChar, 0xFFE5);
             // The maximum width of 1000 is that of a double-byte character, so every single-byte
             // code gets half of it, 500.
             for (WORD w : f->advance)
                 ASSERT_EQ(w, 500);
             EXPECT_EQ(i->fwdAveCharWidth, 500);
         }},
        {"single-byte fixed pitch", [](FontRecordSpec& s) {
             s.pitchFamily = 0x00;
             s.widths.clear();
         },
         [](const IFIMETRICS* i, const DeviceFont* f) {
             EXPECT_EQ(i->flInfo & FM_INFO_CONSTANT_WIDTH, FM_INFO_CONSTANT_WIDTH);
             EXPECT_EQ(i->panose.bFamilyType, 0);
             // In a single-byte font the maximum width, 900, is taken whole for each code, and
             // widthsParsed stays 0 because there is no table to read.
             EXPECT_EQ(f->advance[0x41], 900);
             EXPECT_EQ(f->widthsParsed, 0u);
         }},
        {"a slant tilts the caret", [](FontRecordSpec& s) { s.etm.etmSlant = -120; },
         [](const IFIMETRICS* i, const DeviceFont*) {
             EXPECT_EQ(i->lItalicAngle, -120);
             // A record with a slant of its own has the caret lean 1 in 2; the simulated italic in
             // the test above leans 1 in 3.
             EXPECT_EQ(i->ptlCaret.x, 1);
             EXPECT_EQ(i->ptlCaret.y, 2);
         }},
        {"underline and strike-out", [](FontRecordSpec& s) {
             s.underline = 1;
             s.strikeOut = 1;
         },
         [](const IFIMETRICS* i, const DeviceFont*) { EXPECT_EQ(i->fsSelection, FM_SEL_UNDERSCORE | FM_SEL_STRIKEOUT); }},
        {"a stated average width", [](FontRecordSpec& s) { s.averageWidth = 1200; },
         [](const IFIMETRICS* i, const DeviceFont*) {
             EXPECT_EQ(i->fwdAveCharWidth, 1200);
             EXPECT_EQ(i->fwdMaxCharInc, 1200); // at least the average
         }},
        {"a name longer than 32 characters is cut", [](FontRecordSpec& s) { s.face = std::string(40, 'F'); },
         [](const IFIMETRICS* i, const DeviceFont*) {
             // 32 characters are kept and the terminator comes after them. A LOGFONT face name
             // holds one less, since its 32 places include the terminator.
             EXPECT_EQ(wideAt(i, i->dpwszFaceName), std::u16string(32, u'F'));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FontRecordSpec s = withMetrics();
        row.change(s);
        const Built b(s);
        ASSERT_NE(b.font, nullptr);
        row.check(b.ifi(), b.font);
    }
}

// A record with a part outside its own data makes no device font (nor a face-list entry).
TEST(DeviceFontTest, ARecordWithAPartOutsideItsDataIsRefused)
{
    struct Row {
        const char* what;
        void (*spoil)(FontRecord&);
    };
    // Each row breaks one bound. The metrics block ends one byte too late, the 190 bytes of widths
    // start 10 before the end, and default character 0x7F lies beyond the last index, 0x7E - 0x20
    // = 0x5E.
    const Row rows[] = {
        {"names beyond the end", [](FontRecord& r) { r.put32(kFontNamesOffset, r.size() + 4); }},
        {"device name not terminated", [](FontRecord& r) {
             r.put32(kFontNamesOffset, r.size() - 3);
             r.block.back() = 'x';
         }},
        {"metrics block cut", [](FontRecord& r) { r.put32(kFontEtmOffset, r.size() - kFontEtmBytes + 1); }},
        {"width table past the end", [](FontRecord& r) { r.put32(kFontWidthsOffset, r.size() - 10); }},
        {"default character outside the table", [](FontRecord& r) { r.block[kFontDefaultChar] = 0x7F; }},
        {"last before first", [](FontRecord& r) { r.block[kFontLastChar] = 0x10; }},
        {"kerning count past the end", [](FontRecord& r) {
             // The first word of the kerning block is its count; 0x4000 claims 16384 pairs, far
             // more than the record's data can hold.
             r.put16(r.get32(kFontKerningOffset), 0x4000);
         }},
        {"code page text runs out", [](FontRecord& r) {
             r.put32(kFontCodePageOffset, r.size() - 1);
             r.block.back() = '4';
         }},
        {"block shorter than its fixed fields", [](FontRecord& r) { r.block.resize(kFontFixedBytes - 1); }},
    };
    {
        // The unspoiled record has to pass first, so that each refusal below is due to the row's
        // change and nothing else.
        const FontRecord sound(withMetrics());
        const std::vector<BYTE> bytes = sound.bytes();
        EXPECT_EQ(font_CheckRecord(bytes.data(), static_cast<DWORD>(bytes.size())), 1);
    }
    HANDLE heap = HeapCreate(0, 0, 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FontRecord r(withMetrics());
        row.spoil(r);
        const std::vector<BYTE> bytes = r.bytes();
        // The check and the builder must agree: a record that passed one and not the other would
        // be listed as a face without a font, or the reverse.
        EXPECT_EQ(font_CheckRecord(bytes.data(), static_cast<DWORD>(bytes.size())), 0);
        EXPECT_EQ(pdev_BuildFontRecord(heap, bytes.data(), static_cast<DWORD>(bytes.size())), nullptr);
    }
    HeapDestroy(heap);
}

// Model records 1101.. behind the model's own dataless 1100 (ordinal 1).
class DeviceFontModelTest : public ::testing::Test {
protected:
    // Ids run on from 1101, the sound records first and the spoiled ones after them. Ordinals
    // follow the same order: 1100 is 1, so the first record here is 2.
    static std::string records(const std::vector<FontRecordSpec>& specs, const std::vector<std::string>& spoiled = {})
    {
        std::string text;
        int id = 1101;
        for (const FontRecordSpec& s : specs)
            text += "  record 11 " + std::to_string(id++) + " { name \"" + s.face + "\" data hex " +
                    FontRecord(s).hex() + " }\n";
        for (const std::string& hex : spoiled)
            text += "  record 11 " + std::to_string(id++) + " { name \"Spoiled\" data hex " + hex + " }\n";
        return text;
    }
    static FontRecordSpec face(const char* name, const char* device)
    {
        FontRecordSpec s = withMetrics();
        s.face = name;
        s.device = device;
        return s;
    }
    void SetUp() override
    {
        ASSERT_TRUE(pdevModels());
        FontRecord spoiled(face("Spoiled", "SP"));
        // The metrics block now starts exactly at the end of the data, so not one byte of it lies
        // inside.
        spoiled.put32(kFontEtmOffset, spoiled.size());
        PdevModelOptions o;
        o.moreRecords = records({face("Resident Sans", "D1"), face("Resident Serif", "D1"),
                                 face("Installed Face", "D2"), face("Resident Mono", "D3")},
                                {spoiled.hex()});
        std::string message;
        ASSERT_TRUE(DddModels::get().compile(pdevModelText("pdevfonts", o), &message)) << message;
        // Static, so the list outlives SetUp and is still there when the test body loads the
        // fonts.
        static const PltFontFace installed[] = {
            {u"Installed Face", nullptr, u"Regular", TRUETYPE_FONTTYPE},
            {u"Resident Mono", nullptr, u"Regular", 0}, // a raster face does not count
        };
        PLT_SetInstalledFonts(installed);
    }
    void TearDown() override { PLT_ResetInstalledFonts(); }
};

TEST_F(DeviceFontModelTest, KeepsFontsOfANewDeviceNameWhoseFaceIsNotInstalled)
{
    DddFile primary{};
    DddFile chained{};
    ASSERT_EQ(ddd_OpenModelFiles(DddModels::get().path("pdevfonts.ddd").c_str(), &primary, &chained), kDddOk);
    HANDLE heap = HeapCreate(0, 0, 0);
    // The names follow each other, each with its terminator, and one more zero closes the list;
    // the literal adds that last one itself.
    const WCHAR names[] = u"Installed Face\0Other\0";
    const InstalledFaces installed{names, 2, TRUE};
    DeviceFontTable table{};
    ASSERT_EQ(font_LoadTable(&table, heap, {&primary, &chained}, installed), 1);
    // Face list: every sound record (not the dataless 1100, not the spoiled one).
    ASSERT_EQ(table.faceCount, 4u);
    EXPECT_EQ(std::u16string(table.faces[1].faceName), u"Resident Serif");
    // Ordinals count the model's records, left-out ones included: the dataless 1100 is 1, so the
    // first sound face is 2.
    EXPECT_EQ(table.faceOrdinals[0], 2);
    EXPECT_EQ(table.faces[0].weight, 400);
    EXPECT_EQ(table.faces[0].pitchAndFamily, 0x22);
    // Device fonts: the first of D1, not its follower of the same device, not the installed face.
    ASSERT_EQ(table.fontCount, 2u);
    EXPECT_EQ(wideAt(font_Ifi(table.fonts[0]), font_Ifi(table.fonts[0])->dpwszFaceName), u"Resident Sans");
    EXPECT_EQ(wideAt(font_Ifi(table.fonts[1]), font_Ifi(table.fonts[1])->dpwszFaceName), u"Resident Mono");
    // Resident Mono is the fifth record: 1100, Sans, Serif, Installed Face, Mono. It is kept
    // because its namesake in the system is a raster face and the listing here does not name it.
    EXPECT_EQ(table.fontOrdinals[1], 5);
    // The table must be emptied before it is loaded again, and while its heap still exists.
    font_FreeTable(&table, heap);

    // Without a listing of the installed faces nothing is kept; the face list stays.
    ASSERT_EQ(font_LoadTable(&table, heap, {&primary, &chained}, InstalledFaces{nullptr, 0, FALSE}), 1);
    // A listing that could not be made is told apart from an empty one by its last field: FALSE
    // keeps no font, TRUE with 0 names keeps all of a new device.
    EXPECT_EQ(table.fontCount, 0u);
    EXPECT_EQ(table.faceCount, 4u);
    font_FreeTable(&table, heap);
    // An empty listing keeps every new device name.
    ASSERT_EQ(font_LoadTable(&table, heap, {&primary, &chained}, InstalledFaces{nullptr, 0, TRUE}), 1);
    // One font for each of D1, D2 and D3: with no names in the listing, Installed Face is kept
    // too, but Resident Serif still gives way to the earlier font of D1.
    EXPECT_EQ(table.fontCount, 3u);
    font_FreeTable(&table, heap);
    HeapDestroy(heap);
    ddd_CloseModelFiles(&primary, &chained);
}

namespace {

// A PDEV on the font model, its device fonts listed against the installed faces of the fixture.
class FontPdev {
public:
    FontPdev() : printer(u"Font Pdev", "pdevfonts"), dc(printer.handle)
    {
        ULONG caps[kGdiInfoMaxBytes / sizeof(ULONG) + 4];
        DEVINFO info{};
        // Only the address is used, as the device handle of the PDEV; static storage keeps it
        // valid however long the PDEV lives.
        static int device;
        // If the DEVMODE could not be made, pdev stays null; the tests assert it before their
        // first query.
        if (dc.ok)
            pdev = static_cast<PdevState*>(pdev_EnablePdev(dc.devmode(), nullptr, 0, nullptr, sizeof caps, caps,
                                                           sizeof info, &info, &device, nullptr, printer.handle));
    }
    // The body runs before the members are destroyed, so the PDEV is disabled while its printer
    // and DEVMODE still exist.
    ~FontPdev()
    {
        if (pdev != nullptr)
            pdev_DisablePdev(pdev);
    }
    FontPdev(const FontPdev&) = delete;
    FontPdev& operator=(const FontPdev&) = delete;

    PdevPrinter printer;
    DcDevmode dc;
    PdevState* pdev = nullptr;
};

// A font object of face 1 under a uniform scale k (28.4 units per font unit / 16).
struct ScaledFont {
    explicit ScaledFont(float k, ULONG face = 1)
    {
        xform.m11 = xform.m22 = k;
        font.fo.iFace = face;
        // The font object points at the matrix in this same structure, so a copy would still point
        // into the original.
        font.xform = &xform;
    }
    DdiXform xform{};
    DdiFontObject font{};
};

}

TEST_F(DeviceFontModelTest, QueriesAnswerForTheFacesOfThePdev)
{
    FontPdev p;
    ASSERT_NE(p.pdev, nullptr);
    ASSERT_EQ(p.pdev->fonts.fontCount, 2u);
    // 99 is a value no query should give, so the 0 below proves that the id was written.
    ULONG_PTR id = 99;
    IFIMETRICS* ifi = font_QueryFont(p.pdev, 0, 1, &id);
    ASSERT_NE(ifi, nullptr);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(wideAt(ifi, ifi->dpwszFaceName), u"Resident Sans");
    // Faces count from 1. With two fonts, 0 and 3 are the nearest numbers outside the range on
    // either side.
    for (ULONG face : {0u, 3u}) {
        // Cleared first, so the error read below was set by this query and is not left from an
        // earlier one.
        SetLastError(0);
        EXPECT_EQ(font_QueryFont(p.pdev, 0, face, &id), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        EXPECT_EQ(font_QueryFontTree(p.pdev, 0, face, QFT_GLYPHSET, &id), nullptr);
    }
    PdevState stranger{};
    EXPECT_EQ(font_QueryFont(&stranger, 0, 1, &id), nullptr);

    const auto* pairs = static_cast<const FD_KERNINGPAIR*>(font_QueryFontTree(p.pdev, 0, 1, QFT_KERNPAIRS, &id));
    ASSERT_NE(pairs, nullptr);
    EXPECT_EQ(pairs[1].wcFirst, u'T');
    // The glyph set must be worked out before it is asked for. The query hands out the process's
    // one shared set, not a copy for each PDEV.
    ASSERT_EQ(font_ComputeSharedGlyphSet(), 1);
    EXPECT_EQ(font_QueryFontTree(p.pdev, 0, 1, QFT_GLYPHSET, &id), font_SharedGlyphSet());
    // Given back as the library's detach does, so no later test sees this process's sets.
    font_ReleaseGlyphSets();
    SetLastError(0);
    EXPECT_EQ(font_QueryFontTree(p.pdev, 0, 1, 7, &id), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    ScaledFont f(1.0f);
    EXPECT_EQ(font_GetGlyphMode(p.pdev, &f.font.fo), FO_HGLYPHS);
    EXPECT_EQ(font_GetGlyphMode(nullptr, &f.font.fo), 0u);
}

TEST_F(DeviceFontModelTest, AdvanceWidthsAreScaledAndRoundedToWholePixels)
{
    FontPdev p;
    ASSERT_NE(p.pdev, nullptr);
    // 'A' is 600 units: at scale 1 (s = 4096) 600 + 8 with the low 4 bits cleared = 608 (0x260);
    // at scale 2 (s = 8192) 1200 + 8 -> 1200. 'B' is negative, so 0 -> 0; a code outside the
    // table takes the average width (495 -> 503 -> 496).
    HGLYPH glyphs[] = {0x41, 0x42, 0x1234};
    // The results are 28.4 numbers rounded to whole pixels: 608 / 16 = 38. For the unknown code at
    // scale 2, 495 x 2 = 990, plus 8 is 998, which with its low 4 bits cleared is 992.
    const struct {
        float k;
        USHORT a, b, other;
    } rows[] = {{1.0f, 608, 0, 496}, {2.0f, 1200, 0, 992}};
    for (const auto& row : rows) {
        ScaledFont f(row.k);
        USHORT widths[3] = {};
        ASSERT_TRUE(font_QueryAdvanceWidths(p.pdev, &f.font.fo, QAW_GETWIDTHS, glyphs, widths, 3));
        EXPECT_EQ(widths[0], row.a);
        EXPECT_EQ(widths[1], row.b);
        EXPECT_EQ(widths[2], row.other);
    }
    ScaledFont f(1.0f);
    USHORT widths[3] = {};
    // A count of 0 succeeds, while an unknown mode, a missing font object or missing glyphs fail.
    EXPECT_TRUE(font_QueryAdvanceWidths(p.pdev, &f.font.fo, QAW_GETEASYWIDTHS, glyphs, widths, 0));
    EXPECT_FALSE(font_QueryAdvanceWidths(p.pdev, &f.font.fo, 2, glyphs, widths, 3));
    EXPECT_FALSE(font_QueryAdvanceWidths(p.pdev, nullptr, 0, glyphs, widths, 3));
    EXPECT_FALSE(font_QueryAdvanceWidths(p.pdev, &f.font.fo, 0, nullptr, widths, 3));
}

TEST_F(DeviceFontModelTest, GlyphDataAndMaximumExtentsWorkedByHand)
{
    FontPdev p;
    ASSERT_NE(p.pdev, nullptr);
    // The leading below is worked for 600 dpi; if the model's resolution were to change, this line
    // fails first and says why.
    ASSERT_EQ(ddm_GetEffectiveValue(p.pdev->devmode, p.pdev->printerData, 21), 600);
    {
        ScaledFont f(1.0f);
        GLYPHDATA g{};
        EXPECT_EQ(font_QueryFontData(p.pdev, &f.font.fo, QFD_GLYPHANDBITMAP, 0x41, &g, nullptr, 0), 0);
        EXPECT_EQ(g.hg, 0x41u);
        EXPECT_EQ(g.fxD, 608);
        EXPECT_EQ(g.fxAB, 608);
        EXPECT_EQ(g.fxA, 0);
        EXPECT_EQ(g.fxInkTop, 752);     // 750 + 8, low bits cleared
        EXPECT_EQ(g.fxInkBottom, -1024); // -(1030 + 8 -> 1024)
        // The high part of ptqD repeats the 28.4 advance, 608, so both fields describe the same 38
        // pixels.
        EXPECT_EQ(g.ptqD.x.HighPart, 608);
        EXPECT_EQ(g.ptqD.y.HighPart, 0);
        EXPECT_EQ(font_QueryFontData(p.pdev, &f.font.fo, QFD_GLYPHANDBITMAP, 0x41, nullptr, nullptr, 0), 0);
    }
    // Scale 1: h = 1000 / 16 = 62; p = MulDiv(62, 72, 600) = 7; family bit 0x20 and p < 12: q = 2;
    // i = MulDiv(750 + 1030 - 1000, 62, 1000) = 48; external 16 x (MulDiv(2, 600, 72) = 17 - 48) < 0: 0.
    // Scale 2: h = 125; p = 15: q = 4; i = MulDiv(780, 125, 1000) = 98 (97.5 rounded).
    const struct {
        // At scale 2 the ascender is 1500 + 8 = 1508, cleared to 1504, and the descender 2060 + 8
        // = 2068, cleared to 2064. Underline, strike-out and thickness are scaled without this
        // rounding: 25 becomes 50.
        float k;
        LONG intLeading, ascender, descender, underline, strike, thickness;
        ULONG cxMax;
    } rows[] = {
        {1.0f, 16 * 48, 752, 1024, 25, -250, 50, 900},
        {2.0f, 16 * 98, 1504, 2064, 50, -500, 100, 1800},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.k);
        ScaledFont f(row.k);
        FD_DEVICEMETRICS m;
        // The structure is filled with 0xEE, so the fields expected to be 0 must really be written
        // by the query and a skipped one shows.
        std::memset(&m, 0xEE, sizeof m);
        ASSERT_EQ(font_QueryFontData(p.pdev, &f.font.fo, QFD_MAXEXTENTS, 0, nullptr, &m, sizeof m), 124);
        EXPECT_EQ(m.flRealizedType, 0u);
        EXPECT_FLOAT_EQ(m.pteBase.x, 1.0f);
        // The side vector points to negative y because device y grows downwards; for the same
        // reason the strike-out above the baseline is negative and the underline positive.
        EXPECT_FLOAT_EQ(m.pteSide.y, -1.0f);
        EXPECT_EQ(m.lNonLinearIntLeading, row.intLeading);
        EXPECT_EQ(m.lNonLinearExtLeading, 0);
        EXPECT_EQ(m.cxMax, row.cxMax);
        EXPECT_EQ(m.lD, 0);
        EXPECT_EQ(m.fxMaxAscender, row.ascender);
        EXPECT_EQ(m.fxMaxDescender, row.descender);
        EXPECT_EQ(m.ptlUnderline1.y, row.underline);
        EXPECT_EQ(m.ptlStrikeOut.y, row.strike);
        EXPECT_EQ(m.ptlULThickness.y, row.thickness);
        EXPECT_EQ(m.ptlSOThickness.y, row.thickness);
        EXPECT_EQ(m.cyMax, 0u);
    }
    ScaledFont f(1.0f);
    // Without a buffer the query only gives the size needed, the same 124 it answers when it fills
    // one.
    EXPECT_EQ(font_QueryFontData(p.pdev, &f.font.fo, QFD_MAXEXTENTS, 0, nullptr, nullptr, 0), 124);
    EXPECT_EQ(font_QueryFontData(p.pdev, &f.font.fo, 2, 0, nullptr, nullptr, 0), FD_ERROR);
    // A missing font object is answered with 0, not FD_ERROR as an unknown mode, a face out of
    // range or a missing transform is, so a caller has to tell the two apart.
    EXPECT_EQ(font_QueryFontData(p.pdev, nullptr, QFD_MAXEXTENTS, 0, nullptr, nullptr, 0), 0);
    ScaledFont noFace(1.0f, 9);
    EXPECT_EQ(font_QueryFontData(p.pdev, &noFace.font.fo, QFD_MAXEXTENTS, 0, nullptr, nullptr, 0), FD_ERROR);
    ScaledFont noXform(1.0f);
    noXform.font.xform = nullptr;
    EXPECT_EQ(font_QueryFontData(p.pdev, &noXform.font.fo, QFD_MAXEXTENTS, 0, nullptr, nullptr, 0), FD_ERROR);
}
