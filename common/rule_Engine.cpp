/*
 * Decides which rules react to a printer setting, for its stored or a proposed value, and either
 * records the outcome in a conflict list or writes the values a rule forces. A check loads the
 * record of the item or option, walks its kind-7 rules and then its kind-8 rules, and compares
 * descriptor values with stored settings through fixed-size held copies. A kind-7 rule fires when
 * a group of joined conditions holds, a kind-8 rule when its own trigger does not hold. In mode 1
 * a held group is checked again through the same entry point in mode 0, which ends the recursion.
 * Status numbers differ between functions, so 1 may mean "fired" in one and "failed" in another.
 */
#include "rule_Engine.h"

#include <cstring>
#include <string>

#include "Memory.h"
#include "ddd_Query.h"
#include "ddm_Context.h"
#include "ddm_Value.h"
#include "rule_Paper.h"

namespace {

// Counts the terminator, so a held text keeps at most 1023 characters and two longer texts that
// agree that far compare as equal.
constexpr size_t kTextChars = 1024;
// The item whose default replaces the number 0x8001 in a forced value.
constexpr WORD kPaperStandIn = 8;

// A value held for comparison: numbers in a zeroed slot, texts as a terminated copy.
struct Held {
    WORD type = 0;
    DdmValueSlot slot{};
    // Not initialised here: the hold functions set at least the terminator. After a failed
    // holdStored it is still unset, so callers check the status before using data().
    WCHAR text[kTextChars];
    // Points into the object itself, so the result is valid only as long as this Held lives and
    // stays in place.
    const void* data() const { return type == DDM_TYPE_STRING ? static_cast<const void*>(text) : slot.bytes; }
};

// How many bytes holdGiven reads from the caller's pointer. Types without a case of their own are
// read as 4 bytes, so the caller must supply that many.
DWORD numberWidth(WORD type)
{
    switch (type) {
    case DDM_TYPE_SHORT:
    case DDM_TYPE_WORD: return 2;
    case DDM_TYPE_BYTE: return 1;
    default: return 4;
    }
}

// A value of a descriptor or array element (elementSize bytes at data).
void holdElement(WORD type, const void* data, DWORD elementSize, Held* held)
{
    held->type = type;
    // Clearing the whole slot first means that a 1- or 2-byte number leaves no stale bytes above
    // it.
    held->slot.whole = 0;
    held->text[0] = 0;
    // Null data is no error: the result keeps its type and stands for zero or an empty text.
    if (data == nullptr)
        return;
    if (type == DDM_TYPE_STRING) {
        size_t n = 0;
        // Bytes to whole characters: an element of 10 bytes gives at most 5 characters, and an odd
        // last byte is ignored. The text needs no terminator if it fills the element.
        const size_t limit = elementSize / sizeof(WCHAR);
        const auto* at = static_cast<const BYTE*>(data);
        while (n < limit && n < kTextChars - 1) {
            WCHAR c;
            // Copied bytewise because an element inside descriptor data need not be aligned for a
            // WCHAR.
            std::memcpy(&c, at + n * sizeof(WCHAR), sizeof c);
            if (c == 0)
                break;
            held->text[n++] = c;
        }
        held->text[n] = 0;
        return;
    }
    // Clipped to the slot, so an oversized element cannot write past it.
    std::memcpy(held->slot.bytes, data, elementSize < kDdmValueSlotSize ? elementSize : kDdmValueSlotSize);
}

// The caller's value of an item (for type 6 a pointer to the text pointer).
void holdGiven(WORD type, const void* value, Held* held)
{
    held->type = type;
    held->slot.whole = 0;
    held->text[0] = 0;
    if (type == DDM_TYPE_STRING) {
        LPCWSTR text = nullptr;
        // The value is the address of a text pointer, not the text, so one more step of
        // indirection is taken here. The value itself must not be null.
        std::memcpy(&text, value, sizeof text);
        size_t n = 0;
        // A null text pointer ends the loop at once and is held as an empty text.
        while (text != nullptr && text[n] != 0 && n < kTextChars - 1) {
            held->text[n] = text[n];
            ++n;
        }
        held->text[n] = 0;
        return;
    }
    std::memcpy(held->slot.bytes, value, numberWidth(type));
}

// The stored value of an item; the core's status.
WORD holdStored(const RuleSettings* settings, WORD id, Held* held)
{
    WORD type = 0;
    DWORD size = 0;
    DdmValueSlot slot{};
    const WORD status = ddm_GetValue(id, settings->devmode, settings->printerData, &type, &size, &slot);
    // On failure the Held is left untouched, so its contents must not be used.
    if (status != DMA_OK)
        return status;
    held->type = type;
    held->slot.whole = 0;
    held->text[0] = 0;
    if (type == DDM_TYPE_STRING) {
        ddm_CopyText(slot.pointer, size, held->text, kTextChars);
        return DMA_OK;
    }
    // Kept as the slot came back, without clipping by size. rule_CompareValue has no case for this
    // type and answers kRuleNotComparable.
    if (type == DDM_TYPE_LOGFONT) {
        held->slot = slot;
        return DMA_OK;
    }
    std::memcpy(held->slot.bytes, slot.bytes, size < kDdmValueSlotSize ? size : kDdmValueSlotSize);
    return DMA_OK;
}

// The value of the item under test: its new value, or its stored value.
bool holdItem(const RuleSettings* settings, const RuleItem* item, Held* held)
{
    // A proposed value wins, and the stored settings are then not read at all.
    if (item->value != nullptr) {
        holdGiven(item->type, item->value, held);
        return true;
    }
    return holdStored(settings, item->id, held) == DMA_OK;
}

// Ids that a kind-7 rule of an action group refers to.
struct GroupIds {
    WORD count;
    WORD ids[4];
};
// Indexed by rule_ActionGroup of the rule's flags, so that result must stay below 16. Rows 10 to
// 15 are zero-filled and, like rows 0 and 4, add no ids.
constexpr GroupIds kGroupIds[16] = {
    {0, {}},
    {4, {262, 8, 265, 13}},
    {3, {262, 8, 389}},
    {3, {262, 8, 266}},
    {0, {}},
    {1, {410}},
    {1, {411}},
    {2, {411, 266}},
    {2, {410, 266}},
    {3, {262, 8, 333}},
};

// The groups whose firing rule must also pass rule_CheckGroupPaper. Group 4 is left out because
// rule_ApplyItemRules sends it to rule_CheckCustomPaperLimits instead.
bool isSourceGroup(WORD group)
{
    return (group >= 1 && group <= 3) || (group >= 5 && group <= 9);
}

// Operators tested in two steps: first as plain equality with the stored value, then by
// rule_CheckSourcePaper. Operator 9 is not among them, as evaluateCondition handles it in a branch
// of its own.
bool holdsForSourceSize(BYTE op)
{
    return op == 7 || op == 8 || op == 10 || op == 11 || op == 12;
}

// The inputs shared by the whole walk over one record's rules. It owns nothing: the pointers must
// outlive the rule_ApplyItemRules call that fills it.
struct Walk {
    WORD mode;
    bool collect;
    HANDLE printer;
    const RuleSettings* settings;
    const RuleItem* item;
    ConflictList* list;
    const DddRecord* record; // the item's or option's record
    RuleIdList changed;      // list null when none is asked for
    // Points to the conflict list's bits, or to a scratch word when there is no list, so it can be
    // written without a null test.
    WORD* paperBits;
};

// An id list is wanted only if the outer pointer, the list behind it and the counter are all
// present. Passing {nullptr, nullptr} therefore turns collecting off.
bool asked(RuleIdList ids)
{
    return ids.list != nullptr && *ids.list != nullptr && ids.count != nullptr;
}

// The paper-class id an item or option record carries.
WORD classOfRecord(const DddRecord* record)
{
    // A result of 0 stands for "no class", which operator 9 treats as not held.
    if (record == nullptr)
        return 0;
    if (record->kind == 3 || record->kind == 4)
        return record->item.id515;
    if (record->kind == 13 || record->kind == 14)
        return record->option.id2;
    return 0;
}

// One condition: 1 held, 0 not held, 2 failure; *bits the paper bits it holds with.
WORD evaluateCondition(const Walk& walk, DddFile* file, DddCondition* condition, WORD* bits)
{
    *bits = 0;
    const RuleSettings* settings = walk.settings;
    DddValue& operand = condition->operand;
    // Operator 9 does not compare a stored value. It finds a class id in the record of the
    // condition's item and lets rule_PaperOutsideClass decide with it.
    if (condition->op == 9) {
        WORD classId = 0;
        bool own = false;
        // When the condition is about the item under test, the record already loaded can serve. An
        // item record (3, 4) fits only a condition without a value, and an option record (13, 14)
        // only if the first operand value equals the proposed one. Otherwise the record is looked
        // up.
        if (condition->ddmId == walk.item->id && walk.record != nullptr) {
            const WORD kind = walk.record->kind;
            if ((kind == 3 || kind == 4) && operand.count == 0) {
                own = true;
            } else if ((kind == 13 || kind == 14) && operand.count > 0 && walk.item->value != nullptr) {
                Held mine;
                Held given;
                holdElement(operand.type, operand.data, operand.length, &mine);
                holdGiven(walk.item->type, walk.item->value, &given);
                own = rule_CompareValue(1, mine.type, mine.data(), given.type, given.data()) == kRuleTrue;
            }
        }
        if (own) {
            classId = classOfRecord(walk.record);
        } else {
            Held key;
            const void* value = nullptr;
            if (operand.count > 0 && operand.data != nullptr) {
                holdElement(operand.type, operand.data, operand.length, &key);
                // Stays null for an operand without a value, so the lookup is then made by id
                // alone.
                value = key.data();
            }
            int kind = 0;
            void* found = nullptr;
            const uint16_t status =
                ddd_GetItemRecord(TRUE, ddm_Pair(settings->context), condition->ddmId, value, &kind, &found);
            if (status != kDddOk)
                return 0;
            // A kind-1 result is a plain global block, not a record, so it is released with
            // GlobalFree and the condition does not hold.
            if (kind == 1) {
                GlobalFree(found);
                return 0;
            }
            auto* record = static_cast<DddRecord*>(found);
            // The class id has to be read before the record is freed on the next line.
            classId = classOfRecord(record);
            ddd_FreeRecord(&record, -1);
        }
        if (classId == 0)
            return 0;
        const uint16_t test = rule_PaperOutsideClass(walk.mode, settings, walk.item, classId, bits);
        if (test == kRuleTrue)
            return 1;
        *bits = 0;
        return test == kRuleFalse ? 0 : 2;
    }
    Held stored;
    const WORD read = holdStored(settings, condition->ddmId, &stored);
    // An item reported as DMA_NO_RANGE makes the condition not held, whereas other read errors
    // make the whole rule fail.
    if (read == DMA_NO_RANGE)
        return 0;
    if (read != DMA_OK)
        return 2;
    // Must come before count and data are read, since the operand may still refer to an array in
    // the descriptor file.
    if (ddd_ResolveArrayValue(file, &operand) != kDddOk)
        return 2;
    const BYTE op = condition->op;
    bool held = false;
    // An operand without values equals nothing: operators 0 and 1 do not hold, 2 does, and the
    // rest have nothing to work with and fail.
    if (operand.count == 0 || operand.data == nullptr) {
        if (op == 0 || op == 1)
            return 0;
        if (op != 2)
            return 2;
        held = true;
    } else {
        const BYTE compareAs = holdsForSourceSize(op) ? 1 : op;
        // Operator 2 must differ from every element, so it starts as held and one equal element
        // ends it. The others start as not held and need one match. With 5 stored and the elements
        // 3 and 5, operator 2 fails on the second element and operator 1 holds on it.
        held = op == 2;
        for (WORD i = 0; i < operand.count; ++i) {
            Held element;
            holdElement(operand.type, static_cast<const BYTE*>(operand.data) + static_cast<size_t>(operand.length) * i,
                        operand.length, &element);
            // The descriptor's element is the left side: operator 3 holds when the element is
            // greater than the stored value, not the other way round.
            const uint16_t result = rule_CompareValue(compareAs, element.type, element.data(), stored.type, stored.data());
            if (result != kRuleTrue && result != kRuleFalse)
                return 2;
            if (op == 2 && result == kRuleFalse) {
                held = false;
                break;
            }
            if (op != 2 && result == kRuleTrue) {
                held = true;
                break;
            }
        }
    }
    if (!held)
        return 0;
    if (!holdsForSourceSize(op))
        return 1;
    // The value matched, but these operators hold only if the paper check agrees as well. That
    // check also supplies the bits.
    const uint16_t test = rule_CheckSourcePaper(walk.mode, settings, walk.item, condition, bits);
    if (test == kRuleTrue)
        return 1;
    *bits = 0;
    return test == kRuleFalse ? 0 : 2;
}

// Joins 3 and 4 close a group. Join 2 links alternatives, and with other joins the walk needs the
// next condition to hold too.
bool isGroupEnd(BYTE join)
{
    return join == 3 || join == 4;
}

// The conditions of a kind-7 rule: 1 when a group held, 0 not, 2 failure.
WORD walkConditions(const Walk& walk, DddRecord* rule)
{
    // Each group is a chain of conditions that must all hold, where a run linked by join 2 needs
    // just one. With joins 2, 2, 3 and the first condition held, the other two are not evaluated
    // and the group holds, because the run's last join is 3.
    DddList<DddJoinedCondition>& conditions = rule->rule.conditions;
    const WORD n = conditions.count;
    WORD pendingRoom[kRuleChangedRoom];
    WORD* pending = pendingRoom;
    WORD pendingCount = 0;
    WORD pendingBits = 0;
    bool fired = false;
    // 0xFFFF means that the walk is still undecided.
    WORD answer = 0xFFFF;
    // Forgets what the current group has gathered. It runs whenever a group is finished or given
    // up, so that its ids and bits do not leak into the next one.
    auto drop = [&] {
        rule_ReleaseIdList(kRuleChangedRoom, pendingRoom, &pending, &pendingCount);
        pendingBits = 0;
    };
    WORD i = 0;
    while (i < n && answer == 0xFFFF) {
        DddJoinedCondition& c = conditions.items[i];
        WORD bits = 0;
        const WORD held = evaluateCondition(walk, rule->file, &c.entry, &bits);
        if (held == 2) {
            answer = 2;
            break;
        }
        if (held == 0) {
            // A failed alternative does not decide anything yet; the next one gets its turn.
            if (c.join == 2) {
                ++i;
                continue;
            }
            // The group has failed, so the rest of it is skipped up to its closing join. With
            // joins 1, 1, 3 and a failure at index 0, the walk goes on at index 3.
            WORD end = i;
            while (end < n && !isGroupEnd(conditions.items[end].join))
                ++end;
            // With no closing join ahead, only this condition is skipped.
            if (end == n)
                end = i;
            drop();
            i = static_cast<WORD>(end + 1);
            continue;
        }
        pendingBits |= bits;
        if (rule_AddIdToList(c.entry.ddmId, kRuleChangedRoom, &pending, &pendingCount) != 0) {
            answer = 2;
            break;
        }
        WORD end = i;
        bool groupHolds = isGroupEnd(c.join);
        if (c.join == 2) {
            // Finds the last alternative of the run, the first one not joined by 2, since its join
            // tells whether the group ends there. The index is kept inside the list if the run
            // reaches its end.
            end = static_cast<WORD>(i + 1);
            while (end < n - 1 && conditions.items[end].join == 2)
                ++end;
            if (end >= n)
                end = static_cast<WORD>(n - 1);
            groupHolds = isGroupEnd(conditions.items[end].join);
        }
        if (!groupHolds) {
            i = static_cast<WORD>(c.join == 2 ? end + 1 : i + 1);
            continue;
        }
        // In mode 1 a group does not count if one of its own items already conflicts through its
        // stored value. The group is then dropped and the walk continues with the next.
        if (walk.mode == 1) {
            const uint16_t recheck = rule_RecheckIds(walk.printer, walk.settings, pending, pendingCount);
            if (recheck == 2) {
                answer = 2;
                break;
            }
            if (recheck == 1) {
                drop();
                i = static_cast<WORD>(end + 1);
                continue;
            }
        }
        *walk.paperBits |= pendingBits;
        fired = true;
        // If nobody wants the changed ids, one held group settles the answer. Otherwise the
        // remaining groups are walked too, so that their ids are gathered.
        if (!asked(walk.changed)) {
            answer = 1;
            break;
        }
        for (WORD k = 0; k < pendingCount; ++k)
            if (rule_AddIdToList(pending[k], kRuleChangedRoom, walk.changed.list, walk.changed.count) != 0) {
                // The break leaves just the inner loop; the outer loop stops because the answer is
                // now set.
                answer = 2;
                break;
            }
        drop();
        i = static_cast<WORD>(end + 1);
    }
    drop();
    if (answer != 0xFFFF)
        return answer;
    return fired ? 1 : 0;
}

// One rule for the subject value at `value`: 1 fired, 3 no conditions, 0 not, 2 failure.
WORD evaluateRule(const Walk& walk, DddRecord* rule, bool kind7, const void* value)
{
    DddRule& r = rule->rule;
    // A kind-7 rule without conditions is reported before the subject value and the mode are
    // looked at, and rule_ApplyItemRules treats 3 like 1.
    if (kind7 && r.conditions.count == 0)
        return 3;
    // Related ids are gathered before the rule is tested, so a rule that does not fire still
    // contributes them. interested() later uses such ids from an earlier check.
    if (walk.collect) {
        ConflictList* list = walk.list;
        if (kind7) {
            for (WORD i = 0; i < r.conditions.count; ++i)
                if (rule_AddIdToList(r.conditions.items[i].entry.ddmId, kRuleRelatedRoom, &list->related,
                                     &list->relatedCount) != 0)
                    return 2;
            const GroupIds& fixed = kGroupIds[rule_ActionGroup(r.flags)];
            for (WORD i = 0; i < fixed.count; ++i)
                if (rule_AddIdToList(fixed.ids[i], kRuleRelatedRoom, &list->related, &list->relatedCount) != 0)
                    return 2;
        } else if (rule_AddIdToList(r.trigger.ddmId, kRuleRelatedRoom, &list->related, &list->relatedCount) != 0) {
            return 2;
        }
    }
    const DddValue& subject = r.trigger.operand;
    // A subject with a value must belong to the item under test and match it, or the rule is not
    // for this value. Without a value the comparison is skipped.
    if (subject.count > 0 && subject.data != nullptr) {
        if (walk.item->id != r.trigger.ddmId)
            return 2;
        Held mine;
        Held itemValue;
        holdElement(subject.type, value, subject.length, &mine);
        if (!holdItem(walk.settings, walk.item, &itemValue))
            return 2;
        // The rule's value is again the left side of the comparison.
        const uint16_t result = rule_CompareValue(r.trigger.op, mine.type, mine.data(), itemValue.type, itemValue.data());
        if (result == kRuleFalse)
            return 0;
        if (result != kRuleTrue)
            return 2;
    }
    if (rule_SkippedInMode(walk.mode, r.flags))
        return 0;
    if (!kind7) {
        // The subject taken as a condition on the stored settings, for the value under test.
        DddCondition condition = r.trigger;
        // Narrows the copy to the one element being tried; otherwise evaluateCondition would
        // accept a match with any of the subject's values.
        if (subject.count > 0 && subject.data != nullptr) {
            condition.operand.data = const_cast<void*>(value);
            condition.operand.count = 1;
        }
        // The copy borrows its data from the rule, which remains the owner.
        condition.operand.owned = FALSE;
        WORD bits = 0;
        const WORD held = evaluateCondition(walk, rule->file, &condition, &bits);
        if (held == 2)
            return 2;
        // The trigger's id is noted whether or not the rule fires.
        if (asked(walk.changed) &&
            rule_AddIdToList(r.trigger.ddmId, kRuleChangedRoom, walk.changed.list, walk.changed.count) != 0)
            return 2;
        // The sense is reversed: a kind-8 rule fires when its trigger does not hold in the stored
        // settings. With operator 1, rule value 3, proposed value 3 and 5 stored, the subject
        // matches, the stored value does not, and the rule fires.
        return held == 0 ? 1 : 0;
    }
    return walkConditions(walk, rule);
}

// Selector 0 picks the references to kind-7 rules, other selectors those to kind-8 rules. The
// result points into the record and is valid only while that exists; null means that this kind of
// record has none.
const DddList<DddIdElem>* ruleReferences(const DddRecord* record, WORD selector)
{
    if (record->kind == 3 || record->kind == 4)
        return selector == 0 ? &record->item.rules7 : &record->item.rules8;
    if (record->kind == 13 || record->kind == 14)
        return selector == 0 ? &record->option.rules7 : &record->option.rules8;
    return nullptr;
}

// Whether the element at `at` equals the item's value as a 16-bit number.
bool equalsItemWord(const Held& itemValue, const BYTE* at)
{
    // Looks at two bytes only, so the caller must make sure that the elements are 2 bytes long.
    WORD element = 0;
    WORD mine = 0;
    std::memcpy(&element, at, 2);
    std::memcpy(&mine, itemValue.slot.bytes, 2);
    return element == mine;
}

// A list still in the caller's stack room would vanish on return, so it is copied to global
// memory; a list that has outgrown the room is passed on as it is. The output is null if the
// allocation fails.
void handOutChanged(WORD** out, WORD* list, WORD* room, WORD count)
{
    if (list == room) {
        auto* copy = static_cast<WORD*>(GlobalAlloc(GPTR, sizeof(WORD) * count));
        if (copy != nullptr)
            std::memcpy(copy, list, sizeof(WORD) * count);
        *out = copy;
        return;
    }
    *out = list;
}

// A missing or empty interest list lets every item through. Otherwise the zero-terminated list
// must name the item itself or an id that the earlier check saved as related.
bool interested(const WORD* interestIds, WORD id, const ConflictList* saved)
{
    if (interestIds == nullptr || interestIds[0] == 0)
        return true;
    for (const WORD* at = interestIds; *at != 0; ++at) {
        if (*at == id)
            return true;
        if (rule_ListHasId(saved->related, saved->relatedCount, *at))
            return true;
    }
    return false;
}

// The rule lists of the item's record: 6 when none applies, else the last list's status.
uint16_t evaluateItemRules(WORD mode, HANDLE printer, const RuleSettings* settings, const WORD* interestIds,
                           const RuleItem* item, WORD lookupFlag, const ConflictList* saved, ConflictList* list,
                           RuleIdList changed)
{
    if (!interested(interestIds, item->id, saved))
        return 6;
    // Declared outside the block below because the lookup key points into it.
    Held given;
    const void* key = nullptr;
    // With lookupFlag 1 the record is looked up by id alone, even if a new value is given.
    if (item->value != nullptr && lookupFlag != 1) {
        holdGiven(item->type, item->value, &given);
        key = given.data();
    }
    int kind = 0;
    void* found = nullptr;
    if (ddd_GetItemRecord(TRUE, ddm_Pair(settings->context), item->id, key, &kind, &found) != kDddOk)
        return 6;
    // A plain block carries no rule lists: it is released with GlobalFree and the check ends with
    // nothing found.
    if (kind == 1) {
        GlobalFree(found);
        return 0;
    }
    auto* record = static_cast<DddRecord*>(found);
    uint16_t status = 0;
    if (kind == 3 || kind == 4 || kind == 13 || kind == 14) {
        status = rule_ApplyItemRules(mode, 1, 0, printer, settings, item, list, record, {nullptr, nullptr}, changed);
        // Kind-8 rules are tried only after the kind-7 pass ended without failure; both add to the
        // same list.
        if (status == 0)
            status = rule_ApplyItemRules(mode, 1, 1, printer, settings, item, list, record, {nullptr, nullptr},
                                         changed);
    }
    ddd_FreeRecord(&record, -1);
    return status;
}

}

