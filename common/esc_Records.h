// The private escapes between the two libraries: their codes and the records they carry, one
// definition for the user-interface library that sends them and the graphics library that
// answers them. All integers little-endian; every size is the one both sides check.
#pragma once
#include <cstddef>

#include "WinTypes.h"
#include "esc_PageEnd.h"

constexpr int kEscGetDevmode = 0x5002;
constexpr int kEscOverlayBracket = 0x5003;
constexpr int kEscSetDevmode = 0x5005;
constexpr int kEscGetJobStamp = 0x5006;
constexpr int kEscSetJobStamp = 0x5007;
constexpr int kEscStampBracket = 0x5008;
constexpr int kEscFaxJob = 0x5009;
constexpr int kEscPageCounter = 0x500A;
constexpr int kEscSetPrinterData = 0x500B;
constexpr int kEscGetPrinterData = 0x500C;
constexpr int kEscStampCounter = 0x500D;
constexpr int kEscPageMargins = 0x5010;
constexpr int kEscUiPresent = 0x5020;
constexpr int kEscTransfer = 0x5021;
constexpr int kEscDocumentName = 0x5023;
constexpr int kEscFaxDestinations = 0x5024;
constexpr int kEscJobHeaderSet = 0x5025;
constexpr int kEscGetPageMode = 0x5028;
constexpr int kEscSetPageMode = 0x5029;
constexpr int kEscSharedPrinter = 0x502A;
constexpr int kEscWarningShown = 0x502B;
constexpr int kEscHostBlock = 0x502C;
constexpr int kEscExtensionBlock = 0x502D;
constexpr int kEscExtensionQuery = 0x502E;
constexpr int kEscMonitorExtension = 0x502F;
constexpr int kEscExtensionState = 0x5030;
constexpr int kEscReceivedExtension = 0x5031;
constexpr int kEscJobId = 0x5043;
constexpr int kEscExtraPage = 0x5044;
constexpr int kEscPaperRegion = 0x5100;

// The job stamp: what is printed and where, exchanged with 0x5006 (out) and 0x5007 (in). Texts
// are terminated wide strings; a position of -1 prints nothing.
constexpr int kStampItems = 6; // user, owner, document, counter, date, time
struct JobStampRecord {
    DWORD present;
    SHORT positions[kStampItems];
    WCHAR user[64];
    WCHAR owner[32];
    WCHAR document[261];
    WORD counter;
    WCHAR date[11];
    WCHAR time[6];
    WORD pad;
};
static_assert(sizeof(JobStampRecord) == 768);
static_assert(offsetof(JobStampRecord, positions) == 4 && offsetof(JobStampRecord, user) == 16 &&
              offsetof(JobStampRecord, owner) == 144 && offsetof(JobStampRecord, document) == 208 &&
              offsetof(JobStampRecord, counter) == 730 && offsetof(JobStampRecord, date) == 732 &&
              offsetof(JobStampRecord, time) == 754);

// Computer, document, user and printer names of 0x502C, each terminated.
struct HostBlock {
    WCHAR computer[261];
    WCHAR document[277]; // at most 260 characters are used
    WCHAR user[257];
    WCHAR printer[261];
};
static_assert(sizeof(HostBlock) == 2112);
static_assert(offsetof(HostBlock, document) == 522 && offsetof(HostBlock, user) == 1076 &&
              offsetof(HostBlock, printer) == 1590);

// 0x5010: the model's paper index (256 when the paper has none) and the four margins in tenths
// of a millimetre.
constexpr SHORT kPageMarginNoPaper = 256;
struct PageMarginRecord {
    SHORT paper;
    WORD margins[4];
};
static_assert(sizeof(PageMarginRecord) == 10);

// 0x5028 and 0x5029: carried by the user-interface library without being read.
struct PageModeState {
    DWORD modeOn;
    DWORD second;
    WORD third;
    WORD pad;
};
static_assert(sizeof(PageModeState) == 12);

// The head of 0x5025's job-header set. Then count items of itemSize bytes, each {32-bit length,
// the header}, then count offsets of the "@BKTP=" placeholders, then count offsets of the second
// side's line; the set sends (itemSize + 8) x count + 20 bytes.
struct JobHeaderSetHead {
    DWORD count;
    DWORD itemSize;
    DWORD itemsAt;        // 20
    DWORD bookletAt;      // 20 + count x itemSize
    DWORD secondSideAt;   // bookletAt + 4 x count
};
static_assert(sizeof(JobHeaderSetHead) == 20);
