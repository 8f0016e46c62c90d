/*
 * Serves a fake session's buffer and number lookups from tables held by the test. getBuffer
 * receives the session and finds its owner there, but getNumber is given none, so it relies on a
 * file-scope pointer to the most recently built object.
 */
#include "SifTestResources.h"

#include <algorithm>

namespace {
SifTestResources* numbered = nullptr;
}

SifTestResources::SifTestResources()
{
    session_.session.getBuffer = getBuffer;
    session_.session.getNumber = getNumber;
    session_.owner = this;
    numbered = this;
}

SifTestResources::~SifTestResources()
{
    // An older object's end must not cut off a newer one.
    if (numbered == this)
        numbered = nullptr;
}

int32_t SifTestResources::getNumber(int32_t code, int32_t id)
{
    if (numbered == nullptr)
        return 0;
    auto found = numbered->numbers_.find({code, id});
    return found == numbered->numbers_.end() ? 0 : found->second;
}

const void* SifTestResources::getBuffer(int32_t code, int32_t table, int32_t kind, void* session)
{
    SifTestResources* self = reinterpret_cast<Session*>(session)->owner;
    // Misses are counted too.
    ++self->requests_;
    self->lastKind_ = kind;
    auto found = self->tables_.find({code, table});
    return found == self->tables_.end() ? nullptr : found->second.data();
}

std::vector<uint8_t> SifMakeScreen(int32_t width, int32_t height, int32_t shift, const std::vector<uint8_t>& thresholds)
{
    // The first 12 bytes are header: three 16-bit values, low byte first, then six bytes left at
    // 0xEE. Width 300 is stored as 0x2C, 0x01.
    std::vector<uint8_t> table(12 + thresholds.size(), 0xEE);
    const uint16_t header[3] = {uint16_t(width), uint16_t(height), uint16_t(shift)};
    for (int32_t i = 0; i < 3; ++i) {
        table[size_t(2 * i)] = uint8_t(header[i]);
        table[size_t(2 * i + 1)] = uint8_t(header[i] >> 8);
    }
    std::copy(thresholds.begin(), thresholds.end(), table.begin() + 12);
    return table;
}
