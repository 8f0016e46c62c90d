// Device pages 5 and 46 and the account dialog 47 on the driver's own templates and tables: the
// owner and code fields' items by owner mode, account mode and model features, and the logon
// name the owner field shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Controls.h"
#include "DeviceQueryFixture.h"
#include "PageFixture.h"
#include "System.h"
#include "ctl_CharClasses.h"
#include "ddm_Defaults.h"
#include "pg_Account.h"
#include "pg_Pages.h"
#include "support/ui/ControlTableCheck.h"
#include "support/ui/UiSession.h"
#include "ui_SheetAccess.h"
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
        ASSERT_EQ(acct_GetLogonUserName(c.limit, &ctl_IdClasses, 0x0302, shown, 64), 1);
        EXPECT_EQ(std::u16string(shown), c.shown);
    }
    PLT_SetUserName(hadName ? before : nullptr);
}

namespace {

// The account items of the device model: account mode 0/1, the prompt flags and owner modes 0, 7
// and 1 of both sets, and the byte ranges of the owner names and codes.
const std::string kAccountItems =
    "  record 4 5163 { name \"Account mode\" control 2 default 1 options [2701 2702] }\n"
    "  record 14 2701 { name \"Administrator\" value value 8 0 }\n"
    "  record 14 2702 { name \"User\" value value 8 1 }\n"
    "  record 4 5127 { name \"Job owner\" control 2 default 1 options [2703 2704 2705] }\n"
    "  record 14 2703 { name \"Logon name\" value value 3 0 }\n"
    "  record 14 2704 { name \"Named\" value value 3 7 }\n"
    "  record 14 2705 { name \"None\" value value 3 1 }\n"
    "  record 4 5178 { name \"Job owner\" control 2 default 1 options [2703 2704 2705] }\n"
    "  record 4 5164 { name \"Prompt\" control 2 default 1 options [2721 2722] }\n"
    "  record 4 5165 { name \"Prompt\" control 2 default 1 options [2721 2722] }\n"
    "  record 14 2721 { name \"Use these settings\" value value 8 0 }\n"
    "  record 14 2722 { name \"Ask when printing\" value value 8 1 }\n"
    "  record 4 5148 { name \"Code\" control 4 default 1 options [2711 2712] }\n"
    "  record 4 5152 { name \"Code\" control 4 default 1 options [2711 2712] }\n"
    "  record 4 5150 { name \"Owner name\" control 4 default 1 options [2711 2713] }\n"
    "  record 4 5121 { name \"Owner name\" control 4 default 1 options [2711 2713] }\n"
    "  record 14 2711 { name \"min\" value value 2 0 }\n"
    "  record 14 2712 { name \"max\" value value 2 24 }\n"
    "  record 14 2713 { name \"max\" value value 2 62 }\n"
    // The three switches of the account dialog, each set's: the model names them, so their boxes
    // are live.
    "  record 4 5168 { name \"Switch 1\" control 2 default 2 options [2731 2732] }\n"
    "  record 4 5169 { name \"Switch 1\" control 2 default 2 options [2731 2732] }\n"
    "  record 4 5170 { name \"Switch 2\" control 2 default 2 options [2731 2732] }\n"
    "  record 4 5171 { name \"Switch 2\" control 2 default 2 options [2731 2732] }\n"
    "  record 4 5172 { name \"Switch 3\" control 2 default 2 options [2731 2732] }\n"
    "  record 4 5173 { name \"Switch 3\" control 2 default 2 options [2731 2732] }\n"
    "  record 14 2731 { name \"On\" value value 8 1 }\n"
    "  record 14 2732 { name \"Off\" value value 8 0 }\n";

std::string accountModel(const std::string& stem)
{
    return devq_fixture::deviceModel(stem, kAccountItems);
}

class AccountSheet : public page_fixture::OpenSheet {
public:
    AccountSheet(const std::string& stem, std::vector<PageRecord> list, std::initializer_list<int> features = {},
                 bool mayChange = true)
        : OpenSheet(false, stem, accountModel(stem), list.data(), static_cast<LONG>(list.size())),
          pages(std::move(list))
    {
        ui_ReadCapabilityBits(&sheet);
        for (int n : features)
            sheet.capabilities[n / 32] |= bit(n);
        sheet.mayChange = mayChange ? 1 : 0;
    }
    void setText(WORD id, const std::u16string& text)
    {
        LPCWSTR pointer = text.c_str();
        EXPECT_EQ(ddm_SetValueSized(id, ui->current.devmode, ui->current.printerData, -1, 6, &pointer), 1) << id;
    }
    void run(UiSession& s)
    {
        s.start([this] {
            placeSheetResources();
            page_fixture::runPages(pages.data(), static_cast<LONG>(pages.size()), &sheet, ui,
                                   util_GetResourceModule(), u"Device");
        });
    }
    std::vector<PageRecord> pages;
};

std::vector<PageRecord> page5Pages()
{
    const PageRecord* page = pg_GetTopPage(5);
    std::vector<PageRecord> list{*page};
    for (LONG i = 0; i < page->info->subPageCount; ++i)
        list.push_back(page->info->subPages[i]);
    return list;
}

std::vector<PageRecord> page46Pages()
{
    const PageRecord* page = pg_GetAlternative(PgAlternative::Page46);
    std::vector<PageRecord> list{*page};
    for (LONG i = 0; i < page->info->subPageCount; ++i)
        list.push_back(page->info->subPages[i]);
    return list;
}

}  // namespace

