// The static records that describe every property page and sub-dialog (page record, page
// information, control set, control rows and their bound items), the records a page's messages
// carry while they run (MessageContext, slot call) and the handler forms of slots and controls.
#pragma once
#include <cstdint>

#include "Dialog.h"
#include "WinTypes.h"

struct DdmContext;
struct MessageContext;
struct ControlRecord;

// Sentinels of the page tables.
constexpr LONG kUiNone = -3;          // a missing control, string or message id; the end of id lists
constexpr LONG kUiNoActiveItem = -6;  // a control without active item
constexpr LONG kUiNoPage = -4;        // the page id a page-id query presets and no page answers

// Page ids run from 0 to 58.
constexpr LONG kUiPageSlots = 59;
constexpr LONG kUiMaxTopPages = 20;
constexpr LONG kUiTopPageHelp = 9999;

// Procedure kinds.
constexpr SHORT kUiProcPage = 1;
constexpr SHORT kUiProcNestedPage = 3;
constexpr SHORT kUiProcDialog = 4;

// Private page messages.
constexpr UINT kUiMsgRefresh = 2524;
constexpr UINT kUiMsgValidate = 2526;
constexpr UINT kUiMsgResetControls = 2527;
constexpr UINT kUiMsgShowWarnings = 2528;
constexpr UINT kUiMsgPageId = 2529;
constexpr UINT kUiMsgControl2530 = 2530;
constexpr UINT kUiMsgControl2531 = 2531;
constexpr UINT kUiMsgPictureClick = 2532;
constexpr UINT kUiMsgControl2533 = 2533;

// DDM ids from here up are user-interface pseudo items, never read from the settings.
constexpr WORD kUiPseudoItemBase = 0x9000;

// Bound-item check flags.
constexpr WORD kUiCheckOnActivate = 1;
constexpr WORD kUiCheckOnRefresh = 2;

// ControlFlags bits.
constexpr DWORD kUiFlagKeepOnReadOnly = 1;
constexpr DWORD kUiFlagKeepOnDefaults = 2;
constexpr DWORD kUiFlagLabelFollows = 4;

// Control handler: (context, message, wParam, lParam, row, the row's argument block).
using ControlHandler = LONG_PTR (*)(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                    const ControlRecord* record, const void* args);

struct BoundItem {
    WORD id;
    WORD checkFlags;
};
static_assert(sizeof(BoundItem) == 4);

struct ControlFlags {
    DWORD word;
};

struct ControlRecord {
    LONG controlId;  // kUiNone: the page-level row, which has no window
    LONG itemCount;
    const BoundItem* items;
    SHORT kind;
    ControlHandler handler;
    const void* args;
    LONG labelId;
    LONG labelTextId;
    const ControlFlags* flags;
};
static_assert(sizeof(ControlRecord) == (sizeof(void*) == 8 ? 56 : 36));

struct HelpMapEntry {
    LONG controlId;  // 0 ends the map
    LONG helpId;
};
static_assert(sizeof(HelpMapEntry) == 8);

struct ControlSet {
    const ControlRecord* table;
    LONG count;
    LONG helpContext;
    const HelpMapEntry* helpMap;
    const LONG* alwaysShown;  // ended by kUiNone
    LONG reinit;              // 1: the page's states were released and are rebuilt at activation
};

struct PageRecord;
struct PageInfo {
    LONG templateId;
    DLGPROC procedure;
    LONG pageId;
    LONG title;      // a string id, or kUiNone: the title comes from titleItem
    WORD titleItem;  // 0: the template's caption stands
    const PageRecord* subPages;
    LONG subPageCount;
};

struct PageRecord {
    LONG pageId;
    const ControlSet* controls;
    const PageInfo* info;  // null for sub-dialogs, which are no property pages
};

// The sheet's directory: a copy of the control set of each page id, or null.
struct PageDirectory {
    ControlSet* slots[kUiPageSlots];
};

struct UiList;
// The directory and the option-list cache of one sheet.
struct SheetPageData {
    PageDirectory directory;
    UiList* optionLists;
};

// Made afresh for every message a page hands to the engine.
struct MessageContext {
    LONG message;
    LONG status;
    HWND window;
    HWND owner;
    LONG mayChange;
    LONG pageId;
    LONG pending;
    WORD* changed;  // ended by 0, owned by the context (GlobalAlloc) unless a refresh holds it
    ControlHandler kindHandler;
    const ControlRecord* changer;
    LONG handlerValue;
    DdmContext* context;
    BYTE* devmode;
    BYTE* printerData;
    SHORT kind;
    // 1 while a running refresh walks `changed`: a handler that replaces or clears the list then
    // leaves it to the refresh, which releases it when its walk is done.
    SHORT changedHeld;
};

// What every slot handler receives beside the message.
struct SlotCall {
    MessageContext* context;
    const ControlRecord* table;
    LONG count;
    SHORT kind;
};

using SlotHandler = INT_PTR (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId,
                                const SlotCall* call);
