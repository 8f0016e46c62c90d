// Item defaults, the default DEVMODE and PrinterData block, and the item checks, on a model
// written for them: the golden images below are worked out by hand from the model's text and
// the item table's places.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "DddModels.h"
#include "Gdi.h"
#include "Memory.h"
#include "PrinterFixture.h"
#include "reg_PrinterBlock.h"
#include "cfg_Model.h"
#include "util_Message.h"
#include "ddm_Context.h"
#include "ddm_Defaults.h"
#include "ddm_Descriptors.h"
#include "ddm_Groups.h"
#include "ddm_Value.h"
#include "DMA_ValueCore.h"

namespace {

// Paper: Letter by default (position 2), A4 is value 9. Copies at most 99. Item 439 has a model
// default although it carries a fixed record; 270 defaults to colour (2), 345 to 1.
constexpr const char* kGoldModel = R"(
file "gold.ddd" {
  identifier "gold"
  version "V:2.0.0"
  format 5632
  model "Gold Printer 10"
  chain "gold2.ddd"
  field 4 99
  field 7 0
  field 23 1
  record 4 8 { name "Paper Size" control 2 default 2 options [1001 1002] }
  record 14 1001 { name "A4" refkind 10 refid 500 value value 2 9 }
  record 14 1002 { name "Letter" refkind 10 refid 501 value value 2 1 }
  record 10 500 { name "A4" a 1700 c 1702 b 1702 d 1702 }
  record 10 501 { name "Letter" a 1701 c 1702 b 1702 d 1702 }
  record 17 1700 { a (2100 2970) b (0 0) }
  record 17 1701 { a (2159 2794) b (0 0) }
  record 17 1702 { a (0 0) b (0 0) }
  record 4 13 { name "Source" control 2 default 1 options [1003] }
  record 14 1003 { name "Tray 1" value value 2 15 }
  record 4 270 { name "Color Mode" control 2 default 2 options [1004 1005] }
  record 14 1004 { name "Gray" value value 8 1 }
  record 14 1005 { name "Color" value value 8 2 }
  record 4 345 { name "Color 345" default 1 options [1006] }
  record 14 1006 { name "one" value value 8 1 }
  record 4 439 { name "Item 439" default 1 options [1009] }
  record 14 1009 { name "three" value value 8 3 }
  record 4 1824 { name "Ext" default 1 options [1007] }
  record 14 1007 { name "seven" value value 3 7 }
  record 3 4097 { name "Printer flag" default 1 options [1008] }
  record 13 1008 { name "on" value value 1 1 }
}
file "gold2.ddd" {
  identifier "gold2"
  version "V:1.0.0"
  format 1024
  model "second"
}
)";

// The statics compile the model once for all tests of the run, and error is declared first because
// the compile writes into it. A failure is recorded again for each test that asks, but ADD_FAILURE
// does not stop a test, so callers wrap the call in ASSERT_TRUE.
bool goldModel()
{
    static std::string error;
    static const bool compiled = DddModels::get().ok() && DddModels::get().compile(kGoldModel, &error);
    if (!compiled)
        ADD_FAILURE() << error;
    return compiled;
}

// An expected block built on zeros, so a place that is not written is itself a claim: the code
// under test must leave 0 there. The writers copy bytes and do not check the offset, which must
// leave room for the value within the size given.
struct Image {
    std::vector<BYTE> bytes;
    explicit Image(size_t size) : bytes(size, 0) {}
    void word(size_t at, uint16_t v) { std::memcpy(&bytes[at], &v, 2); }
    void dword(size_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); }
    // Writes no terminator; the zeros already in the image end the text.
    void text(size_t at, const std::u16string& t) { std::memcpy(&bytes[at], t.data(), t.size() * 2); }
};

// The offsets that differ, as "offset: got/expected" for the first few.
std::string differences(const std::vector<BYTE>& got, const std::vector<BYTE>& expected)
{
    // Made for failure messages. It walks the length of got, so expected must be at least as long,
    // and it stops after 12 differences to keep the message readable.
    std::string out;
    int shown = 0;
    for (size_t i = 0; i < got.size() && shown < 12; ++i)
        if (got[i] != expected[i]) {
            out += std::to_string(i) + ": " + std::to_string(got[i]) + "/" + std::to_string(expected[i]) + "  ";
            ++shown;
        }
    return out;
}

