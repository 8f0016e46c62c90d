// Model-file records: every kind the compiler writes reads back field by field, in full and
// header-only reads, with the version-guarded fields, and is released without leaks.
#include "common/DddModels.h"
#include "ui_ValueRecord.h"

#include <cstring>

namespace {

// Copies four bytes instead of casting the pointer, because record data may point into the file
// image at an address that is not aligned for a DWORD. The caller must know that four bytes are
// there; the result is in the machine's own byte order.
DWORD u32(const void* data)
{
    DWORD v = 0;
    std::memcpy(&v, data, 4);
    return v;
}

// Two-byte counterpart of u32, used for values that were not widened. Reading such a value with
// u32 would take in two bytes that belong to whatever follows it.
WORD u16(const void* data)
{
    WORD v = 0;
    std::memcpy(&v, data, 2);
    return v;
}

// Flattens an id list so that count, order and values are compared in one expectation. A count of
// 0 gives an empty vector without touching items; with any other count items must be valid.
std::vector<WORD> ids(const DddList<DddIdElem>& list)
{
    std::vector<WORD> out;
    for (WORD i = 0; i < list.count; ++i)
        out.push_back(list.items[i].id);
    return out;
}

// Each test gets its own fixture object and so its own freshly opened pair. The pair member is
// constructed before SetUp runs, which is why the tests still assert pair.status themselves before
// they look anything up.
class DddRecordTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test works on models that were
    // not built.
    void SetUp() override { ASSERT_TRUE(DddModels::get().ok()); }
    OpenPair pair{"full.ddd"};
};

TEST_F(DddRecordTest, ItemsAndOptionsReadBackFieldExact)
{
    ASSERT_EQ(pair.status, kDddOk);
    // The arguments are the open pair, the record kind and the record id. Without a fourth
    // argument the read is full; the header-only reads below pass FALSE.
    Looked item(pair, 4, 327);
    ASSERT_EQ(item.status, kDddOk);
    EXPECT_EQ(item->id, 327);
    EXPECT_EQ(item->kind, 4);
    EXPECT_EQ(item->fileNumber, kDddPrimaryFile);
    EXPECT_EQ(wide(item->item.name), u"Paper");
    // The length is in bytes and includes the terminator: five letters and a NUL make 6 characters
    // of 2 bytes, so 12.
    EXPECT_EQ(item->item.name.bytes, 12u);
    EXPECT_EQ(item->item.controlKind, 1);
    EXPECT_EQ(item->item.defaultPosition, 2);
    EXPECT_EQ(item->item.id515, 9);
    EXPECT_EQ(ids(item->item.options), (std::vector<WORD>{1401, 1402}));
    EXPECT_EQ(ids(item->item.rules7), (std::vector<WORD>{1}));
    EXPECT_EQ(ids(item->item.rules8), (std::vector<WORD>{1}));
    EXPECT_EQ(item->item.options.items[0].head.elementKind, kDddElemId);
    EXPECT_EQ(item->item.dataBlockId, 1800);
    EXPECT_EQ(wide(item->item.second), u"Paper 2"); // from version 1024

    Looked option(pair, 14, 1401);
    ASSERT_EQ(option.status, kDddOk);
    EXPECT_EQ(wide(option->option.name), u"A4");
    EXPECT_EQ(option->option.refKind, 10);
    EXPECT_EQ(option->option.refId, 500);
    EXPECT_EQ(option->option.id2, 3);
    EXPECT_EQ(ids(option->option.rules7), (std::vector<WORD>{1}));
    EXPECT_EQ(option->option.rules8.count, 0);
    EXPECT_EQ(option->option.value.type, 3);
    // Asserted rather than expected, because the next line reads two bytes through the data
    // pointer.
    ASSERT_EQ(option->option.value.length, 2u);
    EXPECT_EQ(u16(option->option.value.data), 9);
    EXPECT_FALSE(option->option.value.owned); // points into the image

    // Header-only: the id lists are passed over, the value and the last id are still read.
    Looked header(pair, 14, 1402, FALSE);
    ASSERT_EQ(header.status, kDddOk);
    EXPECT_EQ(header->option.id2, 0);
    EXPECT_EQ(header->option.rules7.items, nullptr);
    EXPECT_EQ(u16(header->option.value.data), 1);
    EXPECT_EQ(header->option.dataBlockId, 1801);
}

