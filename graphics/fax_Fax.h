// Fax devices: the settings of a fax job, the destination list an escape hands over, one print
// job per destination (the stored job replayed for each), the cover sheet with its text records,
// and the one-time settings file deleted at the job's end. Operations answer 0 or -1.
#pragma once
#include "DMA_Context.h"
#include "WinTypes.h"

struct PdevState;
struct PaperHead;

constexpr DWORD kFaxCoverRecordSize = 2166;
constexpr DWORD kFaxMaxItems = 40;
constexpr DWORD kFaxItemTextChars = 128;
constexpr DWORD kFaxTemplatePiece = 16384;
constexpr DWORD kFaxTemplateRead = 512;
constexpr DWORD kFaxHeaderRecordBytes = 19;

// The destination record, then the header's two texts.
#pragma pack(push, 1)
struct FaxCoverRecord {
    DmaRecord5 destination;
    WCHAR shortText[41];
    WCHAR longText[671];
};
#pragma pack(pop)
static_assert(sizeof(FaxCoverRecord) == kFaxCoverRecordSize);

struct FaxCoverInfo {
    WORD variant;          // DDM 1804: 0, or 1 for any other value
    WCHAR text10[6];       // DDM 1805
    WORD broadcast;        // DDM 379 with two destinations or more
    WCHAR broadcastTo[29]; // DDM 1806
    WORD marker1807, marker1808, prefixFlag;
    WCHAR text1820[41], text1821[209], text1822[31], text1823[31];
};

struct FaxSender {
    WORD flag4111;
    WCHAR prefix5141[6];
    WCHAR prefix5143[6];
    WORD value5142, value5144, value5145;
};

// One row of the built-in layout: where and how an item of a kind is set.
struct FaxLayoutRow {
    SHORT kind, stringId, font, alignRight, alignV, size, x, y, lineWidth, maxLines, pitch;
};

struct FaxTextItem {
    SHORT x, y; // tenths of a millimetre
    SHORT size; // tenths of a point
    SHORT font; // 1 or 2
    WCHAR text[kFaxItemTextChars + 1];
};

struct FaxItemList {
    FaxTextItem items[kFaxMaxItems];
    DWORD count;
};

// The rows of group (1 to 4) in a variant (0 or 1); count out.
const FaxLayoutRow* fax_LayoutGroup(int group, int variant, DWORD* count);

// Settings and destinations.
int fax_ReadSettings(PdevState* pdev);
// The block an escape hands over, kept on a fax device (0 on any other); -1 for a block that is
// no DFAX001 block with every record its count names.
int fax_PrepareDestinations(PdevState* pdev, DWORD length, const BYTE* block);
int fax_LoadDestination(const BYTE* list, WORD index, FaxCoverRecord* record);
void fax_FreeDestinations(PdevState* pdev);
// The fax items of one PDEV's settings into another's (a PDEV reset before the job data): 0, or
// -1 when one cannot be copied.
int fax_CopySettings(PdevState* target, PdevState* source);
int fax_ReplayPerDestination(PdevState* pdev);
// Deletes the file DDM 375 names only when it is a one-time file: empty, or exactly one DFAX001
// block. 0 when nothing was to be deleted or it was; -1 when a deletion failed.
int fax_DeleteOneTimeFile(PdevState* pdev);
// Whether the bytes are a one-time file.
bool fax_IsOneTimeImage(const BYTE* bytes, DWORD size);

// Cover sheet.
int fax_ReadCoverInfo(PdevState* pdev, FaxCoverInfo* info);
int fax_ReadSenderInfo(PdevState* pdev, FaxSender* sender);
int fax_BuildItemList(PdevState* pdev, const FaxCoverRecord* record, const FaxCoverInfo& info, const FaxSender& sender,
                      FaxItemList* list);
int fax_PlaceText(LPCWSTR text, const FaxLayoutRow& row, FaxItemList* list);
// A text in the ANSI code page into out (capacity bytes, terminated); its length, 0 when it does not
// convert.
int fax_AnsiText(LPCWSTR text, char* out, int capacity);
// The length of a text in the ANSI code page.
int fax_AnsiLength(LPCWSTR text);
// ANSI lines of at most width bytes (a double-byte character never split), at most maxLines.
int fax_SplitLines(LPCWSTR text, int width, int maxLines, char (*lines)[kFaxItemTextChars], int* count);
// Bytes the records of the items take at most.
DWORD fax_EstimateCoverSize(const FaxItemList& list);
// The records of the items into out (capacity bytes): bytes written, or -1 (a font record or a
// glyph width missing, or no room).
int fax_BuildCoverRecords(PdevState* pdev, const FaxItemList& list, BYTE* out, DWORD capacity);
int fax_SendCoverSheetRecords(PdevState* pdev, const FaxItemList& list);
// "AM" with the colour kind (3: one colour byte; otherwise three), into out: its length.
DWORD fax_ColourRecord(BYTE kind, BYTE* out);
DWORD fax_FileNameRecordSize(LPCWSTR path);
DWORD fax_BuildFileNameRecord(LPCWSTR path, BYTE* out);
int fax_SendFileNameRecord(PdevState* pdev);
HANDLE fax_OpenCoverTemplate(PdevState* pdev);
int fax_SendAttachedFile(PdevState* pdev, HANDLE file);
int fax_PrintCoverSheet(PdevState* pdev, const FaxCoverRecord* record);
// The cover sheet of a destination (its record loaded; index 0 without destinations).
int fax_PrintDestinationCover(PdevState* pdev, WORD index);
// The logical paper head saved at the job's first drawing for the covers of the destination loop.
int fax_ReadCoverPaper(PdevState* pdev);
// The model's cover paper (paper record 10 of id 9): its head, size and printable size from the
// record, centred, margins from its second pair of sizes; its paper code. -1 without the record.
constexpr WORD kFaxCoverPaperKind = 10;
constexpr WORD kFaxCoverPaperId = 9;
int fax_ReadModelCoverPaper(PdevState* pdev, PaperHead* head, BYTE* code);
