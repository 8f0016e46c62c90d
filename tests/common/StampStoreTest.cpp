// Stamps: the per-user key seeded from the machine key or the built-in stamps (and nothing left
// behind when seeding fails), the built-in records from the resource strings, and every stamp
// operation with its result codes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "Memory.h"
#include "PerUserModel.h"
#include "Registry.h"
#include "StampSeed.h"
#include "reg_UserRegistry.h"
#include "stamp_Store.h"

namespace {

void placeResources()
{
    std::error_code ignored;
    // An existing copy is kept, and the error code stops copy_file from throwing. If the copy
    // fails, the trouble shows later as wrong strings in the tests that read resources.
    std::filesystem::copy_file(ZEPH_RESOURCE_FILE, DddModels::get().hostPath("zephres.zrs"),
                               std::filesystem::copy_options::skip_existing, ignored);
}

// The key's path below HKEY_CURRENT_USER: 0 asks for the key that holds the stamp values, 1 for
// the one that holds "Stamp Version". A refused request gives an empty string.
std::u16string userPath(const PerUserPrinter& printer, int which)
{
    WCHAR path[kRegUserPathChars];
    if (reg_GetStampsKeyPath(printer.handle, printer.context, path, kRegUserPathChars, which) != 1)
        return {};
    return path;
}

// Failures come back as marked texts instead of stopping the test, so a failed comparison shows
// whether the key or the value was missing. A value of another type than REG_SZ counts as no
// value.
std::u16string textValue(HKEY root, const std::u16string& path, const char16_t* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != 0)
        return u"<no key>";
    // The zeros end the text even if the value was stored without a terminator, as long as it has
    // fewer than 64 characters.
    WCHAR text[64] = {};
    DWORD type = 0, size = sizeof text;
    const LONG status = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    // Closed before the status is looked at, so a failed query leaves no handle behind for the
    // PLT_OpenRegistryKeys checks.
    RegCloseKey(key);
    return status == 0 && type == REG_SZ ? std::u16string(text) : u"<no value>";
}

// Splits a list of null-terminated names that ends with an empty one. For "ab\0c\0\0" it takes
// "ab" at 0 and "c" at 3, then stops at the null at 5.
std::vector<std::u16string> names(const std::vector<WCHAR>& list)
{
    std::vector<std::u16string> out;
    for (size_t at = 0; at < list.size() && list[at] != 0;) {
        out.emplace_back(&list[at]);
        // The extra 1 steps over the terminator; without it the loop would stop after the first
        // name.
        at += out.back().size() + 1;
    }
    return out;
}

// Makes a string of the fixed array so that EXPECT_EQ compares characters and not addresses. The
// face name must have its terminator inside the array.
std::u16string face(const LOGFONTW& font)
{
    return std::u16string(font.lfFaceName);
}

// Each test starts without any key, so whether the store seeds or reads depends only on what the
// test itself writes. Clearing again afterwards keeps stamps and machine keys from reaching later
// tests.
class StampStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without the
        // model.
        ASSERT_TRUE(perUserModel());
        placeResources();
        PLT_ClearRegistry();
    }
    void TearDown() override { PLT_ClearRegistry(); }
};

}  // namespace

