/*
 * Passes rows on to an output stream without compressing them, either from line nodes or from
 * packed or planar buffers. A record carries two parameter sets, and one must be selected before a
 * page can start, since the page's format is checked against it. The page start then fixes
 * rowBytes, which every later write uses as its exact length, and the page end syncs the streams.
 * Each encode call consumes the node or buffer it is given by putting it back in the pool, whether
 * or not the write worked.
 */
#include "ES_NullEncoder.h"

#include "ES_Message.h"
#include "ES_PlaneStream.h"
#include "Imager/HBS_HostContext.h"

namespace {

constexpr const char* modulePath = "Library\\Decomposer\\EdgeSink\\Codec\\src\\ES_NullEncoder";

// Valid because ops is the first member of the record, so a pointer to one is a pointer to the
// other.
EsNullEncoder* asNull(EsEncoder* e)
{
    return reinterpret_cast<EsNullEncoder*>(e);
}

int32_t startPage(EsEncoder* e, int32_t width, int32_t height, const EsPixelFormat* format)
{
    // Indexed by the difference code of the format check. Entry 0 only fills the slot, as just
    // positive codes are looked up.
    static constexpr int32_t lines[] = {0, 173, 179, 186};
    return ES_StartNullPage(asNull(e), width, height, format, modulePath, lines, 248);
}

// Every way out gives the node back: a row that cannot be written is dropped, not kept.
int32_t encodeLine(EsEncoder* e, EsLineNode* node)
{
    EsNullEncoder* n = asNull(e);
    ++n->lines;
    // The order of the tests counts: the format is checked before it is read, and the conversion
    // must succeed before node->pixels is written. A short write counts as a failure.
    const bool written = node != nullptr && n->selectedFormat != nullptr &&
                         ES_ConvertLineNode(node, n->selectedFormat->components) == 0 &&
                         n->output->Write(n->output, node->pixels, n->rowBytes) == n->rowBytes;
    ES_PutLineNode(n->pool, node);
    if (!written)
        return -1;
    n->pageBytes += n->rowBytes;
    return n->rowBytes;
}

// The bytes of the buffer's row written to the output (its planes to the plane streams); -1
// when a stream takes fewer.
int32_t writeBuffer(EsNullEncoder* n, const EsPlaneBuffer* buffer)
{
    if (n->inputFormat == ES_FORMAT_INTERLEAVED)
        return n->output->Write(n->output, buffer->planes[0], n->rowBytes) == n->rowBytes ? n->rowBytes : -1;
    if (n->inputFormat != ES_FORMAT_PLANAR)
        return 0;
    // In planar mode rowBytes is the length of one plane's row, so 3 components of 1000 bytes
    // return 3000.
    int32_t components = n->selectedFormat != nullptr ? n->selectedFormat->components : 0;
    // Every component needs its own plane stream and its own plane row.
    if (components < 1 || components > 4 || ES_StreamPlaneCount(n->output) < components)
        return -1;
    int32_t result = 0;
    for (int32_t i = 0; i < components; ++i) {
        EsStream* plane = ES_StreamPlane(n->output, i);
        if (buffer->planes[i] == nullptr || plane->Write(plane, buffer->planes[i], n->rowBytes) != n->rowBytes)
            return -1;
        result += n->rowBytes;
    }
    return result;
}

// The buffer is returned to the pool after the write, because from then on the next Get may hand
// it out again.
int32_t encodeBuffer(EsEncoder* e, EsPlaneBuffer* buffer)
{
    EsNullEncoder* n = asNull(e);
    ++n->lines;
    const int32_t result = buffer != nullptr ? writeBuffer(n, buffer) : -1;
    ES_PutPlaneBuffer(n->pool, buffer);
    if (result < 0)
        return -1;
    n->pageBytes += n->rowBytes;
    return result;
}

}

// Nothing in the record changes until all checks have passed, so a failed start leaves the
// previous page's values in place.
int32_t ES_StartNullPage(EsNullEncoder* n, int32_t width, int32_t height, const EsPixelFormat* format,
                         const char* module, const int32_t (&lines)[4], int32_t failLine)
{
    if (n->selectedFormat == nullptr || format == nullptr || width < 0)
        return -1;
    if (ES_CheckNullRecordFormat(n, format, module, lines) == 0) {
        ES_ReportFailure(n->context, module, failLine);
        return -1;
    }
    // Computed in 64 bits, as width times components may exceed 32. At one bit per component the
    // row is rounded up to whole bytes: 1001 pixels of 4 components take (4004 + 7) / 8 = 501
    // bytes packed, or (1001 + 7) / 8 = 126 bytes per plane.
    int64_t bytes = n->inputFormat == ES_FORMAT_PLANAR ? int64_t(width) : int64_t(width) * format->components;
    if (n->selectedPlaneBits == 1)
        bytes = (bytes + 7) / 8;
    // A row must come out of the pool's buffers, not past their end.
    const EsLinePool* pool = n->pool;
    // Rows start after the left margin, so the usable space is the body plus the right margin.
    // Packed rows count bytesPerPixel for each pixel, planar rows one byte.
    int64_t room = n->inputFormat == ES_FORMAT_PLANAR ? pool->rowWidth - pool->leftMargin
                                                      : int64_t(pool->rowWidth - pool->leftMargin) * pool->bytesPerPixel;
    if (bytes > room) {
        ES_ReportFailure(n->context, module, failLine);
        return -1;
    }
    n->pageFormat = *format;
    n->width = width;
    n->height = height;
    n->rowBytes = int32_t(bytes);
    n->pageBytes = 0;
    n->lines = 0;
    return 0;
}

