// The records a client of zephacc hands to the DMA_* exports, and their results. The layouts
// are the interface: the offsets pinned below are those of the 64-bit library; the 32-bit one
// (zephacc32) takes the same declarations with 4-byte pointers and pins its own natural offsets.
#pragma once
#include <cstddef>

#include "Gdi.h"
#include "WinTypes.h"

#ifndef DMA_EXPORT
#if defined(__GNUC__)
#define DMA_EXPORT __attribute__((visibility("default")))
#else
#define DMA_EXPORT
#endif
#endif

// Results of every DMA_* export.
enum : LONG {
    DMA_SUCCESS = 1,
    DMA_E_UNKNOWN_ID = -1,
    DMA_E_IS_TEXT = -2,
    DMA_E_WRONG_KIND = -3,
    DMA_E_TOO_SMALL = -5,
    DMA_E_TOO_LONG = -6,
    DMA_E_IS_LOGFONT = -7,
    DMA_E_FAILED = -10,
    DMA_E_FILE_CREATE = -13,
    DMA_E_FILE_WRITE = -14,
    DMA_E_FILE_READ = -15,
    DMA_E_FILE_CONTENT = -16,
    DMA_E_ONETIME_CREATE = -17,
    DMA_E_ONETIME_WRITE = -18,
    DMA_E_BAD_KIND = -19,
    DMA_E_NO_INDEX = -20,
    DMA_E_NO_NUMBER = -21,
    DMA_E_NO_NAME = -22,
    DMA_E_BAD_MODE = -23,
};

// A list of client records of one kind; record i lies at first + i * stride.
struct DmaRecordList {
    DWORD count;
    DWORD stride;
    BYTE* states;  // one per record: 0 free, 1 applied, 2 deleted
    BYTE* first;
};

enum : BYTE { DMA_STATE_FREE = 0, DMA_STATE_APPLIED = 1, DMA_STATE_DELETED = 2 };

struct DmaContext {
    BYTE client[264];
    char modelName[264];  // ANSI, read only within these bytes
    BYTE* devmode;        // 5552 bytes
    BYTE* printerData;    // 5432 bytes
    BYTE client2[8];
    BYTE* fax;  // DFAX001 header and its destinations
    DmaRecordList kind5;
    DmaRecordList kind4;
    DmaRecordList kind2;
    DmaRecordList kind3;
};

// The three blocks of the document-property file, each with its header.
struct DmaDocPropBuffers {
    BYTE* buffer1;  // NDEV001
    DWORD size1;
    BYTE* buffer2;  // TMBINFO
    DWORD size2;
    BYTE* buffer3;  // DFAX001
    DWORD size3;
};

// The first 28 bytes of a LOGFONTW, with the face name in the ANSI code page.
struct DmaAnsiLogFont {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char lfFaceName[32];
};

// One pair of an enumeration: bit 0 of kind marks a text, bit 1 a LOGFONT.
struct DmaIdKind {
    DWORD publicId;
    DWORD kind;
};

// The user's part of the printer-wide settings, version 4.
struct UserSettingInfo {
    WORD version;
    WORD item200B;
    WORD item200C;
    WORD item1411;
    WCHAR modelName[32];
    WORD sectionMask;  // 2 section A, 1 section B, 4 section C
    WORD sizeA;
    WCHAR item1409[25];
    WCHAR item140A[5];
    WORD item141A;
    WCHAR item141B[129];
    WCHAR item1427[17];
    WORD sizeB;
    WCHAR item141E[33];
    WCHAR item141C[13];
    WCHAR item1429[17];
    WCHAR item142F[33];
    BYTE item142D;
    BYTE pad0[3];
    DWORD item1431;
    DWORD item1433;
    DWORD item1435;
    WORD item143A;
    WCHAR item143C[25];
    WCHAR item143E[17];
    BYTE pad1[2];
    WORD sizeC;
    WCHAR item1436[33];
    WCHAR item1437[17];
    WCHAR item1438[33];
    WCHAR item1440[25];
    WCHAR item1441[17];
    BYTE item143F;
    BYTE pad2[3];
};

