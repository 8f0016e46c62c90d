// The user-setting record, the stored records of kinds 2 to 5 and the fax header.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DMA_Records.h"
#include "DMA_Values.h"
#include "DmaTestSupport.h"

namespace {

// Copies the text with its terminator and checks no bounds, so the field needs room for size + 1
// characters: "R1" writes six bytes.
void putWide(BYTE* at, const std::u16string& text)
{
    std::memcpy(at, text.c_str(), (text.size() + 1) * 2);
}

// Stops at the first zero or after maxChars, whichever comes first, so a field filled to its end
// without a terminator can be read too.
std::u16string wide(const WCHAR* text, size_t maxChars)
{
    std::u16string out;
    for (size_t i = 0; i < maxChars && text[i] != 0; ++i)
        out.push_back(text[i]);
    return out;
}

// The extension begins at byte 1576 of the devmode buffer, so offset 2052 means byte 3628. The
// value is copied out with memcpy because a byte buffer promises no alignment for a LONG.
LONG extensionLong(const DmaClient& client, DWORD offset)
{
    LONG v;
    std::memcpy(&v, &client.devmode[1576 + offset], 4);
    return v;
}

void setExtensionLong(DmaClient& client, DWORD offset, LONG v)
{
    std::memcpy(&client.devmode[1576 + offset], &v, 4);
}

// Byte 76 is where item 7, the orientation of the public DEVMODEW part, is stored.
void setOrientation(DmaClient& client, SHORT orientation)
{
    std::memcpy(&client.devmode[76], &orientation, 2);
}

// A list of n records of one kind, owned by the test.
struct RecordList {
    std::vector<BYTE> records;
    std::vector<BYTE> states;
    // Points the client's list at the storage of these two vectors. The object must therefore
    // outlive each call that uses the list, and the vectors must not grow. Zeroed states mean that
    // every slot starts out free.
    RecordList(DmaRecordList& list, DWORD n, DWORD stride, BYTE fill = 0, BYTE state = 0)
        : records(size_t(n) * stride, fill), states(n, state)
    {
        list = {n, stride, states.data(), records.data()};
    }
    BYTE* at(DWORD i, DWORD stride) { return records.data() + size_t(i) * stride; }
};

TEST(DmaRecordsTest, StructSizesOfTheKinds)
{
    // Indexed by kind: only 2 to 6 have a size and the others give 0. These sizes are also the
    // strides used for the record lists in the tests below.
    const LONG expected[] = {0, 0, 308, 706, 20, 742, 1442, 0};
    for (DWORD kind = 0; kind < 8; ++kind)
        EXPECT_EQ(DMA_QueryStructSize(kind), expected[kind]) << kind;
}

TEST(DmaRecordsTest, UserSettingInfoSizeQueries)
{
    DmaClient client;
    DWORD size = 0;
    // A null buffer with size 0 asks for the size: the answer is -5 with 984 filled in. A null
    // buffer with any other size is an error, -10.
    EXPECT_EQ(DMA_GetUserSettingInfo(client.get(), nullptr, &size), -5);
    EXPECT_EQ(size, 984u);
    size = 5;
    EXPECT_EQ(DMA_GetUserSettingInfo(client.get(), nullptr, &size), -10);
    UserSettingInfo info;
    // One byte too few also gives -5, but the size keeps the caller's 983 and does not become the
    // one needed.
    size = 983;
    EXPECT_EQ(DMA_GetUserSettingInfo(client.get(), &info, &size), -5);
    EXPECT_EQ(size, 983u);
    EXPECT_EQ(DMA_SetUserSettingInfo(client.get(), nullptr), -10);
}

TEST(DmaRecordsTest, UserSettingInfoSetThenGetGivesTheSectionsBack)
{
    DmaClient client;
    std::strcpy(client->modelName, "Zeph Laser 5000");
    UserSettingInfo in;
    std::memset(&in, 0, sizeof in);
    // Bytes after each terminator are the client's leftovers; they must not come back.
    auto text = [](WCHAR* field, size_t chars, const std::u16string& value) {
        for (size_t i = 0; i < chars; ++i)
            field[i] = 0x2A2A;
        std::memcpy(field, value.c_str(), (value.size() + 1) * 2);
    };
    in.version = 4;
    text(in.item1409, 25, u"Accounting");
    text(in.item140A, 5, u"12");
    in.item141A = 0x1234;
    text(in.item141B, 129, u"\\\\server\\share");
    text(in.item1427, 17, u"c2VjcmV0");
    text(in.item141E, 33, u"Department");
    text(in.item141C, 13, u"Room 7");
    text(in.item1429, 17, u"cGlu");
    text(in.item142F, 33, u"Owner");
    in.item142D = 5;
    in.item1431 = 1;
    in.item1433 = 0;
    in.item1435 = 1;
    in.item143A = 3;
    text(in.item143C, 25, u"Host");
    text(in.item143E, 17, u"aG9zdA==");
    text(in.item1436, 33, u"Mail");
    text(in.item1437, 17, u"bWFpbA==");
    text(in.item1438, 33, u"Server");
    text(in.item1440, 25, u"Account");
    text(in.item1441, 17, u"YWNj");
    in.item143F = 9;
    ASSERT_EQ(DMA_SetUserSettingInfo(client.get(), &in), 1);

    // The setter's record is not the source of this value: it is put into the printer block by
    // hand and the getter has to fetch it from there.
    const WORD headerItem = 0x2184;
    std::memcpy(&client.printer[4], &headerItem, 2);  // item 0x200B
    UserSettingInfo out;
    // With every byte at 0xEE, a zero found later must have been written by the getter.
    std::memset(&out, 0xEE, sizeof out);
    DWORD size = sizeof out;
    ASSERT_EQ(DMA_GetUserSettingInfo(client.get(), &out, &size), 1);
    EXPECT_EQ(out.version, 4);
    EXPECT_EQ(out.item200B, 0x2184);
    EXPECT_EQ(out.sectionMask, 7);
    EXPECT_EQ(out.sizeA, 0);
    EXPECT_EQ(wide(out.modelName, 32), u"Zeph Laser 5000");
    // The name has 15 characters, so index 15 is its terminator. Index 31, the last of the field,
    // shows that the rest is padded with zeros.
    EXPECT_EQ(out.modelName[15], 0);
    EXPECT_EQ(out.modelName[31], 0);

    // Sections A, B and C as written, with every text padded with zeros.
    UserSettingInfo expected = in;
    // Clears everything from the first zero on, which turns the 0x2A2A leftovers of the input into
    // the zeros the getter is expected to return.
    auto pad = [](WCHAR* field, size_t chars) {
        size_t i = 0;
        while (i < chars && field[i] != 0)
            ++i;
        for (; i < chars; ++i)
            field[i] = 0;
    };
    pad(expected.item1409, 25);
    pad(expected.item140A, 5);
    pad(expected.item141B, 129);
    pad(expected.item1427, 17);
    pad(expected.item141E, 33);
    pad(expected.item141C, 13);
    pad(expected.item1429, 17);
    pad(expected.item142F, 33);
    pad(expected.item143C, 25);
    pad(expected.item143E, 17);
    pad(expected.item1436, 33);
    pad(expected.item1437, 17);
    pad(expected.item1438, 33);
    pad(expected.item1440, 25);
    pad(expected.item1441, 17);
    const BYTE* e = reinterpret_cast<const BYTE*>(&expected);
    const BYTE* o = reinterpret_cast<const BYTE*>(&out);
    // The sections cover bytes 76 to 429, 432 to 727 and 730 to 983. The two bytes between
    // neighbouring sections are left out of the comparison, and the header before byte 76 was
    // checked field by field above.
    EXPECT_EQ(toHex(o + 76, 354), toHex(e + 76, 354)) << "section A";
    EXPECT_EQ(toHex(o + 432, 296), toHex(e + 432, 296)) << "section B";
    EXPECT_EQ(toHex(o + 730, 254), toHex(e + 730, 254)) << "section C";
}

TEST(DmaRecordsTest, ModelNameIsReadOnlyWithinItsField)
{
    // 264 bytes without a terminator give the first 32 characters.
    DmaClient client;
    // The field holds one char for each character, while the result is wide.
    std::memset(client->modelName, 'M', sizeof client->modelName);
    UserSettingInfo out;
    DWORD size = sizeof out;
    ASSERT_EQ(DMA_GetUserSettingInfo(client.get(), &out, &size), 1);
    // All 32 characters are in use and no terminator follows, so the string has to be built with
    // an explicit length.
    EXPECT_EQ(std::u16string(out.modelName, 32), std::u16string(32, u'M'));
}

// Images of earlier versions, laid out by hand from the old formats' offsets.
TEST(DmaRecordsTest, EarlierUserSettingVersionsUpgradeToTheExpectedBytes)
{
    // Each image has the full 984 bytes of the present record, because it is passed as a
    // UserSettingInfo whatever its version.
    std::vector<BYTE> v1(984, 0), v2(984, 0), v3(984, 0);
    WORD version = 1;
    std::memcpy(&v1[0], &version, 2);
    putWide(&v1[72], u"Dept-one");   // 0x141E
    putWide(&v1[138], u"R1");        // 0x141C
    putWide(&v1[164], u"Acct-one");  // 0x1409
    putWide(&v1[214], u"7");         // 0x140A
    // The word is laid down low byte first, so 0x34 and 0x12 read back as 0x1234.
    v1[224] = 0x34;                  // 0x141A
    v1[225] = 0x12;
    putWide(&v1[226], u"\\\\srv\\one");  // 0x141B
    UserSettingInfo out;
    ASSERT_EQ(dma_UpgradeUserSettingInfo(reinterpret_cast<UserSettingInfo*>(v1.data()), &out, TRUE), 1);
    // The upgrade converts the fields but does not put the present version number, 4, into its
    // result.
    EXPECT_EQ(out.version, 0);
    EXPECT_EQ(wide(out.item141E, 33), u"Dept-one");
    EXPECT_EQ(wide(out.item141C, 13), u"R1");
    EXPECT_EQ(wide(out.item1409, 25), u"Acct-one");
    EXPECT_EQ(wide(out.item140A, 5), u"7");
    EXPECT_EQ(out.item141A, 0x1234);
    EXPECT_EQ(wide(out.item141B, 129), u"\\\\srv\\one");
    // Version 1 has no value of its own for item 0x143A. The last argument decides: TRUE gives 7,
    // and FALSE gives 0, as the second call on the version 2 image shows.
    EXPECT_EQ(out.item143A, 7);

    version = 2;
    std::memcpy(&v2[0], &version, 2);
    putWide(&v2[74], u"Acct-two");   // section A two bytes early: 0x1409 at 74
    // The present record has this item at 396, so here too the old place is two bytes lower.
    putWide(&v2[394], u"c2Vj");      // 0x1427
    putWide(&v2[430], u"Dept-two");  // 0x141E, 0x141C, 0x1429 from 430
    putWide(&v2[522], u"cGlu");      // 0x1429
    putWide(&v2[558], u"not carried");
    ASSERT_EQ(dma_UpgradeUserSettingInfo(reinterpret_cast<UserSettingInfo*>(v2.data()), &out, TRUE), 1);
    EXPECT_EQ(wide(out.item1409, 25), u"Acct-two");
    EXPECT_EQ(wide(out.item1427, 17), u"c2Vj");
    EXPECT_EQ(wide(out.item141E, 33), u"Dept-two");
    EXPECT_EQ(wide(out.item1429, 17), u"cGlu");
    // The text at 558 has no counterpart in version 2. The empty result shows that the upgrade
    // does not copy bytes from behind that version's last field.
    EXPECT_EQ(wide(out.item142F, 33), u"");
    EXPECT_EQ(out.item143A, 7);
    ASSERT_EQ(dma_UpgradeUserSettingInfo(reinterpret_cast<UserSettingInfo*>(v2.data()), &out, FALSE), 1);
    EXPECT_EQ(out.item143A, 0);

    version = 3;
    std::memcpy(&v3[0], &version, 2);
    putWide(&v3[74], u"Acct-3");  // section A from 74
    putWide(&v3[432], u"Dept-3");
    putWide(&v3[558], u"Owner-3");
    // Bytes 624, 628 and 636 belong to 0x142D, 0x1431 and 0x1435. Item 0x1433 between them stays
    // zero, so a copy shifted by one field would be noticed.
    v3[624] = 4;
    v3[628] = 1;
    v3[636] = 1;
    v3[640] = 2;             // 0x143A keeps its own value
    // The tail cannot be copied in one piece, because the order of the fields changed: 642 holds
    // 0x1436 in version 3 but 0x143C in the present record. Each field has its own text, so two
    // that were exchanged would fail.
    putWide(&v3[642], u"Mail-3");   // moves to 730 (0x1436)
    putWide(&v3[708], u"bWFp");     // moves to 796 (0x1437)
    putWide(&v3[742], u"Server-3"); // moves to 830 (0x1438)
    putWide(&v3[808], u"Host-3");   // moves to 642 (0x143C)
    putWide(&v3[858], u"aG9z");     // moves to 692 (0x143E)
    v3[892] = 9;                    // moves to 980 (0x143F)
    putWide(&v3[894], u"Acc-3");    // 896 (0x1440)
    putWide(&v3[944], u"YWNj");     // 946 (0x1441)
    ASSERT_EQ(dma_UpgradeUserSettingInfo(reinterpret_cast<UserSettingInfo*>(v3.data()), &out, TRUE), 1);
    EXPECT_EQ(wide(out.item1409, 25), u"Acct-3");
    EXPECT_EQ(wide(out.item141E, 33), u"Dept-3");
    EXPECT_EQ(wide(out.item142F, 33), u"Owner-3");
    EXPECT_EQ(out.item142D, 4);
    EXPECT_EQ(out.item1431, 1u);
    EXPECT_EQ(out.item1433, 0u);
    EXPECT_EQ(out.item1435, 1u);
    // The request for 7 was TRUE here as well, but a version 3 record has its own value and that
    // one wins.
    EXPECT_EQ(out.item143A, 2);
    EXPECT_EQ(wide(out.item143C, 25), u"Host-3");
    EXPECT_EQ(wide(out.item143E, 17), u"aG9z");
    EXPECT_EQ(wide(out.item1436, 33), u"Mail-3");
    EXPECT_EQ(wide(out.item1437, 17), u"bWFp");
    EXPECT_EQ(wide(out.item1438, 33), u"Server-3");
    EXPECT_EQ(wide(out.item1440, 25), u"Acc-3");
    EXPECT_EQ(wide(out.item1441, 17), u"YWNj");
    EXPECT_EQ(out.item143F, 9);

    // A version above the present one is refused: the upgrade returns 0, and the setter passes
    // that on as -10 instead of storing the record.
    std::vector<BYTE> v5(984, 0);
    v5[0] = 5;
    EXPECT_EQ(dma_UpgradeUserSettingInfo(reinterpret_cast<UserSettingInfo*>(v5.data()), &out, TRUE), 0);
    DmaClient client;
    EXPECT_EQ(DMA_SetUserSettingInfo(client.get(), reinterpret_cast<UserSettingInfo*>(v5.data())), -10);
}

TEST(DmaRecordsTest, SetUserSettingInfoUpgradesWithTheStoredRequest)
{
    DmaClient client;
    std::vector<BYTE> v1(984, 0);
    v1[0] = 1;
    putWide(&v1[164], u"Acct");
    // The setter has no argument for the request and takes it from this stored item, passing it to
    // the upgrade: 1 leads to 7 in item 0x143A, 0 leads to 0.
    client.printer[3844] = 1;  // item 0x142B asks for 7
    ASSERT_EQ(DMA_SetUserSettingInfo(client.get(), reinterpret_cast<UserSettingInfo*>(v1.data())), 1);
    EXPECT_EQ(client.printer[4172], 7);  // item 0x143A
    // Only the low byte of the first wide character is looked at. The text came from byte 164 of
    // the old image, the version 1 place of item 0x1409.
    EXPECT_EQ(client.printer[1134], u'A');  // item 0x1409
    client.printer[3844] = 0;
    // The first call left 7 here, so it is cleared together with the request before the second
    // run.
    client.printer[4172] = 0;
    ASSERT_EQ(DMA_SetUserSettingInfo(client.get(), reinterpret_cast<UserSettingInfo*>(v1.data())), 1);
    EXPECT_EQ(client.printer[4172], 0);
}

TEST(DmaRecordsTest, NamedRecordsAreAppliedAccessedAndDeleted)
{
    DmaClient client;
    RecordList list(client->kind2, 2, 308);
    // The first slot is taken by another name, so the new record has to go into the second one.
    list.states[0] = 1;
    putWide(list.at(0, 308), u"Other");
    putWide(&client.devmode[382], u"Overlay text");  // item 297
    client.devmode[580] = 0x44;                      // item 301

    // With 1 as the third argument a new record may be created in a free slot. With 0 the name
    // must already be in the list, otherwise the call returns -22; any other value gives -23.
    EXPECT_EQ(DMA_ApplyData(client.get(), 2, 1, "Draft"), 1);
    EXPECT_EQ(list.states[1], 1);
    const auto* record = reinterpret_cast<const DmaRecord2*>(list.at(1, 308));
    EXPECT_EQ(wide(record->name, 33), u"Draft");
    EXPECT_EQ(record->item301, 0x44u);

    // The settings are wiped first, so what is found after the next call can only have come from
    // the record.
    std::memset(&client.devmode[382], 0, 66);
    client.devmode[580] = 0;
    ASSERT_EQ(DMA_AccessibleData(client.get(), 2, "Draft"), 1);
    EXPECT_EQ(client.devmode[580], 0x44);
    // The record stores the name it was applied under, and accessing it writes that name to item
    // 297. The byte is therefore the D of "Draft" and not the O of "Overlay text".
    EXPECT_EQ(client.devmode[382], u'D');

    EXPECT_EQ(DMA_DeleteData(client.get(), 2, "Draft"), 1);
    // Deleting only sets the state to 2 and leaves the name in place. That is why a second delete
    // still finds the record, and why applying with 0 brings it back to state 1, while access
    // refuses it until then.
    EXPECT_EQ(list.states[1], 2);
    EXPECT_EQ(DMA_AccessibleData(client.get(), 2, "Draft"), -22);
    EXPECT_EQ(DMA_DeleteData(client.get(), 2, "Draft"), 1);  // found again, still deleted
    EXPECT_EQ(DMA_ApplyData(client.get(), 2, 0, "Draft"), 1);
    EXPECT_EQ(list.states[1], 1);
    EXPECT_EQ(DMA_AccessibleData(client.get(), 2, "draft"), -22);  // exact match only
    // Kind 4 records cannot be deleted, -21, and for kind 5 the call does not apply at all, -19.
    EXPECT_EQ(DMA_DeleteData(client.get(), 4, "1"), -21);
    EXPECT_EQ(DMA_DeleteData(client.get(), 5, "1"), -19);
    EXPECT_EQ(DMA_ApplyData(client.get(), 3, 0, "None"), -22);
    EXPECT_EQ(DMA_ApplyData(client.get(), 2, 2, "Draft"), -23);
    EXPECT_EQ(DMA_ApplyData(client.get(), 6, 1, "Draft"), -19);

    char name[16];
    // Three bytes are too few for "Draft", so the call returns -5 and sets size to 6, five
    // characters and the terminator. The next call relies on that value.
    DWORD size = 3;
    EXPECT_EQ(DMA_GetNameFromInfo(record, 2, &size, name), -5);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(DMA_GetNameFromInfo(record, 2, &size, name), 1);
    EXPECT_STREQ(name, "Draft");
    // Kind 5 records are chosen by number and have no name to return.
    EXPECT_EQ(DMA_GetNameFromInfo(record, 5, &size, name), -19);
}

TEST(DmaRecordsTest, NumberedQuadFollowsTheOrientationBothWays)
{
    // Items 1825-1828 (extension bytes 2052-2064) hold A, B, C, D. In orientation order the
    // quad is {1827, 1828, 1826, 1825} = {C, D, B, A}; orientation 1 stores it as
    // {v0, v1, v3, v2} = {C, D, A, B}, orientation 2 as {v2, v3, v0, v1} = {B, A, C, D}.
    struct Case {
        SHORT orientation;
        LONG stored[4];
    };
    const LONG A = 11, B = 22, C = 33, D = 44;
    for (const Case& c : {Case{1, {C, D, A, B}}, Case{2, {B, A, C, D}}}) {
        DmaClient client;
        RecordList list(client->kind4, 1, 20);
        setOrientation(client, c.orientation);
        setExtensionLong(client, 2052, A);
        setExtensionLong(client, 2056, B);
        setExtensionLong(client, 2060, C);
        setExtensionLong(client, 2064, D);
        // Reading the number stops at the first character that is no digit, so "12a" is stored as
        // 12 and can be found again as "12" below.
        ASSERT_EQ(DMA_ApplyData(client.get(), 4, 1, "12a"), 1);
        const auto* record = reinterpret_cast<const DmaRecord4*>(list.at(0, 20));
        EXPECT_EQ(record->number, 12);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(record->quad[i], c.stored[i]) << c.orientation << " " << i;

        // Clearing the four items proves that the values checked below were restored from the
        // record.
        for (DWORD offset : {2052u, 2056u, 2060u, 2064u})
            setExtensionLong(client, offset, 0);
        // Reading back applies the same reordering again, which undoes itself. For orientation 2
        // the stored {B, A, C, D} becomes {C, D, B, A} and is then spread over items 1827, 1828,
        // 1826 and 1825.
        ASSERT_EQ(DMA_AccessibleData(client.get(), 4, "12"), 1);
        EXPECT_EQ(extensionLong(client, 2052), A);
        EXPECT_EQ(extensionLong(client, 2056), B);
        EXPECT_EQ(extensionLong(client, 2060), C);
        EXPECT_EQ(extensionLong(client, 2064), D);
        // Accessing a numbered record also stores its number in the settings.
        EXPECT_EQ(client.devmode[1576 + 2048], 12);  // item 1824
        char name[8];
        DWORD size = sizeof name;
        EXPECT_EQ(DMA_GetNameFromInfo(record, 4, &size, name), 1);
        EXPECT_STREQ(name, "12");
    }
}

TEST(DmaRecordsTest, FaxDestinationsAreSelectedByIndex)
{
    DmaClient client;
    RecordList list(client->kind5, 3, 742);
    // One slot of each state: in use, free and deleted.
    list.states = {1, 0, 2};
    // Item 1795 (extension 14, 258 bytes) and 1810 (1118).
    putWide(&client.devmode[1576 + 14], u"+44 20 7946 0000");
    client.devmode[1576 + 1118] = 5;
    // For this kind the name argument is not a string. The pointer carries a number counted from
    // 1, so 2 means the record at index 1, and it must never be dereferenced.
    const char* second = reinterpret_cast<const char*>(uintptr_t(2));
    // With 0 as the third argument a free slot is refused, so a destination has to be in use
    // before it can be overwritten.
    EXPECT_EQ(DMA_ApplyData(client.get(), 5, 0, second), -20);  // free
    list.states[1] = 1;
    ASSERT_EQ(DMA_ApplyData(client.get(), 5, 0, second), 1);
    const auto* record = reinterpret_cast<const DmaRecord5*>(list.at(1, 742));
    EXPECT_EQ(wide(record->item1795, 129), u"+44 20 7946 0000");
    EXPECT_EQ(record->item1810, 5);
    // Applying a destination also leaves the tag at the start of the fax block, which the other
    // fax calls look for.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(client.fax.data())), u"DFAX001");

    std::memset(&client.devmode[1576 + 14], 0, 258);
    ASSERT_EQ(DMA_AccessibleData(client.get(), 5, second), 1);
    EXPECT_EQ(client.devmode[1576 + 14], u'+');
    const char* third = reinterpret_cast<const char*>(uintptr_t(3));
    const char* fourth = reinterpret_cast<const char*>(uintptr_t(4));
    EXPECT_EQ(DMA_AccessibleData(client.get(), 5, third), -20);  // deleted
    // Four is beyond the three records, and a null pointer is number 0, which names none because
    // counting starts at 1.
    EXPECT_EQ(DMA_AccessibleData(client.get(), 5, fourth), -20);
    EXPECT_EQ(DMA_AccessibleData(client.get(), 5, nullptr), -20);
    list.states[2] = 0;
    EXPECT_EQ(DMA_ApplyData(client.get(), 5, 0, third), -20);
    // An empty list is refused with the same code, even when a new record is asked for.
    client->kind5.count = 0;
    EXPECT_EQ(DMA_ApplyData(client.get(), 5, 1, nullptr), -20);
}

TEST(DmaRecordsTest, RefusedNamesChangeNothing)
{
    struct Case {
        DWORD kind;
        const char* name;
        bool withFax;
    };
    const std::string tooLong(33, 'n'), tooLong3(41, 'm');
    // A number must start with a digit and lie between 1 and 65535. A kind 2 name may have at most
    // 32 characters, as the 33rd place of its field is for the terminator. Kind 5 is refused here
    // because the client has no fax block.
    const Case cases[] = {
        {4, "0", true},     {4, "65536", true}, {4, "123456", true}, {4, "x1", true},
        {4, "", true},      {2, tooLong.c_str(), true}, {3, tooLong3.c_str(), true},
        {5, nullptr, false},
    };
    for (const Case& c : cases) {
        DmaClient client;
        if (!c.withFax)
            client->fax = nullptr;
        const DWORD stride = DWORD(DMA_QueryStructSize(c.kind));
        DmaRecordList* list = c.kind == 2 ? &client->kind2 : c.kind == 3 ? &client->kind3 : c.kind == 4 ? &client->kind4 : &client->kind5;
        // The one slot is free, so the refusal cannot come from a full list, and the 0xAB filling
        // makes any byte written before the refusal visible.
        RecordList records(*list, 1, stride, 0xAB, 0);
        const std::vector<BYTE> before = records.records;
        EXPECT_EQ(DMA_ApplyData(client.get(), c.kind, 1, c.name), -10) << c.kind << " " << (c.name ? c.name : "");
        EXPECT_EQ(records.records, before) << c.kind;
        EXPECT_EQ(records.states[0], 0) << c.kind;
    }
}

TEST(DmaRecordsTest, ClientRecordsAreReadOnlyInsideTheirFields)
{
    // A kind-2 name that fills its 66 bytes, at the end of readable memory.
    GuardedBytes name(66);
    // Copies one wide character at a time without its terminator, so 33 of them fill exactly 66
    // bytes. A read of a 34th would leave the buffer.
    for (int i = 0; i < 33; ++i)
        std::memcpy(name.data() + 2 * i, u"N", 2);
    char buffer[64];
    DWORD size = sizeof buffer;
    EXPECT_EQ(DMA_GetNameFromInfo(name.data(), 2, &size, buffer), 1);
    EXPECT_EQ(std::string(buffer), std::string(33, 'N'));

    // A kind-3 record whose last text (item 1823) fills its field without a terminator.
    DmaClient client;
    GuardedBytes record(706);
    std::memset(record.data(), 0, 706);
    putWide(record.data(), u"Cover");
    // The field starts at 644 and 31 characters of two bytes reach 706, the very end of the
    // record. Unlike the unterminated name above, which is cut at its field, such a text makes the
    // access fail with -10.
    for (int i = 0; i < 31; ++i)
        std::memcpy(record.data() + 644 + 2 * i, u"x", 2);
    BYTE state = 1;
    client->kind3 = {1, 706, &state, record.data()};
    EXPECT_EQ(DMA_AccessibleData(client.get(), 3, "Cover"), -10);

    // Fax texts: one character more than allowed, and no terminator.
    GuardedBytes first(41), second(671);
    // The limits are 40 and 670 characters, so one more without a zero is enough to decide. The
    // length check must not look any further, as the buffer ends there.
    std::memset(first.data(), 'f', 41);
    std::memset(second.data(), 's', 671);
    EXPECT_EQ(dma_SetFaxText(0xA001, client.fax.data(), first.chars()), -6);
    EXPECT_EQ(dma_SetFaxText(0xA002, client.fax.data(), second.chars()), -6);
}

TEST(DmaRecordsTest, FaxHeaderTextsAndCount)
{
    DmaClient client;
    const std::string forty(40, 'a'), fortyOne(41, 'b'), long670(670, 'c');
    EXPECT_EQ(DMA_SetStringData(client.get(), 0xA001, forty.c_str(), 40), 1);
    EXPECT_EQ(DMA_SetStringData(client.get(), 0xA001, fortyOne.c_str(), 41), -6);
    EXPECT_EQ(DMA_SetStringData(client.get(), 0xA002, long670.c_str(), 670), 1);
    const auto* header = reinterpret_cast<const DmaFaxHeader*>(client.fax.data());
    EXPECT_EQ(std::u16string(header->tag), u"DFAX001");
    EXPECT_EQ(wide(header->text1, 41), std::u16string(40, u'a'));
    EXPECT_EQ(header->text1[40], 0);
    EXPECT_EQ(wide(header->text2, 671).size(), 670u);
    DWORD length = 0;
    // Without a buffer the call reports the length needed, which includes the terminator: 40 + 1 =
    // 41.
    EXPECT_EQ(DMA_GetStringData(client.get(), 0xA001, nullptr, &length), -5);
    EXPECT_EQ(length, 41u);
    char buffer[64];
    // Forty has room for the characters but not for the terminator, so it is refused and length is
    // set to 41, which the following call uses.
    length = 40;
    EXPECT_EQ(DMA_GetStringData(client.get(), 0xA001, buffer, &length), -5);
    EXPECT_EQ(length, 41u);
    EXPECT_EQ(DMA_GetStringData(client.get(), 0xA001, buffer, &length), 1);
    EXPECT_EQ(std::string(buffer), forty);
    // An id other than the two fax texts, or a missing block, gives -1 and not the -6 of a text
    // that is too long.
    EXPECT_EQ(dma_SetFaxText(0xA003, client.fax.data(), "x"), -1);
    EXPECT_EQ(dma_SetFaxText(0xA001, nullptr, "x"), -1);

    client.devmode[1450] = 3;  // item 380
    // TRUE adds to the stored count, 3 + 2 = 5, and FALSE replaces it. The new count goes to the
    // fax block and to item 380 alike.
    EXPECT_EQ(DMA_SetFaxAddressNum(client.get(), 2, TRUE), 1);
    DWORD count = 0;
    EXPECT_EQ(DMA_GetFaxAddressNum(client.fax.data(), &count), 1);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(client.devmode[1450], 5);
    // The sum is what counts: 5 - 6 = -1 is below zero and refused. The 70000 that follows is
    // refused as too large, although nothing is added to it.
    EXPECT_EQ(DMA_SetFaxAddressNum(client.get(), -6, TRUE), -10);
    EXPECT_EQ(DMA_SetFaxAddressNum(client.get(), 70000, FALSE), -10);
    EXPECT_EQ(DMA_SetFaxAddressNum(client.get(), 1, FALSE), 1);
    EXPECT_EQ(client.devmode[1450], 1);

    // Any of the tag's sixteen bytes differing refuses the block.
    for (int i = 0; i < 16; ++i) {
        // A fresh copy for each round keeps exactly one byte wrong at a time. The tag takes 16
        // bytes, seven wide characters and their terminator, and flipping a bit with ^ changes a
        // byte whatever its value.
        std::vector<BYTE> block(client.fax.begin(), client.fax.begin() + 1442);
        block[size_t(i)] ^= 0x20;
        EXPECT_EQ(DMA_GetFaxAddressNum(block.data(), &count), -10) << i;
    }
    EXPECT_EQ(DMA_GetFaxAddressNum(nullptr, &count), -10);
    // Without a fax block both the count and the texts are refused with -10, although the other
    // buffers are still there.
    client->fax = nullptr;
    EXPECT_EQ(DMA_SetFaxAddressNum(client.get(), 1, FALSE), -10);
    EXPECT_EQ(DMA_GetStringData(client.get(), 0xA001, buffer, &length), -10);
}

}  // namespace
