// An application's DEVMODE of any origin merged into the printer's defaults, validated and
// converted; incoming DEVMODEs live in allocations of exactly their size so that AddressSanitizer
// sees any read past them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LastError.h"
#include "Memory.h"
#include "PaperPrinter.h"
#include "System.h"
#include "cfg_Model.h"
#include "ddm_Convert.h"
#include "ddm_Defaults.h"
#include "ddm_DeviceOptions.h"
#include "ddm_Merge.h"
#include "util_Message.h"

namespace {

// The printer's defaults: one fixed destination and its PrinterData block.
struct Settings {
    // Both buffers are sized and zeroed by their member initialisers before this body fills them,
    // so the build writes into blocks of full size.
    explicit Settings(DdmContext* context)
    {
        EXPECT_EQ(ddm_BuildDefaults(context, devmode.data(), printerData.data(), u"Paper Printer"), 1);
    }
    LONG get(WORD id) const
    {
        // The sentinel makes a failed read show up as an odd value in the caller's comparison as
        // well, since EXPECT_TRUE does not stop the test.
        LONG v = -99999;
        // The reader takes mutable pointers, hence the casts in a const method. Both blocks are
        // passed because an item may live in either of them.
        EXPECT_TRUE(ddm_ReadItemNumber(id, const_cast<BYTE*>(devmode.data()), const_cast<BYTE*>(printerData.data()), &v))
            << id;
        return v;
    }
    void set(WORD id, LONG v) { EXPECT_EQ(ddm_SetItemNumber(id, devmode.data(), printerData.data(), v), DMA_OK) << id; }
    // Item 6 is the dmFields mask, read as a signed number and turned back into bits here.
    DWORD fields() const { return static_cast<DWORD>(get(6)); }
    std::vector<BYTE> devmode = std::vector<BYTE>(DDM_DEVMODE_SIZE);
    std::vector<BYTE> printerData = std::vector<BYTE>(DDM_PRINTERDATA_SIZE);
};

// An incoming DEVMODE in a heap block of exactly its bytes.
struct Incoming {
    // The block starts zeroed, so a field that a test does not put reads as 0. Inside the
    // initialisers size names the parameter, so it does not matter that the member of that name is
    // set after bytes.
    explicit Incoming(size_t size) : bytes(new BYTE[size]()), size(size) {}
    // Takes the first size bytes of the driver's DEVMODE, so size must not exceed the length of
    // that buffer.
    Incoming(const Settings& own, size_t size) : Incoming(size) { std::memcpy(bytes.get(), own.devmode.data(), size); }
    template <typename T>
    void put(size_t offset, T value)
    {
        // A write that would cross the end fails the test and returns before the copy. For
        // example, a DWORD at 196 needs a block of at least 200 bytes, so it cannot go into one of
        // 188.
        ASSERT_LE(offset + sizeof value, size);
        std::memcpy(bytes.get() + offset, &value, sizeof value);
    }
    // A bare public DEVMODE of size bytes.
    static Incoming bare(WORD dmSize, DWORD fields)
    {
        // Fills the header by DEVMODEW offsets: dmSpecVersion at 64, dmSize at 68, dmDriverExtra
        // at 70 and dmFields at 72. The last one ends at byte 76, so dmSize must be at least 76.
        // Extra 0 says that no private part follows.
        Incoming in(dmSize);
        in.put<WORD>(64, 0x0401);
        in.put<WORD>(68, dmSize);
        in.put<WORD>(70, 0);
        in.put<DWORD>(72, fields);
        return in;
    }
    std::unique_ptr<BYTE[]> bytes;
    size_t size;
};

// Byte offsets of public DEVMODEW members. The length stands before the width, as in the
// structure, and dmFormName follows dmCollate at 102. Where a short DEVMODE ends decides which
// members it has: one of 188 bytes stops before dmMediaType, one of 200 just includes it.
constexpr size_t kOrientation = 76, kPaperSize = 78, kPaperLength = 80, kPaperWidth = 82, kCopies = 86,
                 kSource = 88, kQuality = 90, kDuplex = 94, kYResolution = 96, kCollate = 100,
                 kMediaType = 196, kDither = 200;

class Merge : public ::testing::Test {
protected:
    // Declared before settings, whose initialiser needs the open context; swapping the two would
    // use a printer that is not constructed yet.
    PaperPrinter printer;
    Settings settings{printer.context};
    // Merges into the fixture's own settings. Tests that loop over cases build a fresh Settings
    // for each row instead, so that one row's result cannot leak into the next.
    int merge(const Incoming& in, int operation = kDdmMergeStrict)
    {
        return ddm_MergeDevmode(printer.context, settings.devmode.data(), in.bytes.get(),
                                settings.printerData.data(), printer.handle, operation);
    }
};

}

TEST_F(Merge, TheDefaultsAreTheDriversOwnDevmode)
{
    // The public size 220 and the private size 1356 add up to the 1576 bytes that the driver's own
    // DEVMODE occupies. These values and the ones below are the baseline that later tests expect
    // wherever an incoming field is refused.
    EXPECT_EQ(settings.get(4), 220);
    EXPECT_EQ(settings.get(5), 1356);
    EXPECT_EQ(settings.get(8), 9);
    EXPECT_EQ(settings.get(7), 1);
    EXPECT_EQ(ddm_IsOwnDevmode(printer.context, settings.devmode.data(), settings.printerData.data()), 1);
    EXPECT_EQ(ddm_ValidateDevmodeItems(settings.devmode.data()), 1);
}

