// The records of an open sheet: settings sets and the UiContext (made whole or not at all, freed
// without a leak), the window-data and state maps, control states and active items, the shared
// option lists, item display states with the cfg display flags winning, control ranges, and the
// MessageContext's accessors.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Memory.h"
#include "PageFixture.h"
#include "ddm_OptionList.h"
#include "ui_ControlState.h"
#include "ui_ItemState.h"
#include "ui_List.h"
#include "ui_MessageContext.h"
#include "ui_OptionCache.h"
#include "ui_PageInit.h"
#include "ui_SettingsSet.h"
#include "ui_UiContext.h"
#include "util_Module.h"

using namespace page_fixture;

namespace {

// Builds a valid settings set with a different fill for each part: mark, mark + 1 and mark + 2. A
// copy that mixed up the buffers would show at once. The caller owns the result and releases it
// with ui_FreeSettingsSet.
SettingsSet filledSet(BYTE mark, DWORD extSize)
{
    SettingsSet set{};
    // EXPECT is used because an ASSERT returns without a value and so cannot stand in a function
    // that returns a set.
    EXPECT_EQ(ui_InitSettingsSet(&set), 1);
    std::memset(set.devmode, mark, kUiDevmodeBytes);
    std::memset(set.printerData, mark + 1, kUiPrinterDataBytes);
    if (extSize != 0) {
        set.ext = static_cast<BYTE*>(GlobalAlloc(GPTR, extSize));
        std::memset(set.ext, mark + 2, extSize);
        set.extSize = extSize;
    }
    return set;
}

// The paper model with item 11 as a numeric range of 100 to 400.
std::string rangeModel()
{
    std::string text = paperModelNamed("ranges");
    const std::string scale = "record 4 11 { name \"Scale\" control 2 default 1 options [813] }";
    // The model must contain this record word for word. Otherwise find returns npos and replace
    // throws std::out_of_range, so a changed model text stops the test instead of leaving item 11
    // without its range.
    text.replace(text.find(scale), scale.size(),
                 "record 4 11 { name \"Scale\" control 4 default 1 options [813 832] }\n"
                 "  record 14 832 { name \"400\" value value 2 400 }");
    return text;
}

}  // namespace

TEST(SettingsSetTest, ACopyTakesBothBuffersWholeAndReplacesTheExtension)
{
    SettingsSet source = filledSet(0x11, 40);
    // The destination starts with an extension of its own, 8 bytes against the source's 40, so the
    // copy has to replace the block and not just overwrite it.
    SettingsSet destination = filledSet(0x22, 8);
    ASSERT_EQ(ui_CopySettingsSet(&destination, &source), 1);
    EXPECT_EQ(std::memcmp(destination.devmode, source.devmode, kUiDevmodeBytes), 0);
    EXPECT_EQ(std::memcmp(destination.printerData, source.printerData, kUiPrinterDataBytes), 0);
    ASSERT_EQ(destination.extSize, 40u);
    // The pointers must differ: both sets are freed at the end, and a shared extension would be
    // freed twice.
    ASSERT_NE(destination.ext, source.ext);
    EXPECT_EQ(std::memcmp(destination.ext, source.ext, 40), 0);
    // A source without extension leaves none.
    SettingsSet plain = filledSet(0x33, 0);
    ASSERT_EQ(ui_CopySettingsSet(&destination, &plain), 1);
    EXPECT_EQ(destination.ext, nullptr);
    EXPECT_EQ(destination.extSize, 0u);
    EXPECT_EQ(ui_CopySettingsSet(&destination, nullptr), 0);
    // A zeroed set has no buffers, so it counts as invalid and cannot receive a copy;
    // ui_InitSettingsSet has to come first.
    SettingsSet empty{};
    EXPECT_EQ(ui_IsSettingsSetValid(&empty), 0);
    EXPECT_EQ(ui_CopySettingsSet(&empty, &source), 0) << "an invalid destination";
    for (SettingsSet* set : {&source, &destination, &plain}) {
        ui_FreeSettingsSet(set);
        EXPECT_EQ(set->devmode, nullptr);
        EXPECT_EQ(set->extSize, 0u);
    }
    ui_FreeSettingsSet(nullptr);
}

