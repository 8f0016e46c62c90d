#include "DDC_Lint.h"

#include <map>
#include <set>
#include <utility>

#include "DDC_Compiler.h"

namespace {

// Ids from 0x8000 up are the driver's own pseudo items, which no model describes.
constexpr int64_t kFirstPseudoItem = 0x8000;

using Defined = std::set<std::pair<int, int64_t>>;

struct Checker {
    const std::string& path;
    Defined defined;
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
            } else if (key.name == "presets") {
                for (const auto& t : key.tuples)
                    item(r, key, t[0]);
            }
        }
        if (isItem && !hasOptions)
            warn(r.line, recordText(r) + " has no options: its control would show nothing to choose");
    }
};

} // namespace

bool DDC_CheckDescription(const std::string& path, const std::string& source, std::string& report)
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
    Checker checker{path, {}, {}};
    for (const DdcWrittenRecord& r : records)
        checker.defined.insert({r.kind, r.id});
    for (const DdcWrittenRecord& r : records)
        checker.check(r);
    report = checker.report;
    return report.empty();
}
