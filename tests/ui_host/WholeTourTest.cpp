// The tours run.sh plays (tools/zephprops/tours/MODEL.txt), one a sample model over a machine with
// a printer of every sample model and the device-query printer: each plays to its end, every stop
// is a picture ImageMagick reads at the screen's size beside its window tree, each window the stop
// shows is drawn with its content (colours and dark text inside its frame), and no message box
// comes up but those the script answers. Every drop-down list a stop shows greyed is greyed on
// purpose: the case names it, the value it keeps and the text of the model's rule that greys it
// (a model that leaves a setting out greys its list empty, with no reason); they are listed per
// stop with their label, value and reason. No two controls the user sees at a stop share an access
// key (Alt and the key reaches only one), every label and check box has one, and no label shows
// its key's "&". The controls' states agree at every stop (TourStates.h): a field and the switch
// or choice it belongs to, and a field and its arrows. Each tour
// plays in a process of its own, as run.sh plays it: the device query binds its library once per
// process. At every stop no control's text is cut and no control lies over a sibling (FitCheck.h).
#include "HostFixture.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>

#include "DvqlDevice.h"
#include "TourStates.h"
#include "support/FreshProcess.h"
#include "support/ui/FitCheck.h"
#include "support/ui/PictureCheck.h"
#include "ZP_Tour.h"

