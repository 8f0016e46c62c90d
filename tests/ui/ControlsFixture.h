// What the control-behaviour tests share: a test page (template 200) whose rows run the kinds'
// own default behaviours (check box, static texts, option note, option icon, state-only label,
// length and text edits with their range texts, unit labels and unit radio pair, the status
// line), a model on the paper model with what those rows need (icons on the colour options, a
// note behind a carriage return, ranges for the lengths and the text, an output paper and papers
// with margins), the page opened on the test thread as the engine opens it, and the same page in
// a property sheet for a user at the screen.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Controls.h"
#include "Memory.h"
#include "PageFixture.h"
#include "PropertySheet.h"
#include "ctl_Dependency.h"
#include "ctl_Kinds.h"
#include "ctl_Edit.h"
#include "ctl_IconStatic.h"
#include "ctl_OptionIcon.h"
#include "ctl_Simple.h"
#include "ctl_StatusLine.h"
#include "ddm_Value.h"
#include "ui_ControlState.h"
#include "ui_MessageContext.h"
#include "ui_PageData.h"
#include "ui_PageInit.h"
#include "ui_Refresh.h"
#include "ui_SheetContext.h"
#include "ui_Slots.h"
#include "ui_UiContext.h"

namespace controls_fixture {

constexpr LONG kPage = 34;
constexpr LONG kTemplate = 200;

inline const char* kTemplateSource = R"(dialog 200
caption "Controls"
style WS_CHILD | DS_CONTROL
at 0 0 270 168
control 201 Button "&Collate" 7 7 80 10 BS_AUTO3STATE | WS_TABSTOP
control 202 Static "" 100 7 90 10
control 203 Static "Keep me" 100 19 90 10
control 204 Static "Keep me too" 100 31 90 10
control 205 Static "" 7 19 90 10
control 206 Static "" 232 7 20 20 SS_ICON
control 207 Static "Duplex state" 7 31 80 10
control 219 ComboBox "" 7 44 110 60 CBS_DROPDOWNLIST | WS_TABSTOP
control 208 Static "Margin:" 7 64 60 10
control 210 Edit "" 70 62 40 12 WS_TABSTOP exstyle WS_EX_CLIENTEDGE
control 212 Static "" 114 64 20 10
control 211 Static "" 136 64 130 10
control 209 Static "Length:" 7 80 60 10
control 213 Edit "" 70 78 40 12 WS_TABSTOP exstyle WS_EX_CLIENTEDGE
control 214 Static "" 136 80 130 10
control 215 Button "&Millimetres" 7 96 60 10 BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP
control 216 Button "&Inches" 70 96 60 10 BS_AUTORADIOBUTTON
control 221 Static "Owner:" 7 112 60 10
control 217 Edit "" 70 110 90 12 WS_TABSTOP exstyle WS_EX_CLIENTEDGE
control 218 Static "" 7 128 256 10
control 220 Static "" 232 30 20 20 SS_ICON
control 222 Edit "" 70 142 60 12 WS_TABSTOP exstyle WS_EX_CLIENTEDGE
control 223 Static "Typed:" 7 144 60 10
)";

