/*
 * Sends a colour job to a printer stream: a job header, then for each page a parameter header, the
 * encoded lines and an end mark, and finally a job end. The formatter owns one encoder and one
 * stream, and the encoder is created on that stream, so headers and line code share it and their
 * order is the order of the calls. StartPage opens the stream and starts the encoder, so it has to
 * precede every line of its page. WriteLine counts accepted lines, and EndPage holds that count
 * against the page height.
 */
#include "ES_EdgeSinkMIRTOL.h"

#include <climits>
#include <string_view>

#include "EdgeSink/ES_Message.h"
#include "EdgeSink/ES_Registry.h"
#include "EdgeSink/Codec/ES_RGBRunEncoder.h"
#include "Imager/HBS_HostContext.h"

namespace {

constexpr const char* modulePath = "Library\\Decomposer\\EdgeSink\\Formatter\\src\\ES_EdgeSinkMIRTOL";

constexpr std::string_view normalHeader = "\x1B%-12345X@PJL COMMENT DNAME=Dummy\n@PJL SET MEDIATYPE=PLAIN\n"
                                          "@PJL SET PRINTQUALITY=NORMAL\n@PJL ENTER LANGUAGE=MIRTOL\nB";
constexpr std::string_view bestHeader = "\x1B%-12345X@PJL COMMENT DNAME=Dummy\n@PJL SET MEDIATYPE=PLAIN\n"
                                        "@PJL SET PRINTQUALITY=BEST\n@PJL ENTER LANGUAGE=MIRTOL\nB";
constexpr uint8_t pageEnd[] = {0x41, 0x00};
// The explicit length keeps the zero byte inside: built from the pointer alone, the view would end
// after 0x31. Three control bytes and eight characters make 11.
constexpr std::string_view jobEnd = std::string_view("\x31\x00\x1B%-12345X", 11);

EsMirtolFormatter* asMirtol(EsFormatter* f)
{
    return reinterpret_cast<EsMirtolFormatter*>(f);
}

// Written and flushed; false when the stream took fewer bytes.
bool send(EsStream* stream, const void* bytes, size_t length)
{
    return stream->Write(stream, bytes, int32_t(length)) == int32_t(length) && stream->Flush(stream) == 0;
}

// Only a resolutionX of 400 selects the normal-quality text; every other value gets the
// best-quality text and is announced as 800. The number is sent big-endian and twice, 0x0190 for
// 400 or 0x0320 for 800. The text is written without a flush of its own, since the send that
// follows flushes both.
bool sendJobHeader(EsMirtolFormatter* m)
{
    const bool draft = m->resolutionX == 400;
    const std::string_view text = draft ? normalHeader : bestHeader;
    const uint8_t r0 = draft ? 0x01 : 0x03, r1 = draft ? 0x90 : 0x20; // 400 or 800
    const uint8_t resolution[8] = {0x30, 0x02, 0x00, r0, r1, 0x01, r0, r1};
    return m->stream->Write(m->stream, text.data(), int32_t(text.size())) == int32_t(text.size()) &&
           send(m->stream, resolution, sizeof resolution);
}

int32_t startJob(EsFormatter* f, const HB_OutputLocation*, int32_t, int32_t)
{
    EsMirtolFormatter* m = asMirtol(f);
    m->pageNumber = 0;
    m->headerSent = 0;
    return 0;
}

int32_t endJob(EsFormatter* f, int32_t, int32_t, int32_t)
{
    EsMirtolFormatter* m = asMirtol(f);
    // A job whose header did not go out gets no end either, as the printer was not switched to
    // MIRTOL for it.
    if (m->pageNumber <= 0 || !m->headerSent)
        return 0;
    return send(m->stream, jobEnd.data(), jobEnd.size()) ? 0 : 1;
}

int32_t startPage(EsFormatter* f, uint8_t* buffer, int32_t length, int32_t width, int32_t height,
                  const EsPixelFormat* format, const EsSpoolDescriptors*, const EsSpoolDescriptors* output,
                  const RndPageExtents*)
{
    EsMirtolFormatter* m = asMirtol(f);
    if (format == nullptr)
        return -1;
    m->pageFormat = *format;
    m->width = width;
    m->height = height;
    m->linesWritten = 0;
    ++m->pageNumber;
    if (format->colourSpace != 2 && format->colourSpace != 3) {
        ES_ReportFailure(m->memory, modulePath, 326);
        return -1;
    }
    // Counts and skips have 14 bits: a wider page cannot be described. Pixels are read four
    // bytes apart.
    if (width < 0 || width > ES_RGBRUN_MAX_WIDTH || height < 0 || ES_FormatPixelSize(format) != 4)
        return -1;
    m->planeFormat = EsPixelFormat{format->colourSpace, 3, 0, 0};
    const uint64_t target = output != nullptr ? uint64_t(output->first) : 0;
    // The stream has to be open before the encoder starts, because the encoder was created on it.
    if (int32_t result = m->stream->Open(m->stream, buffer, length, ES_STREAM_WRITE, target); result != 0)
        return result;
    if (int32_t result = m->encoder->StartPage(m->encoder, width, height, &m->planeFormat); result != 0)
        return result;
    // Sent ahead of the first page header. The flag is set after success, so a failed attempt is
    // repeated by the next page.
    if (!m->headerSent) {
        if (!sendJobHeader(m))
            return -1;
        m->headerSent = 1;
    }
    uint8_t header[ES_MIRTOL_PAGE_HEADER];
    ES_BuildMIRTOLPageHeader(header, width, height);
    return send(m->stream, header, sizeof header) ? 0 : -1;
}

// The encoder is finished first, so that anything it still writes lands before the end mark. A
// page of height 100 with 99 accepted lines returns -1 and gets no end mark.
int32_t endPage(EsFormatter* f)
{
    EsMirtolFormatter* m = asMirtol(f);
    if (int32_t result = m->encoder->EndPage(m->encoder); result != 0)
        return result;
    if (m->linesWritten != m->height)
        return -1;
    return send(m->stream, pageEnd, sizeof pageEnd) ? 0 : -1;
}

// Nodes are asked from the encoder and not from the pool directly, since writeLine hands them to
// that same encoder.
EsLineNode* getLineNode(EsFormatter* f)
{
    EsEncoder* encoder = asMirtol(f)->encoder;
    return encoder->GetLineNode(encoder);
}

// Only lines the encoder took count: a page missing one fails at its end.
int32_t writeLine(EsFormatter* f, EsLineNode* node)
{
    EsMirtolFormatter* m = asMirtol(f);
    const int32_t result = m->encoder->EncodeLine(m->encoder, node);
    if (result == 0)
        ++m->linesWritten;
    return result;
}

// The encoder goes before the stream it was created on. The result names the stage that failed, 1
// for the encoder and 2 for the stream, and in both cases the record is not freed.
int32_t destroy(EsFormatter* f)
{
    EsMirtolFormatter* m = asMirtol(f);
    if (m->encoder->Destroy(m->encoder) != 0)
        return 1;
    if (m->stream->Destroy(m->stream) != 0)
        return 2;
    HBS_Free(m->memory, m);
    return 0;
}

// One id byte and a big-endian 32-bit value, five bytes in all: id 0x00 with 4960 gives 00 00 00
// 13 60.
uint8_t* putParameter(uint8_t* out, uint8_t id, uint32_t value)
{
    *out++ = id;
    *out++ = uint8_t(value >> 24);
    *out++ = uint8_t(value >> 16);
    *out++ = uint8_t(value >> 8);
    *out++ = uint8_t(value);
    return out;
}

}

