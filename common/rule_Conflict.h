// The outcome of a constraint check (ConflictList) and the id lists the engine keeps: sets of
// 16-bit ids with an inline room that move to a GlobalAlloc array when full and then grow five
// entries at a time.
#pragma once
#include <cstdint>

#include "WinTypes.h"

constexpr WORD kRuleFiredRoom = 8;
constexpr WORD kRuleRelatedRoom = 20;
constexpr WORD kRuleChangedRoom = 10;
constexpr WORD kRuleForcedRoom = 5;
constexpr WORD kRuleGrowStep = 5;

// Paper bits: which settings took part in a failed paper test.
enum : WORD {
    kRulePaperItem8 = 0x01,   // item 8 stood in for item 262
    kRulePaperItem262 = 0x02,
    kRulePaperItem13 = 0x04,  // item 13 stood in for item 265
    kRulePaperItem265 = 0x08,
    kRulePaperItem389 = 0x10,
    kRulePaperItem266 = 0x20,
    kRulePaperItem410 = 0x40,
    kRulePaperItem411 = 0x80,
    kRulePaperItem407 = 0x100,
    kRulePaperItem408 = 0x200,
    kRulePaperItem409 = 0x400,
    kRulePaperItem333 = 0x800,
};

struct ConflictList {
    DWORD reserved; // left zero
    WORD kind;      // conflict kind of highest priority, 0 none
    WORD paperBits;
    WORD fired7Count;
    WORD fired7Room[kRuleFiredRoom];
    WORD* fired7; // fired7Room or a grown array
    WORD fired8Count;
    WORD fired8Room[kRuleFiredRoom];
    WORD* fired8;
    WORD relatedCount;
    WORD relatedRoom[kRuleRelatedRoom];
    WORD* related;
};

ConflictList* rule_NewConflictList();
// 1, or 0 for null.
int rule_FreeConflictList(ConflictList* list);
void rule_ResetConflictList(ConflictList* list);
// 0, or 2 when memory runs out (the destination is then reset).
uint16_t rule_CopyConflictList(ConflictList* destination, const ConflictList* source);

// Appends id unless present. *list points at the caller's inline room of `room` entries while
// *count is at most room. 0 added or present, 1 no list or count, 2 out of memory (unchanged).
uint16_t rule_AddIdToList(WORD id, WORD room, WORD** list, WORD* count);
// Entries a list of count ids holds room for.
DWORD rule_ListCapacity(WORD room, WORD count);
// Frees the list's grown array, if any, and points it back at inline.
void rule_ReleaseIdList(WORD room, WORD* inline_, WORD** list, WORD* count);
[[nodiscard]] bool rule_ListHasId(const WORD* list, WORD count, WORD id);

// The priority of a conflict kind as the recorded one (0 for kinds outside the table).
int rule_KindPriority(WORD kind);
// The kind of higher priority; a new kind 0 or one outside the table never wins.
WORD rule_RankConflictKind(WORD recorded, WORD candidate);
