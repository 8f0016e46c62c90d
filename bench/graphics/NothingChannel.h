// A printer-mode output channel in a scratch folder of its own, on a session whose decomposer
// returns at once from every entry point, so a benchmark times only our side of the calls.
#pragma once

#include "Folder.h"
#include "Path.h"
#include "chn_Channel.h"
#include "hbb_Session.h"
#include "support/ScratchDir.h"

template <typename F>
struct Nothing;
template <typename R, typename... A>
struct Nothing<R (*)(A...)> {
    static R call(A...) { return R{}; }
};

struct NothingChannel {
    NothingChannel()
    {
        PLT_SetFolder(PltFolder::Temp, PLT_HostPathToWindows(dir.prefix()));
#define NOTHING(name) table.name = &Nothing<decltype(table.name)>::call;
        HBB_SLOTS(NOTHING)
#undef NOTHING
        session.table = &table;
        session.backgroundColourSpace = 3;
        session.backgroundTransparency = 1;
        channel = chn_Create(nullptr);
        channel->printer = reinterpret_cast<HANDLE>(1);
        channel->mode = kChnPrinter;
        channel->session = &session;
    }
    ~NothingChannel()
    {
        chn_CloseStore(channel);
        channel->session = nullptr;
        channel->printer = nullptr;
        chn_Destroy(channel);
        PLT_ResetFolders();
    }
    NothingChannel(const NothingChannel&) = delete;
    NothingChannel& operator=(const NothingChannel&) = delete;

    ScratchDir dir;
    HbFunctionTable table{};
    DecomposerSession session{};
    OutputChannel* channel = nullptr;
};