namespace {

// Copies both values so that they need no alignment. T decides the sign: the bytes FF FF are below
// 1 as a SHORT but above it as a WORD.
template <typename T>
int orderOf(const void* first, const void* second)
{
    T a{};
    T b{};
    std::memcpy(&a, first, sizeof a);
    std::memcpy(&b, second, sizeof b);
    return a < b ? -1 : (a > b ? 1 : 0);
}

}

// Rules marked for mode 3 run there and are skipped in modes 1 and 2, while mode 3 skips all
// others. Other modes, such as the 0 used by rule_RecheckIds, skip nothing.
bool rule_SkippedInMode(WORD mode, WORD flags)
{
    switch (mode) {
    case 1: return (flags & (kRuleNotInMode1 | kRuleOnlyMode3)) != 0;
    case 2: return (flags & (kRuleNotInMode2 | kRuleOnlyMode3)) != 0;
    case 3: return (flags & kRuleOnlyMode3) == 0;
    default: return false;
    }
}

// Compares with the descriptor's value on the left and the item's on the right. Both must have the
// same type, as nothing is converted. Texts are passed as the terminated characters themselves,
// not as a pointer to a pointer. Besides true and false there are separate codes for missing
// values, differing types, types without an order and unknown operators, so callers must test for
// both kRuleTrue and kRuleFalse.
uint16_t rule_CompareValue(BYTE op, WORD descriptorType, const void* descriptorValue, WORD itemType,
                           const void* itemValue)
{
    if (descriptorValue == nullptr || itemValue == nullptr)
        return kRuleMissingValue;
    if (descriptorType != itemType)
        return kRuleTypesDiffer;
    int order = 0;
    switch (descriptorType) {
    case DDM_TYPE_STRING: {
        const auto* a = static_cast<LPCWSTR>(descriptorValue);
        const auto* b = static_cast<LPCWSTR>(itemValue);
        size_t i = 0;
        while (a[i] != 0 && a[i] == b[i])
            ++i;
        // Texts are only equal or different, with case taken into account; 1 does not mean
        // "greater".
        order = a[i] == b[i] ? 0 : 1;
        break;
    }
    case DDM_TYPE_BOOL:
    case DDM_TYPE_DWORD: order = orderOf<DWORD>(descriptorValue, itemValue); break;
    case DDM_TYPE_LONG:
    case DDM_TYPE_FONTFIELD: order = orderOf<LONG>(descriptorValue, itemValue); break;
    case DDM_TYPE_SHORT: order = orderOf<SHORT>(descriptorValue, itemValue); break;
    case DDM_TYPE_WORD: order = orderOf<WORD>(descriptorValue, itemValue); break;
    case DDM_TYPE_BYTE: order = orderOf<BYTE>(descriptorValue, itemValue); break;
    default: return kRuleNotComparable;
    }
    const bool equalOnly = descriptorType == DDM_TYPE_BOOL || descriptorType == DDM_TYPE_STRING;
    bool result = false;
    switch (op) {
    case 0:
    case 1: result = order == 0; break;
    case 2: result = order != 0; break;
    case 3: result = order > 0; break;
    case 4: result = order >= 0; break;
    case 5: result = order < 0; break;
    case 6: result = order <= 0; break;
    default: return kRuleBadOperator;
    }
    // Switches and texts have no useful order, so the result computed above for operators 3 to 6
    // is discarded.
    if (equalOnly && op >= 3)
        return kRuleBadOperator;
    return result ? kRuleTrue : kRuleFalse;
}

