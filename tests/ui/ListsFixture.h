// What the list tests share: a lists page (template 260) whose rows run the list and combo box
// defaults (a sorted and an unsorted combo box, the tall combo box 1018, a combo box with an edit
// part, owner-drawn lists of options with state icons, of settings as on/off entries, of colour
// squares, a list of settings updated in place and one without settings), a model on the paper
// model with what they need (rules that make options unavailable, marked or asked about while
// the orientation is portrait, a text size of three choices (7 to 600), a colour item with a colour number and
// the colour of its own), and the page in a property sheet for a user at the screen.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ControlsFixture.h"
#include "ctl_List.h"

namespace lists_fixture {

constexpr LONG kPage = 35;
constexpr LONG kTemplate = 260;

// Control ids.
constexpr int kPaperCombo = 261;        // item 8, sorted
constexpr int kOrientationCombo = 262;  // item 7, unsorted
constexpr int kSourceCombo = 1018;      // item 13, drops 14 entries
constexpr int kSizeCombo = 263;         // item 306 with an edit part
constexpr int kSourceList = 264;        // item 13, state icons, owner-drawn
constexpr int kSwitchList = 265;        // items 16 and 18, on/off entries, two columns
constexpr int kColourList = 266;        // item 300, colour squares, owner-drawn
constexpr int kSettingsList = 267;      // items 7, 13, 14 and one the model lacks, two columns, updated in place
constexpr int kEmptyList = 268;         // mode 2 without items
constexpr int kResolutionList = 269;    // item 14, double-click cycles

inline const char* kTemplateSource = R"(dialog 260
caption "Lists"
style WS_CHILD | DS_CONTROL
at 0 0 280 222
control 270 Static "&Paper:" 7 9 50 10
control 261 ComboBox "" 60 7 100 80 CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP
control 271 Static "&Orientation:" 7 24 50 10
control 262 ComboBox "" 60 22 100 60 CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP
control 272 Static "&Source:" 7 39 50 10
control 1018 ComboBox "" 60 37 100 60 CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP
control 273 Static "Si&ze:" 166 9 42 10
control 263 ComboBox "" 210 7 50 60 CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP
control 264 ListBox "" 7 56 120 40 LBS_NOTIFY | LBS_WANTKEYBOARDINPUT | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP exstyle WS_EX_CLIENTEDGE
control 265 ListBox "" 135 56 138 40 LBS_NOTIFY | LBS_WANTKEYBOARDINPUT | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP exstyle WS_EX_CLIENTEDGE
control 266 ListBox "" 7 102 120 48 LBS_NOTIFY | LBS_WANTKEYBOARDINPUT | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP exstyle WS_EX_CLIENTEDGE
control 267 ListBox "" 135 102 138 40 LBS_NOTIFY | LBS_WANTKEYBOARDINPUT | LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP exstyle WS_EX_CLIENTEDGE
control 268 ListBox "" 7 156 120 24 LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_TABSTOP exstyle WS_EX_CLIENTEDGE
control 269 ListBox "" 135 156 138 24 LBS_NOTIFY | LBS_WANTKEYBOARDINPUT | LBS_NOINTEGRALHEIGHT | WS_TABSTOP exstyle WS_EX_CLIENTEDGE
)";

// The paper model with, while the orientation is portrait: the manual feed marked as not
// possible (kind 2) and tray 1 unavailable (kind 1) for the source, 300 dpi unavailable, and a
// question before collation is turned on; a text size of 8, 10 or 12 (any from 7 to 600); a text
// colour item (300) whose value 8 takes the colour of item 1855.
inline std::string listsModel(const std::string& stem)
{
    std::string text = paperModelNamed(stem);
    auto replace = [&text](const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
    };
    const std::string portrait = " text \"\" conditions [(0 1 7 value 2 1 3)]";
    replace("record 14 816 { name \"Manual\" value", "record 14 816 { name \"Manual\" rules7 [1] value");
    replace("record 14 815 { name \"Tray 1\" value", "record 14 815 { name \"Tray 1\" rules7 [2] value");
    replace("record 14 818 { name \"300\" value", "record 14 818 { name \"300\" rules7 [3] value");
    replace("record 14 824 { name \"On\" value", "record 14 824 { name \"On\" rules7 [4] value");
    replace("  record 4 7 {",
            "  record 7 951 { trigger (0 0 13 value 2 none) flags 2" + portrait + " entries [] }\n"
            "  record 7 952 { trigger (0 0 13 value 2 none) flags 1" + portrait + " entries [] }\n"
            "  record 7 953 { trigger (0 0 14 value 5 none) flags 1" + portrait + " entries [] }\n"
            "  record 7 954 { trigger (0 0 18 value 2 none) flags 3" + portrait + " entries [(1 1 16 value 2 2)] }\n"
            "  record 4 306 { name \"Text size\" control 2 default 2 options [870 871 872] }\n"
            "  record 14 870 { name \"8\" value value 10 8 }\n"
            "  record 14 871 { name \"10\" value value 10 10 }\n"
            "  record 14 872 { name \"12\" value value 10 12 }\n"
            "  record 4 300 { name \"Text colour\" control 2 default 1 options [880 881 882] }\n"
            "  record 14 880 { name \"Red\" value value 8 1 }\n"
            "  record 14 881 { name \"Own colour\" value value 8 8 }\n"
            "  record 14 882 { name \"Sky\" value value 8 2 }\n"
            "  record 4 7 {");
    return text;
}

