/*
 * Lets the user pair each font face of the machine with a device font of the printer model, and
 * writes the pairs to the printer at OK. onInitDialog builds the work data and hangs it on the
 * sheet, where the handlers find it through workOf. One numbering ties everything together: a
 * face's position in the list is its index in substitutes and the item data of its row, and a
 * substitute's number is also its index in the combo box. Changes replace the table in memory
 * only, and finish frees the work data before the dialog ends.
 */
#include "fontsub_Dialog.h"

#include <string>

#include "ComboBox.h"
#include "Controls.h"
#include "Gdi.h"
#include "ListBox.h"
#include "Memory.h"
#include "Paint.h"
#include "Spooler.h"
#include "User.h"
#include "ddd_File.h"
#include "ddd_Query.h"
#include "ddd_Record.h"
#include "ddm_Context.h"
#include "pg_OwnDialog.h"
#include "reg_FontSub.h"
#include "ui_PageInit.h"
#include "ui_Routing.h"
#include "ui_SheetContext.h"
#include "ui_Slots.h"
#include "ui_Text.h"
#include "ui_UiContext.h"
#include "util_FontList.h"

namespace {

constexpr UINT kNoSubstitute = 81;
constexpr int kFontRecordKind = 11;
constexpr int kTabStop = 145;

// Null before the work data is built, after it is freed, or when the window has no sheet; the
// handlers then leave the message to others.
FontSubWorkData* workOf(HWND window)
{
    const SheetContext* sheet = ui_GetSheetContext(window);
    return sheet != nullptr ? sheet->fontSubWork : nullptr;
}

const WCHAR* tableOf(const FontSubWorkData* work)
{
    return static_cast<const WCHAR*>(work->faces->table);
}

// Positions count from 1 because 0 means no substitute. Position 3 starts at character (3 - 1) *
// 32 = 64. The caller must keep the index between 1 and deviceCount.
const WCHAR* deviceName(const FontSubWorkData* work, LONG index)
{
    return static_cast<const WCHAR*>(work->faces->deviceNames) + (index - 1) * kFontSubNameChars;
}

// Walks the list from its head, and gives null once the index passes the end.
const UtilFontName* faceAt(const FontSubWorkData* work, LONG index)
{
    const UtilFontName* face = work->faces->head;
    for (LONG i = 0; face != nullptr && i < index; ++i)
        face = face->next;
    return face;
}

// Copes with work data that is only partly built, and clears the sheet's pointer so that a second
// call does nothing.
void freeWork(SheetContext* sheet)
{
    if (sheet == nullptr || sheet->fontSubWork == nullptr)
        return;
    util_FreeFontNameList(sheet->fontSubWork->faces);
    GlobalFree(sheet->fontSubWork->substitutes);
    GlobalFree(sheet->fontSubWork);
    sheet->fontSubWork = nullptr;
}

// The model's device fonts, one per kind-11 record, each name cut to fit.
bool readDeviceFonts(DdmContext* context, FontSubWorkData* work)
{
    const WORD count = ddd_GetRecordCount(context->primary, kFontRecordKind);
    // The extra slot keeps the request above zero bytes for a model without device fonts. The
    // memory starts zeroed and at most 31 characters are copied into a slot, so each name ends in
    // a terminator.
    auto* names = static_cast<WCHAR*>(GlobalAlloc(GPTR, (count + 1u) * kFontSubNameChars * sizeof(WCHAR)));
    if (names == nullptr)
        return false;
    // Attached before the loop, so that an early return leaves the buffer reachable from the work
    // data.
    work->faces->deviceNames = names;
    for (WORD position = 1; position <= count; ++position) {
        DddRecord* record = nullptr;
        if (ddd_GetRecordByIndex(TRUE, ddm_Pair(context), kFontRecordKind, position, &record) != kDddOk)
            return false;
        const DddText* name = ddd_GetRecordName(record);
        if (name != nullptr && name->text != nullptr)
            std::char_traits<char16_t>::copy(names + work->deviceCount * kFontSubNameChars, name->text,
                                             std::min<size_t>(std::char_traits<char16_t>::length(name->text),
                                                              kFontSubNameChars - 1));
        // Counted even when the record has no name: the slot stays empty and later fonts keep
        // their positions.
        ++work->deviceCount;
        (void)ddd_FreeRecord(&record, kFontRecordKind);
    }
    return true;
}

// Each face's substitute from the table: the device font named exactly so, else none.
void matchSubstitutes(FontSubWorkData* work)
{
    LONG i = 0;
    // The index moves along with the list, which makes substitutes[i] belong to the face that
    // faceAt gives for i.
    for (const UtilFontName* face = work->faces->head; face != nullptr; face = face->next, ++i) {
        const WCHAR* substitute = reg_FindFontSubEntry(tableOf(work), face->name);
        work->substitutes[i] = 0;
        // The comparison is exact, including case. There is no early exit, so among device fonts
        // of the same name the last one counts.
        for (LONG d = 1; substitute != nullptr && d <= work->deviceCount; ++d)
            if (std::u16string_view(deviceName(work, d)) == substitute)
                work->substitutes[i] = d;
    }
}

// On failure this returns null but leaves what it has made on the sheet; the caller must then call
// freeWork.
FontSubWorkData* build(SheetContext* sheet)
{
    auto* work = static_cast<FontSubWorkData*>(GlobalAlloc(GPTR, sizeof(FontSubWorkData)));
    if (work == nullptr)
        return nullptr;
    // Stored at once, before anything else can fail, so that freeWork can find it.
    sheet->fontSubWork = work;
    HWND desktop = GetDesktopWindow();
    HDC dc = GetDC(desktop);
    work->faces = util_CreateFontNameList(dc);
    if (work->faces != nullptr)
        EnumFontFamiliesW(dc, nullptr, util_EnumFontFamilyProc, reinterpret_cast<LPARAM>(work->faces));
    // Released before the result is tested, so the failing path gives the device context back too.
    ReleaseDC(desktop, dc);
    if (work->faces == nullptr || !work->faces->ok)
        return nullptr;
    // The context has been released, so its handle must not stay in the list.
    work->faces->dc = nullptr;
    work->faces->table = reg_GetFontSubTable(sheet->printer);
    work->faceCount = static_cast<LONG>(work->faces->count);
    work->substitutes = static_cast<LONG*>(GlobalAlloc(GPTR, (work->faceCount + 1) * sizeof(LONG)));
    // The device names must be in place before matchSubstitutes can compare the table with them.
    if (work->faces->table == nullptr || work->substitutes == nullptr || !readDeviceFonts(sheet->context, work))
        return nullptr;
    matchSubstitutes(work);
    return work;
}

// Zero, or a number beyond the device fonts, yields the resource text for no substitute.
std::u16string substituteText(const FontSubWorkData* work, LONG index)
{
    return index > 0 && index <= work->deviceCount ? std::u16string(deviceName(work, index))
                                                   : ui_ResourceText(kNoSubstitute);
}

// The tab moves the substitute to the column set by fillList. The face index must be valid, as the
// result of faceAt is used without a test.
std::u16string rowText(const FontSubWorkData* work, LONG face)
{
    return std::u16string(faceAt(work, face)->name) + u"\t" + substituteText(work, work->substitutes[face]);
}

void fillList(HWND window, const FontSubWorkData* work)
{
    HWND list = GetDlgItem(window, kFontSubList);
    const int stops[1] = {kTabStop};
    SendMessageW(list, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(stops));
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (LONG face = 0; face < work->faceCount; ++face) {
        const auto row = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(rowText(work, face).c_str()));
        // LB_ADDSTRING returns the row where the text landed, which a sorted list box chooses
        // itself. The face index is therefore kept as item data and not taken from the row number.
        SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(row), face);
    }
}

