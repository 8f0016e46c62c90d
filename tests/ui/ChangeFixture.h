// What the change-processing tests share: the paper model with a kind-K rule on the manual feed
// (while the orientation is portrait it forces five settings), an item rule that makes duplex
// unavailable in landscape, and the items the change path recomputes; a test page whose rows
// propose values on a click as a control's own handler would; and a sheet of three such pages
// opened through the common property-sheet UI by a sheet function that records what the pages
// report to it.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CommonSheetUi.h"
#include "Memory.h"
#include "PageFixture.h"
#include "PropertySheet.h"
#include "SheetFixture.h"
#include "User.h"
#include "cfg_Model.h"
#include "ctl_EditParams.h"
#include "ddm_Value.h"
#include "ui_Change.h"
#include "ui_ControlState.h"
#include "ui_ItemState.h"
#include "ui_MessageContext.h"
#include "ui_PageData.h"
#include "ui_PageInit.h"
#include "ui_PageList.h"
#include "ui_Refresh.h"
#include "ui_SheetContext.h"
#include "ui_Slots.h"
#include "ui_UiContext.h"

namespace change_fixture {

using page_fixture::kPageTemplate;
using page_fixture::TestTemplates;

constexpr LONG kFirst = 30;
constexpr LONG kSecond = 32;
constexpr LONG kThird = 33;

// The paper model named stem with the rule of the given kind (flags) on the manual feed.
inline std::string changeModel(const std::string& stem, int ruleKind)
{
    std::string text = paperModelNamed(stem);
    auto replace = [&text](const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
    };
    replace("record 14 816 { name \"Manual\" value", "record 14 816 { name \"Manual\" rules7 [1] value");
    replace("record 4 16 { name \"Duplex\" control 2 default 1 options [819 820] }",
            "record 4 16 { name \"Duplex\" control 2 default 1 options [819 820] rules7 [2] }");
    replace("  record 4 7 {",
            "  record 7 951 { trigger (0 0 13 value 2 none) flags " + std::to_string(ruleKind) +
                " text \"\" conditions [(0 1 7 value 2 1 3)] entries [(1 1 16 value 2 2) (1 1 17 value 2 3) "
                "(1 1 18 value 2 0) (1 1 14 value 5 0x012C012C) (1 1 23 value 5 2)] }\n"
                "  record 7 952 { trigger (0 0 16 value 2 none) flags 1 text \"\" "
                "conditions [(0 1 7 value 2 2 3)] entries [] }\n"
                "  record 4 263 { name \"Zoom\" control 4 default 1 options [841 842] }\n"
                "  record 14 841 { name \"min\" value value 3 25 }\n"
                "  record 14 842 { name \"max\" value value 3 400 }\n"
                "  record 4 7 {");
    return text;
}

// What the rows propose on a click (control id -> value) and what they answer on PSN_KILLACTIVE.
struct Script {
    std::map<LONG, LONG> proposals;
    std::map<LONG, LONG_PTR> killActive;
    std::vector<int> results;          // what ui_ApplyControlValue answered
    std::vector<std::vector<WORD>> refreshes;
    std::vector<std::pair<LONG, int>> notices;  // (control, WM_NOTIFY code)
};
inline Script& script()
{
    static Script s;
    return s;
}

inline std::vector<WORD> idsOf(const WORD* list)
{
    std::vector<WORD> ids;
    for (const WORD* id = list; id != nullptr && *id != 0; ++id)
        ids.push_back(*id);
    return ids;
}

// A row's own handler: a click proposes the scripted value for the active item; the control is
// shown enabled exactly when its item is available.
inline LONG_PTR proposing(MessageContext* context, UINT message, WPARAM, LPARAM lParam, const ControlRecord* record,
                          const void*)
{
    Script& s = script();
    if (message == WM_NOTIFY) {
        const int code = static_cast<int>(reinterpret_cast<const NMHDR*>(lParam)->code);
        s.notices.push_back({record->controlId, code});
        if (code == PSN_KILLACTIVE) {
            const auto answer = s.killActive.find(record->controlId);
            return answer != s.killActive.end() ? answer->second : 0;
        }
    }
    if (message == kUiMsgRefresh && record->controlId == kUiNone)
        s.refreshes.push_back(idsOf(reinterpret_cast<const WORD*>(lParam)));
    if ((message == WM_NOTIFY || message == kUiMsgRefresh) && record->controlId != kUiNone) {
        WORD state = 0;
        HWND control = GetDlgItem(context->window, record->controlId);
        if (control != nullptr && ui_GetControlItemState(context, record, &state, nullptr))
            EnableWindow(control, state == kUiStateDisabled || state == kUiStateFixed ? FALSE : TRUE);
    }
    const auto proposal = s.proposals.find(record->controlId);
    if (message != WM_COMMAND || proposal == s.proposals.end())
        return 0;
    ItemValue* current = ui_GetControlActiveValue(context->window, record);
    if (current == nullptr)
        return 0;
    DdmValueSlot value{};
    ddm_StoreValue(current->type, &value, proposal->second);
    WORD* changed = nullptr;
    const int result = ui_ApplyControlValue(context, record, current, current->type, &value, &changed);
    s.results.push_back(result);
    if (result == kUiChangeWritten)
        ui_SetPendingChanges(context, changed, record);
    else
        GlobalFree(changed);
    return 0;
}

template <LONG PageId>
INT_PTR pageProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ui_PageProcedure(window, message, wParam, lParam, PageId, kUiProcPage);
}