TEST(UiContextTest, AFailedAllocationAnywhereLeavesNothingMade)
{
    SheetContext sheet{};
    SettingsSet initial = filledSet(0x44, 16);
    SettingsSet snapshot = filledSet(0x55, 0);
    // Counted after both source sets exist, so the difference from here on is only what the
    // context itself allocates.
    const long before = PLT_LiveGlobalBlocks();
    int failures = 0;
    // Fails the first allocation, then the second, and so on. Once nth is greater than the number
    // of allocations a creation makes, the call succeeds and the loop ends through the break.
    for (long nth = 1;; ++nth) {
        PLT_FailGlobalAlloc(nth);
        UiContext* ui = ui_CreateUiContext(nullptr, &sheet, &initial, &snapshot);
        // Switched off before anything else runs, so the planned failure cannot hit an allocation
        // outside the creation.
        PLT_FailGlobalAlloc(0);
        if (ui != nullptr) {
            EXPECT_EQ(std::memcmp(ui->saved.ext, initial.ext, 16), 0);
            ASSERT_NE(ui->snapshot, nullptr);
            EXPECT_EQ(ui->snapshot->devmode[0], 0x55);
            ui_FreeUiContext(&ui);
            EXPECT_EQ(ui, nullptr);
            EXPECT_EQ(PLT_LiveGlobalBlocks(), before);
            break;
        }
        ++failures;
        EXPECT_EQ(PLT_LiveGlobalBlocks(), before) << "allocation " << nth;
        // Stops the loop if creation never succeeds, which would otherwise run without end.
        ASSERT_LT(nth, 100);
    }
    EXPECT_GE(failures, 12) << "the record, six buffers and an extension, the snapshot and five lists";
    EXPECT_EQ(ui_CreateUiContext(nullptr, nullptr, &initial, nullptr), nullptr) << "no sheet";
    SettingsSet invalid{};
    EXPECT_EQ(ui_CreateUiContext(nullptr, &sheet, &invalid, nullptr), nullptr);
    // An invalid snapshot source only leaves the snapshot out.
    UiContext* ui = ui_CreateUiContext(nullptr, &sheet, &initial, &invalid);
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->snapshot, nullptr);
    ui_FreeUiContext(&ui);
    ui_FreeSettingsSet(&initial);
    ui_FreeSettingsSet(&snapshot);
}

TEST(UiContextTest, RestoringTakesTheSnapshotUnlessTheSavedSetIsAskedFor)
{
    SheetContext sheet{};
    // Byte 10 of the devmode is the probe in this test. The saved set holds 1, the snapshot will
    // hold 3, and the values 2 and 4 are written only to be undone.
    SettingsSet initial = filledSet(1, 0);
    UiContext* ui = ui_CreateUiContext(nullptr, &sheet, &initial, nullptr);
    ASSERT_NE(ui, nullptr);
    ui->current.devmode[10] = 2;
    // With 0 the snapshot is preferred and the saved set is the fallback, so the 2 goes back to 1.
    ASSERT_EQ(ui_RestoreSettings(ui, 0), 1) << "no snapshot: the saved set";
    EXPECT_EQ(ui->current.devmode[10], 1);
    ui->current.devmode[10] = 3;
    ASSERT_EQ(ui_TakeSnapshot(ui), 1);
    ui->current.devmode[10] = 4;
    ASSERT_EQ(ui_RestoreSettings(ui, 0), 1);
    EXPECT_EQ(ui->current.devmode[10], 3);
    // With 1 the saved set is used although a snapshot exists. The byte goes from 3 to 1, which
    // also shows that taking the snapshot left the saved set alone.
    ASSERT_EQ(ui_RestoreSettings(ui, 1), 1);
    EXPECT_EQ(ui->current.devmode[10], 1);
    EXPECT_EQ(ui_RestoreSettings(nullptr, 0), 0);
    ui_FreeUiContext(&ui);
    ui_FreeSettingsSet(&initial);
}

