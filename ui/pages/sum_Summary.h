// The two read-only summaries of the first page: the settings summary (the paper and output
// line, then the lines of the cover and banner items) in box 3854, and the finishing summary
// (collation, staple, punch, the booklet papers and the output tray) in box 3858. Both are made of
// the display texts of the current options and resource strings.
#pragma once
#include "WinTypes.h"
#include "ui_PageTypes.h"

constexpr LONG kSumSettingsBox = 3854;
constexpr LONG kSumFinishingBox = 3858;
// Box 3858 takes at most 255 characters: 510 bytes with the terminator.
constexpr int kSumFinishingBudget = 510;

// Line types of the settings summary: 1 paper and output, 2-4 the three cover items, 5 banner.
constexpr int kSumLinePaper = 1;
constexpr int kSumLineBanner = 5;

// One line as a new GlobalAlloc text; null when a part cannot be made or a title or item text
// runs to 128 characters. jobType is the value of the job-type item.
LPWSTR sum_BuildLine(int type, MessageContext* context, LONG jobType, int withTitle);
// The item of the detail texts that follow a main value: first and second detail ids (0: none).
// 1, or 0 when the value's group cannot be found.
int sum_DetailItems(MessageContext* context, LONG value, WORD* first, WORD* second);
// Box 3854 gets the summary; 1 when it got a new text, 0 when a line failed (box unchanged).
int sum_BuildSettingsSummary(MessageContext* context);
// The finishing summary into buffer (budget bytes, terminator included). 1 when it fits; 0 when
// a read or check fails or a piece does not fit (the buffer then holds no text).
int sum_BuildFinishingSummary(MessageContext* context, LPWSTR buffer, int budget);
// Box 3858 gets the finishing summary when it fits the box; 1 when it got a new text.
int sum_ShowFinishingSummary(MessageContext* context);
