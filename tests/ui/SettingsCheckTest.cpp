// The settings checks that run before a sheet shows its pages: the paper (fixed or reset to the
// model's default), the rules of whole ranges applied again (orientation turned for its rules
// and always turned back), item 334 and item 266, and the text of what changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DddModels.h"
#include "DevMode.h"
#include "Memory.h"
#include "RuleModel.h"
#include "SheetFixture.h"
#include "Spooler.h"
#include "cfg_Model.h"
#include "ddm_Context.h"
#include "ddm_Defaults.h"
#include "ddm_Value.h"
#include "support/PaperModel.h"
#include "ui_SettingsCheck.h"
#include "util_Module.h"

namespace {

std::vector<WORD> listed(const UiIdList& list)
{
    return std::vector<WORD>(list.ids, list.ids + list.count);
}

// The paper model's printer with its default settings.
class PaperCheckTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(DddModels::get().ok());
        std::string error;
        ASSERT_TRUE(DddModels::get().compile(kPaperModel, &error)) << error;
        sheet = std::make_unique<SheetPrinter>(u"Paper check printer", "paper.ddd");
        ASSERT_TRUE(sheet->ok());
        printer = sheet->printer;
        devmode = sheet->devmode;
        printerData = sheet->printerData;
        settings = sheet->settings();
        ui_InitIdList(&changed);
    }
    void TearDown() override { ui_ReleaseIdList(&changed); }
    LONG item(WORD id) { return sheet->item(id); }
    void setFields(DWORD fields)
    {
        DEVMODEW publicPart;
        std::memcpy(&publicPart, devmode, sizeof publicPart);
        publicPart.dmFields = fields;
        std::memcpy(devmode, &publicPart, sizeof publicPart);
    }

    std::unique_ptr<SheetPrinter> sheet;
    HANDLE printer = nullptr;
    BYTE* devmode = nullptr;
    BYTE* printerData = nullptr;
    RuleSettings settings{};
    UiIdList changed{};
};

}  // namespace

