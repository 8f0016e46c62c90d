// Settings of earlier layouts: DEVMODEs laid by hand in the old layouts (public fields at their
// public offsets, the layout version at 220, the driver version at 222, the model name at 224,
// rule inputs at the old byte offsets the rules name) and PrinterData blocks of earlier
// versions, each rule of the three tables as a row, the classification's outcomes, the printer's
// N_Dev after a conversion below 0x5005, and the reads kept within what the caller holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "DMA_ValueCore.h"
#include "Memory.h"
#include "MigrationModel.h"
#include "PrinterFixture.h"
#include "ddm_Context.h"
#include "ddm_Convert.h"
#include "ddm_Defaults.h"
#include "ddm_Value.h"
#include "reg_PrinterBlock.h"
#include "reg_PrinterData.h"
#include "upg_Devmode.h"
#include "upg_PrinterData.h"

namespace {

using Bytes = std::vector<BYTE>;
using Expect = std::vector<std::pair<WORD, LONG>>;
// An expected value that is the item's model default.
constexpr LONG kDefault = INT32_MIN;
constexpr unsigned kPlainModel = 0x51;  // class 0x50: no class rule applies

// A printer set up with a compiled migration model, together with its open handle and context.
// Members are built in the order they are declared: context_ needs the handle of printer_, and the
// public handle and context are copies taken last. Those copies belong to printer_ and context_,
// so they must not be used after the object is gone.
class MigPrinter {
    std::u16string name_;
    Printer printer_;
    Context context_;

public:
    // The model file comes from migrationModel, which compiles an id once and records a test
    // failure with an empty path when that does not work. With refuseAllAccess set, the printer is
    // the one used to test conversions without the right to manage it.
    MigPrinter(const std::u16string& name, unsigned modelId, bool refuseAllAccess = false, bool options1103 = true)
        : name_(name), printer_(name, migrationModel(modelId, options1103), refuseAllAccess),
          context_(printer_.handle), handle(printer_.handle), context(context_.context)
    {
    }
    // Covers the whole DEVMODE, extension included, under the printer's own name, so the result
    // can be compared byte for byte with what the classification writes for the same printer.
    Bytes defaultDevmode() const
    {
        Bytes out(DDM_DEVMODE_SIZE);
        EXPECT_EQ(ddm_BuildDefaults(context, out.data(), nullptr, name_.c_str()), 1);
        return out;
    }
    Bytes defaultBlock() const
    {
        // The DEVMODE is only scratch space for the call; the PrinterData block built beside it is
        // what the caller gets.
        Bytes out(DDM_PRINTERDATA_SIZE), devmode(DDM_DEVMODE_SIZE);
        EXPECT_EQ(ddm_BuildDefaults(context, devmode.data(), out.data(), u"DummyName"), 1);
        return out;
    }
    LPCWSTR name() const { return name_.c_str(); }
    // A current PrinterData block stored for the printer, with values of the items that moved
    // into the DEVMODE.
    void storeMovedItems() const
    {
        // The block carries the current version 0x5238 and layout 0x2184. The values differ from
        // one another so that each can be traced to its new place: 3 turns up in item 0x1C8, 4 in
        // 0x1C9, 1 in 0x535, 55 in 0x743 and 66 in 0x744.
        Bytes block = defaultBlock();
        for (const auto& [id, value] : {std::pair<WORD, LONG>{0x200C, 0x5238}, {0x200B, 0x2184}, {0x1613, 3},
                                        {0x1614, 4}, {0x1610, 1}, {0x1615, 55}, {0x1616, 66}})
            EXPECT_EQ(ddm_SetItemNumber(id, nullptr, block.data(), value), DMA_OK);
        EXPECT_EQ(reg_WritePrinterDataBlob(handle, block.data(), DDM_PRINTERDATA_SIZE, kRegBlobPrinterData), 1);
    }
    HANDLE handle;
    DdmContext* context;
};

// Copies the low bytes of value, which relies on little-endian order: 0x401 with width 2 becomes
// the bytes 01 04. The copy also works at odd offsets such as 1203. The caller keeps at + width
// inside the buffer, as nothing is checked here.
void put(Bytes& b, size_t at, DWORD value, int width)
{
    std::memcpy(&b[at], &value, static_cast<size_t>(width));
}

// The terminator is written too, so a text of n characters takes 2 * (n + 1) bytes.
void putWide(Bytes& b, size_t at, const std::u16string& text)
{
    std::memcpy(&b[at], text.c_str(), (text.size() + 1) * 2);
}

// A DEVMODE of an earlier layout: dmSpecVersion 0x401, dmSize 220, the given dmDriverExtra, the
// layout and driver versions and the model name right after the public part.
Bytes oldDevmode(WORD layout, WORD driver, WORD extra, const std::u16string& model = u"Migration Printer")
{
    // The buffer is exactly as long as dmSize and dmDriverExtra claim together. Fields that are
    // not set stay 0, and rows such as '7: 316 clear' build on that.
    Bytes b(220u + extra, 0);
    put(b, 64, 0x401, 2);
    put(b, 68, 220, 2);
    put(b, 70, extra, 2);
    put(b, 220, layout, 2);
    put(b, 222, driver, 2);
    // The default name takes 36 bytes with its terminator and ends at 260, so an extra of 40 is
    // the least that holds it.
    putWide(b, 224, model);
    return b;
}

// The early family reaches byte 4944 (the texts of 0x4005), the late one 2627.
constexpr WORD kEarlyExtra = 4944 - 220;
// The highest byte a late row pokes is 2626, so 2627 bytes just hold it.
constexpr WORD kLateExtra = 2627 - 220;

// Every layout below 0x5000 gets the early size, even 0x4800 and 0x0050, which belong to neither
// family. That is why the rows for those two pass a count of 4944.
Bytes familyDevmode(WORD layout, WORD driver = 0x1000)
{
    Bytes b = oldDevmode(layout, driver, layout < 0x5000 ? kEarlyExtra : kLateExtra);
    // Set before the caller's pokes, so a row can still put 8 or a failing 3 in its place.
    if (layout <= 0x3002)
        put(b, 344, 1, 2);  // rule 10 fails on anything but 1 and 8
    return b;
}

// Reads one number from either kind of buffer; printerData decides which of the two pointers is
// passed, and the other stays null. The buffer is copied because the read wants a pointer to bytes
// it may change.
LONG item(const Bytes& buffer, WORD id, bool printerData = false)
{
    // The starting value differs from kDefault and from the values the rows expect, so a failed
    // read does not pass for a match.
    LONG value = INT32_MIN + 1;
    Bytes copy = buffer;
    EXPECT_TRUE(ddm_ReadItemNumber(id, printerData ? nullptr : copy.data(), printerData ? copy.data() : nullptr, &value))
        << std::hex << id;
    return value;
}

// Gives '?' when the item cannot be read. The id has to name a text item, since the type that
// comes back is not looked at.
std::u16string text(const Bytes& buffer, WORD id, bool printerData = false)
{
    Bytes copy = buffer;
    WORD type = 0;
    DWORD size = 0;
    DdmValueSlot slot{};
    if (ddm_GetValue(id, printerData ? nullptr : copy.data(), printerData ? copy.data() : nullptr, &type, &size, &slot) !=
        DMA_OK)
        return u"?";
    // The string is built while copy still exists, because the slot's pointer may lead into it.
    return std::u16string(static_cast<const char16_t*>(slot.pointer));
}

// Looks kDefault up in the defaults only at this point, so a row can say 'unchanged from the
// model' without repeating the model's number.
void checkItems(const Bytes& out, const Bytes& defaults, const Expect& expect, bool printerData = false)
{
    for (const auto& [id, value] : expect) {
        const LONG want = value == kDefault ? item(defaults, id, printerData) : value;
        EXPECT_EQ(item(out, id, printerData), want) << "item 0x" << std::hex << id;
    }
}

// One value laid over a stored DEVMODE: a byte offset, a width of 1, 2 or 4 bytes, and the number
// to write there.
struct Poke {
    DWORD at;
    int width;
    DWORD value;
};

class MigrationTest : public ::testing::Test {
protected:
    // GoogleTest calls this after the test body has returned, so the MigPrinter locals are already
    // destroyed when the printers are cleared.
    void TearDown() override { PLT_ClearPrinters(); }
};

}  // namespace

