// STARTDOCPOST: the shared-printer warning, the job monitor, the auxiliary program; and the push
// of everything collected to the graphics library (also after a DC reset).
#include <cstring>

#include "GdiPrinter.h"
#include "Launcher.h"
#include "Memory.h"
#include "Spooler.h"
#include "User.h"
#include "Window.h"
#include "ddm_Context.h"
#include "ddm_Value.h"
#include "evt_Events.h"
#include "evt_Node.h"
#include "jmon_Record.h"
#include "pjl_Fax.h"
#include "pjl_Header.h"
#include "reg_PrinterBlock.h"
#include "reg_PrinterData.h"
#include "util_Locale.h"
#include "util_Message.h"
#include "util_Module.h"

namespace {

// Runs what follows once the job exists: it asks about a shared printer, starts the job monitor
// and the auxiliary program, and then hands the node's collected data to the graphics library. The
// document event node is the shared state: the monitor step leaves its keys there, and the header
// builder, called by the push, copies them into the job headers, so the monitor must come first. A
// refused warning stops the sequence, while a failing monitor or auxiliary program does not. The
// push frees the old header set and builds it anew, so it can be repeated.
constexpr WORD kItemSharedWarning = 336;
constexpr WORD kItemJobData = 1333;
constexpr WORD kItemMonitorText = 8201;
constexpr WORD kItemMonitorOn = 1321;
constexpr WORD kItemFaxOne = 379;
constexpr WORD kItemFaxCount = 380;
constexpr WORD kItemTray = 265;
constexpr UINT kStringSharedWarning = 3;
constexpr UINT kStringLocale = 5146;
constexpr int kModelStringHelper = 23;
constexpr int kLetterRegionFeature = 22;

// The destinations of the job: {first index, count}.
struct Destinations {
    WORD first;
    WORD count;
};

// The printer's stored fax send list into the node when it has none; false without one.
bool faxBlock(DocEventNode* node)
{
    if (node->faxBlock != nullptr)
        return true;
    BYTE* block = nullptr;
    DWORD size = 0;
    if (reg_ReadFaxSendList(node->printer, &block, &size) != 1 || block == nullptr)
        return false;
    // The node owns the block from here on and evt_ClearJob frees it; later calls in the same job
    // use it without reading again.
    node->faxBlock = block;
    node->faxBlockSize = size;
    return true;
}

// Level must be 1 or 2, as every other level would be read as a PRINTER_INFO_2W. The name is
// copied out before the block it points into is freed; on failure out is empty.
bool printerName(HANDLE printer, DWORD level, WCHAR* out, size_t chars)
{
    out[0] = 0;
    DWORD needed = 0;
    GetPrinterW(printer, level, nullptr, 0, &needed);
    auto* info = static_cast<BYTE*>(needed != 0 ? GlobalAlloc(GPTR, needed) : nullptr);
    const bool ok = info != nullptr && GetPrinterW(printer, level, info, needed, &needed);
    if (ok)
        evt_CopyText(out, chars,
                     level == 1 ? reinterpret_cast<PRINTER_INFO_1W*>(info)->pName
                                : reinterpret_cast<PRINTER_INFO_2W*>(info)->pPrinterName);
    GlobalFree(info);
    return ok;
}

// Answers 0 when the printer cannot be asked, which the shared-printer check takes as not shared
// and so shows no warning.
DWORD printerAttributes(HANDLE printer)
{
    DWORD needed = 0, attributes = 0;
    GetPrinterW(printer, 5, nullptr, 0, &needed);
    auto* info = static_cast<BYTE*>(needed != 0 ? GlobalAlloc(GPTR, needed) : nullptr);
    if (info != nullptr && GetPrinterW(printer, 5, info, needed, &needed))
        attributes = reinterpret_cast<PRINTER_INFO_5W*>(info)->Attributes;
    GlobalFree(info);
    return attributes;
}

// Sends one escape of the push; a refusal marks the push failed and the next ones still go.
void send(HDC dc, int code, const void* in, DWORD size, bool& failed)
{
    if (evt_Escape(dc, code, in, int(size), nullptr, 0) <= 0)
        failed = true;
}

} // namespace

// Only the warning and the push decide the answer; the results of the monitor and the auxiliary
// program are dropped, so the job goes on without them.
int evt_StartDocPost(HANDLE printer, HDC dc, DWORD jobId)
{
    if (evt_ConfirmSharedPrinter(printer, dc) != 1)
        return -1;
    if (DocEventNode* node = evt_FindNode(printer))
        (void)evt_SendJobMonitorData(node);
    (void)evt_StartHelperProcess(printer, dc, jobId);
    return evt_PushJobData(printer, dc);
}

