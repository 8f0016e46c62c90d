// The information list as a user sees it on a page: each tray entry with its paper and
// orientation (icon and text) and its media (the typed name of a user media, else the option
// text without its bracket); the finisher beside another entry only for device classes 3 and 4;
// texts cut with the ellipsis at their columns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommonControls.h"
#include "ControlsFixture.h"
#include "ListBox.h"
#include "OwnerDraw.h"
#include "Message.h"
#include "PropertySheet.h"
#include "ctl_List.h"
#include "support/ui/UiSession.h"
#include "ui_InfoList.h"
#include "ui_InfoTips.h"
#include "ui_MessageContext.h"
#include "ui_SheetAccess.h"

using namespace page_fixture;

namespace {

constexpr LONG kPage = 35;
constexpr LONG kTemplate = 420;
constexpr int kList = 270;

const char* kTraySource = R"(dialog 420
caption "Trays"
style WS_CHILD | DS_CONTROL
at 0 0 280 120
control 271 Static "&Trays:" 7 7 100 10
control 1187 Static "" 7 84 120 30 SS_ETCHEDFRAME
control 270 ListBox "" 7 19 266 60 LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP exstyle WS_EX_CLIENTEDGE
)";

constexpr BoundItem kSourceItem[] = {{13, 3}};
constexpr ListParams kInfoList{1, 0, 0, kListDrawCallback, 0, nullptr, nullptr, ui_DrawInfoListItem, nullptr};
constexpr ControlRecord kRows[] = {
    {kUiNone, 0, nullptr, 0, nullptr, nullptr, kUiNone, kUiNone, nullptr},
    {kList, 1, kSourceItem, 2, nullptr, &kInfoList, 271, kUiNone, nullptr},
};
constexpr ControlSet kControls{kRows, 2, 1, nullptr, nullptr, 0};
inline constexpr PageInfo kInfo{kTemplate, controls_fixture::procedure<kPage>, kPage, 300, 0, nullptr, 0};
constexpr PageRecord kTrayPages[] = {{kPage, &kControls, &kInfo}};

// The paper model whose sources are tray 1 (information key 1), tray 3 (key 3) and the manual
// feed (value 4, no key); tray 1's paper, orientation and media items (0x1801, 0x1810, 0x181F)
// and tray 3's (0x1802, 0x1811, 0x1820), a finisher item 388; field 23 (2 is device class 3).
// relation: the fields of tray 1's record after its value (the papers it relates, its kind).
std::string trayModel(const std::string& stem, int deviceClass, bool trayRecords = true,
                      const std::string& relation = "ddmids [] ids [9]", const std::string& fields = "")
{
    // Trays 1 and 271 as the model's kind-5 records; tray 1's field placed from (10, 5) to (70,
    // 35) of the settings picture by its placement item 4609.
    const std::string trays = trayRecords ? "  record 5 1 { name \"Tray 1\" size 1700 value 1 " + relation + " }\n"
                                            "  record 5 2 { name \"Tray 271\" size 1700 value 271 ddmids [] ids [] }\n"
                                          : "";
    std::string text = paperModelNamed(stem, trays +
        "  record 4 4609 { name \"Tray 1 field\" control 2 default 1 options [950] }\n"
        "  record 14 950 { name \"Shown\" refkind 17 refid 1750 value value 1 1 }\n"
        "  record 17 1750 { a (10 5) b (70 35) }\n"
        "  record 4 6145 { name \"Tray 1 paper\" control 2 default 1 options [901 902 910] }\n"
        "  record 14 901 { name \"A4 (210 x 297 mm)\" value value 3 9 }\n"
        "  record 14 902 { name \"Any size (Auto)\" value value 3 275 }\n"
        "  record 14 910 { name \"B5 (182 x 257 mm)\" value value 3 13 }\n"
        "  record 4 6160 { name \"Tray 1 orientation\" control 2 default 1 options [903 904] }\n"
        "  record 14 903 { name \"Portrait\" value value 3 1 }\n"
        "  record 14 904 { name \"Landscape\" value value 3 2 }\n"
        "  record 4 6175 { name \"Tray 1 media\" control 2 default 1 options [905 906] }\n"
        "  record 14 905 { name \"Plain (75 g)\" value value 3 1 }\n"
        "  record 14 906 { name \"User 2\" value value 3 14 }\n"
        "  record 4 6146 { name \"Tray 3 paper\" control 2 default 1 options [907] }\n"
        "  record 14 907 { name \"Unknown\" value value 3 273 }\n"
        "  record 4 6161 { name \"Tray 3 orientation\" control 2 default 1 options [903] }\n"
        "  record 4 6176 { name \"Tray 3 media\" control 2 default 1 options [905] }\n"
        "  record 4 388 { name \"Finisher\" control 2 default 1 options [908] }\n"
        "  record 14 908 { name \"Stapler (2 staples)\" value value 3 1 }\n");
    const auto replace = [&text](const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
    };
    replace("  field 23 1\n", "  field 23 " + std::to_string(deviceClass) + "\n" + fields);
    replace("record 4 13 { name \"Source\" control 2 default 1 options [814 815 816] }",
            "record 4 13 { name \"Source\" control 2 default 1 options [815 909 816] }\n"
            "  record 14 909 { name \"Tray 3\" value value 2 3 }");
    return text;
}

