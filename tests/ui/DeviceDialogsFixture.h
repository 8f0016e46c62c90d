// What the tests of the font settings, font substitution and user-defined forms dialogs share: a
// page whose buttons open them (3311 the font settings, 1065 the forms, 1064 the substitution
// table, which no shipped row opens), in a sheet on the paper model with a user-size paper,
// two device fonts, the font items, and spooler forms of the 20 user slots; the user's steps
// for typing into a field and answering a message box.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "ComboBox.h"
#include "Controls.h"
#include "Edit.h"
#include "FontFaces.h"
#include "PageFixture.h"
#include "Path.h"
#include "Registry.h"
#include "Spooler.h"
#include "ResourceString.h"
#include "ctl_Button.h"
#include "fontset_Dialog.h"
#include "fontsub_Dialog.h"
#include "forms_Forms.h"
#include "pg_Pages.h"
#include "support/ui/MessageBoxAnswer.h"
#include "support/ui/UiSession.h"

namespace device_dialogs {

using namespace page_fixture;

constexpr LONG kRoadPage = 32;
constexpr LONG kRoadTemplate = 150;
constexpr LONG kOpenFonts = 3311;
constexpr LONG kOpenForms = 1065;
constexpr LONG kOpenTable = 1064;

inline const char* kRoadSource = R"(dialog 150
caption "Device"
style WS_CHILD | DS_CONTROL
at 0 0 200 80
control 3311 Button "&Fonts..." 7 7 80 14 WS_TABSTOP
control 1065 Button "&Paper sizes..." 7 27 80 14 WS_TABSTOP
control 1064 Button "&Substitution..." 7 47 80 14 WS_TABSTOP
)";