// The built-in stamps as the resource file gives them: a row's numbers with the strings' texts.
TEST_F(StampStoreTest, BuiltinRecordsComeFromTheRowAndTheResourceStrings)
{
    // Left without an initialiser on purpose of the checks below: the values they compare have to
    // come from the load.
    StampRecord record;
    ASSERT_EQ(stamp_LoadBuiltin(&record, stamp_BuiltinRow(2)), 1);
    EXPECT_EQ(std::u16string(record.name), u"Preliminary");
    EXPECT_EQ(std::u16string(record.text), u"PRELIMINARY");
    // Bytes 196-215 worked by hand from row 2: 13311 (FF 33 00 00), 1 (01 00), reserved (00 00),
    // flag 0, 1 (01 00), 769 (01 03), flag 0.
    const BYTE fields[20] = {0xFF, 0x33, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0x01, 0x03, 0, 0, 0, 0};
    // Comparing raw bytes at a fixed offset checks the layout together with the values. Records
    // are stored as plain memory, so a moved field would misread stamps that are already saved.
    EXPECT_EQ(std::memcmp(reinterpret_cast<const BYTE*>(&record) + 196, fields, sizeof fields), 0);
    EXPECT_EQ(record.value308, 1000);
    EXPECT_EQ(record.path[0], 0);
    EXPECT_EQ(record.font.lfHeight, 96) << "points, as the overlay's size list and drawing take them";
    // LOGFONTW counts angles in tenths of a degree, so 450 is 45 degrees.
    EXPECT_EQ(record.font.lfEscapement, 450);
    EXPECT_EQ(record.font.lfOrientation, 450);
    EXPECT_EQ(record.font.lfWeight, 700);
    EXPECT_EQ(record.font.lfCharSet, 1);
    EXPECT_EQ(record.font.lfQuality, 2);
    EXPECT_EQ(face(record.font), u"DejaVu Sans");
    // Rows run from 0 to 6: row 0 is the fallback named "Stamp", rows 1 to 6 are the stamps that
    // get seeded and listed. Row 7 is the first one past the end.
    EXPECT_EQ(stamp_BuiltinRow(7), nullptr);

    LOGFONTW font{};
    ASSERT_EQ(stamp_GetDefaultFont(&font), 1);
    EXPECT_EQ(font.lfHeight, 48);
    EXPECT_EQ(font.lfWeight, 400);
    EXPECT_EQ(font.lfQuality, 2);
    EXPECT_EQ(face(font), u"DejaVu Sans");
    // Built-in names are matched with their letter case, so "final" is not one, and null is
    // answered with 0.
    EXPECT_EQ(stamp_IsBuiltinName(u"Final"), 1);
    EXPECT_EQ(stamp_IsBuiltinName(u"final"), 0);
    EXPECT_EQ(stamp_IsBuiltinName(nullptr), 0);
}

// A string that can't be found does not fail the load: texts and the face become "Undefined",
// numbers become 0.
TEST_F(StampStoreTest, MissingStringsGiveUndefinedAndZero)
{
    // Ids the resource file does not hold.
    BuiltinStampRow row = *stamp_BuiltinRow(1);
    // The ids are changed in a copy, so the built-in table stays intact for other tests. The
    // orientation's id is left alone to show that one missing string does not affect the others.
    row.nameId = 60001;
    row.textId = 60002;
    row.font.heightId = 60003;
    row.font.escapementId = 60004;
    row.font.charSetId = 60005;
    row.font.faceId = 60006;
    StampRecord record;
    ASSERT_EQ(stamp_LoadBuiltin(&record, &row), 1);
    EXPECT_EQ(std::u16string(record.name), u"Undefined");
    EXPECT_EQ(std::u16string(record.text), u"Undefined");
    EXPECT_EQ(record.font.lfHeight, 0);
    EXPECT_EQ(record.font.lfEscapement, 0);
    EXPECT_EQ(record.font.lfCharSet, 0);
    EXPECT_EQ(record.font.lfOrientation, 450);  // its string is there
    EXPECT_EQ(face(record.font), u"Undefined");
}

// No key exists at the start, so the count itself has to create and fill it before it can answer.
TEST_F(StampStoreTest, TheFirstCountSeedsTheBuiltinStamps)
{
    PerUserPrinter printer(u"Stamp Seed");
    DWORD count = 0;
    ASSERT_EQ(stamp_Count(printer.handle, &count, printer.context), kStampOk);
    // Six and not seven, because the fallback in row 0 is not stored.
    EXPECT_EQ(count, 6u);
    EXPECT_EQ(textValue(HKEY_CURRENT_USER, userPath(printer, 1), u"Stamp Version"), u"0.01");
    // Both records start zeroed because memcmp below covers all 832 bytes, including any that
    // neither call writes.
    StampRecord stored{}, builtin{};
    ASSERT_EQ(stamp_GetStamp(printer.handle, u"Copy", &stored, 0, printer.context), kStampOk);
    ASSERT_EQ(stamp_LoadBuiltin(&builtin, stamp_BuiltinRow(3)), 1);
    EXPECT_EQ(std::memcmp(&stored, &builtin, sizeof stored), 0);
    // A null count pointer is refused even though the key exists by now.
    EXPECT_EQ(stamp_Count(printer.handle, nullptr, printer.context), kStampMissing);
    // Every key the calls opened has been closed again.
    EXPECT_EQ(PLT_OpenRegistryKeys(), 0);
}

