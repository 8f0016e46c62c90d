// Device page 6 on the driver's own template and table: its rows against template 503, and a user
// at the page of a device model: the tray the page opens on and its attributes, the query button
// and the link box against a scripted device that answers or cannot be reached, and a model whose
// device cannot be asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Controls.h"
#include "DeviceQueryFixture.h"
#include "PageFixture.h"
#include "pg_Page6.h"
#include "pg_Pages.h"
#include "support/ui/ControlTableCheck.h"
#include "support/ui/UiSession.h"
#include "ui_ItemState.h"
#include "ui_MessageContext.h"
#include "ui_SheetAccess.h"
#include "util_Module.h"

using namespace devq_fixture;

namespace {

constexpr char kPort[] = "IP_10.0.0.9";

// Item 8208 offers trays 3 and 1 (in that order); tray 1's paper is A4 or "any size" (275), its
// orientation and media (plain, or the custom media 14 whose device name item 6402 holds); tray
// 3's paper, orientation and media; the link flag 5199 (option 0 on);
// the option list 1046 shows the finisher (its fifth entry).
const std::string kPageItems =
    "  record 4 8208 { name \"Tray\" control 2 default 1 options [1601 1602] }\n"
    "  record 14 1601 { name \"Tray 2\" value value 3 3 }\n"
    "  record 14 1602 { name \"Tray 1\" value value 3 1 }\n"
    "  record 4 6145 { name \"Tray 1 paper\" control 2 default 1 options [1611 1612] }\n"
    "  record 14 1611 { name \"A4\" value value 3 9 }\n"
    "  record 14 1612 { name \"Any size\" value value 3 275 }\n"
    "  record 4 6160 { name \"Tray 1 orientation\" control 2 default 1 options [1613 1614] }\n"
    "  record 14 1613 { name \"Portrait\" value value 3 1 }\n"
    "  record 14 1614 { name \"Landscape\" value value 3 2 }\n"
    "  record 4 6175 { name \"Tray 1 media\" control 2 default 1 options [1615 1616] }\n"
    "  record 14 1615 { name \"Plain\" value value 3 1 }\n"
    "  record 14 1616 { name \"Custom 2\" value value 3 14 }\n"
    "  record 4 6146 { name \"Tray 2 paper\" control 2 default 1 options [1617] }\n"
    "  record 14 1617 { name \"Letter\" value value 3 1 }\n"
    "  record 4 6161 { name \"Tray 2 orientation\" control 2 default 1 options [1613] }\n"
    "  record 4 6176 { name \"Tray 2 media\" control 2 default 1 options [1615] }\n"
    "  record 4 6402 { name \"Custom 2 name\" control 6 default 1 options [1633] }\n"
    "  record 14 1633 { name \"empty\" value value 6 \"\" }\n"
    "  record 4 5199 { name \"Link\" control 2 default 2 options [1631 1632] }\n"
    "  record 14 1631 { name \"On\" value value 1 1 }\n"
    "  record 14 1632 { name \"Off\" value value 1 0 }\n"
    "  record 3 4359 { name \"Finisher\" control 2 default 1 options [1621 1622] }\n"
    "  record 13 1621 { name \"None\" value value 8 0 }\n"
    "  record 13 1622 { name \"Stapler\" value value 8 1 }\n";

std::string page6Model(const std::string& stem, bool queryString, bool ownLink)
{
    std::string text =
        deviceModel(stem, kPageItems, 5632, ownLink ? "0x10060000 0x00000002" : "0x10020000 0x00000002");
    if (!queryString) {
        const size_t at = text.find("\"eight\"");
        text.replace(at, 7, "\"\"");
    }
    return text;
}

std::vector<PageRecord> pages()
{
    return {*pg_GetTopPage(6)};
}

class Page6Sheet : public page_fixture::OpenSheet {
public:
    explicit Page6Sheet(const std::string& stem, bool queryString = true, bool ownLink = false)
        : OpenSheet(false, stem + (ownLink ? "own" : ""), page6Model(stem + (ownLink ? "own" : ""), queryString, ownLink),
                    pages().data(), 1)
    {
        EXPECT_TRUE(placeLibrary());
        PLT_ResetDvql();
        sheet.portName = port;
        ui_ReadCapabilityBits(&sheet);
    }
    void setText(WORD id, const std::u16string& text)
    {
        LPCWSTR pointer = text.c_str();
        EXPECT_EQ(ddm_SetValue(id, ui->current.devmode, ui->current.printerData, 6,
                               static_cast<LONG>((text.size() + 1) * sizeof(char16_t)), &pointer),
                  0);
    }
    void run(UiSession& s)
    {
        s.start([this] {
            const std::vector<PageRecord> list = pages();
            page_fixture::runPages(list.data(), 1, &sheet, ui, resources(), u"Device");
        });
    }
    static HMODULE resources()
    {
        placeSheetResources();
        return util_GetResourceModule();
    }
    WCHAR port[16] = u"IP_10.0.0.9";
};

HWND currentPage(UiSession& s)
{
    HWND frame = s.active();
    return s.ui([frame] { return PLT_SheetCurrentPage(frame); });
}

// The state of an option of an item as the page's checks left it.
WORD optionState(UiSession& s, WORD id, LONG option)
{
    HWND page = currentPage(s);
    return s.ui([page, id, option] {
        MessageContext context{};
        ui_FillMessageContext(&context, page, 0, 6, kUiProcPage);
        WORD state = 99;
        ui_GetOptionState(&context, id, option, &state);
        ui_ClearMessageContext(&context);
        return state;
    });
}

}  // namespace

