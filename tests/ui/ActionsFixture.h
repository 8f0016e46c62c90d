// What the push-button, numeric-control and level-grid tests share: a test page (template 240,
// page 35) whose rows run the kinds' default behaviours (push buttons with every action, a radio
// pair, a scroll bar, two spins beside their edits, a slider), its sub-dialog (template 250, page
// 36), two sub-pages for a sheet (templates 253 and 254, pages 39 and 56) and the colour-level
// page (template 260, page 26, on its own procedure); a model on the change model with the ranges
// those rows step through; and the pages in a property sheet for a user at the screen.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "ChangeFixture.h"
#include "Edit.h"
#include "support/ui/UiSession.h"
#include "ControlsFixture.h"
#include "PageFixture.h"
#include "ctl_Button.h"
#include "ctl_Edit.h"
#include "ctl_LevelGrid.h"
#include "ctl_Numeric.h"
#include "ctl_Simple.h"

namespace actions_fixture {

constexpr LONG kPage = 35;
constexpr LONG kSubDialog = 36;
constexpr LONG kLeftOut = 39;
constexpr LONG kWizardStep = 56;
constexpr LONG kGridPage = kLevelGridPage;

inline const char* kPageSource = R"(dialog 240
caption "Actions"
style WS_CHILD | DS_CONTROL
at 0 0 270 180
control 301 Button "&Defaults" 7 7 60 14 WS_TABSTOP
control 302 Button "&Options..." 70 7 60 14 WS_TABSTOP
control 303 Button "&Gated..." 133 7 60 14 WS_TABSTOP
control 304 Button "&Steps..." 196 7 60 14 WS_TABSTOP
control 305 Button "&Browse..." 7 25 60 14 WS_TABSTOP
control 306 Button "&Manual" 70 25 60 14 WS_TABSTOP
control 307 Button "&Guide" 133 25 60 14 WS_TABSTOP
control 308 Button "&Help" 196 25 60 14 WS_TABSTOP
control 320 Button "&Portrait" 7 45 60 10 BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP
control 321 Button "&Landscape" 70 45 60 10 BS_AUTORADIOBUTTON
control 330 Static "Offset:" 7 62 40 10
control 331 ScrollBar "" 50 62 120 10 SBS_HORZ | WS_TABSTOP
control 332 Edit "" 175 61 30 12 WS_TABSTOP exstyle WS_EX_CLIENTEDGE
control 340 Static "Zoom:" 7 80 40 10
control 341 Edit "" 50 78 40 12 WS_TABSTOP exstyle WS_EX_CLIENTEDGE
control 342 msctls_updown32 "" 90 78 10 12
control 350 Static "Length:" 7 98 40 10
control 351 Edit "" 50 96 40 12 WS_TABSTOP exstyle WS_EX_CLIENTEDGE
control 352 msctls_updown32 "" 90 96 10 12
control 360 Static "Margin:" 7 116 40 10
control 361 msctls_trackbar32 "" 50 114 120 16 WS_TABSTOP
control 362 Edit "" 175 116 30 12 WS_TABSTOP exstyle WS_EX_CLIENTEDGE
control 3831 Button "&Web page" 7 136 60 14 WS_TABSTOP
control 309 Button "S&tatus" 70 136 60 14 WS_TABSTOP
control 1090 Button "&Reset" 133 136 60 14 WS_TABSTOP
control 380 Edit "" 200 136 40 12 WS_TABSTOP exstyle WS_EX_CLIENTEDGE
)";

inline const char* kSubDialogSource = R"(dialog 250
caption "Options"
style WS_POPUP | WS_CAPTION | DS_MODALFRAME
at 20 20 160 70
control 251 Edit "" 7 7 40 12 WS_TABSTOP exstyle WS_EX_CLIENTEDGE
control 252 Button "&Collate" 7 25 80 10 BS_AUTOCHECKBOX | WS_TABSTOP
control 1 Button "OK" 50 45 50 14 WS_TABSTOP
control 2 Button "Cancel" 105 45 50 14 WS_TABSTOP
)";

inline const char* kLeftOutSource = R"(dialog 253
caption "Left out"
style WS_CHILD | DS_CONTROL
at 0 0 160 60
control 255 Static "The page that model feature 57 leaves out" 7 7 150 10
)";