int evt_ConfirmSharedPrinter(HANDLE printer, HDC dc)
{
    DocEventNode* node = evt_FindNode(printer);
    if (node == nullptr || node->uiPresent == 0)
        return -1;
    DWORD answer = 0;
    if (evt_Escape(dc, kEscSharedPrinter, nullptr, 0, &answer, sizeof answer) <= 0)
        return -1;
    node->sharedAnswer = answer;
    // The box needs a non-zero answer from the graphics library, item 336 at 1 and, below, a
    // printer that is both shared and a network one; failing one of these the job goes on unasked.
    if (answer == 0 || ddm_ItemNumber(kItemSharedWarning, node->devmode, node->printerData) != 1)
        return 1;
    const DWORD both = PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_NETWORK;
    if ((printerAttributes(printer) & both) != both)
        return 1;
    WCHAR text[1024];
    evt_LoadString(kStringSharedWarning, text, 1024);
    // dmDeviceName may fill all its characters without a terminator; the extra zeroed one ends the
    // text.
    WCHAR device[CCHDEVICENAME + 1] = {};
    std::memcpy(device, node->devmode + offsetof(DEVMODEW, dmDeviceName), CCHDEVICENAME * sizeof(WCHAR));
    // Remembered in the node so that evt_PushJobData can report the warning to the graphics
    // library.
    node->warningShown = 1;
    const int chosen = util_ShowMessageBox(GetActiveWindow(), text, device, MB_ICONWARNING | MB_OKCANCEL);
    // Only Cancel stops the job; every other answer lets it go on.
    return chosen == IDCANCEL ? -1 : 1;
}

// Starts the monitor once per destination and keeps one 64-byte key for each. On any failure the
// node's earlier keys stay as they were.
int evt_SendJobMonitorData(DocEventNode* node)
{
    BYTE* dm = node->devmode;
    BYTE* pd = node->printerData;
    if (ddm_ItemNumber(kItemJobData, dm, pd) == 0 || ddm_ItemNumber(kItemMonitorText, dm, pd) == 0 ||
        ddm_ItemNumber(kItemMonitorOn, dm, pd) == 0 || jmon_IsMonitorAvailable() == 0 || node->context == nullptr)
        return -1;
    Destinations d{0, 1};
    if (node->faxJob != 0) {
        // With item 380 at 3, a non-zero item 379 means destination 3 alone, {3, 1}; otherwise
        // destinations 1 to 3, {1, 3}. A job that is no fax counts as one destination.
        if (ddm_ItemNumber(kItemFaxOne, dm, pd) != 0)
            d = {WORD(ddm_ItemNumber(kItemFaxCount, dm, pd)), 1};
        else
            d = {1, WORD(ddm_ItemNumber(kItemFaxCount, dm, pd))};
        if (!faxBlock(node))
            return -1;
    }
    if (d.count == 0)
        return -1;
    // A WORD count and then the keys: three destinations take 2 + 3 * 64 = 194 bytes.
    auto* keys = static_cast<BYTE*>(GlobalAlloc(GPTR, sizeof(WORD) + d.count * kEvtMonitorKeyBytes));
    if (keys == nullptr)
        return -1;
    std::memcpy(keys, &d.count, sizeof(WORD));
    WCHAR printer[261];
    printerName(node->printer, 2, printer, 261);
    for (WORD i = 0; i < d.count; ++i) {
        JobMonitorRequest request{};
        request.resources = util_GetResourceModule();
        request.printer = node->printer;
        request.context = node->context;
        request.devmode = dm;
        request.printerData = pd;
        request.fax = node->faxJob;
        request.user = node->user;
        request.document = node->document;
        request.printerName = printer;
        request.faxBlock = node->faxJob != 0 ? node->faxBlock : nullptr;
        // The send list's records count from 0, the fax items from 1.
        request.destinationIndex = WORD(d.first + i > 0 ? d.first + i - 1 : 0);
        request.destinationCount = d.count;
        char key[kJmonIdBytes] = {};
        void* client = jmon_BuildJobRecord(&request, key);
        // A single failure drops the whole key block, so the node never holds a count larger than
        // the keys really written.
        if (client == nullptr || jmon_ExecMonitor(client) != 1) {
            GlobalFree(keys);
            return -1;
        }
        std::memcpy(keys + sizeof(WORD) + i * kEvtMonitorKeyBytes, key, kEvtMonitorKeyBytes);
    }
    if (node->monitorKeys != nullptr)
        GlobalFree(node->monitorKeys);
    node->monitorKeys = keys;
    return 1;
}

