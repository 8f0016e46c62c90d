// The three-step wizard of page 1's third variant as a user goes through it: the caption, the
// buttons and the step value of each step, the row of step pictures with their labels, and the
// note of the last step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Controls.h"
#include "Edit.h"
#include "Gdi.h"
#include "GdiPicture.h"
#include "Page1Fixture.h"
#include "Paint.h"
#include "ResourceImages.h"
#include "ScrollBar.h"
#include "dlg_Wizard.h"
#include "ui_SheetAccess.h"
#include "ui_Text.h"

using namespace page1_fixture;

namespace {

// The wizard's items: its caption (the name of pseudo item 0x9035), the finishing choice of the
// first step's radio buttons (stored: the second, Staple), the note of the last step and the
// step item (0-3). note: the note's text.
std::string wizardRecords(const std::string& note = "Staples go top left.")
{
    return "  record 4 36917 { name \"Set up the job\" control 2 default 1 options [829] }\n"
           "  record 4 1882 { name \"Finishing\" control 2 default 2 options [961 962 963 964 965 966] }\n"
           "  record 14 961 { name \"Off\" value value 3 0 }\n"
           "  record 14 962 { name \"Staple\" value value 3 1 }\n"
           "  record 14 963 { name \"Punch\" value value 3 2 }\n"
           "  record 14 964 { name \"Fold\" value value 3 3 }\n"
           "  record 14 965 { name \"Booklet\" value value 3 4 }\n"
           "  record 14 966 { name \"Trim\" value value 3 5 }\n"
           "  record 4 1886 { name \"Note\" control 2 default 1 options [967] }\n"
           "  record 14 967 { name \"" + note + "\" value value 3 0 }\n"
           "  record 4 1887 { name \"Step\" control 2 default 1 options [971 972 973 974] }\n"
           "  record 14 971 { name \"None\" value value 3 0 }\n"
           "  record 14 972 { name \"First\" value value 3 1 }\n"
           "  record 14 973 { name \"Second\" value value 3 2 }\n"
           "  record 14 974 { name \"Third\" value value 3 3 }\n";
}

// The wizard's items with a forbidding rule on the step item (ordinal 1) that holds for step 2
// while the orientation is portrait (the model's default), of the conflict kind given, and forces
// the finishing Off.
std::string refusingRecords(int kind)
{
    std::string text = wizardRecords();
    const std::string item = "record 4 1887 { name \"Step\" control 2 default 1 options [971 972 973 974] }";
    text.replace(text.find(item), item.size(),
                 "record 4 1887 { name \"Step\" control 2 default 1 options [971 972 973 974] rules7 [1] }");
    return text + "  record 7 951 { trigger (0 1 1887 value 3 2) flags " + std::to_string(kind) +
           " text \"\" conditions [(0 1 7 value 2 1 3)] entries [(1 1 1882 value 3 0)] }\n";
}

// An item of the settings the wizard's page shown works on, its step item, and whether its wizard
// button of that id is on.
LONG wizardItem(UiSession& s, WORD id)
{
    HWND wizard = s.active();
    return s.ui([wizard, id] {
        HWND page = PLT_SheetCurrentPage(wizard);
        BYTE* devmode = nullptr;
        BYTE* printerData = nullptr;
        LONG value = -1;
        return page != nullptr && ui_GetSettings(page, &devmode, &printerData) &&
                       ddm_ReadItemNumber(id, devmode, printerData, &value)
                   ? value
                   : -1;
    });
}

LONG wizardStep(UiSession& s)
{
    return wizardItem(s, kItemWizardStep);
}

bool wizardButtonOn(UiSession& s, int id)
{
    HWND button = s.ui([id] { return GetDlgItem(GetActiveWindow(), id); });
    return button != nullptr && s.visible(button) && s.enabled(button);
}

// Page 1's third variant opened, and the wizard up from its button.
void openWizard(UiSession& s, Page1Sheet& open)
{
    open.run(s);
    HWND frame = s.active();
    s.click(s.control(6021));
    ASSERT_NE(s.active(), frame) << "the wizard is up";
}

RECT windowRect(UiSession& s, HWND window)
{
    return s.ui([window] {
        RECT r{};
        GetWindowRect(window, &r);
        return r;
    });
}

// The colours of a window's rectangle as the screen shows it, row by row.
std::vector<COLORREF> pixels(UiSession& s, HWND window)
{
    return s.ui([window] {
        RECT r{};
        GetClientRect(window, &r);
        std::vector<COLORREF> out;
        HDC dc = GetDC(window);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                out.push_back(GetPixel(dc, x, y));
        ReleaseDC(window, dc);
        return out;
    });
}

}  // namespace

