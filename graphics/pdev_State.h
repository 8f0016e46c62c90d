// The PDEV: the graphics library's state of one printer DC, allocated from a private heap of its
// own, and the records it holds (paper, job settings, layout, job state, host names). Every record
// whose size is fixed is pinned at its Windows size.
#pragma once
#include <cstddef>

#include "DMA_ItemTable.h"
#include "DdiTypes.h"
#include "cus_ColourUsage.h"
#include "ddm_DcDevmode.h"
#include "esc_Records.h"

struct DdmContext;
struct DddFile;
struct DddRecord;
struct OutputChannel;
struct GraphicsStateFilter;
struct ColourRecord;

constexpr DWORD kPdevSignature = 0x51564E44; // "DNVQ" in memory order
constexpr int kPdevFormNameChars = 32;

// A paper as the PDEV lays pages out on it; lengths in 1/18432 inch.
struct PaperInfo {
    WCHAR formName[kPdevFormNameChars];
    DWORD left;
    DWORD top;
    DWORD right;
    DWORD bottom;
    DWORD width;
    DWORD length;
    DWORD rotated;     // the PDEV turned it to landscape (requested paper only)
    DddRecord* model;  // the model's paper record it was taken from, owned, or null
    DWORD fromDefault; // the model's default paper, or the requested one inside it
};

// A paper head of the layout record, tenths of a millimetre.
struct PaperHead {
    WORD paperId;
    WORD width;
    WORD height;
    WORD printableWidth;
    WORD printableHeight;
    WORD offsetX;
    WORD offsetY;
    WORD reserved[2];
    WORD left;
    WORD right;
    WORD top;
    WORD bottom;
    WORD twoSidedAllowed;
    WORD spare[2];
};
static_assert(sizeof(PaperHead) == 32);

// The page geometry of a job: the two paper heads and the layout settings read at the start of
// the job data; the imposition keeps its working values in the rest.
struct LayoutRecord {
    PaperHead physical; // 0
    DWORD landscape;    // 32: dmOrientation 2
    PaperHead logical;  // 36
    BYTE item437Mode;   // 68
    BYTE pad0[3];
    DWORD duplexSideMode; // 72
    DWORD item267Mode;
    WORD item267Values[2];
    DWORD shiftMode;
    SHORT shift[2];
    DWORD zoomOn;
    WORD zoom;
    WORD pagesPerSheet;
    DWORD item1283Flag;
    DWORD item264Mode;
    WORD gridColumns;
    WORD gridRows;
    DWORD turnedCells;
    DWORD landscapeOrientation;
    DWORD landscapeSheet;
    DWORD item382Mode;
    WORD posterColumns;
    WORD posterRows;
    DWORD item1291Flag;
    DWORD item1292Flag;
    WORD item324Value;
    WORD paperSource;
    DWORD item322Mode;
    DWORD resolutionX;
    DWORD resolutionY;
    BYTE imposition[52];
};
static_assert(sizeof(LayoutRecord) == 208 && offsetof(LayoutRecord, logical) == 36 &&
              offsetof(LayoutRecord, duplexSideMode) == 72);

// The job's settings, read from the settings at the document reset and again when page data
// starts.
struct JobSettings {
    DWORD decomposerVersion;
    SHORT osMajor;
    SHORT osMinor;
    LONG colourMode;
    DWORD colourDetectionAllowed;
    LONG automaticColour;
    SHORT detectionByte;
    SHORT pad0;
    LONG detectionFlag;
    SHORT twoSided;
    WORD pagesPerSheet;
    LONG skipBlankPages;
    LONG poster;
    SHORT posterColumns;
    SHORT posterRows;
    LONG posterMarks;
    LONG booklet;
    LONG bookletKind;
    SHORT sheetsPerSubBooklet;
    SHORT pad1;
    LONG bookletStacking;
    LONG singleSidedCover;
    LONG bookletInPrinter;
    LONG overlayPair;
    LONG overlaySecond;
    LONG overlayValues[2];
    LONG paperFollowsApplication;
    LONG onePagePerSheet;
    DWORD graphicsModeValues[2];
    LONG formFileMode;
    DWORD stateReset;
    LONG coverMode;
    WORD coverSource;
    WORD pad2;
    DWORD backCover;
    WORD backCoverSource;
    WORD pad3;
    DWORD insertedSheets;
    WORD insertSource;
    WORD sheetNumbers[20];
    WORD pad4;
    LONG jobAttributeFlag;
    SHORT jobAttributeValues[6];
    LONG bookletJobAttributes;
    DWORD edgeToEdge;
    DWORD customMargins;
    SHORT linkValues[2];
    SHORT copies;
    SHORT pad5;
    LONG hostCollation;
    LONG reverseOrder;
    DWORD manualTwoSided;
    DWORD hostReplay;
    LONG pageMark;
    DWORD modelBit18;
    DWORD collate;
    DWORD item1320;
    LONG outputKind;
    LONG secureKind;
    DWORD outputDeferred;
    DWORD delayJobHeader;
    DWORD blankSideMode;
    BYTE engine[48];
    WCHAR documentName[260];
    WCHAR outputName[260];
    HANDLE printer;
    HANDLE job;
};
static_assert(offsetof(JobSettings, sheetNumbers) == 134 && offsetof(JobSettings, jobAttributeFlag) == 176);
static_assert(offsetof(JobSettings, documentName) == 312 && offsetof(JobSettings, printer) == 1352);
#if UINTPTR_MAX > 0xFFFFFFFFu
static_assert(sizeof(JobSettings) == 1368);
#endif