// Covers which value types are converted on reading and which are left as stored. Types 1, 6 and
// 10 arrive in memory of their own (owned is TRUE), while types 7 and 8 stay in the file image.
TEST_F(DddRecordTest, ValueFormsByType)
{
    ASSERT_EQ(pair.status, kDddOk);
    struct Case {
        WORD id;
        BYTE type;
        DWORD length;
        BOOL owned;
    };
    // Lengths are those after conversion. Flag 1303 and number 1406 report 4 bytes, and text 1407
    // reports 6, which is "Aa" plus its terminator at 2 bytes a character.
    for (const Case& c : {Case{1303, 1, 4, TRUE}, Case{1406, 10, 4, TRUE}, Case{1407, 6, 6, TRUE},
                          Case{1408, 7, 4, FALSE}, Case{1403, 8, 1, FALSE}}) {
        // The id decides the kind to look up: 1303 lies below 1400 and is a kind 13 record, the
        // others are kind 14.
        const int kind = c.id < 1400 ? 13 : 14;
        Looked option(pair, kind, c.id);
        ASSERT_EQ(option.status, kDddOk) << c.id;
        EXPECT_EQ(option->option.value.type, c.type) << c.id;
        EXPECT_EQ(option->option.value.length, c.length) << c.id;
        EXPECT_EQ(option->option.value.owned, c.owned) << c.id;
    }
    Looked flag(pair, 13, 1303);
    EXPECT_EQ(u32(flag->option.value.data), 1u);
    Looked word(pair, 14, 1406);
    EXPECT_EQ(u32(word->option.value.data), 0x12345678u);
    Looked text(pair, 14, 1407);
    EXPECT_EQ(wide(static_cast<LPCWSTR>(text->option.value.data)), u"Aa");
    Looked real(pair, 14, 1408);
    float f = 0;
    // Copied for the same reason as in u32: this value is not owned, so its address in the image
    // need not suit a float.
    std::memcpy(&f, real->option.value.data, 4);
    EXPECT_EQ(f, 2.5f);
}

// Fields are read one after another, so a value that consumes the wrong number of bytes shifts
// everything behind it. The data-block id that follows the value is therefore the real check here.
TEST_F(DddRecordTest, OddValuesKeepTheFollowingFieldsInLine)
{
    OpenPair old("old.ddd");
    ASSERT_EQ(old.status, kDddOk);
    // A flag stored with length 2 consumes one byte: the data-block id after it reads 7.
    Looked flag(old, 14, 1402);
    ASSERT_EQ(flag.status, kDddOk);
    EXPECT_EQ(flag->option.value.type, 1);
    // The reported length is that of the widened flag, not the 2 stored in the file.
    EXPECT_EQ(flag->option.value.length, 4u);
    EXPECT_EQ(u32(flag->option.value.data), 1u);
    EXPECT_EQ(flag->option.dataBlockId, 7);
    // A value of length 0 has no data and consumes nothing.
    Looked empty(old, 14, 1403);
    ASSERT_EQ(empty.status, kDddOk);
    EXPECT_EQ(empty->option.value.length, 0u);
    EXPECT_EQ(empty->option.value.data, nullptr);
    EXPECT_EQ(empty->option.dataBlockId, 8);
    // Five bytes ending in 0 are no reference: read inline (inverted 01 02 03 04 00).
    EXPECT_EQ(wide(flag->option.name), u"\u00FE\u00FD\u00FC\u00FB\u00FF");
}

TEST_F(DddRecordTest, LimitsCopyTheirSizeRecord)
{
    ASSERT_EQ(pair.status, kDddOk);
    Looked limits(pair, 5, 10);
    ASSERT_EQ(limits.status, kDddOk);
    EXPECT_EQ(wide(limits->limits.name), u"Limits");
    // The record holds only the id of a size record. The pairs checked further down come from that
    // record: 1700 is also size A of paper 500, whose first two pairs are the same 2100 x 2970 and
    // 10 x 20.
    EXPECT_EQ(limits->limits.sizeId, 1700);
    EXPECT_EQ(limits->limits.value, 3);
    EXPECT_EQ(ids(limits->limits.ddmIds), (std::vector<WORD>{262, 263}));
    EXPECT_EQ(ids(limits->limits.ids), (std::vector<WORD>{1, 2}));
    EXPECT_EQ(limits->limits.byte512, 9);
    EXPECT_EQ(wide(limits->limits.second), u"lim");
    DddPair a = {}, b = {};
    ASSERT_EQ(ddd_GetKind56RefA(limits.record, &a), kDddOk);
    ASSERT_EQ(ddd_GetKind56RefB(limits.record, &b), kDddOk);
    EXPECT_EQ(a.first, 2100);
    EXPECT_EQ(a.second, 2970);
    EXPECT_EQ(b.first, 10);
    EXPECT_EQ(b.second, 20);
    WORD id = 0;
    // Entry numbers start at 1: entry 2 of {262, 263} is 263, and entry 3 is one past the count
    // and is not found.
    EXPECT_EQ(ddd_GetKind56Entry(limits.record, 2, &id), kDddOk);
    EXPECT_EQ(id, 263);
    EXPECT_EQ(ddd_GetKind56Entry(limits.record, 3, &id), kDddNotFound);
    // This getter reads the other list, ids. Its entry 1 is 1, where entry 1 of ddmIds would have
    // been 262.
    EXPECT_EQ(ddd_GetKind56EntryId(limits.record, 1, &id), kDddOk);
    EXPECT_EQ(id, 1);

    Looked other(pair, 6, 11);
    ASSERT_EQ(other.status, kDddOk);
    EXPECT_EQ(other->limits.pairA.first, 2159);
    EXPECT_EQ(other->limits.ddmIds.count, 0);
    EXPECT_EQ(other->limits.second.text[0], 0); // "" is one inverted NUL
}

