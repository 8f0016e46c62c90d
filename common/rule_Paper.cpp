/*
 * Judges paper settings and a few single items against the limits in the model records. The paper
 * tests share one path: rule_ReadPaperContext collects the paper code and sources,
 * rule_GetPaperDimensions turns the code into a width and height, and these are compared with
 * limits from a record. A value comes from the item under test when its id matches and from the
 * stored data otherwise, so a change can be judged before it is written. Conflicts come back as
 * paper bits, as a kind with id lists, or as ids to reset. Item 266 is derived at the end from
 * stored values.
 */
#include "rule_Paper.h"

#include <cstring>
#include <iterator>

#include "Memory.h"
#include "jmon_Record.h"
#include "stamp_Store.h"
#include "cfg_Model.h"
#include "ddm_Context.h"
#include "ddm_Defaults.h"
#include "ddm_Value.h"
#include "util_OsVersion.h"
#include "util_User.h"

namespace {

// A number of an item: the new value when the item under test is that item, else stored.
bool numberOf(const RuleSettings* settings, const RuleItem* item, WORD id, DWORD* value)
{
    // The slot starts zeroed because a value shorter than 4 bytes fills just its first bytes.
    DdmValueSlot slot{};
    WORD type = 0;
    if (item != nullptr && item->id == id && item->value != nullptr) {
        type = item->type;
        if (type == DDM_TYPE_STRING || type == DDM_TYPE_LOGFONT)
            return false;
        // The length follows the item's type: 1 byte for DDM_TYPE_BYTE, 2 for types 2 and 3, 4 for
        // the rest. A fixed copy of 4 bytes would read past a WORD the caller points at.
        std::memcpy(slot.bytes, item->value, type == DDM_TYPE_BYTE ? 1 : (type == 2 || type == 3 ? 2 : 4));
    } else {
        DWORD size = 0;
        if (ddm_GetValue(id, settings->devmode, settings->printerData, &type, &size, &slot) != DMA_OK ||
            type == DDM_TYPE_STRING || type == DDM_TYPE_LOGFONT)
            return false;
    }
    *value = ddm_ValueAsDword(type, &slot);
    // Drops a sign extension, so a short of -1 comes out as 65535 and compares like a WORD.
    if (type == DDM_TYPE_SHORT || type == DDM_TYPE_WORD)
        *value &= 0xFFFF;
    return true;
}

// Keeps the low 16 bits, so 65537 would become 1; *value stays as it was when the read fails.
bool wordOf(const RuleSettings* settings, const RuleItem* item, WORD id, WORD* value)
{
    DWORD number = 0;
    if (!numberOf(settings, item, id, &number))
        return false;
    *value = static_cast<WORD>(number);
    return true;
}

// A stored text item: 1 with *empty, 0 when it cannot be read.
bool textIsEmpty(const RuleSettings* settings, WORD id, bool* empty, LPWSTR copy = nullptr, size_t copyChars = 0)
{
    WORD type = 0;
    DWORD size = 0;
    DdmValueSlot slot{};
    if (ddm_GetValue(id, settings->devmode, settings->printerData, &type, &size, &slot) != DMA_OK ||
        type != DDM_TYPE_STRING)
        return false;
    *empty = ddm_TextLength(slot.pointer, size) == 0;
    // The copy is made from the slot's text pointer, which is why it happens here and not in the
    // caller.
    if (copy != nullptr)
        ddm_CopyText(slot.pointer, size, copy, copyChars);
    return true;
}

// The bounds belong to the permitted range: with a maximum width of 3000, 3000 is inside and 3001
// is outside. Limits that are all zero put every size above 0 outside.
bool outside(LONG width, LONG height, LONG minWidth, LONG minHeight, LONG maxWidth, LONG maxHeight)
{
    return width < minWidth || width > maxWidth || height < minHeight || height > maxHeight;
}

struct SourceRow {
    WORD keep;
};

// A paper record's size pair n (0-based); false without record.
bool paperPair(DddPairRef pair, WORD code, int n, DddPair* out)
{
    // The looked-up record has to be freed here whether or not the pair was found, so the result
    // is kept in a flag until then.
    DddRecord* record = nullptr;
    if (ddd_LookupRecord(FALSE, pair, 10, code, 0, &record) != kDddOk)
        return false;
    const bool found = ddd_GetPaperPair(record, n, out) == kDddOk;
    ddd_FreeRecord(&record, -1);
    return found;
}

int comProbe(const RuleSettings* settings)
{
    // Starts at 0, so a probe that writes nothing counts as not found.
    int found = 0;
#ifdef ZEPH_GRAPHICS_LIBRARY
    util_ProbeComComponentStub(settings->context->primary, &found);
#else
    util_ProbeComComponent(settings->context->primary, &found);
#endif
    return found;
}

}