// Rows of template 100: a page-level row reading the collate flag (18), the source combo (102,
// labelled 103 with mnemonic text 9300), the orientation box (105), the duplex box (104, kept on
// defaults) and the zoom edit (106, a whole number).
inline constexpr BoundItem kPageLevel[] = {{18, 0}};
inline constexpr BoundItem kSource[] = {{13, 3}};
inline constexpr BoundItem kOrientation[] = {{7, 3}};
inline constexpr BoundItem kDuplex[] = {{16, 3}};
inline constexpr BoundItem kZoom[] = {{263, 3}};
inline constexpr ControlFlags kKeepDefaults{kUiFlagKeepOnDefaults};
inline NumberFormat kZoomFormat{0, 0};
inline constexpr EditParams kZoomEdit{kEditNumeric, 3, nullptr, &kZoomFormat, 0, nullptr};
inline constexpr const EditParams* kZoomArgs[1] = {&kZoomEdit};
inline constexpr ControlRecord kRows[] = {
    {kUiNone, 1, kPageLevel, 0, proposing, nullptr, kUiNone, kUiNone, nullptr},
    {102, 1, kSource, 1, proposing, nullptr, 103, 9300, nullptr},
    {105, 1, kOrientation, 7, proposing, nullptr, kUiNone, kUiNone, nullptr},
    {104, 1, kDuplex, 7, proposing, nullptr, kUiNone, kUiNone, &kKeepDefaults},
    {106, 1, kZoom, 4, proposing, kZoomArgs, kUiNone, kUiNone, nullptr},
};
inline constexpr LONG kRowCount = 5;
inline constexpr ControlSet kControls{kRows, kRowCount, 1, nullptr, nullptr, 0};
inline constexpr PageInfo kInfo1{kPageTemplate, pageProcedure<kFirst>, kFirst, 300, 0, nullptr, 0};
inline constexpr PageInfo kInfo2{kPageTemplate, pageProcedure<kSecond>, kSecond, 300, 0, nullptr, 0};
inline constexpr PageInfo kInfo3{kPageTemplate, pageProcedure<kThird>, kThird, 300, 0, nullptr, 0};
inline constexpr PageRecord kPages[] = {
    {kFirst, &kControls, &kInfo1}, {kSecond, &kControls, &kInfo2}, {kThird, &kControls, &kInfo3}};

// An open sheet of the three pages on a change model.
class ChangeSheet : public page_fixture::OpenSheet {
public:
    explicit ChangeSheet(const std::string& stem, int ruleKind = 3)
        : OpenSheet(false, stem, changeModel(stem, ruleKind), kPages, 3)
    {
        script() = Script{};
    }
    ~ChangeSheet()
    {
        PLT_SetMessageBoxHook(nullptr);
        GlobalFree(sheet.pageHandles);
        sheet.pageHandles = nullptr;
    }
    ChangeSheet(const ChangeSheet&) = delete;
    ChangeSheet& operator=(const ChangeSheet&) = delete;

};

