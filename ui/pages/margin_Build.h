// The margin page's work area built from the model's paper records, the edits' range, the
// defaults and the stores (the user's own margins or the printer's list), all in the order of
// the sheet's orientation.
#pragma once
#include "margin_WorkArea.h"

struct DdmContext;

struct MarginBuildInput {
    HANDLE printer;
    DdmContext* context;
    LONG orientation;           // 1 or 2
    DWORD perUser;              // item 463: the user's own margins come first
    LONG minimum;               // the range of the margin edits
    LONG maximum;
    const WORD* listPaperIds;   // the papers list 1361 offers
    LONG listPaperCount;
};

// 1 with *out a new work area, or 0 with nothing left built (*out null).
[[nodiscard]] int margin_BuildWorkArea(const MarginBuildInput* in, MarginWorkArea** out);
