// What the page-engine tests share: a resource container of test templates (a property page 100
// and a modal dialog 120), test pages 30 (kind 1) and 31 (kind 4) whose rows run a recording
// handler, and an open sheet on the paper model (SheetContext, UiContext, page data) built around
// them. The rows' handlers note every call and answer what the test sets per control id.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "DddModels.h"
#include "Loader.h"
#include "Memory.h"
#include "Path.h"
#include "support/ScratchDir.h"
#include "SheetFixture.h"
#include "ZRS_Writer.h"
#include "cfg_Model.h"
#include "ddm_Value.h"
#include "PropertySheet.h"
#include "ui_Fonts.h"
#include "ui_InfoTips.h"
#include "ui_PageData.h"
#include "ui_PageList.h"
#include "ui_MessageContext.h"
#include "ui_PageTypes.h"
#include "ui_SheetAccess.h"
#include "ui_SheetContext.h"
#include "ui_Slots.h"
#include "ui_SummaryTips.h"
#include "ui_UiContext.h"
#include "ui_Warnings.h"

namespace page_fixture {

constexpr LONG kPage = 30;
constexpr LONG kDialog = 31;
constexpr LONG kPageTemplate = 100;
constexpr LONG kDialogTemplate = 120;

inline const char* kPageSource = R"(dialog 100
caption "Engine"
style WS_CHILD | DS_CONTROL
at 0 0 200 120
control 101 Button "&Keep" 7 7 80 10 BS_AUTOCHECKBOX | WS_TABSTOP
control 103 Static "Paper:" 7 22 40 10
control 102 ComboBox "" 50 20 80 60 CBS_DROPDOWNLIST | WS_TABSTOP
control 104 Button "&Follow" 7 40 80 10 BS_AUTOCHECKBOX | WS_TABSTOP
control 105 Button "&Orientation" 7 55 80 10 BS_AUTOCHECKBOX | WS_TABSTOP
control 106 Edit "" 100 55 60 12 WS_TABSTOP exstyle WS_EX_CLIENTEDGE
control 110 ScrollBar "" 7 75 100 10 SBS_HORZ
control 1090 Button "&Defaults" 7 95 60 14 WS_TABSTOP
control 2 Button "&Close" 140 95 40 14 WS_TABSTOP
)";

inline const char* kDialogSource = R"(dialog 120
caption "Engine dialog"
style WS_POPUP | WS_CAPTION | DS_MODALFRAME
at 10 10 160 60
control 121 Button "&Stay" 7 7 50 14 WS_TABSTOP
control 2 Button "Cancel" 7 30 50 14 WS_TABSTOP
control 1092 Button "OK" 60 30 50 14 WS_TABSTOP
)";

// One call of a row's handler.
struct Call {
    LONG control;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    int code;  // WM_NOTIFY's code
};

struct Recorder {
    std::vector<Call> calls;
    std::map<LONG, LONG_PTR> answers;
    // Changes a row reports on WM_COMMAND (ended by 0), for the refresh that follows.
    std::map<LONG, std::vector<WORD>> changes;
    // Changes a row reports while it hears a refresh, as a control that follows a change up.
    std::map<LONG, std::vector<WORD>> refreshChanges;
    // The changed-id lists that refreshes (2524) carried, one per row reached; a list that is no
    // live block any more reads as empty, unread.
    std::vector<std::vector<WORD>> refreshed;
    std::vector<Call> of(UINT message) const
    {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.message == message)
                out.push_back(c);
        return out;
    }
};

inline Recorder& recorder()
{
    static Recorder r;
    return r;
}

inline LONG_PTR recording(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const ControlRecord* record, const void*)
{
    Recorder& r = recorder();
    const auto* header = message == WM_NOTIFY ? reinterpret_cast<const NMHDR*>(lParam) : nullptr;
    r.calls.push_back({record->controlId, message, wParam, lParam, header != nullptr ? static_cast<int>(header->code) : 0});
    if (message == kUiMsgRefresh) {
        const auto* list = reinterpret_cast<const WORD*>(lParam);
        std::vector<WORD> ids;
        for (const WORD* id = GlobalHandle(list) != nullptr ? list : nullptr; id != nullptr && *id != 0; ++id)
            ids.push_back(*id);
        r.refreshed.push_back(ids);
    }
    const std::map<LONG, std::vector<WORD>>& reported = message == kUiMsgRefresh ? r.refreshChanges : r.changes;
    const auto change = reported.find(record->controlId);
    if ((message == WM_COMMAND || message == kUiMsgRefresh) && change != reported.end()) {
        auto* list = static_cast<WORD*>(GlobalAlloc(GPTR, sizeof(WORD) * (change->second.size() + 1)));
        for (size_t i = 0; i < change->second.size(); ++i)
            list[i] = change->second[i];
        ui_SetPendingChanges(context, list, record);
    }
    const auto answer = r.answers.find(record->controlId);
    return answer != r.answers.end() ? answer->second : 0;
}