TEST(UiContextTest, FreeingASheetWithEntriesLeftFreesTheirNodesAndTheEnginesRecords)
{
    OpenSheet open;
    TestTemplates templates;
    HWND page = pageWindow(templates.module, nullptr);
    ASSERT_NE(page, nullptr);
    const long before = PLT_LiveGlobalBlocks();
    // This set only borrows the printer's buffers and must not be freed here. The context makes
    // its own copies.
    const SettingsSet initial{open.printer->devmode, open.printer->printerData, 0, nullptr};
    UiContext* ui = ui_CreateUiContext(nullptr, &open.sheet, &initial, nullptr);
    ASSERT_NE(ui, nullptr);
    // The page was created without a context, so that the count before covers the window but not
    // the context. The calls below get only the window and reach the context through this slot, so
    // it must be set before them.
    SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(ui));
    // A behaviour's datum stays its own; the engine's states and entries go with the sheet.
    int datum = 5;
    // The datum lives on the stack. Freeing the context may release the node that points to it but
    // never the datum itself, which is why the value is checked afterwards.
    ASSERT_EQ(ui_AddWindowData(page, 1, 7, reinterpret_cast<uintptr_t>(page), &datum), 0);
    ASSERT_EQ(ui_CreateControlState(page, &kPageRows[2]), 0);
    ASSERT_EQ(ui_AddItemStateEntry(page, 8, 3), 0);
    // Guards the leak check below: if nothing had been added, returning to the old count would
    // prove nothing.
    ASSERT_GT(PLT_LiveGlobalBlocks(), before);
    ui_FreeUiContext(&ui);
    EXPECT_EQ(ui, nullptr);
    EXPECT_EQ(PLT_LiveGlobalBlocks(), before) << "nodes, states and entries went with the lists";
    EXPECT_EQ(datum, 5);
    ui_FreeUiContext(nullptr);
    closePage(page);
}

TEST(UiContextTest, WindowDataIsFoundByKeyAndSubKeyAndAddedOnce)
{
    OpenSheet open;
    TestTemplates templates;
    HWND page = pageWindow(templates.module, open.ui);
    int a = 1, b = 2;
    EXPECT_EQ(ui_AddWindowData(page, 0, 5, 100, &a), 0);
    // A key and sub-key already in the map give 2 and leave the old datum in place, so the lookup
    // further down still finds a and not b.
    EXPECT_EQ(ui_AddWindowData(page, 0, 5, 100, &b), 2) << "present";
    EXPECT_EQ(ui_AddWindowData(page, 0, 5, 101, &b), 0);
    EXPECT_EQ(ui_AddWindowData(page, 3, 5, 100, &b), -1) << "no map 3";
    EXPECT_EQ(ui_AddWindowData(page, 2, 5, 100, nullptr), -1);
    EXPECT_EQ(ui_LookupWindowData(page, 0, 5, 100), &a);
    // Two entries share key 5 here. With the wildcard sub-key the one added last, under 101, is
    // returned.
    EXPECT_EQ(ui_LookupWindowData(page, 0, 5, kUiListAnySubKey), &b) << "the newest";
    EXPECT_EQ(ui_LookupWindowData(page, 1, 5, 100), nullptr) << "another map";
    // Removal hands the datum back to the caller, who owns it. A second removal of the same entry
    // gives null.
    EXPECT_EQ(ui_RemoveWindowData(page, 0, 5, 100), &a);
    EXPECT_EQ(ui_LookupWindowData(page, 0, 5, 100), nullptr);
    EXPECT_EQ(ui_RemoveWindowData(page, 0, 5, 101), &b);
    EXPECT_EQ(ui_RemoveWindowData(page, 0, 5, 101), nullptr);
    EXPECT_EQ(ui_LookupWindowData(nullptr, 0, 5, 100), nullptr);
    closePage(page);
}

