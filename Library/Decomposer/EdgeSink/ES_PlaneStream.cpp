/*
 * Drives a group of temp streams, one per colour plane, through the ordinary stream slots. Most
 * calls are forwarded to the planes in order and stop at the first one that fails, so earlier
 * planes may already have acted. Direct writes are the exception and go to the set's own target.
 * The set owns its planes and destroys them with itself, while callers can borrow single planes to
 * write them separately.
 */
#include "ES_PlaneStream.h"

#include "ES_SpoolStream.h"
#include "Imager/HBS_HostContext.h"

namespace {

// Colour planes of a page; more would be a caller's mistake, not a format.
constexpr int32_t maxPlanes = 16;

// Relies on base being the first member of EsPlaneStream.
EsPlaneStream* asPlanes(EsStream* s)
{
    return reinterpret_cast<EsPlaneStream*>(s);
}

int32_t planesOpen(EsStream* s, uint8_t* buffer, int32_t length, int32_t mode, uint64_t target)
{
    EsPlaneStream* set = asPlanes(s);
    s->target = target;
    // The buffer is cut into equal parts: 1000 bytes for 3 planes give blocks of 333 at offsets 0,
    // 333 and 666, with the last byte left over. A null buffer is passed on as null to each plane.
    int32_t block = length / set->planeCount;
    for (int32_t i = 0; i < set->planeCount; ++i) {
        EsStream* plane = set->planes[i];
        uint8_t* part = buffer != nullptr ? buffer + i * block : nullptr;
        if (int32_t result = plane->Open(plane, part, block, mode, target); result != 0)
            return result;
    }
    return 0;
}

// The slot to call is a template argument, so each instantiation has the plain function type that
// Sync, Commit and Flush need.
template <int32_t (*EsStream::*Slot)(EsStream*)>
int32_t eachPlane(EsStream* s)
{
    EsPlaneStream* set = asPlanes(s);
    for (int32_t i = 0; i < set->planeCount; ++i) {
        EsStream* plane = set->planes[i];
        if (int32_t result = (plane->*Slot)(plane); result != 0)
            return result;
    }
    return 0;
}

// The length is that of one plane, and bytes must hold planeCount such rows back to back. For 3
// planes and a length of 100, plane 2 reads from byte 200. The result is still the single length.
int32_t planesWrite(EsStream* s, const void* bytes, int32_t length)
{
    EsPlaneStream* set = asPlanes(s);
    for (int32_t i = 0; i < set->planeCount; ++i) {
        EsStream* plane = set->planes[i];
        if (plane->Write(plane, static_cast<const uint8_t*>(bytes) + i * length, length) != length)
            return 0;
    }
    return length;
}

int32_t planesWriteDirect(EsStream* s, const void* bytes, int32_t length)
{
    return ES_WritePrinter(s->write, s->target, bytes, length);
}

// Reading is refused for a set.
int32_t planesRead(EsStream*, void*, int32_t)
{
    return -1;
}

// A negative answer from a plane is returned as it is, so it cannot be hidden in the sum.
int32_t planesQuery(EsStream* s, int32_t what)
{
    EsPlaneStream* set = asPlanes(s);
    int32_t sum = 0;
    for (int32_t i = 0; i < set->planeCount; ++i) {
        EsStream* plane = set->planes[i];
        int32_t answer = plane->Query(plane, what);
        if (answer < 0)
            return answer;
        sum += answer;
    }
    return sum;
}

int32_t planesEnsure(EsStream* s, int32_t count)
{
    EsPlaneStream* set = asPlanes(s);
    int32_t each = count / set->planeCount;
    for (int32_t i = 0; i < set->planeCount; ++i) {
        EsStream* plane = set->planes[i];
        if (plane->Ensure(plane, each) < each)
            return -1;
    }
    return count;
}

// The made argument says how many planes exist, so a half-built set is torn down without touching
// unfilled slots. The array itself may be null if its allocation failed.
void freeSet(EsPlaneStream* set, int32_t made)
{
    HB_HostContext* context = set->base.context;
    for (int32_t i = 0; i < made; ++i)
        set->planes[i]->Destroy(set->planes[i]);
    if (set->planes != nullptr)
        HBS_Free(context, set->planes);
    ES_StreamFree(&set->base);
}

int32_t planesDestroy(EsStream* s)
{
    // A held stream is left whole, and the call still reports success.
    if (!s->held)
        freeSet(asPlanes(s), asPlanes(s)->planeCount);
    return 0;
}

}

// Also resets the slots of each plane, so the planes must exist before this is called.
void ES_SetPlaneStreamOps(EsStream* s)
{
    s->Open = planesOpen;
    s->Sync = eachPlane<&EsStream::Sync>;
    s->Commit = eachPlane<&EsStream::Commit>;
    s->Read = planesRead;
    s->Write = planesWrite;
    s->WriteDirect = planesWriteDirect;
    s->Flush = eachPlane<&EsStream::Flush>;
    s->Query = planesQuery;
    s->Ensure = planesEnsure;
    s->Destroy = planesDestroy;
    EsPlaneStream* set = asPlanes(s);
    for (int32_t i = 0; i < set->planeCount; ++i)
        ES_SetTempStreamOps(set->planes[i]);
}

EsStream* ES_CreatePlaneStream(int32_t bufferSize, int32_t planeCount, HB_WriteFunction write,
                               HB_HostContext* context)
{
    // The lower bound keeps the divisions by planeCount in the slots valid.
    if (planeCount < 1 || planeCount > maxPlanes || bufferSize < 0)
        return nullptr;
    EsStream* s = ES_StreamAllocate(sizeof(EsPlaneStream), ES_STREAM_PLANES, 0, write, context);
    if (s == nullptr)
        return nullptr;
    EsPlaneStream* set = asPlanes(s);
    set->planeCount = planeCount;
    set->planes = static_cast<EsStream**>(HBS_Alloc(context, uint32_t(planeCount * sizeof(EsStream*))));
    if (set->planes == nullptr) {
        freeSet(set, 0);
        return nullptr;
    }
    for (int32_t i = 0; i < planeCount; ++i) {
        set->planes[i] = ES_CreateTempStream(bufferSize, write, context);
        if (set->planes[i] == nullptr) {
            // Slot i is null here, so only the i planes before it are destroyed.
            freeSet(set, i);
            return nullptr;
        }
    }
    ES_SetPlaneStreamOps(s);
    return s;
}

// The stream returned is borrowed; the set still destroys it.
EsStream* ES_StreamPlane(EsStream* s, int32_t i)
{
    if (s == nullptr || s->kind != ES_STREAM_PLANES || i < 0 || i >= asPlanes(s)->planeCount)
        return nullptr;
    return asPlanes(s)->planes[i];
}

int32_t ES_StreamPlaneCount(EsStream* s)
{
    return s != nullptr && s->kind == ES_STREAM_PLANES ? asPlanes(s)->planeCount : 0;
}
