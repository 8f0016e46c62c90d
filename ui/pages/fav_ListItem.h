// The item data of every entry of the favourites list box (1707) of the edit dialog.
#pragma once
#include "WinTypes.h"
#include "fav_Favorites.h"

constexpr LONG kFavEditList = 1707;

struct FavoriteListItem {
    BYTE* devmode;  // the entry's settings, or null: read from the store when needed
    WCHAR name[kFavNameChars];
    LPWSTR comment;  // owned
    LONG flag;       // 0 preset, 1 user favourite
    LONG slot;
    SHORT icon;      // option of item 0x9018 whose icon is drawn
};
static_assert(sizeof(void*) != 8 || sizeof(FavoriteListItem) == 104);