namespace {

// A list a model greys on purpose: at the stops whose name holds stop (null: at every stop that
// shows it), the list #id keeps value, greyed by the model's rule on item whose text is reason.
struct GreyedBy {
    const char* stop;
    const char* id;
    const char* value;
    int item;
    const char* reason;
};

bool greyedAt(const GreyedBy& g, const std::string& stop)
{
    return g.stop == nullptr || stop.find(g.stop) != std::string::npos;
}

struct TourCase {
    const char* model;
    // The message boxes the script answers, by their text.
    std::vector<std::string> boxes = {};
    // Every list a stop shows greyed, and why.
    std::vector<GreyedBy> greyed = {};
};

// Class 1's secure and stored jobs' entry dialogs, cancelled without a user id, put the job type
// back and say so.
const std::string kJobTypeBack = "These settings have been changed:\nJob type: Normal print\n";
// The production printer without its finisher greys staple and punch; with transparencies in
// tray 1 as the source, two-sided printing and the staple; with the bypass tray, two-sided. The
// device-query printer greys its staple on Executive paper.
const std::string kTransparencyQuestion = "Setting \"Paper tray\" to \"Tray 1 (148 x 210 to 297 x 420)\" conflicts "
                                          "with these settings:\nTray 1 media: Transparency\nTwo-sided: Long edge\n\n"
                                          "These settings will change:\nTwo-sided: Off\n\nDo you want to continue?";
const GreyedBy kNoFinisher[] = {{"without-finisher", "1018", "Off", 320, "Needs the finisher"},
                                {"without-finisher", "1019", "Off", 341, "Needs the finisher"}};
// What a printer's machine lacks, greyed wherever its first page shows it: colour on a
// black-and-white printer, a finisher, a finisher's punch.
const GreyedBy kBlackAndWhite{nullptr, "1615", "Black and white", 270, "This printer prints in black and white only"};
const GreyedBy kNoStaple{nullptr, "1018", "Off", 320, "No finisher is fitted"};
const GreyedBy kNoPunch{nullptr, "1019", "Off", 341, "No finisher is fitted"};
const GreyedBy kStaplesOnly{nullptr, "1019", "Off", 341, "The finisher staples only"};
// Covers and inserted sheets left off keep their trays greyed.
const GreyedBy kNoCovers[] = {{"string-list", "1628", "Tray 1", 407, "Turn on Front cover to choose its tray"},
                              {"string-list", "1629", "Tray 1", 408, "Turn on Back cover to choose its tray"},
                              {"string-list", "1630", "Tray 1", 409, "Turn on Inserted sheets to choose their tray"}};
// A field whose choice is off keeps its value greyed: the page order of one page per sheet (every
// layout page the tours show), the banner tray without a banner page, the borderless paper source
// of a page with borders, the font type and outline size of fonts not downloaded as outlines, and
// the poster's and booklet's lists of a normal layout.
const GreyedBy kOnePage{nullptr, "1107", "Right, then down", 264, "The page order is for two or more pages per sheet"};
const GreyedBy kNoBanner{"banner", "1560", "Tray 1", 333, "Choose a banner page to choose its tray"};
const GreyedBy kWithBorders{"-layout.png", "1210", "Tray 1", 389, "Turn on Borderless to choose its paper source"};
const GreyedBy kNoOutlines[] = {{"fonts", "871", "TrueType", 384, "Turn on Download as outlines to choose the font type"},
                                {"fonts", "1390", "12.0", 385, "Turn on Download as outlines to set the outline size"}};
const GreyedBy kNormalLayout[] = {{"layout-16", "1476", "2 x 2 sheets", 296, "Choose Poster to set the poster size"},
                                  {"layout-16", "2984", "As the document", 294, "Choose Booklet to set the booklet orientation"},
                                  {"layout-16", "2986", "Off", 1330, "Choose Booklet to finish each booklet"},
                                  {"layout-16", "2987", "One set", 465, "Choose Booklet to set the booklet sets"}};
const TourCase kTours[] = {
    {"class1",
     {kJobTypeBack, kJobTypeBack},
     {kBlackAndWhite, kNoStaple, kNoPunch, kOnePage, kNoBanner, kWithBorders, kNoOutlines[0], kNoOutlines[1],
      kNormalLayout[0], kNormalLayout[1], kNormalLayout[2], kNormalLayout[3]}},
    {"class3",
     {kTransparencyQuestion},
     {kBlackAndWhite, kNoFinisher[0], kNoFinisher[1], kNoCovers[0], kNoCovers[1], kNoCovers[2],
      {"transparency", "1012", "Off", 16, "Transparencies are printed on one side"},
      {"bypass-tray", "1012", "Off", 16, "The bypass tray feeds one side of the paper only"}, kOnePage}},
    {"class4", {}, {kBlackAndWhite, kStaplesOnly, kOnePage}},
    {"class4fax", {}, {kBlackAndWhite, kNoStaple, kNoPunch, kOnePage}},
    {"variant2", {}, {kBlackAndWhite, kOnePage}},
    {"variant3", {}, {kBlackAndWhite, kOnePage, kWithBorders}},
    {"colour2", {}, {kNoStaple, kNoPunch, kNoCovers[0], kNoCovers[1], kNoCovers[2], kOnePage}},
    {"deviceoptions", {}, {kBlackAndWhite, kNoStaple, kNoPunch, kOnePage}},
    {"devicequery",
     {"Setting \"Paper size\" to \"Executive\" conflicts with these settings:\nStaple: Top left\n\n"
      "These settings will change:\nStaple: Off\n\nDo you want to continue?"},
     {kBlackAndWhite, kStaplesOnly,
      {"executive-unstapled", "1018", "Off", 320, "Stapling takes A4, Letter, Legal, A3 and B5 (JIS) paper"}, kOnePage}}};

class WholeTourTest : public HostTest, public testing::WithParamInterface<TourCase> {};

// The access keys of the window a user works in at a stop (the enabled top-level window; a modal
// dialog's owner is disabled under it), among its controls shown (they and every window round them
// visible): those two or more controls share ("K: #id "text", #id "text""), and the labels and
// check boxes without one ("#id "text""). A label is a text static with a letter before a field,
// a list, a drop-down, a slider or a tree; a check box or radio button shows its text (a grid of
// position buttons pushes theirs out of sight with blanks).
struct KeyFaults {
    std::vector<std::string> shared, missing;
};

KeyFaults accessKeyFaults(const std::string& tree)
{
    constexpr unsigned long kNoPrefix = 0x80, kStaticKind = 0x1F, kButtonType = 0xF;
    KeyFaults out;
    std::map<char, std::vector<std::string>> keys;
    std::vector<std::pair<size_t, bool>> shown;  // depth and whether shown, of the windows round
    bool working = false;
    const auto flush = [&] {
        for (const auto& [key, controls] : keys)
            if (controls.size() > 1) {
                std::string line = std::string(1, key) + ":";
                for (const std::string& c : controls)
                    line += " " + c;
                out.shared.push_back(line);
            }
        keys.clear();
    };
    const std::vector<TreeRow> rows = treeRows(tree);
    // The class of the next window of the same parent, empty for the last.
    const auto nextSibling = [&](size_t i) {
        for (size_t j = i + 1; j < rows.size() && rows[j].indent >= rows[i].indent; ++j)
            if (rows[j].indent == rows[i].indent)
                return rows[j].cls;
        return std::string();
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        const TreeRow& r = rows[i];
        const size_t depth = r.indent / 2;
        while (!shown.empty() && shown.back().first >= depth)
            shown.pop_back();
        if (depth == 0) {
            flush();
            working = r.visible && r.enabled;
            shown = {{0, r.visible}};
            continue;
        }
        const bool isShown = r.visible && !shown.empty() && shown.back().second;
        shown.push_back({depth, isShown});
        const bool text = r.cls == "Button" || (r.cls == "Static" && !(r.style & kNoPrefix) &&
                                                ((r.style & kStaticKind) <= 2 || (r.style & kStaticKind) == 11 ||
                                                 (r.style & kStaticKind) == 12));
        if (!working || !isShown || !text)
            continue;
        const std::string& label = r.text;
        const std::string name = "#" + std::to_string(r.id) + " \"" + label + "\"";
        bool keyed = false;
        for (size_t k = 0; k + 1 < label.size(); ++k) {
            if (label[k] != '&')
                continue;
            if (label[k + 1] != '&') {
                keys[static_cast<char>(std::toupper(static_cast<unsigned char>(label[k + 1])))].push_back(name);
                keyed = true;
                break;
            }
            ++k;
        }
        const bool letter = std::any_of(label.begin(), label.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
        const unsigned long type = r.style & kButtonType;
        const bool choice = r.cls == "Button" && type >= 2 && type <= 9 && type != 7 && type != 8;  // boxes and radios
        const std::string next = nextSibling(i);
        const bool labelOf = r.cls == "Static" && (next == "Edit" || next == "ComboBox" || next == "ListBox" ||
                                                   next == "msctls_trackbar32" || next == "SysTreeView32");
        if (!keyed && letter && ((choice && label[0] != ' ') || labelOf))
            out.missing.push_back(name);
    }
    flush();
    return out;
}

// The windows a stop shows, from its tree: each visible top-level window but the host's desktop,
// with its frame on the screen and whether it has a caption.
struct ShownWindow {
    std::string name;  // class, id and text
    int left, top, right, bottom;
    bool caption;
};

std::vector<ShownWindow> shownWindows(const std::string& tree)
{
    std::vector<ShownWindow> out;
    for (const TreeRow& r : treeRows(tree))
        if (r.indent == 0 && r.visible && r.cls != "ZephPropsHost")
            out.push_back({r.cls + " #" + std::to_string(r.id) + " \"" + r.text + "\"", r.left, r.top, r.right, r.bottom,
                           (r.style & WS_CAPTION) == WS_CAPTION});
    return out;
}

// ImageMagick's look inside a window's frame (below its caption): how many colours it has and
// what share of its pixels are near black, as text is. Empty when the picture does not read.
std::string insideLooks(const std::string& png, const ShownWindow& w)
{
    const int inset = w.caption ? 4 : 1, below = w.caption ? 24 : inset;
    const int width = w.right - w.left - 2 * inset, height = w.bottom - w.top - below - inset;
    if (width <= 0 || height <= 0)
        return "";
    const std::string crop = std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(w.left + inset) +
                             "+" + std::to_string(w.top + below);
    std::string out;
    const std::string command = "convert '" + png + "' -crop " + crop +
                                " +repage \\( +clone -format '%k ' -write info: +delete \\) -colorspace gray -threshold 20% "
                                "-format '%[fx:1-mean]' info: 2>/dev/null";
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[64] = {};
        out = fgets(buffer, sizeof buffer, pipe) != nullptr ? buffer : "";
        pclose(pipe);
    }
    return out;
}

// A window a user can read: inside its frame more than one colour, and text: some pixels near
// black (dark text on a light face), or some light among them (light text on a dark selection).
bool showsItsContent(const std::string& looks)
{
    std::istringstream in(looks);
    int colours = 0;
    double dark = 0;
    return static_cast<bool>(in >> colours >> dark) && colours > 1 && dark > 0.002 && dark < 0.998;
}

// The labels a user reads at a stop, per window: the controls that show an access key (buttons and
// text statics that mark one) shown in the enabled top-level window (a modal dialog's owner is
// disabled under it), they and every window round them visible.
std::vector<std::vector<TreeRow>> workingLabels(const std::string& tree)
{
    constexpr unsigned long kNoPrefix = 0x80, kStaticKind = 0x1F;
    std::vector<std::vector<TreeRow>> out;
    std::vector<std::pair<size_t, bool>> shown;  // depth and whether shown, of the windows round
    bool working = false;
    for (const TreeRow& r : treeRows(tree)) {
        const size_t depth = r.indent / 2;
        while (!shown.empty() && shown.back().first >= depth)
            shown.pop_back();
        if (depth == 0) {
            working = r.visible && r.enabled;
            shown = {{0, r.visible}};
            out.emplace_back();
            continue;
        }
        const bool isShown = r.visible && !shown.empty() && shown.back().second;
        shown.push_back({depth, isShown});
        const bool text = r.cls == "Button" || (r.cls == "Static" && !(r.style & kNoPrefix) &&
                                                ((r.style & kStaticKind) <= 2 || (r.style & kStaticKind) == 11));
        if (working && isShown && text && !out.empty())
            out.back().push_back(r);
    }
    return out;
}

std::string quoted(const TreeRow& r)
{
    return "#" + std::to_string(r.id) + " \"" + r.text + "\"";
}

// Labels whose name lacks the letter its sheet asks for end in the bracketed access key, "Memory(&V):".
// The sample models name their items so that each name holds its letter; these keep the bracket, as
// no wording a user would read holds the letter:
const char* const kBracketKept[] = {
    // Device Settings' value label takes the chosen option's name beside a list in 48 units; a name
    // holding a V ("Available memory", "Finishing device") no longer fits on its one line.
    "Memory(&V):",
    "Finisher(&V):",
    // The trays a job takes its paper from: no word for them holds a V.
    "Paper tray(&V):",
};

// The labels a user reads at a stop that end in a bracketed access key "(&X)" before their suffix
// (":", "..."), but those kept above: "#id "text"".
std::vector<std::string> bracketedAccessKeys(const std::string& tree)
{
    std::vector<std::string> out;
    for (const std::vector<TreeRow>& window : workingLabels(tree))
        for (const TreeRow& r : window) {
            const std::string& t = r.text;
            size_t end = t.size();
            while (end > 0 && !std::isalnum(static_cast<unsigned char>(t[end - 1])) && t[end - 1] != ')')
                --end;
            const bool bracketed = end >= 4 && t.compare(end - 4, 2, "(&") == 0 && t[end - 1] == ')' && t[end - 2] != '&';
            const bool kept = std::any_of(std::begin(kBracketKept), std::end(kBracketKept),
                                          [&](const char* k) { return t == k; });
            if (bracketed && !kept)
                out.push_back(quoted(r));
        }
    return out;
}

// The statics drawn without prefixes (SS_NOPREFIX) whose text holds an access-key mark: such a
// static shows its "&" as it is, "&Width (90.0 - 296.0 mm):" ("#id "text"").
std::vector<std::string> strayAmpersands(const std::string& tree)
{
    constexpr unsigned long kNoPrefix = 0x80;
    static const std::regex mark("(^|[^&])&[A-Za-z0-9]");
    std::vector<std::string> out;
    for (const TreeRow& r : treeRows(tree))
        if (r.cls == "Static" && r.visible && (r.style & kNoPrefix) != 0 && std::regex_search(r.text, mark))
            out.push_back(quoted(r));
    return out;
}

} // namespace