TEST_F(DddRecordTest, RulesAndConditionsReadBack)
{
    ASSERT_EQ(pair.status, kDddOk);
    Looked rule(pair, 7, 1);
    ASSERT_EQ(rule.status, kDddOk);
    // Refers into the looked-up record and is valid only as long as rule lives.
    const DddRule& r = rule->rule;
    EXPECT_EQ(r.trigger.value, 1);
    EXPECT_EQ(r.trigger.op, 2);
    EXPECT_EQ(r.trigger.ddmId, 327);
    EXPECT_EQ(r.trigger.operand.count, 1);
    EXPECT_EQ(u16(r.trigger.operand.data), 9);
    EXPECT_EQ(r.flags, 0x0C01);
    EXPECT_EQ(wide(r.text), u"conflict");
    // The count is asserted first because the following lines index items directly.
    ASSERT_EQ(r.conditions.count, 2);
    // Conditions and entries are different element types. A joined condition wraps its condition
    // in entry and adds join, while the elements of r.entries are bare conditions whose fields are
    // reached directly.
    EXPECT_EQ(r.conditions.items[0].head.elementKind, kDddElemJoinedCondition);
    EXPECT_EQ(r.conditions.items[0].entry.ddmId, 8);
    EXPECT_EQ(r.conditions.items[0].join, 1);
    EXPECT_EQ(r.conditions.items[1].entry.op, 2);
    EXPECT_EQ(r.conditions.items[1].entry.operand.type, 10);
    // 70000 does not fit into 16 bits, so this fails if the operand is cut to a WORD on the way.
    EXPECT_EQ(u32(r.conditions.items[1].entry.operand.data), 70000u);
    EXPECT_EQ(r.conditions.items[1].join, 0);
    ASSERT_EQ(r.entries.count, 1);
    EXPECT_EQ(r.entries.items[0].head.elementKind, kDddElemCondition);
    EXPECT_EQ(r.entries.items[0].ddmId, 300);
    EXPECT_EQ(wide(static_cast<LPCWSTR>(r.entries.items[0].operand.data)), u"x");

    Looked picture(pair, 9, 900);
    ASSERT_EQ(picture.status, kDddOk);
    EXPECT_EQ(picture->picture.conditions.count, 1);
    EXPECT_EQ(picture->picture.placement.first, 10);
    EXPECT_EQ(picture->picture.placement.second, 20);
    EXPECT_EQ(picture->picture.placement.bitmapId, 1201);
    WORD first = 0, second = 0;
    BYTE* data = nullptr;
    DWORD bytes = 0;
    // The picture record has no pixels itself. The call needs the pair to follow
    // placement.bitmapId to bitmap 1201, whose 8 data bytes it returns in a block that the caller
    // has to free.
    ASSERT_EQ(ddd_GetPictureData(pair.pair(), picture.record, &first, &second, &data, &bytes), kDddOk);
    EXPECT_EQ(first, 10);
    EXPECT_EQ(bytes, 8u);
    EXPECT_EQ(data[0], 0x28);
    GlobalFree(data);

    Looked table(pair, 23, 2300);
    ASSERT_EQ(table.status, kDddOk);
    ASSERT_EQ(table->table.entries.count, 2);
    EXPECT_EQ(table->table.entries.items[1].values[0], 4);
    EXPECT_EQ(table->table.entries.items[1].values[2], 6);
    EXPECT_EQ(table->table.conditions.items[0].entry.operand.count, 1);
}