TEST_F(PaperCheckTest, APaperTheModelLacksIsFixedByNameOrResetToTheDefault)
{
    // Item 8's default is its third option, A4 (9).
    struct Case {
        LONG paper;
        int fix;
        LONG result;
        std::vector<WORD> listed;
    };
    const Case cases[] = {
        {5, 1, 9, {8}},      // Legal: a built-in form the model lacks, no option of its name
        {13, 1, 13, {}},     // B5 (JIS): the model has it
        {18, 1, 262, {}},    // the user form "User size" names the model's option of 262
        {18, 0, 9, {8}},     // without the fix the default stands in
        {9, 0, 9, {}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(ddm_SetItemNumber(8, devmode, printerData, c.paper), 0);
        ui_ReleaseIdList(&changed);
        EXPECT_EQ(ui_CheckPaperSize(c.fix, printer, &settings, &changed), 0) << c.paper;
        EXPECT_EQ(item(8), c.result) << c.paper << " fix " << c.fix;
        EXPECT_EQ(listed(changed), c.listed) << c.paper << " fix " << c.fix;
    }
}

TEST_F(PaperCheckTest, AUserSizeWithBothDimensionsIsLeftAlone)
{
    // 256 with both dimensions passes untouched; the model knows 256 too, so only a paper code it
    // lacks shows the difference: with the dimensions the check does not even look it up.
    ASSERT_EQ(ddm_SetItemNumber(8, devmode, printerData, 256), 0);
    setFields(DM_PAPERLENGTH | DM_PAPERWIDTH);
    std::vector<BYTE> before(devmode, devmode + DDM_DEVMODE_SIZE);
    EXPECT_EQ(ui_CheckPaperSize(1, printer, &settings, &changed), 0);
    EXPECT_EQ(std::vector<BYTE>(devmode, devmode + DDM_DEVMODE_SIZE), before);
    EXPECT_TRUE(listed(changed).empty());
    // Fixing it keeps it only while item 5200 takes the dimensions; 256 has no form to go by.
    EXPECT_EQ(sheet_FixPaperSize(printer, &settings), 2);
    ASSERT_EQ(ddm_SetItemNumber(5200, devmode, printerData, 1), 0);
    EXPECT_EQ(sheet_FixPaperSize(printer, &settings), 0);
    EXPECT_EQ(item(8), 256);
}

TEST_F(PaperCheckTest, AFormWithoutANameCannotBeFixed)
{
    ASSERT_EQ(ddm_SetItemNumber(8, devmode, printerData, 300), 0);
    EXPECT_EQ(sheet_FixPaperSize(printer, &settings), 2);
    EXPECT_EQ(ui_CheckPaperSize(1, printer, &settings, &changed), 1);
}

namespace {

// Item 7 with options 1 and 2; option 1's kind-7 rules: optionRules. A rule that holds while the
// stored orientation is landscape forces two-sided printing.
std::string orientationModel(const std::string& name, const std::string& optionRules, bool withItem7 = true)
{
    std::string extra =
        " record 7 901 { trigger (0 0 7 value 2 none) flags 3 text \"\" conditions [(0 1 7 value 2 2 3)] "
        "entries [(1 1 16 value 2 2)] }\n";
    if (withItem7)
        extra += " record 4 7 { name \"Orientation\" control 2 default 1 options [1601 1602] }\n"
                 " record 14 1601 { name \"Portrait\" " + optionRules + " value value 2 1 }\n"
                 " record 14 1602 { name \"Landscape\" value value 2 2 }\n";
    return ruleModelText(name, "", "", extra);
}

const UiIdRange kOrientationOnly[] = {{7, 7}, {0, 0}};

}  // namespace

TEST(ReapplyRangeRulesTest, OrientationsRulesRunTurnedAndTheOrientationReadsAsBefore)
{
    RuleModel model("orient.ddd", orientationModel("orient.ddd", "rules7 [1]"));
    ASSERT_TRUE(model.ok());
    model.set(7, 1);
    model.set(16, 1);
    UiIdList changed;
    ui_InitIdList(&changed);
    const RuleSettings settings = model.settings();
    EXPECT_EQ(ui_ReapplyRangeRules(rulePrinter(), &settings, &changed, kOrientationOnly), 0);
    EXPECT_EQ(model.get(7), 1);
    EXPECT_EQ(model.get(16), 2) << "the rule saw landscape stored";
    const std::vector<WORD> ids = listed(changed);
    EXPECT_NE(std::find(ids.begin(), ids.end(), WORD(16)), ids.end());
    ui_ReleaseIdList(&changed);
}

// The engine appends forced ids with its own inline room; the changed-id list must offer that
// room, or the fifth id lands past a smaller one.
TEST(ReapplyRangeRulesTest, ForcedChangesBeyondTheInlineRoomAreAllListed)
{
    const std::string rule =
        " record 7 901 { trigger (0 0 7 value 2 none) flags 3 text \"\" conditions [(0 1 7 value 2 2 3)] "
        "entries [(1 1 16 value 2 2) (1 1 18 value 2 1) (1 1 12 value 2 3) (1 1 11 value 2 50) "
        "(1 1 13 value 2 2) (1 1 17 value 2 3)] }\n"
        " record 4 7 { name \"Orientation\" control 2 default 1 options [1601 1602] }\n"
        " record 14 1601 { name \"Portrait\" rules7 [1] value value 2 1 }\n"
        " record 14 1602 { name \"Landscape\" value value 2 2 }\n";
    RuleModel model("orient_six.ddd", ruleModelText("orient_six.ddd", "", "", rule));
    ASSERT_TRUE(model.ok());
    model.set(7, 1);
    UiIdList changed;
    ui_InitIdList(&changed);
    const RuleSettings settings = model.settings();
    ASSERT_EQ(ui_ReapplyRangeRules(rulePrinter(), &settings, &changed, kOrientationOnly), 0);
    std::vector<WORD> ids = listed(changed);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<WORD>{11, 12, 13, 16, 17, 18}));
    EXPECT_EQ(model.get(17), 3);
    ui_ReleaseIdList(&changed);
}

// Mend: the opposite orientation was written before the item's rules, but a missing record, a
// record error or a failing rule list left the pass before the current value was written back.
TEST(ReapplyRangeRulesTest, OrientationIsTurnedBackOnEveryPath)
{
    struct Case {
        const char* name;
        std::string text;
        int answer;
    };
    const Case cases[] = {
        {"no record for item 7", orientationModel("orient_none.ddd", "", false), 0},
        {"a rule list that fails", orientationModel("orient_fail.ddd", "rules7 [5]"), 1},
    };
    const char* files[] = {"orient_none.ddd", "orient_fail.ddd"};
    for (size_t i = 0; i < std::size(cases); ++i) {
        RuleModel model(files[i], cases[i].text);
        ASSERT_TRUE(model.ok()) << cases[i].name;
        model.set(7, 1);
        UiIdList changed;
        ui_InitIdList(&changed);
        const RuleSettings settings = model.settings();
        EXPECT_EQ(ui_ReapplyRangeRules(rulePrinter(), &settings, &changed, kOrientationOnly), cases[i].answer)
            << cases[i].name;
        EXPECT_EQ(model.get(7), 1) << cases[i].name;
        ui_ReleaseIdList(&changed);
    }
}

