/*
 * Turns item values and fired rules into texts, shows them in boxes and reduces the user's answer
 * to a result code. Texts run from valueText through rule_FormatItemValueText, which Lines calls
 * twice for a line, once for the name and once for the value; finished lines then go into a string
 * template. A conflict code is first mapped to a result and a message kind, with a range record
 * filled when a bound is broken, and other functions show the box. Texts returned as LPWSTR are
 * global memory that the receiver frees.
 */
#include "rule_Messages.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "DMA_ItemTable.h"
#include "Memory.h"
#include "ui_UiContext.h"
#include "stamp_Store.h"
#include "User.h"
#include "ddd_Query.h"
#include "ddm_Context.h"
#include "ddm_DeviceOptions.h"
#include "ddm_Merge.h"
#include "ddm_Value.h"
#include "rule_Paper.h"
#include "ui_Services.h"
#include "ui_Units.h"
#include "util_Module.h"
#include "util_String.h"

namespace {

// Limits both the ids Lines remembers and the changes rule_BuildChangesText gathers; a
// twenty-first id is dropped without a failure.
constexpr WORD kListMax = 20;
constexpr WORD kItemText297 = 297;
constexpr WORD kItemStampName = 298;
constexpr WORD kItemText1857 = 1857;
constexpr WORD kItemMonitor = 1321;
constexpr WORD kItemFinisherFirst = 1296;
constexpr WORD kItemFinisherLast = 1301;
constexpr WORD kItemStampSwitch = 1333;

using Text = std::u16string;

// Items 1296 to 1301 are treated as one group: a list shows only the first of them it meets, and
// valueText gives them fixed strings instead of model text.
bool isFinisher(WORD id)
{
    return id >= kItemFinisherFirst && id <= kItemFinisherLast;
}

HMODULE moduleOf(HMODULE given)
{
    return given != nullptr ? given : util_GetResourceModule();
}

// A string that cannot be loaded comes back as an empty text, so callers that need it must test
// for that.
Text loadString(HMODULE resources, UINT id)
{
    WCHAR buffer[1025];
    return rule_LoadString(resources, id, buffer, 1025) ? Text(buffer) : Text();
}

// A stored value: the slot and where its data starts (a text's characters for type 6).
struct Stored {
    DdmValueSlot slot{};
    WORD type = 0;
    DWORD size = 0;
    // For a text the slot holds a pointer, and the data is where it points. For other types the
    // data is the slot itself, so the result lasts only as long as this object.
    const void* data() const { return type == DDM_TYPE_STRING ? slot.pointer : slot.bytes; }
};

bool readStored(const RuleSettings* settings, WORD id, Stored* out)
{
    return settings != nullptr &&
           ddm_GetValue(id, settings->devmode, settings->printerData, &out->type, &out->size, &out->slot) == 0;
}

// An unreadable item and a stored 0 both give 0. That suits the switches read with it, but callers
// cannot tell the two apart.
LONG storedNumber(const RuleSettings* settings, WORD id)
{
    LONG value = 0;
    return settings != nullptr && ddm_ReadItemNumber(id, settings->devmode, settings->printerData, &value) ? value : 0;
}

// An unreadable item, another type and a null pointer all count as empty; the first character
// alone decides the rest.
bool textNonEmpty(const RuleSettings* settings, WORD id)
{
    Stored s;
    if (!readStored(settings, id, &s) || s.type != DDM_TYPE_STRING || s.slot.pointer == nullptr)
        return false;
    WCHAR first = 0;
    std::memcpy(&first, s.slot.pointer, sizeof first); // the text may stand at an odd offset
    return first != 0;
}

// Texts cut at the room of a value text; model texts also at their first line end.
void appendCut(Text* out, const Text& piece, bool modelText)
{
    // Works on a copy, so cutting at the line end leaves the caller's text alone. The length limit
    // below applies to the whole of out and leaves one place for the terminator.
    Text p = piece;
    if (modelText) {
        const size_t end = p.find_first_of(u"\n\r");
        if (end != Text::npos)
            p.resize(end);
    }
    out->append(p);
    if (out->size() > kRuleValueTextChars - 1)
        out->resize(kRuleValueTextChars - 1);
}

// Takes over the block: the characters are copied and the memory is freed here, so the pointer
// must not be used afterwards. Null gives an empty text.
Text takeGlobal(LPWSTR text)
{
    Text copy = text != nullptr ? Text(text) : Text();
    GlobalFree(text);
    return copy;
}

// The reverse of takeGlobal: the receiver owns the block and has to release it with GlobalFree.
LPWSTR toGlobal(const Text& text)
{
    return util_GlobalWcsnDup(text.c_str(), text.size());
}

// The model's display text of an item's value, or its name without one.
Text modelText(const RuleSettings* settings, WORD id, WORD type, const void* value)
{
    if (settings == nullptr || settings->context == nullptr)
        return Text();
    // For a text item, value points to a slot holding the text pointer, so that pointer is taken
    // out and becomes the key. Other types pass the address of the value, and null asks for the
    // item's name.
    const void* key = value;
    if (value != nullptr && type == DDM_TYPE_STRING)
        std::memcpy(&key, value, sizeof key);
    LPWSTR text = nullptr;
    if (ddd_GetItemName(ddm_Pair(settings->context), id, key, &text) != kDddOk)
        return Text();
    return takeGlobal(text);
}

Text numberText(WORD type, const void* value, DWORD divisor, WCHAR separator)
{
    WCHAR out[64];
    return rule_FormatNumber(out, 64, type, value, divisor, 0, separator) ? Text(out) : Text();
}

Text slotName(const RuleSettings* settings, WORD nameId)
{
    Stored s;
    if (!readStored(settings, nameId, &s) || s.type != DDM_TYPE_STRING || s.slot.pointer == nullptr)
        return Text();
    WCHAR name[kDdmFormNameChars + 1];
    ddm_CopyText(s.slot.pointer, s.size, name, kDdmFormNameChars + 1);
    return name;
}

// Stands between a name and the size or limits after it. The space is the fallback that keeps the
// two parts from running together.
Text separatorText(HMODULE resources)
{
    const Text sep = loadString(resources, 2009);
    return sep.empty() ? Text(u" ") : sep;
}

// Items 8 and 262.
Text paperText(HMODULE resources, const RuleSettings* settings, WORD id, WORD type, const void* value,
               const RuleUnitOptions* units)
{
    // The context needs no null test here, because rule_FormatItemValueText refuses a null one
    // before valueText runs.
    const LONG code = ddm_ValueAsInt(type, value);
    // Device options are asked before the code is examined; a name found there is returned as it
    // is, without a size.
    if (id == kDdmPaperItem && ddm_HasDeviceOptions(settings->context)) {
        LPCWSTR name = nullptr;
        const WORD key = static_cast<WORD>(code);
        if (ddm_FindDeviceOption(settings->context, 1, &key, 3, &name) == kDdmDoOk && name != nullptr)
            return name;
    }
    if (id == 262 && code == 267)
        return modelText(settings, id, type, value);
    LONG width = 0, length = 0;
    Text name;
    // One custom paper is spread over three items at the same offset: slot 2 reads kDdmCustomName0
    // + 2, kDdmCustomWidth0 + 2 and kDdmCustomLength0 + 2. An unreadable dimension counts as 0.
    if (ddm_IsCustomPaperCode(code)) {
        const WORD slot = ddm_CustomPaperSlotOfCode(code);
        name = slotName(settings, static_cast<WORD>(kDdmCustomName0 + slot));
        width = storedNumber(settings, static_cast<WORD>(kDdmCustomWidth0 + slot));
        length = storedNumber(settings, static_cast<WORD>(kDdmCustomLength0 + slot));
    } else if (code == kDdmPaperCustomSize) {
        // This paper has no slot items, so its name comes from the model, cut at the first line
        // end, and its dimensions from the private settings.
        Text model = modelText(settings, id, type, value);
        appendCut(&name, model, true);
        ddm_GetPrivatePaperDims(settings->devmode, settings->printerData, &width, &length);
    } else {
        return modelText(settings, id, type, value);
    }
    const Text size = takeGlobal(rule_FormatPaperSize(resources, width, length, units));
    if (!size.empty())
        name += separatorText(resources) + size;
    return name;
}

// A source's model text, with the limits of its kind-5 or kind-6 record.
Text sourceText(HMODULE resources, const RuleSettings* settings, WORD id, WORD type, const void* value,
                int withUnits, int kind, const RuleUnitOptions* units)
{
    Text text;
    appendCut(&text, modelText(settings, id, type, value), true);
    const LONG code = ddm_ValueAsInt(type, value);
    // Code 15 of item 13 and code 258 of item 265 stay without limits even when withUnits is set.
    if (!withUnits || (id == 13 && code == 15) || (id == 265 && code == 258))
        return text;
    LONG minW = 0, minL = 0, maxW = 0, maxL = 0;
    // Limits that cannot be read are no failure; the name alone is returned.
    if (rule_GetSourceLimits(ddm_Pair(settings->context), kind, static_cast<WORD>(code), &minW, &minL, &maxW, &maxL) ==
        0) {
        const Text limits = takeGlobal(rule_FormatSourceLimits(resources, minW, minL, maxW, maxL, units));
        if (!limits.empty())
            text += separatorText(resources) + limits;
    }
    return text;
}

Text valueText(int withUnits, HMODULE resources, const RuleSettings* settings, WORD id, const void* value,
               const RuleUnitOptions* units, bool* ok)
{
    *ok = true;
    // Without a value the item's name is wanted. ok stays true even if that name is empty, so
    // rule_FormatItemValueText then succeeds with an empty text.
    if (value == nullptr) {
        if (isFinisher(id))
            return loadString(resources, kRuleStringFinisherNone);
        if (id == 286)
            return loadString(resources, kRuleStringNoText286);
        if (id == kItemStampName)
            return loadString(resources, kRuleStringNoStamp);
        Text name = modelText(settings, id, 0, nullptr);
        if (id == 327 || id == 328)
            name += loadString(resources, kRuleStringName327Suffix);
        return name;
    }
    Stored current;
    // The layout of value is taken from the type of the stored item, not from the caller, so a
    // value passed in must be of that type. 0 means the item could not be read.
    const WORD type = readStored(settings, id, &current) ? current.type : 0;
    const WCHAR separator = rule_DecimalSeparator(resources);
    if (isFinisher(id)) {
        // Only the first byte counts: 1 is on, anything else is off.
        BYTE byte = 0;
        std::memcpy(&byte, value, 1);
        return loadString(resources, byte == 1 ? kRuleStringFinisherOn : kRuleStringFinisherOff);
    }
    // value points to a text pointer here, not to the characters. A null or empty text has a
    // string of its own for item 5129, while a null one for item 298 gives an empty text.
    if (id == kItemStampName || (id == 5129 && type == DDM_TYPE_STRING)) {
        LPCWSTR text = nullptr;
        std::memcpy(&text, value, sizeof text);
        if (id == 5129 && (text == nullptr || text[0] == 0))
            return loadString(resources, kRuleStringEmptyText);
        return text != nullptr ? Text(text) : Text();
    }
    // These items skip the model lookup and go out as plain numbers with the separator of the
    // resources.
    if (id == 12 || id == 263 || (id >= 274 && id <= 285) || id == 323)
        return numberText(type, value, 1, separator);
    // These two pass divisor 10 and a fixed '.', whatever separator the resources have.
    if (id == 268 || id == 269)
        return numberText(type, value, 10, u'.');
    if (id == kDdmPaperItem || id == 262)
        return paperText(resources, settings, id, type, value, units);
    if (id == 13 || id == 265 || id == 389)
        return sourceText(resources, settings, id, type, value, withUnits, 5, units);
    if (id == 266)
        return sourceText(resources, settings, id, type, value, withUnits, 6, units);
    // The model's text comes first. If it is empty, a text item shows its own characters and
    // another readable type its number; if that gives nothing either, ok turns false, the one case
    // in which an empty text is reported as a failure.
    Text text = modelText(settings, id, type, value);
    if (text.empty() && type == DDM_TYPE_STRING) {
        LPCWSTR given = nullptr;
        std::memcpy(&given, value, sizeof given);
        text = given != nullptr ? Text(given) : Text();
    } else if (text.empty() && type != 0) {
        text = numberText(type, value, 1, separator);
    }
    *ok = !text.empty();
    return text;
}

// Lines of template 706 for ids with values, each id once; or phrases of another template
// joined by a separator.
struct Lines {
    // The pointers are borrowed, so settings and units must outlive the object.
    Lines(HMODULE r, const RuleSettings* s, const RuleUnitOptions* u) : resources(r), settings(s), units(u) {}
    HMODULE resources;
    const RuleSettings* settings;
    const RuleUnitOptions* units;
    UINT lineTemplate = kRuleStringLine;
    Text separator;
    WORD ids[kListMax] = {};
    WORD count = 0;
    Text text;
    // Once set it stays set: the builders' loops stop on it and finish returns null, so a partly
    // built list is not shown.
    bool failed = false;
    bool finisherSeen = false;

