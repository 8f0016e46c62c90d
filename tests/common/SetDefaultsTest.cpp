// Defaults made consistent in rounds: a default that conflicts is reported (answer 2) until it
// has conflicted twice in a row; then it is skipped and, after all groups, shown in the
// "Default Set Err" box with the resource file's text 389.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Loader.h"
#include "Memory.h"
#include "Path.h"
#include "RuleModel.h"
#include "User.h"
#include "ddm_Defaults.h"
#include "rule_Defaults.h"

namespace {

// What the last message box showed, and how many there were, so a test can check both the text and
// that no box appeared.
struct Box {
    std::u16string text;
    std::u16string caption;
    UINT style = 0;
    int count = 0;
};
Box g_box;

// Stands in for the message box and answers IDOK at once, so the pass goes on without a user. The
// hook has no argument for a test object, hence the global record.
int recordBox(HWND, LPCWSTR text, LPCWSTR caption, UINT style)
{
    g_box.text = text;
    g_box.caption = caption;
    g_box.style = style;
    ++g_box.count;
    return IDOK;
}

// Holds what must outlast a single pass: the mark table and the last conflicting id. Calling run
// again on the same fixture is therefore the next round, not a fresh start.
class SetDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(DddModels::get().ok());
        // Loaded as a data file, the module supplies its strings without running any of its code.
        resources = LoadLibraryExW(PLT_HostPathToWindows(ZEPH_RESOURCE_FILE).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(resources, nullptr);
        g_box = Box{};
        PLT_SetMessageBoxHook(recordBox);
        table = ddm_AllocIdMarkTable();
        ASSERT_NE(table, nullptr);
    }
    void TearDown() override
    {
        PLT_SetMessageBoxHook(nullptr);
        GlobalFree(table);
        FreeLibrary(resources);
    }

    // Item 265's default (option 1) fires a kind-2 rule when item 7 holds `when`; item 7 has no
    // default, so it stays 0.
    std::unique_ptr<RuleModel> model(const std::string& name, int when)
    {
        // With 0 the condition matches item 7's value and the default conflicts; with 5 it never
        // matches.
        const std::string rule = "record 7 701 { trigger (0 0 265 value 3 none) flags 2 text \"\" conditions [(0 1 7 value 2 " +
                                 std::to_string(when) + " 3)] entries [] }";
        auto m = std::make_unique<RuleModel>(name, ruleModelText(name, "", "rules7 [1]", rule));
        EXPECT_TRUE(m->ok());
        EXPECT_EQ(ddm_BuildDefaults(&m->context, m->devmode.data(), m->printerData.data(), u"Printer"), 1);
        return m;
    }

    // Runs one round, copies the changed ids and frees the returned block, so the caller owns
    // nothing.
    int run(RuleModel& m, std::vector<WORD>* changed)
    {
        WORD* ids = nullptr;
        const int answer = ddm_SetDefaults(resources, rulePrinter(), &m.context, m.devmode.data(), m.printerData.data(),
                                           &ids, nullptr, table, &last);
        *changed = zeroEnded(ids);
        GlobalFree(ids);
        return answer;
    }

    HMODULE resources = nullptr;
    DdmIdMark* table = nullptr;
    WORD last = 0;
};

// Round one records 265 in last, round two finds it there again and enters it in the table, and
// round three skips it, shows the box and answers -1.
TEST_F(SetDefaultsTest, ADefaultThatConflictsTwiceIsReportedInTheBox)
{
    auto m = model("setdef.ddd", 0);
    ASSERT_EQ(m->get(265), 1);
    std::vector<WORD> changed;
    EXPECT_EQ(run(*m, &changed), 2);
    EXPECT_EQ(changed, (std::vector<WORD>{7, 265}));
    EXPECT_EQ(last, 265);
    EXPECT_EQ(table[0].id, 0u);
    EXPECT_EQ(run(*m, &changed), 2);
    EXPECT_EQ(table[0].id, 265u);
    EXPECT_EQ(g_box.count, 0);
    EXPECT_EQ(run(*m, &changed), -1);
    EXPECT_EQ(changed, std::vector<WORD>{});
    ASSERT_EQ(g_box.count, 1);
    WCHAR text[120];
    ASSERT_GT(LoadStringW(resources, kDdmStringDefaultConflict, text, 109), 0);
    // The item id is printed in hexadecimal: 265 is 0x109.
    EXPECT_EQ(g_box.text, u"DDMID = 0x109" + std::u16string(text));
    EXPECT_EQ(g_box.caption, u"Default Set Err");
    // 16 is MB_ICONERROR with a plain OK button.
    EXPECT_EQ(g_box.style, 16u);
    // A fourth pass reports it again: the table keeps the item.
    EXPECT_EQ(run(*m, &changed), -1);
    EXPECT_EQ(g_box.count, 2);
}

TEST_F(SetDefaultsTest, AConsistentModelAnswersOneAtOnce)
{
    auto m = model("setdef-ok.ddd", 5);
    std::vector<WORD> changed;
    EXPECT_EQ(run(*m, &changed), 1);
    EXPECT_EQ(changed, std::vector<WORD>{});
    EXPECT_EQ(g_box.count, 0);
    EXPECT_EQ(last, 0);
}

TEST_F(SetDefaultsTest, TheBoxIsSkippedWithoutItsTextButTheAnswerStays)
{
    auto m = model("setdef-notext.ddd", 0);
    std::vector<WORD> changed;
    HMODULE none = nullptr;
    // Makes run pass a null module, so text 389 cannot be loaded. The second swap restores the
    // handle for TearDown to free.
    std::swap(resources, none);
    EXPECT_EQ(run(*m, &changed), 2);
    EXPECT_EQ(run(*m, &changed), 2);
    EXPECT_EQ(run(*m, &changed), -1);
    EXPECT_EQ(g_box.count, 0);
    std::swap(resources, none);
    // Without a table there is nothing to keep the rounds in.
    WORD* ids = nullptr;
    EXPECT_EQ(ddm_SetDefaults(resources, rulePrinter(), &m->context, m->devmode.data(), m->printerData.data(), &ids,
                              nullptr, nullptr, &last),
              -1);
}

// The failure comes in the first round, with no retry and no box, unlike a conflict, which answers
// 2 first.
TEST_F(SetDefaultsTest, AnItemWithoutChoicesFailsThePass)
{
    const std::string name = "setdef-kind0.ddd";
    RuleModel m(name, ruleModelText(name, "", "", "record 4 331 { name \"No choices\" default 1 options [1511] }\n"
                                                  "record 14 1511 { name \"x\" value value 8 1 }\n"));
    ASSERT_TRUE(m.ok());
    ASSERT_EQ(ddm_BuildDefaults(&m.context, m.devmode.data(), m.printerData.data(), u"Printer"), 1);
    std::vector<WORD> changed;
    EXPECT_EQ(run(m, &changed), -1);
    EXPECT_EQ(g_box.count, 0);
}

}  // namespace