// The sheet of the tray page; what the sheet host frees at its end is freed here.
class TraySheet : public OpenSheet {
public:
    TraySheet(const std::string& stem, int deviceClass, bool trayRecords = true,
              const std::string& relation = "ddmids [] ids [9]", const std::string& fields = "")
        : OpenSheet(false, stem, trayModel(stem, deviceClass, trayRecords, relation, fields), kTrayPages, 1)
    {
    }
    ~TraySheet() { ui_FreeInfoRecord(&sheet); }
};

class TrayTemplates : public TemplateModule {
public:
    TrayTemplates() : TemplateModule("Trays", {{"trays.dlg", kTraySource}, {"dialog.dlg", kDialogSource}}) {}
};

HWND currentPage(UiSession& s)
{
    HWND sheet = s.active();
    return s.ui([sheet] { return PLT_SheetCurrentPage(sheet); });
}

// The information record and tools of the page, updated from its settings as at activation;
// the update's answer.
int updateInfoTips(UiSession& s, HWND page, bool create)
{
    return s.ui([&] {
        if (create && !(ui_CreateInfoRecord(page) && ui_AddInfoToolTips(page)))
            return -1;
        MessageContext context{};
        ui_FillMessageContext(&context, page, WM_NOTIFY, kPage, kUiProcPage);
        const int answer = ui_UpdateInfoToolTips(&context, page);
        ui_ClearMessageContext(&context);
        return answer;
    });
}

// The information tools of the page on the tip (a tool per field key); the tip also holds a
// tool for each control of the page, which tells why it is greyed.
int infoTools(UiSession& s, HWND tip, HWND page)
{
    return s.ui([&] {
        int n = 0;
        for (UINT_PTR key : {1, 3, 2, 257, 261, 262, 11, 265, 266, 267, 4, 272, 271}) {
            TOOLINFOW info{sizeof(TOOLINFOW), 0, page, key, {}, nullptr, nullptr, 0};
            n += SendMessageW(tip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info)) != 0 ? 1 : 0;
        }
        return n;
    });
}

// The mouse rests at (x, y) of the settings picture.
void restOnPicture(UiSession& s, HWND page, int x, int y)
{
    s.ui([&] {
        RECT r{};
        GetWindowRect(GetDlgItem(page, 1187), &r);
        return PLT_MouseInput(PltMouse::Move, {r.left + x, r.top + y});
    });
    s.advance(PLT_TOOLTIP_INITIAL_DELAY);
}

// What drawing entry index of the list put down: the texts in order, as the recorder saw them.
std::vector<std::string> drawnTexts(UiSession& s, int index)
{
    HWND page = currentPage(s);
    return s.ui([&] {
        HWND list = GetDlgItem(page, kList);
        RECT client{};
        GetClientRect(list, &client);
        return ownerDrawnTexts(page, DRAWITEMSTRUCT{ODT_LISTBOX, static_cast<UINT>(kList), static_cast<UINT>(index),
                                                    ODA_DRAWENTIRE, 0, list, nullptr, {0, 0, client.right, 16}, 0});
    });
}

}  // namespace

