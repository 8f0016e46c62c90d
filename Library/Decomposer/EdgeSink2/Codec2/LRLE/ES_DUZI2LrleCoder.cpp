/*
 * Creates, selects, opens and frees the record shared by the three coder variants. A new coder
 * gets its variant's page routines, while the four record slots hold refusing functions until a
 * page start installs a form, so an early token gets -1 instead of a call through an unset
 * pointer.
 */
#include "ES_DUZI2LrleCoder.h"

#include "Imager/HBS_HostContext.h"

namespace {

int32_t refuseToken(Es2LrleCoder*, int32_t, int32_t, const uint8_t*)
{
    return -1;
}

int32_t refusePair(Es2LrleCoder*, int32_t, int32_t, const uint8_t*, int32_t, int32_t, const uint8_t*)
{
    return -1;
}

int32_t refuseHead(Es2LrleCoder*, int32_t, int32_t)
{
    return -1;
}

int32_t refuseValues(Es2LrleCoder*, int32_t, const uint8_t*)
{
    return -1;
}

}

Es2LrleCoder* ES2_NewLrleCoder(int32_t buffers, int32_t (*startPage)(Es2LrleCoder*, int32_t),
                               int32_t (*endPage)(Es2LrleCoder*), int32_t planeBits1, int32_t attributeCode1,
                               const EsPixelFormat* format1, const Es2PlaneParams* params1, int32_t planeBits2,
                               int32_t attributeCode2, const EsPixelFormat* format2, const Es2PlaneParams* params2,
                               HB_StreamArray* output, HB_HostContext* memory)
{
    auto* coder = ES2_AllocCoder<Es2LrleCoder>(memory, buffers);
    if (coder == nullptr)
        return nullptr;
    coder->StartPage = startPage;
    coder->EndPage = endPage;
    coder->PutToken = refuseToken;
    coder->PutTokenPair = refusePair;
    coder->PutPatternHead = refuseHead;
    coder->PutPatternValues = refuseValues;
    coder->Destroy = ES2_DestroyLrleCoder;
    coder->first = ES2_MakeCoderSet(params1, planeBits1, attributeCode1, format1);
    coder->second = ES2_MakeCoderSet(params2, planeBits2, attributeCode2, format2);
    coder->output = output;
    coder->memory = memory;
    return coder;
}

const EsPixelFormat* ES2_SelectLrleSet(Es2LrleCoder* coder, int32_t planeFlag)
{
    coder->planeFlag = planeFlag;
    // A nonzero flag picks the first set, zero the second. Flag and set are stored even when null
    // is returned, so a failed selection still replaces the previous one.
    coder->selected = planeFlag != 0 ? coder->first : coder->second;
    return coder->selected.attributeBits == 0 ? coder->selected.format : nullptr;
}

void ES2_OpenLrlePage(Es2LrleCoder* coder, int32_t streams)
{
    // May be lower than the number of buffers allocated: a one-byte page in plane interleave opens
    // 1 of its 4.
    coder->streamCount = streams;
    ES2_OpenStreams(coder->output, coder->streams, streams);
}

int32_t ES2_DestroyLrleCoder(Es2LrleCoder* coder)
{
    HB_HostContext* memory = coder->memory;
    // All five entries are passed whatever the variant allocated, so the record need not keep its
    // buffer count. The streams go first because their array lies inside the coder freed next.
    ES2_FreeStreams(memory, coder->streams, ES2_LRLE_MAX_STREAMS);
    HBS_Free(memory, coder);
    return 0;
}
