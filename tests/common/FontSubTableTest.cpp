// The font substitution table: built from the model's kind-11 records, edited pair by pair, kept
// as blob kind 0, and refused when a stored image is not a whole table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Memory.h"
#include "PrinterDataModel.h"
#include "reg_FontSub.h"
#include "reg_PrinterData.h"

namespace {

// A table from its texts: each with its NUL, then the final NUL.
std::u16string tableOf(std::initializer_list<std::u16string> texts)
{
    // For A and B this gives A, NUL, B, NUL, NUL. With no texts it is a single NUL, which is the
    // empty table of 2 bytes.
    std::u16string out;
    for (const std::u16string& t : texts) {
        out += t;
        out.push_back(0);
    }
    out.push_back(0);
    return out;
}

std::u16string contents(const WCHAR* table)
{
    // A null table becomes a visible marker, so a missing result fails the comparison instead of
    // crashing the test.
    if (table == nullptr)
        return u"<null>";
    // The size is in bytes and covers the final NUL, so halving it gives characters and the
    // comparison includes the terminators.
    return std::u16string(table, reg_FontSubTableSize(table) / 2);
}

// Holds a table the caller must release and gives it to GlobalFree at the end of the scope. Null
// is allowed. Keep one Owned per block, because a copy would free the same memory again.
struct Owned {
    explicit Owned(WCHAR* t) : table(t) {}
    ~Owned()
    {
        if (table != nullptr)
            GlobalFree(table);
    }
    WCHAR* table;
};

}  // namespace

TEST(FontSubTableTest, SettingAnEntryReplacesRemovesOrAppends)
{
    const std::u16string ab = tableOf({u"A", u"B"});
    struct Row {
        const char* what;
        const char16_t* key;
        const char16_t* value;
        std::u16string expected;
    } rows[] = {
        {"remove the only pair", u"A", nullptr, tableOf({})},
        {"append", u"C", u"D", tableOf({u"A", u"B", u"C", u"D"})},
        {"replace", u"A", u"Z", tableOf({u"A", u"Z"})},
        {"keys compare with case", u"a", u"Z", tableOf({u"A", u"B", u"a", u"Z"})},
        {"absent key, no value: a copy", u"C", nullptr, ab},
        {"an empty substitute", u"C", u"", tableOf({u"A", u"B", u"C", u""})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Every row starts from the same A, B table: the input is const and the result is a block
        // of its own, so the rows do not affect each other.
        Owned out(reg_SetFontSubEntry(ab.c_str(), row.key, row.value));
        EXPECT_EQ(contents(out.table), row.expected);
    }
    // A missing table or a missing key gives no table, unlike a missing value, which means
    // removal.
    EXPECT_EQ(reg_SetFontSubEntry(nullptr, u"A", u"B"), nullptr);
    EXPECT_EQ(reg_SetFontSubEntry(ab.c_str(), nullptr, u"B"), nullptr);

    // Three pairs: A gives B, Bb gives C and D gives an empty text. Bb begins with the substitute
    // B, so a search that compared only the start of a text, or that ignored the pairing, would
    // answer wrongly below.
    const std::u16string three = tableOf({u"A", u"B", u"Bb", u"C", u"D", u""});
    EXPECT_EQ(std::u16string(reg_FindFontSubEntry(three.c_str(), u"Bb")), u"C");
    // A key with an empty substitute is found: the answer is an empty text, while null means that
    // the key is absent.
    EXPECT_EQ(std::u16string(reg_FindFontSubEntry(three.c_str(), u"D")), u"");
    EXPECT_EQ(reg_FindFontSubEntry(three.c_str(), u"B"), nullptr);  // a substitute is no key
    EXPECT_EQ(reg_FindFontSubEntry(three.c_str(), u"b"), nullptr);
}

TEST(FontSubTableTest, TheBlockGrowsBy1280WhenThePairsLeaveNoRoomForTheEnd)
{
    // One pair of 300 + 1 and v + 1 characters: 1276 bytes fit the 1279-byte block with the final
    // NUL, 1278 do not; a table passing 65535 bytes is not made.
    struct Row {
        size_t valueChars;
        SIZE_T block;
    } rows[] = {{336, 1279}, {337, 2559}, {976, 2559}, {977, 3839}};
    const std::u16string empty = tableOf({});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.valueChars);
        const std::u16string key(300, u'k');
        const std::u16string value(row.valueChars, u'v');
        Owned out(reg_SetFontSubEntry(empty.c_str(), key.c_str(), value.c_str()));
        ASSERT_NE(out.table, nullptr);
        // Traced for 336: (301 + 337) * 2 = 1276, and the end makes 1278, which fits 1279. For 337
        // the total is 1280, so the block becomes 1279 + 1280 = 2559. The same edge returns at 976
        // (2558 fits) and 977 (2560 does not, giving 3839).
        EXPECT_EQ(GlobalSize(out.table), row.block);
        EXPECT_EQ(reg_FontSubTableSize(out.table), (300 + 1 + row.valueChars + 1 + 1) * 2);
    }
    const std::u16string key(32000, u'k');
    const std::u16string fits(765, u'v');  // 64002 + 1532 + 2 = 65536 bytes: one too many
    EXPECT_EQ(reg_SetFontSubEntry(empty.c_str(), key.c_str(), fits.c_str()), nullptr);
    const std::u16string fitsLess(764, u'v');
    Owned out(reg_SetFontSubEntry(empty.c_str(), key.c_str(), fitsLess.c_str()));
    // One character less: 64002 + 1530 + 2 = 65534, the largest even size under the limit.
    EXPECT_EQ(reg_FontSubTableSize(out.table), 65534u);
}