    bool has(WORD id) const { return std::find(ids, ids + count, id) != ids + count; }
    // value null: the stored value.
    void add(WORD id, const void* value)
    {
        // A full list, a repeated id and a second finisher item are passed over without setting
        // failed, so the lines made so far remain usable.
        if (count == kListMax || has(id) || (isFinisher(id) && finisherSeen))
            return;
        Stored stored;
        if (value == nullptr) {
            if (!readStored(settings, id, &stored)) {
                failed = true;
                return;
            }
            // The formatter expects the address of the value: for a text the address of the
            // pointer in the slot, otherwise the slot's bytes. Both lie in stored, which therefore
            // has to last until the end of add.
            value = stored.type == DDM_TYPE_STRING ? static_cast<const void*>(&stored.slot.pointer) : stored.slot.bytes;
        }
        finisherSeen = finisherSeen || isFinisher(id);
        // The id is noted before its line is made, so an item that ends up without a line is not
        // tried a second time.
        ids[count++] = id;
        WCHAR name[kRuleValueTextChars], shown[kRuleValueTextChars];
        // The null value in the first call asks for the name. The second passes withUnits as 1, so
        // that a paper source also shows its limits.
        if (!rule_FormatItemValueText(0, resources, settings, name, id, nullptr, units) ||
            !rule_FormatItemValueText(1, resources, settings, shown, id, value, units)) {
            failed = true;
            return;
        }
        // A name beginning with '!' suppresses the line without a failure, though the id has taken
        // one of the places.
        if (name[0] == u'!')
            return;
        LPWSTR line = nullptr;
        if (!rule_FormatResourceString(resources, &line, 0, lineTemplate, name, shown)) {
            failed = true;
            return;
        }
        // The separator goes between lines, not after the last. It is empty unless
        // rule_BuildConflictingPhrase sets it.
        if (!text.empty())
            text += separator;
        text += takeGlobal(line);
    }
};

// Null covers a failed line as well as a list with nothing to show; callers treat both as no text.
LPWSTR finish(const Lines& lines)
{
    if (lines.failed || lines.text.empty())
        return nullptr;
    return toGlobal(lines.text);
}

// A kind-7 rule by its ordinal, released at the end of the scope.
struct RuleRecord {
    // A failed lookup shows only as a null record, so users of this class test record before they
    // read the rule.
    RuleRecord(const RuleSettings* settings, WORD ordinal)
    {
        ddd_GetRecordByIndex(TRUE, ddm_Pair(settings->context), 7, ordinal, &record);
    }
    ~RuleRecord() { ddd_FreeRecord(&record, -1); }
    // A copy would release the same record a second time.
    RuleRecord(const RuleRecord&) = delete;
    RuleRecord& operator=(const RuleRecord&) = delete;
    DddRecord* record = nullptr;
};

bool conditionHolds(const RuleSettings* settings, DddRecord* rule, DddCondition* condition)
{
    // The operand is resolved against the rule's file before its type and data are used. A failed
    // resolve, an unreadable item and an answer other than kRuleTrue all count as not holding.
    if (ddd_ResolveArrayValue(rule->file, &condition->operand) != kDddOk)
        return false;
    Stored stored;
    if (!readStored(settings, condition->ddmId, &stored))
        return false;
    return rule_CompareValue(condition->op, condition->operand.type, condition->operand.data, stored.type,
                             stored.data()) == kRuleTrue;
}

// These conditions still decide whether their group holds; they merely get no line in the text.
bool skippedCondition(const DddCondition& c, const RuleItem* item)
{
    return c.op == 9 || (item != nullptr && c.ddmId == item->id) || c.ddmId == 342 || c.ddmId == 343;
}

// The items of the groups of a rule's conditions that hold against the stored settings.
void addHoldingGroups(Lines* lines, const RuleSettings* settings, DddRecord* rule, const RuleItem* item)
{
    // join ties a condition to the next one: 2 continues an or-chain, 1 demands that more of the
    // group holds, 3 and 4 end the group. start marks the first condition of the current group.
    DddList<DddJoinedCondition>& conditions = rule->rule.conditions;
    const WORD n = conditions.count;
    WORD start = 0;
    for (WORD i = 0; i < n; ++i) {
        // Take joins 1, 2, 4 for conditions 0, 1, 2. If 0 holds, join 1 moves on; if 1 holds, end
        // runs to 2, whose join is not 1, so the ids from 0 to 2 are added and start becomes 3. If
        // 0 fails, the scan jumps past 2 and nothing is added.
        DddJoinedCondition& c = conditions.items[i];
        const bool holds = conditionHolds(settings, rule, &c.entry);
        if (holds) {
            WORD end = i;
            while (conditions.items[end].join == 2 && end + 1 < n)
                ++end; // an or-chain counts at its last member
            // One member is enough for an or-chain, so i skips the others. Join 1 at its end means
            // the group is not decided yet, and start stays where it is.
            if (conditions.items[end].join == 1) {
                i = end;
                continue;
            }
            for (WORD k = start; k <= end; ++k)
                if (!skippedCondition(conditions.items[k].entry, item))
                    lines->add(conditions.items[k].entry.ddmId, nullptr);
            start = static_cast<WORD>(end + 1);
            i = end;
        } else if (c.join != 2) {
            // A failed condition with join 2 does not come here, because a later member of its
            // or-chain may still hold. With another join the group has failed, and the scan
            // resumes behind the next join 3 or 4, or ends with the list.
            WORD next = i;
            while (next < n && conditions.items[next].join != 3 && conditions.items[next].join != 4)
                ++next;
            start = static_cast<WORD>(next + 1);
            i = next;
        }
    }
}

// Indexed by the bit number in ConflictList's paperBits: bit 0 is item 8, bit 3 item 265, bit 11
// item 333. The order has to follow the bits.
constexpr WORD kPaperBitItems[12] = {8, 262, 13, 265, 389, 266, 410, 411, 407, 408, 409, 333};

// Changes to these items get no line, and their forced values are not even resolved.
bool skippedChange(WORD id)
{
    return id == 346 || id == 348 || id == 8205 || id == 391 || id == 342 || id == 343;
}

// A forced value with the model's defaults resolved (0x8000 the item's own, 0x8001 the paper's).
struct Forced {
    WORD id;
    WORD type;
    DdmValueSlot value;
    bool text;
    Text textValue; // a text's own copy: the rule record goes before the list is written
};

bool resolveForced(const RuleSettings* settings, DddRecord* rule, DddCondition* entry, Forced* out)
{
    if (ddd_ResolveArrayValue(rule->file, &entry->operand) != kDddOk)
        return false;
    out->id = entry->ddmId;
    out->type = entry->operand.type;
    out->value = DdmValueSlot{};
    out->text = entry->operand.type == DDM_TYPE_STRING;
    if (out->text) {
        const auto* text = static_cast<LPCWSTR>(entry->operand.data);
        out->textValue = text != nullptr ? Text(text) : Text();
        return true;
    }
    // At most 8 bytes go into the zeroed slot: a shorter operand is filled up with zeros and a
    // longer one cannot run past the end.
    if (entry->operand.data != nullptr)
        std::memcpy(out->value.bytes, entry->operand.data, std::min<DWORD>(entry->operand.length, 8));
    const LONG number = ddm_ValueAsInt(out->type, out->value.bytes);
    if (number == 0x8000 || number == 0x8001) {
        const WORD whose = number == 0x8000 ? entry->ddmId : kDdmPaperItem;
        WORD type = 0;
        DdmValueSlot model{};
        // The marker itself must not be shown as a value, so a missing model default fails the
        // entry. A text default is refused too, because this path handles numbers.
        if (!ddm_GetModelDefault(settings->context, whose, &model, &type, nullptr) || type == DDM_TYPE_STRING)
            return false;
        out->value = model;
    }
    return true;
}

bool validSettings(const RuleSettings* settings)
{
    // The builders dereference the context and pass the other pointers on, so one null among the
    // four is enough to refuse.
    return settings != nullptr && settings->context != nullptr && settings->devmode != nullptr &&
           settings->printerData != nullptr;
}

RuleUnitOptions unitsOf(HWND window)
{
    // Both words start at 0, which is what the options hold if ui_GetUnitOptions writes nothing.
    DWORD flags[2] = {0, 0};
    ui_GetUnitOptions(ui_GetSheetContext(window), flags);
    return RuleUnitOptions{flags[0], flags[1]};
}

Text nameOf(HMODULE resources, const RuleSettings* settings, WORD id, const RuleUnitOptions* units)
{
    WCHAR name[kRuleValueTextChars];
    // The null value makes the formatter return the item's name; a failure becomes an empty text.
    return rule_FormatItemValueText(0, resources, settings, name, id, nullptr, units) ? Text(name) : Text();
}

Text itemValue(HMODULE resources, const RuleSettings* settings, const RuleItem* item, const RuleUnitOptions* units)
{
    WCHAR text[kRuleValueTextChars];
    // An item without a value gives an empty text, by which rule_HandleConflictAction chooses the
    // templates without a value insert.
    if (item == nullptr || item->value == nullptr)
        return Text();
    return rule_FormatItemValueText(1, resources, settings, text, item->id, item->value, units) ? Text(text) : Text();
}

// A box of a formatted template; the box's answer, 0 when the text cannot be made.
template <typename... Inserts>
int showTemplate(HWND window, HMODULE resources, UINT style, UINT id, Inserts... inserts)
{
    // 0 also stands for a template that could not be formatted, so callers that compare with IDOK
    // treat that like a refusal.
    LPWSTR text = nullptr;
    if (!rule_FormatResourceString(resources, &text, 0, id, inserts...))
        return 0;
    const int answer = rule_ShowBox(window, resources, text, style);
    GlobalFree(text);
    return answer;
}

bool firedConditionOn(const RuleSettings* settings, const ConflictList* list, WORD* which)
{
    // Takes the first condition on item 267 or 320 in fired order, without testing whether it
    // holds. Rules that cannot be loaded are passed over, and which is written only when the
    // result is true.
    for (WORD r = 0; r < list->fired7Count; ++r) {
        RuleRecord rule(settings, list->fired7[r]);
        if (rule.record == nullptr)
            continue;
        for (WORD i = 0; i < rule.record->rule.conditions.count; ++i) {
            const WORD id = rule.record->rule.conditions.items[i].entry.ddmId;
            if (id == 267 || id == 320) {
                *which = id;
                return true;
            }
        }
    }
    return false;
}

int setProposal(RuleProposal* p, WORD id, WORD type)
{
    p->id = id;
    p->type = type;
    p->size = type == DDM_TYPE_STRING ? sizeof(WCHAR) : sizeof(DWORD);
    // The zeroed block is the proposed value itself: one WCHAR of 0 is an empty text, a DWORD of 0
    // is off. It is released through rule_FreeRelations.
    p->value = GlobalAlloc(GPTR, p->size);
    return p->value != nullptr;
}

}  // namespace