constexpr WORD DMA_USER_SETTING_VERSION = 4;
constexpr DWORD DMA_USER_SETTING_SIZE = 984;

// Record kind 2 (308 bytes, DEVMODE items).
struct DmaRecord2 {
    WCHAR name[33];  // item 297
    WCHAR text[65];  // item 299
    DWORD item301;
    BYTE item300;
    BYTE pad0[3];
    DWORD flag507;
    BYTE item302;
    BYTE pad1;
    WORD item303;
    DWORD flag508;
    LOGFONTW font;  // item 304
};

// Record kind 3 (706 bytes, extension items).
struct DmaRecord3 {
    WCHAR name[41];  // item 1819
    WCHAR item1820[41];
    WCHAR item1821[209];
    WCHAR item1822[31];
    WCHAR item1823[31];
};

// Record kind 4 (20 bytes): a number naming four values kept in stored order.
struct DmaRecord4 {
    WORD number;  // item 1824
    WORD pad;
    LONG quad[4];
};

// Record kind 5 (742 bytes): one fax destination.
struct DmaRecord5 {
    WORD item1794;
    WCHAR item1795[129];
    WORD item1796;
    WCHAR item1797[41];
    WCHAR item1798[83];
    WORD item1810;
    WORD item1811;
    WORD item1812;
    WCHAR item1813[9];
    WORD item1814;
    WORD item1815;
    WCHAR item1816[60];
    WCHAR item1817[21];
    WCHAR item1818[21];
};

// The header of the fax destinations (kind 6), followed by count records of kind 5.
struct DmaFaxHeader {
    WCHAR tag[8];  // "DFAX001"
    WORD count;
    WCHAR text1[41];   // public id 0xA001
    WCHAR text2[671];  // public id 0xA002
};

// Headers of the other two blocks of the document-property file.
struct DmaNdevHeader {
    WCHAR tag[8];  // "NDEV001"
    DWORD magic;   // 21048
    DWORD length;
};

struct DmaTmbHeader {
    WCHAR tag[8];  // "TMBINFO"
    DWORD length;
};

constexpr DWORD DMA_NDEV_MAGIC = 21048;

static_assert(sizeof(DmaAnsiLogFont) == 60 && offsetof(DmaAnsiLogFont, lfFaceName) == 28);
static_assert(sizeof(DmaRecord2) == 308 && offsetof(DmaRecord2, item301) == 196 && offsetof(DmaRecord2, flag507) == 204 &&
              offsetof(DmaRecord2, item303) == 210 && offsetof(DmaRecord2, font) == 216);
static_assert(sizeof(DmaRecord3) == 706 && offsetof(DmaRecord3, item1822) == 582 && offsetof(DmaRecord3, item1823) == 644);
static_assert(sizeof(DmaRecord4) == 20 && offsetof(DmaRecord4, quad) == 4);
static_assert(sizeof(DmaRecord5) == 742 && offsetof(DmaRecord5, item1796) == 260 && offsetof(DmaRecord5, item1798) == 344 &&
              offsetof(DmaRecord5, item1813) == 516 && offsetof(DmaRecord5, item1816) == 538 &&
              offsetof(DmaRecord5, item1817) == 658 && offsetof(DmaRecord5, item1818) == 700);
static_assert(sizeof(DmaFaxHeader) == 1442 && offsetof(DmaFaxHeader, count) == 16 && offsetof(DmaFaxHeader, text1) == 18 &&
              offsetof(DmaFaxHeader, text2) == 100);
static_assert(sizeof(DmaNdevHeader) == 24 && offsetof(DmaNdevHeader, magic) == 16 && offsetof(DmaNdevHeader, length) == 20);
static_assert(sizeof(DmaTmbHeader) == 20 && offsetof(DmaTmbHeader, length) == 16);

