// DEVMODE merge and validation: what is valid in an application's DEVMODE of any origin (this
// driver's own, another driver's, a bare public one) folded into a DEVMODE buffer that already
// holds complete settings; the synchronisations that keep public fields and private items
// consistent; the paper of one DEVMODE resolved; and the 20 custom paper slots of PrinterData.
//
// The application's DEVMODE is only ever read, and only through a zeroed 5552-byte copy of its
// dmSize + dmDriverExtra bytes: a DEVMODE shorter than the driver's is never read past its end.
// A merge that fails leaves the destination as it was.
#pragma once
#include "WinTypes.h"
#include "ddm_Forms.h"

struct DdmContext;

// Merge operations: strict (values must be the model's options) or lenient (acceptable public values).
constexpr int kDdmMergeStrict = 2;
constexpr int kDdmMergePublic = 16;
constexpr WORD kDdmMinIncomingSize = 188;

// The 20 custom paper slots (their layout is pinned beside the defaults): slot i is items
// 5889 + i (width), 5909 + i (length) and 5929 + i (name).
constexpr int kDdmCustomSlots = 20;
constexpr WORD kDdmCustomWidth0 = 5889;
constexpr WORD kDdmCustomLength0 = 5909;
constexpr WORD kDdmCustomName0 = 5929;
// A zeroed 5552-byte GlobalAlloc copy of min(dmSize + dmDriverExtra, 5552) bytes of an
// application's DEVMODE; null for a null DEVMODE or no memory.
BYTE* ddm_CopyIncomingDevmode(const BYTE* incoming);

int ddm_MergeDevmode(DdmContext* context, BYTE* destination, const BYTE* incoming, BYTE* printerData,
                     HANDLE printer, int operation);
// With trace dumps and, when the policy acts, its translation of the incoming values.
int ddm_MergeDevmodeLogged(DdmContext* context, BYTE* destination, const BYTE* incoming, BYTE* printerData,
                           HANDLE printer, int operation);
int ddm_MergeDevmodeCore(DdmContext* context, BYTE* destination, const BYTE* incoming, BYTE* printerData,
                         HANDLE printer, int operation, int policy);

// Items 2, 4, 5, 257 and 259 pass the strict check.
int ddm_IsOwnDevmode(DdmContext* context, BYTE* devmode, BYTE* printerData);
int ddm_CheckMergeField(DdmContext* context, BYTE* incoming, BYTE* printerData, WORD id, int operation);
// Bytes 220 to 1575 of the source over the destination.
int ddm_CopyPrivatePart(BYTE* destination, const BYTE* source);
// ddm_ValidateDevmodeItems (declared with the defaults) reads the application's DEVMODE only
// through ddm_CopyIncomingDevmode.

int ddm_MergeDependentItems(DdmContext* context, BYTE* destination, BYTE* incoming, BYTE* printerData,
                            HANDLE printer, int operation, int policy, DWORD mask, DWORD allowed);
int ddm_MergeResolution(DdmContext* context, BYTE* destination, BYTE* incoming, BYTE* printerData, int operation);
// A null destination resolves the incoming DEVMODE in place.
int ddm_MergePaper(DdmContext* context, BYTE* destination, BYTE* incoming, BYTE* printerData, HANDLE printer,
                   DWORD fields);
int ddm_ResolvePaperAndForm(DdmContext* context, HANDLE printer, BYTE* devmode, BYTE* printerData);

// displayName: kUtilCustomNameSize characters, or null.
int ddm_FindCustomPaperSlot(DWORD code, WORD type, WORD* widthId, WORD* lengthId, WORD* nameId, LPWSTR displayName);
int ddm_GetCustomPaperSize(BYTE* devmode, BYTE* printerData, DWORD code, WORD type, DdmPaperRecord* out,
                           LPWSTR displayName);

int ddm_SyncItem273Bits(BYTE* devmode, BYTE* printerData);
// changed: 17 (dmTTOption) or 292.
int ddm_SyncTTOption(BYTE* devmode, BYTE* printerData, WORD changed);
int ddm_UpdateIcmMethod(BYTE* devmode, BYTE* printerData);
int ddm_UpdateColorField(BYTE* devmode, BYTE* printerData);
int ddm_UpdateScaleField(BYTE* devmode);
int ddm_UpdatePaperDimFields(BYTE* devmode);
int ddm_RevalidateDefaultSource(BYTE* devmode, BYTE* printerData);
// Unless item 457 is 0 or 2: when item a differs from value, item b takes item a's value.
int ddm_MirrorItemValue(BYTE* devmode, BYTE* printerData, LONG value, WORD a, WORD b);
