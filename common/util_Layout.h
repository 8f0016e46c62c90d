// What differs between the two libraries the common code is built into: the user-interface
// library's copy (the default) and the graphics library's (ZEPH_GRAPHICS_LIBRARY).
#pragma once
#include <cstdint>

#include "WinTypes.h"

// The process-wide states a lock guards.
enum class UtilLock : uint8_t {
    ModelFile,        // model-file loading and the published data-format version
    Module,           // module handle, module folder, resource module and its count
    DocumentEvents,   // the document-event list (user interface only)
    TempFileRegistry, // registry base of the temp-file records (graphics only)
    PrinterHooks,     // once-per-process call of the printer hooks (user interface only)
    Spare,            // created and deleted, taken by no operation (graphics only)
    AccessorBinding,  // the zephacc binding (graphics only)
    TimeSnapshot,
    OsVersion,
    Locale,
    Count
};

struct UtilLibraryLayout {
    int lockCount;
    int8_t lockIndex[static_cast<int>(UtilLock::Count)]; // -1: the library has no such lock
    UINT uiLanguageStringId;
    const char16_t* traceFileName; // in the trace folder
};

inline constexpr UtilLibraryLayout kUiLibraryLayout = {7, {0, 1, 2, -1, 3, -1, -1, 4, 5, 6}, 5146,
                                                     u"\\DDI_PRNUI_TRACE_LOG.txt"};
inline constexpr UtilLibraryLayout kGraphicsLibraryLayout = {8, {0, 1, -1, 2, -1, 3, 4, 5, 6, 7}, 17,
                                                           u"\\DDI_UM_TRACE_LOG.txt"};

#ifdef ZEPH_GRAPHICS_LIBRARY
inline constexpr const UtilLibraryLayout& kLibraryLayout = kGraphicsLibraryLayout;
#else
inline constexpr const UtilLibraryLayout& kLibraryLayout = kUiLibraryLayout;
#endif

constexpr int kMaxLocks = 8;
static_assert(kUiLibraryLayout.lockCount <= kMaxLocks && kGraphicsLibraryLayout.lockCount <= kMaxLocks);

// This library's index of the lock that guards role; -1 when it has none.
constexpr int util_LockIndex(UtilLock role)
{
    return kLibraryLayout.lockIndex[static_cast<int>(role)];
}
