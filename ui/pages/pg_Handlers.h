// What the pages' own control handlers share: the kind's default behaviour after their own, the
// items they mark changed beside what is already pending, and the text items they read and write.
#pragma once
#include <string>

#include "WinTypes.h"
#include "ui_PageTypes.h"

// The row's kind default (as the engine put it in the context); 0 without one.
LONG_PTR pg_KindDefault(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                        const ControlRecord* record, const void* args);
// The ids added to the message's pending changes (the list already pending kept in front).
void pg_MarkChanged(MessageContext* context, const ControlRecord* record, const WORD* ids, LONG count);
// The page's two sample fonts (bold and italic check boxes) made as it becomes active and deleted
// as it is left, applied or reset.
void pg_FollowSampleFonts(MessageContext* context, LPARAM lParam, const LONG controls[2]);
// A text item of the message's settings, at most chars characters; empty when it cannot be read.
std::u16string pg_ItemText(const MessageContext* context, WORD id, size_t chars);
// A text into a text item of bytes bytes (terminator included). false when it does not fit or
// the write fails.
bool pg_WriteText(const MessageContext* context, WORD id, const std::u16string& text, DWORD bytes);
