// The seeded spooler store, private profile files (Python's configparser as the referee), the
// folder and find services, the formatter, the test clock and the debugger capture.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "CodePage.h"
#include "File.h"
#include "Format.h"
#include "LastError.h"
#include "Path.h"
#include "Profile.h"
#include "Registry.h"
#include "Spooler.h"
#include "System.h"
#include "support/PythonReferee.h"
#include "support/ScratchDir.h"

namespace {

// Gives a printer with every field filled that the queries below read. The DEVMODE is 236 bytes
// holding the low byte of i * 7, so byte 37 is 259 - 256 = 3. No value repeats within that length,
// so a copy shifted by even one byte fails the comparison.
PltPrinter seeded()
{
    PltPrinter p;
    p.name = u"Zeph Office";
    p.driverName = u"Zeph Driver";
    p.driverPath = u"\\opt\\zeph\\libzephren.so";
    p.dataFile = u"\\opt\\zeph\\model.ddd";
    p.configFile = u"\\opt\\zeph\\libzephui.so";
    p.helpFile = u"\\opt\\zeph\\zeph.chm";
    p.dependentFiles = {u"zephres.zrc", u"libzephdec.so"};
    p.devmode.assign(220 + 16, 0);
    for (size_t i = 0; i < p.devmode.size(); ++i)
        p.devmode[i] = static_cast<BYTE>(i * 7);
    p.forms.push_back(PltForm{FORM_BUILTIN, u"A4", {210000, 297000}, {0, 0, 210000, 297000}});
    return p;
}

}

