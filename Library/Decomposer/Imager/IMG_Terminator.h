// The last filter of every chain: it turns each command into an operation of the page.
#pragma once
#include <cstdint>

struct IMG_CommandFilter;
struct IMG_JobContext;
struct IMG_Page;

// Null without a context or page, or when the filter cannot be allocated (reported). The
// page stays the caller's.
[[nodiscard]] IMG_CommandFilter* IMG_CommandFilterTerminator_New(IMG_JobContext* context, IMG_Page* page,
                                                                 int32_t pageIndex);
