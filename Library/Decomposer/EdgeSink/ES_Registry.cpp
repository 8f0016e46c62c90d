/*
 * Turns the numeric ids of an edge sink specification into working encoders, filters and
 * formatters. Three constant tables tie an id to a factory, a function that fills the stage's
 * slots and, for encoders and filters, a descriptor of what the stage needs. Each lookup by id
 * goes through ES_FindRow, so a new component is a new table row. A caller can merge a chain's
 * descriptors and check the formatter, which may enlarge that merge, before it creates the stages.
 * Nothing here changes after start-up: the tables are the only state and the created stages belong
 * to the caller.
 */
#include "ES_Registry.h"

#include <algorithm>
#include <cstring>

#include "Codec/ES_OVRAEncoder.h"
#include "Codec/ES_RGBRunEncoder.h"
#include "Codec/Square21/ES_SQ21Encoder.h"
#include "Filter/ES_FilterDiffusion.h"
#include "Filter/ES_FilterSep2Contone.h"
#include "Filter/ES_FilterTrapping.h"
#include "Formatter/ES_EdgeSinkBMP.h"
#include "Formatter/ES_EdgeSinkLineDump.h"
#include "Formatter/ES_EdgeSinkMIRTOL.h"
#include "Formatter/ES_EdgeSinkOVRA.h"
#include "Formatter/ES_EdgeSinkPDF.h"
#include "Formatter/ES_EdgeSinkOVRASep.h"
#include "Formatter/ES_EdgeSinkVRN.h"
#include "Formatter/ES_EdgeSinkZintarImage.h"
#include "SIF_ES_BostrelEncoder.h"
#include "SIF_ES_EdgeSinkVarnel.h"
#include "SIF_ES_FilterHalftone.h"

