// Asks an open model-file pair every query the reader offers and touches every byte of what
// comes back, so that under AddressSanitizer an answer lying outside its block is caught. Used
// on cut and on fuzzed files: the answers themselves are not judged, only where they lie.
#pragma once
#include <cstddef>
#include <initializer_list>

#include "Memory.h"
#include "ddd_Query.h"

// Runs the reader's queries over fixed lists of field numbers, record ids and item ids, and reads
// back the blocks whose sizes the answers give. DddProbe makes the calls and hands raw blocks to
// DddTouch and strings to DddTouchText, which measures them first. A status other than kDddOk only
// skips the reading, so a damaged file still goes through the remaining queries. Reading has to
// come before the matching free, or the probe itself would touch released memory.
inline void DddTouch(const void* data, size_t n)
{
    if (data == nullptr)
        return;
    // Volatile keeps the compiler from dropping the reads, since the sum is never used.
    volatile BYTE sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum = static_cast<BYTE>(sum + static_cast<const BYTE*>(data)[i]);
}

inline void DddTouchText(LPCWSTR text)
{
    if (text == nullptr)
        return;
    size_t n = 0;
    // The search for the terminator is itself a probe: a string without one runs on past its
    // block.
    while (text[n] != 0)
        ++n;
    DddTouch(text, n * 2);
}

inline void DddProbe(DddFile* primary, DddFile* chained)
{
    const DddPairRef p = {primary, chained};
    for (int k = 0; k < 42; ++k) {
        LPWSTR text = nullptr;
        if (ddd_GetFieldString(primary, k, 0, &text) == kDddOk)
            DddTouchText(text);
        // Freed whatever the status was; the pointer starts as null, so a call that sets nothing
        // leaves null here.
        GlobalFree(text);
        ddd_GetFieldValue(primary, k, 4, 0);
        ddd_GetFieldCount(primary, k);
        WORD count = 0;
        void* array = nullptr;
        if (ddd_ReadFieldArray(primary, k, 2, &count, &array) == kDddOk)
            DddTouch(array, count * 2u);
        GlobalFree(array);
    }
    const struct {
        int kind;
        WORD id;
    } records[] = {{3, 4356}, {4, 327}, {5, 10},    {6, 11},    {7, 1},     {8, 1},     {9, 900},   {10, 500},
                   {10, 510}, {11, 1100}, {12, 1201}, {13, 1301}, {14, 1401}, {15, 1500}, {16, 1600}, {17, 1700},
                   {18, 1800}, {19, 1900}, {20, 2000}, {21, 2100}, {22, 2200}, {23, 2300}, {4, 330}};
    for (const auto& r : records) {
        // Both forms are requested, but font data is read only from the full one, while bitmap
        // data is read from either.
        for (BOOL full : {TRUE, FALSE}) {
            DddRecord* record = nullptr;
            if (ddd_LookupRecord(full, p, r.kind, r.id, 0, &record) == kDddOk) {
                if (r.kind == 12)
                    DddTouch(record->bitmap.data, record->bitmap.dataBytes);
                if (r.kind == 11 && full)
                    DddTouch(record->font.data, record->font.dataBytes);
                if (r.kind == 13 || r.kind == 14)
                    DddTouch(record->option.value.data, record->option.value.length);
                // The cast comes before the multiplication so that the product is formed in
                // size_t.
                if (r.kind == 20)
                    DddTouch(record->array.elements, static_cast<size_t>(record->array.count) * record->array.elementSize);
                if (const DddText* name = ddd_GetRecordName(record))
                    DddTouchText(name->text);
                WORD value = 0;
                ddd_GetVersionedField(record, &value);
                ddd_FreeRecord(&record, -1);
            }
            if (ddd_GetRecordByIndex(full, p, r.kind, 1, &record) == kDddOk)
                ddd_FreeRecord(&record, -1);
        }
        LPWSTR name = nullptr;
        ddd_GetRecordNameById(p, r.kind, r.id, 0, &name);
        GlobalFree(name);
        ddd_GetRecordCount(primary, r.kind);
    }
    for (WORD ddmId : {327, 8, 1883, 4356, 330, 259, 274}) {
        void* value = nullptr;
        WORD type = 0;
        DWORD length = 0;
        if (ddd_GetDefaultValue(p, ddmId, &value, &type, &length) == kDddOk)
            DddTouch(value, length);
        GlobalFree(value);
        int kind = 0;
        DddRecord* info = nullptr;
        if (ddd_GetOptionInfo(p, ddmId, 1, &kind, &info) == kDddOk)
            ddd_FreeRecord(&info, -1);
        LPWSTR name = nullptr;
        ddd_GetItemName(p, ddmId, nullptr, &name);
        GlobalFree(name);
    }
    for (BYTE position = 1; position <= 4; ++position) {
        BYTE reference[2] = {position, 0};
        DddValue value = {kDddValueArray, 2, reference, 1, FALSE};
        // If the value still points at the local two-byte reference, there is no block from the
        // reader to check.
        if (ddd_ResolveArrayValue(primary, &value) == kDddOk && value.data != reference)
            DddTouch(value.data, static_cast<size_t>(value.length) * value.count);
        ddd_FreeValue(&value);
    }
    WORD a = 0, b = 0;
    DWORD bytes = 0;
    BYTE* data = ddd_GetDataRecord(p, 1, &a, &b, &bytes);
    // No status is tested here: a null result makes DddTouch return at once.
    DddTouch(data, bytes);
    GlobalFree(data);
}
