// libFuzzer target of the user-interface library's entry points as an application or the system
// calls them: the input picks the entry, the sizes the caller declares (each buffer exactly that
// large, so that a read or write past it is caught) and the DEVMODE bytes; the document events run
// on a printer context whose device answers the received-block size and the DC DEVMODE from the
// input. Pointers the calls carry are the caller's own and stay valid; everything they point at
// and every size is the input's.
//   byte 0        entry: 0 sheet copy without UI, 1 convert, 2 document properties, 3 print query,
//                 4 document events
//   bytes 1..4    mode or event codes
//   bytes 5..8    declared sizes (cbOut, size, error buffer, event in and out sizes)
//   bytes 9..12   the device's answer to the received-block size query
//   the rest      the DEVMODE (its buffer holds at least what it declares)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "CommonSheetUi.h"
#include "DDC_Compiler.h"
#include "DevMode.h"
#include "FuzzSetup.h"
#include "GdiDevice.h"
#include "GdiPrinter.h"
#include "Loader.h"
#include "Memory.h"
#include "Path.h"
#include "Spooler.h"
#include "User.h"
#include "esc_Records.h"
#include "evt_Events.h"
#include "evt_Node.h"
#include "sheet_Host.h"
#include "support/PaperModel.h"
#include "util_Module.h"
#include "zephui_Exports.h"

