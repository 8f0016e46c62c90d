// What a user expects of a job from its settings (ComboJob), written from what each setting
// means and sharing no code with the driver: N-up fills the cells of a side in its order's
// reading direction, a poster page is its tiles, two-sided sheets take a front and a back, a
// cover (mode 1) puts the first sheet on cover paper (the first page alone when the cover paper
// is one-sided), a blank cover, a back cover and inserted sheets are blank sheets from their
// sources, blank pages vanish when they are skipped, and the order of the stored sides (reverse
// order, manual two-sided printing, host copies, booklets) is OrderModel's.
#pragma once
#include "ComboJob.h"

ComboResult model_Job(const ComboJob& job);
// The cell (row x columns + column, rows counted from the top of the sheet) where the slot-th
// page of a side goes (from 0).
int model_Cell(int perSheet, int order, bool landscape, int slot);
