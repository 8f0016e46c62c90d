// The margin page's work area as the page builds it when it opens: a model of 60 papers, each
// with the user's own margins in the per-user store.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchSheetPrinter.h"
#include "Registry.h"
#include "margin_Build.h"
#include "margin_WorkArea.h"
#include "reg_PaperMargins.h"

namespace {

// The benchmark times building and freeing a work area for a list of papers whose margins were
// stored beforehand. An untimed build comes first, because writing the margins needs the registry
// path that it yields. The paper ids in the model and those in the list must agree.
constexpr int kPapers = 60;

std::string marginModel()
{
    std::string papers = "  field 30 \"Software\\\\Zeph\\\\MarginBench\\\\\"\n"
                         "  field 33 \"Software\\\\Zeph\\\\Users\\\\MarginBench\\\\\"\n";
    // The model has six papers; 54 more make 60.
    for (int i = 0; i < kPapers - 6; ++i)
        papers += "  record 10 " + std::to_string(700 + i) + " { name \"Paper " + std::to_string(i) +
                  "\" a 1700 c 1797 b 1796 d 0 }\n";
    return paperModelNamed("margins", papers);
}

void BM_MarginBuildWorkArea(benchmark::State& state)
{
    // The library may call this function several times; the model is written only on the first
    // call, while the printer is opened anew each time.
    static const bool written = writeModel(marginModel());
    SheetPrinter printer(u"Margin bench", "margins.ddd");
    if (!written || !printer.ok) {
        state.SkipWithError("no printer on the margin model");
        return;
    }
    std::vector<WORD> ids;
    for (int i = 0; i < kPapers - 6; ++i)
        ids.push_back(static_cast<WORD>(700 + i));
    // The six papers that the model has of its own; with 700 to 753 above they make 60.
    for (WORD id : {601, 602, 603, 604, 605, 606})
        ids.push_back(id);
    // Keeps a pointer into ids, so the vector must not grow from here on.
    MarginBuildInput in{printer.printer, printer.context, 1, 1, 0, 500, ids.data(), static_cast<LONG>(ids.size())};
    MarginWorkArea* area = nullptr;
    if (!margin_BuildWorkArea(&in, &area)) {
        state.SkipWithError("the work area does not build");
        return;
    }
    for (WORD id : ids) {
        const LONG margins[4] = {10, 20, 30, 40};
        if (reg_WriteUserPaperMarginOriented(printer.printer, printer.context, id, margins, area->registryPath, 1) !=
            kMarginOk) {
            // Leaves by break, not return, so that the work area is still freed; after the error
            // the timed loop runs no iterations.
            state.SkipWithError("the per-user margins are not written");
            break;
        }
    }
    margin_FreeWorkArea(&area);
    for (auto _ : state) {
        // Starts from null each time, and the release is part of the measured time.
        MarginWorkArea* built = nullptr;
        benchmark::DoNotOptimize(margin_BuildWorkArea(&in, &built));
        margin_FreeWorkArea(&built);
    }
}
BENCHMARK(BM_MarginBuildWorkArea)->Unit(benchmark::kMicrosecond);

}  // namespace