namespace {

constexpr char16_t kPrinter[] = u"Fuzz Entries";

int answerEveryBox(HWND, LPCWSTR, LPCWSTR, UINT)
{
    return IDOK;
}

struct Machine {
    HANDLE printer = nullptr;
    GdiPngResponder responder;
};

Machine& machine()
{
    static Machine* m = [] {
        auto* made = new Machine;
        char pattern[] = "/tmp/zeph-uientryfuzz-XXXXXX";
        const char* dir = mkdtemp(pattern);
        if (dir == nullptr)
            FuzzSetupFailed("no folder for the model");
        std::vector<DdcOutput> outputs;
        std::string error;
        if (!DDC_Compile(paperModelNamed("entries"), outputs, error))
            FuzzSetupFailed(("the model does not compile: " + error).c_str());
        for (const DdcOutput& out : outputs) {
            std::ofstream f(std::string(dir) + "/" + out.name, std::ios::binary);
            f.write(reinterpret_cast<const char*>(out.bytes.data()), static_cast<std::streamsize>(out.bytes.size()));
            if (!f)
                FuzzSetupFailed("the model's files cannot be written");
        }
        // The library's own module is the stand-in driver library beside the resource file it
        // names, as in the driver's folder.
        std::error_code copied;
        std::filesystem::copy_file(ZEPH_RESOURCE_FILE, std::string(dir) + "/zephres.zrs", copied);
        if (!copied)
            std::filesystem::copy_file(ZEPHFIXTURE_PATH, std::string(dir) + "/libzephfixture.so", copied);
        if (copied)
            FuzzSetupFailed("the resource file or the driver library cannot be placed");
        HMODULE own = LoadLibraryW(PLT_HostPathToWindows(std::string(dir) + "/libzephfixture.so").c_str());
        if (own == nullptr)
            FuzzSetupFailed("the driver library does not load");
        util_SetModuleHandle(own);
        PltPrinter printer;
        printer.name = kPrinter;
        printer.driverName = u"Zeph Driver";
        printer.dataFile = PLT_HostPathToWindows(std::string(dir) + "/entries.ddd");
        printer.forms = paperForms();
        PLT_AddPrinter(printer);
        std::u16string name = kPrinter;
        if (!OpenPrinterW(name.data(), &made->printer, nullptr))
            FuzzSetupFailed("the printer does not open");
        PLT_SetMessageBoxHook(answerEveryBox);
        GDI_UsePngResponder(&made->responder);
        return made;
    }();
    return *m;
}

DWORD dword(const uint8_t* at)
{
    DWORD value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// The caller's DEVMODE: a buffer at least as large as the sizes it declares.
std::vector<uint8_t> callerDevmode(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> devmode(data, data + size);
    if (devmode.empty())
        return devmode;
    devmode.resize(std::max<size_t>(devmode.size(), sizeof(DEVMODEW)));
    DEVMODEW head;
    std::memcpy(&head, devmode.data(), sizeof head);
    devmode.resize(std::max<size_t>(devmode.size(), size_t(head.dmSize) + head.dmDriverExtra));
    return devmode;
}

// A block of exactly n bytes on the heap, so that the sanitizer sees its end.
struct Exact {
    explicit Exact(size_t n) : bytes(new uint8_t[n == 0 ? 1 : n]()), size(n) {}
    ~Exact() { delete[] bytes; }
    Exact(const Exact&) = delete;
    Exact& operator=(const Exact&) = delete;
    uint8_t* bytes;
    size_t size;
};

void documentEvents(Machine& m, const uint8_t* codes, const uint8_t* sizes, DWORD blockSize, std::vector<uint8_t>& devmode)
{
    std::vector<BYTE> answer(sizeof blockSize);
    std::memcpy(answer.data(), &blockSize, sizeof blockSize);
    m.responder.answers = {{kEscExtensionQuery, 1, answer}};
    if (!devmode.empty())
        m.responder.answers.push_back({kEscGetDevmode, 1, std::vector<BYTE>(devmode.begin(), devmode.end())});
    m.responder.escapes.clear();
    m.responder.inputs.clear();
    HDC dc = CreateDCW(u"Zeph", kPrinter, nullptr, nullptr);
    if (dc == nullptr)
        FuzzSetupFailed("no printer context");
    DEVMODEW* given = devmode.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(devmode.data());
    DOCEVENT_CREATEDCPRE pre{nullptr, nullptr, given, FALSE};
    BYTE* handed = nullptr;
    if (evt_DocumentEvent(m.printer, dc, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, sizeof handed, &handed) > 0)
        (void)evt_DocumentEvent(m.printer, dc, DOCUMENTEVENT_CREATEDCPOST, sizeof handed, &handed, 0, nullptr);
    DOCINFOW info{sizeof(DOCINFOW), u"Fuzzed.txt", nullptr, nullptr, 0};
    const DOCINFOW* document = &info;
    for (int i = 0; i < 4; ++i) {
        const int event = codes[i] % 16;
        const size_t inSize = sizes[i] & 0x3F;
        const size_t outSize = (sizes[i] >> 6) * 8;
        Exact in(inSize), out(outSize);
        // The pointer an event carries is the caller's, whatever size the caller declares.
        const void* pointer = event == DOCUMENTEVENT_STARTDOC ? static_cast<const void*>(document)
                              : event == DOCUMENTEVENT_RESETDCPRE ? static_cast<const void*>(given)
                                                                  : nullptr;
        if (event == DOCUMENTEVENT_CREATEDCPRE && inSize >= sizeof pre)
            std::memcpy(in.bytes, &pre, sizeof pre);
        else if (event == DOCUMENTEVENT_STARTDOCPOST && inSize >= sizeof(DWORD))
            std::memset(in.bytes, 1, sizeof(DWORD));
        else if (pointer != nullptr && inSize >= sizeof pointer)
            std::memcpy(in.bytes, &pointer, sizeof pointer);
        if (event == DOCUMENTEVENT_CREATEDCPOST || event == DOCUMENTEVENT_RESETDCPOST || event == DOCUMENTEVENT_DELETEDC)
            continue;  // only after their own PRE, below
        (void)evt_DocumentEvent(m.printer, dc, event, ULONG(inSize), inSize != 0 ? in.bytes : nullptr, ULONG(outSize),
                                outSize != 0 ? out.bytes : nullptr);
        // A DEVMODE handed out goes back as the system gives it back.
        if ((event == DOCUMENTEVENT_CREATEDCPRE || event == DOCUMENTEVENT_RESETDCPRE) && outSize >= sizeof(void*)) {
            BYTE* back = nullptr;
            std::memcpy(&back, out.bytes, sizeof back);
            if (back != nullptr)
                (void)evt_DocumentEvent(m.printer, dc,
                                        event == DOCUMENTEVENT_CREATEDCPRE ? DOCUMENTEVENT_CREATEDCPOST
                                                                           : DOCUMENTEVENT_RESETDCPOST,
                                        sizeof back, &back, 0, nullptr);
        }
    }
    (void)evt_DocumentEvent(m.printer, dc, DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, nullptr);
    DeleteDC(dc);
    // The context is gone: whatever the events made for it must be gone with it. A node left
    // behind is still on the list, which the leak check cannot see.
    if (evt_NodeCount() != 0) {
        std::fprintf(stderr, "a document-event node outlives its context's DELETEDC\n");
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 13)
        return 0;
    Machine& m = machine();
    std::u16string name = kPrinter;
    const uint8_t entry = data[0] % 5;
    const DWORD mode = dword(data + 1);
    const DWORD declared = dword(data + 5) % 0x2000;
    const DWORD blockSize = dword(data + 9);
    std::vector<uint8_t> devmode = callerDevmode(data + 13, size - 13);
    auto* in = devmode.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(devmode.data());
    switch (entry) {
    case 0: {
        Exact out(declared);
        DOCUMENTPROPERTYHEADER header{sizeof(DOCUMENTPROPERTYHEADER), 0, m.printer, name.data(), in,
                                      declared != 0 ? reinterpret_cast<DEVMODEW*>(out.bytes) : nullptr, declared,
                                      mode & (DM_UPDATE | DM_COPY | DM_USER_DEFAULT | DM_NOPERMISSION)};
        (void)DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&header));
        break;
    }
    case 1: {
        Exact out(declared);
        LONG bytes = static_cast<LONG>(declared);
        (void)DrvConvertDevMode(name.data(), in, declared != 0 ? reinterpret_cast<DEVMODEW*>(out.bytes) : nullptr,
                                &bytes, mode & 0xFF);
        break;
    }
    case 2: {
        // The call has no size: the caller's block is what the size query answered.
        Exact out(1576);
        (void)DrvDocumentProperties(nullptr, m.printer, name.data(), reinterpret_cast<DEVMODEW*>(out.bytes), in,
                                    mode & (DM_UPDATE | DM_COPY));
        break;
    }
    case 3: {
        const DWORD chars = declared % 300;
        Exact error(chars * sizeof(WCHAR));
        DEVQUERYPRINT_INFO query{sizeof(DEVQUERYPRINT_INFO), 1, m.printer, in,
                                 chars != 0 ? reinterpret_cast<LPWSTR>(error.bytes) : nullptr, chars, 0};
        (void)DevQueryPrintEx(&query);
        break;
    }
    default:
        documentEvents(m, data + 1, data + 5, blockSize, devmode);
        break;
    }
    return 0;
}