TEST(InfoListTest, TrayEntriesShowPaperOrientationAndMediaInTheirColumns)
{
    TraySheet open("infolist", 2);
    TrayTemplates templates;
    UiSession s;
    INT_PTR result = -99;
    s.start([&] { result = runPages(kTrayPages, 1, &open.sheet, open.ui, templates.module, u"Trays"); });
    ASSERT_EQ(s.items(kList), (std::vector<std::u16string>{u"Tray 1", u"Tray 3", u"Manual"}));

    struct Case {
        int index;
        LONG paper, orientation, media;  // tray 1's values, before the entry is drawn
        std::vector<std::string> texts;
    };
    const std::vector<Case> cases = {
        {0, 9, 1, 1, {"Tray 1", "A4 Portrait", "Plain "}},
        // Cut at the second column.
        {0, 9, 2, 1, {"Tray 1", "A4 Landsc...", "Plain "}},
        // Parenthesis mode: only what the brackets hold of the paper's text (the list shows a
        // paper with its size in brackets).
        {0, 275, 1, 1, {"Tray 1", "0 x 0 mm P...", "Plain "}},
        // A user media: its typed name, not the option text.
        {0, 9, 1, 14, {"Tray 1", "A4 Portrait", "Thick card"}},
        // Paper 273: neither icon nor orientation.
        {1, 9, 1, 1, {"Tray 3", "Unknown ", "Plain "}},
        // No information key, device class 4: the finisher beside it.
        {2, 9, 1, 1, {"Manual", "Stapler "}},
    };
    const WCHAR* typed = u"Thick card";
    ddm_SetValueArg(open.ui->current.devmode, open.ui->current.printerData, 0x1902, 6, 22, typed);
    for (const Case& c : cases) {
        open.setCurrent(0x1801, c.paper);
        open.setCurrent(0x1801, c.paper);
        open.setCurrent(0x1810, c.orientation);
        open.setCurrent(0x181F, c.media);
        EXPECT_EQ(drawnTexts(s, c.index), c.texts) << c.index << " " << c.paper << " " << c.orientation << " " << c.media;
    }
    // An entry the list does not have draws nothing.
    EXPECT_TRUE(drawnTexts(s, 7).empty());
    open.setCurrent(0x181F, 14);
    HWND page = currentPage(s);
    s.ui([&] { return InvalidateRect(GetDlgItem(page, kList), nullptr, TRUE); });
    EXPECT_TRUE(s.png(outFolder() + "info-list.png"));
    s.cancel();
    EXPECT_TRUE(s.finished());
}

TEST(InfoListTest, OtherEntriesShowNothingBesideThemForOtherDeviceClasses)
{
    TraySheet open("infolist1", 0, false);
    TrayTemplates templates;
    UiSession s;
    INT_PTR result = -99;
    s.start([&] { result = runPages(kTrayPages, 1, &open.sheet, open.ui, templates.module, u"Trays"); });
    EXPECT_EQ(drawnTexts(s, 2), (std::vector<std::string>{"Manual"}));
    // A model without tray records gets no information tools.
    HWND page = currentPage(s);
    ASSERT_EQ(updateInfoTips(s, page, true), 1);
    EXPECT_EQ(open.sheet.info->mask, 0u);
    EXPECT_EQ(infoTools(s, open.sheet.toolTips[0], page), 0);
    s.cancel();
    EXPECT_TRUE(s.finished());
}

