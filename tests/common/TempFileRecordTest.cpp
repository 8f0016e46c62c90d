// Records of temporary document-property files: one record a file and window, numbered from the
// first free number, and purges that keep what a live sheet owns and remove what is gone or a
// week old (write times set with utimensat).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Path.h"
#include "PerUserModel.h"
#include "Registry.h"
#include "reg_TempFileRecords.h"
#include "support/PlainWindow.h"
#include "support/ScratchDir.h"

namespace {

// Checks how records of temporary files are added to a registry key and purged from it. Real files
// of a chosen age are made in a scratch directory, and entries naming them are written either
// directly or through the functions under test. After a purge the tests look at both sides, the
// values left in the key and the files left on disk. Owners are real windows, since a purge
// depends on whether the recorded window still exists and belongs to the recorded instance. Most
// tests use this key; those with a printer use the model's own keys.
constexpr char16_t kKey[] = u"Software\\Zeph\\Test\\TempFile";
// A made-up handle that only serves to tell instances apart. It can't be constexpr because of the
// reinterpret_cast.
const auto kInstance = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x7000));
constexpr time_t kDay = 86400;

struct Record {
    std::u16string name;
    std::u16string file;
    HWND owner;
    HINSTANCE instance;
};

// Reads the values in the order the registry lists them, which the tests compare as well. A
// missing key gives an empty list, just like a key without values.
std::vector<Record> records(const std::u16string& path = kKey)
{
    std::vector<Record> out;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != 0)
        return out;
    for (DWORD i = 0;; ++i) {
        // Must hold the longest name used below, "DFaxInfo_" and 260 digits, which is 269
        // characters.
        WCHAR name[300];
        VorezoZidTempEntry entry{};
        // RegEnumValueW overwrites both sizes with what it found, so they are set anew for each
        // value.
        DWORD chars = 300, type = 0, size = sizeof entry;
        if (RegEnumValueW(key, i, name, &chars, nullptr, &type, reinterpret_cast<BYTE*>(&entry), &size) != 0)
            break;
        // A value of another size can't be read as an entry. It is still listed by name, so a test
        // can see that a purge left it in place.
        if (size == sizeof entry)
            out.push_back({name, entry.fileName, entry.owner, entry.instance});
        else
            out.push_back({name, u"", nullptr, nullptr});
    }
    RegCloseKey(key);
    return out;
}

std::vector<std::u16string> names(const std::vector<Record>& list)
{
    std::vector<std::u16string> out;
    for (const Record& r : list)
        out.push_back(r.name);
    return out;
}

// Holds a scratch directory for real files and an emptied registry, with helpers that create a
// file and a record of it separately. That lets a test pair a record with a missing file.
class TempFileRecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.ok());
        PLT_ClearRegistry();
    }
    void TearDown() override { PLT_ClearRegistry(); }

    // A file last written the given number of days ago; its name in the driver's form.
    std::u16string file(const std::string& name, time_t daysAgo, time_t extraSeconds = 0)
    {
        const std::string host = dir.path(name);
        // The temporary stream is closed at the end of this statement, before the write time is
        // set; a later flush would bring the time back to now.
        std::ofstream(host) << "settings";
        // UTIME_OMIT leaves the access time alone. The write time goes back by whole days, so 6
        // days are 518400 seconds.
        const timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - daysAgo * kDay - extraSeconds, 0}};
        EXPECT_EQ(utimensat(AT_FDCWD, host.c_str(), times, 0), 0);
        return PLT_HostPathToWindows(host);
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(dir.path(name)); }
    // Writes the entry straight into the key, so a test can choose numbers, gaps and names that
    // adding a record would not produce.
    void record(const std::u16string& value, const std::u16string& path, HWND owner, HINSTANCE instance)
    {
        // The zeros end the file name, since the copy below brings no terminator. The path must
        // therefore be shorter than the field.
        VorezoZidTempEntry entry{};
        std::copy(path.begin(), path.end(), entry.fileName);
        entry.owner = owner;
        entry.instance = instance;
        PLT_SetRegistryValue(HKEY_CURRENT_USER, kKey, value.c_str(), REG_BINARY, &entry, sizeof entry);
    }

    ScratchDir dir;
};

}  // namespace

