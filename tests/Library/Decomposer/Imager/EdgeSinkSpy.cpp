/*
 * Stores the arguments of the edge-sink manager's entry points in one shared record, then passes
 * the calls on to the real functions unless told to refuse. A test sets the answers it wants in
 * that record before it drives the session, and reads the recorded values afterwards. The record
 * lives as long as the process, so it has to be reset between tests, and before the answers are
 * set.
 */
#include "EdgeSinkSpy.h"

#include <cstring>

#include "SpyLog.h"

namespace {

EdgeSinkSpy spy;

}

EdgeSinkSpy& EdgeSinkSpy_Get()
{
    return spy;
}

void EdgeSinkSpy_Reset()
{
    // Clears the answers together with the recorded values, so settings made earlier are lost.
    // References from EdgeSinkSpy_Get stay valid, as the object is assigned in place.
    spy = EdgeSinkSpy{};
}

EdgeSinkSpec EdgeSinkSpy_PlainSpec()
{
    EdgeSinkSpec spec{};
    spec.encoderId = 1;
    const int32_t plane[6] = {8, 0, 2, 4, 2, 1};
    std::memcpy(spec.planeA, plane, sizeof plane);
    std::memcpy(spec.planeB, plane, sizeof plane);
    return spec;
}

extern "C" {

// The linker pairs these functions by mangled name, parameter types included: if a signature
// changes, both the __real_ and the __wrap_ name must change with it.
EdgeSink2Manager* __real__Z17ES2_CreateManageriiiiiPK12EdgeSinkSpecS1_PK14Es2PlaneParamsP14HB_StreamArrayS6_S6_S6_S6_P13HB_OutputSinkP14HB_HostContextP10HB_Session(
    int32_t, int32_t, int32_t, int32_t, int32_t, const EdgeSinkSpec*, const EdgeSinkSpec*, const Es2PlaneParams*,
    HB_StreamArray*, HB_StreamArray*, HB_StreamArray*, HB_StreamArray*, HB_StreamArray*, HB_OutputSink*,
    HB_HostContext*, HB_Session*);
int32_t __real__Z12ES2_StartJobP16EdgeSink2ManagerPK17HB_OutputLocationii(EdgeSink2Manager*,
                                                                         const HB_OutputLocation*, int32_t, int32_t);
int32_t __real__Z10ES2_EndJobP16EdgeSink2Manageriii(EdgeSink2Manager*, int32_t, int32_t, int32_t);
int32_t __real__Z14ES2_StartPlaneP16EdgeSink2ManageriPK16EsPageAttributes(EdgeSink2Manager*, int32_t,
                                                                           const EsPageAttributes*);
int32_t __real__Z12ES2_EndPlaneP16EdgeSink2Managerl(EdgeSink2Manager*, int64_t);

EdgeSink2Manager* __wrap__Z17ES2_CreateManageriiiiiPK12EdgeSinkSpecS1_PK14Es2PlaneParamsP14HB_StreamArrayS6_S6_S6_S6_P13HB_OutputSinkP14HB_HostContextP10HB_Session(
    int32_t maxPageWidth, int32_t maxPageHeight, int32_t bytesPerPixel, int32_t resolutionX, int32_t resolutionY,
    const EdgeSinkSpec* spec1, const EdgeSinkSpec* spec2, const Es2PlaneParams* planeParams, HB_StreamArray* outputA,
    HB_StreamArray* inputA, HB_StreamArray* outputB, HB_StreamArray* inputB, HB_StreamArray* further,
    HB_OutputSink* sink, HB_HostContext* context, HB_Session* session)
{
    if (spec1 != nullptr)
        spy.spec1 = *spec1;
    // From here on only pointers are kept, so what they point to must still exist when a test
    // follows them.
    spy.planeParams = planeParams;
    HB_StreamArray* arrays[4] = {outputA, inputA, outputB, inputB};
    std::memcpy(spy.streamArrays, arrays, sizeof arrays);
    spy.further = further;
    spy.sink = sink;
    spy.sinkWrite = sink != nullptr ? sink->GetWriteFunction(sink) : nullptr;
    spy.owner = session;
    // The refusal comes after the recording, so the arguments can still be checked; spy.manager
    // then keeps its earlier value.
    if (spy.refuseManager)
        return nullptr;
    // The recorded spec1 stays the session's own even when the plain one is built. This local is
    // gone once the call returns.
    EdgeSinkSpec plain = EdgeSinkSpy_PlainSpec();
    spy.manager =
        __real__Z17ES2_CreateManageriiiiiPK12EdgeSinkSpecS1_PK14Es2PlaneParamsP14HB_StreamArrayS6_S6_S6_S6_P13HB_OutputSinkP14HB_HostContextP10HB_Session(
            maxPageWidth, maxPageHeight, bytesPerPixel, resolutionX, resolutionY, spy.buildPlainChain ? &plain : spec1,
            spec2, planeParams, outputA, inputA, outputB, inputB, further, sink, context, session);
    return spy.manager;
}

int32_t __wrap__Z12ES2_StartJobP16EdgeSink2ManagerPK17HB_OutputLocationii(EdgeSink2Manager* manager,
                                                                         const HB_OutputLocation* location,
                                                                         int32_t value1, int32_t value2)
{
    if (location != nullptr)
        spy.jobLocation = *location;
    spy.startJobValues[0] = value1;
    spy.startJobValues[1] = value2;
    return __real__Z12ES2_StartJobP16EdgeSink2ManagerPK17HB_OutputLocationii(manager, location, value1, value2);
}

int32_t __wrap__Z10ES2_EndJobP16EdgeSink2Manageriii(EdgeSink2Manager* manager, int32_t value1, int32_t value2,
                                                    int32_t value3)
{
    spy.endJobValues[0] = value1;
    spy.endJobValues[1] = value2;
    spy.endJobValues[2] = value3;
    // Taken before the real call: with 7 calls logged by now and one more to follow, the final
    // count is 8 and this value is 8 - 1.
    spy.endJobAtImagerCall = SpyLog_Get().callCount;
    return __real__Z10ES2_EndJobP16EdgeSink2Manageriii(manager, value1, value2, value3);
}

int32_t __wrap__Z14ES2_StartPlaneP16EdgeSink2ManageriPK16EsPageAttributes(EdgeSink2Manager* manager,
                                                                           int32_t planeFlag,
                                                                           const EsPageAttributes* page)
{
    spy.planeFlag = planeFlag;
    if (page != nullptr)
        spy.pageAttributes = *page;
    // The real call runs even when a test overrides the answer: with startPlaneResult 7 the caller
    // gets 7 after the manager has done its part. Zero means no override, so a real failure cannot
    // be turned into success.
    int32_t result = __real__Z14ES2_StartPlaneP16EdgeSink2ManageriPK16EsPageAttributes(manager, planeFlag, page);
    return spy.startPlaneResult != 0 ? spy.startPlaneResult : result;
}

int32_t __wrap__Z12ES2_EndPlaneP16EdgeSink2Managerl(EdgeSink2Manager* manager, int64_t value)
{
    spy.endPlaneValue = value;
    int32_t result = __real__Z12ES2_EndPlaneP16EdgeSink2Managerl(manager, value);
    return spy.endPlaneResult != 0 ? spy.endPlaneResult : result;
}
}
