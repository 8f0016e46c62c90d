/*
 * Reads and changes the shared state that hangs off a SheetContext, and owns some of the resources
 * stored there. Plain values pass straight through, while the help path and port name are first
 * queried from the spooler into a temporary buffer and then copied into the sheet. Control bitmaps
 * live in a linked chain that is searched by control id and released node by node. Units,
 * capability words and the component probe are filled by their own calls, and the getters then
 * return the stored results without querying again.
 */
#include "ui_SheetAccess.h"

#include <cstdint>
#include <string>
#include <cstring>

#include "CodePage.h"
#include "DeviceContext.h"
#include "Memory.h"
#include "Spooler.h"
#include "System.h"
#include "Window.h"
#include "ddd_Query.h"
#include "ddm_Context.h"
#include "ui_Services.h"
#include "ui_SheetContext.h"
#include "util_String.h"
#include "ui_UiContext.h"
#include "util_User.h"

namespace {

constexpr DWORD kFeatureLocaleUnits = 0xFFFF0000u + 23;
// Counts the text bytes alone, without the terminating zero.
constexpr int kNarrowTextLimit = 127;

// Asks twice: the first call passes no buffer and only learns the size, the second fills a block
// of that size. The caller frees the result with GlobalFree. Strings in the returned structure
// point into the same block, so they must be copied before it is freed.
BYTE* queryPrinter(HANDLE printer, DWORD level, bool driver)
{
    DWORD needed = 0;
    if (driver)
        GetPrinterDriverW(printer, nullptr, level, nullptr, 0, &needed);
    else
        GetPrinterW(printer, level, nullptr, 0, &needed);
    if (needed == 0)
        return nullptr;
    auto* buffer = static_cast<BYTE*>(GlobalAlloc(GPTR, needed));
    const BOOL ok = buffer != nullptr && (driver ? GetPrinterDriverW(printer, nullptr, level, buffer, needed, &needed)
                                                 : GetPrinterW(printer, level, buffer, needed, &needed));
    if (!ok) {
        GlobalFree(buffer);
        return nullptr;
    }
    return buffer;
}

// The node must already be unlinked from its chain, since nothing here repairs the list. The
// memory context goes before the bitmap because GDI does not delete a bitmap that is still
// selected into a context.
void freeNode(BitmapNode* node)
{
    if (node->memoryDc != nullptr)
        DeleteDC(node->memoryDc);
    if (node->bitmap != nullptr)
        DeleteObject(node->bitmap);
    GlobalFree(node);
}

}  // namespace

DdmContext* ui_GetSheetPrinter(const SheetContext* sheet)
{
    return sheet != nullptr ? sheet->context : nullptr;
}

bool ui_SheetWaitsForBox(const SheetContext* sheet)
{
    // Any one of the three conditions is enough to hold a dialog open.
    return sheet != nullptr && (sheet->editCommits != nullptr || sheet->changeReentry != 0 || sheet->boxesUp != 0);
}

void ui_RaiseSheetBox(SheetContext* sheet, LONG step)
{
    if (sheet != nullptr)
        sheet->boxesUp += step;
}

int ui_ReadDriverHelpFile(HANDLE printer, WCHAR* out)
{
    if (out == nullptr)
        return 0;
    // Emptied before the query, so the failures below leave an empty string and not an old path.
    out[0] = 0;
    BYTE* buffer = queryPrinter(printer, 3, true);
    if (buffer == nullptr)
        return 0;
    const LPCWSTR help = reinterpret_cast<const DRIVER_INFO_3W*>(buffer)->pHelpFile;
    // The scan stops at the buffer's capacity. A path of exactly kSheetHelpPathChars characters is
    // refused, because its terminator would need one more place; one character less fits.
    size_t length = 0;
    while (help != nullptr && help[length] != 0 && length < static_cast<size_t>(kSheetHelpPathChars))
        ++length;
    // A path the buffer cannot hold whole would name another file: it counts as none.
    const bool fits = help != nullptr && length < static_cast<size_t>(kSheetHelpPathChars);
    if (fits)
        std::char_traits<char16_t>::copy(out, help, length + 1);
    GlobalFree(buffer);
    return fits ? 1 : 0;
}

int ui_CopyHelpFilePath(SheetContext* sheet, HANDLE printer)
{
    return sheet != nullptr ? ui_ReadDriverHelpFile(printer, sheet->helpPath) : 0;
}

LPCWSTR ui_GetHelpFilePath(const SheetContext* sheet)
{
    return sheet != nullptr ? sheet->helpPath : nullptr;
}