TEST_F(Merge, DevmodesOfEveryOriginMergeFromBlocksOfTheirExactSize)
{
    struct Case {
        const char* what;
        std::function<Incoming(const Settings&)> make;
        LONG orientation; // after the merge
        LONG colorMode;   // item 270: 1 only when the private part was taken
        LONG mediaType;
    };
    // Starts from the printer's defaults and changes one private and two public values. The field
    // mask is replaced, not extended, so orientation and media type are the only public fields on
    // offer. The two rows after the first reuse it and spoil one identifying item each.
    const auto own = [](const Settings& s) {
        Incoming in(s, DDM_EXTENSION_BASE);
        in.put<SHORT>(kOrientation, 2);
        in.put<DWORD>(72, DM_ORIENTATION | DM_MEDIATYPE);
        in.put<DWORD>(kMediaType, 5);
        in.put<BYTE>(220 + 96, 1); // item 270 (offset 316)
        return in;
    };
    const Case cases[] = {
        {"its own 1576 bytes", own, 2, 1, 5},
        {"1576 bytes of another version", [&](const Settings& s) {
             Incoming in = own(s);
             // The defaults hold 21048 here. With another value the private part is refused, so
             // item 270 stays 2, while orientation and media type still come across as public
             // fields.
             in.put<WORD>(220, 0x1234); // item 257
             return in;
         }, 2, 2, 5},
        {"1576 bytes of another model", [&](const Settings& s) {
             Incoming in = own(s);
             // One differing character is enough to make the private part foreign; the public
             // fields are merged all the same.
             in.put<char16_t>(224, u'X'); // item 259
             return in;
         }, 2, 2, 5},
        {"another driver's", [](const Settings&) {
             Incoming in = Incoming::bare(220, DM_ORIENTATION | DM_MEDIATYPE);
             // The bare header is copied into a block of 520 bytes that also has room for 300
             // private bytes, and dmDriverExtra is then set to match.
             Incoming with(220 + 300);
             std::memcpy(with.bytes.get(), in.bytes.get(), 220);
             with.put<WORD>(70, 300);
             with.put<SHORT>(kOrientation, 2);
             with.put<DWORD>(kMediaType, 5);
             // Fills the foreign private part with ones. If it were mistaken for the driver's own,
             // item 270 at offset 316 would read 1 instead of the expected 2.
             std::memset(with.bytes.get() + 220, 0x01, 300);
             return with;
         }, 2, 2, 5},
        {"bare 188", [](const Settings&) {
             // The mask claims media and dither type, yet both lie past byte 188. The merge has to
             // go by the size as well as by the bits, or it would read outside the block.
             Incoming in = Incoming::bare(188, DM_ORIENTATION | DM_MEDIATYPE | DM_DITHERTYPE);
             in.put<SHORT>(kOrientation, 2);
             return in;
         }, 2, 2, 0},
        {"bare 200", [](const Settings&) {
             // dmMediaType ends exactly at byte 200 and holds 5, but the expected result is 0: a
             // DEVMODE of this size gives its orientation and not its media type. At 212 bytes the
             // same field is taken.
             Incoming in = Incoming::bare(200, DM_ORIENTATION | DM_MEDIATYPE);
             in.put<SHORT>(kOrientation, 2);
             in.put<DWORD>(kMediaType, 5);
             return in;
         }, 2, 2, 0},
        {"bare 212", [](const Settings&) {
             // Orientation is not in the mask here, so the default 1 must survive.
             Incoming in = Incoming::bare(212, DM_MEDIATYPE | DM_DITHERTYPE);
             in.put<DWORD>(kMediaType, 5);
             in.put<DWORD>(kDither, 3);
             return in;
         }, 1, 2, 5},
        {"bare 220", [](const Settings&) {
             Incoming in = Incoming::bare(220, DM_ORIENTATION | DM_MEDIATYPE);
             in.put<SHORT>(kOrientation, 2);
             in.put<DWORD>(kMediaType, 5);
             return in;
         }, 2, 2, 5},
    };
    for (const Case& c : cases) {
        Settings fresh(printer.context);
        const Incoming in = c.make(fresh);
        // Keeps a copy of the input to show at the end of the round that the merge did not write
        // into the application's block.
        const std::vector<BYTE> before(in.bytes.get(), in.bytes.get() + in.size);
        ASSERT_EQ(ddm_MergeDevmode(printer.context, fresh.devmode.data(), in.bytes.get(), fresh.printerData.data(),
                                   printer.handle, kDdmMergeStrict),
                  1)
            << c.what;
        EXPECT_EQ(fresh.get(7), c.orientation) << c.what;
        // The bit is checked where orientation was really merged; the 212-byte row leaves it out.
        if (c.orientation == 2) {
            EXPECT_NE(fresh.fields() & DM_ORIENTATION, 0u) << c.what;
        }
        EXPECT_EQ(fresh.get(270), c.colorMode) << c.what;
        EXPECT_EQ(fresh.get(24), c.mediaType) << c.what;
        // Whatever the origin, the destination keeps the driver's own size and identifying item,
        // even where the incoming header had another dmSize or another value in item 257.
        EXPECT_EQ(fresh.get(4), 220) << c.what;
        EXPECT_EQ(fresh.get(257), 21048) << c.what;
        EXPECT_TRUE(std::memcmp(before.data(), in.bytes.get(), in.size) == 0) << c.what;
    }
}