inline const char* kWizardSource = R"(dialog 254
caption "Wizard step"
style WS_CHILD | DS_CONTROL
at 0 0 160 60
control 256 Static "A wizard's step" 7 7 150 10
)";

// Three rows of seven cells over the grid control 1226; the switch 1227 and the channel field.
// A right-to-left template mirrors the page and, through it, every control on it.
inline std::string gridSource(bool rightToLeft = false)
{
    std::string text = std::string("dialog 260\ncaption \"Colour levels\"\nstyle WS_CHILD | DS_CONTROL\n") +
                       (rightToLeft ? "exstyle WS_EX_LAYOUTRTL\n" : "") + "at 0 0 200 110\n"
                       "control 1227 Button \"&Adjust levels\" 7 7 90 10 BS_AUTOCHECKBOX | WS_TABSTOP\n"
                       "control 1226 Static \"\" 7 22 150 60 SS_BLACKFRAME\n"
                       "control 1260 Edit \"\" 7 88 30 12 WS_TABSTOP exstyle WS_EX_CLIENTEDGE\n";
    for (LONG r = 0; r < kLevelGridRows; ++r)
        for (LONG c = 0; c < kLevelGridCells; ++c)
            text += "control " + std::to_string(ctl_LevelGridCellIds(r)[c]) + " Static \"\" " +
                    std::to_string(12 + 20 * c) + " " + std::to_string(27 + 18 * r) + " 18 16 SS_BLACKFRAME | ~WS_VISIBLE\n";
    return text;
}

// The change model with: a signed offset (274) of -10..10, the zoom (263) of 5..20, the length
// (460) of -500..5000 tenths of a millimetre, the margin (268) of 0..30, the colour levels of row
// 0 (401, 392, 395, 398) as ranges, a per-user setting (0x141A) of 0..100, the guide document of
// field 29, and the model strings 6-8 given (field 36).
inline std::string actionsModel(const std::string& stem, const std::string& modelStrings = "[\"a\" \"b\" \"c\"]")
{
    std::string text = change_fixture::changeModel(stem, 3);
    auto replace = [&text](const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
    };
    replace("record 14 841 { name \"min\" value value 3 25 }", "record 14 841 { name \"min\" value value 3 5 }");
    replace("record 14 842 { name \"max\" value value 3 400 }", "record 14 842 { name \"max\" value value 3 20 }");
    replace("  field 41 12\n", "  field 41 12\n  field 29 \"guide.pdf\"\n  field 36 " + modelStrings + "\n");
    // Restore-defaults checks every item of the model's groups: each needs a control kind.
    replace("record 4 345 { name \"Color 345\" default 1", "record 4 345 { name \"Color 345\" control 2 default 1");
    // The source's rule (951, on its manual option) also on the item, so the stored source is
    // checked against it.
    replace("record 4 13 { name \"Source\" control 2 default 1", "record 4 13 { name \"Source\" control 2 default 1 rules7 [1]");
    std::string levels;
    for (int id : {401, 392, 395, 398})
        levels += "  record 4 " + std::to_string(id) + " { name \"Level " + std::to_string(id) +
                  "\" control 4 default 1 options [871 872] }\n";
    replace("  record 4 7 {",
            "  record 4 274 { name \"Offset\" control 4 default 1 options [861 862] }\n"
            "  record 14 861 { name \"min\" value value 2 -10 }\n"
            "  record 14 862 { name \"max\" value value 2 10 }\n"
            "  record 4 460 { name \"Length\" control 4 default 1 options [863 864] }\n"
            "  record 14 863 { name \"min\" value value 2 -500 }\n"
            "  record 14 864 { name \"max\" value value 2 5000 }\n"
            "  record 4 268 { name \"Margin\" control 4 default 1 options [865 866] }\n"
            "  record 14 865 { name \"min\" value value 3 0 }\n"
            "  record 14 866 { name \"max\" value value 3 30 }\n" +
                levels +
                "  record 14 871 { name \"min\" value value 5 0 }\n"
                "  record 14 872 { name \"max\" value value 5 7 }\n"
                "  record 4 5146 { name \"Per user\" control 4 default 1 options [873 874] }\n"
                "  record 14 873 { name \"min\" value value 3 0 }\n"
                "  record 14 874 { name \"max\" value value 3 100 }\n"
                "  record 4 7 {");
    return text;
}

