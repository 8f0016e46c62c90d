// The job-information comment: what the job actually produced (kind, copies, layout, page order,
// page counts, estimated sheets, and a line per physical page), gathered while the job runs and
// written as "@PJL COMMENT QYJOBINFO " lines in pieces of at most 513 bytes.
#pragma once
#include "WinTypes.h"
#include "seg_Array.h"

struct PdevState;

constexpr DWORD kJobInfoPieceBytes = 513;
constexpr int kJobInfoFields = 25;

enum : int {
    kJiVersion = 1, kJiBegin, kJiPdlType, kJiJobType, kJiStoredJobType, kJiJobCopies, kJiPageCopies,
    kJiDuplexType, kJiNup, kJiPoster, kJiBookletType, kJiOutTray, kJiPageOrder, kJiStaple, kJiPunch, kJiFold,
    kJiSlipSheet, kJiTonerSave, kJiPhysicalPages, kJiLogicalPages, kJiEstimatedSheets, kJiPageInfoBegin,
    kJiPageInfo, kJiPageInfoEnd, kJiEnd
};

// Page-record items present.
enum : DWORD { kJiSize = 1, kJiMode = 2, kJiColours = 4, kJiTray = 8, kJiDuplex = 16 };

struct JobInfoPageRecord {
    LONG mode;    // 0 UNKNOWN, 1 COLOR, 2 MONOCHROME, 3 EMPTY
    LONG colours;
    LONG tray;
    LONG duplex;
    LONG spare[2];
    char size[16];
    DWORD present;
};
static_assert(sizeof(JobInfoPageRecord) == 44);

struct JobInfoCollector {
    SegmentedArray pages;
    DWORD present; // bit n: field n
    LONG values[kJobInfoFields + 1];
    LONG threshold; // of BOOKLETTYPE
    char pdlVersion[65];
    char lineEnd[3];
    int nextField; // 0 before a job's first output
    DWORD nextPage;
    DWORD pageCount;
};

// A collector on its own (capacity 10, growth 10, LF line ends); -1 when memory runs out.
[[nodiscard]] int jinfo_Init(JobInfoCollector* c);
void jinfo_Release(JobInfoCollector* c);
// Field values; each marks its field present. The PDL version text keeps at most 64 characters.
void jinfo_SetPdlType(JobInfoCollector* c, LONG index, const char* version);
void jinfo_SetValue(JobInfoCollector* c, int field, LONG value);
void jinfo_SetBookletType(JobInfoCollector* c, LONG type, LONG threshold);
// A new page record, zeroed and selected; null when it cannot be added.
JobInfoPageRecord* jinfo_AppendPage(JobInfoCollector* c);
// The next piece of lines into buffer (kJobInfoPieceBytes): its length; more is 1 while lines
// remain. After the last piece the next call starts the comment again.
int jinfo_WritePiece(JobInfoCollector* c, BYTE* buffer, LONG* more);

// ESTIMATEDSHEETS by its five cases.
struct JobInfoSheetFacts {
    bool booklet, poster, formFile, faxCover;
    DWORD sidesEnded, sheets, copies, posterColumns, posterRows;
};
DWORD jinfo_EstimatedSheets(const JobInfoSheetFacts& f);
// "%d.%dX%d.%d" of a paper in tenths of a millimetre, smaller side first; "*" first when custom.
void jinfo_SizeText(LONG width, LONG length, bool custom, char out[16]);

// The PDEV's collector.
[[nodiscard]] int jinfo_Create(PdevState* pdev);
void jinfo_Destroy(PdevState* pdev);
// At every physical page start: a record of the page as it starts.
[[nodiscard]] int jinfo_AddPage(PdevState* pdev, bool custom);
// At the end of the job's output: the job-level fields.
void jinfo_FillJobFields(PdevState* pdev);
[[nodiscard]] int jinfo_NextPiece(PdevState* pdev, BYTE* buffer, LONG* more);
[[nodiscard]] constexpr DWORD jinfo_PieceSize()
{
    return kJobInfoPieceBytes;
}