TEST(FontSubTableTest, TheModelsKind11RecordsGiveThePairs)
{
    ASSERT_TRUE(printerDataModel());
    DataPrinter printer(u"Font Printer");
    Context c(printer.handle);
    ASSERT_NE(c.context, nullptr);
    Owned built(reg_BuildFontSubTable(c.context));
    // A record's name is the substitute and its listed fonts are the keys, so the two fonts of Sub
    // One make two pairs with the same substitute.
    EXPECT_EQ(contents(built.table), tableOf({u"Times", u"Sub One", u"Courier", u"Sub One", u"Mono", u"Sub Two"}));

    // Nothing stored: the table is built but not stored; ensuring it stores it once.
    Owned got(reg_GetFontSubTable(printer.handle));
    EXPECT_EQ(contents(got.table), contents(built.table));
    EXPECT_TRUE(printer.data().empty());
    EXPECT_EQ(reg_ReadFontSubTable(printer.handle), nullptr);
    // Taken after the reads above, so the difference counts just what the ensure calls write.
    const long writes = PLT_PrinterDataWrites();
    ASSERT_EQ(reg_EnsureFontSubTable(printer.handle, c.context), 1);
    EXPECT_EQ(PLT_PrinterDataWrites(), writes + 2);  // size and one chunk
    ASSERT_EQ(reg_EnsureFontSubTable(printer.handle, c.context), 1);
    // The second call finds the stored table and writes nothing.
    EXPECT_EQ(PLT_PrinterDataWrites(), writes + 2);
    const auto stored = printer.data();
    ASSERT_EQ(stored.count(u"fontsubtablesize"), 1u);
    uint32_t size = 0;
    std::memcpy(&size, stored.at(u"fontsubtablesize").bytes.data(), 4);
    EXPECT_EQ(size, reg_FontSubTableSize(built.table));
    Owned read(reg_ReadFontSubTable(printer.handle));
    EXPECT_EQ(contents(read.table), contents(built.table));
}

TEST(FontSubTableTest, ANamelessKind11RecordGivesNoTable)
{
    ASSERT_TRUE(DddModels::get().ok());
    ASSERT_TRUE(DddModels::get().compile(R"(
file "nameless.ddd" {
  identifier "nameless"
  version "V:1.0.0"
  format 5632
  model "Nameless"
  record 11 1100 { name "Fine" list1 ["Times"] }
  record 11 1101 { name "" list1 ["Mono"] }
})"));
    Printer printer(u"Nameless", DddModels::get().path("nameless.ddd"));
    Context c(printer.handle);
    ASSERT_NE(c.context, nullptr);
    // One nameless record spoils the whole table; the pair from the well-named record before it is
    // not returned alone.
    EXPECT_EQ(reg_BuildFontSubTable(c.context), nullptr);
    EXPECT_EQ(reg_EnsureFontSubTable(printer.handle, c.context), 0);
    EXPECT_EQ(reg_GetFontSubTable(printer.handle), nullptr);
}

TEST(FontSubTableTest, AStoredImageThatIsNoWholeTableIsNotRead)
{
    ASSERT_TRUE(printerDataModel());
    DataPrinter printer(u"Font Damage");
    // The images are UTF-16 texts spelled out byte by byte, low byte first, so 'A', 0, 0, 0 is the
    // text A with its NUL.
    struct Row {
        const char* what;
        std::vector<BYTE> image;
        bool whole;
    } rows[] = {
        {"a whole table", {'A', 0, 0, 0, 'B', 0, 0, 0, 0, 0}, true},
        {"just the end", {0, 0}, true},
        {"an odd size", {'A', 0, 0, 0, 'B', 0, 0, 0, 0, 0, 0}, false},
        {"no final empty text", {'A', 0, 0, 0, 'B', 0, 0, 0}, false},
        {"a key without its substitute", {'A', 0, 0, 0, 0, 0}, false},
        {"bytes after the end", {'A', 0, 0, 0, 'B', 0, 0, 0, 0, 0, 'C', 0}, false},
        {"a text running off the end", {'A', 0, 'B', 0}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(reg_IsFontSubTable(row.image.data(), DWORD(row.image.size())), row.whole ? 1 : 0);
        // The write takes damaged images too and reports success, so the refusal has to come from
        // the read that follows.
        ASSERT_EQ(reg_WritePrinterDataBlob(printer.handle, row.image.data(), DWORD(row.image.size()),
                                           kRegBlobFontSubTable),
                  1);
        Owned read(reg_ReadFontSubTable(printer.handle));
        EXPECT_EQ(read.table != nullptr, row.whole);
        // Not read: the model's table takes its place.
        Owned got(reg_GetFontSubTable(printer.handle));
        ASSERT_NE(got.table, nullptr);
        // A whole image answers with its own first character, which is 0 for the table that is
        // just its end. A refused one gives the T of Times, the model's first key.
        EXPECT_EQ(contents(got.table)[0], row.whole ? row.image[0] : u'T');
    }
}