inline constexpr BoundItem kPaper[] = {{8, 3}};
inline constexpr BoundItem kOrientation[] = {{7, 3}};
inline constexpr BoundItem kSource[] = {{13, 3}};
inline constexpr BoundItem kSize[] = {{306, 3}};
inline constexpr BoundItem kSwitches[] = {{16, 3}, {18, 3}};
inline constexpr BoundItem kColour[] = {{300, 3}};
// Item 457 is none of the model's: it has no options and no line.
inline constexpr BoundItem kSettings[] = {{7, 3}, {457, 3}, {13, 3}, {14, 3}};
inline constexpr BoundItem kResolution[] = {{14, 3}};

inline NumberFormat sizeFormat{0, 0};
inline constexpr EditParams kSizeEdit{kEditNumeric, 3, nullptr, &sizeFormat,
                                       kEditValidateOnLeave | kEditValidateOnFocus | kEditValidateOnSweep, nullptr};

inline constexpr ListParams kPlainOptions{1, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr};
inline constexpr ListParams kSizeOptions{1, 0, 0, kListEditPart, 0, &kSizeEdit, nullptr, nullptr, nullptr};
inline constexpr ListParams kSourceOptions{1, 0, 0, kListStateIcons | kListCycleOnDoubleClick, 0,
                                           nullptr, nullptr, nullptr, nullptr};
inline constexpr ListParams kSwitchItems{2, kListColumnName | kListColumnValue, 80, kListOnOff, 0,
                                         nullptr, nullptr, nullptr, nullptr};
inline constexpr ListParams kColourOptions{1, 0, 0, 0, kListColourSquares, nullptr, nullptr, nullptr, nullptr};
inline constexpr ListParams kSettingItems{2, kListColumnName | kListColumnValue, 80, kListUpdateInPlace, 0,
                                          nullptr, nullptr, nullptr, nullptr};
inline constexpr ListParams kNoItems{2, kListColumnName | kListColumnValue, 80, 0, 0, nullptr, nullptr, nullptr, nullptr};
inline constexpr ListParams kCycledOptions{1, 0, 0, kListCycleOnDoubleClick, 0, nullptr, nullptr, nullptr, nullptr};

inline constexpr ControlRecord kRows[] = {
    {kUiNone, 0, nullptr, 0, nullptr, nullptr, kUiNone, kUiNone, nullptr},
    {kPaperCombo, 1, kPaper, 1, nullptr, &kPlainOptions, 270, kUiNone, nullptr},
    {kOrientationCombo, 1, kOrientation, 1, nullptr, &kPlainOptions, 271, kUiNone, nullptr},
    {kSourceCombo, 1, kSource, 1, nullptr, &kPlainOptions, 272, kUiNone, nullptr},
    {kSizeCombo, 1, kSize, 1, nullptr, &kSizeOptions, 273, kUiNone, nullptr},
    {kSourceList, 1, kSource, 2, nullptr, &kSourceOptions, kUiNone, kUiNone, nullptr},
    {kSwitchList, 2, kSwitches, 2, nullptr, &kSwitchItems, kUiNone, kUiNone, nullptr},
    {kColourList, 1, kColour, 2, nullptr, &kColourOptions, kUiNone, kUiNone, nullptr},
    {kSettingsList, 4, kSettings, 2, nullptr, &kSettingItems, kUiNone, kUiNone, nullptr},
    {kEmptyList, 0, nullptr, 2, nullptr, &kNoItems, kUiNone, kUiNone, nullptr},
    {kResolutionList, 1, kResolution, 2, nullptr, &kCycledOptions, kUiNone, kUiNone, nullptr},
};
inline constexpr LONG kRowCount = static_cast<LONG>(std::size(kRows));
inline constexpr ControlSet kControls{kRows, kRowCount, 1, nullptr, nullptr, 0};

inline constexpr PageInfo kInfo{kTemplate, controls_fixture::procedure<kPage>, kPage, 300, 0, nullptr, 0};
inline constexpr PageRecord kPages[] = {{kPage, &kControls, &kInfo}};

inline const ControlRecord* row(LONG controlId)
{
    for (const ControlRecord& r : kRows)
        if (r.controlId == controlId)
            return &r;
    return nullptr;
}

// The test templates with the lists page.
class Templates : public page_fixture::TemplateModule {
public:
    Templates() : TemplateModule("Lists page", {{"lists.dlg", kTemplateSource}, {"dialog.dlg", page_fixture::kDialogSource}}) {}
};

// An open sheet of the lists page on the lists model, portrait, collation off, 600 dpi, text
// size 10, source auto, text colour red with 0x00204080 as its own colour.
class ListsSheet : public page_fixture::OpenSheet {
public:
    explicit ListsSheet(const std::string& stem) : OpenSheet(false, stem, listsModel(stem), kPages, 1)
    {
        setCurrent(7, 1);
        setCurrent(18, 0);
        setCurrent(16, 1);
        setCurrent(306, 10);
        setCurrent(13, 15);
        setCurrent(300, 1);
        setCurrent(1855, 0x00204080);
    }
    LONG current(WORD id) const
    {
        LONG value = -1;
        EXPECT_TRUE(ddm_ReadItemNumber(id, ui->current.devmode, ui->current.printerData, &value)) << id;
        return value;
    }
    void setCurrent(WORD id, LONG value)
    {
        EXPECT_EQ(ddm_SetItemNumber(id, ui->current.devmode, ui->current.printerData, value), 0) << id;
    }
};

// The lists page in a property sheet (for a user at the screen); the sheet's answer.
inline INT_PTR runListsSheet(SheetContext* sheet, UiContext* ui, HMODULE module)
{
    return page_fixture::runPages(kPages, 1, sheet, ui, module, u"Lists sheet");
}

inline std::string outFolder()
{
    const std::string resources = ZEPH_RESOURCE_FILE;
    const std::string folder = resources.substr(0, resources.rfind('/') + 1) + "out/ui/";
    std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace lists_fixture
