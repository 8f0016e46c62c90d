// The spooler as the driver libraries see it: WritePrinter, and a store of printers a host or
// test seeds (PLT_AddPrinter) behind OpenPrinterW, ClosePrinter, GetPrinterW and
// GetPrinterDriverW. No spooler runs here: WritePrinter without a hook delivers to the job
// running on the handle (SpoolerJobs.h), and fails as the spooler would without one.
//
// The queries follow the spooler's size protocol: a buffer too small (or none) fails with
// ERROR_INSUFFICIENT_BUFFER and *needed the bytes the record, its texts and its DEVMODE take;
// a fitting buffer gets the record first and everything it points at behind it.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "DevMode.h"
#include "WinTypes.h"

extern "C" BOOL WritePrinter(HANDLE printer, LPVOID bytes, DWORD length, DWORD* written);

// Lets a test stand in for the spooler: the hook receives every WritePrinter call and answers it.
// Null restores the default.
using WritePrinterHook = BOOL (*)(HANDLE printer, LPVOID bytes, DWORD length, DWORD* written);
void SPL_SetWritePrinterHook(WritePrinterHook hook);

struct PRINTER_DEFAULTSW {
    LPWSTR pDatatype;
    DEVMODEW* pDevMode;
    DWORD DesiredAccess;
};

struct PRINTER_INFO_1W {
    DWORD Flags;
    LPWSTR pDescription;
    LPWSTR pName;
    LPWSTR pComment;
};

struct PRINTER_INFO_5W {
    LPWSTR pPrinterName;
    LPWSTR pPortName;
    DWORD Attributes;
    DWORD DeviceNotSelectedTimeout;
    DWORD TransmissionRetryTimeout;
};
static_assert(sizeof(PRINTER_INFO_5W) == 32);

struct PRINTER_INFO_2W {
    LPWSTR pServerName;
    LPWSTR pPrinterName;
    LPWSTR pShareName;
    LPWSTR pPortName;
    LPWSTR pDriverName;
    LPWSTR pComment;
    LPWSTR pLocation;
    DEVMODEW* pDevMode;
    LPWSTR pSepFile;
    LPWSTR pPrintProcessor;
    LPWSTR pDatatype;
    LPWSTR pParameters;
    void* pSecurityDescriptor;
    DWORD Attributes;
    DWORD Priority;
    DWORD DefaultPriority;
    DWORD StartTime;
    DWORD UntilTime;
    DWORD Status;
    DWORD cJobs;
    DWORD AveragePPM;
};

struct DRIVER_INFO_1W {
    LPWSTR pName;
};

struct DRIVER_INFO_2W {
    DWORD cVersion;
    LPWSTR pName;
    LPWSTR pEnvironment;
    LPWSTR pDriverPath;
    LPWSTR pDataFile;
    LPWSTR pConfigFile;
};

// Level 3 adds the help file, the dependent files (a list of texts, each ended, the list ended by
// an empty one), the port monitor and the default data type.
struct DRIVER_INFO_3W {
    DWORD cVersion;
    LPWSTR pName;
    LPWSTR pEnvironment;
    LPWSTR pDriverPath;
    LPWSTR pDataFile;
    LPWSTR pConfigFile;
    LPWSTR pHelpFile;
    LPWSTR pDependentFiles;
    LPWSTR pMonitorName;
    LPWSTR pDefaultDataType;
};

