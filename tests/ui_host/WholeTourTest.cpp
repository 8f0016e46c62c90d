// The tours run.sh plays (tools/zephprops/tours/MODEL.txt), one a sample model over a machine with
// a printer of every sample model and the device-query printer: each plays to its end, every stop
// is a picture ImageMagick reads at the screen's size beside its window tree, each window the stop
// shows is drawn with its content (colours and dark text inside its frame), and no message box
// comes up but those the script answers. No drop-down list is greyed with no value: a model that
// leaves a setting out greys its list empty, where a greyed list of a described setting still
// shows the value it keeps; those are listed per stop with their label and value. Each tour
// plays in a process of its own, as run.sh plays it: the device query binds its library once per
// process. At every stop no control's text is cut and no control lies over a sibling (FitCheck.h).
#include "HostFixture.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <regex>
#include <sstream>

#include "DvqlDevice.h"
#include "support/FreshProcess.h"
#include "support/ui/FitCheck.h"
#include "ZP_Tour.h"

namespace {

struct TourCase {
    const char* model;
    // The only boxes the script answers: class 1's secure and stored jobs' entry dialogs,
    // cancelled without a user id, put the job type back and say so.
    int jobTypeBoxes;
    // A stop whose lists a model's constraint greys, and those lists' ids: the production
    // printer without its finisher greys staple and punch, keeping their Off.
    const char* greyedStop = nullptr;
    std::vector<std::string> greyedIds = {};
};
const TourCase kTours[] = {{"class1", 2},   {"class3", 0, "without-finisher", {"1018", "1019"}},
                           {"class4", 0},   {"class4fax", 0}, {"variant2", 0}, {"variant3", 0},
                           {"colour2", 0},  {"deviceoptions", 0}, {"devicequery", 0}};

class WholeTourTest : public HostTest, public testing::WithParamInterface<TourCase> {};

// A drop-down list shown greyed in a stop's window tree: its id, the label before it and the
// value it shows.
struct GreyedList {
    std::string id, label, value;
};

std::vector<GreyedList> greyedLists(const std::string& tree)
{
    static const std::regex row(R"re(^(\s*)(\S+) #(-?\d+) "(.*)" \[.*\] style=\S+ ex=\S+ (visible|hidden) (enabled|disabled))re");
    std::vector<GreyedList> out;
    std::istringstream lines(tree);
    std::string label;
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, row))
            continue;
        if (m[2] == "Static" && m[4].length() > 0)
            label = m[4];
        if (m[2] == "ComboBox" && m[5] == "visible" && m[6] == "disabled")
            out.push_back({m[3], label, m[4]});
    }
    return out;
}

// The windows a stop shows, from its tree: each visible top-level window but the host's desktop,
// with its frame on the screen and whether it has a caption.
struct ShownWindow {
    std::string line;
    int left, top, right, bottom;
    bool caption;
};

std::vector<ShownWindow> shownWindows(const std::string& tree)
{
    static const std::regex row(R"re(^(\S+) #-?\d+ ".*" \[(-?\d+),(-?\d+),(-?\d+),(-?\d+)\] style=0x([0-9A-Fa-f]+) \S+ visible)re");
    std::vector<ShownWindow> out;
    std::istringstream lines(tree);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, row) || m[1] == "ZephPropsHost")
            continue;
        const unsigned long style = std::stoul(m[6], nullptr, 16);
        out.push_back({line, std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5]),
                       (style & WS_CAPTION) == WS_CAPTION});
    }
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

} // namespace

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