static_assert(sizeof(UserSettingInfo) == DMA_USER_SETTING_SIZE);
static_assert(offsetof(UserSettingInfo, item200B) == 2 && offsetof(UserSettingInfo, item200C) == 4 &&
              offsetof(UserSettingInfo, item1411) == 6 && offsetof(UserSettingInfo, modelName) == 8 &&
              offsetof(UserSettingInfo, sectionMask) == 72 && offsetof(UserSettingInfo, sizeA) == 74);
static_assert(offsetof(UserSettingInfo, item1409) == 76 && offsetof(UserSettingInfo, item140A) == 126 &&
              offsetof(UserSettingInfo, item141A) == 136 && offsetof(UserSettingInfo, item141B) == 138 &&
              offsetof(UserSettingInfo, item1427) == 396 && offsetof(UserSettingInfo, sizeB) == 430);
static_assert(offsetof(UserSettingInfo, item141E) == 432 && offsetof(UserSettingInfo, item141C) == 498 &&
              offsetof(UserSettingInfo, item1429) == 524 && offsetof(UserSettingInfo, item142F) == 558 &&
              offsetof(UserSettingInfo, item142D) == 624 && offsetof(UserSettingInfo, item1431) == 628 &&
              offsetof(UserSettingInfo, item1433) == 632 && offsetof(UserSettingInfo, item1435) == 636 &&
              offsetof(UserSettingInfo, item143A) == 640 && offsetof(UserSettingInfo, item143C) == 642 &&
              offsetof(UserSettingInfo, item143E) == 692 && offsetof(UserSettingInfo, sizeC) == 728);
static_assert(offsetof(UserSettingInfo, item1436) == 730 && offsetof(UserSettingInfo, item1437) == 796 &&
              offsetof(UserSettingInfo, item1438) == 830 && offsetof(UserSettingInfo, item1440) == 896 &&
              offsetof(UserSettingInfo, item1441) == 946 && offsetof(UserSettingInfo, item143F) == 980);

#if UINTPTR_MAX > 0xFFFFFFFFu
static_assert(offsetof(DmaContext, modelName) == 264 && offsetof(DmaContext, devmode) == 528 &&
              offsetof(DmaContext, printerData) == 536 && offsetof(DmaContext, fax) == 552);
static_assert(offsetof(DmaContext, kind5) == 560 && offsetof(DmaContext, kind4) == 584 &&
              offsetof(DmaContext, kind2) == 608 && offsetof(DmaContext, kind3) == 632 && sizeof(DmaContext) == 656);
static_assert(offsetof(DmaDocPropBuffers, size1) == 8 && offsetof(DmaDocPropBuffers, buffer2) == 16 &&
              offsetof(DmaDocPropBuffers, size2) == 24 && offsetof(DmaDocPropBuffers, buffer3) == 32 &&
              offsetof(DmaDocPropBuffers, size3) == 40 && sizeof(DmaDocPropBuffers) == 48);
#else
static_assert(offsetof(DmaContext, modelName) == 264 && offsetof(DmaContext, devmode) == 528 &&
              offsetof(DmaContext, printerData) == 532 && offsetof(DmaContext, fax) == 544);
static_assert(offsetof(DmaContext, kind5) == 548 && offsetof(DmaContext, kind4) == 564 &&
              offsetof(DmaContext, kind2) == 580 && offsetof(DmaContext, kind3) == 596 && sizeof(DmaContext) == 612);
static_assert(offsetof(DmaDocPropBuffers, size1) == 4 && offsetof(DmaDocPropBuffers, buffer2) == 8 &&
              offsetof(DmaDocPropBuffers, size2) == 12 && offsetof(DmaDocPropBuffers, buffer3) == 16 &&
              offsetof(DmaDocPropBuffers, size3) == 20 && sizeof(DmaDocPropBuffers) == 24);
#endif
