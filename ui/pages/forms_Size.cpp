// Sizes of the user forms as the dialog reads, checks and steps them: typed texts in the shown
// unit, the limits of the model's user-size paper, the other side and the paper's margins.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "Controls.h"
#include "Loader.h"
#include "Memory.h"
#include "User.h"
#include "forms_Forms.h"
#include "ui_Services.h"
#include "ui_SheetContext.h"
#include "ui_Text.h"
#include "ui_UiContext.h"
#include "ui_Warnings.h"
#include "util_Module.h"
#include "util_Number.h"

namespace {

// Both buffer sizes count the terminator: LoadStringW keeps at most 7 characters of the separator
// and GetDlgItemTextW at most 31 of a field, cutting the rest without an error.
constexpr int kSeparatorChars = 8;
constexpr int kFieldChars = 32;

// Accepts only ASCII 0 to 9, because forms_ParseSize turns a digit into its value by subtracting
// u'0'; other Unicode digits would give wrong numbers.
bool isDigit(WCHAR c)
{
    return c >= u'0' && c <= u'9';
}

LONG storedOf(const UserFormNode* entry, int dimension)
{
    return dimension == 0 ? entry->width : entry->height;
}

// Dimension 0 is the width, and 1 is treated as the height throughout these helpers. The limits
// come from the first slot whichever slot is being edited.
void storedLimits(const UserFormNode* first, int dimension, LONG* minimum, LONG* maximum)
{
    *minimum = dimension == 0 ? first->minWidth : first->minHeight;
    *maximum = dimension == 0 ? first->maxWidth : first->maxHeight;
}

void shownLimits(const FormsLimits& limits, int dimension, LONG* minimum, LONG* maximum)
{
    *minimum = dimension == 0 ? limits.minWidth : limits.minHeight;
    *maximum = dimension == 0 ? limits.maxWidth : limits.maxHeight;
}

// Compares in tenths of a millimetre, both ends included, so no unit rounding plays in. Callers
// use a false result to leave that side out of the width against height comparison.
bool withinStored(const UserFormNode* first, const UserFormNode* entry, int dimension)
{
    LONG minimum = 0;
    LONG maximum = 0;
    storedLimits(first, dimension, &minimum, &maximum);
    const LONG value = storedOf(entry, dimension);
    return value >= minimum && value <= maximum;
}

// Answers 1 only when the lookup succeeds and its second option is set; a failed lookup leaves
// hundredths of an inch in force.
int oneDecimalOf(HWND window)
{
    DWORD options[2] = {0, 0};
    return ui_GetUnitOptions(ui_GetSheetContext(window), options) && options[1] != 0 ? 1 : 0;
}

// A shown value back in tenths of a millimetre, within the stored limits in inch mode.
LONG toStored(const UserFormNode* first, int dimension, LONG shown)
{
    if (first->unit != 1)
        return shown;
    LONG minimum = 0;
    LONG maximum = 0;
    storedLimits(first, dimension, &minimum, &maximum);
    // Rounded inch limits can lie slightly outside the stored ones, so a value accepted in inches
    // is pulled back here. std::clamp requires the minimum not to exceed the maximum.
    return std::clamp(util_HundredthInchToTenthMm(shown), minimum, maximum);
}

// The cast narrows to SHORT, which ends at 32767 (3276.7 mm), so callers bound the value by the
// form limits first.
void store(UserFormNode* entry, int dimension, LONG value)
{
    (dimension == 0 ? entry->width : entry->height) = static_cast<SHORT>(value);
}

LONG parseField(HWND window, LONG id, int unit)
{
    WCHAR text[kFieldChars] = {};
    GetDlgItemTextW(window, static_cast<int>(id), text, kFieldChars);
    return forms_ParseSize(text, unit);
}

void showField(HWND window, LONG id, LONG shown, int unit)
{
    LPWSTR text = forms_FormatSize(shown, unit);
    if (text != nullptr)
        SetDlgItemTextW(window, static_cast<int>(id), text);
    GlobalFree(text);
}

// Whether the paper keeps room for its margins at that width (dimension 0) or height. A check
// that cannot run (a slot without a model paper) does not refuse.
bool marginsFit(MessageContext* context, const UserFormNode* entry, int dimension, LONG tenths)
{
    return ui_CheckMarginChange(context, nullptr, entry->paperCode, dimension, tenths, 1) != -1;
}

// Checks run from cheap to costly: text, limits, other side, margins. The slot is written only
// after the last one passes, so any negative answer leaves the old size in place.
int commit(MessageContext* context, UserFormNode* first, int index, int dimension)
{
    UserFormNode* entry = forms_Slot(first, index);
    if (context == nullptr || entry == nullptr)
        return kFormsInvalid;
    const LONG value = parseField(context->window, dimension == 0 ? kFormsWidth : kFormsHeight, first->unit);
    if (value < 0)
        return kFormsInvalid;
    const int oneDecimal = oneDecimalOf(context->window);
    const FormsLimits limits = forms_GetLimits(first, oneDecimal);
    LONG minimum = 0;
    LONG maximum = 0;
    shownLimits(limits, dimension, &minimum, &maximum);
    // The slot's present size, not the typed one, picks the answer: if it is already outside the
    // limits, the caller learns which limit was missed; otherwise an out-of-range text is just
    // kFormsInvalid.
    if (!withinStored(first, entry, dimension)) {
        if (value < minimum)
            return kFormsBelowMinimum;
        if (value > maximum)
            return kFormsAboveMaximum;
    } else if (value < minimum || value > maximum) {
        return kFormsInvalid;
    }
    const int other = 1 - dimension;
    // Width may equal height but not exceed it. The rule applies only while the other side is
    // itself within limits, so a slot with two bad sides can be corrected one side at a time.
    if (withinStored(first, entry, other)) {
        const LONG otherShown = forms_ShownValue(first, entry, other, oneDecimal);
        if (dimension == 0 && otherShown < value)
            return kFormsWidthAboveHeight;
        if (dimension == 1 && otherShown > value)
            return kFormsHeightBelowWidth;
    }
    const LONG tenths = toStored(first, dimension, value);
    if (!marginsFit(context, entry, dimension, tenths))
        return kFormsNoRoom;
    store(entry, dimension, tenths);
    return kFormsStored;
}

// Works from the text in the field rather than the slot, so a typed but uncommitted size is what
// gets stepped. One step is 0.1 mm or 0.01 inch.
int step(MessageContext* context, HWND window, UserFormNode* first, int index, int direction, int dimension)
{
    UserFormNode* entry = forms_Slot(first, index);
    if (context == nullptr || entry == nullptr)
        return kFormsInvalid;
    const LONG field = dimension == 0 ? kFormsWidth : kFormsHeight;
    const int oneDecimal = oneDecimalOf(window);
    LONG value = parseField(window, field, first->unit);
    // An unreadable text falls back to the slot's stored size as the starting point.
    if (value < 0)
        value = forms_ShownValue(first, entry, dimension, oneDecimal);
    const LONG before = value;
    value += direction == 1 ? -1 : 1;
    if (!marginsFit(context, entry, dimension, toStored(first, dimension, value))) {
        ui_ShowResourceMessage(window, 265, nullptr, MB_OK | MB_ICONEXCLAMATION, 728, nullptr);
        // A refused step does not end the call: the value before the step still goes through the
        // limits below and may be shown and stored.
        value = before;
    }
    const FormsLimits limits = forms_GetLimits(first, oneDecimal);
    LONG minimum = 0;
    LONG maximum = 0;
    shownLimits(limits, dimension, &minimum, &maximum);
    const int other = 1 - dimension;
    const bool otherWithin = withinStored(first, entry, other);
    const LONG otherShown = forms_ShownValue(first, entry, other, oneDecimal);
    // Past the maximum, the width drops to the height if that is smaller: with maximum 3000 and
    // height 2970, 3100 stepped down is 3099 and becomes 2970. Within the limits there is no such
    // pull: 2970 stepped up is 2971, and the call returns with field and slot unchanged.
    if (dimension == 0) {
        if (value < minimum)
            value = minimum;
        else if (value > maximum)
            value = otherWithin && otherShown < limits.maxWidth ? otherShown : maximum;
        if (otherWithin && otherShown < value)
            return kFormsWidthAboveHeight;
    } else {
        // Mirror of the width case: a height under the minimum rises to the width when that is
        // larger, so the result does not break the width rule at once.
        if (value < minimum)
            value = otherWithin && otherShown > limits.minHeight ? otherShown : minimum;
        else if (value > maximum)
            value = maximum;
        if (otherWithin && otherShown > value)
            return kFormsHeightBelowWidth;
    }
    showField(window, field, value, first->unit);
    store(entry, dimension, toStored(first, dimension, value));
    return kFormsStored;
}

}  // namespace

