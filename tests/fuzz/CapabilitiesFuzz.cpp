// libFuzzer target of the device capabilities: the input picks a capability (any index) and
// whether an output is given; the rest is the caller's DEVMODE, of any bytes (its buffer holds at
// least the sizes it declares, as a caller's must). The printer's model is the paper model with a
// custom slot paper, a forbidden bin and its cfg turning the device options on every other run.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "DDC_Compiler.h"
#include "DevMode.h"
#include "FuzzSetup.h"
#include "Path.h"
#include "Spooler.h"
#include "dcap_Capabilities.h"
#include "support/PaperModel.h"

namespace {

// Patches the paper model's text for the named file, and printers() compiles the result. Each edit
// is an exact text match that changes only the first occurrence; a missing anchor stops setup, so
// rewording the paper model cannot silently drop an edit.
std::string modelText(const std::string& file)
{
    std::string text = paperModelNamed(file);
    auto replace = [&text](const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        if (at == std::string::npos)
            FuzzSetupFailed(("the paper model no longer holds " + from).c_str());
        text.replace(at, from.size(), to);
    };
    replace("options [801 802 803 804 805 806]", "options [801 802 803 804 805 806 807]");
    replace("record 14 816 { name \"Manual\" value", "record 14 816 { name \"Manual\" rules7 [1] value");
    // The anchor is put back at the end of the replacement, so the new records land in front of
    // the existing one, whose body carries on unchanged. Option 807, added above, needs record 14
    // 807 from here, which in turn refers to record 10 607 by refid.
    replace("  record 4 7 {",
            "  record 7 951 { trigger (0 0 13 value 2 none) flags 1 text \"\" conditions [(0 1 7 value 2 1 3)] entries [] }\n"
            "  record 14 807 { name \"Slot two\" refkind 10 refid 607 value value 2 263 }\n"
            "  record 10 607 { name \"Slot two\" a 1700 c 1797 b 1796 d 0 }\n"
            "  record 4 5200 { name \"Custom paper\" control 2 default 2 options [901 902] }\n"
            "  record 14 901 { name \"No\" value value 1 0 }\n"
            "  record 14 902 { name \"Yes\" value value 1 1 }\n"
            "  record 4 5201 { name \"Device options\" control 2 default 2 options [903 904] }\n"
            "  record 14 903 { name \"No\" value value 1 0 }\n"
            "  record 14 904 { name \"Yes\" value value 1 1 }\n"
            "  record 4 7 {");
    return text;
}

struct Printers {
    HANDLE plain = nullptr;
    HANDLE withOptions = nullptr;
};

// Builds both printers on the first call only, through the static's initializer, and later inputs
// reuse the open handles. The model files and the cfg are written before any printer is added,
// since each printer's dataFile points at them.
Printers& printers()
{
    static Printers p = [] {
        Printers made;
        char pattern[] = "/tmp/zeph-dcapfuzz-XXXXXX";
        const char* dir = mkdtemp(pattern);
        std::vector<DdcOutput> outputs;
        std::string error;
        if (dir == nullptr)
            FuzzSetupFailed("no folder for the models");
        for (const char* name : {"plain", "devopt"}) {
            const std::string text = modelText(name);
            outputs.clear();
            if (!DDC_Compile(text, outputs, error))
                FuzzSetupFailed(("a model does not compile: " + error).c_str());
            for (const DdcOutput& out : outputs) {
                std::ofstream f(std::string(dir) + "/" + out.name, std::ios::binary);
                f.write(reinterpret_cast<const char*>(out.bytes.data()), static_cast<std::streamsize>(out.bytes.size()));
                if (!f)
                    FuzzSetupFailed("a model's files cannot be written");
            }
        }
        // The stream is a temporary, so the file is flushed and closed by the end of this
        // statement, before the printers are opened.
        if (!(std::ofstream(std::string(dir) + "/devopt2.cfg", std::ios::binary) << "[DME,1]\r\nformdb.mode=1\r\n"))
            FuzzSetupFailed("the cfg cannot be written");
        for (const char* name : {"plain", "devopt"}) {
            PltPrinter printer;
            printer.name = std::u16string(u"Fuzz ") + (name[0] == 'p' ? u"plain" : u"devopt");
            printer.driverName = u"Zeph Driver";
            printer.dataFile = PLT_HostPathToWindows(std::string(dir) + "/" + name + ".ddd");
            printer.forms = paperForms();
            // This form has the same name as the slot paper that modelText adds; change the two
            // together.
            printer.forms.push_back(PltForm{FORM_USER, u"Slot two", {150000, 200000}, {0, 0, 150000, 200000}});
            PLT_AddPrinter(printer);
            std::u16string copy = printer.name;
            if (!OpenPrinterW(copy.data(), name[0] == 'p' ? &made.plain : &made.withOptions, nullptr))
                FuzzSetupFailed("a printer does not open");
        }
        return made;
    }();
    return p;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const Printers& p = printers();
    // A first byte under 40 is the index itself; otherwise both bytes form it, high byte first.
    // Bytes 0x28 0x01 give 0x2801, and the same second byte then also selects an output and the
    // plain printer.
    const WORD index = data[0] < 40 ? data[0] : static_cast<WORD>(data[0] << 8 | data[1]);
    const bool withOutput = (data[1] & 1) != 0;
    HANDLE printer = (data[1] & 2) != 0 ? p.withOptions : p.plain;
    std::vector<uint8_t> devmode(data + 2, data + size);
    const BYTE* caller = nullptr;
    // A two-byte input leaves no DEVMODE bytes, so the caller's pointer stays null.
    if (!devmode.empty()) {
        // The buffer holds what the DEVMODE says it holds.
        devmode.resize(std::max<size_t>(devmode.size(), sizeof(DEVMODEW)));
        DEVMODEW head;
        std::memcpy(&head, devmode.data(), sizeof head);
        // Both sizes are 16-bit, so this grows the block to at most 131070 bytes, zero-filled, and
        // never shrinks it. The pointer is taken afterwards because a resize may move the data.
        devmode.resize(std::max<size_t>(devmode.size(), size_t(head.dmSize) + head.dmDriverExtra));
        caller = devmode.data();
    }
    // The call is told no output size, so this buffer must exceed the largest answer the models
    // can give.
    std::vector<uint8_t> output(withOutput ? 64 * 1024 : 0);
    const LONG count = dcap_DeviceCapabilities(printer, nullptr, index, withOutput ? output.data() : nullptr, caller);
    (void)count;
    return 0;
}
