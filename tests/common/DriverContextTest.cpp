// The driver-data context opened from a seeded printer, its model queries, and the value layer
// over the value core: pointers, effective values, reverse link codes, DEVMODE comparison, the
// custom paper slots and the special-item table against the accessor's item table.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "DMA_ItemTable.h"
#include "DddModels.h"
#include "PrinterFixture.h"
#include "Memory.h"
#include "Spooler.h"
#include "System.h"
#include "cfg_DmePolicy.h"
#include "cfg_Model.h"
#include "ddm_Context.h"
#include "ddm_Groups.h"
#include "ddm_Value.h"

namespace {

// A model of our own for the edges the shared test models do not have.
constexpr const char* kSmallModel = R"(
file "ctx.ddd" {
  identifier "ctx"
  version "V:1.0.0"
  format 5632
  model "Small-Model 7/2"
  chain "ctx2.ddd"
  field 4 321
  field 5 0
  field 7 9
  field 23 1
  record 4 8 { name "One byte" default 1 options [1001] }
  record 14 1001 { name "seven" value value 8 7 }
  record 4 1824 { name "Empty" default 1 options [1002] }
  record 14 1002 { name "nothing" value value 2 len 0 none }
  record 4 1883 { name "Two" default 1 options [1003] }
  record 14 1003 { name "minus" value value 2 0xFFFE }
}
file "ctx2.ddd" {
  identifier "ctx2"
  version "V:1.0.0"
  format 1024
  model "second"
}
)";

// The chained file name has no dot, the case in which no configuration path can be formed.
constexpr const char* kNoDotModel = R"(
file "nodot.ddd" {
  identifier "nodot"
  version "V:1.0.0"
  format 5632
  model "No Dot"
  chain "nodotchain"
}
file "nodotchain" {
  identifier "chain"
  version "V:1.0.0"
  format 1024
  model "chain"
}
)";

// Compiles both local models once per process, on the first call. The result is kept in statics,
// so each test that calls this after a failure reports the same error again. The error string is
// declared first because the compile calls write to it.
bool smallModel()
{
    static std::string error;
    static const bool compiled = DddModels::get().ok() && DddModels::get().compile(kSmallModel, &error) &&
                                   DddModels::get().compile(kNoDotModel, &error);
    if (!compiled)
        ADD_FAILURE() << error;
    return compiled;
}

}

TEST(DriverContextTest, APrinterOpensItsModelWithAndWithoutConfigurationAndLeavesNothingBehind)
{
    ASSERT_TRUE(DddModels::get().ok());
    const long blocks = PLT_LiveGlobalBlocks();
    {
        // The printer stays open across both contexts below, so the difference between them comes
        // from the configuration file alone.
        Printer printer(u"Full", DddModels::get().path("full.ddd"));
        {
            Context c(printer.handle);
            ASSERT_NE(c.context, nullptr);
            // With no configuration file the context still opens, and both configuration pointers
            // stay null; code using them has to allow for that.
            EXPECT_EQ(c.context->special1, nullptr);
            EXPECT_EQ(c.context->policy, nullptr);
            // Starts at a value that is not expected back, so the check shows that the call really
            // wrote the status.
            uint16_t status = 9;
            LPWSTR name = ddm_GetModelName(c.context, &status);
            EXPECT_EQ(text(name), u"Test Printer 5000");
            EXPECT_EQ(status, kDdmOk);
            // The name is the caller's own global block; without this free the block count at the
            // end would not match.
            GlobalFree(name);
        }
        // The file is written while the printer is already open, and the next context picks it up:
        // configuration is read when a context opens. The section is the model name with
        // underscores for spaces, "Test Printer 5000" becoming "Test_Printer_5000".
        writeCfg("full2.cfg", "[Test_Printer_5000]\r\nColorMode.enforced=gray\r\n[DME,1]\r\ncollate.merge=2\r\n");
        {
            Context c(printer.handle);
            ASSERT_NE(c.context, nullptr);
            ASSERT_NE(c.context->special1, nullptr);
            WORD flags = 0;
            // Item 270 is the one that the ColorMode line configures, and the "enforced" suffix
            // arrives as its flag.
            EXPECT_EQ(cfg_GetSpecial1ItemFlags(270, c.context->special1, &flags), 1);
            EXPECT_EQ(flags, kCfgFlagEnforced);
            ASSERT_NE(c.context->policy, nullptr);
            EXPECT_EQ(cfg_DmeSectionPresent(c.context->policy), 1);
            WORD merge = 0;
            EXPECT_EQ(cfg_GetDmeMerge(c.context->policy, kDmeCollate, &merge), 1);
            EXPECT_EQ(merge, 2);
        }
        removeCfg("full2.cfg");
    }
    // Compared after the printer's scope has ended, so contexts, configuration data and printer
    // handles are all covered.
    EXPECT_EQ(PLT_LiveGlobalBlocks(), blocks);
    EXPECT_EQ(PLT_OpenPrinterHandles(), 0);
}