// Every rule of the two old-layout tables, on DEVMODEs of the layouts they apply to and of the
// first layouts they no longer apply to. The model's class is 0x50 unless the row names another.
TEST_F(MigrationTest, EveryRuleOfTheOldLayoutTablesConvertsItsItem)
{
    // Each row starts from a zeroed DEVMODE of its layout's family, lays its pokes over it and
    // names the items to look at after the conversion. Rows marked 'not at' use a layout outside
    // the rule's range, so moving a limit makes one of them fail.
    struct Row {
        const char* rule;
        unsigned model;
        // All layouts here lie below 0x5005, so the moved items come into play in every
        // conversion, even where a row does not look at them.
        WORD layout;
        WORD driver;
        // An empty list is a case of its own. Rule 10 then sees the 1 that familyDevmode puts at
        // 344 and gives 150, while the row that pokes 8 there expects 200.
        std::vector<Poke> pokes;
        // For the rounding rules 124 becomes 120 and 125 becomes 130. Near the top 65535 would
        // round to 65540, which 16 bits cannot hold, so 65530 is expected.
        Expect expect;
    } rows[] = {
        {"1: 0 at 308", kPlainModel, 0x100, 0x1000, {{308, 2, 0}}, {{0x127, 1}}},
        {"1: 2 at 308", kPlainModel, 0x100, 0x1000, {{308, 2, 2}}, {{0x127, 2}}},
        {"1: 5 at 308", kPlainModel, 0x100, 0x1000, {{308, 2, 5}}, {{0x127, 4}}},
        {"1: 7 at 308", kPlainModel, 0x100, 0x1000, {{308, 2, 7}}, {{0x127, 1}}},
        {"2: 2 at 342", kPlainModel, 0x100, 0x1000, {{342, 2, 2}}, {{0x10E, 0}}},
        {"2: 1 at 342", kPlainModel, 0x100, 0x1000, {{342, 2, 1}}, {{0x10E, kDefault}}},
        {"3: 0 at 1014", kPlainModel, 0x2000, 0x1000, {{1014, 2, 0}}, {{0x128, 0x202}, {0x141, 0}}},
        {"3: 0x33 at 1014", kPlainModel, 0x2000, 0x1000, {{1014, 2, 0x33}}, {{0x128, 0x33}, {0x141, 1}}},
        {"4, 5: nearest ten", kPlainModel, 0x3002, 0x1000, {{324, 2, 124}, {326, 2, 125}}, {{0x10C, 120}, {0x10D, 130}}},
        {"4, 5: the last tens 16 bits hold", kPlainModel, 0x3002, 0x1000, {{324, 2, 65531}, {326, 2, 65535}},
         {{0x10C, 65530}, {0x10D, 65530}}},
        {"6: the last ten 16 bits hold", kPlainModel, 0x3000, 0x1000, {{1364, 2, 65534}}, {{0x144, 65530}}},
        {"6: from 0x3000", kPlainModel, 0x3000, 0x1000, {{1364, 2, 44}}, {{0x144, 40}}},
        {"6: not at 0x2000", kPlainModel, 0x2000, 0x1000, {{1364, 2, 44}}, {{0x144, kDefault}}},
        {"7: 316 set", kPlainModel, 0x3002, 0x1000, {{316, 4, 0x10000}}, {{0x14B, 1}}},
        {"7: 316 clear", kPlainModel, 0x3002, 0x1000, {}, {{0x14B, 0}}},
        {"8", kPlainModel, 0x3002, 0x1000, {}, {{0x123, 0}}},
        {"8: not at 0x4000", kPlainModel, 0x4000, 0x1000, {}, {{0x123, kDefault}}},
        {"9: 3 at 346", kPlainModel, 0x3002, 0x1000, {{346, 2, 3}}, {{0x186, 0}}},
        {"9: 4 at 346", kPlainModel, 0x3002, 0x1000, {{346, 2, 4}}, {{0x186, 4}}},
        {"9: 5 at 346", kPlainModel, 0x3002, 0x1000, {{346, 2, 5}}, {{0x186, 0}}},
        {"10: 1 at 344", kPlainModel, 0x3002, 0x1000, {}, {{0x15C, 150}}},
        {"10: 8 at 344", kPlainModel, 0x3002, 0x1000, {{344, 2, 8}}, {{0x15C, 200}}},
        {"11: 0x107 at 88", kPlainModel, 0x4001, 0x1000, {{88, 2, 0x107}}, {{13, 15}}},
        {"11: not at 0x4004", kPlainModel, 0x4004, 0x1000, {{88, 2, 0x107}}, {{13, 0x107}}},
        {"12: 304 set", kPlainModel, 0x4004, 0x1000, {{304, 4, 5}}, {{18, 1}}},
        {"12: not at 0x4005", kPlainModel, 0x4005, 0x1000, {{304, 4, 5}}, {{18, 0}}},
        {"13: 3 at 342", kPlainModel, 0x4002, 0x1000, {{342, 2, 3}}, {{0x10E, 0}, {0x509, 0}}},
        {"13: 2 at 342", kPlainModel, 0x4002, 0x1000, {{342, 2, 2}}, {{0x10E, 2}, {0x509, 0}}},
        {"15: below 0x4000", kPlainModel, 0x3002, 0x1000, {{88, 2, 9}}, {{13, 7}}},
        {"15: at 0x4003", kPlainModel, 0x4003, 0x1000, {{88, 2, 9}}, {{13, 7}}},
        {"15: not at 0x4004", kPlainModel, 0x4004, 0x1000, {{88, 2, 9}}, {{13, 9}}},
        {"17: class 0x30", 0x31, 0x4005, 0x1000, {{344, 2, 0x101}}, {{0x10F, 1}}},
        {"17: class 0x50", kPlainModel, 0x4005, 0x1000, {{344, 2, 0x101}}, {{0x10F, kDefault}}},
        {"18: printer-wide items", kPlainModel, 0x4005, 0x1000, {}, {{0x1B8, 12}, {0x1B6, 13}}},
        {"public fields", kPlainModel, 0x4005, 0x1000, {{76, 2, 2}, {86, 2, 3}}, {{7, 2}, {12, 3}}},
        // The rules of layouts below 0x5003, first with the early layouts' sources.
        {"5003-2: 1348 set", kPlainModel, 0x4005, 0x1000, {{1348, 4, 1}}, {{0x1BE, 2}}},
        {"5003-2: 1348 clear", kPlainModel, 0x4005, 0x1000, {}, {{0x1BE, 0}}},
        {"5003-3: 25 at 1352", kPlainModel, 0x4005, 0x1000, {{1352, 2, 25}}, {{0x143, 20}}},
        {"5003-3: 20 at 1352", kPlainModel, 0x4005, 0x1000, {{1352, 2, 20}}, {{0x143, kDefault}}},
        {"5003-4: 12 at 312", kPlainModel, 0x4005, 0x1000, {{312, 2, 12}}, {{0x1BC, 15}}},
        {"5003-4: 19 at 312", kPlainModel, 0x4005, 0x1000, {{312, 2, 19}}, {{0x1BC, 1}}},
        {"5003-4: 14 at 312", kPlainModel, 0x4005, 0x1000, {{312, 2, 14}}, {{0x1BC, kDefault}}},
        // ... then with those of layouts 0x5000-0x5002.
        {"5003-2: bit 9 at 288", kPlainModel, 0x5000, 0x1000, {{288, 4, 0x200}}, {{0x1BE, 2}}},
        {"5003-2: bit 8 at 288", kPlainModel, 0x5000, 0x1000, {{288, 4, 0x100}}, {{0x1BE, 0}}},
        {"5003-3: 30 at 1203", kPlainModel, 0x5001, 0x1000, {{1203, 1, 30}}, {{0x143, 20}}},
        {"5003-4: 2 at 304", kPlainModel, 0x5001, 0x1000, {{304, 2, 2}}, {{0x1BC, 3}}},
        {"5003-4: not at 0x5002", kPlainModel, 0x5002, 0x1000, {{304, 2, 2}, {2620, 1, 9}}, {{0x1BC, 9}}},
        {"0x5002 bytes", kPlainModel, 0x5002, 0x1000, {{2626, 1, 4}, {2622, 1, 6}}, {{0x1C2, 4}, {0x1BE, 6}}},
        // The items that moved out of the printer-wide block (below 0x5005, so on every old road).
        {"moved items", kPlainModel, 0x5000, 0x1000, {}, {{0x1C8, 3}, {0x1C9, 4}, {0x535, 1}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rule);
        // A new printer for each row, since the model, and with it the class rules, can change
        // from row to row.
        MigPrinter printer(u"Old Layouts", row.model);
        // Has to come before the conversion, which takes the moved items from the printer's stored
        // block. Without it the 'moved items' row would have no 3, 4 and 1 to find.
        printer.storeMovedItems();
        Bytes stored = familyDevmode(row.layout, row.driver);
        for (const Poke& poke : row.pokes)
            put(stored, poke.at, poke.value, poke.width);
        // The 0xEE fill makes bytes that the conversion leaves unwritten show up as odd item
        // values instead of plausible zeros.
        Bytes out(DDM_DEVMODE_SIZE, 0xEE);
        // The count is the full size of the family, 4944 or 2627 bytes. A failed assertion ends
        // the whole test, so later rows do not run; the trace names the row that stopped it.
        ASSERT_EQ(upg_ClassifyDevmode(stored.data(), static_cast<DWORD>(stored.size()), out.data(), printer.name(),
                                      printer.context),
                  kUpgConverted);
        checkItems(out, printer.defaultDevmode(), row.expect);
        // The output has the current layout whatever the stored one was.
        EXPECT_EQ(item(out, 0x101), 0x5238);
        EXPECT_EQ(item(out, 4), 220);
    }
}

TEST_F(MigrationTest, TheTextsOfLayout4005AreCarriedOver)
{
    MigPrinter printer(u"Old Texts", kPlainModel);
    Bytes stored = familyDevmode(0x4005);
    // Four characters and the terminator fill the 10 bytes from 4924 to 4933 exactly, so the
    // second text can follow at 4934 without touching the first.
    putWide(stored, 4924, u"Abcd");
    // Five characters fill the 10 bytes without a terminator: they are cut to four.
    std::memcpy(&stored[4934], u"Vwxyz", 10);
    Bytes out(DDM_DEVMODE_SIZE);
    ASSERT_EQ(upg_ClassifyDevmode(stored.data(), static_cast<DWORD>(stored.size()), out.data(), printer.name(),
                                  printer.context),
              kUpgConverted);
    // The two fields go to separate items, 4924 to 0x1B3 and 4934 to 0x1B4. The first shows that a
    // text which fits is kept whole, the second that an unterminated one loses its last character
    // to make room for the terminator.
    EXPECT_EQ(text(out, 0x1B3), u"Abcd");
    EXPECT_EQ(text(out, 0x1B4), u"Vwxy");
}

// The rules of upg_ConvertDevmode on DEVMODEs of layouts 0x5003 up: the stored buffer is the
// model's defaults with the row's items set.
TEST_F(MigrationTest, TheRulesOfRecentLayoutsConvertTheirItems)
{
    // These layouts are read by item rather than by old byte offsets, so a row lists items to set
    // instead of pokes. Several rules come with a row just past their limit: 0x530 is cleared at
    // layout 0x5030 but kept at 0x5040.
    struct Row {
        const char* rule;
        unsigned model;
        WORD layout;
        Expect set;
        // In the row for packed flags 0x1C6 becomes 3 because both flags of its pair are set, and
        // 0x1C7 becomes 2 because only the flag for the upper bit is. The row for 0x5005 sets a
        // flag as well but expects 0x1C6 to stay 0.
        Expect expect;
    } rows[] = {
        {"class 0x20 resets 0x10F", 0x21, 0x5100, {{0x10F, 9}}, {{0x10F, kDefault}}},
        {"other classes keep 0x10F", kPlainModel, 0x5100, {{0x10F, 9}}, {{0x10F, 9}}},
        {"0x15E of 0 is reset", kPlainModel, 0x5100, {{0x15E, 0}}, {{0x15E, kDefault}}},
        {"0x15E of 8 stays", kPlainModel, 0x5100, {{0x15E, 8}}, {{0x15E, 8}}},
        {"flag pairs packed", kPlainModel, 0x5004, {{0x51C, 1}, {0x51F, 1}, {0x51A, 0}, {0x51D, 1}},
         {{0x1C6, 3}, {0x1C7, 2}}},
        {"flag pairs from 0x5005 not", kPlainModel, 0x5005, {{0x51C, 1}, {0x1C6, 0}}, {{0x1C6, 0}}},
        {"530: mode 2 with the flag", kPlainModel, 0x5030, {{0x141, 2}, {0x530, 1}},
         {{0x530, 0}, {0x140, 11}, {0x1C0, 5}, {0x1D1, 2}}},
        {"530: mode 2 without", kPlainModel, 0x5030, {{0x141, 2}, {0x530, 0}}, {{0x530, 0}, {0x140, kDefault}}},
        {"530: another mode", kPlainModel, 0x5030, {{0x141, 1}, {0x530, 1}}, {{0x530, 0}, {0x140, kDefault}}},
        {"530: not from 0x5040", kPlainModel, 0x5040, {{0x141, 1}, {0x530, 1}}, {{0x530, 1}}},
        {"moved items below 0x5005", kPlainModel, 0x5004, {{0x1C8, 0}, {0x1C9, 0}, {0x535, 0}},
         {{0x1C8, 3}, {0x1C9, 4}, {0x535, 1}}},
        {"no move from 0x5005", kPlainModel, 0x5005, {{0x1C8, 0}}, {{0x1C8, 0}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rule);
        MigPrinter printer(u"Recent Layouts", row.model);
        // The row below 0x5005 sets its own items to 0, so the 3, 4 and 1 it expects can only come
        // from this stored block.
        printer.storeMovedItems();
        // Taken before any item is changed: this copy is both the base of the stored DEVMODE and
        // the meaning of kDefault in the check.
        const Bytes defaults = printer.defaultDevmode();
        Bytes stored = defaults;
        ASSERT_EQ(ddm_SetItemNumber(0x101, stored.data(), nullptr, row.layout), DMA_OK);
        for (const auto& [id, value] : row.set)
            ASSERT_EQ(ddm_SetItemNumber(id, stored.data(), nullptr, value), DMA_OK) << std::hex << id;
        Bytes out(DDM_DEVMODE_SIZE, 0xEE);
        // Only the bytes up to DDM_EXTENSION_BASE are offered, although the vector holds the
        // extension too; the conversion does not need it.
        ASSERT_EQ(upg_ClassifyDevmode(stored.data(), DDM_EXTENSION_BASE, out.data(), printer.name(), printer.context),
                  kUpgConverted);
        checkItems(out, defaults, row.expect);
        EXPECT_EQ(item(out, 0x101), 0x5238);
    }
}

TEST_F(MigrationTest, TheClassificationTakesOverConvertsOrGivesTheDefaults)
{
    MigPrinter printer(u"Classify", kPlainModel);
    const Bytes defaults = printer.defaultDevmode();
    // Takes the count apart from the vector's size, so a row can claim fewer bytes than the buffer
    // has. The output is filled with 0xEE again on each call, which keeps one outcome from passing
    // on what an earlier call left behind.
    auto classify = [&printer](const Bytes& stored, DWORD count, Bytes* out) {
        out->assign(DDM_DEVMODE_SIZE, 0xEE);
        return upg_ClassifyDevmode(stored.data(), count, out->data(), printer.name(), printer.context);
    };
    Bytes out;
    // The current layout with another driver version: only item 0x102 changes.
    Bytes current = defaults;
    ASSERT_EQ(ddm_SetItemNumber(0x102, current.data(), nullptr, 0x1234), DMA_OK);
    // A value chosen by the user, as it were, which has to survive when the DEVMODE is taken over;
    // it also sets the result apart from the plain defaults.
    ASSERT_EQ(ddm_SetItemNumber(7, current.data(), nullptr, 2), DMA_OK);
    ASSERT_EQ(classify(current, DDM_EXTENSION_BASE, &out), kUpgTaken);
    Bytes expected = current;
    // The driver version of the result is the current one, read here from the defaults so that the
    // number is not repeated.
    ASSERT_EQ(ddm_SetItemNumber(0x102, expected.data(), nullptr, item(defaults, 0x102)), DMA_OK);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + DDM_EXTENSION_BASE, expected.begin()));
    EXPECT_EQ(out[DDM_EXTENSION_BASE], 0xEE);  // nothing past the private part is written

    // The model name is compared on its first 31 characters without regard to case.
    Bytes upper = current;
    // The name has the same length in capitals, so it covers the old one exactly and only the case
    // differs.
    putWide(upper, 224, u"MIGRATION PRINTER");
    EXPECT_EQ(classify(upper, DDM_EXTENSION_BASE, &out), kUpgTaken);

    const struct {
        const char* why;
        Bytes stored;
        // The number of bytes the classification is told about. The last two rows give one byte
        // less than is needed, DDM_EXTENSION_BASE - 1 and 4943, although the buffers are whole, to
        // pin down the exact limit.
        DWORD count;
    } toDefaults[] = {
        {"another model", oldDevmode(0x5238, 0x2184, 1356, u"Other Printer"), DDM_EXTENSION_BASE},
        {"another public size", [&] { Bytes b = current; put(b, 68, 222, 2); return b; }(), DDM_EXTENSION_BASE},
        {"a newer layout", [&] { Bytes b = current; put(b, 220, 0x5239, 2); return b; }(), DDM_EXTENSION_BASE},
        {"a larger private part", [&] { Bytes b = current; put(b, 70, 1400, 2); put(b, 220, 0x5100, 2);
                                         b.resize(1620); return b; }(), 1620},
        {"dmDriverExtra below 69", oldDevmode(0x5100, 0x2184, 68), 288},
        {"a layout between the families", familyDevmode(0x4800), 4944},
        {"a layout below 0x100", familyDevmode(0x0050), 4944},
        {"rule 10 on 3 at 344", [] { Bytes b = familyDevmode(0x3002); put(b, 344, 3, 2); return b; }(), 4944},
        // The mend: the stored bytes end before what the rules and the copy read.
        {"fewer bytes than the current layout", current, DDM_EXTENSION_BASE - 1},
        {"fewer bytes than the old items", familyDevmode(0x4005), 4943},
    };
    for (const auto& row : toDefaults) {
        SCOPED_TRACE(row.why);
        // Different reasons lead to the same outcome: a stored DEVMODE that cannot be used still
        // leaves the caller with a complete set of defaults, not with an error or a half converted
        // buffer.
        ASSERT_EQ(classify(row.stored, row.count, &out), kUpgDefaults);
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + DDM_EXTENSION_BASE, defaults.begin()));
    }
    // Without an output there is nowhere to put the defaults, so this fails. A missing input is
    // milder and gives the defaults, as the next call shows.
    EXPECT_EQ(upg_ClassifyDevmode(current.data(), DDM_EXTENSION_BASE, nullptr, printer.name(), printer.context),
              kUpgFailed);
    EXPECT_EQ(upg_ClassifyDevmode(nullptr, 0, out.data(), printer.name(), printer.context), kUpgDefaults);
}

