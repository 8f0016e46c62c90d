/*
 * Supplies ready-made slots for stages that have nothing of their own to do in a call. The stubs
 * answer with a fixed value, while the forwarders fetch the next stage and call its slot of the
 * same name, with that stage as self. No state is kept here.
 */
#include "ES_Stage.h"

namespace {

// Holds only for records laid out like EsFilterHead with next already set; in another encoder the
// word read here means something else.
EsEncoder* nextOf(EsEncoder* self)
{
    return reinterpret_cast<EsFilterHead*>(self)->next;
}

}

int32_t ES_StubEncodeLine(EsEncoder*, EsLineNode*)
{
    return -1;
}

int32_t ES_StubEncodeBuffer(EsEncoder*, EsPlaneBuffer*)
{
    return -1;
}

int32_t ES_StubReserved(EsEncoder*)
{
    return 0;
}

int32_t ES_FormatterNoStartPlane(EsFormatter*, int32_t, const EsPageAttributes*)
{
    return 0;
}

int32_t ES_FormatterNoEndPlane(EsFormatter*, int64_t)
{
    return 0;
}

EsLineNode* ES_StubGetLineNode(EsEncoder*)
{
    return nullptr;
}

int32_t ES_ForwardSelectPlane(EsEncoder* self, int32_t select, HB_Session* session)
{
    EsEncoder* next = nextOf(self);
    return next->SelectPlane(next, select, session);
}

int32_t ES_ForwardReset(EsEncoder* self)
{
    EsEncoder* next = nextOf(self);
    return next->Reset(next);
}

int32_t ES_ForwardStartPage(EsEncoder* self, int32_t width, int32_t height, const EsPixelFormat* format)
{
    EsEncoder* next = nextOf(self);
    return next->StartPage(next, width, height, format);
}

int32_t ES_ForwardEndPage(EsEncoder* self)
{
    EsEncoder* next = nextOf(self);
    return next->EndPage(next);
}

EsLineNode* ES_ForwardGetLineNode(EsEncoder* self)
{
    EsEncoder* next = nextOf(self);
    return next->GetLineNode(next);
}

int32_t ES_ForwardReserved(EsEncoder* self)
{
    EsEncoder* next = nextOf(self);
    return next->Reserved(next);
}
