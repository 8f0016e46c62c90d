#include "ES_OVRA2EncodeStrictMatch.h"

#include "EdgeSink2/Codec2/ES2_StrictMatchForms.h"
#include "EdgeSink2/Codec2/OVRA/ES_OVRA2EncodeHuffmanPixelInterleave.h"
#include "EdgeSink2/Codec2/OVRA/ES_OVRA2EncodeHuffmanPlaneInterleave.h"
#include "EdgeSink2/Codec2/OVRA/ES_OVRA2EncodeHuffmanSymbolSeparation.h"

namespace {

constexpr Es2StrictForms forms = ES2_StrictFormsOf<Es2Family::ovra2>(
    "Library\\Decomposer\\EdgeSink2\\Codec2\\OVRA\\src\\ES_OVRA2EncodeStrictMatch", 353);

int32_t configure(Es2StrictMatch* s, int32_t width, int32_t height, int32_t planeFlag, int32_t fill)
{
    return ES2_ConfigureStrictMatch(s, &forms, width, height, planeFlag, fill);
}

}

Es2StrictMatch* ES2_CreateOVRA2StrictMatch(int32_t* const* moveToFront, const int32_t* places,
                                           const EsPixelFormat* format1, const Es2PlaneParams* params1,
                                           const EsPixelFormat* format2, const Es2PlaneParams* params2,
                                           const EsComponentSpec* descriptor, const uint8_t* classTable,
                                           HB_HostContext* memory)
{
    Es2StrictMatch* s =
        ES2_NewStrictMatch(&forms, format1, params1, format2, params2, descriptor, classTable, memory);
    if (s == nullptr)
        return nullptr;
    s->Configure = configure;
    s->moveToFront = moveToFront;
    s->places = places;
    return s;
}

Es2HuffmanCoder* ES2_CreateOVRA2Coder(int32_t planeBits1, int32_t attributeCode1, const EsPixelFormat* format1,
                                      const Es2PlaneParams* params1, int32_t planeBits2, int32_t attributeCode2,
                                      const EsPixelFormat* format2, const Es2PlaneParams* params2,
                                      HB_StreamArray* output, const uint8_t* levelTable, HB_HostContext* memory)
{
    Es2HuffmanCoderFactory create = ES2_SelectCoderVariant<Es2HuffmanCoderFactory>(
        params1, params2, ES2_CreateOVRA2PixelCoder, ES2_CreateOVRA2PlaneCoder, ES2_CreateOVRA2SymbolCoder);
    if (create == nullptr)
        return nullptr;
    return create(planeBits1, attributeCode1, format1, params1, planeBits2, attributeCode2, format2, params2, output,
                  levelTable, memory);
}