TEST(Page6TablesTest, TheTableFitsTemplate503)
{
    placeSheetResources();
    const PageRecord* page = pg_GetTopPage(6);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->info->templateId, 503);
    EXPECT_EQ(page->controls, &pg_Page6Controls);
    const std::vector<std::string> problems =
        control_table_check::checkPages(util_GetResourceModule(), page, 1, pg_GetPageInfo);
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_EQ(pg_Page6Controls.count, 15);
}

TEST(Page6TrayTest, ActivationPicksTheFirstAvailableTrayAndShowsItsAttributes)
{
    Page6Sheet open("page6trays");
    open.setCurrent(8208, 1);
    open.setCurrent(6145, 9);
    UiSession s;
    open.run(s);
    EXPECT_EQ(open.current(8208), 3) << "the first option of the tray list";
    EXPECT_EQ(s.items(1743), std::vector<std::u16string>{u"Letter"});
    EXPECT_EQ(s.selection(1739), 0);
    // Tray 1 chosen in the list: its paper, orientation and media follow.
    s.select(1739, 1);
    EXPECT_EQ(open.current(8208), 1);
    EXPECT_EQ(s.items(1744), (std::vector<std::u16string>{u"Portrait", u"Landscape"}));
    EXPECT_EQ(s.items(1741), (std::vector<std::u16string>{u"Plain", u"Custom 2"}));
    // "Any size" is a size only the device reports: not offered while A4 is current.
    EXPECT_EQ(s.items(1743), std::vector<std::u16string>{u"A4"});
    EXPECT_EQ(optionState(s, 6145, 1), kUiStateDisabled);
    s.cancel();
    EXPECT_TRUE(s.finished());
}

TEST(Page6TrayTest, AnySizeIsOfferedWhileItIsTheTraysPaper)
{
    Page6Sheet open("page6anysize");
    open.setCurrent(8208, 1);
    open.setCurrent(6145, 275);
    UiSession s;
    open.run(s);
    s.select(1739, 1);
    EXPECT_EQ(s.items(1743).size(), 2u);
    EXPECT_EQ(optionState(s, 6145, 1), kUiStateNormal);
    s.cancel();
    EXPECT_TRUE(s.finished());
}

// The media name field shows, greyed, the name the device gave the tray's custom media type; a
// media type of the model's own, or a custom one without a name, leaves no empty greyed field:
// the field and its label are hidden.
TEST(Page6TrayTest, TheMediaNameShowsOnlyWhenTheCustomMediaHasAName)
{
    struct Case {
        LONG media;
        std::u16string name;
        bool shown;
    };
    for (const Case& c : {Case{1, u"Glossy 200", false}, Case{14, u"", false}, Case{14, u"Glossy 200", true}}) {
        Page6Sheet open("page6medianame");
        open.setCurrent(8208, 1);
        open.setCurrent(6175, c.media);
        open.setText(6402, c.name);
        UiSession s;
        open.run(s);
        s.select(1739, 1);
        const std::string what = "media " + std::to_string(c.media) + (c.name.empty() ? " without a name" : " named");
        EXPECT_EQ(s.visible(s.control(1752)), c.shown) << what;
        EXPECT_EQ(s.visible(s.control(1748)), c.shown) << what;
        EXPECT_FALSE(s.enabled(s.control(1752))) << what;
        if (c.shown) {
            EXPECT_EQ(s.text(s.control(1752)), c.name);
        }
        s.cancel();
        EXPECT_TRUE(s.finished());
    }
}

