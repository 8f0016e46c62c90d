/*
 * Sets a country code and checks the letter region, country class and country flag that the
 * library derives from it. Each child process attaches the library first, sets the country next
 * and queries last. Mismatches gather in a Problems object whose text the lambda returns, so one
 * run can report several wrong answers.
 */
#include <gtest/gtest.h>

#include "System.h"
#include "support/FreshProcess.h"
#include "util_Locale.h"
#include "util_Lock.h"

// The caches are per process and decided by the first call: every row runs in a fresh process.
TEST(LocaleTest, TheUsersCountryGivesLetterRegionClassAndFlag)
{
    struct Case {
        int country; // 0: the locale cannot be read
        // Goes to the first class query; the second query passes the opposite value and must still
        // get the first answer.
        int fold;
        int letter;
        int countryClass;
        int flag;
    };
    const Case cases[] = {
        {593, 0, 2, 3, 0}, // 593 lies between 500-592 and 594-599
        {86, 0, 2, 2, 1},  {81, 0, 2, 1, 0},  {1, 0, 1, 4, 0},  {55, 0, 2, 3, 0}, {54, 0, 1, 3, 0},
        {599, 0, 1, 0, 0},
        {52, 1, 1, 0, 0},  // folded: class 3 becomes 0
        {886, 1, 2, 1, 0}, // folded: class 2 becomes 1
        {0, 0, 2, 0xFE, 0xFE},
    };
    for (const Case& c : cases) {
        EXPECT_IN_FRESH_PROCESS([&c] {
            Problems problems;
            util_AttachProcess(nullptr);
            PLT_SetUserCountry(c.country);
            // Argument 0 gives 2 even for country 1, whose row expects 1 next, so this query must
            // not settle the answer for argument 1.
            problems.equal(util_IsLetterRegion(0), 2, "disabled");
            problems.equal(util_IsLetterRegion(1), c.letter, "letter region");
            problems.equal(int{util_GetCountryClass(c.fold)}, c.countryClass, "class");
            problems.equal(int{util_GetCountryClass(!c.fold)}, c.countryClass, "the first call's fold stays");
            problems.equal(int{util_GetCountryFlag()}, c.flag, "flag");
            return problems.text() + (problems.text().empty() ? "" : "country " + std::to_string(c.country));
        });
    }
}

TEST(LocaleTest, AnswersAreKeptWhenTheLocaleChanges)
{
    EXPECT_IN_FRESH_PROCESS([] {
        Problems problems;
        util_AttachProcess(nullptr);
        PLT_SetUserCountry(52);
        problems.equal(int{util_GetCountryClass(1)}, 0, "52 folded");
        problems.equal(util_IsLetterRegion(1), 1, "52 uses letter");
        // Both answers were already taken for 52, so the new country must not reach them.
        PLT_SetUserCountry(49);
        problems.equal(int{util_GetCountryClass(0)}, 0, "still the first answer");
        problems.equal(util_IsLetterRegion(1), 1, "still letter");
        return problems.text();
    });
}
