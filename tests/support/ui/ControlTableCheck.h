// The check every page module runs on its tables: each control id of a page's control table is a
// control of the page's dialog template with a class that fits the row's kind, and each label id
// names a static control with text (or the row's own control, with text); a picture row missing
// from a template that has item 3620 is made there at run time. The answer lists what does not hold, one line each.
#pragma once
#include <string>
#include <vector>

#include "DialogTemplate.h"
#include "Loader.h"
#include "ui_PageTypes.h"

namespace control_table_check {

// The classes a row of each kind may sit on; an empty list takes any (kinds 0, 3 and 15).
inline std::vector<std::u16string> classesOf(SHORT kind)
{
    switch (kind) {
    case 1:
        return {u"ComboBox"};
    case 2:
        return {u"ListBox"};
    case 4:
        return {u"Edit"};
    case 5:
    case 6:
    case 7:
        return {u"Button"};
    case 8:
        return {u"ScrollBar"};
    case 9:
        return {u"msctls_updown32"};
    case 10:
        // A long text may be shown in a read-only edit that scrolls.
        return {u"Static", u"Edit"};
    case 11:
    case 13:
    case 14:
        return {u"Static"};
    case 12:
        return {u"msctls_trackbar32"};
    default:
        return {};
    }
}

inline std::string narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

inline bool sameClass(const std::u16string& a, const std::u16string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}

constexpr LONG kMadePictureCover = 3620;

// One page: its template (by id, in the module) against its control set.
inline std::vector<std::string> checkPage(HMODULE module, LONG pageId, LONG templateId, const ControlSet* set)
{
    std::vector<std::string> problems;
    const std::string page = "page " + std::to_string(pageId) + " (template " + std::to_string(templateId) + ")";
    if (set == nullptr || set->count == 0)
        return problems;
    const void* data = nullptr;
    uint32_t length = 0;
    DlgTemplate t;
    if (!PLT_FindResource(module, kResourceTypeDialog, static_cast<uint16_t>(templateId), &data, &length) ||
        !DLG_Decode(data, length, &t)) {
        problems.push_back(page + ": no template");
        return problems;
    }
    const auto find = [&t](LONG id) -> const DlgItem* {
        for (const DlgItem& item : t.items)
            if (item.id == static_cast<uint16_t>(id))
                return &item;
        return nullptr;
    };
    for (LONG i = 0; i < set->count; ++i) {
        const ControlRecord& row = set->table[i];
        const std::string where = page + " row " + std::to_string(i) + " control " + std::to_string(row.controlId);
        if (row.controlId != kUiNone) {
            const DlgItem* item = find(row.controlId);
            // A picture may be made at run time in the place of item 3620.
            if (item == nullptr && row.kind == 14 && find(kMadePictureCover) != nullptr) {
                // placed by its handler
            } else if (item == nullptr) {
                problems.push_back(where + ": not in the template");
            } else {
                const std::vector<std::u16string> classes = classesOf(row.kind);
                bool fits = classes.empty();
                for (const std::u16string& c : classes)
                    fits = fits || sameClass(c, item->className);
                if (!fits)
                    problems.push_back(where + ": class " + narrow(item->className) + " does not fit kind " +
                                       std::to_string(row.kind));
            }
        }
        // A label id equal to the control's own names the control itself (a check box or a
        // button that carries the item's name): its text is the label.
        if (row.labelId != kUiNone) {
            const DlgItem* label = find(row.labelId);
            const bool itself = row.labelId == row.controlId;
            if (label == nullptr || (!itself && !sameClass(label->className, u"Static")) || label->text.empty())
                problems.push_back(where + ": label " + std::to_string(row.labelId) + " is no static with text");
        }
    }
    return problems;
}

// Every page of the list that has a template: its own information, else the one infoOf gives.
template <typename InfoOf>
std::vector<std::string> checkPages(HMODULE module, const PageRecord* pages, LONG count, InfoOf infoOf)
{
    std::vector<std::string> problems;
    for (LONG i = 0; i < count; ++i) {
        const PageInfo* info = pages[i].info != nullptr ? pages[i].info : infoOf(pages[i].pageId);
        if (info == nullptr) {
            problems.push_back("page " + std::to_string(pages[i].pageId) + ": no page information");
            continue;
        }
        for (std::string& p : checkPage(module, pages[i].pageId, info->templateId, pages[i].controls))
            problems.push_back(std::move(p));
    }
    return problems;
}

}  // namespace control_table_check
