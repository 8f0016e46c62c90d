// The model's configuration file: Special1 settings read, applied and asked for, the INI
// readers' limits, and the DEVMODE merge policy with its worked example.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "DMA_ItemTable.h"
#include "DevMode.h"
#include "Memory.h"
#include "Path.h"
#include "cfg_DmePolicy.h"
#include "cfg_Model.h"
#include "ddm_Context.h"
#include "ddm_Value.h"
#include "support/ScratchDir.h"

namespace {

class CfgFile {
public:
    // The stream is local to the constructor, so the file is flushed and closed before a caller
    // can ask for path(). The text goes out byte for byte, or as UTF-16LE when utf16 is set.
    explicit CfgFile(const std::string& text, bool utf16 = false)
    {
        // Binary mode matters for the wide form: a text stream that turns a 0x0A byte into two
        // bytes would shift every later pair by one.
        std::ofstream out(dir_.path("model.cfg"), std::ios::binary);
        if (!utf16) {
            out << text;
            return;
        }
        const std::u16string wide = PLT_Utf8ToWide(text);
        // The byte order mark FF FE comes first and each unit follows low byte first, so '[' is
        // written as 5B 00.
        out << '\xFF' << '\xFE';
        for (char16_t c : wide)
            out << static_cast<char>(c & 0xFF) << static_cast<char>(c >> 8);
    }
    std::u16string path() const { return PLT_HostPathToWindows(dir_.path("model.cfg")); }

private:
    ScratchDir dir_;
};

struct Loaded {
    // The file member is declared before record, so it exists before the load in the body and
    // outlives the record. The default model name has a space and a hyphen where the section names
    // in the tests have underscores.
    Loaded(const std::string& text, const char16_t* model = u"Test Printer-5000", bool utf16 = false) : file(text, utf16)
    {
        record = cfg_LoadSpecial1(model, file.path().c_str());
    }
    // Runs for a null record too, as in the test with an empty section.
    ~Loaded() { cfg_FreeSpecial1(record); }
    WORD flags(WORD id) const
    {
        // Starts from a value no test expects, so a lookup that leaves the output unwritten cannot
        // pass for flags 0.
        WORD f = 0xFFFF;
        cfg_GetSpecial1ItemFlags(id, record, &f);
        return f;
    }
    // Searches the record's items only, not its switches, so an id can be absent here and still
    // have flags through flags(). The pointer goes into the record and ends with this object.
    const Special1Item* item(WORD id) const
    {
        for (WORD i = 0; record != nullptr && i < record->itemCount; ++i)
            if (record->items[i].id == id)
                return &record->items[i];
        return nullptr;
    }
    CfgFile file;
    Special1Settings* record;
};

// Both buffers start zero-filled, so a setting that was not applied reads back as 0.
struct Buffers {
    std::vector<BYTE> devmode = std::vector<BYTE>(DDM_DEVMODE_SIZE);
    std::vector<BYTE> printer = std::vector<BYTE>(DDM_PRINTERDATA_SIZE);
    LONG get(WORD id)
    {
        WORD type = 0;
        DWORD size = 0;
        DdmValueSlot slot{};
        // A failed read gives -99, which keeps it apart from a stored 0.
        return ddm_GetValue(id, devmode.data(), printer.data(), &type, &size, &slot) == DMA_OK ? ddm_ValueAsInt(type, &slot)
                                                                                                 : -99;
    }
};

}

TEST(Special1Test, TheModelsSectionOrTheDefaultOneIsRead)
{
    // Both sections set the same key to different values, so the value alone tells which section
    // was read: 2 for the model's own, 1 for the default.
    const std::string text = "[default]\nduplex.enforced=1\n[test_printer_5000]\nduplex.enforced=2\n";
    Loaded own(text);
    ASSERT_NE(own.record, nullptr);
    ASSERT_NE(own.item(16), nullptr);
    EXPECT_EQ(own.item(16)->value, 2u);
    Loaded other(text, u"Other Model");
    ASSERT_NE(other.item(16), nullptr);
    EXPECT_EQ(other.item(16)->value, 1u);
    // The same file in UTF-16LE reads the same.
    Loaded wide(text, u"Test Printer-5000", true);
    ASSERT_NE(wide.item(16), nullptr);
    EXPECT_EQ(wide.item(16)->value, 2u);
    // A file that cannot be opened and a section without settings both answer null, so a caller
    // cannot tell the two apart by the result.
    EXPECT_EQ(cfg_LoadSpecial1(u"x", u"\\no\\such\\file.cfg"), nullptr);
    Loaded empty("[default]\n; nothing here\n");
    EXPECT_EQ(empty.record, nullptr);
}

