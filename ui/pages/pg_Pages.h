// The page records of every top page and sub-dialog (page ids 0-58): template, procedure kind,
// title, sub-pages and control set. Each page's control table is filled by its own page module;
// until then a page runs on the engine's generic procedure of its kind with an empty table.
#pragma once
#include "ui_PageTypes.h"

// The top page's record as the lists name it (unreplaced); null for an id that is no top page.
const PageRecord* pg_GetTopPage(LONG pageId);
// The alternatives: page 1 variant 2 and 3, page 3 for colour class 2, page 46 for page 5, page
// 52 for feature 41. Null for any other (page, alternative).
enum class PgAlternative { Page1Variant2, Page1Variant3, Page3Colour, Page46, Page52Fax };
const PageRecord* pg_GetAlternative(PgAlternative which);
// The page information of a page or sub-dialog (template, procedure, title); null for an id
// without one.
const PageInfo* pg_GetPageInfo(LONG pageId);
// The procedure kind of a page id; 0 for an id without page.
SHORT pg_GetProcedureKind(LONG pageId);
// Every page record (top pages, alternatives and sub-dialogs), for checks over all tables.
const PageRecord* pg_AllPages(LONG* count);

// The page-level row of a table whose page has no behaviour of its own. 0.
LONG_PTR page_NoOpHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const ControlRecord* record, const void* args);

// The page information of the sub-dialogs page 1's buttons open; the wizard's three steps (56,
// 57, 58) lie side by side, as a sheet of sub-pages takes them.
extern const PageInfo pg_Info10;
extern const PageInfo pg_Info20;
extern const PageInfo pg_Info21;
extern const PageInfo pg_Info22;
extern const PageInfo pg_Info35;
extern const PageInfo pg_Info36;
extern const PageInfo pg_Info37;
extern const PageInfo pg_Info42;
extern const PageInfo pg_Info43;
extern const PageInfo pg_Info44;
extern const PageInfo pg_Info48;
extern const PageInfo pg_Info53;
extern const PageInfo pg_Info54;
extern const PageInfo pg_Info55;
extern const PageInfo pg_WizardInfos[3];
// Page 17's sub-dialogs.
extern const PageInfo pg_Info18;
extern const PageInfo pg_Info19;
extern const PageInfo pg_Info25;
extern const PageInfo pg_Info50;
extern const PageInfo pg_Info51;
// The sheet of page 3's sub-dialogs: 11, 26, 27.
extern const PageInfo pg_ImageInfos[3];