// Owner modes 0 (with and without bit 24), 7 and 1 in both account modes on page 5: which fields
// show, what they edit and whether the name is read-only.
TEST(AccountPageTest, TheOwnerFieldsFollowTheOwnerModeOnPageFive)
{
    PLT_SetUserName(u"alice");
    struct Case {
        LONG account;
        LONG owner;
        bool logon;
        bool shown;
        const char16_t* name;
        bool readOnly;
    };
    const Case cases[] = {
        {0, 7, false, true, u"Owner A", false},
        {1, 7, false, true, u"Owner B", false},
        {0, 1, true, false, u"", false},
        {0, 0, false, false, u"", false},
        {0, 0, true, true, u"alice", true},
        {1, 0, true, true, u"alice", true},
    };
    for (const Case& c : cases) {
        AccountSheet open("acctowner" + std::to_string(c.logon), page5Pages(), c.logon ? std::initializer_list<int>{24}
                                                                                       : std::initializer_list<int>{});
        open.setCurrent(5163, c.account);
        open.setCurrent(c.account == 0 ? 5127 : 5178, c.owner);
        open.setText(5121, u"Owner A");
        open.setText(5150, u"Owner B");
        UiSession s;
        open.run(s);
        const std::string what = std::to_string(c.account) + "/" + std::to_string(c.owner) + " bit 24 " +
                                 std::to_string(c.logon);
        HWND name = s.control(1343);
        EXPECT_EQ(s.visible(name), c.shown) << what;
        EXPECT_EQ(s.enabled(name), c.shown) << what << ": a hidden field would check its text on leaving";
        // A field without item leaves its label empty.
        EXPECT_EQ(s.visible(s.control(1299)) && !s.text(s.control(1299)).empty(), c.shown) << what;
        EXPECT_EQ(s.visible(s.control(1347)), c.shown) << what;
        if (c.shown) {
            EXPECT_EQ(s.text(name), c.name) << what;
            EXPECT_EQ(s.readOnly(1343), c.readOnly) << what;
        }
        s.cancel();
        EXPECT_TRUE(s.finished());
    }
}

TEST(AccountPageTest, SwitchingTheOwnerModeEmptiesTheCode)
{
    AccountSheet open("acctswitch", page5Pages(), {24});
    open.setCurrent(5163, 1);
    open.setCurrent(5178, 7);
    open.setText(5148, u"1234");
    UiSession s;
    open.run(s);
    EXPECT_EQ(s.text(s.control(1347)), u"1234");
    s.select(1061, 0);
    EXPECT_EQ(open.current(5178), 0);
    EXPECT_EQ(page_fixture::textItem(open, 5148), u"");
    EXPECT_EQ(s.text(s.control(1347)), u"");
    EXPECT_TRUE(s.readOnly(1343)) << "the logon name";
    s.cancel();
    EXPECT_TRUE(s.finished());
}

