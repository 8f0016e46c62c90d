// libFuzzer target of the constraint engine: the input gives the mode, the item, its new value
// (or none) and the bytes of the DEVMODE buffer and PrinterData block; the check runs on a test
// model whose rules cover every operator, connector and action group.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "DDC_Compiler.h"
#include "DMA_ItemTable.h"
#include "FuzzSetup.h"
#include "Memory.h"
#include "Path.h"
#include "ddd_File.h"
#include "ddm_Context.h"
#include "rule_Engine.h"

namespace {

// Runs one item change through the constraint engine on settings made of fuzz bytes. The model
// text below is compiled, written out and opened once, and all inputs share the result, while the
// settings buffers and the conflict list are new for each input. The first eight bytes describe
// the change and the others fill the DEVMODE, then the PrinterData. The check's answer is not
// compared with anything, so a problem shows only as a crash or a sanitizer report. Every trigger
// in the model names item 265, so changes to that item are the ones that match them.
const char* const kModel = R"(file "fuzz.ddd" {
 version "V:1.0.0" format 5632
 record 4 265 { name "Source" default 1 options [1501 1502] rules7 [1 2] rules8 [1] }
 record 14 1501 { name "one" rules7 [3 4 5] rules8 [1] value value 3 1 }
 record 14 1502 { name "two" rules7 [6 7 8 9] value value 3 2 }
 record 4 262 { name "Paper" default 1 options [1504 1505] id 1706 rules7 [2 3] }
 record 14 1504 { name "A4" value value 3 9 }
 record 14 1505 { name "Custom" id2 1706 rules7 [4] value value 3 262 }
 record 4 8 { name "Size" default 1 options [1507] }
 record 14 1507 { name "nine" value value 2 9 }
 record 10 9 { name "A4" a 1700 c 1701 b 1702 }
 record 10 262 { name "Custom" a 1703 c 1701 b 1702 }
 record 17 1700 { a (2100 2970) b (0 0) }
 record 17 1701 { a (500 500) b (3000 4000) }
 record 17 1702 { a (50 60) b (70 80) }
 record 17 1703 { a (1000 1000) b (3000 3000) }
 record 17 1705 { a (1000 1000) b (2000 2000) }
 record 17 1706 { a (100 100) b (2000 2000) }
 record 5 1 { name "Tray 1" size 1705 value 0 ddmids [262] ids [] }
 record 5 2 { name "Tray 2" size 1705 value 0 ddmids [263] ids [] }
 record 6 5 { name "Bin" size 1705 value 0 ddmids [262] ids [] }
 record 7 701 { trigger (0 0 265 value 3 none) flags 0x0402 text "" conditions [(0 1 7 value 2 1 2) (0 7 11 value 2 2 3)] entries [(0 1 12 value 2 0x8000)] }
 record 7 702 { trigger (0 1 265 value 128 1) flags 0x4C01 text "" conditions [(0 2 11 value 128 2 0) (0 9 262 value 3 262 4) (0 8 7 value 2 1 3)] entries [] }
 record 7 703 { trigger (0 2 265 value 3 2) flags 0x1003 text "" conditions [(0 10 7 value 2 1 3) (0 11 7 value 2 1 4)] entries [] }
 record 7 704 { trigger (0 0 265 value 3 none) flags 0x1406 text "" conditions [(0 12 7 value 2 1 3) (0 3 12 value 2 3 3)] entries [] }
 record 7 705 { trigger (0 0 265 value 3 none) flags 0x1807 text "" conditions [] entries [] }
 record 7 706 { trigger (0 0 265 value 3 none) flags 0x1C08 text "" conditions [(0 5 12 value 2 3 2) (0 6 12 value 2 3 2) (0 4 12 value 2 1 3)] entries [] }
 record 7 707 { trigger (0 0 265 value 3 none) flags 0x200F text "" conditions [(0 1 297 value 6 "Draft" 3)] entries [] }
 record 7 708 { trigger (0 0 265 value 3 none) flags 0x2409 text "" conditions [(0 13 7 value 2 1 3)] entries [] }
 record 7 709 { trigger (0 0 265 value 3 none) flags 0x0804 text "" conditions [(0 1 1313 value 1 1 3)] entries [] }
 record 8 801 { trigger (0 1 265 value 3 1) flags 0x0107 text "" conditions [] entries [] }
 record 20 2001 { value 1 type 3 size 2 elements [1 2 3] }
 record 20 2002 { value 2 type 2 size 2 elements [5 2] }
}
)";

