// Whether the job stamp and overlay settings of a document sheet are locked for its user.
#pragma once
#include "WinTypes.h"

struct MessageContext;

constexpr WORD kJstampItemLockSwitch = 5138;

// 1 when the document sheet locks the stamp items (printer-wide item 5138 is 1), unless the
// sheet was not opened as the printing preferences and the user may administer the printer; 0
// when not locked; -1 when the switch cannot be read.
int jstamp_IsLocked(const MessageContext* context);