// No size is passed, so out must have room for kRuleValueTextChars characters. It is emptied
// before the settings are tested, which leaves a valid text behind on that failure too.
int rule_FormatItemValueText(int withUnits, HMODULE resources, const RuleSettings* settings, LPWSTR out, WORD id,
                             const void* value, const RuleUnitOptions* units)
{
    if (out == nullptr)
        return 0;
    out[0] = 0;
    if (settings == nullptr || settings->context == nullptr)
        return 0;
    resources = moduleOf(resources);
    bool ok = true;
    const Text shown = valueText(withUnits, resources, settings, id, value, units, &ok);
    // Names and model texts of any length: cut at the room.
    Text cut;
    appendCut(&cut, shown, false);
    if (!ok && cut.empty())
        return 0;
    // appendCut has limited the text to kRuleValueTextChars - 1 characters, so the terminator
    // copied with it still fits.
    std::memcpy(out, cut.c_str(), (cut.size() + 1) * sizeof(WCHAR));
    return 1;
}

// With a count of 0 the ids must end with a 0; otherwise exactly count entries are considered.
// Stored values are shown, a repeated id gives one line, and the first line that fails makes the
// whole result null.
LPWSTR rule_BuildValueLines(HMODULE resources, const RuleSettings* settings, const WORD* ids, WORD count,
                            const RuleUnitOptions* units)
{
    if (!validSettings(settings) || ids == nullptr)
        return nullptr;
    Lines lines(moduleOf(resources), settings, units);
    // Item 270 gets no line while item 5202 is 1.
    const bool skip270 = storedNumber(settings, 5202) == 1;
    for (WORD i = 0; (count == 0 ? ids[i] != 0 : i < count) && !lines.failed; ++i) {
        const WORD id = ids[i];
        if (id == 346 || id == 348 || id == 8205 || id == 443 || id == 342 || id == 343 || (id == 270 && skip270))
            continue;
        lines.add(id, nullptr);
    }
    return finish(lines);
}

