/*
 * Brings a printer's spooler state in line with its model. The model's paper records are walked
 * and the forms the spooler lacks are added; the printer-data blocks are read, defaulted where
 * they cannot be read, and written back in a sequence that stops at the first failure. Two helpers
 * stand beside this: one opens a printer under the shell's token, the other expands an error
 * format with its own set of placeholders into a buffer of limited size.
 */
#include "sheet_Forms.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "DMA_Context.h"
#include "LastError.h"
#include "Launcher.h"
#include "Loader.h"
#include "Memory.h"
#include "Path.h"
#include "Registry.h"
#include "Spooler.h"
#include "SpoolerForms.h"
#include "ddd_Query.h"
#include "ddd_Record.h"
#include "ddm_Context.h"
#include "ddm_Forms.h"
#include "ddm_Value.h"
#include "reg_FontSub.h"
#include "reg_PrinterBlock.h"
#include "reg_PrinterData.h"
#include "util_Message.h"
#include "util_Module.h"

namespace {

constexpr WORD kPaperKind = 10;
constexpr WORD kUserPaper = 256;
constexpr DWORD kFeatureJobOwnerTool = 0xFFFF0000u + 43;
constexpr DWORD kNDevMode = 2;
constexpr DWORD kProcessRoom = 4096;
constexpr int kResourceTextChars = 256;

// The custom slot of a custom-paper code: 262-266 are slots 0-4, 287-301 slots 5-19.
uint16_t customSlot(int code)
{
    // Code 264 gives 2, and 290 gives 290 - 287 + 5 = 8. Other codes are not caught here, so the
    // caller tests ddm_IsCustomPaperCode first.
    return static_cast<uint16_t>(code <= 266 ? code - 262 : code - 287 + 5);
}

bool formExists(HANDLE printer, LPWSTR name)
{
    DWORD needed = 0;
    if (GetFormW(printer, name, 1, nullptr, 0, &needed))
        return true;
    // Without a buffer the query fails even for a form that exists, but the spooler then reports
    // the bytes it needs. Zero bytes means there is no such form.
    return needed != 0;
}

bool addModelForm(HANDLE printer, const DddRecord* record, LPWSTR name, bool custom)
{
    DddPair size{}, third{}, fourth{};
    if (ddd_GetPaperPair(record, 0, &size) != kDddOk || ddd_GetPaperPair(record, 2, &third) != kDddOk ||
        ddd_GetPaperPair(record, 3, &fourth) != kDddOk)
        return false;
    FORM_INFO_1W form{};
    form.Flags = FORM_PRINTER;
    form.pName = name;
    // The spooler counts in thousandths of a millimetre and the record in tenths, hence the factor
    // 100: 2100 becomes 210000. Custom slots start as 210 x 297 mm whatever the record says.
    form.Size.cx = custom ? 210000 : LONG(size.first) * 100;
    form.Size.cy = custom ? 297000 : LONG(size.second) * 100;
    // The third pair holds the left and bottom margins, the fourth the right and top ones. Right
    // and bottom are measured back from the far edges: width 210000 with a right margin of 50
    // gives 210000 - 5000 = 205000.
    form.ImageableArea.left = LONG(third.first) * 100;
    form.ImageableArea.top = LONG(fourth.second) * 100;
    form.ImageableArea.right = form.Size.cx - LONG(fourth.first) * 100;
    form.ImageableArea.bottom = form.Size.cy - LONG(third.second) * 100;
    return AddFormW(printer, 1, reinterpret_cast<BYTE*>(&form)) != FALSE;
}

void appendText(std::u16string* out, LPCWSTR text)
{
    if (text == nullptr)
        *out += u' ';
    else
        *out += text;
}

void appendNumber(std::u16string* out, const char* format, unsigned long long value)
{
    // Room for the longest value: 20 decimal digits and the terminating zero.
    char digits[32];
    std::snprintf(digits, sizeof digits, format, value);
    for (const char* at = digits; *at != 0; ++at)
        *out += static_cast<char16_t>(*at);
}

} // namespace

