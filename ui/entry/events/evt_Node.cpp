#include "evt_Node.h"

#include <cstring>

#include "Loader.h"
#include "Memory.h"
#include "ddm_Context.h"
#include "util_Lock.h"
#include "util_Module.h"

namespace {

// Process-wide as the system has it; only touched under the document-event lock.
DocEventNode* head = nullptr;

void freeBlock(BYTE*& block)
{
    if (block != nullptr)
        GlobalFree(block);
    block = nullptr;
}

// This library loaded once more by its own file name; null when it has no file (linked into a
// program) or cannot be loaded, and the node then simply lives without the pin.
HMODULE pinLibrary()
{
    HMODULE own = util_GetModuleHandle();
    if (own == nullptr)
        return nullptr;
    WCHAR name[MAX_PATH + 1] = {};
    const DWORD got = GetModuleFileNameW(own, name, MAX_PATH + 1);
    if (got == 0 || got > MAX_PATH)
        return nullptr;
    return LoadLibraryW(name);
}

// The printer's node taken off the list (under the lock), or null.
DocEventNode* unlink(HANDLE printer)
{
    for (DocEventNode** link = &head; *link != nullptr; link = &(*link)->next)
        if ((*link)->printer == printer) {
            DocEventNode* found = *link;
            *link = found->next;
            return found;
        }
    return nullptr;
}

// Frees an unlinked node: its job buffers, its context, the pin.
void freeNode(DocEventNode* node)
{
    if (node == nullptr)
        return;
    evt_ClearJob(node);
    if (node->context != nullptr)
        ddm_CloseContext(node->context);
    if (node->pinned != nullptr)
        FreeLibrary(node->pinned);
    GlobalFree(node);
}

} // namespace

DocEventNode* evt_CreateNode(HANDLE printer)
{
    auto* node = static_cast<DocEventNode*>(GlobalAlloc(GPTR, sizeof(DocEventNode)));
    if (node == nullptr)
        return nullptr;
    node->printer = printer;
    node->pinned = pinLibrary();
    DocEventNode* replaced = nullptr;
    {
        UtilLockGuard guard(UtilLock::DocumentEvents);
        // One node a handle: a second CREATEDCPRE on it gets one DELETEDC, which would leave the
        // first node, and the library pinned by it, for ever.
        replaced = unlink(printer);
        node->next = head;
        head = node;
    }
    freeNode(replaced);
    return node;
}

DocEventNode* evt_FindNode(HANDLE printer)
{
    UtilLockGuard guard(UtilLock::DocumentEvents);
    for (DocEventNode* node = head; node != nullptr; node = node->next)
        if (node->printer == printer) {
            if (node->context == nullptr)
                node->context = ddm_OpenContext(printer);
            return node;
        }
    return nullptr;
}

void evt_ClearJob(DocEventNode* node)
{
    freeBlock(node->headerSet);
    freeBlock(node->monitorKeys);
    freeBlock(node->faxBlock);
    freeBlock(node->extension);
    freeBlock(node->received);
    freeBlock(node->monitorBlob);
    node->headerSetSize = node->faxBlockSize = node->extensionSize = node->receivedSize = node->monitorBlobSize = 0;
    node->uiPresent = node->faxJob = node->sharedAnswer = node->warningShown = 0;
    node->extensionActive = node->extensionCount = 0;
    std::memset(node->document, 0, sizeof node->document);
    std::memset(node->user, 0, sizeof node->user);
    std::memset(&node->stamp, 0, sizeof node->stamp);
    std::memset(&node->pageMode, 0, sizeof node->pageMode);
    std::memset(&node->host, 0, sizeof node->host);
}

int evt_DeleteNode(HANDLE printer)
{
    DocEventNode* found = nullptr;
    {
        UtilLockGuard guard(UtilLock::DocumentEvents);
        found = unlink(printer);
    }
    freeNode(found);
    return 1;
}

int evt_NodeCount()
{
    UtilLockGuard guard(UtilLock::DocumentEvents);
    int count = 0;
    for (const DocEventNode* node = head; node != nullptr; node = node->next)
        ++count;
    return count;
}