// A paper names four size records, A to D, and each supplies two pairs, which gives the eight.
// Pairs 0 and 1 belong to A; pairs 6 and 7 belong to D and stay zero when the paper has none.
TEST_F(DddRecordTest, PapersHoldEightPairsInFileOrderACB)
{
    ASSERT_EQ(pair.status, kDddOk);
    Looked paper(pair, 10, 500);
    ASSERT_EQ(paper.status, kDddOk);
    const DddPaper& p = paper->paper;
    EXPECT_EQ(wide(p.name), u"A4");
    EXPECT_EQ(p.byte1, 1);
    EXPECT_EQ(p.idA, 1700);
    EXPECT_EQ(p.idC, 1702);
    EXPECT_EQ(p.idB, 1701);
    EXPECT_EQ(p.value1, 5);
    EXPECT_EQ(p.value2, 6);
    EXPECT_EQ(p.byte512, 7);
    EXPECT_EQ(p.idD, 1703);
    const WORD expected[8][2] = {{2100, 2970}, {10, 20}, {2159, 2794}, {30, 40},
                                 {1000, 1000}, {3000, 4000}, {7, 8}, {9, 10}};
    for (int i = 0; i < 8; ++i) {
        DddPair pr = {};
        // The pair index starts at 0, unlike the entry numbers of the kind 5 and 6 getters, which
        // start at 1.
        ASSERT_EQ(ddd_GetPaperPair(paper.record, i, &pr), kDddOk);
        EXPECT_EQ(pr.first, expected[i][0]) << i;
        EXPECT_EQ(pr.second, expected[i][1]) << i;
    }
    WORD last = 0;
    ASSERT_EQ(ddd_GetVersionedField(paper.record, &last), kDddOk);
    EXPECT_EQ(last, 42);

    Looked noD(pair, 10, 501);
    ASSERT_EQ(noD.status, kDddOk);
    EXPECT_EQ(noD->paper.pairs[6].first, 0);
    EXPECT_EQ(noD->paper.pairs[7].second, 0);
    Looked broken(pair, 10, 502);
    // A failed lookup hands out no partly filled record: the status tells the reason and the
    // record pointer stays null.
    EXPECT_EQ(broken.status, kDddNotFound);
    EXPECT_EQ(broken.record, nullptr);
    // A paper of the chained file takes its size record through the primary's link.
    Looked chained(pair, 10, 510);
    ASSERT_EQ(chained.status, kDddOk);
    EXPECT_EQ(chained->paper.pairs[0].first, 1);
    EXPECT_EQ(chained->paper.pairs[1].second, 4);
}

TEST_F(DddRecordTest, FontsReadFullAndHeaderOnly)
{
    ASSERT_EQ(pair.status, kDddOk);
    Looked font(pair, 11, 1100);
    ASSERT_EQ(font.status, kDddOk);
    const DddFont& f = font->font;
    EXPECT_EQ(wide(f.name), u"Arial");
    EXPECT_EQ(wide(f.second), u"Helvetica");
    ASSERT_EQ(f.list1.count, 2);
    // Text numbers start at 1, so number 2 is the last of the two. The getter returns a pointer to
    // the text and null past the end, which has to be checked before dereferencing.
    EXPECT_EQ(wide(*ddd_GetKind11Text(font.record, 2)), u"Courier");
    EXPECT_EQ(ddd_GetKind11Text(font.record, 3), nullptr);
    EXPECT_EQ(wide(f.list2.texts[0]), u"a");
    DWORD bytes = 0;
    // The returned pointer is borrowed from the record, so it is not freed here, unlike the block
    // from ddd_GetPictureData.
    const BYTE* data = ddd_GetKind11Data(font.record, &bytes);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(bytes, 4u);
    EXPECT_EQ(data[3], 4);
    WORD value = 0;
    ASSERT_EQ(ddd_GetVersionedField(font.record, &value), kDddOk);
    EXPECT_EQ(value, 12);
    ASSERT_EQ(ddd_GetKind11Count(font.record), 3);
    DWORD length = 0;
    BYTE type = 0;
    const void* entry = nullptr;
    // An entry comes back as length, type and a pointer to its bytes. The type decides how to read
    // them: entry 1 is a two-byte number, entry 2 is text.
    ASSERT_EQ(ddd_GetKind11Entry(font.record, 1, &length, &type, &entry), kDddOk);
    EXPECT_EQ(type, 3);
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(u16(entry), 5);
    ASSERT_EQ(ddd_GetKind11Entry(font.record, 2, &length, &type, &entry), kDddOk);
    EXPECT_EQ(wide(static_cast<LPCWSTR>(entry)), u"v");
    // Ten bytes of non-text data do not fit the entry: they stay in the image, whole.
    ASSERT_EQ(ddd_GetKind11Entry(font.record, 3, &length, &type, &entry), kDddOk);
    EXPECT_EQ(length, 10u);
    EXPECT_EQ(static_cast<const BYTE*>(entry)[9], 0x0A);
    // Both ends are checked against the image. Such a pointer is usable only while the pair that
    // holds the image stays open.
    EXPECT_GE(static_cast<const BYTE*>(entry), pair.primary.image);
    EXPECT_LE(static_cast<const BYTE*>(entry) + 10, pair.primary.image + pair.primary.size);
    // Valid entry numbers are 1 to 3 here, so 0 and 4 test both sides of the range.
    EXPECT_EQ(ddd_GetKind11Entry(font.record, 0, &length, &type, &entry), kDddNotFound);
    EXPECT_EQ(ddd_GetKind11Entry(font.record, 4, &length, &type, &entry), kDddNotFound);

    Looked header(pair, 11, 1100, FALSE);
    ASSERT_EQ(header.status, kDddOk);
    // The header-only read leaves out the data block, yet value and valueCount are filled as in
    // the full read.
    EXPECT_EQ(ddd_GetKind11Data(header.record, &bytes), nullptr);
    EXPECT_EQ(header->font.value, 12);
    EXPECT_EQ(header->font.valueCount, 3);
}