// Stops at the first item that cannot be read and leaves *paper partly filled, so callers must not
// use it after a result of 1. A presence bit is set just after its item was read; these bits later
// name the items taking part in a conflict.
uint16_t rule_ReadPaperContext(const RuleSettings* settings, const RuleItem* item, PaperContext* paper)
{
    if (settings == nullptr || settings->context == nullptr || paper == nullptr)
        return 1;
    *paper = PaperContext{};
    if (!wordOf(settings, item, 262, &paper->paper))
        return 1;
    paper->bits |= kRulePaperItem262;
    // The value 267 in item 262 refers to item 8 for the real code. Both presence bits stay set
    // then, since both items decide the paper.
    if (paper->paper == kRulePaperFromItem8) {
        if (!wordOf(settings, item, 8, &paper->paper))
            return 1;
        paper->bits |= kRulePaperItem8;
    }
    if (!wordOf(settings, item, 265, &paper->source))
        return 1;
    paper->bits |= kRulePaperItem265;
    // Source 258 is replaced by item 13 unless bit 0x10 of the model field is set; with the bit
    // set, 258 itself is looked up as the source.
    if ((ddd_GetFieldValue(settings->context->primary, 26, 4, 0) & 0x10) == 0 && paper->source == 258) {
        if (!wordOf(settings, item, 13, &paper->source))
            return 1;
        paper->bits |= kRulePaperItem13;
    }
    if (!wordOf(settings, item, 389, &paper->item389))
        return 1;
    paper->bits |= kRulePaperItem389;
    // Items 1313 and 332 get no presence bit: they just switch groups 2 and 9 of
    // rule_CheckGroupPaper on or off.
    if (!numberOf(settings, item, 1313, &paper->item1313))
        return 1;
    if (!wordOf(settings, item, 333, &paper->item333))
        return 1;
    paper->bits |= kRulePaperItem333;
    if (!wordOf(settings, item, 332, &paper->item332))
        return 1;
    if (!wordOf(settings, item, 266, &paper->item266))
        return 1;
    paper->bits |= kRulePaperItem266;
    if (!wordOf(settings, item, 410, &paper->item410))
        return 1;
    paper->bits |= kRulePaperItem410;
    if (!wordOf(settings, item, 411, &paper->item411))
        return 1;
    paper->bits |= kRulePaperItem411;
    return 0;
}

// The size comes from two stored items for custom codes and for code 256, and from pair 0 of the
// paper record for other codes. The item under test is not passed in, so a new width or height
// that is not stored yet has no effect here. On failure the outputs are left alone.
int rule_GetPaperDimensions(const RuleSettings* settings, WORD code, LONG* width, LONG* height)
{
    if (settings == nullptr || settings->context == nullptr || width == nullptr || height == nullptr)
        return 0;
    WORD widthId = 0;
    WORD heightId = 0;
    if (ddm_IsCustomPaperCode(code)) {
        // The slot number is added to two id bases: slot 3 reads its width from item 5892 and its
        // height from item 5912.
        const WORD slot = ddm_CustomPaperSlotOfCode(code);
        widthId = static_cast<WORD>(5889 + slot);
        heightId = static_cast<WORD>(5909 + slot);
    } else if (code == kRulePaperUserSize) {
        widthId = 1863;
        heightId = 1864;
    } else {
        DddPair pair{};
        if (!paperPair(ddm_Pair(settings->context), code, 0, &pair))
            return 0;
        *width = pair.first;
        *height = pair.second;
        return 1;
    }
    DWORD w = 0;
    DWORD h = 0;
    if (!numberOf(settings, nullptr, widthId, &w) || !numberOf(settings, nullptr, heightId, &h))
        return 0;
    *width = static_cast<LONG>(static_cast<WORD>(w));
    *height = static_cast<LONG>(static_cast<WORD>(h));
    return 1;
}

