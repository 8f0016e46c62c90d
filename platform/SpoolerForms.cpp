#include "SpoolerForms.h"

#include <cstring>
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
    if (!EnumFormsW(printer, 1, nullptr, 0, &listBytes, &count) && GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return FALSE;
    std::vector<BYTE> list(listBytes);
    if (listBytes != 0 && !EnumFormsW(printer, 1, list.data(), listBytes, &listBytes, &count))
        return FALSE;
    for (DWORD i = 0; i < count; ++i) {
        FORM_INFO_1W form;
        std::memcpy(&form, list.data() + i * sizeof form, sizeof form);
        if (form.pName == nullptr || !PLT_EqualNoCase(form.pName, formName))
            continue;
        const size_t nameBytes = (std::char_traits<char16_t>::length(form.pName) + 1) * sizeof(WCHAR);
        const size_t want = sizeof(FORM_INFO_1W) + nameBytes;
        *needed = static_cast<DWORD>(want);
        if (buffer == nullptr || size < want) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        std::memcpy(buffer + sizeof form, form.pName, nameBytes);
        form.pName = reinterpret_cast<LPWSTR>(buffer + sizeof form);
        std::memcpy(buffer, &form, sizeof form);
        return TRUE;
    }
    SetLastError(ERROR_INVALID_FORM_NAME);
    return FALSE;
}
