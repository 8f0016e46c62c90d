#include "DDC_Lint.h"

#include <map>
#include <set>
#include <utility>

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
    Defined defined;
    std::map<std::pair<int, int64_t>, const DdcWrittenRecord*> records;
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
    // stores the setting's own type or its other type; a rule compares with the stored value, of
    // the setting's own type alone (strict).
    std::string refusal(int64_t id, int type, bool strict) const
    {
        int own = 0;
        int other = 0;
        if (settingTypes == nullptr || type == 0 || type == 128 || !settingTypes(id, own, other))
            return {};
        if (type == own || (!strict && other != 0 && type == other))
            return {};
        std::string takes = typeName(own);
        if (!strict && other != 0)
            takes += " or " + std::string(typeName(other));
        return std::string(typeName(type)) + ": the setting " + std::to_string(id) + " takes " + takes;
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

    // Each tuple's value, for the item at position at of the tuple: a rule's comparison with a
    // value of another type never holds; a value set (a rule's entries, a preset) is refused.
    void tupleTypes(const DdcWrittenRecord& r, const DdcWrittenKey& key, size_t at, bool strict, const char* verb)
    {
        for (size_t i = 0; i < key.tuples.size() && i < key.types.size(); ++i) {
            const std::string why = key.tuples[i].size() > at ? refusal(key.tuples[i][at], key.types[i], strict) : "";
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
                    tupleTypes(r, key, 2, r.kind == 7 || r.kind == 8, "compares");
            } else if (key.name == "presets") {
                for (const auto& t : key.tuples)
                    item(r, key, t[0]);
                tupleTypes(r, key, 0, false, "sets");
            }
        }
        if (isItem && !hasOptions)
            warn(r.line, recordText(r) + " has no options: its control would show nothing to choose");
    }
};

} // namespace

bool DDC_CheckDescription(const std::string& path, const std::string& source, std::string& report,
                          DdcSettingTypes settingTypes)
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
    Checker checker{path, settingTypes, {}, {}, {}};
    for (const DdcWrittenRecord& r : records) {
        checker.defined.insert({r.kind, r.id});
        checker.records[{r.kind, r.id}] = &r;
    }
    for (const DdcWrittenRecord& r : records)
        checker.check(r);
    report = checker.report;
    return report.empty();
}
