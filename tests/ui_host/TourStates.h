// What a stop's window tree must agree with, as a user reads the controls' states: a radio group
// a user can reach has a button marked; a switch with fields of its own (a check box, a radio
// button of a choice, a drop-down list) has them enabled while it is on and greyed while off (or
// the other way round where the switch stands in for them); the arrows beside a field are greyed
// with it; the layout page's scale never reads 0 and no sheet count reads "Sets of 0 sheets".
#pragma once
#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "WindowTree.h"

namespace tour_states {

constexpr unsigned long kGroupStart = 0x00020000;  // WS_GROUP
constexpr unsigned long kEditReadOnly = 0x0800;    // ES_READONLY

inline bool isRadio(const TreeRow& r)
{
    return r.cls == "Button" && ((r.style & 0xF) == 4 || (r.style & 0xF) == 9);
}

// The rows of the same parent as row i (i itself included), in the tree's order.
inline std::vector<size_t> siblingsOf(const std::vector<TreeRow>& rows, size_t i)
{
    size_t first = i;
    while (first > 0 && rows[first - 1].indent >= rows[i].indent)
        --first;
    std::vector<size_t> out;
    for (size_t k = first; k < rows.size() && rows[k].indent >= rows[i].indent; ++k)
        if (rows[k].indent == rows[i].indent)
            out.push_back(k);
    return out;
}

// A switch and the fields it switches, each of the same window. The switch is a check box (on while
// ticked), a radio button of a choice (on while marked; a button not marked tells nothing, as
// another button of its group may switch the same fields) or, with offText, a drop-down list (on
// unless it shows offText). On, the fields are enabled and, off, greyed; inverted, the other way
// round: the switch stands in for them, as fitting to the output paper for the scale.
struct OwnFields {
    int box;
    std::vector<int> fields;
    bool inverted = false;
    const char* offText = nullptr;
};
inline const std::vector<OwnFields>& ownFields()
{
    static const std::vector<OwnFields> table = [] {
        // The layout dialog's poster settings (size, cutting marks) and booklet settings (binding,
        // folding, creep, sets and subsets, orientation, finishing, sets).
        const std::vector<int> poster = {1476, 1477};
        const std::vector<int> booklet = {1496, 1497, 1505, 1506, 1521, 1507, 1517, 1518, 2984, 2986, 2987};
        std::vector<int> both = poster;
        both.insert(both.end(), booklet.begin(), booklet.end());
        const std::vector<int> amounts = {2774, 2775, 2778, 2779};  // the second shift's, with their arrows
        return std::vector<OwnFields>{
            {1620, {1628}},              // front cover and its tray
            {1621, {1629}},              // back cover
            {1622, {1630}},              // inserted sheets
            {1201, {1204, 1010}},        // the image shift across and along
            {1006, {1201}, false, "Off"},  // the side the image shifts to, and shifting it
            {1505, {1501, 1502}},        // folding each set and its gutter
            {1506, {1509, 1510}},        // creep correction and its width
            {3292, {3294}},              // a name on each job and the name
            {1184, {1010, 1760}, true},  // fitting to the output paper, and the scale it replaces
            {1211, {1210}},              // a borderless page and its paper source
            {3140, {871, 1390}},         // downloading fonts as outlines: the font type and outline size
            {1369, {1603, 1604, 1605, 1606, 1607, 1608}},  // a job stamp line printed, and its place
            {2787, amounts, true},       // the second shift by the standard amounts
            {2786, amounts},             // or by amounts of the user's own
            {1311, {1098}, true},        // colours adjusted for all objects, or
            {1317, {1098}},              // for the object type chosen
            {1227, {1228, 2600, 2601, 2602, 2603, 2604, 2605}},  // colour balance: the toner, its levels
            {1513, both, true},          // a normal layout: neither poster nor booklet
            {1514, poster},              // a poster
            {1514, booklet, true},
            {1515, booklet},             // a booklet
            {1515, poster, true},
            {1558, {1560}, false, "None"},            // a banner page and its tray
            {1351, {1107, 3834}, false, "1 page"},    // pages per sheet: their order and borders
        };
    }();
    return table;
}

// Whether a switch row is on, or, for a radio button not marked, says nothing (false in *tells).
inline bool switchOn(const TreeRow& r, const OwnFields& own, bool* tells)
{
    *tells = true;
    if (r.cls == "ComboBox")
        return own.offText != nullptr && (r.text != own.offText) != own.inverted;
    if (isRadio(r) && !r.checked)
        *tells = false;
    return r.checked != own.inverted;
}

// Whether a user can change a field: enabled, and for an edit not read-only (shown grey, as a
// greyed one).
inline bool usable(const TreeRow& r)
{
    return r.enabled && !(r.cls == "Edit" && (r.style & kEditReadOnly) != 0);
}

// Texts no control shows, and the models whose sample leaves out the item they come from.
struct BadText {
    const char* text;
    const char* lackingModel;
};
inline const std::vector<BadText>& badTexts()
{
    static const std::vector<BadText> table = {{"Sets of 0 sheets", "class1"}};  // item 4364, the sheet count
    return table;
}

// The disagreements of one stop's tree, one line each, naming the stop and the controls.
inline std::vector<std::string> stateFaults(const std::string& model, const std::string& stop, const std::string& tree)
{
    const std::vector<TreeRow> rows = treeRows(tree);
    std::vector<std::string> faults;
    const auto name = [&](const TreeRow& r) { return "#" + std::to_string(r.id) + " \"" + r.text + "\""; };
    for (size_t i = 0; i < rows.size(); ++i) {
        const TreeRow& r = rows[i];
        const std::vector<size_t> siblings = siblingsOf(rows, i);
        const size_t at = static_cast<size_t>(std::find(siblings.begin(), siblings.end(), i) - siblings.begin());
        // A group starts at a radio button that follows no radio button or that starts a group.
        if (isRadio(r) && (at == 0 || !isRadio(rows[siblings[at - 1]]) || (r.style & kGroupStart) != 0)) {
            bool reachable = false, marked = false;
            for (size_t k = at; k < siblings.size() && isRadio(rows[siblings[k]]) &&
                                (k == at || (rows[siblings[k]].style & kGroupStart) == 0);
                 ++k) {
                reachable = reachable || (rows[siblings[k]].visible && rows[siblings[k]].enabled);
                marked = marked || rows[siblings[k]].checked;
            }
            if (reachable && !marked)
                faults.push_back(stop + ": no button of the group from " + name(r) + " is marked");
        }
        for (const OwnFields& own : ownFields()) {
            const bool kind = own.offText != nullptr ? r.cls == "ComboBox" : r.cls == "Button";
            if (r.id != own.box || !kind || !r.visible || !r.enabled)
                continue;
            bool tells = true;
            const bool on = switchOn(r, own, &tells);
            if (!tells)
                continue;
            const std::string state = r.cls == "ComboBox" ? " is chosen"
                                      : isRadio(r)       ? " is marked"
                                      : r.checked        ? " is ticked"
                                                         : " is not ticked";
            for (size_t k : siblings) {
                const bool enabled = usable(rows[k]);
                if (std::find(own.fields.begin(), own.fields.end(), rows[k].id) != own.fields.end() &&
                    rows[k].visible && on != enabled)
                    faults.push_back(stop + ": " + name(r) + state + " and " + name(rows[k]) +
                                     (enabled ? " is enabled" : " is greyed"));
            }
        }
        // The arrows of a field (the up-down control after its edit) step it only while it takes
        // typing: greyed with a greyed or read-only field, enabled with an enabled one.
        if (r.cls == "msctls_updown32" && r.visible && at > 0 && rows[siblings[at - 1]].cls == "Edit" &&
            rows[siblings[at - 1]].visible && usable(rows[siblings[at - 1]]) != r.enabled)
            faults.push_back(stop + ": " + name(rows[siblings[at - 1]]) +
                             (r.enabled ? " takes no typing and its arrows are enabled" : " takes typing and its arrows are greyed"));
        // The layout page's scale: the edit after the label "Scale:".
        if (r.cls == "Edit" && r.visible && r.text == "0" && at > 0 &&
            std::regex_search(rows[siblings[at - 1]].text, std::regex("^&?S&?cale:$")))
            faults.push_back(stop + ": the scale reads 0 %");
        for (const BadText& bad : badTexts())
            if (r.visible && r.text.find(bad.text) != std::string::npos && model != bad.lackingModel)
                faults.push_back(stop + ": " + name(r) + " is shown");
    }
    return faults;
}

}  // namespace tour_states
