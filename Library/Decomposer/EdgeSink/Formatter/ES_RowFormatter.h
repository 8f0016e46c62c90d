// What the formatters that hand each page's rows to one stage (their encoder, or the first filter
// of their chain) do alike: the record's life, the plane sets, the page start, the rows. Their
// records name these fields alike (EsVrnFormatter, EsPdfFormatter); a Traits class names the
// record, and says what differs:
//   using Record;                          the formatter's record, EsFormatter first
//   static EsEncoder* stage(Record*);      where the rows go
//   static bool reorders(const Record*);   whether rows are put in the plane's component order
//   static int32_t invert(const Record*);  passed on to the reordering
//   static void release(Record*);          frees what the record holds beyond the stage and stream
#pragma once
#include <cstdint>

#include "EdgeSink/ES_LinePool.h"
#include "EdgeSink/ES_Reorder.h"
#include "EdgeSink/ES_Stage.h"
#include "EdgeSink/ES_Stream.h"
#include "Imager/HBS_HostContext.h"

template <class Traits>
struct EsRowFormatter {
    using Record = typename Traits::Record;

    static Record* of(EsFormatter* f)
    {
        return reinterpret_cast<Record*>(f);
    }

    // A cleared record from the session holding the spec, the pool and the session; null when
    // the session has no room.
    static Record* allocate(const EdgeSinkSpec* spec, EsLinePool* pool, HB_HostContext* context)
    {
        auto* r = static_cast<Record*>(HBS_Alloc(context, sizeof(Record)));
        if (r == nullptr)
            return nullptr;
        *r = Record{};
        r->memory = context;
        r->spec = *spec;
        r->pool = pool;
        return r;
    }

    // A record whose stage could not be made: its stream and itself go back; null.
    static EsFormatter* abandon(Record* r)
    {
        r->stream->Destroy(r->stream);
        HBS_Free(r->memory, r);
        return nullptr;
    }

    // The last of a create: the resolutions, no plane selected yet.
    static void finish(Record* r, int32_t resolutionX, int32_t resolutionY)
    {
        r->resolutionX = resolutionX;
        r->resolutionY = resolutionY;
        r->planeBits = ES_NO_PLANE_SELECTED;
    }

    // The formatter's own slots with the shared ones.
    static void setSlots(EsFormatter* f, decltype(EsFormatter::StartJob) startJob, decltype(EsFormatter::EndJob) endJob,
                         decltype(EsFormatter::StartPlane) startPlane, decltype(EsFormatter::StartPage) startPage,
                         decltype(EsFormatter::EndPage) endPage)
    {
        *f = EsFormatter{startJob, endJob, startPlane, endPlane, startPage, endPage, getLineNode, writeLine, destroy};
    }

    // The set of the colour flag becomes the plane; its index.
    static int32_t selectSet(Record* r, int32_t colourFlag)
    {
        const int32_t select = colourFlag != 0 ? 1 : 0;
        r->planeBits = r->sets[select].planeBits;
        r->planeFormat = &r->sets[select].format;
        return select;
    }

    static int32_t endPlane(EsFormatter* f, int64_t)
    {
        Record* r = of(f);
        r->planeBits = ES_NO_PLANE_SELECTED;
        r->planeFormat = nullptr;
        EsEncoder* stage = Traits::stage(r);
        return stage->Reset(stage);
    }

    // The page's fields and reorder table, its stream opened and its stage started; -1 when the
    // rows are reordered and no table fits, else what the stream or the stage answers.
    static int32_t openPage(Record* r, uint8_t* buffer, int32_t length, int32_t width, int32_t height,
                            const EsPixelFormat* format, const EsSpoolDescriptors* output)
    {
        r->pageFormat = *format;
        r->width = width;
        r->height = height;
        r->linesWritten = 0;
        r->pagePlaneFormat = *r->planeFormat;
        const bool reorders = Traits::reorders(r);
        if (ES_BuildReorderTable(&r->pageFormat, &r->pagePlaneFormat, r->reorder) != 0 && reorders)
            return -1;
        const uint64_t target = output != nullptr ? uint64_t(output->first) : 0;
        if (int32_t result = r->stream->Open(r->stream, buffer, length, ES_STREAM_WRITE, target); result != 0)
            return result;
        // Reordered rows reach the stage in the plane's format.
        EsEncoder* stage = Traits::stage(r);
        return stage->StartPage(stage, width, height, reorders ? &r->pagePlaneFormat : format);
    }

    static EsLineNode* getLineNode(EsFormatter* f)
    {
        EsEncoder* stage = Traits::stage(of(f));
        return stage->GetLineNode(stage);
    }

    static int32_t writeLine(EsFormatter* f, EsLineNode* node)
    {
        Record* r = of(f);
        // A node the stage never takes goes back to the pool here.
        if (Traits::reorders(r) && ES_ReorderLineNode(node, r->pageFormat.components, r->pagePlaneFormat.components,
                                                      r->reorder, Traits::invert(r)) != 0) {
            ES_PutLineNode(r->pool, node);
            return 1;
        }
        EsEncoder* stage = Traits::stage(r);
        if (stage->EncodeLine(stage, node) < 0)
            return 2;
        ++r->linesWritten;
        return 0;
    }

    static int32_t destroy(EsFormatter* f)
    {
        Record* r = of(f);
        EsEncoder* stage = Traits::stage(r);
        if (stage->Destroy(stage) != 0)
            return 1;
        if (r->stream->Destroy(r->stream) != 0)
            return 2;
        Traits::release(r);
        HBS_Free(r->memory, r);
        return 0;
    }
};
