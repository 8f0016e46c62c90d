/*
 * Turns rows of 8-bit components into one-bit planes by comparing them with a threshold screen
 * from the host. SelectPlane chooses between one plane and four and loads the screen, and it must
 * precede StartPage, which installs the one row handler that suits the input format. Each handler
 * screens all planes of a row at the same screen row, then passes a plane buffer to the next stage
 * and advances the row counter. Runs, interleaved pixels and separate planes differ only in where
 * the pixels are read and whether a new buffer is needed.
 */
#include "SIF_ES_FilterHalftone.h"

#include "ES_Message.h"
#include "ES_NullEncoder.h"
#include "Imager/HBS_HostContext.h"
#include "SIF_FilterTable.h"

namespace {

constexpr const char* modulePath = ".\\src\\SIF_ES_FilterHalftone";

SIF_HalftoneFilter* asHalftone(EsEncoder* e)
{
    return reinterpret_cast<SIF_HalftoneFilter*>(e);
}

bool colour(const SIF_HalftoneFilter* h)
{
    // Selection 0 means four planes; any other value means one. startPage refuses to run without a
    // selection, so the row handlers see 0 or 1.
    return h->selected == 0;
}

// Screens the runs of a node into one plane. -1 when the runs do not tile the row exactly.
int32_t screenRuns(SIF_HalftoneFilter* h, const EsLineNode* node, int32_t plane, int32_t stride, uint8_t* out)
{
    SifBitWriter w;
    SIF_Halftone_StartRow(&w, &h->screens[plane], h->rowCounter, out);
    // A failure can leave out partly written, so the caller has to discard the buffer.
    if (SIF_Halftone_Runs(&w, node, plane, stride, h->width) != 0)
        return -1;
    SIF_Halftone_Finish(&w);
    return 0;
}

// pixels: the plane's first byte, stride bytes to the next pixel.
void screenRow(SIF_HalftoneFilter* h, const uint8_t* pixels, int32_t plane, int32_t stride, uint8_t* out)
{
    SifBitWriter w;
    SIF_Halftone_StartRow(&w, &h->screens[plane], h->rowCounter, out);
    SIF_Halftone_Pixels(&w, pixels, stride, h->width);
    SIF_Halftone_Finish(&w);
}

int32_t planeCount(const SIF_HalftoneFilter* h)
{
    return colour(h) ? SIF_HALFTONE_PLANES : 1;
}

int32_t handOn(SIF_HalftoneFilter* h, EsPlaneBuffer* buffer)
{
    // Counted once per row and not per plane, so all planes of a row use the same screen row. It
    // advances even if the next stage reports an error.
    ++h->rowCounter;
    return h->next->EncodeBuffer(h->next, buffer);
}

int32_t encodeLineNode(EsEncoder* e, EsLineNode* node)
{
    SIF_HalftoneFilter* h = asHalftone(e);
    EsPlaneBuffer* buffer = ES_GetPlaneBuffer(h->pool, colour(h) ? 1 : 0);
    if (buffer == nullptr) {
        // The node belongs to this function from the call on and goes back to the pool on every
        // path, failures included.
        ES_PutLineNode(h->pool, node);
        return -1;
    }
    const int32_t planes = planeCount(h);
    const int32_t stride = colour(h) ? 4 : 1;
    for (int32_t i = 0; i < planes; ++i) {
        if (screenRuns(h, node, i, stride, buffer->planes[i]) != 0) {
            ES_PutLineNode(h->pool, node);
            ES_PutPlaneBuffer(h->pool, buffer);
            return -1;
        }
    }
    ES_PutLineNode(h->pool, node);
    return handOn(h, buffer);
}

int32_t encodeInterleaved(EsEncoder* e, EsPlaneBuffer* received)
{
    SIF_HalftoneFilter* h = asHalftone(e);
    EsPlaneBuffer* buffer = ES_GetPlaneBuffer(h->pool, 1);
    if (buffer == nullptr)
        return -1;
    const int32_t planes = planeCount(h);
    // Component i of pixel x lies at x * planes + i: with four planes, component 2 of pixel 5 is
    // byte 22.
    for (int32_t i = 0; i < planes; ++i)
        screenRow(h, received->planes[0] + i, i, planes, buffer->planes[i]);
    ES_PutPlaneBuffer(h->pool, received);
    return handOn(h, buffer);
}

// Bits overwrite the start of their own plane: byte k is written only after pixels 8k..8k+7
// were read.
int32_t encodePlanarInPlace(EsEncoder* e, EsPlaneBuffer* buffer)
{
    SIF_HalftoneFilter* h = asHalftone(e);
    const int32_t planes = planeCount(h);
    // The received buffer itself travels on, so this path takes nothing from the pool and cannot
    // run short of buffers.
    for (int32_t i = 0; i < planes; ++i)
        screenRow(h, buffer->planes[i], i, 1, buffer->planes[i]);
    return handOn(h, buffer);
}

int32_t selectPlane(EsEncoder* e, int32_t select, HB_Session* session)
{
    SIF_HalftoneFilter* h = asHalftone(e);
    h->session = session;
    h->selected = select != 0 ? 1 : 0;
    // A non-zero selection takes the first format, zero the second. The pointer refers into this
    // same struct, which therefore must not be copied or moved while a plane is selected.
    h->selectedFormat = select != 0 ? &h->format1 : &h->format2;
    SifScreen screen;
    if (SIF_ReadScreen(SIF_GetFilterTable(h->screenNumber, session, SIF_TABLE_SCREEN), &screen) != 0)
        return -1;
    // One host screen serves every plane; each keeps its own copy.
    for (SifScreen& planeScreen : h->screens)
        planeScreen = screen;
    return h->next->SelectPlane(h->next, select, session);
}

int32_t reset(EsEncoder* e)
{
    SIF_HalftoneFilter* h = asHalftone(e);
    h->selected = ES_NO_PLANE_SELECTED;
    // Clearing the format makes startPage fail until a plane is selected again.
    h->selectedFormat = nullptr;
    return h->next->Reset(h->next);
}

int32_t startPage(EsEncoder* e, int32_t width, int32_t height, const EsPixelFormat*)
{
    SIF_HalftoneFilter* h = asHalftone(e);
    if (h->selectedFormat == nullptr)
        return -1;
    // Rows come in and go out through the pool's buffers: a page must fit them.
    const EsLinePool* pool = h->pool;
    // The left margin is taken from the usable width: a pool row of 5000 with a margin of 100
    // admits pages up to 4900. Colour also needs four bytes per pixel in the pool's rows.
    if (width < 0 || width > pool->rowWidth - pool->leftMargin || (colour(h) && pool->bytesPerPixel < 4))
        return -1;
    h->width = width;
    h->height = height;
    // Each page begins at the screen's first row, whatever the height of the page before.
    h->rowCounter = 0;
    // Both slots return to their stubs first, so a handler from an earlier page cannot remain
    // beside the new one.
    e->EncodeLine = ES_StubEncodeLine;
    e->EncodeBuffer = ES_StubEncodeBuffer;
    if (h->inputFormat == ES_FORMAT_RUNS)
        e->EncodeLine = encodeLineNode;
    else if (h->inputFormat == ES_FORMAT_INTERLEAVED)
        e->EncodeBuffer = encodeInterleaved;
    else if (h->inputFormat == ES_FORMAT_PLANAR)
        e->EncodeBuffer = encodePlanarInPlace;
    // The next stage receives the format chosen at selection; the one passed in by the caller is
    // ignored.
    return h->next->StartPage(h->next, width, height, h->selectedFormat);
}

int32_t destroy(EsEncoder* e)
{
    SIF_HalftoneFilter* h = asHalftone(e);
    // The filter owns the stage after it, so destroying the first stage takes down the rest of the
    // chain before this filter's pool reference and memory are released.
    if (h->next != nullptr)
        h->next->Destroy(h->next);
    ES_ReleaseLinePool(h->pool);
    HBS_Free(h->context, h);
    return 0;
}

}

