// The Renderer's error line is the PageManager's: "ERR:<unit>,<line>" on standard output and
// to the memory manager's log.
#pragma once
#include "PageManager/PM_Report.h"

// Each .cpp names its unit once: static const char kUnit[] = "...";
#define RND_ERROR(memory) PM_ReportError((memory), kUnit, __LINE__)