int ui_CopyPortName(SheetContext* sheet, HANDLE printer)
{
    if (sheet == nullptr)
        return 0;
    // The old copy goes first, so a failed query cannot leave the name of an earlier port behind.
    ui_FreePortName(sheet);
    LPCWSTR port = nullptr;
    BYTE* buffer = queryPrinter(printer, 5, false);
    if (buffer != nullptr) {
        // Level 2 is asked only when the level 5 query itself yields no buffer.
        port = reinterpret_cast<const PRINTER_INFO_5W*>(buffer)->pPortName;
    } else if ((buffer = queryPrinter(printer, 2, false)) != nullptr) {
        port = reinterpret_cast<const PRINTER_INFO_2W*>(buffer)->pPortName;
    }
    // The name lies inside the query buffer, so the sheet's own copy has to be made before that
    // buffer is freed.
    sheet->portName = util_GlobalWcsnDup(port, SIZE_MAX);
    GlobalFree(buffer);
    return sheet->portName != nullptr ? 1 : 0;
}

void ui_FreePortName(SheetContext* sheet)
{
    if (sheet == nullptr)
        return;
    GlobalFree(sheet->portName);
    sheet->portName = nullptr;
}

void ui_ClearWarningsShown(SheetContext* sheet)
{
    ui_SetWarningsShown(sheet, 0);
}

DWORD ui_GetWarningsShown(const SheetContext* sheet)
{
    return sheet != nullptr ? sheet->warningsShown : 0;
}

void ui_SetWarningsShown(SheetContext* sheet, DWORD shown)
{
    if (sheet != nullptr)
        sheet->warningsShown = shown;
}

LONG ui_GetActivePageId(const SheetContext* sheet)
{
    return sheet != nullptr ? static_cast<LONG>(sheet->activeTopPage) : -1;
}

// Returns the first node with the control's id. The chain is the one of the parent window's sheet,
// so the control must be a direct child of the window that the sheet context is found through.
BitmapNode* ui_FindBitmapNode(HWND control)
{
    const SheetContext* sheet = ui_GetSheetContext(GetParent(control));
    const LONG id = control != nullptr ? GetDlgCtrlID(control) : 0;
    for (BitmapNode* node = sheet != nullptr ? sheet->bitmapNodes : nullptr; node != nullptr; node = node->next)
        if (node->controlId == id)
            return node;
    return nullptr;
}

// On success the chain takes over the context and the bitmap and later deletes them; on 0 they
// still belong to the caller. Ids are not checked for duplicates: a second node with the same id
// stays hidden behind the first until that one is removed.
int ui_AddBitmapNode(SheetContext* sheet, LONG controlId, HDC memoryDc, HANDLE bitmap)
{
    if (sheet == nullptr)
        return 0;
    auto* node = static_cast<BitmapNode*>(GlobalAlloc(GPTR, sizeof(BitmapNode)));
    if (node == nullptr)
        return 0;
    node->controlId = controlId;
    node->memoryDc = memoryDc;
    node->bitmap = bitmap;
    // Walking the links instead of the nodes makes an empty chain no special case: the new node is
    // then written straight into the sheet's head pointer.
    BitmapNode** link = &sheet->bitmapNodes;
    while (*link != nullptr)
        link = &(*link)->next;
    *link = node;
    return 1;
}

int ui_RemoveBitmapNode(SheetContext* sheet, LONG controlId)
{
    for (BitmapNode** link = sheet != nullptr ? &sheet->bitmapNodes : nullptr; link != nullptr && *link != nullptr;
         link = &(*link)->next)
        if ((*link)->controlId == controlId) {
            // The link that led here is redirected before the node is freed, which works alike for
            // the head and for later nodes. Only the first match is removed.
            BitmapNode* node = *link;
            *link = node->next;
            freeNode(node);
            return 1;
        }
    return 0;
}

void ui_FreeBitmapChain(SheetContext* sheet)
{
    if (sheet == nullptr)
        return;
    while (BitmapNode* node = sheet->bitmapNodes) {
        // The head moves on before the node is freed, as its next pointer cannot be read
        // afterwards.
        sheet->bitmapNodes = node->next;
        freeNode(node);
    }
}

InfoRecord* ui_GetInfoRecord(const SheetContext* sheet)
{
    return sheet != nullptr ? sheet->info : nullptr;
}

void ui_SetInfoRecord(SheetContext* sheet, InfoRecord* record)
{
    if (sheet != nullptr)
        sheet->info = record;
}

SummaryRecord* ui_GetSummaryRecord(const SheetContext* sheet)
{
    return sheet != nullptr ? sheet->summary : nullptr;
}

void ui_SetSummaryRecord(SheetContext* sheet, SummaryRecord* record)
{
    if (sheet != nullptr)
        sheet->summary = record;
}

void ui_FreeSheetBuffer(SheetContext* sheet)
{
    if (sheet == nullptr)
        return;
    GlobalFree(sheet->pageBuffer);
    // Cleared so that a repeated call does not free the same block twice.
    sheet->pageBuffer = nullptr;
}

void ui_SetFavoriteWorkArea(SheetContext* sheet, FavoritesWorkArea* area)
{
    if (sheet != nullptr)
        sheet->favorites = area;
}

FavoritesWorkArea* ui_GetFavoriteWorkArea(const SheetContext* sheet)
{
    return sheet != nullptr ? sheet->favorites : nullptr;
}

FavoritesWorkArea* ui_GetFavoriteWorkAreaOf(HWND page)
{
    return ui_GetFavoriteWorkArea(ui_GetSheetContext(page));
}

