// Device capabilities answered from the paper model: every row's count query agrees with the
// filled call, the paper lists with and without device options and with the custom paper on and
// off, the caller's DEVMODE read only within its own bytes, and the rows that never touch the
// printer's data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "DddModels.h"
#include "Memory.h"
#include "PrinterFixture.h"
#include "Spooler.h"
#include "reg_PrinterBlock.h"
#include "System.h"
#include "dcap_Capabilities.h"
#include "ddm_Value.h"
#include "util_String.h"
#include "support/FreshProcess.h"
#include "support/GuardedBytes.h"
#include "support/PaperModel.h"

namespace {

// The paper model with a custom slot paper (263), print rate, item 5200 (custom paper allowed)
// and item 5201 (device options) defaulting as asked.
std::string capabilityModel(const std::string& name, bool customAllowed, bool deviceOptions, bool manualForbidden = false)
{
    std::string text = paperModelNamed(name);
    auto replace = [&text](const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    replace("field 4 99", "field 4 99\n  field 16 42");
    replace("options [801 802 803 804 805 806]", "options [801 802 803 804 805 806 807]");
    if (manualForbidden) {
        // A kind-1 rule (ordinal 1) on the manual feed while the orientation is portrait (its default).
        replace("record 14 816 { name \"Manual\" value", "record 14 816 { name \"Manual\" rules7 [1] value");
        replace("  record 4 7 {", "  record 7 951 { trigger (0 0 13 value 2 none) flags 1 text \"\" "
                                  "conditions [(0 1 7 value 2 1 3)] entries [] }\n  record 4 7 {");
    }
    replace("  record 4 7 {",
            "  record 14 807 { name \"Slot two\" refkind 10 refid 607 value value 2 263 }\n"
            "  record 10 607 { name \"Slot two\" a 1700 c 1797 b 1796 d 0 }\n"
            "  record 4 5200 { name \"Custom paper\" control 2 default " +
                std::string(customAllowed ? "2" : "1") +
                " options [901 902] }\n"
                "  record 14 901 { name \"No\" value value 1 0 }\n"
                "  record 14 902 { name \"Yes\" value value 1 1 }\n"
                "  record 4 5201 { name \"Device options\" control 2 default " +
                std::string(deviceOptions ? "2" : "1") +
                " options [903 904] }\n"
                "  record 14 903 { name \"No\" value value 1 0 }\n"
                "  record 14 904 { name \"Yes\" value value 1 1 }\n"
                "  record 4 7 {");
    return text;
}

// A seeded printer of a capability model; device options need the form database of the cfg too.
struct CapPrinter {
    CapPrinter(const std::string& modelName, bool customAllowed, bool deviceOptions, bool manualForbidden = false)
    {
        std::string error;
        EXPECT_TRUE(DddModels::get().ok());
        EXPECT_TRUE(DddModels::get().compile(
            capabilityModel(modelName, customAllowed, deviceOptions, manualForbidden), &error))
            << error;
        cfgName = modelName + "2.cfg";
        if (deviceOptions)
            writeCfg(cfgName, "[DME,1]\r\nformdb.mode=1\r\n");
        else
            removeCfg(cfgName);
        // The resource file beside the driver, for the slot paper's name.
        std::error_code ignored;
        std::filesystem::copy_file(ZEPH_RESOURCE_FILE, DddModels::get().hostPath("zephres.zrs"),
                                   std::filesystem::copy_options::skip_existing, ignored);
        PltPrinter p;
        p.name = std::u16string(modelName.begin(), modelName.end()) + u" printer";
        p.driverName = u"Zeph Driver";
        p.dataFile = DddModels::get().path(modelName + ".ddd");
        p.forms = paperForms();
        // Form 19 is named as slot 1 (code 263) is by default; form 20 binds the slot paper's
        // model record for the device options.
        p.forms.push_back(PltForm{FORM_USER, u"Custom2", {150000, 200000}, {0, 0, 150000, 200000}});
        p.forms.push_back(PltForm{FORM_USER, u"Slot two", {150000, 200000}, {0, 0, 150000, 200000}});
        PLT_AddPrinter(p);
        std::u16string copy = p.name;
        OpenPrinterW(copy.data(), &handle, nullptr);
    }
    ~CapPrinter()
    {
        ClosePrinter(handle);
        removeCfg(cfgName);
    }
    LONG ask(WORD index, void* output = nullptr, const BYTE* devmode = nullptr) const
    {
        return dcap_DeviceCapabilities(handle, u"ignored", index, output, devmode);
    }
    std::string cfgName;
    HANDLE handle = nullptr;
};

std::vector<SHORT> codes(const CapPrinter& p, WORD index = DC_PAPERS, const BYTE* devmode = nullptr)
{
    const LONG n = p.ask(index, nullptr, devmode);
    EXPECT_GT(n, 0);
    std::vector<SHORT> out(n > 0 ? n : 0);
    EXPECT_EQ(p.ask(index, out.data(), devmode), n);
    return out;
}

std::vector<DcapPair> sizes(const CapPrinter& p, const BYTE* devmode = nullptr)
{
    const LONG n = p.ask(DC_PAPERSIZE, nullptr, devmode);
    std::vector<DcapPair> out(n > 0 ? n : 0);
    EXPECT_EQ(p.ask(DC_PAPERSIZE, out.data(), devmode), n);
    return out;
}

std::vector<std::u16string> names(const CapPrinter& p, WORD index, size_t chars)
{
    const LONG n = p.ask(index);
    std::vector<WCHAR> out(n > 0 ? n * chars : 0);
    EXPECT_EQ(p.ask(index, out.data()), n);
    std::vector<std::u16string> result;
    for (LONG i = 0; i < n; ++i)
        result.emplace_back(out.data() + i * chars, util_WcsnLen(out.data() + i * chars, chars));
    return result;
}

// Bytes per element of a capability's output; 0 for those that write none.
size_t elementSize(WORD index)
{
    switch (index) {
    case DC_PAPERS:
    case DC_BINS:
        return sizeof(WORD);
    case DC_PAPERSIZE:
    case DC_ENUMRESOLUTIONS:
        return sizeof(DcapPair);
    case DC_PAPERNAMES:
    case DC_MEDIAREADY:
        return sizeof(DcapPaperName);
    case DC_BINNAMES:
        return sizeof(DcapBinName);
    default:
        return 0;
    }
}

constexpr WORD kEveryRow[] = {DC_PAPERNAMES, DC_PAPERSIZE, DC_PAPERS,    DC_BINS,        DC_BINNAMES,
                              DC_ENUMRESOLUTIONS, DC_TRUETYPE, DC_VERSION, DC_DRIVER,   DC_SIZE,
                              DC_EXTRA,      DC_FIELDS,    DC_COPIES,    DC_DUPLEX,      DC_ORIENTATION,
                              DC_FILEDEPENDENCIES, DC_MINEXTENT, DC_MAXEXTENT, DC_COLORDEVICE, DC_MEDIAREADY,
                              DC_PRINTRATE,  DC_PRINTRATEPPM, DC_PRINTRATEUNIT, DC_STAPLE, DC_COLLATE};

}  // namespace

TEST(DeviceCapabilitiesTest, EveryRowsCountQueryIsWhatTheFilledCallWrites)
{
    for (bool deviceOptions : {false, true}) {
        CapPrinter p(deviceOptions ? "capdev" : "capall", true, deviceOptions);
        for (WORD index : kEveryRow) {
            SCOPED_TRACE(index);
            if (dcap_FindRow(index) == nullptr)
                continue; // a row that is not in the table yet answers -1 for both
            const LONG count = p.ask(index);
            const size_t unit = elementSize(index);
            if (unit == 0 || count <= 0) {
                std::vector<BYTE> out(64, 0xCD);
                EXPECT_EQ(p.ask(index, out.data()), count);
                if (count == 0) {
                    EXPECT_EQ(std::count(out.begin(), out.end(), 0xCD), 64) << "no entries, nothing written";
                }
                continue;
            }
            // Exactly count elements, then bytes that must stay untouched.
            std::vector<BYTE> out(count * unit + 64, 0xCD);
            EXPECT_EQ(p.ask(index, out.data()), count);
            for (size_t i = count * unit; i < out.size(); ++i)
                ASSERT_EQ(out[i], 0xCD) << "byte " << i << " past the answer";
        }
    }
}

TEST(DeviceCapabilitiesTest, FixedRowsAnswerWithoutAnySpoolerCall)
{
    CapPrinter p("capfix", true, false);
    const long before = PLT_SpoolerCalls();
    EXPECT_EQ(p.ask(DC_TRUETYPE), 6);
    EXPECT_EQ(p.ask(DC_ORIENTATION), 90);
    WCHAR text[4] = {u'x', u'y', u'z', 0};
    EXPECT_EQ(p.ask(DC_FILEDEPENDENCIES, text), 0);
    EXPECT_EQ(text[0], u'x') << "no entries, nothing written";
    EXPECT_EQ(PLT_SpoolerCalls(), before);
    // Not even a printer is needed.
    EXPECT_EQ(dcap_DeviceCapabilities(nullptr, nullptr, DC_TRUETYPE, nullptr, nullptr), 6);
    EXPECT_EQ(dcap_DeviceCapabilities(nullptr, nullptr, DC_PAPERS, nullptr, nullptr), -1);
    // A row that loads does ask the spooler.
    EXPECT_GT(p.ask(DC_COPIES), 0);
    EXPECT_GT(PLT_SpoolerCalls(), before);
}

TEST(DeviceCapabilitiesTest, CapabilitiesWithoutRowAnswerMinusOne)
{
    CapPrinter p("capnone", true, false);
    for (WORD index : {0, 19, 20, 21, 23, 24, 25, 28, 33, 34, 100, 0xFFFF}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(p.ask(index), -1);
    }
}

TEST(DeviceCapabilitiesTest, ModelPapersCarryFormCodesModelSizesAndTheCustomPaperOnlyWhenAllowed)
{
    {
        CapPrinter p("capon", true, false);
        // Built-in forms keep their code, the custom size is 256; slot 0 (code 262, named
        // "Custom1") has no form of its name and so -1, slot 1 ("Custom2") is form 19.
        EXPECT_EQ(codes(p), (std::vector<SHORT>{1, 2, 9, 13, 256, -1, 19}));
        const std::vector<DcapPair> s = sizes(p);
        ASSERT_EQ(s.size(), 7u);
        EXPECT_EQ(s[0].first, 2159);
        EXPECT_EQ(s[0].second, 2794);
        EXPECT_EQ(s[2].first, 2100);
        EXPECT_EQ(s[3].second, 2570);
        // The custom paper has the size of the model's default paper (A4).
        EXPECT_EQ(s[4].first, 2100);
        EXPECT_EQ(s[4].second, 2970);
        const std::vector<std::u16string> n = names(p, DC_PAPERNAMES, kDcapPaperNameChars);
        ASSERT_EQ(n.size(), 7u);
        EXPECT_EQ(n[0], u"Letter");
        EXPECT_EQ(n[4], u"Custom size");
        EXPECT_EQ(n[5], u"Custom1 (210 x 297 mm)");
        EXPECT_EQ(n[6], u"Custom2 (150 x 200 mm)");
        EXPECT_EQ(s[6].first, 1500);
        EXPECT_EQ(s[6].second, 2000);
    }
    {
        CapPrinter p("capoff", false, false);
        EXPECT_EQ(codes(p), (std::vector<SHORT>{1, 2, 9, 13, -1, 19}));
        EXPECT_EQ(p.ask(DC_PAPERSIZE), 6);
        EXPECT_EQ(p.ask(DC_PAPERNAMES), 6);
    }
}

TEST(DeviceCapabilitiesTest, ASlotWithoutFormReportsItsOwnSizeAndItsSizedName)
{
    CapPrinter p("capslot", true, false);
    const std::vector<DcapPair> s = sizes(p);
    ASSERT_EQ(s.size(), 7u);
    // Slot 0 (code 262) as the defaults leave it.
    BYTE* printerData = static_cast<BYTE*>(GlobalAlloc(GPTR, DDM_PRINTERDATA_SIZE));
    {
        Context c(p.handle);
        ASSERT_EQ(reg_GetPrinterData(p.handle, printerData, c.context), 1);
    }
    LONG width = 0, length = 0;
    ASSERT_TRUE(ddm_ReadItemNumber(5889, nullptr, printerData, &width));
    ASSERT_TRUE(ddm_ReadItemNumber(5909, nullptr, printerData, &length));
    GlobalFree(printerData);
    EXPECT_EQ(s[5].first, width);
    EXPECT_EQ(s[5].second, length);
    const std::vector<std::u16string> n = names(p, DC_PAPERNAMES, kDcapPaperNameChars);
    const std::string expected = "Custom1 (" + std::to_string(width / 10) + " x " + std::to_string(length / 10) + " mm)";
    EXPECT_EQ(n[5], std::u16string(expected.begin(), expected.end()));
}

TEST(DeviceCapabilitiesTest, DeviceOptionsGiveFormIndexesWith256ForTheCustomEntry)
{
    {
        CapPrinter p("capdevon", true, true);
        const std::vector<SHORT> c = codes(p);
        // The model's papers by their forms ("User size" is form 18, "Slot two" 20), then the
        // forms inside the custom range while the model's room of 12 lasts.
        EXPECT_EQ(c, (std::vector<SHORT>{1, 2, 9, 13, 256, 18, 20, 3, 5, 6, 7, 8}));
        EXPECT_EQ(p.ask(DC_PAPERSIZE), static_cast<LONG>(c.size()));
        EXPECT_EQ(p.ask(DC_PAPERNAMES), static_cast<LONG>(c.size()));
    }
    {
        CapPrinter p("capdevoff", false, true);
        const std::vector<SHORT> c = codes(p);
        EXPECT_EQ(c, (std::vector<SHORT>{1, 2, 9, 13, 18, 20, 3, 5, 6, 7, 8}));
        const std::vector<std::u16string> n = names(p, DC_PAPERNAMES, kDcapPaperNameChars);
        ASSERT_EQ(n.size(), c.size());
        EXPECT_EQ(n[4], u"User size");
        EXPECT_EQ(n[7], u"Legal");
    }
}

TEST(DeviceCapabilitiesTest, CallersCustomSizeInsideTheRangeIsTheCustomPapersSize)
{
    for (bool deviceOptions : {false, true}) {
        CapPrinter p(deviceOptions ? "capcusd" : "capcus", true, deviceOptions);
        const std::vector<SHORT> c = codes(p);
        const size_t custom = std::find(c.begin(), c.end(), 256) - c.begin();
        ASSERT_LT(custom, c.size());
        struct Case {
            SHORT width, length;
            bool taken;
        };
        // The range is 940 x 1260 to 3000 x 4320 (bounds included).
        for (const Case& k : {Case{2000, 2500, true}, Case{940, 1260, true}, Case{3000, 4320, true},
                              Case{939, 2500, false}, Case{3001, 2500, false}, Case{2000, 4321, false}}) {
            SCOPED_TRACE(k.width);
            // Only the public part: the copy must not read past its 220 bytes.
            GuardedBytes bytes(sizeof(DEVMODEW));
            std::memset(bytes.data(), 0, sizeof(DEVMODEW));
            auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
            dm->dmSpecVersion = 0x401;
            dm->dmSize = sizeof(DEVMODEW);
            dm->dmFields = DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
            dm->dmPaperSize = 256;
            dm->dmPaperWidth = k.width;
            dm->dmPaperLength = k.length;
            const std::vector<DcapPair> s = sizes(p, bytes.data());
            ASSERT_EQ(s.size(), c.size());
            if (k.taken) {
                EXPECT_EQ(s[custom].first, k.width);
                EXPECT_EQ(s[custom].second, k.length);
            } else {
                EXPECT_FALSE(s[custom].first == k.width && s[custom].second == k.length);
            }
        }
    }
}

TEST(DeviceCapabilitiesTest, CallersDevmodeIsReadOnlyWithinItsOwnBytes)
{
    CapPrinter p("capshort", true, false);
    // dmSize below the public part, the paper fields beyond it: nothing past its bytes is read
    // (the guard page would fault), and the answers are those of a query without a DEVMODE.
    const LONG papers = p.ask(DC_PAPERSIZE);
    for (WORD size : {WORD(72), WORD(80), WORD(120), WORD(187)}) {
        SCOPED_TRACE(size);
        GuardedBytes bytes(size);
        std::memset(bytes.data(), 0, size);
        // An odd size ends the buffer at an odd address: the field is written bytewise.
        std::memcpy(bytes.data() + offsetof(DEVMODEW, dmSize), &size, sizeof size);
        EXPECT_EQ(p.ask(DC_PAPERSIZE, nullptr, bytes.data()), papers);
        EXPECT_EQ(p.ask(DC_SIZE, nullptr, bytes.data()), 220);
    }
    // Exactly the public part is enough.
    GuardedBytes bytes(sizeof(DEVMODEW));
    std::memset(bytes.data(), 0, sizeof(DEVMODEW));
    auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
    dm->dmSize = sizeof(DEVMODEW);
    dm->dmSpecVersion = 0x401;
    EXPECT_GT(p.ask(DC_PAPERS, nullptr, bytes.data()), 0);
}

TEST(DeviceCapabilitiesTest, ModelAndSettingsRowsAnswerTheirValues)
{
    CapPrinter p("capvals", true, false);
    EXPECT_EQ(p.ask(DC_COPIES), 99);
    EXPECT_EQ(p.ask(DC_COLORDEVICE), 1); // field 5 is 2
    EXPECT_EQ(p.ask(DC_PRINTRATE), 42);
    EXPECT_EQ(p.ask(DC_PRINTRATEPPM), 42);
    EXPECT_EQ(p.ask(DC_PRINTRATEUNIT), 1);
    EXPECT_EQ(p.ask(DC_SIZE), 220);
    EXPECT_EQ(p.ask(DC_EXTRA), 1576 - 220);
    EXPECT_EQ(p.ask(DC_COLLATE), 1); // the platform answers NT 5.1
    EXPECT_EQ(p.ask(DC_DUPLEX), 0);
    EXPECT_EQ(p.ask(DC_STAPLE), 0);
    DcapPair resolutions[2] = {};
    ASSERT_EQ(p.ask(DC_ENUMRESOLUTIONS, resolutions), 2);
    EXPECT_EQ(resolutions[0].first, 600);
    EXPECT_EQ(resolutions[0].second, 600);
    EXPECT_EQ(resolutions[1].first, 300);
    // Media ready: the model's paper names without the custom size.
    const std::vector<std::u16string> n = names(p, DC_MEDIAREADY, kDcapPaperNameChars);
    EXPECT_EQ(n, (std::vector<std::u16string>{u"Letter", u"Letter Small", u"A4", u"B5 (JIS)", u"User size",
                                              u"Slot two"}));
    // Extents over the papers without the custom paper, each side on its own.
    const LONG smallest = p.ask(DC_MINEXTENT);
    const LONG largest = p.ask(DC_MAXEXTENT);
    const std::vector<DcapPair> s = sizes(p);
    LONG minW = 0x7FFF, minL = 0x7FFF, maxW = 0, maxL = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (i == 4)
            continue; // the custom paper
        minW = std::min(minW, s[i].first);
        minL = std::min(minL, s[i].second);
        maxW = std::max(maxW, s[i].first);
        maxL = std::max(maxL, s[i].second);
    }
    EXPECT_EQ(smallest & 0xFFFF, minW);
    EXPECT_EQ((smallest >> 16) & 0xFFFF, minL);
    EXPECT_EQ(largest & 0xFFFF, maxW);
    EXPECT_EQ((largest >> 16) & 0xFFFF, maxL);
}

