// The parameters of an edit field (control kind 4): what it holds and shows, how typed text is
// limited and checked, and when. The field's argument block begins with a pointer to them. The
// change path reads the number format and the unit flag when a range message names the field's
// numbers; the edit behaviour fills the rest.
#pragma once
#include "WinTypes.h"

struct MessageContext;
struct ControlRecord;

// EditParams flags.
constexpr WORD kEditNumeric = 0x0001;
constexpr WORD kEditText = 0x0002;
constexpr WORD kEditSigned = 0x0010;
constexpr WORD kEditSignInvalid = 0x0020;
constexpr WORD kEditFixedPoint = 0x0040;
constexpr WORD kEditSpacesInvalid = 0x0100;
constexpr WORD kEditEmptyValid = 0x0200;
constexpr WORD kEditSheetUnit = 0x0400;
constexpr WORD kEditHalfDigit = 0x1000;
constexpr WORD kEditScrambled = 0x2000;

// EditParams validation times.
constexpr BYTE kEditValidateOnLeave = 0x04;
constexpr BYTE kEditValidateOnFocus = 0x08;
constexpr BYTE kEditValidateOnSweep = 0x10;

// Allowed and forbidden characters of a text field: zero-terminated lists of resource-string ids
// (null: no restriction of that class) and the message of an invalid text (-3 none).
struct CharClassSet {
    const UINT* singleRanges;
    const UINT* doubleRanges;
    const UINT* singleForbidden;
    const UINT* doubleForbidden;
    LONG message;
};

struct NumberFormat {
    WORD fractionDigits;
    DWORD unitConversion;  // non-zero: stored and shown values differ by ui_ConvertItemUnits
};

struct EditParams;
// Before a value is applied: 1 go on, 2 reject (the stored value is shown again), other: stop.
// The check may settle the value (the 8-byte slot of the stored form) it goes on with.
using EditValidator = int (*)(MessageContext* context, UINT message, const ControlRecord* record,
                              const EditParams* params, void* value);

struct EditParams {
    WORD flags;
    LONG maxLength;
    const CharClassSet* charClasses;
    NumberFormat* numberFormat;
    BYTE validateWhen;
    EditValidator validate;
};

// The parameters of a kind-4 row (the first member of its argument block); null without.
inline const EditParams* ctl_GetEditParams(const ControlRecord* record, const void* args)
{
    (void)record;
    return args != nullptr ? *static_cast<const EditParams* const*>(args) : nullptr;
}
