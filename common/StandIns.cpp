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

SheetContext* g_sheet = nullptr;

}  // namespace

SheetContext* ui_GetSheetContext(HWND)
{
    return g_sheet;
}

void StandIns_SetSheetContext(SheetContext* sheet)
{
    g_sheet = sheet;
}
