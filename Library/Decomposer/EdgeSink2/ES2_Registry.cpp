/*
 * Looks up, creates and wires the stages of an encoding chain by id. Encoders from 0x2100 and
 * filters from 0x3000 go to the printer registry, the three second-generation encoders come from a
 * local table, and the Any lookups pass lower ids to the first-generation registry. A chain is
 * built backwards from an encoder the caller already has, since each filter is created with the
 * stage it feeds. Refilling slots walks the finished chain forwards, in step with the filter list,
 * and ends at the encoder. The only data held here is constant.
 */
#include "ES2_Registry.h"

#include "Codec2/ES_Null2Encoder.h"
#include "EdgeSink/ES_Chain.h"
#include "EdgeSink/ES_LinePool.h"
#include "EdgeSink/ES_Registry.h"
#include "EdgeSink/SIF_Registry.h"
#include "Codec2/LRLE/ES_DUZI2Encoder.h"
#include "Codec2/OVRA/ES_OVRA2Encoder.h"

namespace {

// One encoder of the local table: its descriptor is handed out by address, and setOps can refill
// the slots of an existing encoder without creating it again.
struct EncoderRow {
    int32_t id;
    int32_t planes;
    EsComponentSpec spec;
    Es2EncoderFactory create;
    EsStageOps setOps;
};

constexpr EsComponentSpec bandEncoderSpec = {1, 0, 1, 0, 32, 3, 1, 1};

// Ids here must stay below 0x2100, because the lookups test for printer encoders first and would
// never reach a higher row.
const EncoderRow encoderRows[] = {
    {0x2000, 1, ES_NULL2_ENCODER_SPEC, ES2_CreateNull2Encoder, ES2_SetNull2EncoderOps},
    {0x2001, 2, bandEncoderSpec, ES2_CreateOVRA2Encoder, ES2_SetOVRA2EncoderOps},
    {0x2002, 2, bandEncoderSpec, ES2_CreateDUZI2Encoder, ES2_SetDUZI2EncoderOps},
};

bool isPrinterEncoder(int32_t id)
{
    return id >= ES2_FIRST_PRINTER_ENCODER;
}

using FilterFactory = EsEncoder* (*)(int32_t, int32_t, int32_t, int32_t, int32_t, const EsPixelFormat*, int32_t,
                                     int32_t, const EsPixelFormat*, EsEncoder*, EsLinePool*, HB_HostContext*);

// Stands in as the Destroy of a stage that must survive when the filters in front of it are taken
// down.
int32_t noDestroy(EsEncoder*)
{
    return 0;
}

// Builds from the last filter of the list to the first, each in front of the one before.
EsEncoder* buildFilters(FilterFactory create, EsEncoder* downstream, const int32_t filterIds[ES_CHAIN_FILTERS],
                        const int32_t filterParams[ES_CHAIN_FILTERS], const int32_t inputFormats[ES_CHAIN_FILTERS],
                        int32_t planeBits1, int32_t attributeCode1, const EsPixelFormat* format1, int32_t planeBits2,
                        int32_t attributeCode2, const EsPixelFormat* format2, EsLinePool* pool,
                        HB_HostContext* context)
{
    // A null downstream is refused even for an empty list, so a null result always means failure
    // and never an empty chain.
    if (downstream == nullptr || filterIds == nullptr || filterParams == nullptr || inputFormats == nullptr)
        return nullptr;
    EsEncoder* stage = downstream;
    EsEncoder* first = nullptr; // the filter right in front of downstream
    // With filters A, B and C, C is created first on downstream, then B on C, then A on B. With no
    // filters the loop is skipped and downstream itself is returned.
    for (int32_t i = ES_CountFilters(filterIds) - 1; i >= 0; --i) {
        EsEncoder* filter = create(filterIds[i], filterParams[i], inputFormats[i], planeBits1, attributeCode1,
                                   format1, planeBits2, attributeCode2, format2, stage, pool, context);
        if (filter == nullptr) {
            // If the very first creation fails, stage is still the caller's downstream, so nothing
            // may be destroyed.
            if (first != nullptr) {
                // A filter's Destroy takes its next stage along; downstream is not ours to end.
                EsEncoder end{};
                // This local end stage owns nothing and only has to live until the Destroy call
                // below returns.
                end.Destroy = noDestroy;
                // The filter next to downstream is cut off from it before the teardown. If A fails
                // after C and B were built, first is C and stage is B: C now points to end, and
                // destroying B takes C along and stops there. The cast relies on a filter's record
                // beginning with EsFilterHead.
                reinterpret_cast<EsFilterHead*>(first)->next = &end;
                stage->Destroy(stage);
            }
            return nullptr;
        }
        if (first == nullptr)
            first = filter;
        // The new filter becomes the head and thus the next stage for the filter created after it.
        stage = filter;
    }
    return stage;
}

}

