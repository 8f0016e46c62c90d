// The numeric and group controls: radio groups (kind 5), scroll bars (8), spins beside their
// buddy edit (9) and sliders (12). Each shows one numeric setting, steps it and applies the new
// value through the change path.
#pragma once
#include "ui_PageTypes.h"

struct RadioGroupParams {
    LONG count;
    const LONG* ids;  // button i stands for option i
};

struct ScrollParams {
    LONG orientation;  // 1: the upper or left end is the larger value
    WORD pageStep;
};

struct SpinParams {
    LONG unitConversion;  // non-zero: stored and shown values differ by ui_ConvertItemUnits
};

struct SliderParams {
    WORD pageSize;
    WORD tickFrequency;  // 0: none
    LONG unitConversion;
};

// The number through the change path for the control's active item; a write is recorded as the
// context's pending change. The change path's answer.
int ctl_ApplyControlNumber(MessageContext* context, const ControlRecord* record, LONG number);

LONG_PTR ctl_RadioGroupHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlRecord* record, const void* args);
LONG_PTR ctl_ScrollBarHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const ControlRecord* record, const void* args);
LONG_PTR ctl_ScrollHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                           const ControlRecord* record, const void* args);
LONG_PTR ctl_SliderHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                           const ControlRecord* record, const void* args);
// One spin step: 0 when the step was applied (or the buddy's refusal was shown), 2 nothing to
// step, -1 failure.
int ctl_StepSpinValue(MessageContext* context, const ControlRecord* record, const SpinParams* params, WPARAM wParam);