template <LONG PageId, SHORT Kind>
INT_PTR testProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ui_PageProcedure(window, message, wParam, lParam, PageId, Kind);
}

inline constexpr BoundItem kPaperItem[] = {{8, 3}};
inline constexpr BoundItem kOrientationItem[] = {{7, 3}};
inline constexpr ControlFlags kKeep{kUiFlagKeepOnReadOnly};
inline constexpr ControlFlags kFollow{kUiFlagLabelFollows};

inline constexpr ControlRecord kPageRows[] = {
    {kUiNone, 0, nullptr, 0, recording, nullptr, kUiNone, kUiNone, nullptr},
    {101, 0, nullptr, 7, recording, nullptr, kUiNone, kUiNone, &kKeep},
    {102, 1, kPaperItem, 1, recording, nullptr, 103, kUiNone, nullptr},
    {104, 0, nullptr, 7, recording, nullptr, kUiNone, kUiNone, &kFollow},
    {105, 1, kOrientationItem, 7, recording, nullptr, kUiNone, kUiNone, nullptr},
    {110, 0, nullptr, 8, recording, nullptr, kUiNone, kUiNone, nullptr},
    {2, 0, nullptr, 6, recording, nullptr, kUiNone, kUiNone, nullptr},
};
inline constexpr LONG kPageRowCount = 7;
inline constexpr HelpMapEntry kPageHelp[] = {{102, 5000}, {105, 5010}, {0, 0}};
inline constexpr LONG kAlwaysShown[] = {106, kUiNone};
inline constexpr ControlSet kPageControls{kPageRows, kPageRowCount, 4242, kPageHelp, kAlwaysShown, 0};

inline constexpr ControlRecord kDialogRows[] = {
    {121, 0, nullptr, 6, recording, nullptr, kUiNone, kUiNone, nullptr},
    {2, 0, nullptr, 6, recording, nullptr, kUiNone, kUiNone, nullptr},
};
inline constexpr ControlSet kDialogControls{kDialogRows, 2, 77, nullptr, nullptr, 0};

inline constexpr PageRecord kDialogRecord{kDialog, &kDialogControls, nullptr};
inline constexpr PageInfo kPageInfo{kPageTemplate, testProcedure<kPage, kUiProcPage>, kPage, 300, 0,
                                    &kDialogRecord, 1};
inline constexpr PageRecord kPageRecord{kPage, &kPageControls, &kPageInfo};
inline constexpr PageRecord kPages[] = {kPageRecord, kDialogRecord};

// The folder the test pages' pictures go to (build/out/ui/), made when missing.
inline std::string outFolder()
{
    const std::string resources = ZEPH_RESOURCE_FILE;
    const std::string folder = resources.substr(0, resources.rfind('/') + 1) + "out/ui/";
    std::filesystem::create_directories(folder);
    return folder;
}