TEST_F(DddRecordTest, BitmapsDropTheirFileHeader)
{
    ASSERT_EQ(pair.status, kDddOk);
    Looked bitmap(pair, 12, 1201);
    ASSERT_EQ(bitmap.status, kDddOk);
    EXPECT_EQ(bitmap->bitmap.format, 1);
    EXPECT_EQ(bitmap->bitmap.value1, 3);
    EXPECT_EQ(bitmap->bitmap.value2, 4);
    // The length excludes the 14-byte file header, so a stored count of 22 gives 8. Taken
    // unsigned, a count of 10 would become 4294967292, which is why a count below 14 has to be
    // refused before the subtraction.
    ASSERT_EQ(bitmap->bitmap.dataBytes, 8u);
    const BYTE dib[8] = {0x28, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bitmap->bitmap.data, dib, 8), 0);

    Looked header(pair, 12, 1204, FALSE);
    ASSERT_EQ(header.status, kDddOk); // no format check header-only
    EXPECT_EQ(header->bitmap.data, nullptr);
    Looked badFormat(pair, 12, 1204);
    EXPECT_EQ(badFormat.status, kDddError);
    // A byte count below the 14-byte file header is bad data, not a wrapped length.
    Looked tooShort(pair, 12, 1203);
    EXPECT_EQ(tooShort.status, kDddError);
    EXPECT_EQ(tooShort.record, nullptr);

    WORD a = 0, b = 0;
    DWORD bytes = 0;
    // Here failure shows as a null pointer instead of a status. On success the block belongs to
    // the caller, who frees it below.
    BYTE* data = ddd_GetDataRecord(pair.pair(), 40, &a, &b, &bytes);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 6);
    EXPECT_EQ(bytes, 1u);
    GlobalFree(data);
}

TEST_F(DddRecordTest, RemainingKindsReadBack)
{
    ASSERT_EQ(pair.status, kDddOk);
    Looked job(pair, 15, 1500);
    ASSERT_EQ(job.status, kDddOk);
    EXPECT_EQ(job->jobAttr.value, 1);
    EXPECT_EQ(wide(*ddd_GetJobAttrCommand(job.record)), u"@PJL SET X");
    EXPECT_EQ(wide(*ddd_GetJobAttrText2(job.record)), u"two");
    WORD value = 0;
    ASSERT_EQ(ddd_GetVersionedField(job.record, &value), kDddOk);
    EXPECT_EQ(value, 15);

    Looked k16(pair, 16, 1600);
    ASSERT_EQ(k16.status, kDddOk);
    EXPECT_EQ(k16->kind16.byte1, 1);
    EXPECT_EQ(k16->kind16.byte2, 2);
    ASSERT_EQ(k16->kind16.count, 3);
    EXPECT_EQ(k16->kind16.bytes[2], 0x0C);

    Looked block(pair, 18, 1800);
    ASSERT_EQ(block.status, kDddOk);
    ASSERT_EQ(block->dataBlock.count, 4);
    EXPECT_EQ(block->dataBlock.bytes[0], 1);

    Looked k19(pair, 19, 1900);
    ASSERT_EQ(k19.status, kDddOk);
    BYTE byte = 0;
    ASSERT_EQ(ddd_GetKind19Byte(k19.record, &byte), kDddOk);
    EXPECT_EQ(byte, 19);
    EXPECT_EQ(wide(k19->kind19.second), u"s19");

    Looked preset(pair, 21, 2100);
    ASSERT_EQ(preset.status, kDddOk);
    WORD count = 0;
    ASSERT_EQ(ddd_GetKind21Count(preset.record, &count), kDddOk);
    ASSERT_EQ(count, 4);
    WORD id = 0;
    DWORD length = 0;
    BYTE type = 0;
    const void* storage = nullptr;
    // Entry numbers start at 1 again. One call fills the id, length, type and data pointer, and
    // the last entry is number 4, so 5 is not found.
    ASSERT_EQ(ddd_GetKind21Entry(preset.record, 2, &id, &length, &type, &storage), kDddOk);
    EXPECT_EQ(id, 8);
    EXPECT_EQ(type, 6);
    EXPECT_EQ(wide(static_cast<LPCWSTR>(storage)), u"text");
    ASSERT_EQ(ddd_GetKind21Entry(preset.record, 4, &id, &length, &type, &storage), kDddOk);
    // This entry is a flag, again reported at its widened length of 4, so u32 may read it.
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(u32(storage), 1u);
    EXPECT_EQ(ddd_GetKind21Entry(preset.record, 5, &id, &length, &type, &storage), kDddNotFound);

    Looked k22(pair, 22, 2200);
    ASSERT_EQ(k22.status, kDddOk);
    EXPECT_EQ(k22->kind22.valueType, 1);
    EXPECT_EQ(k22->kind22.valueLength, 4); // 4 for flags whatever the file says
    EXPECT_EQ(k22->kind22.byte, 3);
    ASSERT_EQ(ddd_GetVersionedField(k22.record, &value), kDddOk);
    EXPECT_EQ(value, 44);
    EXPECT_EQ(wide(*ddd_GetKind22Text(k22.record, 2)), u"t2");
    // Kind 22 records carry the same sort of value list as fonts and answer through the kind 11
    // getters.
    ASSERT_EQ(ddd_GetKind11Count(k22.record), 2);
    ASSERT_EQ(ddd_GetKind11Entry(k22.record, 1, &length, &type, &storage), kDddOk);
    EXPECT_EQ(u32(storage), 123u);
}

