// Document page 17 (overlays): the overlay items of the settings against the stamp records of
// the per-user store, the page's procedure, its face lists, its list of stamps, its buttons and
// its preview. The editors are ovl_Editors, the job stamp jstamp_JobStamp.
#pragma once
#include "WinTypes.h"
#include "stamp_Store.h"
#include "ui_PageTypes.h"

constexpr LONG kOverlayPage = 17;

// Overlay items.
constexpr WORD kOvlName = 297;
constexpr WORD kOvlListName = 298;
constexpr WORD kOvlText = 299;
constexpr WORD kOvlColourChoice = 300;
constexpr WORD kOvlColour = 301;
constexpr WORD kOvlFrame = 302;
constexpr WORD kOvlPosition = 303;
constexpr WORD kOvlFont = 304;
constexpr WORD kOvlFace = 305;
constexpr WORD kOvlEscapement = 311;
constexpr WORD kOvlPainterSwitch = 1287;
constexpr WORD kOvlTile = 1288;
constexpr WORD kOvlCustomColour = 1855;
constexpr WORD kOvlScale = 1856;
constexpr WORD kOvlPath = 1857;
constexpr WORD kOvlNoNewBitmap = 1333;
constexpr DWORD kOvlNameBytes = 66;
constexpr DWORD kOvlTextBytes = 130;
constexpr DWORD kOvlPathBytes = 522;

// Modes of ovl_LoadStamp.
constexpr int kOvlLoadDefault = 0;  // the default record with an empty name and text
constexpr int kOvlLoadStored = 1;   // the stored stamp of the name
constexpr int kOvlLoadBuiltin = 2;  // the built-in stamp of the name, else the default record

// The overlay items of the settings as a stamp record. 1, or 0 when an item cannot be read.
int ovl_ReadRecord(BYTE* devmode, BYTE* printerData, StampRecord* record);
// Every field of the record into its item. 1, or 0 at the first failed write.
int ovl_WriteRecord(BYTE* devmode, BYTE* printerData, const StampRecord* record);
// The record that name and mode give (name null: the default record) into the items: 0, -3 when
// no record is found, -1 when a write fails.
int ovl_LoadStamp(HWND page, BYTE* devmode, BYTE* printerData, LPCWSTR name, int mode);
// The overlay items as the pending changes of the message, beside what was already pending.
void ovl_MarkChanged(MessageContext* context, const ControlRecord* record);
// The overlay in the message's settings against the stored stamp of its name (saved, reset or
// asked about), as page 17 starts and as a favourite is restored. 1 when it acted, 0 when there
// was nothing to reconcile.
int ovl_ReconcileStored(MessageContext* context);

INT_PTR ovl_PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The face-name lists of items 305 and 358 and the sheet's buffer of font records.
int ovl_BuildFaceLists(HWND page);
void ovl_ReleaseFaceLists(HWND page);

LONG_PTR ovl_ListHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                         const ControlRecord* record, const void* args);
LONG_PTR ovl_EditorButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const ControlRecord* record, const void* args);
LONG_PTR ovl_NewBitmapButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                    const ControlRecord* record, const void* args);
LONG_PTR ovl_DeleteButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const ControlRecord* record, const void* args);
LONG_PTR ovl_JobStampButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                   const ControlRecord* record, const void* args);
LONG_PTR ovl_PreviewHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const ControlRecord* record, const void* args);

// The control sets of page 17, of the text editors (18, 19), the bitmap editors (50, 51) and
// the job stamp (25).
extern const ControlSet ovl_PageControls;
extern const ControlSet ovl_TextEditorControls;
extern const ControlSet ovl_BitmapEditorControls;
extern const ControlSet ovl_JobStampControls;