TEST(InfoListTest, InformationTipsShowTheirFieldOverThePictureUnlessTheShowFlagIsOff)
{
    TraySheet open("infotips", 2);
    TrayTemplates templates;
    UiSession s;
    INT_PTR result = -99;
    s.start([&] { result = runPages(kTrayPages, 1, &open.sheet, open.ui, templates.module, u"Trays"); });
    HWND page = currentPage(s);
    ASSERT_EQ(updateInfoTips(s, page, true), 1);
    HWND tip = open.sheet.toolTips[0];
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(open.sheet.info->mask, 0x1u) << "tray 271 is never enabled";
    EXPECT_EQ(infoTools(s, tip, page), 1);
    restOnPicture(s, page, 40, 20);
    EXPECT_TRUE(s.visible(tip));
    EXPECT_EQ(s.text(tip), u"A4 (210 x 297 mm)Portrait") << "the paper followed directly by the orientation";
    EXPECT_EQ(std::u16string(open.sheet.info->slots[0]), s.text(tip));
    EXPECT_TRUE(s.png(outFolder() + "info-tip.png"));
    restOnPicture(s, page, 100, 25);
    EXPECT_FALSE(s.visible(tip)) << "outside the field's rectangle";

    // Show flag 0: the tool's rectangle is empty, no tip comes.
    open.setCurrent(4609, 0);
    ASSERT_EQ(updateInfoTips(s, page, false), 1);
    const RECT rect = s.ui([&] {
        TOOLINFOW info{sizeof(TOOLINFOW), 0, page, 1, {}, nullptr, nullptr, 0};
        SendMessageW(tip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info));
        return info.rect;
    });
    EXPECT_TRUE(rect.right <= rect.left && rect.bottom <= rect.top);
    restOnPicture(s, page, 41, 21);
    EXPECT_FALSE(s.visible(tip));
    s.cancel();
    EXPECT_TRUE(s.finished());
}

// The model's relation record of a field decides what its tip says: the current paper followed by
// its orientation, or only the paper item's first option (A4; the current paper is B5 wherever the
// two must be told apart).
TEST(InfoListTest, TheRelationRecordDecidesWhetherTheTipShowsTheOrientation)
{
    const std::u16string first = u"A4 (210 x 297 mm)";
    const std::u16string second = u"B5 (182 x 257 mm)";
    constexpr LONG kA4 = 9, kB5 = 13;
    struct Case {
        const char* what;
        std::string relation;
        bool feedsLandscape;  // model feature bit 31
        LONG paper, orientation;
        std::u16string tip;
    } cases[] = {
        {"kind 0", "ddmids [] ids [13 9] byte 0", false, kB5, 2, second + u"Landscape"},
        {"kind 3", "ddmids [] ids [9] byte 3", false, kA4, 2, first + u"Landscape"},
        {"kind 1 in portrait", "ddmids [] ids [9] byte 1", false, kA4, 1, first + u"Portrait"},
        {"kind 1 in landscape", "ddmids [] ids [13] byte 1", false, kB5, 2, first},
        {"kind 2 in portrait", "ddmids [] ids [13] byte 2", false, kB5, 1, second + u"Portrait"},
        {"kind 2 in landscape", "ddmids [] ids [13] byte 2", false, kB5, 2, first},
        {"kind 2, feeding landscape, in landscape", "ddmids [] ids [13] byte 2", true, kB5, 2,
         second + u"Landscape"},
        {"kind 1, feeding landscape, in portrait", "ddmids [] ids [13] byte 1", true, kB5, 1, first},
        {"another kind", "ddmids [] ids [13] byte 4", false, kB5, 1, first},
        {"a paper the record does not hold", "ddmids [] ids [9] byte 3", false, kB5, 1, first},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TraySheet open("inforelation" + std::to_string(n++), 2, true, c.relation,
                       c.feedsLandscape ? "  field 26 0x80000000\n" : "");
        ASSERT_EQ(ui_ReadCapabilityBits(&open.sheet), 1) << "as the sheet host reads them";
        TrayTemplates templates;
        UiSession s;
        s.start([&] { runPages(kTrayPages, 1, &open.sheet, open.ui, templates.module, u"Trays"); });
        open.setCurrent(0x1801, c.paper);
        open.setCurrent(0x1810, c.orientation);
        HWND page = currentPage(s);
        ASSERT_EQ(updateInfoTips(s, page, true), 1);
        HWND tip = open.sheet.toolTips[0];
        ASSERT_NE(tip, nullptr);
        restOnPicture(s, page, 40, 20);
        EXPECT_TRUE(s.visible(tip));
        EXPECT_EQ(s.text(tip), c.tip);
        s.cancel();
        EXPECT_TRUE(s.finished());
    }
}