TEST(Page1WizardTest, EachStepSetsItsButtonsAndProposesItsStepValue)
{
    Page1Sheet open(3, "page1wizard", {}, 999, wizardRecords());
    UiSession s;
    open.run(s);
    HWND frame = s.active();
    s.click(s.control(6021));
    ASSERT_NE(s.active(), frame) << "the wizard is up";
    EXPECT_EQ(s.title(), u"Set up the job") << "the caption is the name of the button's item";
    for (int id : {4922, 4919, 4923, 4920, 4924, 4921}) {
        HWND button = s.control(id);
        EXPECT_EQ(s.ui([button] { return SendMessageW(button, BM_GETCHECK, 0, 0); }),
                  id == 4919 ? BST_CHECKED : BST_UNCHECKED)
            << id << ": the stored second finishing is marked";
    }
    struct Step {
        const char* name;
        LONG value;
        bool back, next, finish;
    };
    const auto check = [&s](const Step& step) {
        EXPECT_EQ(wizardStep(s), step.value) << step.name;
        EXPECT_EQ(wizardButtonOn(s, PLT_SHEET_BACK), step.back) << step.name << " back";
        EXPECT_EQ(wizardButtonOn(s, PLT_SHEET_NEXT), step.next) << step.name << " next";
        EXPECT_EQ(wizardButtonOn(s, PLT_SHEET_FINISH), step.finish) << step.name << " finish";
        EXPECT_FALSE(wizardButtonOn(s, PLT_SHEET_APPLY)) << step.name << ": a wizard has no Apply";
    };
    check({"first", 1, false, true, false});
    s.png(page_fixture::outFolder() + "wizard-56.png", true);
    s.wizardNext();
    check({"second", 2, true, true, false});
    s.png(page_fixture::outFolder() + "wizard-57.png", true);
    s.wizardBack();
    check({"back to the first", 1, false, true, false});
    s.wizardNext();
    s.wizardNext();
    check({"third", 3, true, false, true});
    s.png(page_fixture::outFolder() + "wizard-58.png", true);
    s.wizardFinish();
    EXPECT_EQ(s.active(), frame) << "Finish closes the wizard";
    EXPECT_EQ(open.current(kItemWizardStep), 0) << "Finish proposes step 0, and the page takes it";
    EXPECT_TRUE(open.sheet.wizardBrush == nullptr && open.sheet.wizardBoldFont == nullptr)
        << "the wizard's brush and font go with it";
    // A second wizard makes its own.
    s.click(s.control(6021));
    ASSERT_NE(s.active(), frame);
    EXPECT_TRUE(open.sheet.wizardBrush != nullptr && open.sheet.wizardBoldFont != nullptr);
    s.cancel();
    EXPECT_EQ(s.active(), frame);
    EXPECT_TRUE(open.sheet.wizardBrush == nullptr && open.sheet.wizardBoldFont == nullptr);
    s.cancel();
}