// A file registered from any page of a sheet is recorded for the sheet's top-level window, so
// several pages share one record.
TEST_F(TempFileRecordTest, OneRecordAFileAndTopLevelWindow)
{
    ASSERT_TRUE(perUserModel());
    PerUserPrinter printer(u"Temp Files");
    // top holds page and page holds other, while second stands alone. Only top and second are
    // given an instance.
    HWND top = PlainWindow(nullptr, kInstance);
    HWND page = PlainWindow(top, nullptr);
    HWND other = PlainWindow(page, nullptr);
    HWND second = PlainWindow(nullptr, kInstance);
    const std::u16string name = file("props.tmp", 0);
    reg_RegisterVorezoZidTempFile(printer.context, page, name.c_str());
    reg_RegisterVorezoZidTempFile(printer.context, other, name.c_str());
    const std::u16string key = std::u16string(kPerUserPrefix) + u"TempFile";
    std::vector<Record> got = records(key);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].name, u"DFaxInfo_1");
    EXPECT_EQ(got[0].file, name);
    EXPECT_EQ(got[0].owner, top);
    // The page was created without an instance, so this one must come from the top-level window.
    EXPECT_EQ(got[0].instance, kInstance);
    // The same file in another letter case is the same file.
    std::u16string shouted = name;
    for (char16_t& c : shouted)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - 32);
    reg_RegisterVorezoZidTempFile(printer.context, top, shouted.c_str());
    EXPECT_EQ(records(key).size(), 1u);
    // The same file under another top-level window gets a record of its own.
    reg_RegisterVorezoZidTempFile(printer.context, second, name.c_str());
    got = records(key);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].owner, second);
    DestroyWindow(top);
    DestroyWindow(second);
    // Destroying top takes its child windows along, down to the innermost.
    EXPECT_FALSE(IsWindow(other));
    EXPECT_EQ(PLT_OpenRegistryKeys(), 0);
}

TEST_F(TempFileRecordTest, ANewRecordTakesTheFirstFreeNumber)
{
    // Leaves number 2 free between two used ones.
    record(u"DFaxInfo_1", u"a", nullptr, nullptr);
    record(u"DFaxInfo_3", u"c", nullptr, nullptr);
    ASSERT_EQ(reg_AddVorezoZidTempEntry(kKey, u"b", nullptr, nullptr), 1);
    // The gap is filled before number 4 is used. The new record is listed last because the values
    // come in the order they were added.
    EXPECT_EQ(names(records()), (std::vector<std::u16string>{u"DFaxInfo_1", u"DFaxInfo_3", u"DFaxInfo_2"}));
    // 263 characters are recorded, 264 are not.
    EXPECT_EQ(reg_AddVorezoZidTempEntry(kKey, std::u16string(263, u'n').c_str(), nullptr, nullptr), 1);
    EXPECT_EQ(reg_AddVorezoZidTempEntry(kKey, std::u16string(264, u'n').c_str(), nullptr, nullptr), 0);
    // Three records and the one with 263 characters; the refused call wrote nothing.
    EXPECT_EQ(records().size(), 4u);
    EXPECT_EQ(records()[3].file, std::u16string(263, u'n'));
}

// A missing file always loses its record. Otherwise a live owner with the recorded instance keeps
// it, and without such an owner the file's age decides.
TEST_F(TempFileRecordTest, APurgeKeepsWhatALiveSheetOwnsAndRemovesWhatIsGoneOrAWeekOld)
{
    HWND live = PlainWindow(nullptr, kInstance);
    // The handle is kept after its window is destroyed, as in a record left behind by a closed
    // sheet.
    HWND gone = PlainWindow(nullptr, kInstance);
    DestroyWindow(gone);
    struct Case {
        const char* file;
        time_t daysAgo;
        bool present;
        HWND owner;
        HINSTANCE instance;
        bool kept;
    };
    const auto otherInstance = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x7100));
    // Seven days are 604800 seconds. The file is at least that old when the purge runs, so the
    // limit itself already counts as too old.
    const Case cases[] = {
        {"live-old", 30, true, live, kInstance, true},         // the sheet is open, however old
        {"missing", 0, false, live, kInstance, false},         // the file is gone, whatever the window
        {"six-days", 6, true, gone, kInstance, true},
        {"seven-days", 7, true, gone, kInstance, false},
        {"other-instance", 8, true, live, otherInstance, false},  // the handle now names another window
        {"fresh", 0, true, gone, kInstance, true},
    };
    // Gives each case its own number. The name is built from one digit, which is enough for up to
    // nine cases.
    int n = 1;
    for (const Case& c : cases) {
        const std::u16string name = c.present ? file(c.file, c.daysAgo) : PLT_HostPathToWindows(dir.path(c.file));
        record(u"DFaxInfo_" + std::u16string(1, static_cast<char16_t>(u'0' + n++)), name, c.owner, c.instance);
    }
    reg_PurgeVorezoZidTempKey(kKey);
    std::vector<std::u16string> kept;
    for (const Record& r : records())
        kept.push_back(r.name);
    EXPECT_EQ(kept, (std::vector<std::u16string>{u"DFaxInfo_1", u"DFaxInfo_3", u"DFaxInfo_6"}));
    // The file must go together with its record. For "missing" the expected answer is false either
    // way.
    for (const Case& c : cases)
        EXPECT_EQ(exists(c.file), c.present && c.kept) << c.file;
    DestroyWindow(live);
}

