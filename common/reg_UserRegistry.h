// Settings of one user of one printer under HKEY_CURRENT_USER: the printer identifier ("PRNID",
// 16 bytes of printer data, made once), the per-user root key (the model's prefix and the
// identifier in 32 upper-case hex digits), generic values under it and the user-setting record.
// Results 1 success, 0 failure unless said otherwise.
#pragma once
#include "DMA_Context.h"
#include "Registry.h"
#include "WinTypes.h"

struct DdmContext;

constexpr DWORD kRegPrnIdSize = 16;
// Characters of a per-user path with its terminator: prefix, 32 digits, "\", sub-key.
constexpr DWORD kRegUserPathChars = 520;
// Flags of the user-setting record operations: the low byte a section mask; 0x100 the printer-wide
// record in printer data (blob kind 3).
constexpr DWORD kRegUserSettingPrinterWide = 0x100;

// MD5 of the 8-byte little-endian time and the PRINTER_INFO_1 name in UTF-16 without its NUL.
[[nodiscard]] int reg_CreatePrnId(HANDLE printer, BYTE id[kRegPrnIdSize]);
[[nodiscard]] int reg_ReadPrnId(HANDLE printer, BYTE id[kRegPrnIdSize]);
// Writes nothing (answer 1) when an identifier is stored.
[[nodiscard]] int reg_WritePrnId(HANDLE printer, const BYTE id[kRegPrnIdSize]);
// Reads the identifier, or makes and stores one.
[[nodiscard]] int reg_EnsurePrnId(HANDLE printer, BYTE id[kRegPrnIdSize]);

// prefix + 32 hex digits [+ "\" + sub-key] into out (chars with the terminator).
[[nodiscard]] int reg_FormatUserKeyPath(LPCWSTR prefix, const BYTE id[kRegPrnIdSize], LPCWSTR subKey, LPWSTR out,
                                        DWORD chars);
// Opens or creates HKEY_CURRENT_USER\root[\sub-key], making the identifier when missing.
[[nodiscard]] int reg_OpenUserKey(HANDLE printer, DdmContext* context, LPCWSTR subKey, HKEY* key);
[[nodiscard]] int reg_DeleteUserKey(HANDLE printer, DdmContext* context, LPCWSTR subKey);
// which 0: root\Stamps, 1: root\Stamps\Others.
[[nodiscard]] int reg_GetStampsKeyPath(HANDLE printer, DdmContext* context, LPWSTR out, DWORD chars, int which);
[[nodiscard]] int reg_GetPaperMarginKeyPath(HANDLE printer, DdmContext* context, LPWSTR out, DWORD chars);
// Every value, then every sub-key recursively. 0 when a source value or key cannot be had.
[[nodiscard]] int reg_CopyKeyTree(HKEY destination, HKEY source);

// Deletes the key with every sub-key below it. 1 when the key is gone.
int reg_DeleteKeyTree(HKEY root, LPCWSTR path);

// 1 once the value is set (then the stored PrinterData blob is written back unchanged).
[[nodiscard]] int reg_SetUserValue(HANDLE printer, DdmContext* context, const void* data, DWORD size, DWORD type,
                                   LPCWSTR subKey, LPCWSTR name);
// 0 read (*block a new GlobalAlloc block of the stored size), 1 not there (no identifier, no key,
// no value; no identifier is made), -1 error.
[[nodiscard]] int reg_QueryUserValue(HANDLE printer, DdmContext* context, BYTE** block, DWORD* size, DWORD type,
                                     LPCWSTR subKey, LPCWSTR name);
// As reg_QueryUserValue, copied into buffer; a stored value longer than capacity answers -1 and
// copies nothing.
[[nodiscard]] int reg_GetUserValue(HANDLE printer, DdmContext* context, void* buffer, DWORD capacity, DWORD type,
                                   LPCWSTR subKey, LPCWSTR name);

[[nodiscard]] int reg_HasUserSettingInfo(HANDLE printer, DdmContext* context);
[[nodiscard]] int reg_DeleteUserSettingInfo(HANDLE printer, DdmContext* context);
[[nodiscard]] int reg_WriteUserSettingInfo(HANDLE printer, DdmContext* context, const UserSettingInfo* record,
                                           DWORD flags);
[[nodiscard]] int reg_LoadUserSettingInfo(HANDLE printer, DdmContext* context, UserSettingInfo* record, DWORD flags,
                                          int convert);
[[nodiscard]] int reg_ReadUserSettingInfo(HANDLE printer, DdmContext* context, UserSettingInfo* record, DWORD flags,
                                          int convert);
// Puts the model's section C into the block when items 0x1430 or 0x1431 differ from the
// printer's current block.
[[nodiscard]] int reg_CheckUserSettingDefaults(HANDLE printer, DdmContext* context, BYTE* printerData, int* changed);
