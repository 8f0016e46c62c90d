/*
 * Checks the answers the platform layer gives about its system: the version, the user's locale
 * fields and the common documents folder. Each is a setting changed through a PLT_Set call and
 * read back through the Windows query. A setting outlasts the test that changes it, so the default
 * has to be put back: the version tests leave that to a fixture, the others do it by hand.
 */
#include <gtest/gtest.h>

#include "LastError.h"
#include "Shell.h"
#include "System.h"

namespace {
bool atLeast(DWORD major, DWORD minor)
{
    OSVERSIONINFOEXW wanted{};
    wanted.dwOSVersionInfoSize = sizeof(wanted);
    wanted.dwMajorVersion = major;
    wanted.dwMinorVersion = minor;
    // Each call adds the condition for one field to the mask it is given, so the inner result has
    // to be passed to the outer call. VerifyVersionInfoW then needs the same two fields named in
    // its type mask.
    const ULONGLONG mask =
        VerSetConditionMask(VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL), VER_MINORVERSION, VER_GREATER_EQUAL);
    return VerifyVersionInfoW(&wanted, VER_MAJORVERSION | VER_MINORVERSION, mask) != FALSE;
}

// The version is saved when the fixture is constructed, before the test body runs, and TearDown
// puts it back even when an ASSERT ends the body early.
class VersionSetting : public ::testing::Test {
protected:
    void TearDown() override { PLT_SetOsVersion(saved_); }
    PltOsVersion saved_ = PLT_GetOsVersion();
};
}

TEST_F(VersionSetting, EveryVersionQueryGivesTheOneAnswerNt51ByDefault)
{
    OSVERSIONINFOW plain{};
    plain.dwOSVersionInfoSize = sizeof(plain);
    ASSERT_TRUE(GetVersionExW(&plain));
    EXPECT_EQ(plain.dwPlatformId, VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(plain.dwMajorVersion, 5u);
    EXPECT_EQ(plain.dwMinorVersion, 1u);
    // The font engine asks with the 156-byte extended narrow record first.
    OSVERSIONINFOEXA extended{};
    extended.dwOSVersionInfoSize = sizeof(extended);
    ASSERT_TRUE(GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&extended)));
    EXPECT_EQ(extended.dwMajorVersion, 5u);
    EXPECT_EQ(extended.dwMinorVersion, 1u);
    EXPECT_EQ(extended.wServicePackMajor, 3);
    OSVERSIONINFOW wrongSize{};
    // 100 is the size of neither the plain nor the extended record, and the size field is how the
    // call tells which one it was given.
    wrongSize.dwOSVersionInfoSize = 100;
    EXPECT_FALSE(GetVersionExW(&wrongSize));
}

TEST_F(VersionSetting, SystemsBeforeNt5RefuseOnlyTheExtendedRecord)
{
    struct Case {
        DWORD platform, major;
        bool extended;
    };
    // Both platforms with major 4 refuse the extended record, while majors 5 and 6 fill it. The
    // plain record must work in all four cases, so a caller can fall back to it.
    const Case cases[] = {{VER_PLATFORM_WIN32_WINDOWS, 4, false}, {VER_PLATFORM_WIN32_NT, 4, false},
                          {VER_PLATFORM_WIN32_NT, 5, true}, {VER_PLATFORM_WIN32_NT, 6, true}};
    for (const Case& c : cases) {
        PLT_SetOsVersion({c.platform, c.major, 0, 1, 0});
        OSVERSIONINFOEXA extended{};
        extended.dwOSVersionInfoSize = sizeof(extended);
        EXPECT_EQ(GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&extended)) != FALSE, c.extended) << c.major;
        OSVERSIONINFOA plain{};
        plain.dwOSVersionInfoSize = sizeof(plain);
        ASSERT_TRUE(GetVersionExA(&plain));
        EXPECT_EQ(plain.dwMajorVersion, c.major);
    }
}

TEST_F(VersionSetting, VerifyVersionComparesMajorThenMinor)
{
    struct Case {
        DWORD major, minor;
        bool atLeast;
    };
    // Tried against the default 5.1. The row {4, 9} passes although 9 is more than 1, because
    // major 5 against 4 has already decided; {5, 2} fails on the minor, as the majors are equal.
    const Case on51[] = {{5, 0, true}, {5, 1, true}, {5, 2, false}, {4, 9, true}, {6, 0, false}};
    for (const Case& c : on51)
        EXPECT_EQ(atLeast(c.major, c.minor), c.atLeast) << c.major << "." << c.minor;
    PLT_SetOsVersion({VER_PLATFORM_WIN32_NT, 6, 0, 6000, 0});
    EXPECT_TRUE(atLeast(6, 0));
    EXPECT_TRUE(atLeast(5, 2)); // a higher major wins over a lower minor
    EXPECT_FALSE(atLeast(6, 1));
    EXPECT_FALSE(atLeast(7, 0));
    // The code comes from the failed 7.0 query just above, since nothing between the two sets it.
    EXPECT_EQ(GetLastError(), ERROR_OLD_WIN_VERSION);
}

TEST(LocaleInfoTest, TheCountryIsASettingAndZeroMakesTheQueryFail)
{
    WCHAR text[8];
    // The returned length counts the terminator, so the one digit "1" gives 2.
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, text, 8), 2);
    EXPECT_EQ(std::u16string(text), u"1");
    PLT_SetUserCountry(593);
    // With no buffer and size 0 the call only measures: three digits of 593 and the terminator
    // make 4. A buffer of 3 is therefore one short and fails below.
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, nullptr, 0), 4);
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, text, 3), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, text, 8), 4);
    EXPECT_EQ(std::u16string(text), u"593");
    PLT_SetUserCountry(0);
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, text, 8), 0);
    // Back to country 1, which the first expectation of this test takes as the default.
    PLT_SetUserCountry(1);
}

TEST(ShellFolderTest, CommonDocumentsIsASettingAndOtherFoldersAreUnknown)
{
    WCHAR path[MAX_PATH];
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_DOCUMENTS, nullptr, 0, path), S_OK);
    EXPECT_EQ(std::u16string(path), u"\\var\\tmp");
    EXPECT_EQ(SHGetFolderPathW(nullptr, 0x0005, nullptr, 0, path), E_FAIL);
    PLT_SetCommonDocumentsFolder(u"");
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_DOCUMENTS, nullptr, 0, path), E_FAIL);
    // Restores the folder that the first check above expects to find.
    PLT_SetCommonDocumentsFolder(u"\\var\\tmp");
}

TEST(LocaleInfoTest, MeasureAndDateOrderAreSettings)
{
    struct Case {
        int measure, dateOrder;
        const char16_t* measureText;
        // The last row sets date order 7, which is outside 0 to 2 and reads back as "0".
        const char16_t* dateText;
    } cases[] = {{1, 0, u"1", u"0"}, {0, 1, u"0", u"1"}, {0, 2, u"0", u"2"}, {1, 7, u"1", u"0"}};
    for (const Case& c : cases) {
        PLT_SetLocaleMeasure(c.measure);
        PLT_SetLocaleDateOrder(c.dateOrder);
        WCHAR text[4];
        EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, text, 4), 2);
        EXPECT_EQ(std::u16string(text), c.measureText);
        EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IDATE, text, 4), 2);
        EXPECT_EQ(std::u16string(text), c.dateText);
    }
    PLT_SetLocaleMeasure(1);
    PLT_SetLocaleDateOrder(0);
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, 0x1234, nullptr, 0), 0) << "other queries stay refused";
}
