// STARTDOC: what only the application's process knows (document, user, computer, the settings
// stored for it, answers typed now) collected into the node and the DEVMODE sent.
#include <cstring>

#include "CodePage.h"
#include "GdiPrinter.h"
#include "Memory.h"
#include "Spooler.h"
#include "evt_Prompt.h"
#include "System.h"
#include "User.h"
#include "ddm_Context.h"
#include "ddm_Value.h"
#include "evt_Events.h"
#include "evt_Node.h"
#include "reg_JobNDev.h"
#include "reg_PrinterBlock.h"
#include "reg_PrinterData.h"
#include "reg_TempFileRecords.h"
#include "util_Message.h"
#include "util_User.h"

namespace {

constexpr WORD kItemWantExtension = 1339;
constexpr WORD kItemModelName = 259;
constexpr WORD kItemOwnerRule = 334;
constexpr WORD kItemOwnerText = 5129;
constexpr WORD kItemStampUser = 1296;
constexpr WORD kItemStampOwner = 1297;
constexpr WORD kItemStampDocument = 1298;
constexpr WORD kItemStampCounter = 1299;
constexpr WORD kItemStampDate = 1300;
constexpr WORD kItemStampTime = 1301;
// First of a run that parallels the stamp items: the position of item 1296 + n is item 351 + n, so
// both runs must keep the same order.
constexpr WORD kItemStampPositions = 351;
constexpr UINT kStringOwnerRequired = 9328;
constexpr UINT kStringOwnerCaption = 6;
constexpr UINT kStringTime = 5178;
// Indexed by the LOCALE_IDATE digit: 0 is month first, 1 day first, 2 year first.
constexpr UINT kStringDate[3] = {5179, 5180, 5181};
constexpr DWORD kNameChars = 260;

// A text once through the ANSI code page, as the record carries it: characters without an ANSI
// form come back replaced.
void throughAnsi(LPCWSTR text, WCHAR* out, size_t chars)
{
    char narrow[1040] = {};
    // The conversion has to fit with its terminator or it fails as a whole, so an overlong text
    // comes out empty rather than cut.
    const int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, sizeof narrow - 1, nullptr, nullptr);
    out[0] = 0;
    if (bytes <= 0)
        return;
    WCHAR wide[1040] = {};
    if (MultiByteToWideChar(CP_ACP, 0, narrow, -1, wide, 1039) <= 0)
        return;
    evt_CopyText(out, chars, wide);
}

BYTE* copyBlock(const BYTE* data, DWORD size)
{
    // The caller owns the copy and frees it with GlobalFree; null means the allocation failed.
    auto* copy = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, size));
    if (copy != nullptr)
        std::memcpy(copy, data, size);
    return copy;
}

// The host block and the document name; -1 when the computer or printer name cannot be had.
int fillHost(DocEventNode* node, const DOCINFOW* info)
{
    // A start without document info counts as success, and neither the document name nor the host
    // block is filled.
    if (info == nullptr)
        return 1;
    evt_CopyText(node->document, kNameChars + 1, info->lpszDocName);
    HostBlock& host = node->host;
    DWORD size = 261;
    if (!GetComputerNameW(host.computer, &size))
        return -1;
    evt_CopyText(host.document, kNameChars + 1, info->lpszDocName);
    WCHAR user[1025];
    // A missing user name is tolerated, unlike a missing computer or printer name.
    if (util_GetUserName(user, 1025) != nullptr)
        evt_CopyText(host.user, 257, user);
    DWORD needed = 0;
    // The first call has no buffer and serves only to learn the size. If it stays 0, nothing is
    // allocated and the result is -1.
    GetPrinterW(node->printer, 1, nullptr, 0, &needed);
    auto* level1 = static_cast<BYTE*>(needed != 0 ? GlobalAlloc(GPTR, needed) : nullptr);
    const bool named = level1 != nullptr && GetPrinterW(node->printer, 1, level1, needed, &needed);
    if (named)
        evt_CopyText(host.printer, 261, reinterpret_cast<PRINTER_INFO_1W*>(level1)->pName);
    // pName points into this allocation, so the name has to be copied before the free.
    GlobalFree(level1);
    return named ? 1 : -1;
}

// The received extension block (0x502E): its size, then its data. Failures leave none.
void askReceivedBlock(DocEventNode* node, HDC dc)
{
    // The selector 0 asks for the size of the block, and 1, set further down, for its data.
    WORD which = 0;
    DWORD size = 0;
    // The block becomes the job's extension, whose stored form holds at most a 16-bit length:
    // a larger answer is a damaged device, not a 2 GiB allocation.
    if (evt_Escape(dc, kEscExtensionQuery, &which, sizeof which, &size, sizeof size) <= 0 || size == 0 ||
        size > kRegMax16BitSize)
        return;
    auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, size));
    if (block == nullptr)
        return;
    which = 1;
    if (evt_Escape(dc, kEscExtensionQuery, &which, sizeof which, block, int(size)) <= 0) {
        GlobalFree(block);
        return;
    }
    // The node takes ownership only after both queries succeeded, so a non-null block is always
    // one that was read with the size stored beside it.
    node->received = block;
    node->receivedSize = size;
}

} // namespace

