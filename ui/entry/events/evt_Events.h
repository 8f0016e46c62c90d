// The document events GDI raises in the printing application's process: the DC's DEVMODE in the
// driver's full form at CreateDC and ResetDC, the job's data collected at the document's start
// and pushed to the graphics library with the private escapes, the shared-printer warning, the
// job monitor and the auxiliary program after the job exists, the page margins at each page,
// the text overlay and the job stamp at each page's end and on one extra page at the end.
#pragma once
#include "System.h"
#include "WinTypes.h"
#include "esc_Records.h"

struct DdmContext;
struct DocEventNode;
struct DOCINFOW;

// Answers: 1 done, -1 failed (at STARTDOC and STARTDOCPOST the job is cancelled), 0 an event
// not handled. A null printer handle answers -1.
int evt_DocumentEvent(HANDLE printer, HDC dc, int event, ULONG inSize, void* in, ULONG outSize, void* out);

// CREATEDCPRE: the node, then the DC DEVMODE of the input's DEVMODE into *out.
int evt_CreateDcPre(HANDLE printer, const void* in, void* out);
// The 5576-byte DC DEVMODE (GlobalAlloc) of a DEVMODE into *out; 1 with nothing handed out when
// it already is one, -1 on any failure.
int evt_BuildDcDevmode(HANDLE printer, const BYTE* devmode, BYTE** out);
// Four margins of a model paper in the order the page-margin record wants them; -1 without a
// printer or context.
int evt_GetPaperMargins(HANDLE printer, DdmContext* context, WORD paper, int perUser, WORD margins[4]);
// Item 1333 off unless nothing in the job stands against the job data; the monitor items after it.
void evt_AdjustJobDataSettings(DdmContext* context, BYTE* devmode, BYTE* printerData);

int evt_StartDoc(HANDLE printer, HDC dc, const DOCINFOW* info);
int evt_CheckRequiredOwner(BYTE* devmode, BYTE* printerData);
int evt_BuildStampData(DocEventNode* node);
// The date (pattern 5179-5181 by the locale's date order) and the time (pattern 5178) texts.
void evt_FormatStampDate(const SYSTEMTIME& when, WCHAR* out, size_t chars);
void evt_FormatStampTime(const SYSTEMTIME& when, WCHAR* out, size_t chars);

int evt_StartDocPost(HANDLE printer, HDC dc, DWORD jobId);
int evt_ConfirmSharedPrinter(HANDLE printer, HDC dc);
int evt_SendJobMonitorData(DocEventNode* node);
int evt_StartHelperProcess(HANDLE printer, HDC dc, DWORD jobId);
int evt_PushJobData(HANDLE printer, HDC dc);
// The node's job-header set from its settings; -1 when a header could not be written (no set).
int evt_BuildJobHeaders(DocEventNode* node, HDC dc);
// The head of a set of count items of itemSize bytes; the set's whole size, 0 (head untouched)
// past 31 bits.
DWORD evt_JobHeaderSetLayout(WORD count, DWORD itemSize, JobHeaderSetHead* head);

int evt_StartPage(HANDLE printer, HDC dc);
int evt_EndPageOrDoc(HANDLE printer, HDC dc, int atEnd);
int evt_DrawOverlayText(HDC dc, BYTE* devmode, BYTE* printerData, const PageEndAnswer& page);
int evt_DrawJobStamp(DocEventNode* node, HDC dc, BYTE* devmode, const PageEndAnswer& page);
// The stamp record built from the job (0x5043, GetJobW), when the graphics library has none.
int evt_GetStampData(DocEventNode* node, HDC dc, JobStampRecord* record);
// The owner text of the stamp from the DC's printer-wide block; empty without one.
void evt_FillStampOwner(DdmContext* context, BYTE* devmode, BYTE* printerData, LPCWSTR jobUser,
                        LPCWSTR jobMachine, WCHAR* owner, size_t chars);

// Shared helpers of the events.
int evt_Escape(HDC dc, int code, const void* in, int inSize, void* out, int outSize);
bool evt_Feature(DdmContext* context, int bit);
// A resource string of the library's resource file; empty when it has none.
void evt_LoadString(UINT id, WCHAR* out, int chars);
// Copies a terminated text, cut to chars - 1 characters.
void evt_CopyText(WCHAR* out, size_t chars, LPCWSTR text);
