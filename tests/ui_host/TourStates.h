// What a stop's window tree must agree with, as a user reads the controls' states: a radio group
// a user can reach has a button marked; a check box with fields of its own has them enabled while
// ticked and greyed while not (or the other way round where ticking the box stands in for them);
// the layout page's scale never reads 0 and no sheet count reads "Sets of 0 sheets".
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

// A check box and the fields it switches: on (ticked, they are enabled; not ticked, greyed) or,
// inverted, off (ticked, the box stands in for them and they are greyed).
struct OwnFields {
    int box;
    std::vector<int> fields;
    bool inverted = false;
};
inline const std::vector<OwnFields>& ownFields()
{
    static const std::vector<OwnFields> table = {
        {1620, {1628}},              // front cover and its tray
        {1621, {1629}},              // back cover
        {1622, {1630}},              // inserted sheets
        {1201, {1204, 1010}},        // the image shift across and along
        {1505, {1501, 1502}},        // folding each set and its gutter
        {1506, {1509, 1510}},        // creep correction and its width
        {3292, {3294}},              // a name on each job and the name
        {1184, {1010, 1760}, true},  // fitting to the output paper, and the scale it replaces
    };
    return table;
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
            if (r.id != own.box || r.cls != "Button" || !r.visible || !r.enabled)
                continue;
            const bool on = r.checked != own.inverted;
            for (size_t k : siblings) {
                // A read-only edit is shown grey, as a greyed one.
                const bool enabled = rows[k].enabled && !(rows[k].cls == "Edit" && (rows[k].style & kEditReadOnly) != 0);
                if (std::find(own.fields.begin(), own.fields.end(), rows[k].id) != own.fields.end() &&
                    rows[k].visible && on != enabled)
                    faults.push_back(stop + ": " + name(r) + (r.checked ? " is ticked" : " is not ticked") + " and " +
                                     name(rows[k]) + (enabled ? " is enabled" : " is greyed"));
            }
        }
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
