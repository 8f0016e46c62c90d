// The tours run.sh plays (tools/zephprops/tours/MODEL.txt), one a sample model over a machine with
// a printer of every sample model and the device-query printer: each plays to its end, every stop
// is a picture ImageMagick reads at the screen's size beside its window tree, and no message box
// comes up but those the script answers. No drop-down list is greyed with no value: a model that
// leaves a setting out greys its list empty, where a greyed list of a described setting still
// shows the value it keeps; those are listed per stop with their label and value. The controls'
// states agree at every stop (TourStates.h). Each tour plays in a process of its own, as run.sh
// plays it: the device query binds its library once per process.
#include "HostFixture.h"

#include <algorithm>
#include <iostream>
#include <regex>
#include <sstream>

#include "DvqlDevice.h"
#include "TourStates.h"
#include "support/FreshProcess.h"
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

} // namespace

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
        session.start([&] { r = ZP_PlayTour(steps, dir.path(tour.model)); });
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
            for (const std::string& fault : tour_states::stateFaults(tour.model, stop, tree))
                problems.check(false, fault.c_str());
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
