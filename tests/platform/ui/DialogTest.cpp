#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "ActivationContext.h"
#include "CommonControls.h"
#include "Controls.h"
#include "LastError.h"
#include "Dialog.h"
#include "GdiPicture.h"
#include "Paint.h"
#include "ResourceImages.h"
#include "View.h"
#include "platform/ui/DialogFixture.h"
#include "platform/ui/UiPicture.h"
#include "platform/ui/UiTestWindows.h"
#include "support/ui/UiSession.h"

using namespace uitest;

namespace {

// The choices dialog's procedure: every command is recorded; OK ends with a number that spells
// the buttons' states (1000 + 100 x check box + 10 x 3-state box + the checked radio's place),
// Cancel with IDCANCEL. WM_INITDIALOG answers what the test sets, after moving the focus to
// Cancel when it answers 0.
struct ChoicesRun {
    std::vector<int> commands;
    LPARAM param = 0;
    INT_PTR initAnswer = TRUE;
};
ChoicesRun* choices;

INT_PTR choicesProc(HWND d, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_INITDIALOG) {
        choices->param = lp;
        if (choices->initAnswer == FALSE)
            SetFocus(GetDlgItem(d, IDCANCEL));
        return choices->initAnswer;
    }
    if (m != WM_COMMAND)
        return FALSE;
    const int id = LOWORD(wp);
    choices->commands.push_back(id);
    if (id == IDOK) {
        const int radio = IsDlgButtonChecked(d, 13) ? 3 : IsDlgButtonChecked(d, 14) ? 4 : 0;
        EndDialog(d, 1000 + 100 * IsDlgButtonChecked(d, 10) + 10 * IsDlgButtonChecked(d, 11) + radio);
    } else if (id == IDCANCEL) {
        EndDialog(d, IDCANCEL);
    }
    return TRUE;
}

// The result dialog's procedure: message WM_USER + 50 sets the message result to 7 and answers
// its wParam; WM_CTLCOLORSTATIC answers the brush the test sets; OK ends with 77.
constexpr UINT kAsk = WM_USER + 50;
HBRUSH labelBrush;

INT_PTR resultProc(HWND d, UINT m, WPARAM wp, LPARAM)
{
    switch (m) {
    case kAsk:
        SetWindowLongPtrW(d, DWLP_MSGRESULT, 7);
        return static_cast<INT_PTR>(wp);
    case WM_CTLCOLORSTATIC:
        SetWindowLongPtrW(d, DWLP_MSGRESULT, 7);
        return reinterpret_cast<INT_PTR>(labelBrush);
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK)
            EndDialog(d, 77);
        return TRUE;
    default:
        return FALSE;
    }
}

// The choices dialog made modeless, its procedure recording into run.
HWND openChoices(HMODULE module, ChoicesRun& run)
{
    choices = &run;
    return CreateDialogParamW(module, MAKEINTRESOURCEW(100), nullptr, choicesProc, 0);
}

INT_PTR plainProc(HWND, UINT m, WPARAM, LPARAM)
{
    return m == WM_INITDIALOG ? TRUE : FALSE;
}

struct DialogTest : ::testing::Test {
    void TearDown() override
    {
        closeAll();
        PLT_PumpMessages();
        EXPECT_EQ(PLT_LiveWindows(), 0);
        EXPECT_EQ(GDI_OpenContexts(), 0);
    }
    DialogModule fixture;
    HMODULE module() const { return fixture.module; }
};

UINT checked(UiSession& s, int id)
{
    return s.ui([id] { return IsDlgButtonChecked(GetActiveWindow(), id); });
}

} // namespace

TEST_F(DialogTest, AUserTabsSpacesArrowsAndEntersThroughTheButtons)
{
    ChoicesRun run;
    choices = &run;
    UiSession s;
    INT_PTR result = -99;
    s.start([&] { result = DialogBoxParamW(module(), MAKEINTRESOURCEW(100), nullptr, choicesProc, 42); });
    ASSERT_FALSE(s.finished());
    EXPECT_EQ(s.dialogId(), 100);
    EXPECT_EQ(s.title(), u"Choices");  // caption @300, resolved when the template was written
    EXPECT_EQ(s.text(s.control(10)), u"&Duplex");
    EXPECT_EQ(run.param, 42);
    // WM_INITDIALOG answered TRUE: the focus is on the first tab stop.
    EXPECT_EQ(s.focus(), s.control(10));

    s.key(VK_SPACE);
    EXPECT_EQ(checked(s, 10), BST_CHECKED);
    s.tab();
    EXPECT_EQ(s.focus(), s.control(11));
    s.key(VK_SPACE);
    s.key(VK_SPACE);
    EXPECT_EQ(checked(s, 11), BST_INDETERMINATE);  // the 3-state box's third state reads 2
    // The group box and the label take no focus: the radio group is next; none of it is checked.
    s.tab();
    EXPECT_EQ(s.focus(), s.control(13));
    EXPECT_EQ(checked(s, 13) + checked(s, 14), 0u);
    // The arrows move within the group and check the radio button they reach, passing the
    // disabled one and coming round.
    s.key(VK_DOWN);
    EXPECT_EQ(s.focus(), s.control(14));
    EXPECT_EQ(checked(s, 14), BST_CHECKED);
    s.key(VK_DOWN);
    EXPECT_EQ(s.focus(), s.control(13));
    EXPECT_EQ(checked(s, 13), BST_CHECKED);
    EXPECT_EQ(checked(s, 14), BST_UNCHECKED);
    s.key(VK_UP);
    EXPECT_EQ(s.focus(), s.control(14));
    EXPECT_EQ(checked(s, 13), BST_UNCHECKED);
    s.shiftTab();
    EXPECT_EQ(s.focus(), s.control(11));
    // Tabbing into the group lands on its checked button.
    s.tab();
    EXPECT_EQ(s.focus(), s.control(14));
    s.tab();
    EXPECT_EQ(s.focus(), s.control(IDOK));
    s.tab();
    EXPECT_EQ(s.focus(), s.control(IDCANCEL));
    s.tab();
    EXPECT_EQ(s.focus(), s.control(10));
    // Enter on a check box goes to the default button.
    s.key(VK_RETURN);
    EXPECT_TRUE(s.finished());
    EXPECT_EQ(result, 1124);
    EXPECT_EQ(run.commands, (std::vector<int>{10, 11, 11, 14, 13, 14, IDOK}));
}