TEST_F(Merge, PublicFieldsAreTakenOnlyWhenTheirCheckPasses)
{
    // Each row offers one public field and names the item that must hold the expected value
    // afterwards. A refused value leaves the default in place and the merge still returns 1. The
    // operation decides how strict the check is: 1000 copies pass under kDdmMergePublic, but under
    // kDdmMergeStrict item 12 stays 1.
    struct Case {
        const char* what;
        DWORD fields;
        size_t offset;
        SHORT value;
        int operation;
        WORD id;
        LONG expected;
    };
    const Case cases[] = {
        {"copies under operation 16", DM_COPIES, kCopies, 1000, kDdmMergePublic, 12, 1000},
        {"copies above the model's maximum under operation 2", DM_COPIES, kCopies, 1000, kDdmMergeStrict, 12, 1},
        {"copies 0", DM_COPIES, kCopies, 0, kDdmMergePublic, 12, 1},
        {"duplex 4 under operation 16", DM_DUPLEX, kDuplex, 4, kDdmMergePublic, 16, 1},
        {"duplex 4 under operation 2, not a model option", DM_DUPLEX, kDuplex, 4, kDdmMergeStrict, 16, 1},
        {"duplex 2 under operation 2", DM_DUPLEX, kDuplex, 2, kDdmMergeStrict, 16, 2},
        {"duplex 3 under operation 16", DM_DUPLEX, kDuplex, 3, kDdmMergePublic, 16, 3},
        {"collate 0", DM_COLLATE, kCollate, 0, kDdmMergeStrict, 18, 0},
        {"collate 5 (the default is 1)", DM_COLLATE, kCollate, 5, kDdmMergeStrict, 18, 1},
        {"orientation 3", DM_ORIENTATION, kOrientation, 3, kDdmMergeStrict, 7, 1},
        {"a field whose bit is missing", 0, kOrientation, 2, kDdmMergeStrict, 7, 1},
        {"source 4, a model option", DM_DEFAULTSOURCE, kSource, 4, kDdmMergeStrict, 13, 4},
        {"source 9 under operation 2", DM_DEFAULTSOURCE, kSource, 9, kDdmMergeStrict, 13, 15},
    };
    for (const Case& c : cases) {
        Settings fresh(printer.context);
        Incoming in = Incoming::bare(220, c.fields);
        // The value is written even when its bit is absent from the mask. That is what the row
        // with fields 0 relies on: orientation 2 is in the block, and item 7 must still read 1.
        in.put<SHORT>(c.offset, c.value);
        ASSERT_EQ(ddm_MergeDevmode(printer.context, fresh.devmode.data(), in.bytes.get(), fresh.printerData.data(),
                                   printer.handle, c.operation),
                  1)
            << c.what;
        EXPECT_EQ(fresh.get(c.id), c.expected) << c.what;
    }
}

TEST_F(Merge, ResolutionFollowsTheOperation)
{
    // Under kDdmMergePublic the quality alone decides, so 300 with 600 gives 300 by 300. Under
    // kDdmMergeStrict the pair must be one of the model's options, so 1200 by 1200 leaves 600 by
    // 600.
    struct Case {
        int operation;
        SHORT quality, yResolution;
        LONG expectedQuality, expectedY;
        bool fieldsAdded;
    };
    const Case cases[] = {
        {kDdmMergePublic, 0, 600, 600, 600, false},  // quality 0: nothing written, no field bits
        {kDdmMergePublic, 300, 600, 300, 300, true}, // both take the quality
        {kDdmMergeStrict, 300, 300, 300, 300, true}, // 300 x 300 is a model option
        {kDdmMergeStrict, 1200, 1200, 600, 600, false},
    };
    for (const Case& c : cases) {
        Settings fresh(printer.context);
        // The defaults may already carry these two bits. Clearing them first means that any bit
        // found afterwards was added by the merge.
        fresh.set(6, static_cast<LONG>(fresh.fields() & ~(DM_PRINTQUALITY | DM_YRESOLUTION)));
        Incoming in = Incoming::bare(220, DM_PRINTQUALITY | DM_YRESOLUTION);
        in.put<SHORT>(kQuality, c.quality);
        in.put<SHORT>(kYResolution, c.yResolution);
        ASSERT_EQ(ddm_MergeDevmode(printer.context, fresh.devmode.data(), in.bytes.get(), fresh.printerData.data(),
                                   printer.handle, c.operation),
                  1);
        EXPECT_EQ(fresh.get(20), c.expectedQuality) << c.quality;
        EXPECT_EQ(fresh.get(21), c.expectedY) << c.quality;
        EXPECT_EQ((fresh.fields() & (DM_PRINTQUALITY | DM_YRESOLUTION)) != 0, c.fieldsAdded) << c.quality;
    }
}

