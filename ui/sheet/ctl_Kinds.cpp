#include "ctl_Kinds.h"

namespace {

// One row per kind with a default behaviour; the row without handler ends the table.
constexpr ControlKindRow kKinds[] = {
    {0, nullptr},
};

}  // namespace

ControlHandler ctl_GetKindDefaultHandler(SHORT kind)
{
    for (const ControlKindRow* row = kKinds; row->handler != nullptr; ++row)
        if (row->kind == kind)
            return row->handler;
    return nullptr;
}