TEST_F(DialogTest, EscapeEnterOnCancelAndClicksEndTheDialogWithTheirValue)
{
    struct Case {
        const char* name;
        void (*steps)(UiSession& s);
        INT_PTR result;
    };
    const Case cases[] = {
        {"escape", [](UiSession& s) { s.key(VK_ESCAPE); }, IDCANCEL},
        {"enter on Cancel", [](UiSession& s) { s.shiftTab(); s.key(VK_RETURN); }, IDCANCEL},
        {"clicks", [](UiSession& s) { s.click(s.control(10)); s.click(s.control(14)); s.click(s.control(11)); s.ok(); }, 1114},
        {"cancel", [](UiSession& s) { s.cancel(); }, IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChoicesRun run;
        choices = &run;
        UiSession s;
        INT_PTR result = -99;
        s.start([&] { result = DialogBoxParamW(module(), MAKEINTRESOURCEW(100), nullptr, choicesProc, 0); });
        c.steps(s);
        EXPECT_TRUE(s.finished());
        EXPECT_EQ(result, c.result);
    }
}

TEST_F(DialogTest, TheMessageResultStandsOnlyWhenTheProcedureAnswersNonZero)
{
    labelBrush = nullptr;
    HWND d = CreateDialogParamW(module(), MAKEINTRESOURCEW(101), nullptr, resultProc, 0);
    ASSERT_NE(d, nullptr);
    // A page refuses (answer 1, result 1) exactly when its procedure answers non-zero; answering
    // 0 leaves the default answer 0 whatever the result holds.
    EXPECT_EQ(SendMessageW(d, kAsk, 1, 0), 7);
    EXPECT_EQ(SendMessageW(d, kAsk, 0, 0), 0);
    SetWindowLongPtrW(d, DWLP_MSGRESULT, 1);
    EXPECT_EQ(SendMessageW(d, kAsk, 5, 0), 7);
    // Colour messages answer the procedure's own value, a brush, not the message result.
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    labelBrush = red;
    EXPECT_EQ(SendMessageW(d, WM_CTLCOLORSTATIC, 0, 0), reinterpret_cast<LRESULT>(red));
    labelBrush = nullptr;
    EXPECT_EQ(SendMessageW(d, WM_CTLCOLORSTATIC, 0, 0), reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE)));
    DestroyWindow(d);
    DeleteObject(red);
}

TEST_F(DialogTest, InitialFocusFollowsTheInitDialogAnswer)
{
    for (const INT_PTR answer : {TRUE, FALSE}) {
        ChoicesRun run;
        run.initAnswer = answer;
        choices = &run;
        HWND d = CreateDialogParamW(module(), MAKEINTRESOURCEW(100), nullptr, choicesProc, 0);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(GetFocus(), GetDlgItem(d, answer ? 10 : IDCANCEL)) << answer;
        EXPECT_EQ(PLT_DialogTemplateId(d), 100);
        DestroyWindow(d);
    }
}