// The public part of 220 bytes plus the 1356 of dmDriverExtra: 220 + 1356 = 1576.
constexpr size_t kExtension = 1576;

// The resource file beside the driver: the default stamp font comes from its strings.
void placeResources()
{
    // The copy's error is dropped because a file left by an earlier test is fine. If the file
    // really could not be placed, the stamp font would show up as a difference in the image.
    std::error_code ignored;
    std::filesystem::copy_file(ZEPH_RESOURCE_FILE, DddModels::get().hostPath("zephres.zrs"),
                               std::filesystem::copy_options::skip_existing, ignored);
}

// The default DEVMODE of the gold model: the public fields (DEVMODEW offsets), the private items
// (257 at 220, 258 at 222, 259 at 224, 270 at 316, 345 at 796, 357/358 at 816/844, 439 at 1484),
// the extension (1793 at +0, 1824 at +2048).
Image goldDevmode(const std::u16string& printerName, uint16_t colorMode, uint16_t dmColor, DWORD fields)
{
    // Public fields that get no default stay zero in this image, such as dmOrientation at 76 and
    // dmDuplex at 94. A default added for one of them has to be added here too.
    Image d(DDM_DEVMODE_SIZE);
    d.text(0, printerName);
    d.word(64, 0x0401);
    d.word(66, 21048);
    d.word(68, 220);
    d.word(70, 1356);
    d.dword(72, fields);
    d.word(78, 1);    // dmPaperSize: Letter
    // The model's size record gives width before length, (2159 2794), while DEVMODEW has the
    // length first.
    d.word(80, 2794); // dmPaperLength
    d.word(82, 2159); // dmPaperWidth
    d.word(86, 1);    // dmCopies
    d.word(88, 15);   // dmDefaultSource
    d.word(92, dmColor);
    d.text(102, u"Letter");
    d.dword(188, 1); // dmICMMethod
    // Offset 220 is dmSize, so the private items begin right behind the public structure.
    d.word(220, 21048);
    d.word(222, 8580);
    d.text(224, u"Gold Printer 10");
    d.bytes[316] = static_cast<BYTE>(colorMode);
    d.bytes[796] = 1;
    // The default stamp font of the resource file: height 48 (points), weight 400, character set 1,
    // quality 2, "DejaVu Sans".
    d.dword(816, 48);
    // Offsets within LOGFONTW: weight at 16, character set at 23, quality at 26 and the face name
    // at 28, which puts the name at 816 + 28 = 844.
    d.dword(816 + 16, 400);
    d.bytes[816 + 23] = 1;
    d.bytes[816 + 26] = 2;
    d.text(844, u"DejaVu Sans");
    // The model's default for 439 is a position, 1, and the option standing there carries the
    // value 3. It is the value that is stored.
    d.bytes[1484] = 3;
    d.word(kExtension + 0, 21048);
    // Item 1824 lies at 1576 + 2048 = 3624.
    d.word(kExtension + 2048, 7);
    return d;
}

// The default PrinterData block: 8202 at 0, 8204 at 2, 8203 at 4, 4097 at 8, the 20 custom
// slots (68 bytes each from 1758 and from 3156) with A4's size and the names Custom1...
Image goldPrinterData(const std::u16string& customBase)
{
    Image p(DDM_PRINTERDATA_SIZE);
    p.word(0, 5432);
    p.word(2, 21048);
    p.word(4, 8580);
    p.dword(8, 1);
    for (int i = 0; i < 20; ++i) {
        // The slots form two runs of ten. Slot 9 starts at 1758 + 612 = 2370, slot 10 begins the
        // second run at 3156, and slot 19 starts at 3768.
        const size_t slot = (i < 10 ? 1758 : 3156) + 68 * static_cast<size_t>(i % 10);
        p.word(slot, 2100);
        p.word(slot + 2, 2970);
        const std::string number = std::to_string(i + 1);
        // Slots count from 0 but their names from 1. The name sits behind the two size words and
        // has the remaining 64 bytes, or 32 characters.
        p.text(slot + 4, customBase + std::u16string(number.begin(), number.end()));
    }
    return p;
}

// What the resource module calls a custom form, without trailing digits.
std::u16string customBase()
{
    // Asks for the name of slot 0 and drops its last character, the digit 1. Taking the text from
    // the module keeps the expected names right if its wording changes.
    WCHAR name[40] = {};
    util_FormatCustomName(0, name, 40);
    std::u16string base(name);
    return base.substr(0, base.size() - 1);
}

}  // namespace

