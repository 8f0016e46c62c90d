// STAND-IN: the favourites work area and the last-settings save, page 1's unwritten sub-dialogs,
// until their own modules are written.
// Each records its calls (sheet_StandInCalls) and answers as the finished module does when nothing
// goes wrong.
#pragma once
#include <string>
#include <vector>

#include "WinTypes.h"
#include "ui_PageTypes.h"

struct DdmContext;
struct FavoritesWorkArea;
struct SheetContext;

// STAND-IN: a zeroed work area; null when memory runs out.
FavoritesWorkArea* fav_CreateWorkArea();
void fav_FreeWorkArea(FavoritesWorkArea* area);
// STAND-IN: favourites slot 2 from the sheet's last settings; records the result flag. 1.
int fav_SaveLastSettings(SheetContext* sheet, BYTE* devmode, BYTE* printerData, DWORD result);

// STAND-IN: the sub-dialogs whose pages are not written yet (10, 20-22, 35-37, 40-44, 48, 53,
// 54): the page-level row, and OK (1092) and Cancel (1091) of their placeholder templates; the
// wizard's steps (56-58), pages of its sheet: the page-level row only.
extern const ControlSet sheet_StandInSubDialog;
extern const ControlSet sheet_StandInWizardStep;

// STAND-IN: the font substitution dialog (23, template 513: OK 1307, Cancel 1308) and the
// user-defined forms dialog (24, template 514: OK 1306, Cancel 1305) of pages 5 and 46: the
// page-level row and the two buttons.
extern const ControlSet sheet_StandInFontsDialog;
extern const ControlSet sheet_StandInFormsDialog;


// The stand-ins' calls in this process, oldest first ("fav_SaveLastSettings 1", ...).
std::vector<std::string> sheet_StandInCalls();