// A static drawn without prefixes that holds "&" before a letter is told; "&&", "& " and a static
// that underlines are not.
TEST(TourPictureTest, ALabelShowingItsAccessKeyMarkIsTold)
{
    const std::string tree = "#32770 #0 \"Dialog\" [0,0,400,300] style=0x90C80880 ex=0 visible enabled\n"
                             "  Static #1 \"&Width (90.0 - 296.0 mm):\" [10,12,80,25] style=0x50000080 ex=0 visible enabled\n"
                             "  Static #2 \"&Length:\" [10,32,80,45] style=0x50000000 ex=0 visible enabled\n"
                             "  Static #3 \"Black & white, R&&D\" [10,52,80,65] style=0x50000080 ex=0 visible enabled\n";
    EXPECT_EQ(strayAmpersands(tree), std::vector<std::string>{"#1 \"&Width (90.0 - 296.0 mm):\""});
}

// The picture check tells a window drawn blank, or one whose controls drew nothing, from a sheet.
TEST(TourPictureTest, AWindowWithoutItsContentIsTold)
{
    ScratchDir dir;
    const std::string blank = dir.path("blank.png"), drawn = dir.path("drawn.png"), dark = dir.path("dark.png");
    // The desktop with a grey window: a caption bar and an empty face; the same with words on it; all black.
    const std::string window = "-fill '#d4d0c8' -draw 'rectangle 100,100 499,399' -fill '#0a246a' -draw 'rectangle 100,100 499,119'";
    ASSERT_EQ(std::system(("convert -size 1024x768 xc:'#3a6ea5' " + window + " '" + blank + "'").c_str()), 0);
    // Words as a font draws them, in strokes of black: no font is needed to make the picture.
    std::string words;
    for (int x = 120; x < 260; x += 4)
        words += " -draw 'rectangle " + std::to_string(x) + ",150 " + std::to_string(x + 1) + ",158'";
    ASSERT_EQ(std::system(("convert -size 1024x768 xc:'#3a6ea5' " + window + " -fill black" + words +
                           " -fill white -draw 'rectangle 300,140 400,160' '" + drawn + "'")
                              .c_str()),
              0);
    ASSERT_EQ(std::system(("convert -size 1024x768 xc:black '" + dark + "'").c_str()), 0);
    const std::vector<ShownWindow> shown =
        shownWindows("ZephPropsHost #0 \"zephprops\" [0,0,1024,768] style=0x98000000 ex=0x00000000 visible disabled\n"
                     "#32770 #0 \"Sheet\" [100,100,500,400] style=0x98C80080 ex=0x00010001 visible enabled\n"
                     "ComboLBox #0 \"\" [102,83,240,100] style=0x80A00050 ex=0x00000008 hidden enabled\n");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].caption);
    EXPECT_FALSE(showsItsContent(insideLooks(blank, shown[0]))) << insideLooks(blank, shown[0]);
    EXPECT_TRUE(showsItsContent(insideLooks(drawn, shown[0]))) << insideLooks(drawn, shown[0]);
    EXPECT_FALSE(showsItsContent(insideLooks(dark, shown[0]))) << insideLooks(dark, shown[0]);
}