void ui_InitSheetUnits(SheetContext* sheet)
{
    if (sheet == nullptr)
        return;
    // Metric stands unless the feature is on and the locale query succeeds. Windows reports
    // LOCALE_IMEASURE as "1" for the U.S. system and "0" for metric.
    SHORT measurement = kSheetUnitMetric;
    WCHAR text[4] = {0};
    if (ui_TestFeature(sheet, kFeatureLocaleUnits) && GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, text, 4) > 0)
        measurement = text[0] == u'1' ? kSheetUnitUs : kSheetUnitMetric;
    sheet->measurement = measurement;
    // Both fields start equal but change separately later: ui_CommitSheetUnits touches only the
    // unit, ui_SetStoredUnits only the measurement system.
    sheet->unit = measurement;
}

// Either output pointer may be null when the caller wants just one value; for a missing sheet
// neither is written.
int ui_GetSheetUnits(const SheetContext* sheet, SHORT* unit, SHORT* measurement)
{
    if (sheet == nullptr)
        return 0;
    if (unit != nullptr)
        *unit = sheet->unit;
    if (measurement != nullptr)
        *measurement = sheet->measurement;
    return 1;
}

void ui_CommitSheetUnits(SheetContext* sheet, SHORT unit)
{
    if (sheet != nullptr)
        sheet->unit = unit;
}

void ui_SetStoredUnits(SheetContext* sheet, SHORT measurement)
{
    if (sheet != nullptr)
        sheet->measurement = measurement;
}

SHORT ui_GetDeviceConfigState(const SheetContext* sheet)
{
    return sheet != nullptr ? sheet->deviceConfigState : 0;
}

void ui_SetDeviceConfigState(SheetContext* sheet, SHORT state)
{
    if (sheet != nullptr)
        sheet->deviceConfigState = state;
}

SHORT ui_GetDialogTitleItem(const SheetContext* sheet)
{
    return sheet != nullptr ? sheet->pendingTitleItem : 0;
}

void ui_SetDialogTitleItem(SheetContext* sheet, SHORT item)
{
    if (sheet != nullptr)
        sheet->pendingTitleItem = item;
}

DWORD ui_GetSheetChangeFlag(const SheetContext* sheet)
{
    return sheet != nullptr ? sheet->sheetChanged : 0;
}

void ui_SetSheetChangeFlag(SheetContext* sheet, DWORD flag)
{
    if (sheet != nullptr)
        sheet->sheetChanged = flag;
}

HWND ui_GetToolTipWindow(const SheetContext* sheet, SHORT kind)
{
    // There are two slots: kind 1 uses the first, and kinds such as 0, 2 or 7 all share the
    // second. The setter maps kinds the same way.
    return sheet != nullptr ? sheet->toolTips[kind == 1 ? 0 : 1] : nullptr;
}

void ui_SetToolTipWindow(SheetContext* sheet, SHORT kind, HWND window)
{
    if (sheet != nullptr)
        sheet->toolTips[kind == 1 ? 0 : 1] = window;
}

LPCSTR ui_GetNarrowText(const SheetContext* sheet)
{
    return sheet != nullptr ? reinterpret_cast<LPCSTR>(sheet->shortText) : nullptr;
}

int ui_SetNarrowText(SheetContext* sheet, LPCWSTR text)
{
    if (sheet == nullptr || text == nullptr)
        return 0;
    // Converted into a local buffer first, so a text that fails or is too long leaves the sheet's
    // earlier one untouched.
    char narrow[kSheetShortTextBytes];
    const int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, kSheetShortTextBytes, nullptr, nullptr);
    // The length of -1 makes the returned count include the terminator. A count of 128 means 127
    // text bytes and passes; 64 double-byte characters give 129 and are refused.
    if (bytes <= 0 || bytes - 1 > kNarrowTextLimit)
        return 0;
    std::memcpy(sheet->shortText, narrow, static_cast<size_t>(bytes));
    return 1;
}

int ui_ReadCapabilityBits(SheetContext* sheet)
{
    if (sheet == nullptr || sheet->context == nullptr || sheet->context->primary == nullptr)
        return 0;
    ddd_GetCapabilityBits(sheet->context->primary, sheet->capabilities);
    return 1;
}

const DWORD* ui_GetCapabilityBits(const SheetContext* sheet)
{
    return sheet != nullptr ? sheet->capabilities : nullptr;
}

int ui_ProbeComponent(SheetContext* sheet)
{
    if (sheet == nullptr || sheet->context == nullptr)
        return 0;
    int found = 0;
    // The sheet's value changes only when the probe call succeeds. A return of 1 says that the
    // probe ran; its finding, which may be 0, is read through ui_GetSheetDeviceWord.
    if (!util_ProbeComComponent(sheet->context->primary, &found))
        return 0;
    sheet->optionalProbe = static_cast<DWORD>(found);
    return 1;
}

DWORD ui_GetSheetDeviceWord(const SheetContext* sheet)
{
    return sheet != nullptr ? sheet->optionalProbe : 0;
}