// The lines become the one insert of the template. Without lines the result is 0 and out is null;
// on success the caller frees out.
int rule_BuildItemText(LPWSTR* out, HMODULE resources, const RuleSettings* settings, const WORD* ids, WORD count,
                       UINT templateId, const RuleUnitOptions* units)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    resources = moduleOf(resources);
    LPWSTR lines = rule_BuildValueLines(resources, settings, ids, count, units);
    if (lines == nullptr)
        return 0;
    const int built = rule_FormatResourceString(resources, out, 0, templateId, lines);
    GlobalFree(lines);
    return built;
}

namespace {

// The settings in conflict: the holding conditions of the fired kind-7 rules, then the paper bits.
LPWSTR conflicting(Lines* lines, const RuleSettings* settings, const RuleItem* item, const ConflictList* list)
{
    // A rule that cannot be loaded gives up the whole text instead of leaving a list with a gap.
    // Rules with flags 4 contribute no conditions.
    for (WORD r = 0; r < list->fired7Count && !lines->failed; ++r) {
        RuleRecord rule(settings, list->fired7[r]);
        if (rule.record == nullptr)
            return nullptr;
        if (rule.record->rule.flags != 4)
            addHoldingGroups(lines, settings, rule.record, item);
    }
    // An id already listed by a rule is dropped by Lines, and the item being changed is left out
    // as it is for the rules.
    for (int bit = 0; bit < 12 && !lines->failed; ++bit)
        if ((list->paperBits & (1u << bit)) != 0 && (item == nullptr || kPaperBitItems[bit] != item->id))
            lines->add(kPaperBitItems[bit], nullptr);
    return finish(*lines);
}

}  // namespace

LPWSTR rule_BuildConflictingText(HMODULE resources, const RuleSettings* settings, const RuleItem* item,
                                 const ConflictList* list, const RuleUnitOptions* units)
{
    if (!validSettings(settings) || list == nullptr)
        return nullptr;
    Lines lines(moduleOf(resources), settings, units);
    return conflicting(&lines, settings, item, list);
}

LPWSTR rule_BuildConflictingPhrase(HMODULE resources, const RuleSettings* settings, const RuleItem* item,
                                   const ConflictList* list, const RuleUnitOptions* units)
{
    if (!validSettings(settings) || list == nullptr)
        return nullptr;
    Lines lines(moduleOf(resources), settings, units);
    // Only the template and the separator differ from rule_BuildConflictingText, so the same
    // settings come out as phrases joined into one text.
    lines.lineTemplate = kRuleStringSettingIs;
    lines.separator = loadString(lines.resources, kRuleStringSettingsJoin);
    return conflicting(&lines, settings, item, list);
}

LPWSTR rule_FiredRuleText(const RuleSettings* settings, const ConflictList* list)
{
    if (!validSettings(settings) || list == nullptr)
        return nullptr;
    // The first rule with a text that is not empty supplies it. A rule that cannot be loaded is
    // passed over, unlike in the list builders. The text is copied because the record is released
    // on leaving the loop body.
    for (WORD r = 0; r < list->fired7Count; ++r) {
        RuleRecord rule(settings, list->fired7[r]);
        if (rule.record != nullptr && rule.record->rule.text.text != nullptr && rule.record->rule.text.text[0] != 0)
            return toGlobal(Text(rule.record->rule.text.text));
    }
    return nullptr;
}