struct Model {
    DddFile primary{};
    DddFile chained{};
    DdmContext context{};
};

Model& model()
{
    static Model m = [] {
        Model made;
        char pattern[] = "/tmp/zeph-rulefuzz-XXXXXX";
        const char* dir = mkdtemp(pattern);
        std::vector<DdcOutput> outputs;
        std::string error;
        // Tested before dir goes into a std::string, which must not be built from a null pointer.
        if (dir == nullptr)
            FuzzSetupFailed("no folder for the model");
        if (!DDC_Compile(kModel, outputs, error))
            FuzzSetupFailed(("the model does not compile: " + error).c_str());
        for (const DdcOutput& out : outputs) {
            std::ofstream file(std::string(dir) + "/" + out.name, std::ios::binary);
            file.write(reinterpret_cast<const char*>(out.bytes.data()), static_cast<std::streamsize>(out.bytes.size()));
            if (!file)
                FuzzSetupFailed("the model's files cannot be written");
        }
        // The file name must stay the one on the first line of kModel, as the compiler's outputs
        // are written under their own names.
        const std::u16string path = PLT_HostPathToWindows(std::string(dir) + "/fuzz.ddd");
        // One path fills both file records, the primary and the chained one.
        if (ddd_OpenModelFiles(path.c_str(), &made.primary, &made.chained) != kDddOk)
            FuzzSetupFailed("the compiled model does not open");
        made.context = DdmContext{&made.primary, &made.chained, nullptr, nullptr, nullptr};
        return made;
    }();
    return m;
}

// The input's second byte indexes this list modulo its 17 entries, so 20 picks entry 3, item 321.
// Adding or removing an entry changes which item an existing corpus input selects. Items 7 and 11
// are here because the model's conditions test them.
constexpr WORD kItems[] = {265, 262, 8, 321, 293, 298, 1333, 1284, 5138, 5163, 5186, 1286, 0x9001, 0x9002, 0x9003, 7, 11};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Comes before the length test, so even an empty first input compiles and opens the model.
    Model& m = model();
    // Eight bytes are the fixed part: mode, item, flags, four value bytes and type. An input of
    // exactly eight is accepted and runs on settings that are all zero.
    if (size < 8)
        return 0;
    const WORD mode = data[0] & 3;
    const WORD item = kItems[data[1] % (sizeof kItems / sizeof kItems[0])];
    // Bit 0 says whether a new value is passed and bit 1 is the lookup argument. A byte of 2
    // therefore means lookup 1 with no value.
    const bool given = (data[2] & 1) != 0;
    const WORD lookup = (data[2] >> 1) & 1;
    DWORD value = 0;
    // Copied rather than cast because data + 3 need not be aligned for a DWORD.
    std::memcpy(&value, data + 3, 4);
    // Gives 1 to 5, for example 9 becomes 5. The model's text value "Draft" has type 6, which must
    // stay out of reach: the engine would take the four fuzz bytes as an address.
    const WORD type = static_cast<WORD>(1 + data[7] % 5); // numbers only: a text value is a pointer
    std::vector<BYTE> devmode(DDM_DEVMODE_SIZE, 0);
    std::vector<BYTE> printerData(DDM_PRINTERDATA_SIZE, 0);
    const size_t rest = size - 8;
    // The DEVMODE is filled first, and the PrinterData gets bytes only once it is full. Whatever a
    // short input does not reach stays zero, and bytes beyond both buffers are ignored.
    const size_t toDevmode = rest < devmode.size() ? rest : devmode.size();
    std::memcpy(devmode.data(), data + 8, toDevmode);
    if (rest > toDevmode) {
        const size_t more = rest - toDevmode;
        std::memcpy(printerData.data(), data + 8 + toDevmode, more < printerData.size() ? more : printerData.size());
    }
    // Static, so the engine is handed the same non-null address for each input.
    static int printer = 0;
    ConflictList* list = rule_NewConflictList();
    // Starts as null so that the GlobalFree below has a defined argument when the check stores no
    // array.
    WORD* changed = nullptr;
    // When no value is given the pointer is null, but item and type are still passed.
    rule_CheckItemChange(mode, &printer, &m.context, devmode.data(), printerData.data(), nullptr, item, type,
                         given ? &value : nullptr, list, &changed, lookup);
    // The array of changed items is the caller's to release, separately from the conflict list.
    // Keeping either would add up over the many inputs of one process.
    GlobalFree(changed);
    rule_FreeConflictList(list);
    return 0;
}
