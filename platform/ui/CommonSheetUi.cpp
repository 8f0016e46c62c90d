/*
 * Leads a sheet function through its reasons and shows the pages it adds in one PropertySheetW.
 * Each run is a Session on the stack of PLT_CommonPropertySheetUI, reached from outside through
 * CALLBACK_comPropSheet with the session's address as handle. One mutex guards the session list,
 * the last header and the refused page number. It is not recursive, so it is released before the
 * sheet function or PropertySheetW runs, as either may come back through the callback.
 */
#include "CommonSheetUi.h"

#include <mutex>
#include <vector>

#include "LastError.h"

namespace {

// One running CommonPropertySheetUIW; its address is the handle the sheet function gets.
struct Session {
    PFNPROPSHEETUI function;
    PROPSHEETUI_INFO info;
    std::vector<HPROPSHEETPAGE> pages;
    bool reported = false;
    LRESULT result = CPSUI_CANCEL;
};

std::mutex sessionsMutex;
// Pointers to sessions on their callers' stacks, so forget must take each out before its run
// returns.
std::vector<Session*> sessions;
PltSheetUiHeader lastHeader{};
size_t refusedPage = 0;  // the page ADD_HPROPSHEETPAGE refuses, counted from 1; 0 none

Session* sessionOf(HANDLE handle)
{
    std::lock_guard<std::mutex> guard(sessionsMutex);
    // The handle is compared and not read through, so one that belongs to no running session gives
    // null.
    for (Session* s : sessions)
        if (s == handle)
            return s;
    return nullptr;
}

LONG call(Session& s, WORD reason, LPARAM lParam)
{
    s.info.Reason = reason;
    return s.function(&s.info, lParam);
}

void report(Session& s, HANDLE page, LRESULT result)
{
    // A later result replaces an earlier one. The record passed to the function lives on this
    // stack frame and is gone once the call returns.
    s.reported = true;
    s.result = result;
    SETRESULT_INFO set{sizeof(SETRESULT_INFO), 0, page, result};
    call(s, PROPSHEETUI_REASON_SET_RESULT, reinterpret_cast<LPARAM>(&set));
}

// The handle ADD_HPROPSHEETPAGE answers for a page: its place in the session, counted from 1.
HANDLE pageHandle(size_t index)
{
    // The first page gets 1, which keeps 0 free to mean a refusal.
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(index + 1));
}

LONG_PTR CALLBACK_comPropSheet(HANDLE handle, UINT function, LPARAM lParam1, LPARAM lParam2)
{
    Session* s = sessionOf(handle);
    if (s == nullptr)
        return 0;
    switch (function) {
    case CPSFUNC_ADD_HPROPSHEETPAGE: {
        auto page = reinterpret_cast<HPROPSHEETPAGE>(lParam1);
        if (page == nullptr || s->pages.size() >= static_cast<size_t>(PLT_CPSUI_MAX_PAGES))
            return 0;
        {
            std::lock_guard<std::mutex> guard(sessionsMutex);
            // With refusedPage at 2 and one page held, 1 + 1 equals 2 and the page is turned away;
            // it is not stored, so this session will not destroy it.
            if (refusedPage != 0 && s->pages.size() + 1 == refusedPage)
                return 0;
        }
        s->pages.push_back(page);
        return reinterpret_cast<LONG_PTR>(pageHandle(s->pages.size() - 1));
    }
    case CPSFUNC_SET_RESULT: {
        const auto index = reinterpret_cast<uintptr_t>(reinterpret_cast<HANDLE>(lParam1));
        // Valid handles run from 1 to the number of pages held, so once the list is cleared after
        // the sheet, results are refused.
        if (index == 0 || index > s->pages.size())
            return 0;
        report(*s, reinterpret_cast<HANDLE>(lParam1), lParam2);
        return 1;
    }
    default:
        return 0;
    }
}

void forget(Session* s)
{
    std::lock_guard<std::mutex> guard(sessionsMutex);
    std::erase(sessions, s);
}

} // namespace