int32_t ES_EndNullPage(EsEncoder* e)
{
    EsNullEncoder* n = asNull(e);
    if (n->output->Sync(n->output) != 0)
        return -2;
    if (n->second != nullptr && n->second->Sync(n->second) != 0)
        return -3;
    return n->pageBytes;
}

// selectedFormat points into the record's own set, so it stays valid as long as the record does.
int32_t ES_NullSelectPlane(EsEncoder* e, int32_t select, HB_Session*)
{
    EsNullEncoder* n = asNull(e);
    const EsPlaneParams& set = select != 0 ? n->set1 : n->set2;
    n->selected = select != 0 ? 1 : 0;
    n->selectedPlaneBits = set.planeBits;
    n->selectedAttributeCode = set.attributeCode;
    n->selectedFormat = &set.format;
    return 0;
}

// Both sets are kept; with the format pointer cleared, a page start fails until a set is selected
// again.
int32_t ES_NullReset(EsEncoder* e)
{
    EsNullEncoder* n = asNull(e);
    n->selected = ES_NO_PLANE_SELECTED;
    n->selectedFormat = nullptr;
    return 0;
}

// Both formats are copied, so the caller's need not outlive the call. On failure the pool's count
// is untouched and the caller still holds its reference.
EsNullEncoder* ES_NewNullRecord(int32_t option, int32_t inputFormat, int32_t planeBits1, int32_t attributeCode1,
                                const EsPixelFormat* format1, int32_t planeBits2, int32_t attributeCode2,
                                const EsPixelFormat* format2, EsLinePool* pool, EsStream* output, EsStream* second,
                                HB_HostContext* context)
{
    if (format1 == nullptr || format2 == nullptr || pool == nullptr)
        return nullptr;
    auto* n = static_cast<EsNullEncoder*>(HBS_Alloc(context, sizeof(EsNullEncoder)));
    if (n == nullptr)
        return nullptr;
    *n = EsNullEncoder{};
    n->spec = ES_NULL_ENCODER_SPEC;
    n->pool = pool;
    n->output = output;
    n->second = second;
    n->context = context;
    n->option = option;
    n->inputFormat = inputFormat;
    n->set1 = EsPlaneParams{planeBits1, attributeCode1, *format1};
    n->set2 = EsPlaneParams{planeBits2, attributeCode2, *format2};
    n->selected = ES_NO_PLANE_SELECTED;
    return n;
}

// Gives back the pool reference but leaves both streams alone; they belong to someone else. The
// pool goes first because its pointer is read from the record.
int32_t ES_DestroyNullRecord(EsEncoder* e)
{
    EsNullEncoder* n = asNull(e);
    ES_ReleaseLinePool(n->pool);
    HBS_Free(n->context, n);
    return 0;
}

EsEncoder* ES_CreateNullEncoder(int32_t option, int32_t inputFormat, int32_t planeBits1, int32_t attributeCode1,
                                const EsPixelFormat* format1, int32_t planeBits2, int32_t attributeCode2,
                                const EsPixelFormat* format2, EsLinePool* pool, EsStream* output, EsStream* second,
                                HB_HostContext* context)
{
    // The output is checked here because the write and sync paths use it without a test; the
    // second stream may be null.
    if (output == nullptr)
        return nullptr;
    EsNullEncoder* n = ES_NewNullRecord(option, inputFormat, planeBits1, attributeCode1, format1, planeBits2,
                                        attributeCode2, format2, pool, output, second, context);
    if (n == nullptr)
        return nullptr;
    ES_SetNullEncoderOps(&n->ops);
    return &n->ops;
}

void ES_SetNullEncoderOps(EsEncoder* e)
{
    e->SelectPlane = ES_NullSelectPlane;
    e->Reset = ES_NullReset;
    e->StartPage = startPage;
    e->EndPage = ES_EndNullPage;
    e->GetLineNode = ES_StubGetLineNode;
    e->Reserved = ES_StubReserved;
    e->EncodeLine = encodeLine;
    e->EncodeBuffer = encodeBuffer;
    e->Destroy = ES_DestroyNullRecord;
}

// A negative difference also yields 0, but nothing is logged for it, since it has no entry in
// lines.
int32_t ES_CheckNullRecordFormat(const EsNullEncoder* n, const EsPixelFormat* format, const char* module,
                                 const int32_t (&lines)[4])
{
    int32_t difference = ES_PixelFormatDifference(format, n->selectedFormat);
    if (difference == ES_FORMAT_SAME)
        return 1;
    if (difference > 0)
        ES_ReportFailure(n->context, module, lines[difference]);
    return 0;
}

int32_t ES_CheckNullFormat(EsEncoder* e, const EsPixelFormat* format)
{
    static constexpr int32_t lines[] = {0, 173, 179, 186};
    return ES_CheckNullRecordFormat(asNull(e), format, modulePath, lines);
}
