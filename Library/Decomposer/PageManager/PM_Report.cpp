/*
 * Prints first, then logs, passing the same format and arguments to both.
 */
#include "PM_Report.h"

#include <cstdio>

#include "Imager/MEM_Manager.h"

void PM_ReportError(MEM_Manager* memory, const char* unit, int line)
{
    std::printf("ERR:%s,%d\n", unit, line);
    MEM_Log(memory, "ERR:%s,%d\n", unit, line);
}
