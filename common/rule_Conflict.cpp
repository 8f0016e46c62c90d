/*
 * Keeps the result of a constraint check: one conflict kind, chosen by priority, and three id
 * lists without duplicates. Each list starts in an array inside the struct and moves to the heap
 * when that is full. No capacity is stored; adding, copying and freeing all derive it from the
 * count and the inline room, so they must agree on the same formula.
 */
#include "rule_Conflict.h"

#include <cstring>

#include "Memory.h"

namespace {

struct KindPriority {
    WORD kind;
    int priority;
};

constexpr KindPriority kPriorities[] = {
    {6, 900}, {1, 800}, {7, 700}, {8, 600}, {15, 590}, {14, 580}, {12, 555}, {10, 550},
    {13, 545}, {11, 540}, {2, 500},  {5, 400},  {3, 300},  {9, 270},  {4, 200},  {0, 100},
};

// The pointers lead into the struct itself, so a plain memory copy of a ConflictList would point
// at the source's arrays; rule_CopyConflictList rebuilds them instead.
void pointAtRooms(ConflictList* list)
{
    list->fired7 = list->fired7Room;
    list->fired8 = list->fired8Room;
    list->related = list->relatedRoom;
}

void freeGrown(WORD room, WORD* inline_, WORD* list, WORD count)
{
    // A count above the room is the sign of a heap array. Lowering the count of a grown list by
    // hand would therefore leak its array.
    if (list != nullptr && list != inline_ && count > room)
        GlobalFree(list);
}

// A copy of the source list in the destination's room, or in an array of the capacity the
// adder assumes for its count.
bool copyList(WORD room, WORD* inline_, const WORD* source, WORD count, WORD** list, WORD* outCount)
{
    *list = inline_;
    *outCount = 0;
    if (count == 0)
        return true;
    WORD* target = inline_;
    if (count > room) {
        // Allocates the rounded capacity, not just count entries, because rule_AddIdToList later
        // writes into the spare ones without checking the allocation.
        target = static_cast<WORD*>(GlobalAlloc(GPTR, sizeof(WORD) * rule_ListCapacity(room, count)));
        if (target == nullptr)
            return false;
    }
    std::memcpy(target, source, sizeof(WORD) * count);
    *list = target;
    *outCount = count;
    return true;
}

}

DWORD rule_ListCapacity(WORD room, WORD count)
{
    if (count <= room)
        return room;
    const DWORD over = count - room;
    // Rounds the excess up to whole steps: with room 8, a count of 9 gives 8 + 5 * 1 = 13, and 14
    // gives 18.
    return room + kRuleGrowStep * ((over + kRuleGrowStep - 1) / kRuleGrowStep);
}

bool rule_ListHasId(const WORD* list, WORD count, WORD id)
{
    for (WORD i = 0; list != nullptr && i < count; ++i)
        if (list[i] == id)
            return true;
    return false;
}

uint16_t rule_AddIdToList(WORD id, WORD room, WORD** list, WORD* count)
{
    if (list == nullptr || *list == nullptr || count == nullptr)
        return 1;
    if (rule_ListHasId(*list, *count, id))
        return 0;
    // One more id would wrap the 16-bit count to 0.
    if (*count == 0xFFFF)
        return 2;
    // True just when the list is exactly full: with room 8 at counts 8, 13, 18 and so on.
    if (*count >= room && rule_ListCapacity(room, *count) == *count) {
        const DWORD capacity = static_cast<DWORD>(*count) + kRuleGrowStep;
        auto* grown = static_cast<WORD*>(GlobalAlloc(GPTR, sizeof(WORD) * capacity));
        if (grown == nullptr)
            return 2;
        std::memcpy(grown, *list, sizeof(WORD) * *count);
        if (*count > room)
            GlobalFree(*list); // the inline room is the caller's
        *list = grown;
    }
    (*list)[*count] = id;
    ++*count;
    return 0;
}

void rule_ReleaseIdList(WORD room, WORD* inline_, WORD** list, WORD* count)
{
    if (list == nullptr || count == nullptr)
        return;
    freeGrown(room, inline_, *list, *count);
    *list = inline_;
    *count = 0;
}

ConflictList* rule_NewConflictList()
{
    auto* list = static_cast<ConflictList*>(GlobalAlloc(GPTR, sizeof(ConflictList)));
    if (list != nullptr)
        pointAtRooms(list);
    return list;
}

void rule_ResetConflictList(ConflictList* list)
{
    if (list == nullptr)
        return;
    freeGrown(kRuleFiredRoom, list->fired7Room, list->fired7, list->fired7Count);
    freeGrown(kRuleFiredRoom, list->fired8Room, list->fired8, list->fired8Count);
    freeGrown(kRuleRelatedRoom, list->relatedRoom, list->related, list->relatedCount);
    // Clears the pointers and counts too, so the heap arrays must be freed before this and the
    // pointers set again after it.
    std::memset(list, 0, sizeof *list);
    pointAtRooms(list);
}

int rule_FreeConflictList(ConflictList* list)
{
    if (list == nullptr)
        return 0;
    rule_ResetConflictList(list);
    GlobalFree(list);
    return 1;
}

uint16_t rule_CopyConflictList(ConflictList* destination, const ConflictList* source)
{
    if (destination == nullptr || source == nullptr)
        return 1;
    rule_ResetConflictList(destination);
    destination->reserved = source->reserved;
    destination->kind = source->kind;
    destination->paperBits = source->paperBits;
    if (!copyList(kRuleFiredRoom, destination->fired7Room, source->fired7, source->fired7Count,
                  &destination->fired7, &destination->fired7Count) ||
        !copyList(kRuleFiredRoom, destination->fired8Room, source->fired8, source->fired8Count,
                  &destination->fired8, &destination->fired8Count) ||
        !copyList(kRuleRelatedRoom, destination->relatedRoom, source->related, source->relatedCount,
                  &destination->related, &destination->relatedCount)) {
        // Lists copied before the failure may own heap arrays; the failed one was left inline with
        // count 0, so the reset handles both.
        rule_ResetConflictList(destination);
        return 2;
    }
    return 0;
}

int rule_KindPriority(WORD kind)
{
    for (const KindPriority& row : kPriorities)
        if (row.kind == kind)
            return row.priority;
    return 0;
}

WORD rule_RankConflictKind(WORD recorded, WORD candidate)
{
    if (candidate == 0)
        return recorded;
    const int priority = rule_KindPriority(candidate);
    if (priority == 0)
        return recorded;
    // An empty record counts as 100, so kind 4 (200) replaces it. With 2 recorded (500), 12 (555)
    // wins, and a later 5 (400) does not; on a tie the recorded kind stays.
    const int current = recorded == 0 ? 100 : rule_KindPriority(recorded);
    return priority > current ? candidate : recorded;
}