TEST_F(Merge, PaperComesInByCodeNameOrSize)
{
    struct Case {
        const char* what;
        DWORD fields;
        // Sizes are in tenths of a millimetre, as in DEVMODEW: Letter is 2159 by 2794, which is
        // 215.9 by 279.4 mm.
        SHORT code, width, length;
        const char16_t* name;
        LONG paper, paperWidth, paperLength;
        bool formName;
    };
    const Case cases[] = {
        {"Letter by code", DM_PAPERSIZE, 1, 0, 0, nullptr, 1, 2159, 2794, true},
        {"A4 by name", DM_FORMNAME, 0, 0, 0, u"A4", 9, 2100, 2970, true},
        {"a custom size in range", DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH, 256, 1500, 2000, nullptr, 256, 1500,
         2000, false},
        {"a size above the range keeps the paper", DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH, 0, 3001, 4320, nullptr,
         9, 2100, 2970, true},
        // Dimensions alone are no field the driver takes: nothing of the paper is merged.
        {"dimensions alone", DM_PAPERLENGTH | DM_PAPERWIDTH, 0, 2159, 2794, nullptr, 9, 2100, 2970, true},
    };
    for (const Case& c : cases) {
        Settings fresh(printer.context);
        Incoming in = Incoming::bare(220, c.fields);
        in.put<SHORT>(kPaperSize, c.code);
        in.put<SHORT>(kPaperWidth, c.width);
        in.put<SHORT>(kPaperLength, c.length);
        // dmFormName starts at byte 102. The characters are copied without a terminator, which the
        // zeroed block supplies.
        if (c.name != nullptr)
            std::memcpy(in.bytes.get() + 102, c.name, std::char_traits<char16_t>::length(c.name) * 2);
        ASSERT_EQ(ddm_MergeDevmode(printer.context, fresh.devmode.data(), in.bytes.get(), fresh.printerData.data(),
                                   printer.handle, kDdmMergeStrict),
                  1)
            << c.what;
        EXPECT_EQ(fresh.get(8), c.paper) << c.what;
        EXPECT_EQ(fresh.get(10), c.paperWidth) << c.what;
        EXPECT_EQ(fresh.get(9), c.paperLength) << c.what;
        // The form name bit goes with a named paper. A custom size has no form, so for code 256
        // that bit must be gone and the two dimension bits must stand in its place.
        EXPECT_EQ((fresh.fields() & DM_FORMNAME) != 0, c.formName) << c.what;
        if (c.paper == 256) {
            EXPECT_EQ(fresh.fields() & (DM_PAPERLENGTH | DM_PAPERWIDTH), DM_PAPERLENGTH | DM_PAPERWIDTH) << c.what;
        }
    }
}

TEST_F(Merge, TheDefaultSourceIsRepairedAfterEveryMerge)
{
    for (LONG driverSource : {15, 0x102}) {
        Settings fresh(printer.context);
        // Source 0 is put in the destination and the incoming DEVMODE offers no fields, so a
        // changed item 13 can come from the repair alone.
        fresh.set(13, 0);
        fresh.set(265, driverSource);
        const Incoming in = Incoming::bare(188, 0);
        ASSERT_EQ(ddm_MergeDevmode(printer.context, fresh.devmode.data(), in.bytes.get(), fresh.printerData.data(),
                                   printer.handle, kDdmMergeStrict),
                  1);
        // The repair follows item 265: 0x102 leads to source 7, while 15 is carried over as 15.
        EXPECT_EQ(fresh.get(13), driverSource == 0x102 ? 7 : 15);
    }
    // Shorter than 188 bytes: nothing of it is used.
    Settings fresh(printer.context);
    fresh.set(13, 0);
    Incoming tiny = Incoming::bare(100, DM_ORIENTATION);
    tiny.put<SHORT>(kOrientation, 2);
    ASSERT_EQ(ddm_MergeDevmode(printer.context, fresh.devmode.data(), tiny.bytes.get(), fresh.printerData.data(),
                               printer.handle, kDdmMergeStrict),
              1);
    // The merge reports success, yet even the repair is skipped: item 13 keeps the 0 it was given
    // and the orientation stays 1.
    EXPECT_EQ(fresh.get(13), 0);
    EXPECT_EQ(fresh.get(7), 1);
}

TEST_F(Merge, AFailedMergeLeavesTheDestinationAsItWas)
{
    // The driver's own DEVMODE with another colour mode: its private part is taken first, then the
    // supported fields cannot be had on an unknown system and the merge fails.
    Incoming in(settings, DDM_EXTENSION_BASE);
    // The default colour mode is 2, so a private part that was copied and not rolled back would
    // show as 1.
    in.put<BYTE>(220 + 96, 1);
    in.put<SHORT>(kOrientation, 2);
    in.put<DWORD>(72, DM_ORIENTATION);
    const std::vector<BYTE> before = settings.devmode;
    const PltOsVersion was = PLT_GetOsVersion();
    PLT_SetOsVersion(PltOsVersion{3, 10, 0, 0, 0});
    const int result = merge(in);
    // The version is process-wide, so it is put back before the results are checked.
    PLT_SetOsVersion(was);
    EXPECT_EQ(result, 0);
    // The whole buffer is compared, which also catches a stray change in orientation or the field
    // mask. The message prints item 270 because it is the first value a partial merge would alter.
    EXPECT_TRUE(settings.devmode == before) << "item 270 reads " << settings.get(270);
}