// A stored value shorter than its own claim: 220 bytes that say 4724 follow. Under ASan a read
// past them would stop the test.
TEST_F(MigrationTest, AShortStoredDevmodeIsNeverReadPastItsBytes)
{
    MigPrinter printer(u"Short", kPlainModel);
    const Bytes defaults = printer.defaultDevmode();
    // Built at its full 4944 bytes first, so that the header claims an extra of 4724; only the
    // first 220 bytes are then copied.
    Bytes head = oldDevmode(0x4005, 0x1000, kEarlyExtra);
    // A heap block of exactly 220 bytes puts its end where the stored bytes end. In the larger
    // vector a read too far would still hit valid memory and go unseen.
    auto* stored = static_cast<BYTE*>(std::malloc(220));
    std::memcpy(stored, head.data(), 220);
    Bytes out(DDM_DEVMODE_SIZE, 0xEE);
    EXPECT_EQ(upg_ClassifyDevmode(stored, 220, out.data(), printer.name(), printer.context), kUpgDefaults);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + DDM_EXTENSION_BASE, defaults.begin()));
    EXPECT_EQ(upg_ConvertFavoriteDevmode(printer.handle, stored, 220, out.data()), kUpgDefaults);
    // Through the DEVMODE conversion, which holds only what the input claims.
    DWORD size = DDM_EXTENSION_BASE;
    // This call has no parameter for the number of stored bytes, so it can only go by the header.
    // The extra is set to 0 to make that claim match the 220 bytes really there.
    put(head, 70, 0, 2);
    std::memcpy(stored, head.data(), 220);
    EXPECT_EQ(ddm_ConvertDevmode(printer.name(), printer.context, stored, out.data(), &size, kDdmConvertCurrent), 3);
    std::free(stored);
}