// Breaks the seeding at one step after another. A half-filled key would look like a finished one
// to the next call, so after each failure the key must be gone and a second attempt must succeed.
TEST_F(StampStoreTest, AFailedSeedingLeavesNoUserKey)
{
    // Writes in order: the version, then the six stamps; then the two keys' creations.
    struct Case {
        const char* function;
        // Which call of that function fails, counted from 1 after the failure is armed.
        long nth;
        int answer;
    };
    std::vector<Case> cases;
    for (long n = 1; n <= 7; ++n)
        cases.push_back({"RegSetValueExW", n, kStampNoKey});
    // Failures are armed by function name, so the creations through RegCreateKeyExW and
    // RegCreateKeyW are each number 1 of their own function.
    cases.push_back({"RegCreateKeyExW", 1, kStampNoKey});
    cases.push_back({"RegCreateKeyW", 1, kStampNoKey});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " " + std::to_string(c.nth));
        // The retry at the end of a case leaves a seeded key. Without this clearing the next case
        // would find it and never reach the failing call.
        PLT_ClearRegistry();
        PerUserPrinter printer(u"Stamp Failure");
        // The path is fetched before the failure is armed, so nothing done here can use up the
        // armed call.
        const std::u16string path = userPath(printer, 0);
        PLT_FailRegistryCall(c.function, c.nth);
        DWORD count = 0;
        EXPECT_EQ(stamp_Count(printer.handle, &count, printer.context), c.answer);
        EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, path));
        HKEY key = nullptr;
        // The armed failure is spent, so this seeding runs through. It hands an open key to the
        // caller, who must close it.
        EXPECT_EQ(stamp_CreateUserStamps(&key, printer.handle, printer.context), kStampOk);
        RegCloseKey(key);
    }
    PLT_ClearRegistry();
    PerUserPrinter printer(u"Stamp Failure");
    HKEY key = nullptr;
    // The third write is the second stamp, after the version and the first stamp. Called directly,
    // the seeding names the cause, kStampWriteFailed, where stamp_Count above answers kStampNoKey.
    PLT_FailRegistryCall("RegSetValueExW", 3);
    EXPECT_EQ(stamp_CreateUserStamps(&key, printer.handle, printer.context), kStampWriteFailed);
    // After a failure the caller gets no handle and has nothing to close.
    EXPECT_EQ(key, nullptr);
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, userPath(printer, 0)));
    EXPECT_EQ(PLT_OpenRegistryKeys(), 0);
}

// A machine key takes the place of the built-in stamps when the user's key is first made.
TEST_F(StampStoreTest, AMachineKeyIsCopiedWhole)
{
    const std::u16string machine = std::u16string(kPerUserMachineBase) + u"Stamps";
    const StampRecord a = stampNamed(u"House", u"HOUSE"), b = stampNamed(u"Office");
    PLT_SetRegistryValue(HKEY_LOCAL_MACHINE, machine.c_str(), a.name, REG_BINARY, &a, sizeof a);
    PLT_SetRegistryValue(HKEY_LOCAL_MACHINE, machine.c_str(), b.name, REG_BINARY, &b, sizeof b);
    // The text differs from the built-in "0.01", so finding it in the user's key proves that it
    // was copied and not written anew.
    PLT_SetRegistryText(HKEY_LOCAL_MACHINE, (machine + u"\\Others").c_str(), u"Stamp Version", u"0.01-site");
    PerUserPrinter printer(u"Stamp Machine");
    DWORD count = 0;
    ASSERT_EQ(stamp_Count(printer.handle, &count, printer.context), kStampOk);
    // Two and not eight: the built-in stamps are not added to the machine's.
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(textValue(HKEY_CURRENT_USER, userPath(printer, 1), u"Stamp Version"), u"0.01-site");
    StampRecord got{};
    ASSERT_EQ(stamp_GetStamp(printer.handle, u"House", &got, 0, printer.context), kStampOk);
    EXPECT_EQ(std::u16string(got.text), u"HOUSE");
    // The call allocates the path and the caller releases it with GlobalFree.
    LPWSTR path = nullptr;
    ASSERT_EQ(stamp_GetMachineKeyPath(1, printer.context, &path), kStampOk);
    EXPECT_EQ(std::u16string(path), machine + u"\\Others");
    GlobalFree(path);
    EXPECT_EQ(stamp_GetMachineKeyPath(2, printer.context, &path), kStampMissing);
}