TEST(DriverContextTest, OnlyAPrinterWithAModelFileGetsAContext)
{
    ASSERT_TRUE(DddModels::get().ok());
    const long blocks = PLT_LiveGlobalBlocks();
    struct Case {
        const char* what;
        std::u16string dataFile;
    } cases[] = {
        {"a data file not ending in DDD", DddModels::get().path("strings.zrs")},
        {"a missing model file", DddModels::get().path("missing.ddd")},
        {"no data file", u""},
    };
    // Each open has to fail and release whatever it had allocated on the way, which the block
    // count below verifies. The close is handed the resulting null pointer, so it has to accept
    // one.
    for (const Case& c : cases) {
        Printer printer(u"Odd", c.dataFile);
        DdmContext* context = ddm_OpenContext(printer.handle);
        EXPECT_EQ(context, nullptr) << c.what;
        ddm_CloseContext(context);
    }
    EXPECT_EQ(ddm_OpenContext(nullptr), nullptr);
    EXPECT_EQ(PLT_LiveGlobalBlocks(), blocks);
}

TEST(DriverContextTest, TheConfigurationFileIsNamedAfterTheChainedFileOrIsNone)
{
    ASSERT_TRUE(smallModel());
    // Locals are destroyed in reverse order, so declaring the printer before its context makes the
    // context close first.
    Printer full(u"Full", DddModels::get().path("full.ddd"));
    Context a(full.handle);
    ASSERT_NE(a.context, nullptr);
    // The path lies in the model's directory and takes its base name from the chained file, which
    // is why full.ddd leads to full2.cfg. The caller frees it.
    LPWSTR path = cfg_GetModelCfgPath(a.context);
    EXPECT_EQ(text(path), DddModels::get().path("full2.cfg"));
    GlobalFree(path);

    // A chained name without a dot names no configuration file.
    Printer noDot(u"NoDot", DddModels::get().path("nodot.ddd"));
    Context b(noDot.handle);
    // The missing configuration name does not stop the context from opening; it just yields a null
    // path.
    ASSERT_NE(b.context, nullptr);
    EXPECT_EQ(cfg_GetModelCfgPath(b.context), nullptr);
}