TEST(ControlStateTest, ActiveItemsAndSlotsFollowTheRowsBoundItems)
{
    OpenSheet open;
    TestTemplates templates;
    HWND page = pageWindow(templates.module, open.ui);
    // The order matters: index 0 is item 8 and index 1 is item 7. The functions below take or
    // return either an index or an item id, and the two must not be mixed.
    const BoundItem two[] = {{8, 3}, {7, 3}};
    const ControlRecord multi{102, 2, two, 1, nullptr, nullptr, kUiNone, kUiNone, nullptr};
    const ControlRecord& single = kPageRows[2];
    // A single-item control shows item 0 even before its state exists.
    EXPECT_EQ(ui_GetControlActiveItem(page, &single), 0);
    // With several items nothing can be assumed before the state exists, so the index is -1 and
    // the item id is 0.
    EXPECT_EQ(ui_GetControlActiveItem(page, &multi), -1);
    EXPECT_EQ(ui_GetControlActiveItemId(page, &single), 8);
    EXPECT_EQ(ui_GetControlActiveItemId(page, &multi), 0) << "no state, no active item";
    ASSERT_EQ(ui_CreateControlState(page, &multi), 0);
    EXPECT_EQ(ui_CreateControlState(page, &multi), 2);
    EXPECT_EQ(ui_GetControlActiveItem(page, &multi), kUiNoActiveItem);
    EXPECT_EQ(ui_GetControlActiveValue(page, &multi), nullptr);
    EXPECT_EQ(ui_GetActiveOptionIndex(page, &multi), -1);
    // The row binds two items, so only the indexes 0 and 1 are accepted. Both refusals come before
    // the valid call, which shows they do not block it.
    EXPECT_EQ(ui_SetControlActiveItem(page, &multi, 2), 0);
    EXPECT_EQ(ui_SetControlActiveItem(page, &multi, -1), 0);
    ASSERT_EQ(ui_SetControlActiveItem(page, &multi, 1), 1);
    EXPECT_EQ(ui_GetControlActiveItemId(page, &multi), 7);
    // The option index is kept per bound item. Item 1 gets 4 and, being active, supplies the
    // active option index, while item 0 stays at 0.
    ASSERT_EQ(ui_SetControlItemOptionIndex(page, &multi, 1, 4), 1);
    EXPECT_EQ(ui_GetActiveOptionIndex(page, &multi), 4);
    EXPECT_EQ(ui_GetControlItemOptionIndex(page, &multi, 0), 0);
    EXPECT_EQ(ui_GetControlItemOptionIndex(page, &multi, 2), -1);
    EXPECT_EQ(ui_GetItemValueId(ui_GetControlItemValue(page, &multi, 0)), 8);
    EXPECT_EQ(ui_GetItemValueId(ui_GetControlActiveValue(page, &multi)), 7);
    LONG index = -1;
    EXPECT_EQ(ui_FindControlItemIndex(&multi, 7, &index), 1);
    EXPECT_EQ(index, 1);
    // A miss also writes 0 to the index, which is a valid position as well, so callers must go by
    // the return value.
    EXPECT_EQ(ui_FindControlItemIndex(&multi, 9, &index), 0);
    EXPECT_EQ(index, 0);
    // The same control id in another window has a state of its own.
    HWND other = pageWindow(templates.module, open.ui);
    // Both windows share one UiContext, so the state has to be looked up by window as well as by
    // control id.
    EXPECT_EQ(ui_GetControlState(other, &multi), nullptr);
    EXPECT_EQ(ui_RemoveControlState(page, &multi), 1);
    EXPECT_EQ(ui_RemoveControlState(page, &multi), 0);
    EXPECT_EQ(ui_GetControlId(nullptr), -1);
    EXPECT_EQ(ui_GetBoundItem(&multi, 2), 0);
    closePage(other);
    closePage(page);
}