TEST(ItemDefaultsTest, TheDefaultDevmodeAndPrinterDataMatchTheirGoldenImages)
{
    placeResources();
    ASSERT_TRUE(goldModel());
    // Counted before the printer and context exist and compared after the inner scope has
    // destroyed them, so a default that is not freed shows as a surplus block.
    const long blocks = PLT_LiveGlobalBlocks();
    {
        Printer printer(u"Gold", DddModels::get().path("gold.ddd"));
        Context c(printer.handle);
        ASSERT_NE(c.context, nullptr);
        DWORD fields = 0;
        ASSERT_EQ(ddm_BuildDmFields(c.context, &fields, 1), 1);
        // The image copies fields from the call itself, so a wrong empty set would match
        // unnoticed; this line rules that out.
        EXPECT_NE(fields & 0x2, 0u); // DM_PAPERSIZE is among them

        // Filled with 0xEE so that places without a default show whether the builder clears the
        // whole block: the images expect 0 there.
        std::vector<BYTE> devmode(DDM_DEVMODE_SIZE, 0xEE);
        std::vector<BYTE> printerData(DDM_PRINTERDATA_SIZE, 0xEE);
        ASSERT_EQ(ddm_BuildDefaults(c.context, devmode.data(), printerData.data(), u"Gold Office"), 1);
        const Image d = goldDevmode(u"Gold Office", 2, 2, fields);
        const Image p = goldPrinterData(customBase());
        EXPECT_TRUE(devmode == d.bytes) << differences(devmode, d.bytes);
        EXPECT_TRUE(printerData == p.bytes) << differences(printerData, p.bytes);
    }
    EXPECT_EQ(PLT_LiveGlobalBlocks(), blocks);
}

TEST(ItemDefaultsTest, AConfiguredGrayColourModeChangesItsDefaultAndDmColor)
{
    placeResources();
    ASSERT_TRUE(goldModel());
    // The section is the model's name with underscores for its spaces. The file must be in place
    // before the context is opened, and the check on special1 below confirms that it was taken up.
    writeCfg("gold2.cfg", "[Gold_Printer_10]\r\nColorMode.default=gray\r\n");
    {
        Printer printer(u"Gold gray", DddModels::get().path("gold.ddd"));
        Context c(printer.handle);
        ASSERT_NE(c.context, nullptr);
        ASSERT_NE(c.context->special1, nullptr);
        DWORD fields = 0;
        ASSERT_EQ(ddm_BuildDmFields(c.context, &fields, 1), 1);
        std::vector<BYTE> devmode(DDM_DEVMODE_SIZE);
        ASSERT_EQ(ddm_BuildDefaults(c.context, devmode.data(), nullptr, u"Gold Office"), 1);
        // Just two values move from the other golden image: item 270 goes from 2 to 1, and
        // dmColor, which follows 270, goes with it.
        const Image d = goldDevmode(u"Gold Office", 1, 1, fields);
        EXPECT_TRUE(devmode == d.bytes) << differences(devmode, d.bytes);

        WORD type = 0;
        DWORD size = 0;
        DdmValueSlot value{};
        // The configured value must also win when one item is asked for alone, outside the full
        // build.
        ASSERT_EQ(ddm_GetItemDefault(c.context, 270, &type, &size, &value), 1);
        EXPECT_EQ(ddm_ValueAsInt(type, &value), 1);
    }
    // Other tests open the same model and expect its own defaults, so the configuration must not
    // outlive this one.
    removeCfg("gold2.cfg");
}

TEST(ItemDefaultsTest, WithoutPrinterDataOnlyTheDevmodeGroupsAreFilled)
{
    ASSERT_TRUE(goldModel());
    Printer printer(u"Gold devmode", DddModels::get().path("gold.ddd"));
    Context c(printer.handle);
    ASSERT_NE(c.context, nullptr);
    std::vector<BYTE> devmode(DDM_DEVMODE_SIZE);
    ASSERT_EQ(ddm_BuildDefaults(c.context, devmode.data(), nullptr, u"X"), 1);
    EXPECT_EQ(devmode[64], 0x01);
    std::vector<BYTE> printerData(DDM_PRINTERDATA_SIZE, 0xEE);
    ASSERT_EQ(ddm_BuildDefaults(c.context, nullptr, printerData.data(), u"X"), 1);
    // Joins the two bytes low first: 0x38 and 0x15 give 0x1538, which is 5432.
    EXPECT_EQ(printerData[0] | printerData[1] << 8, 5432);
    // Offset 1000 has no default; the 0 in place of 0xEE shows that the block is cleared even when
    // no DEVMODE is asked for.
    EXPECT_EQ(printerData[1000], 0);
}

