// A job as the engine's own planning functions decide it, without rendering: the document and
// page calls of the job in the engine's order drive pdev_PagePlan while the pages are recorded
// and pdev_SidePlan at the end, and each side is written down where the engine would print it.
#pragma once
#include "ComboJob.h"

ComboResult planned_Job(const ComboJob& job);
// The cell (row from the top x columns + column) of slot (from 0) as the imposition places it.
int planned_Cell(int perSheet, int order, bool landscape, int slot);
