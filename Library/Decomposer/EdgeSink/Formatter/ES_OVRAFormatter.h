// What the three first-generation formatters of the OVRA family share (OVRA page, Zintar image,
// OVRA-Sep): their record, the slots that behave alike, and the first steps of a page. Each
// feeds one band encoder that writes into one output stream.
#pragma once
#include <cstdint>

#include "EdgeSink/ES_LinePool.h"
#include "EdgeSink/ES_NullEncoder.h"
#include "EdgeSink/ES_Stage.h"
#include "EdgeSink/ES_Stream.h"
#include "Imager/HB_Blocks.h"

struct HB_HostContext;

struct EsOvraFormatter {
    EsFormatter ops;
    HB_HostContext* memory;
    EsEncoder* encoder;
    EsStream* stream;
    EsLinePool* pool;
    EdgeSinkSpec spec;
    int32_t resolutionX; // dots per inch
    int32_t resolutionY;
    int32_t pageNumber;  // pages started since the start of the job
    int32_t streamKind;
    int32_t planeBits;   // of the selected set; ES_NO_PLANE_SELECTED when none
    int32_t depthCode;   // low byte of the selected set's attribute code
    EsPixelFormat planeFormat; // the selected set's, valid while a set is selected
    EsPixelFormat pageFormat;
    int32_t width;
    int32_t height;
    EsPixelFormat pageSetFormat; // the selected set's format as the page started
};

// planes x lines of the encoder type's descriptor x the pool's padded row; -1 when it does not
// fit a stream buffer.
int32_t ES_OvraStreamBufferSize(int32_t encoderType, const EsLinePool* pool);
// The record with the EdgeSinkSpec, sizes and stream (of kind, buffer bufferSize) in place; null and
// nothing left when an allocation fails.
EsOvraFormatter* ES_CreateOvraFormatterRecord(const EdgeSinkSpec* spec, EsLinePool* pool, int32_t streamKind,
                                              int32_t bufferSize, HB_WriteFunction write, int32_t resolutionX,
                                              int32_t resolutionY, HB_HostContext* context);
// Creates the formatter's encoder (row input, both parameter sets of its EdgeSinkSpec, its stream) and
// slot fillers; false, with the stream and record given back, when it cannot.
bool ES_AttachOvraEncoder(EsOvraFormatter* formatter, int32_t encoderType, int32_t option);
// Gives back the stream and the record of a formatter that got no further.
void ES_FreeOvraFormatterRecord(EsOvraFormatter* formatter);

// Slots alike in all three; WriteLine answers 1 for an encoder failure.
void ES_SetOvraCommonOps(EsFormatter* formatter);
// Page start steps shared by all three: keep the page, count it, open the stream on the first
// word of the output descriptors, start the encoder's page. A page without a selected set logs
// noSetLine and fails.
int32_t ES_OvraStartPage(EsOvraFormatter* formatter, uint8_t* buffer, int32_t length, int32_t width, int32_t height,
                         const EsPixelFormat* format, const EsSpoolDescriptors* output, const char* module,
                         int32_t noSetLine);
// The page end when the encoder failed: the page's bytes and temporary files are dropped and
// nothing is sent for it.
int32_t ES_OvraDropPage(EsOvraFormatter* formatter, int32_t result);

inline EsOvraFormatter* ES_AsOvraFormatter(EsFormatter* formatter)
{
    return reinterpret_cast<EsOvraFormatter*>(formatter);
}
