// A control table's row as the page modules write them: the bound items, the kind, the own
// handler and its arguments, the label and the flags.
#pragma once
#include "ui_PageTypes.h"

constexpr ControlRecord pg_Row(LONG id, LONG count, const BoundItem* items, SHORT kind, ControlHandler handler,
                               const void* args, LONG label = kUiNone, LONG labelText = kUiNone,
                               const ControlFlags* flags = nullptr)
{
    return {id, count, items, kind, handler, args, label, labelText, flags};
}