TEST(ItemDefaultsTest, DefaultsComeFromTheDescriptorThenTheModel)
{
    ASSERT_TRUE(goldModel());
    Printer printer(u"Gold items", DddModels::get().path("gold.ddd"));
    Context c(printer.handle);
    ASSERT_NE(c.context, nullptr);
    // The result is 1 for a default found, 2 for a known item that has none, and -1 when the id is
    // unknown or the model is needed but there is no context. Rows with a null context show which
    // fixed values stand without a model. Id 5928 is 5909 + 19, the length of the last custom
    // slot, taken from paper 9.
    struct Case {
        const char* what;
        DdmContext* context;
        WORD id;
        int result;
        WORD type;
        LONG value;
    } cases[] = {
        {"8202 is fixed, no model needed", nullptr, 8202, 1, DDM_TYPE_WORD, 5432},
        {"439's fixed record is not in force: the model answers", c.context, 439, 1, DDM_TYPE_BYTE, 3},
        {"463 likewise, and the model has none", c.context, 463, 2, 0, 0},
        {"dmCopies is 1", c.context, 12, 1, DDM_TYPE_SHORT, 1},
        {"dmColor 2 when 270 is colour", c.context, 15, 1, DDM_TYPE_SHORT, 2},
        {"dmICMMethod 1", nullptr, 22, 1, DDM_TYPE_DWORD, 1},
        {"the model's default source", c.context, 13, 1, DDM_TYPE_SHORT, 15},
        {"dmPaperWidth of the default paper", c.context, 10, 1, DDM_TYPE_SHORT, 2159},
        {"custom slot 19's length from paper 9", c.context, 5928, 1, DDM_TYPE_WORD, 2970},
        {"an id in no group", c.context, 20, -1, 0, 0},
        {"an id outside every range", c.context, 0x3000, -1, 0, 0},
        {"a model item without context", nullptr, 270, -1, 0, 0},
    };
    for (const Case& k : cases) {
        WORD type = 0;
        DWORD size = 0;
        DdmValueSlot value{};
        EXPECT_EQ(ddm_GetItemDefault(k.context, k.id, &type, &size, &value), k.result) << k.what;
        // Type and value are compared just for a found default; other results give nothing to
        // compare or to free.
        if (k.result == 1) {
            EXPECT_EQ(type, k.type) << k.what;
            EXPECT_EQ(ddm_ValueAsInt(type, &value), k.value) << k.what;
            // Numbers go through the release call as well, so a caller need not know which types
            // own memory.
            EXPECT_EQ(ddm_FreeItemDefault(k.id, &value, type), 1) << k.what;
        }
    }
}

TEST(ItemDefaultsTest, TextDefaultsAreCutToTheirFieldsAndFreedByTheirRow)
{
    placeResources();
    ASSERT_TRUE(goldModel());
    const long blocks = PLT_LiveGlobalBlocks();
    {
        Printer printer(u"Gold texts", DddModels::get().path("gold.ddd"));
        Context c(printer.handle);
        ASSERT_NE(c.context, nullptr);
        const DdmGroupRow* row = ddm_FindItemDescriptor(1);
        ASSERT_NE(row, nullptr);
        DdmValueSlot value{};
        WORD type = 0;
        DWORD size = 0;
        // Starts at 9, so the 0 below proves it was written.
        WORD status = 9;
        const std::u16string longName(40, u'n');
        ASSERT_EQ(ddm_ResolveItemDefault(c.context, nullptr, longName.c_str(), row, &value, &type, &size, &status), 1);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(type, DDM_TYPE_STRING);
        // dmDeviceName holds 32 characters. The 40 letters are cut to 31 and a NUL, and 32 * 2 =
        // 64 bytes.
        EXPECT_EQ(size, 64u);
        EXPECT_EQ(text(static_cast<LPCWSTR>(value.pointer)), std::u16string(31, u'n'));
        EXPECT_EQ(ddm_FreeRowDefault(row, &value, type), 1);

        ASSERT_EQ(ddm_GetItemDefault(c.context, 259, &type, &size, &value), 1);
        EXPECT_EQ(text(static_cast<LPCWSTR>(value.pointer)), u"Gold Printer 10");
        // A text that fits reports its own size and not the field's: 15 characters and the NUL
        // make 16, or 32 bytes.
        EXPECT_EQ(size, 32u);
        EXPECT_EQ(ddm_FreeItemDefault(259, &value, type), 1);

        ASSERT_EQ(ddm_GetItemDefault(c.context, 357, &type, &size, &value), 1);
        EXPECT_EQ(type, DDM_TYPE_LOGFONT);
        // The fixed part of LOGFONTW is 28 bytes and the face name 64.
        EXPECT_EQ(size, 92u);
        EXPECT_EQ(text(static_cast<const LOGFONTW*>(value.pointer)->lfFaceName), u"DejaVu Sans");
        EXPECT_EQ(ddm_FreeItemDefault(357, &value, type), 1);
    }
    EXPECT_EQ(PLT_LiveGlobalBlocks(), blocks);
}