LONG forms_ParseSize(LPCWSTR text, int unit)
{
    WCHAR separator[kSeparatorChars] = {};
    // An empty separator must stop here, since find would match it at position 0 of every text.
    if (text == nullptr || LoadStringW(util_GetResourceModule(), kUiStringDecimalSeparator, separator,
                                       kSeparatorChars) <= 0)
        return -1;
    const std::u16string_view all(text);
    const size_t at = all.find(separator);
    const std::u16string_view whole = all.substr(0, at);
    const std::u16string_view fraction =
        at == std::u16string_view::npos ? std::u16string_view() : all.substr(at + std::char_traits<char16_t>::length(separator));
    const size_t fractionDigits = unit == 1 ? 2 : 1;
    // Signs, blanks, a second separator and surplus decimals all fail here: "210.55" is no size in
    // millimetres. An empty text passes and yields 0, so callers must still apply the limits.
    if (fraction.size() > fractionDigits || !std::all_of(fraction.begin(), fraction.end(), isDigit) ||
        !std::all_of(whole.begin(), whole.end(), isDigit))
        return -1;
    const LONG scale = unit == 1 ? 100 : 10;
    // An integer part too long for the value is no size, rather than one that wrapped into range.
    int64_t integer = 0;
    for (const WCHAR c : whole) {
        integer = integer * 10 + (c - u'0');
        // Tested after each digit, so the 64-bit value cannot overflow either. The spare 1 leaves
        // room for the fraction: in millimetres the largest whole part is 214748363, giving at
        // most 2147483639.
        if (integer > std::numeric_limits<LONG>::max() / scale - 1)
            return -1;
    }
    LONG value = static_cast<LONG>(integer) * scale;
    // Each decimal weighs a tenth of the one before: in inches "8.5" is 800 + 5 * 10 = 850 and
    // "8.27" is 800 + 20 + 7 = 827.
    LONG place = scale / 10;
    for (const WCHAR c : fraction) {
        value += (c - u'0') * place;
        place /= 10;
    }
    return value;
}

