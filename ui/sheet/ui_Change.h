// A value the user picks on its way into the settings: the re-entry guard, the enforced items of
// the model configuration, the same-value test, the constraint check of the option (or of the
// item for ranges) and the conflict resolution that writes it; then item 266 and the enforced
// values brought in line. Also the step of a picture control to its next selectable option and
// the choice of a control's active item after a peer control's.
#pragma once
#include "WinTypes.h"
#include "ui_ControlState.h"
#include "ui_PageTypes.h"

// Answers of ui_ApplyControlValue.
enum : int {
    kUiChangeFailed = -1,
    kUiChangeWritten = 1,
    kUiChangeNothing = 2,
    kUiChangeSame = 3,
};

// proposed: the number's bytes, or for type 6 the address of the text pointer (as ItemValue).
// 1 written with *changed a new GlobalAlloc list of the changed ids ended by 0 (the caller's); 2
// nothing done (re-entered, enforced, declined), 3 the current value, -1 failure (*changed null).
int ui_ApplyControlValue(MessageContext* context, const ControlRecord* record, const ItemValue* current, WORD type,
                         const void* proposed, WORD** changed);
// The control's next option in state 0, 4 or 9 after the selected one, through the change path;
// a write leaves the pending changes in the context. 1 stepped or nothing to step, 0 not possible.
int ui_StepToNextOption(MessageContext* context, const ControlRecord* record);
// The record's active item becomes its bound item that is the peer control's active item. 1, or 0.
int ui_FollowPeerControlItem(HWND page, MessageContext* context, const ControlRecord* record, LONG pageId,
                             LONG peerControlId);
