/*
 * Chooses the strict match by pixel size from the colour space, so that one pointer type serves
 * both 1-byte and 4-byte pixels.
 */
#include "ES_SQ21Encode_StrictMatch.h"

#include "EdgeSink/ES_Message.h"

namespace {

constexpr const char* modulePath = "Library\\Decomposer\\EdgeSink\\Codec\\Square21\\src\\ES_SQ21Encode_StrictMatch";

template <int S>
int32_t strictMatch(int32_t x, Sq21MatchQuery* q, int32_t* position, Sq21MatchResult* r)
{
    return ES_SQ21StrictMatchOf<S>(x, q, position, r);
}

}

Sq21StrictMatch ES_SQ21GetStrictMatch(const EsPixelFormat* format, HB_HostContext* session)
{
    // A null format becomes -1, which fits neither range and so ends in the reported failure.
    int32_t space = format != nullptr ? format->colourSpace : -1;
    if (space == 0 || space == 1)
        return strictMatch<1>;
    if (space >= 2 && space <= 4)
        return strictMatch<4>;
    ES_ReportFailure(session, modulePath, 449);
    return nullptr;
}