TEST(DriverContextTest, ItemAndPaperQueriesAnswerFromTheModel)
{
    ASSERT_TRUE(DddModels::get().ok());
    Printer printer(u"Full", DddModels::get().path("full.ddd"));
    Context c(printer.handle);
    ASSERT_NE(c.context, nullptr);
    uint16_t status = 9;

    WORD control = 0;
    DWORD count = 0;
    LPCWSTR name = nullptr;
    DddRecord* item = nullptr;
    // The item record is handed back through ddm_ReleaseItemInfo, after the name has been read;
    // the name itself is not freed here.
    ASSERT_EQ(ddm_GetItemInfo(c.context, 327, &control, &count, &name, &item, &status), 1);
    EXPECT_EQ(control, 1);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(text(name), u"Paper");
    EXPECT_EQ(ddm_ReleaseItemInfo(item), 1);

    WORD w = 0, l = 0, w2 = 0, l2 = 0;
    // A4 (value 9): size record 1700, pairs (2100, 2970) and (10, 20).
    ASSERT_EQ(ddm_GetPaperDims(c.context, 327, 9, &w, &l, &w2, &l2, &status), 1);
    EXPECT_EQ(std::vector<int>({w, l, w2, l2}), std::vector<int>({2100, 2970, 10, 20}));
    // The query takes an option's value, not its position: Letter has value 1 although it is the
    // second option, and no option has value 4.
    EXPECT_EQ(ddm_HasOptionValue(c.context, 327, 1), 1);
    EXPECT_EQ(ddm_HasOptionValue(c.context, 327, 4), 0);
    // The default (position 2) is Letter, size record 1701.
    ASSERT_EQ(ddm_GetDefaultPaperSize(c.context, 327, &w, &l, &status), 1);
    EXPECT_EQ(std::vector<int>({w, l}), std::vector<int>({2159, 2794}));
    LPWSTR defaultName = ddm_GetDefaultOptionText(c.context, 327, &status);
    EXPECT_EQ(text(defaultName), u"Letter");
    GlobalFree(defaultName);

    // Mode selects which part of the key is compared: 1 the record id, 2 the two dimensions, 3 the
    // name. The key's remaining parts are left at zero or null.
    struct Case {
        const char* what;
        int mode;
        DdmPaperMatch key;
        int result;
        uint16_t status;
        WORD recordId;
    } cases[] = {
        {"by record id", 1, {501, 0, 0, nullptr}, 1, kDdmOk, 501},
        {"by size, crosswise", 2, {0, 2975, 2095, nullptr}, 1, kDdmOk, 500},
        {"by size, 11 units off", 2, {0, 2111, 2970, nullptr}, 0, kDdmNotFound, 0},
        {"by name", 3, {0, 0, 0, const_cast<LPWSTR>(u"Letter")}, 1, kDdmOk, 501},
        {"by a name of another case", 3, {0, 0, 0, const_cast<LPWSTR>(u"letter")}, 0, kDdmNotFound, 0},
        {"by name without a name", 3, {0, 0, 0, nullptr}, 0, kDdmError, 0},
    };
    for (const Case& k : cases) {
        // Zeroed because ddm_FreePaperMatch below also runs for the searches that fail, and those
        // must leave no stray name pointer to free.
        DdmPaperMatch match{};
        status = 9;
        EXPECT_EQ(ddm_FindPaperOption(c.context, 327, k.mode, &k.key, &match, &status), k.result) << k.what;
        EXPECT_EQ(status, k.status) << k.what;
        EXPECT_EQ(match.recordId, k.recordId) << k.what;
        ddm_FreePaperMatch(&match);
        EXPECT_EQ(match.name, nullptr);
    }
}

TEST(DriverContextTest, ModelDefaultsFillOnlyTheirOwnBytes)
{
    ASSERT_TRUE(smallModel());
    Printer printer(u"Small", DddModels::get().path("ctx.ddd"));
    Context c(printer.handle);
    ASSERT_NE(c.context, nullptr);
    struct Case {
        const char* what;
        WORD id;
        int result;
        uint16_t status;
        WORD type;
        ULONGLONG value;
    } cases[] = {
        // One stored byte: the rest of the slot stays zero (a 4-byte copy reads past the default).
        {"a one-byte default", 8, 1, kDdmOk, 8, 7},
        {"a two-byte default", 1883, 1, kDdmOk, 2, 0xFFFE},
        {"a default without data", 1824, 0, kDdmNotFound, 2, 0},
    };
    for (const Case& k : cases) {
        // Filled with a pattern so that bytes the call fails to clear spoil the comparison of the
        // whole slot. For the one-byte default, 7 has to come back as exactly 7, with no 0xA5 left
        // above it.
        DdmValueSlot slot;
        std::memset(&slot, 0xA5, sizeof slot);
        WORD type = 0;
        uint16_t status = 9;
        EXPECT_EQ(ddm_GetModelDefault(c.context, k.id, &slot, &type, &status), k.result) << k.what;
        EXPECT_EQ(status, k.status) << k.what;
        // Checked for failures too: a default without data still clears the slot to 0.
        EXPECT_EQ(slot.whole, k.value) << k.what;
        // The type is compared on success alone, so the type in the failing row is not tested.
        if (k.result == 1) {
            EXPECT_EQ(type, k.type) << k.what;
        }
    }
    // A text default is a copy the caller frees.
    Printer full(u"Full", DddModels::get().path("full.ddd"));
    Context f(full.handle);
    ASSERT_NE(f.context, nullptr);
}