// Kind 5 or 6 picks the record type in which the id is looked up. With a result of 7 or 1 the four
// outputs keep their old values, so the caller must check the result before comparing.
uint16_t rule_GetSourceLimits(DddPairRef pair, int kind, WORD id, LONG* minWidth, LONG* minHeight, LONG* maxWidth,
                              LONG* maxHeight)
{
    if ((kind != 5 && kind != 6) || minWidth == nullptr || minHeight == nullptr || maxWidth == nullptr ||
        maxHeight == nullptr)
        return 1;
    DddRecord* record = nullptr;
    if (ddd_LookupRecord(FALSE, pair, kind, id, 0, &record) != kDddOk)
        return 1;
    bool limits = false;
    // The two pairs of the record count as paper limits just when its id list contains item 262;
    // otherwise they are not used.
    for (WORD i = 0; i < record->limits.ddmIds.count; ++i)
        limits = limits || record->limits.ddmIds.items[i].id == 262;
    if (limits) {
        *minWidth = record->limits.pairA.first;
        *minHeight = record->limits.pairA.second;
        *maxWidth = record->limits.pairB.first;
        *maxHeight = record->limits.pairB.second;
    }
    ddd_FreeRecord(&record, -1);
    return limits ? 0 : 7;
}

// Fires when the paper chosen by the rule's group lies outside the limits of the source chosen by
// the same group. A rule skipped in this mode, and a failure, leave *bits untouched.
uint16_t rule_CheckGroupPaper(WORD mode, const RuleSettings* settings, const RuleItem* item, const DddRecord* rule,
                              WORD* bits)
{
    if (settings == nullptr || rule == nullptr || bits == nullptr)
        return 2;
    if (rule_SkippedInMode(mode, rule->rule.flags))
        return 0;
    PaperContext paper;
    // A failed read is remembered and reported after the switch, so a rule whose group is not
    // handled here still answers 0 instead of a failure.
    const bool usable = rule_ReadPaperContext(settings, item, &paper) == 0;
    WORD code = paper.paper;
    int kind = 5;
    WORD source = 0;
    WORD keep = 0;
    bool applies = true;
    // The group sets the paper code, the record kind and id of the source, and the mask of
    // presence bits to report. Group 7, for example, tests the paper of item 411 against the
    // kind-6 record named by item 266.
    switch (rule_ActionGroup(rule->rule.flags)) {
    case 1: source = paper.source, keep = 0x0F; break;
    case 2: source = paper.item389, keep = 0x13, applies = paper.item1313 != 0; break;
    case 3: kind = 6, source = paper.item266, keep = 0x23; break;
    case 5: code = paper.item410, source = 4, keep = 0x40; break;
    case 6: code = paper.item411, source = 264, keep = 0x80; break;
    case 7: code = paper.item411, kind = 6, source = paper.item266, keep = 0xA0; break;
    case 8: code = paper.item410, kind = 6, source = paper.item266, keep = 0x60; break;
    case 9: source = paper.item333, keep = 0x803, applies = paper.item332 != 0; break;
    default: return 0;
    }
    if (!usable)
        return 2;
    // Groups 2 and 9 are tested only while item 1313 or 332 is nonzero.
    if (!applies) {
        *bits = 0;
        return 0;
    }
    LONG width = 0;
    LONG height = 0;
    if (!rule_GetPaperDimensions(settings, code, &width, &height))
        return 2;
    LONG minWidth = 0;
    LONG minHeight = 0;
    LONG maxWidth = 0;
    LONG maxHeight = 0;
    const uint16_t limits =
        rule_GetSourceLimits(ddm_Pair(settings->context), kind, source, &minWidth, &minHeight, &maxWidth, &maxHeight);
    if (limits == 1)
        return 2;
    if (limits == 7 || !outside(width, height, minWidth, minHeight, maxWidth, maxHeight)) {
        *bits = 0; // a source without limits takes any paper
        return 0;
    }
    WORD extra = 0;
    const WORD group = rule_ActionGroup(rule->rule.flags);
    // Groups 5 and 6 use the fixed sources 4 and 264, so the items holding that source have to be
    // searched for. The bits of 407, 408 and 409 must stay adjacent in this order: a match at 409
    // shifts the bit of 407 by 2.
    if (group == 5 || group == 6) {
        constexpr WORD kTrays[3] = {407, 408, 409};
        for (int i = 0; i < 3; ++i) {
            WORD tray = 0;
            if (!wordOf(settings, item, kTrays[i], &tray))
                return 2;
            if (tray == source)
                extra |= static_cast<WORD>(kRulePaperItem407 << i);
        }
    }
    *bits |= static_cast<WORD>((paper.bits & keep) | extra);
    return 1;
}

