// The rows of a stop's window tree (the .txt beside its picture, PLT_WindowTree's listing): one a
// window, indented two spaces a level, with a check box's or radio's mark on the line under it.
#pragma once
#include <regex>
#include <sstream>
#include <string>
#include <vector>

struct TreeRow {
    size_t indent;
    std::string cls;
    int id;
    std::string text;
    int left, top, right, bottom;
    unsigned long style;
    bool visible, enabled, checked;
};

inline std::vector<TreeRow> treeRows(const std::string& tree)
{
    static const std::regex row(R"re(^(\s*)(\S+) #(-?\d+) "(.*)" \[(-?\d+),(-?\d+),(-?\d+),(-?\d+)\] style=0x([0-9A-Fa-f]+) )re"
                                R"re(ex=\S+ (visible|hidden) (enabled|disabled))re");
    std::vector<TreeRow> rows;
    std::istringstream lines(tree);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, row))
            rows.push_back({static_cast<size_t>(m[1].length()), m[2], std::stoi(m[3]), m[4], std::stoi(m[5]),
                            std::stoi(m[6]), std::stoi(m[7]), std::stoi(m[8]), std::stoul(m[9], nullptr, 16),
                            m[10] == "visible", m[11] == "enabled", false});
        else if (!rows.empty() && line.find_first_not_of(' ') != std::string::npos &&
                 line.substr(line.find_first_not_of(' ')) == "checked")
            rows.back().checked = true;
    }
    return rows;
}