const EsComponentSpec* ES2_GetEncoderSpec(int32_t id)
{
    if (isPrinterEncoder(id))
        return SIF_GetEncoderSpec(id);
    // First-generation ids have no row, so they give null here; ES2_GetEncoderSpecAny is the
    // lookup that accepts them.
    const EncoderRow* row = ES_FindRow(encoderRows, id);
    return row != nullptr ? &row->spec : nullptr;
}

const EsComponentSpec* ES2_GetEncoderSpecAny(int32_t id)
{
    return id >= ES2_FIRST_ENCODER ? ES2_GetEncoderSpec(id) : ES_GetEncoderSpec(id);
}

// Second descriptors come from the first-generation registry alone, so callers must expect null
// for every id from 0x2000 on.
const EsComponentSpec* ES2_GetEncoderSpec2(int32_t id)
{
    return id >= ES2_FIRST_ENCODER ? nullptr : ES_GetEncoderSpec2(id);
}

int32_t ES2_GetEncoderPlaneCount(int32_t id)
{
    if (isPrinterEncoder(id))
        return 1;
    const EncoderRow* row = ES_FindRow(encoderRows, id);
    return row != nullptr ? row->planes : -1;
}

int32_t ES2_GetEncoderPlaneCountAny(int32_t id)
{
    return id < ES2_FIRST_ENCODER ? ES_GetEncoderPlaneCount(id) : ES2_GetEncoderPlaneCount(id);
}

EsEncoder* ES2_CreateEncoder(int32_t id, int32_t option, int32_t inputFormat, int32_t planeBits1,
                             int32_t attributeCode1, const EsPixelFormat* format1, Es2PlaneParams* params1,
                             int32_t planeBits2, int32_t attributeCode2, const EsPixelFormat* format2,
                             Es2PlaneParams* params2, EsLinePool* pool, HB_StreamArray* output,
                             void* second, const uint8_t* levelTable, const uint8_t* levelTable2,
                             HB_HostContext* context)
{
    if (isPrinterEncoder(id))
        return SIF_CreateEncoder(id, option, inputFormat, planeBits1, attributeCode1, format1, planeBits2,
                                 attributeCode2, format2, pool, output, second, levelTable, levelTable2, context);
    const EncoderRow* row = ES_FindRow(encoderRows, id);
    if (row == nullptr)
        return nullptr;
    // The descriptor passed along points into the constant table, so it stays valid for as long as
    // the encoder may need it.
    EsEncoder* encoder = row->create(option, &row->spec, inputFormat, planeBits1, attributeCode1, format1, params1,
                                     planeBits2, attributeCode2, format2, params2, pool, output, second, levelTable,
                                     levelTable2, context);
    // The slots are filled only once creation has succeeded, with the same function that
    // ES2_SetEncoderOps uses later, so both ways leave the same slots.
    if (encoder != nullptr)
        row->setOps(encoder);
    return encoder;
}

void ES2_SetEncoderOps(EsEncoder* encoder, const EdgeSinkSpec* spec)
{
    if (encoder == nullptr || spec == nullptr)
        return;
    if (isPrinterEncoder(spec->encoderId)) {
        SIF_SetEncoderOps(encoder, spec);
        return;
    }
    // An id without a row, including a first-generation one, leaves the encoder's slots as they
    // were.
    if (const EncoderRow* row = ES_FindRow(encoderRows, spec->encoderId))
        row->setOps(encoder);
}

// Takes the first-generation route whatever the id, and leaves null arguments to the function it
// calls.
void ES2_SetEncoderOpsV1(EsEncoder* encoder, const EdgeSinkSpec* spec)
{
    ES_SetEncoderOps(encoder, spec);
}

// The attribute codes are accepted but unused, as the printer registry's creator takes none; they
// keep the signature equal to FilterFactory, so that buildFilters can call either creator.
EsEncoder* ES2_CreateFilter(int32_t id, int32_t parameter, int32_t inputFormat, int32_t planeBits1, int32_t,
                            const EsPixelFormat* format1, int32_t planeBits2, int32_t, const EsPixelFormat* format2,
                            EsEncoder* downstream, EsLinePool* pool, HB_HostContext* context)
{
    if (id < ES2_FIRST_PRINTER_FILTER)
        return nullptr;
    return SIF_CreateFilter(id, parameter, inputFormat, planeBits1, format1, planeBits2, format2, downstream, pool,
                            context);
}

EsEncoder* ES2_CreateFilterAny(int32_t id, int32_t parameter, int32_t inputFormat, int32_t planeBits1,
                               int32_t attributeCode1, const EsPixelFormat* format1, int32_t planeBits2,
                               int32_t attributeCode2, const EsPixelFormat* format2, EsEncoder* downstream,
                               EsLinePool* pool, HB_HostContext* context)
{
    // The split is at 0x2000 although printer filters begin at 0x3000. An id between them, such as
    // 0x2500, goes to ES2_CreateFilter and yields null instead of reaching the first generation.
    FilterFactory create = id >= ES2_FIRST_ENCODER ? ES2_CreateFilter : ES_CreateFilter;
    return create(id, parameter, inputFormat, planeBits1, attributeCode1, format1, planeBits2, attributeCode2,
                  format2, downstream, pool, context);
}

