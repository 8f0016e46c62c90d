#include "ES_DUZI2EncodeStrictMatch.h"

#include "EdgeSink2/Codec2/ES2_StrictMatchForms.h"
#include "EdgeSink2/Codec2/LRLE/ES_DUZI2EncodeHuffmanPixelInterleave.h"
#include "EdgeSink2/Codec2/LRLE/ES_DUZI2EncodeHuffmanPlaneInterleave.h"
#include "EdgeSink2/Codec2/LRLE/ES_DUZI2EncodeHuffmanSymbolSeparation.h"

namespace {

constexpr Es2StrictForms forms = ES2_StrictFormsOf<Es2Family::duzi2>(
    "Library\\Decomposer\\EdgeSink2\\Codec2\\LRLE\\src\\ES_DUZI2EncodeStrictMatch", 349);

int32_t configure(Es2StrictMatch* s, int32_t width, int32_t height, int32_t planeFlag, int32_t fill)
{
    return ES2_ConfigureStrictMatch(s, &forms, width, height, planeFlag, fill);
}

}

Es2StrictMatch* ES2_CreateDUZI2StrictMatch(const EsPixelFormat* format1, const Es2PlaneParams* params1,
                                           const EsPixelFormat* format2, const Es2PlaneParams* params2,
                                           const EsComponentSpec* descriptor, const uint8_t* classTable,
                                           HB_HostContext* memory)
{
    Es2StrictMatch* s =
        ES2_NewStrictMatch(&forms, format1, params1, format2, params2, descriptor, classTable, memory);
    if (s == nullptr)
        return nullptr;
    s->Configure = configure;
    return s;
}

Es2LrleCoder* ES2_CreateDUZI2Coder(int32_t planeBits1, int32_t attributeCode1, const EsPixelFormat* format1,
                                   const Es2PlaneParams* params1, int32_t planeBits2, int32_t attributeCode2,
                                   const EsPixelFormat* format2, const Es2PlaneParams* params2,
                                   HB_StreamArray* output, const uint8_t* levelTable, HB_HostContext* memory)
{
    Es2LrleCoderFactory create = ES2_SelectCoderVariant<Es2LrleCoderFactory>(
        params1, params2, ES2_CreateDUZI2PixelCoder, ES2_CreateDUZI2PlaneCoder, ES2_CreateDUZI2SymbolCoder);
    if (create == nullptr)
        return nullptr;
    return create(planeBits1, attributeCode1, format1, params1, planeBits2, attributeCode2, format2, params2, output,
                  levelTable, memory);
}
