/*
 * Picks, by pixel type, the byte ranges and the matching instances of the near match and the error
 * feedback, so that a caller settles the type once and not for each pixel. Each range function has
 * a partner that returns the code for the same bytes; a change to one must be made in the other
 * too.
 */
#include "ES_SQ21Encode_MAEM.h"

#include "EdgeSink/ES_Message.h"

namespace {

constexpr const char* modulePath = "Library\\Decomposer\\EdgeSink\\Codec\\Square21\\src\\ES_SQ21Encode_MAEM";

// Drops x, since the result already points at the pixel. A return of 0 may still have changed it:
// when bytes 1 to 3 are taken but byte 0 differs, pixel and error are already written.
template <int S, int First, int Count>
int32_t nearMatch(int32_t, Sq21MatchResult* r, int8_t* error, Sq21Predictor* const* order, int32_t* position,
                  int32_t tolerance)
{
    return ES_SQ21NearMatchOf<S, First, Count>(r, error, order, position, tolerance);
}

template <int S, int First, int Count>
void feedback(uint8_t* pixel, const int8_t* error, const int32_t offsets[4])
{
    ES_SQ21FeedbackOf<S, First, Count>(pixel, error, offsets);
}

}

Sq21ByteRange ES_SQ21NearRange(int32_t pixelType)
{
    switch (pixelType) {
    case SQ21_GREY:
        return {0, 1};
    case SQ21_FOUR:
        return {0, 4};
    case SQ21_RGB_LOW:
    case SQ21_RGB_ATTRIBUTE:
        return {0, 3};
    case SQ21_RGB_HIGH:
    case SQ21_ATTRIBUTE_RGB:
        return {1, 3};
    default:
        return {0, 0};
    }
}

// The types matched on bytes 1 to 3 are fed over all four: the near match stores error 0 for byte
// 0, so its errors add nothing there.
Sq21ByteRange ES_SQ21FeedRange(int32_t pixelType)
{
    switch (pixelType) {
    case SQ21_GREY:
        return {0, 1};
    case SQ21_RGB_LOW:
    case SQ21_RGB_ATTRIBUTE:
        return {0, 3};
    case SQ21_FOUR:
    case SQ21_RGB_HIGH:
    case SQ21_ATTRIBUTE_RGB:
        return {0, 4};
    default:
        return {0, 0};
    }
}

Sq21NearMatch ES_SQ21GetNearMatch(int32_t pixelType)
{
    switch (pixelType) {
    case SQ21_GREY:
        return nearMatch<1, 0, 1>;
    case SQ21_FOUR:
        return nearMatch<4, 0, 4>;
    case SQ21_RGB_LOW:
    case SQ21_RGB_ATTRIBUTE:
        return nearMatch<4, 0, 3>;
    case SQ21_RGB_HIGH:
    case SQ21_ATTRIBUTE_RGB:
        return nearMatch<4, 1, 3>;
    default:
        return nullptr;
    }
}

// An unknown type is reported here, while ES_SQ21GetNearMatch returns null silently.
Sq21ErrorFeedback ES_SQ21GetErrorFeedback(int32_t pixelType, int32_t, HB_HostContext* session)
{
    switch (pixelType) {
    case SQ21_GREY:
        return feedback<1, 0, 1>;
    case SQ21_RGB_LOW:
    case SQ21_RGB_ATTRIBUTE:
        return feedback<4, 0, 3>;
    case SQ21_FOUR:
    case SQ21_RGB_HIGH:
    case SQ21_ATTRIBUTE_RGB:
        return feedback<4, 0, 4>;
    default:
        ES_ReportFailure(session, modulePath, 98);
        return nullptr;
    }
}
