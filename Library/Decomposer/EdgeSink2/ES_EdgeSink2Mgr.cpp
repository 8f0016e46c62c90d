/*
 * Builds an output chain in a fixed order: the merged spec describes one shared line pool, then
 * come the output formatter, the intermediate formatter, the reader stream, the decoder and last
 * the Distributor, which receives them all. The pool is shared by counted references, one for each
 * of the two formatters and one for the decoder. When a component cannot be made, its reference is
 * given back and undo destroys what already exists. After creation the manager only forwards job
 * and plane calls to the Distributor, until ES2_DestroyManager takes the chain down.
 */
#include "ES_EdgeSink2Mgr.h"

#include <climits>

#include "EdgeSink/Codec/ES_OVRADecoder.h"
#include "ES2_Front.h"
#include "ES2_Registry.h"
#include "EdgeSink/ES_Distributor.h"
#include "EdgeSink/ES_LinePool.h"
#include "EdgeSink/ES_Message.h"
#include "EdgeSink/ES_Registry.h"
#include "EdgeSink/ES_Stream.h"
#include "EdgeSink/SIF_LevelTables.h"
#include "Imager/HBS_HostContext.h"
#include "Imager/HB_OutputSink.h"

namespace {

constexpr const char* modulePath = "Library\\Decomposer\\EdgeSink2\\src\\ES_EdgeSink2Mgr";
constexpr int32_t reservedLines = 2; // the decoder's reference line and the line it builds

// A component without a Destroy slot is reported and left.
template <typename Component>
void destroyComponent(HB_HostContext* context, Component* component, int32_t line)
{
    // Null means the component was not made. ES2_CreateManager clears the record first, so a
    // half-built manager can go through the same teardown as a complete one.
    if (component == nullptr)
        return;
    if (component->Destroy != nullptr)
        component->Destroy(component);
    else
        ES_ReportFailure(context, modulePath, line);
}

// Every component the manager holds goes through its own Destroy; the pool goes with the last.
void destroyComponents(EdgeSink2Manager* m)
{
    destroyComponent(m->memoryContext, m->outputFormatter, 335);
    destroyComponent(m->memoryContext, m->intermediateFormatter, 344);
    destroyComponent(m->memoryContext, m->readerStream, 353);
    destroyComponent(m->memoryContext, m->decoder, 362);
}

// Ends a failed ES2_CreateManager and supplies its null result. It releases no pool reference
// itself: a caller still holding one for a component that was not made must release it first. The
// distributor needs no handling, because making it is the last step that can fail.
EdgeSink2Manager* undo(EdgeSink2Manager* m)
{
    destroyComponents(m);
    HBS_Free(m->memoryContext, m);
    return nullptr;
}

// A reference for a component about to be made; given back when the component is not.
bool takePoolReference(EdgeSink2Manager* m, int32_t line)
{
    if (ES_AddLinePoolRef(m->linePool) != nullptr)
        return true;
    ES_ReportFailure(m->memoryContext, modulePath, line);
    return false;
}

}

// The sum is built in a local, so the caller's result stays untouched when 0 is returned. Only a
// null argument or a failed first merge gives 0.
int32_t ES2_MergeManagerSpecs(EsComponentSpec* result, const EdgeSinkSpec* spec1, const EdgeSinkSpec* spec2)
{
    EsComponentSpec merged;
    if (result == nullptr || spec1 == nullptr || spec2 == nullptr ||
        ES2_MergeSpecs(&merged, spec1->filterIds, spec1->encoderId) == 0)
        return 0;
    ES2_CombineSpecs(1, &merged, ES2_GetEncoderSpecAny(spec2->encoderId));
    ES2_CombineSpecs(0, &merged, ES2_GetEncoderSpec2(spec2->encoderId));
    (void)ES2_CheckFormatterSpec(spec1, &merged);
    // Added after the merging, so the two lines come on top of the count it produced: a merged
    // count of 6 becomes 8.
    merged.lines += reservedLines;
    *result = merged;
    return 1;
}

