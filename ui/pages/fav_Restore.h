// Choosing a favourite in page 1's combo box: its settings replace the sheet's (the locked stamp
// items kept), its margins go back into the store they came from, the warnings of the new
// settings are shown and the page refreshes as a change of the combo box.
#pragma once
#include "WinTypes.h"

struct MessageContext;
struct ControlRecord;

// Strings of the restore.
constexpr UINT kFavStringLabel = 4714;
constexpr UINT kFavStringModified = 4715;
constexpr UINT kFavStringUserWarning = 4718;
constexpr UINT kFavStringPresetWarning = 4719;
constexpr UINT kFavStringCaption = 265;

// The stamp and overlay items a locked sheet keeps.
constexpr WORD kFavLockedItems[] = {1296, 1297, 1298, 1299, 1300, 1301, 351, 352, 353,
                                    354,  355,  356,  358,  359,  360,  361,  373};

// Items of scratch that differ from the current settings take the current value while the sheet
// locks the stamp items. 1 when any was changed (the favourite then counts as modified).
int fav_KeepLockedItems(MessageContext* context, BYTE* scratch);
// The favourite at the display position becomes the current settings; the page refreshes as a
// change of the combo box's row. 1, or 0 when the restore
// ended early (nothing shown, the settings as far as they got).
int fav_RestoreSelected(MessageContext* context, const ControlRecord* combo, LONG position);