// A resource module of dialog templates, written into a scratch folder with the page title as
// string 300, and loaded as data.
class TemplateModule {
public:
    TemplateModule(const std::string& title, const std::vector<std::pair<std::string, std::string>>& files)
    {
        std::string source = "string 300 \"" + title + "\"\n";
        for (const auto& [name, text] : files) {
            std::ofstream(dir_.path(name)) << text;
            source += "dialog \"" + name + "\"\n";
        }
        std::vector<ZrsItem> items;
        std::vector<uint8_t> bytes;
        std::string error;
        if (!ZRS_ParseSource(source, dir_.prefix(), items, error) || !ZRS_Build(items, bytes, error)) {
            ADD_FAILURE() << title << " templates: " << error;
            return;
        }
        std::ofstream out(dir_.path("pages.zrs"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        module = LoadLibraryExW(PLT_HostPathToWindows(dir_.path("pages.zrs")).c_str(), nullptr,
                                LOAD_LIBRARY_AS_DATAFILE);
        EXPECT_NE(module, nullptr);
    }
    ~TemplateModule()
    {
        if (module != nullptr)
            FreeLibrary(module);
    }
    TemplateModule(const TemplateModule&) = delete;
    TemplateModule& operator=(const TemplateModule&) = delete;
    HMODULE module = nullptr;

private:
    ScratchDir dir_;
};

// The test templates and the page title 300.
class TestTemplates : public TemplateModule {
public:
    TestTemplates() : TemplateModule("Engine page", {{"page.dlg", kPageSource}, {"dialog.dlg", kDialogSource}}) {}
};

// A page of the test templates that holds the UiContext as a page does (its procedure does
// nothing): for tests that call the engine directly on the test thread. The page template is a
// child dialog, made inside a dialog 120 of its own; closePage destroys both.
inline HWND pageWindow(HMODULE module, UiContext* ui, LONG templateId = kPageTemplate)
{
    const DLGPROC idle = [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return 0; };
    HWND window = CreateDialogParamW(module, MAKEINTRESOURCEW(kDialogTemplate), nullptr, idle, 0);
    if (window != nullptr && templateId != kDialogTemplate)
        window = UI_CreateChildDialog(module, MAKEINTRESOURCEW(templateId), window, idle, 0);
    if (window != nullptr)
        SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(ui));
    return window;
}

inline void closePage(HWND page)
{
    DestroyWindow(GetAncestor(page, GA_ROOT));
}

// Pages in a property sheet of that caption, as the sheet host shows them: the sheet's answer.
inline INT_PTR runPages(const PageRecord* records, LONG count, SheetContext* sheet, UiContext* ui, HMODULE module,
                        LPCWSTR caption, HWND owner = nullptr)
{
    LONG made = 0;
    PROPSHEETPAGEW* pages = ui_CreatePageDescriptions(records, sheet, count, &made);
    if (pages == nullptr)
        return -2;
    for (LONG i = 0; i < made; ++i) {
        pages[i].hInstance = module;
        pages[i].lParam = reinterpret_cast<LPARAM>(ui);
    }
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE;
    header.hwndParent = owner;
    header.hInstance = module;
    header.pszCaption = caption;
    header.nPages = static_cast<UINT>(made);
    header.ppsp = pages;
    const INT_PTR result = PropertySheetW(&header);
    GlobalFree(pages);
    ui_FreePageTitles(sheet);
    return result;
}

// The test sheet of page 30 (and its sub-dialog 31) as the sheet host shows it: its answer.
inline INT_PTR runSheet(SheetContext* sheet, UiContext* ui, HMODULE module)
{
    return runPages(kPages, 2, sheet, ui, module, u"Engine sheet");
}

// An open sheet of the test pages (or of the pages given) on the paper model; item 7 hidden by
// the model's cfg display flags when asked.
class OpenSheet {
public:
    // text: the model's description, else the paper model under the model's name.
    explicit OpenSheet(bool hideOrientation = false, const std::string& model = "engine",
                       const std::string& text = std::string(), const PageRecord* pages = kPages,
                       LONG pageCount = 2, std::u16string_view printerName = u"Engine printer")
    {
        printerName.substr(0, std::size(name) - 1).copy(name, std::size(name) - 1);
        std::string error;
        EXPECT_TRUE(DddModels::get().ok());
        EXPECT_TRUE(DddModels::get().compile(text.empty() ? paperModelNamed(model) : text, &error)) << error;
        placeSheetResources();
        printer = std::make_unique<SheetPrinter>(name, model + ".ddd");
        EXPECT_TRUE(printer->ok());
        if (hideOrientation) {
            const Special1Item hidden{7, 0, kCfgFlagHide};
            cfg_FreeSpecial1(printer->context->special1);
            printer->context->special1 = cfg_BuildSpecial1Settings(&hidden, 1, nullptr, 0);
        }
        sheet.printerName = name;
        sheet.printer = printer->printer;
        sheet.context = printer->context;
        sheet.mayChange = 1;
        sheet.sheetMode = kSheetModeApplication;
        sheet.warningsShown = 1;
        const SettingsSet initial{printer->devmode, printer->printerData, 0, nullptr};
        ui = ui_CreateUiContext(nullptr, &sheet, &initial, nullptr);
        EXPECT_NE(ui, nullptr);
        sheet.pageData = ui_CreateSheetPageData(pages, pageCount);
        EXPECT_NE(sheet.pageData, nullptr);
        recorder() = Recorder{};
    }
    ~OpenSheet()
    {
        // What the sheet host frees when a sheet closes: the records pages hang on the sheet.
        ui_FreeBitmapChain(&sheet);
        ui_FreeSheetFonts(&sheet);
        ui_FreeInfoRecord(&sheet);
        ui_FreeSummaryRecord(&sheet);
        ui_FreeSheetPageData(&sheet.pageData);
        ui_FreeWarningTexts(&sheet.warningTexts);
        ui_FreeUiContext(&ui);
    }
    OpenSheet(const OpenSheet&) = delete;
    OpenSheet& operator=(const OpenSheet&) = delete;

    // A number of the settings the pages edit, read and written past the change path.
    LONG current(WORD id) const
    {
        LONG value = -1;
        EXPECT_TRUE(ddm_ReadItemNumber(id, ui->current.devmode, ui->current.printerData, &value)) << id;
        return value;
    }
    void setCurrent(WORD id, LONG value)
    {
        EXPECT_EQ(ddm_SetItemNumber(id, ui->current.devmode, ui->current.printerData, value), 0) << id;
    }

    WCHAR name[32] = {};
    std::unique_ptr<SheetPrinter> printer;
    SheetContext sheet{};
    UiContext* ui = nullptr;
};

// A text setting as the pages stored it.
inline std::u16string textItem(const OpenSheet& open, WORD id)
{
    WORD type = 0;
    DWORD size = 0;
    BYTE value[8] = {};
    if (ddm_GetValue(id, open.ui->current.devmode, open.ui->current.printerData, &type, &size, value) != 0)
        return u"(unreadable)";
    LPCWSTR text = nullptr;
    std::memcpy(&text, value, sizeof text);
    WCHAR copy[128] = {};
    ddm_CopyText(text, size, copy, 128);
    return copy;
}

}  // namespace page_fixture
