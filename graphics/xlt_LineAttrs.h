// A stroke's line attributes as decomposer line settings: geometric lines with their joins, caps,
// miter limit, float width and float dashes; cosmetic lines with an integer width and dashes
// in device units.
#pragma once
#include "DdiClip.h"

struct PdevState;

// The decomposer's codes for the engine's joins and caps.
[[nodiscard]] LONG xlt_JoinCode(ULONG join);
[[nodiscard]] LONG xlt_CapCode(ULONG cap);
// Sets every attribute of the line through the PDEV's filter: 1, or 0 when one failed (also for
// more dashes than the decomposer takes).
int xlt_SetLineAttributes(PdevState* pdev, const LINEATTRS* line);
