/*
 * Decides whether a job-attribute record applies to the current settings. pjl_TestAttrCondition
 * walks the record's entries in order; testEntry reads the setting an entry names, and
 * pjl_CompareValues compares it with the entry's values by type. The join code of an entry then
 * says whether its result settles the list, leads to the next entry or skips some. Negative
 * statuses travel up unchanged and end the walk, so callers must test for below zero before
 * treating a result as true.
 */
#include "pjl_Condition.h"

#include <cstring>

#include "ddd_Record.h"
#include "ddm_Value.h"
#include "pjl_Header.h"

namespace {

// The low byte of op picks the comparison, so 0x103 acts as 3. v is the left-hand side: op 3 with
// v = 5 and x = 3 gives 1.
template <typename T>
int compare(int op, T v, T x)
{
    switch (op & 0xFF) {
    case 1: case 7: case 8: case 10: case 11: case 12: return v == x;
    case 2: return v != x;
    case 3: return v > x;
    case 4: return v >= x;
    case 5: return v < x;
    case 6: return v <= x;
    default: return kPjlBadOperator;
    }
}

// A size of 0 means the type cannot be compared by value, which pjl_CompareValues reports as
// kPjlBadType; texts are dealt with before it asks.
DWORD typeSize(WORD type)
{
    switch (type) {
    case DDM_TYPE_BOOL: case DDM_TYPE_LONG: case DDM_TYPE_DWORD: case DDM_TYPE_FONTFIELD: return 4;
    case DDM_TYPE_SHORT: case DDM_TYPE_WORD: return 2;
    case DDM_TYPE_BYTE: return 1;
    default: return 0;
    }
}

template <typename T>
T load(const void* p)
{
    // Copied rather than dereferenced, because p may not be aligned for T.
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The condition's text against the item's, read within the item's size (a stored text may
// lack its terminator and stand at an odd offset).
bool textsEqual(const void* condition, const void* item, DWORD itemSize)
{
    const auto* x = static_cast<const char16_t*>(condition);
    const auto* bytes = static_cast<const BYTE*>(item);
    size_t i = 0;
    for (; i < itemSize / sizeof(char16_t); ++i) {
        char16_t c;
        std::memcpy(&c, bytes + i * sizeof c, sizeof c);
        if (c == 0)
            break;
        if (x[i] != c)
            return false;
    }
    // Both texts must end at the same place. An item "AB" stored in 4 bytes stops the loop at i =
    // 2, so a condition "ABC" fails here; a shorter condition has already failed inside the loop,
    // before x could be read past its terminator.
    return x[i] == 0;
}

// One entry: 1 true, 0 false, or a negative status.
int testEntry(DddCondition& entry, BYTE* devmode, BYTE* printerData)
{
    DddValue& operand = entry.operand;
    if (operand.data == nullptr || operand.count == 0)
        return 0;
    WORD itemType = 0;
    DWORD itemSize = 0;
    DdmValueSlot slot{};
    const WORD status = ddm_GetValue(entry.ddmId, devmode, printerData, &itemType, &itemSize, &slot);
    if (status == DMA_NO_RANGE)
        return kPjlItemNotFound;
    if (status != DMA_OK)
        return kPjlItemUnreadable;
    // Taken before the list is resolved, since resolving rewrites the operand in place and its
    // type then names the values themselves.
    const bool indirect = operand.type == kDddValueArray;
    if (indirect && ddd_ResolveArrayValue(entry.head.file, &operand) != 0)
        return -1;
    // With nothing to compare against, "equal" is false and "not equal" is true; other operators
    // have no answer and give -1.
    if (operand.count == 0 || operand.data == nullptr) // an indirect list that resolves to none
        return entry.op == 1 ? 0 : entry.op == 2 ? 1 : -1;
    // A text from an array is bytes of the image, not a text of ours.
    if (indirect && operand.type == kDddValueText)
        return kPjlBadType;
    const void* itemValue = itemType == DDM_TYPE_STRING ? slot.pointer : slot.bytes;
    const auto* values = static_cast<const BYTE*>(operand.data);
    // Op 2 needs all values to differ from the item, while the other operators need one value to
    // hold. With values 1, 2, 3 and an item of 2, op 1 returns 1 at the second value and op 2
    // returns 0 there.
    for (WORD i = 0; i < operand.count; ++i) {
        const int r = pjl_CompareValues(operand.type, values + static_cast<size_t>(operand.length) * i, operand.length,
                                        entry.op, itemType, itemValue, itemSize);
        if (r < 0)
            return r;
        if (entry.op == 2 && r == 0)
            return 0;
        if (entry.op != 2 && r == 1)
            return 1;
    }
    return entry.op == 2 ? 1 : 0;
}

struct SkipEnd {
    int value;
    WORD at;       // the entry where the skip stopped (the count at the list's end)
    bool onStop;   // ended on the stop code: evaluation goes on after it
    bool onGroup;  // ended on a group end
};

// Passes over entries without testing them, carrying the result known so far in status, until a
// join code ends the group or equals stop. A stop of 0 matches none of the codes
// pjl_TestAttrCondition accepts, so it means "go to the group's end".
SkipEnd skipConditions(const DddJoinedCondition* entries, WORD count, WORD from, int status, int stop)
{
    for (WORD i = from; i < count; ++i) {
        const BYTE code = entries[i].join;
        if (code == 3 || code == 4)
            return {status, i, false, code == 3};
        if (code == 6)
            return {!status, i, false, false};
        if (code == 5) {
            if (!status)
                return {0, i, false, false};
            // A true result passes the rest of the group untested. The scan halts one entry short,
            // so that the outer loop handles the closing 3, 4 or 6 itself.
            while (i + 1 < count && entries[i + 1].join != 3 && entries[i + 1].join != 4 && entries[i + 1].join != 6)
                ++i;
            continue;
        }
        if (code == stop)
            return {0, i, true, false};
    }
    return {status, count, false, false};
}

} // namespace

int pjl_CompareSigned(int op, LONGLONG v, LONGLONG x)
{
    return compare<LONGLONG>(op, v, x);
}

int pjl_CompareUnsigned(int op, ULONGLONG v, ULONGLONG x)
{
    return compare<ULONGLONG>(op, v, x);
}

// The types must be the same, not merely convertible: a WORD 5 against a DWORD 5 is a mismatch.
// Texts are decided before the size checks, so conditionSize plays no part for them.
int pjl_CompareValues(WORD conditionType, const void* conditionValue, DWORD conditionSize, int op, WORD itemType,
                      const void* itemValue, DWORD itemSize)
{
    if (conditionType != itemType)
        return kPjlTypeMismatch;
    if (conditionType == DDM_TYPE_STRING) {
        if (op != 1 && op != 2)
            return kPjlOperatorForType;
        if (conditionValue == nullptr || itemValue == nullptr)
            return kPjlSizeForType;
        const bool equal = textsEqual(conditionValue, itemValue, itemSize);
        return op == 1 ? equal : !equal;
    }
    const DWORD size = typeSize(conditionType);
    if (size == 0)
        return kPjlBadType;
    if (conditionSize != size || itemSize != size || conditionValue == nullptr || itemValue == nullptr)
        return kPjlSizeForType;
    switch (conditionType) {
    case DDM_TYPE_BOOL: {
        if (op != 1 && op != 2)
            return kPjlOperatorForType;
        // Reduced to zero or nonzero first, so that 1 and -1 count as the same truth value.
        const bool equal = (load<DWORD>(conditionValue) != 0) == (load<DWORD>(itemValue) != 0);
        return op == 1 ? equal : !equal;
    }
    // The type decides the sign before widening: the bytes FF FF are -1 as a SHORT but 65535 as a
    // WORD.
    case DDM_TYPE_SHORT: return pjl_CompareSigned(op, load<SHORT>(conditionValue), load<SHORT>(itemValue));
    case DDM_TYPE_WORD: return pjl_CompareUnsigned(op, load<WORD>(conditionValue), load<WORD>(itemValue));
    case DDM_TYPE_LONG:
    case DDM_TYPE_FONTFIELD: return pjl_CompareSigned(op, load<LONG>(conditionValue), load<LONG>(itemValue));
    case DDM_TYPE_DWORD: return pjl_CompareUnsigned(op, load<DWORD>(conditionValue), load<DWORD>(itemValue));
    default: return pjl_CompareUnsigned(op, load<BYTE>(conditionValue), load<BYTE>(itemValue));
    }
}

// Join codes: 1 is "and", 2 is "or", 3 ends a group with another to try, 4 ends the list; 5 and 6
// act on the inverted result, as "and" and as the end. For A(1) B(3) C(4), meaning (A and B) or C,
// a false A skips to B at index 1 and goes on with C. A record without conditions applies.
int pjl_TestAttrCondition(DddRecord* record, BYTE* devmode, BYTE* printerData)
{
    if (record == nullptr)
        return kPjlRecordUnreadable;
    const DddList<DddJoinedCondition>& list = record->jobAttr.conditions;
    if (list.count == 0)
        return 1;
    WORD i = 0;
    while (i < list.count) {
        int r = testEntry(list.items[i].entry, devmode, printerData);
        if (r < 0)
            return r;
        const BYTE code = list.items[i].join;
        if (code == 5 || code == 6)
            r = !r;
        switch (code) {
        case 1:
            if (r) {
                ++i;
            } else {
                i = static_cast<WORD>(skipConditions(list.items, list.count, i, 0, 0).at + 1);
            }
            break;
        case 2:
            if (!r) {
                ++i;
            } else {
                // For A(2) B(1) C(4), meaning (A or B) and C, a true A skips B, whose code 1 is
                // the stop, and C is tested next. If a group or the list ends first, the skip's
                // value is the answer.
                const SkipEnd end = skipConditions(list.items, list.count, i, 1, 1);
                if (!end.onStop)
                    return end.value;
                i = static_cast<WORD>(end.at + 1);
            }
            break;
        case 3:
            if (r)
                return 1;
            ++i;
            break;
        case 4:
        case 6:
            return r;
        case 5:
            if (r) {
                ++i;
            } else {
                while (i < list.count && list.items[i].join != 3 && list.items[i].join != 4 && list.items[i].join != 6)
                    ++i;
                // i stands on the entry with code 3, 4 or 6 (or the end); go on after it.
                ++i;
            }
            break;
        default: return kPjlBadJoin;
        }
    }
    return 0;
}
