// The sheet's favourites: the work area every page of one sheet shares, its entries in display
// order (built from the store's index at page 1's WM_INITDIALOG), the preset install after a
// driver update and the save of the last applied settings into slot 2 at the sheet's end.
#pragma once
#include "WinTypes.h"

struct SheetContext;
struct UiList;

constexpr int kFavNameChars = 36;
constexpr int kFavEditNameChars = 33;   // 32 characters and the terminator
constexpr int kFavCommentChars = 256;
constexpr int kFavMaxDeleted = 24;
constexpr int kFavSpareSlots = 23;      // slots beyond the presets' option count

// Items of the favourites.
constexpr WORD kFavItemDeviceName = 1;
constexpr WORD kFavItemOrientation = 7;
constexpr WORD kFavItemDriverVersion = 258;
constexpr WORD kFavItemHasMargins = 387;
constexpr WORD kFavItemSelection = 442;
constexpr WORD kFavItemMarginStore = 463;

struct FavoriteEntry {
    WCHAR name[kFavNameChars];
    LPWSTR comment;  // owned
    LONG flag;       // 0 preset, 1 user favourite
    LONG slot;
    SHORT icon;      // option of item 0x9018 whose icon is drawn
};

struct FavoritesWorkArea {
    BYTE* devmode;
    UiList* entries;
    WCHAR editName[kFavEditNameChars];
    WCHAR comment[kFavCommentChars];
    LONG editSelection;
    LONG modified;
    HWND toolTip;
    LONG capacity;
    LONG deleted[kFavMaxDeleted];
    LONG deletedCount;
};

struct MessageContext;

// 1, or 0 when memory runs out.
int fav_AllocWorkArea(SheetContext* sheet);
// The work area of the message's sheet; null without one.
FavoritesWorkArea* fav_AreaOf(const MessageContext* context);
// A zeroed index of the work area's capacity and one more slot (GlobalAlloc); null.
WORD* fav_AllocIndex(const FavoritesWorkArea* area);
// Frees every entry with its comment, the list and the work area; the sheet forgets it.
void fav_FreeWorkArea(SheetContext* sheet);

// A GlobalAlloc copy of the text (empty for none); null without memory.
LPWSTR fav_CopyText(LPCWSTR text);
// A terminated copy of at most chars - 1 characters of the text (none: empty).
void fav_CopyInto(LPWSTR out, size_t chars, LPCWSTR text);

// The work area's entry at a display position; null beyond the list.
FavoriteEntry* fav_EntryAt(const FavoritesWorkArea* area, LONG position);
LONG fav_EntryCount(const FavoritesWorkArea* area);

// Option n of item 0x9018 (the presets are 1 to n-1); 0 when it cannot be read.
DWORD fav_PresetOptionCount(SheetContext* sheet);
// The first of options 1 to n-1 whose name (the text before the carriage return) is exactly
// name; 0 when none.
SHORT fav_FindPresetOption(SheetContext* sheet, LPCWSTR name);

// The presets installed on first use or after a driver update, then the entries built; the
// selection (item 442) follows the presets a driver update dropped.
void fav_InitFavorites(SheetContext* sheet, BYTE* devmode, BYTE* printerData);
// Presets whose name the model no longer has leave the index (kept in order, no gaps).
// index: capacity entries, a 0 ends it early.
void fav_DropVanishedPresets(SheetContext* sheet, BYTE* devmode, BYTE* printerData, WORD* index);
// The entries of the index's readable slots; a preset the model no longer names is left out.
void fav_BuildList(SheetContext* sheet, BYTE* devmode, BYTE* printerData, const WORD* index);
// Selects the first entry of slot 1 (item 442, modified := value); 0 when there is none.
int fav_SelectDefault(SheetContext* sheet, BYTE* devmode, BYTE* printerData, LONG modified);

// At the sheet's end: when the settings were applied, slot 2 (while it holds a preset) takes
// them with their margins. The work area is freed in every case. 1 when slot 2 was written.
int fav_SaveLastSettings(SheetContext* sheet, BYTE* devmode, BYTE* printerData, DWORD applied);
