// A sub-dialog a page registers that no control of the shipped pages opens (the device pages'
// font substitution table): the tour opens it by its record, through the same opener a button of
// the page would run, over the page's own settings.
#pragma once
#include <string>

#include "WinTypes.h"

// Runs the modal sub-dialog `record` registered with the sheet page `page`; false with the reason
// in *error when the page is none of the library's or does not register the record.
bool ZP_OpenRecord(HWND page, LONG record, std::string* error);
