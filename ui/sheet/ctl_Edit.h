// Edit fields (control kind 4): how an edit shows its item (units, fraction digits, scrambled
// text), how typed text is cut to the field's bytes, read, checked by character classes and
// committed through the change path, and the companions of length fields (range text, unit
// labels, the millimetre/inch radio pair).
#pragma once
#include "ctl_EditParams.h"
#include "ui_PageTypes.h"

// Resource strings of numeric fields: allowed single-byte and double-byte ranges, the two sign
// characters, the decimal separator and the double-byte space.
constexpr UINT kUiStringNumericSingle = 9219;
constexpr UINT kUiStringNumericDouble = 9233;
constexpr UINT kUiStringDoubleSpace = 9236;
constexpr UINT kUiStringMinusSign = 9239;
constexpr UINT kUiStringPlusSign = 9240;

// Answers of ctl_ReadEditValue and ctl_CommitEdit.
constexpr int kEditValid = 0;
constexpr int kEditInvalid = 254;
constexpr int kEditApplied = 1;
constexpr int kEditRejected = 2;
constexpr int kEditDisabled = 3;

// Kept by every edit from activation until the page is left, applied or reset (map 0).
struct EditPendingText {
    LPWSTR stored;  // text fields: the text in stored form (scrambled with kEditScrambled)
    LPWSTR typed;   // text fields: the text as typed
    LONG busy;      // set by a spin while it steps the value
    LONG guard;     // set while the invalid-text message is shown
};

// Character classes as byte lists (ui_LoadCharClassSet; null: no restriction of that class).
struct EditByteClasses {
    const BYTE* singleRanges;
    const BYTE* doubleRanges;
    const BYTE* singleForbidden;
    const BYTE* doubleForbidden;
};

// 1 when the text's ANSI form passes the classes and the flags' numeric rules, else 0.
int ui_ValidateText(LPCWSTR text, const EditByteClasses* classes, WORD flags, int digits);
// A decimal text (ANSI) with digits fraction digits as a whole number of the smallest unit. 1, or 0.
int ctl_ParseFixedPoint(const char* text, LONG* value, int digits, WORD flags);
// 1 when a text field's text passes the classes of the set (null: no restriction) and the flags.
int ctl_ValidateClassText(LPCWSTR text, const CharClassSet* set, WORD flags);
// The message of an invalid text of that kind (425, 445, 447, 737, 738, 743) with the item's name
// and byte limits as a new GlobalAlloc text; the raw string for another kind or when formatting
// fails. 1, or 0 when even that is missing.
int ctl_FormatLengthMessage(HMODULE resources, LONG kind, LPCWSTR name, LONG minimum, LONG maximum, LPWSTR* out);
// The message of a refused text: the length message above, its least length 1 when the field
// refuses an empty text, and before it, when a character of the text is what the field refuses,
// a line naming that character (string 744). A new GlobalAlloc text; 1, or 0.
int ctl_FormatTextRefusal(HMODULE resources, LONG kind, LPCWSTR name, LONG minimum, LONG maximum, LPCWSTR typed,
                          const CharClassSet* classes, WORD flags, LPWSTR* out);
// Cuts the control's text to limit bytes. 0 fits (*out a new GlobalAlloc copy when out is given),
// 2 cut (caret at the limit), 1 restored (fallback or undo), -1 failure. controlType: 4 edit, 1
// combo box.
int ui_LimitEditText(HWND page, LONG controlId, int limit, LPCWSTR fallback, LPWSTR* out, int controlType);
// Lengths shown in the sheet's unit (direction kUiStoredToShown or kUiShownToStored of
// ui_Units.h): converts the value of a length item and sets the field's fraction digits and
// fixed-point flag for the unit. 1 for a length item, 0 (nothing changed) for any other.
int ctl_ConvertLengthForUnit(WORD id, SHORT unit, int direction, LONG* value, NumberFormat* format, WORD* flags);

// A number between its stored and shown forms by ui_ConvertItemUnits (32 bits for the colour
// levels and item 1856, else 16); the number itself for an item without a conversion.
LONG ctl_ConvertItemNumber(int direction, WORD id, WORD type, LONG value);

int ctl_ShowEditValue(MessageContext* context, const ControlRecord* record, const EditParams* params);
// A text field takes back the text it last accepted, in the settings (it applies what is typed)
// and on screen. 1 done, 0 when it has no accepted text.
int ctl_RestoreAcceptedText(MessageContext* context, const ControlRecord* record, const EditParams* params);
// 0 valid, kEditInvalid, -1 failure. *value: the number, or for a valid text field a new
// GlobalAlloc text (the caller's); *text (when asked) a new GlobalAlloc copy of what was typed.
int ctl_ReadEditValue(MessageContext* context, const ControlRecord* record, LONG_PTR* value, LPWSTR* text,
                      const EditParams* params, int validate);
int ctl_CommitEdit(MessageContext* context, UINT message, const ControlRecord* record, const EditParams* params,
                   int validate);
LONG_PTR ctl_EditHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                         const ControlRecord* record, const void* args);

// The unit radio pair's argument block: the two button ids, millimetres first.
struct UnitRadioParams {
    LONG count;  // 2
    const LONG* ids;
};
// The range text of a length field's item in the shown unit, as a new GlobalAlloc text. 1, or 0.
int ctl_FormatRangeText(MessageContext* context, const ControlRecord* record, LPWSTR* out);
// The unit name of the sheet's unit as the control's text.
int ctl_SetUnitLabels(MessageContext* context, const ControlRecord* record);
LONG_PTR ctl_RangeTextHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const ControlRecord* record, const void* args);
LONG_PTR ctl_UnitLabelHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const ControlRecord* record, const void* args);
LONG_PTR ctl_UnitRadioHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const ControlRecord* record, const void* args);