TEST(DriverContextTest, ModelFieldsGiveModeClassAndCapabilities)
{
    ASSERT_TRUE(smallModel());
    Printer small(u"Small", DddModels::get().path("ctx.ddd"));
    Context s(small.handle);
    Printer full(u"Full", DddModels::get().path("full.ddd"));
    Context f(full.handle);
    ASSERT_NE(s.context, nullptr);
    ASSERT_NE(f.context, nullptr);
    EXPECT_EQ(ddm_GetModelMode(s.context), 0xFFFF); // field 5 = 0
    EXPECT_EQ(ddm_GetModelMode(f.context), 2);
    // Without a context the mode query gives the same 0xFFFF as a model whose field 5 is 0, so the
    // value alone does not tell the two apart.
    EXPECT_EQ(ddm_GetModelMode(nullptr), 0xFFFF);
    EXPECT_EQ(ddm_GetModelField4(s.context), 321);
    EXPECT_EQ(ddm_GetModelField7(s.context), 9);
    EXPECT_EQ(ddm_GetModelField7(nullptr), -1);
    // In both models the class is the field's value plus one: 1 gives 2 and 3 gives 4.
    EXPECT_EQ(ddd_GetDeviceClass(s.context->primary), 2); // field 23 = 1
    EXPECT_EQ(ddd_GetDeviceClass(f.context->primary), 4); // field 23 = 3
    EXPECT_EQ(ddd_IsDeviceClass3Or4(f.context->primary), 1);
    // A class 2 model passes without a DEVMODE, so null is accepted here. The class 4 model
    // depends on the DEVMODE: it fails with a zeroed one and passes once item 334 is set to 5.
    EXPECT_EQ(ddm_CheckDeviceClass2(s.context->primary, nullptr), 1);
    std::vector<BYTE> devmode(DDM_DEVMODE_SIZE);
    EXPECT_EQ(ddm_CheckDeviceClass2(f.context->primary, devmode.data()), 0);
    const WORD five = 5;
    ASSERT_EQ(ddm_SetValue(334, devmode.data(), nullptr, DDM_TYPE_WORD, 2, &five), DMA_OK);
    EXPECT_EQ(ddm_CheckDeviceClass2(f.context->primary, devmode.data()), 1);
}

TEST(DriverContextTest, SmallAccessorsFollowTheirTables)
{
    struct Sizes {
        LONG wa, la, wb, lb;
        int match;
    } sizes[] = {
        {2100, 2970, 2975, 2095, 1}, {2100, 2970, 2111, 2970, 0}, {2100, 2970, 2110, 2980, 1},
        {2970, 2100, 2960, 2090, 1}, {1000, 1000, 1005, 995, 1},  {1000, 1000, 1011, 1000, 0},
    };
    for (const Sizes& s : sizes)
        EXPECT_EQ(ddm_SizesMatch(s.wa, s.la, s.wb, s.lb), s.match) << s.wa << "x" << s.la << " " << s.wb << "x" << s.lb;

    DWORD colour = 0;
    EXPECT_EQ(util_GetIndexColor(1, &colour, -1), 1);
    EXPECT_EQ(colour, 0x0033FFu);
    // Index 7 is the last one accepted. Its colour is 0, so the return value, not the colour,
    // tells it from the refused index 8.
    EXPECT_EQ(util_GetIndexColor(7, &colour, -1), 1);
    EXPECT_EQ(colour, 0u);
    EXPECT_EQ(util_GetIndexColor(8, &colour, -1), 0);
    EXPECT_EQ(util_GetIndexColor(0, &colour, 4), 1);
    EXPECT_EQ(colour, 0xCC6633u);

    // The type decides how many bytes are read and whether they are signed: 0xFFFF is -1 as type 2
    // but 65535 as type 3, and type 8 keeps the low byte of 0x1FF, which is 255.
    struct Format {
        WORD type;
        LONG value;
        const char16_t* text;
    } formats[] = {{2, 0xFFFF, u"-1"}, {3, 0xFFFF, u"65535"}, {8, 0x1FF, u"255"}, {4, -5, u"-5"}, {5, 70000, u"70000"}};
    for (const Format& f : formats) {
        LPWSTR out = nullptr;
        EXPECT_EQ(ddm_FormatValue(f.type, &f.value, &out), 1);
        EXPECT_EQ(text(out), f.text);
        GlobalFree(out);
    }
    LPWSTR out = nullptr;
    // An unknown type is refused and the output stays null, so there is nothing to free.
    EXPECT_EQ(ddm_FormatValue(9, &formats[0].value, &out), 0);
    EXPECT_EQ(out, nullptr);
    DdmIdMark* marks = ddm_AllocIdMarkTable();
    ASSERT_NE(marks, nullptr);
    EXPECT_EQ(GlobalSize(marks), 800u);
    util_GlobalFreeBlock(marks);
}

