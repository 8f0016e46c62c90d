// What our stand-in of the outside phonebook library was asked: one record per call of its entry
// point, kept here so that it outlives the library, which its caller frees at once.
#pragma once
#include <string>
#include <vector>

#include "WinTypes.h"

struct PltPhonebookCall {
    HWND owner;
    std::u16string keyName;
    // The default value of the key named under HKEY_CURRENT_USER when the call came; "<none>"
    // when it could not be read.
    std::u16string folder;
};

void PLT_RecordPhonebookCall(const PltPhonebookCall& call);
// The calls since the last take, oldest first; the record is emptied.
std::vector<PltPhonebookCall> PLT_TakePhonebookCalls();