// Two rules side by side: looking up a stamp needs the exact letter case, while checking a new
// name ignores case for stored stamps.
TEST_F(StampStoreTest, NamesAreFoundExactlyButCheckedWithoutCase)
{
    PerUserPrinter printer(u"Stamp Names");
    // One stamp with text and one without, since the answers below depend on that difference.
    ASSERT_TRUE(seedUserStamps(printer.handle, printer.context, {stampNamed(u"Memo", u"MEMO"), stampNamed(u"Blank")}));
    struct Case {
        const char16_t* name;
        // Kind 1 singles out a stored stamp that has text, kind 2 one that has none. A match of
        // the other sort, or kind 0, is answered with kStampNameInUse.
        int kind;
        int answer;
    };
    // "Final" is not stored here, yet it is recognised as a built-in name. Only kind 1 gets the
    // special answer for it; kind 2 gets kStampNameInUse.
    const Case checks[] = {
        {nullptr, 1, kStampOk},
        {u"Final", 1, kStampBuiltinNameNewText},
        {u"Final", 2, kStampNameInUse},
        {u"memo", 1, kStampNameOfTextStamp},
        {u"MEMO", 2, kStampNameInUse},
        {u"memo", 0, kStampNameInUse},
        {u"blank", 1, kStampNameInUse},
        {u"BLANK", 2, kStampNameOfPlainStamp},
        {u"Fresh", 1, kStampOk},
    };
    // The message narrows the name character by character, which is enough for these ASCII names.
    // Null is handled apart because a string can't be made from it.
    for (const Case& c : checks)
        EXPECT_EQ(stamp_CheckName(printer.handle, c.name, printer.context, c.kind), c.answer)
            << (c.name != nullptr ? std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)) : "null")
            << " kind " << c.kind;
    EXPECT_EQ(stamp_Exists(printer.handle, u"Memo", printer.context), kStampOk);
    EXPECT_EQ(stamp_Exists(printer.handle, u"memo", printer.context), kStampMissing);
    // A built-in name has its own answer, even when the user's key holds no such stamp.
    EXPECT_EQ(stamp_Exists(printer.handle, u"Final", printer.context), kStampBuiltinName);
    EXPECT_EQ(stamp_Exists(printer.handle, nullptr, printer.context), kStampMissing);
    StampRecord got{};
    EXPECT_EQ(stamp_GetStamp(printer.handle, u"memo", &got, 0, printer.context), kStampMissing);

    std::vector<StampRecord> full;
    // Makes 32 names, the last letter running from 'A' to the character just before 'a'. One more
    // would give "sa", which differs from "sA" only in case.
    for (char16_t c = u'A'; c < u'A' + 32; ++c)
        full.push_back(stampNamed(std::u16string(u"s") + c));
    ASSERT_TRUE(seedUserStamps(printer.handle, printer.context, full));
    EXPECT_EQ(stamp_CheckName(printer.handle, u"Fresh", printer.context, 1), kStampListFull);
    // A name clash is reported ahead of the full list; "sa" matches the stored "sA".
    EXPECT_EQ(stamp_CheckName(printer.handle, u"sa", printer.context, 1), kStampNameInUse);
}