TEST_F(DialogTest, DialogUnitsBecomePixelsThroughTheFontsBaseUnits)
{
    ChoicesRun run;
    HWND d = openChoices(module(), run);
    ASSERT_NE(d, nullptr);
    // 8-point font: 6 x 13 base units. x = units x 6 / 4, y = units x 13 / 8, halves away from
    // zero: 78 -> 117, 135 -> 202.5 -> 203, 145 -> 217.5 -> 218; 8 -> 13, 14 -> 22.75 -> 23.
    RECT r{78, 8, 135, 14};
    ASSERT_TRUE(MapDialogRect(d, &r));
    EXPECT_EQ(r.left, 117);
    EXPECT_EQ(r.top, 13);
    EXPECT_EQ(r.right, 203);
    EXPECT_EQ(r.bottom, 23);
    RECT tab{145, 0, 0, 0};
    MapDialogRect(d, &tab);
    EXPECT_EQ(tab.left, 218);
    // The template's 200 x 120 units are the client; the check box (7, 7, 100 x 10) sits at
    // (10.5 -> 11, 11.375 -> 11) to (160.5 -> 161, 27.625 -> 28).
    RECT client;
    GetClientRect(d, &client);
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(client.bottom, 195);
    RECT box;
    GetWindowRect(GetDlgItem(d, 10), &box);
    POINT origin{0, 0};
    ClientToScreen(d, &origin);
    EXPECT_EQ(box.left - origin.x, 11);
    EXPECT_EQ(box.top - origin.y, 11);
    EXPECT_EQ(box.right - origin.x, 161);
    EXPECT_EQ(box.bottom - origin.y, 28);
    EXPECT_FALSE(MapDialogRect(nullptr, &r));
    DestroyWindow(d);
}

namespace {

// The child of a dialog whose text is text.
HWND childWithText(HWND dialog, const char16_t* text)
{
    for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        WCHAR got[64] = {};
        GetWindowTextW(c, got, 64);
        if (std::u16string(got) == text)
            return c;
    }
    return nullptr;
}

// The pixels of a window's client that are not the face colour, as (x, y) pairs.
std::vector<std::pair<int, int>> ink(HDC dc, int width, int height)
{
    std::vector<std::pair<int, int>> out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (GetPixel(dc, x, y) != GetSysColor(COLOR_BTNFACE))
                out.push_back({x, y});
    return out;
}

} // namespace

TEST_F(DialogTest, EveryControlTakesTheDialogFontAndALabelHoldsItsWholeLine)
{
    ChoicesRun run;
    HWND d = openChoices(module(), run);
    ASSERT_NE(d, nullptr);
    const auto font = reinterpret_cast<HFONT>(SendMessageW(d, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    for (HWND c = GetWindow(d, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(c, WM_GETFONT, 0, 0)), font) << nameOf(c);
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(memory, font);
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(memory, &tm));
    // The base units are the font's average width and its whole line: 4 x 8 units are one
    // average character by one line, ascent and descent.
    RECT unit{0, 0, 4, 8};
    ASSERT_TRUE(MapDialogRect(d, &unit));
    EXPECT_EQ(unit.right, tm.tmAveCharWidth);
    EXPECT_EQ(unit.bottom, tm.tmHeight);
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    // The 8-unit label shows a "p" whole: every pixel the glyph has when drawn with nothing in
    // the way is inside the label, its descender below the baseline among them.
    HWND label = childWithText(d, u"Choose:");
    ASSERT_NE(label, nullptr);
    RECT client;
    GetClientRect(label, &client);
    EXPECT_EQ(client.bottom, tm.tmHeight);
    SetWindowTextW(label, u"p");
    ShowWindow(d, SW_SHOW);
    PLT_PumpMessages();
    HDC shown = GetDC(label);
    const auto inLabel = ink(shown, client.right, client.bottom);
    ReleaseDC(label, shown);
    const int side = 2 * tm.tmHeight;
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), side, -side, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP picture = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ oldPicture = SelectObject(memory, picture);
    const RECT all{0, 0, side, side};
    FillRect(memory, &all, GetSysColorBrush(COLOR_BTNFACE));
    SetTextColor(memory, GetSysColor(COLOR_BTNTEXT));
    SetBkColor(memory, GetSysColor(COLOR_BTNFACE));
    TextOutW(memory, 0, 0, u"p", 1);
    const auto alone = ink(memory, side, side);
    ASSERT_FALSE(alone.empty());
    EXPECT_GE(std::max_element(alone.begin(), alone.end(), [](auto a, auto b) { return a.second < b.second; })->second,
              tm.tmAscent);
    EXPECT_EQ(inLabel, alone);
    SelectObject(memory, oldPicture);
    DeleteObject(picture);
    SelectObject(memory, old);
    DeleteDC(memory);
    DestroyWindow(d);
}

