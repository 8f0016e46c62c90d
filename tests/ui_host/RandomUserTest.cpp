// A seeded random user on every page of both sheets of every sample printer the build has: clicks,
// choices, odd, long and emptied texts (in edits and in the typed part of combo boxes), keys and
// tab switches, double clicks on a button while a typed text is still to be checked (its refusal
// box comes up between the presses; on each page every dialog its buttons open has each of its
// fields and each of its buttons so taken first), the boxes answered as they come, then one
// field emptied or typed into and OK. The sheet opened again on the same page shows what was
// shown at OK (marks, choices and the texts of its fields), and the sanitizers watch every step. Each model plays in a process of its own. ZEPH_TOUR_SEED
// replays another seed.
#include "HostFixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <iterator>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "DvqlDevice.h"
#include "ComboBox.h"
#include "CommonControls.h"
#include "Controls.h"
#include "Edit.h"
#include "ListBox.h"
#include "PropertySheet.h"
#include "support/FreshProcess.h"

namespace {

struct Tour {
    std::string model;
    ZpSheet sheet;
};

// Both sheets of each sample model the build placed beside the library, whatever they are.
std::vector<Tour> sampleTours()
{
    std::vector<std::string> stems;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(ZEPH_DRIVER_DIR, error))
        if (entry.path().extension() == ".ddd")
            stems.push_back(entry.path().stem().string());
    std::sort(stems.begin(), stems.end());
    std::vector<Tour> tours;
    for (const std::string& stem : stems)
        for (ZpSheet sheet : {ZpSheet::Preferences, ZpSheet::Properties})
            tours.push_back({stem, sheet});
    return tours;
}

const std::u16string kTexts[] = {u"",     u"0",         u"-1",         u"99999999999", u"abc", u"1.5", u"\x7f",
                                 u"  7 ", u"\u00e9\u20ac", u"%s%n%d", std::u16string(300, u'W'), u"12,5"};
const UINT kKeys[] = {VK_TAB, VK_UP, VK_DOWN, VK_SPACE, VK_HOME, VK_END, VK_LEFT, VK_RIGHT};

