/*
 * Turns a job into a text header followed by binary commands and one raster image per page.
 * startPage only collects the commands in a buffer inside the record, while the encoder's output
 * waits in a temporary-file stream, because the raster command states a data length known only
 * after the last row. endPage completes the commands, sends them directly, ahead of the waiting
 * data, and then commits that data behind them. The job header travels with the first page whose
 * commands go out, recorded in headerSent, and endJob closes only a job that has sent one.
 */
#include "ES_EdgeSinkVRN.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <initializer_list>
#include <cstring>
#include <string_view>

#include "ES_MediaCode.h"
#include "ES_RowFormatter.h"
#include "EdgeSink/ES_Message.h"
#include "EdgeSink/ES_Registry.h"
#include "EdgeSink/ES_Reorder.h"
#include "EdgeSink/ES_SpoolStream.h"
#include "Imager/HBS_HostContext.h"

namespace {

constexpr const char* modulePath = "Library\\Decomposer\\EdgeSink\\Formatter\\src\\ES_EdgeSinkVRN";

constexpr std::string_view jobHeadText = "\x1B%-12345X@JOMO=PRINTER\n@OUTR=MAINTRAY\n@CLLT=ON\n@JOOF=OFF\n"
                                         "@DSPR=SIMPLEX\n@TRCH=ON\n@OHPI=OFF\n";
constexpr std::string_view jobSettingsText =
    "@CLRM=AUTO\n@DEPT=8\n@TOSA=OFF\n@IMEN=ON\n@CPPM=WORD\n@TCPR=2\n@GCPR=2\n@ICPR=3\n@TSCR=4\n@GSCR=4\n"
    "@ISCR=4\n@TGRT=OFF\n@IREC=OFF\n@TRAP=OFF\n@JOCO=1\n@STPL=OFF\n";
// No interface names a user or a computer: the author stays empty.
constexpr std::string_view jobAuthorText = "@JOAU=@\\\n";
constexpr std::string_view jobTailText = "@PL>VRN\n%QYVRN-1.6.1%\n%WINNT-5.0,VRNDRV-1701.0%\n";

struct VrnRows {
    using Record = EsVrnFormatter;
    static EsEncoder* stage(EsVrnFormatter* v) { return v->encoder; }
    // Three-component rows reach the encoder as they come.
    static bool reorders(const EsVrnFormatter* v) { return v->pagePlaneFormat.components != 3; }
    static int32_t invert(const EsVrnFormatter*) { return 0; }
    // The command buffer is part of the record, so there is nothing more to free.
    static void release(EsVrnFormatter*) {}
};
using Rows = EsRowFormatter<VrnRows>;

EsVrnFormatter* asVrn(EsFormatter* f)
{
    return Rows::of(f);
}

// Room is not checked here. The command buffer starts over with each page and holds at most one
// job header, 43 bytes of page commands and the 48-byte raster command, far below its 4100 bytes;
// longer texts would need that sum done again.
uint8_t* putBytes(uint8_t* out, std::string_view bytes)
{
    std::memcpy(out, bytes.data(), bytes.size());
    return out + bytes.size();
}

uint8_t* putBytes(uint8_t* out, std::initializer_list<uint8_t> bytes)
{
    for (uint8_t b : bytes)
        *out++ = b;
    return out;
}

uint8_t* putBigEndian16(uint8_t* out, uint32_t value)
{
    return putBytes(out, {uint8_t(value >> 8), uint8_t(value)});
}

uint8_t* putBigEndian32(uint8_t* out, uint32_t value)
{
    return putBytes(out, {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)});
}

// Sends the float's bit pattern high byte first, whatever the host's byte order: 1.0 becomes 3F 80
// 00 00.
uint8_t* putFloat(uint8_t* out, float value)
{
    return putBigEndian32(out, std::bit_cast<uint32_t>(value));
}

int32_t colourMode(int32_t colourSpace)
{
    return colourSpace == 0 ? 1 : 2;
}

