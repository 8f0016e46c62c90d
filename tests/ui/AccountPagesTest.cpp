// Device pages 5 and 46 and the account dialog 47 on the driver's own templates and tables: the
// owner and code fields' items by owner mode, account mode and model features, and the logon
// name the owner field shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PageFixture.h"
#include "System.h"
#include "pg_Account.h"
#include "pg_Pages.h"
#include "support/ui/ControlTableCheck.h"
#include "ui_SheetContext.h"
#include "util_Module.h"

namespace {

DWORD bit(int n)
{
    return 1u << (n % 32);
}

}  // namespace

TEST(AccountTablesTest, PagesFiveAndFortySixAndTheirDialogsFitTheirTemplates)
{
    placeSheetResources();
    HMODULE module = util_GetResourceModule();
    for (const PageRecord* page : {pg_GetTopPage(5), pg_GetAlternative(PgAlternative::Page46)}) {
        ASSERT_NE(page, nullptr);
        std::vector<std::string> problems = control_table_check::checkPages(module, page, 1, pg_GetPageInfo);
        for (std::string& p : control_table_check::checkPages(module, page->info->subPages, page->info->subPageCount,
                                                               pg_GetPageInfo))
            problems.push_back(std::move(p));
        EXPECT_TRUE(problems.empty()) << "page " << page->pageId << ": " << problems.front();
    }
    EXPECT_EQ(pg_GetTopPage(5)->info->templateId, 501);
    EXPECT_EQ(pg_GetAlternative(PgAlternative::Page46)->info->templateId, 3580);
    EXPECT_EQ(pg_GetPageInfo(47)->templateId, 3520);
    EXPECT_EQ(pg_GetPageInfo(23)->templateId, 513);
    EXPECT_EQ(pg_GetPageInfo(24)->templateId, 514);
}

// Owner modes 0, 7 and 1-6 in both account modes, with and without feature bits 24 and 30.
TEST(AccountFieldsTest, TheOwnerModeAccountModeAndFeaturesChooseTheFieldsItems)
{
    struct Case {
        LONG owner;
        LONG account;
        bool logon;   // feature bit 24
        bool longer;  // feature bit 30
        WORD name;
        WORD code;
        WORD watched;  // the owner item the fields wait for (0: hidden)
        int sixteen;
    };
    const Case cases[] = {
        {0, 0, false, false, 0x9039, 0x9039, 0, 0},
        {0, 1, false, true, 0x9039, 0x9039, 0, 0},
        {0, 0, true, false, 0x9017, 5152, 5127, 0},
        {0, 1, true, false, 0x9017, 5148, 5178, 0},
        {0, 0, true, true, 0x9017, 5160, 5127, 1},
        {0, 1, true, true, 0x9017, 5161, 5178, 1},
        {7, 0, false, false, 5121, 5152, 5127, 0},
        {7, 1, false, false, 5150, 5148, 5178, 0},
        {7, 0, false, true, 5121, 5160, 5127, 1},
        {7, 1, true, true, 5150, 5161, 5178, 1},
        {1, 0, true, true, 0x9039, 0x9039, 0, 0},
        {3, 1, true, false, 0x9039, 0x9039, 0, 0},
        {6, 0, false, false, 0x9039, 0x9039, 0, 0},
        {7, 2, true, true, 0x9039, 0x9039, 0, 0},
    };
    SheetContext sheet{};
    for (const Case& c : cases) {
        sheet.capabilities[0] = (c.logon ? bit(24) : 0) | (c.longer ? bit(30) : 0);
        const std::string what = std::to_string(c.owner) + "/" + std::to_string(c.account) + " bits " +
                                 std::to_string(c.logon) + std::to_string(c.longer);
        DependencyRecord dependency{};
        int sixteen = -1;
        EXPECT_EQ(acct_ResolveEditItem(&sheet, c.owner, c.account, acct_OwnerNameTable, 1299, &dependency, &sixteen),
                  c.name)
            << what;
        EXPECT_EQ(sixteen, 0) << what << ": the owner name is never scrambled";
        EXPECT_EQ(dependency.id, c.watched) << what;
        EXPECT_EQ(dependency.companion, 1299) << what;
        EXPECT_EQ(dependency.watched, 1061) << what;
        EXPECT_EQ(dependency.value, c.owner) << what;
        EXPECT_EQ(acct_ResolveEditItem(&sheet, c.owner, c.account, acct_CodeFieldTable, 1300, &dependency, &sixteen),
                  c.code)
            << what;
        EXPECT_EQ(sixteen, c.sixteen) << what;
        EXPECT_EQ(dependency.id, c.watched) << what;
    }
}

// The logon name is the account's (blanks before it dropped), checked against the field's
// classes (letters, digits, blanks and ASCII punctuation) and cut to the field's bytes.
TEST(AccountFieldsTest, ALogonNameOutsideTheClassesShowsUnknownUser)
{
    placeSheetResources();
    constexpr UINT kSingle[] = {9235, 9220, 9221, 0};
    constexpr UINT kDouble[] = {9222, 0};
    const CharClassSet classes{kSingle, kDouble, nullptr, nullptr, 425};
    struct Case {
        std::u16string account;
        int limit;
        std::u16string shown;
    };
    const Case cases[] = {
        {u"alice", 31, u"alice"},
        {u"  bob", 31, u"bob"},
        {u"al\u00e9ce", 31, u"UnknownUser"},
        {u"a_long_user_name_of_many_bytes", 8, u"a_long_u"},
        {u"al\u00e9ce", 4, u"Unkn"},
    };
    WCHAR before[260] = {};
    DWORD size = 260;
    const bool hadName = GetUserNameW(before, &size) != 0;
    for (const Case& c : cases) {
        PLT_SetUserName(c.account.c_str());
        WCHAR shown[64] = {};
        ASSERT_EQ(acct_GetLogonUserName(c.limit, &classes, 0x0302, shown, 64), 1);
        EXPECT_EQ(std::u16string(shown), c.shown);
    }
    PLT_SetUserName(hadName ? before : nullptr);
}