TEST(AccountPageTest, WithoutTheRightToChangeTheAdministratorsFieldsAreLocked)
{
    for (LONG account : {0L, 1L}) {
        AccountSheet open("acctlocked", page5Pages(), {}, false);
        open.setCurrent(5163, account);
        open.setCurrent(account == 0 ? 5127 : 5178, 7);
        UiSession s;
        open.run(s);
        // The code of set 1 (5148) stays the user's own; set 0's (5152) is locked with the rest.
        for (int id : {1343, 1299, 1061, 1347, 1300}) {
            EXPECT_TRUE(s.visible(s.control(id))) << account << " " << id;
            EXPECT_EQ(s.enabled(s.control(id)), account == 1) << account << " " << id;
        }
        s.cancel();
        EXPECT_TRUE(s.finished());
    }
}

// The setup button opens the account dialog while the prompt switch 5203 is on; where the
// optional component answered the probe, only while check box 3479 (5186) is clear.
TEST(AccountPageTest, TheSetupButtonOfPageFortySixFollowsThePromptSwitch)
{
    struct Case {
        LONG prompt;
        DWORD probe;
        LONG optional;
        bool enabled;
    };
    const Case cases[] = {
        {0, 0, 0, false}, {1, 0, 0, true}, {1, 0, 1, true}, {1, 1, 0, true}, {1, 1, 1, false}, {0, 1, 0, false},
    };
    for (const Case& c : cases) {
        AccountSheet open("acctsetup", page46Pages(), {25});
        open.setCurrent(5203, c.prompt);
        open.setCurrent(5186, c.optional);
        open.sheet.optionalProbe = c.probe;
        UiSession s;
        open.run(s);
        EXPECT_EQ(s.enabled(s.control(3581)), c.enabled) << c.prompt << c.probe << c.optional;
        EXPECT_FALSE(s.visible(s.control(1064)));
        s.cancel();
        EXPECT_TRUE(s.finished());
    }
}

// Leaving the account dialog with an empty owner name: held with message 5191 while nothing asks
// for the account at printing time, let go while the prompt does.
TEST(AccountPageTest, TheAccountDialogStaysOpenWithoutAnOwnerName)
{
    for (LONG prompt : {0L, 1L}) {
        AccountSheet open("acctdialog", page46Pages(), {25});
        open.setCurrent(5203, 1);
        open.setCurrent(5163, 1);
        open.setCurrent(5165, prompt);
        open.setCurrent(5178, 7);
        open.setText(5150, u"");
        UiSession s;
        open.run(s);
        s.click(s.control(3581));
        ASSERT_EQ(s.dialogId(), 3520) << s.tree();
        const size_t boxes = s.boxes().size();
        s.click(s.control(3534));
        if (prompt == 0) {
            ASSERT_EQ(s.dialogId(), 0) << "message 5191";
            s.ok();
            EXPECT_EQ(s.boxes().size(), boxes + 1);
            EXPECT_EQ(s.dialogId(), 3520) << "the dialog stays";
            s.click(s.control(1091));
            EXPECT_NE(s.dialogId(), 3520) << "Cancel leaves the dialog";
        }
        EXPECT_EQ(s.boxes().size(), boxes + (prompt == 0 ? 1 : 0));
        s.cancel();
        EXPECT_TRUE(s.finished()) << prompt;
    }
}

// Feature bits 44, 58 and 66 take the account and PIN, the comment and the code out of the
// account dialog.
TEST(AccountPageTest, FeatureBitsHideTheAccountDialogsFields)
{
    struct Case {
        int bit;
        std::vector<int> hidden;
    };
    const Case cases[] = {
        {0, {}},
        {44, {3528, 3531, 3532}},
        {58, {3523}},
        {66, {1347}},
    };
    for (const Case& c : cases) {
        std::vector<int> features{25};
        if (c.bit != 0)
            features.push_back(c.bit);
        AccountSheet open("acctbits", page46Pages());
        for (int n : features)
            open.sheet.capabilities[n / 32] |= bit(n);
        open.setCurrent(5203, 1);
        open.setCurrent(5163, 1);
        open.setCurrent(5178, 7);
        open.setText(5180, u"acct");
        UiSession s;
        open.run(s);
        s.click(s.control(3581));
        ASSERT_EQ(s.dialogId(), 3520) << c.bit;
        for (int id : {3528, 3531, 3532, 3523, 1347}) {
            const bool hidden = std::find(c.hidden.begin(), c.hidden.end(), id) != c.hidden.end();
            EXPECT_EQ(s.visible(s.control(id)), !hidden) << "bit " << c.bit << " control " << id;
            if (hidden && id != 3528) {
                EXPECT_FALSE(s.enabled(s.control(id))) << "bit " << c.bit << " control " << id;
            }
        }
        s.click(s.control(1091));
        s.cancel();
        EXPECT_TRUE(s.finished());
    }
}

