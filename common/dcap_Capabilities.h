// Device capabilities (the body of DrvDeviceCapabilities): one table row per capability names
// its handler and what driver data it needs loaded (context, merged DEVMODE, PrinterData); the
// dispatcher loads exactly that, calls the handler and frees everything again.
#pragma once
#include <cstdint>

#include "WinTypes.h"

struct DdmContext;

// Capability indexes (DC_*).
enum : WORD {
    DC_FIELDS = 1,
    DC_PAPERS = 2,
    DC_PAPERSIZE = 3,
    DC_MINEXTENT = 4,
    DC_MAXEXTENT = 5,
    DC_BINS = 6,
    DC_DUPLEX = 7,
    DC_SIZE = 8,
    DC_EXTRA = 9,
    DC_VERSION = 10,
    DC_DRIVER = 11,
    DC_BINNAMES = 12,
    DC_ENUMRESOLUTIONS = 13,
    DC_FILEDEPENDENCIES = 14,
    DC_TRUETYPE = 15,
    DC_PAPERNAMES = 16,
    DC_ORIENTATION = 17,
    DC_COPIES = 18,
    DC_COLLATE = 22,
    DC_PRINTRATE = 26,
    DC_PRINTRATEUNIT = 27,
    DC_MEDIAREADY = 29,
    DC_STAPLE = 30,
    DC_PRINTRATEPPM = 31,
    DC_COLORDEVICE = 32,
};

// Load flags of a row.
constexpr uint64_t kDcapLoadContext = 1;
constexpr uint64_t kDcapLoadDevmode = 2;
constexpr uint64_t kDcapLoadPrinterData = 4;
constexpr uint64_t kDcapLoadAll = 7;

// What the outputs hold per element.
constexpr int kDcapPaperNameChars = 64;
constexpr int kDcapBinNameChars = 24;
struct DcapPaperName {
    WCHAR text[kDcapPaperNameChars];
};
struct DcapBinName {
    WCHAR text[kDcapBinNameChars];
};
struct DcapPair {
    LONG first;
    LONG second;
};
static_assert(sizeof(DcapPaperName) == 128 && sizeof(DcapBinName) == 48 && sizeof(DcapPair) == 8);
static_assert(sizeof(WORD) == 2 && sizeof(LONG) == 4);

using DcapHandler = LONG (*)(HANDLE printer, WORD index, void* output, uint64_t loaded, BYTE* devmode,
                             BYTE* printerData, DdmContext* context);
struct DcapRow {
    uint64_t index;
    DcapHandler handler;
    uint64_t flags;
};

// The row of a capability, or null.
const DcapRow* dcap_FindRow(WORD index);

// deviceName is not read. The handler's answer; -1 for a capability without row or a failed load.
// A null output asks for the count alone.
LONG dcap_DeviceCapabilities(HANDLE printer, LPCWSTR deviceName, WORD index, void* output, const BYTE* devmode);

// One paper of the list the paper capabilities answer from (sizes in tenths of a millimetre).
struct DcapPaper {
    SHORT code;
    WCHAR name[kDcapPaperNameChars + 1];
    LONG width;
    LONG length;
};

// The model's papers (options of item 8) in order, the custom paper 256 only with
// includeCustom. *papers is a GlobalAlloc array the caller frees (null when empty). 1, or 0 on
// a failed read or allocation.
int dcap_BuildPaperList(HANDLE printer, DdmContext* context, BYTE* devmode, BYTE* printerData, int includeCustom,
                        DcapPaper** papers, LONG* count);

// The merged DEVMODE of a query: the printer's, with the caller's merged in (operation 16) and
// its three paper fields taken as they stand. 5552 bytes, GlobalAlloc; null on failure.
BYTE* dcap_BuildDevmode(HANDLE printer, DdmContext* context, BYTE* printerData, const BYTE* callerDevmode);
