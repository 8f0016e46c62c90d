// The job trailer's PJL pieces and the two patches of a stored job header. Texts go through the
// PJL text functions; the line end is a single LF.
#pragma once
#include "WinTypes.h"

struct DdmContext;

// Upper bounds of what the writers below write.
DWORD pjl_TrailerSize(DdmContext* context);
DWORD pjl_UelSize();
DWORD pjl_EojSize(DdmContext* context);
// ESC "%-12345X", "@EOJO", LF; the bytes written, or a negative status.
int pjl_WriteTrailer(DdmContext* context, BYTE* buffer, DWORD capacity);
int pjl_WriteUel(BYTE* buffer, DWORD capacity);
// The end-of-job text ("@PJL EOJ" in JOBATTR form, "@EOJO" otherwise) and LF.
int pjl_WriteEojLine(DdmContext* context, BYTE* buffer, DWORD capacity);

constexpr DWORD kPjlBookletPlaceholder = 20;
constexpr DWORD kPjlBookletPlaceholderJobAttr = 38;

// Overwrite a placeholder of a header of headerLength bytes at offset: the booklet count over its
// 20 (38 in JOBATTR form) blanks, the second-side start over the IWASIDE2START line. Offset 0
// does nothing (1). 1, or 0 when the working buffer cannot be had or the placeholder does not
// lie within the header (the header then stays as it was).
int pjl_PatchBookletCount(DdmContext* context, DWORD count, DWORD offset, BYTE* header, DWORD headerLength);
int pjl_PatchSecondSideStart(DdmContext* context, DWORD value, DWORD offset, BYTE* header, DWORD headerLength);
