// The control kinds with a default handler: one static table of {kind, handler} rows ended by a
// row without handler, searched in one place. A kind's behaviour is one row.
#pragma once
#include "ui_PageTypes.h"

struct ControlKindRow {
    SHORT kind;
    ControlHandler handler;
};

// The kind's default handler; null for a kind without a row.
ControlHandler ctl_GetKindDefaultHandler(SHORT kind);
