// The tour run.sh plays (tools/zephprops/tour.txt) over a printer of every sample model and the
// device-query printer: it plays to its end, every stop is a picture ImageMagick reads at the
// screen's size beside its window tree, and no message box comes up but those the script
// answers. The device query binds its library once per process, so the tour plays in a process
// of its own.
#include "HostFixture.h"

#include <algorithm>

#include "DvqlDevice.h"
#include "support/FreshProcess.h"
#include "ZP_Tour.h"

TEST_F(HostTest, TheWholeTourPlaysToItsEnd)
{
    EXPECT_IN_FRESH_PROCESS([this] {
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
        std::string script = fileText(ZEPH_TOUR_FILE);
        const std::string document = "out/ui/document.dm";
        const size_t at = script.find(document);
        if (at != std::string::npos)
            script.replace(at, document.size(), dir.path("document.dm"));
        std::vector<ZpStep> steps;
        std::string error;
        problems.check(ZP_ReadTour(script, &steps, &error), "the tour reads");
        const size_t boxes = PLT_MessageBoxLog().size();
        ZpTourResult r;
        session.start([&] { r = ZP_PlayTour(steps, dir.path("tour")); });
        problems.check(session.finished(), "the tour ends");
        problems.check(r.ok, ("the tour plays: " + r.error).c_str());
        // The only boxes the script answers: the secure and stored jobs' entry dialogs, cancelled
        // without a user id, put the job type back and say so.
        std::vector<std::string> expected(2, "These settings have been changed:\nJob type: Normal print\n");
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
        problems.equal(r.stops.size(), stops, "stops written");
        for (const std::string& png : r.stops) {
            problems.check(identifyPicture(png) == "1024 768", (png + " is a picture of the screen").c_str());
            problems.check(!fileText(png.substr(0, png.size() - 4) + ".txt").empty(), (png + " has its tree").c_str());
        }
        return problems.text();
    });
}
