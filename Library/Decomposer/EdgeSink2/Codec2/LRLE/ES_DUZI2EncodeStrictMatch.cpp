/*
 * Binds the shared strict-match stage to the duzi2 family. The forms are a compile-time constant
 * passed as a template argument, so the configuring function given to ES2_NewStrictMatch already
 * carries them and the stage's creator takes no family parameter.
 */
#include "ES_DUZI2EncodeStrictMatch.h"

namespace {

constexpr Es2StrictForms forms = ES2_StrictFormsOf<Es2Family::duzi2>(
    "Library\\Decomposer\\EdgeSink2\\Codec2\\LRLE\\src\\ES_DUZI2EncodeStrictMatch", 349);

}

Es2StrictMatch* ES2_CreateDUZI2StrictMatch(const EsPixelFormat* format1, const Es2PlaneParams* params1,
                                           const EsPixelFormat* format2, const Es2PlaneParams* params2,
                                           const EsComponentSpec* descriptor, const uint8_t* classTable,
                                           HB_HostContext* memory)
{
    return ES2_NewStrictMatch(ES2_ConfigureStrictMatchWith<forms>, format1, params1, format2, params2, descriptor,
                              classTable, memory);
}