LPWSTR rule_BuildChangesText(HMODULE resources, const RuleSettings* settings, const ConflictList* list,
                             int kind9Only, const RuleUnitOptions* units)
{
    if (!validSettings(settings) || list == nullptr)
        return nullptr;
    // The changes are collected before a line is made, since a later rule can still replace a
    // value found earlier.
    Forced changes[kListMax];
    WORD count = 0;
    bool finisherSeen = false;
    for (WORD r = 0; r < list->fired7Count; ++r) {
        RuleRecord rule(settings, list->fired7[r]);
        if (rule.record == nullptr)
            return nullptr;
        const WORD flags = rule.record->rule.flags;
        // With kind9Only set, only rules whose masked flags equal 9 are used.
        if (kind9Only && (flags & kRuleKindMask) != 9)
            continue;
        for (WORD i = 0; i < rule.record->rule.entries.count; ++i) {
            DddCondition& entry = rule.record->rule.entries.items[i];
            if (skippedChange(entry.ddmId))
                continue;
            Forced forced;
            if (!resolveForced(settings, rule.record, &entry, &forced))
                return nullptr;
            Forced* known = std::find_if(changes, changes + count, [&](const Forced& f) { return f.id == forced.id; });
            if (known != changes + count) {
                // The first rule to force an item wins unless a later one has flags 4. If one rule
                // forces 1 and a later one with flags 4 forces 2, the line shows 2. A replacement
                // of another type stops the whole text.
                if (flags == 4) {
                    if (known->type != forced.type)
                        return nullptr;
                    known->value = forced.value;
                    known->textValue = forced.textValue;
                }
                continue;
            }
            // This comes after the search for a known id, so a rule with flags 4 can still replace
            // the value of the finisher item already taken.
            if (isFinisher(forced.id)) {
                if (finisherSeen)
                    continue;
                finisherSeen = true;
            }
            if (count < kListMax)
                changes[count++] = forced;
        }
    }
    Lines lines(moduleOf(resources), settings, units);
    // The slot holds the number, or for a text the text pointer.
    for (WORD i = 0; i < count && !lines.failed; ++i) {
        // The pointer is set only now, because copying a Forced into the array gives textValue its
        // own buffer. The array no longer changes, so the pointer stays valid while the line is
        // made.
        if (changes[i].text)
            changes[i].value.pointer = const_cast<char16_t*>(changes[i].textValue.c_str());
        lines.add(changes[i].id, changes[i].value.bytes);
    }
    return finish(lines);
}

int rule_BuildConflictMessage(LPWSTR* out, WORD selector, HMODULE resources, const RuleSettings* settings,
                              const RuleItem* item, LPCWSTR itemName, LPCWSTR valueText, const WORD* ids,
                              const RuleUnitOptions* units)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    resources = moduleOf(resources);
    static constexpr UINT kTemplates[4] = {kRuleStringFollowUp0, kRuleStringFollowUp1, kRuleStringFollowUp2,
                                           kRuleStringFollowUp3};
    // Only the low four bits choose the template: selector 17 gives 1. Higher bits have no effect
    // here; rule_RunFollowUpAction reads 0x10 for the box style.
    const WORD which = selector & 0x0F;
    if (which > 3)
        return 0;
    // A count of 0 is passed, so ids must end with a 0. Without lines there is no message.
    LPWSTR lines = rule_BuildValueLines(resources, settings, ids, 0, units);
    if (lines == nullptr)
        return 0;
    int built = 0;
    // Templates 2 and 3 take the lines alone; 0 and 1 take name, value and lines in that order.
    if (which >= 2) {
        built = rule_FormatResourceString(resources, out, 0, kTemplates[which], lines);
    } else {
        // Texts given by the caller win over those made from the item. Without either, the inserts
        // are empty rather than missing.
        const Text name = itemName != nullptr ? Text(itemName) : (item != nullptr ? nameOf(resources, settings, item->id, units) : Text());
        const Text value = valueText != nullptr ? Text(valueText) : itemValue(resources, settings, item, units);
        built = rule_FormatResourceString(resources, out, 0, kTemplates[which], name.c_str(), value.c_str(), lines);
    }
    GlobalFree(lines);
    return built;
}

// ---- Conflict codes and the range check.