// Needs 600 or 1200 dpi; false, and nothing appended, otherwise.
bool appendJobHeader(EsVrnFormatter* v)
{
    const char* resolution = v->resolutionX == 600 ? "@RESO=600\n" : v->resolutionX == 1200 ? "@RESO=1200\n" : nullptr;
    if (resolution == nullptr)
        return false;
    uint8_t* out = v->cursor;
    out = putBytes(out, jobHeadText);
    out = putBytes(out, std::string_view(resolution));
    out = putBytes(out, jobSettingsText);
    out = putBytes(out, jobAuthorText);
    out = putBytes(out, jobTailText);
    v->cursor = putBytes(out, {'E', 'A', 0x91});
    return true;
}

void appendPageCommands(EsVrnFormatter* v)
{
    const uint8_t media = ES_LookupMediaCode(v->resolutionX, v->resolutionY, v->width, v->height);
    uint8_t* out = putBytes(v->cursor, {'E', 'c', uint8_t(colourMode(v->pagePlaneFormat.colourSpace)), 0, media});
    out = putBytes(out, {'A', 'a'});
    const float scaleX = 72.0f / float(v->resolutionX);
    const float scaleY = 72.0f / float(v->resolutionY);
    // Six matrix values that take pixels to 1/72 inch and turn the y axis over, so that row 0 lies
    // at the top. For 7016 rows at 600 dpi they are 0.12, 0, 0, -0.12, 0 and 841.92: row 0 maps to
    // 841.92 and row 7016 to 0.
    for (float value : {scaleX, 0.0f, 0.0f, -scaleY, 0.0f, float(double(v->height) * 72.0 / v->resolutionY)})
        out = putFloat(out, value);
    out = putBytes(out, {'A', 'R'});
    out = putBytes(out, {'A', 'L', 0x02, 0x00, 0x00, 0x00, 0xCC});
    v->cursor = putBytes(out, {'A', 'J', 0x01});
}

int32_t startJob(EsFormatter* f, const HB_OutputLocation*, int32_t, int32_t)
{
    EsVrnFormatter* v = asVrn(f);
    v->pageNumber = 0;
    // Cleared so that the next job's first page carries a job header again.
    v->headerSent = 0;
    return 0;
}

// The job end follows only a job header that went out.
int32_t endJob(EsFormatter* f, int32_t, int32_t, int32_t)
{
    EsVrnFormatter* v = asVrn(f);
    if (v->pageNumber <= 0 || !v->headerSent)
        return 0;
    // Starts from the front of the buffer, so commands left by a page that failed are not sent
    // with the job end.
    v->cursor = putBytes(v->commands, {'E', 'B'});
    const int32_t length = int32_t(v->cursor - v->commands);
    v->cursor = v->commands;
    return v->stream->WriteDirect(v->stream, v->commands, length) == length ? 0 : 1;
}

int32_t startPlane(EsFormatter* f, int32_t colourFlag, const EsPageAttributes*)
{
    EsVrnFormatter* v = asVrn(f);
    Rows::selectSet(v, colourFlag);
    return v->encoder->SelectPlane(v->encoder, colourFlag, static_cast<HB_Session*>(v->spec.owner));
}

int32_t startPage(EsFormatter* f, uint8_t* buffer, int32_t length, int32_t width, int32_t height,
                  const EsPixelFormat* format, const EsSpoolDescriptors*, const EsSpoolDescriptors* output,
                  const RndPageExtents*)
{
    EsVrnFormatter* v = asVrn(f);
    // startPlane has to come first: without a selected set there is no format to open the page
    // with.
    if (v->planeFormat == nullptr) {
        ES_ReportFailure(v->memory, modulePath, 516);
        return -1;
    }
    if (format == nullptr || width < 0 || height < 0)
        return -1;
    // Drops the commands of an earlier page that never got through endPage.
    v->cursor = v->commands;
    ++v->pageNumber;
    if (int32_t result = Rows::openPage(v, buffer, length, width, height, format, output); result != 0)
        return result;
    // The header is built again for each page until one has gone out, so a dropped first page does
    // not cost the job its header. A resolution it cannot name ends the page with 1, not -1.
    if (!v->headerSent && !appendJobHeader(v))
        return 1;
    appendPageCommands(v);
    return 0;
}