// Tells whether the stored value equals the one in the record. Missing input or a failed read
// gives 1; otherwise the status of rule_CompareValue is passed on.
uint16_t rule_TestRuleCondition(const RuleSettings* settings, const RuleItem* record)
{
    if (settings == nullptr || record == nullptr || record->value == nullptr)
        return 1;
    Held stored;
    if (holdStored(settings, record->id, &stored) != DMA_OK)
        return 1;
    Held mine;
    holdGiven(record->type, record->value, &mine);
    return rule_CompareValue(1, mine.type, mine.data(), stored.type, stored.data());
}

// Writes one value into the settings and returns 0, or 1 on failure. The record's value is the
// address of the number or, for a text, of the text pointer.
uint16_t rule_StoreRuleValue(const RuleSettings* settings, const RuleItem* record)
{
    if (settings == nullptr || record == nullptr || record->value == nullptr)
        return 1;
    LONG size = 0;
    switch (record->type) {
    case DDM_TYPE_BOOL:
    case DDM_TYPE_LONG:
    case DDM_TYPE_DWORD:
    case DDM_TYPE_FONTFIELD: size = 4; break;
    case DDM_TYPE_SHORT:
    case DDM_TYPE_WORD: size = 2; break;
    case DDM_TYPE_BYTE: size = 1; break;
    case DDM_TYPE_STRING: {
        LPCWSTR text = nullptr;
        std::memcpy(&text, record->value, sizeof text);
        if (text == nullptr)
            return 1;
        // Size in bytes including the terminator: a text of 2 characters gives (2 + 1) * 2 = 6.
        size = static_cast<LONG>((std::char_traits<char16_t>::length(text) + 1) * sizeof(WCHAR));
        break;
    }
    default: return 1;
    }
    return ddm_SetValue(record->id, settings->devmode, settings->printerData, record->type, size, record->value) ==
                   DMA_OK
               ? 0
               : 1;
}