// Compares the size the user entered with the range in the paper record of the same code: pair 0
// is the minimum and pair 1 the maximum.
uint16_t rule_CheckCustomPaperLimits(WORD mode, const RuleSettings* settings, const RuleItem* item,
                                     const DddRecord* rule, WORD*)
{
    if (settings == nullptr || settings->context == nullptr || rule == nullptr)
        return 2;
    if (rule_SkippedInMode(mode, rule->rule.flags))
        return 0;
    WORD code = 0;
    // A nonzero item 1887 takes the code from item 1883; otherwise the usual paper context
    // supplies it.
    if (ddm_GetTypedValue(settings->devmode, settings->printerData, 1887, DDM_TYPE_WORD) != 0) {
        WORD other = 0;
        if (!wordOf(settings, item, 1883, &code) || !wordOf(settings, item, 1885, &other))
            return 2;
    } else {
        PaperContext paper;
        if (rule_ReadPaperContext(settings, item, &paper) != 0)
            return 2;
        code = paper.paper;
    }
    // Papers with a fixed size have no user range to break, so the rule does not fire for them.
    if (!ddm_IsUserPaperCode(code))
        return 0;
    LONG width = 0;
    LONG height = 0;
    if (!rule_GetPaperDimensions(settings, code, &width, &height))
        return 2;
    DddPair least{};
    DddPair most{};
    // A pair that cannot be read becomes zero. With a zero maximum, any size above 0 is outside
    // and the rule fires.
    if (!paperPair(ddm_Pair(settings->context), code, 0, &least))
        least = DddPair{};
    if (!paperPair(ddm_Pair(settings->context), code, 1, &most))
        most = DddPair{};
    return outside(width, height, least.first, least.second, most.first, most.second) ? 1 : 0;
}

// The condition holds, with 9, when a user-sized paper does not fit its source; papers of other
// codes answer 10 before limits are looked up.
uint16_t rule_CheckSourcePaper(WORD, const RuleSettings* settings, const RuleItem* item, const DddCondition* condition,
                               WORD* bits)
{
    if (settings == nullptr || condition == nullptr || bits == nullptr)
        return 1;
    *bits = 0;
    PaperContext paper;
    if (rule_ReadPaperContext(settings, item, &paper) != 0)
        return 1;
    if (!ddm_IsUserPaperCode(paper.paper))
        return kRuleFalse;
    LONG width = 0;
    LONG height = 0;
    if (!rule_GetPaperDimensions(settings, paper.paper, &width, &height))
        return 1;
    LONG minWidth = 0;
    LONG minHeight = 0;
    LONG maxWidth = 0;
    LONG maxHeight = 0;
    const BYTE op = condition->op;
    // Operator 8 judges the source in item 389, the other operators the one from item 265 or 13.
    // The mask for *bits below depends on the same choice and must be changed together with it.
    const WORD source = op == 8 ? paper.item389 : paper.source;
    const uint16_t limits = rule_GetSourceLimits(ddm_Pair(settings->context), 5, source, &minWidth, &minHeight,
                                                 &maxWidth, &maxHeight);
    if (limits == 1)
        return 1;
    const bool unturned = limits == 0 && !outside(width, height, minWidth, minHeight, maxWidth, maxHeight);
    // Swaps width and height. A paper of 4200 by 2970 does not fit limits of up to 3000 by 4300 as
    // it lies, but it does when turned. Operator 11 asks for the turned fit, 12 accepts either,
    // and the others take the paper unturned.
    const bool turned = limits == 0 && !outside(height, width, minWidth, minHeight, maxWidth, maxHeight);
    bool fits = unturned;
    if (op == 11)
        fits = turned;
    else if (op == 12)
        fits = unturned || turned;
    if (!fits)
        *bits = static_cast<WORD>(paper.bits & (op == 8 ? 0x13 : 0x0F));
    // The answer is derived from the bits, so a condition that holds names at least one item.
    return *bits != 0 ? kRuleTrue : kRuleFalse;
}

// Reads the paper code itself instead of the whole paper context, so an unreadable source item
// cannot make this test fail.
uint16_t rule_PaperOutsideClass(WORD, const RuleSettings* settings, const RuleItem* item, WORD classId, WORD* bits)
{
    if (settings == nullptr || settings->context == nullptr || bits == nullptr)
        return 1;
    *bits = 0;
    WORD code = 0;
    if (!wordOf(settings, item, 262, &code))
        return 1;
    // Follows the reference to item 8 as rule_ReadPaperContext does. Codes whose size the user
    // cannot set end with 10 here, before the size record is needed.
    if (code == kRulePaperFromItem8) {
        if (!wordOf(settings, item, 8, &code))
            return 1;
        if (!ddm_IsUserPaperCode(code))
            return kRuleFalse;
    } else if (!ddm_IsCustomPaperCode(code)) {
        return kRuleFalse;
    }
    LONG width = 0;
    LONG height = 0;
    if (!rule_GetPaperDimensions(settings, code, &width, &height))
        return 1;
    DddRecord* size = nullptr;
    if (ddd_LookupRecord(FALSE, ddm_Pair(settings->context), 17, classId, 0, &size) != kDddOk)
        return 1;
    // The range is copied because the record is freed before the comparison.
    const DddSize range = size->size;
    ddd_FreeRecord(&size, -1);
    if (!outside(width, height, range.pairA.first, range.pairA.second, range.pairB.first, range.pairB.second))
        return kRuleFalse;
    *bits = kRulePaperItem262;
    return kRuleTrue;
}

