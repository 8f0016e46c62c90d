// libFuzzer target of stored pages: the input after its first byte is stored as one page in the
// page store of a channel open on a printer of the platform's spooler and replayed against the
// recording decomposer, through a buffer whose length the first byte chooses (the core's 1024
// bytes, or 4 to 131 so that values and runs fall across refills). The replay must answer one
// of its results, give back every block it took and never read past the page.
#include <cstdint>
#include <cstdlib>

#include "Loader.h"
#include "Spooler.h"
#include "chn_Channel.h"
#include "hbb_Session.h"
#include "rec_Replay.h"

namespace {

struct Bench {
    OutputChannel* channel = nullptr;
    DecomposerSession session{};
    HbFunctionTable table{};
    void (*clearLog)() = nullptr;
};

Bench* bench()
{
    static Bench* made = [] {
        auto* b = new Bench;
        HMODULE module = LoadLibraryA(ZHB_RECORDER_PATH);
        if (module == nullptr)
            return static_cast<Bench*>(nullptr);
        bool all = true;
#define BIND(name)                                                                                       \
    b->table.name = reinterpret_cast<decltype(b->table.name)>(GetProcAddress(module, "HB_" #name));       \
    all = all && b->table.name != nullptr;
        HBB_SLOTS(BIND)
#undef BIND
        b->clearLog = reinterpret_cast<void (*)()>(GetProcAddress(module, "REC_Clear"));
        PltPrinter printer;
        printer.name = u"Replay Fuzz";
        PLT_AddPrinter(printer);
        std::u16string name = printer.name;
        HANDLE handle = nullptr;
        b->channel = chn_Create(nullptr);
        if (!all || b->clearLog == nullptr || b->channel == nullptr || !OpenPrinterW(name.data(), &handle, nullptr) ||
            chn_OpenOnPrinter(b->channel, handle) != 0)
            return static_cast<Bench*>(nullptr);
        b->table.module = module;
        b->session.table = &b->table;
        b->session.handle = b->table.Initialize(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        b->session.backgroundColourSpace = 3;
        b->session.backgroundTransparency = 1;
        b->channel->session = &b->session;
        return b;
    }();
    if (made == nullptr)
        std::abort();
    return made;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1u << 20)
        return 0;
    Bench* b = bench();
    OutputChannel* ch = b->channel;
    const DWORD block = data[0] < 128 ? kReplayBlockSize : kReplayMinBlockSize + (data[0] & 127u);
    if (chn_OpenStore(ch, 0, sizeof(PageRecord), 1) != 0 || chn_BeginStoredPage(ch, 0) != 0 ||
        chn_Write(ch, DWORD(size - 1), data + 1) != LONG(size - 1) || chn_EndStoredPage(ch) != 0 ||
        chn_OpenStoredPage(ch, 0) != 0)
        std::abort();
    static BYTE buffer[kReplayBlockSize];
    const int rc = rec_Replay(ch, block, buffer);
    if ((rc != 0 && rc != -3 && rc != -4) || ch->liveAllocations != 0 || chn_StoredPageLeft(ch) < 0)
        std::abort();
    chk_ClosePage(ch);
    chn_CloseStore(ch);
    b->clearLog();
    return 0;
}