// Writes the rule's entries in order without testing its conditions. It stops at the first failure
// with 1, and values written before that stay written.
uint16_t rule_ForceRuleValues(const RuleSettings* settings, const DddRecord* rule, RuleIdList forced)
{
    if (settings == nullptr || rule == nullptr || (rule->kind != 7 && rule->kind != 8))
        return 1;
    const DddList<DddCondition>& entries = rule->rule.entries;
    if (entries.count == 0)
        return kRuleNothingWritten;
    // Stands in when the caller passes no list, so that ids forced earlier by this same rule can
    // still be recognised.
    WORD localRoom[kRuleForcedRoom];
    WORD* localList = localRoom;
    WORD localCount = 0;
    WORD** list = &localList;
    WORD* count = &localCount;
    if (forced.list != nullptr && *forced.list != nullptr && forced.count != nullptr) {
        list = forced.list;
        count = forced.count;
    }
    uint16_t answer = kRuleWrote;
    for (WORD i = 0; i < entries.count && answer == kRuleWrote; ++i) {
        const DddCondition& entry = entries.items[i];
        // With flags equal to 3, an item that has already been forced keeps its value. Other rules
        // overwrite it.
        if (rule->rule.flags == 3 && rule_ListHasId(*list, *count, entry.ddmId))
            continue;
        const DddValue& value = entry.operand;
        DdmValueSlot slot{};
        LPCWSTR text = nullptr;
        const void* stored = slot.bytes;
        if (value.type == DDM_TYPE_STRING) {
            // The entry holds the text itself, but rule_StoreRuleValue expects the address of a
            // pointer to it.
            text = static_cast<LPCWSTR>(value.data);
            stored = &text;
        } else if (value.data != nullptr) {
            std::memcpy(slot.bytes, value.data, value.length < kDdmValueSlotSize ? value.length : kDdmValueSlotSize);
        }
        if (value.type == DDM_TYPE_SHORT || value.type == DDM_TYPE_WORD) {
            WORD number = 0;
            std::memcpy(&number, slot.bytes, 2);
            if (number == 0x8000 || number == 0x8001) {
                // Stand-ins for the model's default of the forced item, or of item 8.
                void* fallback = nullptr;
                WORD type = 0;
                DWORD length = 0;
                const WORD whose = number == 0x8000 ? entry.ddmId : kPaperStandIn;
                if (ddd_GetDefaultValue(ddm_Pair(settings->context), whose, &fallback, &type, &length) != kDddOk ||
                    fallback == nullptr || length == 0) {
                    GlobalFree(fallback);
                    answer = 1;
                    break;
                }
                slot.whole = 0;
                std::memcpy(slot.bytes, fallback, length < 2 ? length : 2);
                GlobalFree(fallback);
            }
        }
        const RuleItem record = {entry.ddmId, value.type, stored};
        // The id is listed only after its value has been stored.
        if (rule_StoreRuleValue(settings, &record) != 0 || rule_AddIdToList(entry.ddmId, kRuleForcedRoom, list, count) != 0)
            answer = 1;
    }
    // Only the local list is released; one passed in remains the caller's.
    if (list == &localList)
        rule_ReleaseIdList(kRuleForcedRoom, localRoom, &localList, &localCount);
    return answer;
}