namespace {

// Ids from here up count as one-plane encoders in ES_GetEncoderPlaneCount even when no row holds
// them.
constexpr int32_t firstExtensionType = 0x1000;

// create and setOps are either both set or both null in a row. ES_CreateEncoder tests only create
// before it uses both, so a row with a factory must also have setOps.
struct EncoderRow {
    int32_t id;
    // Returned unchanged by ES_GetEncoderPlaneCount; -1 is a stored answer here as well as the one
    // for an unknown low id.
    int32_t planes;
    // When false, ES_GetEncoderSpec reports no descriptor although the row exists, and the
    // contents of spec are not used.
    bool hasSpec;
    EsComponentSpec spec;
    EsEncoderFactory create; // null: the type has no encoder
    EsStageOps setOps;
};

// As with encoders, create and setOps go together. A row with both null still supplies its
// descriptor to a merge but cannot be created.
struct FilterRow {
    int32_t id;
    EsComponentSpec spec;
    EsFilterFactory create;
    EsStageOps setOps;
};

// Formatters have no descriptor of their own. setOps is called without a null test, so every row
// must supply it.
struct FormatterRow {
    int32_t id;
    bool addsOvraEncoder; // its chain ends in a first-generation OVRA encoder of its own
    EsFormatterFactory create;
    EsFormatterOps setOps;
};

// The OVRA encoder takes the encoder option as its mode and no input format.
EsEncoder* createOvraEncoder(int32_t option, int32_t, int32_t planeBits1, int32_t attributeCode1,
                             const EsPixelFormat* format1, int32_t planeBits2, int32_t attributeCode2,
                             const EsPixelFormat* format2, EsLinePool* pool, EsStream* output, EsStream* second,
                             HB_HostContext* context)
{
    // The unnamed second argument is the input format, dropped here so that the encoder fits the
    // common factory signature.
    return ES_CreateOVRAEncoder(option, planeBits1, attributeCode1, format1, planeBits2, attributeCode2, format2,
                                pool, output, second, context);
}

// The RGB run encoder takes neither option nor parameter sets.
EsEncoder* createRgbRunEncoder(int32_t, int32_t, int32_t, int32_t, const EsPixelFormat*, int32_t, int32_t,
                               const EsPixelFormat*, EsLinePool* pool, EsStream* output, EsStream* second,
                               HB_HostContext* context)
{
    return ES_CreateRGBRunEncoder(pool, output, second, context);
}

// Square21 takes no input format either.
EsEncoder* createSquare21Encoder(int32_t option, int32_t, int32_t planeBits1, int32_t attributeCode1,
                                 const EsPixelFormat* format1, int32_t planeBits2, int32_t attributeCode2,
                                 const EsPixelFormat* format2, EsLinePool* pool, EsStream* output, EsStream* second,
                                 HB_HostContext* context)
{
    return ES_CreateSQ21Encoder(option, planeBits1, attributeCode1, format1, planeBits2, attributeCode2, format2, pool,
                                output, second, context);
}

constexpr EsComponentSpec ovraEncoderSpec = {1, 0, 1, 0, 32, 3, 1, 1};

// ES_FindRow returns the first match, so ids must be unique within a table; the order of the rows
// has no other effect. Type 3 is the row without a factory: its descriptor can be read and merged,
// but ES_CreateEncoder(3, ...) returns null.
const EncoderRow encoderRows[] = {
    {0, 1, true, ES_NULL_ENCODER_SPEC, ES_CreateNullEncoder, ES_SetNullEncoderOps},
    {1, 2, true, ovraEncoderSpec, createOvraEncoder, ES_SetOVRAEncoderOps},
    {2, 2, true, {1, 0, 2, 0, 32, 3, 1, 1}, createSquare21Encoder, ES_SetSQ21EncoderOps},
    {3, -1, true, {0, 0, -1, -1, -1, -1, 1, 1}, nullptr, nullptr},
    {4, -1, true, {1, 0, 2, 0, 0, 0, 1, 1}, createRgbRunEncoder, ES_SetRGBRunEncoderOps},
    {0x1000, 1, true, SIF_BOSTREL_SPEC, SIF_CreateBostrelEncoder, SIF_SetBostrelEncoderOps},
};

// Id 0 carries the neutral descriptor and no factory, so it can stand in a chain's type list
// without naming a filter that could be created.
const FilterRow filterRows[] = {
    {0, ES_NEUTRAL_SPEC, nullptr, nullptr},
    {1, {1, 1, 0, 0, 0, 0, 1, 1}, nullptr, nullptr},
    {2, {1, 2, 0, 0, 0, 0, 1, 1}, nullptr, nullptr},
    {3, {1, 4, 0, 0, 0, 0, 1, 1}, nullptr, nullptr},
    {4, {2, 4, 0, 0, 0, 0, 1, 1}, nullptr, nullptr},
    {5, ES_SEP2CONTONE_SPEC, ES_CreateSep2ContoneFilter, ES_SetSep2ContoneOps},
    {6, ES_DIFFUSION_SPEC, ES_CreateDiffusionFilter, ES_SetDiffusionOps},
    {7, {7, 7, 0, 0, 0, 0, 1, 1}, nullptr, nullptr},
    {8, {7, 4, 0, 1, 0, 0, 1, 1}, nullptr, nullptr},
    {9, ES_TRAP_SPEC, ES_CreateTrapFilter, ES_SetTrapOps},
    {0x1000, {1, 2, 0, 1, 0, 0, 1, 1}, SIF_CreateHalftoneFilter, SIF_SetHalftoneOps},
};

// The flag is true only for 0 and 0x2000, and ES_CheckFormatterSpec then adds the OVRA encoder's
// needs to the merged descriptor.
const FormatterRow formatterRows[] = {
    {0, true, ES_CreateOVRAFormatter, ES_SetOVRAFormatterOps},
    {0x2000, true, ES_CreateZintarImageFormatter, ES_SetZintarImageFormatterOps},
    {0x6000, false, ES_CreateOVRASepFormatter, ES_SetOVRASepFormatterOps},
    {0x6001, false, ES_CreatePDFFormatter, ES_SetPDFFormatterOps},
    {0x6002, false, ES_CreateVRNFormatter, ES_SetVRNFormatterOps},
    {0x6004, false, ES_CreateMIRTOLFormatter, ES_SetMIRTOLFormatterOps},
    {0x6005, false, ES_CreateBMPDumpFormatter, ES_SetBMPDumpFormatterOps},
    {0x6006, false, ES_CreateLineDumpFormatter, ES_SetLineDumpFormatterOps},
    {SIF_VARNEL_ROWS_FORMATTER, false, SIF_CreateVarnelFormatter1, SIF_SetVarnelFormatter1Ops},
    {SIF_VARNEL_PAGES_FORMATTER, false, SIF_CreateVarnelFormatter2, SIF_SetVarnelFormatter2Ops},
};

}

