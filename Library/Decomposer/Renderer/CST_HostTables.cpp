#include "CST_HostTables.h"

#include "Imager/HBS_Session.h"

namespace {

const uint8_t* resourceTable(HB_Session* session, int32_t code, int32_t table, int32_t kind)
{
    if (session == nullptr || session->getBuffer == nullptr)
        return nullptr;
    return static_cast<const uint8_t*>(session->getBuffer(code, table, kind, session));
}

}  // namespace

const uint8_t* SIF_GetColorTable(HB_Session* session, int32_t n, int32_t kind)
{
    if (kind == 0)
        return resourceTable(session, CST_RESOURCE_CURVES, CST_OUTPUT_CURVES_TABLE, 0);
    if (kind == 1)
        return resourceTable(session, CST_RESOURCE_CURVES, CST_GRAY_CURVE_TABLE + n, 1);
    return nullptr;
}

const uint8_t* SIF_GetChannelTable(HB_Session* session, int32_t n)
{
    // The last two arguments mean nothing for this code.
    return resourceTable(session, CST_RESOURCE_GRID, n, 0);
}