// Stale records next to each other both go: the walk starts again after each removal.
TEST_F(TempFileRecordTest, AdjacentStaleRecordsAllGo)
{
    HWND live = PlainWindow(nullptr, kInstance);
    for (int n = 1; n <= 5; ++n) {
        // All files are ten days old, so only the owner decides. Once record 2 is removed, record
        // 3 moves into its index, and a walk that simply went on to the next index would miss it.
        const bool stale = n == 2 || n == 3;
        const std::string name = "f" + std::to_string(n);
        record(u"DFaxInfo_" + std::u16string(1, static_cast<char16_t>(u'0' + n)), file(name, 10),
               stale ? nullptr : live, kInstance);
    }
    reg_PurgeVorezoZidTempKey(kKey);
    EXPECT_EQ(names(records()), (std::vector<std::u16string>{u"DFaxInfo_1", u"DFaxInfo_4", u"DFaxInfo_5"}));
    EXPECT_FALSE(exists("f2"));
    EXPECT_FALSE(exists("f3"));
    EXPECT_TRUE(exists("f4"));
    DestroyWindow(live);
}

TEST_F(TempFileRecordTest, OnlyDFaxInfoValuesAreRecords)
{
    // The prefix counts with its letter case and its underscore.
    EXPECT_EQ(reg_IsVorezoZidInfoName(u"DFaxInfo_1"), 1);
    EXPECT_EQ(reg_IsVorezoZidInfoName(u"dfaxinfo_1"), 0);
    EXPECT_EQ(reg_IsVorezoZidInfoName(u"DFaxInfo"), 0);
    EXPECT_EQ(reg_IsVorezoZidInfoName(nullptr), 0);
    // Every readable record here names a file that does not exist, so a purge that took it for its
    // own would remove it. What remains was passed over.
    const std::u16string missing = PLT_HostPathToWindows(dir.path("never"));
    record(u"dfaxinfo_1", missing, nullptr, nullptr);
    record(u"Other", missing, nullptr, nullptr);
    record(u"DFaxInfo_" + std::u16string(260, u'9'), missing, nullptr, nullptr);  // name too long
    PLT_SetRegistryValue(HKEY_CURRENT_USER, kKey, u"DFaxInfo_7", REG_BINARY, "short", 5);  // unreadable
    record(u"DFaxInfo_2", missing, nullptr, nullptr);
    reg_PurgeVorezoZidTempKey(kKey);
    // Only DFaxInfo_2 goes. It was added last, so the purge must have gone on past the four values
    // it leaves alone.
    EXPECT_EQ(names(records()), (std::vector<std::u16string>{u"dfaxinfo_1", u"Other", u"DFaxInfo_" + std::u16string(260, u'9'),
                                                             u"DFaxInfo_7"}));
}

TEST_F(TempFileRecordTest, CleanupPurgesBothKeysOfTheModelOrOfTheBasesGiven)
{
    ASSERT_TRUE(perUserModel());
    PerUserPrinter printer(u"Temp Cleanup");
    const std::u16string gone = PLT_HostPathToWindows(dir.path("gone"));
    const std::u16string keyA = std::u16string(kPerUserMachineBase) + u"VorezoZid\\TempFile";
    const std::u16string keyB = std::u16string(kPerUserPrefix) + u"TempFile";
    // Writes one stale record into each key. A failed ASSERT leaves only the lambda, not the test
    // around it.
    auto seed = [&] {
        ASSERT_EQ(reg_AddVorezoZidTempEntry(keyA.c_str(), gone.c_str(), nullptr, nullptr), 1);
        ASSERT_EQ(reg_AddVorezoZidTempEntry(keyB.c_str(), gone.c_str(), nullptr, nullptr), 1);
    };
    seed();
    reg_CleanupVorezoZidTempFiles(nullptr, kPerUserMachineBase, nullptr);  // both bases needed
    EXPECT_EQ(records(keyA).size(), 1u);
    // With a context the two key paths come from the model, and no bases are needed.
    reg_CleanupVorezoZidTempFiles(printer.context, nullptr, nullptr);
    EXPECT_TRUE(records(keyA).empty());
    EXPECT_TRUE(records(keyB).empty());
    // The cleanup before emptied both keys, so they are filled again to test the call that gets
    // its bases directly.
    seed();
    reg_CleanupVorezoZidTempFiles(nullptr, kPerUserMachineBase, kPerUserPrefix);
    EXPECT_TRUE(records(keyA).empty());
    EXPECT_TRUE(records(keyB).empty());
    WCHAR path[100];
    // The size counts characters including the terminator: the path's bare length is refused, one
    // more is enough.
    EXPECT_EQ(reg_FormatModelKeyPath(printer.context, 1, u"TempFile", path, DWORD(keyB.size())), 0);
    ASSERT_EQ(reg_FormatModelKeyPath(printer.context, 1, u"TempFile", path, DWORD(keyB.size() + 1)), 1);
    EXPECT_EQ(std::u16string(path), keyB);
    EXPECT_EQ(reg_FormatModelKeyPath(printer.context, 5, nullptr, path, 100), 0);
}