inline constexpr BoundItem kOrientation[] = {{7, 3}};
inline constexpr BoundItem kOffset[] = {{274, 3}};
inline constexpr BoundItem kZoom[] = {{263, 3}};
inline constexpr BoundItem kLength[] = {{460, 3}};
inline constexpr BoundItem kMargin[] = {{268, 3}};
inline constexpr BoundItem kCollate[] = {{18, 3}};
inline constexpr BoundItem kLevels[] = {{401, 3}, {392, 3}, {395, 3}, {398, 3}};
inline constexpr BoundItem kPerUser[] = {{5146, 3}};
inline constexpr ControlFlags kKeepDefaults{kUiFlagKeepOnDefaults};
inline constexpr ControlFlags kKeepOnReadOnly{kUiFlagKeepOnReadOnly};

inline NumberFormat zoomFormat{0, 0};
inline NumberFormat lengthFormat{2, 0};
inline NumberFormat levelFormat{0, 1};
inline constexpr BYTE kValidateAlways = kEditValidateOnLeave | kEditValidateOnFocus | kEditValidateOnSweep;
inline EditParams zoomEdit{kEditNumeric, 3, nullptr, &zoomFormat, kValidateAlways, nullptr};
inline EditParams lengthEdit{kEditNumeric | kEditSigned | kEditFixedPoint | kEditSheetUnit, 8, nullptr, &lengthFormat,
                             kValidateAlways, nullptr};
inline EditParams levelEdit{kEditNumeric, 1, nullptr, &levelFormat, kValidateAlways, nullptr};
// The offset and the margin beside their bar and slider: a range message names the numbers of the
// field that shows the item.
inline EditParams offsetEdit{kEditNumeric | kEditSigned, 3, nullptr, &zoomFormat, kValidateAlways, nullptr};
inline EditParams marginEdit{kEditNumeric, 2, nullptr, &zoomFormat, kValidateAlways, nullptr};
inline const EditParams* const kOffsetArgs[1] = {&offsetEdit};
inline const EditParams* const kMarginArgs[1] = {&marginEdit};
inline const EditParams* const kZoomArgs[1] = {&zoomEdit};
inline const EditParams* const kLengthArgs[1] = {&lengthEdit};
inline const EditParams* const kLevelArgs[1] = {&levelEdit};

inline constexpr LONG kRadioIds[2] = {320, 321};
inline constexpr RadioGroupParams kRadio{2, kRadioIds};
inline ScrollParams offsetScroll{0, 5};
inline constexpr SpinParams kSpin{0};
inline constexpr SliderParams kSlider{5, 5, 0};

template <LONG PageId, SHORT Kind>
INT_PTR procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ui_PageProcedure(window, message, wParam, lParam, PageId, Kind);
}

// The sub-dialog: the offset (validated when OK sweeps) and the collate box, with OK and Cancel.
inline constexpr ButtonAction kOk{kButtonOk, nullptr};
inline constexpr ButtonAction kCancel{kButtonCancel, nullptr};
inline constexpr ControlRecord kSubRows[] = {
    {251, 1, kOffset, 4, nullptr, kOffsetArgs, kUiNone, kUiNone, nullptr},
    {252, 1, kCollate, 7, nullptr, nullptr, kUiNone, kUiNone, nullptr},
    {1, 0, nullptr, 6, nullptr, &kOk, kUiNone, kUiNone, nullptr},
    {2, 0, nullptr, 6, nullptr, &kCancel, kUiNone, kUiNone, nullptr},
};
inline constexpr ControlSet kSubControls{kSubRows, 4, 1, nullptr, nullptr, 0};
inline constexpr PageInfo kSubInfo{250, procedure<kSubDialog, kUiProcDialog>, kSubDialog, kUiNone, 0, nullptr, 0};

inline constexpr ControlSet kEmptyControls{nullptr, 0, 1, nullptr, nullptr, 0};
inline constexpr PageInfo kStepInfos[] = {
    {253, procedure<kLeftOut, kUiProcNestedPage>, kLeftOut, kUiNone, 0, nullptr, 0},
    {254, procedure<kWizardStep, kUiProcNestedPage>, kWizardStep, kUiNone, 0, nullptr, 0},
};