// Copies the selected six words out of the specification, so the caller may change the result
// freely. spec must not be null.
EsPlaneParams ES_SpecPlaneSet(const EdgeSinkSpec* spec, int32_t select)
{
    // A reference to the array rather than a pointer keeps its size known: sizeof words is 24
    // bytes, which the assertion below compares with the structure.
    const int32_t(&words)[6] = select != 0 ? spec->planeA : spec->planeB;
    EsPlaneParams set;
    static_assert(sizeof set == sizeof words);
    std::memcpy(&set, words, sizeof set);
    return set;
}

// The pointer leads into the constant table, so it stays valid for the whole run and must not be
// freed.
const EsComponentSpec* ES_GetEncoderSpec(int32_t type)
{
    const EncoderRow* row = ES_FindRow(encoderRows, type);
    return row != nullptr && row->hasSpec ? &row->spec : nullptr;
}

const EsComponentSpec* ES_GetEncoderSpec2(int32_t type)
{
    return type == 1 ? ES_GetEncoderSpec(1) : nullptr;
}

// A row's own value comes first and the range rule covers the rest: type 2 gives 2 and type 3
// gives -1 from their rows, type 5 has no row and gives -1, and 0x1001 has no row but gives 1.
int32_t ES_GetEncoderPlaneCount(int32_t type)
{
    if (const EncoderRow* row = ES_FindRow(encoderRows, type))
        return row->planes;
    return type >= firstExtensionType ? 1 : -1;
}

// A null specification and an unknown encoder id both end as 0, so the result alone does not tell
// them from a descriptor with no lines.
int32_t ES_GetEncoderLines(const EdgeSinkSpec* spec)
{
    const EsComponentSpec* descriptor = spec != nullptr ? ES_GetEncoderSpec(spec->encoderId) : nullptr;
    return descriptor != nullptr ? descriptor->lines : 0;
}

// Looks up the row, lets its factory build the encoder and then fills the slots. Null means an
// unknown id, a type without an encoder or a factory that failed; the caller cannot tell which
// from the result.
EsEncoder* ES_CreateEncoder(int32_t type, int32_t option, int32_t inputFormat, int32_t planeBits1,
                            int32_t attributeCode1, const EsPixelFormat* format1, int32_t planeBits2,
                            int32_t attributeCode2, const EsPixelFormat* format2, EsLinePool* pool, EsStream* output,
                            EsStream* second, HB_HostContext* context)
{
    const EncoderRow* row = ES_FindRow(encoderRows, type);
    if (row == nullptr || row->create == nullptr)
        return nullptr;
    EsEncoder* encoder = row->create(option, inputFormat, planeBits1, attributeCode1, format1, planeBits2,
                                     attributeCode2, format2, pool, output, second, context);
    // setOps writes into the stage, so it must not run when the factory returned null.
    if (encoder != nullptr)
        row->setOps(encoder);
    return encoder;
}

// Fills the slots of an encoder that already exists. The test of setOps is needed for type 3,
// whose row is found but holds null.
void ES_SetEncoderTypeOps(EsEncoder* encoder, int32_t type)
{
    const EncoderRow* row = ES_FindRow(encoderRows, type);
    if (encoder != nullptr && row != nullptr && row->setOps != nullptr)
        row->setOps(encoder);
}

void ES_SetEncoderOps(EsEncoder* encoder, const EdgeSinkSpec* spec)
{
    if (spec != nullptr)
        ES_SetEncoderTypeOps(encoder, spec->encoderId);
}

const EsComponentSpec* ES_GetFilterSpec(int32_t type)
{
    const FilterRow* row = ES_FindRow(filterRows, type);
    return row != nullptr ? &row->spec : nullptr;
}

