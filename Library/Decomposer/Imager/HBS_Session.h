// The HB session's operations that the exported gates reach.
#pragma once
#include <cstdint>

#include "HB_Api.h"

struct HB_Session;

int32_t HBS_StartJob(HB_Session* session, uint16_t patternMode);
int32_t HBS_EndJob(HB_Session* session);
int32_t HBS_StartPage(HB_Session* session, HB_PageDescriptor* descriptor, const HB_SpoolBlock* spool, const HB_PageParameter* parameter);
int32_t HBS_EndPage(HB_Session* session, int64_t value);
int32_t HBS_ShowPage(HB_Session* session);
int32_t HBS_SetColorParameter(HB_Session* session, const HB_ColorBlock* color, const void* unused1, const void* unused2);
int32_t HBS_SetAxis(HB_Session* session, float a, float b, float c, float d, float tx, float ty);
int32_t HBS_WriteBytes(HB_Session* session, const HB_ByteRecord* header);
int32_t HBS_KeepTrailer(HB_Session* session, const HB_ByteRecord* trailer);
// A table of the resource library: RES_GetBuffer(code, number, kind, session), or null.
const void* HBS_GetResourceBuffer(HB_Session* session, int32_t code, int32_t number, int32_t kind);