TEST_F(DialogTest, ACheckedBoxShowsATickAndASelectedRadioButtonARoundDot)
{
    ChoicesRun run;
    HWND d = openChoices(module(), run);
    ASSERT_NE(d, nullptr);
    CheckDlgButton(d, 10, BST_CHECKED);
    CheckDlgButton(d, 13, BST_CHECKED);
    SetFocus(GetDlgItem(d, IDOK));
    ShowWindow(d, SW_SHOW);
    PLT_PumpMessages();
    // The mark's 13-pixel square sits at the left, centred down the 16-pixel control: from row 1.
    struct Probe {
        int id;
        int x, y;  // in the mark's square
        int colour;
        const char* what;
    };
    const Probe probes[] = {
        {10, 4, 7, COLOR_WINDOWTEXT, "the tick's short stroke"},
        {10, 5, 8, COLOR_WINDOWTEXT, "the tick's lowest point"},
        {10, 7, 6, COLOR_WINDOWTEXT, "the tick's long stroke"},
        {10, 3, 3, COLOR_WINDOW, "above the short stroke: no filled square"},
        {10, 9, 9, COLOR_WINDOW, "below the long stroke"},
        {10, 0, 0, COLOR_BTNSHADOW, "the box's edge"},
        {13, 0, 0, COLOR_BTNFACE, "a radio's corner is the background"},
        {13, 12, 12, COLOR_BTNFACE, "and so is the opposite one"},
        {13, 6, 0, COLOR_BTNSHADOW, "the ring at the top"},
        {13, 6, 3, COLOR_WINDOW, "the white between ring and dot"},
        {13, 6, 6, COLOR_WINDOWTEXT, "the dot in the centre"},
        {13, 4, 6, COLOR_WINDOWTEXT, "the dot's left edge"},
        {13, 8, 6, COLOR_WINDOWTEXT, "and its right one, as far out"},
        {13, 3, 6, COLOR_WINDOW, "white left of the dot"},
        {13, 9, 6, COLOR_WINDOW, "and right of it"},
        {14, 6, 6, COLOR_WINDOW, "an unselected radio has no dot"},
        {14, 0, 12, COLOR_BTNFACE, "but round corners all the same"},
    };
    for (const Probe& p : probes) {
        HWND button = GetDlgItem(d, p.id);
        RECT r;
        GetClientRect(button, &r);
        HDC dc = GetDC(button);
        EXPECT_EQ(GetPixel(dc, p.x, (r.bottom - 13) / 2 + p.y), GetSysColor(p.colour)) << p.what;
        ReleaseDC(button, dc);
    }
    DestroyWindow(d);
}

TEST_F(DialogTest, AModalDialogOrBoxDisablesItsOwnerAndGivesTheFocusBack)
{
    UiSession s;
    HWND owner = nullptr, field = nullptr;
    INT_PTR result = -99;
    int boxAnswer = -99;
    s.start([&] {
        begin({});
        owner = topWindow(u"owner", {0, 0, 300, 200});
        field = child(owner, u"field", 5, {10, 10, 100, 30});
        SetFocus(field);
        // The owner is named by its child: the top-level window is the one disabled.
        result = DialogBoxParamW(module(), MAKEINTRESOURCEW(101), field, resultProc, 0);
        boxAnswer = MessageBoxW(field, u"Saved.", u"Note", MB_OKCANCEL);
    });
    EXPECT_FALSE(s.enabled(owner));
    EXPECT_EQ(s.dialogId(), 101);
    s.ok();
    EXPECT_EQ(result, 77);
    // The box is up now: the owner is disabled again.
    EXPECT_EQ(s.dialogId(), 0);
    EXPECT_EQ(s.title(), u"Note");
    EXPECT_FALSE(s.enabled(owner));
    s.cancel();
    EXPECT_TRUE(s.finished());
    EXPECT_EQ(boxAnswer, IDCANCEL);
    EXPECT_TRUE(s.enabled(owner));
    EXPECT_EQ(s.focus(), field);
    EXPECT_EQ(s.active(), owner);
}

// A double click's presses are delivered one by one, each checked against its window then: the
// first press's click brings up a box, which disables the dialog, and the second press, queued
// behind the first, no longer reaches the dialog's check box (on the system a disabled window gets
// no input).
TEST_F(DialogTest, ASecondPressDoesNotReachADialogThatABoxDisabledMeanwhile)
{
    struct Run {
        std::vector<int> commands;
    };
    static Run* run;
    Run here;
    run = &here;
    UiSession s;
    s.start([&] {
        DialogBoxParamW(module(), MAKEINTRESOURCEW(100), nullptr,
                        [](HWND d, UINT m, WPARAM wp, LPARAM) -> INT_PTR {
                            if (m == WM_INITDIALOG)
                                return TRUE;
                            if (m != WM_COMMAND)
                                return FALSE;
                            run->commands.push_back(LOWORD(wp));
                            if (LOWORD(wp) == IDCANCEL)
                                EndDialog(d, IDCANCEL);
                            else if (run->commands.size() == 1)
                                MessageBoxW(d, u"Checked.", u"Note", MB_OK);
                            return TRUE;
                        },
                        0);
    });
    s.doubleClick(s.control(10));
    ASSERT_EQ(s.title(), u"Note") << "the first press's box";
    EXPECT_EQ(here.commands, std::vector<int>{10});
    s.ok();
    EXPECT_EQ(here.commands, std::vector<int>{10}) << "the second press reached the disabled dialog";
    EXPECT_EQ(checked(s, 10), static_cast<UINT>(BST_CHECKED));
    s.cancel();
    EXPECT_TRUE(s.finished());
}