// A rule on the step item that holds for step 2: Next from the first step proposes 2, and what the
// user sees and what is stored follow the rule's conflict kind. A notice (kinds 2 and 7) or a
// declined question (kind 8) keeps step 1 stored; an accepted question stores 2 with the forced
// finishing; kind 1 refuses without a word. The wizard shows its second step in every case. Back
// then proposes 1, which the rule does not hold for, whatever is stored.
TEST(Page1WizardTest, ARuleOnTheSecondStepShowsItsConflictBox)
{
    struct Case {
        const char* name;
        int kind;
        UINT style;             // of the box; 0: no box
        const char16_t* words;  // in its text
        int answer;
        LONG step;       // stored after Next
        LONG finishing;  // stored after Next
    };
    const Case cases[] = {
        {"notice", 7, MB_ICONWARNING, u"cannot be set with these settings", IDOK, 1, 1},
        {"notice of a value", 2, MB_ICONWARNING, u"cannot be set to \"Second\"", IDOK, 1, 1},
        {"question declined", 8, MB_OKCANCEL | MB_ICONINFORMATION, u"Finishing: Off", IDCANCEL, 1, 1},
        {"question accepted", 8, MB_OKCANCEL | MB_ICONINFORMATION, u"Finishing: Off", IDOK, 2, 0},
        {"unavailable", 1, 0, u"", 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page1Sheet open(3, "page1wizardrule", {}, 999, refusingRecords(c.kind));
        UiSession s;
        openWizard(s, open);
        ASSERT_EQ(wizardStep(s), 1) << "the rule does not hold for step 1";
        ASSERT_TRUE(s.boxes().empty());
        s.wizardNext();
        if (c.style != 0) {
            ASSERT_EQ(s.dialogId(), 0) << "the conflict box is up";
            if (c.kind == 7)
                s.png(page_fixture::outFolder() + "wizard-57-conflict.png");
            s.answer(c.answer);
            ASSERT_EQ(s.boxes().size(), 1u) << "shown once";
            const PltBoxRecord box = s.lastBox();
            EXPECT_EQ(box.style & (MB_TYPEMASK | MB_ICONMASK), c.style);
            EXPECT_EQ(box.caption, resourceText(265));
            for (const char16_t* part : {u"\"Step\"", u"Orientation: Portrait", c.words})
                EXPECT_NE(box.text.find(part), std::u16string::npos) << PLT_WideToUtf8(part) << " in "
                                                                      << PLT_WideToUtf8(box.text);
        } else {
            EXPECT_TRUE(s.boxes().empty());
        }
        EXPECT_EQ(wizardStep(s), c.step);
        EXPECT_EQ(wizardItem(s, 1882), c.finishing) << "the rule's forced finishing";
        EXPECT_TRUE(s.visible(s.control(4949))) << "the second step is shown";
        EXPECT_TRUE(wizardButtonOn(s, PLT_SHEET_BACK) && wizardButtonOn(s, PLT_SHEET_NEXT));
        const size_t shown = s.boxes().size();
        s.wizardBack();
        EXPECT_EQ(s.boxes().size(), shown) << "the rule compares the proposed step, not the stored one";
        EXPECT_EQ(wizardStep(s), 1);
        s.cancel();
        s.cancel();
    }
}

// Each step's labels sit on their pictures as the step bitmaps say (3 pixels in from the picture's
// left, 21 narrower than the bitmap, as high), the current step's label is bold, and a picture
// painted again paints its label again on it.
TEST(Page1WizardTest, TheStepLabelsSitOnTheirPicturesAndStayOnThem)
{
    Page1Sheet open(3, "page1wizardlabels", {}, 999, wizardRecords());
    UiSession s;
    openWizard(s, open);
    struct Step {
        LONG labels[3];
        LONG pictures[3];
        UINT bitmaps[3];
        int current;
    };
    const Step steps[] = {
        {{4910, 4911, 4912}, {4913, 4914, 4915}, {5654, 5655, 5655}, 0},
        {{4940, 4941, 4942}, {4943, 4944, 4945}, {5656, 5654, 5655}, 1},
        {{4970, 4971, 4972}, {4973, 4974, 4975}, {5656, 5656, 5654}, 2},
    };
    for (size_t n = 0; n < std::size(steps); ++n) {
        const Step& step = steps[n];
        if (n > 0)
            s.wizardNext();
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE("label " + std::to_string(step.labels[i]));
            const BITMAP size = s.ui([&] {
                BITMAP b{};
                HBITMAP bitmap = LoadBitmapW(resources(), MAKEINTRESOURCEW(step.bitmaps[i]));
                GetObjectW(bitmap, sizeof b, &b);
                DeleteObject(bitmap);
                return b;
            });
            ASSERT_GT(size.bmWidth, 21);
            HWND label = s.control(step.labels[i]);
            HWND picture = s.control(step.pictures[i]);
            const RECT l = windowRect(s, label);
            const RECT p = windowRect(s, picture);
            EXPECT_EQ(l.left, p.left + 3);
            EXPECT_EQ(l.top, p.top);
            EXPECT_EQ(l.right - l.left, size.bmWidth - 21);
            EXPECT_EQ(l.bottom - l.top, size.bmHeight);
            const auto font = reinterpret_cast<HFONT>(s.ui([label] { return SendMessageW(label, WM_GETFONT, 0, 0); }));
            EXPECT_EQ(font == open.sheet.wizardBoldFont, i == step.current);
        }
        // The picture alone painted again: its label is painted again on it.
        HWND label = s.control(step.labels[step.current]);
        HWND picture = s.control(step.pictures[step.current]);
        const std::vector<COLORREF> shown = pixels(s, label);
        s.ui([picture] { InvalidateRect(picture, nullptr, TRUE); });
        EXPECT_EQ(pixels(s, label), shown) << "step " << n + 1;
    }
    s.cancel();
    s.cancel();
}

