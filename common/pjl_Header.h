// The PJL job header: the UEL, the job mode and code-set lines, the date, time and document-name
// comments, the second-side start line, and the model's job-attribute records (kind 15) whose
// conditions hold for the job's settings, with the expansion record's booklet count, outside
// library attributes and fax destination lines. Negative results are the header's status codes.
#pragma once
#include "WinTypes.h"
#include "pjl_Fax.h"
#include "pjl_Text.h"

struct DdmContext;
struct DddRecord;

constexpr int kPjlRecordUnreadable = -110;
constexpr int kPjlNoCommand = -120;
constexpr int kPjlNoValue = -130;
constexpr int kPjlNoSizeFields = -140;
constexpr int kPjlBadOperator = -160;
constexpr int kPjlBadType = -170;
constexpr int kPjlOperatorForType = -175;
constexpr int kPjlItemNotFound = -210;
constexpr int kPjlTypeNotWritable = -220;
constexpr int kPjlSizeForType = -230;
constexpr int kPjlNoBuffer = -310;
constexpr int kPjlItemUnreadable = -410;
constexpr int kPjlTypeMismatch = -420;
constexpr int kPjlBadFormatArguments = -440;
constexpr int kPjlBadJoin = -450;
constexpr int kPjlHelperFailed = -510;
constexpr int kPjlNotFound = -610;
constexpr int kPjlBadItem335 = -620;

constexpr DWORD kPjlItem8201TextSize = 196;

// Option bits (model-file field 26).
constexpr DWORD kPjlOptDoubleByteName = 0x2;
constexpr DWORD kPjlOptHelperNup = 0x4;
constexpr DWORD kPjlOptHelperHostAddress = 0x8;
constexpr DWORD kPjlOptTrayVariant = 0x10;
constexpr DWORD kPjlOptItem12A = 0x10000;
constexpr DWORD kPjlOptItem12B = 0x20000;
constexpr DWORD kPjlOptJobAttr = 0x40000;
constexpr DWORD kPjlOptHelperHostName = 0x200000;
constexpr DWORD kPjlOptOwnerFromSettings = 0x2000000;
constexpr DWORD kPjlOptBookletCount = 0x4000000;
constexpr DWORD kPjlOptFaxForm2 = 0x40000000;

// Filled by the caller; the two positions are written by the header.
struct JobHeaderInfo {
    BYTE* devmode;
    BYTE* printerData;
    DWORD item8201Flag;
    char item8201Text[kPjlItem8201TextSize]; // ANSI
    LPCWSTR documentName;
    LONG librarySwitch;
    const FaxRange* faxRange; // null: no fax destinations
    HANDLE printer;
    WORD bookletSheets;      // 0 while not yet known
    DWORD bookletPosition;   // out: offset of the booklet placeholder, 0 when the count was written
    WORD secondSideStart;
    LONG secondSidePosition; // out: offset of the IWASIDE2START line
};

// One header's writer context.
struct PjlWriter {
    DdmContext* context;
    JobHeaderInfo* info;
    HMODULE helper; // the outside job-attribute library once loaded
    DWORD options;
    DWORD capabilities[3];
    int deviceClass;
    BOOL quoted; // the value being written stands inside double quotes
};

// The repeat memory of one header.
struct WrittenAttrMemory {
    DWORD written;
    WCHAR lastCommand[128];
    WCHAR lastKey[128];
    DWORD flags; // bit 0: form-file mode (item 336 equals 1)
};

// The model's option bits (model-file field 26); 0 without a model.
DWORD pjl_GetOptions(DdmContext* context);

// Writes the header into buffer (capacity bytes): the bytes written, or a negative status.
int pjl_WriteJobHeader(DdmContext* context, JobHeaderInfo* info, BYTE* buffer, DWORD capacity);
// An upper bound of what pjl_WriteJobHeader writes for the document name; -140 when the model's
// size fields are missing.
int pjl_EstimateHeaderSize(DdmContext* context, LPCWSTR documentName);

// 1 skip, 0 go on.
int pjl_CheckAttrWritten(const DddRecord* record, WrittenAttrMemory* memory, DWORD options);
int pjl_WriteAttrCommand(PjlWriter* writer, const DddRecord* record, PjlBuffer* out);
int pjl_WriteAttrValue(PjlWriter* writer, LPCWSTR command, WORD ddmId, PjlBuffer* out);
int pjl_WriteJobModeLine(PjlWriter* writer, PjlBuffer* out, WrittenAttrMemory* memory);
int pjl_WriteCommentLines(PjlWriter* writer, PjlBuffer* out);
int pjl_WriteBookletCount(PjlWriter* writer, PjlBuffer* out);
// The expansion record's fax lines: those of the info's fax range (none without one).
int pjl_WriteFaxLines(PjlWriter* writer, PjlBuffer* out);

// The outside job-attribute library (its file named by model string 3, loaded once per header
// from the driver's folder): 1 and the entry point, 0 when the library or the entry point is
// missing.
int pjl_GetHelperProc(PjlWriter* writer, const char* name, FARPROC* proc);
// The tray code handed to the job-owner calls.
int pjl_GetTrayCode(PjlWriter* writer);
// The library's attributes (N-up, host address, job owner, host name) by the option bits; each
// non-empty one followed by the line end. Bytes written, -510 when the library or a call fails.
int pjl_WriteHelperAttrs(PjlWriter* writer, PjlBuffer* out, LPCWSTR lineEnd);
// The settings' items as the writer reads them: a number (0 when unreadable), a text copied
// within its capacity into out (outChars with the terminator; the characters copied).
LONG pjl_ItemNumber(const PjlWriter* writer, WORD id);
size_t pjl_ItemText(const PjlWriter* writer, WORD id, LPWSTR out, size_t outChars);
BOOL pjl_HasCapability(const PjlWriter* writer, DWORD bit);
