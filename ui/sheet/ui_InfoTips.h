// The information tool tips of the settings picture: one tool per information field the model
// enables (its kind-5 records), each with a text slot of its own, kept in the sheet.
#pragma once
#include "WinTypes.h"

struct SheetContext;
struct MessageContext;

constexpr int kInfoFields = 13;
constexpr int kInfoSlotChars = 128;

struct InfoRecord {
    HWND toolTip;
    DWORD mask;
    WCHAR slots[kInfoFields][kInfoSlotChars];
};

// One row of the field table.
struct InfoField {
    WORD key;
    DWORD mask;
    WORD placementItem;
    WORD showItem;
    int slot;
};
// The 13 rows, ended by a row with key 0.
const InfoField* ui_GetInfoFields();
// The mask bit of a field key a model can enable; 0 for another key (271 and 272 never).
DWORD ui_InfoMaskOf(WORD key);

// The sheet's record, made with the model's mask and the page's kind's tool-tip window when
// missing. 1 when it exists.
int ui_CreateInfoRecord(HWND page);
// One tool per enabled field (id the field's key, empty text). 1, or 0 without record or window.
int ui_AddInfoToolTips(HWND page);
// The tools over the settings picture 1187 made again from the current settings: a field whose
// show flag is 0 gets an empty rectangle; another the rectangle of its placement item's layout
// record (two corners from the picture's top-left corner) and its text in its slot (cut at 128
// characters). 1, or 0 when a read fails (the update stops; tools keep what they had).
int ui_UpdateInfoToolTips(MessageContext* context, HWND page);
// Frees the sheet's record.
void ui_FreeInfoRecord(SheetContext* sheet);
