// Whether a job-attribute record (kind 15) is written for the job's settings: its condition
// entries compared with the settings and combined by their join codes.
#pragma once
#include "WinTypes.h"

struct DddRecord;

// By the operator's low byte: 1, 7, 8, 10, 11, 12 v = x; 2 v != x; 3 v > x; 4 v >= x; 5 v < x;
// 6 v <= x. 1 true, 0 false, -160 for any other operator.
int pjl_CompareSigned(int op, LONGLONG v, LONGLONG x);
int pjl_CompareUnsigned(int op, ULONGLONG v, ULONGLONG x);
// One condition value against the item's value (texts as wide-text pointers). 1 true, 0 false,
// or a negative status.
int pjl_CompareValues(WORD conditionType, const void* conditionValue, DWORD conditionSize, int op, WORD itemType,
                      const void* itemValue, DWORD itemSize);
// 1 write, 0 skip, or a negative status. Indirect value lists of the record's entries are
// resolved in place.
int pjl_TestAttrCondition(DddRecord* record, BYTE* devmode, BYTE* printerData);
