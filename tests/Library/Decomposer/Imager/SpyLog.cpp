// STAND-IN FILE. Subsystems that are not built yet answer here with the least their callers
// need; each block goes when its subsystem lands (docs/architecture.md lists which issue
// removes which). Gates whose targets do not exist fail with -1.
#include "StandIns.h"

#include <cstring>

#include "Imager/HBS_HostContext.h"
#include "Imager/IMG_Brush.h"
#include "Imager/IMG_Imager.h"
#include "Imager/IMG_PageManagerInterface.h"
#include "Imager/IMG_Report.h"
#include "Imager/MEM_Manager.h"
#include "Renderer/CST_ColorConverter.h"
#include "PageManager/PM_PageManager.h"

// ---- Recording doubles: kept by the gate and edge-sink stand-ins, and by the tests' Renderer spy.
namespace {

StandInLog g_log;

}  // namespace

StandInLog& StandIns_Log()
{
    return g_log;
}

void StandIns_Reset()
{
    g_log = StandInLog{};
}

