// The character classes the account fields share: of pages 5 and 46, of the account dialog, of
// the print-time entry dialog and of page 6's media name. Single-byte ranges: blanks, letters and
// digits, punctuation; double-byte ranges: the code page's double-byte characters, or its wide
// digits. No field forbids characters of its own.
#pragma once
#include "ctl_EditParams.h"

// Names and account ids: blanks, letters, digits and punctuation; message 425.
extern const CharClassSet ctl_IdClasses;
// Comments and codes: blanks, letters and digits; message 738.
extern const CharClassSet ctl_TextClasses;
// The same characters as ctl_TextClasses under message 743.
extern const CharClassSet ctl_CodeClasses;
// PINs: digits only; message 743.
extern const CharClassSet ctl_DigitClasses;
