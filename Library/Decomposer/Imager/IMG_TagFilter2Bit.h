// The page's tag filter: an object's tag is the kind its drawing object states, which the
// page-manager interface turns into the draw classes 0 to 2.
#pragma once

#include "IMG_TagFilter.h"

// Null without a context or interface, or when the filter cannot be allocated (reported).
// Destroyed through its destroy slot.
[[nodiscard]] IMG_TagFilter* IMG_TagFilter2Bit_New(IMG_JobContext* context, IMG_PageManagerInterface* pmi);