// A 32 x 32 picture of 24 bits in one colour (blue, green, red) as hex of a packed DIB; as an icon
// picture (the model's option pictures) a DIB of twice the height, colour rows then mask rows with
// the mask all shown.
inline std::string solidDibHex(BYTE blue, BYTE green, BYTE red, bool icon)
{
    std::vector<BYTE> d(40 + 32 * 96 + (icon ? 32 * 4 : 0), 0);
    auto put32 = [&d](size_t at, DWORD v) {
        for (int i = 0; i < 4; ++i)
            d[at + static_cast<size_t>(i)] = static_cast<BYTE>(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, 32);
    put32(8, icon ? 64 : 32);
    d[12] = 1;
    d[14] = 24;
    for (size_t p = 0; p < 32 * 32; ++p) {
        d[40 + 3 * p] = blue;
        d[40 + 3 * p + 1] = green;
        d[40 + 3 * p + 2] = red;
    }
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (BYTE b : d) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

inline std::string iconDibHex(BYTE blue, BYTE green, BYTE red)
{
    return solidDibHex(blue, green, red, true);
}

// The data of a printer font: a 6-byte head and metrics whose character set (byte 25) and
// pitch (byte 30) are given, the rest zero.
inline std::string fontData(BYTE charSet, BYTE pitch)
{
    std::string hex;
    for (int i = 0; i < 6 + 40; ++i) {
        const BYTE b = i == 6 + 25 ? charSet : i == 6 + 30 ? pitch : 0;
        static const char digits[] = "0123456789ABCDEF";
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

// The paper model with: two printer fonts (kind 11); pictures on the colour options; a note behind a carriage return on the
// second source; ranges for items 268, 460 and 297; an output paper item (262) whose first option
// is "same as the paper"; A4 and Letter with margins and printable sizes; the items the status
// line reads; a rule that asks before collation is turned on in portrait, and one that makes
// duplex unavailable in landscape.
inline std::string controlsModel(const std::string& stem)
{
    std::string text = paperModelNamed(stem);
    auto replace = [&text](const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
    };
    replace("record 14 827 { name \"Gray\" value value 8 1 }", "record 14 827 { name \"Gray\" value value 8 1 data 1801 }");
    replace("record 14 828 { name \"Color\" value value 8 2 }", "record 14 828 { name \"Color\" value value 8 2 data 1802 }");
    replace("record 14 824 { name \"On\" value value 2 1 }", "record 14 824 { name \"On\" rules7 [1] value value 2 1 }");
    replace("record 4 16 { name \"Duplex\" control 2 default 1 options [819 820] }",
            "record 4 16 { name \"Duplex\" control 2 default 1 options [819 820] rules7 [2] }");
    replace("record 14 815 { name \"Tray 1\" value value 2 1 }",
            "record 14 815 { name \"Tray 1\rFrom the upper tray\" value value 2 1 }");
    replace("record 10 601 { name \"Letter\" a 1701 c 1799 b 1799 d 0 }",
            "record 10 601 { name \"Letter\" a 1701 c 1781 b 1780 d 0 }");
    replace("record 10 602 { name \"A4\" a 1700 c 1799 b 1799 d 0 }", "record 10 602 { name \"A4\" a 1700 c 1783 b 1782 d 0 }");
    replace("record 10 604 { name \"Custom size\" a 1700 c 1797 b 1796 d 0 }",
            "record 10 604 { name \"Custom size\" a 1700 c 1797 b 1799 d 0 }");
    replace("  record 4 7 {",
            "  record 7 951 { trigger (0 0 18 value 2 none) flags 3 text \"\" conditions [(0 1 7 value 2 1 3)] "
            "entries [(1 1 16 value 2 2)] }\n"
            "  record 7 952 { trigger (0 0 16 value 2 none) flags 1 text \"\" conditions [(0 1 7 value 2 2 3)] entries [] }\n"
            "  record 11 1100 { name \"PrinterFace\" second \"Printer Serif\" data hex " + fontData(200, 0x31) + " }\n"
            "  record 11 1101 { name \"NoFace\" second \"Missing Face\" data hex " + fontData(128, 0x20) + " }\n"
            "  record 18 1801 { bytes hex " + iconDibHex(0, 0, 255) + " }\n"
            "  record 18 1802 { bytes hex " + iconDibHex(255, 0, 0) + " }\n"
            "  record 17 1780 { a (40 30) b (60 50) }\n"
            "  record 17 1781 { a (2059 2714) b (0 0) }\n"
            "  record 17 1782 { a (50 40) b (70 60) }\n"
            "  record 17 1783 { a (1980 2870) b (0 0) }\n"
            "  record 4 268 { name \"Binding margin\" control 4 default 1 options [851 852] }\n"
            "  record 14 851 { name \"min\" value value 3 0 }\n"
            "  record 14 852 { name \"max\" value value 3 300 }\n"
            "  record 4 460 { name \"Length\" control 4 default 1 options [853 854] }\n"
            "  record 14 853 { name \"min\" value value 2 -500 }\n"
            "  record 14 854 { name \"max\" value value 2 5000 }\n"
            "  record 4 297 { name \"Owner\" control 6 default 1 options [855 856] }\n"
            "  record 14 855 { name \"min\" value value 2 2 }\n"
            "  record 14 856 { name \"max\" value value 2 9 }\n"
            "  record 4 262 { name \"Output size\" control 1 default 1 options [857 858 859] }\n"
            "  record 14 857 { name \"Same as paper\" value value 3 267 }\n"
            "  record 14 858 { name \"Letter (8.5 x 11 in)\" value value 3 1 }\n"
            "  record 14 859 { name \"A4 (210 x 297 mm)\" value value 3 9 }\n"
            "  record 4 7 {");
    return text;
}

inline constexpr BoundItem kCollate[] = {{18, 3}};
inline constexpr BoundItem kOrientation[] = {{7, 3}};
inline constexpr BoundItem kSource[] = {{13, 3}};
inline constexpr BoundItem kColour[] = {{270, 3}};
inline constexpr BoundItem kDuplex[] = {{16, 3}};
inline constexpr BoundItem kPaper[] = {{8, 3}};
inline constexpr BoundItem kOutput[] = {{262, 3}};
inline constexpr BoundItem kMargin[] = {{268, 3}};
inline constexpr BoundItem kLength[] = {{460, 3}};
inline constexpr BoundItem kOwner[] = {{297, 3}};
inline constexpr BoundItem kDuplexOrCollate[] = {{16, 3}, {18, 3}};

inline constexpr StaticTextParams kOptionText{1, 0};
inline constexpr StaticTextParams kStringZero{2, 0};
inline constexpr StaticTextParams kStringNone{2, kUiNone};
inline constexpr StaticTextParams kStateOnly{3, 0};
inline constexpr LONG kNoPeer = kUiNone;
inline constexpr IconParams kIcon{1, 1, 0};

inline NumberFormat marginFormat{0, 1};  // stored in tenths, shown in millimetres
inline NumberFormat lengthFormat{1, 0};
inline NumberFormat typedFormat{1, 0};
inline constexpr BYTE kValidateAlways = kEditValidateOnLeave | kEditValidateOnFocus | kEditValidateOnSweep;
inline constexpr EditParams kMarginEdit{kEditNumeric | kEditSheetUnit, 6, nullptr, &marginFormat, kValidateAlways, nullptr};
inline constexpr EditParams kLengthEdit{kEditNumeric | kEditSigned | kEditFixedPoint | kEditSheetUnit, 8, nullptr,
                                        &lengthFormat, kValidateAlways, nullptr};
inline CharClassSet ownerClasses{nullptr, nullptr, nullptr, nullptr, 445};
inline EditParams ownerEdit{kEditText | kEditSpacesInvalid, 10, &ownerClasses, nullptr, kValidateAlways, nullptr};
// The field whose flags a test sets per case (item 460 without the sheet's unit).
inline EditParams typedEdit{kEditNumeric | kEditSigned | kEditFixedPoint, 10, nullptr, &typedFormat, kValidateAlways, nullptr};
inline const EditParams* const kMarginArgs[1] = {&kMarginEdit};
inline const EditParams* const kLengthArgs[1] = {&kLengthEdit};
inline const EditParams* const kOwnerArgs[1] = {&ownerEdit};
inline const EditParams* const kTypedArgs[1] = {&typedEdit};
inline constexpr LONG kUnitIds[2] = {215, 216};
inline constexpr UnitRadioParams kUnitRadio{2, kUnitIds};

// The icon of the static 220: icon 1011 for portrait, 1012 for landscape.
inline int orientationIcon(MessageContext* context, WORD, LONG, LONG* iconId)
{
    ItemValue value{};
    if (!ui_ReadItem(context, 7, &value))
        return 0;
    *iconId = ddm_ValueAsInt(value.type, value.value) == 2 ? 1012 : 1011;
    return 1;
}
inline LONG_PTR iconFromValue(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const ControlRecord* record, const void* args)
{
    return ctl_SetIconFromValue(context, message, wParam, lParam, record, args, orientationIcon);
}

inline constexpr ControlRecord kRows[] = {
    {kUiNone, 1, kOutput, 0, nullptr, nullptr, kUiNone, kUiNone, nullptr},
    {201, 1, kCollate, 7, nullptr, nullptr, kUiNone, kUiNone, nullptr},
    {202, 1, kOrientation, 10, nullptr, &kOptionText, kUiNone, kUiNone, nullptr},
    {203, 1, kOrientation, 10, nullptr, &kStringZero, kUiNone, kUiNone, nullptr},
    {204, 1, kOrientation, 10, nullptr, &kStringNone, kUiNone, kUiNone, nullptr},
    {205, 1, kSource, 11, nullptr, &kNoPeer, kUiNone, kUiNone, nullptr},
    {206, 1, kColour, 13, nullptr, &kIcon, kUiNone, kUiNone, nullptr},
    {207, 1, kDuplex, 15, nullptr, nullptr, kUiNone, kUiNone, nullptr},
    {219, 1, kPaper, 1, nullptr, nullptr, kUiNone, kUiNone, nullptr},
    {210, 1, kMargin, 4, nullptr, kMarginArgs, kUiNone, kUiNone, nullptr},
    {211, 1, kMargin, 10, ctl_RangeTextHandler, &kStateOnly, kUiNone, kUiNone, nullptr},
    {212, 1, kMargin, 10, ctl_UnitLabelHandler, &kStateOnly, kUiNone, kUiNone, nullptr},
    {213, 1, kLength, 4, nullptr, kLengthArgs, kUiNone, kUiNone, nullptr},
    {214, 1, kLength, 10, ctl_RangeTextHandler, &kStateOnly, kUiNone, kUiNone, nullptr},
    {215, 0, nullptr, 5, ctl_UnitRadioHandler, &kUnitRadio, kUiNone, kUiNone, nullptr},
    {216, 0, nullptr, 5, ctl_UnitRadioHandler, &kUnitRadio, kUiNone, kUiNone, nullptr},
    {217, 1, kOwner, 4, nullptr, kOwnerArgs, 221, kUiNone, nullptr},
    {218, 1, kPaper, 10, ctl_StatusLineHandler, &kStateOnly, kUiNone, kUiNone, nullptr},
    {220, 1, kOrientation, 0, iconFromValue, nullptr, kUiNone, kUiNone, nullptr},
    {222, 1, kLength, 4, nullptr, kTypedArgs, kUiNone, kUiNone, nullptr},
    {224, 2, kDuplexOrCollate, 0, nullptr, nullptr, kUiNone, kUiNone, nullptr},
};
inline constexpr LONG kRowCount = static_cast<LONG>(std::size(kRows));
inline constexpr ControlSet kControls{kRows, kRowCount, 1, nullptr, nullptr, 0};

template <LONG PageId>
INT_PTR procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ui_PageProcedure(window, message, wParam, lParam, PageId, kUiProcPage);
}
inline constexpr PageInfo kInfo{kTemplate, procedure<kPage>, kPage, 300, 0, nullptr, 0};
inline constexpr PageRecord kPages[] = {{kPage, &kControls, &kInfo}};

inline const ControlRecord* row(LONG controlId)
{
    for (const ControlRecord& r : kRows)
        if (r.controlId == controlId)
            return &r;
    return nullptr;
}

// The test templates with the controls page.
class Templates : public page_fixture::TemplateModule {
public:
    Templates()
        : TemplateModule("Controls page", {{"controls.dlg", kTemplateSource}, {"dialog.dlg", page_fixture::kDialogSource}})
    {
    }
};

// An open sheet of the controls page on the controls model.
class ControlsSheet : public page_fixture::OpenSheet {
public:
    explicit ControlsSheet(const std::string& stem, const std::string& model = std::string())
        : OpenSheet(false, stem, model.empty() ? controlsModel(stem) : model, kPages, 1)
    {
    }
};

// The page on the test thread, initialised and activated as the engine does it.
class OpenControls {
public:
    OpenControls(ControlsSheet& open, HMODULE templates)
    {
        window = page_fixture::pageWindow(templates, open.ui, kTemplate);
        ui_FillMessageContext(&context, window, WM_NOTIFY, kPage, kUiProcPage);
        ok = window != nullptr && ui_InitPageControls(&context, window, kRows, kRowCount) && reread();
    }
    ~OpenControls()
    {
        ui_ReleasePageControls(window, kRows, kRowCount);
        ui_ClearMessageContext(&context);
        page_fixture::closePage(window);
    }
    OpenControls(const OpenControls&) = delete;
    OpenControls& operator=(const OpenControls&) = delete;

    bool reread()
    {
        return ui_ReadPageValues(&context, kRows, kRowCount) && ui_SyncControlSelections(&context, kRows, kRowCount) &&
               ui_EvaluatePageConstraints(&context, kRows, kRowCount, kUiEvaluateAll, nullptr) &&
               ui_SyncControlSelections(&context, kRows, kRowCount);
    }
    // A page notification to a row's kind default (or own handler), as the engine sends it.
    LONG_PTR notify(LONG controlId, int code, UINT_PTR from = 0)
    {
        NMHDR header{window, from, static_cast<UINT>(code)};
        return send(controlId, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
    }
    LONG_PTR send(LONG controlId, UINT message, WPARAM wParam, LPARAM lParam)
    {
        const ControlRecord* r = row(controlId);
        context.message = static_cast<LONG>(message);
        context.kindHandler = ctl_GetKindDefaultHandler(r->kind);
        const ControlHandler handler = r->handler != nullptr ? r->handler : context.kindHandler;
        const LONG_PTR answer = handler != nullptr ? handler(&context, message, wParam, lParam, r, r->args) : 0;
        context.kindHandler = nullptr;
        return answer;
    }
    HWND control(LONG id) const { return GetDlgItem(window, id); }
    std::u16string text(LONG id) const
    {
        WCHAR buffer[512] = {};
        GetWindowTextW(control(id), buffer, 512);
        return buffer;
    }

    HWND window = nullptr;
    MessageContext context{};
    bool ok = false;
};

// The controls page in a property sheet (for a user at the screen); the sheet's answer.
inline INT_PTR runControlsSheet(SheetContext* sheet, UiContext* ui, HMODULE module)
{
    return page_fixture::runPages(kPages, 1, sheet, ui, module, u"Controls sheet");
}

}  // namespace controls_fixture