TEST(Special1Test, KeysValuesAndDisplayFlagsAreRead)
{
    Loaded l("[default]\n"
             "ColorMode.default=color\n"
             "ColorMode.enforced=gray\n"
             "duplex.default=COLOR\n"
             "staple.default=12abc\n"
             "punch.enforced=abc\n"
             "banner.display=dimout\n"
             "JobType.display=7\n"
             "fonttype.display=0\n"
             "SECURE_PRINT=1\n"
             "LOG=x\n");
    ASSERT_NE(l.record, nullptr);
    // The ids stand for the keys above: 270 ColorMode, 16 duplex, 320 staple, 341 punch, 332
    // banner, 334 JobType, 1335 fonttype. The two ColorMode lines end as one item that carries the
    // enforced flag alone and gray's value 1.
    EXPECT_EQ(l.item(270)->flags, kCfgFlagEnforced);
    EXPECT_EQ(l.item(270)->value, 1u);
    EXPECT_EQ(l.item(16)->value, 2u);
    EXPECT_EQ(l.item(320)->value, 12u);
    // A value that does not parse keeps its flag with 0.
    EXPECT_EQ(l.item(341)->flags, kCfgFlagEnforced);
    EXPECT_EQ(l.item(341)->value, 0u);
    EXPECT_EQ(l.item(332)->flags, kCfgFlagDimout);
    EXPECT_EQ(l.item(334), nullptr); // display 7 sets no flag
    EXPECT_EQ(l.item(1335)->flags, kCfgFlagHide);
    // Of the two lines without a dot, SECURE_PRINT=1 and LOG=x, only one is kept as a switch.
    ASSERT_EQ(l.record->switchCount, 1);
    EXPECT_EQ(l.record->switches[0].id, 2);
    // Switch expansions come first.
    EXPECT_EQ(l.flags(334), kCfgFlagEnforced | kCfgFlagDimout);
    // No line in the text names 4099, so its enforced state comes from the expansion of the
    // switch.
    EXPECT_EQ(cfg_IsSpecial1Enforced(4099, l.record), 1);
    EXPECT_EQ(l.flags(4097), 0);
    EXPECT_EQ(cfg_GetSpecial1ItemFlags(4097, l.record, nullptr), 0);

    DWORD v = 0;
    struct Parse {
        const char16_t* text;
        int ok;
        DWORD value;
    } parses[] = {{u"", 0, 0}, {u"Show", 1, 2}, {u"FinisherA", 1, 10}, {u"007x", 1, 7}, {u"x7", 0, 0}, {u"option9", 1, 9},
                  {u"-1", 0, 0}};
    for (const Parse& p : parses) {
        // Without the reset, the 7 from "007x" could still be in v when "x7" fails and 0 is
        // expected.
        v = 0;
        EXPECT_EQ(cfg_ParseValue(p.text, &v), p.ok);
        EXPECT_EQ(v, p.value);
    }
}