// Takes GetPrinterW and GetPrinterDriverW through asking for the size, falling short by one byte
// and fitting exactly, then checks that a closed handle is refused. The printer is opened in lower
// case, and the record still gives the seeded spelling.
TEST(SpoolerStoreTest, QueriesFollowTheInsufficientBufferProtocol)
{
    PLT_AddPrinter(seeded());
    HANDLE printer = nullptr;
    std::u16string name = u"zeph office";
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
    // An exact count, here and at the end, so a handle that an earlier test in the same process
    // left open would fail this one too.
    EXPECT_EQ(PLT_OpenPrinterHandles(), 1);

    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterW(printer, 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // Strictly greater, because the strings need room besides the record and the 236 bytes of
    // DEVMODE.
    ASSERT_GT(needed, sizeof(PRINTER_INFO_2W) + 236);
    // The 8 extra bytes are a guard: the call is told the smaller size, and the byte just past it
    // must keep its fill.
    std::vector<BYTE> buffer(needed + 8, 0xCC);
    DWORD again = 0;
    EXPECT_FALSE(GetPrinterW(printer, 2, buffer.data(), needed - 1, &again));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(again, needed);
    ASSERT_TRUE(GetPrinterW(printer, 2, buffer.data(), needed, &again));
    EXPECT_EQ(buffer[needed], 0xCC); // nothing past the size asked for
    // The copy's pointers still lead into buffer, so info may be read only until buffer is
    // assigned anew for the driver query.
    PRINTER_INFO_2W info;
    std::memcpy(&info, buffer.data(), sizeof info);
    EXPECT_EQ(std::u16string(info.pPrinterName), u"Zeph Office");
    EXPECT_EQ(std::u16string(info.pDriverName), u"Zeph Driver");
    ASSERT_NE(info.pDevMode, nullptr);
    EXPECT_EQ(std::memcmp(info.pDevMode, seeded().devmode.data(), 236), 0);
    // The DEVMODE must lie wholly inside the caller's buffer, behind the record and before the
    // end.
    EXPECT_GE(reinterpret_cast<BYTE*>(info.pDevMode), buffer.data() + sizeof info);
    EXPECT_LE(reinterpret_cast<BYTE*>(info.pDevMode) + 236, buffer.data() + needed);

    EXPECT_FALSE(GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    buffer.assign(needed, 0);
    ASSERT_TRUE(GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed));
    DRIVER_INFO_2W driver;
    std::memcpy(&driver, buffer.data(), sizeof driver);
    EXPECT_EQ(std::u16string(driver.pDataFile), u"\\opt\\zeph\\model.ddd");
    EXPECT_EQ(std::u16string(driver.pEnvironment), kPltEnvironment);
    // Level 3 carries level 2 at its head, then the help file and the dependent-file list.
    ASSERT_FALSE(GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed));
    buffer.assign(needed, 0);
    ASSERT_TRUE(GetPrinterDriverW(printer, nullptr, 3, buffer.data(), needed, &needed));
    DRIVER_INFO_3W driver3;
    std::memcpy(&driver3, buffer.data(), sizeof driver3);
    EXPECT_EQ(std::u16string(driver3.pConfigFile), u"\\opt\\zeph\\libzephui.so");
    EXPECT_EQ(std::u16string(driver3.pHelpFile), u"\\opt\\zeph\\zeph.chm");
    ASSERT_NE(driver3.pDependentFiles, nullptr);
    std::vector<std::u16string> dependent;
    // The list is a run of terminated names closed by an empty one. Each step skips the name just
    // stored and its terminator: 11 + 1 brings it to the second name, 13 + 1 more to the closing
    // zero.
    for (LPCWSTR at = driver3.pDependentFiles; *at != 0; at += dependent.back().size() + 1)
        dependent.emplace_back(at);
    EXPECT_EQ(dependent, seeded().dependentFiles);
    // 12 units for the first name, 14 for the second and 1 for the end make 27, all of which must
    // fit in the reported size.
    EXPECT_LE(reinterpret_cast<const BYTE*>(driver3.pDependentFiles + 27), buffer.data() + needed); // both names and the end
    // The buffer is large enough here, so the refusal comes from the level and not from the size.
    EXPECT_FALSE(GetPrinterDriverW(printer, nullptr, 7, buffer.data(), needed, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
    EXPECT_EQ(PLT_PrinterOfHandle(printer)->forms.size(), 1u);

    // A printer without DEVMODE answers a null one.
    PltPrinter bare = seeded();
    bare.name = u"Bare";
    bare.devmode.clear();
    PLT_AddPrinter(bare);
    HANDLE other = nullptr;
    name = u"Bare";
    ASSERT_TRUE(OpenPrinterW(name.data(), &other, nullptr));
    EXPECT_FALSE(GetPrinterW(other, 2, nullptr, 0, &needed));
    buffer.assign(needed, 0);
    ASSERT_TRUE(GetPrinterW(other, 2, buffer.data(), needed, &needed));
    std::memcpy(&info, buffer.data(), sizeof info);
    EXPECT_EQ(info.pDevMode, nullptr);
    EXPECT_TRUE(ClosePrinter(other));

    EXPECT_TRUE(ClosePrinter(printer));
    // The first close made the handle unknown, so closing it again and querying it both fail.
    EXPECT_FALSE(ClosePrinter(printer));
    EXPECT_FALSE(GetPrinterW(printer, 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    name = u"Nobody";
    EXPECT_FALSE(OpenPrinterW(name.data(), &printer, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
    EXPECT_EQ(PLT_OpenPrinterHandles(), 0);
}

// Writes the same settings in two encodings, lets Python parse each file and compares its list
// with the one gathered through the profile calls. Both sides produce "section|key=value" lines in
// file order, so order, spelling and trimming are all compared.
TEST(ProfileTest, SectionsAndValuesAgreeWithPythonsConfigparser)
{
    ScratchDir dir;
    // configparser's own syntax kept out: no '#', ':' or indented lines.
    const std::string text = "; a comment\r\n[LOG]\r\nLog = 0x3\r\nLOGOUT.DDMID=5\r\nLOGOUT.DDMID2= 7 \r\n"
                             "[Test_Model]\nColorMode.enforced=gray\nempty=\nnote=caf\xE9\n\n[DME,1]\rbin.TRAY2=15\r";
    // One file holds a byte for each character, the other UTF-16. The shared text mixes the line
    // ends \r\n, \n and a lone \r, and has blanks around some equals signs.
    struct Variant {
        const char* file;
        const char* encoding;
        bool utf16;
    } variants[] = {{"ansi.cfg", "cp1252", false}, {"wide.cfg", "utf-16", true}};
    for (const Variant& v : variants) {
        {
            // The inner block closes the stream, so the file is complete before Python or the
            // profile calls open it.
            std::ofstream out(dir.path(v.file), std::ios::binary);
            if (!v.utf16) {
                out << text;
            } else {
                // The byte order mark for little-endian UTF-16; the units below follow with the
                // low byte first, so é is written as E9 00.
                out << '\xFF' << '\xFE';
                std::u16string w;
                for (unsigned char c : text)
                    w += static_cast<char16_t>(c); // cp1252 and Latin-1 agree on these bytes
                for (char16_t c : w)
                    out << static_cast<char>(c & 0xFF) << static_cast<char>(c >> 8);
            }
        }
        // The options bring configparser in line with profile files: optionxform = str keeps the
        // case of keys, which it would otherwise lower, and without interpolation a percent sign
        // is plain text. Path and encoding travel on one line that is split at blanks, so the
        // scratch path must contain none.
        const std::vector<std::string> expected = askPython(
            "import configparser, sys\n"
            "for line in sys.stdin:\n"
            "    path, encoding = line.split()\n"
            "    c = configparser.ConfigParser(interpolation=None, allow_no_value=True, comment_prefixes=(';',))\n"
            "    c.optionxform = str\n"
            "    c.read(path, encoding=encoding)\n"
            "    for s in c.sections():\n"
            "        for k, val in c.items(s):\n"
            "            print(s + '|' + k + '=' + (val or ''))\n",
            {dir.path(v.file) + " " + v.encoding});
        // Without this check a missing Python would give an empty list, and two empty lists would
        // count as agreement.
        ASSERT_FALSE(expected.empty()) << "python3 gave no answer";
        const std::u16string path = PLT_HostPathToWindows(dir.path(v.file));
        std::vector<std::string> got;
        WCHAR names[256], section[1024];
        GetPrivateProfileSectionNamesW(names, 256, path.c_str());
        // Both answers are lists of terminated strings closed by an empty one, so each step goes
        // past one string and its terminator.
        for (LPCWSTR s = names; *s != 0; s += std::u16string(s).size() + 1) {
            GetPrivateProfileSectionW(s, section, 1024, path.c_str());
            for (LPCWSTR e = section; *e != 0; e += std::u16string(e).size() + 1)
                got.push_back(PLT_WideToUtf8(std::u16string(s) + u"|" + e));
        }
        EXPECT_EQ(got, expected) << v.file;

        WCHAR value[64];
        // Section and key are found without regard to case, and the value comes without the blanks
        // around it.
        EXPECT_EQ(GetPrivateProfileStringW(u"log", u"LOG", u"x", value, 64, path.c_str()), 3u);
        EXPECT_EQ(std::u16string(value), u"0x3");
        EXPECT_EQ(GetPrivateProfileStringW(u"test_model", u"note", u"x", value, 64, path.c_str()), 4u);
        EXPECT_EQ(std::u16string(value), u"caf\u00E9");
        // A default is trimmed at its end as well: 6 characters go in and 4 come out.
        EXPECT_EQ(GetPrivateProfileStringW(u"LOG", u"missing", u"dflt  ", value, 64, path.c_str()), 4u);
        EXPECT_EQ(std::u16string(value), u"dflt");
    }
}

TEST(ProfileTest, ListsAndValuesThatDoNotFitAreCut)
{
    ScratchDir dir;
    std::ofstream(dir.path("a.ini")) << "[one]\nk=abcdef\nlonger=1\n[two]\n[three]\n";
    const std::u16string path = PLT_HostPathToWindows(dir.path("a.ini"));
    WCHAR out[16];
    // Fills every unit with 0x7F7F, so one that the call did not touch can be told from one it set
    // to 0.
    std::memset(out, 0x7F, sizeof out);
    // A cut list still needs two terminators, so capacity 8 leaves room for 6 characters,
    // "k=abcd". Units 6 and 7 are zero, and unit 8 lies outside the capacity and keeps its fill.
    EXPECT_EQ(GetPrivateProfileSectionW(u"one", out, 8, path.c_str()), 6u);
    EXPECT_EQ(out[6], 0);
    EXPECT_EQ(out[7], 0);
    EXPECT_EQ(out[8], 0x7F7F);
    // 4 + 4 + 6 = 14: each name counts with its own terminator, and the closing one is left out.
    EXPECT_EQ(GetPrivateProfileSectionNamesW(out, 16, path.c_str()), 14u);
    EXPECT_EQ(std::u16string(out, 14), std::u16string(u"one\0two\0three\0", 14));
    // A single value needs one terminator, so capacity 4 holds 3 characters, where a list would
    // keep 2.
    EXPECT_EQ(GetPrivateProfileStringW(u"one", u"k", u"", out, 4, path.c_str()), 3u);
    EXPECT_EQ(std::u16string(out), u"abc");
    // A null key asks for the names of the keys: "k" and "longer" with their terminators take 2 +
    // 7 = 9 units.
    EXPECT_EQ(GetPrivateProfileStringW(u"one", nullptr, u"", out, 16, path.c_str()), 9u);
    EXPECT_EQ(std::u16string(out, 9), std::u16string(u"k\0longer\0", 9));
    EXPECT_EQ(GetPrivateProfileSectionW(u"two", out, 16, path.c_str()), 0u);
    // A missing file looks like an empty section. The first unit is still set to 0, so a loop over
    // the list ends at once.
    EXPECT_EQ(GetPrivateProfileSectionW(u"one", out, 16, u"\\no\\such.ini"), 0u);
    EXPECT_EQ(out[0], 0);
}

// Checks how files and folders of the host appear through the find and create calls, then how
// drive paths are mapped. The host calls symlink and stat set up and verify what the Windows-style
// calls report.
TEST(FolderTest, FindReportsLinksAndCreateMakesSharedFolders)
{
    ScratchDir dir;
    // The link leads to the scratch folder itself, so the find must report a directory and a link
    // at once.
    ASSERT_EQ(symlink(dir.path("").c_str(), dir.path("link").c_str()), 0);
    std::ofstream(dir.path("file.TXT")) << "12345";
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(PLT_HostPathToWindows(dir.path("link")).c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
    // A name without wildcards has one match, so the next step finds the end.
    EXPECT_FALSE(FindNextFileW(find, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(find));
    // The pattern matches without case, and the name comes back as it is spelled on disk.
    find = FindFirstFileW(PLT_HostPathToWindows(dir.path("*.txt")).c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_EQ(std::u16string(data.cFileName), u"file.TXT");
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
    FindClose(find);
    EXPECT_EQ(FindFirstFileW(PLT_HostPathToWindows(dir.path("none")).c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    SECURITY_ATTRIBUTES shared = {sizeof shared, const_cast<PltSecurityDescriptor*>(&PLT_SHARED_STICKY), FALSE};
    const std::u16string folder = PLT_HostPathToWindows(dir.path("shared"));
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), &shared));
    struct stat info;
    ASSERT_EQ(stat(dir.path("shared").c_str(), &info), 0);
    // The mask keeps the permission and sticky bits and drops the file type. A mode passed to
    // mkdir is reduced by the umask, under the usual 022 to 01755, so the full 01777 shows that
    // the folder is shared in spite of it.
    EXPECT_EQ(info.st_mode & 07777, 01777u);
    EXPECT_FALSE(CreateDirectoryW(folder.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Here the parent folder "a" is missing, which must be told apart from a folder that already
    // exists.
    EXPECT_FALSE(CreateDirectoryW(PLT_HostPathToWindows(dir.path("a/b")).c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    // Drive paths land under the drive root when one is set.
    PLT_SetDriveRoot(dir.path("shared"));
    EXPECT_EQ(PLT_WindowsPathToHost(u"c:\\DEBUG_LOG\\x.txt"), dir.path("shared") + "/DEBUG_LOG/x.txt");
    // Without a drive letter the root does not apply, and the path stays absolute on the host.
    EXPECT_EQ(PLT_WindowsPathToHost(u"\\opt\\x"), "/opt/x");
    // The root holds for the whole process, so it is taken back before other tests map drive
    // paths.
    PLT_SetDriveRoot(std::string());
    EXPECT_EQ(PLT_WindowsPathToHost(u"c:\\DEBUG_LOG"), "/DEBUG_LOG");
}

// Numbers are compared with what snprintf makes of the same value. Texts are compared with fixed
// results, because %S, %hd and %I64d follow Windows rules that the C formatter does not share.
TEST(FormatTest, WsprintfAgreesWithTheCFormatterOnNumbersAndKnowsWindowsTexts)
{
    // The C format stands apart from the tested one because a Windows long has 32 bits: %ld is
    // checked against %d, which reads the int that is really passed.
    struct Case {
        const char16_t* format;
        int value;
        const char* cFormat;
    } numbers[] = {
        {u"%d", -42, "%d"},       {u"%5d", 42, "%5d"},     {u"%-5d|", 42, "%-5d|"}, {u"%05d", -42, "%05d"},
        {u"%.3d", 7, "%.3d"},     {u"%x", 255, "%x"},      {u"%#X", 255, "%#X"},    {u"%08x", 0x1234, "%08x"},
        {u"%u", -1, "%u"},        {u"%ld", -5, "%d"},      {u"%02d-%02d", 3, "%02d-%02d"},
    };
    for (const Case& c : numbers) {
        WCHAR out[kWsprintfLimit + 1];
        char expected[64];
        // The value goes in twice for the row with two conversions; a formatter ignores arguments
        // that its format does not use.
        std::snprintf(expected, sizeof expected, c.cFormat, c.value, c.value);
        wsprintfW(out, c.format, c.value, c.value);
        EXPECT_EQ(PLT_WideToUtf8(out), expected) << c.cFormat;
    }
    WCHAR out[kWsprintfLimit + 1];
    // %S takes narrow text, %.2s cuts "abc" to "ab", and %hd keeps the low 16 bits: 0x18001
    // becomes 0x8001, which is 32769 - 65536 = -32767. The pieces with their separators add up to
    // 24 characters.
    EXPECT_EQ(wsprintfW(out, u"%s|%S|%.2s|%-4s|%c|%hd|%%", u"w\u00E9", "a\xE9", u"abc", u"x", u'Z', 0x18001), 24);
    EXPECT_EQ(std::u16string(out), u"w\u00E9|a\u00E9|ab|x   |Z|-32767|%");
    wsprintfW(out, u"%s", static_cast<LPCWSTR>(nullptr));
    EXPECT_EQ(std::u16string(out), u"(null)");
    wsprintfW(out, u"%I64d", static_cast<long long>(-1234567890123LL));
    EXPECT_EQ(std::u16string(out), u"-1234567890123");
    const std::u16string big(2000, u'x');
    // A text of 2000 characters is cut at the limit. The terminator comes on top of it, which is
    // why the buffers have one unit more.
    EXPECT_EQ(wsprintfW(out, u"%s", big.c_str()), kWsprintfLimit);
    EXPECT_EQ(out[kWsprintfLimit], 0);
}

TEST(SystemClockTest, TheTestClockAndTheDebuggerCaptureStandInForTheSystem)
{
    // SYSTEMTIME has the day of the week before the day: Thursday, 29 February 2024, just before
    // midnight. A clock that recomputed the date instead of returning it would be likely to show
    // here.
    const SYSTEMTIME fixed = {2024, 2, 4, 29, 23, 59, 58, 999};
    PLT_SetLocalTime(&fixed);
    SYSTEMTIME now{};
    GetLocalTime(&now);
    EXPECT_EQ(std::memcmp(&now, &fixed, sizeof now), 0);
    // Null gives the real clock back; without it the fixed time would stay in force for later
    // tests.
    PLT_SetLocalTime(nullptr);
    GetLocalTime(&now);
    EXPECT_GE(now.wYear, 2024);
    EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
    // Throws away what earlier code may have sent, so the capture below starts empty.
    PLT_TakeDebugOutput();
    OutputDebugStringW(u"one\r\n");
    OutputDebugStringW(u"two");
    // The pieces are joined with nothing added between them, and taking them empties the capture.
    EXPECT_EQ(PLT_TakeDebugOutput(), u"one\r\ntwo");
    EXPECT_EQ(PLT_TakeDebugOutput(), u"");
}

// Printer data reports a short buffer with ERROR_MORE_DATA, returned as the result and not through
// GetLastError. The test goes from there to forced failures, deletion and a printer that refuses
// rights.
TEST(SpoolerStoreTest, PrinterDataFollowsTheMoreDataProtocol)
{
    PltPrinter p = seeded();
    p.name = u"Zeph Data";
    PLT_AddPrinter(p);
    HANDLE printer = nullptr;
    std::u16string name = u"Zeph Data";
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
    std::u16string value = u"Blob";
    BYTE bytes[5] = {1, 2, 3, 4, 5};
    ASSERT_EQ(SetPrinterDataW(printer, value.data(), REG_BINARY, bytes, 5), ERROR_SUCCESS);

    std::u16string other = u"bLOB";  // names compare without case
    BYTE out[8] = {};
    DWORD type = 0, needed = 0;
    // Four bytes cannot hold five, so the call gives the full size and leaves the buffer alone:
    // its first byte stays 0 although the value starts with 1.
    EXPECT_EQ(GetPrinterDataW(printer, other.data(), &type, out, 4, &needed), ERROR_MORE_DATA);
    EXPECT_EQ(needed, 5u);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(GetPrinterDataW(printer, other.data(), &type, out, 8, &needed), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(std::memcmp(out, bytes, 5), 0);
    std::u16string absent = u"None";
    EXPECT_EQ(GetPrinterDataW(printer, absent.data(), &type, out, 8, &needed), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(PLT_PrinterData(u"zeph data").at(u"blob").bytes.size(), 5u);

    // The nth write fails once; a named read fails until cancelled.
    const long writes = PLT_PrinterDataWrites();
    PLT_FailPrinterDataWrite(2);
    EXPECT_EQ(SetPrinterDataW(printer, absent.data(), REG_DWORD, bytes, 4), ERROR_SUCCESS);
    EXPECT_EQ(SetPrinterDataW(printer, absent.data(), REG_DWORD, bytes, 4), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(SetPrinterDataW(printer, absent.data(), REG_DWORD, bytes, 4), ERROR_SUCCESS);
    EXPECT_EQ(PLT_PrinterDataWrites(), writes + 2);
    PLT_FailPrinterDataRead(u"BLOB");
    EXPECT_EQ(GetPrinterDataW(printer, value.data(), &type, out, 8, &needed), ERROR_NOT_ENOUGH_MEMORY);
    PLT_FailPrinterDataRead(u"");
    EXPECT_EQ(GetPrinterDataW(printer, value.data(), &type, out, 8, &needed), ERROR_SUCCESS);

    // Deletes under the other spelling, which removes the value set as "Blob"; the second try
    // finds nothing.
    EXPECT_EQ(DeletePrinterDataW(printer, other.data()), ERROR_SUCCESS);
    EXPECT_EQ(DeletePrinterDataW(printer, other.data()), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetPrinterDataW(nullptr, value.data(), &type, out, 8, &needed), ERROR_INVALID_HANDLE);
    ClosePrinter(printer);

    // A printer its user may not manage refuses every right, not the use.
    p.refuseAllAccess = true;
    PLT_AddPrinter(p);
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    EXPECT_FALSE(OpenPrinterW(name.data(), &printer, &all));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &use));
    ClosePrinter(printer);
}
