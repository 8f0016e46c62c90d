// The user forms' chain built from the model, the spooler and the settings, and written back
// at OK: the spooler's forms and the printer-wide sizes and names.
#include "Memory.h"
#include "SpoolerForms.h"
#include "ddd_Query.h"
#include "ddd_Record.h"
#include "ddm_Context.h"
#include "ddm_Merge.h"
#include "ddm_Value.h"
#include "forms_Forms.h"
#include "pg_OwnDialog.h"
#include "reg_PrinterBlock.h"
#include "ui_MessageContext.h"
#include "ui_Services.h"
#include "ui_SheetAccess.h"
#include "ui_SheetContext.h"
#include "util_Message.h"
#include "util_OsVersion.h"

namespace {

constexpr WORD kPaperCustom = 256;
constexpr int kPaperRecordKind = 10;
constexpr DWORD kFormPrinter = 2;  // FORM_PRINTER

// The model's user-size papers: their codes (at most 20) and the limits the last one sets.
bool readUserPapers(DdmContext* context, UserFormNode* first)
{
    // Paper records are fetched by position, from 1 up to the count, and each is freed before the
    // next. One that can't be fetched ends the walk with false, and forms_BuildList then drops the
    // whole chain.
    const WORD count = ddd_GetRecordCount(context->primary, kPaperRecordKind);
    UserFormNode* slot = first;
    for (WORD position = 1; position <= count; ++position) {
        DddRecord* paper = nullptr;
        if (ddd_GetRecordByIndex(TRUE, ddm_Pair(context), kPaperRecordKind, position, &paper) != 0 || paper == nullptr)
            return false;
        const DddPair size = paper->paper.pairs[0];
        const DddPair largest = paper->paper.pairs[1];
        // A paper counts only if its two sizes differ in both directions: 2100 x 2970 with a
        // largest of 2100 x 4200 is passed over, because its width is fixed.
        if (largest.first != size.first && largest.second != size.second && paper->id != kPaperCustom) {
            // With more papers than nodes, slot runs off the end of the chain; further codes are
            // dropped, but the limits are still taken from the paper.
            if (slot != nullptr) {
                slot->paperCode = paper->id;
                slot = slot->next;
            }
            first->minWidth = size.first;
            first->minHeight = size.second;
            first->maxWidth = largest.first;
            first->maxHeight = largest.second;
        }
        ddd_FreeRecord(&paper, -1);
    }
    return true;
}

// Whether the spooler's forms of the printer may be written: from version 6.0 slot 0's form
// written back as it is, before that a write under the machine's registry.
DWORD formsWritable(const SheetContext* sheet, LPWSTR slot0)
{
    if (!util_IsOsVersion60OrLater())
        return ui_CanWriteMachineRegistry() ? 1 : 0;
    HANDLE printer = pg_OpenSheetPrinter(sheet, PRINTER_ACCESS_USE);
    if (printer == nullptr)
        return 0;
    DWORD needed = 0;
    GetFormW(printer, slot0, 1, nullptr, 0, &needed);
    auto* form = static_cast<BYTE*>(needed > 0 ? GlobalAlloc(GPTR, needed) : nullptr);
    // Writing back exactly what was read leaves the form's data the same, so this tests the right
    // to write without altering a size.
    const BOOL written = form != nullptr && GetFormW(printer, slot0, 1, form, needed, &needed) &&
                         SetFormW(printer, slot0, 1, form);
    GlobalFree(form);
    ClosePrinter(printer);
    return written ? 1 : 0;
}

void readSpoolerSize(HANDLE printer, UserFormNode* entry)
{
    // Tenths of a millimetre, so 210 x 297 mm; these values stay when the form can't be read.
    entry->width = 2100;
    entry->height = 2970;
    DWORD needed = 0;
    GetFormW(printer, entry->formName, 1, nullptr, 0, &needed);
    auto* form = static_cast<FORM_INFO_1W*>(needed >= sizeof(FORM_INFO_1W) ? GlobalAlloc(GPTR, needed) : nullptr);
    if (form != nullptr && GetFormW(printer, entry->formName, 1, reinterpret_cast<BYTE*>(form), needed, &needed)) {
        // The spooler counts in thousandths of a millimetre, so 210000 becomes 2100. The remainder
        // is cut off, and the result has to fit a SHORT.
        entry->width = static_cast<SHORT>(form->Size.cx / 100);
        entry->height = static_cast<SHORT>(form->Size.cy / 100);
    }
    GlobalFree(form);
}

// Writes each slot's items into the current settings and the printer's block, and stores the
// block after the last; the first failed write stops without storing.
template <typename Write>
void storeItems(MessageContext* context, const SheetContext* sheet, HANDLE printer, Write write)
{
    BYTE* block = static_cast<BYTE*>(GlobalAlloc(GPTR, DDM_PRINTERDATA_SIZE));
    // The write into the printer's block also takes a settings buffer. This zeroed one fills that
    // place and is thrown away, so only the first call of each pair is given the current settings.
    BYTE* scratch = static_cast<BYTE*>(GlobalAlloc(GPTR, DDM_DEVMODE_SIZE));
    if (block != nullptr && scratch != nullptr && reg_GetPrinterData(printer, block, sheet->context) == 1) {
        int slot = 0;
        for (const UserFormNode* entry = sheet->userForms; entry != nullptr; entry = entry->next, ++slot)
            if (!write(slot, entry, context->devmode, context->printerData) || !write(slot, entry, scratch, block))
                break;
        // A break skips the loop's increment, so slot stays below kFormsSlots even when the last
        // entry fails. The test needs a chain of exactly kFormsSlots nodes, as forms_BuildList
        // makes it.
        if (slot == kFormsSlots)
            (void)reg_StorePrinterData(printer, block, sheet->context, static_cast<int>(sheet->mayChange));
    }
    GlobalFree(block);
    GlobalFree(scratch);
}

}  // namespace

