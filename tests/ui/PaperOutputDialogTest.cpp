// Page 1's paper and output dialog (sub-dialog 53) as a user meets it: its output and timing
// buttons offer the output side their dialog belongs to before they open it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PageFixture.h"
#include "dlg_PaperOutput.h"
#include "pg_Pages.h"
#include "support/ui/UiSession.h"
#include "util_Module.h"

using namespace page_fixture;

namespace {

constexpr int kPaperOutputTemplate = 3731;
constexpr int kOutputTemplate = 3460;
constexpr int kTimingTemplate = 3490;
constexpr LONG kPaperOutputButton = 3855;

// The paper model whose output side offers Auto (15), side 4 and side 7.
std::string outputModel(const std::string& stem)
{
    std::string text = paperModelNamed(stem);
    const std::string from = "  record 4 265 { name \"Driver source\" control 2 default 1 options [826] }\n";
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos)
        text.replace(at, from.size(),
                     "  record 4 265 { name \"Driver source\" control 2 default 1 options [826 8261 8262] }\n"
                     "  record 14 8261 { name \"Face down\" value value 3 4 }\n"
                     "  record 14 8262 { name \"Face up\" value value 3 7 }\n");
    return text;
}

std::vector<PageRecord> sheetPages()
{
    const PageRecord* page = pg_GetTopPage(1);
    std::vector<PageRecord> pages{*page};
    for (LONG i = 0; i < page->info->subPageCount; ++i)
        pages.push_back(page->info->subPages[i]);
    pages.push_back(*pg_GetTopPage(6));
    return pages;
}

struct PageList {
    std::vector<PageRecord> pages;
};

class PaperOutputSheet : private PageList, public OpenSheet {
public:
    explicit PaperOutputSheet(const std::string& stem)
        : PageList{sheetPages()},
          OpenSheet(false, stem, outputModel(stem), pages.data(), static_cast<LONG>(pages.size()))
    {
    }
    void run(UiSession& s)
    {
        s.start([this] { runPages(pages.data(), static_cast<LONG>(pages.size()), &sheet, ui, resources(), u"Page 1"); });
    }
    static HMODULE resources()
    {
        placeSheetResources();
        return util_GetResourceModule();
    }
};

std::u16string selectedText(UiSession& s, int id)
{
    const int at = s.selection(id);
    const std::vector<std::u16string> items = s.items(id);
    return at >= 0 && static_cast<size_t>(at) < items.size() ? items[static_cast<size_t>(at)] : u"(none)";
}

}  // namespace

// Not yet running: on this model the refresh leaves options 4 and 7 of item 265 in state 6
// (hidden) and the current value reads 0, so no question is asked; the model needs the sides
// made available first.
TEST(PaperOutputDialogTest, DISABLED_TheOutputButtonOffersSideFourAndYesSelectsIt)
{
    struct Case {
        const char* name;
        int button;
        int answer;
        int opened;
        const char16_t* selected;  // in combo 1016 after the answer
    };
    for (const Case c : {Case{"yes to side 4", 2832, IDYES, kOutputTemplate, u"Face down"},
                         Case{"no to side 4", 2832, IDNO, kOutputTemplate, u"Auto"},
                         Case{"yes to side 7", 1008, IDYES, kTimingTemplate, u"Face up"}}) {
        PaperOutputSheet open("paperoutput");
        UiSession s;
        open.run(s);
        HWND frame = s.active();
        s.click(s.control(kPaperOutputButton));
        ASSERT_EQ(s.dialogId(), kPaperOutputTemplate) << c.name;
        ASSERT_EQ(selectedText(s, kOutputSideCombo), u"Auto") << c.name;
        const size_t boxesBefore = s.boxes().size();
        s.click(s.control(c.button));
        ASSERT_EQ(s.boxes().size(), boxesBefore + 1) << c.name << ": one question";
        s.answer(c.answer);
        EXPECT_EQ(s.dialogId(), c.opened) << c.name << ": the dialog opens after either answer";
        s.answer(1091);
        ASSERT_EQ(s.dialogId(), kPaperOutputTemplate) << c.name;
        EXPECT_EQ(selectedText(s, kOutputSideCombo), c.selected) << c.name;
        s.answer(1091);
        EXPECT_EQ(s.active(), frame) << c.name;
        s.cancel();
    }
}

TEST(PaperOutputDialogTest, TheOutputButtonOpensTheOutputDialogWithoutAQuestionWhenSideFourIsChosen)
{
    PaperOutputSheet open("paperoutputcurrent");
    open.setCurrent(kItemOutputSide, 4);
    UiSession s;
    open.run(s);
    s.click(s.control(kPaperOutputButton));
    ASSERT_EQ(s.dialogId(), kPaperOutputTemplate);
    const size_t boxesBefore = s.boxes().size();
    s.click(s.control(2832));
    EXPECT_EQ(s.boxes().size(), boxesBefore);
    EXPECT_EQ(s.dialogId(), kOutputTemplate);
    s.answer(1091);
    s.answer(1091);
    s.cancel();
}
