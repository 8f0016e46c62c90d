/*
 * Fetches colour tables through the session's buffer callback, passing on its pointer as it comes.
 * CST_HostTablesPresent makes the same requests as a table build ahead of time and reports whether
 * they all succeed.
 */
#include "CST_HostTables.h"

#include "CST_ColorBlock.h"
#include "Imager/HBS_Session.h"

namespace {

const uint8_t* resourceTable(HB_Session* session, int32_t code, int32_t table, int32_t kind)
{
    // A session without a callback gives null, the same answer callers act on for a missing table.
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

bool CST_HostTablesPresent(const HB_ColorBlock* block, HB_Session* session)
{
    if (block == nullptr)
        return false;
    if ((block->controlFlags & CST_SKIP_BUILD) == CST_SKIP_BUILD)
        return true;
    bool curves = false;
    for (uint32_t flags : block->classFlags)
        curves = curves || (flags & CST_NO_CURVES) == 0;
    if (curves && SIF_GetColorTable(session, 0, 0) == nullptr)
        return false;
    for (int t = 0; t < CST_CLASS_COUNT; ++t) {
        // Gray curves are asked for in all three classes as soon as one class wants curves,
        // because the build copies curves for all of them.
        if (curves && SIF_GetColorTable(session, block->tables[t].grayCurveIndex, 1) == nullptr)
            return false;
        if ((block->classFlags[t] & CST_SIMPLE_INKS) == 0 && SIF_GetChannelTable(session, block->tables[t].gridTable) == nullptr)
            return false;
    }
    return true;
}