TEST_F(MigrationTest, WithoutTheRightToManageThePrinterOldLayoutsGetTheDefaults)
{
    // The third argument refuses all access to the printer.
    MigPrinter printer(u"No Rights", kPlainModel, true);
    const Bytes defaults = printer.defaultDevmode();
    Bytes out(DDM_DEVMODE_SIZE);
    // One layout from each old family. Both lie below 0x5005, where a conversion also has to
    // rewrite the printer's N_Dev, and that cannot be done without the right to manage the
    // printer.
    for (WORD layout : {WORD(0x4005), WORD(0x5001)}) {
        Bytes stored = familyDevmode(layout);
        EXPECT_EQ(upg_ClassifyDevmode(stored.data(), static_cast<DWORD>(stored.size()), out.data(), printer.name(),
                                      printer.context),
                  kUpgDefaults);
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + DDM_EXTENSION_BASE, defaults.begin()));
    }
    Bytes recent = defaults;
    // The limit is tested from both sides: at 0x5004 the N_Dev would have to be rewritten, so the
    // defaults come back, while at 0x5005 nothing is written to the printer and the conversion
    // goes through.
    ASSERT_EQ(ddm_SetItemNumber(0x101, recent.data(), nullptr, 0x5004), DMA_OK);
    EXPECT_EQ(upg_ClassifyDevmode(recent.data(), DDM_EXTENSION_BASE, out.data(), printer.name(), printer.context),
              kUpgDefaults);
    ASSERT_EQ(ddm_SetItemNumber(0x101, recent.data(), nullptr, 0x5005), DMA_OK);
    EXPECT_EQ(upg_ClassifyDevmode(recent.data(), DDM_EXTENSION_BASE, out.data(), printer.name(), printer.context),
              kUpgConverted);
    // None of the calls above, refused or converted, may leave a value stored for the printer.
    EXPECT_TRUE(PLT_PrinterData(u"No Rights").empty());
}

