// The fax destination block (the DFAX001 header and its 742-byte destination records, laid out
// as DmaFaxHeader and DmaRecord5) and the fax attribute lines of the job header: one line per
// destination, "@FANU=" or "@FAEN=" with the number and its braced items, ended by CR LF.
#pragma once
#include "DMA_Context.h"
#include "WinTypes.h"

struct PjlWriter;
struct PjlBuffer;

constexpr DWORD kPjlFaxHeaderSize = sizeof(DmaFaxHeader);
constexpr DWORD kPjlFaxRecordSize = sizeof(DmaRecord5);
static_assert(kPjlFaxHeaderSize == 1442 && kPjlFaxRecordSize == 742);
// The buffer one line is formatted into.
constexpr DWORD kPjlFaxLineSize = 512;

// What the job header needs of the job's destinations: first and last index and the block.
struct FaxRange {
    WORD first;
    WORD last;
    const BYTE* block;
};

// The sender's part of every line, read once per header from the settings.
struct FaxSenderInfo {
    WORD item4111;
    WCHAR firstPrefix[64];  // text of item 5141
    LONG firstValue;        // item 5142
    WCHAR secondPrefix[64]; // text of item 5143
    LONG secondValue;       // item 5144
    LONG noPrefixValue;     // item 5145
};

// A copy of the given block (size bytes), or else of the printer's "FaxSendList" printer data.
// The copy must begin with the DFAX001 tag and hold the header and every record its count names;
// otherwise null. *count: the header's count. Free with pjl_FreeFaxSendList.
BYTE* pjl_LoadFaxSendList(HANDLE printer, DWORD size, const BYTE* block, WORD* count);
// Null-safe; 1.
int pjl_FreeFaxSendList(BYTE* block);
// The block must be one pjl_LoadFaxSendList handed out (its records are all there). 1, or 0 for
// a null argument.
int pjl_GetFaxHeader(const BYTE* block, DmaFaxHeader* out);
// Record index; 0 when the index is not below the header's count or an argument is null.
int pjl_GetFaxDestination(const BYTE* block, WORD index, DmaRecord5* out);

// One line for the destination: 1, or 0 with *length -1 when a limit or a field fails it. With a
// null buffer only *length is computed. form 1 writes "@FANU=", form 2 "@FAEN=" with items 4
// and 6 scrambled; jobAttr puts the line inside @PJL SET JOBATTR="...".
int pjl_FormatFaxAttr(int form, const DmaRecord5* destination, const FaxSenderInfo* sender, DWORD bufferSize,
                      BOOL jobAttr, int reserved, char* buffer, LONG* length);
// The lines of the writer's fax range into out: bytes written, 0 when the block's count and
// item 380 disagree, -610 for a bad range or a line that fails, -320 when out is full.
int pjl_WriteFaxDestinations(PjlWriter* writer, PjlBuffer* out);