// A field the file is too old for shows up in different ways: plain members such as idD and
// valueCount read as 0, the versioned getters return kDddError, and for kind 19 the whole lookup
// fails.
TEST_F(DddRecordTest, OldFilesLackTheGuardedFields)
{
    OpenPair old("old.ddd");
    ASSERT_EQ(old.status, kDddOk);
    Looked paper(old, 10, 500);
    ASSERT_EQ(paper.status, kDddOk);
    EXPECT_EQ(paper->paper.idD, 0);
    WORD value = 0;
    EXPECT_EQ(ddd_GetVersionedField(paper.record, &value), kDddError);
    Looked font(old, 11, 1100);
    ASSERT_EQ(font.status, kDddOk);
    EXPECT_EQ(font->font.valueCount, 0);
    // The font's field exists from version 256 on, which this file just reaches, so the same
    // getter that refuses the paper succeeds here.
    ASSERT_EQ(ddd_GetVersionedField(font.record, &value), kDddOk); // threshold 256
    EXPECT_EQ(value, 7);
    Looked job(old, 15, 1500);
    EXPECT_EQ(ddd_GetVersionedField(job.record, &value), kDddError);
    Looked k19(old, 19, 1900);
    EXPECT_EQ(k19.status, kDddError);
    Looked preset(old, 21, 2100);
    ASSERT_EQ(preset.status, kDddOk);
    WORD count = 0;
    // The record itself reads without error; only the question for its count is refused.
    EXPECT_EQ(ddd_GetKind21Count(preset.record, &count), kDddError);
    Looked k22(old, 22, 2200);
    EXPECT_EQ(ddd_GetVersionedField(k22.record, &value), kDddError);
}

// Guards against judging a record by a process-wide version. Three versions are in play: 5632 for
// the primary file, 1024 for its chained file and 256 for the second model opened in between.
TEST_F(DddRecordTest, VersionedFieldsFollowTheirOwnFileNotTheLastOpened)
{
    ASSERT_EQ(pair.status, kDddOk);
    Looked paper(pair, 10, 500);
    Looked chainedItem(pair, 4, 330);
    ASSERT_EQ(paper.status, kDddOk);
    ASSERT_EQ(chainedItem.status, kDddOk);
    EXPECT_EQ(wide(chainedItem->item.second), u"chained second"); // the chained file is 1024
    {
        // A second model opened in the same process (as in the spooler) with an old version.
        OpenPair old("old.ddd");
        ASSERT_EQ(old.status, kDddOk);
        // Opening the second model has moved the process-wide version to 256. The paper looked up
        // earlier must still answer by its own file's 5632, or the getter below would return an
        // error.
        EXPECT_EQ(ddd_GetProcessDataVersion(), 256u);
        WORD value = 0;
        ASSERT_EQ(ddd_GetVersionedField(paper.record, &value), kDddOk);
        EXPECT_EQ(value, 42);
        Looked oldPaper(old, 10, 500);
        EXPECT_EQ(ddd_GetVersionedField(oldPaper.record, &value), kDddError);
    }
    // A record of the chained file (1024) is judged by its own version, not the primary's 5632.
    Looked chainedPaper(pair, 10, 510);
    ASSERT_EQ(chainedPaper.status, kDddOk);
    WORD value = 0;
    // The chained file's 1024 is too old for this field although the primary's 5632 is not, so the
    // getter refuses it and the member stays 0.
    EXPECT_EQ(ddd_GetVersionedField(chainedPaper.record, &value), kDddError);
    EXPECT_EQ(chainedPaper->paper.value1280, 0);
}