inline constexpr SubDialogSpec kOpenOptions{&kSubInfo, 0, 0, kUiNone, 0};
inline constexpr SubDialogSpec kGatedOptions{&kSubInfo, 1, 16, kUiNone, 0};
inline constexpr SubDialogSpec kSteps{kStepInfos, 2, 254, kUiNone, 0};
inline constexpr ButtonAction kDefaults{kButtonDefaults, nullptr};
inline constexpr ButtonAction kOptions{kButtonSubDialog, &kOpenOptions};
inline constexpr ButtonAction kGated{kButtonSubDialog, &kGatedOptions};
inline constexpr ButtonAction kStepsAction{kButtonSubSheet, &kSteps};
inline constexpr ButtonAction kHelp{kButtonHelp, nullptr};
inline constexpr LONG kManualString = 265;
inline constexpr LONG kModelDocument = kUiNone;
inline constexpr ButtonAction kManual{kButtonShellOpen, &kManualString};
inline constexpr ButtonAction kGuide{kButtonShellOpen, &kModelDocument};
// The file dialog of the browse button (its fields as each test sets them).
inline FileDialogSpec browseSpec{};
inline constexpr ButtonAction kBrowse{kButtonOpenFile, &browseSpec};

// What the last click told its page, read where the user cannot see it: the status word that
// restore-defaults leaves and the answer of a gated sub-dialog.
inline LONG lastStatus = -1;
inline int lastGateAnswer = -1;

inline bool clicked(UINT message, WPARAM wParam)
{
    return message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED;
}

inline LONG_PTR statusOfDefaults(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const ControlRecord* record, const void* args)
{
    const LONG_PTR answer = ctl_PushButtonHandler(context, message, wParam, lParam, record, args);
    if (clicked(message, wParam))
        lastStatus = ui_GetContextStatus(context);
    return answer;
}

inline LONG_PTR answerOfGate(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const ControlRecord* record, const void* args)
{
    if (!clicked(message, wParam))
        return ctl_PushButtonHandler(context, message, wParam, lParam, record, args);
    lastGateAnswer = ctl_OpenSubDialog(context, record, static_cast<const ButtonAction*>(args));
    return 0;
}

inline constexpr ControlRecord kRows[] = {
    {kUiNone, 0, nullptr, 0, nullptr, nullptr, kUiNone, kUiNone, nullptr},
    {301, 0, nullptr, 6, statusOfDefaults, &kDefaults, kUiNone, kUiNone, nullptr},
    {302, 0, nullptr, 6, nullptr, &kOptions, kUiNone, kUiNone, nullptr},
    {303, 0, nullptr, 6, answerOfGate, &kGated, kUiNone, kUiNone, nullptr},
    {304, 0, nullptr, 6, nullptr, &kStepsAction, kUiNone, kUiNone, nullptr},
    {305, 0, nullptr, 6, nullptr, &kBrowse, kUiNone, kUiNone, nullptr},
    {306, 0, nullptr, 6, nullptr, &kManual, kUiNone, kUiNone, nullptr},
    {307, 0, nullptr, 6, nullptr, &kGuide, kUiNone, kUiNone, nullptr},
    {308, 0, nullptr, 6, nullptr, &kHelp, kUiNone, kUiNone, nullptr},
    {320, 1, kOrientation, 5, nullptr, &kRadio, kUiNone, kUiNone, nullptr},
    {321, 1, kOrientation, 5, nullptr, &kRadio, kUiNone, kUiNone, nullptr},
    {331, 1, kOffset, 8, nullptr, &offsetScroll, kUiNone, kUiNone, nullptr},
    {332, 1, kOffset, 4, nullptr, kOffsetArgs, kUiNone, kUiNone, nullptr},
    {341, 1, kZoom, 4, nullptr, kZoomArgs, kUiNone, kUiNone, nullptr},
    {342, 1, kZoom, 9, nullptr, &kSpin, kUiNone, kUiNone, nullptr},
    {351, 1, kLength, 4, nullptr, kLengthArgs, kUiNone, kUiNone, nullptr},
    {352, 1, kLength, 9, nullptr, &kSpin, kUiNone, kUiNone, nullptr},
    {361, 1, kMargin, 12, nullptr, &kSlider, kUiNone, kUiNone, &kKeepDefaults},
    {362, 1, kMargin, 4, nullptr, kMarginArgs, kUiNone, kUiNone, &kKeepDefaults},
    {3831, 0, nullptr, 6, ctl_WebPageButtonHandler, nullptr, kUiNone, kUiNone, nullptr},
    {309, 0, nullptr, 6, ctl_StatusMonitorButtonHandler, nullptr, kUiNone, kUiNone, nullptr},
    {1090, 0, nullptr, 6, ctl_DefaultsButtonHandler, nullptr, kUiNone, kUiNone, &kKeepOnReadOnly},
    {380, 1, kPerUser, 4, nullptr, kZoomArgs, kUiNone, kUiNone, nullptr},
};
inline constexpr LONG kRowCount = static_cast<LONG>(std::size(kRows));
inline constexpr ControlSet kControls{kRows, kRowCount, 1, nullptr, nullptr, 0};
inline constexpr PageInfo kInfo{240, procedure<kPage, kUiProcPage>, kPage, 300, 0, nullptr, 0};

