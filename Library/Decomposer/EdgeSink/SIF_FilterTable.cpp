/*
 * Turns a filter id and a table number into a request to the host: a fixed list supplies the
 * resource code, number base and kind, and the session's getBuffer fetches the table. The number
 * check can also be called without a session.
 */
#include "SIF_FilterTable.h"

#include "Imager/HBS_Session.h"

namespace {

struct TableRequest {
    int32_t id;
    int32_t code;
    int32_t base; // added to the table number
    int32_t kind;
};

constexpr TableRequest requests[] = {
    {SIF_TABLE_SCREEN, SIF_RESOURCE_SCREENS, SIF_SCREEN_TABLE_BASE, 0},
    {0x3001, 104, 0, 0},
    {0x3002, 105, 0, 0},
    {0x3004, 106, 0, 0},
    {0x3005, SIF_RESOURCE_SCREENS, SIF_SCREEN_TABLE_BASE, 1},
};

const TableRequest* requestFor(int32_t id)
{
    for (const TableRequest& r : requests)
        if (r.id == id)
            return &r;
    return nullptr;
}

bool numberOk(const TableRequest& r, int32_t number)
{
    // Added in 64 bits so the sum cannot overflow: with base 3000 the highest number accepted is
    // 2147480647.
    return number >= 0 && int64_t(r.base) + number <= INT32_MAX;
}

}

const void* SIF_GetFilterTable(int32_t number, HB_Session* session, int32_t id)
{
    if (session == nullptr || session->getBuffer == nullptr)
        return nullptr;
    const TableRequest* r = requestFor(id);
    if (r == nullptr || !numberOk(*r, number))
        return nullptr;
    return session->getBuffer(r->code, r->base + number, r->kind, session);
}

bool SIF_FilterTableNumberOk(int32_t number, int32_t id)
{
    const TableRequest* r = requestFor(id);
    return r != nullptr && numberOk(*r, number);
}