FormsLimits forms_GetLimits(const UserFormNode* first, int oneDecimal)
{
    FormsLimits limits{first->minWidth, first->minHeight, first->maxWidth, first->maxHeight};
    if (first->unit != 1)
        return limits;
    for (LONG* value : {&limits.minWidth, &limits.minHeight, &limits.maxWidth, &limits.maxHeight}) {
        *value = util_TenthMmToHundredthInch(*value);
        // Rounds to the nearest tenth of an inch: 827 becomes 830 and 824 becomes 820. A shown
        // limit may therefore lie outside the stored one, which toStored evens out.
        if (oneDecimal)
            *value = (*value + 5) / 10 * 10;
    }
    return limits;
}

LONG forms_ShownValue(const UserFormNode* first, const UserFormNode* entry, int dimension, int oneDecimal)
{
    const LONG stored = storedOf(entry, dimension);
    if (first->unit != 1)
        return stored;
    const LONG shown = util_TenthMmToHundredthInch(stored);
    // A size outside the stored limits is shown as it is, not disguised as a valid one.
    if (!withinStored(first, entry, dimension))
        return shown;
    LONG minimum = 0;
    LONG maximum = 0;
    shownLimits(forms_GetLimits(first, oneDecimal), dimension, &minimum, &maximum);
    return std::clamp(shown, minimum, maximum);
}

LPWSTR forms_FormatSize(LONG shown, int unit)
{
    WCHAR separator[kSeparatorChars] = {};
    if (LoadStringW(util_GetResourceModule(), kUiStringDecimalSeparator, separator, kSeparatorChars) <= 0)
        return nullptr;
    const LONG scale = unit == 1 ? 100 : 10;
    std::string digits = std::to_string(shown % scale);
    // Without the zero, 805 would read "8.5" instead of "8.05".
    if (unit == 1 && digits.size() < 2)
        digits.insert(0, 1, '0');
    const std::string whole = std::to_string(shown / scale);
    std::u16string text(whole.begin(), whole.end());
    text += separator;
    text.append(digits.begin(), digits.end());
    // GPTR memory is fixed, so the handle serves directly as the text pointer. The caller releases
    // it with GlobalFree, as showField does.
    auto* out = static_cast<LPWSTR>(GlobalAlloc(GPTR, (text.size() + 1) * sizeof(WCHAR)));
    if (out != nullptr)
        std::char_traits<char16_t>::copy(out, text.c_str(), text.size() + 1);
    return out;
}

// Index 0 is the first slot; a negative index or one past the end of the chain gives null, which
// commit and step answer with kFormsInvalid.
UserFormNode* forms_Slot(UserFormNode* first, int index)
{
    UserFormNode* entry = index >= 0 ? first : nullptr;
    for (int i = 0; entry != nullptr && i < index; ++i)
        entry = entry->next;
    return entry;
}

int forms_CommitWidth(MessageContext* context, UserFormNode* first, int index)
{
    return commit(context, first, index, 0);
}

int forms_CommitHeight(MessageContext* context, UserFormNode* first, int index)
{
    return commit(context, first, index, 1);
}

int forms_StepWidth(MessageContext* context, HWND window, UserFormNode* first, int index, int direction)
{
    return step(context, window, first, index, direction, 0);
}

int forms_StepHeight(MessageContext* context, HWND window, UserFormNode* first, int index, int direction)
{
    return step(context, window, first, index, direction, 1);
}
