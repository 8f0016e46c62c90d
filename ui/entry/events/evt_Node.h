// The document events' state of one printer context: a node per printer handle on a process-wide
// list guarded by the document-event lock (taken before the model-file lock when a node's
// driver-data context is opened), the library pinned while the node lives.
#pragma once
#include "DMA_ItemTable.h"
#include "WinTypes.h"
#include "esc_Records.h"

struct DdmContext;

constexpr DWORD kEvtMonitorKeyBytes = 64;

struct DocEventNode {
    HANDLE printer;
    HMODULE pinned;
    DWORD uiPresent;
    DWORD faxJob;
    DWORD sharedAnswer;
    DWORD warningShown;
    BYTE devmode[DDM_DEVMODE_SIZE];
    BYTE printerData[DDM_PRINTERDATA_SIZE];
    DdmContext* context;
    WCHAR document[261];
    WCHAR user[257];
    JobStampRecord stamp;
    BYTE* headerSet;      // GlobalAlloc, headerSetSize bytes, or null
    DWORD headerSetSize;
    BYTE* monitorKeys;    // GlobalAlloc {WORD count; count x 64-byte key}, or null
    DWORD faxBlockSize;
    BYTE* faxBlock;       // GlobalAlloc DFAX001 block, or null
    PageModeState pageMode;
    HostBlock host;
    DWORD extensionActive;
    DWORD extensionCount;
    DWORD extensionSize;
    BYTE* extension;      // GlobalAlloc, or null
    DWORD receivedSize;
    BYTE* received;       // GlobalAlloc, or null
    DWORD monitorBlobSize;
    BYTE* monitorBlob;    // GlobalAlloc, or null
    DocEventNode* next;
};

// A zeroed node for the printer at the head of the list, the library pinned; a node the handle
// already had is freed (one node a handle, so one DELETEDC frees it). Null when memory runs out.
DocEventNode* evt_CreateNode(HANDLE printer);
// The printer's node, its driver-data context opened on the first lookup (under the lock); null
// when there is none.
DocEventNode* evt_FindNode(HANDLE printer);
// Unlinks and frees the printer's node: its job buffers, its context, the pin. 1.
int evt_DeleteNode(HANDLE printer);
// Frees the job buffers and clears the job fields (what STARTDOC collects again).
void evt_ClearJob(DocEventNode* node);
// Nodes on the list, for tests that look for leaks.
int evt_NodeCount();