TEST(OptionCacheTest, ASharedListStaysUntilItsLastRelease)
{
    OpenSheet open;
    TestTemplates templates;
    HWND page = pageWindow(templates.module, open.ui);
    HMODULE resources = util_GetResourceModule();
    // The two acquisitions bring the count to 2. The first release leaves 1 and the list stays
    // cached; the second drops it, and a third has nothing left to release.
    ASSERT_EQ(ui_AcquireOptionList(page, resources, open.sheet.context, 7), 0);
    DdmOptionList* list = ui_GetCachedOptionList(page, 7);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ddm_GetOptionCount(list), 2);
    ASSERT_EQ(ui_AcquireOptionList(page, resources, open.sheet.context, 7), 0);
    EXPECT_EQ(ui_GetCachedOptionList(page, 7), list) << "the same list";
    EXPECT_EQ(ui_ReleaseOptionList(page, 7), 1);
    EXPECT_EQ(ui_GetCachedOptionList(page, 7), list) << "one reference left";
    EXPECT_EQ(ui_ReleaseOptionList(page, 7), 1);
    EXPECT_EQ(ui_GetCachedOptionList(page, 7), nullptr);
    EXPECT_EQ(ui_ReleaseOptionList(page, 7), 0);
    // An item without options leaves nothing in the cache, so there is nothing to release for it.
    EXPECT_EQ(ui_AcquireOptionList(page, resources, open.sheet.context, 5999), kUiListNoOptions);
    EXPECT_EQ(ui_GetCachedOptionList(page, 5999), nullptr);
    // The current option of an item, and the name of any item.
    MessageContext context{};
    ui_FillMessageContext(&context, page, WM_COMMAND, kPage, kUiProcPage);
    // The releases above dropped the list, so it is acquired again before the current option text
    // and the option indexes are asked for.
    ASSERT_EQ(ui_AcquireOptionList(page, resources, open.sheet.context, 7), 0);
    ASSERT_EQ(ddm_SetItemNumber(7, open.ui->current.devmode, open.ui->current.printerData, 2), 0);
    ASSERT_NE(ui_GetCurrentOptionText(&context, 7), nullptr);
    EXPECT_EQ(std::u16string(ui_GetCurrentOptionText(&context, 7)), u"Landscape");
    ASSERT_NE(ui_GetItemDisplayName(page, resources, open.sheet.context, 13), nullptr);
    EXPECT_EQ(std::u16string(ui_GetItemDisplayName(page, resources, open.sheet.context, 13)), u"Source");
    const LONG landscape = 2;
    // The search compares option values and returns a position counted from 0: value 2 is the
    // second entry, index 1. A value not in the list gives -1.
    EXPECT_EQ(ui_FindOptionIndex(ui_GetCachedOptionList(page, 7), &landscape, 2), 1);
    const LONG none = 9;
    EXPECT_EQ(ui_FindOptionIndex(ui_GetCachedOptionList(page, 7), &none, 2), -1);
    closePage(page);
}