// Without the right to change, under feature bit 25, the user set's prompt flag locks either the
// account fields or the three switches.
TEST(AccountPageTest, ThePromptFlagLocksTheFieldsOrTheSwitches)
{
    for (LONG prompt : {0L, 1L}) {
        AccountSheet open("acctlock", page46Pages(), {25}, false);
        open.setCurrent(5203, 1);
        open.setCurrent(5163, 1);
        open.setCurrent(5165, prompt);
        open.setCurrent(5178, 7);
        UiSession s;
        open.run(s);
        s.click(s.control(3581));
        ASSERT_EQ(s.dialogId(), 3520) << prompt;
        for (int id : {1061, 3523, 3531})
            EXPECT_EQ(s.enabled(s.control(id)), prompt == 0) << prompt << " " << id;
        for (int id : {3525, 3526, 3527})
            EXPECT_EQ(s.enabled(s.control(id)), prompt == 1) << prompt << " " << id;
        s.click(s.control(1091));
        s.cancel();
        EXPECT_TRUE(s.finished());
    }
}

// The defaults button of page 5 on a sheet without the right to change: enabled under feature
// bit 25, disabled in account mode 0, enabled in account mode 1 while the prompt switch or the
// account mode shows.
TEST(AccountPageTest, TheDefaultsButtonOfALockedPageFive)
{
    struct Case {
        bool bit25;
        LONG account;
        std::vector<WORD> hidden;  // by the model's cfg display flags
        bool enabled;
    };
    const Case cases[] = {
        {true, 0, {}, true},
        {false, 0, {}, false},
        {false, 1, {}, true},
        {false, 1, {5203}, true},
        {false, 1, {5203, 5163}, false},
        {true, 1, {5203, 5163}, true},
    };
    for (const Case& c : cases) {
        AccountSheet open("acctdefaults", page5Pages(), c.bit25 ? std::initializer_list<int>{25}
                                                                : std::initializer_list<int>{},
                          false);
        if (!c.hidden.empty()) {
            std::vector<Special1Item> hidden;
            for (WORD id : c.hidden)
                hidden.push_back({id, 0, kCfgFlagHide});
            cfg_FreeSpecial1(open.printer->context->special1);
            open.printer->context->special1 =
                cfg_BuildSpecial1Settings(hidden.data(), static_cast<WORD>(hidden.size()), nullptr, 0);
        }
        open.setCurrent(5163, c.account);
        UiSession s;
        open.run(s);
        EXPECT_EQ(s.enabled(s.control(1090)), c.enabled) << c.bit25 << " " << c.account << " " << c.hidden.size();
        s.cancel();
        EXPECT_TRUE(s.finished());
    }
}

namespace {

bool checked(UiSession& s, int id)
{
    HWND button = s.control(id);
    return s.ui([button] { return SendMessageW(button, BM_GETCHECK, 0, 0); }) == BST_CHECKED;
}

// A sheet of page 46 whose account dialog is open in the account mode, each set's owner named.
struct OpenDialog {
    OpenDialog(const std::string& stem, LONG account, bool mayChange = true,
               std::initializer_list<int> features = {25})
        : open(stem, page46Pages(), features, mayChange)
    {
        open.setCurrent(5203, 1);
        open.setCurrent(5163, account);
        open.setCurrent(5127, 7);
        open.setCurrent(5178, 7);
        open.setText(5121, u"Owner A");
        open.setText(5150, u"Owner B");
    }
    void show()
    {
        open.run(s);
        s.click(s.control(3581));
        ASSERT_EQ(s.dialogId(), 3520) << s.tree();
    }
    // OK or Cancel leaves the dialog, its settings kept or dropped.
    void leave(int button)
    {
        s.click(s.control(button));
        EXPECT_NE(s.dialogId(), 3520) << s.tree();
    }
    void close()
    {
        leave(1091);
        s.cancel();
        EXPECT_TRUE(s.finished());
    }
    AccountSheet open;
    UiSession s;
};

}  // namespace

