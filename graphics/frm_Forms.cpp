/*
 * Finds a printer's spooler forms by name or by position and reduces them to rounded metrics. The
 * name path asks the spooler for one form; the position paths fetch the whole list through
 * util_EnumForms, take what they need and free it. frm_GetFormMetrics sits on top of both, and
 * frees the form it was given once the numbers are copied.
 */
#include "frm_Forms.h"

#include <cstring>

#include "LastError.h"
#include "Memory.h"
#include "Path.h"
#include "ddm_Forms.h"

namespace {

// A block holding the record and, behind it, its name.
FORM_INFO_1W* copyForm(const FORM_INFO_1W& form)
{
    // A null name counts as one character, so in the zeroed block the copy's name becomes an empty
    // string rather than null.
    const size_t nameChars = form.pName != nullptr ? std::char_traits<char16_t>::length(form.pName) + 1 : 1;
    auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, sizeof(FORM_INFO_1W) + nameChars * sizeof(WCHAR)));
    if (block == nullptr)
        return nullptr;
    auto* copy = reinterpret_cast<FORM_INFO_1W*>(block);
    *copy = form;
    // The copied pointer still leads into the enumerated list, which frm_GetFormByIndex frees
    // right after copying, so it is turned to the name behind the record.
    copy->pName = reinterpret_cast<LPWSTR>(block + sizeof(FORM_INFO_1W));
    if (form.pName != nullptr)
        std::memcpy(copy->pName, form.pName, nameChars * sizeof(WCHAR));
    return copy;
}

LONG tenths(LONG thousandths)
{
    // Adding 50 rounds halves up for positive sizes: 6350 becomes 64 and 6349 becomes 63.
    return (thousandths + 50) / 100;
}

}

int frm_GetFormByName(HANDLE printer, LPCWSTR name, FORM_INFO_1W** form)
{
    if (form == nullptr)
        return kFrmBadArgument;
    *form = nullptr;
    if (name == nullptr)
        return kFrmBadArgument;
    DWORD needed = 0;
    auto* formName = const_cast<LPWSTR>(name);
    // The call without a buffer is meant to fail with ERROR_INSUFFICIENT_BUFFER and report the
    // size; any other outcome ends the look-up.
    if (GetFormW(printer, formName, 1, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return GetLastError() == ERROR_INVALID_FORM_NAME ? kFrmNotFound : kFrmFailed;
    auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, needed));
    if (block == nullptr)
        return kFrmBadArgument;
    if (!GetFormW(printer, formName, 1, block, needed, &needed)) {
        GlobalFree(block);
        return kFrmNotFound;
    }
    *form = reinterpret_cast<FORM_INFO_1W*>(block);
    return kFrmOk;
}

int frm_FindFormIndex(HANDLE printer, LPCWSTR name)
{
    if (name == nullptr)
        return 0;
    FORM_INFO_1W* forms = nullptr;
    DWORD needed = 0;
    DWORD count = 0;
    if (util_EnumForms(printer, &forms, &needed, &count) != kDdmFormsOk)
        return 0;
    int found = 0;
    for (DWORD i = 0; i < count && found == 0; ++i)
        if (forms[i].pName != nullptr && PLT_EqualNoCase(forms[i].pName, name))
            found = (forms[i].Flags & FORM_BUILTIN) != 0 ? static_cast<int>(i) + 1 : -1;
    // The first form with the name decides. A match that is not built in is marked -1, which stops
    // the search and is turned into 0 below.
    GlobalFree(forms);
    return found > 0 ? found : 0;
}

int frm_GetFormByIndex(HANDLE printer, int index, FORM_INFO_1W** form)
{
    if (form == nullptr)
        return kFrmBadArgument;
    *form = nullptr;
    if (index < 1)
        return kFrmBadArgument;
    FORM_INFO_1W* forms = nullptr;
    DWORD needed = 0;
    DWORD count = 0;
    const int listed = util_EnumForms(printer, &forms, &needed, &count);
    if (listed == kDdmFormsNoMemory)
        return kFrmBadArgument;
    // An enumeration that succeeds with no forms also comes through here, so the list is released
    // on this path too.
    if (listed != kDdmFormsOk || count == 0) {
        GlobalFree(forms);
        return kFrmNotFound;
    }
    // Stays the answer when the index lies beyond the list; index 3 takes forms[2].
    int result = kFrmFailed;
    if (static_cast<DWORD>(index) <= count) {
        *form = copyForm(forms[index - 1]);
        result = *form != nullptr ? kFrmOk : kFrmBadArgument;
    }
    GlobalFree(forms);
    return result;
}

int frm_GetFormMetrics(HANDLE printer, LPCWSTR name, int index, FrmFormMetrics* metrics)
{
    if (metrics == nullptr)
        return kFrmBadArgument;
    FORM_INFO_1W* form = nullptr;
    // A name takes precedence; the index is looked at only when the name is null.
    const int status = name != nullptr ? frm_GetFormByName(printer, name, &form) : frm_GetFormByIndex(printer, index, &form);
    if (status != kFrmOk)
        return status;
    *metrics = {tenths(form->Size.cx),          tenths(form->Size.cy),         tenths(form->ImageableArea.left),
                tenths(form->ImageableArea.top), tenths(form->ImageableArea.right), tenths(form->ImageableArea.bottom)};
    GlobalFree(form);
    return kFrmOk;
}