// The label check finds a list's label beside it or just above it, in its own window only.
TEST(TourPictureTest, ADropDownListWithoutALabelIsTold)
{
    const std::string tree = "#32770 #0 \"Dialog\" [0,0,400,300] style=0x90C80880 ex=0 visible enabled\n"
                             "  Static #1 \"Paper:\" [10,12,80,25] style=0x50000000 ex=0 visible enabled\n"
                             "  ComboBox #2 \"A4\" [90,10,200,29] style=0x50230003 ex=0 visible enabled\n"
                             "  Static #3 \"Tray\" [90,40,200,53] style=0x50000000 ex=0 visible enabled\n"
                             "  ComboBox #4 \"Tray 1\" [90,60,200,79] style=0x50230003 ex=0 visible enabled\n"
                             "  ComboBox #5 \"Letter\" [90,120,200,139] style=0x50230003 ex=0 visible enabled\n"
                             "  Static #6 \"\" [10,122,80,135] style=0x50000000 ex=0 visible enabled\n"
                             "  ComboBox #7 \"Off\" [90,160,200,179] style=0x50230003 ex=0 hidden enabled\n"
                             "  #32770 #8 \"Page\" [0,180,400,300] style=0x50000000 ex=0 visible enabled\n"
                             "    ComboBox #9 \"On\" [90,200,200,219] style=0x50230003 ex=0 visible enabled\n"
                             "  Static #10 \"Finisher:\" [10,202,80,215] style=0x50000000 ex=0 visible enabled\n";
    EXPECT_EQ(unlabelledLists(tree), (std::vector<std::string>{"#5 \"Letter\"", "#9 \"On\""}))
        << "an empty static labels nothing, a hidden list is not asked, a label in another window does not count";
}