TEST(ItemStateTest, TheCfgDisplayFlagsWinOverTheConstraints)
{
    struct Case {
        WORD flags;
        WORD state;
    };
    // Display 0 hides, 1 dims, 2 shows; without a display flag the ConflictList decides.
    const Case cases[] = {{kCfgFlagHide, kUiStateHidden}, {kCfgFlagDimout, kUiStateDisabled},
                          {kCfgFlagShow, kUiStateNormal}, {kCfgFlagDefault, kUiStateReadOnly}};
    OpenSheet open;
    TestTemplates templates;
    HWND page = pageWindow(templates.module, open.ui);
    MessageContext context{};
    ui_FillMessageContext(&context, page, WM_COMMAND, kPage, kUiProcPage);
    ASSERT_EQ(ui_AddItemStateEntry(page, 7, 2), 0);
    // This stored state shows through only in the kCfgFlagDefault case; the other three flags must
    // hide it.
    ASSERT_EQ(ui_SetItemState(&context, 7, kUiStateReadOnly), 1);
    Special1Settings* original = open.printer->context->special1;
    for (const Case& c : cases) {
        const Special1Item item{7, 1, c.flags};
        // Each round puts its own settings into the printer's context and frees them again after
        // the query. The original pointer is put back after the loop, so the open sheet does not
        // keep a freed block.
        open.printer->context->special1 = cfg_BuildSpecial1Settings(&item, 1, nullptr, 0);
        WORD state = 99;
        EXPECT_EQ(ui_GetItemState(&context, 7, &state, nullptr), 1);
        EXPECT_EQ(state, c.state) << "flags " << c.flags;
        cfg_FreeSpecial1(open.printer->context->special1);
    }
    open.printer->context->special1 = original;
    // Options keep states of their own; an item without entry has none.
    EXPECT_EQ(ui_SetOptionState(&context, 7, 1, 6), 1);
    WORD state = 0;
    EXPECT_EQ(ui_GetOptionState(&context, 7, 1, &state), 1);
    EXPECT_EQ(state, 6);
    EXPECT_EQ(ui_GetOptionState(&context, 7, 2, &state), 0);
    EXPECT_EQ(ui_GetItemState(&context, 13, &state, nullptr), 0);
    // A second holder keeps the entry through one removal.
    EXPECT_EQ(ui_AddItemStateEntry(page, 7, 2), 2);
    EXPECT_EQ(ui_RemoveItemEntry(page, 7), 1);
    EXPECT_NE(ui_GetItemStateEntry(page, 7), nullptr);
    EXPECT_EQ(ui_RemoveItemEntry(page, 7), 1);
    EXPECT_EQ(ui_GetItemStateEntry(page, 7), nullptr);
    EXPECT_EQ(ui_RemoveItemEntry(page, 7), 0);
    closePage(page);
}

TEST(ItemStateTest, ControlRangesComeFromFixedItemsOrTheActiveList)
{
    // The changed model is needed for item 11 alone: its entries 0 and 1 carry the ends 100 and
    // 400.
    OpenSheet open(false, "ranges", rangeModel());
    TestTemplates templates;
    HWND page = pageWindow(templates.module, open.ui);
    HMODULE resources = util_GetResourceModule();
    MessageContext context{};
    ui_FillMessageContext(&context, page, WM_COMMAND, kPage, kUiProcPage);
    struct Case {
        WORD item;
        SHORT kind;
        int result;
        LONG minimum;
        LONG maximum;
    };
    // With kind 1 the range is fixed by the item id. With kind 4 it comes from the acquired list:
    // a plain list of n entries gives 1 to n, so item 7 gives 1 to 2 and item 13 gives 1 to 3,
    // while a numeric range gives its two end values.
    const Case cases[] = {
        {306, 1, 1, 7, 600}, {359, 1, 1, 5, 24}, {385, 1, 1, 50, 240},
        {7, 1, 1, -1, -1},   // another combo item succeeds without output
        {7, 4, 1, 1, 2},     // a list of two entries
        {11, 4, 1, 100, 400},  // a numeric range: entries 0 and 1
        {13, 4, 1, 1, 3},
        {5999, 4, 0, -1, -1},  // no list
    };
    for (const Case& c : cases) {
        // A control with a single item has item 0 active even without a control state, so no state
        // has to be created for these rows.
        const BoundItem item[] = {{c.item, 3}};
        const ControlRecord row{500 + c.item, 1, item, c.kind, nullptr, nullptr, kUiNone, kUiNone, nullptr};
        // The result is ignored on purpose, since item 5999 has no list and its row tests just
        // that. Success with kind 4 depends on the list acquired here.
        ui_AcquireOptionList(page, resources, open.sheet.context, c.item);
        // The start value -1 shows whether the call wrote anything. Item 7 with kind 1 succeeds
        // and still leaves both at -1, so success alone does not promise a range.
        LONG minimum = -1, maximum = -1;
        EXPECT_EQ(ui_GetControlRange(&context, &row, &minimum, &maximum), c.result) << c.item;
        EXPECT_EQ(minimum, c.minimum) << c.item;
        EXPECT_EQ(maximum, c.maximum) << c.item;
    }
    closePage(page);
}

