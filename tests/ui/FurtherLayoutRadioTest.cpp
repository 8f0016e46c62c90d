// The radio groups of the further layout settings' pages (the second shift's mode on page 29, the
// two-way printing choice on page 39), on a model that describes their items: the button of the
// held option is marked alone, and a click on the other moves the mark and writes its option's
// value.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Controls.h"
#include "DriverPageSheet.h"
#include "support/ui/UiSession.h"

using namespace page_fixture;

namespace {

struct RadioPageCase {
    LONG pageId;
    int tab;  // in the further settings' sheet
    WORD item;
    int first, second;  // the buttons of options 0 and 1
};
const RadioPageCase kRadioPages[] = {{29, 1, 459, 2787, 2786}, {39, 3, 383, 3435, 3436}};

std::string twoOptionModel(const std::string& stem, WORD item)
{
    const std::string id = std::to_string(item);
    return paperModelNamed(stem, "  record 4 " + id + " { name \"Choice\" control 2 default 1 options [871 872] }\n"
                                 "  record 14 871 { name \"One\" value value 8 0 }\n"
                                 "  record 14 872 { name \"Two\" value value 8 1 }\n"
                                 "  record 4 36880 { name \"Further settings\" control 2 default 1 options [829] }\n");
}

class FurtherLayoutRadioTest : public testing::TestWithParam<RadioPageCase> {};

}  // namespace

TEST_P(FurtherLayoutRadioTest, TheHeldOptionIsMarkedAndAClickWritesTheOther)
{
    const RadioPageCase c = GetParam();
    // As the user reaches them: page 2's button opens the further settings, whose tabs are pages
    // 14, 29, 28 and 39.
    const std::string stem = "radio" + std::to_string(c.pageId);
    DriverPageSheet open(2, stem, twoOptionModel(stem, c.item));
    ASSERT_EQ(open.current(c.item), 0);
    UiSession s;
    s.start([&] { open.runFirst(u"Layout"); });
    s.click(s.control(1354));
    s.tabPage(c.tab);
    const HWND first = s.control(c.first), second = s.control(c.second);
    ASSERT_NE(first, nullptr) << s.tree();
    ASSERT_NE(second, nullptr) << s.tree();
    const auto marks = [&] {
        return s.ui([&] { return std::pair(IsDlgButtonChecked(GetParent(first), c.first),
                                           IsDlgButtonChecked(GetParent(second), c.second)); });
    };
    EXPECT_EQ(marks(), std::pair(UINT(BST_CHECKED), UINT(BST_UNCHECKED))) << s.tree();
    s.click(second);
    EXPECT_EQ(marks(), std::pair(UINT(BST_UNCHECKED), UINT(BST_CHECKED))) << s.tree();
    // The further settings' OK hands their settings to page 2's sheet.
    s.ok();
    EXPECT_EQ(open.current(c.item), 1);
    s.cancel();
    EXPECT_TRUE(s.finished());
}

INSTANTIATE_TEST_SUITE_P(Pages, FurtherLayoutRadioTest, testing::ValuesIn(kRadioPages),
                         [](const testing::TestParamInfo<RadioPageCase>& info) {
                             return "Page" + std::to_string(info.param.pageId);
                         });
