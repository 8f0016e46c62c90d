/*
 * Derives paper and country facts from the telephone country code of the user's locale, by fixed
 * ranges or by a table. These answers are kept in statics used under the Locale lock, with special
 * values for those not worked out yet. A failed read is kept too, so later calls do not try again.
 * The protected-mode query keeps nothing and asks anew on each call.
 */
#include "util_Locale.h"

#include <iterator>

#include "Loader.h"
#include "System.h"
#include "util_Lock.h"
#include "util_OsVersion.h"

namespace {

struct CountryRow {
    int32_t country;
    uint8_t countryClass;
    uint8_t flag;
};

// In ascending country code.
constexpr CountryRow kCountries[] = {
    {1, 4, 0},   {2, 4, 0},   {7, 0, 0},   {20, 0, 0},  {27, 0, 0},  {30, 0, 0},  {31, 0, 0},
    {32, 0, 0},  {33, 0, 0},  {34, 0, 0},  {36, 0, 0},  {39, 0, 0},  {40, 0, 0},  {41, 0, 0},
    {43, 0, 0},  {44, 0, 0},  {45, 0, 0},  {46, 0, 0},  {47, 0, 0},  {48, 0, 0},  {49, 0, 0},
    {51, 3, 0},  {52, 3, 0},  {54, 3, 0},  {55, 3, 0},  {56, 3, 0},  {57, 3, 0},  {58, 3, 0},
    {60, 2, 0},  {61, 0, 0},  {62, 2, 0},  {63, 2, 0},  {64, 0, 0},  {65, 2, 0},  {66, 2, 0},
    {81, 1, 0},  {82, 2, 0},  {84, 2, 0},  {86, 2, 1},  {90, 0, 0},  {91, 0, 0},  {212, 0, 0},
    {351, 0, 0}, {353, 0, 0}, {358, 0, 0}, {359, 0, 0}, {420, 0, 0}, {593, 3, 0}, {852, 2, 1},
    {886, 2, 0},
};
static_assert(std::size(kCountries) == 50);

// This and kNoLocale lie outside the table's values (classes 0 to 4, flags 0 and 1), so neither
// can be taken for a table entry.
constexpr uint8_t kNotComputed = 0xFF;
constexpr uint8_t kNoLocale = 0xFE;

// 0 until worked out, then 1 or 2.
int letterRegion;
uint8_t countryClass = kNotComputed;
uint8_t countryFlag = kNotComputed;

// The user's telephone country code; false when the locale cannot be read.
bool userCountry(int32_t* code)
{
    WCHAR text[8];
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, text, 8) <= 0)
        return false;
    int32_t value = 0;
    // Stops at the first character that is not a digit: "49" gives 4, then 4 x 10 + 9 = 49.
    for (int i = 0; text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = value * 10 + (text[i] - u'0');
    *code = value;
    return true;
}

// A column of the user's country's row: 0 when the country is not in the table, kNoLocale when
// the locale cannot be read.
uint8_t countryColumn(uint8_t CountryRow::*column)
{
    int32_t code = 0;
    if (!userCountry(&code))
        return kNoLocale;
    for (const CountryRow& row : kCountries)
        if (row.country == code)
            return row.*column;
    return 0;
}

}

int util_IsLetterRegion(int enabled)
{
    // Answered before the kept value is looked at, so it holds even when that value is 1.
    if (enabled == 0)
        return 2;
    UtilLockGuard guard(UtilLock::Locale);
    if (letterRegion == 0) {
        int32_t c = 0;
        // Country 52 gives 1, while 55 and 593 fall into gaps between the ranges and give 2.
        const bool letter = userCountry(&c) && ((c >= 1 && c <= 2) || (c >= 50 && c <= 54) || (c >= 56 && c <= 59) ||
                                                (c >= 500 && c <= 592) || (c >= 594 && c <= 599));
        letterRegion = letter ? 1 : 2;
    }
    return letterRegion;
}

#ifdef ZEPH_GRAPHICS_LIBRARY
int util_SetLetterRegion(int value)
{
    // Storing 0 would mark the answer as not worked out, and the next query would read the locale
    // again.
    if (value != 1 && value != 2)
        return 0;
    UtilLockGuard guard(UtilLock::Locale);
    letterRegion = value;
    return 1;
}
#endif

uint8_t util_GetCountryClass(int fold)
{
    UtilLockGuard guard(UtilLock::Locale);
    if (countryClass == kNotComputed) {
        uint8_t value = countryColumn(&CountryRow::countryClass);
        // Country 82 has class 2 and folds to 1, country 55 has class 3 and folds to 0; kNoLocale
        // passes through unchanged.
        if (fold && value == 2)
            value = 1;
        else if (fold && value == 3)
            value = 0;
        countryClass = value;
    }
    return countryClass;
}

uint8_t util_GetCountryFlag()
{
    UtilLockGuard guard(UtilLock::Locale);
    if (countryFlag == kNotComputed)
        countryFlag = countryColumn(&CountryRow::flag);
    return countryFlag;
}

int util_IsProtectedModeProcess()
{
    if (!util_IsOsVersion60OrLater())
        return 0;
    HMODULE library = LoadLibraryExW(u"ieframe.dll", nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (library == nullptr)
        return 0;
    using Query = HRESULT (*)(BOOL*);
    auto query = reinterpret_cast<Query>(GetProcAddress(library, "IEIsProtectedModeProcess"));
    BOOL flag = FALSE;
    // A failed query may not decide the answer, so it counts as not protected, like a missing
    // export.
    if (query != nullptr && query(&flag) != S_OK)
        flag = FALSE;
    FreeLibrary(library);
    return flag ? 1 : 0;
}