// Below 0x5005 the printer's N_Dev is rewritten: the converted DEVMODE's extension with the
// printer-wide items that moved there, and the printer's fax send list.
TEST_F(MigrationTest, AConversionBelow5005RewritesThePrintersNDev)
{
    MigPrinter printer(u"N Dev", kPlainModel);
    printer.storeMovedItems();
    // A fax send list of one destination: the tag, the count at 16, the header to 1442, a record.
    Bytes fax(1442 + 742, 0);
    // Seven characters and the terminator take bytes 0 to 15, so the count at 16 follows directly.
    putWide(fax, 0, u"DFAX001");
    put(fax, 16, 1, 2);
    // A mark in the otherwise empty record, so that a list that lost its record, or had it
    // cleared, does not compare equal.
    fax[1442] = 0x5A;
    ASSERT_EQ(reg_WriteChunkedValue(printer.handle, fax.data(), static_cast<DWORD>(fax.size()), u"FaxSendList",
                                    u"FaxSendListSize"),
              1);
    Bytes stored = familyDevmode(0x5001);
    Bytes out(DDM_DEVMODE_SIZE);
    ASSERT_EQ(upg_ClassifyDevmode(stored.data(), static_cast<DWORD>(stored.size()), out.data(), printer.name(),
                                  printer.context),
              kUpgConverted);
    Bytes extension(3976);
    BYTE* faxOut = nullptr;
    // The fax list comes back in memory the caller has to release with GlobalFree, while the
    // extension goes into the buffer passed in.
    ASSERT_EQ(reg_ReadNDevBlocks(printer.handle, printer.context, nullptr, kRegTargetPrinterData, &faxOut,
                                 extension.data(), nullptr, nullptr),
              1);
    ASSERT_NE(faxOut, nullptr);
    EXPECT_TRUE(std::equal(fax.begin(), fax.end(), faxOut));
    GlobalFree(faxOut);
    // Items are read from a whole DEVMODE, not from an extension alone, so the 3976 bytes are laid
    // over the extension of a default one at DDM_EXTENSION_BASE.
    Bytes whole = printer.defaultDevmode();
    std::copy(extension.begin(), extension.end(), whole.begin() + DDM_EXTENSION_BASE);
    // The 55 and 66 were stored as items 0x1615 and 0x1616 by storeMovedItems, which shows that
    // they went from the printer's block into its N_Dev.
    EXPECT_EQ(item(whole, 0x743), 55);
    EXPECT_EQ(item(whole, 0x744), 66);
    // 21048 is 0x5238, the number of the current layout.
    EXPECT_EQ(item(whole, 0x701), 21048);
}

