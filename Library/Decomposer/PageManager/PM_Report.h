// The PageManager's error line: "ERR:<unit>,<line>" on standard output and to the memory
// manager's log.
#pragma once

struct MEM_Manager;

void PM_ReportError(MEM_Manager* memory, const char* unit, int line);

// Each .cpp names its unit once: static const char kUnit[] = "...";
#define PM_ERROR(memory) PM_ReportError((memory), kUnit, __LINE__)