TEST(Page6QueryTest, TheButtonSetsTheLinkOnAnAnswerAndClearsItAndTheAddressWithout)
{
    struct Case {
        bool reachable;
        bool ownLink;
        LONG link;          // 5199 afterwards
        const char16_t* address;
    };
    const Case cases[] = {
        {true, false, 1, u"192.168.1.20"},
        {false, false, 0, u""},
        {false, true, 1, u""},  // feature bit 50: the link is the monitor's to set
    };
    for (const Case& c : cases) {
        Page6Sheet open("page6query", true, c.ownLink);
        if (c.reachable)
            PLT_SetDvqlScript(kPort, deviceScript("stationery"));
        else
            PLT_FailDvqlEntry("DVQL_OpenDevice", "", true);
        open.setCurrent(5199, 1);
        open.setText(8213, u"10.1.1.1");
        open.setText(8212, u"public");
        UiSession s;
        open.run(s);
        s.click(s.control(1749));
        const std::string what = std::string(c.reachable ? "reachable" : "unreachable") + (c.ownLink ? " bit 50" : "");
        EXPECT_EQ(open.current(5199), c.link) << what;
        EXPECT_EQ(page_fixture::textItem(open, 8213), c.address) << what;
        EXPECT_EQ(page_fixture::textItem(open, 8212), c.reachable ? u"private" : u"") << what;
        EXPECT_EQ(s.visible(s.control(1753)), !c.ownLink) << what;
        EXPECT_EQ(s.text(s.control(1750)), c.address) << what;
        s.cancel();
        EXPECT_TRUE(s.finished());
        PLT_FailDvqlEntry("DVQL_OpenDevice", "", false);
    }
}

TEST(Page6QueryTest, MarkingTheLinkWithAnUnreachableDeviceRemovesTheMarkAndTheAddress)
{
    Page6Sheet open("page6mark");
    PLT_FailDvqlEntry("DVQL_OpenDevice", "", true);
    open.setCurrent(5199, 0);
    open.setText(8213, u"10.1.1.1");
    UiSession s;
    open.run(s);
    HWND box = s.control(1753);
    // The box unmarked, as the user finds it with the link off.
    s.ui([box] { return SendMessageW(box, BM_SETCHECK, BST_UNCHECKED, 0); });
    s.click(box);
    EXPECT_EQ(open.current(5199), 0);
    EXPECT_EQ(page_fixture::textItem(open, 8213), u"");
    s.cancel();
    EXPECT_TRUE(s.finished());
    PLT_FailDvqlEntry("DVQL_OpenDevice", "", false);
}

TEST(Page6QueryTest, ChangingAnOptionByHandEmptiesTheAddress)
{
    Page6Sheet open("page6byhand");
    open.setText(8213, u"10.1.1.1");
    open.setText(8212, u"public");
    UiSession s;
    open.run(s);
    EXPECT_EQ(s.text(s.control(1750)), u"10.1.1.1");
    // The finisher chosen in the list, its value in the combo below it.
    const std::vector<std::u16string> options = s.items(1046);
    const auto finisher = std::find(options.begin(), options.end(), u"Finisher\tNone");
    ASSERT_NE(finisher, options.end());
    s.select(1046, static_cast<int>(finisher - options.begin()));
    EXPECT_EQ(s.items(3742), (std::vector<std::u16string>{u"None", u"Stapler"}));
    s.select(3742, 1);
    EXPECT_EQ(open.current(4359), 1);
    EXPECT_EQ(page_fixture::textItem(open, 8213), u"");
    EXPECT_EQ(page_fixture::textItem(open, 8212), u"");
    EXPECT_EQ(s.text(s.control(1750)), u"");
    s.cancel();
    EXPECT_TRUE(s.finished());
}

TEST(Page6QueryTest, AModelWhoseDeviceCannotBeAskedHidesTheQueryAndTheTrayList)
{
    for (bool queryString : {true, false}) {
        Page6Sheet open(queryString ? "page6asked" : "page6silent", queryString);
        UiSession s;
        open.run(s);
        for (int id : {1749, 1738, 1739, 1740})
            EXPECT_EQ(s.visible(s.control(id)), queryString) << id;
        s.cancel();
        EXPECT_TRUE(s.finished());
    }
}
