// Paper margins, looked up in three places: the user's own per paper under the per-user
// "Paper Margin" key (seeded once from the machine key base + "Paper Margin"), the printer-wide
// "PaperMarginArray" in printer data (blob kind 4), and 46 on each side. The caller's margins
// are in the order of its orientation (1 or 2); the stores keep the stored order.
#pragma once
#include "Registry.h"
#include "WinTypes.h"

struct DdmContext;

// 16-bit results.
constexpr SHORT kMarginOk = 1;
constexpr SHORT kMarginFailed = -100;
constexpr SHORT kMarginKeyNotCreated = -1;
constexpr SHORT kMarginUnreadable = -2;
constexpr SHORT kMarginWriteFailed = -3;
constexpr SHORT kMarginNoMemory = -4;
constexpr SHORT kMarginBadArgument = -5;

constexpr LONG kMarginDefault = 46;

// One paper's margins; also the stored form of a per-user value and of each array record.
struct PaperMarginRecord {
    WORD paperId;
    WORD reserved;
    LONG margins[4];
};
static_assert(sizeof(PaperMarginRecord) == 20);

// The printer-wide list. byteSize is always 20 x count.
struct PaperMarginList {
    PaperMarginRecord* records;
    DWORD byteSize;
    DWORD count;
};

// Stored order to the caller's orientation order (direction 2) or back (direction 1); false
// for another orientation.
bool reg_OrientMargins(LONG direction, LONG orientation, LONG stored[4], LONG caller[4]);

// Null only without memory; an empty list when nothing (or less than one record) is stored.
[[nodiscard]] PaperMarginList* reg_LoadPaperMarginArray(HANDLE printer);
[[nodiscard]] SHORT reg_SavePaperMarginArray(HANDLE printer, const PaperMarginList* list);
SHORT reg_FreePaperMarginArray(PaperMarginList* list);
[[nodiscard]] SHORT reg_FindPaperMargin(HANDLE printer, const PaperMarginList* list, WORD paperId, LONG margins[4]);
// Replaces the paper's record or appends one.
[[nodiscard]] SHORT reg_SetPaperMargin(HANDLE printer, PaperMarginList* list, WORD paperId, const LONG margins[4]);
void reg_InitDefaultMargins(LONG margins[4]);
[[nodiscard]] SHORT reg_FindPaperMarginOriented(HANDLE printer, WORD paperId, LONG margins[4],
                                                const PaperMarginList* list, LONG orientation);
[[nodiscard]] SHORT reg_SetPaperMarginOriented(HANDLE printer, WORD paperId, const LONG margins[4],
                                               PaperMarginList* list, LONG orientation);
[[nodiscard]] SHORT reg_GetDefaultMarginsOriented(LONG margins[4], LONG orientation);

// *path: a new GlobalAlloc block, base + "Paper Margin".
[[nodiscard]] SHORT reg_GetMachinePaperMarginKeyPath(LPCWSTR base, LPWSTR* path);
// Opens the per-user key, creating it and copying the machine key in when it did not exist.
// *path (when asked) a GlobalAlloc copy of the per-user path.
[[nodiscard]] SHORT reg_OpenUserPaperMarginKey(HANDLE printer, DdmContext* context, LPCWSTR machineBase, HKEY* key,
                                               LPWSTR* path);
// A value of another size than 20 bytes cannot be read (-2).
[[nodiscard]] SHORT reg_ReadUserPaperMargin(HANDLE printer, DdmContext* context, LPCWSTR machineBase, WORD paperId,
                                            LONG margins[4]);
[[nodiscard]] SHORT reg_WriteUserPaperMargin(HANDLE printer, DdmContext* context, LPCWSTR machineBase, WORD paperId,
                                             const LONG margins[4]);
[[nodiscard]] SHORT reg_ReadUserPaperMarginOriented(HANDLE printer, DdmContext* context, WORD paperId, LONG margins[4],
                                                    LPCWSTR machineBase, LONG orientation);
[[nodiscard]] SHORT reg_WriteUserPaperMarginOriented(HANDLE printer, DdmContext* context, WORD paperId,
                                                     const LONG margins[4], LPCWSTR machineBase, LONG orientation);
// perUser (low byte) set: the per-user key emptied (its values and sub-keys gone); clear: the
// printer-wide array deleted.
[[nodiscard]] SHORT reg_ResetPaperMargins(HANDLE printer, DdmContext* context, DWORD perUser, LPCWSTR machineBase);

// The user's value (when perUser), else the list's record, else the defaults; in orientation order.
[[nodiscard]] SHORT reg_GetPaperMargin(HANDLE printer, DdmContext* context, WORD paperId, LONG margins[4],
                                       LPCWSTR machineBase, const PaperMarginList* list, DWORD perUser,
                                       LONG orientation);