TEST_F(MigrationTest, AFavouritesExtensionFollowsItsOutcome)
{
    MigPrinter printer(u"Favourite", kPlainModel);
    const Bytes defaults = printer.defaultDevmode();
    Bytes defaultExtension(3976);
    // The expected base for the converted and the defaults outcome, fetched before any conversion
    // runs.
    ASSERT_EQ(reg_GetDefaultNDev(printer.handle, defaultExtension.data()), 1);
    Bytes out(DDM_DEVMODE_SIZE);
    // Taken over whole: the stored extension.
    Bytes current = defaults;
    // Starts 2 bytes in, because the extension begins with its version and that has to stay
    // current. The pattern repeats only every 256 bytes, so a copy that is shifted by a few bytes
    // does not match.
    for (size_t i = DDM_EXTENSION_BASE + 2; i < DDM_DEVMODE_SIZE; ++i)
        current[i] = static_cast<BYTE>(i * 7);
    ASSERT_EQ(upg_ConvertFavoriteDevmode(printer.handle, current.data(), DDM_DEVMODE_SIZE, out.data()), kUpgTaken);
    EXPECT_EQ(out, current);
    // Converted: the printer's default extension with the stored bytes after the private part
    // over its start, and the extension's version made current.
    Bytes recent = current;
    ASSERT_EQ(ddm_SetItemNumber(0x101, recent.data(), nullptr, 0x5100), DMA_OK);
    // Leaves 100 bytes of extension after the private part, to show that a short one is laid over
    // the start of the default extension and the rest keeps the defaults.
    recent.resize(DDM_EXTENSION_BASE + 100);
    // An outdated version, which must not reach the output.
    put(recent, DDM_EXTENSION_BASE, 0x1111, 2);
    ASSERT_EQ(upg_ConvertFavoriteDevmode(printer.handle, recent.data(), static_cast<DWORD>(recent.size()), out.data()),
              kUpgConverted);
    Bytes expected = defaultExtension;
    std::copy(recent.begin() + DDM_EXTENSION_BASE, recent.end(), expected.begin());
    // Comes after the copy on purpose: the copied bytes begin with 0x1111, and the current version
    // has to replace it.
    put(expected, 0, 21048, 2);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin() + DDM_EXTENSION_BASE));
    // The defaults: the printer's default extension.
    Bytes other = oldDevmode(0x5238, 0x2184, 1356, u"Other Printer");
    ASSERT_EQ(upg_ConvertFavoriteDevmode(printer.handle, other.data(), static_cast<DWORD>(other.size()), out.data()),
              kUpgDefaults);
    EXPECT_TRUE(std::equal(defaultExtension.begin(), defaultExtension.end(), out.begin() + DDM_EXTENSION_BASE));
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + DDM_EXTENSION_BASE, defaults.begin()));
}

// ---- PrinterData blocks.

namespace {

// A stored block: the model's defaults with the version, layout 0x2000, a model id and 5432
// bytes in use.
Bytes storedBlock(const MigPrinter& printer, WORD version, LONG modelId)
{
    // Items are set one by one on a default block, so whatever a test does not name has the
    // model's value. The checks are EXPECT and not ASSERT because the function returns a value,
    // which a GoogleTest ASSERT does not allow.
    Bytes b = printer.defaultBlock();
    EXPECT_EQ(ddm_SetItemNumber(0x200C, nullptr, b.data(), version), DMA_OK);
    // Differs from the current layout 0x2184, so a test can tell whether the upgrade has made it
    // current.
    EXPECT_EQ(ddm_SetItemNumber(0x200B, nullptr, b.data(), 0x2000), DMA_OK);
    EXPECT_EQ(ddm_SetItemNumber(0x1411, nullptr, b.data(), modelId), DMA_OK);
    EXPECT_EQ(ddm_SetItemNumber(0x200A, nullptr, b.data(), DDM_PRINTERDATA_SIZE), DMA_OK);
    return b;
}

}  // namespace

