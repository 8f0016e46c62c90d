// Lists and combo boxes (control kinds 2 and 1): one behaviour for both, the window messages of
// each taken from a two-column table by a mode index (0 list box, 1 combo box). Entries are the
// options of the active bound item (mode 1) or the bound items themselves (mode 2), with state
// icons, on/off icons or colour squares as item data; a selection, a double-click, a key or a
// closed drop-down goes through the change path; a combo box with an edit part commits its
// text as free entry; owner-drawn entries are painted here, icons mirrored on right-to-left
// pages.
#pragma once
#include "ListBox.h"
#include "ctl_EditParams.h"
#include "ui_PageTypes.h"

struct DdmOptionEntry;
struct DdmOptionList;

// Mode indexes.
constexpr int kListModeListBox = 0;
constexpr int kListModeComboBox = 1;

// ListParams column flags.
constexpr BYTE kListColumnName = 0x01;
constexpr BYTE kListColumnValue = 0x02;
// ListParams flags.
constexpr BYTE kListCycleOnDoubleClick = 0x01;
constexpr BYTE kListOnOff = 0x02;
constexpr BYTE kListStateIcons = 0x04;
constexpr BYTE kListEditPart = 0x08;
constexpr BYTE kListFillCallback = 0x10;
constexpr BYTE kListDrawCallback = 0x20;
constexpr BYTE kListKeepOwnChange = 0x40;
constexpr BYTE kListUpdateInPlace = 0x80;
// ListParams more flags.
constexpr BYTE kListColourSquares = 0x01;
constexpr BYTE kListIconColumn = 0x02;

// Icons of the image store the lists draw from.
constexpr LONG kListIconUnavailable = 859;
constexpr LONG kListIconWarning = 384;
constexpr LONG kListIconOff = 252;
constexpr LONG kListIconOn = 253;
// Strings: the only entry of an empty mode-2 list, the value text of an item fixed by rule.
constexpr UINT kListStringEmpty = 391;
constexpr UINT kListStringFixed = 5157;
// The combo box that drops down more entries than the others.
constexpr LONG kListTallComboId = 1018;

struct ListParams;
// Fills the entries itself; non-zero on success.
using ListFillCallback = int (*)(MessageContext* context, const ControlRecord* record, const ListParams* params,
                                 int modeIndex);
// Paints one entry itself.
using ListDrawCallback = void (*)(MessageContext* context, const DRAWITEMSTRUCT* item, const ControlRecord* record,
                                  const ListParams* params, int modeIndex);
// The icon resource of an entry's option for the extra icon column; 0 for none.
using ListIconCallback = LONG (*)(LONG controlId, const DdmOptionEntry* option, BYTE* devmode, BYTE* printerData);

struct ListParams {
    SHORT mode;     // 1 the options of the active item, 2 the bound items
    BYTE columns;   // kListColumn*
    WORD tabStop;   // of the value column (list boxes)
    BYTE flags;     // kList* flags
    BYTE moreFlags; // kListColourSquares, kListIconColumn
    const EditParams* edit;  // the edit part (kListEditPart)
    ListFillCallback fill;   // kListFillCallback
    ListDrawCallback draw;   // kListDrawCallback
    ListIconCallback icon;   // kListIconColumn
};

// The state icons a page's lists load when it becomes active, freed. Leaving or applying the page
// frees them; a wizard's Finish, which neither leaves nor applies, calls this.
void ctl_FreeListImages(HWND page);

// The kind defaults: the list handler in combo mode (kind 1) and list mode (kind 2).
LONG_PTR ctl_ComboBoxHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const ControlRecord* record, const void* args);
LONG_PTR ctl_ListBoxHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const ControlRecord* record, const void* args);

// The entries made again from the option lists and states: refill adds them anew (a mode-1 list
// without state icons otherwise only selects again), clear empties the list first (always, but
// with kListUpdateInPlace only when asked). 1, or 0 when an add, select or item-data message
// fails (the entries made so far stay).
int ctl_RebuildListEntries(MessageContext* context, const ControlRecord* record, const ListParams* params,
                           int modeIndex, int refill, int clear);
// The constraint check of every option of the active item into the option's ConflictList. 1
// when it ran for every option.
int ctl_EvaluateListOptions(MessageContext* context, const ControlRecord* record);
// The drop-down height: 14 entries for control 1018, 10 for any other, where the system knows
// the message (version 5.1 or later).
void ctl_SetComboMinVisible(HWND combo, LONG controlId);
// An item whose options changed: its cached option list built again on the page's settings and
// one fresh ConflictList per entry. 1, or 0 (without the page's table, or when the build fails:
// the item then has no list).
int ctl_RebuildOptionList(HWND page, LONG pageId, WORD id);

// The bound item an entry names (its text up to the tab with two columns); -1 for none.
LONG ctl_FindEntryItem(HWND page, const ControlRecord* record, const ListParams* params, LPCWSTR entry);
// The option an entry of a mode-1 list stands for: the one at its position when its text up to
// the last carriage return agrees, else the first that does; -1 for none.
LONG ctl_FindEntryOption(const DdmOptionList* list, LRESULT position, LPCWSTR entry);

// The entry's background in the colours of its state (disabled, selected, plain) and its text
// colours set; the colours they replaced.
struct ListItemColours {
    COLORREF text;
    COLORREF back;
};
ListItemColours ctl_PaintListItemBackground(const DRAWITEMSTRUCT* item, int modeIndex);
void ctl_RestoreListItemColours(HDC dc, const ListItemColours& colours);
// The default painting of one owner-drawn entry (colours, image, text), distances scaled by the
// context's dots per inch.
void ctl_DrawListItem(MessageContext* context, const DRAWITEMSTRUCT* item, const ControlRecord* record,
                      const ListParams* params, int modeIndex);
// Draws the icon at x, y; on a right-to-left context a 32 x 32 icon is drawn from a mirrored copy
// so that it is seen the right way round.
void ctl_DrawIcon(HDC dc, int x, int y, HICON icon);
// A new icon (the caller destroys it) whose smallest top-left cell of 16, 24 or 32 pixels that
// holds every shown pixel is mirrored, mask and colours alike; null for an icon that is not 32 x
// 32 with a colour bitmap, or when a copy fails.
HICON ctl_MirrorIcon(HICON icon);