namespace {

// low and high are compared with the stored number. text names the string and also decides whether
// the bounds are divided before they are shown.
struct FixedRange {
    WORD id;
    LONG low;
    LONG high;
    WORD divisor;
    UINT text;
};
// Item 385 accepts stored numbers from 50 to 240 and reports them as 5 to 24.
constexpr FixedRange kFixedRanges[] = {
    {306, 7, 600, 1, kRuleStringRangeInteger},      {359, 5, 24, 1, kRuleStringRangeInteger},
    {385, 50, 240, 10, kRuleStringRangeInteger},    {309, -900, 900, 10, kRuleStringRangeTenths},
    {310, -900, 900, 10, kRuleStringRangeTenths},   {311, -900, 900, 10, kRuleStringRangeTenths},
    {1856, 0, 10000, 10, kRuleStringRangeTenths},
};

// item->value must not be null; the callers test it first.
LONG itemNumber(const RuleItem* item)
{
    return ddm_ValueAsInt(item->type, item->value);
}

// The bounds of an item from its first two options; 1 read, 0 failure.
int modelBounds(const RuleSettings* settings, WORD id, LONG* minimum, LONG* maximum)
{
    LONG bounds[2] = {0, 0};
    // Position 1 supplies the lower bound and position 2 the upper one, so the result depends on
    // the order of the options.
    for (WORD position = 1; position <= 2; ++position) {
        DddRecord* option = nullptr;
        if (!ddm_GetItemOption(settings->context, id, position, &option, nullptr))
            return 0;
        const DddValue* value = nullptr;
        WORD type = 0;
        ddm_GetOptionFields(option, &value, nullptr, &type, nullptr);
        // The option is released on this path as well, or it would stay held after the failure.
        if (value == nullptr || value->data == nullptr) {
            ddm_ReleaseItemOption(&option);
            return 0;
        }
        // A SHORT is sign-extended and a WORD is not: the bytes FF FF give -1 for the first and
        // 65535 for the second. Data shorter than the type is filled up with zeros.
        if (type == DDM_TYPE_SHORT || type == DDM_TYPE_WORD) {
            WORD word = 0;
            std::memcpy(&word, value->data, std::min<DWORD>(value->length, 2));
            bounds[position - 1] = type == DDM_TYPE_SHORT ? static_cast<SHORT>(word) : static_cast<LONG>(word);
        } else {
            DWORD dword = 0;
            std::memcpy(&dword, value->data, std::min<DWORD>(value->length, 4));
            bounds[position - 1] = static_cast<LONG>(dword);
        }
        ddm_ReleaseItemOption(&option);
    }
    *minimum = bounds[0];
    *maximum = bounds[1];
    return 1;
}

bool inside(WORD type, LONG value, LONG minimum, LONG maximum)
{
    // Unsigned types are compared as DWORDs because a large bound is negative in a LONG:
    // 3000000000 is held as -1294967296, and a signed test would refuse even 5 for the range 0 to
    // 3000000000.
    if (type == DDM_TYPE_WORD || type == DDM_TYPE_DWORD || type == DDM_TYPE_BYTE)
        return static_cast<DWORD>(value) >= static_cast<DWORD>(minimum) &&
               static_cast<DWORD>(value) <= static_cast<DWORD>(maximum);
    return value >= minimum && value <= maximum;
}

// bounds: the range a field holds the item to, in place of the model's (and of item 263's switch).
WORD rangeCheck(const RuleSettings* settings, const RuleItem* item, WORD* messageKind, RuleRangeRecord* range,
                const LONG* bounds = nullptr)
{
    // A value inside its range gives go-on; one outside gives message-due with range filled in.
    // The caller has to set the flags of range first, and its decimals and unitSetting where those
    // flags use them.
    if (item->value == nullptr)
        return kRuleResultSettled;
    if (range == nullptr || messageKind == nullptr)
        return kRuleResultFailed;
    const LONG value = itemNumber(item);
    // The fixed table takes precedence over bounds and over the model. An item it does not contain
    // is a failure, not a pass.
    if (range->flags & kRuleRangeFixed) {
        const FixedRange* fixed = std::find_if(std::begin(kFixedRanges), std::end(kFixedRanges),
                                               [&](const FixedRange& f) { return f.id == item->id; });
        if (fixed == std::end(kFixedRanges))
            return kRuleResultFailed;
        if (inside(item->type, value, fixed->low, fixed->high))
            return kRuleResultGoOn;
        const Text text = loadString(moduleOf(nullptr), fixed->text);
        if (text.empty())
            return kRuleResultFailed;
        // Zeroing first leaves a terminator behind a text that is cut at kRuleRangeTextChars - 1
        // characters.
        std::memset(range->text, 0, sizeof range->text);
        std::memcpy(range->text, text.c_str(), std::min(text.size(), kRuleRangeTextChars - 1) * sizeof(WCHAR));
        // Whole-number strings get bounds that are already divided, with divisor 1. The others
        // keep the stored bounds and leave the division to the box: item 1856 is recorded as 0 and
        // 10000 with divisor 10.
        const bool whole = fixed->text == kRuleStringRangeInteger;
        range->minimum = whole ? fixed->low / fixed->divisor : fixed->low;
        range->maximum = static_cast<DWORD>(whole ? fixed->high / fixed->divisor : fixed->high);
        range->integerOnly = 1;
        range->divisor = whole ? 1 : 10;
        range->valueType = item->type;
        *messageKind = kRuleMessageRange;
        return kRuleResultMessageDue;
    }
    LONG minimum = 0, maximum = 0;
    if (bounds != nullptr) {
        minimum = bounds[0];
        maximum = bounds[1];
    } else if (item->id == 263 && storedNumber(settings, 1281) == 0) {
        // Item 263 is held to the model's range only while item 1281 is not 0; an unreadable 1281
        // counts as 0 and lets the value pass.
        return kRuleResultGoOn;
    } else if (!modelBounds(settings, item->id, &minimum, &maximum)) {
        return kRuleResultFailed;
    }
    // The test is made in stored units; the conversions below change only the bounds that are
    // shown.
    if (inside(item->type, value, minimum, maximum))
        return kRuleResultGoOn;
    WORD divisor = 1;
    DWORD integerOnly = 0;
    if (range->flags & (kRuleRangeDisplayUnits | kRuleRangeMmToInch)) {
        // Two decimals give a divisor of 100. Stopping at 10000 keeps it in a WORD, as a further
        // factor of 10 would exceed 65535.
        for (LONG i = 0; i < range->decimals && divisor < 10000; ++i)
            divisor = static_cast<WORD>(divisor * 10);
        integerOnly = range->decimals == 0 ? 1 : 0;
    }
    if (range->flags & kRuleRangeDisplayUnits) {
        LONG shown = 0;
        // A failed conversion keeps the stored bound. For a SHORT the result is cut to 16 bits and
        // sign-extended, so 0xFFFF becomes -1.
        if (ui_ConvertItemUnits(kUiStoredToShown, item->id, item->type, &minimum, &shown))
            minimum = item->type == DDM_TYPE_SHORT ? static_cast<SHORT>(shown) : shown;
        shown = 0;
        if (ui_ConvertItemUnits(kUiStoredToShown, item->id, item->type, &maximum, &shown))
            maximum = item->type == DDM_TYPE_SHORT ? static_cast<SHORT>(shown) : shown;
    }
    // This follows the display conversion, so with both flags set it works on bounds that are
    // already converted.
    if ((range->flags & kRuleRangeMmToInch) && range->unitSetting == 1) {
        minimum = ui_MmToInch(minimum, item->id);
        maximum = ui_MmToInch(maximum, item->id);
    }
    // rule_ShowConflictMessage puts the item's name in place of an empty range text, and formats
    // both bounds as signed for type LONG.
    range->text[0] = 0;
    range->minimum = minimum;
    range->maximum = static_cast<DWORD>(maximum);
    range->valueType = DDM_TYPE_LONG;
    range->divisor = divisor;
    range->integerOnly = integerOnly;
    *messageKind = kRuleMessageRange;
    return kRuleResultMessageDue;
}

}  // namespace

WORD rule_MapConflictCode(HANDLE printer, const RuleSettings* settings, const RuleItem* item,
                          const ConflictList*, WORD code, WORD* messageKind, RuleRangeRecord* range)
{
    // Set before the first return, so a caller that passes messageKind gets a kind even with a
    // failure.
    if (messageKind != nullptr)
        *messageKind = kRuleMessageAction;
    // Code 1 is settled before the pointers are tested, so it may come without settings or item.
    if (code == 1)
        return kRuleResultSettled;
    if (!validSettings(settings) || item == nullptr || messageKind == nullptr)
        return kRuleResultFailed;
    switch (code) {
    case 4:
    case 36:
    case 132:
        return kRuleResultMessageDue;
    case 8:
        return rangeCheck(settings, item, messageKind, range);
    case 12: {
        // The range message takes precedence: only a value inside its range goes on to the action
        // message.
        const WORD result = rangeCheck(settings, item, messageKind, range);
        if (result != kRuleResultGoOn)
            return result;
        *messageKind = kRuleMessageAction;
        return kRuleResultMessageDue;
    }
    case 16: {
        // Item 272 passes, item 0x9001 is judged by the number of stored stamps, and other items
        // fail with this code.
        if (item->id == 272)
            return kRuleResultGoOn;
        if (item->id != 0x9001)
            return kRuleResultFailed;
        DWORD count = 0;
        if (stamp_Count(printer, &count, settings->context) != 1)
            return kRuleResultFailed;
        // While there is room for another stamp nothing is shown; from kStampMaxStored on, the
        // stamp message is due.
        if (count < kStampMaxStored)
            return kRuleResultSettled;
        *messageKind = kRuleMessageStamps;
        return kRuleResultMessageDue;
    }
    // These two differ from code 4 only in the message kind.
    case 68:
    case 100:
        *messageKind = kRuleMessageActionFollowUp;
        return kRuleResultMessageDue;
    default:
        return kRuleResultFailed;
    }
}

WORD rule_CheckFieldRange(const RuleSettings* settings, const RuleItem* item, LONG minimum, LONG maximum,
                          WORD* messageKind, RuleRangeRecord* range)
{
    if (!validSettings(settings) || item == nullptr || messageKind == nullptr)
        return kRuleResultFailed;
    // The bounds are compared with the item's stored number, so they must be in stored units. They
    // stand in for the model's options and are not used if range asks for the fixed table.
    const LONG bounds[2] = {minimum, maximum};
    return rangeCheck(settings, item, messageKind, range, bounds);
}

