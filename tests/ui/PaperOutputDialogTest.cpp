// Page 1's paper and output dialog (sub-dialog 53) as a user meets it: its output and timing
// buttons offer the paper source their dialog belongs to before they open it, and its string-list
// button opens the insert list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PageFixture.h"
#include "Edit.h"
#include "dlg_PaperOutput.h"
#include "dlg_StringList.h"
#include "pg_Pages.h"
#include "support/ui/UiSession.h"
#include "ui_Text.h"
#include "ui_UiContext.h"
#include "util_Module.h"

using namespace page_fixture;

namespace {

constexpr int kPaperOutputTemplate = 3731;
constexpr int kOutputTemplate = 3460;
constexpr int kTimingTemplate = 3490;
constexpr LONG kPaperOutputButton = 3855;

std::string optionIds(const std::vector<int>& ids)
{
    std::string text;
    for (int id : ids)
        text += " " + std::to_string(id);
    return text;
}

// The paper model whose paper source offers Auto (15) and the sides given: 8261 side 4 (face
// down), 8262 side 7 (face up); the custom width and length have ranges.
std::string outputModel(const std::string& stem, const std::vector<int>& sides, const std::string& records)
{
    std::string text = paperModelNamed(stem, records + "  record 4 1863 { name \"Width\" control 4 default 1 options [931 932] }\n"
                                             "  record 14 931 { name \"min\" value value 2 900 }\n"
                                             "  record 14 932 { name \"max\" value value 2 2960 }\n"
                                             "  record 4 1864 { name \"Length\" control 4 default 1 options [933 934] }\n"
                                             "  record 14 933 { name \"min\" value value 2 1200 }\n"
                                             "  record 14 934 { name \"max\" value value 2 4260 }\n");
    const std::string from = "  record 4 265 { name \"Driver source\" control 2 default 1 options [826] }\n";
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos)
        text.replace(at, from.size(),
                     "  record 4 265 { name \"Driver source\" control 2 default 1 options [826" + optionIds(sides) +
                         "] }\n"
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
    // records: more of the model's records.
    explicit PaperOutputSheet(const std::string& stem, const std::vector<int>& sides = {8261, 8262},
                              const std::string& records = std::string())
        : PageList{sheetPages()},
          OpenSheet(false, stem, outputModel(stem, sides, records), pages.data(), static_cast<LONG>(pages.size()))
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

// An item as the active dialog holds it, -1 when unreadable.
LONG dialogItem(UiSession& s, WORD id)
{
    HWND dialog = s.active();
    return s.ui([dialog, id] {
        BYTE* devmode = nullptr;
        BYTE* printerData = nullptr;
        LONG value = -1;
        return ui_GetSettings(dialog, &devmode, &printerData) && ddm_ReadItemNumber(id, devmode, printerData, &value)
                   ? value
                   : -1;
    });
}

}  // namespace

TEST(PaperOutputDialogTest, TheOutputAndTimingButtonsOfferTheirSideAndYesSelectsIt)
{
    struct Case {
        const char* name;
        int button;
        int answer;
        int opened;
        LONG side;                 // item 265 after the answer
        const char16_t* selected;  // in combo 1016 after the answer
    };
    for (const Case c : {Case{"yes to side 4", 2832, IDYES, kOutputTemplate, 4, u"Face down"},
                         Case{"no to side 4", 2832, IDNO, kOutputTemplate, 15, u"Auto"},
                         Case{"yes to side 7", 1008, IDYES, kTimingTemplate, 7, u"Face up"},
                         Case{"no to side 7", 1008, IDNO, kTimingTemplate, 15, u"Auto"}}) {
        PaperOutputSheet open("paperoutput");
        UiSession s;
        open.run(s);
        HWND frame = s.active();
        s.click(s.control(kPaperOutputButton));
        ASSERT_EQ(s.dialogId(), kPaperOutputTemplate) << c.name;
        ASSERT_EQ(selectedText(s, kPaperSourceCombo), u"Auto") << c.name;
        s.click(s.control(c.button));
        ASSERT_EQ(s.dialogId(), 0) << c.name << ": a question is up";
        s.answer(c.answer);
        ASSERT_EQ(s.boxes().size(), 1u) << c.name << ": one question";
        const std::u16string side = c.button == 2832 ? u"Face down" : u"Face up";
        EXPECT_NE(s.lastBox().text.find(u"\"" + side + u"\""), std::u16string::npos) << c.name;
        EXPECT_EQ(s.dialogId(), c.opened) << c.name << ": the dialog opens after either answer";
        s.answer(1091);
        ASSERT_EQ(s.dialogId(), kPaperOutputTemplate) << c.name;
        EXPECT_EQ(selectedText(s, kPaperSourceCombo), c.selected) << c.name;
        EXPECT_EQ(dialogItem(s, kItemPaperSource), c.side) << c.name;
        s.answer(1091);
        EXPECT_EQ(s.active(), frame) << c.name;
        s.cancel();
    }
}

// An option the rules make unavailable is not in the side combo: Yes selects side 4 at its place
// among the options listed, not among all those that are not hidden.
TEST(PaperOutputDialogTest, YesSelectsTheSideAmongTheOptionsListed)
{
    // Tray 5 (value 5) sits before side 4 and is unavailable in portrait, the default.
    const std::string rule = "  record 7 991 { trigger (0 0 265 value 3 none) flags 1 text \"\" "
                             "conditions [(0 1 7 value 2 1 3)] entries [] }\n"
                             "  record 14 8263 { name \"Tray 5\" rules7 [1] value value 3 5 }\n";
    PaperOutputSheet open("paperoutputlisted", {8263, 8261, 8262}, rule);
    UiSession s;
    open.run(s);
    s.click(s.control(kPaperOutputButton));
    ASSERT_EQ(s.dialogId(), kPaperOutputTemplate);
    ASSERT_EQ(s.items(kPaperSourceCombo), (std::vector<std::u16string>{u"Auto", u"Face down", u"Face up"}));
    s.click(s.control(2832));
    ASSERT_EQ(s.dialogId(), 0) << "the question is up";
    s.answer(IDYES);
    ASSERT_EQ(s.dialogId(), kOutputTemplate);
    s.answer(1091);
    EXPECT_EQ(selectedText(s, kPaperSourceCombo), u"Face down");
    EXPECT_EQ(dialogItem(s, kItemPaperSource), 4);
    s.answer(1091);
    s.cancel();
}

TEST(PaperOutputDialogTest, TheOutputButtonOpensTheOutputDialogWithoutAQuestionWhenSideFourIsChosen)
{
    PaperOutputSheet open("paperoutputcurrent");
    open.setCurrent(kItemPaperSource, 4);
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

TEST(PaperOutputDialogTest, NoQuestionWhenTheModelOffersNoSideFour)
{
    PaperOutputSheet open("paperoutputnofour", {8262});
    UiSession s;
    open.run(s);
    s.click(s.control(kPaperOutputButton));
    ASSERT_EQ(s.dialogId(), kPaperOutputTemplate);
    s.click(s.control(2832));
    EXPECT_EQ(s.dialogId(), kOutputTemplate);
    EXPECT_TRUE(s.boxes().empty());
    s.answer(1091);
    EXPECT_EQ(dialogItem(s, kItemPaperSource), 15);
    s.answer(1091);
    s.cancel();
}

// The custom paper chosen in the dialog stays a choice there: the custom size dialog is page 1's
// hand-off, not the paper and output dialog's.
TEST(PaperOutputDialogTest, CustomPaperChosenInTheDialogOpensNoCustomSizeDialog)
{
    PaperOutputSheet open("paperoutputcustom");
    UiSession s;
    open.run(s);
    s.click(s.control(kPaperOutputButton));
    ASSERT_EQ(s.dialogId(), kPaperOutputTemplate);
    s.select(1006, 4);  // the custom size, named by its current size
    EXPECT_EQ(s.dialogId(), kPaperOutputTemplate);
    EXPECT_EQ(dialogItem(s, 8), 256);
    s.answer(1091);
    s.cancel();
}

namespace {

void typeInto(UiSession& s, int id, const std::u16string& text)
{
    HWND field = s.control(id);
    s.click(field);
    s.ui([field] { return SendMessageW(field, EM_SETSEL, 0, -1); });
    s.type(text);
}

}  // namespace

// The string-list button of the paper and output dialog opens 37 (duplicates refused) or 48
// (sorted) by the model's features; OK keeps the dialog open on a list it refuses, shows the
// message once and puts the stored list back.
TEST(PaperOutputDialogTest, TheInsertListIsRefusedOnceOrStoredAsTheFeaturesSay)
{
    struct Case {
        const char* name;
        bool sorted;  // feature 38 beside 27
        const char16_t* typed;
        UINT message;           // 0: stored
        std::vector<LONG> stored;  // items 1834.. after OK
    };
    for (const Case& c : {Case{"duplicates", false, u"3, 1, 3", 4731, {}},
                          Case{"empty", false, u"", 4730, {}},
                          Case{"too long a token", false, u"1234567890", 4730, {}},
                          Case{"no number", false, u"x", 0, {}},
                          Case{"kept in order", false, u"3, 1", 0, {3, 1, 0}},
                          Case{"sorted", true, u"3, 1, 3", 0, {1, 3, 3, 0}}}) {
        PaperOutputSheet open(c.sorted ? "insertsorted" : "insertlist");
        open.sheet.capabilities[0] |= 1u << 27;
        if (c.sorted)
            open.sheet.capabilities[1] |= 1u << (38 - 32);
        UiSession s;
        open.run(s);
        s.click(s.control(kPaperOutputButton));
        ASSERT_EQ(s.dialogId(), kPaperOutputTemplate) << c.name;
        s.click(s.control(1004));
        const int list = c.sorted ? 3670 : 867;
        ASSERT_EQ(s.dialogId(), list) << c.name;
        typeInto(s, kListEdit, c.typed);
        s.answer(1092);
        if (c.stored.empty()) {
            if (c.message != 0) {
                ASSERT_EQ(s.dialogId(), 0) << c.name << ": a message is up";
                s.ok();
                ASSERT_EQ(s.boxes().size(), 1u) << c.name;
                EXPECT_EQ(s.lastBox().text, ui_ResourceText(c.message)) << c.name;
            }
            EXPECT_EQ(s.dialogId(), list) << c.name << ": the dialog stays";
            EXPECT_TRUE(s.boxes().size() == (c.message != 0 ? 1u : 0u)) << c.name;
            EXPECT_EQ(s.text(s.control(kListEdit)), u"") << c.name << ": the stored list is shown again";
            EXPECT_EQ(s.focus(), s.control(kListEdit)) << c.name;
            // Cancel drops the list without checking it.
            s.answer(1091);
            EXPECT_EQ(s.dialogId(), kPaperOutputTemplate) << c.name;
        } else {
            EXPECT_TRUE(s.boxes().empty()) << c.name;
            ASSERT_EQ(s.dialogId(), kPaperOutputTemplate) << c.name;
            for (size_t i = 0; i < c.stored.size(); ++i)
                EXPECT_EQ(dialogItem(s, static_cast<WORD>(kFirstListItem + i)), c.stored[i]) << c.name << " item " << i;
        }
        s.answer(1091);
        s.cancel();
    }
}

// Cancel of either string-list dialog drops a list it would refuse without a word, and the stored
// list stays.
TEST(PaperOutputDialogTest, CancelDropsARefusedInsertListWithoutAMessage)
{
    for (const bool sorted : {false, true}) {
        PaperOutputSheet open(sorted ? "insertcancelsorted" : "insertcancel");
        open.sheet.capabilities[0] |= 1u << 27;
        if (sorted)
            open.sheet.capabilities[1] |= 1u << (38 - 32);
        open.setCurrent(kFirstListItem, 7);
        UiSession s;
        open.run(s);
        s.click(s.control(kPaperOutputButton));
        s.click(s.control(1004));
        const int list = sorted ? 3670 : 867;
        ASSERT_EQ(s.dialogId(), list) << sorted;
        EXPECT_EQ(s.text(s.control(kListEdit)), u"7") << sorted;
        typeInto(s, kListEdit, u"1234567890");  // refused with 4730 on OK
        s.answer(1091);
        EXPECT_TRUE(s.boxes().empty()) << sorted;
        ASSERT_EQ(s.dialogId(), kPaperOutputTemplate) << sorted;
        EXPECT_EQ(dialogItem(s, kFirstListItem), 7) << sorted;
        EXPECT_EQ(dialogItem(s, kFirstListItem + 1), 0) << sorted;
        s.answer(1091);
        s.cancel();
    }
}

namespace {

// The banner (332namespace {

// The banner (332: none 0, one 1), its tray (333: 1 or 4) and the output tray (388: 1 or 2) with
// its tray records (0x800B): tray 2's byte is 1.
const std::string kBannerRecords = "  record 4 332 { name \"Banner\" control 1 default 2 options [981 982] }\n"
                                   "  record 14 981 { name \"None\" value value 3 0 }\n"
                                   "  record 14 982 { name \"One\" value value 3 1 }\n"
                                   "  record 4 333 { name \"Banner tray\" control 1 default 2 options [983 984] }\n"
                                   "  record 14 983 { name \"Tray 1\" value value 3 1 }\n"
                                   "  record 14 984 { name \"Tray 4\" value value 3 4 }\n"
                                   "  record 4 388 { name \"Output tray\" control 1 default 1 options [985 986] }\n"
                                   "  record 14 985 { name \"Upper\" value value 3 1 }\n"
                                   "  record 14 986 { name \"Lower\" value value 3 2 }\n"
                                   "  record 19 1 { name \"Upper\" byte 0 }\n"
                                   "  record 19 2 { name \"Lower\" byte 1 }\n";

}  // namespace

// With feature 37 the banner note shows only for one banner on tray 4, without duplex 1, on an
// output tray whose record byte is not 1; without the feature the note stays as the template has it.
TEST(PaperOutputDialogTest, TheBannerNoteShowsOnlyWhereItApplies)
{
    struct Case {
        const char* name;
        bool feature;
        LONG banner, tray, duplex, outputTray;
        bool shown;
    };
    for (const Case& c : {Case{"all hold", true, 1, 4, 2, 1, true}, Case{"no banner", true, 0, 4, 2, 1, false},
                          Case{"tray 1", true, 1, 1, 2, 1, false}, Case{"duplex 1", true, 1, 4, 1, 1, false},
                          Case{"tray byte 1", true, 1, 4, 2, 2, false},
                          Case{"without the feature", false, 0, 1, 1, 2, true}}) {
        PaperOutputSheet open("bannernote", {8261, 8262}, kBannerRecords);
        if (c.feature)
            open.sheet.capabilities[1] |= 1u << (37 - 32);
        open.setCurrent(332, c.banner);
        open.setCurrent(333, c.tray);
        open.setCurrent(16, c.duplex);
        open.setCurrent(388, c.outputTray);
        UiSession s;
        open.run(s);
        s.click(s.control(kPaperOutputButton));
        ASSERT_EQ(s.dialogId(), kPaperOutputTemplate) << c.name;
        s.click(s.control(1004));
        ASSERT_EQ(s.dialogId(), 534) << c.name;
        EXPECT_EQ(s.visible(s.control(1572)), c.shown) << c.name;
        EXPECT_EQ(s.visible(s.control(1573)), c.shown) << c.name;
        if (c.shown && c.feature)
            s.png(page_fixture::outFolder() + "banner-21.png", true);
        s.answer(1091);
        s.answer(1091);
        s.cancel();
    }
}
