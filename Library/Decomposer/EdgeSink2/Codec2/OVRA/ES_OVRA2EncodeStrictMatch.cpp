/*
 * Creates the strict-match stage with this family's forms and connects it to the encoder's
 * move-to-front order.
 */
#include "ES_OVRA2EncodeStrictMatch.h"

namespace {

constexpr Es2StrictForms forms = ES2_StrictFormsOf<Es2Family::ovra2>(
    "Library\\Decomposer\\EdgeSink2\\Codec2\\OVRA\\src\\ES_OVRA2EncodeStrictMatch", 353);

}

Es2StrictMatch* ES2_CreateOVRA2StrictMatch(int32_t* const* moveToFront, const int32_t* places,
                                           const EsPixelFormat* format1, const Es2PlaneParams* params1,
                                           const EsPixelFormat* format2, const Es2PlaneParams* params2,
                                           const EsComponentSpec* descriptor, const uint8_t* classTable,
                                           HB_HostContext* memory)
{
    Es2StrictMatch* s = ES2_NewStrictMatch(ES2_ConfigureStrictMatchWith<forms>, format1, params1, format2, params2,
                                           descriptor, classTable, memory);
    if (s != nullptr) {
        // The stage gets pointers to the caller's arrays, not copies, so it sees every reordering
        // the encoder makes between matches. The arrays must outlive the stage.
        s->moveToFront = moveToFront;
        s->places = places;
    }
    return s;
}
