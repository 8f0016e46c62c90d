/*
 * Opens and closes a document's session with the decomposer library. hbb_Start makes the session
 * and its blocks, binds the library's entry points and asks it for a handle; hbb_Stop finalizes
 * the handle and then gives back the blocks, the library and the session. Both work on
 * channel->session, and liveAllocations counts the blocks still out. A start that fails after
 * making the session leaves it on the channel for hbb_Stop to release.
 */
#include <cstring>

#include "Loader.h"
#include "Memory.h"
#include "Path.h"
#include "chn_Channel.h"
#include "hbb_Blocks.h"
#include "hbb_Calls.h"
#include "hbb_Session.h"
#include "pdev_State.h"
#include "reg_PrinterBlock.h"

namespace {

constexpr int kModelStringDecomposer = 12;
constexpr int kModelStringResources = 13;
constexpr const char* kLoadError = "Halvorast.DLL Load Error!";

template <typename T>
void freeSlot(OutputChannel* channel, T*& slot)
{
    hbb_Free(channel, &channel->liveAllocations, slot);
    slot = nullptr;
}

}

void hbb_Trace(const char*, const char*) {}

void* hbb_Alloc(OutputChannel*, LONG* counter, DWORD bytes)
{
    if (bytes == 0)
        return nullptr;
    // GPTR memory comes zeroed, and callers count on that: unset pointers in a new session read as
    // null.
    void* block = GlobalAlloc(GPTR, bytes);
    if (block != nullptr && counter != nullptr)
        ++*counter;
    return block;
}

void hbb_Free(OutputChannel*, LONG* counter, void* block)
{
    if (block == nullptr)
        return;
    if (counter != nullptr)
        --*counter;
    GlobalFree(block);
}

int hbb_ApplyNameRule(LPWSTR path)
{
    if (path == nullptr)
        return 0;
    const size_t length = PLT_WideView(path).size();
    if (length < 2)
        return 0;
    // Looks from the fourth character from the end, or the last in a shorter name, down to index 1
    // and handles the first ? it meets: a?S.dll becomes azd.dll. A ? followed by another letter
    // gives 1 and changes nothing.
    for (size_t i = length >= 4 ? length - 4 : length - 1; i > 0; --i) {
        if (path[i] != u'?')
            continue;
        if (path[i + 1] != u'S' && path[i + 1] != u's')
            return 1;
        path[i] = u'z';
        path[i + 1] = u'd';
        return 0;
    }
    return 0;
}

void hbb_ApplySpoolRule(LPWSTR name)
{
    if (name == nullptr)
        return;
    // Replaces the last ? only and leaves index 0 alone: ab?c? becomes ab?cI.
    for (size_t i = PLT_WideView(name).size(); i > 1; --i)
        if (name[i - 1] == u'?') {
            name[i - 1] = u'I';
            return;
        }
}

