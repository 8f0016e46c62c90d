// The real sheets as a user meets them, through zephprops' host on libzephui.so: the class-4
// printer's preferences opened, its first page painted and the sheet closed by OK; page 1 of the
// third variant and page 2 (layout) opened and written to a PNG; the device sheet opened on page
// 6 and written to a PNG; and each sample model's whole tour, every stop composed without its PNG.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "DvqlDevice.h"
#include "Machine.h"
#include "Path.h"
#include "Spooler.h"
#include "ZP_Host.h"
#include "ZP_Tour.h"

namespace {

const char* const kSamples[][2] = {
    {"Zeph Class 1", "class1"},          {"Zeph Class 1 Second", "class1"}, {"Zeph Class 3", "class3"},
    {"Zeph Class 4", "class4"},          {"Zeph Class 4 Fax", "class4fax"},  {"Zeph Multifunction", "variant2"},
    {"Zeph Variant 3", "variant3"},      {"Zeph Color Class 2", "colour2"}, {"Zeph Device Options", "deviceoptions"},
};

std::string scratch()
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zeph-sheet-bench";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

bool machineWithSamples(const std::string& dir)
{
    std::string error;
    if (!PLT_NewMachine(dir + "/machine", "", &error))
        return false;
    const std::string driver = ZEPH_DRIVER_DIR;
    for (const auto& sample : kSamples) {
        std::string model = driver;
        model.append("/").append(sample[1]).append(".ddd");
        ZP_AddPrinter(PLT_Utf8ToWide(sample[0]), std::string(driver).append("/libzephui.so"), model);
    }
    // The device-query printer on a network port whose device answers the tour's script.
    std::ifstream file(ZEPH_DEVICE_SCRIPT);
    std::stringstream text;
    text << file.rdbuf();
    PltDvqlScript script;
    std::string line;
    if (!file || !PLT_ParseDvqlScript(text.str(), &script, &line))
        return false;
    PLT_SetDvqlScript("IP_192.168.0.50", script);
    ZP_AddPrinter(u"Zeph Device Query", driver + "/libzephui.so", driver + "/devicequery.ddd", u"IP_192.168.0.50");
    return true;
}

std::vector<ZpStep> steps(const std::string& text)
{
    std::vector<ZpStep> read;
    std::string error;
    ZP_ReadTour(text, &read, &error);
    return read;
}

void PreferencesOpenPaintOk(benchmark::State& state)
{
    const std::string dir = scratch();
    if (!machineWithSamples(dir)) {
        state.SkipWithError("no machine");
        return;
    }
    const std::vector<ZpStep> tour = steps("open preferences \"Zeph Class 4\"\nok\n");
    for (auto _ : state) {
        const ZpTourResult r = ZP_PlayTour(tour, dir + "/out");
        if (!r.ok || r.sheets.size() != 1 || r.sheets[0].sheetResult != 1)
            state.SkipWithError("the sheet did not close by OK");
    }
    PLT_ClearPrinters();
}
BENCHMARK(PreferencesOpenPaintOk)->Unit(benchmark::kMillisecond);

// A tour of one sheet with one stop, played as often as the benchmark asks.
void playOneStop(benchmark::State& state, const char* script, const char* failure)
{
    const std::string dir = scratch();
    if (!machineWithSamples(dir)) {
        state.SkipWithError("no machine");
        return;
    }
    const std::vector<ZpStep> tour = steps(script);
    for (auto _ : state) {
        const ZpTourResult r = ZP_PlayTour(tour, dir + "/out");
        if (!r.ok || r.stops.size() != 1)
            state.SkipWithError(failure);
    }
    PLT_ClearPrinters();
}

// Page 1 in its third variant (the fullest table): the sheet opened, the page written to a PNG at
// a stop, the sheet cancelled. Within 30 ms.
void Page1Variant3OpenPaintPng(benchmark::State& state)
{
    playOneStop(state, "open preferences \"Zeph Variant 3\"\nstop page1\ncancel\n", "no picture of page 1");
}
BENCHMARK(Page1Variant3OpenPaintPng)->Unit(benchmark::kMillisecond);

// The device sheet of the device-options model opened on page 6 (its 44 option rows, trays and
// address) and that page written to a PNG, the sheet cancelled. Within 30 ms.
void DeviceSheetPage6OpenPaintPng(benchmark::State& state)
{
    playOneStop(state, "open properties \"Zeph Device Options\"\ntabpage 1\nstop page6\ncancel\n",
                "no picture of page 6");
}
BENCHMARK(DeviceSheetPage6OpenPaintPng)->Unit(benchmark::kMillisecond);

// Page 2 (layout) with its preview: the sheet opened on page 1, page 2 chosen and written to a
// PNG at a stop, the sheet cancelled. Within 20 ms.
void Page2OpenPaintPng(benchmark::State& state)
{
    playOneStop(state, "open preferences \"Zeph Class 1\"\ntabpage 1\nstop page2\ncancel\n", "no picture of page 2");
}
BENCHMARK(Page2OpenPaintPng)->Unit(benchmark::kMillisecond);

// One model's tour as run.sh plays it (tools/zephprops/tours/MODEL.txt): every stop opened, painted
// and closed, the screen composed and its tree described at each stop, no PNG written. Within 1 s.
void ModelTour(benchmark::State& state, const char* model)
{
    const std::string dir = scratch();
    if (!machineWithSamples(dir)) {
        state.SkipWithError("no machine");
        return;
    }
    std::ifstream file(std::string(ZEPH_TOURS_DIR "/") + model + ".txt");
    std::stringstream text;
    text << file.rdbuf();
    std::string script = text.str();
    const size_t out = script.find("out/ui/document.dm");
    if (out != std::string::npos)
        script.replace(out, 18, dir + "/document.dm");
    const std::vector<ZpStep> tour = steps(script);
    if (!file || tour.empty()) {
        state.SkipWithError("no tour");
        return;
    }
    for (auto _ : state) {
        const ZpTourResult r = ZP_PlayTour(tour, dir + "/out", {false, false});
        if (!r.ok)
            state.SkipWithError(r.error.c_str());
    }
    PLT_ClearPrinters();
}
BENCHMARK_CAPTURE(ModelTour, class1, "class1")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ModelTour, class4, "class4")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ModelTour, variant3, "variant3")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ModelTour, deviceoptions, "deviceoptions")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ModelTour, devicequery, "devicequery")->Unit(benchmark::kMillisecond);

} // namespace