// Needs three things: the monitor is available, the default of item 8201 has the type
// DDM_TYPE_BOOL, and that default is nonzero. The item's default is asked for, not its stored
// value.
int rule_IsJobMonitorEnabled(DdmContext* context)
{
    const int available = jmon_IsMonitorAvailable();
    if (context == nullptr)
        return 0;
    DdmValueSlot value{};
    WORD type = 0;
    DWORD size = 0;
    if (ddm_GetItemDefault(context, 8201, &type, &size, &value) != 1)
        return 0;
    DWORD number = 0;
    // The number is taken out of the slot before ddm_FreeItemDefault gets it.
    std::memcpy(&number, value.bytes, 4);
    ddm_FreeItemDefault(8201, &value, type);
    return available != 0 && type == DDM_TYPE_BOOL && number != 0 ? 1 : 0;
}

// Each case either returns early or sets a kind and up to two changed ids, which are written out
// together at the end. Answers 6 and 1 therefore leave the list as it was, while 0 overwrites its
// kind, even with 0. A null item value means the stored state is checked rather than a new value.
uint16_t rule_CheckSpecialItem(HANDLE printer, const RuleSettings* settings, const RuleItem* item,
                               const ConflictList*, ConflictList* list, RuleIdList changed)
{
    if (settings == nullptr || settings->context == nullptr || item == nullptr || list == nullptr)
        return 1;
    const bool given = item->value != nullptr;
    DdmContext* context = settings->context;
    WORD kind = 0;
    WORD ids[2] = {};
    int idCount = 0;
    bool empty297 = true;
    DWORD item321 = 0;
    // Item 321 is read just for the cases that ask for it, so the others do not fail when it is
    // unreadable.
    auto read297And321 = [&](bool with321) {
        return textIsEmpty(settings, 297, &empty297) && (!with321 || numberOf(settings, nullptr, 321, &item321));
    };
    // The stamp name check: a free name means the count must be readable.
    DWORD stamps = 0;
    // Any answer of stamp_CheckName other than 1 passes; the count matters only after a free name.
    auto stampCheck = [&] {
        if (stamp_CheckName(printer, u"", context, 0) != 1)
            return true;
        return stamp_Count(printer, &stamps, context) == 1;
    };
    // Stays 0 for text and for a stored-state check, so the number tests below also ask for a
    // given value.
    DWORD newNumber = 0;
    if (given && item->type != DDM_TYPE_STRING && item->type != DDM_TYPE_LOGFONT)
        numberOf(settings, item, item->id, &newNumber);
    switch (item->id) {
    case 8:
        if (!read297And321(false))
            return 1;
        // The new values 307 to 310, both ends included, conflict with a text in item 297, and 297
        // is reported as the item to change.
        if (given && newNumber >= 307 && newNumber <= 310 && !empty297)
            kind = 3, ids[idCount++] = 297;
        break;
    case 321:
        if (!read297And321(false))
            return 1;
        if (given && newNumber == 1 && !empty297)
            kind = 3, ids[idCount++] = 297;
        break;
    case 293: {
        DWORD flag = 0;
        const int os = util_GetOsVersionFlag(&flag);
        if (os < 0)
            return 1;
        if (given && (item->type == DDM_TYPE_STRING || item->type == DDM_TYPE_LOGFONT))
            return 1;
        // The value 3 is refused when the system check returned 0 or left its flag at 0; no other
        // item is named.
        if (given && static_cast<WORD>(newNumber) == 3 && (os == 0 || flag == 0))
            kind = 1;
        break;
    }
    case 298: {
        DWORD item1333 = 0;
        if (!stampCheck() || !numberOf(settings, nullptr, 1333, &item1333) || !read297And321(true))
            return 1;
        if (given && item->type == DDM_TYPE_STRING && item1333 != 0) {
            // For text the value points at the text pointer, so the pointer is copied out first
            // instead of reading the value as characters.
            LPCWSTR name = nullptr;
            std::memcpy(&name, item->value, sizeof name);
            StampRecord record{};
            // The null test matters because stamp_GetStamp answers a null name with the fallback
            // record. A stored stamp conflicts when its path is not empty.
            if (name != nullptr && name[0] != 0 && stamp_GetStamp(printer, name, &record, 0, context) == 1) {
                if (record.path[0] != 0)
                    kind = 3, ids[idCount++] = 1333;
            }
        }
        break;
    }
    case 1333:
        if (given) {
            DWORD item1321 = 0;
            if (!numberOf(settings, nullptr, 1321, &item1321))
                return 1;
            // Turning the item off, a zero item 1321 or a disabled job monitor leaves nothing to
            // check, and 6 sends the caller on without a kind.
            if (newNumber == 0 || item1321 == 0 || !rule_IsJobMonitorEnabled(context))
                return 6;
            bool empty1857 = true;
            if (!textIsEmpty(settings, 1857, &empty1857))
                return 1;
            // Item 1321 is named in any case; 298 joins it when item 1857 holds text.
            kind = 3, ids[idCount++] = 1321;
            if (!empty1857)
                ids[idCount++] = 298;
        } else {
            DdmValueSlot enforced{}; // the Special1 value lands in a whole slot
            if (context == nullptr || !cfg_IsSpecial1Enforced(334, context->special1) ||
                !cfg_GetSpecial1Default(334, context->special1, &enforced, DDM_TYPE_BYTE) || enforced.bytes[0] == 0)
                return 6;
            // Kind 15 is reported when an enforced Special1 default for item 334 has a nonzero
            // first byte.
            kind = 15, ids[idCount++] = 334;
        }
        break;
    case 1284: kind = 6; break;
    // Counts as handled with kind 0, unlike an unknown id, which answers 6 and leaves the list's
    // kind alone.
    case 5138: break;
    case 5163: {
        if (given)
            return 6;
        DWORD item5186 = 0;
        if (!numberOf(settings, nullptr, 5186, &item5186))
            return 1;
        // The component probe runs last, after a nonzero item 5186 made it necessary.
        if (item5186 == 0 || !comProbe(settings))
            return 6;
        kind = 1, ids[idCount++] = 5186;
        break;
    }
    case 5186:
        if (given || comProbe(settings))
            return 6;
        kind = 6;
        break;
    case 1286:
    case 0x9002:
    case 0x9003:
        if (!stampCheck() || !read297And321(true))
            return 1;
        if (!given) {
            // These items depend on a stamp being chosen: item 321 holding 1 or an empty item 297
            // means there is none.
            bool missing = item321 == 1 || empty297;
            if (item->id == 0x9003 && !missing) {
                WCHAR name[kStampRecordSize / 2];
                bool empty = true;
                textIsEmpty(settings, 297, &empty, name, kStampRecordSize / 2);
                // For 0x9003 a name alone is not enough: the stamp must also be found in the
                // user's store.
                missing = stamp_Exists(printer, name, context) != 1;
            }
            if (missing)
                kind = 1, ids[idCount++] = 296, ids[idCount++] = 297;
        }
        break;
    case 0x9001: {
        DWORD item1333 = 0;
        if (!stampCheck() || stamp_Count(printer, &stamps, context) != 1 ||
            !numberOf(settings, nullptr, 1333, &item1333) || !read297And321(true))
            return 1;
        // The stored state with item 321 at 1 takes precedence; otherwise a store holding
        // kStampMaxStored stamps gives kind 8.
        if (!given && item321 == 1)
            kind = 1, ids[idCount++] = 296;
        else if (stamps >= kStampMaxStored)
            kind = 8, ids[idCount++] = 297;
        break;
    }
    default: return 6;
    }
    list->kind = kind;
    for (int i = 0; i < idCount; ++i)
        if (changed.list != nullptr && changed.count != nullptr &&
            rule_AddIdToList(ids[i], kRuleChangedRoom, changed.list, changed.count) != 0)
            return 2;
    // Related ids depend on the item alone and are added even when the kind is 0, unlike the
    // changed ids above.
    WORD related[2] = {};
    int relatedCount = 0;
    switch (item->id) {
    case 298: related[relatedCount++] = 1333; break;
    case 1286:
    case 0x9001:
    case 0x9002:
    case 0x9003: related[relatedCount++] = 296, related[relatedCount++] = 297; break;
    case 1333: related[relatedCount++] = 1321, related[relatedCount++] = 298; break;
    case 5163: related[relatedCount++] = 5186; break;
    default: break;
    }
    for (int i = 0; i < relatedCount; ++i)
        if (rule_AddIdToList(related[i], kRuleRelatedRoom, &list->related, &list->relatedCount) != 0)
            return 2;
    return 0;
}