int hbb_Load(PdevState* pdev)
{
    DecomposerSession* session = pdev->channel->session;
    LPWSTR path = ddd_GetDLLName(pdev->printer, kModelStringDecomposer);
    if (path == nullptr) {
        hbb_Trace(kLoadError, "ddd_GetDLLName Error");
        return -1;
    }
    // A bad name is only traced; the load below is still tried with the path as it is.
    if (hbb_ApplyNameRule(path) != 0)
        hbb_Trace("Halvorast.DLL Name missing Error!", "ddd_GetDLLName Error");
    OutputChannel* channel = pdev->channel;
    auto* table = static_cast<HbFunctionTable*>(hbb_Alloc(channel, &channel->liveAllocations, sizeof(HbFunctionTable)));
    if (table == nullptr) {
        hbb_Trace(kLoadError, "CD_MALLOC Error");
        GlobalFree(path);
        return -1;
    }
    table->module = LoadLibraryW(path);
    GlobalFree(path);
    if (table->module == nullptr) {
        hbb_Trace(kLoadError, "LoadLibrary Error");
        hbb_Free(channel, &channel->liveAllocations, table);
        return -1;
    }
    bool all = true;
#define HBB_BIND(name)                                                                                   \
    table->name = reinterpret_cast<decltype(table->name)>(GetProcAddress(table->module, "HB_" #name));   \
    all = all && table->name != nullptr;
    // Each slot is looked up under HB_ and its own name, so SetAxis comes from HB_SetAxis. One
    // missing entry rejects the whole library.
    HBB_SLOTS(HBB_BIND)
#undef HBB_BIND
    if (!all) {
        hbb_Trace(kLoadError, "GetProcAddress Error");
        FreeLibrary(table->module);
        hbb_Free(channel, &channel->liveAllocations, table);
        return -1;
    }
    // Set once all slots are bound, so code that finds a table in the session can call through it
    // without testing single pointers.
    session->table = table;
    return 0;
}

int hbb_Initialize(PdevState* pdev)
{
    DecomposerSession* session = pdev->channel->session;
    LPWSTR path = ddd_GetDLLName(pdev->printer, kModelStringResources);
    if (path == nullptr)
        return -1;
    // On the stack, unlike the five session blocks: it exists only until this function returns.
    HB_ResourceBlock resource{};
    resource.size = sizeof resource;
    const bool fits = hbb_HostPathA(path, resource.libraryPath);
    GlobalFree(path);
    if (!fits)
        return -1;
    session->handle = session->table->Initialize(session->initBlock, session->spoolBlock, session->formatBlock,
                                                 session->colourBlock, session->debugBlock, &resource);
    return session->handle != nullptr ? 0 : -1;
}

int hbb_Finalize(OutputChannel* channel)
{
    DecomposerSession* session = channel != nullptr ? channel->session : nullptr;
    if (session == nullptr || session->table == nullptr || session->handle == nullptr)
        return 0;
    const int result = session->table->Finalize(session->handle);
    // Cleared so that a second call answers 0 and does not finalize the same handle again.
    session->handle = nullptr;
    return result;
}

int hbb_Start(PdevState* pdev)
{
    OutputChannel* channel = pdev != nullptr ? pdev->channel : nullptr;
    if (channel == nullptr || channel->printer == nullptr)
        return -1;
    channel->liveAllocations = 0;
    auto* session =
        static_cast<DecomposerSession*>(hbb_Alloc(channel, &channel->liveAllocations, sizeof(DecomposerSession)));
    if (session == nullptr)
        return -1;
    // Has to come before the makers: hbb_Load takes the session from the channel, and hbb_Stop can
    // free a half-made one only from there.
    channel->session = session;
    session->pendingKind = kHbbPendingNone;
    if (hbb_MakeFormatBlock(pdev, session) != 0 || hbb_MakeSpoolBlock(pdev, session) != 0 || hbb_Load(pdev) != 0 ||
        hbb_MakeColourBlock(pdev, session) != 0 || hbb_MakeInitBlock(pdev, session) != 0 ||
        hbb_MakeDebugBlock(pdev, session) != 0)
        return -1;
    return hbb_Initialize(pdev);
}

int hbb_Stop(OutputChannel* channel)
{
    if (channel == nullptr || channel->session == nullptr)
        return 0;
    DecomposerSession* session = channel->session;
    // Comes first, while the library is still loaded and the blocks it was given still exist.
    const int result = hbb_Finalize(channel);
    // An image whose data never came is the session's too.
    hbb_DropPendingImage(channel);
    freeSlot(channel, session->colourBlock);
    freeSlot(channel, session->formatBlock);
    freeSlot(channel, session->spoolBlock);
    freeSlot(channel, session->initBlock);
    freeSlot(channel, session->jobHeader);
    freeSlot(channel, session->jobTrailer);
    freeSlot(channel, session->debugBlock);
    if (session->table != nullptr) {
        FreeLibrary(session->table->module);
        freeSlot(channel, session->table);
    }
    hbb_Free(channel, &channel->liveAllocations, session);
    channel->session = nullptr;
    // The session was counted too, so the count is 0 here if no block was left out.
    if (channel->liveAllocations > 0)
        hbb_Trace("hbb_Stop", "memory not returned");
    return result;
}
