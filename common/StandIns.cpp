// STAND-IN FILE. Subsystems of the common library that are not built yet answer here with the
// least their callers need; each block goes when its subsystem lands (docs/architecture.md
// lists which issue removes which).
#include "StandIns.h"

#include <cstring>

#include "Memory.h"
#include "cfg_Model.h"
#include "ddm_Context.h"
#include "ddm_Defaults.h"
#include "ddm_Merge.h"
#include "Path.h"
#include "ddm_Value.h"
#include "reg_PrinterData.h"
#include "Spooler.h"
#include "util_Spooler.h"

// ---- Property sheet. Removed by the sheet-host issue.
namespace {

struct UnitOptions {
    bool haveSheet;
    DWORD flags[2];
};
UnitOptions g_unitOptions{false, {0, 0}};

}  // namespace

SheetContext* ui_GetSheetContext(HWND)
{
    return nullptr;
}

int ui_GetUnitOptions(SheetContext*, DWORD flags[2])
{
    if (flags == nullptr)
        return 0;
    flags[0] = g_unitOptions.haveSheet ? g_unitOptions.flags[0] : 0;
    flags[1] = g_unitOptions.haveSheet ? g_unitOptions.flags[1] : 0;
    return g_unitOptions.haveSheet ? 1 : 0;
}

void StandIns_SetUnitOptions(bool haveSheet, DWORD inches, DWORD oneDecimal)
{
    g_unitOptions = UnitOptions{haveSheet, {inches, oneDecimal}};
}