// The last step's note (edit 4978, with 3 pixels of margin each side) shows its scroll bar only
// when its text does not fit.
TEST(Page1WizardTest, TheNoteScrollsOnlyWhenItsTextDoesNotFit)
{
    std::string longNote;
    for (int i = 1; i <= 12; ++i)
        longNote += "Line " + std::to_string(i) + " of the note tells what the step does. ";
    struct Case {
        const char* name;
        std::string note;
        bool bar;
    };
    for (const Case& c : {Case{"short", "Staples go top left.", false}, Case{"long", longNote, true}}) {
        Page1Sheet open(3, std::string("page1wizardnote") + c.name, {}, 999, wizardRecords(c.note));
        UiSession s;
        openWizard(s, open);
        s.wizardNext();
        s.wizardNext();
        HWND note = s.control(4978);
        ASSERT_NE(note, nullptr) << c.name;
        EXPECT_EQ(s.text(note), std::u16string(c.note.begin(), c.note.end())) << c.name;
        const LONG style = s.ui([note] { return GetWindowLongW(note, GWL_STYLE); });
        EXPECT_EQ((style & WS_VSCROLL) != 0, c.bar) << c.name;
        const LRESULT margins = s.ui([note] { return SendMessageW(note, EM_GETMARGINS, 0, 0); });
        EXPECT_EQ(LOWORD(margins), 3) << c.name;
        EXPECT_EQ(HIWORD(margins), 3) << c.name;
        if (c.bar)
            s.png(page_fixture::outFolder() + "wizard-58-long-note.png", true);
        s.cancel();
        s.cancel();
    }
}

TEST(Page1WizardTest, TheStepLabelRectangleFollowsTheBitmap)
{
    const RECT r = dlg_StepLabelRect(10, 20, 96, 24);
    EXPECT_EQ(r.left, 13);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right - r.left, 75);
    EXPECT_EQ(r.bottom - r.top, 24);
    const RECT narrow = dlg_StepLabelRect(0, 0, 10, 8);
    EXPECT_EQ(narrow.right - narrow.left, 0) << "a bitmap narrower than 21 pixels leaves no room";
}