void selectRow(HWND window, const FontSubWorkData* work, LONG row, bool allowed)
{
    SendDlgItemMessageW(window, kFontSubList, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    const auto face = SendDlgItemMessageW(window, kFontSubList, LB_GETITEMDATA, static_cast<WPARAM>(row), 0);
    // LB_GETITEMDATA gives a negative value for a row that does not exist, and the combo box is
    // then left alone. CB_SETCURSEL sends no CBN_SELCHANGE, so showing a substitute does not lead
    // back into setRow.
    if (face >= 0 && face < work->faceCount)
        SendDlgItemMessageW(window, kFontSubChoice, CB_SETCURSEL, static_cast<WPARAM>(work->substitutes[face]), 0);
    for (const LONG id : {kFontSubChoiceLabel, kFontSubChoice})
        if (HWND control = GetDlgItem(window, id))
            EnableWindow(control, allowed ? TRUE : FALSE);
}

bool mayChange(HWND window)
{
    const SheetContext* sheet = ui_GetSheetContext(window);
    return sheet != nullptr && sheet->mayChange != 0;
}

// The row's face takes the substitute: its pair in the table goes (0) or names the device font.
void setRow(HWND window, FontSubWorkData* work, LONG row, LONG substitute)
{
    HWND list = GetDlgItem(window, kFontSubList);
    const auto face = SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(row), 0);
    if (face < 0 || face >= work->faceCount)
        return;
    // The new table is made from the old one, so the old one is freed only afterwards. If none can
    // be made, table, substitutes and row all stay as they were.
    WCHAR* table = reg_SetFontSubEntry(tableOf(work), faceAt(work, face)->name,
                                       substitute > 0 ? deviceName(work, substitute) : nullptr);
    if (table == nullptr)
        return;
    GlobalFree(work->faces->table);
    work->faces->table = table;
    work->substitutes[face] = substitute;
    // A list box has no message to change a row's text, so the row is deleted and put back at the
    // same place. LB_INSERTSTRING does not sort, so the row does not move; its item data and the
    // selection were lost with the old row and are set again.
    SendMessageW(list, LB_DELETESTRING, static_cast<WPARAM>(row), 0);
    const auto at = SendMessageW(list, LB_INSERTSTRING, static_cast<WPARAM>(row),
                                 reinterpret_cast<LPARAM>(rowText(work, face).c_str()));
    SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at), face);
    selectRow(window, work, row, mayChange(window));
}