std::u16string classOf(HWND window)
{
    WCHAR name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// Every window under the window, depth first.
std::vector<HWND> descendants(HWND window)
{
    std::vector<HWND> all;
    for (HWND c = GetWindow(window, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        all.push_back(c);
        const std::vector<HWND> below = descendants(c);
        all.insert(all.end(), below.begin(), below.end());
    }
    return all;
}

// A control's text without its access-key marks.
std::u16string labelOf(HWND control)
{
    WCHAR text[64] = {};
    GetWindowTextW(control, text, 64);
    std::u16string label;
    for (const WCHAR* p = text; *p != 0; ++p)
        if (*p != u'&')
            label.push_back(*p);
    return label;
}

bool usable(HWND control)
{
    if (!IsWindowVisible(control))
        return false;
    for (HWND at = control; at != nullptr; at = GetAncestor(at, GA_PARENT))
        if (!IsWindowEnabled(at))
            return false;
    return true;
}

// The controls a user could reach in the window, leaving out what ends or leaves the sheet
// (OK, Cancel, Apply, Help) so that the sequence runs to its end.
std::vector<HWND> reachable(HWND window)
{
    std::vector<HWND> found;
    for (HWND control : descendants(window)) {
        const int id = GetDlgCtrlID(control);
        const std::u16string cls = classOf(control);
        const bool known = cls == u"Button" || cls == u"Edit" || cls == u"ComboBox" || cls == u"ListBox";
        const std::u16string label = labelOf(control);
        // Browse opens the system's file dialog, which is not the library's to test.
        const bool leaves = id == IDOK || id == IDCANCEL || id == 9 || id == 12321 ||
                            label.find(u"Help") != std::u16string::npos || label.find(u"Browse") != std::u16string::npos;
        if (known && !leaves && usable(control))
            found.push_back(control);
    }
    return found;
}

// A list of items whose selected line picks the item a value box beside it shows (the Others
// page's items, the Device Settings page's installable options and its trays, whose line picks
// the tray whose paper, orientation, media and media name the boxes show): the line is where the
// user looks, not a setting, so the box is read at every line, each line as a click leaves it.
struct ItemList {
    int list;
    int value;
};
constexpr ItemList kItemLists[] = {{3300, 3303}, {1046, 3742}, {1739, 1743}, {1739, 1744}, {1739, 1741}, {1739, 1752}};

using ShownState = std::map<std::string, std::string>;

// A field's text as it stands for its value: a number by its value (a field shows " 7" as typed
// and 7 when opened again), anything else as it is.
std::string fieldText(HWND edit)
{
    WCHAR text[512] = {};
    GetWindowTextW(edit, text, 512);
    const std::string narrow = PLT_WideToUtf8(text);
    const size_t first = narrow.find_first_not_of(' ');
    const std::string trimmed = first == std::string::npos ? "" : narrow.substr(first, narrow.find_last_not_of(' ') - first + 1);
    if (std::regex_match(trimmed, std::regex("[-+]?[0-9]+(\\.[0-9]+)?"))) {
        char number[64];
        std::snprintf(number, sizeof number, "%.6g", std::strtod(trimmed.c_str(), nullptr));
        return std::string("number ") + number;
    }
    return "\"" + narrow + "\"";
}

void readEveryLine(const ItemList& pair, HWND list, HWND value, ShownState* state)
{
    const auto showLine = [&pair, list](LRESULT line) {
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(line), 0);
        SendMessageW(GetParent(list), WM_COMMAND, MAKEWPARAM(pair.list, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    };
    const LRESULT held = SendMessageW(list, LB_GETCURSEL, 0, 0);
    const LRESULT lines = SendMessageW(list, LB_GETCOUNT, 0, 0);
    state->erase(std::to_string(pair.value));
    for (LRESULT line = 0; line < lines; ++line) {
        showLine(line);
        (*state)[std::to_string(pair.value) + " at line " + std::to_string(line)] =
            !IsWindowVisible(value)          ? std::string("hidden")
            : classOf(value) == u"ComboBox" ? std::to_string(SendMessageW(value, CB_GETCURSEL, 0, 0))
                                             : fieldText(value);
    }
    showLine(held);
}

// What the page shows of its settings: every mark, every choice and every field's text, by
// control id.
ShownState shownState(HWND sheet)
{
    ShownState state;
    HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    if (page == nullptr)
        return state;
    std::map<int, HWND> byId;
    for (HWND control : descendants(page)) {
        const std::u16string cls = classOf(control);
        const int id = GetDlgCtrlID(control);
        if (cls == u"ListBox" || cls == u"ComboBox" || cls == u"Edit")
            byId[id] = control;
        if (!IsWindowVisible(control) || id <= 0)
            continue;
        if (cls == u"Button")
            state[std::to_string(id)] = std::to_string(SendMessageW(control, BM_GETCHECK, 0, 0));
        else if (cls == u"ComboBox")
            state[std::to_string(id)] = std::to_string(SendMessageW(control, CB_GETCURSEL, 0, 0));
        else if (cls == u"Edit" && classOf(GetParent(control)) != u"ComboBox")
            state[std::to_string(id)] = fieldText(control);
    }
    for (const ItemList& pair : kItemLists) {
        const auto list = byId.find(pair.list);
        const auto value = byId.find(pair.value);
        if (list != byId.end() && value != byId.end() && classOf(list->second) == u"ListBox" &&
            IsWindowVisible(list->second))
            readEveryLine(pair, list->second, value->second, &state);
    }
    return state;
}

// The usable button of the window with that text, access-key marks left out.
HWND buttonLabelled(HWND window, std::u16string_view wanted)
{
    for (HWND control : descendants(window))
        if (classOf(control) == u"Button" && labelOf(control) == wanted && usable(control))
            return control;
    return nullptr;
}

// The button that leaves a box or dialog: OK, Yes, Cancel or No by id, else one the driver's
// own dialogs label so.
HWND leavingButton(HWND window)
{
    if (window == nullptr)
        return nullptr;
    // A file dialog's OK opens what its name field holds: its Cancel leaves.
    const bool fileDialog = GetDlgItem(window, 1152) != nullptr;
    for (int id : {fileDialog ? IDCANCEL : IDOK, IDYES, IDCANCEL, IDNO})
        if (HWND b = GetDlgItem(window, id); b != nullptr && usable(b))
            return b;
    for (const char16_t* wanted : {u"Cancel", u"Close", u"OK", u"No"})
        if (HWND b = buttonLabelled(window, wanted))
            return b;
    return nullptr;
}

// The window's button of that id, else the one with that text.
HWND dialogButton(HWND window, int id, std::u16string_view label)
{
    if (HWND b = GetDlgItem(window, id); b != nullptr && usable(b))
        return b;
    return buttonLabelled(window, label);
}

// The push buttons among the controls.
std::vector<HWND> pushButtons(const std::vector<HWND>& controls)
{
    std::vector<HWND> buttons;
    for (HWND control : controls)
        if (classOf(control) == u"Button" && (GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK) <= BS_DEFPUSHBUTTON)
            buttons.push_back(control);
    return buttons;
}

std::vector<int> idsOf(const std::vector<HWND>& windows)
{
    std::vector<int> ids;
    for (HWND window : windows)
        ids.push_back(GetDlgCtrlID(window));
    return ids;
}

class RandomUser {
public:
    // closed: whether the sheet the session runs has closed (the session's own flag stays set
    // from the first sheet on).
    RandomUser(UiSession& s, unsigned seed, std::function<bool()> closed)
        : s_(s), random_(seed), closed_(std::move(closed))
    {
    }

    size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }

    // Answers what stands between the user and the sheet: boxes and dialogs, each with the
    // first button it has of OK, Yes, Cancel, No, else Esc. False when the sheet is gone.
    bool backToSheet(HWND sheet) { return backTo(sheet); }

    // The same for a dialog of the sheet: false when it is gone (or the sheet closed).
    bool backTo(HWND window)
    {
        for (int round = 0; round < 20 && !closed_() && s_.ui([window] { return IsWindow(window) != FALSE; }); ++round) {
            const HWND active = s_.active();
            if (active == window)
                return true;
            const HWND button = s_.ui([active] { return leavingButton(active); });
            if (button != nullptr)
                s_.click(button);
            else if (round % 2 == 0)
                s_.key(VK_ESCAPE);
            else
                s_.ui([active] { PostMessageW(active, WM_CLOSE, 0, 0); });  // the title bar's close
        }
        return !closed_() && s_.active() == window;
    }

    // The sheet just opened, past the boxes it may show first (*told: whether it said it changed
    // something); null when it closed.
    HWND sheetWindow(bool* told = nullptr)
    {
        if (told != nullptr)
            *told = false;
        for (int round = 0; round < 10 && !closed_(); ++round) {
            const HWND active = s_.active();
            if (s_.ui([active] { return active != nullptr && GetDlgItem(active, PLT_SHEET_TABS) != nullptr; }))
                return active;
            if (told != nullptr)
                *told = true;
            const HWND button = s_.ui([active] { return leavingButton(active); });
            if (button != nullptr)
                s_.click(button);
            else
                s_.key(VK_ESCAPE);
        }
        return nullptr;
    }

    // One random step in the active window (the sheet or a dialog it opened).
    void step(HWND sheet, int tabs)
    {
        const HWND active = s_.active();
        if (active == sheet && tabs > 1 && pick(8) == 0) {
            s_.tabPage(static_cast<int>(pick(static_cast<size_t>(tabs))));
            return;
        }
        if (pick(6) == 0) {
            s_.key(kKeys[pick(std::size(kKeys))]);
            return;
        }
        std::vector<HWND> controls = s_.ui([active] { return reachable(active); });
        // In a dialog every other step types: its few controls are where a typed text and a
        // leaving button meet.
        const bool inDialog = active != sheet;
        if (inDialog && pick(2) == 0) {
            const std::vector<HWND> typed = s_.ui([&controls] { return typedFields(controls); });
            if (!typed.empty())
                controls = typed;
        }
        if (controls.empty())
            return;
        const HWND control = controls[pick(controls.size())];
        const std::u16string cls = s_.ui([control] { return classOf(control); });
        // The typed part of a combo box that takes free entry is typed into as an edit (in a
        // dialog always).
        const HWND typedPart = cls == u"ComboBox" && (inDialog || pick(2) == 0)
                                   ? s_.ui([control] { return GetDlgItem(control, 1001); })
                                   : nullptr;
        if (cls == u"Edit" || typedPart != nullptr) {
            const HWND field = typedPart != nullptr ? typedPart : control;
            if (!typeInto(field, kTexts[pick(std::size(kTexts))]))
                return;
            const size_t next = pick(3);
            if (next == 0)
                s_.tab();
            else if (next == 1 || inDialog)
                doubleClickAButton(active, field);
        } else if (cls == u"ComboBox" || cls == u"ListBox") {
            const bool combo = cls == u"ComboBox";
            const LRESULT count =
                s_.ui([control, combo] { return SendMessageW(control, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0); });
            const int id = s_.ui([control] { return GetDlgCtrlID(control); });
            if (count > 0 && s_.control(id) == control)
                s_.select(id, static_cast<int>(pick(static_cast<size_t>(count))));
        } else {
            s_.click(control);
        }
    }

    // The last touch before OK: one field of the page emptied, or given a text, so that what OK
    // keeps of a typed or emptied field is read back when the sheet opens again.
    void editOneField(HWND sheet)
    {
        std::vector<HWND> fields;
        for (HWND control : s_.ui([sheet] { return reachable(sheet); }))
            if (s_.ui([control] { return classOf(control) == u"Edit" && classOf(GetParent(control)) != u"ComboBox"; }))
                fields.push_back(control);
        if (fields.empty())
            return;
        const HWND field = fields[pick(fields.size())];
        typeInto(field, pick(2) == 0 ? std::u16string() : kTexts[pick(std::size(kTexts))]);
    }

    // Each push button of the page that opens a dialog, and in that dialog a field given a text
    // a number field refuses and one of the dialog's buttons (OK and Cancel among them)
    // double-clicked, until each field and each button had its turn: the first press takes the
    // focus from the field and its refusal box comes up; the rest of the double click meets the
    // dialog under that box, where nothing may end the dialog or free what it holds (the field's
    // check still uses it after its box). The dialog is opened again when a button left it.
    void doubleClickUnderEachRefusal(HWND sheet)
    {
        const std::vector<int> opening = s_.ui([sheet] { return idsOf(pushButtons(reachable(sheet))); });
        for (const int id : opening) {
            HWND dialog = nullptr;
            std::vector<HWND> fields;
            std::vector<HWND> buttons;
            for (size_t pair = 0;; ++pair) {
                if (dialog == nullptr || !backTo(dialog)) {
                    backToSheet(sheet);
                    dialog = openDialogBy(sheet, id);
                    if (dialog == nullptr)
                        break;
                    fields = s_.ui([dialog] { return typedFields(reachable(dialog)); });
                    buttons = s_.ui([dialog] {
                        std::vector<HWND> all = pushButtons(reachable(dialog));
                        for (HWND b : {dialogButton(dialog, IDOK, u"OK"), dialogButton(dialog, IDCANCEL, u"Cancel")})
                            if (b != nullptr && std::find(all.begin(), all.end(), b) == all.end())
                                all.push_back(b);
                        return all;
                    });
                }
                if (fields.empty() || buttons.empty() || pair >= std::max(fields.size(), buttons.size()))
                    break;
                const HWND button = buttons[pair % buttons.size()];
                if (typeInto(fields[pair % fields.size()], kRefusedNumbers[pick(std::size(kRefusedNumbers))]) &&
                    s_.ui([button] { return IsWindow(button) && usable(button); }))
                    s_.doubleClick(button);
            }
            backToSheet(sheet);
            if (closed_() || s_.active() != sheet)
                return;
        }
    }

private:
    // Texts a number field refuses: no digit, a sign a count does not take, too many digits,
    // nothing.
    static constexpr const char16_t* kRefusedNumbers[] = {u".", u"abc", u"-1", u"99999999999", u""};

    // The dialog the page's button of that id opens, or null (the button changed something in
    // place, or showed only a box, which is answered).
    HWND openDialogBy(HWND sheet, int id)
    {
        const HWND button = s_.ui([sheet, id] {
            for (HWND control : reachable(sheet))
                if (GetDlgCtrlID(control) == id && classOf(control) == u"Button")
                    return control;
            return HWND{nullptr};
        });
        if (button == nullptr || closed_() || s_.active() != sheet)
            return nullptr;
        s_.click(button);
        const HWND active = s_.active();
        if (active == sheet || closed_())
            return nullptr;
        if (s_.dialogId() <= 0) {  // a box, or no dialog of the sheet's
            backToSheet(sheet);
            return nullptr;
        }
        return active;
    }

    // The controls a user types into: edits, and the typed parts of combo boxes that take free
    // entry (as their edits).
    static std::vector<HWND> typedFields(const std::vector<HWND>& controls)
    {
        std::vector<HWND> fields;
        for (HWND c : controls) {
            const HWND field = classOf(c) == u"Edit" ? c : classOf(c) == u"ComboBox" ? GetDlgItem(c, 1001) : nullptr;
            if (field != nullptr && std::find(fields.begin(), fields.end(), field) == fields.end())
                fields.push_back(field);
        }
        return fields;
    }

    // The field clicked, its text selected and replaced by the text (emptied by Delete); false
    // when the click left it unusable.
    bool typeInto(HWND field, std::u16string_view text)
    {
        s_.click(field);
        if (!s_.ui([field] { return IsWindow(field) && usable(field); }))
            return false;
        s_.ui([field] { return SendMessageW(field, EM_SETSEL, 0, -1); });
        if (text.empty())
            s_.key(VK_DELETE);
        else
            s_.type(text);
        return true;
    }

    // A double click on a button of the window while the typed text is still to be checked: its
    // refusal box comes up at the first press, and the second press finds the window disabled.
    // In a dialog the button may be the one that leaves it.
    void doubleClickAButton(HWND active, HWND field)
    {
        std::vector<HWND> buttons;
        for (HWND control : s_.ui([active] { return reachable(active); }))
            if (control != field && s_.ui([control] { return classOf(control) == u"Button"; }))
                buttons.push_back(control);
        // The sheet's own OK and Cancel stay out: they end the sequence.
        if (const HWND leaving = s_.ui([active] {
                return GetDlgItem(active, PLT_SHEET_TABS) == nullptr ? leavingButton(active) : nullptr;
            }))
            buttons.push_back(leaving);
        if (buttons.empty())
            return;
        // The leaving button half the time: its click ends the dialog the field belongs to.
        s_.doubleClick(buttons.back() == buttons.front() || pick(2) == 0 ? buttons.back() : buttons[pick(buttons.size())]);
    }

    UiSession& s_;
    std::mt19937 random_;
    std::function<bool()> closed_;
};

int tabCount(UiSession& s, HWND sheet)
{
    return static_cast<int>(s.ui([sheet] {
        HWND tabs = GetDlgItem(sheet, PLT_SHEET_TABS);
        return tabs != nullptr ? SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0) : LRESULT{0};
    }));
}

std::string describe(const ShownState& state)
{
    std::ostringstream text;
    for (const auto& [id, value] : state)
        text << id << "=" << value << " ";
    return text.str();
}

class RandomUserTest : public HostTest, public testing::WithParamInterface<Tour> {};

} // namespace

