// The special-item table: the twelve item groups and their rows, each row an item that gets a
// default, a check or an option list, with its special descriptor when it has one. A second
// table gives each group's id range so that a look-up searches one group only.
#pragma once
#include "WinTypes.h"

struct DdmContext;

// Handler of a special descriptor: (context, operation, DDM id, argument block); non-zero for
// success or validity.
using DdmItemHandler = int (*)(DdmContext* context, int operation, WORD id, void* arguments);

struct DdmSpecialDescriptor {
    const void* fixedRecord;
    DdmItemHandler handler;
    BYTE operationMask;
};

struct DdmGroupRow {
    DWORD id;
    const DdmSpecialDescriptor* descriptor;
};

struct DdmGroup {
    DWORD group;
    const DdmGroupRow* rows;
    WORD rowCount;
    WORD area;
};

struct DdmGroupRange {
    WORD firstId;
    WORD lastId;
    DWORD group;
};

constexpr int kDdmGroupCount = 12;
constexpr int kDdmGroupRowCount = 769;

// The groups in table order (5, 6, 7, 8, 9, 10, 11, 0, 1, 2, 3, 4).
const DdmGroup* ddm_GroupTable();
const DdmGroupRange* ddm_GroupRanges();
// The group whose range holds the id, or null.
const DdmGroup* ddm_FindGroupOfId(WORD id);
// The item's row in that group, or null.
const DdmGroupRow* ddm_FindGroupRow(WORD id);
