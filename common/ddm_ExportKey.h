// The key numbers of the favourites export file: the public ids of the accessor without its
// protected row, and for files of driver-data version 0x5002 a short table searched first.
#pragma once
#include "WinTypes.h"

constexpr WORD DDM_EXPORT_VERSION_5002 = 0x5002;

// 1 and the DDM id, or 0.
[[nodiscard]] int ddm_IdFromExportKey(DWORD key, WORD* id, WORD dataVersion);
// The first pair in row order; 1 and the key, or 0.
[[nodiscard]] int ddm_ExportKeyFromId(WORD id, DWORD* key);
