// STAND-IN: see StandIns.h.
#include "StandIns.h"

#include <mutex>

#include "Memory.h"
#include "ctl_Button.h"
#include "ctl_List.h"
#include "pg_Pages.h"
#include "Window.h"
#include "ddd_Query.h"
#include "ddm_Value.h"
#include "ui_SheetAccess.h"
#include "ui_UiContext.h"

struct FavoritesWorkArea {
    DWORD selected;
};

namespace {

std::mutex callsMutex;

std::vector<std::string>& calls()
{
    static std::vector<std::string> list;
    return list;
}

void record(const std::string& call)
{
    std::lock_guard<std::mutex> guard(callsMutex);
    calls().push_back(call);
}

constexpr ButtonAction kStandInOk{kButtonOk, nullptr};
constexpr ButtonAction kStandInCancel{kButtonCancel, nullptr};
constexpr ControlRecord kStandInRows[] = {
    {kUiNone, 0, nullptr, 0, page_NoOpHandler, nullptr, kUiNone, kUiNone, nullptr},
    {1092, 0, nullptr, 6, nullptr, &kStandInOk, kUiNone, kUiNone, nullptr},
    {1091, 0, nullptr, 6, nullptr, &kStandInCancel, kUiNone, kUiNone, nullptr},
};

// The sub-dialogs of pages 5 and 46 number their buttons their own way.
constexpr ControlRecord kFontsRows[] = {
    {kUiNone, 0, nullptr, 0, page_NoOpHandler, nullptr, kUiNone, kUiNone, nullptr},
    {1307, 0, nullptr, 6, nullptr, &kStandInOk, kUiNone, kUiNone, nullptr},
    {1308, 0, nullptr, 6, nullptr, &kStandInCancel, kUiNone, kUiNone, nullptr},
};
constexpr ControlRecord kFormsRows[] = {
    {kUiNone, 0, nullptr, 0, page_NoOpHandler, nullptr, kUiNone, kUiNone, nullptr},
    {1306, 0, nullptr, 6, nullptr, &kStandInOk, kUiNone, kUiNone, nullptr},
    {1305, 0, nullptr, 6, nullptr, &kStandInCancel, kUiNone, kUiNone, nullptr},
};

} // namespace

FavoritesWorkArea* fav_CreateWorkArea()
{
    return static_cast<FavoritesWorkArea*>(GlobalAlloc(GPTR, sizeof(FavoritesWorkArea)));
}

void fav_FreeWorkArea(FavoritesWorkArea* area)
{
    GlobalFree(area);
}

int fav_SaveLastSettings(SheetContext*, BYTE*, BYTE*, DWORD result)
{
    record("fav_SaveLastSettings " + std::to_string(result));
    return 1;
}

extern constexpr ControlSet sheet_StandInSubDialog{kStandInRows, 3, 0, nullptr, nullptr, 0};
extern constexpr ControlSet sheet_StandInWizardStep{kStandInRows, 1, 0, nullptr, nullptr, 0};
extern constexpr ControlSet sheet_StandInFontsDialog{kFontsRows, 3, 4150, nullptr, nullptr, 0};
extern constexpr ControlSet sheet_StandInFormsDialog{kFormsRows, 3, 4270, nullptr, nullptr, 0};

std::vector<std::string> sheet_StandInCalls()
{
    std::lock_guard<std::mutex> guard(callsMutex);
    return calls();
}
