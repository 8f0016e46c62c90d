// Page 1's string-list dialogs 37 (template 867) and 48 (template 3670): the cover and insert
// choices, and the 20 insert pages (items 1834-1853) edited as one comma-separated list.
#pragma once
#include "ui_PageTypes.h"

constexpr LONG kListEdit = 1632;
constexpr WORD kFirstListItem = 1834;
constexpr int kListItems = 20;
constexpr int kListTokenBytes = 9;

// The list of the numbers given: the non-zero ones in order joined by ",", ending at the first 0
// after a number. out has room for chars, terminator included.
void dlg37_FormatList(const LONG values[kListItems], LPWSTR out, int chars);

// The outcome of a parse.
struct ListParse {
    int ok;          // 1: values hold the list, the rest 0
    UINT message;    // refused with a message (4730, 4731, 4732), 0 refused silently
    LONG values[kListItems];
};
// Reads a typed list: numbers between minimum and maximum separated by ",", each at most 9 bytes,
// at most 20; triState 1 refuses duplicates, 2 sorts ascending.
ListParse dlg37_ParseList(LPCWSTR text, LONG minimum, LONG maximum, DWORD triState);

LONG_PTR dlg37_ListEditHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlRecord* record, const void* args);

extern const ControlSet dlg_Controls37;
extern const ControlSet dlg_Controls48;