// Each step feeds the next: the DEVMODE comes from the device, the printer data is read, the
// stored job settings are laid over both, the user is asked, and only then is the DEVMODE sent
// back. The result is 1 to go on or -1 to stop, whether through a failure, a missing owner or a
// cancelled prompt.
int evt_StartDoc(HANDLE printer, HDC dc, const DOCINFOW* info)
{
    DocEventNode* node = evt_FindNode(printer);
    if (node == nullptr)
        return -1;
    // Clearing comes before anything is filled in, so this job starts from the cleared node.
    evt_ClearJob(node);
    if (node->context == nullptr)
        return -1;
    node->uiPresent = 1;
    if (evt_Escape(dc, kEscUiPresent, &node->uiPresent, sizeof(DWORD), nullptr, 0) <= 0 ||
        evt_Escape(dc, kEscGetDevmode, nullptr, 0, node->devmode, DDM_DEVMODE_SIZE) <= 0)
        return -1;
    if (fillHost(node, info) != 1)
        return -1;
    if (reg_GetPrinterData(printer, node->printerData, node->context) != 1)
        return -1;
    WCHAR user[1025];
    if (util_GetUserName(user, 1025) != nullptr)
        evt_CopyText(node->user, 257, user);
    if (evt_Escape(dc, kEscGetPageMode, nullptr, 0, &node->pageMode, sizeof node->pageMode) <= 0)
        return -1;
    askReceivedBlock(node, dc);
    reg_CleanupVorezoZidTempFiles(node->context, nullptr, nullptr);
    // Either a block received from the device or the setting is enough. Otherwise the read below
    // is given null pointers and has nowhere to put an extension.
    const bool wantExtension =
        node->received != nullptr || ddm_ItemNumber(kItemWantExtension, node->devmode, node->printerData) != 0;
    (void)reg_ReadJobNDev(node->printer, node->context, node->devmode, node->printerData,
                          wantExtension ? &node->extension : nullptr, wantExtension ? &node->extensionSize : nullptr);
    bool copyFailed = false;
    if (wantExtension) {
        WCHAR model[64];
        ddm_ReadItemText(kItemModelName, node->devmode, node->printerData, model, 64);
        // A job with an extension needs a model name; an empty one ends the start here.
        if (model[0] == 0)
            return -1;
        // The received block is only the fallback when the stored settings brought no extension.
        // It is copied because the node keeps both pointers, and sharing one allocation would give
        // it two owners.
        if (node->extension == nullptr && node->received != nullptr) {
            node->extension = copyBlock(node->received, node->receivedSize);
            node->extensionSize = node->extension != nullptr ? node->receivedSize : 0;
            copyFailed = node->extension == nullptr;
        }
    }
    if (evt_Escape(dc, kEscFaxJob, nullptr, 0, &node->faxJob, sizeof node->faxJob) <= 0)
        return -1;
    int answer = 1;
    if (!copyFailed) {
        // The owner check comes first, so a job it refuses never opens the prompt.
        answer = evt_CheckRequiredOwner(node->devmode, node->printerData);
        if (answer == 1)
            answer = evt_PromptAtPrintTime(printer, dc, node->devmode, node->printerData, node->context);
    }
    // The adjustment follows the prompt so that it sees the typed values. It and the sending also
    // run when the answer is -1; the refusal is reported only by the return value at the end.
    evt_AdjustJobDataSettings(node->context, node->devmode, node->printerData);
    const int sent = evt_Escape(dc, kEscSetDevmode, node->devmode, DDM_DEVMODE_SIZE, nullptr, 0);
    // The stamp reads the same DEVMODE and printer data, so it has to be built after the prompt
    // and the adjustment.
    if (evt_BuildStampData(node) != 1)
        return -1;
    return sent <= 0 ? -1 : answer;
}

