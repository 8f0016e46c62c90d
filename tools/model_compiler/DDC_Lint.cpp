#include "DDC_Lint.h"

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "DDC_Compiler.h"

namespace {

// Ids from 0x8000 up are the driver's own pseudo items, which no model describes.
constexpr int64_t kFirstPseudoItem = 0x8000;

using Defined = std::set<std::pair<int, int64_t>>;

// A flag, signed or unsigned word, long, unsigned long, text, byte or font field: the types an
// option or a condition may hold. An indirect array (128) is checked where it is resolved.
const char* typeName(int type)
{
    switch (type) {
    case 1: return "a flag";
    case 2: return "a signed word";
    case 3: return "an unsigned word";
    case 4: return "a long";
    case 5: return "an unsigned long";
    case 6: return "a text";
    case 8: return "a byte";
    case 10: return "a font field";
    default: return "an unknown type";
    }
}

struct Checker {
    const std::string& path;
    DdcSettingTypes settingTypes;
    DdcItemKind itemKind;
    Defined defined;
    std::map<std::pair<int, int64_t>, const DdcWrittenRecord*> records;
    // The rule records (kinds 7 and 8) in file order: items and options name them by position.
    std::vector<const DdcWrittenRecord*> rules[2];
    // For each option record (kind, id), the items that list it.
    std::map<std::pair<int, int64_t>, std::set<int64_t>> owners;
    std::string report;

    void warn(int line, const std::string& text) { report += path + ":" + std::to_string(line) + ": " + text + "\n"; }

    bool has(int kind, int64_t id) const { return defined.count({kind, id}) != 0; }

    // A record this one names by id, of one kind.
    void names(const DdcWrittenRecord& r, const DdcWrittenKey& key, int kind, int64_t id, const char* what)
    {
        if (id != 0 && !has(kind, id))
            warn(key.line, recordText(r) + " " + what + " record " + std::to_string(kind) + " " + std::to_string(id) +
                               ", which the file does not hold");
    }

    // A setting a rule, preset or table depends on or changes: an item of the model.
    void item(const DdcWrittenRecord& r, const DdcWrittenKey& key, int64_t id)
    {
        if (id < kFirstPseudoItem && !has(3, id) && !has(4, id))
            warn(key.line, recordText(r) + " depends on item " + std::to_string(id) + ", which the model does not describe");
    }

    // A forbidding rule's conditions are walked group by group, and only a condition joined by 3
    // or 4 ends a group that holds: a last condition joined otherwise leaves the rule unable to
    // fire.
    void groupEnd(const DdcWrittenRecord& r, const DdcWrittenKey& conditions)
    {
        if (conditions.tuples.empty() || conditions.tuples.back().size() < 4)
            return;
        const int64_t join = conditions.tuples.back()[3];
        if (join != 3 && join != 4)
            warn(conditions.line, recordText(r) + " ends its conditions with join " + std::to_string(join) +
                                      ", not 3 or 4: no group ends, so the rule never fires");
    }

    // What the setting does not take, as "TYPE: the setting ID takes TYPE", or empty. ddm_SetValue
    // stores the setting's own type or its other type; a comparison (a rule's, a job
    // attribute's) reads the stored value, which comes back in the other type where the setting
    // has one, and holds on that type alone (read).
    std::string refusal(int64_t id, int type, bool read) const
    {
        int own = 0;
        int other = 0;
        if (settingTypes == nullptr || type == 0 || type == 128 || !settingTypes(id, own, other))
            return {};
        const bool taken = read ? type == (other != 0 ? other : own) : type == own || (other != 0 && type == other);
        if (taken)
            return {};
        std::string takes = read ? "is read as " + std::string(typeName(other != 0 ? other : own))
                                 : "takes " + std::string(typeName(own));
        if (!read && other != 0)
            takes += " or " + std::string(typeName(other));
        return std::string(typeName(type)) + ": the setting " + std::to_string(id) + " " + takes;
    }

    // Each option the item lists holds a value its setting takes: one that it refuses is never
    // stored, and the defaults builder leaves the rest of the setting's group at 0.
    void optionTypes(const DdcWrittenRecord& r, const DdcWrittenKey& options)
    {
        for (const auto& t : options.tuples) {
            const auto found = records.find({r.kind + 10, t[0]});
            if (found == records.end())
                continue;
            for (const DdcWrittenKey& value : found->second->keys) {
                const std::string why = value.name == "value" ? refusal(r.id, value.valueType, false) : "";
                if (!why.empty())
                    warn(options.line, recordText(r) + " lists option " + recordText(*found->second) + " (line " +
                                           std::to_string(found->second->line) + "), whose value is " + why);
            }
        }
    }

    // Each tuple's value, for the item at position at of the tuple: a comparison with a value of
    // another type than the stored value is read in never holds; a value set (a rule's entries,
    // a preset) of a type the setting does not take is refused.
    void tupleTypes(const DdcWrittenRecord& r, const DdcWrittenKey& key, size_t at, bool read, const char* verb)
    {
        for (size_t i = 0; i < key.tuples.size() && i < key.types.size(); ++i) {
            const std::string why = key.tuples[i].size() > at ? refusal(key.tuples[i][at], key.types[i], read) : "";
            if (!why.empty())
                warn(key.line, recordText(r) + " " + verb + " item " + std::to_string(key.tuples[i][at]) + " in its " +
                                   key.name + " with " + why);
        }
    }

