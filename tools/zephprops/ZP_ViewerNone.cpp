// Built without libx11-dev: no viewer.
#include "ZP_Viewer.h"

bool ZP_RunWithViewer(const std::function<ZpResult()>&, ZpResult*)
{
    return false;
}
