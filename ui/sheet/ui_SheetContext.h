// The record of one open property sheet: what the host reads from the printer when the sheet
// starts, what the pages share while it is open, and what the host saves or frees at its end.
// Members keep the order the sheet host and the pages were written against; records that belong
// to sub-dialogs and pages are held by pointer and typed by their own modules.
#pragma once
#include <cstdint>

#include "WinTypes.h"

struct DdmContext;
struct FontSubWorkData;
struct UserFormNode;
struct ColourSample;
struct MarginWorkArea;
struct SheetPageData;
struct FavoritesWorkArea;
struct BitmapNode;
struct InfoRecord;
struct SummaryRecord;
struct UiWarningTexts;
struct UiFontList;
struct EditCommitFrame;

using SheetWindowProc = LONG_PTR (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The common property-sheet UI's callback (its handle, a function code, two arguments).
using SheetComPropSheet = LONG_PTR (*)(HANDLE handle, UINT function, LPARAM lParam1, LPARAM lParam2);

// Sheet modes.
constexpr SHORT kSheetModeUserDefault = 0x11;
constexpr SHORT kSheetModeApplication = 0x21;
constexpr SHORT kSheetModeDevice = 0x12;
constexpr SHORT kSheetModeUserDefaultBit = 0x10;

// Units the pages show and the locale's measurement system.
constexpr SHORT kSheetUnitMetric = 0;
constexpr SHORT kSheetUnitUs = 1;

constexpr int kSheetHelpPathChars = 260;
constexpr int kSheetShortTextBytes = 256;
constexpr int kSheetTipTextChars = 512;
constexpr int kSheetFontRecordBytes = 92;

struct SheetContext {
    LPWSTR printerName;
    HANDLE printer;
    DWORD jobMonitor;
    DdmContext* context;
    DWORD resultOk;
    SheetComPropSheet comPropSheet;
    HANDLE comPropSheetHandle;
    HANDLE* pageHandles;
    DWORD mayChange;
    FontSubWorkData* fontSubWork;
    UserFormNode* userForms;
    ColourSample* colourSample;
    SheetWindowProc pictureProcPrevious;
    SheetWindowProc pictureProcInstalled;
    LONG fontRecordCount;
    BYTE* fontRecords; // kSheetFontRecordBytes each
    LPWSTR overlayName;
    HANDLE sampleFonts[2];
    UiWarningTexts* warningTexts;
    SheetWindowProc overlayProcPrevious;
    SheetWindowProc overlayProcInstalled;
    DWORD changeReentry;
    LPWSTR portName;
    SHORT sheetMode;
    DWORD capabilities[3];
    LPWSTR registryPath;
    MarginWorkArea* marginWork;
    SHORT unit;
    SHORT measurement;
    DWORD sheetChanged;
    WCHAR helpPath[kSheetHelpPathChars];
    DWORD applyDone;
    DWORD warningsShown;
    SheetPageData* pageData;
    FavoritesWorkArea* favorites;
    DWORD activeTopPage;
    BitmapNode* bitmapNodes;
    InfoRecord* info;
    SHORT deviceConfigState;
    SHORT pendingTitleItem;
    LPWSTR* pageTitles;
    HWND toolTips[2];
    BYTE shortText[kSheetShortTextBytes];
    SummaryRecord* summary;
    void* pageBuffer;
    DWORD optionalProbe;
    HANDLE wizardBrush;
    HANDLE wizardBoldFont;
    DWORD scaleEditGuard;
    LONG comInitResult;
    UiFontList* fontList;  // the faces the font choices offer, made on first use
    EditCommitFrame* editCommits;  // the edit commits running on the sheet, innermost first
    LONG boxesUp;                  // boxes of the sheet's own dialogs up (ui_RaiseSheetBox)
    WCHAR tipText[kSheetTipTextChars];  // why a control is greyed, while its tool tip takes it
};
