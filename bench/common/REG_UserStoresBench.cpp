// The per-user stores: a paper's margins read from the user's key, the names of 32 stored
// stamps, and a purge of 100 temp-file records that all stay (their sheet is open).
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "BenchPrinter.h"
#include "Path.h"
#include "Registry.h"
#include "Spooler.h"
#include "ddm_Context.h"
#include "reg_PaperMargins.h"
#include "reg_TempFileRecords.h"
#include "stamp_Store.h"
#include "support/PlainWindow.h"
#include "support/ScratchDir.h"

namespace {

// Times reads of the per-user stores on a printer whose stores were filled beforehand. StoresBench
// writes one paper margin, fills the stamp store to its limit and records 100 temp files against a
// live window; ready stays true only if every step worked, and the benchmarks skip without it. The
// timed calls must use the same printer, context and keys as the setup. This base is the one field
// 30 of the model names.
constexpr char16_t kMachineBase[] = u"Software\\Zeph\\Stores\\";
constexpr char16_t kTempKey[] = u"Software\\Zeph\\Stores Bench\\TempFile";

struct StoresBench {
    StoresBench()
    {
        const LONG margins[4] = {10, 20, 30, 40};
        // The paper 9, the machine base and the 1 are repeated in the margin benchmark; a
        // different value there would read another entry.
        ready = context != nullptr &&
                reg_WriteUserPaperMarginOriented(printer, context, 9, margins, kMachineBase, 1) == kMarginOk;
        DWORD count = 0;
        ready = ready && stamp_Count(printer, &count, context) == kStampOk;
        // Starts at the number already stored, so only the missing stamps are added: with 5
        // present, i runs from 5.
        for (DWORD i = count; ready && i < kStampMaxStored; ++i) {
            StampRecord record{};
            // One character tells the names apart: i = 0 gives A, 25 gives Z, and 26 to 31 go on
            // with the characters after Z.
            const std::u16string stamp = u"Bench stamp " + std::u16string(1, static_cast<char16_t>(u'A' + i));
            std::memcpy(record.name, stamp.c_str(), (stamp.size() + 1) * sizeof(WCHAR));
            ready = stamp_Save(printer, &record, context) == kStampOk;
        }
        // A made-up handle value that only has to be the same for the window and the temp-file
        // entries.
        const auto instance = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x7000));
        window = PlainWindow(nullptr, instance);
        for (int i = 0; ready && i < 100; ++i) {
            const std::string file = base.dir.path("doc" + std::to_string(i) + ".tmp");
            std::ofstream(file) << "settings";
            ready = reg_AddVorezoZidTempEntry(kTempKey, PLT_HostPathToWindows(file).c_str(), window, instance) == 1;
        }
    }
    // Runs before the members are destroyed, so the window goes first and base closes its context
    // and printer afterwards.
    ~StoresBench() { DestroyWindow(window); }
    // Must stay declared ahead of printer and context: members are initialised in declaration
    // order, and those two copy their values from it. base remains the owner.
    BenchPrinter base{u"Stores bench", R"(
file "ustore.ddd" { identifier "ustore" version "V:1.0.0" format 5632 model "Bench Stores" chain "ustore2.ddd"
  field 30 "Software\\Zeph\\Stores\\"
  field 33 "Software\\Zeph\\Users\\Stores\\" }
file "ustore2.ddd" { identifier "ustore2" version "V:1.0.0" format 1024 model "second" }
)", "ustore.ddd"};
    HANDLE printer = base.printer;
    DdmContext* context = base.context;
    HWND window = nullptr;
    bool ready = false;
};

StoresBench& storesBench()
{
    static StoresBench b;
    return b;
}

void BM_RegGetPaperMarginFromTheUsersKey(benchmark::State& state)
{
    StoresBench& b = storesBench();
    if (!b.ready) {
        state.SkipWithError("the stores could not be set up");
        return;
    }
    LONG margins[4] = {};
    for (auto _ : state) {
        const SHORT got = reg_GetPaperMargin(b.printer, b.context, 9, margins, kMachineBase, nullptr, 1, 2);
        benchmark::DoNotOptimize(got);
        benchmark::DoNotOptimize(margins);
    }
}
BENCHMARK(BM_RegGetPaperMarginFromTheUsersKey);

void BM_StampListNamesOf32(benchmark::State& state)
{
    StoresBench& b = storesBench();
    if (!b.ready) {
        state.SkipWithError("the stores could not be set up");
        return;
    }
    // Ample room: a name is 13 characters, so 32 of them with terminators take 32 * 14 = 448 of
    // the 2048.
    std::vector<WCHAR> names(2048);
    for (auto _ : state) {
        // Both are passed by address, so they are set afresh each round; size is in bytes, 2048 *
        // 2 = 4096.
        DWORD count = 0, size = DWORD(names.size() * sizeof(WCHAR));
        const int got = stamp_ListNames(b.printer, names.data(), &count, &size, b.context);
        benchmark::DoNotOptimize(got);
        benchmark::DoNotOptimize(names.data());
    }
}
BENCHMARK(BM_StampListNamesOf32);

void BM_TempFilePurgeOf100LiveRecords(benchmark::State& state)
{
    StoresBench& b = storesBench();
    if (!b.ready) {
        state.SkipWithError("the stores could not be set up");
        return;
    }
    // The window is still open, so the records stay and each round goes through the same 100. Were
    // they removed, later rounds would time an empty key.
    for (auto _ : state)
        reg_PurgeVorezoZidTempKey(kTempKey);
}
BENCHMARK(BM_TempFilePurgeOf100LiveRecords)->Unit(benchmark::kMillisecond);

}  // namespace