TEST_F(StampStoreTest, ListingNamesReportsTheSizeNeeded)
{
    PerUserPrinter printer(u"Stamp List");
    ASSERT_TRUE(seedUserStampNames(printer.handle, printer.context, {u"ab", u"c"}));
    // "ab\0c\0\0": 6 characters, 12 bytes.
    struct Case {
        // In bytes, not characters.
        DWORD given;
        bool buffer;
        int answer;
    };
    // Exactly 12 bytes suffice. 11 is a byte short, 10 lacks the closing null, 0 only asks for the
    // size, and the last case has no buffer whatever size it claims.
    for (const Case& c : {Case{0, true, kStampBufferTooSmall}, Case{12, true, kStampOk}, Case{11, true, kStampBufferTooSmall},
                          Case{10, true, kStampBufferTooSmall}, Case{100, false, kStampBufferTooSmall}}) {
        SCOPED_TRACE(c.given);
        std::vector<WCHAR> buffer(50, 0xEEEE);
        // The 99 makes sure that the count is really written, also when the buffer is refused.
        DWORD count = 99, size = c.given;
        EXPECT_EQ(stamp_ListNames(printer.handle, c.buffer ? buffer.data() : nullptr, &count, &size, printer.context),
                  c.answer);
        EXPECT_EQ(count, 2u);
        EXPECT_EQ(size, 12u);
        // The expected string is built with its length, 6, or it would end at the first null. In
        // the refused cases checking starts at given / 2: with 11 bytes, from index 5 on.
        if (c.answer == kStampOk) {
            EXPECT_EQ(std::u16string(buffer.data(), 6), std::u16string(u"ab\0c\0\0", 6));
        } else {
            // Nothing is written past the size given.
            for (size_t i = c.buffer ? c.given / 2 : 0; i < buffer.size(); ++i)
                EXPECT_EQ(buffer[i], 0xEEEE) << i;
        }
    }
    // Without a per-user key the built-in names are listed.
    std::vector<WCHAR> buffer(200);
    // The size is the buffer's 200 characters in bytes.
    DWORD count = 0, size = 400;
    ASSERT_EQ(stamp_ListNames(printer.handle, buffer.data(), &count, &size, nullptr), kStampOk);
    EXPECT_EQ(count, 6u);
    EXPECT_EQ(names(buffer), (std::vector<std::u16string>{u"Confidential", u"Preliminary", u"Copy", u"Urgent",
                                                          u"Approved", u"Final"}));
    // Here a null buffer with size 0 is a plain size query and answers kStampOk, unlike
    // stamp_ListNames, which reports kStampBufferTooSmall.
    DWORD needed = 0;
    EXPECT_EQ(stamp_ListBuiltinNames(nullptr, nullptr, &needed), kStampOk);
    EXPECT_EQ(needed, size);
    // One character less than needed.
    needed = size - 2;
    EXPECT_EQ(stamp_ListBuiltinNames(buffer.data(), &count, &needed), kStampBufferTooSmall);
}

// Counting and listing differ: the count takes in REG_BINARY values of any size, the list only
// whole records.
TEST_F(StampStoreTest, WalksPassOverValuesThatAreNoStamp)
{
    PerUserPrinter printer(u"Stamp Walk");
    // A stored name without its terminator in the field is read within the field.
    StampRecord unended = stampNamed(u"x");
    for (WCHAR& c : unended.name)
        c = u'n';
    ASSERT_TRUE(seedUserStamps(printer.handle, printer.context, {stampNamed(u"One"), unended}));
    HKEY key = nullptr;
    ASSERT_EQ(stamp_OpenUserKey(&key, printer.handle, printer.context), kStampOk);
    // One byte short of a record.
    const std::vector<BYTE> shorter(831, 1);
    ASSERT_EQ(RegSetValueExW(key, u"Short", 0, REG_BINARY, shorter.data(), DWORD(shorter.size())), 0);
    const std::u16string text = u"text";
    // 10 bytes are the four letters and the terminator.
    ASSERT_EQ(RegSetValueExW(key, u"Note", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), 10), 0);
    RegCloseKey(key);
    DWORD count = 0;
    ASSERT_EQ(stamp_Count(printer.handle, &count, printer.context), kStampOk);
    EXPECT_EQ(count, 3u);  // every REG_BINARY value
    std::vector<WCHAR> buffer(100);
    DWORD size = 200;
    ASSERT_EQ(stamp_ListNames(printer.handle, buffer.data(), &count, &size, printer.context), kStampOk);
    // "Short" was counted above but is left out here because of its size, and "Note" because it is
    // text.
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(names(buffer), (std::vector<std::u16string>{u"One", std::u16string(33, u'n')}));

    // A failed enumeration must not pass for the end of the values, or a partial count would be
    // reported as complete.
    PLT_FailRegistryCall("RegEnumValueW", 2);
    EXPECT_EQ(stamp_Count(printer.handle, &count, printer.context), kStampEnumFailed);
    // Deleting walks the values too, but reports the same kind of failure as kStampDeleteFailed.
    PLT_FailRegistryCall("RegEnumValueW", 1);
    EXPECT_EQ(stamp_Delete(printer.handle, u"One", printer.context), kStampDeleteFailed);
}

