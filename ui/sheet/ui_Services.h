// Small services the sheet host, the pages and the control behaviours share: model-feature and
// colour tests, units and fraction digits of length items, margin records, text helpers,
// directory and registry probes, the TrueType font list and the right-to-left sheet layout.
#pragma once
#include <cstdint>

#include "Gdi.h"
#include "WinTypes.h"

struct DdmContext;
struct SheetContext;

// 1 when the sheet's model has the feature: 0xFFFF0000 + n tests bit n (0-95), any other value
// is a mask on the first capability word. 0 without a sheet.
int ui_TestFeature(const SheetContext* sheet, DWORD feature);
// Model field 5: -1 not set, 1 for 2, 2 for any other value.
int ui_GetModelColorClass(DdmContext* context);
// -1 when the colour class or item 270 cannot be read; 1 for colour class 2 or item 270 = 1;
// else 2.
int ui_GetColorModeClass(BYTE* devmode, DdmContext* context);
// flags[0]: inch units (feature bit 34 and a U.S. locale); flags[1]: inch values with one
// decimal (feature bit 35). 1, or 0 (flags 0) without a sheet or output.
int ui_GetUnitOptions(const SheetContext* sheet, DWORD flags[2]);
// 0 without feature bit 27, else 2 with feature bit 38, else 1. 1, or 0 for a missing argument.
int ui_GetFeatureTriState(const SheetContext* sheet, DWORD* value);
// 0 for flag 0 or a missing argument; 3 with feature bit 47; else 2 when byte item 4359 is 3 or
// 4, 1 for its other values, 0 when it cannot be read.
int ui_GetPageVariant(int flag, BYTE* devmode, BYTE* printerData, const SheetContext* sheet);
// Hundredths of an inch to tenths of a millimetre, halves away from zero.
LONG ui_InchToMm(LONG value);
// Fraction digits a length item is shown with; unit 1 is U.S. 1, or 0 for an item without.
int ui_GetItemDecimals(WORD id, int unit, int* digits);

// A margin record's sides 0-3; side 4 is all four (values then holds four). 1, or 0 for another
// side or a missing argument.
constexpr int kUiMarginAllSides = 4;
int ui_SetMarginSide(LONG margins[4], int side, const LONG* values);
int ui_GetMarginSide(const LONG margins[4], int side, LONG* values);

// The width and height of the custom-paper slot of code. 1, or 0 when the code has no slot or an
// item cannot be read. type: the value type the code is given in.
int ui_ReadCustomPaperSize(BYTE* devmode, BYTE* printerData, DWORD code, LONG* width, LONG* height, WORD type);
// buffer holds kUiMappedTextChars characters: the override copied, else string 733 when text is
// string 731, 734 when it is 732, else 735. 1, or 0 when nothing could be copied.
constexpr int kUiMappedTextChars = 32;
int ui_MapResourceText(HMODULE resources, LPWSTR buffer, LPCWSTR text, LPCWSTR override);
// The part after the last backslash (the whole path without one); null for null.
LPCWSTR ui_GetFileNamePart(LPCWSTR path);
// The text between the first opening and the last closing character into out (capacity
// characters with the terminator), its length in *length. 0 for a text of one character or
// less, no pair, or a result that does not fit.
int ui_ExtractBetween(LPWSTR out, size_t capacity, size_t* length, LPCWSTR text, WCHAR opening, WCHAR closing);
// Appends text, cut so that the buffer holds at most capacity - 1 characters. 1 when it all fit.
int ui_AppendBounded(LPWSTR buffer, LPCWSTR text, size_t capacity);
// The text through the ANSI code page and back into out (count characters, at most 1023, with
// the terminator); the characters written without it, 0 on failure.
int ui_RoundTripAnsi(LPCWSTR text, LPWSTR out, int count);
// A new multi-byte copy (GlobalAlloc) in the usable code page of codePage (0: ANSI); *size with
// the terminator. 1, or 0.
int ui_WideToNarrow(LPCWSTR text, LPSTR* out, LONG* size, UINT codePage);
// A new wide copy of an ANSI text; *length without the terminator. 1, or 0.
int ui_NarrowToWide(LPCSTR text, LPWSTR* out, LONG* length);
// A new ANSI copy that holds every character exactly; 0 (nothing out) when one has no exact form.
int ui_ToNarrowStrict(LPCWSTR text, LPSTR* out, LONG* length);
// One GlobalAlloc buffer with the three terminated texts and an empty text after them. 1, or 0.
int ui_JoinThreeStrings(LPSTR* out, LPCSTR first, LPCSTR second, LPCSTR third);
// Resource string id (up to 256 characters) as a new ANSI text; null when missing.
LPSTR ui_LoadNarrowString(HMODULE resources, UINT id);
// Makes every folder named before each backslash after the first, then the path itself: the
// answer of the last CreateDirectoryW.
BOOL ui_CreateDirectoryPath(LPCWSTR path);
// 1 when the current folder can be set to path; the current folder is restored.
int ui_DirectoryExists(LPCWSTR path);
// 1 when a value can be written under HKEY_LOCAL_MACHINE (it is deleted again).
int ui_CanWriteMachineRegistry();

// The TrueType fonts of an enumeration, in the order they came.
struct UiFontNode {
    UiFontNode* next;
    LPWSTR faceName;
    LOGFONTW font; // lfWidth 0
};
// The model's font names follow the faces, 32 characters apart, each once after itself.
constexpr int kUiModelFontChars = 32;
struct UiFontList {
    LONG count;
    UiFontNode* head;
    LONG modelCount;
    LPWSTR modelNames;  // GlobalAlloc, modelCount * kUiModelFontChars characters
};
static_assert(sizeof(LOGFONTW) == 92);
// EnumFontFamiliesW callback; data is the UiFontList. 0 (stop) when memory runs out.
int ui_EnumTrueTypeFontProc(const LOGFONTW* font, const TEXTMETRICW* metric, DWORD fontType, LPARAM data);
void ui_FreeFontList(UiFontList* list);
// The entry whose face name equals faceName. status: 0 found, 2 bad arguments, 10 no entries,
// 11 not found.
const LOGFONTW* ui_FindFontByFaceName(const UiFontList* list, LPCWSTR faceName, int* status);

// Lays the page's sheet and its tab controls out right to left, when the sheet has extended
// styles.
void ui_MirrorSheetLayout(HWND page);
// The model's name of an item as a new GlobalAlloc text; null when the item has none.
LPWSTR ui_CopyItemName(DdmContext* context, WORD id);
// PSM_CHANGED for the page to its sheet, while the sheet's Apply button (12321) is visible.
void ui_NotifySheetChanged(HWND page);
// value x the context's LOGPIXELSX (axis LOGPIXELSX) or LOGPIXELSY (any other axis) / 96.
int ui_ScaleForDpi(HDC dc, int value, int axis);