TEST(ItemDefaultsTest, NinetyFiveRowsCarryADescriptor)
{
    // Counts the rows themselves, so adding or removing a descriptor in a group row without
    // changing the constant fails here.
    int withDescriptor = 0;
    const DdmGroup* groups = ddm_GroupTable();
    for (int g = 0; g < kDdmGroupCount; ++g)
        for (WORD r = 0; r < groups[g].rowCount; ++r)
            withDescriptor += groups[g].rows[r].descriptor != nullptr;
    EXPECT_EQ(withDescriptor, kDdmSpecialDescriptorCount);
    // Every mask "all" is operations 1, 2, 4, 8 and 16.
    EXPECT_EQ(ddm_FindItemDescriptor(1)->descriptor->operationMask, 0x1F);
    // 0x0C is operations 4 and 8, and 0x10 for item 16 is operation 16 alone.
    EXPECT_EQ(ddm_FindItemDescriptor(8)->descriptor->operationMask, 0x0C);
    EXPECT_EQ(ddm_FindItemDescriptor(16)->descriptor->operationMask, 0x10);
    // The descriptor exists but takes part in no operation, which is why item 439 gets its default
    // from the model although it has a fixed record.
    EXPECT_EQ(ddm_FindItemDescriptor(439)->descriptor->operationMask, 0);
    // Item 14 has a row without a descriptor, so a caller must check the pointer before using it.
    EXPECT_EQ(ddm_FindItemDescriptor(14)->descriptor, nullptr);
    EXPECT_EQ(ddm_GetGroup(12), nullptr);
    // Area 2 is the PrinterData block, the same number dma_FindItem reports for the custom slots.
    EXPECT_EQ(ddm_GetGroup(3)->area, 2);
}