TEST_F(DialogTest, ResourcesAreKeyedByTypeAndId)
{
    HRSRC bitmap = FindResourceW(module(), MAKEINTRESOURCEW(529), RT_BITMAP);
    HRSRC dialog = FindResourceW(module(), MAKEINTRESOURCEW(529), RT_DIALOG);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(bitmap, dialog);
    // The bitmap is the BMP file less its 14-byte header: 40 + 30 rows of 120 bytes.
    EXPECT_EQ(SizeofResource(module(), bitmap), 40u + 30 * 120);
    const auto* header = static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(module(), bitmap)));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->biWidth, 40);
    EXPECT_EQ(header->biBitCount, 24);
    DlgTemplate t;
    ASSERT_TRUE(DLG_Decode(LockResource(LoadResource(module(), dialog)), SizeofResource(module(), dialog), &t));
    EXPECT_EQ(t.title, u"Printing Preferences");
    // The 256-colour sample keeps its table size for the palette route.
    const auto* sample = static_cast<const BITMAPINFOHEADER*>(
        LockResource(LoadResource(module(), FindResourceW(module(), MAKEINTRESOURCEW(373), RT_BITMAP))));
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->biBitCount, 8);
    EXPECT_EQ(sample->biClrUsed, 256u);
    SetLastError(0);
    EXPECT_EQ(FindResourceW(module(), MAKEINTRESOURCEW(530), RT_BITMAP), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    EXPECT_EQ(FindResourceW(module(), MAKEINTRESOURCEW(7), RT_DIALOG), nullptr);
    EXPECT_EQ(DialogBoxParamW(module(), MAKEINTRESOURCEW(7), nullptr, plainProc, 0), -1);
}

TEST_F(DialogTest, LoadedBitmapsAndIconsHoldTheResourcesPixels)
{
    HBITMAP paper = LoadBitmapW(module(), MAKEINTRESOURCEW(529));
    HBITMAP sample = LoadBitmapW(module(), MAKEINTRESOURCEW(373));
    HICON icon = LoadIconW(module(), MAKEINTRESOURCEW(7));
    ASSERT_NE(paper, nullptr);
    ASSERT_NE(sample, nullptr);
    ASSERT_NE(icon, nullptr);
    {
        GdiLock lock;
        const GdiBitmap* p = GDI_Bitmap(paper);
        const auto pixel = [](const GdiBitmap* b, int x, int y) {
            const BYTE* at = b->bits + static_cast<size_t>(b->topDown ? y : b->height - 1 - y) * b->stride + x * (b->bitCount / 8);
            return RGB(at[2], at[1], at[0]);
        };
        ASSERT_EQ(p->width, 40);
        ASSERT_EQ(p->height, 30);
        EXPECT_EQ(pixel(p, 0, 0), RGB(255, 0, 255));
        EXPECT_EQ(pixel(p, 10, 8), RGB(0, 0, 255));
        EXPECT_EQ(pixel(p, 29, 21), RGB(0, 0, 255));
        EXPECT_EQ(pixel(p, 30, 21), RGB(255, 0, 255));
        const GdiBitmap* s = GDI_Bitmap(sample);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 16; ++x)
                EXPECT_EQ(pixel(s, x, y), RGB(static_cast<BYTE>(16 * y + x), 0, static_cast<BYTE>(255 - 16 * y - x)));
        const GdiIcon* i = GDI_Icon(icon);
        ASSERT_EQ(i->width, 32);
        ASSERT_EQ(i->height, 32);
        const auto masked = [&](int x, int y) { return (i->mask[y * i->maskStride + x / 8] >> (7 - x % 8) & 1) != 0; };
        EXPECT_TRUE(masked(0, 0));
        EXPECT_TRUE(masked(7, 8));
        EXPECT_FALSE(masked(8, 8));
        EXPECT_FALSE(masked(23, 23));
        // Every pixel of the square, so that rows of another stride cannot pass by chance.
        for (int y = 8; y < 24; ++y)
            for (int x = 8; x < 24; ++x) {
                const BYTE* red = i->colour + y * i->stride + x * (i->bitCount / 8);
                ASSERT_EQ(RGB(red[2], red[1], red[0]), RGB(255, 0, 0)) << x << "," << y;
            }
    }
    EXPECT_EQ(LoadBitmapW(module(), MAKEINTRESOURCEW(7)), nullptr);
    EXPECT_EQ(LoadIconW(module(), MAKEINTRESOURCEW(529)), nullptr);
    // The system's icons are shared: the same handle each time, never counted as left behind.
    const int32_t icons = GDI_LiveObjects(GDI_KIND_ICON);
    HICON warning = LoadIconW(nullptr, IDI_EXCLAMATION);
    EXPECT_NE(warning, nullptr);
    EXPECT_EQ(LoadIconW(nullptr, IDI_EXCLAMATION), warning);
    EXPECT_EQ(GDI_LiveObjects(GDI_KIND_ICON), icons);
    DeleteObject(paper);
    DeleteObject(sample);
    DestroyIcon(icon);
}