TEST_F(MigrationTest, EveryPrinterDataRuleConvertsItsItem)
{
    // The rows work as for the DEVMODEs, but on PrinterData items. Many stand in pairs around a
    // limit: 0x110C of 0 is reset at version 0x5002 and kept at 0x5003.
    struct Row {
        const char* rule;
        // Used twice: it picks the compiled model and is written into the block as item 0x1411, so
        // the two agree unless a row sets 0x99 there.
        unsigned model;
        WORD version;
        Expect set;
        // The 1105 rows show an order of preference: 0x100B gives 3 even with 0x100A set, 0x100A
        // gives 2 even with 0x1009 set, 0x1009 gives 1, and with none of them the old 9 becomes 0.
        // Model 0x37 gets 2 for 0x100B instead.
        Expect expect;
        // Rows that leave this out expect a conversion. Those with kUpgDefaults keep expect empty,
        // as the whole block is compared instead.
        int outcome = kUpgConverted;
    } rows[] = {
        {"0x110C of 0 at 0x5002", kPlainModel, 0x5002, {{0x110C, 0}}, {{0x110C, kDefault}}},
        {"0x110C of 0 at 0x5003", kPlainModel, 0x5003, {{0x110C, 0}}, {{0x110C, 0}}},
        {"1107: class 0x20", 0x21, 0x5010, {{0x1005, 1}}, {{0x1107, 4}}},
        {"1107: class 0x30", 0x31, 0x5010, {{0x1005, 1}}, {{0x1107, 1}}},
        {"1107: class 0x190", 0x191, 0x5010, {{0x1005, 1}}, {{0x1107, 2}}},
        {"1107: flag clear", 0x21, 0x5010, {{0x1005, 0}, {0x1107, 0}}, {{0x1107, 0}}},
        {"1107: from 0x5011", 0x21, 0x5011, {{0x1005, 1}, {0x1107, 0}}, {{0x1107, 0}}},
        {"1107: another class", kPlainModel, 0x5010, {{0x1005, 1}}, {}, kUpgDefaults},
        {"1103: option 1", kPlainModel, 0x5004, {{0x1008, 0}, {0x1015, 0}}, {{0x1103, 0x11}}},
        {"1103: option 2", kPlainModel, 0x5004, {{0x1008, 1}, {0x1015, 0}}, {{0x1103, 0x22}}},
        {"1103: option 3", kPlainModel, 0x5004, {{0x1008, 1}, {0x1015, 1}}, {{0x1103, 0x33}}},
        {"1103: model 0x37", 0x37, 0x5004, {{0x1008, 1}, {0x1015, 0}}, {{0x1103, 0x11}}},
        {"1103: from 0x5005", kPlainModel, 0x5005, {{0x1103, 0x44}}, {{0x1103, 0x44}}},
        {"1105: 0x100B", 0x31, 0x500F, {{0x100B, 1}, {0x100A, 1}}, {{0x1105, 3}}},
        {"1105: 0x100A", 0x31, 0x500F, {{0x100B, 0}, {0x100A, 1}, {0x1009, 1}}, {{0x1105, 2}}},
        {"1105: 0x1009", 0x31, 0x500F, {{0x100B, 0}, {0x100A, 0}, {0x1009, 1}}, {{0x1105, 1}}},
        {"1105: none", 0x31, 0x500F, {{0x100B, 0}, {0x100A, 0}, {0x1009, 0}, {0x1105, 9}}, {{0x1105, 0}}},
        {"1105: model 0x37", 0x37, 0x500F, {{0x100B, 1}}, {{0x1105, 2}}},
        {"1105: from 0x5010", 0x31, 0x5010, {{0x100B, 1}, {0x1105, 7}}, {{0x1105, 7}}},
        {"1105: class 0x50", kPlainModel, 0x500F, {{0x100B, 1}, {0x1105, 7}}, {{0x1105, 7}}},
        {"142B: 5", kPlainModel, 0x500F, {{0x1407, 5}}, {{0x142B, 1}, {0x1407, kDefault}, {0x143A, 7}}},
        {"142B: 6", kPlainModel, 0x500F, {{0x1407, 6}}, {{0x142B, 1}, {0x1407, 6}}},
        {"142B: 1", kPlainModel, 0x500F, {{0x1407, 1}, {0x142B, 1}}, {{0x142B, 0}, {0x1407, 7}}},
        {"142B: from 0x5010", kPlainModel, 0x5010, {{0x1407, 1}}, {{0x1407, 1}}},
        {"0x1021 and 0x1421 reset", kPlainModel, 0x5200, {{0x1421, 77}}, {{0x1421, kDefault}}},
        {"110A: flag 0x1001", kPlainModel, 0x503F, {{0x1001, 1}, {0x110A, 0}}, {{0x110A, 1}}},
        {"110A: from 0x5040", kPlainModel, 0x5040, {{0x1001, 1}, {0x110A, 0}}, {{0x110A, 0}}},
        // Through the intermediate 0x5000.
        {"1007 at 0x100", kPlainModel, 0x100, {{0x1007, 0}}, {{0x1007, 1}}},
        {"1007 not at 0x2000", kPlainModel, 0x2000, {{0x1007, 0}}, {{0x1007, 0}}},
        {"model id at 0x4001", kPlainModel, 0x4001, {{0x1411, 0x99}}, {{0x1411, kPlainModel}}},
        {"model id at 0x4004", kPlainModel, 0x4004, {{0x1411, 0x99}}, {}, kUpgDefaults},
        {"model id at 0x4005 for 0x73", 0x73, 0x4005, {{0x1411, 0x99}}, {{0x1411, 0x73}}},
        {"200D: 1 in class 0x10", 0x11, 0x3000, {{0x110D, 1}}, {{0x200D, 0x01010702}}},
        {"200D: 0 in class 0x10", 0x11, 0x3000, {{0x110D, 0}}, {{0x200D, 0x01010501}}},
        {"200D: class 0x50", kPlainModel, 0x3000, {{0x110D, 1}, {0x200D, 5}}, {{0x200D, 5}}},
        {"200D: from 0x3001", 0x11, 0x3001, {{0x110D, 1}, {0x200D, 5}}, {{0x200D, 5}}},
        {"200E below 0x4005", kPlainModel, 0x4004, {{0x200E, 0}}, {{0x200E, 1}}},
        {"200E from 0x4005", kPlainModel, 0x4005, {{0x200E, 0}}, {{0x200E, 0}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rule);
        MigPrinter printer(u"Block Rules", row.model);
        const Bytes defaults = printer.defaultBlock();
        Bytes stored = storedBlock(printer, row.version, static_cast<LONG>(row.model));
        // Comes after storedBlock, so a row can replace what that put in, such as the model id.
        for (const auto& [id, value] : row.set)
            ASSERT_EQ(ddm_SetItemNumber(id, nullptr, stored.data(), value), DMA_OK) << std::hex << id;
        Bytes out(DDM_PRINTERDATA_SIZE, 0xEE);
        ASSERT_EQ(upg_UpgradePrinterData(stored.data(), DDM_PRINTERDATA_SIZE, out.data(), printer.context), row.outcome);
        // With this outcome nothing of the stored block may remain, so all bytes are compared and
        // the item checks below are skipped.
        if (row.outcome == kUpgDefaults) {
            EXPECT_EQ(out, defaults);
            continue;
        }
        checkItems(out, defaults, row.expect, true);
        EXPECT_EQ(item(out, 0x200C, true), 0x5238);
        EXPECT_EQ(item(out, 0x200B, true), 0x2184);
    }
}

TEST_F(MigrationTest, OldPrinterDataEntriesAndTextsAreCarriedOver)
{
    MigPrinter printer(u"Block Entries", kPlainModel);
    Bytes out(DDM_PRINTERDATA_SIZE);
    // Below 0x4006 five entries: words at 896 and 906, texts of 30 bytes at 916.
    Bytes early = storedBlock(printer, 0x4005, kPlainModel);
    // The five words at 896 end at 906 and the next five at 916, where the texts begin. Different
    // ranges of numbers, 100 and 200, would show the two arrays being swapped.
    for (int i = 0; i < 5; ++i) {
        put(early, 896 + 2 * i, 100 + i, 2);
        put(early, 906 + 2 * i, 200 + i, 2);
        putWide(early, 916 + 30 * i, u"Tray " + std::u16string(1, char16_t(u'A' + i)));
    }
    {
        const char16_t* name = u"Old Name";
        // The value is passed as the address of the pointer, and 18 is the size in bytes of eight
        // characters and the terminator.
        ASSERT_EQ(ddm_SetValue(0x2011, nullptr, early.data(), DDM_TYPE_STRING, 18, &name), DMA_OK);
    }
    ASSERT_EQ(upg_UpgradePrinterData(early.data(), DDM_PRINTERDATA_SIZE, out.data(), printer.context), kUpgConverted);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // The words and texts of entry i land in three rows of items that start at 0x1701, 0x1715
        // and 0x1729.
        EXPECT_EQ(item(out, static_cast<WORD>(0x1701 + i), true), 100 + i);
        EXPECT_EQ(item(out, static_cast<WORD>(0x1715 + i), true), 200 + i);
        EXPECT_EQ(text(out, static_cast<WORD>(0x1729 + i), true), u"Tray " + std::u16string(1, char16_t(u'A' + i)));
    }
    // The name was stored as item 0x2011 and is expected in 0x2015.
    EXPECT_EQ(text(out, 0x2015, true), u"Old Name");

    // From 0x4006 the first 1608 bytes and ten entries of 34 bytes from 1608.
    Bytes late = storedBlock(printer, 0x4006, kPlainModel);
    // An entry is two words and a text, 2 + 2 + 30 = 34 bytes, so the last of the ten ends at
    // 1948. The numbers start at 300 and 400, so values left in out by the first upgrade cannot
    // pass for these.
    for (int i = 0; i < 10; ++i) {
        put(late, 1608 + 34 * i, 300 + i, 2);
        put(late, 1610 + 34 * i, 400 + i, 2);
        // Fifteen characters fill the 30 bytes without a terminator.
        std::memcpy(&late[1612 + 34 * i], u"Fifteen chars!!", 30);
    }
    ASSERT_EQ(upg_UpgradePrinterData(late.data(), DDM_PRINTERDATA_SIZE, out.data(), printer.context), kUpgConverted);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(item(out, static_cast<WORD>(0x1701 + i), true), 300 + i);
        EXPECT_EQ(item(out, static_cast<WORD>(0x1715 + i), true), 400 + i);
        // All fifteen characters are kept although the stored text had no terminator, unlike the
        // DEVMODE text of five, which is cut to four.
        EXPECT_EQ(text(out, static_cast<WORD>(0x1729 + i), true), u"Fifteen chars!!");
    }
}

