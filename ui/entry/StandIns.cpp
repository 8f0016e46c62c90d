// STAND-IN: see StandIns.h.
#include "StandIns.h"

#include "ctl_Button.h"
#include "pg_Pages.h"

namespace {

// One pair of actions serves the three tables below, which differ only in the control ids of their
// buttons.
constexpr ButtonAction kStandInOk{kButtonOk, nullptr};
constexpr ButtonAction kStandInCancel{kButtonCancel, nullptr};
// The page-level row comes first, with no control id and a handler that does nothing; the rows for
// OK and Cancel follow.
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
// OK has the higher id here, 1306 against 1305, the reverse of the fonts table.
constexpr ControlRecord kFormsRows[] = {
    {kUiNone, 0, nullptr, 0, page_NoOpHandler, nullptr, kUiNone, kUiNone, nullptr},
    {1306, 0, nullptr, 6, nullptr, &kStandInOk, kUiNone, kUiNone, nullptr},
    {1305, 0, nullptr, 6, nullptr, &kStandInCancel, kUiNone, kUiNone, nullptr},
};

} // namespace

// The 3 in these sets matches the rows of their tables and has to change with them. The extern
// gives the constants the external linkage that the header's declarations need.
extern constexpr ControlSet sheet_StandInSubDialog{kStandInRows, 3, 0, nullptr, nullptr, 0};
extern constexpr ControlSet sheet_StandInFontsDialog{kFontsRows, 3, 4150, nullptr, nullptr, 0};
extern constexpr ControlSet sheet_StandInFormsDialog{kFormsRows, 3, 4270, nullptr, nullptr, 0};