TEST_F(DialogTest, PictureStaticsShowTheirBitmapAndIconAndLabelsTakeTheParentsBrush)
{
    const int32_t bitmaps = GDI_LiveObjects(GDI_KIND_BITMAP), icons = GDI_LiveObjects(GDI_KIND_ICON);
    HWND d = CreateDialogParamW(module(), MAKEINTRESOURCEW(529), nullptr, plainProc, 0);
    ASSERT_NE(d, nullptr);
    HWND picture = GetDlgItem(d, 3620);
    HWND state = GetDlgItem(d, 3621);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(picture, GWL_STYLE)), 0x50000A0Eu);
    PLT_PumpMessages();
    // The centred bitmap keeps the control's 150 x 97 pixels and sits at (55, 33) in it.
    const std::string png = fixture.dir.path("picture.png");
    ASSERT_TRUE(PLT_WriteWindowPng(picture, png.c_str(), false));
    Picture p = readPng(fixture.dir, png);
    ASSERT_EQ(p.width, 150);
    ASSERT_EQ(p.height, 97);
    EXPECT_EQ(p.at(55, 33), RGB(255, 0, 255));
    EXPECT_EQ(p.at(55 + 10, 33 + 8), RGB(0, 0, 255));
    EXPECT_EQ(p.at(54, 33), GetSysColor(COLOR_BTNFACE));
    // The icon static takes the icon's size; the masked pixels show the background.
    const std::string iconPng = fixture.dir.path("icon.png");
    ASSERT_TRUE(PLT_WriteWindowPng(state, iconPng.c_str(), false));
    p = readPng(fixture.dir, iconPng);
    ASSERT_EQ(p.width, 32);
    EXPECT_EQ(p.at(16, 16), RGB(255, 0, 0));
    EXPECT_EQ(p.at(2, 2), GetSysColor(COLOR_BTNFACE));
    // A new icon through STM_SETICON answers the old one.
    HICON old = reinterpret_cast<HICON>(SendMessageW(state, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, IDI_HAND)), 0));
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(state, STM_GETICON, 0, 0)), LoadIconW(nullptr, IDI_HAND));
    DestroyIcon(old);
    // STM_SETIMAGE: a bitmap for the bitmap static answers the one it replaces, which its caller
    // now owns; an icon for it is refused.
    HBITMAP paper = LoadBitmapW(module(), MAKEINTRESOURCEW(529));
    HBITMAP replaced = reinterpret_cast<HBITMAP>(SendMessageW(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(paper)));
    EXPECT_NE(replaced, nullptr);
    EXPECT_EQ(SendMessageW(picture, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(LoadIconW(nullptr, IDI_HAND))), 0);
    EXPECT_EQ(reinterpret_cast<HBITMAP>(SendMessageW(picture, STM_GETIMAGE, IMAGE_BITMAP, 0)), paper);
    DeleteObject(replaced);
    DestroyWindow(d);
    // The controls free what they loaded themselves; what was handed in stays.
    EXPECT_EQ(GDI_LiveObjects(GDI_KIND_BITMAP), bitmaps + 1);
    EXPECT_TRUE(DeleteObject(paper));
    EXPECT_EQ(GDI_LiveObjects(GDI_KIND_BITMAP), bitmaps);
    // The template's icon is its module's, shared: it stays until the module is freed.
    EXPECT_EQ(GDI_LiveObjects(GDI_KIND_ICON), icons + 1);
    HICON shared = LoadIconW(module(), MAKEINTRESOURCEW(7));
    EXPECT_EQ(DestroyIcon(shared), TRUE);
    EXPECT_EQ(LoadIconW(module(), MAKEINTRESOURCEW(7)), shared) << "DestroyIcon leaves a shared icon alive";

    // A label whose dialog answers a red brush is painted on red.
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    labelBrush = red;
    d = CreateDialogParamW(module(), MAKEINTRESOURCEW(101), nullptr, resultProc, 0);
    PLT_PumpMessages();
    const std::string label = fixture.dir.path("label.png");
    ASSERT_TRUE(PLT_WriteWindowPng(GetDlgItem(d, 20), label.c_str(), false));
    p = readPng(fixture.dir, label);
    ASSERT_GT(p.width, 80);
    EXPECT_EQ(p.at(p.width - 2, 1), RGB(255, 0, 0));
    DestroyWindow(d);
    labelBrush = nullptr;
    DeleteObject(red);
}

TEST(ActivationContextTest, ActivationsMustBeUndoneInTheOrderMade)
{
    ACTCTXW request{sizeof(ACTCTXW), 0, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr};
    HANDLE context = CreateActCtxW(&request);
    ASSERT_NE(context, INVALID_HANDLE_VALUE);
    ULONG_PTR outer = 0, inner = 0;
    ASSERT_TRUE(ActivateActCtx(context, &outer));
    ASSERT_TRUE(ActivateActCtx(context, &inner));
    EXPECT_EQ(PLT_ActivationDepth(), 2);
    const int32_t faults = PLT_ActivationFaults();
    EXPECT_FALSE(DeactivateActCtx(0, outer));
    EXPECT_EQ(GetLastError(), ERROR_SXS_INVALID_DEACTIVATION);
    EXPECT_EQ(PLT_ActivationFaults(), faults + 1);
    EXPECT_TRUE(DeactivateActCtx(0, inner));
    EXPECT_TRUE(DeactivateActCtx(0, outer));
    EXPECT_EQ(PLT_ActivationDepth(), 0);
    ReleaseActCtx(context);
    EXPECT_EQ(PLT_LiveActivationContexts(), 0);
    request.cbSize = 12;
    EXPECT_EQ(CreateActCtxW(&request), INVALID_HANDLE_VALUE);
}