struct SIZEL {
    LONG cx;
    LONG cy;
};
struct RECTL {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
constexpr DWORD FORM_USER = 0;
constexpr DWORD FORM_BUILTIN = 1;
constexpr DWORD FORM_PRINTER = 2;

struct FORM_INFO_1W {
    DWORD Flags;
    LPWSTR pName;
    SIZEL Size;            // thousandths of a millimetre
    RECTL ImageableArea;   // thousandths of a millimetre
};

#if UINTPTR_MAX > 0xFFFFFFFFu
static_assert(sizeof(PRINTER_INFO_2W) == 136 && offsetof(PRINTER_INFO_2W, pDevMode) == 56);
static_assert(offsetof(PRINTER_INFO_2W, Attributes) == 104 && offsetof(PRINTER_INFO_2W, AveragePPM) == 132);
static_assert(sizeof(DRIVER_INFO_2W) == 48 && offsetof(DRIVER_INFO_2W, pDataFile) == 32);
static_assert(sizeof(DRIVER_INFO_3W) == 80 && offsetof(DRIVER_INFO_3W, pHelpFile) == 48);
static_assert(sizeof(FORM_INFO_1W) == 40 && offsetof(FORM_INFO_1W, Size) == 16);
#endif

extern "C" {
// Opens a seeded printer by name (compared without case); ERROR_INVALID_PRINTER_NAME else.
BOOL OpenPrinterW(LPWSTR name, HANDLE* printer, PRINTER_DEFAULTSW* defaults);
BOOL ClosePrinter(HANDLE printer);
// Levels 1 and 2.
BOOL GetPrinterW(HANDLE printer, DWORD level, BYTE* buffer, DWORD size, DWORD* needed);
// Levels 1, 2 and 3; a null environment is the printer's own, any other must name it.
BOOL GetPrinterDriverW(HANDLE printer, LPWSTR environment, DWORD level, BYTE* buffer, DWORD size, DWORD* needed);
// Level 1: the printer's forms as an array of FORM_INFO_1W, their names behind it. A printer
// without forms answers TRUE with nothing needed and none returned.
BOOL EnumFormsW(HANDLE printer, DWORD level, BYTE* buffer, DWORD size, DWORD* needed, DWORD* returned);

// Printer data: named values of one printer, names compared without case. The getter answers
// ERROR_SUCCESS with the value copied, ERROR_MORE_DATA when size is below the value's (nothing
// copied), ERROR_FILE_NOT_FOUND for a name not stored; *needed gets the value's size in the
// first two cases. type may be null.
DWORD GetPrinterDataW(HANDLE printer, LPWSTR name, DWORD* type, BYTE* data, DWORD size, DWORD* needed);
DWORD SetPrinterDataW(HANDLE printer, LPWSTR name, DWORD type, BYTE* data, DWORD size);
DWORD DeletePrinterDataW(HANDLE printer, LPWSTR name);
// The same under a key of the printer's data: the value is kept as "KEY\NAME" beside the plain
// ones; an empty or null key is refused (ERROR_INVALID_PARAMETER).
DWORD GetPrinterDataExW(HANDLE printer, LPCWSTR key, LPCWSTR name, DWORD* type, BYTE* data, DWORD size,
                        DWORD* needed);
DWORD SetPrinterDataExW(HANDLE printer, LPCWSTR key, LPCWSTR name, DWORD type, BYTE* data, DWORD size);
}

constexpr DWORD PRINTER_ACCESS_ADMINISTER = 0x00000004;
constexpr DWORD PRINTER_ACCESS_USE = 0x00000008;
constexpr DWORD PRINTER_ALL_ACCESS = 0x000F000C;

constexpr DWORD ERROR_INVALID_PRINTER_NAME = 1801;

struct PltPrinterValue {
    DWORD type;
    std::vector<BYTE> bytes;
};

// What the store holds for one printer. Texts are the driver's (backslash paths).
struct PltForm {
    DWORD flags;
    std::u16string name;
    SIZEL size;
    RECTL imageableArea;
};

struct PltPrinter {
    std::u16string name;
    std::u16string driverName;
    std::u16string driverPath;
    std::u16string dataFile;
    std::u16string configFile;
    std::u16string helpFile;
    std::vector<std::u16string> dependentFiles;
    std::u16string portName;
    // The printer's DEVMODE (public part and whatever the driver keeps after it); none when empty.
    std::vector<BYTE> devmode;
    std::vector<PltForm> forms;
    // What levels 2 and 5 answer as its attributes (PRINTER_ATTRIBUTE_*).
    DWORD attributes = 0x40;
    // An OpenPrinterW asking PRINTER_ALL_ACCESS fails with ERROR_ACCESS_DENIED (a user without
    // the right to manage the printer).
    bool refuseAllAccess = false;
    // Printer data by lower-cased value name.
    std::map<std::u16string, PltPrinterValue> data;
};


constexpr DWORD PRINTER_ATTRIBUTE_SHARED = 0x00000008;
constexpr DWORD PRINTER_ATTRIBUTE_NETWORK = 0x00000010;
constexpr DWORD PRINTER_ATTRIBUTE_LOCAL = 0x00000040;
constexpr DWORD PRINTER_ATTRIBUTE_ENABLE_BIDI = 0x00000800;

constexpr char16_t kPltEnvironment[] = u"Windows x64";

// Adds the printer or replaces the one of that name.
void PLT_AddPrinter(const PltPrinter& printer);
// Every printer of the store, in the order they were added.
std::vector<PltPrinter> PLT_Printers();
// Runs edit on the printer an open handle stands for, under the store's lock: ERROR_INVALID_HANDLE
// for a handle not ours, else edit's answer (ERROR_SUCCESS keeps the change, as edit made it).
DWORD PLT_EditPrinter(HANDLE printer, const std::function<DWORD(PltPrinter&)>& edit);
// Forgets every printer; handles still open fail from then on.
void PLT_ClearPrinters();
// The printer an open handle stands for (valid until the store next changes); null when the
// handle is none of ours.
const PltPrinter* PLT_PrinterOfHandle(HANDLE printer);
// Printer handles opened and not yet closed, for tests that look for leaks.
long PLT_OpenPrinterHandles();
// Calls of OpenPrinterW, GetPrinterW, GetPrinterDriverW and EnumFormsW so far in the process.
long PLT_SpoolerCalls();

// The printer data of a printer by name, keyed by lower-cased value name; empty for a printer
// not in the store.
std::map<std::u16string, PltPrinterValue> PLT_PrinterData(const std::u16string& printer);
// SetPrinterDataW calls that succeeded since the process started (on any printer).
long PLT_PrinterDataWrites();
// Fails the nth SetPrinterDataW from now (1: the next) with ERROR_NOT_ENOUGH_MEMORY, once;
// 0 cancels.
void PLT_FailPrinterDataWrite(long nth);
// GetPrinterDataW of this value name (any printer, without case) fails with
// ERROR_NOT_ENOUGH_MEMORY until the name is set again; an empty name cancels.
void PLT_FailPrinterDataRead(const std::u16string& name);

// The stored printer's own name for a name (compared without case); empty when none has it.
std::u16string PLT_StoredPrinterName(const std::u16string& name);
