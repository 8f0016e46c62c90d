// Settings blobs in a printer's printer data: the chunk rule (a "<base>Size" value beside chunks
// "<base>1".."<base>N" of 768 bytes, N at most 99), the kind-numbered blobs, and the three
// self-describing blocks the extension part of the DEVMODE travels in (NDEV001, TMBINFO,
// DFAX001), stored in printer data, under the user's root key or in a document-property file.
// 1 success, 0 failure; blocks handed out are GlobalAlloc blocks the caller frees.
#pragma once
#include "WinTypes.h"

struct DdmContext;

constexpr DWORD kRegChunkSize = 768;
constexpr DWORD kRegMaxChunks = 99;
constexpr DWORD kRegMaxBlobSize = kRegChunkSize * kRegMaxChunks;
static_assert(kRegMaxBlobSize == 76032);

enum RegBlobKind : int {
    kRegBlobFontSubTable = 0,
    kRegBlobSysTTFontList = 1,
    kRegBlobPrinterData = 2,
    kRegBlobUserSettingInfo = 3,
    kRegBlobPaperMarginArray = 4,
};

// Where reg_WriteNDevBlocks and reg_ReadNDevBlocks keep the blocks without a file name.
constexpr int kRegTargetPrinterData = 2;
constexpr int kRegTargetUser = 3;

constexpr DWORD kRegNDevHeaderSize = 24;
constexpr DWORD kRegTmbHeaderSize = 20;
constexpr DWORD kRegFaxHeaderSize = 1442;
constexpr DWORD kRegFaxRecordSize = 742;
constexpr DWORD kRegNDevVersion = 21048;
// Sizes of the fax block and the TMBINFO data travel as 16-bit counts.
constexpr DWORD kRegMax16BitSize = 0xFFFF;

// By name. Writing stores the size first, then the chunks; a chunk that cannot be written takes
// the size value away again, so that the next read finds nothing rather than a mix of chunks.
[[nodiscard]] int reg_WriteChunkedValue(HANDLE printer, const BYTE* data, DWORD size, LPCWSTR base, LPCWSTR sizeName);
// *block: a new block of exactly the stored size (null for a stored size of 0).
[[nodiscard]] int reg_ReadChunkedValue(HANDLE printer, BYTE** block, DWORD* size, LPCWSTR base, LPCWSTR sizeName);

// By kind (0-4). With a null buffer *size becomes the stored size (1), or 0 with answer 0.
[[nodiscard]] int reg_WritePrinterDataBlob(HANDLE printer, const BYTE* data, DWORD size, int kind);
[[nodiscard]] int reg_ReadPrinterDataBlob(HANDLE printer, int kind, BYTE* buffer, DWORD* size);
[[nodiscard]] int reg_DeletePrinterDataBlob(HANDLE printer, int kind);
// The stored blob written again unchanged: a chunk that fails leaves the size value, since what
// stays stored is the same bytes.
[[nodiscard]] int reg_RewritePrinterDataBlob(HANDLE printer, const BYTE* data, DWORD size, int kind);

// "FaxSendList"; its users check the block's tag.
[[nodiscard]] int reg_ReadFaxSendList(HANDLE printer, BYTE** block, DWORD* size);

// A size value (REG_DWORD) and the data value (REG_BINARY) under the printer's per-user root.
// Reading fails when the data value's length differs from the size value.
[[nodiscard]] int reg_WriteUserBlob(HANDLE printer, DdmContext* context, const BYTE* data, DWORD size, LPCWSTR name,
                                    LPCWSTR sizeName);
[[nodiscard]] int reg_ReadUserBlob(HANDLE printer, DdmContext* context, BYTE** block, DWORD* size, LPCWSTR name,
                                   LPCWSTR sizeName);

// extension: 3976 bytes. A file name (non-empty) sends the blocks to that document-property file
// (which must exist); otherwise to target 2 or 3. A fax block must carry its tag and exactly
// 1442 + 742 x count bytes, at most 65535; TMBINFO data at most 65535 bytes, and non-empty when
// given. Nothing is written when any of this fails.
[[nodiscard]] int reg_WriteNDevBlocks(HANDLE printer, DdmContext* context, LPCWSTR fileName, int target,
                                      const BYTE* fax, DWORD faxSize, const BYTE* extension, const BYTE* tmbInfo,
                                      DWORD tmbLength);
// fax and tmbInfo may be null (not asked); tmbLength is required with tmbInfo. On failure every
// output is null (and the length 0).
[[nodiscard]] int reg_ReadNDevBlocks(HANDLE printer, DdmContext* context, LPCWSTR fileName, int target, BYTE** fax,
                                     BYTE* extension, BYTE** tmbInfo, DWORD* tmbLength);

[[nodiscard]] int reg_StoreNDevValue(HANDLE printer, DdmContext* context, int target, const BYTE* fax, DWORD faxSize,
                                     const BYTE* extension, DWORD length);
[[nodiscard]] int reg_StoreTmbInfoValue(HANDLE printer, DdmContext* context, int target, const BYTE* data,
                                        DWORD length);
[[nodiscard]] int reg_LoadNDevValue(HANDLE printer, DdmContext* context, int target, BYTE** fax, BYTE* extension);
[[nodiscard]] int reg_LoadTmbInfoValue(HANDLE printer, DdmContext* context, int target, BYTE** data, DWORD* length);

[[nodiscard]] int reg_WriteDocPropFile(LPCWSTR fileName, const BYTE* fax, DWORD faxSize, const BYTE* extension,
                                       DWORD extensionLength, const BYTE* tmbInfo, DWORD tmbLength);
[[nodiscard]] int reg_ReadDocPropFile(LPCWSTR fileName, BYTE** fax, BYTE* extension, BYTE** tmbInfo,
                                      DWORD* tmbLength);

// Each advances *cursor and *remaining past its block on success. An NDEV001 block older than
// 21048 is completed with the printer's defaults (fails without a printer); one whose data is
// longer than 3976 bytes fails.
[[nodiscard]] int reg_ParseNDevBlock(const BYTE** cursor, DWORD* remaining, BYTE* extension, HANDLE printer);
[[nodiscard]] int reg_ParseTmbInfoBlock(const BYTE** cursor, DWORD* remaining, BYTE** data, DWORD* length);
// The remaining bytes must be exactly the block.
[[nodiscard]] int reg_ParseDFaxBlock(const BYTE** cursor, DWORD* remaining, BYTE** block);

// Bytes 1576-5551 of a DEVMODE of the printer's model defaults (device name "DummyName").
[[nodiscard]] int reg_GetDefaultNDev(HANDLE printer, BYTE* extension);