// The page 30 of a sheet on the test thread, initialised and activated as the engine does it.
class OpenPage {
public:
    OpenPage(ChangeSheet& open, HMODULE templates)
    {
        window = page_fixture::pageWindow(templates, open.ui);
        ui_FillMessageContext(&context, window, WM_NOTIFY, kFirst, kUiProcPage);
        ok = window != nullptr && ui_InitPageControls(&context, window, kRows, kRowCount) &&
             ui_ReadPageValues(&context, kRows, kRowCount) && ui_SyncControlSelections(&context, kRows, kRowCount) &&
             ui_EvaluatePageConstraints(&context, kRows, kRowCount, kUiEvaluateAll, nullptr) &&
             ui_SyncControlSelections(&context, kRows, kRowCount);
    }
    ~OpenPage()
    {
        ui_ReleasePageControls(window, kRows, kRowCount);
        ui_ClearMessageContext(&context);
        page_fixture::closePage(window);
    }
    OpenPage(const OpenPage&) = delete;
    OpenPage& operator=(const OpenPage&) = delete;

    const ControlRecord* row(LONG controlId) const
    {
        for (const ControlRecord& r : kRows)
            if (r.controlId == controlId)
                return &r;
        return nullptr;
    }
    // The change path for the row's active item, as its control would call it.
    int propose(LONG controlId, LONG value, std::vector<WORD>* changed = nullptr)
    {
        ItemValue* current = ui_GetControlActiveValue(window, row(controlId));
        if (current == nullptr)
            return -99;
        DdmValueSlot slot{};
        ddm_StoreValue(current->type, &slot, value);
        WORD* list = nullptr;
        const int result = ui_ApplyControlValue(&context, row(controlId), current, current->type, &slot, &list);
        if (changed != nullptr)
            *changed = idsOf(list);
        GlobalFree(list);
        return result;
    }

    HWND window = nullptr;
    MessageContext context{};
    bool ok = false;
};

// The sheet function of the test host: the pages of the sheet added through the UI's callback,
// the title, and every result the pages report.
struct Host {
    ChangeSheet* open = nullptr;
    HMODULE templates = nullptr;
    std::vector<LRESULT> results;
};
inline Host& host()
{
    static Host h;
    return h;
}

inline LONG sheetFunction(PROPSHEETUI_INFO* info, LPARAM lParam)
{
    Host& h = host();
    SheetContext& sheet = h.open->sheet;
    switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
        sheet.comPropSheet = info->pfnComPropSheet;
        sheet.comPropSheetHandle = info->hComPropSheet;
        LONG made = 0;
        PROPSHEETPAGEW* pages = ui_CreatePageDescriptions(kPages, &sheet, 3, &made);
        if (pages == nullptr)
            return -1;
        sheet.pageHandles = static_cast<HANDLE*>(GlobalAlloc(GPTR, sizeof(HANDLE) * static_cast<size_t>(made)));
        for (LONG i = 0; i < made; ++i) {
            pages[i].hInstance = h.templates;
            pages[i].lParam = reinterpret_cast<LPARAM>(h.open->ui);
            HPROPSHEETPAGE page = CreatePropertySheetPageW(&pages[i]);
            sheet.pageHandles[i] = reinterpret_cast<HANDLE>(
                info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE,
                                      reinterpret_cast<LPARAM>(page), 0));
        }
        GlobalFree(pages);
        return 1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
        auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
        header->pTitle = const_cast<LPWSTR>(u"Change sheet");
        header->hInst = h.templates;
        return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT:
        h.results.push_back(reinterpret_cast<SETRESULT_INFO*>(lParam)->Result);
        info->Result = static_cast<ULONG_PTR>(reinterpret_cast<SETRESULT_INFO*>(lParam)->Result);
        return 1;
    default:
        return 1;
    }
}

// Shows the sheet of the three pages; the common UI's answer.
inline LONG runChangeSheet(ChangeSheet& open, HMODULE templates)
{
    host() = Host{&open, templates, {}};
    DWORD result = 0;
    const LONG answer = PLT_CommonPropertySheetUI(nullptr, sheetFunction, 0, &result);
    ui_FreePageTitles(&open.sheet);
    return answer;
}

}  // namespace change_fixture
