// A string of the resource file as the driver loads it, for tests that compose expected texts.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "Loader.h"
#include "util_Module.h"

// 256 characters at most; an empty text (and a failure) when the string is missing.
inline std::u16string resourceString(UINT id)
{
    WCHAR text[256] = {};
    EXPECT_GT(LoadStringW(util_GetResourceModule(), id, text, 256), 0) << id;
    return text;
}
