// Sub-dialog 35 (template 929): the current settings stored as a user favourite under a name
// (combo box 1698, offering the user favourites' names) and a comment (edit 1700), put at the
// top of the favourites.
#pragma once
#include <string>

#include "ctl_EditParams.h"
#include "ui_PageTypes.h"

struct FavoritesWorkArea;
struct SheetContext;

constexpr LONG kFavAddPage = 35;
constexpr LONG kFavAddTemplate = 929;
constexpr LONG kFavAddName = 1698;
constexpr LONG kFavAddComment = 1700;
constexpr LONG kFavOkId = 1092;
constexpr LONG kFavCancelId = 1091;

// Texts of names and comments: their byte limits, validation flags and messages.
constexpr int kFavNameBytes = 32;
constexpr int kFavCommentBytes = 255;
constexpr WORD kFavNameFlags = kEditText | kEditSpacesInvalid;
constexpr WORD kFavLeaveFlags = kEditText | kEditEmptyValid;
constexpr UINT kFavStringNameLabel = 4712;
constexpr UINT kFavStringCommentLabel = 4713;
constexpr UINT kFavStringNameUsed = 4717;
constexpr UINT kFavStringListFull = 482;
constexpr UINT kFavStringLength = 425;

// The text of a dialog's control, at most chars characters.
std::u16string fav_DialogText(HWND dialog, LONG id, int chars);
// 1 when the text passes the name (or comment) rules with the flags.
int fav_IsValidName(LPCWSTR text, WORD flags);
int fav_IsValidComment(LPCWSTR text);
// The length message of a name or a comment (425), or string 4717 for a used name, or 482 with
// the capacity, in a box with caption 265.
void fav_ShowLengthMessage(HWND window, bool name);
void fav_ShowNameUsed(HWND window, LPCWSTR name);
void fav_ShowListFull(HWND window, LONG capacity);

// The current settings into a free slot at the top of the index (written at once) under the
// work area's name and comment, with their margins; the new entry tops the list and is selected.
// 1, or 0 when no slot is free or the store fails.
int fav_AddFavorite(MessageContext* context, SheetContext* sheet, WORD* index);

LONG_PTR fav_AddNameHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const ControlRecord* record, const void* args);
LONG_PTR fav_AddCommentHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlRecord* record, const void* args);
LONG_PTR fav_AddOkHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const ControlRecord* record, const void* args);
INT_PTR fav_AddDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

extern const ControlSet fav_AddControls;