TEST(Special1Test, AppliedValuesGoThroughTheMapsAndSwitchesWin)
{
    Loaded l("[default]\nColorMode.enforced=color\nduplex.default=2\nstaple.default=9\n"
             "punch.default=3\nbanner.default=3\nMONOCOLOR_PRINT=1\n");
    ASSERT_NE(l.record, nullptr);
    Buffers b;
    // Mode 0 applies defaults as well as enforced values. The file's numbers are not always the
    // DEVMODE's: duplex 2 is stored as 3 and staple 9 as 10, while a value missing from its map,
    // banner 3, is not written and leaves the 0.
    ASSERT_EQ(cfg_ApplySpecial1(l.record, b.devmode.data(), b.printer.data(), 0), 1);
    EXPECT_EQ(b.get(270), 1);  // the switch is applied after the item
    EXPECT_EQ(b.get(16), 3);   // 2 -> 3
    EXPECT_EQ(b.get(320), 10); // 9 -> 10
    EXPECT_EQ(b.get(341), 3);
    EXPECT_EQ(b.get(332), 0);  // 3 is not in the map
    EXPECT_EQ(l.flags(270), kCfgFlagEnforced | kCfgFlagDimout);

    // Fresh zeroed buffers are needed here, since the first pair already holds 3 for id 16 and
    // would hide that mode 1 skips the default.
    Buffers e;
    ASSERT_EQ(cfg_ApplySpecial1(l.record, e.devmode.data(), e.printer.data(), 1), 1);
    EXPECT_EQ(e.get(16), 0); // a default is not applied in mode 1
    EXPECT_EQ(e.get(270), 1);
    EXPECT_EQ(cfg_ApplySpecial1(nullptr, e.devmode.data(), e.printer.data(), 0), 0);

    DdmValueSlot slot{};
    // The default comes back already mapped, 3 for the file's 2. The slot is reused between the
    // calls, so the later 1 for id 270 must have been written by its own call.
    EXPECT_EQ(cfg_GetSpecial1Default(16, l.record, &slot, DDM_TYPE_SHORT), 1);
    EXPECT_EQ(slot.whole, 3u);
    EXPECT_EQ(cfg_GetSpecial1Default(270, l.record, &slot, DDM_TYPE_WORD), 1);
    EXPECT_EQ(slot.whole, 1u); // from the switch
    EXPECT_EQ(cfg_GetSpecial1Default(332, l.record, &slot, DDM_TYPE_WORD), 0);

    Loaded d("[default]\nduplex.default=3\nduplex.display=show\n");
    Buffers u;
    // Even in mode 0 a default line does not guarantee a write: with value 3 and a show line, id
    // 16 keeps the buffer's 0.
    cfg_ApplySpecial1(d.record, u.devmode.data(), u.printer.data(), 0);
    EXPECT_EQ(u.get(16), 0);
}

TEST(Special1Test, LimitsHoldAtTheirEdges)
{
    // The 32-character value ends in "12", so cutting at 31 drops just the 2 and leaves a visible
    // 1 at the end.
    const std::u16string value31(31, u'7'), value32 = std::u16string(30, u'0') + u"12";
    // A section is a run of lines, each ended by a null character, with one more null to close the
    // list. The nulls are appended as characters because a literal with a null inside would be cut
    // there.
    std::u16string section = u"duplex.enforced=" + value31 + u'\0' + u"staple.enforced=" + value32 + u'\0' + u'\0';
    WCHAR out[kCfgMaxValueLength + 1];
    ASSERT_EQ(cfg_FindKeyValue(section.c_str(), u"duplex.enforced=", out), 1);
    EXPECT_EQ(std::u16string(out), value31);
    ASSERT_EQ(cfg_FindKeyValue(section.c_str(), u"staple.enforced=", out), 1);
    EXPECT_EQ(std::u16string(out), value32.substr(0, 31)); // cut to 31 characters

    // The limit counts the equals sign: 45 letters plus "=" make 46 characters and are found, one
    // letter more is not.
    const std::u16string key46 = std::u16string(45, u'k') + u"=", key47 = std::u16string(46, u'k') + u"=";
    section = key46 + u"1" + u'\0' + key47 + u"2" + u'\0' + u'\0';
    EXPECT_EQ(cfg_FindKeyValue(section.c_str(), key46.c_str(), out), 1);
    EXPECT_EQ(cfg_FindKeyValue(section.c_str(), key47.c_str(), out), 0);

    // Occurrences walk the lines; the last-wins form answers the last.
    section = std::u16string(u"a=1") + u'\0' + u"b=2" + u'\0' + u"A=3" + u'\0' + u'\0';
    // Each successful call allocates the value it returns through found, and the caller releases
    // it with GlobalFree.
    LPWSTR found = nullptr;
    EXPECT_EQ(cfg_FindKeyOccurrence(1, FALSE, section.c_str(), u"a=", &found), 1);
    GlobalFree(found);
    EXPECT_EQ(cfg_FindKeyOccurrence(2, FALSE, section.c_str(), u"a=", &found), 3);
    EXPECT_EQ(std::u16string(found), u"3");
    GlobalFree(found);
    EXPECT_EQ(cfg_FindKeyOccurrence(1, TRUE, section.c_str(), u"a=", &found), 3);
    GlobalFree(found);
    EXPECT_EQ(cfg_FindKeyOccurrence(4, FALSE, section.c_str(), u"a=", &found), 0);

    CfgFile comment("[Test_Printer_5000]\nCOMMENT=\"a driver\"\n[default]\nCOMMENT=other\n");
    // The model's section wins over the default one and the quotes are stripped. An empty value
    // answers null and not an empty string.
    LPWSTR text = cfg_GetCommentText(u"Test Printer 5000", comment.path().c_str());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text), u"a driver");
    GlobalFree(text);
    CfgFile none("[default]\nCOMMENT=\n");
    EXPECT_EQ(cfg_GetCommentText(u"x", none.path().c_str()), nullptr);
}