void forms_SaveSizes(MessageContext* context, const SheetContext* sheet)
{
    // The sheet must hold a chain by now. Only the head's writable is filled in, and it answers
    // for all entries.
    const UserFormNode* first = sheet->userForms;
    if (first->writable == 0)
        return;
    HANDLE printer = pg_OpenSheetPrinter(sheet, PRINTER_ACCESS_USE);
    if (printer == nullptr)
        return;
    for (const UserFormNode* entry = first; entry != nullptr; entry = entry->next) {
        WCHAR name[kFormsNameChars] = {};
        std::char_traits<char16_t>::copy(name, entry->formName, kFormsNameChars - 1);
        // Back to thousandths of a millimetre, the reverse of readSpoolerSize: 2100 becomes
        // 210000. The form's printable area starts at 0, 0 and covers the whole sheet.
        const LONG width = entry->width * 100;
        const LONG height = entry->height * 100;
        FORM_INFO_1W form{kFormPrinter, name, {width, height}, {0, 0, width, height}};
        SetFormW(printer, name, 1, reinterpret_cast<BYTE*>(&form));
    }
    storeItems(context, sheet, printer, [](int slot, const UserFormNode* entry, BYTE* devmode, BYTE* printerData) {
        return ddm_SetItemNumber(static_cast<WORD>(kDdmCustomWidth0 + slot), devmode, printerData, entry->width) == 0 &&
               ddm_SetItemNumber(static_cast<WORD>(kDdmCustomLength0 + slot), devmode, printerData, entry->height) == 0;
    });
    ClosePrinter(printer);
}

// Display names go only into the items. The spooler's forms keep the names made by
// util_FormatCustomName, by which they are looked up.
void forms_SaveNames(MessageContext* context, const SheetContext* sheet)
{
    HANDLE printer = pg_OpenSheetPrinter(sheet, PRINTER_ALL_ACCESS);
    if (printer == nullptr)
        return;
    storeItems(context, sheet, printer, [](int slot, const UserFormNode* entry, BYTE* devmode, BYTE* printerData) {
        LPCWSTR name = entry->displayName;
        return ddm_SetValue(static_cast<WORD>(kDdmCustomName0 + slot), devmode, printerData, DDM_TYPE_STRING,
                            (kFormsDisplayBytes + 1) * sizeof(WCHAR), &name) == 0;
    });
    ClosePrinter(printer);
}

UserFormNode* forms_BuildList(SheetContext* sheet, BYTE* devmode, BYTE* printerData)
{
    if (sheet == nullptr || sheet->context == nullptr)
        return nullptr;
    // All nodes live in one zeroed block: the last node's next is null without being set, and one
    // GlobalFree of the head releases the chain. A node must not be freed on its own.
    auto* nodes = static_cast<UserFormNode*>(GlobalAlloc(GPTR, sizeof(UserFormNode) * kFormsSlots));
    if (nodes == nullptr)
        return nullptr;
    for (int i = 0; i + 1 < kFormsSlots; ++i)
        nodes[i].next = &nodes[i + 1];
    UserFormNode* first = nodes;
    SHORT unit = 0;
    ui_GetSheetUnits(sheet, &unit, nullptr);
    first->unit = unit == 1 ? 1 : 0;
    bool ok = readUserPapers(sheet->context, first);
    // The form names have to be made before formsWritable, which probes with the first one, and
    // before readSpoolerSize, which looks each form up by name.
    for (int i = 0; ok && i < kFormsSlots; ++i)
        ok = util_FormatCustomName(static_cast<uint16_t>(i), nodes[i].formName, kFormsNameChars) != 0;
    if (ok)
        first->writable = formsWritable(sheet, first->formName);
    HANDLE printer = ok ? pg_OpenSheetPrinter(sheet, PRINTER_ACCESS_USE) : nullptr;
    ok = ok && printer != nullptr;
    for (int i = 0; ok && i < kFormsSlots; ++i) {
        UserFormNode* entry = &nodes[i];
        readSpoolerSize(printer, entry);
        // readUserPapers stores the limits in the head alone, so the other nodes get their copies
        // here.
        if (i > 0) {
            entry->minWidth = first->minWidth;
            entry->minHeight = first->minHeight;
            entry->maxWidth = first->maxWidth;
            entry->maxHeight = first->maxHeight;
        }
        ddm_ReadItemText(static_cast<WORD>(kDdmCustomName0 + i), devmode, printerData, entry->displayName,
                         kFormsNameChars);
    }
    if (printer != nullptr)
        ClosePrinter(printer);
    // forms_FreeList also clears first, so a failure at any step makes the function return null.
    if (!ok)
        forms_FreeList(&first);
    return first;
}

void forms_FreeList(UserFormNode** first)
{
    if (first == nullptr)
        return;
    // The pointer must be the head from forms_BuildList. Clearing the caller's copy turns a second
    // call into a GlobalFree of null, which does nothing.
    GlobalFree(*first);
    *first = nullptr;
}

