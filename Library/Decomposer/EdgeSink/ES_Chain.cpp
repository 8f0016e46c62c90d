/*
 * Builds an encoder with filters linked in front of it, fills the slots of the stages and checks
 * that neighbouring stages fit together. A chain grows from its end: the encoder is made first and
 * a filter is created with the stage that follows it, so building and checking walk the id list
 * backwards, while filling slots walks forwards along the next links. A 0 ends the id list early,
 * and ids behind it are ignored.
 */
#include "ES_Chain.h"

#include "ES_LinePool.h"
#include "ES_Registry.h"

int32_t ES_CountFilters(const int32_t filterIds[ES_CHAIN_FILTERS])
{
    int32_t n = 0;
    while (n < ES_CHAIN_FILTERS && filterIds[n] != 0)
        ++n;
    return n;
}

// For filters only: the cast reads the word after the slots as the next stage, which an encoder
// does not promise to keep there.
EsEncoder* ES_NextStage(EsEncoder* filter)
{
    return reinterpret_cast<EsFilterHead*>(filter)->next;
}

EsEncoder* ES_CreateChain(const int32_t filterTypes[ES_CHAIN_FILTERS], const int32_t filterParams[ES_CHAIN_FILTERS],
                          const int32_t inputFormats[ES_CHAIN_FILTERS], int32_t encoderType, int32_t option,
                          int32_t inputFormat, int32_t planeBits1, int32_t attributeCode1,
                          const EsPixelFormat* format1, int32_t planeBits2, int32_t attributeCode2,
                          const EsPixelFormat* format2, EsLinePool* pool, EsStream* output, EsStream* second,
                          HB_HostContext* context)
{
    if (filterTypes == nullptr || filterParams == nullptr || inputFormats == nullptr)
        return nullptr;
    int32_t n = ES_CountFilters(filterTypes);
    EsEncoder* stage = ES_CreateEncoder(encoderType, option, inputFormat, planeBits1, attributeCode1, format1,
                                        planeBits2, attributeCode2, format2, pool, output, second, context);
    if (stage == nullptr)
        return nullptr;
    // For ids {5, 7, 0, ...} filter 7 is created in front of the encoder and filter 5 in front of
    // 7, so stage is the head of a complete shorter chain after each turn.
    for (int32_t i = n - 1; i >= 0; --i) {
        EsEncoder* filter = ES_CreateFilter(filterTypes[i], filterParams[i], inputFormats[i], planeBits1,
                                            attributeCode1, format1, planeBits2, attributeCode2, format2, stage,
                                            pool, context);
        if (filter == nullptr) {
            // The encoder's Destroy gives back the reference the caller handed it, which the
            // caller gives back again on failure: it needs one of its own to give.
            ES_AddLinePoolRef(pool);
            stage->Destroy(stage); // a filter's Destroy takes the stages behind it along
            return nullptr;
        }
        stage = filter;
    }
    return stage;
}

void ES_SetFilterChainOps(EsEncoder* head, const EdgeSinkSpec* spec)
{
    if (head == nullptr || spec == nullptr)
        return;
    // The spec must list the filters this chain was built from: its count alone decides which
    // stage is treated as the encoder.
    EsEncoder* stage = head;
    for (int32_t i = 0; i < ES_CountFilters(spec->filterIds); ++i) {
        ES_SetFilterTypeOps(stage, spec->filterIds[i]);
        stage = ES_NextStage(stage);
        if (stage == nullptr)
            return;
    }
    ES_SetEncoderOps(stage, spec);
}

int32_t ES_CheckFilterChain(const int32_t filterTypes[ES_CHAIN_FILTERS], int32_t encoderType)
{
    const EsComponentSpec* after = ES_GetEncoderSpec(encoderType);
    if (after == nullptr || filterTypes == nullptr)
        return 0;
    for (int32_t i = ES_CountFilters(filterTypes) - 1; i >= 0; --i) {
        const EsComponentSpec* filter = ES_GetFilterSpec(filterTypes[i]);
        if (filter == nullptr || (filter->outputFormats & after->inputFormats) == 0)
            return 0;
        after = filter;
    }
    // Equality, not a bit test: a first stage with inputFormats 3 (runs and interleaved) gives 0.
    // With an empty list this tests the encoder itself.
    return after->inputFormats == ES_FORMAT_RUNS ? 1 : 0;
}