BOOL sheet_RegisterModelForms(HANDLE printer, DdmContext* context)
{
    if (context == nullptr)
        return FALSE;
    BOOL ok = TRUE;
    // Positions count from 1, and the first one without a record ends the walk.
    for (WORD position = 1;; ++position) {
        DddRecord* record = nullptr;
        if (ddd_GetRecordByIndex(TRUE, ddm_Pair(context), kPaperKind, position, &record) != kDddOk || record == nullptr)
            break;
        const int code = record->id;
        if (code != kUserPaper && !util_IsBuiltinForm(printer, code)) {
            const bool custom = ddm_IsCustomPaperCode(code) != 0;
            WCHAR customName[kUtilCustomNameSize];
            LPWSTR name = record->paper.name.text;
            // A custom paper is registered under its slot's name; the record's own name serves
            // only when that cannot be formatted.
            if (custom && util_FormatCustomName(customSlot(code), customName, kUtilCustomNameSize))
                name = customName;
            // A paper without a name is passed over and is no failure. A failed add is remembered,
            // but the remaining papers are still tried.
            if (name != nullptr && !formExists(printer, name) && !addModelForm(printer, record, name, custom))
                ok = FALSE;
        }
        // Freed only now because name may point into the record.
        ddd_FreeRecord(&record, -1);
    }
    return ok;
}

BOOL ui_InitPrinterDataBlocks(HANDLE printer, DdmContext* context, BOOL full)
{
    if (!full)
        return reg_EnsureFontSubTable(printer, context) == 1 ? TRUE : FALSE;
    BYTE* block = static_cast<BYTE*>(GlobalAlloc(GPTR, DDM_PRINTERDATA_SIZE));
    const bool stored = block != nullptr && reg_GetPrinterData(printer, block, context) == 1 &&
                        reg_StorePrinterData(printer, block, context, 1) == 1;
    GlobalFree(block);
    if (!stored)
        return FALSE;
    BYTE* ndev = static_cast<BYTE*>(GlobalAlloc(GPTR, kDdmExtensionSize));
    if (ndev == nullptr)
        return FALSE;
    BYTE* fax = nullptr;
    BYTE* tmb = nullptr;
    DWORD tmbLength = 0;
    bool have = reg_ReadNDevBlocks(printer, context, nullptr, kNDevMode, &fax, ndev, &tmb, &tmbLength) == 1;
    // When the stored blocks cannot be read, the default N_Dev is written in their place.
    if (!have)
        have = reg_GetDefaultNDev(printer, ndev) == 1;
    bool written = false;
    if (have) {
        WORD faxCount = 0;
        if (fax != nullptr)
            std::memcpy(&faxCount, fax + offsetof(DmaFaxHeader, count), sizeof faxCount);
        // The fax block's size is worked out from its record count: 3 records take the header plus
        // 3 * kRegFaxRecordSize bytes. Without a block it is 0.
        const DWORD faxSize = fax != nullptr ? kRegFaxHeaderSize + kRegFaxRecordSize * faxCount : 0;
        written = reg_WriteNDevBlocks(printer, context, nullptr, kNDevMode, fax, faxSize, ndev, tmb, tmbLength) == 1;
    }
    GlobalFree(fax);
    GlobalFree(tmb);
    GlobalFree(ndev);
    if (!have || !written)
        return FALSE;
    DWORD owner = ddd_HasCapability(context->primary, kFeatureJobOwnerTool) ? 1 : 0;
    WCHAR name[] = u"SupportJobOwnerTool";
    // The value is written for 0 as well as for 1, so an earlier 1 does not outlive a model
    // without the capability.
    if (SetPrinterDataW(printer, name, REG_DWORD, reinterpret_cast<BYTE*>(&owner), sizeof owner) != ERROR_SUCCESS)
        return FALSE;
    return reg_EnsureFontSubTable(printer, context) == 1 ? TRUE : FALSE;
}