// The job engine's counters, cleared when page data starts.
struct EngineCounters {
    WORD sheetNumber;      // sheets completed before the current one
    WORD sidesEnded;       // also the page number the next stored side takes
    WORD logicalPages;
    WORD slot;             // logical pages placed on the current side
    WORD sideOfSheet;      // 0 front, 1 back; 2 just before a new sheet
    WORD pageSetBase;
    WORD pagesInSet;
    WORD escapePageNumber;
    DWORD countSuppression;
    WORD firstPassSheets;
    WORD currentSource;    // paper source of the current side
    DWORD sideColourState; // 0 unknown, 1 black, 2 colour, 3 told by an escape
    DWORD colourParameterKind;
    WORD documentSource;   // the source the first side took
    WORD firstSideDone;
    PaperHead firstPaper;  // compared under manual two-sided printing
    PaperHead lastPaper;   // the previous side's paper
};
static_assert(sizeof(EngineCounters) == 100);

// The job engine's state; the job flags come first.
struct JobState {
    DWORD jobFlags;
    DWORD pageStoreFlags;
    DWORD replayPassFlags;
    DWORD pageColourState;
    DWORD sheetCount;
    DWORD pageCount;
    DWORD escapeMode;
    DWORD escapeSecond;
    DWORD noCountWord;
    EngineCounters counters;
    BYTE jobStartByte; // what the job start hands the decomposer: a job-state byte, 0
    BYTE pad[3];
    DWORD sideColours; // colours of the side's colour-usage set as the replay chose its parameter
    DWORD transferLock; // escape 0x5021: the settings-carrying escapes have no effect
    DWORD jobClock;     // milliseconds of the host's steady clock when the job clock was reset
    BYTE spare[48];
};
static_assert(sizeof(JobState) == 200);

constexpr DWORD kJobStarted = 0x1;
constexpr DWORD kJobDataStarted = 0x2;
constexpr DWORD kJobSideOpen = 0x4;
constexpr DWORD kJobPageOpen = 0x8;
constexpr DWORD kJobRelayout = 0x40;
constexpr DWORD kJobDrawn = 0x80;
constexpr DWORD kJobAborted = 0x8000;

constexpr DWORD kDdiDocumentOpen = 0x4;
constexpr DWORD kDdiError = 0x8;
constexpr DWORD kDdiPageStarted = 0x4000;
constexpr DWORD kDdiPageOpen = 0x8000;
constexpr DWORD kDdiContinuedJob = 0x100000;
constexpr DWORD kDdiDrawingSuppressed = 0x200000; // drawing calls succeed without drawing

// HostBlock (escape 0x502C) is the shared record of esc_Records.h.

// The state of the sub-function escapes 0x1071-0x1078, carried over a PDEV reset.
constexpr int kSubEscapeOverrides = 6; // pages per sheet (295), 264, 294, 321, 296, dmDuplex (16)
struct SubEscapeState {
    DWORD enabled;
    DWORD decomposerVersion;
    DWORD item4103Flag;
    DWORD modelFlag;
    WORD transferCounter; // last transfer id given out, 1..0x3FFF
    WORD openTransfer;    // 0: none
    DWORD expected;
    DWORD received;
    SHORT overrides[kSubEscapeOverrides]; // -1: none
    WORD mode;
    WORD pad0;
    DWORD modeOn;
    DWORD applied; // the overrides are in the DEVMODE
    WORD saved[kSubEscapeOverrides + 1]; // the overridden items, then 270
    WORD pad1;
};
static_assert(sizeof(SubEscapeState) == 68 && offsetof(SubEscapeState, transferCounter) == 16 &&
              offsetof(SubEscapeState, overrides) == 28 && offsetof(SubEscapeState, modeOn) == 44 &&
              offsetof(SubEscapeState, saved) == 52);