// Rules 1 and 2 both demand an owner text; with any other value the job passes unchecked. Rule 2
// with an empty text shows the message and returns -1.
int evt_CheckRequiredOwner(BYTE* devmode, BYTE* printerData)
{
    const LONG rule = ddm_ItemNumber(kItemOwnerRule, devmode, printerData);
    if (rule != 1 && rule != 2)
        return 1;
    WCHAR owner[64];
    ddm_ReadItemText(kItemOwnerText, devmode, printerData, owner, 64);
    if (owner[0] != 0)
        return 1;
    WCHAR text[512], caption[64];
    evt_LoadString(kStringOwnerRequired, text, 512);
    evt_LoadString(kStringOwnerCaption, caption, 64);
    util_ShowMessageBox(nullptr, text, caption, MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
    return -1;
}

namespace {

// A number as at least two digits.
void twoDigits(int value, WCHAR* out)
{
    // A second character of 0 means the number had a single digit: 7 becomes "7" and then "07",
    // while 12 and 2024 are copied unchanged.
    WCHAR digits[8];
    util_FormatTextV(digits, 8, u"%1d", value);
    if (digits[1] == 0)
        util_FormatTextV(out, 8, u"0%1s", digits);
    else
        evt_CopyText(out, 8, digits);
}

} // namespace

void evt_FormatStampDate(const SYSTEMTIME& when, WCHAR* out, size_t chars)
{
    WCHAR order[8] = {};
    // Year first is the fallback when the locale query fails or its answer is not a single digit
    // from 0 to 2.
    int pick = 2;
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IDATE, order, 8) > 0 && order[0] >= u'0' && order[0] <= u'2' &&
        order[1] == 0)
        pick = order[0] - u'0';
    WCHAR pattern[64], year[8], month[8], day[8], full[64] = {};
    evt_LoadString(kStringDate[pick], pattern, 64);
    twoDigits(when.wYear, year);
    twoDigits(when.wMonth, month);
    twoDigits(when.wDay, day);
    // The arguments are passed as year, month, day whichever pattern was picked, so a different
    // order can come only from the pattern string.
    util_FormatTextV(full, 64, pattern, year, month, day);
    evt_CopyText(out, chars, full);
}

void evt_FormatStampTime(const SYSTEMTIME& when, WCHAR* out, size_t chars)
{
    WCHAR pattern[64], hour[8], minute[8], full[64] = {};
    evt_LoadString(kStringTime, pattern, 64);
    twoDigits(when.wHour, hour);
    twoDigits(when.wMinute, minute);
    util_FormatTextV(full, 64, pattern, hour, minute);
    evt_CopyText(out, chars, full);
}

// Fills the record item by item, each only when its setting is on, and returns 1 in every case. An
// item that is off keeps what the record held before.
int evt_BuildStampData(DocEventNode* node)
{
    BYTE* dm = node->devmode;
    BYTE* pd = node->printerData;
    JobStampRecord& stamp = node->stamp;
    bool text = false;
    WCHAR user[1025] = {};
    const auto fetchUser = [&user] {
        // Asked for only when an item needs it, and shared by the user and owner items. A failed
        // query leaves the name empty.
        if (user[0] == 0 && util_GetUserName(user, 1025) == nullptr)
            user[0] = 0;
    };
    if (ddm_ItemNumber(kItemStampUser, dm, pd) != 0) {
        fetchUser();
        throughAnsi(user, stamp.user, 64);
        text = text || stamp.user[0] != 0;
    }
    if (ddm_ItemNumber(kItemStampOwner, dm, pd) != 0) {
        fetchUser();
        // Room for the longest result: 1024 characters of user name, the backslash, 260 of
        // computer name and the terminator make 1286.
        WCHAR owner[1300];
        evt_CopyText(owner, 1025, user);
        // Without feature 25 the owner is user\computer, so it has text even when the user name is
        // empty.
        if (!evt_Feature(node->context, 25)) {
            WCHAR computer[261];
            DWORD size = 261;
            if (!GetComputerNameW(computer, &size))
                evt_CopyText(computer, 261, u"UnknownHost");
            size_t at = 0;
            while (owner[at] != 0)
                ++at;
            owner[at] = u'\\';
            evt_CopyText(owner + at + 1, 261, computer);
        }
        throughAnsi(owner, stamp.owner, 32);
        text = text || stamp.owner[0] != 0;
    }
    if (ddm_ItemNumber(kItemStampDocument, dm, pd) != 0) {
        throughAnsi(node->document, stamp.document, kNameChars + 1);
        text = text || stamp.document[0] != 0;
    }
    const bool date = ddm_ItemNumber(kItemStampDate, dm, pd) != 0;
    const bool time = ddm_ItemNumber(kItemStampTime, dm, pd) != 0;
    if (date || time) {
        // One reading of the clock serves both items, so date and time cannot fall on different
        // sides of midnight.
        SYSTEMTIME now;
        GetLocalTime(&now);
        if (date)
            evt_FormatStampDate(now, stamp.date, 11);
        if (time)
            evt_FormatStampTime(now, stamp.time, 6);
    }
    // Where each due item goes, so that the record drawn when the graphics library has none
    // places its items as the settings say.
    for (int item = 0; item < kStampItems; ++item)
        stamp.positions[item] = ddm_ItemNumber(WORD(kItemStampUser + item), dm, pd) != 0
                                    ? SHORT(ddm_ItemNumber(WORD(kItemStampPositions + item), dm, pd))
                                    : SHORT(-1);
    // The counter, date and time count as soon as they are switched on; user, owner and document
    // count only when their text is not empty.
    stamp.present = text || ddm_ItemNumber(kItemStampCounter, dm, pd) != 0 || date || time ? 1 : 0;
    return 1;
}