BOOL ui_OpenPrinterAsShellUser(LPCWSTR printerName, HANDLE* printer)
{
    if (printerName == nullptr || printer == nullptr)
        return FALSE;
    auto* ids = static_cast<DWORD*>(GlobalAlloc(GPTR, kProcessRoom * sizeof(DWORD)));
    DWORD bytes = 0;
    HANDLE token = nullptr;
    if (ids != nullptr && EnumProcesses(ids, kProcessRoom * sizeof(DWORD), &bytes)) {
        // Stops at the first token found. At most kProcessRoom ids were fetched, and processes
        // that cannot be opened are skipped.
        for (DWORD i = 0; i < bytes / sizeof(DWORD) && token == nullptr; ++i) {
            HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, ids[i]);
            if (process == nullptr)
                continue;
            HMODULE module = nullptr;
            DWORD needed = 0;
            WCHAR base[MAX_PATH] = {};
            // With room for a single module, the list gives the first one, which is the process's
            // executable, so its base name identifies the process.
            if (EnumProcessModules(process, &module, sizeof module, &needed) &&
                GetModuleBaseNameW(process, module, base, MAX_PATH) != 0 && PLT_EqualNoCase(base, u"explorer.exe"))
                OpenProcessToken(process, TOKEN_ALL_ACCESS, &token);
            CloseHandle(process);
        }
    }
    GlobalFree(ids);
    if (token == nullptr)
        return FALSE;
    std::u16string name = printerName;
    // "Office,LocalOnly" is opened as "Office"; a name without the suffix stays whole.
    const size_t cut = name.find(u",LocalOnly");
    if (cut != std::u16string::npos)
        name.resize(cut);
    BOOL opened = FALSE;
    if (ImpersonateLoggedOnUser(token)) {
        opened = OpenPrinterW(name.data(), printer, nullptr);
        // The thread must drop the user's identity whether or not the printer opened, or later
        // calls would run under it.
        RevertToSelf();
    }
    CloseHandle(token);
    return opened;
}

int sheet_FormatQueryError(LPWSTR buffer, DWORD capacity, DWORD* needed, LPCWSTR format, ...)
{
    std::u16string text;
    va_list arguments;
    va_start(arguments, format);
    for (LPCWSTR at = format; at != nullptr && *at != 0; ++at) {
        // A percent sign at the very end has no letter after it and is copied as it stands.
        if (*at != u'%' || at[1] == 0) {
            text += *at;
            continue;
        }
        switch (*++at) {
        case u'!': {
            WCHAR resource[kResourceTextChars] = {};
            const UINT id = va_arg(arguments, UINT);
            // Without the module or the string, resource stays empty and nothing is added, but the
            // id has already been taken from the arguments, so the following placeholders still
            // match theirs.
            if (HMODULE module = util_GetResourceModule())
                LoadStringW(module, id, resource, kResourceTextChars);
            text += resource;
            break;
        }
        case u'X':
            appendNumber(&text, "%llX", va_arg(arguments, unsigned));
            break;
        case u'x':
            appendNumber(&text, "%llx", va_arg(arguments, unsigned));
            break;
        case u'u':
            appendNumber(&text, "%llu", va_arg(arguments, unsigned));
            break;
        case u'd': {
            const int value = va_arg(arguments, int);
            if (value < 0)
                text += u'-';
            // The magnitude is formed in unsigned arithmetic, so the smallest int works too:
            // -2147483648 gives "-" and then 2147483648.
            appendNumber(&text, "%llu", value < 0 ? 0ull - static_cast<unsigned long long>(value)
                                                  : static_cast<unsigned long long>(value));
            break;
        }
        case u's':
            appendText(&text, va_arg(arguments, LPCWSTR));
            break;
        case u'c':
            text += static_cast<char16_t>(va_arg(arguments, int));
            break;
        default:
            // An unknown letter stands for itself and takes no argument, so "%%" gives one percent
            // sign.
            text += *at;
            break;
        }
    }
    va_end(arguments);
    // Set before the buffer is looked at, so a call with a null buffer still learns the size: a
    // text of 10 characters reports 11.
    if (needed != nullptr)
        *needed = static_cast<DWORD>(text.size() + 1);
    if (buffer == nullptr || capacity == 0)
        return 0;
    // A text that is too long is cut, not refused: capacity 4 and "abcdef" give "abc", a zero and
    // the answer 3.
    const size_t written = std::min<size_t>(text.size(), capacity - 1);
    std::memcpy(buffer, text.data(), written * sizeof(WCHAR));
    buffer[written] = 0;
    return static_cast<int>(written);
}
