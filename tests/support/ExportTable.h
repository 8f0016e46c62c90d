// The decomposer's export table (ordinal -> name) as HB_Exports.inc lists it.
#pragma once
#include <fstream>
#include <map>
#include <regex>
#include <string>

inline std::map<int, std::string> exportOrdinalTable()
{
    std::map<int, std::string> table;
    std::ifstream in(ZEPH_EXPORTS_INC);
    std::regex row(R"(^HB_EXPORT\((\d+), *(\w+)\))");
    std::string line;
    std::smatch m;
    while (std::getline(in, line))
        if (std::regex_search(line, m, row))
            table.emplace(std::stoi(m[1]), m[2]);
    return table;
}