TEST(GroupTableTest, HoldsEveryItemButTheExclusionsInTheGroupOfItsRange)
{
    // Items that exist in the ranges but belong to no group. The test holds this list in both
    // directions, so an item newly added to the ranges needs either a group row or an entry here.
    const std::set<int> excluded = [] {
        std::set<int> ids = {304, 329, 442, 1295};
        for (int id : {20, 21, 309, 310})
            ids.insert(id);
        auto run = [&](int a, int b) {
            for (int id = a; id <= b; ++id)
                ids.insert(id);
        };
        run(312, 319);
        run(362, 372);
        run(5633, 5654);
        run(6190, 6219);
        run(6265, 6294);
        return ids;
    }();
    std::set<int> items;
    // Each range's item array ends with a row whose id is 0.
    for (int r = 0; r < DDM_RANGE_COUNT; ++r)
        for (const DdmItem* item = g_ddmRanges[r].items; item->id != 0; ++item)
            items.insert(item->id);
    int rows = 0;
    std::set<int> grouped;
    const DdmGroup* groups = ddm_GroupTable();
    // A group's place in the table is not its number: group 5 comes first and group 0 is eighth.
    // The counts below follow the table's places, so 45 belongs to group 5 and 214 to group 3.
    const int order[kDdmGroupCount] = {5, 6, 7, 8, 9, 10, 11, 0, 1, 2, 3, 4};
    const int counts[kDdmGroupCount] = {45, 34, 36, 27, 24, 95, 82, 80, 32, 77, 214, 23};
    for (int g = 0; g < kDdmGroupCount; ++g) {
        EXPECT_EQ(groups[g].group, static_cast<DWORD>(order[g]));
        EXPECT_EQ(groups[g].rowCount, counts[g]) << "group " << order[g];
        for (WORD i = 0; i < groups[g].rowCount; ++i) {
            const WORD id = static_cast<WORD>(groups[g].rows[i].id);
            EXPECT_TRUE(items.count(id)) << id << " has no item row";
            // insert reports false for an id already seen, which catches an id listed twice,
            // whether in one group or in two.
            EXPECT_TRUE(grouped.insert(id).second) << id << " twice";
            // Compares addresses, not contents: the lookups have to return pointers into the very
            // table walked here.
            EXPECT_EQ(ddm_FindGroupOfId(id), &groups[g]) << id;
            EXPECT_EQ(ddm_FindGroupRow(id), &groups[g].rows[i]) << id;
            EXPECT_EQ(groups[g].area, ddm_FindGroupOfId(id)->area);
            ++rows;
        }
    }
    EXPECT_EQ(rows, kDdmGroupRowCount);
    // The two sides must agree for each item, so a forgotten item fails, and so does an excluded
    // one that has gained a row.
    for (int id : items)
        EXPECT_EQ(grouped.count(id) == 0, excluded.count(id) == 1) << id;
    // Group 3 keeps its own order.
    const DdmGroup* three = ddm_FindGroupOfId(8201);
    ASSERT_NE(three, nullptr);
    // Row 7 holds 6145 after a first row of 8201, so these rows are not sorted by id and a binary
    // search over them would go wrong.
    EXPECT_EQ(three->rows[0].id, 8201u);
    EXPECT_EQ(three->rows[7].id, 6145u);
    EXPECT_EQ(three->rows[three->rowCount - 1].id, 8214u);
    // Id 20 is one of the exclusions and 0x9029 falls in no group; both lookups answer null, which
    // callers have to check.
    EXPECT_EQ(ddm_FindGroupRow(20), nullptr);
    EXPECT_EQ(ddm_FindGroupOfId(0x9029), nullptr);
}
