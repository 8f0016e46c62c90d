// What the sheet-service tests share: the resource file beside the test driver, the paper model
// under a name of its own, a spooler printer on a model with its default settings, and a text
// taken out of its GlobalAlloc block.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "DddModels.h"
#include "Memory.h"
#include "Spooler.h"
#include "Window.h"
#include "ddm_Context.h"
#include "ddm_Defaults.h"
#include "ddm_Value.h"
#include "rule_Engine.h"
#include "support/PaperModel.h"
#include "ui_SheetContext.h"
#include "ui_UiContext.h"

// The resource file of the build beside the driver: this process's resource module.
inline void placeSheetResources()
{
    std::error_code ignored;
    std::filesystem::copy_file(ZEPH_RESOURCE_FILE, DddModels::get().hostPath("zephres.zrs"),
                               std::filesystem::copy_options::skip_existing, ignored);
}

// A printer with the paper forms on the model file of the test folder, its driver-data context
// and its default settings.
class SheetPrinter {
public:
    SheetPrinter(const std::u16string& name, const std::string& modelFile)
    {
        PltPrinter p;
        p.name = name;
        p.driverName = u"Zeph Driver";
        p.dataFile = DddModels::get().path(modelFile);
        p.forms = paperForms();
        PLT_AddPrinter(p);
        std::u16string copy = name;
        if (!OpenPrinterW(copy.data(), &printer, nullptr))
            return;
        context = ddm_OpenContext(printer);
        devmode = util_AllocDevmode(2);
        printerData = static_cast<BYTE*>(GlobalAlloc(GPTR, DDM_PRINTERDATA_SIZE));
        ok_ = context != nullptr && ddm_BuildDefaults(context, devmode, printerData, name.c_str()) == 1;
    }
    ~SheetPrinter()
    {
        GlobalFree(devmode);
        GlobalFree(printerData);
        ddm_CloseContext(context);
        ClosePrinter(printer);
    }
    SheetPrinter(const SheetPrinter&) = delete;
    SheetPrinter& operator=(const SheetPrinter&) = delete;

    bool ok() const { return ok_; }
    RuleSettings settings() const { return {context, devmode, printerData}; }
    void set(WORD id, LONG value) { EXPECT_EQ(ddm_SetItemNumber(id, devmode, printerData, value), 0) << id; }
    LONG item(WORD id) const
    {
        LONG value = -1;
        EXPECT_TRUE(ddm_ReadItemNumber(id, devmode, printerData, &value)) << id;
        return value;
    }

    HANDLE printer = nullptr;
    DdmContext* context = nullptr;
    BYTE* devmode = nullptr;
    BYTE* printerData = nullptr;

private:
    bool ok_ = false;
};

// The text, freed; "<none>" for none.
inline std::u16string takeText(LPWSTR text)
{
    std::u16string copy = text != nullptr ? std::u16string(text) : std::u16string(u"<none>");
    GlobalFree(text);
    return copy;
}

// A window that answers a sheet as a page does (its dialog user data is a UiContext naming the
// sheet): a top-level window, or a child of parent. Destroy it with DestroyWindow.
class SheetWindow {
public:
    SheetWindow(HWND parent, SheetContext* sheet)
    {
        static const bool registered = [] {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = DefWindowProcW;
            wc.cbWndExtra = DLGWINDOWEXTRA;
            wc.lpszClassName = u"SheetWindow";
            return RegisterClassExW(&wc) != 0;
        }();
        ui_.sheet = sheet;
        if (registered)
            window = CreateWindowExW(0, u"SheetWindow", u"", parent != nullptr ? WS_CHILD : 0, 0, 0, 10, 10, parent,
                                     nullptr, nullptr, nullptr);
        if (window != nullptr)
            SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(&ui_));
    }
    ~SheetWindow()
    {
        if (window != nullptr && IsWindow(window))
            DestroyWindow(window);
    }
    SheetWindow(const SheetWindow&) = delete;
    SheetWindow& operator=(const SheetWindow&) = delete;

    HWND window = nullptr;

private:
    UiContext ui_{};
};