// Runs one of the record's two rule lists, chosen by the selector. With collect set, fired rules
// go into the conflict list, which is then required; without it their values are written, and the
// forced list is required. Returns 0 when the list is done, even if nothing fired, and 1 on
// failure.
uint16_t rule_ApplyItemRules(WORD mode, WORD collect, WORD selector, HANDLE printer, const RuleSettings* settings,
                             const RuleItem* item, ConflictList* list, const DddRecord* record, RuleIdList forced,
                             RuleIdList changed)
{
    if (settings == nullptr || settings->context == nullptr || item == nullptr || record == nullptr)
        return 1;
    if (collect != 0 && list == nullptr)
        return 1;
    if (collect == 0 && !asked(forced))
        return 1;
    const DddList<DddIdElem>* references = ruleReferences(record, selector);
    if (references == nullptr)
        return 0;
    WORD scratch = 0;
    const bool kind7 = selector == 0;
    const Walk walk = {mode, collect != 0, printer, settings, item, list, record, changed,
                       list != nullptr ? &list->paperBits : &scratch};
    Held itemValue;
    bool itemHeld = false;
    for (WORD r = 0; r < references->count; ++r) {
        const WORD ordinal = references->items[r].id;
        DddRecord* rule = nullptr;
        if (ddd_GetRecordByIndex(TRUE, ddm_Pair(settings->context), kind7 ? 7 : 8, ordinal, &rule) != kDddOk)
            return 1;
        DddCondition& subject = rule->rule.trigger;
        // A rule whose subject cannot be resolved is passed over and does not stop the others.
        if (ddd_ResolveArrayValue(rule->file, &subject.operand) != kDddOk) {
            ddd_FreeRecord(&rule, -1);
            continue;
        }
        const DddValue& values = subject.operand;
        const BYTE* at = static_cast<const BYTE*>(values.data);
        WORD tries = values.count;
        // Without subject values there is nothing to step through: operators 0 and 2 still get one
        // try with a null value, the others none.
        if (values.count == 0 || at == nullptr)
            tries = subject.op == 0 || subject.op == 2 ? 1 : 0;
        // For equality with several 16-bit values the matching element is picked directly. With
        // the values 1, 5, 9 and the item at 5, the pointer moves on by 2 bytes and one try is
        // made; without a match the rule is passed over.
        if (values.count > 1 && values.length == 2 && subject.op == 1 && at != nullptr) {
            if (!itemHeld)
                itemHeld = holdItem(settings, item, &itemValue);
            tries = 0;
            for (WORD k = 0; itemHeld && k < values.count; ++k)
                if (equalsItemWord(itemValue, at + 2u * k)) {
                    at += 2u * k;
                    tries = 1;
                    break;
                }
        }
        uint16_t failure = 0;
        for (WORD k = 0; k < tries; ++k, at = at != nullptr ? at + values.length : nullptr) {
            WORD result = evaluateRule(walk, rule, kind7, at);
            // Firing is provisional for rules with a paper action group: the paper check replaces
            // the result and can take it back.
            if (result == 1 || result == 3) {
                const WORD group = rule_ActionGroup(rule->rule.flags);
                if (isSourceGroup(group))
                    result = rule_CheckGroupPaper(mode, settings, item, rule, walk.paperBits);
                else if (group == 4)
                    result = rule_CheckCustomPaperLimits(mode, settings, item, rule, walk.paperBits);
            }
            if (result != 1 && result != 3)
                continue;
            if (collect != 0) {
                WORD** fired = kind7 ? &list->fired7 : &list->fired8;
                WORD* count = kind7 ? &list->fired7Count : &list->fired8Count;
                if (rule_AddIdToList(ordinal, kRuleFiredRoom, fired, count) != 0)
                    failure = 1;
                // The list keeps a single kind for all fired rules, so each new one is ranked
                // against the kind held so far.
                list->kind = rule_RankConflictKind(list->kind, rule->rule.flags & kRuleKindMask);
            } else if (rule_ForceRuleValues(settings, rule, forced) == 1) {
                failure = 1;
            }
            // A rule fires at most once, so its remaining subject values are not tried.
            break;
        }
        // Frees the data behind subject, values and the element pointer, so none of them may be
        // used after this.
        ddd_FreeRecord(&rule, -1);
        if (failure != 0)
            return failure;
    }
    return 0;
}

