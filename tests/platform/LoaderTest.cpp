#include <gtest/gtest.h>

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