TEST_F(StampStoreTest, GettingAStamp)
{
    PerUserPrinter printer(u"Stamp Get");
    ASSERT_TRUE(seedUserStamps(printer.handle, printer.context, {stampNamed(u"Memo", u"MEMO")}));
    StampRecord fallback{};
    // Row 0 is the record returned when no name is given or a built-in name is unknown.
    ASSERT_EQ(stamp_LoadBuiltin(&fallback, stamp_BuiltinRow(0)), 1);
    EXPECT_EQ(std::u16string(fallback.name), u"Stamp");
    struct Case {
        const char16_t* name;
        // With 1 only the built-in stamps are searched. With 0 the user's are, and the built-in
        // ones just when there is no per-user key.
        int builtin;
        DdmContext* context;
        int answer;
        // Null where the call fails and the record's name is not checked.
        const char16_t* got;
    };
    const Case cases[] = {
        {nullptr, 0, printer.context, kStampOk, u"Stamp"},
        {u"Memo", 0, printer.context, kStampOk, u"Memo"},
        {u"Final", 0, printer.context, kStampMissing, nullptr},  // not among the user's
        {u"Memo", 1, printer.context, kStampOk, u"Stamp"},       // not built in: the fallback
        {u"Final", 1, printer.context, kStampOk, u"Final"},
        {u"Final", 0, nullptr, kStampOk, u"Final"},  // no key: the built-in stamp
        {u"Memo", 0, nullptr, kStampNoKey, nullptr},
    };
    for (const Case& c : cases) {
        // A new zeroed record for each case, so a name left by the case before can't satisfy the
        // check.
        StampRecord record{};
        EXPECT_EQ(stamp_GetStamp(printer.handle, c.name, &record, c.builtin, c.context), c.answer);
        if (c.got != nullptr) {
            EXPECT_EQ(std::u16string(record.name), c.got);
        }
    }
    // The stamp exists, but without a place to put it the answer is kStampMissing.
    EXPECT_EQ(stamp_GetStamp(printer.handle, u"Memo", nullptr, 0, printer.context), kStampMissing);
}

// A stamp saved with its height as a character height (negative, as earlier versions kept it)
// reads back in points, as the editor's size list and the preview take it; compared with that
// stamp in points it is the same stamp.
TEST_F(StampStoreTest, AStoredNegativeHeightReadsBackInPoints)
{
    PerUserPrinter printer(u"Stamp Heights");
    // Negative heights lose their sign, the others stay. The smallest LONG has no positive
    // counterpart, as 2147483648 does not fit, so it reads back as the largest, 2147483647.
    const LONG stored[] = {-48, 36, 0, std::numeric_limits<LONG>::min()};
    const LONG read[] = {48, 36, 0, std::numeric_limits<LONG>::max()};
    std::vector<StampRecord> records;
    for (size_t i = 0; i < std::size(stored); ++i) {
        records.push_back(stampNamed(u"h" + std::u16string(1, char16_t(u'0' + i)), u"T"));
        records.back().font.lfHeight = stored[i];
    }
    ASSERT_TRUE(seedUserStamps(printer.handle, printer.context, records));
    for (size_t i = 0; i < std::size(stored); ++i) {
        StampRecord got{};
        ASSERT_EQ(stamp_GetStamp(printer.handle, records[i].name, &got, 0, printer.context), kStampOk);
        EXPECT_EQ(got.font.lfHeight, read[i]) << "stored " << stored[i];
    }
    // The stored record still holds -48. It compares equal to 48 because the comparison works on
    // the height as read back, not on the stored bytes.
    StampRecord inPoints = records[0];
    inPoints.font.lfHeight = 48;
    EXPECT_EQ(stamp_Compare(printer.handle, &inPoints, printer.context), kStampOk);
}