TEST_F(Merge, ThePolicyTranslatesACopyAndNeverTheApplicationsDevmode)
{
    // The file has to exist while the printer is constructed and can go right afterwards: the rows
    // below still see the policy with the file removed, so it is held by the context from then on.
    writeCfgFile("[DME,1]\r\nbin.WindowsValue=1\r\n");
    PaperPrinter withPolicy(u"Policy Printer");
    removeCfgFile();
    struct Case {
        const char* what;
        LONG use;          // printer-wide item 5201: the policy acts only when it is set
        WORD dmSize;
        LONG source;       // dmDefaultSource 8 (DMBIN_TRACTOR) goes to tray 1 under the policy
        LONG mediaType;    // "media" merge 0 drops DM_MEDIATYPE under the policy
    };
    const Case cases[] = {
        // A bare 188-byte DEVMODE: the translation also writes dmMediaType, which lies past it.
        {"policy on, 188 bytes", 1, 188, 1, 0},
        {"policy on, 220 bytes", 1, 220, 1, 0},
        {"policy off (5201 = 0), 220 bytes", 0, 220, 15, 5},
    };
    for (const Case& c : cases) {
        Settings fresh(withPolicy.context);
        // Item 5201 lives in the printer data, so no DEVMODE is passed.
        EXPECT_EQ(ddm_SetItemNumber(5201, nullptr, fresh.printerData.data(), c.use), DMA_OK);
        Incoming in = Incoming::bare(c.dmSize, DM_DEFAULTSOURCE | DM_MEDIATYPE);
        in.put<SHORT>(kSource, 8);
        // A 188-byte block has no room for dmMediaType, and put would fail the test. The bit stays
        // in the mask all the same, which leaves it to the merge to cope with the missing field.
        if (c.dmSize >= 200)
            in.put<DWORD>(kMediaType, 5);
        const std::vector<BYTE> before(in.bytes.get(), in.bytes.get() + in.size);
        ASSERT_EQ(ddm_MergeDevmodeLogged(withPolicy.context, fresh.devmode.data(), in.bytes.get(),
                                         fresh.printerData.data(), withPolicy.handle, kDdmMergeStrict),
                  1)
            << c.what;
        // With the policy on, source 8 becomes 1. With it off, 8 is refused and the default 15
        // remains, while media type 5 comes through because nothing drops its bit.
        EXPECT_EQ(fresh.get(13), c.source) << c.what;
        EXPECT_EQ(fresh.get(24), c.mediaType) << c.what;
        EXPECT_TRUE(std::memcmp(before.data(), in.bytes.get(), in.size) == 0) << c.what;
    }
}

TEST_F(Merge, EnforcedSpecial1ValuesWinOverEveryIncomingDevmode)
{
    writeCfgFile("[default]\r\nColorMode.enforced=gray\r\n");
    PaperPrinter enforced(u"Enforced Printer");
    Settings fresh(enforced.context);
    // The incoming DEVMODE is copied from these settings after the change, so both sides ask for
    // colour mode 2. A result of 1 can then come from the enforced entry alone.
    fresh.set(270, 2);
    Incoming in(fresh, DDM_EXTENSION_BASE);
    ASSERT_EQ(ddm_MergeDevmode(enforced.context, fresh.devmode.data(), in.bytes.get(), fresh.printerData.data(),
                               enforced.handle, kDdmMergeStrict),
              1);
    EXPECT_EQ(fresh.get(270), 1);
    removeCfgFile();
}

TEST(MergeHelperTest, SynchronisationsKeepPublicAndPrivateItemsTogether)
{
    // Two zeroed buffers are enough: the helpers work on items alone and need neither a printer
    // nor a context. The steps below share them, so values set earlier remain in force for later
    // ones.
    std::vector<BYTE> dm(DDM_DEVMODE_SIZE), pd(DDM_PRINTERDATA_SIZE);
    const auto set = [&](WORD id, LONG v) { EXPECT_EQ(ddm_SetItemNumber(id, dm.data(), pd.data(), v), DMA_OK) << id; };
    const auto get = [&](WORD id) {
        LONG v = -1;
        EXPECT_TRUE(ddm_ReadItemNumber(id, dm.data(), pd.data(), &v));
        return v;
    };
    set(1314, 1);
    set(276, 1);
    set(277, 5);
    ASSERT_EQ(ddm_SyncItem273Bits(dm.data(), pd.data()), 1);
    // Bits 1 and 2 make 6 here. Clearing item 1314 and setting 278 then adds bit 0 and gives 7.
    EXPECT_EQ(get(273), 6);
    set(1314, 0);
    set(278, 1);
    ASSERT_EQ(ddm_SyncItem273Bits(dm.data(), pd.data()), 1);
    EXPECT_EQ(get(273), 7);

    set(17, 1);
    // The last argument names the item that was changed; the other one of the pair is brought into
    // line with it.
    ASSERT_EQ(ddm_SyncTTOption(dm.data(), pd.data(), 17), 1);
    EXPECT_EQ(get(292), 1);
    set(17, 3);
    ASSERT_EQ(ddm_SyncTTOption(dm.data(), pd.data(), 17), 1);
    EXPECT_EQ(get(292), 2);
    set(292, 0);
    ASSERT_EQ(ddm_SyncTTOption(dm.data(), pd.data(), 292), 1);
    // The mapping is not a plain round trip: 17 set to 3 gives 292 the value 2, yet 292 set to 0
    // also gives 17 the value 3.
    EXPECT_EQ(get(17), 3);

    set(293, 3);
    ASSERT_EQ(ddm_UpdateIcmMethod(dm.data(), pd.data()), 1);
    EXPECT_EQ(get(22), 2);
    // The method and its field bit have to change together, since a reader of the public part goes
    // by the mask.
    EXPECT_NE(get(6) & DM_ICMMETHOD, 0);

    set(5202, 1);
    set(270, 2);
    set(345, 1);
    ASSERT_EQ(ddm_UpdateColorField(dm.data(), pd.data()), 1);
    // Colour mode 2 does not hold with these settings; it falls back to 1, and public item 15 is
    // set to agree with it.
    EXPECT_EQ(get(270), 1);
    EXPECT_EQ(get(15), 1);

    set(457, 1);
    set(265, 0x102);
    set(13, 4);
    ASSERT_EQ(ddm_RevalidateDefaultSource(dm.data(), pd.data()), 1);
    EXPECT_EQ(get(13), 4) << "item 265 is 0x102: nothing mirrored";
    set(265, 3);
    ASSERT_EQ(ddm_RevalidateDefaultSource(dm.data(), pd.data()), 1);
    // An ordinary value in item 265 is mirrored while item 457 is 1. With 457 at 2, the 5 set next
    // is not mirrored and 3 stays.
    EXPECT_EQ(get(13), 3);
    set(457, 2);
    set(265, 5);
    ASSERT_EQ(ddm_RevalidateDefaultSource(dm.data(), pd.data()), 1);
    EXPECT_EQ(get(13), 3);

    set(1324, 1);
    set(1331, 0);
    set(6, DM_PAPERLENGTH);
    ASSERT_EQ(ddm_UpdateScaleField(dm.data()), 1);
    ASSERT_EQ(ddm_UpdatePaperDimFields(dm.data()), 1);
    // Scaling and explicit paper dimensions exclude each other here: the length bit set beforehand
    // is cleared and the scale bit takes its place.
    EXPECT_EQ(static_cast<DWORD>(get(6)) & (DM_SCALE | DM_PAPERLENGTH | DM_PAPERWIDTH), DM_SCALE);
}

