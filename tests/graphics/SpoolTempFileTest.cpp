/*
 * Drives a channel's temp file through the chn_ calls and checks each step from several sides: the
 * return value, the names on the test drive, the subkeys under TempFile and the fields of the
 * SpoolTempFile itself. The fixture points the registry code at a base key of its own and lends
 * the tests the channel's tempFile as record. The PLT_ calls set the clock, the folders, the
 * disk's room and failing calls, so each must come before the call it is to influence. The last
 * test plants records by hand and lets a channel open, then tmp_CleanLeftovers, clear them.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "ChannelFixture.h"
#include "LastError.h"
#include "System.h"
#include "tmp_Registry.h"

namespace {

// The closing backslash matters: subkey names are appended to the base as they are.
constexpr char16_t kBase[] = u"Software\\Dravik Tandrel\\QY VRN Printer Driver\\";

class SpoolTempFileTest : public ChannelFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first, since record takes an address inside the channel.
        ChannelFixture::SetUp();
        tmp_SetRegistryBase(kBase);
        record = &channel->tempFile;
    }
    void TearDown() override
    {
        // Ends the time a test may have fixed, so that it does not reach the next one.
        PLT_SetLocalTime(nullptr);
        ChannelFixture::TearDown();
    }
    // The recorded files' keys under the base, slashed as recorded.
    std::vector<std::u16string> records() const
    {
        std::vector<std::u16string> names;
        HKEY key = nullptr;
        // A key that cannot be opened gives an empty list, so an empty result means either no
        // TempFile key or no subkeys in it.
        if (RegOpenKeyW(HKEY_LOCAL_MACHINE, (std::u16string(kBase) + u"TempFile").c_str(), &key) != 0)
            return names;
        WCHAR name[MAX_PATH + 1];
        for (DWORD i = 0; RegEnumKeyW(key, i, name, MAX_PATH + 1) == 0; ++i)
            names.push_back(name);
        RegCloseKey(key);
        return names;
    }
    // A backslash separates key levels in the registry, so a path can only be a single key's name
    // with its slashes turned: C:\temp\a.tmp becomes C:/temp/a.tmp.
    static std::u16string slashed(std::u16string path)
    {
        for (char16_t& c : path)
            if (c == u'\\')
                c = u'/';
        return path;
    }
    // Writes only the record, never the file, so a test can pair it with a file that is missing,
    // free or held open.
    void recordLeftover(const std::u16string& path)
    {
        PLT_SetRegistryText(HKEY_LOCAL_MACHINE, (std::u16string(kBase) + u"TempFile\\" + slashed(path)).c_str(), u"",
                            u"[2020,01/01,00:00:00]");
    }
    SpoolTempFile* record = nullptr;
};

}

// The record exists exactly while its file does, its value the local time it was made.
TEST_F(SpoolTempFileTest, ATempFileIsRecordedInTheRegistryWhileItLives)
{
    // The third field is the weekday, which the record leaves out; the day is the 7 after it,
    // hence 03/07 in the expected value.
    const SYSTEMTIME fixed{2026, 3, 0, 7, 9, 5, 4, 0};
    PLT_SetLocalTime(&fixed);
    ASSERT_EQ(chn_CreateTempFile(record), 0);
    // A copy, because the second create below puts another name into record->name.
    const std::u16string name = record->name;
    // Searching backwards from position 0 can match only there, which makes this a test for a
    // prefix; the rest of the name varies.
    EXPECT_EQ(name.rfind(u"C:\\temp\\QYP", 0), 0u);
    EXPECT_EQ(tempNames().size(), 1u);
    EXPECT_EQ(records(), std::vector<std::u16string>{slashed(name)});
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyW(HKEY_LOCAL_MACHINE, (std::u16string(kBase) + u"TempFile\\" + slashed(name)).c_str(), &key), 0);
    WCHAR value[64];
    // The size is in bytes, not characters: 64 characters of two bytes make 128.
    DWORD size = sizeof value;
    ASSERT_EQ(RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size), 0);
    RegCloseKey(key);
    EXPECT_EQ(std::u16string(value), u"[2026,03/07,09:05:04]");
    EXPECT_EQ(chn_TempFileWritable(record), 1);
    EXPECT_EQ(chn_TempFileSize(record), 0);

    // A second file replaces the first, and its record the first's.
    ASSERT_EQ(chn_CreateTempFile(record), 0);
    EXPECT_NE(std::u16string(record->name), name);
    EXPECT_EQ(tempNames().size(), 1u);
    EXPECT_EQ(records(), std::vector<std::u16string>{slashed(record->name)});

    EXPECT_EQ(chn_DeleteTempFile(record), 0);
    EXPECT_TRUE(tempNames().empty());
    EXPECT_TRUE(records().empty());
    EXPECT_EQ(record->file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(chn_TempFileWritable(record), -1);
    // Without write access to the machine's keys the file works all the same.
    PLT_FailRegistryCall("RegCreateKeyW", 1);
    ASSERT_EQ(chn_CreateTempFile(record), 0);
    EXPECT_TRUE(records().empty());
    EXPECT_EQ(chn_WriteTempFile(record, "abc", 3), 3);
    EXPECT_EQ(chn_DeleteTempFile(record), 0);
}

TEST_F(SpoolTempFileTest, NamesComeFromTheFirstFolderThatGivesOneElseTheFixedName)
{
    // GetTempFileNameW fails for a folder that does not exist, so each fallback needs a real one.
    std::filesystem::create_directories(drive.path("win"));
    std::filesystem::create_directories(drive.path("sys"));
    std::filesystem::create_directories(drive.path("here"));
    PLT_SetFolder(PltFolder::Windows, u"C:\\win");
    PLT_SetFolder(PltFolder::System, u"C:\\sys");
    PLT_SetFolder(PltFolder::Current, u"C:\\here");
    struct Case {
        std::vector<const char*> denied;
        std::u16string expectedStart;
    };
    // The first rows deny one folder call more each time, so the name moves on to the next folder.
    // In the last row the folders are all there but no name can be made in them, which also ends
    // at the fixed name.
    const Case cases[] = {
        {{}, u"C:\\temp\\QYP"},
        {{"GetTempPathW"}, u"C:\\win\\QYP"},
        {{"GetTempPathW", "GetWindowsDirectoryW"}, u"C:\\sys\\QYP"},
        {{"GetTempPathW", "GetWindowsDirectoryW", "GetSystemDirectoryW"}, u"C:\\here\\QYP"},
        {{"GetTempPathW", "GetWindowsDirectoryW", "GetSystemDirectoryW", "GetCurrentDirectoryW"}, u"c:\\qyvrn.tmp"},
        {{"GetTempFileNameW"}, u"c:\\qyvrn.tmp"},
    };
    for (const Case& c : cases) {
        for (const char* call : c.denied)
            PLT_DenyFolderCall(call, true);
        WCHAR name[MAX_PATH];
        // The result is 1 for the fixed name too, so the caller cannot tell the fallback from it.
        EXPECT_EQ(util_GetTempFileName(name), 1);
        EXPECT_EQ(std::u16string(name).rfind(c.expectedStart, 0), 0u) << PLT_WideToUtf8(name);
        // Lifted again so that the next case starts with nothing denied.
        for (const char* call : c.denied)
            PLT_DenyFolderCall(call, false);
    }
    WCHAR other[MAX_PATH];
    EXPECT_EQ(util_GetTempFileNameEx(other, u"ZZ"), 1);
    EXPECT_EQ(std::u16string(other).rfind(u"C:\\temp\\ZZ", 0), 0u);
    // The fixed name is opened create-always like any other.
    PLT_DenyFolderCall("GetTempFileNameW", true);
    ASSERT_EQ(chn_CreateTempFile(record), 0);
    EXPECT_TRUE(std::filesystem::exists(drive.path("qyvrn.tmp")));
    EXPECT_EQ(chn_DeleteTempFile(record), 0);
    EXPECT_FALSE(std::filesystem::exists(drive.path("qyvrn.tmp")));
}

// Reads and seeks stay within the written size.
TEST_F(SpoolTempFileTest, ReadsAndSeeksNeverPassTheWrittenSize)
{
    ASSERT_EQ(chn_CreateTempFile(record), 0);
    const std::string bytes = patternBytes(100);
    ASSERT_EQ(chn_WriteTempFile(record, bytes.data(), 100), 100);
    // A null buffer is accepted for a length of 0 only.
    EXPECT_EQ(chn_WriteTempFile(record, nullptr, 0), 0);
    EXPECT_EQ(chn_WriteTempFile(record, nullptr, 1), -1);
    struct Case {
        LONGLONG seek;
        LONGLONG seekResult;
        DWORD read;
        LONGLONG readResult;
    };
    // With 100 bytes written, a read of 60 from 40 ends exactly at the limit and one of 61 is
    // refused whole, not shortened. Position 100 itself may be sought, 101 and -1 may not.
    const Case cases[] = {
        {0, 0, 100, 100},  {40, 40, 60, 60},  {40, 40, 61, -1}, {100, 100, 0, 0},
        {100, 100, 1, -1}, {101, -1, 0, -1}, {-1, -1, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seek);
        const LONGLONG at = chn_SeekTempFile(record, c.seek);
        EXPECT_EQ(at, c.seekResult);
        // After a refused seek there is nothing to read, so the read columns of those rows go
        // unused.
        if (at < 0)
            continue;
        char out[128] = {};
        EXPECT_EQ(chn_ReadTempFile(record, out, c.read), c.readResult);
        if (c.readResult > 0) {
            EXPECT_EQ(std::string(out, size_t(c.readResult)), bytes.substr(size_t(c.seek), size_t(c.readResult)));
        }
        // A refused read reads nothing: the position stays.
        if (c.readResult < 0) {
            EXPECT_EQ(record->position, ULONGLONG(c.seek));
        }
    }
    EXPECT_EQ(chn_SeekTempFileEnd(record), 100);
    EXPECT_EQ(chn_DeleteTempFile(record), 0);
}

// A full disk asks: OK writes the rest once the user made room, Cancel makes the file unusable.
TEST_F(SpoolTempFileTest, AFullDiskAsksAndCancelEndsTheFilesUse)
{
    ScriptedBoxes boxes;
    ASSERT_EQ(chn_CreateTempFile(record), 0);
    const std::string bytes = patternBytes(5000);
    // The 5000 bytes stop at 1000, the first OK makes room up to 2000, and the second lifts the
    // limit: two boxes, yet one call that returns the full 5000.
    PLT_SetDiskFullPoint(1000);
    boxes.answer(IDOK, [] { PLT_SetDiskFullPoint(2000); });
    boxes.answer(IDOK, [] { PLT_SetDiskFullPoint(PLT_NO_DISK_FULL); });
    EXPECT_EQ(chn_WriteTempFile(record, bytes.data(), 5000), 5000);
    EXPECT_EQ(chn_TempFileSize(record), 5000);
    std::string back(5000, '\0');
    ASSERT_EQ(chn_SeekTempFile(record, 0), 0);
    ASSERT_EQ(chn_ReadTempFile(record, back.data(), 5000), 5000);
    EXPECT_EQ(back, bytes);
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[0].caption, u"Printing");
    EXPECT_NE(boxes.shown()[0].text.find(u"free space on drive C."), std::u16string::npos);
    EXPECT_EQ(boxes.shown()[0].style, MB_OKCANCEL | MB_ICONINFORMATION | MB_SETFOREGROUND);

    // Only 10 of the next 20 bytes fit behind the 5000, so the box comes up again.
    PLT_SetDiskFullPoint(5010);
    boxes.answer(IDCANCEL);
    EXPECT_EQ(chn_SeekTempFileEnd(record), 5000);
    EXPECT_EQ(chn_WriteTempFile(record, bytes.data(), 20), -1);
    // With room on the disk again, the refusals below can only come from the Cancel.
    PLT_SetDiskFullPoint(PLT_NO_DISK_FULL);
    char out[4];
    EXPECT_EQ(chn_WriteTempFile(record, "abc", 3), -1);
    EXPECT_EQ(chn_ReadTempFile(record, out, 0), -1);
    EXPECT_EQ(chn_SeekTempFile(record, 0), -1);
    EXPECT_EQ(chn_SeekTempFileEnd(record), -1);
    EXPECT_EQ(chn_TempFileSize(record), -1);
    EXPECT_EQ(chn_TempFileWritable(record), -1);
    // The file stays open until it is deleted.
    EXPECT_NE(record->file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(chn_DeleteTempFile(record), 0);
}

TEST_F(SpoolTempFileTest, TheDiskFullBoxFallsBackToItsOwnTexts)
{
    ScriptedBoxes boxes;
    SpoolTempFile bare{};
    ASSERT_EQ(chn_InitTempFile(&bare, FALSE, nullptr), 0);
    std::u16string name = u"d:\\x.tmp";
    // Copy adds no terminator; the zeroed record supplies it.
    name.copy(bare.name, name.size());
    EXPECT_EQ(chn_AskWriteRetry(&bare), IDOK);
    name = u"\\x.tmp";
    // This name is 6 characters over one of 8, so without the 0 the old "mp" would stay at its
    // end.
    bare.name[name.copy(bare.name, name.size())] = 0;
    boxes.answer(IDCANCEL);
    EXPECT_EQ(chn_AskWriteRetry(&bare), IDCANCEL);
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[0].caption, u"Error");
    EXPECT_NE(boxes.shown()[0].text.find(u"disk space on D drive."), std::u16string::npos);
    // Without a drive letter a blank takes its place, hence three spaces in a row.
    EXPECT_NE(boxes.shown()[1].text.find(u"disk space on   drive."), std::u16string::npos);
}

// At each channel open the records of earlier jobs go: a missing file's record, a file no one
// holds with its record; a file another job holds unshared keeps its bytes; a file that cannot
// be deleted keeps its record, and the walk goes on past it.
TEST_F(SpoolTempFileTest, TheCleanupRemovesWhatEarlierJobsLeft)
{
    auto make = [&](const char* name) {
        // The stream is a temporary and closes at the end of the statement, so the file is not
        // held open when the cleanup comes.
        std::ofstream(drive.path(name)) << name;
        return u"C:\\" + PLT_Utf8ToWide(name);
    };
    const std::u16string gone = u"C:\\gone.tmp";
    const std::u16string left = make("left.tmp");
    const std::u16string held = make("held.tmp");
    const std::u16string busy = make("busy.tmp");
    const std::u16string later = make("later.tmp");
    for (const std::u16string& path : {gone, left, held, busy, later})
        recordLeftover(path);
    // Share mode 0 makes every other open of the file fail while this handle lives.
    HANDLE holder = CreateFileW(held.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // Others may read this file, but without FILE_SHARE_DELETE it cannot be deleted.
    HANDLE reader = CreateFileW(busy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);

    ASSERT_EQ(chn_OpenOnPrinter(channel, printer), 0);
    // The record of held.tmp is gone although its file stays; only busy.tmp keeps both.
    EXPECT_EQ(records(), std::vector<std::u16string>{slashed(busy)});
    EXPECT_FALSE(std::filesystem::exists(drive.path("left.tmp")));
    EXPECT_FALSE(std::filesystem::exists(drive.path("later.tmp")));
    EXPECT_TRUE(std::filesystem::exists(drive.path("held.tmp")));
    EXPECT_TRUE(std::filesystem::exists(drive.path("busy.tmp")));
    CloseHandle(holder);
    CloseHandle(reader);
    // With the reader closed, the record kept for busy.tmp lets this second pass find and delete
    // the file.
    EXPECT_EQ(tmp_CleanLeftovers(), 0);
    EXPECT_TRUE(records().empty());
    EXPECT_FALSE(std::filesystem::exists(drive.path("busy.tmp")));
    // Nothing ever recorded: the key cannot be opened.
    PLT_ClearRegistry();
    EXPECT_EQ(tmp_CleanLeftovers(), -1);
    // A record that cannot be deleted stops the walk.
    recordLeftover(gone);
    PLT_FailRegistryCall("RegDeleteKeyW", 1);
    EXPECT_EQ(tmp_CleanLeftovers(), -1);
    EXPECT_EQ(records().size(), 1u);
}