inline std::string fileText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void replaceOnce(std::string& text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// The paper model whose fixed papers keep their size as their largest, and whose user size (605)
// runs from 90 x 120 mm to 296 x 426 mm; the device fonts "Courier" (for face Alpha) and "Letter
// Gothic" (for Beta and Delta); the font items of the font settings.
inline std::string dialogsModel(const std::string& stem)
{
    std::string text = paperModelNamed(
        stem, "  field 30 \"Software\\\\Zeph\\\\" + stem + "\\\\\"\n"
              "  field 33 \"Software\\\\Zeph\\\\Users\\\\" + stem + "\\\\\"\n"
              "  record 17 1795 { a (900 1200) b (2960 4260) }\n"
              "  record 11 1100 { name \"Courier\" list1 [\"Alpha\"] }\n"
              "  record 11 1101 { name \"Letter Gothic\" list1 [\"Beta\" \"Delta\"] }\n"
              "  record 4 292 { name \"TrueType\" control 2 default 1 options [861 862 863] }\n"
              "  record 14 861 { name \"Substitute\" value value 8 0 }\n"
              "  record 14 862 { name \"Outlines\" value value 8 1 }\n"
              "  record 14 863 { name \"Bitmaps\" value value 8 2 }\n"
              "  record 4 1335 { name \"Download as outlines\" control 2 default 1 options [864 865] }\n"
              "  record 14 864 { name \"Off\" value value 1 0 }\n"
              "  record 14 865 { name \"On\" value value 1 1 }\n"
              "  record 4 384 { name \"Font type\" control 1 default 1 options [866 867] }\n"
              "  record 14 866 { name \"Type 1\" value value 8 0 }\n"
              "  record 14 867 { name \"TrueType\" value value 8 1 }\n"
              "  record 4 385 { name \"Outline size\" control 1 default 1 options [868 869 870] }\n"
              "  record 14 868 { name \"10.0\" value value 3 100 }\n"
              "  record 14 869 { name \"12.0\" value value 3 120 }\n"
              "  record 14 870 { name \"14.0\" value value 3 140 }\n");
    replaceOnce(text, "record 17 1700 { a (2100 2970) b (0 0) }", "record 17 1700 { a (2100 2970) b (2100 2970) }");
    replaceOnce(text, "record 17 1701 { a (2159 2794) b (0 0) }", "record 17 1701 { a (2159 2794) b (2159 2794) }");
    replaceOnce(text, "record 17 1702 { a (1820 2570) b (0 0) }", "record 17 1702 { a (1820 2570) b (1820 2570) }");
    replaceOnce(text, "record 10 605 { name \"User size\" a 1700", "record 10 605 { name \"User size\" a 1795");
    return text;
}

// The machine's TrueType faces: Alpha and its bold face, Beta; Gamma is no TrueType face. Alpha
// comes first with a file, so that the dialogs' texts are drawn in it.
#define ZEPH_DEJAVU "/usr/share/fonts/truetype/dejavu/"
inline const PltFontFace kFaces[] = {
    {u"Alpha", u"Alpha", u"Regular", TRUETYPE_FONTTYPE, ZEPH_DEJAVU "DejaVuSans.ttf"},
    {u"Alpha", u"Alpha Bold", u"Bold", TRUETYPE_FONTTYPE, ZEPH_DEJAVU "DejaVuSans-Bold.ttf"},
    {u"Gamma", u"Gamma", u"Regular", 0},
    {u"Beta", u"Beta", u"Regular", TRUETYPE_FONTTYPE},
};
#undef ZEPH_DEJAVU

inline const SubDialogSpec kOpen4{pg_GetPageInfo(kFontSetPage), 0, 0, kUiNone, 0};
inline const SubDialogSpec kOpen24{pg_GetPageInfo(kFormsPage), 0, 0, kUiNone, 0};
inline const SubDialogSpec kOpen23{pg_GetPageInfo(kFontSubPage), 0, 0, kUiNone, 0};
inline const ButtonAction kOpen4Action{kButtonSubDialog, &kOpen4};
inline const ButtonAction kOpen24Action{kButtonSubDialog, &kOpen24};
inline const ButtonAction kOpen23Action{kButtonSubDialog, &kOpen23};
// A sheet that may not change still opens the dialogs, as the device pages' buttons do.
inline constexpr ControlFlags kKeepOpen{kUiFlagKeepOnReadOnly};
inline const ControlRecord kRoadRows[] = {
    {kOpenFonts, 0, nullptr, 6, nullptr, &kOpen4Action, kUiNone, kUiNone, &kKeepOpen},
    {kOpenForms, 0, nullptr, 6, nullptr, &kOpen24Action, kUiNone, kUiNone, &kKeepOpen},
    {kOpenTable, 0, nullptr, 6, nullptr, &kOpen23Action, kUiNone, kUiNone, &kKeepOpen},
};
inline const ControlSet kRoadControls{kRoadRows, 3, 0, nullptr, nullptr, 0};
inline const PageRecord kSubRecords[] = {{kFontSetPage, &fontset_Controls, nullptr},
                                         {kFontSubPage, &fontsub_Controls, nullptr},
                                         {kFormsPage, &forms_Controls, nullptr}};
inline const PageInfo kRoadInfo{kRoadTemplate, testProcedure<kRoadPage, kUiProcPage>, kRoadPage, 300, 0, kSubRecords, 3};
inline const PageRecord kRoadPages[] = {{kRoadPage, &kRoadControls, &kRoadInfo}, kSubRecords[0], kSubRecords[1],
                                        kSubRecords[2]};

class DeviceDialogsTest : public testing::Test {
protected:
    void SetUp() override
    {
        PLT_ClearRegistry();
        PLT_SetInstalledFonts(kFaces);
        open = std::make_unique<OpenSheet>(false, "devdlg", dialogsModel("devdlg"), kRoadPages, 4);
        // The spooler's forms of the user slots: slot 0 a size of its own, the others A4.
        PLT_EditPrinter(open->sheet.printer, [](PltPrinter& p) {
            for (int i = 0; i < kFormsSlots; ++i) {
                const LONG w = i == 0 ? 150000 : 210000;
                const LONG h = i == 0 ? 200000 : 297000;
                p.forms.push_back(PltForm{2, slotName(i), {w, h}, {0, 0, w, h}});
            }
            return DWORD(0);
        });
    }
    void TearDown() override
    {
        open.reset();
        PLT_ResetInstalledFonts();
        PLT_ClearRegistry();
    }
    void openSheet(UiSession& s)
    {
        s.start([this] { runPages(kRoadPages, 4, &open->sheet, open->ui, templates.module, u"Device"); });
    }
    void openDialog(UiSession& s, LONG button, LONG templateId)
    {
        openSheet(s);
        s.click(s.control(button));
        ASSERT_EQ(s.dialogId(), templateId);
    }
    void typeInto(UiSession& s, int id, const std::u16string& text)
    {
        HWND field = s.control(id);
        s.click(field);
        s.ui([field] {
            WCHAR name[16] = {};
            GetClassNameW(field, name, 16);
            return std::u16string(name) == u"ComboBox" ? SendMessageW(field, CB_SETEDITSEL, 0, MAKELPARAM(0, -1))
                                                       : SendMessageW(field, EM_SETSEL, 0, -1);
        });
        s.type(text);
        s.tab();
    }
    PltBoxRecord answerBox(UiSession& s) { return answerMessageBox(s); }
    // Leaves as a user does: the dialog's Cancel when it is still up, then the sheet's.
    void close(UiSession& s, LONG cancelId)
    {
        const int up = s.dialogId();
        if (up == kFormsTemplate || up == kFontSubTemplate || up == kFontSetTemplate)
            s.answer(cancelId);
        s.cancel();
        EXPECT_TRUE(s.finished());
    }
    static std::u16string slotName(int slot) { return PLT_Utf8ToWide("Custom" + std::to_string(slot + 1)); }
    // The printer's spooler form of that name as it stands (an empty record without one).
    PltForm form(const std::u16string& name)
    {
        for (const PltForm& f : PLT_PrinterOfHandle(open->sheet.printer)->forms)
            if (f.name == name)
                return f;
        return PltForm{0, u"", {0, 0}, {0, 0, 0, 0}};
    }

    TemplateModule templates{"Device",
                             {{"road.dlg", kRoadSource},
                              {"sub-869.dlg", fileText(ZEPH_DIALOG_DIR "/sub-869.dlg")},
                              {"sub-513.dlg", fileText(ZEPH_DIALOG_DIR "/sub-513.dlg")},
                              {"sub-514.dlg", fileText(ZEPH_DIALOG_DIR "/sub-514.dlg")}}};
    std::unique_ptr<OpenSheet> open;
};

}  // namespace device_dialogs
