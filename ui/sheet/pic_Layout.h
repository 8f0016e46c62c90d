// The layout preview (controls 1186, 1534, 1212, 1556): one picture of the layout settings,
// chosen from groups of four (+2 landscape, +1 the side flag) by layout type, pages per sheet,
// order, borders and the options of layout types 1 and 2. The same state feeds the preview's
// tool tips.
#pragma once
#include "bmp_Control.h"

struct LayoutPreviewState {
    LONG item294, orientation, item18, item16, item270, item1313, pagesPerSheet, order, borders;
    LONG layoutType, paperCode, option1285, item320, item341, item445, item8;
    LONG optionA, optionB, side437, item441, optionC;
    LONG others[11];  // 332, 458, 339, 1330, 448, 449, 450, 404, 1340, 405, 406
    LONG first1296;   // the first non-zero of 1296-1301
};

// Every item read with its preset (table of the preview); false when one does not read.
bool pic_ReadLayoutState(HWND page, LayoutPreviewState* state);
// The picture of the state: its bitmap id, or 0 with *code 5 (no picture for the combination)
// or 6 (another layout type).
DWORD pic_LayoutPictureId(const LayoutPreviewState& state, int* code);
// For a model of device class 3 or 4 the layout picture; for any other the settings at a glance:
// each summary entry shown (ui_SummaryTips.h) as a picture in its tip's cell (the orientation
// upright or lying, collated sets only while collating), from the record its tips were last
// made from.
int pic_LayoutPreviewBuilder(HMODULE resourceModule, HWND page, LONG controlId, BitmapItem** list,
                             HPALETTE* palette);
int pic_SummaryPictures(HMODULE resourceModule, HWND page, const LayoutPreviewState& state, BitmapItem** list,
                        HPALETTE* palette);
// At WM_INITDIALOG: the STATIC window of the preview in the place of item 3620 (with a client
// edge unless the model is of device class 3 or 4) and its tool-tip areas; then kind 14.
LONG_PTR pic_LayoutPreviewHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                  const ControlRecord* record, const void* args);