EsEncoder* ES2_CreateFilterChain(EsEncoder* downstream, const int32_t filterIds[ES_CHAIN_FILTERS],
                                 const int32_t filterParams[ES_CHAIN_FILTERS],
                                 const int32_t inputFormats[ES_CHAIN_FILTERS], int32_t planeBits1,
                                 int32_t attributeCode1, const EsPixelFormat* format1, int32_t planeBits2,
                                 int32_t attributeCode2, const EsPixelFormat* format2, EsLinePool* pool,
                                 HB_HostContext* context)
{
    return buildFilters(ES2_CreateFilter, downstream, filterIds, filterParams, inputFormats, planeBits1,
                        attributeCode1, format1, planeBits2, attributeCode2, format2, pool, context);
}

EsEncoder* ES2_CreateFilterChainAny(EsEncoder* downstream, const int32_t filterIds[ES_CHAIN_FILTERS],
                                    const int32_t filterParams[ES_CHAIN_FILTERS],
                                    const int32_t inputFormats[ES_CHAIN_FILTERS], int32_t planeBits1,
                                    int32_t attributeCode1, const EsPixelFormat* format1, int32_t planeBits2,
                                    int32_t attributeCode2, const EsPixelFormat* format2, EsLinePool* pool,
                                    HB_HostContext* context)
{
    return buildFilters(ES2_CreateFilterAny, downstream, filterIds, filterParams, inputFormats, planeBits1,
                        attributeCode1, format1, planeBits2, attributeCode2, format2, pool, context);
}

const EsComponentSpec* ES2_GetFilterSpec(int32_t id)
{
    return id >= ES2_FIRST_PRINTER_FILTER ? SIF_GetFilterSpec(id) : ES_GetFilterSpec(id);
}

const EsComponentSpec* ES2_GetFilterSpecAny(int32_t id)
{
    // Ids from 0x2000 to 0x2FFF end in ES_GetFilterSpec by either branch, because
    // ES2_GetFilterSpec passes everything below 0x3000 there.
    return id >= ES2_FIRST_ENCODER ? ES2_GetFilterSpec(id) : ES_GetFilterSpec(id);
}

void ES2_SetChainFilterOps(EsEncoder* head, const EdgeSinkSpec* spec)
{
    if (head == nullptr || spec == nullptr)
        return;
    // The stage and the list index must advance together, since the id that chooses the slots
    // comes from the list and not from the stage.
    EsEncoder* stage = head;
    for (int32_t i = 0; i < ES_CountFilters(spec->filterIds); ++i) {
        int32_t id = spec->filterIds[i];
        // A first-generation filter keeps its slots but is still stepped over, so the following
        // ids stay matched to their stages.
        if (id >= ES2_FIRST_PRINTER_FILTER)
            SIF_SetFilterOps(stage, spec, id);
        stage = ES_NextStage(stage);
        // A chain shorter than its list ends the walk here, before any encoder slots are set.
        if (stage == nullptr)
            return;
    }
    // After one step per filter, stage is the encoder; with an empty list it is head itself.
    ES2_SetEncoderOps(stage, spec);
}

int32_t ES2_CheckFilterChain(const int32_t filterIds[ES_CHAIN_FILTERS], int32_t encoderId)
{
    return encoderId >= ES2_FIRST_ENCODER ? 0 : ES_CheckFilterChain(filterIds, encoderId);
}

namespace {

// The two public merges differ only in the encoder lookup they pass in; filters are looked up the
// same way for both, so first-generation filter ids are accepted by either.
int32_t mergeWith(const EsComponentSpec* (*encoderSpec)(int32_t), EsComponentSpec* result,
                  const int32_t filterIds[ES_CHAIN_FILTERS], int32_t encoderId)
{
    if (filterIds == nullptr)
        return 0;
    const EsComponentSpec* filters[ES_CHAIN_FILTERS];
    // All ES_CHAIN_FILTERS entries are filled, not just those ES_CountFilters would count, so the
    // merge never reads an unset pointer.
    for (int32_t i = 0; i < ES_CHAIN_FILTERS; ++i)
        filters[i] = ES2_GetFilterSpec(filterIds[i]);
    return ES_MergeDescriptors(result, encoderSpec(encoderId), filters);
}

}

int32_t ES2_MergeSpecs(EsComponentSpec* result, const int32_t filterIds[ES_CHAIN_FILTERS], int32_t encoderId)
{
    return mergeWith(ES2_GetEncoderSpecAny, result, filterIds, encoderId);
}

int32_t ES2_MergeChainSpecs(EsComponentSpec* result, const int32_t filterIds[ES_CHAIN_FILTERS], int32_t encoderId)
{
    return mergeWith(ES2_GetEncoderSpec, result, filterIds, encoderId);
}
