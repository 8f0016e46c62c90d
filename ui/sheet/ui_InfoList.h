// The owner-drawn information list: each entry a setting (cut at the first column), the state
// icon of its orientation, its paper and orientation (to the second column) and its media (to the
// right edge), each shortened with an ellipsis where it does not fit.
#pragma once
#include "ctl_List.h"

// Icons of the orientation column and the distance of the label from the first column.
constexpr LONG kInfoIconPortrait = 1011;
constexpr LONG kInfoIconOther = 1012;
constexpr int kInfoLabelIndent = 14;
// Columns in dialog units of the page.
constexpr int kInfoFirstColumn = 78;
constexpr int kInfoSecondColumn = 135;

// The list's draw callback (ListParams.draw with kListDrawCallback): the entry's background,
// then its columns; an entry whose text the list cannot give gets nothing drawn.
void ui_DrawInfoListItem(MessageContext* context, const DRAWITEMSTRUCT* item, const ControlRecord* record,
                         const ListParams* params, int modeIndex);