TEST_P(WholeTourTest, PlaysToItsEndWithAPictureAtEveryStop)
{
    const TourCase tour = GetParam();
    EXPECT_IN_FRESH_PROCESS([this, tour] {
        Problems problems;
        const char* samples[][2] = {{"Zeph Class 1", "class1"},        {"Zeph Class 3", "class3"},
                                    {"Zeph Class 4 Fax", "class4fax"}, {"Zeph Multifunction", "variant2"},
                                    {"Zeph Variant 3", "variant3"},    {"Zeph Colour Class 2", "colour2"},
                                    {"Zeph Device Options", "deviceoptions"},
                                    {"Zeph Class 1 Second", "class1"}};
        for (const auto& sample : samples)
            addSamplePrinter(PLT_Utf8ToWide(sample[0]), sample[1]);
        PltDvqlScript device;
        std::string line;
        problems.check(PLT_ParseDvqlScript(fileText(ZEPH_DEVICE_SCRIPT), &device, &line), "the device script reads");
        PLT_SetDvqlScript("IP_192.168.0.50", device);
        ZP_AddPrinter(u"Zeph Device Query", driverFile("libzephui.so"), driverFile("devicequery.ddd"),
                      u"IP_192.168.0.50");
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
        };
        session.start([&] { r = ZP_PlayTour(steps, dir.path(tour.model), {}, atStop); });
        for (const std::string& f : faults)
            problems.check(false, f.c_str());
        problems.check(session.finished(), "the tour ends");
        problems.check(r.ok, ("the tour plays: " + r.error).c_str());
        std::vector<std::string> expected(tour.jobTypeBoxes, "These settings have been changed:\nJob type: Normal print\n");
        const std::vector<PltBoxRecord> shown = PLT_MessageBoxLog();
        for (size_t i = boxes; i < shown.size(); ++i) {
            const std::string text = PLT_WideToUtf8(shown[i].text);
            const auto found = std::find(expected.begin(), expected.end(), text);
            problems.check(found != expected.end(), ("no other message box comes up: \"" + text + "\"").c_str());
            if (found != expected.end())
                expected.erase(found);
        }
        problems.check(expected.empty(), "the entry dialogs' boxes come up");
        size_t stops = 0;
        for (const ZpStep& step : steps)
            stops += step.verb == "stop" ? 1 : 0;
        problems.check(stops > 0, "the tour has stops");
        problems.equal(r.stops.size(), stops, "stops written");
        std::ostringstream greyed;
        for (const std::string& png : r.stops) {
            problems.check(identifyPicture(png) == "1024 768", (png + " is a picture of the screen").c_str());
            const std::string tree = fileText(png.substr(0, png.size() - 4) + ".txt");
            problems.check(!tree.empty(), (png + " has its tree").c_str());
            const std::string stop = png.substr(png.rfind('/') + 1);
            // Each window the stop shows is drawn with its content, not left blank.
            const std::vector<ShownWindow> shown = shownWindows(tree);
            problems.check(!shown.empty(), (stop + ": a window is shown").c_str());
            for (const ShownWindow& w : shown) {
                const std::string looks = insideLooks(png, w);
                problems.check(showsItsContent(looks), (stop + ": drawn with its content (" + looks + "): " + w.line).c_str());
            }
            const std::vector<GreyedList> lists = greyedLists(tree);
            for (const std::string& id : tour.greyedStop != nullptr && stop.find(tour.greyedStop) != std::string::npos
                                             ? tour.greyedIds
                                             : std::vector<std::string>{})
                problems.check(std::any_of(lists.begin(), lists.end(), [&](const GreyedList& l) { return l.id == id; }),
                               (stop + ": the list #" + id + " is greyed").c_str());
            for (const GreyedList& list : lists) {
                problems.check(!list.value.empty(),
                               (stop + ": the list #" + list.id + " \"" + list.label + "\" is greyed with no value").c_str());
                greyed << "  " << stop << ": #" << list.id << " \"" << list.label << "\" keeps \"" << list.value << "\"\n";
            }
        }
        std::cout << tour.model << ": greyed lists\n" << (greyed.str().empty() ? "  none\n" : greyed.str());
        return problems.text();
    });
}

INSTANTIATE_TEST_SUITE_P(SampleModels, WholeTourTest, testing::ValuesIn(kTours),
                         [](const testing::TestParamInfo<TourCase>& info) { return std::string(info.param.model); });