// Nothing of a page that fails here reaches the output.
int32_t dropPage(EsVrnFormatter* v)
{
    ES_StreamDiscard(v->stream);
    v->cursor = v->commands;
    return -1;
}

int32_t endPage(EsFormatter* f)
{
    EsVrnFormatter* v = asVrn(f);
    // The raster command gives the full height, so a page with rows missing is dropped before any
    // of its commands are sent.
    if (v->linesWritten != v->height)
        return dropPage(v);
    // Has to come before the raster command is built, which carries this byte count.
    const int32_t dataLength = v->encoder->EndPage(v->encoder);
    if (dataLength < 0)
        return dropPage(v);
    ES_BuildVRNRasterCommand(v->cursor, v->width, v->height, v->pagePlaneFormat.colourSpace, v->spec.encoderId,
                             uint32_t(dataLength));
    v->cursor += ES_VRN_RASTER_COMMAND;
    // The commands go out at once, in front of the image data waiting in the stream's file.
    const int32_t length = int32_t(v->cursor - v->commands);
    v->cursor = v->commands;
    if (v->stream->WriteDirect(v->stream, v->commands, length) != length)
        return dropPage(v);
    // Set as soon as the commands are out, so that no later page repeats the job header, even if a
    // step below fails.
    v->headerSent = 1;
    // Written to the same stream as the image, these bytes come out behind its data; dataLength
    // does not count them.
    static constexpr uint8_t pageEnd[] = {'F', 'B', 'E', 'D'};
    if (v->stream->Write(v->stream, pageEnd, sizeof pageEnd) != int32_t(sizeof pageEnd) ||
        v->stream->Flush(v->stream) != 0)
        return dropPage(v);
    return v->stream->Commit(v->stream);
}

// Each set's format becomes the page language's pixel; false for a colour space it has none for.
bool setupFormat(int32_t (&words)[6])
{
    // The new format replaces the record's words from 2 on; words 0 and 1 keep their values.
    const int32_t space = words[2];
    EsPixelFormat format;
    if (space == 0)
        format = {0, 1, 0, 0};
    else if (space == 2 || space == 3)
        format = {space, 3, 0, 1};
    else if (space == 4)
        format = {4, 4, 0, 2};
    else
        return false;
    std::memcpy(&words[2], &format, sizeof format);
    return true;
}

// Reports twice: first the number of the step that failed, then 235, which is common to all of
// them.
void fail(HB_HostContext* context, int32_t line)
{
    ES_ReportFailure(context, modulePath, line);
    ES_ReportFailure(context, modulePath, 235);
}

}

void ES_BuildVRNRasterCommand(uint8_t out[ES_VRN_RASTER_COMMAND], int32_t width, int32_t height, int32_t colourSpace,
                              int32_t encoderType, uint32_t dataLength)
{
    // The parts must add up to ES_VRN_RASTER_COMMAND, by which endPage moves the cursor: 2
    // letters, 32 bytes of floats, 4 of size, 6 of codes and 4 of length make 48.
    uint8_t* p = putBytes(out, {'C', 'q'});
    for (float value : {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f})
        p = putFloat(p, value);
    // Both sizes are 16-bit fields, so 65535 is the largest width or height they can express.
    p = putBigEndian16(p, uint32_t(width));
    p = putBigEndian16(p, uint32_t(height));
    const uint8_t colourCode = colourSpace == 0 ? 3 : colourSpace == 4 ? 1 : 4;
    p = putBytes(p, {0x01, 0x02, colourCode, 0x01, 0x08, uint8_t(encoderType == 0 ? 1 : 8)});
    // High byte first as well: a length of 0x00012345 goes out as 00 01 23 45.
    putBigEndian32(p, dataLength);
}