// Blobs A (0x502D), B (0x502F, the job monitor's) and C (0x5031 and 0x1078, what 0x502E returns).
constexpr int kEscapeBlobMonitor = 1;
constexpr int kEscapeBlobData = 2;
struct EscapeBlob {
    DWORD length;
    void* data; // GlobalAlloc
};

// A fax device's settings (fax_ReadSettings) and destination list (fax_Fax.h).
struct FaxFields {
    void* destinations; // GlobalAlloc: the DFAX001 block
    DWORD device;       // model device class 2
    DWORD coverOnly;    // DDM 381 = 1: the cover sheet alone
    DWORD coverOn;      // DDM 376 = 1
    DWORD coverKind;    // 1 the template, 2 the file-name record; 0 without a cover
    DWORD hostLoop;     // one print job per destination
    DWORD delayedSend;  // DDM 1800 = 1
    WORD count;         // DDM 380
    WORD coverPaperCode;
    DWORD coverCounted; // the cover-only job's cover counted as its logical page
    PaperHead coverPaper; // the logical paper at the first drawing, for the destinations' covers
    DWORD coverSheetValue; // escape 0x502B
};

struct ImageRecord;
struct ImageQueue;
struct RotationBuffer;

struct DrawingObjects {
    GraphicsStateFilter* filter;
    ImageRecord* imageRecord;
    ImageQueue* imageQueue;
    void* encoderState;
    ColourRecord* colourRecord;
    RotationBuffer* rotationBuffer; // only on jobs that turn large images
};

struct JobMonitorRecord {
    DWORD jobId;
    void* client;
};

// The device fonts of the model and its face list, on the PDEV heap (font_DeviceFonts.h).
struct DeviceFont;
struct FaceListEntry;
struct DeviceFontTable {
    DeviceFont** fonts;
    WORD* fontOrdinals; // the kind-11 record each came from
    DWORD fontCount;
    FaceListEntry* faces;
    WORD* faceOrdinals;
    DWORD faceCount;
};

// The text output's state: the job's fonts numbered in the order they are first drawn (1, 2,
// ...) in an open-addressing table of engine font ids, emptied when a new job starts, and the
// buffer glyph records are built in. All on the PDEV heap.
struct TextOutState {
    DWORD jobId;
    DWORD capacity; // slots, a power of two, or 0
    DWORD count;
    ULONG* uniq;
    DWORD* number; // 0: a free slot
    BYTE* record;
    DWORD recordCapacity;
};

// The clip in force on the page as the decomposer has it, so that an unchanged clip goes out
// once (xlt_Clip.h). A clip path in force is kept as a flat copy on the PDEV heap.
struct PageClipCache {
    DWORD state; // kClipNone, kClipRect, kClipPath, kClipUnset
    RECTL rect;
    void* flat;
    DWORD length;
    DWORD count;
};
constexpr DWORD kClipNone = 0;
constexpr DWORD kClipRect = 1;
constexpr DWORD kClipPath = 2;
constexpr DWORD kClipUnset = 3; // at page start: the first clip call begins with InitClip

struct PdevState {
    DWORD signature;
    DWORD jobId;
    BYTE devmode[DDM_DEVMODE_SIZE];
    BYTE* printerData; // on the PDEV heap
    HANDLE heap;
    HANDLE printer;
    DWORD logicalResolution;
    DWORD copyCount;
    HDEV device;
    HSURF surface;
    HPALETTE palette;
    DWORD ddiFlags;
    PaperInfo requested;
    PaperInfo effective;
    DdmContext* context;
    DddFile* model;
    DddFile* chainedModel;
    DeviceFontTable fonts;
    TextOutState text;
    WCHAR* fontSubTable; // GlobalAlloc
    OutputChannel* channel;
    JobSettings job;
    LayoutRecord layout;
    JobState jobState;
    DdmPaperMargins dcMargins;
    DWORD deviceOptionsEnabled;
    DWORD colourModeEnforced;
    void* jobHeaderData; // GlobalAlloc, 768 bytes
    FaxFields fax;
    DWORD uiPresent;
    SubEscapeState subEscapes;
    DdmPaperMargins pageMargins; // escape 0x5010: paper id and margins (the paper code unused)
    float escapeAxis[6];         // the page transform the escape-driven mode put aside
    void* jobInfo;
    DrawingObjects drawing;
    JobMonitorRecord monitor;
    void* jobHeaderSet; // GlobalAlloc
    BYTE jobDevmode[DDM_DEVMODE_SIZE];
    HostBlock host;
    EscapeBlob blobs[3];
    DWORD pageClip[2];
    PageClipCache clipCache;
    DWORD resourceHeld; // the PDEV took a resource-module reference
    ColourUsageSet pageColours;
    WORD storeFirstPage;
    WORD storedPages;
    DWORD signatureEnd;
};

[[nodiscard]] int pdev_IsValid(const PdevState* pdev);