// The parts add up to 2 + 10 + 12 + 10 + 20 + 3 = 57 bytes, so a parameter added here needs a
// larger ES_MIRTOL_PAGE_HEADER.
void ES_BuildMIRTOLPageHeader(uint8_t out[ES_MIRTOL_PAGE_HEADER], int32_t width, int32_t height)
{
    uint8_t* p = out;
    *p++ = 0x40;
    *p++ = 0x0F;
    p = putParameter(p, 0x00, uint32_t(width));
    p = putParameter(p, 0x01, uint32_t(height));
    // Pairs of an id and a one-byte value. Id 0x03 is 1 only for a page wider than tall, so a
    // square page gets 0.
    const uint8_t shortParameters[] = {0x02, 0x02, 0x03, uint8_t(width > height ? 1 : 0), 0x04, 0x00, 0x05, 0x02,
                                       0x06, 0x00, 0x07, 0x10};
    for (uint8_t b : shortParameters)
        *p++ = b;
    // A4 in tenths of a millimetre, whatever the page; then four margins of 30.
    p = putParameter(p, 0x08, 2100);
    p = putParameter(p, 0x09, 2970);
    for (uint8_t id = 0x0A; id <= 0x0D; ++id)
        p = putParameter(p, id, 30);
    *p++ = 0x80;
    *p++ = 0x00;
    *p = 0x01;
}

