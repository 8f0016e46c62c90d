// Document page 3 (image options) in its two variants and its sheet of sub-dialogs: 11
// (brightness, saturation and contrast), 26 (colour levels) and 27 (colour profiles). The
// page's own behaviours: the processing-option combo and picture, the restore button, the
// adjustment controls that follow the object type, and the scale pictures.
#pragma once
#include "WinTypes.h"
#include "ui_PageTypes.h"

constexpr LONG kImagePage = 3;
constexpr LONG kImageAdjustPage = 11;
constexpr LONG kImageProfilePage = 27;

// The control sets of page 3 (template 2231), of its colour-class-2 variant (2561) and of the
// sub-dialogs 11, 26 and 27.
extern const ControlSet img_Page3Controls;
extern const ControlSet img_Page3ColourControls;
extern const ControlSet img_AdjustControls;
extern const ControlSet img_LevelControls;
extern const ControlSet img_ProfileControls;

// The procedure of sub-dialogs 11 and 27: laid out right to left for such a language.
INT_PTR img_AdjustDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR img_ProfileDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

LONG_PTR imgopt_ProcessingOptionHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                        const ControlRecord* record, const void* args);
LONG_PTR imgopt_ProcessingPictureHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                         const ControlRecord* record, const void* args);
LONG_PTR imgopt_RestoreButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                     const ControlRecord* record, const void* args);
LONG_PTR imgopt_AdjustItemHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                  const ControlRecord* record, const void* args);
// The window procedure of the scale pictures 1100, 1102 and 1110 (bitmaps 5138, 5139, 5140):
// stretched over the client, mirrored for a right-to-left language; the bitmaps are freed after
// every paint.
LRESULT imgopt_ScalePictureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