// The level page: the grid and the row-0 level of the selected channel.
inline constexpr ControlRecord kGridRows[] = {
    {1226, 0, nullptr, 3, ctl_LevelGridHandler, nullptr, kUiNone, kUiNone, nullptr},
    {1260, 4, kLevels, 4, ctl_ChannelFieldHandler, kLevelArgs, kUiNone, kUiNone, nullptr},
};
inline constexpr ControlSet kGridControls{kGridRows, 2, 1, nullptr, nullptr, 0};
inline constexpr PageInfo kGridInfo{260, ctl_LevelDialogProc, kGridPage, 300, 0, nullptr, 0};

inline constexpr PageRecord kPages[] = {
    {kPage, &kControls, &kInfo},
    {kGridPage, &kGridControls, &kGridInfo},
    {kSubDialog, &kSubControls, nullptr},
    {kLeftOut, &kEmptyControls, nullptr},
    {kWizardStep, &kEmptyControls, nullptr},
};

// The test templates with these pages.
class Templates : public page_fixture::TemplateModule {
public:
    explicit Templates(bool rightToLeftGrid = false)
        : TemplateModule("Actions page", {{"actions.dlg", kPageSource},
                                          {"sub.dlg", kSubDialogSource},
                                          {"leftout.dlg", kLeftOutSource},
                                          {"wizard.dlg", kWizardSource},
                                          {"grid.dlg", gridSource(rightToLeftGrid)}})
    {
    }
};

// An open sheet of the pages on the actions model.
class ActionsSheet : public page_fixture::OpenSheet {
public:
    explicit ActionsSheet(const std::string& stem, const std::string& model = std::string())
        : OpenSheet(false, stem, model.empty() ? actionsModel(stem) : model, kPages, static_cast<LONG>(std::size(kPages)))
    {
        change_fixture::script() = change_fixture::Script{};
        browseSpec = FileDialogSpec{};
        lastStatus = -1;
        lastGateAnswer = -1;
    }
    // Both settings buffers, for comparing them whole.
    std::vector<BYTE> settings() const
    {
        std::vector<BYTE> bytes(kUiDevmodeBytes + kUiPrinterDataBytes);
        std::memcpy(bytes.data(), ui->current.devmode, kUiDevmodeBytes);
        std::memcpy(bytes.data() + kUiDevmodeBytes, ui->current.printerData, kUiPrinterDataBytes);
        return bytes;
    }
};

// The page (or the level page) in a property sheet; the sheet's answer.
inline INT_PTR runActions(ActionsSheet& open, HMODULE module)
{
    return page_fixture::runPages(kPages, 1, &open.sheet, open.ui, module, u"Actions sheet");
}
inline INT_PTR runGrid(ActionsSheet& open, HMODULE module)
{
    return page_fixture::runPages(&kPages[1], 1, &open.sheet, open.ui, module, u"Levels sheet");
}

// The page window the sheet shows now.
inline HWND currentPage(UiSession& s)
{
    HWND sheet = s.active();
    return s.ui([sheet] { return PLT_SheetCurrentPage(sheet); });
}

}  // namespace actions_fixture