EsFormatter* ES_CreateMIRTOLFormatter(const EdgeSinkSpec* spec, EsLinePool* pool, int32_t, HB_WriteFunction write,
                                      int32_t resolutionX, int32_t resolutionY, HB_HostContext* context)
{
    if (spec == nullptr || pool == nullptr)
        return nullptr;
    auto* m = static_cast<EsMirtolFormatter*>(HBS_Alloc(context, sizeof(EsMirtolFormatter)));
    if (m == nullptr)
        return nullptr;
    *m = EsMirtolFormatter{};
    m->memory = context;
    m->spec = *spec;
    m->pool = pool;
    // Room for as many full pool rows as the encoder's registry entry asks for. Widening the first
    // factor makes the whole product 64-bit; a result above INT32_MAX skips the stream's creation
    // and leaves through the same exit as a failed one.
    const int64_t bufferSize =
        int64_t(ES_GetEncoderSpec(ES_MIRTOL_ENCODER)->lines) * pool->rowWidth * pool->bytesPerPixel;
    m->stream = bufferSize <= INT32_MAX ? ES_CreateStream(ES_STREAM_PRINTER, int32_t(bufferSize), 0, write, context)
                                        : nullptr;
    if (m->stream == nullptr) {
        HBS_Free(context, m);
        return nullptr;
    }
    // The numbering is crossed: set 1 is fetched with index 1, set 2 with index 0.
    const EsPlaneParams set1 = ES_SpecPlaneSet(spec, 1);
    const EsPlaneParams set2 = ES_SpecPlaneSet(spec, 0);
    m->encoder = ES_CreateEncoder(ES_MIRTOL_ENCODER, 0, ES_FORMAT_RUNS, set1.planeBits, set1.attributeCode,
                                  &set1.format, set2.planeBits, set2.attributeCode, &set2.format, pool, m->stream,
                                  nullptr, context);
    // Undone in reverse order of creation; the caller gets null and nothing of the record remains.
    if (m->encoder == nullptr) {
        m->stream->Destroy(m->stream);
        HBS_Free(context, m);
        return nullptr;
    }
    m->resolutionX = resolutionX;
    m->resolutionY = resolutionY;
    ES_SetMIRTOLFormatterOps(&m->ops);
    return &m->ops;
}

// Reaches through the record into encoder and stream, so both must exist before the call, which is
// why the create function makes it last.
void ES_SetMIRTOLFormatterOps(EsFormatter* f)
{
    EsMirtolFormatter* m = asMirtol(f);
    f->StartJob = startJob;
    f->EndJob = endJob;
    f->StartPlane = ES_FormatterNoStartPlane;
    f->EndPlane = ES_FormatterNoEndPlane;
    f->StartPage = startPage;
    f->EndPage = endPage;
    f->GetLineNode = getLineNode;
    f->WriteLine = writeLine;
    f->Destroy = destroy;
    ES_SetEncoderTypeOps(m->encoder, ES_MIRTOL_ENCODER);
    ES_SetStreamOps(m->stream, ES_STREAM_PRINTER);
}
