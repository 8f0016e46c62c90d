// The user-defined forms dialog (sub-dialog 24, template 514) of the device pages: names and sizes
// of the 20 user forms, kept as the printer's spooler forms and as printer-wide settings. The
// dialog keeps its own chain of the 20 slots on the sheet while it is open and talks to its
// controls directly; the engine only dispatches its messages.
#pragma once
#include "WinTypes.h"
#include "ui_PageTypes.h"

struct SheetContext;

constexpr LONG kFormsPage = 24;
constexpr LONG kFormsTemplate = 514;
constexpr int kFormsSlots = 20;
constexpr int kFormsNameChars = 32;
// A display name holds at most this many ANSI bytes.
constexpr int kFormsDisplayBytes = 14;

// Controls of template 514.
constexpr LONG kFormsList = 1286;
constexpr LONG kFormsWidth = 1010;
constexpr LONG kFormsHeight = 1011;
constexpr LONG kFormsWidthSpin = 1029;
constexpr LONG kFormsHeightSpin = 1030;
constexpr LONG kFormsMillimetres = 1565;
constexpr LONG kFormsInches = 1566;
constexpr LONG kFormsNameCheck = 1014;
constexpr LONG kFormsNameLabel = 1274;
constexpr LONG kFormsName = 1204;
constexpr LONG kFormsDefaults = 1304;
constexpr LONG kFormsOk = 1306;
constexpr LONG kFormsCancel = 1305;

// Answers of the commits and steps.
constexpr int kFormsStored = 1;
constexpr int kFormsInvalid = -1;
constexpr int kFormsHeightBelowWidth = -2;
constexpr int kFormsWidthAboveHeight = -3;
constexpr int kFormsNoRoom = -4;
constexpr int kFormsBelowMinimum = -5;
constexpr int kFormsAboveMaximum = -6;

// One slot; the first also holds the dialog's state. Sizes in tenths of a millimetre.
struct UserFormNode {
    UserFormNode* next;
    WCHAR formName[kFormsNameChars];
    WORD paperCode;
    SHORT width;
    SHORT height;
    WCHAR displayName[kFormsNameChars];
    LONG minWidth;
    LONG minHeight;
    LONG maxWidth;
    LONG maxHeight;
    SHORT widthSpin;
    SHORT heightSpin;
    SHORT guard;
    SHORT unit;  // 0 millimetres, 1 inches
    DWORD writable;
};

// The value of a typed size in the unit's steps (tenths of a millimetre for unit 0, hundredths of
// an inch for 1); -1 for a text that is no size.
LONG forms_ParseSize(LPCWSTR text, int unit);

// The limits in the shown unit: inches in hundredths, brought to tenths when the model limits
// user sizes to tenths of an inch.
struct FormsLimits {
    LONG minWidth;
    LONG minHeight;
    LONG maxWidth;
    LONG maxHeight;
};
FormsLimits forms_GetLimits(const UserFormNode* first, int oneDecimal);
// A stored width or height (dimension 0 or 1) in the shown unit; inch values that leave the shown
// limits only through the conversion are shown as the limit.
LONG forms_ShownValue(const UserFormNode* first, const UserFormNode* entry, int dimension, int oneDecimal);
// "210.0" in millimetres, "8.27" in inches: a new GlobalAlloc text, or null.
LPWSTR forms_FormatSize(LONG shown, int unit);

UserFormNode* forms_Slot(UserFormNode* first, int index);
// 1 stored, or one of the negative answers above; the text is the field's.
int forms_CommitWidth(MessageContext* context, UserFormNode* first, int index);
int forms_CommitHeight(MessageContext* context, UserFormNode* first, int index);
// One spin step of the slot's width or height (direction 1 down, 0 up): 1, or -3 / -2.
int forms_StepWidth(MessageContext* context, HWND window, UserFormNode* first, int index, int direction);
int forms_StepHeight(MessageContext* context, HWND window, UserFormNode* first, int index, int direction);

// The 20 slots of the sheet's printer and model with the display names of settings; null on
// failure. The dialog's unit starts as the sheet's.
UserFormNode* forms_BuildList(SheetContext* sheet, BYTE* devmode, BYTE* printerData);
void forms_FreeList(UserFormNode** first);
// At OK: the sizes as spooler forms and printer-wide settings (only while the forms may be
// written), the names as printer-wide settings; each also into the sheet's current settings.
// A printer that cannot be opened keeps them, without a word.
void forms_SaveSizes(MessageContext* context, const SheetContext* sheet);
void forms_SaveNames(MessageContext* context, const SheetContext* sheet);

INT_PTR forms_DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
extern const ControlSet forms_Controls;
