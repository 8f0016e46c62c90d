// The page: the graphics context, brushes and current path of the page being drawn. The
// command processor creates it with the page and destroys it after the filter chain.
#pragma once
#include <cstdint>

struct IMG_Page;
struct IMG_JobContext;
struct IMG_Job;
struct CstColorConverter;

// Null without a context, for a width or height of 0, or a colour flag other than 0 or 1.
[[nodiscard]] IMG_Page* IMG_Page_New(IMG_JobContext* context, IMG_Job* job, uint16_t width, uint16_t height,
                                     int32_t colourFlag);
int32_t IMG_Page_Destroy(IMG_Page* page);
// 0 when the page is set up, else -1; they draw nothing.
int32_t IMG_Page_ShowPage(IMG_Page* page);
int32_t IMG_Page_EndPage(IMG_Page* page);
// The colour-conversion object the page was given; null until then.
CstColorConverter* IMG_Page_GetColorParameter(const IMG_Page* page);
