// The summary tool tips of the layout preview: six 32 x 32 cells over the preview, each telling
// in words a group of the layout settings (orientation, collation, finishing, stamps, output
// size, the last one) when the group has something to tell.
#pragma once
#include "ui_PageTypes.h"

struct SheetContext;

constexpr int kSummaryEntries = 6;
constexpr int kSummaryTextChars = 256;  // with the terminator
constexpr UINT_PTR kSummaryFirstTool = 7000;
constexpr int kSummaryCell = 32;
constexpr int kSummaryColumnStep = 34;
constexpr int kSummaryColumnIndent = 2;
constexpr int kSummaryRows = 4;

struct SummaryEntry {
    DWORD shown;
    WCHAR text[kSummaryTextChars];
};
struct SummaryRecord {
    SummaryEntry entries[kSummaryEntries];
};

// The sheet's record (made when missing), the kind's tool-tip window (made when missing, 256
// pixels wide) and the tools 7000-7005 with the entries' texts. 1, or 0 when one of them cannot
// be had.
int ui_CreateSummaryToolTips(MessageContext* context);
// The entries made again from the current layout settings, each tool given its cell over the
// anchor control (an empty rectangle when the entry is not shown) and its text. 1, or 0 without
// record, window or anchor, or when the settings cannot be read (the tools keep what they had).
int ui_UpdateSummaryToolTips(MessageContext* context, LONG anchorId);
// Frees the sheet's record.
void ui_FreeSummaryRecord(SheetContext* sheet);
// The cell of an entry over an anchor whose top-left corner is (left, top).
RECT ui_SummaryCell(int entry, LONG left, LONG top);
