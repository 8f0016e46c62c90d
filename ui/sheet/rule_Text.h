// The texts of the conflict messages: numbers as the messages print them, templates from the
// resource module with their positional inserts, paper sizes and source limits in the sheet's
// unit, and the two message boxes under the common caption.
#pragma once
#include <cstdint>

#include "WinTypes.h"

// Resource strings of the messages.
enum : UINT {
    kRuleStringCaption = 265,
    kRuleStringRangeInteger = 301,
    kRuleStringRangeTenths = 300,
    kRuleStringNoStamp = 302,
    kRuleStringName327Suffix = 305,
    kRuleStringEmptyText = 306,
    kRuleStringNone = 426,
    kRuleStringStampWarning = 427,
    kRuleStringRange = 700,
    kRuleStringKind2 = 701,
    kRuleStringKind2NoValue = 724,
    kRuleStringKind38 = 705,
    kRuleStringKind38NoValue = 725,
    kRuleStringKind38Item1333 = 2000,
    kRuleStringKind1011 = 708,
    kRuleStringKind1213 = 4733,
    kRuleStringKind5 = 709,
    kRuleStringKind7 = 710,
    kRuleStringKind9 = 711,
    kRuleStringValueList = 712,
    kRuleStringFollowUp0 = 716,
    kRuleStringFollowUp1 = 715,
    kRuleStringFollowUp2 = 714,
    kRuleStringFollowUp3 = 713,
    kRuleStringLine = 706,
    kRuleStringPaperMm = 703,
    kRuleStringPaperInch = 9247,
    kRuleStringSourceLimits = 704,
    kRuleStringUnitSeparator = 9241,
    kRuleStringFinisherNone = 2001,
    kRuleStringFinisherOn = 2002,
    kRuleStringFinisherOff = 2003,
    kRuleStringNoText286 = 2004,
    kRuleStringMonitor = 2016,
    kRuleStringMonitorOn = 2017,
    kRuleStringMonitorOff = 2018,
    // Why a control is greyed, for its tool tip.
    kRuleStringGreyedWhile = 2030,
    kRuleStringSettingIs = 2031,
    kRuleStringSettingsJoin = 2032,
    kRuleStringGreyedNoOption = 2033,
    kRuleStringGreyedOther = 2034,
};

// The message boxes: a warning with OK, and a question with OK and Cancel.
constexpr UINT kRuleBoxWarning = 0x30;
constexpr UINT kRuleBoxQuestion = 0x41;

// The unit options of the sheet (ui_GetUnitOptions): inches, and inches with one decimal.
struct RuleUnitOptions {
    DWORD inches;
    DWORD oneDecimal;
};

// Rooms of the texts: a value text, the range record's text.
constexpr size_t kRuleValueTextChars = 256;
constexpr size_t kRuleRangeTextChars = 128;

// A number as the messages print it, into out (capacity characters with the terminator). Type
// 6 is a text (value points at it). divisor 1 prints the value by its type; above 1 the quotient
// alone (integerOnly) or sign, integer part, separator and the remainder padded to the divisor's
// decimals. 1 written, 0 for a type that prints nothing or no room.
int rule_FormatNumber(LPWSTR out, size_t capacity, WORD type, const void* value, DWORD divisor, DWORD integerOnly,
                      WCHAR separator);
// The decimal separator: the first character of string 9241, "." without it.
WCHAR rule_DecimalSeparator(HMODULE resources);

// Template id formatted with %1..%9 (texts for S/s, 32-bit numbers for D/d) into a new GlobalAlloc
// text of at most capacity characters (below 1: 1024). 1, or 0 and a null text when the template
// is missing or memory runs out.
int rule_FormatResourceString(HMODULE resources, LPWSTR* out, int capacity, UINT id, ...);
// A copy of string id (at most capacity - 1 characters) into out; 0 when missing.
int rule_LoadString(HMODULE resources, UINT id, LPWSTR out, int capacity);

// A paper size (tenths of a millimetre) as template 703 (millimetres, whole) or 9247 (inches, two
// decimals or one with oneDecimal) into a new GlobalAlloc text; null when it cannot be made.
LPWSTR rule_FormatPaperSize(HMODULE resources, LONG width, LONG length, const RuleUnitOptions* units);
// Limits of a paper source as template 704 (minimum then maximum, in the same units).
LPWSTR rule_FormatSourceLimits(HMODULE resources, LONG minWidth, LONG minLength, LONG maxWidth, LONG maxLength,
                               const RuleUnitOptions* units);

// A box under the caption of string 265; the box's answer, or 0 when the caption is missing.
int rule_ShowBox(HWND window, HMODULE resources, LPCWSTR text, UINT style);