int32_t ES_CheckVRNFormatterSpec(const EdgeSinkSpec* spec, HB_HostContext* context)
{
    const EsPlaneParams set1 = ES_SpecPlaneSet(spec, 1);
    const EsPlaneParams set2 = ES_SpecPlaneSet(spec, 0);
    const int32_t space2 = set2.format.colourSpace;
    // The colour test is met by a colour second set or by a gray first set, so the other set may
    // still hold a code such as 1. Creation refuses that later, when setupFormat finds no pixel
    // format for it.
    int32_t line = 0;
    if (spec->encoderId != 0 && spec->encoderId != 1)
        line = 366;
    else if (set1.planeBits != 8 || set2.planeBits != 8)
        line = 371;
    else if (set1.attributeCode != 0 || set2.attributeCode != 0)
        line = 376;
    else if (space2 != 2 && space2 != 3 && space2 != 4 && set1.format.colourSpace != 0)
        line = 384;
    if (line == 0)
        return 1;
    fail(context, line);
    return 0;
}

EsFormatter* ES_CreateVRNFormatter(const EdgeSinkSpec* spec, EsLinePool* pool, int32_t, HB_WriteFunction write,
                                   int32_t resolutionX, int32_t resolutionY, HB_HostContext* context)
{
    if (spec == nullptr || pool == nullptr || ES_CheckVRNFormatterSpec(spec, context) == 0)
        return nullptr;
    EsVrnFormatter* v = Rows::allocate(spec, pool, context);
    if (v == nullptr)
        return nullptr;
    // Works on the record's own spec and before the sets are read from it, so that the sets, and
    // through them the encoder, get the rewritten formats. The caller's spec stays as it was.
    const int32_t setupLine = !setupFormat(v->spec.planeA) ? 427 : !setupFormat(v->spec.planeB) ? 454 : 0;
    if (setupLine != 0) {
        fail(context, setupLine);
        HBS_Free(context, v);
        return nullptr;
    }
    v->sets[1] = ES_SpecPlaneSet(&v->spec, 1);
    v->sets[0] = ES_SpecPlaneSet(&v->spec, 0);
    const EsComponentSpec* descriptor = ES_GetEncoderSpec(spec->encoderId);
    // At least a row: the page is read back from the temporary file through this buffer when
    // no working buffer is lent.
    const int64_t bufferSize = int64_t(std::max(descriptor->lines, 1)) * ES_GetEncoderPlaneCount(spec->encoderId) *
                               pool->rowWidth * pool->bytesPerPixel;
    // A size beyond INT32_MAX would not survive the cast to the stream's 32-bit length, so it
    // takes the same path as a failed creation.
    v->stream = bufferSize <= INT32_MAX ? ES_CreateStream(ES_STREAM_TEMP_PRINTER, int32_t(bufferSize), 0, write,
                                                          context)
                                        : nullptr;
    if (v->stream == nullptr) {
        fail(context, 252);
        HBS_Free(context, v);
        return nullptr;
    }
    const EsPlaneParams& set1 = v->sets[1];
    const EsPlaneParams& set2 = v->sets[0];
    // Rows enter as runs with no filter in front, and the encoder writes straight into the
    // temporary stream.
    v->encoder = ES_CreateEncoder(spec->encoderId, spec->encoderOption, ES_FORMAT_RUNS, set1.planeBits,
                                  set1.attributeCode, &set1.format, set2.planeBits, set2.attributeCode, &set2.format,
                                  pool, v->stream, nullptr, context);
    if (v->encoder == nullptr) {
        fail(context, 273);
        // A stream exists by now, so the record is given up through Rows::abandon instead of being
        // freed alone.
        return Rows::abandon(v);
    }
    Rows::finish(v, resolutionX, resolutionY);
    v->cursor = v->commands;
    ES_SetVRNFormatterOps(&v->ops);
    return &v->ops;
}

// Needs the encoder and the stream in place. The encoder type is taken from the record's spec, and
// the stream kind must be the one used at creation.
void ES_SetVRNFormatterOps(EsFormatter* f)
{
    EsVrnFormatter* v = asVrn(f);
    Rows::setSlots(f, startJob, endJob, startPlane, startPage, endPage);
    ES_SetEncoderTypeOps(v->encoder, v->spec.encoderId);
    ES_SetStreamOps(v->stream, ES_STREAM_TEMP_PRINTER);
}