TEST(DeviceCapabilitiesTest, EveryQueryLeavesNoBlockBehind)
{
    CapPrinter p("capleak", true, true);
    const long blocks = PLT_LiveGlobalBlocks();
    for (WORD index : kEveryRow) {
        std::vector<BYTE> out(4096);
        p.ask(index, out.data());
        p.ask(index);
    }
    EXPECT_EQ(PLT_LiveGlobalBlocks(), blocks);
}

TEST(DeviceCapabilitiesTest, ABinTheRulesForbidIsMissingFromBothBinListsWhichStayParallel)
{
    for (bool forbidden : {false, true}) {
        SCOPED_TRACE(forbidden);
        CapPrinter p(forbidden ? "capbinno" : "capbin", true, false, forbidden);
        const std::vector<SHORT> bins = codes(p, DC_BINS);
        const std::vector<std::u16string> n = names(p, DC_BINNAMES, kDcapBinNameChars);
        if (forbidden) {
            EXPECT_EQ(bins, (std::vector<SHORT>{15, 1}));
            EXPECT_EQ(n, (std::vector<std::u16string>{u"Auto", u"Tray 1"}));
        } else {
            EXPECT_EQ(bins, (std::vector<SHORT>{15, 1, 4}));
            EXPECT_EQ(n, (std::vector<std::u16string>{u"Auto", u"Tray 1", u"Manual"}));
        }
    }
}

TEST(DeviceCapabilitiesTest, CollateAnswersMinusOneBeforeVersion51)
{
    // The version is read once per process.
    EXPECT_IN_FRESH_PROCESS([] {
        PLT_SetOsVersion(PltOsVersion{2, 5, 0, 2195, 0});
        const LONG answer = dcap_DeviceCapabilities(nullptr, nullptr, DC_COLLATE, nullptr, nullptr);
        return answer == -1 ? std::string() : "DC_COLLATE on 5.0 answered " + std::to_string(answer);
    });
}
