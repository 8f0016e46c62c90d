// The OVRA2 page formatter (id 0x6100), driving the OVRA2 encoder (0x2001).
#pragma once
#include "EdgeSink2/Formatter2/ES2_PageFormatter.h"

// The plane parameters are copied before the encoder is made: it works on the copies.
[[nodiscard]] EsFormatter* ES2_CreateOVRA2Formatter(const EdgeSinkSpec* spec, EsLinePool* pool, int32_t resolutionX,
                                                  int32_t resolutionY, const Es2PlaneParams* planeParams,
                                                  HB_StreamArray* output, HB_StreamArray* readBack,
                                                  HB_StreamArray* furtherOutput, HB_StreamArray* furtherReadBack,
                                                  HB_StreamArray* further, HB_OutputSink* sink,
                                                  const uint8_t* levelTable, const uint8_t* classTable,
                                                  HB_HostContext* memory, HB_Session* session);
int32_t ES2_CheckOVRA2Spec(const EdgeSinkSpec* spec, HB_HostContext* memory);
void ES2_SetOVRA2FormatterOps(EsFormatter* formatter);