TEST(ItemCheckTest, ChecksFollowTheDescriptorOrTheModelsOptions)
{
    ASSERT_TRUE(goldModel());
    Printer printer(u"Gold checks", DddModels::get().path("gold.ddd"));
    Context c(printer.handle);
    ASSERT_NE(c.context, nullptr);
    std::vector<BYTE> devmode(DDM_DEVMODE_SIZE);
    std::vector<BYTE> printerData(DDM_PRINTERDATA_SIZE);
    ASSERT_EQ(ddm_BuildDefaults(c.context, devmode.data(), printerData.data(), u"Gold"), 1);
    // The same value can pass one operation and fail the other. Operation 2 asks whether this
    // model offers it, operation 16 whether the public range allows it. 1000 copies is over the
    // model's 99 from field 4 yet publicly valid. A 0 in the last column need not mean a bad
    // value: dmSize 1576 and dmPaperSize 9 pass operation 2 and still get 0 from operation 16.
    struct Case {
        const char* what;
        WORD id;
        LONG value;
        int strict;   // operation 2
        int inPublic; // operation 16
    } cases[] = {
        {"dmCopies 0 fails both", 12, 0, 0, 0},
        {"dmCopies 99 is the model's maximum", 12, 99, 1, 1},
        {"dmCopies 1000 passes only the public check", 12, 1000, 0, 1},
        {"dmDuplex 4 fails the public check; the model lists no duplex", 16, 4, 0, 0},
        {"dmDuplex 2 is public but not this model's", 16, 2, 0, 1},
        {"dmSize 212 passes", 4, 212, 1, 0},
        {"dmSize 1576 passes", 4, 1576, 1, 0},
        {"dmSize 200 fails", 4, 200, 0, 0},
        {"dmDriverExtra 5356 passes", 5, 5356, 1, 0},
        {"dmDriverExtra 5332 fails", 5, 5332, 0, 0},
        {"dmSpecVersion 0x0400 fails", 2, 0x0400, 0, 0},
        {"dmOrientation 2", 7, 2, 1, 1},
        {"dmOrientation 3", 7, 3, 0, 0},
        {"dmScale 0", 11, 0, 0, 0},
        {"dmTTOption 4", 17, 4, 1, 1},
        {"dmTTOption 5", 17, 5, 0, 0},
        {"dmCollate 1", 18, 1, 1, 1},
        {"dmCollate 2 without a merge policy", 18, 2, 0, 0},
        {"dmColor 3", 15, 3, 0, 0},
        {"dmDefaultSource 15 is the model's tray", 13, 15, 1, 1},
        {"dmDefaultSource 7 is public but not the model's", 13, 7, 0, 1},
        {"dmICMMethod 4 on NT", 22, 4, 1, 1},
        {"dmICMMethod 5 on NT", 22, 5, 0, 0},
        {"dmMediaType takes anything in public", 24, 1234, 0, 1},
        {"dmPaperSize is checked against the model; its handler refuses the public check", 8, 9, 1, 0},
        {"dmPaperSize 5 is not the model's", 8, 5, 0, 0},
        {"item 270 gray is a model value", 270, 1, 1, 1},
        {"item 270 value 3 is not", 270, 3, 0, 0},
    };
    for (const Case& k : cases) {
        // A fresh copy for each case, so that a bad value set for one item cannot influence the
        // check of the next.
        std::vector<BYTE> d = devmode;
        ASSERT_EQ(ddm_SetItemNumber(k.id, d.data(), printerData.data(), k.value), 0) << k.what;
        // Both sides are reduced to true or false, so any nonzero answer counts as a pass.
        EXPECT_EQ(ddm_CheckItemValue(c.context, k.id, d.data(), printerData.data(), 2) != 0, k.strict != 0) << k.what;
        EXPECT_EQ(ddm_CheckItemValue(c.context, k.id, d.data(), printerData.data(), 16) != 0, k.inPublic != 0)
            << k.what;
    }
    // The model name must be this model's.
    EXPECT_EQ(ddm_CheckItemValue(c.context, 259, devmode.data(), printerData.data(), 2), 1);
    EXPECT_EQ(ddm_CheckItemValue(c.context, 259, devmode.data(), printerData.data(), 16), 0);
    std::vector<BYTE> other = devmode;
    // Changes the low byte of the first character, so the name reads Hold Printer 10.
    other[224] = 'H';
    EXPECT_EQ(ddm_CheckItemValue(c.context, 259, other.data(), printerData.data(), 2), 0);
    // A name that fills its field without a terminator is read within the field.
    std::memset(other.data() + 224, 'A', 64);
    EXPECT_EQ(ddm_CheckItemValue(c.context, 259, other.data(), printerData.data(), 2), 0);
    // An unknown id counts as failed, not as unchecked.
    EXPECT_EQ(ddm_CheckItemValue(c.context, 0x3000, devmode.data(), printerData.data(), 2), 0);

    // Takes the DEVMODE alone, with neither context nor PrinterData, so it can judge a block
    // before a model is opened.
    EXPECT_EQ(ddm_ValidateDevmodeItems(devmode.data()), 1);
    std::vector<BYTE> bad = devmode;
    bad[70] = 0xD4; // dmDriverExtra 5332 (0x14D4)
    bad[71] = 0x14;
    EXPECT_EQ(ddm_ValidateDevmodeItems(bad.data()), 0);
}