WORD rule_ShowConflictMessage(HWND window, const RuleSettings* settings, WORD divisor, DWORD integerOnly, WORD id,
                              LPCWSTR rangeText, WORD valueType, LONG minimum, DWORD maximum,
                              const RuleUnitOptions*)
{
    HMODULE resources = moduleOf(nullptr);
    const WCHAR separator = rule_DecimalSeparator(resources);
    // maximum arrives as a DWORD that may carry the bits of a signed bound: for a signed type
    // 0xFFFFFFFF has to be formatted as LONG to appear as -1.
    const bool isSigned = valueType == DDM_TYPE_SHORT || valueType == DDM_TYPE_LONG || valueType == DDM_TYPE_FONTFIELD;
    const WORD boundType = isSigned ? DDM_TYPE_LONG : DDM_TYPE_DWORD;
    WCHAR low[64], high[64];
    if (!rule_FormatNumber(low, 64, boundType, &minimum, divisor, integerOnly, separator) ||
        !rule_FormatNumber(high, 64, boundType, &maximum, divisor, integerOnly, separator))
        return 1;
    // A range text fills the first insert if there is one; otherwise the item's name does.
    Text name = rangeText != nullptr && rangeText[0] != 0 ? Text(rangeText) : Text();
    if (name.empty()) {
        WCHAR itemText[kRuleValueTextChars];
        if (!rule_FormatItemValueText(0, resources, settings, itemText, id, nullptr, nullptr))
            return 1;
        name = itemText;
    }
    // 0 means the box was answered, whichever button was used; 1 means a text or the box could not
    // be made.
    return showTemplate(window, resources, kRuleBoxWarning, kRuleStringRange, name.c_str(), low, high) != 0 ? 0 : 1;
}

WORD rule_ShowStampWarning(HWND window)
{
    HMODULE resources = moduleOf(nullptr);
    const Text text = loadString(resources, kRuleStringStampWarning);
    if (!text.empty())
        rule_ShowBox(window, resources, text.c_str(), kRuleBoxWarning);
    // The result is cancel even if the string is missing and no box appears.
    return kRuleResultCancel;
}

// ---- Conflict kinds.

WORD rule_HandleConflictAction(HWND window, const RuleSettings* settings, const RuleItem* item,
                               LPCWSTR conflictText, LPCWSTR changesText, const RuleRangeRecord*, DWORD,
                               const ConflictList* list)
{
    if (list == nullptr)
        return kRuleResultFailed;
    const WORD kind = list->kind;
    // These kinds need no question and go on before settings and item are tested.
    if (kind == 0 || kind == 4 || kind == 9)
        return kRuleResultGoOn;
    if (!validSettings(settings) || item == nullptr)
        return kRuleResultFailed;
    HMODULE resources = moduleOf(nullptr);
    const RuleUnitOptions units = unitsOf(window);
    const Text name = nameOf(resources, settings, item->id, &units);
    const Text value = itemValue(resources, settings, item, &units);
    // Built on demand, since not all kinds show it. The returned Text lives until the end of the
    // showTemplate call it is made in, which keeps its c_str() valid there.
    auto conflicting = [&] {
        return conflictText != nullptr ? Text(conflictText)
                                       : takeGlobal(rule_BuildConflictingText(resources, settings, item, list, &units));
    };
    auto changes = [&] {
        return changesText != nullptr ? Text(changesText)
                                      : takeGlobal(rule_BuildChangesText(resources, settings, list, 0, &units));
    };
    switch (kind) {
    case 2:
        // The capability suppresses only the box; the result is settled with or without it.
        if (!ddd_HasCapability(settings->context->primary, 0xFFFF0000u + 48)) {
            if (!value.empty())
                showTemplate(window, resources, kRuleBoxWarning, kRuleStringKind2, name.c_str(), value.c_str(),
                             conflicting().c_str());
            else
                showTemplate(window, resources, kRuleBoxWarning, kRuleStringKind2NoValue, name.c_str(),
                             conflicting().c_str());
        }
        return kRuleResultSettled;
    case 3:
    case 8: {
        // 0 remains if the template cannot be made, which then counts as a refusal.
        int answer = 0;
        if (item->id == kItemStampSwitch)
            answer = showTemplate(window, resources, kRuleBoxQuestion, kRuleStringKind38Item1333,
                                  conflicting().c_str(), changes().c_str());
        else if (!value.empty())
            answer = showTemplate(window, resources, kRuleBoxQuestion, kRuleStringKind38, name.c_str(), value.c_str(),
                                  conflicting().c_str(), changes().c_str());
        else
            answer = showTemplate(window, resources, kRuleBoxQuestion, kRuleStringKind38NoValue, name.c_str(),
                                  conflicting().c_str(), changes().c_str());
        if (answer == IDOK)
            return kRuleResultGoOn;
        // A refusal leaves kind 3 settled but cancels for kind 8.
        return kind == 3 ? kRuleResultSettled : kRuleResultCancel;
    }
    case 5: {
        WORD which = 0;
        // The question needs the value of item 267 or 320 as an insert; without a condition on one
        // of them it is not asked.
        if (!firedConditionOn(settings, list, &which))
            return kRuleResultSettled;
        Stored layout;
        WCHAR layoutText[kRuleValueTextChars] = {};
        // An unreadable value leaves layoutText empty, and the question is still asked.
        if (readStored(settings, which, &layout))
            rule_FormatItemValueText(1, resources, settings, layoutText, which, layout.slot.bytes, &units);
        const int answer = showTemplate(window, resources, kRuleBoxQuestion, kRuleStringKind5, name.c_str(),
                                        value.c_str(), layoutText, changes().c_str());
        return answer == IDOK ? kRuleResultGoOn : kRuleResultSettled;
    }
    case 7:
        // The box only informs: its answer is not used, and the result is cancel.
        showTemplate(window, resources, kRuleBoxWarning, kRuleStringKind7, name.c_str(), conflicting().c_str());
        return kRuleResultCancel;
    case 10:
    case 11:
    case 12:
    case 13:
        showTemplate(window, resources, kRuleBoxWarning, kind <= 11 ? kRuleStringKind1011 : kRuleStringKind1213,
                     name.c_str(), value.c_str());
        return kRuleResultSettled;
    default:
        // Kinds 1 and 6 end here too.
        return kRuleResultFailed;
    }
}

WORD rule_RunFollowUpAction(HWND window, const RuleSettings* settings, const RuleItem* item)
{
    if (!validSettings(settings) || item == nullptr)
        return kRuleResultFailed;
    WORD* ids = nullptr;
    // ids is handed out by the rule check and freed at the end, whatever the answer was. It is
    // read as a list ending with 0.
    const uint16_t paper = rule_CheckPaperSizeRule(settings, item, &ids);
    WORD result = kRuleResultFailed;
    if (paper == 0) {
        result = kRuleResultGoOn;
    } else if (paper == 13 || paper == 14) {
        const RuleUnitOptions units = unitsOf(window);
        // The low four bits give template 1 for 17 and template 0 for 16; the 0x10 in both asks
        // for the warning box.
        const WORD selector = paper == 13 ? 17 : 16;
        LPWSTR text = nullptr;
        // Set before the text is built, so a message that cannot be made counts as settled and not
        // as failed. Only IDOK turns it into go-on.
        result = kRuleResultSettled;
        if (rule_BuildConflictMessage(&text, selector, nullptr, settings, item, nullptr, nullptr, ids, &units)) {
            const UINT style = (selector & 0x10) != 0 ? kRuleBoxWarning : kRuleBoxQuestion;
            if (rule_ShowBox(window, moduleOf(nullptr), text, style) == IDOK)
                result = kRuleResultGoOn;
            GlobalFree(text);
        }
    }
    GlobalFree(ids);
    return result;
}

WORD rule_ShowConflictNotice(HWND window, const RuleSettings* settings, DWORD, const ConflictList* list)
{
    HMODULE resources = moduleOf(nullptr);
    const RuleUnitOptions units = unitsOf(window);
    // The 1 limits the text to rules of kind 9. If no text results, the box appears with an empty
    // insert, and the function returns the notice result regardless.
    const Text changes = takeGlobal(rule_BuildChangesText(resources, settings, list, 1, &units));
    showTemplate(window, resources, kRuleBoxWarning, kRuleStringKind9, changes.c_str());
    return kRuleResultNotice;
}