TEST(MergeHelperTest, CustomSlotsAnswerToTheirCodes)
{
    std::vector<BYTE> dm(DDM_DEVMODE_SIZE), pd(DDM_PRINTERDATA_SIZE);
    // Slots 0-9 stand from byte 1758, 10-19 from 3156.
    for (int slot : {0, 6, 10, 19}) {
        const WORD width = static_cast<WORD>(1000 + slot), length = static_cast<WORD>(2000 + slot);
        std::memcpy(pd.data() + ddm_CustomPaperSlotOffset(slot), &width, 2);
        std::memcpy(pd.data() + ddm_CustomPaperSlotOffset(slot) + 2, &length, 2);
        const char16_t name[] = u"Mine";
        // A slot holds the width word, then the length word, then the name from byte 4. sizeof
        // includes the terminator, so the name ends inside the slot.
        std::memcpy(pd.data() + ddm_CustomPaperSlotOffset(slot) + 4, name, sizeof name);
        DdmPaperRecord record{};
        WCHAR display[kUtilCustomNameSize];
        const DWORD code = static_cast<DWORD>(ddm_CustomPaperCodeOfSlot(slot));
        ASSERT_EQ(ddm_GetCustomPaperSize(dm.data(), pd.data(), code, DDM_TYPE_SHORT, &record, display), 1) << slot;
        EXPECT_EQ(record.code, static_cast<SHORT>(code));
        EXPECT_EQ(record.width, width);
        EXPECT_EQ(record.length, length);
        EXPECT_EQ(std::u16string(record.name), u"Mine");
        // Release the record in every round, after its name has been compared, because the next
        // round starts with a new empty one.
        ddm_FreePaperRecord(&record);
    }
    WORD w = 0, l = 0, n = 0;
    ASSERT_EQ(ddm_FindCustomPaperSlot(263, DDM_TYPE_SHORT, &w, &l, &n, nullptr), 1);
    // The lookup returns item numbers for width, length and name, not the values themselves.
    EXPECT_EQ(w, 5890);
    EXPECT_EQ(l, 5910);
    EXPECT_EQ(n, 5930);
    // 256 is the code of a free custom size, which has no slot behind it.
    EXPECT_EQ(ddm_FindCustomPaperSlot(256, DDM_TYPE_SHORT, &w, &l, &n, nullptr), 0);
}

TEST(MergePaperTest, ACustomSlotCodeRewritesTheFormNameToTheSlotsName)
{
    WCHAR slot1[kUtilCustomNameSize];
    ASSERT_TRUE(util_FormatCustomName(1, slot1, kUtilCustomNameSize));
    // A user form of that name within the custom range resolves to a custom size of its own.
    PaperPrinter printer(u"Slot Printer", true, {PltForm{FORM_USER, slot1, {150000, 200000}, {0, 0, 150000, 200000}}});
    Settings fresh(printer.context);
    EXPECT_EQ(ddm_SetItemNumber(8, fresh.devmode.data(), nullptr, 263), DMA_OK);
    ASSERT_EQ(ddm_ResolvePaperAndForm(printer.context, printer.handle, fresh.devmode.data(), fresh.printerData.data()),
              1);
    WORD type = 0;
    DWORD size = 0;
    DdmValueSlot name{};
    ASSERT_EQ(ddm_GetValue(19, fresh.devmode.data(), fresh.printerData.data(), &type, &size, &name), DMA_OK);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(name.pointer)), std::u16string(slot1));
    // The slot code 263 does not survive. Its name matched the user form, so the paper is now the
    // custom code 256 with that form's size.
    EXPECT_EQ(fresh.get(8), 256);
    EXPECT_EQ(fresh.get(10), 1500);
    EXPECT_EQ(fresh.get(9), 2000);

    // A built-in form index keeps its code and takes the form's size.
    EXPECT_EQ(ddm_SetItemNumber(8, fresh.devmode.data(), nullptr, 1), DMA_OK);
    ASSERT_EQ(ddm_ResolvePaperAndForm(printer.context, printer.handle, fresh.devmode.data(), fresh.printerData.data()),
              1);
    EXPECT_EQ(fresh.get(8), 1);
    EXPECT_EQ(fresh.get(10), 2159);
}