// The bracket check finds a label ending in its access key in brackets, before its suffix, among the
// controls a user reads; a name that holds its letter, a kept one, a hidden label or one in a disabled
// window is not told.
TEST(TourPictureTest, ALabelEndingInABracketedAccessKeyIsTold)
{
    const std::string tree = "#32770 #0 \"Dialog\" [0,0,400,300] style=0x90C80880 ex=0 visible enabled\n"
                             "  Static #1 \"Tray 2 paper(&Z):\" [10,12,80,25] style=0x50000000 ex=0 visible enabled\n"
                             "  Button #2 \"Finisher(&F)\" [90,10,200,29] style=0x50010003 ex=0 visible enabled\n"
                             "  Button #3 \"Settings(&S)...\" [90,40,200,59] style=0x50010000 ex=0 visible enabled\n"
                             "  Static #4 \"&Virtual memory:\" [10,42,80,55] style=0x50000000 ex=0 visible enabled\n"
                             "  Static #5 \"Tray(&T):\" [10,62,80,75] style=0x40000000 ex=0 hidden enabled\n"
                             "  Static #6 \"Size (&&A)\" [10,82,80,95] style=0x50000000 ex=0 visible enabled\n"
                             "  Static #8 \"Memory(&V):\" [10,102,80,115] style=0x50000000 ex=0 visible enabled\n"
                             "#32770 #0 \"Owner\" [0,0,400,300] style=0x98C80880 ex=0 visible disabled\n"
                             "  Static #7 \"Paper(&P):\" [10,12,80,25] style=0x50000000 ex=0 visible enabled\n";
    EXPECT_EQ(bracketedAccessKeys(tree), (std::vector<std::string>{"#1 \"Tray 2 paper(&Z):\"", "#2 \"Finisher(&F)\"",
                                                                   "#3 \"Settings(&S)...\""}));
}