namespace {

// The keys dialog's procedure: commands are recorded, OK and Cancel end it.
std::vector<int>* keyCommands;

INT_PTR keysProc(HWND d, UINT m, WPARAM wp, LPARAM)
{
    if (m == WM_INITDIALOG) {
        ShowWindow(GetDlgItem(d, 30), SW_HIDE);
        ShowWindow(GetDlgItem(d, 31), SW_HIDE);
        return TRUE;
    }
    if (m != WM_COMMAND)
        return FALSE;
    if (HIWORD(wp) == BN_CLICKED)
        keyCommands->push_back(LOWORD(wp));
    if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)
        EndDialog(d, LOWORD(wp));
    return TRUE;
}

} // namespace

TEST_F(DialogTest, AltAndAnAccessKeyReachesItsControl)
{
    std::vector<int> commands;
    keyCommands = &commands;
    UiSession s;
    s.start([&] { DialogBoxParamW(module(), MAKEINTRESOURCEW(103), nullptr, keysProc, 0); });
    ASSERT_FALSE(s.finished());
    ASSERT_EQ(s.focus(), s.control(20));
    struct Step {
        char16_t key;
        int focus;  // where the focus is after it
        std::vector<int> commands;  // all the dialog heard so far
    };
    const Step steps[] = {
        {u'c', 21, {}},              // a label gives the focus to the control after it
        {u'N', 22, {}},              // the next label with that key after the focus
        {u'n', 20, {}},              // and round again
        {u'b', 24, {24}},            // a check box takes the focus and is clicked
        {u'R', 24, {24, 25}},        // a push button is pressed where the focus is
        {u'd', 27, {24, 25}},        // "R&D" shows its & and has no key: the group box's goes to its group
        {u't', 28, {24, 25, 28}},    // a radio button is chosen
        {u'h', 28, {24, 25, 28}},    // a hidden label is no key
        {u'x', 28, {24, 25, 28}},    // no control has that key
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(1, static_cast<char>(step.key)));
        s.alt(step.key);
        EXPECT_EQ(s.focus(), s.control(step.focus));
        EXPECT_EQ(commands, step.commands);
    }
    EXPECT_EQ(checked(s, 24), BST_CHECKED);
    EXPECT_EQ(checked(s, 28), BST_CHECKED);
    // The focus a label gives selects the field, so that typing replaces it.
    s.alt(u'c');
    s.type(u"4");
    EXPECT_EQ(s.text(s.control(21)), u"4");
    s.cancel();
    EXPECT_TRUE(s.finished());
}

TEST_F(DialogTest, AnAccessKeyIsDrawnUnderlinedAndTheRestOfTheLabelAsWithout)
{
    HWND d = CreateDialogParamW(module(), MAKEINTRESOURCEW(103), nullptr, plainProc, 0);
    ASSERT_NE(d, nullptr);
    ShowWindow(d, SW_SHOW);
    PLT_PumpMessages();
    const std::string keyed = fixture.dir.path("keyed.png"), plain = fixture.dir.path("plain.png");
    ASSERT_TRUE(PLT_WriteWindowPng(GetDlgItem(d, 10), keyed.c_str(), false));
    ASSERT_TRUE(PLT_WriteWindowPng(GetDlgItem(d, 29), plain.c_str(), false));
    const Picture with = readPng(fixture.dir, keyed), without = readPng(fixture.dir, plain);
    ASSERT_GT(with.width, 0);
    ASSERT_EQ(with.width, without.width);
    ASSERT_EQ(with.height, without.height);
    // "&Name:" differs from "Name:" in one row under the N, in the text's colour.
    int rows = 0, left = with.width, right = -1;
    for (int y = 0; y < with.height; ++y) {
        bool differs = false;
        for (int x = 0; x < with.width; ++x)
            if (with.at(x, y) != without.at(x, y)) {
                differs = true;
                left = std::min(left, x), right = std::max(right, x);
                EXPECT_EQ(with.at(x, y), GetSysColor(COLOR_BTNTEXT)) << x << ", " << y;
            }
        rows += differs ? 1 : 0;
    }
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(left, 0) << "the underline starts with the N";
    EXPECT_GE(right, 4) << "and runs under it";
    EXPECT_LT(right, 12) << "and not under the rest";
    DestroyWindow(d);
}

namespace {

// Dialog procedures that end on Cancel: one leaves the place to the platform, the other places
// its dialog itself at (40, 50).
INT_PTR cancelProc(HWND d, UINT m, WPARAM wp, LPARAM)
{
    if (m == WM_COMMAND && LOWORD(wp) == IDCANCEL)
        EndDialog(d, IDCANCEL);
    return m == WM_INITDIALOG || m == WM_COMMAND;
}

INT_PTR placedProc(HWND d, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_INITDIALOG)
        SetWindowPos(d, nullptr, 40, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    return cancelProc(d, m, wp, lp);
}

} // namespace