TEST_F(MigrationTest, APrinterDataBlockIsTakenOverConvertedOrReplaced)
{
    MigPrinter printer(u"Block Classify", kPlainModel);
    const Bytes defaults = printer.defaultBlock();
    Bytes out(DDM_PRINTERDATA_SIZE);
    // The current version with another layout: copied, the layout made current.
    Bytes current = storedBlock(printer, 0x5238, kPlainModel);
    // The conversion rules reset this item to its default, as the row for version 0x5200 shows.
    // That 77 is still there afterwards proves that a block of the current version is copied
    // without those rules.
    ASSERT_EQ(ddm_SetItemNumber(0x1421, nullptr, current.data(), 77), DMA_OK);
    ASSERT_EQ(upg_UpgradePrinterData(current.data(), DDM_PRINTERDATA_SIZE, out.data(), printer.context), kUpgTaken);
    Bytes expected = current;
    ASSERT_EQ(ddm_SetItemNumber(0x200B, nullptr, expected.data(), 0x2184), DMA_OK);
    EXPECT_EQ(out, expected);
    // Fewer bytes in use than the current block: the rest keeps the defaults.
    Bytes partial = storedBlock(printer, 0x5100, kPlainModel);
    ASSERT_EQ(ddm_SetItemNumber(0x200A, nullptr, partial.data(), 3000), DMA_OK);
    // Bytes past the 3000 in use are filled with 0xAB, and the size passed on is 3000 as well.
    std::fill(partial.begin() + 3000, partial.end(), 0xAB);
    ASSERT_EQ(upg_UpgradePrinterData(partial.data(), 3000, out.data(), printer.context), kUpgConverted);
    // The count of bytes in use has to be that of the full block again, not the 3000 carried by
    // the stored one.
    EXPECT_EQ(item(out, 0x200A, true), DDM_PRINTERDATA_SIZE);

    const struct {
        const char* why;
        Bytes stored;
        // The number of bytes said to be stored. It is 5000 where the block claims
        // DDM_PRINTERDATA_SIZE in use, and 5 where not even the version items can be read.
        DWORD size;
    } toDefaults[] = {
        {"another model", storedBlock(printer, 0x5100, 0x52), DDM_PRINTERDATA_SIZE},
        {"a newer version", storedBlock(printer, 0x5239, kPlainModel), DDM_PRINTERDATA_SIZE},
        {"more bytes in use than stored", storedBlock(printer, 0x5100, kPlainModel), 5000},
        {"the current version cut short", current, DDM_PRINTERDATA_SIZE - 1},
        {"no version items", current, 5},
    };
    for (const auto& row : toDefaults) {
        SCOPED_TRACE(row.why);
        ASSERT_EQ(upg_UpgradePrinterData(row.stored.data(), row.size, out.data(), printer.context), kUpgDefaults);
        EXPECT_EQ(out, defaults);
    }
    // Here a missing input is a failure, whereas a missing DEVMODE gives the defaults.
    EXPECT_EQ(upg_UpgradePrinterData(nullptr, 0, out.data(), printer.context), kUpgFailed);
    EXPECT_EQ(upg_UpgradePrinterData(current.data(), DDM_PRINTERDATA_SIZE, nullptr, printer.context), kUpgFailed);
}

// The one road to a printer's block brings a stored block of an earlier layout to the current one.
TEST_F(MigrationTest, TheStoredBlockOfAnEarlierLayoutIsUpgradedOnItsWayOut)
{
    MigPrinter printer(u"Block Road", kPlainModel);
    Bytes stored = storedBlock(printer, 0x500F, kPlainModel);
    // At version 0x500F a 1 in this item is converted to 7, which makes the upgrade visible in the
    // block that is read back.
    ASSERT_EQ(ddm_SetItemNumber(0x1407, nullptr, stored.data(), 1), DMA_OK);
    // The block is stored in its old layout and only changed by the read that follows, so the
    // caller of reg_GetPrinterData needs no upgrade step of its own.
    ASSERT_EQ(reg_WritePrinterDataBlob(printer.handle, stored.data(), DDM_PRINTERDATA_SIZE, kRegBlobPrinterData), 1);
    Bytes out(DDM_PRINTERDATA_SIZE);
    ASSERT_EQ(reg_GetPrinterData(printer.handle, out.data(), printer.context), 1);
    EXPECT_EQ(item(out, 0x1407, true), 7);
    EXPECT_EQ(item(out, 0x200B, true), 0x2184);
    EXPECT_EQ(item(out, 0x200C, true), 0x5238);
}