// Without a selection the first row stands in.
LONG currentRow(HWND window)
{
    const auto row = SendDlgItemMessageW(window, kFontSubList, LB_GETCURSEL, 0, 0);
    return row >= 0 ? static_cast<LONG>(row) : 0;
}

// The work data goes first, so messages that arrive while the dialog closes find none. It also
// serves as the closing routine handed to pg_OwnDialogCommand.
void finish(HWND window, INT_PTR answer)
{
    freeWork(ui_GetSheetContext(window));
    EndDialog(window, answer);
}

LONG_PTR listHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM, const ControlRecord*, const void*)
{
    FontSubWorkData* work = context != nullptr ? workOf(context->window) : nullptr;
    if (work == nullptr || message != WM_COMMAND)
        return pg_NotMine(message);
    HWND window = context->window;
    const LONG row = currentRow(window);
    if (HIWORD(wParam) == LBN_SELCHANGE) {
        selectRow(window, work, row, mayChange(window));
        return 0;
    }
    if (HIWORD(wParam) == LBN_DBLCLK) {
        const auto face = SendDlgItemMessageW(window, kFontSubList, LB_GETITEMDATA, static_cast<WPARAM>(row), 0);
        // A double click steps to the next substitute and wraps round to none: with two device
        // fonts 0 becomes 1, 1 becomes 2, and 2 becomes (2 + 1) % 3 = 0. Permission is tested here
        // because the list stays usable on a read-only sheet.
        if (mayChange(window) && face >= 0 && face < work->faceCount)
            setRow(window, work, row, (work->substitutes[face] + 1) % (work->deviceCount + 1));
        return 0;
    }
    return pg_NotMine(message);
}

LONG_PTR comboHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM, const ControlRecord*, const void*)
{
    FontSubWorkData* work = context != nullptr ? workOf(context->window) : nullptr;
    if (work == nullptr || message != WM_COMMAND || HIWORD(wParam) != CBN_SELCHANGE)
        return pg_NotMine(message);
    const auto chosen = SendDlgItemMessageW(context->window, kFontSubChoice, CB_GETCURSEL, 0, 0);
    // The combo box holds the text for none at 0 and device font d at d, so the chosen index is
    // the substitute itself. A negative index means no choice and changes nothing.
    if (chosen >= 0 && chosen <= work->deviceCount)
        setRow(context->window, work, currentRow(context->window), static_cast<LONG>(chosen));
    return 0;
}

LONG_PTR okHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM, const ControlRecord*, const void*)
{
    FontSubWorkData* work = context != nullptr ? workOf(context->window) : nullptr;
    if (work == nullptr || message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED)
        return pg_NotMine(message);
    // A printer the user may not manage keeps its table, without a word.
    if (HANDLE printer = pg_OpenSheetPrinter(ui_GetSheetContext(context->window), PRINTER_ALL_ACCESS)) {
        (void)reg_WriteFontSubTable(printer, tableOf(work));
        ClosePrinter(printer);
    }
    // This frees the table, so it has to follow the write.
    finish(context->window, kFontSubOk);
    return 0;
}