TEST(MessageContextTest, PendingChangesReplaceTheListAndAccessorsAreNullSafe)
{
    MessageContext context{};
    // The list of item ids ends with a zero. GPTR clears the block, so the third word is already
    // the terminator; the second list below relies on the same.
    auto* first = static_cast<WORD*>(GlobalAlloc(GPTR, 3 * sizeof(WORD)));
    first[0] = 8;
    first[1] = 7;
    // From here the context owns the list and frees it when it is replaced or cleared, so the test
    // does not free it itself.
    ui_SetPendingChanges(&context, first, &kPageRows[1]);
    EXPECT_EQ(ui_GetPendingChanges(&context), 1);
    EXPECT_EQ(ui_GetContextControl(&context), &kPageRows[1]);
    EXPECT_EQ(ui_IsItemChanged(&context, 7), 1);
    EXPECT_EQ(ui_IsItemChanged(&context, 13), 0);
    const long live = PLT_LiveGlobalBlocks();
    // Passing the list already held must not free it, or the context would keep a dangling
    // pointer. Only the control changes.
    ui_SetPendingChanges(&context, first, &kPageRows[2]);  // the same list is kept
    EXPECT_EQ(PLT_LiveGlobalBlocks(), live);
    auto* second = static_cast<WORD*>(GlobalAlloc(GPTR, 2 * sizeof(WORD)));
    second[0] = 13;
    ui_SetPendingChanges(&context, second, &kPageRows[2]);
    // Allocating the second list adds one block and replacing the first frees one, so the count is
    // back at live. Clearing the context then frees the second and leaves live - 1.
    EXPECT_EQ(PLT_LiveGlobalBlocks(), live) << "the old list freed, the new one held";
    EXPECT_EQ(ui_IsItemChanged(&context, 13), 1);
    ui_ClearMessageContext(&context);
    EXPECT_EQ(PLT_LiveGlobalBlocks(), live - 1);
    EXPECT_EQ(ui_GetPendingChanges(&context), 0);

    EXPECT_EQ(ui_GetContextMessage(nullptr), -1);
    EXPECT_EQ(ui_GetHandlerValue(nullptr), -1);
    EXPECT_EQ(ui_GetContextPageId(nullptr), -1);
    EXPECT_EQ(ui_GetContextMayChange(nullptr), 0);
    EXPECT_EQ(ui_GetContextWindow(nullptr), nullptr);
    EXPECT_EQ(ui_IsItemChanged(nullptr, 8), 0);
    ItemValue value{};
    EXPECT_EQ(ui_ReadItem(nullptr, 8, &value), 0);
    context.message = 2524;
    EXPECT_EQ(ui_GetContextMessage(&context), 2524);
    UiList list{3, nullptr};
    // The accessor also accepts a UiList and returns the integer at its start, so that field has
    // to keep its place in both records.
    EXPECT_EQ(ui_GetContextMessage(&list), 3) << "a UiList's count";
    BYTE entries[96] = {};
    // Entries are 32 bytes long, so entry 2 begins at byte 64. The 96-byte buffer holds exactly
    // three.
    EXPECT_EQ(ui_GetTableEntry32(entries, 2), entries + 64);
}

TEST(MessageContextTest, AnItemIsReadFromTheContextsSettings)
{
    OpenSheet open;
    TestTemplates templates;
    HWND page = pageWindow(templates.module, open.ui);
    MessageContext context{};
    ui_FillMessageContext(&context, page, WM_COMMAND, kPage, kUiProcPage);
    // The pointers are the same: the message context borrows the current settings and makes no
    // copy. That is why the item set to 2 after the fill is read back as 2 below.
    EXPECT_EQ(context.devmode, open.ui->current.devmode);
    EXPECT_EQ(context.context, open.sheet.context);
    EXPECT_EQ(context.mayChange, 1);
    ASSERT_EQ(ddm_SetItemNumber(7, open.ui->current.devmode, open.ui->current.printerData, 2), 0);
    ItemValue value{};
    ASSERT_EQ(ui_ReadItem(&context, 7, &value), 1);
    EXPECT_EQ(value.id, 7);
    EXPECT_EQ(ddm_ValueAsInt(value.type, value.value), 2);
    // An item the model does not know gives 0, so callers have to check the result before they use
    // the value.
    EXPECT_EQ(ui_ReadItem(&context, 0x7FFF, &value), 0);
    closePage(page);
}