// The two unnamed arguments are the attribute codes, which filter factories do not take.
// downstream is the stage that the new filter is linked to, so a chain is built from its encoder
// end backwards.
EsEncoder* ES_CreateFilter(int32_t type, int32_t parameter, int32_t inputFormat, int32_t planeBits1, int32_t,
                           const EsPixelFormat* format1, int32_t planeBits2, int32_t, const EsPixelFormat* format2,
                           EsEncoder* downstream, EsLinePool* pool, HB_HostContext* context)
{
    const FilterRow* row = ES_FindRow(filterRows, type);
    if (row == nullptr || row->create == nullptr)
        return nullptr;
    EsEncoder* filter =
        row->create(parameter, inputFormat, planeBits1, format1, planeBits2, format2, downstream, pool, context);
    if (filter != nullptr)
        row->setOps(filter);
    return filter;
}

// Rows such as 1 to 4 are found but have no setOps; for them the filter keeps the slots it has.
void ES_SetFilterTypeOps(EsEncoder* filter, int32_t type)
{
    const FilterRow* row = ES_FindRow(filterRows, type);
    if (filter != nullptr && row != nullptr && row->setOps != nullptr)
        row->setOps(filter);
}

// Collects one descriptor per filter position and leaves the combining to ES_MergeDescriptors.
// filterTypes must hold ES_CHAIN_FILTERS entries, since all of them are read.
int32_t ES_MergeChainSpecs(EsComponentSpec* result, const int32_t filterTypes[ES_CHAIN_FILTERS],
                           int32_t encoderType)
{
    if (filterTypes == nullptr)
        return 0;
    const EsComponentSpec* filters[ES_CHAIN_FILTERS];
    // An unknown id puts null in its position instead of being skipped, so the positions stay
    // aligned with filterTypes.
    for (int32_t i = 0; i < ES_CHAIN_FILTERS; ++i)
        filters[i] = ES_GetFilterSpec(filterTypes[i]);
    return ES_MergeDescriptors(result, ES_GetEncoderSpec(encoderType), filters);
}

// merged must not be null. The lookup needs no test because the encoder table has a row 1 with a
// descriptor; removing that row would break this function.
void ES_AddOVRAEncoderSpec(EsComponentSpec* merged)
{
    const EsComponentSpec* ovra = ES_GetEncoderSpec2(1);
    // Lines and buffers are summed because both encoders hold theirs at the same time, while one
    // margin wide enough for the larger need serves both.
    merged->lines += ovra->lines;
    merged->planeBuffers += ovra->planeBuffers;
    merged->leftMargin = std::max(merged->leftMargin, ovra->leftMargin);
    merged->rightMargin = std::max(merged->rightMargin, ovra->rightMargin);
}

// Has a side effect on merged: each call for an id that adds the OVRA encoder adds its lines and
// buffers again, so call it once per merge. A null merged asks only whether the id is known.
int32_t ES_CheckFormatterSpec(const EdgeSinkSpec* spec, EsComponentSpec* merged)
{
    const FormatterRow* row = spec != nullptr ? ES_FindRow(formatterRows, spec->formatterId) : nullptr;
    if (row == nullptr)
        return 0;
    if (row->addsOvraEncoder && merged != nullptr)
        ES_AddOVRAEncoderSpec(merged);
    return 1;
}

// Passes everything to the row's factory and returns its result as it is. The row's setOps is not
// run here; ES_SetFormatterOps applies it to an existing formatter.
EsFormatter* ES_CreateFormatter(const EdgeSinkSpec* spec, EsLinePool* pool, int32_t printerFlag,
                                HB_WriteFunction write, int32_t resolutionX, int32_t resolutionY,
                                HB_HostContext* context)
{
    const FormatterRow* row = spec != nullptr ? ES_FindRow(formatterRows, spec->formatterId) : nullptr;
    if (row == nullptr)
        return nullptr;
    return row->create(spec, pool, printerFlag, write, resolutionX, resolutionY, context);
}

int32_t ES_SetFormatterOps(EsFormatter* formatter, int32_t id)
{
    const FormatterRow* row = ES_FindRow(formatterRows, id);
    if (formatter == nullptr || row == nullptr)
        return 0;
    row->setOps(formatter);
    return 1;
}