// A paper of fixed size takes its printable size straight from pair 4. For a user size, the
// margins in pairs 2 and 3 are taken off the entered size and the rest is held between pairs 4 and
// 5.
uint16_t rule_GetPrintableSize(const RuleSettings* settings, WORD code, LONG* width, LONG* height)
{
    if (settings == nullptr || settings->context == nullptr || width == nullptr || height == nullptr)
        return 1;
    DddRecord* record = nullptr;
    if (ddd_LookupRecord(FALSE, ddm_Pair(settings->context), 10, code, 0, &record) != kDddOk)
        return 1;
    DddPair margin1{};
    DddPair margin2{};
    DddPair least{};
    DddPair most{};
    const bool pairs = ddd_GetPaperPair(record, 2, &margin1) == kDddOk && ddd_GetPaperPair(record, 3, &margin2) == kDddOk &&
                       ddd_GetPaperPair(record, 4, &least) == kDddOk && ddd_GetPaperPair(record, 5, &most) == kDddOk;
    ddd_FreeRecord(&record, -1);
    if (!pairs)
        return 1;
    if (!ddm_IsUserPaperCode(code)) {
        *width = least.first;
        *height = least.second;
        return 0;
    }
    LONG w = 0;
    LONG h = 0;
    if (!rule_GetPaperDimensions(settings, code, &w, &h))
        return 1;
    // A width of 2100 with margins of 50 and 60 leaves 1990; if pair 5 allows 1900, the result is
    // 1900.
    w -= static_cast<LONG>(margin1.first) + margin2.first;
    h -= static_cast<LONG>(margin1.second) + margin2.second;
    w = w > most.first ? most.first : w;
    h = h > most.second ? most.second : h;
    // The minimum is applied after the maximum, so it wins if the two contradict, and a size
    // smaller than its margins does not end up negative unless the minimum is.
    w = w < least.first ? least.first : w;
    h = h < least.second ? least.second : h;
    *width = w;
    *height = h;
    return 0;
}