TEST(PageInitTest, AFailedAllocationAtEachStepLeavesNoStateListOrEntry)
{
    OpenSheet open;
    TestTemplates templates;
    HWND page = pageWindow(templates.module, open.ui);
    MessageContext context{};
    ui_FillMessageContext(&context, page, WM_INITDIALOG, kPage, kUiProcPage);
    // Captures the sheet by reference and reads the counts at the moment of the call, so the same
    // check serves after each run.
    const auto empty = [&open] {
        return open.ui->stateMaps[kUiControlStateMap]->count == 0 && open.ui->stateMaps[kUiItemStateMap]->count == 0 &&
               open.sheet.pageData->optionLists->count == 0;
    };
    const auto whole = [&open] {
        return open.ui->stateMaps[kUiControlStateMap]->count == kPageRowCount &&
               open.ui->stateMaps[kUiItemStateMap]->count == 2 && open.sheet.pageData->optionLists->count == 2;
    };
    const long before = PLT_LiveGlobalBlocks();
    // A clean run counts the allocations to fail one by one.
    const long start = PLT_GlobalAllocCount();
    ASSERT_EQ(ui_InitPageControls(&context, page, kPageRows, kPageRowCount), 1);
    // Only the allocations made by the initialisation are counted: the number is taken before the
    // release and the checks that follow.
    const long steps = PLT_GlobalAllocCount() - start;
    ASSERT_TRUE(whole());
    ui_ReleasePageControls(page, kPageRows, kPageRowCount);
    ASSERT_TRUE(empty());
    int failures = 0;
    // Each number from 1 to steps fails one allocation of the same sequence, so every step of the
    // clean run is interrupted once.
    for (long nth = 1; nth <= steps; ++nth) {
        PLT_FailGlobalAlloc(nth);
        const int made = ui_InitPageControls(&context, page, kPageRows, kPageRowCount);
        // Turned off before the release and the checks, so a failure that did not strike cannot
        // reach them.
        PLT_FailGlobalAlloc(0);
        // A failure inside the list builder reads as an item without options, which the page
        // accepts; such a run is released like any other.
        if (made == 1)
            ui_ReleasePageControls(page, kPageRows, kPageRowCount);
        else
            ++failures;
        // A failed run must clean up after itself: the test releases only the successful ones, yet
        // both kinds have to end with empty maps and the old block count.
        EXPECT_TRUE(empty()) << "allocation " << nth;
        EXPECT_EQ(PLT_LiveGlobalBlocks(), before) << "allocation " << nth;
    }
    EXPECT_GE(failures, kPageRowCount + 4) << "each state, and each entry with its lists";
    // After all the interrupted runs the same context and page must still initialise completely,
    // so no failure may leave a trace that blocks a later attempt.
    ASSERT_EQ(ui_InitPageControls(&context, page, kPageRows, kPageRowCount), 1);
    // Made whole: a state per row, the lists and entries of items 8 and 7.
    EXPECT_EQ(open.ui->stateMaps[kUiControlStateMap]->count, kPageRowCount);
    EXPECT_EQ(open.ui->stateMaps[kUiItemStateMap]->count, 2);
    EXPECT_EQ(open.sheet.pageData->optionLists->count, 2);
    ASSERT_NE(ui_GetItemStateEntry(page, 8), nullptr);
    EXPECT_EQ(ui_GetItemStateEntry(page, 8)->optionCount, 6);
    ui_ReleasePageControls(page, kPageRows, kPageRowCount);
    EXPECT_TRUE(empty());
    EXPECT_EQ(PLT_LiveGlobalBlocks(), before);
    closePage(page);
}
