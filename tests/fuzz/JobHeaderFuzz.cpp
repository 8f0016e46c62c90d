// libFuzzer target of the PJL job header: the input's first byte picks a test model (plain,
// JOBATTR, fax in both forms), the next ones are the DEVMODE buffer and the PrinterData block, and
// the rest is both the fax destination block (any bytes through pjl_LoadFaxSendList) and the
// document name. The header is written into a buffer of exactly the estimate's size.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "DDC_Compiler.h"
#include "FuzzSetup.h"
#include "Path.h"
#include "Spooler.h"
#include "common/PjlModels.h"
#include "ddm_Context.h"
#include "ddm_Value.h"
#include "pjl_Fax.h"
#include "pjl_Header.h"

namespace {

// Writes PJL job headers from fuzz bytes for one of four printers, whose models are compiled,
// written to a temporary folder and opened on the first non-empty input, then shared by all later
// ones. Each input is cut in order into a model choice, the DEVMODE, the PrinterData and a
// remainder that serves several fields at once. The estimate must come before the write because it
// sizes the output buffer. A record that cannot be read, or a header longer than its estimate, is
// reported through FuzzSetupFailed.
constexpr int kModels = 4;

struct Models {
    HANDLE printer[kModels] = {};
    DdmContext* context[kModels] = {};
};

Models& models()
{
    static Models made = [] {
        Models m;
        char pattern[] = "/tmp/zeph-pjlfuzz-XXXXXX";
        const char* dir = mkdtemp(pattern);
        // The lines below build strings from dir without another test, so they count on
        // FuzzSetupFailed not returning.
        if (dir == nullptr)
            FuzzSetupFailed("no folder for the models");
        const std::string descriptions[kModels] = {kPjlPlainModel, kPjlJobAttrModel, faxModel("fuzzfax1", 0),
                                                   faxModel("fuzzfax2", kPjlOptJobAttr | kPjlOptFaxForm2)};
        // Runs parallel to descriptions: entry i must be the base name of the .ddd file that
        // description i compiles to, since the printer's dataFile is built from it.
        const char* names[kModels] = {"pjlplain", "pjlattr", "fuzzfax1", "fuzzfax2"};
        for (int i = 0; i < kModels; ++i) {
            std::vector<DdcOutput> outputs;
            std::string error;
            if (!DDC_Compile(descriptions[i], outputs, error))
                FuzzSetupFailed(("a model does not compile: " + error).c_str());
            for (const DdcOutput& out : outputs) {
                std::ofstream f(std::string(dir) + "/" + out.name, std::ios::binary);
                f.write(reinterpret_cast<const char*>(out.bytes.data()), static_cast<std::streamsize>(out.bytes.size()));
                if (!f)
                    FuzzSetupFailed("a model cannot be written");
            }
            PltPrinter printer;
            // One digit tells the printers apart ("Fuzz pjl 0" to "Fuzz pjl 3"), which works for
            // up to ten models.
            printer.name = u"Fuzz pjl " + std::u16string(1, char16_t(u'0' + i));
            printer.driverName = u"Zeph Driver";
            printer.dataFile = PLT_HostPathToWindows(std::string(dir) + "/" + names[i] + ".ddd");
            PLT_AddPrinter(printer);
            std::u16string copy = printer.name;
            if (!OpenPrinterW(copy.data(), &m.printer[i], nullptr) ||
                (m.context[i] = ddm_OpenContext(m.printer[i])) == nullptr)
                FuzzSetupFailed("a printer does not open");
        }
        return m;
    }();
    return made;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    DdmContext* context = models().context[data[0] % kModels];
    ++data;
    --size;
    std::vector<BYTE> devmode(DDM_DEVMODE_SIZE);
    std::vector<BYTE> printerData(DDM_PRINTERDATA_SIZE);
    // A short input fills the DEVMODE first and leaves the other bytes zero. With ten bytes more
    // than the DEVMODE holds, b is 10 and restSize is 0.
    const size_t a = std::min(size, devmode.size());
    std::memcpy(devmode.data(), data, a);
    const size_t b = std::min(size - a, printerData.size());
    std::memcpy(printerData.data(), data + a, b);
    const uint8_t* rest = data + a + b;
    const size_t restSize = size - a - b;

    // The rest as a fax destination block: refused, or every record read.
    WORD count = 0;
    BYTE* block = pjl_LoadFaxSendList(nullptr, static_cast<DWORD>(restSize), restSize != 0 ? rest : nullptr, &count);
    FaxRange range{};
    DmaRecord5 record;
    for (WORD i = 0; block != nullptr && i < count; ++i)
        if (!pjl_GetFaxDestination(block, i, &record))
            FuzzSetupFailed("a record the count names cannot be read");
    // The rest as the document name too (at most 300 characters).
    std::u16string name(std::min<size_t>(restSize / 2, 300), u'\0');
    // Two bytes make one character and an odd last byte is dropped: 7 bytes give 3 characters, 700
    // give the full 300.
    if (!name.empty())
        std::memcpy(name.data(), rest, name.size() * 2);
    // info only borrows these buffers, so they, the range and the fax block must live until the
    // header is written.
    JobHeaderInfo info{};
    info.devmode = devmode.data();
    info.printerData = printerData.data();
    info.documentName = name.c_str();
    info.item8201Flag = restSize > 0 ? rest[0] & 1 : 0;
    std::memcpy(info.item8201Text, devmode.data() + 1000, sizeof info.item8201Text);
    // The casts keep the low 16 bits, so large inputs wrap: a restSize of 70000 gives 4464 here.
    info.bookletSheets = static_cast<WORD>(restSize);
    info.secondSideStart = static_cast<WORD>(restSize * 7);
    // Without the count test, count - 1 would wrap to 65535 for an empty block.
    if (block != nullptr && count > 0) {
        range = {0, static_cast<WORD>(count - 1), block};
        info.faxRange = &range;
    }
    const int estimate = pjl_EstimateHeaderSize(context, info.documentName);
    if (estimate > 0) {
        std::vector<BYTE> out(static_cast<size_t>(estimate));
        const int written = pjl_WriteJobHeader(context, &info, out.data(), static_cast<DWORD>(out.size()));
        if (written > estimate)
            FuzzSetupFailed("the header passed its buffer");
    }
    // Freed only now because info.faxRange may point to the block during the write.
    pjl_FreeFaxSendList(block);
    return 0;
}