// Compares the scaled page with the area of the sheets it is spread over: 13 when the page is too
// large for them, 14 when sheets would be left over, 0 when it suits or the rule does not apply.
// *ids is null unless the result is 13 or 14.
uint16_t rule_CheckPaperSizeRule(const RuleSettings* settings, const RuleItem* item, WORD** ids)
{
    if (settings == nullptr || item == nullptr || ids == nullptr)
        return 1;
    *ids = nullptr;
    WORD s = 0;
    DWORD item321 = 0;
    DWORD item1281 = 0;
    if (!wordOf(settings, item, 296, &s) || !numberOf(settings, item, 321, &item321) ||
        !numberOf(settings, nullptr, 1281, &item1281))
        return 1;
    if (item321 != 1 || item1281 == 0)
        return 0;
    // The high byte of item 296 counts sheets across and the low byte sheets down, times 100 to
    // match the scale in percent: 0x0203 gives 200 and 300.
    const LONGLONG hs = static_cast<LONGLONG>(s >> 8) * 100;
    const LONGLONG vs = static_cast<LONGLONG>(s & 0xFF) * 100;
    WORD p = 0;
    WORD o = 0;
    WORD m = 0;
    if (!wordOf(settings, item, 8, &p) || !wordOf(settings, item, 262, &o) || !wordOf(settings, nullptr, 263, &m))
        return 1;
    LONG w1 = 0;
    LONG h1 = 0;
    if (rule_GetPrintableSize(settings, p, &w1, &h1) != 0)
        return 1;
    // The output paper is the one in item 262, or the paper of item 8 when 262 holds 267; the
    // printable size is then computed once.
    const WORD q = o == kRulePaperFromItem8 ? p : o;
    LONG w2 = w1;
    LONG h2 = h1;
    if (q != p && rule_GetPrintableSize(settings, q, &w2, &h2) != 0)
        return 1;
    // In 64 bits: a scale of up to 255 × 100 times a printable size passes 32 bits.
    const LONGLONG scale = m;
    LONGLONG x = 0;
    LONGLONG y = 0;
    if (s != 258) {
        // The room left over in hundredths. With both widths 2000, two sheets across and a scale
        // of 100, it is 2000 * 200 - 100 * 2000 = 200000. A negative value means the page does not
        // fit.
        x = w2 * hs - scale * w1;
        y = h2 * vs - scale * h1;
    } else {
        // For 258, which is 0x0102, the sheets are turned, so the height of a sheet covers the
        // page's width and its width the page's height.
        x = h2 * hs - scale * w1;
        y = w2 * vs - scale * h1;
    }
    uint16_t result = x < 0 || y < 0 ? 13 : 0;
    if (s != 258) {
        // Spare room of a whole sheet in both directions gives 14: the 200000 above just reaches
        // 2000 * 100. For 258 the vertical room alone is compared, and it must exceed the sheet's
        // width.
        if (x >= static_cast<LONGLONG>(w2) * 100 && y >= static_cast<LONGLONG>(h2) * 100)
            result = 14;
    } else if (static_cast<LONGLONG>(w2) * 100 < y) {
        result = 14;
    }
    if (result == 0)
        return 0;
    // The item under test is left out of the list, so the change just made is not reset: for item
    // 8 the list is 262, 296, 1281, 263, 0. The allocation has room for the five ids and the
    // closing zero.
    constexpr WORD kReset[] = {8, 262, 296, 1281, 263};
    auto* list = static_cast<WORD*>(GlobalAlloc(GPTR, sizeof(WORD) * (std::size(kReset) + 1)));
    if (list == nullptr)
        return 1;
    size_t n = 0;
    for (const WORD id : kReset)
        if (id != item->id)
            list[n++] = id;
    list[n] = 0;
    *ids = list;
    return result;
}