EsEncoder* SIF_CreateHalftoneFilter(int32_t screenNumber, int32_t inputFormat, int32_t, const EsPixelFormat* format1,
                                    int32_t, const EsPixelFormat* format2, EsEncoder* next, EsLinePool* pool,
                                    HB_HostContext* context)
{
    if (format1 == nullptr || format2 == nullptr || next == nullptr || pool == nullptr)
        return nullptr;
    // A number that names no screen would fail every page; refuse it while the chain is built.
    if (!SIF_FilterTableNumberOk(screenNumber, SIF_TABLE_SCREEN)) {
        ES_ReportFailure(context, modulePath, 180);
        return nullptr;
    }
    auto* h = static_cast<SIF_HalftoneFilter*>(HBS_Alloc(context, sizeof(SIF_HalftoneFilter)));
    if (h == nullptr)
        return nullptr;
    *h = SIF_HalftoneFilter{};
    h->next = next;
    h->spec = SIF_HALFTONE_SPEC;
    // Formats are bits, and the input format must share at least one with those the descriptor
    // accepts.
    if ((inputFormat & h->spec.inputFormats) == 0) {
        ES_ReportFailure(context, modulePath, 134);
        HBS_Free(context, h);
        return nullptr;
    }
    h->screenNumber = screenNumber;
    h->context = context;
    h->inputFormat = inputFormat;
    h->format1 = *format1;
    h->format2 = *format2;
    h->selected = ES_NO_PLANE_SELECTED;
    // The reference is taken after the last check that can fail, so the error exits have none to
    // release. They leave next untouched, and it stays with the caller.
    h->pool = ES_AddLinePoolRef(pool);
    SIF_SetHalftoneOps(&h->ops);
    return &h->ops;
}

void SIF_SetHalftoneOps(EsEncoder* e)
{
    e->SelectPlane = selectPlane;
    e->Reset = reset;
    e->StartPage = startPage;
    e->EndPage = ES_ForwardEndPage;
    e->GetLineNode = ES_ForwardGetLineNode;
    e->Reserved = ES_ForwardReserved;
    // Rows have no real handler until startPage knows the page and picks one.
    e->EncodeLine = ES_StubEncodeLine;
    e->EncodeBuffer = ES_StubEncodeBuffer;
    e->Destroy = destroy;
}