TEST(ItemCheckTest, MergePolicyLetsAnySourceAndCollateThrough)
{
    ASSERT_TRUE(goldModel());
    // Each key opens one item: bin.merge the paper source and collate.merge the collate field.
    writeCfg("gold2.cfg", "[DME,1]\r\nbin.merge=1\r\ncollate.merge=1\r\n");
    {
        Printer printer(u"Gold policy", DddModels::get().path("gold.ddd"));
        Context c(printer.handle);
        ASSERT_NE(c.context, nullptr);
        ASSERT_NE(c.context->policy, nullptr);
        std::vector<BYTE> devmode(DDM_DEVMODE_SIZE);
        std::vector<BYTE> printerData(DDM_PRINTERDATA_SIZE);
        ASSERT_EQ(ddm_BuildDefaults(c.context, devmode.data(), printerData.data(), u"Gold"), 1);
        // Source 7 is no tray of this model and collate 5 is neither 0 nor 1, so both need the
        // policy to pass. They are set after the defaults, which would overwrite them.
        ASSERT_EQ(ddm_SetItemNumber(13, devmode.data(), printerData.data(), 7), 0);
        ASSERT_EQ(ddm_SetItemNumber(18, devmode.data(), printerData.data(), 5), 0);
        // Item 5201 off: the model's trays and 0/1 only.
        EXPECT_EQ(ddm_CheckItemValue(c.context, 13, devmode.data(), printerData.data(), 2), 0);
        EXPECT_EQ(ddm_CheckItemValue(c.context, 18, devmode.data(), printerData.data(), 16), 0);
        // The configuration alone is not enough. Item 5201 in the PrinterData block has to be on
        // as well, and the two checks that failed above then pass with the same values.
        ASSERT_EQ(ddm_SetItemNumber(5201, devmode.data(), printerData.data(), 1), 0);
        EXPECT_EQ(ddm_CheckItemValue(c.context, 13, devmode.data(), printerData.data(), 2), 1);
        EXPECT_EQ(ddm_CheckItemValue(c.context, 18, devmode.data(), printerData.data(), 16), 1);
    }
    removeCfg("gold2.cfg");
}

TEST(ItemDefaultsTest, ResetAndCompareUseTheItemsType)
{
    ASSERT_TRUE(goldModel());
    Printer printer(u"Gold reset", DddModels::get().path("gold.ddd"));
    Context c(printer.handle);
    ASSERT_NE(c.context, nullptr);
    std::vector<BYTE> devmode(DDM_DEVMODE_SIZE);
    // The block starts as zeros, so the 1 found at offset 86 was written by the reset.
    EXPECT_EQ(ddm_ResetItemToDefault(c.context, devmode.data(), 12, nullptr), 1);
    EXPECT_EQ(devmode[86], 1);
    EXPECT_EQ(ddm_ResetItemToDefault(c.context, devmode.data(), 463, nullptr), 1); // no default: nothing written
    EXPECT_EQ(devmode[1524], 0);

    // The comparison gives 0 for equal, 1 for different and 2 when it cannot compare.
    const SHORT a = -1, b = 1;
    EXPECT_EQ(ddm_CompareValues(DDM_TYPE_SHORT, &a, &a), 0);
    EXPECT_EQ(ddm_CompareValues(DDM_TYPE_SHORT, &a, &b), 1);
    // The two operands are mere SHORTs, so the refusal has to come from the type alone; reading
    // them as fonts would run past their ends.
    EXPECT_EQ(ddm_CompareValues(DDM_TYPE_LOGFONT, &a, &b), 2);
    EXPECT_EQ(ddm_CompareValues(DDM_TYPE_SHORT, nullptr, &b), 2);
    LPCWSTR t1 = u"abc";
    LPCWSTR t2 = u"abd";
    // Strings are compared through a pointer to the pointer, as they are passed to ddm_SetValue.
    EXPECT_EQ(ddm_CompareValues(DDM_TYPE_STRING, &t1, &t1), 0);
    EXPECT_EQ(ddm_CompareValues(DDM_TYPE_STRING, &t1, &t2), 1);
}