LONG_PTR cancelHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM, const ControlRecord*,
                       const void*)
{
    // Does not ask for work data, so the dialog can be closed even when building it failed.
    if (context == nullptr || message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED)
        return pg_NotMine(message);
    finish(context->window, kFontSubCancel);
    return 0;
}

LONG_PTR defaultsHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM, const ControlRecord*,
                         const void*)
{
    FontSubWorkData* work = context != nullptr ? workOf(context->window) : nullptr;
    if (work == nullptr || message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED)
        return pg_NotMine(message);
    HWND window = context->window;
    SetFocus(GetDlgItem(window, kFontSubDefaults));
    WCHAR* table = reg_BuildFontSubTable(context->context);
    if (table == nullptr)
        return 0;
    GlobalFree(work->faces->table);
    work->faces->table = table;
    // The row texts are made from substitutes, so these must follow the new table before the list
    // is filled.
    matchSubstitutes(work);
    // Read before fillList, which empties the list and so loses the selection.
    const LONG row = currentRow(window);
    fillList(window, work);
    selectRow(window, work, row, mayChange(window));
    return 0;
}

INT_PTR onInitDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId, const SlotCall* call)
{
    const auto* ui = reinterpret_cast<const UiContext*>(lParam);
    SheetContext* sheet = ui != nullptr ? ui->sheet : nullptr;
    if (sheet == nullptr)
        return 0;
    // Drops work data that an earlier run may have left on the sheet, as build overwrites the
    // pointer.
    freeWork(sheet);
    const FontSubWorkData* work = build(sheet);
    if (work == nullptr) {
        freeWork(sheet);
        return 0;
    }
    HWND combo = GetDlgItem(window, kFontSubChoice);
    // The text for none goes in first and the device fonts follow in order, which gives the
    // indices that selectRow and comboHandler count on.
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ui_ResourceText(kNoSubstitute).c_str()));
    for (LONG d = 1; d <= work->deviceCount; ++d)
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(deviceName(work, d)));
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    fillList(window, work);
    const INT_PTR answer = ui_OnInitModal(window, message, wParam, lParam, pageId, call);
    // Comes after the general initialisation, so the enabled state it gives the combo box and its
    // label is the one that stays.
    selectRow(window, work, 0, sheet->mayChange != 0);
    return answer;
}

INT_PTR onCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId, const SlotCall* call)
{
    return pg_OwnDialogCommand(window, message, wParam, lParam, pageId, call, finish);
}

constexpr ControlFlags kKeepOnReadOnly{kUiFlagKeepOnReadOnly};
// No row binds an item, since the handlers work on the table directly. The list and Cancel stay
// enabled on a read-only sheet, so the pairs can be looked at and the dialog left.
constexpr ControlRecord kRows[] = {
    {kFontSubList, 0, nullptr, 2, listHandler, nullptr, kUiNone, kUiNone, &kKeepOnReadOnly},
    {kFontSubChoice, 0, nullptr, 1, comboHandler, nullptr, kUiNone, kUiNone, nullptr},
    {kFontSubOk, 0, nullptr, 6, okHandler, nullptr, kUiNone, kUiNone, nullptr},
    {kFontSubCancel, 0, nullptr, 6, cancelHandler, nullptr, kUiNone, kUiNone, &kKeepOnReadOnly},
    {kFontSubDefaults, 0, nullptr, 6, defaultsHandler, nullptr, kUiNone, kUiNone, nullptr},
};
constexpr HelpMapEntry kHelp[] = {
    {1267, 4100}, {kFontSubList, 4100}, {1318, 4105}, {1319, 4108}, {kFontSubChoiceLabel, 4110},
    {kFontSubChoice, 4110}, {kFontSubOk, 4120}, {kFontSubCancel, 4130}, {kFontSubDefaults, 1190},
    {1341, 7777}, {0, 0},
};

}  // namespace

INT_PTR fontsub_DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return pg_OwnDialogProcedure(window, message, wParam, lParam, kFontSubPage, onInitDialog, onCommand);
}

extern constexpr ControlSet fontsub_Controls{kRows, static_cast<LONG>(std::size(kRows)), 4150, kHelp, nullptr, 0};
