// The PJL job header of a JOBATTR fax model whose every record is conditioned, with ten fax
// destinations, without and with the outside library's attributes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchAccessor.h"
#include "DDC_Compiler.h"
#include "DMA_Context.h"
#include "Path.h"
#include "Spooler.h"
#include "System.h"
#include "ddm_Context.h"
#include "ddm_Value.h"
#include "pjl_Header.h"

namespace {

// Builds a fax model as text, compiles it into the shared driver folder, fills the item values and
// a block of ten destinations, and times the writing of the job header from them. The description
// decides which header records exist and on which items they are conditioned; Bench sets those
// items and collects the rest in info, which pjl_WriteJobHeader reads. Clock and user name are
// fixed for the run, so the header does not change from round to round. The context, info and the
// blocks it points to live in one static Bench, shared by both settings of the library switch.
std::string description()
{
    std::string text = "file \"pjlbench.ddd\" {\n identifier \"pjl\" version \"V:1.0.0\" format 5632 model \"Pjl Bench\""
                       " chain \"\"\n field 2 2000\n field 20 \"libzqjcl.so\"\n field 23 1\n field 24 10\n"
                       " field 25 220\n field 26 0x46240004\n"
                       " record 15 1 { command \"@PJL JOB MODE=\" second \"FAX\" conditions [(0 2 18 value 2 9 4)] }\n";
    // Each entry is a value id, one space, and the second text with its quotes, ready to be pasted
    // into the description.
    const char* values[] = {"18 \"@QTY=\"", "16 \"@DUP=\"", "0x9026 \"@JOBN=\"", "8193 \"@USER=\"", "338 \"@NOTE=\"",
                            "1834 \"@TRAY=\"", "0x8010 \"@TIME=\"", "410 \"@PAPR=\"", "412 \"@FEED=\"",
                            "435 \"@BOX=\"", "446 \"@ECO=\"", "321 \"@LAY=\""};
    // Record 1 is written above, so the twelve entries take ids 2 to 13 and the closing "%" record
    // gets 14.
    int id = 2;
    for (const char* v : values) {
        const std::string s(v);
        // Splits at the first space: 18 "@QTY=" gives the value 18 and the text "@QTY=", still
        // quoted. An entry without a space would break the record.
        const size_t space = s.find(' ');
        text += " record 15 " + std::to_string(id++) + " { value " + s.substr(0, space) +
                " command \"@PJL SET JOBATTR=\" second " + s.substr(space + 1) +
                " conditions [(0 2 18 value 2 9 1) (0 5 446 value 8 9 4)] }\n";
    }
    text += " record 15 " + std::to_string(id++) + " { command \"%\" conditions [(0 2 18 value 2 9 4)] }\n}\n";
    return text;
}

struct Bench {
    Bench()
    {
        std::vector<DdcOutput> outputs;
        std::string message;
        if (!DDC_Compile(description(), outputs, message))
            return;
        for (const DdcOutput& out : outputs)
            std::ofstream(dir.path(out.name), std::ios::binary)
                .write(reinterpret_cast<const char*>(out.bytes.data()), static_cast<std::streamsize>(out.bytes.size()));
        std::error_code error;
        // The file name must be the one field 20 of the description gives. The folder is shared,
        // so a copy already there is kept, and the error_code form keeps a failed copy from
        // throwing.
        std::filesystem::copy_file(ZQJCL_PATH, dir.path("libzqjcl.so"), std::filesystem::copy_options::skip_existing,
                                   error);
        PltPrinter p;
        p.name = u"Pjl bench";
        p.dataFile = PLT_HostPathToWindows(dir.path("pjlbench.ddd"));
        PLT_AddPrinter(p);
        std::u16string name = p.name;
        OpenPrinterW(name.data(), &printer, nullptr);
        context = ddm_OpenContext(printer);
        BYTE* dm = devmode.data();
        BYTE* pd = printerData.data();
        // Items 18 and 446 matter most here: the records' conditions are tested on them, so
        // changing 2 or 1 changes which records reach the header.
        const std::pair<WORD, LONG> numbers[] = {{18, 2},   {16, 2},   {410, 9},  {412, 2},  {446, 1},  {321, 2},
                                                 {451, 8},  {452, 30}, {1834, 5}, {1835, 3}, {380, 10}, {5142, 1},
                                                 {5203, 1}, {5127, 1}, {5145, 1}};
        for (const auto& [item, value] : numbers)
            ddm_SetItemNumber(item, dm, pd, value);
        const char16_t* note = u"Desk 4";
        // Sizes are in bytes and count the terminator: "Desk 4" is (6 + 1) * 2 = 14. The value is
        // handed over as the address of the pointer, not as the pointer itself.
        ddm_SetValue(338, dm, pd, DDM_TYPE_STRING, 14, &note);
        const char16_t* box = u"0042";
        ddm_SetValue(435, dm, pd, DDM_TYPE_STRING, 10, &box);
        const char16_t* prefix = u"9";
        ddm_SetValue(5141, dm, pd, DDM_TYPE_STRING, 4, &prefix);
        const char16_t* owner = u"Bench user";
        ddm_SetValue(5121, dm, pd, DDM_TYPE_STRING, 22, &owner);
        // Ten destinations of both box kinds.
        block.resize(sizeof(DmaFaxHeader) + 10 * sizeof(DmaRecord5));
        // The block is one header followed directly by its records, and count has to agree with
        // the records the resize made room for.
        DmaFaxHeader header{};
        std::memcpy(header.tag, u"DFAX001", 16);
        header.count = 10;
        std::memcpy(block.data(), &header, sizeof header);
        for (int i = 0; i < 10; ++i) {
            // The zeroed record supplies the terminators: the copies below take the characters
            // only, for example 8 bytes for the four of "Attn".
            DmaRecord5 r{};
            const std::u16string number = u"0312555" + std::u16string(1, char16_t(u'0' + i));
            std::memcpy(r.item1795, number.data(), number.size() * 2);
            r.item1796 = 2;
            // The next field alternates with i: 1 for even and 2 for odd, five destinations of
            // each kind.
            r.item1811 = static_cast<WORD>(1 + i % 2);
            r.item1812 = 12;
            std::memcpy(r.item1813, u"pw", 4);
            std::memcpy(r.item1816, u"1,22", 8);
            std::memcpy(r.item1817, u"Attn", 8);
            // Record i lies at sizeof header + i * sizeof r; copying bytes avoids any demand on
            // the alignment of the byte vector.
            std::memcpy(block.data() + sizeof header + i * sizeof r, &r, sizeof r);
        }
        // Both ends are inclusive, so 0 to 9 covers the ten records. The range points into block,
        // which must not be resized from here on.
        range = {0, 9, block.data()};
        // info keeps bare pointers to this object's own members, so a Bench must stay where it was
        // built.
        info.devmode = dm;
        info.printerData = pd;
        info.documentName = u"Quarterly report.txt";
        info.librarySwitch = 1;
        info.faxRange = &range;
        info.printer = printer;
        const SYSTEMTIME now{2026, 12, 2, 31, 9, 5, 7, 0};
        PLT_SetLocalTime(&now);
        PLT_SetUserName(u"bench");
    }
    ~Bench()
    {
        PLT_SetLocalTime(nullptr);
        PLT_SetUserName(nullptr);
        ddm_CloseContext(context);
        ClosePrinter(printer);
    }
    ScratchDir& dir = benchDriverFolder();
    HANDLE printer = nullptr;
    DdmContext* context = nullptr;
    std::vector<BYTE> devmode = std::vector<BYTE>(DDM_DEVMODE_SIZE);
    std::vector<BYTE> printerData = std::vector<BYTE>(DDM_PRINTERDATA_SIZE);
    std::vector<BYTE> block;
    FaxRange range{};
    JobHeaderInfo info{};
};

// state.range(0): the library switch. The outside library is loaded and freed within every header
// that asks it, so with the switch on the loader's cost is measured too.
void BM_PjlWriteJobHeader(benchmark::State& state)
{
    static Bench b;
    // Set on every call, because the static Bench is shared by both runs and keeps the switch of
    // the previous one.
    b.info.librarySwitch = static_cast<LONG>(state.range(0));
    const int estimate = pjl_EstimateHeaderSize(b.context, b.info.documentName);
    // At least one byte, so that a failed estimate still gives a valid pointer; the trial write
    // below then decides whether to skip.
    std::vector<BYTE> buffer(estimate > 0 ? static_cast<size_t>(estimate) : 1);
    int written = pjl_WriteJobHeader(b.context, &b.info, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (written <= 0) {
        state.SkipWithError("the header cannot be written");
        return;
    }
    for (auto _ : state) {
        written = pjl_WriteJobHeader(b.context, &b.info, buffer.data(), static_cast<DWORD>(buffer.size()));
        benchmark::DoNotOptimize(written);
    }
    state.counters["header_bytes"] = written;
}
BENCHMARK(BM_PjlWriteJobHeader)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