TEST(ItemDefaultsTest, CustomPaperSlotsAreSixtyEightBytesInTwoRuns)
{
    std::vector<BYTE> printerData(DDM_PRINTERDATA_SIZE);
    for (int i = 0; i < 20; ++i) {
        const DWORD base = (i < 10 ? 1758 : 3156) + 68 * static_cast<DWORD>(i % 10);
        // Three runs of ids, one per field, walk the slots together. Slot 10, for example, has
        // 5899, 5919 and 5939, at 3156, 3158 and 3160.
        struct { WORD id; size_t offset; } fields[] = {
            {static_cast<WORD>(5889 + i), base + offsetof(DdmCustomPaperSlot, width)},
            {static_cast<WORD>(5909 + i), base + offsetof(DdmCustomPaperSlot, length)},
            {static_cast<WORD>(5929 + i), base + offsetof(DdmCustomPaperSlot, name)},
        };
        for (const auto& f : fields) {
            ULONGLONG offset = 0;
            // Starts at 9, so the 2 expected below proves that the lookup set it.
            WORD area = 9;
            ASSERT_EQ(dma_FindItem(f.id, nullptr, nullptr, nullptr, nullptr, nullptr, printerData.data(), nullptr, &offset, &area), 0)
                << f.id;
            EXPECT_EQ(area, 2) << f.id;
            EXPECT_EQ(offset, f.offset) << f.id;
        }
        // The helper repeats the split into two runs on its own, so it is held to the same offset
        // as the item table.
        EXPECT_EQ(ddm_CustomPaperSlotOffset(i), base);
    }
}

TEST(ItemDefaultsTest, ALongPaperNameIsCutToDmFormNameAndTheFieldsAfterItStillGetTheirDefaults)
{
    // Longer than the 32 characters of dmFormName. The model text is joined from pieces so that
    // the option and the paper record carry the same name.
    const std::string name(40, 'L');
    const std::string model = "file \"longname.ddd\" {\n identifier \"l\" version \"V:1.0.0\" format 5632 model \"Long\"\n"
                              " record 4 8 { name \"Paper\" control 2 default 1 options [1001] }\n"
                              " record 14 1001 { name \"" + name + "\" refkind 10 refid 500 value value 2 9 }\n"
                              " record 10 500 { name \"" + name + "\" a 1700 c 1700 b 1700 d 0 }\n"
                              " record 17 1700 { a (2100 2970) b (0 0) }\n}\n";
    std::string error;
    ASSERT_TRUE(DddModels::get().compile(model, &error)) << error;
    Printer printer(u"Long names", DddModels::get().path("longname.ddd"));
    Context c(printer.handle);
    ASSERT_NE(c.context, nullptr);
    std::vector<BYTE> devmode(DDM_DEVMODE_SIZE);
    ASSERT_EQ(ddm_BuildDefaults(c.context, devmode.data(), nullptr, u"P"), 1);
    // 31 letters and the NUL fill the 64 bytes from 102 up to 166, so nothing spills into the next
    // field.
    EXPECT_EQ(text(reinterpret_cast<LPCWSTR>(devmode.data() + 102)), std::u16string(31, u'L'));
    // A cut name must not end the filling of the group; a stop there would leave this 0.
    EXPECT_EQ(devmode[188], 1); // dmICMMethod, after dmFormName in the group
}

TEST(PrinterDataBlockTest, AnEmptyPrinterGetsTheModelsDefaultsWithSpecial1)
{
    ASSERT_TRUE(goldModel());
    // Item 4099 has no model default: only the Special1 step after the defaults sets it.
    writeCfg("gold2.cfg", "[Gold_Printer_10]\r\nOption_HardDisk.default=on\r\n");
    {
        Printer printer(u"Gold empty", DddModels::get().path("gold.ddd"));
        Context c(printer.handle);
        ASSERT_NE(c.context, nullptr);
        // Filled with 0xEE to show that the whole block is replaced.
        std::vector<BYTE> block(DDM_PRINTERDATA_SIZE, 0xEE);
        ASSERT_EQ(reg_GetPrinterData(printer.handle, block.data(), c.context), 1);
        Image expected = goldPrinterData(customBase());
        // Item 4099 is set by its id, so the expected image does not depend on knowing its offset.
        ASSERT_EQ(ddm_SetItemNumber(4099, nullptr, expected.bytes.data(), 1), 0);
        // Makes sure that setting the item changes the image; otherwise the comparison below would
        // pass even without the Special1 step.
        EXPECT_NE(expected.bytes, goldPrinterData(customBase()).bytes);
        EXPECT_TRUE(block == expected.bytes) << differences(block, expected.bytes);
        // The block and the context are both required, and a missing one gives 0.
        EXPECT_EQ(reg_GetPrinterData(printer.handle, nullptr, c.context), 0);
        EXPECT_EQ(reg_GetPrinterData(printer.handle, block.data(), nullptr), 0);
    }
    removeCfg("gold2.cfg");
}