// The two switches store the prompt flag of the account mode's set as the dialog's OK keeps it:
// the first option 0, the second option 1; the other set's flag stays as it was, and Cancel
// keeps nothing.
TEST(AccountDialogTest, TheSwitchesEditTheAccountModesPromptFlag)
{
    for (LONG account : {0L, 1L}) {
        const WORD mine = account == 0 ? 5164 : 5165;
        const WORD other = account == 0 ? 5165 : 5164;
        OpenDialog d("acctswitches", account);
        d.open.setCurrent(mine, 0);
        d.open.setCurrent(other, 1);
        d.show();
        EXPECT_TRUE(checked(d.s, 3521)) << account;
        EXPECT_FALSE(checked(d.s, 3524)) << account;
        d.s.click(d.s.control(3524));
        EXPECT_FALSE(checked(d.s, 3521)) << account;
        d.leave(3534);
        EXPECT_EQ(d.open.current(mine), 1) << account;
        EXPECT_EQ(d.open.current(other), 1) << account << ": the other set";
        d.s.click(d.s.control(3581));
        ASSERT_EQ(d.s.dialogId(), 3520);
        EXPECT_TRUE(checked(d.s, 3524)) << account;
        d.s.click(d.s.control(3521));
        d.leave(1091);
        EXPECT_EQ(d.open.current(mine), 1) << account << ": cancelled";
        d.s.cancel();
        EXPECT_TRUE(d.s.finished());
    }
}

// The dialog's defaults button gives the account mode's set its model defaults: the
// administrator's items (no per-user settings) in account mode 0, the user's in account mode 1.
// The default owner mode 0 shows the logon name (feature bit 24), so OK is not held.
TEST(AccountDialogTest, TheDefaultsButtonResetsOnlyTheAccountModesSet)
{
    PLT_SetUserName(u"alice");
    for (LONG account : {0L, 1L}) {
        OpenDialog d("acctdialogdefaults", account, true, {24, 25});
        for (WORD id : {5164, 5165})
            d.open.setCurrent(id, 1);
        d.show();
        d.s.click(d.s.control(3533));
        EXPECT_EQ(d.s.dialogId(), 3520) << "the dialog stays open";
        d.leave(3534);
        const bool first = account == 0;
        // The defaults: owner mode 0 (the logon name) and the prompt flag's option 0.
        EXPECT_EQ(d.open.current(5127), first ? 0 : 7) << account;
        EXPECT_EQ(d.open.current(5164), first ? 0 : 1) << account;
        EXPECT_EQ(d.open.current(5178), first ? 7 : 0) << account;
        EXPECT_EQ(d.open.current(5165), first ? 1 : 0) << account;
        d.s.cancel();
        EXPECT_TRUE(d.s.finished());
    }
}

// A sheet without the right to change shows the administrator's set (account mode 0) in the
// dialog without letting anything be changed; Cancel still leaves it.
TEST(AccountDialogTest, WithoutTheRightToChangeTheAdministratorsSetIsLocked)
{
    OpenDialog d("acctdialoglocked", 0, false);
    d.show();
    for (int id : {1061, 1343, 1347, 3523, 3531, 3532, 3525, 3526, 3527, 3521, 3524, 3533, 3534})
        EXPECT_FALSE(d.s.enabled(d.s.control(id))) << id;
    EXPECT_TRUE(d.s.enabled(d.s.control(1091)));
    d.close();
}

// The code field stores what the user types in the item of the account mode's set: 5152 for
// the administrator, 5148 for the user, as text.
TEST(AccountPageTest, TheCodeIsStoredAsTypedInEitherSet)
{
    for (LONG account : {0L, 1L}) {
        const WORD code = account == 0 ? 5152 : 5148;
        AccountSheet open("acctcode", page5Pages());
        open.setCurrent(5163, account);
        open.setCurrent(account == 0 ? 5127 : 5178, 7);
        UiSession s;
        open.run(s);
        s.click(s.control(1347));
        s.type(u"4711");
        EXPECT_EQ(page_fixture::textItem(open, code), u"4711") << account;
        EXPECT_EQ(page_fixture::textItem(open, account == 0 ? 5148 : 5152), u"") << account << ": the other set";
        s.cancel();
        EXPECT_TRUE(s.finished());
    }
}
