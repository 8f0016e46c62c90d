// The texts of the information list and tool tips: a text drawn to a right edge with an
// ellipsis, a label joined with its value, an option text without its "(...)" part, the linked
// string of a setting, and the three ids of an information field.
#pragma once
#include <string>

#include "WinTypes.h"

struct DdmContext;
struct MessageContext;

// Longest text drawn (characters) and longest ellipsis taken from the resources.
constexpr int kInfoDrawnChars = 255;
constexpr int kInfoEllipsisChars = 7;
constexpr UINT kInfoEllipsisString = 477;

// Draws the text from (left, top), shortened character by character and ended by string 477 (or
// "...") until it fits within right; the form drawn is the last one measured, nothing where not
// even the ellipsis fits. 1, or 0 without context or text.
int ui_DrawTextEllipsis(HDC dc, HMODULE resources, int left, int top, int right, LPCWSTR text);
// A new text (GlobalAlloc): the label (in parenthesis mode only what lies between its first "("
// and its last ")", else without a bracketed suffix), one space unless it ends with one, and the
// value when there is one. 1, or 0 without label or memory.
int ui_JoinInfoText(LPCWSTR label, LPCWSTR value, int parenthesisMode, LPWSTR* out);
// A new copy of the text (GlobalAlloc), without its "(...)" part when trim is set. 1, or 0.
int ui_DupInfoText(LPCWSTR text, int trim, LPWSTR* out);
// The string of the item linked to the current value of id: *text a new copy (GlobalAlloc) and
// *nonEmpty whether it holds anything; a value without link answers 1 with no text. 0 when a
// value cannot be read.
int ui_GetInfoItemText(MessageContext* context, WORD id, int* nonEmpty, LPWSTR* text);
// The first three ids of the information field key's group (paper, orientation, media). 1, or
// 0 for a key without group.
int ui_GetInfoFieldFormat(WORD key, WORD* first, WORD* second, WORD* third);
// The text of the item's option of that value, the item's option list acquired for the page
// when it is not cached; null when there is none.
LPCWSTR ui_GetInfoOptionText(MessageContext* context, WORD id, LONG value);
// The text of the item's option of its current value; null when there is none.
LPCWSTR ui_GetInfoCurrentText(MessageContext* context, WORD id);
// The text of the item's first option in the model; empty when it cannot be read.
std::u16string ui_GetFirstOptionText(DdmContext* context, WORD id);
