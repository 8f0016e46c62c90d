// Dependency records: a control (and its companion) shown only while another control of the page
// holds a given item, and with kind 1 a given value of it; and the per-page image store the list
// controls draw from.
#pragma once
#include "ui_PageTypes.h"

struct DependencyRecord {
    LONG watched;    // the control whose active item is looked at
    WORD id;         // the DDM id it must hold
    LONG kind;       // 1: its value must also equal value
    LONG value;
    LONG companion;  // shown and hidden with the control; -3 none
};

// 1 shown, 0 hidden, -1 the watched control is not on the page.
int ctl_TestDependency(MessageContext* context, const DependencyRecord* dependency);
// Shows and enables, or hides and disables, the control and its companion by the test. The
// test's answer; -1 changes nothing.
int ctl_ApplyDependency(MessageContext* context, LONG controlId, const DependencyRecord* dependency);

// Map 1 gets the bitmaps of a -1-terminated id list, map 2 the icons of another, from the
// resource module, under (id, page). 1; 0 when an icon did not load (stored as null); -1 when a
// bitmap did not load or an entry could not be added (the load ends there).
int ctl_LoadPageImages(HWND page, const LONG* bitmapIds, const LONG* iconIds);
// Deletes the listed bitmaps and drops the entries of both lists; icons are the module's.
void ctl_FreePageImages(HWND page, const LONG* bitmapIds, const LONG* iconIds);
// The icon stored under id, or null.
HICON ctl_GetPageIcon(HWND page, LONG id);