EdgeSink2Manager* ES2_CreateManager(int32_t maxPageWidth, int32_t maxPageHeight, int32_t bytesPerPixel,
                                    int32_t resolutionX, int32_t resolutionY, const EdgeSinkSpec* spec1,
                                    const EdgeSinkSpec* spec2, const Es2PlaneParams* planeParams,
                                    HB_StreamArray* outputA, HB_StreamArray* inputA, HB_StreamArray* outputB,
                                    HB_StreamArray* inputB, HB_StreamArray* further, HB_OutputSink* sink,
                                    HB_HostContext* memoryContext, HB_Session* session)
{
    if (spec1 == nullptr || spec2 == nullptr || sink == nullptr)
        return nullptr;
    // Fetched once and handed to both the intermediate formatter and the reader stream.
    HB_WriteFunction write = sink->GetWriteFunction(sink);
    auto* m = static_cast<EdgeSink2Manager*>(HBS_Alloc(memoryContext, sizeof(EdgeSink2Manager)));
    if (m == nullptr) {
        ES_ReportFailure(memoryContext, modulePath, 86);
        return nullptr;
    }
    *m = EdgeSink2Manager{};
    m->maxPageWidth = maxPageWidth;
    m->maxPageHeight = maxPageHeight;
    m->bytesPerPixel = bytesPerPixel;
    m->resolutionX = resolutionX;
    m->resolutionY = resolutionY;
    // The chain is built from these two copies, and it is their addresses that go to the
    // components, so the caller's own spec records need not outlive this call.
    m->spec1 = *spec1;
    m->spec2 = *spec2;
    m->memoryContext = memoryContext;

    EsComponentSpec merged;
    if (ES2_MergeManagerSpecs(&merged, &m->spec1, &m->spec2) == 0) {
        ES_ReportFailure(memoryContext, modulePath, 118);
        ES_FormatMessage(memoryContext, "EdgeSink : Filter spec Error\n");
        return undo(m);
    }
    m->linePool = ES_CreateLinePool(memoryContext, maxPageWidth, maxPageHeight, bytesPerPixel, &merged);
    if (m->linePool == nullptr) {
        ES_ReportFailure(memoryContext, modulePath, 153);
        return undo(m);
    }
    // The pool's first reference goes to the output chain.
    m->outputFormatter = ES2_CreateFormatter(&m->spec1, m->linePool, resolutionX, resolutionY, planeParams, outputA,
                                             inputA, outputB, inputB, further, sink, SIF_GetLevelTable(),
                                             SIF_GetLevelTable2(), memoryContext, session);
    if (m->outputFormatter == nullptr) {
        ES_ReportFailure(memoryContext, modulePath, 179);
        // No output formatter took over the first reference, so it is given back here; undo then
        // finds only null components.
        ES_ReleaseLinePool(m->linePool);
        return undo(m);
    }

    if (!takePoolReference(m, 194))
        return undo(m);
    m->intermediateFormatter =
        ES_CreateFormatter(&m->spec2, m->linePool, 0, write, resolutionX, resolutionY, memoryContext);
    if (m->intermediateFormatter == nullptr) {
        ES_ReportFailure(memoryContext, modulePath, 210);
        // Gives back the second reference only. The first belongs to the output formatter, which
        // undo destroys.
        ES_ReleaseLinePool(m->linePool);
        return undo(m);
    }

    // The plane count is widened first, so the product is formed in 64 bits: 4 planes of 20000
    // pixels at 4 bytes give 320000. A product that is zero, negative or above INT32_MAX skips the
    // creation and leaves readerStream null, which the next test treats as a failure.
    int64_t readerBytes = int64_t(ES_GetEncoderPlaneCount(m->spec2.encoderId)) * maxPageWidth * bytesPerPixel;
    if (readerBytes > 0 && readerBytes <= INT32_MAX)
        m->readerStream = ES_CreateStream(ES_STREAM_READER, int32_t(readerBytes), bytesPerPixel, write, memoryContext);
    if (m->readerStream == nullptr) {
        ES_ReportFailure(memoryContext, modulePath, 232);
        return undo(m);
    }

    if (!takePoolReference(m, 243))
        return undo(m);
    EsPlaneParams set1 = ES_SpecPlaneSet(&m->spec2, 1);
    EsPlaneParams set2 = ES_SpecPlaneSet(&m->spec2, 0);
    m->decoder = ES_CreateOVRADecoder(set1.planeBits, set1.attributeCode, &set1.format, set2.planeBits,
                                      set2.attributeCode, &set2.format, m->linePool, m->readerStream, nullptr,
                                      memoryContext);
    if (m->decoder == nullptr) {
        ES_ReleaseLinePool(m->linePool);
        return undo(m);
    }
    ES_SetOVRADecoderOps(m->decoder, &m->spec2);

    m->distributor = ES_CreateDistributor(&m->spec1, m->outputFormatter, &m->spec2, m->intermediateFormatter,
                                          m->readerStream, m->decoder, m->linePool, memoryContext);
    if (m->distributor == nullptr)
        return undo(m);
    return m;
}

// Returns 0 with or without a manager. The record is freed last because the components, the
// distributor and the memory context are all read out of it.
int32_t ES2_DestroyManager(EdgeSink2Manager* m)
{
    if (m == nullptr)
        return 0;
    destroyComponents(m);
    ES_DestroyDistributor(m->distributor);
    HBS_Free(m->memoryContext, m);
    return 0;
}

// A null manager gives null, and the job and plane functions below pass that on to the Distributor
// as it is.
EsDistributor* ES2_GetDistributor(const EdgeSink2Manager* m)
{
    return m != nullptr ? m->distributor : nullptr;
}

int32_t ES2_StartJob(EdgeSink2Manager* m, const HB_OutputLocation* location, int32_t value1, int32_t value2)
{
    return ES_DistributorStartJob(ES2_GetDistributor(m), location, value1, value2);
}

int32_t ES2_EndJob(EdgeSink2Manager* m, int32_t value1, int32_t value2, int32_t value3)
{
    return ES_DistributorEndJob(ES2_GetDistributor(m), value1, value2, value3);
}

int32_t ES2_StartPlane(EdgeSink2Manager* m, int32_t planeFlag, const EsPageAttributes* page)
{
    return ES_DistributorStartPlane(ES2_GetDistributor(m), planeFlag, page);
}

int32_t ES2_EndPlane(EdgeSink2Manager* m, int64_t value)
{
    return ES_DistributorEndPlane(ES2_GetDistributor(m), value);
}