WORD rule_HandleConflicts(HWND window, DdmContext* context, BYTE* devmode, BYTE* printerData, const WORD* ids,
                          WORD count)
{
    const RuleSettings settings{context, devmode, printerData};
    if (!validSettings(&settings) || ids == nullptr)
        return kRuleResultFailed;
    const RuleUnitOptions units = unitsOf(window);
    LPWSTR text = nullptr;
    // No text means there is nothing to ask, and the result is the same 0 as for a user who
    // agrees.
    if (!rule_BuildItemText(&text, nullptr, &settings, ids, count, kRuleStringValueList, &units))
        return 0;
    const int answer = rule_ShowBox(window, moduleOf(nullptr), text, kRuleBoxQuestion);
    GlobalFree(text);
    // An answer of 0 is no choice by the user, so it is kept apart from a refusal.
    if (answer == 0)
        return kRuleResultFailed;
    return answer == IDOK ? 0 : kRuleResultDeclinedList;
}

// ---- Relations.

void rule_FreeRelations(RuleRelations* relations)
{
    // Also clears half-built relations, so the pointers inside may be null. The struct is reset at
    // the end, and a second call finds nothing to free.
    if (relations == nullptr)
        return;
    GlobalFree(relations->before);
    GlobalFree(relations->after);
    // The values go first, because the array holds the only pointers to them.
    for (WORD i = 0; relations->proposals != nullptr && i < relations->count; ++i)
        GlobalFree(relations->proposals[i].value);
    GlobalFree(relations->proposals);
    *relations = RuleRelations{};
}

WORD rule_CheckItemRelations(HANDLE printer, const RuleSettings* settings, const RuleItem* item,
                             RuleRelations* relations)
{
    // Returns 0 on success, also with a count of 0 when nothing needs to change; 1 for an item it
    // does not handle, bad arguments or a failed text; 2 when memory runs out. relations is
    // overwritten without being freed, so an earlier result must be released before the call.
    if (!validSettings(settings) || item == nullptr || relations == nullptr)
        return 1;
    *relations = RuleRelations{};
    // A text or a missing value counts as 0, which keeps itemNumber away from null and from text
    // pointers.
    const LONG value = item->value != nullptr && item->type != DDM_TYPE_STRING ? itemNumber(item) : 0;
    enum class Proposal { None, ClearTexts, StampOff, MonitorOff } proposal = Proposal::None;
    switch (item->id) {
    case kDdmPaperItem:
        // Only paper codes 307 to 310 conflict with a text in item 297.
        if (value >= 307 && value <= 310 && textNonEmpty(settings, kItemText297))
            proposal = Proposal::ClearTexts;
        break;
    case 296:
        if (textNonEmpty(settings, kItemText297))
            proposal = Proposal::ClearTexts;
        break;
    case 321:
        if (value == 1 && textNonEmpty(settings, kItemText297))
            proposal = Proposal::ClearTexts;
        break;
    case kItemStampName: {
        // With the stamp switch off, or without a name, there is nothing to turn off.
        if (storedNumber(settings, kItemStampSwitch) == 0 || item->value == nullptr)
            break;
        LPCWSTR name = nullptr;
        std::memcpy(&name, item->value, sizeof name);
        StampRecord record{};
        // Only a stamp that is found and has a path leads to a proposal; a failed lookup leaves
        // none.
        if (stamp_GetStamp(printer, name, &record, 0, settings->context) == 1) {
            if (record.path[0] != 0)
                proposal = Proposal::StampOff;
        }
        break;
    }
    case kItemMonitor:
        if (value != 0 && storedNumber(settings, kItemStampSwitch) != 0 && rule_IsJobMonitorEnabled(settings->context))
            proposal = Proposal::StampOff;
        break;
    case kItemStampSwitch:
        // The text is tested first: if both it and the monitor stand in the way, only clearing the
        // texts is proposed.
        if (value != 0 && textNonEmpty(settings, kItemText1857))
            proposal = Proposal::ClearTexts;
        else if (value != 0 && storedNumber(settings, kItemMonitor) != 0 && rule_IsJobMonitorEnabled(settings->context))
            proposal = Proposal::MonitorOff;
        break;
    default:
        return 1;
    }
    if (proposal == Proposal::None)
        return 0;
    HMODULE resources = moduleOf(nullptr);
    Text firstName, before, after;
    if (proposal == Proposal::ClearTexts) {
        firstName = loadString(resources, kRuleStringNoStamp);
        Stored current;
        // Without a readable text the before line keeps an empty value, which is not a failure.
        if (readStored(settings, kItemText297, &current) && current.slot.pointer != nullptr) {
            WCHAR text[kRuleValueTextChars];
            ddm_CopyText(current.slot.pointer, current.size, text, kRuleValueTextChars);
            before = text;
        }
        after = loadString(resources, kRuleStringNone);
    } else if (proposal == Proposal::StampOff) {
        firstName = nameOf(resources, settings, kItemStampSwitch, nullptr);
        // The same item is formatted once with 1 and once with 0, so the two lines show its on and
        // off texts.
        const DWORD on = 1, off = 0;
        WCHAR text[kRuleValueTextChars];
        if (rule_FormatItemValueText(1, resources, settings, text, kItemStampSwitch, &on, nullptr))
            before = text;
        if (rule_FormatItemValueText(1, resources, settings, text, kItemStampSwitch, &off, nullptr))
            after = text;
    } else {
        firstName = loadString(resources, kRuleStringMonitor);
        before = loadString(resources, kRuleStringMonitorOn);
        after = loadString(resources, kRuleStringMonitorOff);
    }
    // Both lines share the template and the first insert and so differ only in the value. If the
    // second fails, rule_FreeRelations releases the first.
    if (!rule_FormatResourceString(resources, &relations->before, 0, kRuleStringLine, firstName.c_str(),
                                   before.c_str()) ||
        !rule_FormatResourceString(resources, &relations->after, 0, kRuleStringLine, firstName.c_str(),
                                   after.c_str())) {
        rule_FreeRelations(relations);
        return 1;
    }
    // Clearing covers items 297, 299 and 1857 together; the other proposals change a single
    // switch.
    const WORD count = proposal == Proposal::ClearTexts ? 3 : 1;
    // GPTR zeroes the array, so entries not filled yet hold null values if it has to be released
    // early.
    relations->proposals = static_cast<RuleProposal*>(GlobalAlloc(GPTR, count * sizeof(RuleProposal)));
    if (relations->proposals == nullptr) {
        rule_FreeRelations(relations);
        return 2;
    }
    // Set before the values are allocated, so that rule_FreeRelations reaches those already made
    // when a later one fails.
    relations->count = count;
    bool made = true;
    if (proposal == Proposal::ClearTexts) {
        made = setProposal(&relations->proposals[0], kItemText297, DDM_TYPE_STRING) &&
               setProposal(&relations->proposals[1], 299, DDM_TYPE_STRING) &&
               setProposal(&relations->proposals[2], kItemText1857, DDM_TYPE_STRING);
    } else {
        made = setProposal(&relations->proposals[0],
                           proposal == Proposal::StampOff ? kItemStampSwitch : kItemMonitor, DDM_TYPE_BOOL);
    }
    if (!made) {
        rule_FreeRelations(relations);
        return 2;
    }
    return 0;
}