namespace {
struct Policy {
    // The policy is loaded from file.path(), so file has to stay declared before policy;
    // declaration order decides, not the order in this list.
    explicit Policy(const std::string& text) : file(text), policy(cfg_LoadDmePolicy(file.path().c_str(), 1)) {}
    ~Policy() { cfg_FreeDmePolicy(policy); }
    // Reads through policy without a check, so category() and map() need a policy that was loaded.
    const DmeCategory& category(int i) const { return policy->categories[i]; }
    DWORD map(int i, DWORD value) const
    {
        // The marker shows up in a failed check when the mapping writes nothing.
        DWORD mapped = 0xDEAD;
        cfg_MapDmeValue(&category(i), value, &mapped);
        return mapped;
    }
    CfgFile file;
    DmePolicy* policy;
};
}

TEST(DmePolicyTest, TheWorkedExampleDropsCopiesTranslatesTheTrayAndClearsCollate)
{
    Policy p("[DME,1]\ncollate.merge=2\nbin.WindowsValue=1\nbin.TRAY2=15\nfields.COPIES=1\n");
    ASSERT_NE(p.policy, nullptr);
    EXPECT_EQ(cfg_DmeSectionPresent(p.policy), 1);
    WORD merge = 0;
    EXPECT_EQ(cfg_GetDmeMerge(p.policy, kDmeCollate, &merge), 1);
    EXPECT_EQ(merge, 2);
    // The 26 WindowsValue pairs, then 15 -> 3 appended.
    ASSERT_EQ(p.category(kDmeBin).entryCount, 27);
    EXPECT_EQ(p.category(kDmeBin).entries[26].result, 3u);
    EXPECT_EQ(p.category(kDmeBin).entries[26].source, 15u);
    // In the fields category, result holds a DM_ bit and source says whether to drop it. COPIES=1
    // therefore gives the DM_COPIES entry source 1 and leaves the others at 0.
    for (WORD i = 0; i < p.category(kDmeFields).entryCount; ++i)
        EXPECT_EQ(p.category(kDmeFields).entries[i].source, p.category(kDmeFields).entries[i].result == DM_COPIES ? 1u : 0u);

    std::vector<BYTE> incoming(DDM_DEVMODE_SIZE);
    auto* dm = reinterpret_cast<DEVMODEW*>(incoming.data());
    dm->dmFields = DM_COPIES | DM_DEFAULTSOURCE | DM_COLLATE;
    dm->dmDefaultSource = 15;
    dm->dmCollate = 1;
    // The incoming DEVMODE is rewritten in place: tray 15 becomes 3 through the appended entry.
    ASSERT_EQ(cfg_MapDmeValues(p.policy, incoming.data()), 1);
    EXPECT_EQ(dm->dmDefaultSource, 3);
    DWORD allowed = 0;
    // COPIES falls to its fields entry and COLLATE to merge 2. The result is not a subset of the
    // incoming fields: DM_PRINTQUALITY is allowed although dmFields lacks it.
    ASSERT_EQ(cfg_ComputeDmeFields(p.policy, dm->dmFields, static_cast<DWORD>(dm->dmCollate), &allowed), 1);
    EXPECT_EQ(allowed & (DM_COPIES | DM_COLLATE), 0u);
    EXPECT_EQ(allowed & DM_DEFAULTSOURCE, DM_DEFAULTSOURCE);
    EXPECT_EQ(allowed & DM_PRINTQUALITY, DM_PRINTQUALITY); // resolution merge 1 (built in)
    EXPECT_EQ(allowed & DM_MEDIATYPE, 0u);                 // media merge 0 (built in)
}

