/*
 * Looks up, adds and replaces the forms of a stored printer. GetFormW reads a copy of the list
 * through EnumFormsW and repacks one record for the caller. AddFormW and SetFormW share writeForm,
 * which does its checks and its change inside one PLT_EditPrinter call, so both happen under the
 * store's lock. The countdown that makes a write fail has a mutex of its own, taken while that
 * lock is held.
 */
#include "SpoolerForms.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "LastError.h"
#include "Path.h"

extern "C" BOOL GetFormW(HANDLE printer, LPWSTR formName, DWORD level, BYTE* buffer, DWORD size, DWORD* needed)
{
    if (needed == nullptr || formName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *needed = 0;
    if (level != 1) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    // The store's form list is the one EnumFormsW answers; a form is looked up there.
    DWORD listBytes = 0;
    DWORD count = 0;
    // Asks for the size only. A printer without forms succeeds here with zero bytes, skips the
    // second call and the loop, and ends in ERROR_INVALID_FORM_NAME.
    if (!EnumFormsW(printer, 1, nullptr, 0, &listBytes, &count) && GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return FALSE;
    std::vector<BYTE> list(listBytes);
    if (listBytes != 0 && !EnumFormsW(printer, 1, list.data(), listBytes, &listBytes, &count))
        return FALSE;
    for (DWORD i = 0; i < count; ++i) {
        FORM_INFO_1W form;
        // The copied record's pName still points into list, so list has to outlive every use of
        // it.
        std::memcpy(&form, list.data() + i * sizeof form, sizeof form);
        if (form.pName == nullptr || !PLT_EqualNoCase(form.pName, formName))
            continue;
        // The ending zero counts too: "A4" takes (2 + 1) * 2 = 6 bytes, so want is 46 where the
        // record is 40.
        const size_t nameBytes = (std::char_traits<char16_t>::length(form.pName) + 1) * sizeof(WCHAR);
        const size_t want = sizeof(FORM_INFO_1W) + nameBytes;
        *needed = static_cast<DWORD>(want);
        if (buffer == nullptr || size < want) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        // The name is copied while form.pName still points at its source; only then is the pointer
        // turned to the caller's buffer, as list is gone after the return.
        std::memcpy(buffer + sizeof form, form.pName, nameBytes);
        form.pName = reinterpret_cast<LPWSTR>(buffer + sizeof form);
        std::memcpy(buffer, &form, sizeof form);
        return TRUE;
    }
    SetLastError(ERROR_INVALID_FORM_NAME);
    return FALSE;
}

namespace {

std::mutex formFailMutex;
long formFailCountdown = 0;

constexpr size_t kFormNameRoom = 32;

bool scheduledFailure()
{
    std::lock_guard<std::mutex> guard(formFailMutex);
    // Set to 2, the first call leaves 1 and passes, the second reaches 0 and fails; at 0 it stays
    // idle.
    return formFailCountdown > 0 && --formFailCountdown == 0;
}

DWORD checkForm(const FORM_INFO_1W& form, std::u16string_view name)
{
    if (name.empty() || name.size() >= kFormNameRoom)
        return ERROR_INVALID_FORM_NAME;
    const RECTL& a = form.ImageableArea;
    // Edges may touch: an area as large as the form passes, and so does an empty one with left
    // equal to right.
    if (form.Size.cx <= 0 || form.Size.cy <= 0 || a.left < 0 || a.top < 0 || a.left > a.right || a.top > a.bottom ||
        a.right > form.Size.cx || a.bottom > form.Size.cy)
        return ERROR_INVALID_PARAMETER;
    return ERROR_SUCCESS;
}

// Adds (formName null) or replaces the named form of the handle's printer.
BOOL writeForm(HANDLE printer, LPWSTR formName, DWORD level, BYTE* record)
{
    if (record == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (level != 1) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    FORM_INFO_1W form;
    std::memcpy(&form, record, sizeof form);
    const std::u16string name(PLT_WideView(form.pName));
    // target is the form searched for, name the one the record will store; they differ when
    // SetFormW renames a form.
    const std::u16string target = formName != nullptr ? std::u16string(PLT_WideView(formName)) : name;
    const DWORD result = PLT_EditPrinter(printer, [&](PltPrinter& p) -> DWORD {
        if (p.refuseAllAccess)
            return ERROR_ACCESS_DENIED;
        if (const DWORD bad = checkForm(form, name); bad != ERROR_SUCCESS)
            return bad;
        auto named = [&p](std::u16string_view n) {
            return std::find_if(p.forms.begin(), p.forms.end(),
                                [n](const PltForm& f) { return PLT_EqualNoCase(f.name, n); });
        };
        const auto existing = named(target);
        if (formName == nullptr && existing != p.forms.end())
            return ERROR_FILE_EXISTS;
        if (formName != nullptr && existing == p.forms.end())
            return ERROR_INVALID_FORM_NAME;
        // A new name must not take another form's.
        if (formName != nullptr && !PLT_EqualNoCase(name, target) && named(name) != p.forms.end())
            return ERROR_FILE_EXISTS;
        // Counted after the checks, so a refused write does not use up the countdown.
        if (scheduledFailure())
            return ERROR_NOT_ENOUGH_MEMORY;
        const PltForm stored{form.Flags, name, form.Size, form.ImageableArea};
        // Replacing in place keeps the form's position in the list.
        if (existing != p.forms.end())
            *existing = stored;
        else
            p.forms.push_back(stored);
        return ERROR_SUCCESS;
    });
    if (result != ERROR_SUCCESS) {
        SetLastError(result);
        return FALSE;
    }
    return TRUE;
}

} // namespace

extern "C" BOOL AddFormW(HANDLE printer, DWORD level, BYTE* form)
{
    return writeForm(printer, nullptr, level, form);
}

extern "C" BOOL SetFormW(HANDLE printer, LPWSTR formName, DWORD level, BYTE* form)
{
    // Refused here because writeForm takes a null name as a request to add.
    if (formName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return writeForm(printer, formName, level, form);
}

void PLT_FailFormWrite(long nth)
{
    std::lock_guard<std::mutex> guard(formFailMutex);
    formFailCountdown = nth;
}