namespace {

// The rule model with capability words: word 1 holds bits 32-63.
std::string capabilityModel(const std::string& name, DWORD word1)
{
    std::string text = ruleModelText(name, "", "", "");
    char field[64];
    std::snprintf(field, sizeof field, " field 39 [0x%08X 0]", word1);
    text.insert(text.find("format 5632") + 11, field);
    return text;
}

constexpr DWORD bit(int n)
{
    return 1u << (n - 32);
}

}  // namespace

TEST(CurrentSettingsTest, Item334IsClearedWithoutAFinisherUnlessKeptOrEnforced)
{
    ASSERT_TRUE(DddModels::get().ok());
    placeSheetResources();
    struct Case {
        const char* name;
        DWORD word1;
        bool enforced;
        LONG item334;
        int answer;
    };
    const Case cases[] = {
        {"cleared", 0, false, 0, 4},
        {"feature bit 46 keeps it", bit(46), false, 1, 3},
        {"the configuration enforces it", 0, true, 1, 3},
    };
    for (const Case& c : cases) {
        const std::string file = std::string("c334_") + std::to_string(&c - cases) + ".ddd";
        RuleModel model(file, capabilityModel(file, c.word1));
        ASSERT_TRUE(model.ok()) << c.name;
        const Special1Item enforced{334, 1, kCfgFlagEnforced};
        Special1Settings* special1 = c.enforced ? cfg_BuildSpecial1Settings(&enforced, 1, nullptr, 0) : nullptr;
        model.context.special1 = special1;
        model.set(8, 9);
        model.set(334, 1);
        LPWSTR text = nullptr;
        EXPECT_EQ(ui_CheckCurrentSettings(0, util_GetResourceModule(), rulePrinter(), &model.context,
                                          model.devmode.data(), model.printerData.data(), 711, nullptr, &text),
                  c.answer)
            << c.name;
        EXPECT_EQ(model.get(334), c.item334) << c.name;
        const std::u16string shown = text != nullptr ? std::u16string(text) : std::u16string();
        EXPECT_EQ(shown.find(u"These settings have been changed:") == 0, c.answer == 4) << c.name;
        GlobalFree(text);
        model.context.special1 = nullptr;
        cfg_FreeSpecial1(special1);
    }
}

TEST(CurrentSettingsTest, Item266IsRecomputedUnderFeatureBit40UnlessTheDeviceKindIs15)
{
    struct Case {
        DWORD word1;
        LONG deviceKind;
        LONG item266;
        int answer;
    };
    const Case cases[] = {
        {bit(40), 0, 26, 1},   // B and A 0, I set: 26
        {bit(40), 15, 5, 1},   // kind 15: left as it was
        {0, 0, 5, 1},          // without the feature: left as it was
    };
    for (const Case& c : cases) {
        const std::string file = std::string("c266_") + std::to_string(&c - cases) + ".ddd";
        RuleModel model(file, capabilityModel(file, c.word1));
        ASSERT_TRUE(model.ok());
        model.set(4359, c.deviceKind);
        model.set(4126, 1);
        model.set(266, 5);
        EXPECT_EQ(ui_ApplyItem266Rules(&model.context, model.devmode.data(), model.printerData.data()), c.answer);
        EXPECT_EQ(model.get(266), c.item266) << "case " << (&c - cases);
    }
}

TEST(CurrentSettingsTest, APaperResetIsNamedInTheWarningText)
{
    ASSERT_TRUE(DddModels::get().ok());
    placeSheetResources();
    RuleModel model("cpaper.ddd", ruleModelText("cpaper.ddd", "", "", ""));
    ASSERT_TRUE(model.ok());
    model.set(8, 5);
    LPWSTR text = nullptr;
    ASSERT_EQ(ui_CheckCurrentSettings(0, util_GetResourceModule(), rulePrinter(), &model.context, model.devmode.data(),
                                      model.printerData.data(), 711, nullptr, &text),
              4);
    EXPECT_EQ(model.get(8), 9);
    ASSERT_NE(text, nullptr);
    EXPECT_NE(std::u16string(text).find(u"Size"), std::u16string::npos) << "item 8's name";
    GlobalFree(text);
    // Nothing left to change: nothing to report.
    ASSERT_EQ(ui_CheckCurrentSettings(0, util_GetResourceModule(), rulePrinter(), &model.context, model.devmode.data(),
                                      model.printerData.data(), 711, nullptr, &text),
              3)
        << (text != nullptr ? std::string(text, text + std::char_traits<char16_t>::length(text)) : "");
    EXPECT_EQ(text, nullptr);
}