TEST_F(StampStoreTest, DeletingSavingAndComparing)
{
    PerUserPrinter printer(u"Stamp Save");
    // "Final" and 31 others make 32, which is a full list. The save tests below depend on it.
    std::vector<StampRecord> stored = {stampNamed(u"Final", u"OWN")};
    for (char16_t c = u'A'; c < u'A' + 31; ++c)
        stored.push_back(stampNamed(std::u16string(u"s") + c, u"t"));
    ASSERT_TRUE(seedUserStamps(printer.handle, printer.context, stored));

    // A built-in name is refused and its stored record stays.
    EXPECT_EQ(stamp_Delete(printer.handle, u"Final", printer.context), kStampBuiltinName);
    EXPECT_EQ(stamp_Delete(printer.handle, u"Nothing", printer.context), kStampMissing);
    EXPECT_EQ(stamp_Delete(printer.handle, nullptr, printer.context), kStampMissing);
    DWORD count = 0;
    ASSERT_EQ(stamp_Count(printer.handle, &count, printer.context), kStampOk);
    // Still 32, so none of the refused deletions removed anything.
    EXPECT_EQ(count, 32u);

    StampRecord extra = stampNamed(u"Extra", u"E");
    // A new name is refused on a full list, while saving under the stored name "sB" replaces that
    // record and needs no room.
    EXPECT_EQ(stamp_Save(printer.handle, &extra, printer.context), kStampListFull);
    StampRecord replaced = stampNamed(u"sB", u"new text");
    ASSERT_EQ(stamp_Save(printer.handle, &replaced, printer.context), kStampOk);
    StampRecord got{};
    ASSERT_EQ(stamp_GetStamp(printer.handle, u"sB", &got, 0, printer.context), kStampOk);
    EXPECT_EQ(std::u16string(got.text), u"new text");
    // Removing one stamp leaves 31, so the save of "Extra" that was refused before now succeeds.
    ASSERT_EQ(stamp_Delete(printer.handle, u"sA", printer.context), kStampOk);
    ASSERT_EQ(stamp_Save(printer.handle, &extra, printer.context), kStampOk);
    // The record to be saved is already stored from the save above, so the comparisons below still
    // have it to match.
    PLT_FailRegistryCall("RegSetValueExW", 1);
    EXPECT_EQ(stamp_Save(printer.handle, &replaced, printer.context), kStampWriteFailed);
    EXPECT_EQ(stamp_Save(printer.handle, nullptr, printer.context), kStampMissing);

    // Quality and the string at 310 take no part; the text, the fields and the face do.
    StampRecord other = replaced;
    other.font.lfQuality = 5;
    other.path[0] = u'p';
    EXPECT_EQ(stamp_Compare(printer.handle, &other, printer.context), kStampOk);
    // Starts again from the stored record, so each comparison differs in one thing only.
    other = replaced;
    other.value210 = 1;
    EXPECT_EQ(stamp_Compare(printer.handle, &other, printer.context), kStampDifferent);
    other = replaced;
    other.font.lfFaceName[0] = u'A';
    EXPECT_EQ(stamp_Compare(printer.handle, &other, printer.context), kStampDifferent);
    other = replaced;
    // Turns "new text" into "New text": a change of letter case alone counts as different.
    other.text[0] = u'N';
    EXPECT_EQ(stamp_Compare(printer.handle, &other, printer.context), kStampDifferent);
    // Three separate answers: kStampNotFound for a name that is not stored, kStampMissing for a
    // null record, kStampNoKey without a context.
    other = stampNamed(u"Unknown");
    EXPECT_EQ(stamp_Compare(printer.handle, &other, printer.context), kStampNotFound);
    EXPECT_EQ(stamp_Compare(printer.handle, nullptr, printer.context), kStampMissing);
    EXPECT_EQ(stamp_Compare(printer.handle, &other, nullptr), kStampNoKey);
    EXPECT_EQ(PLT_OpenRegistryKeys(), 0);
}
