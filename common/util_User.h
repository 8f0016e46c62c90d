// The calling user's name for job data, and the probe for the optional component.
#pragma once
#include "Com.h"
#include "WinTypes.h"

struct DddFile;

// Fills the buffer (length in characters) with the user's name, or "UnknownUser". The name's
// first character that is neither U+0020 nor U+0081; null after the fallback.
LPWSTR util_GetUserName(LPWSTR buffer, DWORD length);
extern const CLSID g_utilProbeClass;
extern const IID g_utilProbeInterface;
// found = 1 when the model has capability 43 and the component can be created. 1, or 0 for a
// missing argument.
int util_ProbeComComponent(DddFile* model, int* found);
#ifdef ZEPH_GRAPHICS_LIBRARY
// The graphics library's probe: the component is never looked for. 0 for a missing argument;
// else found = 0 and 1.
int util_ProbeComComponentStub(DddFile* model, int* found);
#endif
