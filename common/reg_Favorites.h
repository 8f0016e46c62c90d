// Favourites under the user's root: "Favorite\UserSel%02d" (DEVMODE, Name, Comment, Flag), the
// slot index "Favorite\UserIndex" (16-bit slots, a 0 entry ends the list early) and the model's
// preset favourites. Results 1 success, 0 failure unless said otherwise.
#pragma once
#include "Registry.h"
#include "WinTypes.h"

struct DdmContext;

// Flag of a favourite installed from the model's presets; the user's own are 1.
constexpr DWORD kRegFavoritePreset = 0;
constexpr WORD kRegPresetItem = 0x9018;

// "Favorite\UserSel%02d" (at least two digits) into out (chars with the terminator).
[[nodiscard]] int reg_FavoriteKey(int slot, LPWSTR out, DWORD chars);
// Each part only when given; stops at the first failed write.
[[nodiscard]] int reg_WriteFavorite(HANDLE printer, DdmContext* context, int slot, const BYTE* devmode, LPCWSTR name,
                                    LPCWSTR comment, const DWORD* flag);
// 1 without writing for a null list.
[[nodiscard]] int reg_WriteFavoriteIndex(HANDLE printer, DdmContext* context, const WORD* list, DWORD count);
// The stored index into list (capacity entries; a longer stored index fails). 0 only when a list
// was given and could not be read.
[[nodiscard]] int reg_ReadFavoriteIndex(HANDLE printer, DdmContext* context, WORD* list, DWORD capacity);
// The favourite of the slot: its DEVMODE brought to the current layout (when the favourite was
// made for another model it must be a preset, and the presets are installed again for the
// current model), name and comment (textChars characters each), flag.
[[nodiscard]] int reg_ReadFavorite(HANDLE printer, DdmContext* context, BYTE* currentDevmode, BYTE* currentPrinterData,
                                   int slot, BYTE* devmode, LPWSTR name, LPWSTR comment, DWORD textChars, DWORD* flag,
                                   DWORD indexCapacity);
// The smallest slot from 1 to count not in the list before its first 0; -1 when none.
[[nodiscard]] int reg_FindFreeFavoriteSlot(const WORD* list, DWORD count);
// The first slot of the list whose favourite has the flag and exactly the name; -1 when none.
[[nodiscard]] int reg_FindFavoriteByName(HANDLE printer, DdmContext* context, const WORD* list, DWORD capacity,
                                         LPCWSTR name, DWORD flag);
// Options 1 to n-1 of item 0x9018 as preset favourites over the model's defaults (device name):
// same-named presets are rewritten in their slots, new ones take free slots; the list (capacity
// entries, its 0 end within them) is written as the index.
[[nodiscard]] int reg_InstallPresetFavorites(HANDLE printer, DdmContext* context, LPCWSTR deviceName, WORD* list,
                                             DWORD capacity);

// A favourite's paper margins under "Favorite\UserSel%02d\PaperMargin": per paper a value
// "%u" of four 32-bit margins in stored order, and "Num". The caller's margins are in the order
// of its orientation (1 or 2).
[[nodiscard]] int reg_WriteFavoriteMargin(HANDLE printer, DdmContext* context, int slot, LONG orientation,
                                          LPCWSTR valueName, const LONG margins[4]);
[[nodiscard]] int reg_WriteFavoriteMarginCount(HANDLE printer, DdmContext* context, int slot, DWORD count);
// 0 when it cannot be read.
[[nodiscard]] DWORD reg_ReadFavoriteMarginCount(HANDLE printer, DdmContext* context, int slot);
[[nodiscard]] int reg_DeleteFavoriteMargins(HANDLE printer, DdmContext* context, int slot);
[[nodiscard]] int reg_OpenFavoriteMarginKey(HANDLE printer, DdmContext* context, HKEY* key, int slot);
// The index-th value (name of up to 256 characters) when it is 16 bytes of REG_BINARY.
[[nodiscard]] int reg_EnumMarginValue(HKEY key, DWORD index, LONG orientation, LPWSTR name, LONG margins[4]);
[[nodiscard]] int reg_QueryMarginValue(HKEY key, LPCWSTR name, LONG orientation, LONG margins[4]);
// The margins of every model paper (reg_GetPaperMargin: the user's when perUser, the printer's,
// the defaults) that differ from the defaults, as the favourite's margin values, and "Num".
[[nodiscard]] int reg_SaveFavoriteMargins(HANDLE printer, DdmContext* context, DWORD perUser, int slot,
                                          LONG orientation);