TEST_F(Merge, ItemChecksTakeTheOtherPublicSizes)
{
    // Works on a copy so that the damaged size fields do not touch the fixture's settings.
    std::vector<BYTE> dm = settings.devmode;
    EXPECT_EQ(ddm_SetItemNumber(4, dm.data(), nullptr, 212), DMA_OK);
    // 212 is a valid public size besides the driver's own 220, so a non-zero answer is expected.
    EXPECT_NE(ddm_CheckItemValue(nullptr, 4, dm.data(), nullptr, kDdmMergeStrict), 0);
    EXPECT_EQ(ddm_SetItemNumber(5, dm.data(), nullptr, 5332), DMA_OK);
    EXPECT_EQ(ddm_CheckItemValue(nullptr, 5, dm.data(), nullptr, kDdmMergeStrict), 0);
    // One bad item is enough to reject the whole DEVMODE: the private size 5332 fails although the
    // public size 212 passes.
    EXPECT_EQ(ddm_ValidateDevmodeItems(dm.data()), 0);
    // A bare public DEVMODE in a block of its size is read only within it.
    Incoming bare = Incoming::bare(188, 0);
    EXPECT_EQ(ddm_ValidateDevmodeItems(bare.bytes.get()), 0);
}

TEST_F(Merge, ConversionTakesOverTheCurrentLayoutOrGivesDefaults)
{
    std::vector<BYTE> out(DDM_EXTENSION_BASE);
    // Deliberately too small. The first call must answer -1 and write the needed size back, and
    // the later calls rely on that corrected value.
    DWORD size = 220;
    // Clears any earlier error, so that the code read below belongs to this call.
    SetLastError(0);
    EXPECT_EQ(ddm_ConvertDevmode(u"Paper Printer", printer.context, settings.devmode.data(), out.data(), &size, 1), -1);
    EXPECT_EQ(size, DDM_EXTENSION_BASE);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

    // The driver's own DEVMODE of another driver version: taken over with the version made current.
    Incoming own(settings, DDM_EXTENSION_BASE);
    own.put<WORD>(222, 0x1111);
    own.put<SHORT>(kOrientation, 2);
    EXPECT_EQ(ddm_ConvertDevmode(u"Paper Printer", printer.context, own.bytes.get(), out.data(), &size, 1), 2);
    LONG v = 0;
    ASSERT_TRUE(ddm_ReadItemNumber(7, out.data(), nullptr, &v));
    EXPECT_EQ(v, 2);
    ASSERT_TRUE(ddm_ReadItemNumber(0x102, out.data(), nullptr, &v));
    // Item 0x102 is the word at offset 222 that was set to 0x1111. It must read as the current
    // version again, while orientation 2 from the same DEVMODE was kept.
    EXPECT_EQ(v, settings.get(0x102));

    // Where the output first leaves the printer's defaults, -1 when it is them byte for byte.
    const auto firstOffDefaults = [&] {
        const auto off = std::mismatch(out.begin(), out.begin() + DDM_EXTENSION_BASE, settings.devmode.begin());
        return off.first == out.begin() + DDM_EXTENSION_BASE ? -1L : long(off.first - out.begin());
    };

    // A bare public DEVMODE: the defaults, its orientation not taken.
    Incoming bare = Incoming::bare(188, DM_ORIENTATION);
    bare.put<SHORT>(kOrientation, 2);
    // Overwrites the result of the previous conversion, so that leftovers cannot pass for freshly
    // written defaults.
    std::fill(out.begin(), out.end(), BYTE(0xAB));
    EXPECT_EQ(ddm_ConvertDevmode(u"Paper Printer", printer.context, bare.bytes.get(), out.data(), &size, 1), 3);
    EXPECT_EQ(firstOffDefaults(), -1);

    // The defaults asked for.
    std::fill(out.begin(), out.end(), BYTE(0xAB));
    EXPECT_EQ(ddm_ConvertDevmode(u"Paper Printer", printer.context, nullptr, out.data(), &size, 4), 3);
    EXPECT_EQ(firstOffDefaults(), -1);
    // Defaults need a size to check against: a null size pointer gives -2. So does the next call,
    // which has no input and passes 3 instead of 4.
    EXPECT_EQ(ddm_ConvertDevmode(u"Paper Printer", printer.context, nullptr, out.data(), nullptr, 4), -2);
    EXPECT_EQ(ddm_ConvertDevmode(u"Paper Printer", printer.context, nullptr, out.data(), &size, 3), -2);
}

