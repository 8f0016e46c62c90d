// The constraint engine: the check of one item whose option carries 20 kind-7 rules of three
// conditions each, a third of them with a paper test.
#include <benchmark/benchmark.h>

#include "BenchAccessor.h"

#include <fstream>
#include <string>
#include <vector>

#include "DDC_Compiler.h"
#include "DMA_ItemTable.h"
#include "Memory.h"
#include "Path.h"
#include "ddd_File.h"
#include "ddm_Context.h"
#include "ddm_Value.h"
#include "rule_Engine.h"
#include "support/ScratchDir.h"

namespace {

constexpr int kRules = 20;

// One pass over the rules builds both lists: each turn adds its number to the list in option 1501
// and its record to the block at the end of the file.
std::string description()
{
    std::string refs;
    std::string rules;
    // The second and third conditions move with r, so no two rules are alike: rule 1 compares with
    // 6 and 101, rule 20 with 25 and 120.
    for (int r = 1; r <= kRules; ++r) {
        refs += std::to_string(r) + " ";
        // Rules 3, 6, 9, 12, 15 and 18 take the first flags, six of the twenty.
        const char* flags = r % 3 == 0 ? "0x0402" : "2";
        // Item 7 is 1 and item 11 is 2: the first two hold, the third ends the group and fails.
        rules += " record 7 " + std::to_string(700 + r) + " { trigger (0 0 265 value 3 none) flags " + flags +
                 " text \"\" conditions [(0 1 7 value 2 1 1) (0 2 11 value 2 " + std::to_string(r + 5) +
                 " 1) (0 1 12 value 2 " + std::to_string(r + 100) + " 3)] entries [] }\n";
    }
    return "file \"rules.ddd\" { version \"V:1.0.0\" format 5632\n"
           " record 4 265 { name \"Source\" control 2 default 1 options [1501] }\n"
           " record 14 1501 { name \"one\" rules7 [" + refs + "] value value 3 1 }\n"
           " record 10 9 { name \"A4\" a 1700 c 1700 b 1700 }\n"
           " record 17 1700 { a (2100 2970) b (0 0) }\n"
           " record 17 1705 { a (1000 1000) b (2200 3000) }\n"
           " record 5 1 { name \"Tray 1\" size 1705 value 0 ddmids [262] ids [] }\n" +
           rules + "}\n";
}

// Compiles the text, writes the outputs to a scratch folder and opens the model from there. A
// failed compile or open leaves ok false, and then neither the check nor the close runs.
struct Model {
    Model()
    {
        benchDriverFolder();
        std::vector<DdcOutput> outputs;
        std::string message;
        if (!DDC_Compile(description(), outputs, message))
            return;
        // Each stream is a temporary that closes at the end of its statement, so the files are
        // written out before the open below.
        for (const DdcOutput& out : outputs)
            std::ofstream(dir.path(out.name), std::ios::binary)
                .write(reinterpret_cast<const char*>(out.bytes.data()), static_cast<std::streamsize>(out.bytes.size()));
        const std::u16string path = PLT_HostPathToWindows(dir.path("rules.ddd"));
        ok = ddd_OpenModelFiles(path.c_str(), &primary, &chained) == kDddOk;
        // The context points at this object's own members, so a Model must not be copied or moved.
        context = DdmContext{&primary, &chained, nullptr, nullptr, nullptr};
    }
    ~Model()
    {
        // This runs before the members are destroyed, so the model files are closed before their
        // folder goes.
        if (ok)
            ddd_CloseModelFiles(&primary, &chained);
    }
    ScratchDir dir;
    DddFile primary{};
    DddFile chained{};
    DdmContext context{};
    bool ok = false;
};

void BM_RuleCheckItemWith20Rules(benchmark::State& state)
{
    // Static, because the library may call this function several times to settle the iteration
    // count; the model is compiled once.
    static Model model;
    std::vector<BYTE> devmode(DDM_DEVMODE_SIZE), printerData(DDM_PRINTERDATA_SIZE);
    ddm_SetItemNumber(7, devmode.data(), printerData.data(), 1);
    ddm_SetItemNumber(11, devmode.data(), printerData.data(), 2);
    // 9 is the number of the A4 record in the model text.
    ddm_SetItemNumber(262, devmode.data(), printerData.data(), 9);
    static int printer = 0;
    const WORD value = 1;
    ConflictList* list = rule_NewConflictList();
    WORD* changed = nullptr;
    // An untimed check first confirms the expected result. If the model did not open, the check is
    // not called and changed stays null.
    if (!model.ok || rule_CheckItemChange(0, &printer, &model.context, devmode.data(), printerData.data(), nullptr, 265,
                                          DDM_TYPE_WORD, &value, list, &changed, 0) != 0 ||
        list->relatedCount != 7) {
        state.SkipWithError("the rule model did not check");
    } else {
        for (auto _ : state) {
            // Frees the previous check's list before the pointer is overwritten, inside the
            // measured time. The last list is freed after the loop.
            GlobalFree(changed);
            benchmark::DoNotOptimize(rule_CheckItemChange(0, &printer, &model.context, devmode.data(),
                                                          printerData.data(), nullptr, 265, DDM_TYPE_WORD, &value,
                                                          list, &changed, 0));
        }
    }
    GlobalFree(changed);
    rule_FreeConflictList(list);
}
BENCHMARK(BM_RuleCheckItemWith20Rules)->Unit(benchmark::kMicrosecond);

}  // namespace