// Works on its own DEVMODE, printer data and context rather than the node's, so it needs no node;
// all of them are freed at the end on every path.
int evt_StartHelperProcess(HANDLE printer, HDC dc, DWORD jobId)
{
    auto* devmode = static_cast<BYTE*>(GlobalAlloc(GPTR, DDM_DEVMODE_SIZE));
    auto* printerData = static_cast<BYTE*>(GlobalAlloc(GPTR, DDM_PRINTERDATA_SIZE));
    DdmContext* context = nullptr;
    LPWSTR program = nullptr;
    int started = -1;
    // Each step runs only if those before it succeeded: reading the printer data needs the open
    // context. What was not reached stays null for the cleanup.
    if (devmode != nullptr && printerData != nullptr &&
        evt_Escape(dc, kEscGetDevmode, nullptr, 0, devmode, DDM_DEVMODE_SIZE) > 0 &&
        (context = ddm_OpenContext(printer)) != nullptr && reg_GetPrinterData(printer, printerData, context) == 1 &&
        (program = ddd_GetDLLName(printer, kModelStringHelper)) != nullptr) {
        WCHAR locale[5];
        evt_LoadString(kStringLocale, locale, 5);
        WCHAR name[257];
        printerName(printer, 2, name, 257);
        DEVMODEW head;
        std::memcpy(&head, devmode, sizeof head);
        WCHAR id[16];
        util_FormatTextV(id, 16, u"%1d", int(jobId));
        // CreateProcessW may write into its command line, so the text is built in a local array.
        WCHAR line[1024] = {};
        util_FormatTextV(line, 1024, u"%1s /ID:%2s /LOCALE:%3s /TRAY:%4d /PNAME:%5s /DUPLEX:%6d", program, id, locale,
                         int(WORD(ddm_ItemNumber(kItemTray, devmode, printerData))), name, int(head.dmDuplex));
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        if (CreateProcessW(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
            // The program runs on by itself; closing the handles only gives up this process's hold
            // on it.
            CloseHandle(info.hProcess);
            CloseHandle(info.hThread);
            started = 1;
        }
    }
    GlobalFree(program);
    if (context != nullptr)
        ddm_CloseContext(context);
    GlobalFree(devmode);
    GlobalFree(printerData);
    return started;
}

// Answers 1 without a set when item 1333 is off, the fax escape is refused, or there is no room or
// destination for a header. The new set replaces the node's pointer without freeing it, so the
// caller must clear the old one first, as evt_PushJobData does.
int evt_BuildJobHeaders(DocEventNode* node, HDC dc)
{
    BYTE* dm = node->devmode;
    BYTE* pd = node->printerData;
    if (ddm_ItemNumber(kItemJobData, dm, pd) == 0)
        return 1;
    DWORD fax = 0;
    if (evt_Escape(dc, kEscFaxJob, nullptr, 0, &fax, sizeof fax) <= 0)
        return 1;
    Destinations d{0, 1};
    bool several = false;
    if (fax != 0) {
        if (ddm_ItemNumber(kItemFaxOne, dm, pd) != 0) {
            // Here destinations count from 0, unlike in evt_SendJobMonitorData: item 380 at 3
            // gives index 2, and 0 is held at 0 rather than wrapping in the WORD.
            const LONG index = ddm_ItemNumber(kItemFaxCount, dm, pd) - 1;
            d = {WORD(index > 0 ? index : 0), 1};
        } else {
            d = {0, WORD(ddm_ItemNumber(kItemFaxCount, dm, pd))};
            several = true;
        }
        if (!faxBlock(node))
            return -1;
    }
    const int estimate = pjl_EstimateHeaderSize(node->context, node->document);
    // Each item holds its length word and the header, within the estimate.
    if (estimate <= int(sizeof(DWORD)) || d.count == 0)
        return 1;
    const DWORD itemSize = DWORD(estimate);
    JobHeaderSetHead head{};
    const DWORD size = evt_JobHeaderSetLayout(d.count, itemSize, &head);
    if (size == 0)
        return -1;
    auto* set = static_cast<BYTE*>(GlobalAlloc(GPTR, size));
    if (set == nullptr)
        return -1;
    std::memcpy(set, &head, sizeof head);
    // Without monitor keys the count is 0 and the headers are written without the monitor text;
    // the same holds for destinations beyond the stored keys.
    const WORD keyCount = node->monitorKeys != nullptr ? *reinterpret_cast<const WORD*>(node->monitorKeys) : 0;
    for (WORD i = 0; i < d.count; ++i) {
        JobHeaderInfo info{};
        info.devmode = dm;
        info.printerData = pd;
        info.documentName = node->document;
        info.printer = node->printer;
        info.librarySwitch = 1;
        if (i < keyCount) {
            info.item8201Flag = 1;
            std::memcpy(info.item8201Text, node->monitorKeys + sizeof(WORD) + i * kEvtMonitorKeyBytes,
                        std::min<size_t>(sizeof info.item8201Text, kEvtMonitorKeyBytes));
            // A key may fill the field to its last byte, so the end is set by force.
            info.item8201Text[sizeof info.item8201Text - 1] = 0;
        }
        FaxRange range{};
        if (fax != 0 && node->faxBlock != nullptr) {
            range.block = node->faxBlock;
            range.first = range.last = WORD(d.first + i);
            if (!several)
                range.first = range.last = d.first;
            info.faxRange = &range;
        }
        // Items have a fixed stride of itemSize; the header starts behind the length word and may
        // use only what is left of its slot.
        BYTE* item = set + head.itemsAt + i * itemSize;
        const int written = pjl_WriteJobHeader(node->context, &info, item + sizeof(DWORD), itemSize - sizeof(DWORD));
        if (written < 0) {
            GlobalFree(set);
            return -1;
        }
        // Read after the header is written, because the writer is given the whole info and these
        // two fields are not set here.
        const DWORD length = DWORD(written), booklet = info.bookletPosition,
                    secondSide = DWORD(info.secondSidePosition);
        std::memcpy(item, &length, sizeof length);
        std::memcpy(set + head.bookletAt + 4 * i, &booklet, sizeof booklet);
        std::memcpy(set + head.secondSideAt + 4 * i, &secondSide, sizeof secondSide);
    }
    node->headerSet = set;
    node->headerSetSize = size;
    return 1;
}

DWORD evt_JobHeaderSetLayout(WORD count, DWORD itemSize, JobHeaderSetHead* head)
{
    // Computed in 64 bits so that a large count cannot wrap before the check. The 8 stands for one
    // 4-byte entry in each of the two tables behind the items.
    const ULONGLONG whole = (ULONGLONG(itemSize) + 8) * count + sizeof(JobHeaderSetHead);
    if (whole > 0x7FFFFFFF)
        return 0;
    *head = {count, itemSize, sizeof(JobHeaderSetHead), 0, 0};
    // Three items of 100 bytes put the booklet table 300 bytes past itemsAt, the second-side table
    // at 312 and the end at 324. The check above keeps these 32-bit sums from overflowing.
    head->bookletAt = head->itemsAt + count * itemSize;
    head->secondSideAt = head->bookletAt + 4 * count;
    return DWORD(whole);
}

int evt_PushJobData(HANDLE printer, HDC dc)
{
    DocEventNode* node = evt_FindNode(printer);
    if (node == nullptr)
        return -1;
    if (node->uiPresent == 0)
        return 1;
    // Only the escapes from the transfer's opening on decide the answer.
    (void)evt_Escape(dc, kEscGetDevmode, nullptr, 0, node->devmode, DDM_DEVMODE_SIZE);
    bool failed = false;
    // A set from an earlier push, as before a DC reset, was built from older settings and would
    // also leak when evt_BuildJobHeaders stores the new one.
    if (node->headerSet != nullptr) {
        GlobalFree(node->headerSet);
        node->headerSet = nullptr;
        node->headerSetSize = 0;
    }
    // Built before the transfer opens. A failure does not stop the push, it only turns the final
    // answer into -1.
    const bool headersFailed = evt_BuildJobHeaders(node, dc) != 1;
    const WORD open = 0, close = 1;
    send(dc, kEscTransfer, &open, sizeof open, failed);
    // 2 goes out for printers without feature 22; with it the locale's answer replaces it.
    WORD region = 2;
    if (evt_Feature(node->context, kLetterRegionFeature))
        region = WORD(util_IsLetterRegion(1));
    send(dc, kEscPaperRegion, &region, sizeof region, failed);
    send(dc, kEscDocumentName, node->document, sizeof node->document, failed);
    // This is the DEVMODE just read back from the DC, so a reset's changes are in it, provided
    // that escape was taken.
    send(dc, kEscSetDevmode, node->devmode, DDM_DEVMODE_SIZE, failed);
    send(dc, kEscSetPrinterData, node->printerData, DDM_PRINTERDATA_SIZE, failed);
    send(dc, kEscSetJobStamp, &node->stamp, sizeof node->stamp, failed);
    send(dc, kEscSetPageMode, &node->pageMode, sizeof node->pageMode, failed);
    if (node->warningShown != 0)
        send(dc, kEscWarningShown, &node->warningShown, sizeof node->warningShown, failed);
    if (node->faxJob != 0) {
        // A fax job without a send list cannot go: the escape goes without data and is refused.
        if (!faxBlock(node))
            failed = true;
        send(dc, kEscFaxDestinations, node->faxBlock, node->faxBlockSize, failed);
    }
    if (node->headerSet != nullptr)
        send(dc, kEscJobHeaderSet, node->headerSet, node->headerSetSize, failed);
    send(dc, kEscHostBlock, &node->host, sizeof node->host, failed);
    // Sent even after refusals, so an opened transfer does not stay open; its own refusal fails
    // the push too.
    const bool closed = evt_Escape(dc, kEscTransfer, &close, sizeof close, nullptr, 0) > 0;
    return closed && !headersFailed && !failed ? 1 : -1;
}