TEST_F(DialogTest, AModalDialogOpensCentredOverItsOwnerOnTheScreen)
{
    struct Case {
        const char* name;
        RECT owner;
        DLGPROC proc;
        bool centred;  // else at (40, 50), where its procedure put it
    };
    const Case cases[] = {
        {"over the owner", {100, 80, 700, 580}, cancelProc, true},
        {"an owner at the screen's corner", {900, 650, 1020, 760}, cancelProc, false},
        {"placed by its procedure", {100, 80, 700, 580}, placedProc, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiSession s;
        HWND owner = nullptr;
        s.start([&] {
            begin({});
            owner = topWindow(u"owner", c.owner);
            DialogBoxParamW(module(), MAKEINTRESOURCEW(103), owner, c.proc, 0);
        });
        ASSERT_FALSE(s.finished());
        const auto [dialog, of] = s.ui([&] {
            RECT mine{}, theirs{};
            GetWindowRect(GetActiveWindow(), &mine);
            GetWindowRect(owner, &theirs);
            return std::pair<RECT, RECT>{mine, theirs};
        });
        const int width = dialog.right - dialog.left, height = dialog.bottom - dialog.top;
        if (c.centred) {
            EXPECT_LE(std::abs((dialog.left + dialog.right) - (of.left + of.right)), 1);
            EXPECT_LE(std::abs((dialog.top + dialog.bottom) - (of.top + of.bottom)), 1);
        } else if (c.proc == placedProc) {
            EXPECT_EQ(dialog.left, 40);
            EXPECT_EQ(dialog.top, 50);
        } else {
            // Kept on the screen, its bottom right corner at the screen's.
            EXPECT_EQ(dialog.right, GetSystemMetrics(SM_CXSCREEN));
            EXPECT_EQ(dialog.bottom, GetSystemMetrics(SM_CYSCREEN));
        }
        EXPECT_GT(width, 0);
        EXPECT_GT(height, 0);
        s.cancel();
        EXPECT_TRUE(s.finished());
    }
}

TEST_F(DialogTest, AnEditWithAPlainBorderIsDrawnSunkenAsOneWithAClientEdge)
{
    HWND d = CreateDialogParamW(module(), MAKEINTRESOURCEW(103), nullptr, plainProc, 0);
    ASSERT_NE(d, nullptr);
    HWND plain = GetDlgItem(d, 32), edged = GetDlgItem(d, 33);
    EXPECT_EQ(GetWindowLongW(plain, GWL_STYLE) & WS_BORDER, 0);
    EXPECT_EQ(GetWindowLongW(plain, GWL_EXSTYLE) & WS_EX_CLIENTEDGE, static_cast<LONG>(WS_EX_CLIENTEDGE));
    ShowWindow(d, SW_SHOW);
    PLT_PumpMessages();
    const std::string one = fixture.dir.path("plain.png"), two = fixture.dir.path("edged.png");
    ASSERT_TRUE(PLT_WriteWindowPng(plain, one.c_str(), false));
    ASSERT_TRUE(PLT_WriteWindowPng(edged, two.c_str(), false));
    const Picture a = readPng(fixture.dir, one), b = readPng(fixture.dir, two);
    ASSERT_GT(a.width, 4);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.rgb, b.rgb);
    EXPECT_EQ(a.at(0, 0), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(a.at(1, 1), GetSysColor(COLOR_3DDKSHADOW));
    DestroyWindow(d);
}

TEST_F(DialogTest, TheArrowKeysInAnUpDownsBuddyStepIt)
{
    std::vector<int> commands;
    keyCommands = &commands;
    UiSession s;
    s.start([&] { DialogBoxParamW(module(), MAKEINTRESOURCEW(103), nullptr, keysProc, 0); });
    ASSERT_FALSE(s.finished());
    HWND spin = s.control(40);
    ASSERT_NE(spin, nullptr);
    s.ui([spin] { SendMessageW(spin, UDM_SETRANGE, 0, MAKELPARAM(4, 1)); });
    s.alt(u'c');
    ASSERT_EQ(s.focus(), s.control(21));
    struct Step {
        UINT key;
        const char16_t* shown;
    };
    const Step steps[] = {{VK_UP, u"2"}, {VK_UP, u"3"}, {VK_DOWN, u"2"}, {VK_UP, u"3"}, {VK_UP, u"4"}, {VK_UP, u"4"}};
    for (const Step& step : steps) {
        s.key(step.key);
        EXPECT_EQ(s.text(s.control(21)), step.shown);
        EXPECT_EQ(s.focus(), s.control(21)) << "the field keeps the focus";
    }
    // Typed text is where the next step starts.
    s.ui([&] { SetWindowTextW(GetDlgItem(GetActiveWindow(), 21), u"1"); });
    s.key(VK_UP);
    EXPECT_EQ(s.text(s.control(21)), u"2");
    s.cancel();
    EXPECT_TRUE(s.finished());
}
