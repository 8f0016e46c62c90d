/*
 * Small helpers that measure, append and copy wide texts, load resource strings and fetch spooler
 * records. Blocks they return come from GlobalAlloc and are the caller's to free.
 */
#include "ui_WideText.h"

#include "Loader.h"
#include "Memory.h"
#include "Spooler.h"
#include "util_Module.h"

size_t ui_TextLength(LPCWSTR text)
{
    size_t n = 0;
    while (text != nullptr && text[n] != 0)
        ++n;
    return n;
}

void ui_AppendText(LPWSTR out, size_t capacity, LPCWSTR text)
{
    // out must already be terminated. With capacity 8 and "abc" in out, four more characters fit
    // and the rest is cut.
    size_t at = ui_TextLength(out);
    for (size_t i = 0; text != nullptr && text[i] != 0 && at + 1 < capacity; ++i)
        out[at++] = text[i];
    out[at] = 0;
}

LPWSTR ui_CopyText(LPCWSTR text)
{
    if (text == nullptr)
        return nullptr;
    const size_t chars = ui_TextLength(text) + 1;
    auto* copy = static_cast<LPWSTR>(GlobalAlloc(GPTR, chars * sizeof(WCHAR)));
    // The zero-filled block counts as an empty text, which ui_AppendText needs to start from.
    if (copy != nullptr)
        ui_AppendText(copy, chars, text);
    return copy;
}

bool ui_LoadResourceText(UINT id, LPWSTR out, int chars)
{
    out[0] = 0;
    return LoadStringW(util_GetResourceModule(), id, out, chars) > 0;
}

BYTE* ui_PrinterInfo(HANDLE printer, DWORD level)
{
    DWORD needed = 0;
    // This first call is meant to fail and only reports the size needed.
    GetPrinterW(printer, level, nullptr, 0, &needed);
    if (needed == 0)
        return nullptr;
    auto* buffer = static_cast<BYTE*>(GlobalAlloc(GPTR, needed));
    if (buffer != nullptr && !GetPrinterW(printer, level, buffer, needed, &needed)) {
        GlobalFree(buffer);
        return nullptr;
    }
    return buffer;
}