// The state check tells a field enabled while the choice it belongs to is off (a radio button of
// the standard amounts marked, a drop-down list showing "None") or greyed while it is on, and
// arrows enabled beside a field that takes no typing; a radio button not marked tells nothing.
TEST(TourPictureTest, AFieldWhoseChoiceIsOffOrOnAgainstItsStateIsTold)
{
    const std::string tree =
        "#32770 #0 \"Standard\" [0,0,400,300] style=0x90C80880 ex=0 visible enabled\n"
        "  Button #2787 \"&Standard\" [11,88,131,104] style=0x50030009 ex=0 visible enabled\n"
        "    checked\n"
        "  Button #2786 \"&Custom\" [150,88,270,104] style=0x50000009 ex=0 visible enabled\n"
        "  Edit #2774 \"0.0\" [90,202,165,223] style=0x50010080 ex=0 visible enabled\n"
        "  msctls_updown32 #2775 \"\" [165,202,182,223] style=0x50000030 ex=0 visible enabled\n"
        "  Edit #2778 \"0.0\" [90,257,165,278] style=0x58010080 ex=0 visible disabled\n"
        "  msctls_updown32 #2779 \"\" [165,257,182,278] style=0x58000030 ex=0 visible disabled\n"
        "  ComboBox #1558 \"None\" [95,11,195,30] style=0x50230003 ex=0 visible enabled\n"
        "  ComboBox #1560 \"Tray 1\" [95,41,195,60] style=0x50230003 ex=0 visible enabled\n"
        "  Edit #1204 \"0\" [11,60,80,80] style=0x50010880 ex=0 visible enabled\n"
        "  msctls_updown32 #1029 \"\" [80,60,97,80] style=0x50000030 ex=0 visible enabled\n"
        "#32770 #0 \"Custom\" [0,0,400,300] style=0x90C80880 ex=0 visible enabled\n"
        "  Button #2787 \"&Standard\" [11,88,131,104] style=0x50030009 ex=0 visible enabled\n"
        "  Button #2786 \"&Custom\" [150,88,270,104] style=0x50000009 ex=0 visible enabled\n"
        "    checked\n"
        "  Edit #2774 \"0.0\" [90,202,165,223] style=0x58010080 ex=0 visible disabled\n"
        "  msctls_updown32 #2775 \"\" [165,202,182,223] style=0x58000030 ex=0 visible disabled\n";
    EXPECT_EQ(tour_states::stateFaults("class1", "s", tree),
              (std::vector<std::string>{"s: #2787 \"&Standard\" is marked and #2774 \"0.0\" is enabled",
                                        "s: #2787 \"&Standard\" is marked and #2775 \"\" is enabled",
                                        "s: #1558 \"None\" is chosen and #1560 \"Tray 1\" is enabled",
                                        "s: #1204 \"0\" takes no typing and its arrows are enabled",
                                        "s: #2786 \"&Custom\" is marked and #2774 \"0.0\" is greyed",
                                        "s: #2786 \"&Custom\" is marked and #2775 \"\" is greyed"}));
}