// Forces the values of the rules with the given ordinals, without checking whether they fire.
// Returns kRuleWrote if at least one wrote, and 1 at the first failure, leaving earlier writes in
// place.
uint16_t rule_EvaluateRuleList(int kind7, const RuleSettings* settings, RuleIdList forced, WORD number,
                               const WORD* ruleIds)
{
    if (settings == nullptr || settings->context == nullptr || (number > 0 && ruleIds == nullptr))
        return 1;
    uint16_t answer = kRuleNothingWritten;
    for (WORD i = 0; i < number; ++i) {
        DddRecord* rule = nullptr;
        if (ddd_GetRecordByIndex(TRUE, ddm_Pair(settings->context), kind7 != 0 ? 7 : 8, ruleIds[i], &rule) != kDddOk)
            return 1;
        const uint16_t status = rule_ForceRuleValues(settings, rule, forced);
        ddd_FreeRecord(&rule, -1);
        if (status == 1)
            return 1;
        if (status == kRuleWrote)
            answer = kRuleWrote;
    }
    return answer;
}

// Stores ready-made values and notes their ids. Unlike in rule_ForceRuleValues the forced list is
// mandatory. A failure in the middle gives 1 and does not undo the earlier writes.
uint16_t rule_ApplyForcedValues(const RuleSettings* settings, RuleIdList forced, WORD number, const RuleItem* records)
{
    if (settings == nullptr || !asked(forced) || (number > 0 && records == nullptr))
        return 1;
    if (number == 0)
        return kRuleNothingWritten;
    for (WORD i = 0; i < number; ++i)
        if (rule_StoreRuleValue(settings, &records[i]) != 0 ||
            rule_AddIdToList(records[i].id, kRuleForcedRoom, forced.list, forced.count) != 0)
            return 1;
    return kRuleWrote;
}