// *out points into *value, so the caller's variable must outlive it. Both are already filled when
// reading or writing the stored item fails, so they are valid only with a result of 1.
int rule_RecomputeItem266(DdmContext* context, BYTE* devmode, BYTE* printerData, RuleItem* out, WORD* value)
{
    if (context == nullptr || out == nullptr || value == nullptr)
        return 0;
    const RuleSettings settings = {context, devmode, printerData};
    DWORD a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, g = 0, h = 0, i = 0, unused = 0;
    // Reads go to the stored values, so forced values have to be written before this call.
    auto read = [&](WORD id, DWORD* v) { return numberOf(&settings, nullptr, id, v); };
    if (!read(4359, &a) || !read(444, &b) || !read(4098, &c) || !read(331, &d) || !read(320, &e) || !read(321, &f))
        return 0;
    DWORD item465 = 0;
    // With the capability present and item 465 holding 2, item 1328 is not read; in other cases it
    // must be readable.
    if (ddd_HasCapability(context->primary, ddd_CapabilityBit(45)) && read(465, &item465) && item465 == 2)
        g = 1;
    else if (!read(1328, &g))
        return 0;
    if (!read(341, &unused) || !read(448, &h) || !read(4126, &i))
        return 0;
    WORD result = 1;
    const bool dc = d != 0 && c == 0;
    const bool fg = f == 2 && g != 0;
    // A nonzero item 444 decides the result and item 4359 counts just when 444 is 0, apart from
    // the value 13, which needs both.
    if (b == 0) {
        switch (a) {
        case 0: result = i != 0 ? 26 : 1; break;
        case 1:
        case 2:
            if (e != 0 && e != 11)
                result = 12;
            else if (dc)
                result = 12;
            else
                result = a == 1 ? 1 : 24;
            break;
        case 3:
            // Item 320 is weighed first: 11 gives 21, and 0 leaves the choice to items 321 and
            // 448. With 320 at 0 and 448 at 4 the result is 21; with 320 at 5 it is 12.
            if (e == 11 || (e == 0 && (fg || h == 4 || h == 5)))
                result = 21;
            else if (e == 0)
                result = 23;
            else
                result = 12;
            break;
        case 4:
            if (e == 11 || (e == 0 && fg))
                result = 21;
            else if (e != 0)
                result = 12;
            else if (h == 2 || h == 3)
                result = 20;
            else if (h == 4 || h == 5)
                result = 21;
            else
                result = dc ? 12 : 1;
            break;
        default: result = 1; break;
        }
    } else if (b == 1) {
        result = 12;
    } else if (b == 2) {
        result = 15;
    } else if (b >= 3 && b <= 12) {
        // The values 3 to 12 map to 2 to 11.
        result = static_cast<WORD>(b - 1);
    } else if (b == 13) {
        result = a == 0 && i != 0 ? 25 : 1;
    } else if (b == 14) {
        result = 23;
    }
    *value = result;
    *out = RuleItem{266, DDM_TYPE_WORD, value};
    DWORD stored = 0;
    if (!read(266, &stored))
        return 0;
    // An unchanged value is not written again and counts as success.
    if (stored != result && ddm_SetValue(266, devmode, printerData, DDM_TYPE_WORD, 2, value) != DMA_OK)
        return 0;
    return 1;
}