TEST_F(Merge, DefaultConversionCopiesOnlyFromADefaultsBufferItHas)
{
    std::vector<BYTE> out(DDM_EXTENSION_BASE, 0xAB);
    DWORD size = DDM_EXTENSION_BASE;
    // Makes the temporary defaults buffer unavailable, which the conversion must report as -2.
    ddm_SetConvertAllocator([](int) -> BYTE* { return nullptr; });
    const int result = ddm_ConvertDevmode(u"Paper Printer", printer.context, nullptr, out.data(), &size, 4);
    // The allocator is shared by later conversions, so it is reset before anything is checked.
    ddm_SetConvertAllocator(nullptr);
    EXPECT_EQ(result, -2);
    // The output must still consist of its fill bytes, which shows that a failed conversion writes
    // nothing into it.
    EXPECT_EQ(std::count(out.begin(), out.end(), BYTE(0xAB)), static_cast<long>(out.size()));
}

TEST_F(Merge, ThePrintersDevmodeIsItsSpoolersOrTheDefaults)
{
    std::vector<BYTE> out(DDM_DEVMODE_SIZE);
    DWORD size = DDM_EXTENSION_BASE;
    int converted = 0;
    void* info = ddm_GetPrinterDevmode(printer.handle, printer.context, out.data(), &size, &converted);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(converted, 1);
    // The returned block points into the caller's output buffer instead of holding a DEVMODE of
    // its own, so out has to outlive info. The block itself is released by the caller with
    // GlobalFree.
    EXPECT_EQ(static_cast<PRINTER_INFO_2W*>(info)->pDevMode, reinterpret_cast<DEVMODEW*>(out.data()));
    // The first 64 bytes hold the device name and are left out of the comparison.
    EXPECT_TRUE(std::memcmp(out.data() + 64, settings.devmode.data() + 64, DDM_EXTENSION_BASE - 64) == 0);
    GlobalFree(info);
}

TEST_F(Merge, ThePrintersOwnSpooledDevmodeIsTakenOver)
{
    // The spooler keeps the driver's DEVMODE with landscape paper.
    PltPrinter spooled;
    spooled.name = u"Spooled Printer";
    spooled.driverName = u"Zeph Driver";
    spooled.dataFile = DddModels::get().path("paper.ddd");
    // Stores exactly the 1576 bytes of the driver's own DEVMODE, so that its private part is there
    // to be recognised.
    spooled.devmode.assign(settings.devmode.begin(), settings.devmode.begin() + DDM_EXTENSION_BASE);
    const SHORT landscape = 2;
    std::memcpy(spooled.devmode.data() + kOrientation, &landscape, 2);
    PLT_AddPrinter(spooled);
    HANDLE handle = nullptr;
    std::u16string name = spooled.name;
    ASSERT_TRUE(OpenPrinterW(name.data(), &handle, nullptr));
    DdmContext* context = ddm_OpenContext(handle);
    ASSERT_NE(context, nullptr);
    std::vector<BYTE> out(DDM_EXTENSION_BASE);
    DWORD size = DDM_EXTENSION_BASE;
    int converted = 0;
    void* info = ddm_GetPrinterDevmode(handle, context, out.data(), &size, &converted);
    ASSERT_NE(info, nullptr);
    LONG v = 0;
    ASSERT_TRUE(ddm_ReadItemNumber(7, out.data(), nullptr, &v));
    // The defaults have orientation 1, so 2 proves that the spooler's DEVMODE was used.
    EXPECT_EQ(v, 2);
    GlobalFree(info);
    // The context was opened on this handle, so it is closed before the handle.
    ddm_CloseContext(context);
    ClosePrinter(handle);
}

TEST(MergePaperTest, WithDeviceOptionsAnAddedFormsPaperIdNamesItsForm)
{
    writeCfgFile("[DME,1]\r\nformdb.mode=1\r\n");
    PaperPrinter printer(u"Form Database Printer");
    removeCfgFile();
    Settings fresh(printer.context);
    EXPECT_EQ(ddm_SetItemNumber(5201, nullptr, fresh.printerData.data(), 1), DMA_OK);
    // The options are attached to the context and change how the paper codes below are resolved.
    // This test built them and has to free them before the printer goes away.
    ASSERT_EQ(ddm_BuildDeviceOptions(printer.handle, printer.context, fresh.printerData.data()), 1);
    ASSERT_NE(ddm_HasDeviceOptions(printer.context), 0);
    // The model's six papers, then the forms within the custom range: Tabloid 512, Legal 513,
    // Statement 514 ...
    EXPECT_EQ(ddm_SetItemNumber(8, fresh.devmode.data(), nullptr, 514), DMA_OK);
    EXPECT_EQ(ddm_ResolvePaperAndForm(printer.context, printer.handle, fresh.devmode.data(), fresh.printerData.data()),
              1);
    WORD type = 0;
    DWORD size = 0;
    DdmValueSlot name{};
    ASSERT_EQ(ddm_GetValue(19, fresh.devmode.data(), nullptr, &type, &size, &name), DMA_OK);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(name.pointer)), u"Statement");
    // The paper id 514 serves as a lookup key: the result carries form index 6 and that form's
    // size, 139.7 by 215.9 mm.
    EXPECT_EQ(fresh.get(8), 6) << "the form's own index";
    EXPECT_EQ(fresh.get(10), 1397);
    EXPECT_EQ(fresh.get(9), 2159);

    // A paper id no entry has: nothing resolves.
    EXPECT_EQ(ddm_SetItemNumber(8, fresh.devmode.data(), nullptr, 600), DMA_OK);
    EXPECT_EQ(ddm_ResolvePaperAndForm(printer.context, printer.handle, fresh.devmode.data(), fresh.printerData.data()),
              0);
    ddm_FreeDeviceOptions(printer.context);
}