// Checks whether any of the ids conflicts through its stored value alone: 0 for none, 1 at the
// first whose kind comes out as 1, 2 on failure. Mode 0 matters here, since walkConditions
// rechecks only in mode 1 and would otherwise call back into this function.
uint16_t rule_RecheckIds(HANDLE printer, const RuleSettings* settings, const WORD* ids, WORD count)
{
    ConflictList* fresh = rule_NewConflictList();
    if (fresh == nullptr)
        return 2;
    uint16_t answer = 0;
    for (WORD i = 0; i < count && answer == 0; ++i) {
        // Each id starts from an empty list, so the kind found for one is not taken for that of
        // the next.
        rule_ResetConflictList(fresh);
        if (rule_CheckItemChange(0, printer, settings->context, settings->devmode, settings->printerData, nullptr,
                                 ids[i], 0, nullptr, fresh, nullptr, 0) != 0)
            answer = 2;
        else if (fresh->kind == 1)
            answer = 1;
    }
    rule_FreeConflictList(fresh);
    return answer;
}

// Checks one item, with a proposed value or, if newValue is null, with the stored one. On entry
// the list carries the results of an earlier check, on success those of this one. A return of 0
// means that the check ran, not that there is no conflict: that is told by the list's kind. If
// changed ids are asked for, the caller receives a zero-terminated list in global memory and must
// free it, or null if there are none.
uint16_t rule_CheckItemChange(WORD mode, HANDLE printer, DdmContext* context, BYTE* devmode, BYTE* printerData,
                              const WORD* interestIds, WORD id, WORD type, const void* newValue, ConflictList* list,
                              WORD** changedIds, WORD lookupFlag)
{
    if (changedIds != nullptr)
        *changedIds = nullptr;
    if (context == nullptr || devmode == nullptr || printerData == nullptr || list == nullptr)
        return 1;
    if (mode == 1 && newValue != nullptr) {
        // A stored value that already conflicts is not held against the new one.
        ConflictList* copy = rule_NewConflictList();
        if (copy == nullptr || rule_CopyConflictList(copy, list) != 0) {
            rule_FreeConflictList(copy);
            return 2;
        }
        WORD* preChanged = nullptr;
        // The same check on the stored value. With a null newValue the inner call does not enter
        // this block again.
        const uint16_t pre = rule_CheckItemChange(1, printer, context, devmode, printerData, interestIds, id, type,
                                                  nullptr, copy, changedIds != nullptr ? &preChanged : nullptr, 0);
        GlobalFree(preChanged);
        const WORD kind = copy->kind;
        if (pre == 0 && (kind == 1 || kind == 6 || kind == 7 || kind == 8)) {
            // Only the kind is cleared; the rest of what the stored-value check found is handed to
            // the caller. The changed ids stay null on this path.
            copy->kind = 0;
            rule_ResetConflictList(list);
            const uint16_t status = rule_CopyConflictList(list, copy);
            rule_FreeConflictList(copy);
            return status;
        }
        rule_FreeConflictList(copy);
    }
    WORD changedRoom[kRuleChangedRoom];
    WORD* changed = changedRoom;
    WORD changedCount = 0;
    // Has to be copied before the reset below, because the earlier related ids are needed by
    // interested() and the special check.
    ConflictList* saved = rule_NewConflictList();
    if (saved == nullptr)
        return 2;
    if (rule_CopyConflictList(saved, list) != 0) {
        rule_FreeConflictList(saved);
        return 2;
    }
    rule_ResetConflictList(list);
    uint16_t status = 0;
    const RuleSettings settings = {context, devmode, printerData};
    const RuleItem item = {id, type, newValue};
    // A null list makes asked() false, and the walk then stops at the first group that holds.
    const RuleIdList changedList = {changedIds != nullptr ? &changed : nullptr, &changedCount};
    if (printer == nullptr) {
        status = 1;
    } else {
        const uint16_t special = rule_CheckSpecialItem(printer, &settings, &item, saved, list, changedList);
        // Results 0 and 6 let the item's own rules run as well; any other status is final.
        if (special != 0 && special != 6) {
            status = special;
        } else {
            status = evaluateItemRules(mode, printer, &settings, interestIds, &item, lookupFlag, saved, list,
                                       changedList);
            // No rules applied, which is not an error. If the special check also answered 6, the
            // caller's earlier results are put back.
            if (status == 6) {
                status = 0;
                if (special == 6 && rule_CopyConflictList(list, saved) != 0)
                    status = 2;
            }
        }
    }
    if (changedIds != nullptr && status == 0 && changedCount > 0) {
        // The tested item goes last, then the terminator.
        WORD at = 0;
        // With 8, 262, 13 gathered and 8 under test, the move gives 262, 13, 13 and the last place
        // is then set to 8: 262, 13, 8.
        while (at < changedCount && changed[at] != id)
            ++at;
        if (at < changedCount) {
            std::memmove(changed + at, changed + at + 1, sizeof(WORD) * (changedCount - at - 1));
            changed[changedCount - 1] = id;
        }
        // Passing the id here covers the case that the walk did not gather it. The zero must come
        // last, as it ends the list for the caller.
        if (rule_AddIdToList(id, kRuleChangedRoom, &changed, &changedCount) != 0 ||
            rule_AddIdToList(0, kRuleChangedRoom, &changed, &changedCount) != 0) {
            status = 2;
        } else {
            handOutChanged(changedIds, changed, changedRoom, changedCount);
            if (*changedIds == nullptr)
                status = 2;
            else
                changed = changedRoom; // handed out
        }
    }
    // A list that outgrew the stack room still belongs to this function unless it was handed out
    // above.
    if (changed != changedRoom)
        GlobalFree(changed);
    rule_FreeConflictList(saved);
    return status;
}