TEST(DmePolicyTest, TranslationsFollowTheirTables)
{
    Policy p("[DME,1]\nbin.WindowsValue=1\nmedia.WindowsValue=1\nmedia.default=5\nmedia.default=0x10\n"
             "collate.merge=1\ncollate.merge=0\nresolution.mode=1\ncolor.mode=2\nformdb.mode=1\n"
             "media.PAPER_THICK=0x20\nmedia.merge=junk\n");
    ASSERT_NE(p.policy, nullptr);
    EXPECT_EQ(p.map(kDmeBin, 8), 1u);   // tractor feed to tray 1
    EXPECT_EQ(p.map(kDmeBin, 11), 4u);  // changing entries first
    EXPECT_EQ(p.map(kDmeBin, 3), 3u);
    // A value without an entry passes through unchanged when the category has no default line.
    // With one, as for media 77 below, the default replaces it.
    EXPECT_EQ(p.map(kDmeBin, 999), 999u);
    EXPECT_EQ(p.map(kDmeMedia, 1), 0u);
    EXPECT_EQ(p.map(kDmeMedia, 0x20), 1u);
    EXPECT_EQ(p.map(kDmeMedia, 77), 0x10u); // the last "default" line, non-zero
    WORD value = 0;
    // Of two collate.merge lines the last one counts. Callers have to compare the result with 1,
    // because the failures are -1 for no policy and -2 for a setting that is not there, and both
    // are non-zero.
    EXPECT_EQ(cfg_GetDmeMerge(p.policy, kDmeCollate, &value), 1);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(cfg_GetDmeMerge(p.policy, kDmeMedia, &value), 1);
    EXPECT_EQ(value, 0); // the unparsable line is ignored
    EXPECT_EQ(cfg_GetDmeMode(p.policy, kDmeColor, &value), 1);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(cfg_GetDmeMode(p.policy, kDmeBin, &value), -2);
    EXPECT_EQ(cfg_GetDmeMerge(p.policy, kDmeColor, &value), -2);
    EXPECT_EQ(cfg_GetDmeMerge(nullptr, kDmeBin, &value), -1);
    EXPECT_EQ(cfg_IsFormDbMode(p.policy), 1);

    // The colour and media mappings of the merge.
    DdmContext context{};
    context.policy = p.policy;
    Buffers in, out;
    // dmColor 2 is DMCOLOR_COLOR and gives 0 for id 270, while 1, DMCOLOR_MONOCHROME, gives 1.
    reinterpret_cast<DEVMODEW*>(in.devmode.data())->dmColor = 2;
    ASSERT_EQ(ddm_MapDmeColorMode(&context, out.devmode.data(), in.devmode.data(), out.printer.data()), 1);
    EXPECT_EQ(out.get(270), 0);
    reinterpret_cast<DEVMODEW*>(in.devmode.data())->dmColor = 1;
    ASSERT_EQ(ddm_MapDmeColorMode(&context, out.devmode.data(), in.devmode.data(), out.printer.data()), 1);
    EXPECT_EQ(out.get(270), 1);
    reinterpret_cast<DEVMODEW*>(out.devmode.data())->dmMediaType = 14;
    // Success does not mean that something was written: with merge 0 the call answers 1 and id 388
    // stays 0.
    ASSERT_EQ(ddm_MapDmeMedia(&context, out.devmode.data(), out.printer.data()), 1);
    EXPECT_EQ(out.get(388), 0); // media merge 0: nothing
}

TEST(DmePolicyTest, WithoutTheSectionThePolicyActsNowhere)
{
    Policy p("[default]\nduplex.default=1\n");
    // A readable file without the section still gives a policy object, so a non-null pointer does
    // not show that a policy is in force; cfg_DmeSectionPresent does.
    ASSERT_NE(p.policy, nullptr);
    EXPECT_EQ(cfg_DmeSectionPresent(p.policy), 0);
    EXPECT_EQ(cfg_DmeSectionPresent(nullptr), 0);
    EXPECT_EQ(cfg_FreeDmePolicy(nullptr), -1);
    EXPECT_EQ(cfg_LoadDmePolicy(u"\\no\\such.cfg", 1), nullptr);
    Policy media("[DME,1]\nmedia.merge=1\nmedia.PAPER_THICK=7\nmedia.PAPER_OHP=7\n");
    // Every line adds or changes a mapping: the second finds source 7 and changes it.
    EXPECT_EQ(media.map(kDmeMedia, 7), 3u);
    DdmContext context{};
    context.policy = media.policy;
    Buffers out;
    reinterpret_cast<DEVMODEW*>(out.devmode.data())->dmMediaType = 14;
    ASSERT_EQ(ddm_MapDmeMedia(&context, out.devmode.data(), out.printer.data()), 1);
    // With merge 1 the type 14, which has no entry in the media table, reaches both ids unchanged.
    EXPECT_EQ(out.get(388), 14);
    EXPECT_EQ(out.get(453), 14);
}
