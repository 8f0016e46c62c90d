/*
 * Loads shared libraries through the Windows-style calls and checks lookup by name and by ordinal.
 * Bad names, handles and ordinals must be answered with null or FALSE, and tests that load a
 * library free it again.
 */
#include <gtest/gtest.h>

#include "LastError.h"
#include "Loader.h"

TEST(LoaderTest, EmptyOrNullNameIsRefusedRatherThanNamingTheMainProgram)
{
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
    EXPECT_EQ(LoadLibraryA(""), nullptr);
    EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
    EXPECT_EQ(LoadLibraryW(u""), nullptr);
}

TEST(LoaderTest, LoadsBindsAndFreesALibraryByNarrowAndWideName)
{
    // Both loads run before the first pass through the loop, and each handle is freed once in its
    // own pass.
    for (HMODULE module : {LoadLibraryA("libm.so.6"), LoadLibraryW(u"libm.so.6")}) {
        ASSERT_NE(module, nullptr);
        auto cosine = reinterpret_cast<double (*)(double)>(GetProcAddress(module, "cos"));
        ASSERT_NE(cosine, nullptr);
        EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
        EXPECT_EQ(GetProcAddress(module, "no_such_entry_point"), nullptr);
        EXPECT_EQ(FreeLibrary(module), TRUE);
    }
}

TEST(LoaderTest, MissingLibraryAndBadArgumentsFailQuietly)
{
    EXPECT_EQ(LoadLibraryA("/nonexistent/libnothing.so"), nullptr);
    EXPECT_EQ(GetProcAddress(nullptr, "cos"), nullptr);
    EXPECT_EQ(FreeLibrary(nullptr), FALSE);
}

TEST(LoaderTest, AnOrdinalIsAnsweredFromTheLibrarysOwnTableNeverReadAsAName)
{
    HMODULE module = LoadLibraryA(ZEPHFIXTURE_PATH);
    ASSERT_NE(module, nullptr);
    // The number itself travels in the pointer, so the loader must recognise small values and not
    // read them as a string's address.
    const auto ordinal = [](uintptr_t n) { return reinterpret_cast<LPCSTR>(n); };
    auto marker = reinterpret_cast<int (*)()>(GetProcAddress(module, ordinal(15)));
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker(), 29);
    // Not in the table, in the table without an entry point, ordinal 0: null, never a crash.
    for (uintptr_t n : {uintptr_t{14}, uintptr_t{16}, uintptr_t{0}, uintptr_t{0xFFFF}}) {
        // Clearing the error first makes each ordinal prove that it sets the code itself, not one
        // left from the previous round.
        SetLastError(0);
        EXPECT_EQ(GetProcAddress(module, ordinal(n)), nullptr) << n;
        EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND) << n;
    }
    // A library without a table of its own answers no ordinal.
    HMODULE libm = LoadLibraryA("libm.so.6");
    ASSERT_NE(libm, nullptr);
    EXPECT_EQ(GetProcAddress(libm, ordinal(15)), nullptr);
    EXPECT_EQ(FreeLibrary(libm), TRUE);
    EXPECT_EQ(FreeLibrary(module), TRUE);
}
