/*
 * Builds four constant character sets from shared zero-ended id lists, so a change to the text
 * lists reaches the code set too, and a change to the double-byte text list also the digit set.
 */
#include "ctl_CharClasses.h"

namespace {

constexpr UINT kIdSingle[] = {9235, 9220, 9221, 0};
constexpr UINT kIdDouble[] = {9222, 0};
constexpr UINT kTextSingle[] = {9235, 9220, 0};
constexpr UINT kTextDouble[] = {9233, 0};
constexpr UINT kDigitSingle[] = {9219, 0};

}  // namespace

extern constexpr CharClassSet ctl_IdClasses{kIdSingle, kIdDouble, nullptr, nullptr, 425};
extern constexpr CharClassSet ctl_TextClasses{kTextSingle, kTextDouble, nullptr, nullptr, 738};
extern constexpr CharClassSet ctl_CodeClasses{kTextSingle, kTextDouble, nullptr, nullptr, 743};
extern constexpr CharClassSet ctl_DigitClasses{kDigitSingle, kTextDouble, nullptr, nullptr, 743};