TEST_P(WholeTourTest, PlaysToItsEndWithAPictureAtEveryStop)
{
    const TourCase tour = GetParam();
    EXPECT_IN_FRESH_PROCESS([this, tour] {
        Problems problems;
        problems.check(addTourPrinters(), "the device script reads");
        const std::string script = fileText(std::string(ZEPH_TOURS_DIR "/") + tour.model + ".txt");
        problems.check(!script.empty(), "the tour file reads");
        std::vector<ZpStep> steps;
        std::string error;
        problems.check(ZP_ReadTour(script, &steps, &error), ("the tour reads: " + error).c_str());
        const size_t boxes = PLT_MessageBoxLog().size();
        ZpTourResult r;
        // Nothing drawn cut or over something else, at any stop.
        std::vector<std::string> faults;
        const auto atStop = [&](const std::string& stop) {
            for (const std::string& f : fit_check::screenFaults())
                faults.push_back(stop + ": " + f);
            for (const std::string& f : picture_check::blankPictures())
                faults.push_back(stop + ": " + f);
        };
        session.start([&] { r = ZP_PlayTour(steps, dir.path(tour.model), {}, atStop); });
        for (const std::string& f : faults)
            problems.check(false, f.c_str());
        problems.check(session.finished(), "the tour ends");
        problems.check(r.ok, ("the tour plays: " + r.error).c_str());
        std::vector<std::string> expected = tour.boxes;
        const std::vector<PltBoxRecord> shown = PLT_MessageBoxLog();
        for (size_t i = boxes; i < shown.size(); ++i) {
            const std::string text = PLT_WideToUtf8(shown[i].text);
            const auto found = std::find(expected.begin(), expected.end(), text);
            problems.check(found != expected.end(), ("no other message box comes up: \"" + text + "\"").c_str());
            if (found != expected.end())
                expected.erase(found);
        }
        problems.check(expected.empty(), "the boxes the script answers come up");
        size_t stops = 0;
        for (const ZpStep& step : steps)
            stops += step.verb == "stop" ? 1 : 0;
        problems.check(stops > 0, "the tour has stops");
        problems.equal(r.stops.size(), stops, "stops written");
        std::ostringstream greyed;
        std::vector<bool> seen(tour.greyed.size(), false);
        for (const GreyedBy& g : tour.greyed) {
            const std::vector<std::string> reasons = greyingReasons(tour.model, g.item);
            problems.check(std::find(reasons.begin(), reasons.end(), g.reason) != reasons.end(),
                           ("the model greys item " + std::to_string(g.item) + " by a rule reading \"" + g.reason + "\"").c_str());
        }
        for (const std::string& png : r.stops) {
            problems.check(identifyPicture(png) == "1024 768", (png + " is a picture of the screen").c_str());
            const std::string tree = fileText(png.substr(0, png.size() - 4) + ".txt");
            problems.check(!tree.empty(), (png + " has its tree").c_str());
            const std::string stop = png.substr(png.rfind('/') + 1);
            for (const std::string& fault : tour_states::stateFaults(tour.model, stop, tree))
                problems.check(false, fault.c_str());
            // Each window the stop shows is drawn with its content, not left blank.
            const std::vector<ShownWindow> shown = shownWindows(tree);
            problems.check(!shown.empty(), (stop + ": a window is shown").c_str());
            for (const ShownWindow& w : shown) {
                const std::string looks = insideLooks(png, w);
                problems.check(showsItsContent(looks), (stop + ": drawn with its content (" + looks + "): " + w.name).c_str());
            }
            const KeyFaults keys = accessKeyFaults(tree);
            for (const std::string& shared : keys.shared)
                problems.check(false, (stop + ": controls share an access key, " + shared).c_str());
            for (const std::string& missing : keys.missing)
                problems.check(false, (stop + ": a label or check box without an access key, " + missing).c_str());
            for (const std::string& label : bracketedAccessKeys(tree))
                problems.check(false, (stop + ": a label ends in a bracketed access key: " + label).c_str());
            for (const std::string& label : strayAmpersands(tree))
                problems.check(false, (stop + ": a label shows its access key's mark: " + label).c_str());
            for (const std::string& list : unlabelledLists(tree))
                problems.check(false, (stop + ": a drop-down list has no label: " + list).c_str());
            const std::vector<ShownList> lists = shownLists(tree);
            for (size_t i = 0; i < tour.greyed.size(); ++i) {
                const GreyedBy& g = tour.greyed[i];
                if (!greyedAt(g, stop))
                    continue;
                const auto list = std::find_if(lists.begin(), lists.end(), [&](const ShownList& l) { return l.id == g.id; });
                if (g.stop == nullptr && list == lists.end())
                    continue;
                problems.check(list != lists.end() && list->greyed, (stop + ": the list #" + g.id + " is greyed").c_str());
                seen[i] = true;
            }
            for (const ShownList& list : lists) {
                if (!list.greyed)
                    continue;
                problems.check(!list.value.empty(),
                               (stop + ": the list #" + list.id + " \"" + list.label + "\" is greyed with no value").c_str());
                const auto why = std::find_if(tour.greyed.begin(), tour.greyed.end(), [&](const GreyedBy& g) {
                    return greyedAt(g, stop) && list.id == g.id;
                });
                problems.check(why != tour.greyed.end(), (stop + ": the list #" + list.id + " \"" + list.label + "\" keeps \"" +
                                                          list.value + "\" greyed with no reason the model gives")
                                                             .c_str());
                if (why == tour.greyed.end())
                    continue;
                problems.check(list.value == why->value,
                               (stop + ": the greyed list #" + list.id + " keeps \"" + list.value + "\", not \"" + why->value + "\"").c_str());
                greyed << "  " << stop << ": #" << list.id << " \"" << list.label << "\" keeps \"" << list.value << "\": "
                       << why->reason << "\n";
            }
        }
        for (size_t i = 0; i < tour.greyed.size(); ++i)
            problems.check(seen[i], (std::string("a stop named ") + (tour.greyed[i].stop != nullptr ? tour.greyed[i].stop : "anything") +
                                     " shows #" + tour.greyed[i].id)
                                        .c_str());
        std::cout << tour.model << ": greyed lists\n" << (greyed.str().empty() ? "  none\n" : greyed.str());
        return problems.text();
    });
}

INSTANTIATE_TEST_SUITE_P(SampleModels, WholeTourTest, testing::ValuesIn(kTours),
                         [](const testing::TestParamInfo<TourCase>& info) { return std::string(info.param.model); });
