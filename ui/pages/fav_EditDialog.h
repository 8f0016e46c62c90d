// Sub-dialog 36 (template 930): every favourite in list box 1707 with the details of the one
// selected; user favourites renamed (1705), commented (1702), deleted (1708, the index written
// at once), any entry moved (1710 up, 1709 down), favourites exported to (1716) or imported from
// (1715) a favourites file. OK writes names, comments and the order.
#pragma once
#include "ui_PageTypes.h"

struct FavoritesWorkArea;

constexpr LONG kFavEditPage = 36;
constexpr LONG kFavEditTemplate = 930;
constexpr LONG kFavEditList = 1707;
constexpr LONG kFavEditName = 1705;
constexpr LONG kFavEditNameLabel = 1704;
constexpr LONG kFavEditComment = 1702;
constexpr LONG kFavEditCommentLabel = 1703;
constexpr LONG kFavEditUp = 1710;
constexpr LONG kFavEditDown = 1709;
constexpr LONG kFavEditDelete = 1708;
constexpr LONG kFavEditImport = 1715;
constexpr LONG kFavEditExport = 1716;
constexpr LONG kFavEditTree = 1759;
// The file-path item export and import hand the file dialogs.
constexpr WORD kFavItemFilePath = 375;
constexpr DWORD kFavFilePathBytes = 258;

constexpr UINT kFavStringDelete = 484;
constexpr UINT kFavStringImportFailed = 4716;
constexpr UINT kFavStringImportWarning = 4720;

// The item data of every entry of list box 1707 (the item text is the name).
struct FavoriteListItem {
    BYTE* devmode;  // owned; null: read from the store by slot when needed
    WCHAR name[36];
    LPWSTR comment;  // owned
    LONG flag;
    LONG slot;
    SHORT icon;
};
#if INTPTR_MAX == INT64_MAX
static_assert(sizeof(FavoriteListItem) == 104);
#endif

// The list box from the work list in order, selecting editSelection.
void fav_FillEditList(MessageContext* context, HWND list);
// The entry's settings into the work area's DEVMODE, its details tree, name and comment shown and
// the buttons set. 1, or 0 when its settings cannot be read.
int fav_ShowEditEntry(MessageContext* context, HWND dialog, LONG position);
// Buttons and fields by the selected entry (position -1: none), the count and the capacity.
void fav_UpdateEditButtons(HWND dialog, LONG flag, LONG count, LONG position, LONG capacity);
// The name in 1705 passes the rules and no other entry has it; else the focus goes to 1702 (which
// makes the name edit report) and 0.
int fav_CheckEditName(MessageContext* context);
// The favourites folder with every level of its path: for device classes 3 and 4 the common
// documents' favourites folder, else the model default of item 0x9016. 1, or 0.
int fav_MakeFolder(MessageContext* context);
// The favourite of a favourites file added at the end of the list; 1, or 0 after its message.
int fav_ImportFile(MessageContext* context, LPCWSTR path);

LONG_PTR fav_EditListHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const ControlRecord* record, const void* args);
LONG_PTR fav_EditNameHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const ControlRecord* record, const void* args);
LONG_PTR fav_EditCommentHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                const ControlRecord* record, const void* args);
LONG_PTR fav_DeleteHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                           const ControlRecord* record, const void* args);
LONG_PTR fav_MoveUpHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                           const ControlRecord* record, const void* args);
LONG_PTR fav_MoveDownHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const ControlRecord* record, const void* args);
LONG_PTR fav_ImportButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const ControlRecord* record, const void* args);
LONG_PTR fav_ExportButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const ControlRecord* record, const void* args);
LONG_PTR fav_EditOkHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                           const ControlRecord* record, const void* args);
LONG_PTR fav_EditCancelHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlRecord* record, const void* args);
INT_PTR fav_EditDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

extern const ControlSet fav_EditControls;