// An array value at first holds only a two-byte position. Resolving replaces type, length, data,
// count and ownership in place with those of the array found at that position in the file.
TEST_F(DddRecordTest, ArrayValuesResolveAndWiden)
{
    ASSERT_EQ(pair.status, kDddOk);
    struct Case {
        WORD position;
        BYTE type;
        DWORD length;
        std::vector<DWORD> values; // widened types
        BOOL owned;
    };
    const Case cases[] = {
        {1, 1, 4, {1, 0, 1}, TRUE},        // three flags of size 2
        {2, 10, 4, {100, 200}, TRUE},
        {3, 3, 2, {}, FALSE},              // kept in the image
        {4, 10, 4, {0x1234}, TRUE},        // elements narrower than 4 bytes give only their bytes
    };
    for (const Case& c : cases) {
        // The position is stored low byte first, so position 3 becomes the bytes 3, 0.
        BYTE reference[2] = {static_cast<BYTE>(c.position), 0};
        // The value points at a local array and is marked as not owned, so nothing may try to free
        // that memory.
        DddValue value = {kDddValueArray, 2, reference, 1, FALSE};
        ASSERT_EQ(ddd_ResolveArrayValue(&pair.primary, &value), kDddOk) << c.position;
        EXPECT_EQ(value.type, c.type) << c.position;
        EXPECT_EQ(value.length, c.length) << c.position;
        EXPECT_EQ(value.owned, c.owned) << c.position;
        // Widened elements are 4 bytes apart: for position 2, 100 is at offset 0 and 200 at offset
        // 4. The row kept in the image lists no values and skips this loop.
        for (size_t i = 0; i < c.values.size(); ++i)
            EXPECT_EQ(u32(static_cast<BYTE*>(value.data) + 4 * i), c.values[i]) << c.position << " " << i;
        if (!c.owned) {
            EXPECT_EQ(value.count, 2);
            // Elements left in the image keep their own size of 2 bytes, so the second one starts
            // at offset 2.
            EXPECT_EQ(u16(static_cast<BYTE*>(value.data) + 2), 8);
        }
        ddd_FreeValue(&value);
    }
    BYTE beyond[2] = {9, 0};
    DddValue value = {kDddValueArray, 2, beyond, 1, FALSE};
    EXPECT_EQ(ddd_ResolveArrayValue(&pair.primary, &value), kDddNotFound);
    // A value that is not an array passes through: the call succeeds and the data pointer stays
    // the same.
    DddValue plain = {3, 2, beyond, 1, FALSE};
    EXPECT_EQ(ddd_ResolveArrayValue(&pair.primary, &plain), kDddOk);
    EXPECT_EQ(plain.data, beyond);
    // A rule's array-valued trigger.
    Looked rule(pair, 8, 1);
    // Resolves the operand inside the looked-up record, so the result is part of that record from
    // here on.
    ASSERT_EQ(ddd_ResolveArrayValue(&pair.primary, &rule->rule.trigger.operand), kDddOk);
    EXPECT_EQ(rule->rule.trigger.operand.count, 3);
}

TEST(DddReleaseTest, ReleasingChecksTheKindAndLeavesNoBlock)
{
    ASSERT_TRUE(DddModels::get().ok());
    // Taken after the models are known to be ready, so that blocks left over from building them
    // count on both sides of the comparison.
    const long before = PLT_LiveGlobalBlocks();
    {
    // The inner scope closes the pair before the blocks are counted again; otherwise those it
    // still holds would look like leaks.
    OpenPair pair("full.ddd");
    ASSERT_EQ(pair.status, kDddOk);
    const struct {
        int kind;
        WORD id;
    } every[] = {{3, 4356}, {4, 327}, {5, 10}, {6, 11}, {7, 1}, {8, 1}, {9, 900}, {10, 500}, {11, 1100},
                 {12, 1201}, {13, 1301}, {14, 1401}, {15, 1500}, {16, 1600}, {17, 1700}, {18, 1800},
                 {19, 1900}, {20, 2000}, {21, 2100}, {22, 2200}, {23, 2300}};
    for (const auto& e : every) {
        // Each of the 21 kinds is read in full and header-only, because the two reads fill
        // different members and release has to cope with both.
        for (BOOL full : {TRUE, FALSE}) {
            DddRecord* record = nullptr;
            ASSERT_EQ(ddd_LookupRecord(full, pair.pair(), e.kind, e.id, 0, &record), kDddOk) << e.kind;
            EXPECT_EQ(record->kind, e.kind);
            EXPECT_EQ(record->id, e.id);
            // Passes a kind that never matches: 4 for the kind 3 record and 3 for all others. The
            // release must refuse it and leave the record and the caller's pointer alone, so that
            // the correct call after it still works.
            EXPECT_EQ(ddd_FreeRecord(&record, e.kind == 3 ? 4 : 3), kDddError) << e.kind;
            EXPECT_NE(record, nullptr);
            EXPECT_EQ(ddd_FreeRecord(&record, e.kind), kDddOk) << e.kind;
            EXPECT_EQ(record, nullptr);
        }
    }
    }
    EXPECT_EQ(PLT_LiveGlobalBlocks(), before);
    OpenPair pair("full.ddd");
    DddRecord* none = nullptr;
    EXPECT_EQ(ddd_FreeRecord(&none, -1), kDddError);
    EXPECT_EQ(ddd_AllocRecord(&pair.primary, 2), nullptr);
    // The low byte of 524 is 12, a valid kind, so this also fails if the kind is narrowed to a
    // byte before it is checked.
    EXPECT_EQ(ddd_AllocRecord(&pair.primary, 524), nullptr);
    DddRecord* record = nullptr;
    // 24 is the first number above the highest kind in the table.
    EXPECT_EQ(ddd_ReadRecord(TRUE, &pair.primary, &pair.primary, &pair.chained, 24, &record), kDddError);
}