LONG PLT_CommonPropertySheetUI(HWND owner, PFNPROPSHEETUI sheetFunction, LPARAM lParam, DWORD* result)
{
    if (sheetFunction == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERR_CPSUI_GETLASTERROR;
    }
    Session s{sheetFunction, {}, {}, false, CPSUI_CANCEL};
    s.info = {sizeof(PROPSHEETUI_INFO), PROPSHEETUI_INFO_VERSION, 0, PROPSHEETUI_REASON_INIT, &s, CALLBACK_comPropSheet,
              lParam, 0, 0};
    {
        std::lock_guard<std::mutex> guard(sessionsMutex);
        sessions.push_back(&s);
    }
    if (call(s, PROPSHEETUI_REASON_INIT, 0) <= 0) {
        for (HPROPSHEETPAGE p : s.pages)
            DestroyPropertySheetPage(p);
        forget(&s);
        return ERR_CPSUI_GETLASTERROR;
    }
    PROPSHEETUI_INFO_HEADER header{};
    header.cbSize = sizeof(header);
    header.hWndParent = owner;
    LONG answer = ERR_CPSUI_GETLASTERROR;
    if (call(s, PROPSHEETUI_REASON_GET_INFO_HEADER, reinterpret_cast<LPARAM>(&header)) > 0) {
        PROPSHEETHEADERW sheet{};
        sheet.dwSize = sizeof(sheet);
        // PSUIHDRF_EXACT_PTITLE overrides PSUIHDRF_PROPTITLE: with both set, PSH_PROPTITLE is left
        // out.
        sheet.dwFlags = ((header.Flags & PSUIHDRF_NOAPPLYNOW) ? PSH_NOAPPLYNOW : 0) |
                        ((header.Flags & PSUIHDRF_PROPTITLE) && !(header.Flags & PSUIHDRF_EXACT_PTITLE) ? PSH_PROPTITLE
                                                                                                         : 0);
        sheet.hwndParent = owner;
        sheet.hInstance = header.hInst;
        sheet.pszCaption = header.pTitle;
        sheet.nPages = static_cast<UINT>(s.pages.size());
        sheet.phpage = s.pages.data();
        {
            std::lock_guard<std::mutex> guard(sessionsMutex);
            // hIcon and IconID share a union, so with PSUIHDRF_USEHICON the field holds a handle
            // and 0 is recorded as the id.
            lastHeader = {header.pTitle != nullptr ? header.pTitle : u"", header.Flags,
                          (header.Flags & PSUIHDRF_USEHICON) ? 0 : header.IconID};
        }
        // The sheet destroys the pages; a sheet without pages is never shown.
        const INT_PTR shown = s.pages.empty() ? -1 : PropertySheetW(&sheet);
        // Emptied so that the loop below does not destroy the same pages a second time; that loop
        // serves the case where the header was refused.
        s.pages.clear();
        if (!s.reported)
            report(s, nullptr, CPSUI_CANCEL);
        answer = shown < 0 ? ERR_CPSUI_GETLASTERROR : static_cast<LONG>(s.result);
    }
    for (HPROPSHEETPAGE p : s.pages)
        DestroyPropertySheetPage(p);
    // The function is told 1 when the run gave a result and 0 when it failed. The session is still
    // registered here, so its handle works during DESTROY.
    call(s, PROPSHEETUI_REASON_DESTROY, answer >= 0 ? 1 : 0);
    forget(&s);
    // On failure the caller's result is left untouched.
    if (answer >= 0 && result != nullptr)
        *result = static_cast<DWORD>(s.result);
    return answer;
}

PltSheetUiHeader PLT_LastSheetUiHeader()
{
    // The copy is made while the lock is held, so a sheet starting on another thread cannot change
    // it halfway.
    std::lock_guard<std::mutex> guard(sessionsMutex);
    return lastHeader;
}

void PLT_RefuseSheetPage(size_t page)
{
    std::lock_guard<std::mutex> guard(sessionsMutex);
    refusedPage = page;
}