TEST_P(RandomUserTest, EveryPageTakesARandomUserAndShowsWhatItSavedWhenOpenedAgain)
{
    const std::string model = GetParam().model;
    const ZpSheet kind = GetParam().sheet;
    unsigned seed = 121;
    if (const char* given = std::getenv("ZEPH_TOUR_SEED"))
        seed = static_cast<unsigned>(std::strtoul(given, nullptr, 10));
    seed += static_cast<unsigned>(std::hash<std::string>{}(model) & 0xFFFF) + static_cast<unsigned>(kind);
    EXPECT_IN_FRESH_PROCESS([this, model, kind, seed] {
        Problems problems;
        const std::u16string printer = u"Zeph Random " + PLT_Utf8ToWide(model);
        PltDvqlScript device;
        std::string line;
        if (PLT_ParseDvqlScript(fileText(ZEPH_DEVICE_SCRIPT), &device, &line))
            PLT_SetDvqlScript("IP_192.168.0.50", device);
        ZP_AddPrinter(printer, driverFile("libzephui.so"), driverFile(model + ".ddd"), u"IP_192.168.0.50");
        constexpr LONG kRunning = -99;
        const auto closed = [this] { return result.answer != kRunning; };
        const auto openSheet = [&] {
            result.answer = kRunning;
            open(kind, printer);
        };
        RandomUser user(session, seed, closed);
        int compared = 0;
        {
            const std::string sheetName = kind == ZpSheet::Preferences ? "preferences" : "properties";
            openSheet();
            if (closed()) {
                problems.check(false, (model + ": the " + sheetName + " sheet does not open: " + result.problem).c_str());
                return problems.text();
            }
            HWND sheet = user.sheetWindow();
            const int tabs = tabCount(session, sheet);
            problems.check(tabs > 0, (model + ": the " + sheetName + " sheet shows no tabs").c_str());
            session.cancel();
            user.backToSheet(sheet);
            for (int tab = 0; tab < tabs; ++tab) {
                const std::string where = model + " " + sheetName + " tab " + std::to_string(tab);
                openSheet();
                sheet = user.sheetWindow();
                session.tabPage(tab);
                user.doubleClickUnderEachRefusal(sheet);
                for (int n = 0; n < 12 && !closed(); ++n) {
                    user.step(sheet, tabs);
                    if (session.active() != sheet && user.pick(3) == 0)
                        user.backToSheet(sheet);
                }
                if (user.backToSheet(sheet) && !closed()) {
                    user.editOneField(sheet);
                    user.backToSheet(sheet);
                }
                if (!user.backToSheet(sheet)) {
                    if (closed())
                        continue;  // the user's steps closed the sheet
                    problems.check(false, (where + ": a window the user cannot leave: " +
                                           PLT_WideToUtf8(session.title()) + "\n" + session.tree() + PLT_WideToUtf8(session.lastBox().text))
                                              .c_str());
                    return problems.text();
                }
                // OK on the page the user ended on; a refused OK (a required text, a conflict
                // kept) is cancelled and compares nothing.
                const int shownTab = static_cast<int>(session.ui([sheet] {
                    return SendMessageW(GetDlgItem(sheet, PLT_SHEET_TABS), TCM_GETCURSEL, 0, 0);
                }));
                const ShownState shown = session.ui([sheet] { return shownState(sheet); });
                session.ok();
                user.backToSheet(sheet);
                if (!closed()) {
                    session.cancel();
                    user.backToSheet(sheet);
                    if (!closed()) {
                        problems.check(false, (where + ": neither OK nor Cancel closes the sheet").c_str());
                        return problems.text();
                    }
                    continue;
                }
                openSheet();
                bool told = false;
                sheet = user.sheetWindow(&told);
                session.tabPage(shownTab);
                const ShownState again = session.ui([sheet] { return shownState(sheet); });
                // A sheet that opens with a box saying what it changed (a job type whose entry was
                // not kept) shows its own settings, not those of the OK.
                compared += told ? 0 : 1;
                problems.check(told || again == shown, (where + ": shown at OK " + describe(shown) + "\n  opened again " +
                                                describe(again))
                                                   .c_str());
                session.cancel();
                user.backToSheet(sheet);
                if (!closed()) {
                    problems.check(false, (where + ": the sheet opened again does not close").c_str());
                    return problems.text();
                }
            }
        }
        // A tour whose every OK was refused compared nothing and shows nothing.
        problems.check(compared > 0, (model + ": no sheet was opened again to compare").c_str());
        return problems.text();
    });
}

// The tours are made from the models found when the program starts: none found would run none.
TEST(RandomUserToursTest, TheBuildHasSampleModelsToTour)
{
    EXPECT_FALSE(sampleTours().empty()) << "no sample model in " << ZEPH_DRIVER_DIR;
}

INSTANTIATE_TEST_SUITE_P(SampleModels, RandomUserTest, testing::ValuesIn(sampleTours()),
                         [](const testing::TestParamInfo<Tour>& info) {
                             return info.param.model + (info.param.sheet == ZpSheet::Preferences ? "_preferences"
                                                                                                 : "_properties");
                         });
