// Built without libx11-dev: no viewer.
#include "ZP_Viewer.h"

bool ZP_ViewerAvailable()
{
    return false;
}

ZpResult ZP_RunWithViewer(const std::function<ZpResult()>& sheet)
{
    return sheet();
}