TEST(DddValueRecordTest, FreeValueRecordFreesOnlyBlocks)
{
    const long before = PLT_LiveGlobalBlocks();
    // The return value tells whether there was something to free: 1 for a block, 0 for null.
    EXPECT_EQ(ui_FreeValueRecord(GlobalAlloc(GPTR, 16)), 1);
    EXPECT_EQ(ui_FreeValueRecord(nullptr), 0);
    EXPECT_EQ(PLT_LiveGlobalBlocks(), before);
}

} // namespace

// A bitmap record may name a bitmap file (the art tool's drawings): the picture reads back with
// the file's bytes after its file header; a missing file or one that is no bitmap stops the
// compile with the line named.
TEST_F(DddRecordTest, ABitmapRecordTakesANamedBitmapFileWhole)
{
    // The size field in this header says 24, but the file has 28 bytes. The 14 bytes expected back
    // are those after the file header up to the real end, so trusting the field would lose the
    // last four.
    const std::vector<uint8_t> file = {'B', 'M', 24, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,
                                       40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0xAB, 0xCD};
    // At 18 bytes this is longer than a bitmap file header, so it has to be refused for its
    // missing "BM" mark and not for its length.
    const std::vector<uint8_t> notBitmap = {'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(DddModels::get().write("drawn.bmp", file));
    ASSERT_TRUE(DddModels::get().write("zip.bmp", notBitmap));
    // Builds a model whose picture 900 is placed at 3, 4 and names bitmap 1210. The bitmap record
    // is on the seventh line of the text, which the error check at the end relies on, so adding a
    // line above it changes the expected number.
    const auto model = [](const std::string& bitmap) {
        return "file \"drawn.ddd\" {\n  identifier \"drawn\"\n  version \"V:1.0.0\"\n  format 5632\n"
               "  model \"Drawn\"\n  record 9 900 { placement (3 4 1210) }\n"
               "  record 12 1210 { format 1 dib \"" +
               DddModels::get().hostPath(bitmap) + "\" }\n}\n";
    };
    std::string error;
    ASSERT_TRUE(DddModels::get().compile(model("drawn.bmp"), &error)) << error;
    OpenPair drawn("drawn.ddd");
    ASSERT_EQ(drawn.status, kDddOk);
    Looked picture(drawn, 9, 900);
    ASSERT_EQ(picture.status, kDddOk);
    WORD first = 0, second = 0;
    BYTE* data = nullptr;
    DWORD bytes = 0;
    ASSERT_EQ(ddd_GetPictureData(drawn.pair(), picture.record, &first, &second, &data, &bytes), kDddOk);
    EXPECT_EQ(first, 3);
    EXPECT_EQ(second, 4);
    EXPECT_EQ(std::vector<uint8_t>(data, data + bytes), std::vector<uint8_t>(file.begin() + 14, file.end()));
    GlobalFree(data);

    const struct {
        const char* file;
        const char* error;
    } wrong[] = {{"absent.bmp", "cannot read bitmap file"}, {"zip.bmp", "not a bitmap file"}};
    for (const auto& row : wrong) {
        SCOPED_TRACE(row.file);
        // Cleared so that a message left from the previous row cannot satisfy this one.
        error.clear();
        EXPECT_FALSE(DddModels::get().compile(model(row.file), &error));
        EXPECT_NE(error.find(row.error), std::string::npos) << error;
        // Searching backwards from position 0 matches only at the very start, so the message must
        // begin with the line number.
        EXPECT_EQ(error.rfind("line 7: ", 0), 0u) << error;
    }
}