    static std::string recordText(const DdcWrittenRecord& r)
    {
        std::string text = "record " + std::to_string(r.kind) + " " + std::to_string(r.id);
        return r.name.empty() ? text : text + " (\"" + r.name + "\")";
    }

    // A rule belongs to the setting its trigger names: an item's or option's rules7/rules8 naming a
    // position past the file's rules, or a rule of another setting, checks the wrong rule.
    void ruleOwners(const DdcWrittenRecord& r, const DdcWrittenKey& key)
    {
        const int kind = key.name == "rules7" ? 7 : 8;
        const std::vector<const DdcWrittenRecord*>& list = rules[kind - 7];
        std::set<int64_t> items = {r.id};
        if (r.kind == 13 || r.kind == 14)
            items = owners[{r.kind, r.id}];
        for (const auto& t : key.tuples) {
            if (t[0] < 1 || static_cast<size_t>(t[0]) > list.size()) {
                warn(key.line, recordText(r) + " lists rule " + std::to_string(t[0]) + ", but the file holds " +
                                   std::to_string(list.size()) + " of kind " + std::to_string(kind));
                continue;
            }
            const DdcWrittenRecord& rule = *list[static_cast<size_t>(t[0]) - 1];
            for (const DdcWrittenKey& trigger : rule.keys)
                if (trigger.name == "trigger" && !trigger.tuples.empty() && trigger.tuples[0].size() > 2 &&
                    !items.empty() && items.count(trigger.tuples[0][2]) == 0)
                    warn(key.line, recordText(r) + " lists rule " + std::to_string(t[0]) + " (" + recordText(rule) +
                                       "), whose trigger names item " + std::to_string(trigger.tuples[0][2]) +
                                       ": the rule belongs to another setting");
        }
    }

    void check(const DdcWrittenRecord& r)
    {
        const bool isItem = r.kind == 3 || r.kind == 4;
        bool hasOptions = false;
        for (const DdcWrittenKey& key : r.keys) {
            if (isItem && key.name == "options") {
                hasOptions = !key.tuples.empty();
                for (const auto& t : key.tuples)
                    names(r, key, r.kind + 10, t[0], "lists option");
                optionTypes(r, key);
            } else if ((isItem || r.kind == 13 || r.kind == 14) && (key.name == "rules7" || key.name == "rules8")) {
                ruleOwners(r, key);
            } else if ((r.kind == 13 || r.kind == 14) && key.name == "refkind" && !key.tuples.empty()) {
                for (const DdcWrittenKey& ref : r.keys)
                    if (ref.name == "refid" && !ref.tuples.empty())
                        names(r, ref, static_cast<int>(key.tuples[0][0]), ref.tuples[0][0], "stands for");
            } else if ((r.kind == 10 && (key.name == "a" || key.name == "b" || key.name == "c" || key.name == "d")) ||
                       ((r.kind == 5 || r.kind == 6) && key.name == "size")) {
                for (const auto& t : key.tuples)
                    names(r, key, 17, t[0], "takes its size from");
            } else if (key.name == "trigger" || key.name == "conditions" || (key.name == "entries" && r.kind <= 8)) {
                for (const auto& t : key.tuples)
                    if (t.size() > 2)
                        item(r, key, t[2]);
                if (r.kind == 7 && key.name == "conditions")
                    groupEnd(r, key);
                if (key.name == "entries")
                    tupleTypes(r, key, 2, false, "sets");
                else
                    tupleTypes(r, key, 2, true, "compares");
            } else if (key.name == "presets") {
                for (const auto& t : key.tuples)
                    item(r, key, t[0]);
                tupleTypes(r, key, 0, false, "sets");
            }
        }
        if (isItem && !hasOptions)
            warn(r.line, recordText(r) + " has no options: its control would show nothing to choose");
        // The driver finds an item by the kind its id maps to; under the other kind it is never read.
        const int kind = isItem && itemKind != nullptr && r.id < kFirstPseudoItem ? itemKind(r.id) : r.kind;
        if (kind != r.kind)
            warn(r.line, recordText(r) + " is a record " + std::to_string(r.kind) + ", but the driver looks item " +
                             std::to_string(r.id) + " up as a record " + std::to_string(kind) + ": it never finds it");
    }
};

} // namespace

bool DDC_CheckDescription(const std::string& path, const std::string& source, std::string& report,
                          DdcSettingTypes settingTypes, DdcItemKind itemKind)
{
    std::vector<DdcWrittenRecord> records;
    std::string error;
    if (!DDC_ReadWritten(source, records, error)) {
        // The compiler's errors read "line N: text".
        const std::string prefix = "line ";
        report = error.compare(0, prefix.size(), prefix) == 0 ? path + ":" + error.substr(prefix.size()) + "\n"
                                                               : path + ": " + error + "\n";
        return false;
    }
    Checker checker{path, settingTypes, itemKind, {}, {}, {}, {}, {}};
    for (const DdcWrittenRecord& r : records) {
        checker.defined.insert({r.kind, r.id});
        checker.records[{r.kind, r.id}] = &r;
        if (r.kind == 7 || r.kind == 8)
            checker.rules[r.kind - 7].push_back(&r);
        for (const DdcWrittenKey& key : r.keys)
            if ((r.kind == 3 || r.kind == 4) && key.name == "options")
                for (const auto& t : key.tuples)
                    checker.owners[{r.kind + 10, t[0]}].insert(r.id);
    }
    for (const DdcWrittenRecord& r : records)
        checker.check(r);
    report = checker.report;
    return report.empty();
}
